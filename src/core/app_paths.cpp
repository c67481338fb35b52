#include "core/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace AppPaths {

QString EnvText(const char* name) { return qEnvironmentVariable(name); }

QString ProgramFolder() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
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

QString DataFolder() {
  const QString path = LocalAppDataFolder() + QStringLiteral("/RovivIzaAI");
  if (!QDir(path).exists()) {
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 0700);
  }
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
  for (int i = 0; i <= levels; ++i) {
    const QString candidate = dir.absoluteFilePath(relative);
    if (QFileInfo::exists(candidate)) return QDir::cleanPath(candidate);
    if (!dir.cdUp()) break;
  }
  return {};
}

}  // namespace AppPaths
