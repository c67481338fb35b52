#include "core/app_log.h"

#include "core/app_clock.h"
#include "core/app_paths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <mutex>

namespace AppLog {
namespace {

std::mutex g_append_mutex;
std::atomic<bool> g_fallback{false};

QString DatedName(const QString& suffix) {
  const QString folder = LogDirectory();
  QDir().mkpath(folder);
  return folder + QStringLiteral("/ruzezeru-ri-") +
         Clock::Current().Now().toString(QStringLiteral("yyyyMMdd")) + suffix + QStringLiteral(".log");
}

}  // namespace

QString LogDirectory() { return AppPaths::LogFolder(); }

QString DailyLogFilePath() { return DatedName(QString()); }

QString FallbackLogFilePath() {
  return DatedName(QStringLiteral("-") + QString::number(QCoreApplication::applicationPid()));
}

QString CurrentLogFilePath() { return g_fallback.load() ? FallbackLogFilePath() : DailyLogFilePath(); }

bool AppendLineToFile(const QString& path, const QString& text) {
  if (path.isEmpty() || text.isEmpty()) return false;
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) return false;
  const QByteArray bytes = text.toUtf8() + "\r\n";
  std::lock_guard<std::mutex> lock(g_append_mutex);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const qint64 written = file.write(bytes);
  const bool flushed = file.flush();
  file.close();
  return written == bytes.size() && flushed;
}

void WriteLog(const QString& message) {
  try {
    const QString line =
        Clock::Current().Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char(' ') + message;
    const bool fallback = g_fallback.load();
    const QString path = fallback ? FallbackLogFilePath() : DailyLogFilePath();
    if (!AppendLineToFile(path, line) && !fallback) {
      g_fallback.store(true);
      AppendLineToFile(FallbackLogFilePath(), line);
    }
    qDebug().noquote() << line;
  } catch (...) {
  }
}

void LogElapsed(const QString& message, std::uint64_t startTickMs) {
  const std::uint64_t now = Clock::Current().TickMs();
  const qint64 elapsed = now >= startTickMs ? static_cast<qint64>(now - startTickMs) : 0;
  WriteLog(QStringLiteral("%1 (%2 ms)").arg(message).arg(elapsed));
}

void ResetFallbackForTests() { g_fallback.store(false); }

}  // namespace AppLog
