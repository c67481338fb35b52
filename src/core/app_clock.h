#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

// The process-wide clock. Everything that reads the time of day or measures a wait
// goes through it, so tests can pin the time (business dates, cutoff hours,
// backups) and never sleep for a real time-out.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual QDateTime Now() const = 0;       // local wall-clock time
  virtual std::uint64_t TickMs() const = 0;  // monotonic milliseconds

  static const Clock& Current();
  // Replaces the clock (nullptr restores the system clock). The caller keeps ownership.
  static void Replace(const Clock* clock);
};

// A clock that stands still until moved; for tests and benchmarks.
class ManualClock : public Clock {
 public:
  explicit ManualClock(QDateTime now) : now_(std::move(now)) {}
  QDateTime Now() const override { return now_; }
  std::uint64_t TickMs() const override { return tick_; }
  void Set(const QDateTime& now) { now_ = now; }
  void AdvanceMs(std::int64_t ms) {
    now_ = now_.addMSecs(ms);
    tick_ += static_cast<std::uint64_t>(ms);
  }

 private:
  QDateTime now_;
  std::uint64_t tick_ = 0;
};

class TAppClock {
 public:
  // "yyyy-MM-ddTHH:mm:ss", local time.
  static QString ToIsoText(const QDateTime& value);
  static QString NowIsoText();
  static QDateTime Now();
  static bool TryParseIsoText(const QString& text, QDateTime& value);
};

class TAppId {
 public:
  // 36 lower-case characters, 8-4-4-4-12, no braces.
  static QString NewId();
  // Tests make ids deterministic; an empty function restores random GUIDs.
  static void SetSource(std::function<QString()> source);
};
