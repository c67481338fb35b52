/*
 * Makes sure the card agent's TCP port answers, starting the agent's executable when no process of
 * that name is alive. EnsureAgentRunning probes the port first, then resolves the executable
 * through TVanModulePaths and checks the process list, which comes from /proc or from a test
 * source. It launches the program detached if needed and waits with repeated probes until the port
 * answers. Two function-local statics hold the test overrides for the agent folder and the process
 * list, and every call shares them. Each step writes its outcome into the message, and later steps
 * overwrite or extend it.
 */
#include "payment/van_agent_launcher.h"

#include "core/app_paths.h"
#include "core/app_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString& ModuleFolderOverride() {
  // An empty text means no override, so setting it to empty restores the normal lookup.
  static QString folder;
  return folder;
}

QString ReadProcText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Only the first 4096 bytes are read; an unreadable or vanished process gives empty text.
  return QString::fromLocal8Bit(file.read(4096));
}

// The names every live process is known by: its command name (cut to 15
// characters by the kernel) and the file name of its first argument.
QStringList SystemProcessNames() {
  QStringList names;
  const QDir proc(QStringLiteral("/proc"));
  const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool isPid = false;
    // Only numeric entries are process directories; the other entries under /proc are skipped.
    entry.toLongLong(&isPid);
    if (!isPid) continue;
    const QString dir = proc.filePath(entry);
    const QString stat = ReadProcText(dir + QStringLiteral("/stat"));
    const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
    // The state letter follows the last ')' and a space. The search starts from the end because
    // the command name inside the parentheses may itself contain ')'. State Z marks a process that
    // has exited but has not been reaped.
    if (close > 0 && close + 2 < stat.size() && stat.at(close + 2) == QLatin1Char('Z')) continue;  // exited
    const QString comm = AppText::Trim(ReadProcText(dir + QStringLiteral("/comm")));
    if (!comm.isEmpty()) names.append(comm);
    // cmdline holds NUL-separated arguments; the text before the first NUL is argv[0], and its
    // file name is added as a second name.
    const QString argv0 = ReadProcText(dir + QStringLiteral("/cmdline")).section(QChar(0), 0, 0);
    if (!argv0.isEmpty()) names.append(QFileInfo(argv0).fileName());
  }
  return names;
}

std::function<QStringList()>& ProcessNamesSource() {
  // An empty function means the real /proc listing is used.
  static std::function<QStringList()> source;
  return source;
}

// Starts `path` in `folder` as a grandchild that init adopts, so it outlives
// this program and leaves no zombie behind. 0 or the errno of the failure.
int SpawnDetached(const QString& path, const QString& folder) {
  // The paths are encoded before fork so that the child does not allocate.
  const QByteArray file = QFile::encodeName(path);
  const QByteArray dir = QFile::encodeName(folder);
  int pipeFds[2];
  // The pipe carries the grandchild's failure code. With O_CLOEXEC its write end closes on a
  // successful exec, so the parent then reads end-of-file.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return errno;
  const pid_t child = ::fork();
  if (child < 0) {
    const int error = errno;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return error;
  }
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    ::close(pipeFds[0]);
    ::setsid();
    // The first child exits at once after the second fork, which leaves the grandchild for init to
    // adopt; the parent only has to reap the first child.
    if (::fork() != 0) ::_exit(0);
    int error = 0;
    if (::chdir(dir.constData()) != 0) error = errno;
    if (error == 0) {
      char* const argv[] = {const_cast<char*>(file.constData()), nullptr};
      ::execv(file.constData(), argv);
      error = errno;
    }
    (void)!::write(pipeFds[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  int status = 0;
  // Reaping the intermediate child keeps it from staying a zombie; EINTR restarts the wait.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t n = 0;
  do {
    // The read blocks until the grandchild either writes its errno or has exec'd or exited, which
    // closes the last write end.
    n = ::read(pipeFds[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  ::close(pipeFds[0]);
  // A full read of the int means a failure code; end-of-file means exec succeeded and gives 0.
  return n == static_cast<ssize_t>(sizeof error) ? error : 0;
}

}  // namespace

QString TVanModulePaths::ModuleFolder() {
  // The override wins. Otherwise lib/Van is used when it exists as a folder, else Lib/Van, which
  // is returned without a check.
  if (!ModuleFolderOverride().isEmpty()) return ModuleFolderOverride();
  const QString program = AppPaths::ProgramFolder();
  const QString folder = program + QStringLiteral("/lib/Van");
  if (QFileInfo(folder).isDir()) return folder;
  return program + QStringLiteral("/Lib/Van");
}

QString TVanModulePaths::AgentExeName(const QString& providerId) {
  if (AppText::SameText(providerId, QStringLiteral("daou_vc"))) return QStringLiteral("DaouVP");
  return {};
}

QString TVanModulePaths::AgentExePath(const QString& providerId) {
  const QString name = AgentExeName(providerId);
  if (name.isEmpty()) return {};
  return ModuleFolder() + QLatin1Char('/') + name;
}

void TVanModulePaths::SetModuleFolderForTests(const QString& folder) { ModuleFolderOverride() = folder; }

void TVanAgentLauncher::SetProcessNamesForTests(std::function<QStringList()> source) {
  ProcessNamesSource() = std::move(source);
}

bool TVanAgentLauncher::IsProcessRunning(const QString& exePath) {
  // Only the file name is compared, so an agent started from another folder still counts.
  const QString wanted = AppText::LowerAscii(QFileInfo(exePath).fileName());
  if (wanted.isEmpty()) return false;
  const QStringList names = ProcessNamesSource() ? ProcessNamesSource()() : SystemProcessNames();
  for (const QString& name : names) {
    if (AppText::SameText(name, wanted)) return true;
    // The kernel keeps only the first 15 characters of a command name.
    if (name.size() == 15 && AppText::StartsWithText(wanted, name)) return true;
  }
  return false;
}

bool TVanAgentLauncher::ProbePort(const QString& host, std::uint16_t port, QString& message,
                                  const TVanAgentTimings& timings) {
  // The probe uses the probe time-outs, not the exchange ones, so a missing agent fails within
  // ProbeConnectMs.
  TVanTcpAgentTransport transport(host, port, timings.ProbeConnectMs, timings.ProbeIoMs, timings.NextByteMs);
  return transport.Probe(message);
}

bool TVanAgentLauncher::WaitForPort(const QString& host, std::uint16_t port, QString& message, int timeoutMs,
                                    const TVanAgentTimings& timings) {
  message.clear();
  int elapsed = 0;
  // Time spent inside each probe is not counted. With 15000 ms and 500 ms pauses there are up to
  // 30 probes, and each may also wait up to ProbeConnectMs.
  while (elapsed < timeoutMs) {
    message.clear();
    if (ProbePort(host, port, message, timings)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(timings.ProbePauseMs));
    // A pause of zero or less still advances the count by 1 ms, so the loop ends.
    elapsed += timings.ProbePauseMs > 0 ? timings.ProbePauseMs : 1;
  }
  // Each failed probe's message replaces the previous one, so the last connect error is kept; the
  // generic text is used only when none was given.
  if (message.isEmpty())
    message = QStringLiteral("VAN agent did not respond on %1:%2 within %3 ms.").arg(host).arg(port).arg(timeoutMs);
  return false;
}

bool TVanAgentLauncher::LaunchAgent(const QString& exePath, QString& message) {
  message.clear();
  // The file is checked before forking, so a missing file gets a clear message rather than an exec
  // error code.
  if (!QFileInfo(exePath).isFile()) {
    message = QStringLiteral("VAN agent executable not found: ") + exePath;
    return false;
  }
  // The agent runs with its own folder as its working directory.
  const int error = SpawnDetached(exePath, QFileInfo(exePath).absolutePath());
  if (error != 0) {
    message = QStringLiteral("Failed to start VAN agent (%1). Error code: %2").arg(exePath).arg(error);
    return false;
  }
  return true;
}

bool TVanAgentLauncher::EnsureAgentRunning(const QString& providerId, const QString& host, std::uint16_t port,
                                           QString& message, const TVanAgentTimings& timings) {
  message.clear();
  // An agent that already listens is left alone, even when no executable is known for the
  // provider.
  if (ProbePort(host, port, message, timings)) {
    message = QStringLiteral("VAN agent is already running on %1:%2.").arg(host).arg(port);
    return true;
  }
  const QString exe = TVanModulePaths::AgentExePath(providerId);
  if (exe.isEmpty()) {
    message = QStringLiteral("No launchable VAN agent is configured for provider: ") + providerId;
    return false;
  }
  bool launched = false;
  // A process of the agent's name that does not listen yet is not started again; only the wait
  // follows.
  if (!IsProcessRunning(exe)) {
    if (!LaunchAgent(exe, message)) return false;
    launched = true;
  }
  if (WaitForPort(host, port, message, timings.AgentStartWaitMs, timings)) {
    message = launched ? QStringLiteral("VAN agent started and connected on %1:%2.").arg(host).arg(port)
                       : QStringLiteral("VAN agent process was running and connected on %1:%2.").arg(host).arg(port);
    return true;
  }
  // The wait's message is extended with how the agent came to be there, to tell a failed start
  // from a running process whose port is closed.
  if (launched)
    message += QStringLiteral(" (agent was launched from ") + exe + QLatin1Char(')');
  else if (IsProcessRunning(exe))
    message += QStringLiteral(" (agent process exists but TCP port is unavailable)");
  return false;
}
