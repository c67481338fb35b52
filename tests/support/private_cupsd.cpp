/*
 * Runs a private CUPS scheduler for tests. Start lays out a temporary tree, writes both
 * configuration files and a shell capture backend, launches cupsd and points the CUPS client at
 * its socket, returning only once a connection succeeds. AddQueue uses that socket to create
 * queues whose device URI names a file under out, and WaitForOutput polls that file. Freeze and
 * Thaw stop and continue the process by signal; the destructor thaws before terminating and
 * restores the default server.
 */
#include "support/private_cupsd.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cups/cups.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteFile(const QString& path, const QByteArray& text, QFile::Permissions perms) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  f.write(text);
  f.close();
  return f.setPermissions(perms);
}

// Owner read, write and search; group and others read and search, so another user can enter a
// folder or run a script.
constexpr QFile::Permissions kOpen755 = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

}  // namespace

PrivateCupsd::~PrivateCupsd() {
  if (cupsd_.state() != QProcess::NotRunning) {
    // A scheduler left stopped by Freeze would not act on SIGTERM until continued, so it is thawed
    // first; SIGKILL follows if it has not exited within 5 s.
    Thaw();
    cupsd_.terminate();
    if (!cupsd_.waitForFinished(5000)) {
      cupsd_.kill();
      cupsd_.waitForFinished(2000);
    }
  }
  cupsSetServer(nullptr);
  qunsetenv("CUPS_SERVER");
}

bool PrivateCupsd::Start(QString& why) {
  QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")});
  if (cupsd.isEmpty()) cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"));
  if (cupsd.isEmpty()) {
    why = QStringLiteral("cupsd is not installed");
    return false;
  }
  if (!dir_.isValid()) {
    why = QStringLiteral("no temporary folder");
    return false;
  }
  const QString root = dir_.path();
  // A scheduler started by root runs its backends as "lp", which must reach the
  // backend and the capture folder.
  QFile(root).setPermissions(kOpen755);
  // These folders match the directories named in cups-files.conf below; out is opened to everyone
  // so the backend can append there whatever user it runs as.
  for (const char* sub : {"spool/tmp", "cache", "state", "log", "bin/backend", "out"}) QDir(root).mkpath(QString::fromLatin1(sub));
  QFile(root + QStringLiteral("/bin")).setPermissions(kOpen755);
  QFile(root + QStringLiteral("/bin/backend")).setPermissions(kOpen755);
  ::chmod(QFile::encodeName(root + QStringLiteral("/out")).constData(), 0777);
  // ServerBin points at root/bin, so the system's filter and daemon folders are linked in where
  // the scheduler looks for them.
  QFile::link(QStringLiteral("/usr/lib/cups/filter"), root + QStringLiteral("/bin/filter"));
  QFile::link(QStringLiteral("/usr/lib/cups/daemon"), root + QStringLiteral("/bin/daemon"));
  // With no arguments the backend lists its device; otherwise it strips capture: from DEVICE_URI
  // and appends the job, from the file in its sixth argument or else from stdin.
  const QByteArray backend =
      "#!/bin/sh\n"
      "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture to file\"'; exit 0; fi\n"
      "out=\"${DEVICE_URI#capture:}\"\n"
      "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n";
  if (!WriteFile(root + QStringLiteral("/bin/backend/capture"), backend, kOpen755)) {
    why = QStringLiteral("cannot write the capture backend");
    return false;
  }
  socket_ = root + QStringLiteral("/cups.sock");
  const QByteArray r = root.toUtf8();
  // The scheduler listens only on the socket in the temporary folder, and neither the location nor
  // the default policy restricts anyone, so lpadmin and print requests need no credentials.
  const QByteArray conf = "Listen " + socket_.toUtf8() +
                          "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
  const QByteArray files = "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nTempDir " + r + "/spool/tmp\nCacheDir " +
                           r + "/cache\nStateDir " + r + "/state\nServerBin " + r +
                           "/bin\nDataDir /usr/share/cups\nErrorLog " + r + "/log/error_log\nAccessLog " + r +
                           "/log/access_log\nPageLog " + r + "/log/page_log\n";
  WriteFile(root + QStringLiteral("/cupsd.conf"), conf, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
  WriteFile(root + QStringLiteral("/cups-files.conf"), files, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);

  cupsd_.setProgram(cupsd);
  // -f keeps cupsd in the foreground, so it stays the process QProcess can signal and wait for.
  cupsd_.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                       QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
  cupsd_.setProcessChannelMode(QProcess::MergedChannels);
  cupsd_.start();
  if (!cupsd_.waitForStarted(5000)) {
    why = QStringLiteral("cupsd did not start: ") + cupsd_.errorString();
    return false;
  }
  const QByteArray server = socket_.toUtf8();
  cupsSetServer(server.constData());
  qputenv("CUPS_SERVER", server);
  const QDeadlineTimer deadline(10000);
  // Polls every 50 ms for up to 10 s; an exited scheduler ends the wait at once, and the socket
  // file alone is not enough until a connection succeeds.
  while (!deadline.hasExpired()) {
    if (cupsd_.state() == QProcess::NotRunning) break;
    if (QFileInfo::exists(socket_)) {
      http_t* http = httpConnect2(server.constData(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 1000,
                                  nullptr);
      if (http) {
        httpClose(http);
        return true;
      }
    }
    QThread::msleep(50);
  }
  QFile log(root + QStringLiteral("/log/error_log"));
  log.open(QIODevice::ReadOnly);
  why = QStringLiteral("cupsd did not come up: ") + QString::fromUtf8(cupsd_.readAll() + log.readAll()).right(400);
  return false;
}

void PrivateCupsd::Freeze() {
  // processId is 0 when no process runs; kill with pid 0 would signal the whole process group,
  // hence the check.
  if (cupsd_.processId() > 0) ::kill(static_cast<pid_t>(cupsd_.processId()), SIGSTOP);
}

void PrivateCupsd::Thaw() {
  if (cupsd_.processId() > 0) ::kill(static_cast<pid_t>(cupsd_.processId()), SIGCONT);
}

QString PrivateCupsd::AddQueue(const QString& name) {
  const QString out = dir_.path() + QStringLiteral("/out/") + name + QStringLiteral(".bin");
  QProcess lpadmin;
  lpadmin.setProcessChannelMode(QProcess::MergedChannels);
  // -E enables the queue and lets it accept jobs; with no model given the queue stays raw, and its
  // URI is the form the backend strips.
  lpadmin.start(QStringLiteral("lpadmin"), {QStringLiteral("-h"), socket_, QStringLiteral("-p"), name,
                                            QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("capture:") + out});
  lpadmin.waitForFinished(10000);
  if (lpadmin.exitCode() != 0) return QString();
  return out;
}

QByteArray PrivateCupsd::WaitForOutput(const QString& file, qsizetype size, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  QByteArray data;
  // The file is reopened each round because the backend appends to it; on expiry whatever was
  // read, perhaps shorter or empty, is returned.
  do {
    QFile f(file);
    if (f.open(QIODevice::ReadOnly)) data = f.readAll();
    if (data.size() >= size) break;
    QThread::msleep(50);
  } while (!deadline.hasExpired());
  return data;
}
