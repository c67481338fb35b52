#include "core/app_log.h"

#include "core/app_clock.h"
#include "core/app_paths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <mutex>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace AppLog {
namespace {

std::mutex g_append_mutex;
std::atomic<bool> g_fallback{false};

// Every sale writes a score of lines, so each line's own cost counts: the time
// texts are put together by hand (a format string goes through the locale
// machinery, which cost more than the append itself), and a folder is looked at
// before it is created.

void AppendDigits(QString& out, int value, int width) {
  QChar digits[4];
  for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = QLatin1Char(static_cast<char>('0' + value % 10));
  out.append(digits, width);
}

// "yyyyMMdd", or with `time` "yyyy-MM-dd HH:mm:ss.zzz", as QDateTime::toString
// writes them.
QString StampText(const QDateTime& when, bool time) {
  const QDate date = when.date();
  if (!when.isValid() || date.year() < 1 || date.year() > 9999)
    return when.toString(time ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz") : QStringLiteral("yyyyMMdd"));
  QString text;
  text.reserve(23);
  AppendDigits(text, date.year(), 4);
  if (time) text += QLatin1Char('-');
  AppendDigits(text, date.month(), 2);
  if (time) text += QLatin1Char('-');
  AppendDigits(text, date.day(), 2);
  if (!time) return text;
  const QTime clock = when.time();
  text += QLatin1Char(' ');
  AppendDigits(text, clock.hour(), 2);
  text += QLatin1Char(':');
  AppendDigits(text, clock.minute(), 2);
  text += QLatin1Char(':');
  AppendDigits(text, clock.second(), 2);
  text += QLatin1Char('.');
  AppendDigits(text, clock.msec(), 3);
  return text;
}

QString DatedName(const QString& suffix) {
  const QString folder = LogDirectory();
  AppPaths::EnsureFolder(folder);
  return folder + QStringLiteral("/ruzezeru-ri-") + StampText(Clock::Current().Now(), false) + suffix +
         QStringLiteral(".log");
}

bool WriteAll(int fd, const QByteArray& bytes) {
  const char* data = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    left -= written;
  }
  return true;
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
  if (!AppPaths::EnsureFolder(QFileInfo(path).absolutePath())) return false;
  const QByteArray bytes = text.toUtf8() + "\r\n";
  std::lock_guard<std::mutex> lock(g_append_mutex);
  // Opened, appended and closed for every line; O_APPEND writes at the end
  // whoever else appends to the file.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, bytes);
  return ::close(fd) == 0 && written;
}

void WriteLog(const QString& message) {
  try {
    const QString line = StampText(Clock::Current().Now(), true) + QLatin1Char(' ') + message;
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
