/*
 * Finds the program's folders from environment variables first, then from the XDG or home
 * defaults, and makes its private folders and files with POSIX calls so that the mode is set when
 * they are created. DataFolder makes its folder private on every call. LogFolder only extends that
 * path and does not create the logs folder.
 */
#include "core/app_paths.h"

#include "core/app_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AppPaths {

QString EnvText(const char* name) { return qEnvironmentVariable(name); }

QString ProgramFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
  // Without an application object, the /proc/self/exe link is resolved to the executable, and its
  // last segment is cut off: "/opt/pos/bin/pos" gives "/opt/pos/bin".
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

QString LocalAppDataFolder() {
  const QString env = EnvText("LOCALAPPDATA");
  if (!env.trimmed().isEmpty()) return QDir(env).absolutePath();
  QString xdg = EnvText("XDG_DATA_HOME");
  if (xdg.trimmed().isEmpty()) xdg = QDir::homePath() + QStringLiteral("/.local/share");
  return QDir(xdg).absolutePath();
}

bool EnsureFolder(const QString& path) {
  if (path.isEmpty()) return false;
  QDir dir(path);
  if (dir.exists()) return true;
  return QDir().mkpath(path);
}

bool EnsurePrivateFolder(const QString& path) {
  if (path.isEmpty()) return false;
  const QByteArray native = QFile::encodeName(path);
  struct stat info {};
  if (::stat(native.constData(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) return false;
    // Any group or other bit (mask 077) is cleared by setting mode 0700, and an existing directory
    // gives true whatever chmod returns.
    if ((info.st_mode & 077) != 0) ::chmod(native.constData(), 0700);
    return true;
  }
  const QString parent = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(parent)) return false;
  // EEXIST with a directory there means another process made it between the stat and the mkdir,
  // which still counts as success; the umask can only narrow mode 0700.
  return ::mkdir(native.constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(path).isDir());
}

void CreateOwnerOnlyFile(const QString& path) {
  // O_EXCL fails when any entry already has this name, a symlink included, and O_CLOEXEC keeps the
  // descriptor out of child processes.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    throw AppError(QStringLiteral("Cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
  }
  // Only a umask that takes the owner's own bits away makes it differ; the file
  // is still empty then.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && (info.st_mode & 0777) != 0600) ::fchmod(fd, 0600);
  ::close(fd);
}

QString DataFolder() {
  const QString path = LocalAppDataFolder() + QStringLiteral("/RovivIzaAI");
  // The result is not checked: the path is returned even when the folder could not be made.
  EnsurePrivateFolder(path);
  return path;
}

QString LogFolder() { return DataFolder() + QStringLiteral("/logs"); }

QString ComputerName() {
  const QString env = EnvText("COMPUTERNAME");
  if (!env.trimmed().isEmpty()) return env;
  return QHostInfo::localHostName();
}

QString FindUpward(const QString& relative, int levels) {
  QDir dir(ProgramFolder());
  // levels + 1 folders are tried: with the default 4, the program's folder and up to four parents.
  // cdUp fails at the root and ends the search early.
  for (int i = 0; i <= levels; ++i) {
    const QString candidate = dir.absoluteFilePath(relative);
    if (QFileInfo::exists(candidate)) return QDir::cleanPath(candidate);
    if (!dir.cdUp()) break;
  }
  return {};
}

}  // namespace AppPaths
