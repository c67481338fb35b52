#pragma once

#include <cstdint>
#include <functional>

// What the clock tick starts and asks. The defaults are the real services; a
// test replaces them to see which job was started in which second.
struct TTickJobs {
  std::function<bool()> SalesRunning;
  std::function<void()> StartSales;
  // Menu catalog synchronisation: its running flag and its start. It keeps its
  // own countdown on the sales upload's 540 to 660 s round.
  std::function<bool()> CatalogRunning;
  std::function<void()> StartCatalog;
  std::function<bool()> RestoreRunning;
  std::function<bool()> RestorePending;
  std::function<void()> StartRestorePage;
  // Starts a background update check of the given kind; false when one runs.
  std::function<bool(std::uint8_t kind)> StartUpdateCheck;
  // The assistant's figures of closed days: whether days wait to be kept (and
  // may be now), and keeping the next slice of them on this thread.
  std::function<bool()> FiguresWaiting;
  std::function<void()> KeepFigures;

  static TTickJobs Default();
};

// The countdowns of the main window's one-second tick: the background update
// check (every 6 to 6.5 hours) and the three synchronisation jobs (sales upload
// and catalog sync every 540 to 660 s, the restore every 4 to 9 s while pages
// remain). No two jobs start in the same tick; a busy job is tried again 7 s
// later. A countdown at 0 is not scheduled. The random source is
// SyncCooldown::Random. While the assistant's figures wait to be kept, a tick
// in which no synchronisation job starts keeps one slice of them, so no tick
// holds the window long; the first such tick comes 5 s after the scheduler is
// made, once the window is up. Main thread only.
class TSyncScheduler {
 public:
  explicit TSyncScheduler(TTickJobs jobs = TTickJobs::Default());

  // Once a second, outside the start-up update gate.
  void Tick();
  // Brings the three synchronisation countdowns forward (never postpones one):
  // sales and catalog within base..base+spread seconds, restore 30 to 60 s
  // after the later of the two.
  void ScheduleSync(int base, int spread);
  // After the start-up gate: background checks of kind 2 from now on, the
  // first one 6 to 6.5 hours away.
  void ScheduleBackgroundUpdateCheck();

  static int RandomSyncInterval();  // 540..660
  static int RandomUpdateInterval();  // 21600..23400

  int SalesCountdown() const { return salesIn_; }
  int CatalogCountdown() const { return catalogIn_; }
  int RestoreCountdown() const { return restoreIn_; }
  int UpdateCheckCountdown() const { return updateIn_; }
  std::uint8_t NextUpdateCheckKind() const { return nextUpdateKind_; }

 private:
  void TickUpdateCheck();
  bool TickSales();
  bool TickCatalog(bool salesStarted);
  bool TickRestore(bool anotherStarted);
  void TickFigures(bool anotherStarted);

  TTickJobs jobs_;
  int salesIn_ = 0;
  int catalogIn_ = 0;
  int restoreIn_ = 0;
  int updateIn_ = 0;
  int figuresIn_ = 5;
  std::uint8_t nextUpdateKind_ = 1;
};
