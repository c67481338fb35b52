/*
 * Drives the main window's one-second tick: each Tick counts down the update check, the sales
 * upload, the catalog sync, the restore paging and the daily figures, and starts a job through the
 * TTickJobs callbacks when its countdown reaches zero. Tick runs the steps in a fixed order and
 * tells each later step whether an earlier one started. So the catalog yields to a sales start,
 * the restore yields to either, and the figures yield to any of the three. Each step is wrapped so
 * a thrown std::exception is logged and the rest of the tick still runs. ScheduleSync and
 * ScheduleBackgroundUpdateCheck arm the countdowns, and a countdown left at 0 never fires.
 */
#include "ui/main/sync_scheduler.h"

#include "assistant/sales_ai_daily_figures.h"
#include "core/app_log.h"
#include "data/server_session_service.h"
#include "sync/app_update_check_service.h"
#include "sync/menu_catalog_sync_service.h"
#include "sync/sales_restore_sync_service.h"
#include "sync/sales_sync_service.h"
#include "sync/sync_service_state.h"

#include <QApplication>

#include <algorithm>

namespace {

// The wait before a busy job is tried again. It is also the gap ScheduleSync puts between sales
// and catalog when they would fall on the same tick.
constexpr int kRetryBusySec = 7;

// A whole number from 0 to n - 1.
int Random(int n) { return n <= 1 ? 0 : SyncCooldown::Random(n - 1); }

// An unset callback reads as false, so a test that leaves a job out sees it as neither running nor
// pending.
bool Ask(const std::function<bool()>& fn) { return fn ? fn() : false; }

// Logs and swallows a std::exception, so a failing step cannot stop the steps after it in the same
// tick.
template <typename Fn>
void Guarded(const char* what, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("SyncScheduler: %1 failed: ").arg(QLatin1String(what)) + QString::fromUtf8(e.what()));
  }
}

}  // namespace

TTickJobs TTickJobs::Default() {
  TTickJobs jobs;
  jobs.SalesRunning = [] { return TSalesSyncService::IsRunning(); };
  jobs.StartSales = [] { TSalesSyncService::Start(nullptr, 20); };
  jobs.CatalogRunning = [] { return TMenuCatalogSyncService::IsRunning(); };
  jobs.StartCatalog = [] { TMenuCatalogSyncService::Start(nullptr); };
  jobs.RestoreRunning = [] { return TSalesRestoreSyncService::IsRunning(); };
  jobs.RestorePending = [] { return TSalesRestoreSyncService::NeedsRestore(); };
  jobs.StartRestorePage = [] { TSalesRestoreSyncService::StartNextPage(nullptr); };
  // Each start reads the current server base URL and store id, so a changed store is used from the
  // next check on.
  jobs.StartUpdateCheck = [](std::uint8_t kind) {
    return TAppUpdateCheckService::Start(TServerSessionService::GetServerBaseUrl(), TServerSessionService::GetStoreId(),
                                         kind, false);
  };
  // Not while a dialog holds the window, the payment window among them: a sale
  // is being taken.
  jobs.FiguresWaiting = [] { return TSalesAiDailyFigures::DaysWaiting() && !QApplication::activeModalWidget(); };
  jobs.KeepFigures = [] { TSalesAiDailyFigures::KeepNextSlice(); };
  return jobs;
}

TSyncScheduler::TSyncScheduler(TTickJobs jobs) : jobs_(std::move(jobs)) {}

// Random(121) gives 0..120, so the round is 540..660 s.
int TSyncScheduler::RandomSyncInterval() { return 540 + Random(121); }

// 21600 + 0..1800 s, that is 6 to 6.5 hours.
int TSyncScheduler::RandomUpdateInterval() { return 21600 + Random(1801); }

// Sales and catalog get separate draws. Example: base 10, spread 5 gives s and c in 10..15; with s
// = 12 and c = 14, r is 44..74.
void TSyncScheduler::ScheduleSync(int base, int spread) {
  const int s = std::max(1, base + Random(spread + 1));
  const int c = std::max(1, base + Random(spread + 1));
  const int r = std::max(s, c) + 30 + Random(31);
  // A countdown is replaced only when idle (0) or later than the new value, so an earlier pending
  // start is kept.
  auto bringForward = [](int& countdown, int value) {
    if (countdown == 0 || countdown > value) countdown = value;
  };
  bringForward(salesIn_, s);
  bringForward(catalogIn_, c);
  bringForward(restoreIn_, r);
  // Example: s = c = 12 and both countdowns were idle, so catalog moves to 19 and the two starts
  // land on different ticks.
  if (catalogIn_ == salesIn_) catalogIn_ += kRetryBusySec;
  AppLog::WriteLog(QStringLiteral("Main: sync scheduled — sales in %1s, catalog in %2s, restore in %3s")
                       .arg(salesIn_)
                       .arg(catalogIn_)
                       .arg(restoreIn_));
}

// nextUpdateKind_ begins at 1, so every check before this call uses kind 1 and every check after
// it uses kind 2.
void TSyncScheduler::ScheduleBackgroundUpdateCheck() {
  nextUpdateKind_ = 2;
  updateIn_ = RandomUpdateInterval();
}

// The order matters: each step's result feeds the next, so moving a step changes which job yields.
void TSyncScheduler::Tick() {
  Guarded("update check start", [&] { TickUpdateCheck(); });
  bool salesStarted = false;
  bool catalogStarted = false;
  Guarded("sales upload start", [&] { salesStarted = TickSales(); });
  Guarded("catalog sync start", [&] { catalogStarted = TickCatalog(salesStarted); });
  bool restoreStarted = false;
  Guarded("sales restore start", [&] { restoreStarted = TickRestore(salesStarted || catalogStarted); });
  Guarded("daily figures", [&] { TickFigures(salesStarted || catalogStarted || restoreStarted); });
}

void TSyncScheduler::TickFigures(bool anotherStarted) {
  // figuresIn_ starts at 5, so the first four ticks only count down and the fifth tick checks.
  // From then on figuresIn_ stays 0, and every tick checks.
  if (figuresIn_ > 0 && --figuresIn_ > 0) return;
  if (!anotherStarted && Ask(jobs_.FiguresWaiting) && jobs_.KeepFigures) jobs_.KeepFigures();
}

void TSyncScheduler::TickUpdateCheck() {
  // A countdown at 0 is idle. Example: updateIn_ = 1 decrements to 0 and fires on this tick.
  if (updateIn_ <= 0 || --updateIn_ > 0) return;
  const bool started = jobs_.StartUpdateCheck && jobs_.StartUpdateCheck(nextUpdateKind_);
  if (started) {
    ScheduleBackgroundUpdateCheck();
  } else {
    // Not started, either because a check is running or because no callback is set, so the check
    // is tried again 15 to 30 s later.
    updateIn_ = 15 + Random(16);
  }
}

bool TSyncScheduler::TickSales() {
  // Same countdown rule as the update check: fire only on the tick that brings it from 1 to 0.
  if (salesIn_ <= 0 || --salesIn_ > 0) return false;
  if (Ask(jobs_.SalesRunning)) {
    salesIn_ = kRetryBusySec;
    return false;
  }
  // The next round is armed before the start, so the upload comes round again even if this start
  // does nothing.
  salesIn_ = RandomSyncInterval();
  if (jobs_.StartSales) jobs_.StartSales();
  return true;
}

bool TSyncScheduler::TickCatalog(bool salesStarted) {
  if (catalogIn_ <= 0 || --catalogIn_ > 0) return false;
  // A sales start in the same tick counts as busy, so catalog retries 7 s later.
  if (salesStarted || Ask(jobs_.CatalogRunning)) {
    catalogIn_ = kRetryBusySec;
    return false;
  }
  catalogIn_ = RandomSyncInterval();
  if (!jobs_.StartCatalog) return false;
  jobs_.StartCatalog();
  return true;
}

bool TSyncScheduler::TickRestore(bool anotherStarted) {
  if (restoreIn_ <= 0 || --restoreIn_ > 0) return false;
  // The restore runs alone: it waits if anything started this tick or if any of the three services
  // is still running.
  if (anotherStarted || Ask(jobs_.SalesRunning) || Ask(jobs_.CatalogRunning) || Ask(jobs_.RestoreRunning)) {
    restoreIn_ = kRetryBusySec;
    return false;
  }
  // No pages left, so the restore falls back to the long round.
  if (!Ask(jobs_.RestorePending)) {
    restoreIn_ = RandomSyncInterval();
    return false;
  }
  // Pages remain: the next page comes 4..9 s later.
  restoreIn_ = 4 + Random(6);
  if (!jobs_.StartRestorePage) return false;
  jobs_.StartRestorePage();
  return true;
}
