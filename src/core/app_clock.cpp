/*
 * Provides the application's clock and id source, each replaceable at run time. Clock::Current
 * returns the clock set with Replace, or a process-wide system clock when none is set. TAppClock
 * formats and parses local date-time text through that clock. TAppId returns ids from an installed
 * source, or else a new lowercase UUID.
 */
#include "core/app_clock.h"

#include "core/app_text.h"

#include <QElapsedTimer>
#include <QUuid>

#include <atomic>
#include <mutex>

namespace {

class SystemClock : public Clock {
 public:
  SystemClock() { timer_.start(); }
  QDateTime Now() const override { return QDateTime::currentDateTime(); }
  std::uint64_t TickMs() const override { return static_cast<std::uint64_t>(timer_.elapsed()); }

 private:
  QElapsedTimer timer_;
};

// Built on first use, so TickMs counts from the first time the system clock is needed.
const SystemClock& TheSystemClock() {
  static const SystemClock clock;
  return clock;
}

// Holds a pointer the caller keeps alive. Replace(nullptr) restores the system clock.
std::atomic<const Clock*> g_clock{nullptr};

std::mutex g_id_mutex;
std::function<QString()> g_id_source;

}  // namespace

const Clock& Clock::Current() {
  const Clock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : TheSystemClock();
}

void Clock::Replace(const Clock* clock) { g_clock.store(clock, std::memory_order_release); }

QString TAppClock::ToIsoText(const QDateTime& value) {
  return value.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString TAppClock::NowIsoText() { return ToIsoText(Now()); }

QDateTime TAppClock::Now() { return Clock::Current().Now(); }

bool TAppClock::TryParseIsoText(const QString& text, QDateTime& value) {
  QString s = AppText::Trim(text);
  if (s.isEmpty()) return false;
  // Lets the text use either T or a space between date and time. The formats are tried from most
  // to least detailed, so text with only a date falls through to the last one.
  s.replace(QLatin1Char('T'), QLatin1Char(' '));
  static const char* const kFormats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss",
                                         "yyyy-MM-dd HH:mm", "yyyy-MM-dd"};
  for (const char* format : kFormats) {
    QDateTime parsed = QDateTime::fromString(s, QString::fromLatin1(format));
    if (parsed.isValid()) {
      value = parsed;
      return true;
    }
  }
  return false;
}

QString TAppId::NewId() {
  {
    std::lock_guard<std::mutex> lock(g_id_mutex);
    // The source is called while the lock is held, so calls are serialized and cannot race
    // SetSource.
    if (g_id_source) return g_id_source();
  }
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

void TAppId::SetSource(std::function<QString()> source) {
  std::lock_guard<std::mutex> lock(g_id_mutex);
  g_id_source = std::move(source);
}
