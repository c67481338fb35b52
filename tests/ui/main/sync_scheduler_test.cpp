/*
 * Tests TSyncScheduler twice over: once against the real sales upload, catalog and restore
 * services talking to a FakeStoreServer over the test database, and once through TTickJobs of fake
 * jobs whose clock is the tick count. Each Tick counts the per-job countdowns down and starts a
 * job whose turn has come, unless another job is running. ScheduleSync sets the first countdowns
 * from draws that SyncCooldown's random source supplies. These tests pin that source to zero or
 * script it. Both fixtures reset the services' static state and the random source in SetUp and put
 * them back in TearDown, so no test inherits another's schedule.
 */
#include "assistant/sales_ai_daily_figures.h"
#include "core/app_log.h"
#include "data/database.h"
#include "data/server_session_service.h"
#include "data/store_context_service.h"
#include "support/fake_store_server.h"
#include "support/temp_env.h"
#include "sync/menu_catalog_sync_service.h"
#include "sync/sales_restore_sync_service.h"
#include "sync/sales_sync_service.h"
#include "sync/sync_service_state.h"
#include "sync/worker_thread.h"
#include "ui/main/sync_scheduler.h"

#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QElapsedTimer>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Runs the Qt event loop in 10 ms slices until done() holds. It returns false after 10 s of real
// time, so a worker that never finishes fails the test instead of hanging it.
bool PumpUntil(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > 10000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class SyncSchedulerTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(server_.Start());
    // Sends the session service's requests to the fake server. The second endpoint is loopback
    // port 1, where the test serves nothing.
    TServerSessionService::OverrideOfficialEndpoints(server_.BaseUrl(), QStringLiteral("http://127.0.0.1:1"));
    TSalesSyncService::ResetState();
    TSalesRestoreSyncService::ResetState();
    TMenuCatalogSyncService::ResetState();
    // Every draw returns 0, so ScheduleSync(0, 0) always gives the same countdowns: sales 1,
    // restore 31.
    SyncCooldown::SetRandomSource([](int) { return 0; });
  }
  void TearDown() override {
    // Worker threads are stopped before the random source and endpoints are restored, so a job
    // still running cannot see them change under it.
    TWorkerThread::StopAll(5000);
    QCoreApplication::processEvents();
    SyncCooldown::SetRandomSource({});
    TServerSessionService::OverrideOfficialEndpoints({}, {});
    DbTest::TearDown();
  }
  FakeStoreServer server_;
};

}  // namespace

TEST_F(SyncSchedulerTest, TheTickStartsTheUploadThenTheRestoreOnceTheUploadIsDone) {
  // Saving a session is what lets the tick run jobs; the logged-out test below shows the tick
  // skipping without one.
  TServerSessionService::SaveSession(server_.Token, server_.StoreId, server_.StoreName, QStringLiteral("0001"));
  Db().ExecSql(QStringLiteral(
      "INSERT INTO orders (order_id, order_no, store_profile_id, order_status, payment_status, total_amount, "
      "placed_at, completed_at) VALUES ('o1', 'o1', 'local-default-store', 'COMPLETED', 'paid', 100, "
      "'2026-03-02T10:00:00', '2026-03-02T10:00:00')"));
  TSyncScheduler scheduler;
  scheduler.ScheduleSync(0, 0);
  EXPECT_EQ(scheduler.SalesCountdown(), 1);
  EXPECT_EQ(scheduler.RestoreCountdown(), 31);
  // The first tick starts the upload and resets the sales countdown to a full 540 s round.
  scheduler.Tick();
  EXPECT_TRUE(TSalesSyncService::IsRunning());
  EXPECT_EQ(scheduler.SalesCountdown(), 540);
  // The restore's turn comes while the upload runs: it waits 7 s.
  for (int i = 0; i < 30; ++i) scheduler.Tick();
  // The real upload may already have finished after these 30 ticks, so the 7 s wait is checked
  // only while it still runs.
  if (TSalesSyncService::IsRunning()) {
    EXPECT_EQ(scheduler.RestoreCountdown(), 7);
  }

  // Waits for the catalog sync too, because it started 7 s after the upload within the ticks
  // above.
  ASSERT_TRUE(PumpUntil([] { return !TSalesSyncService::IsRunning() && !TMenuCatalogSyncService::IsRunning(); }));
  EXPECT_EQ(server_.AcceptCount(QStringLiteral("o1")), 1);
  // The catalog sync started 7 s after the upload (its first sweep only pulls).
  EXPECT_EQ(server_.Requests(QStringLiteral("/menuCatalog/snapshot")).size(), 1u);
  // Ticks at most 40 more times, until the restore's countdown reaches it.
  for (int i = 0; i < 40 && !TSalesRestoreSyncService::IsRunning(); ++i) scheduler.Tick();
  EXPECT_TRUE(TSalesRestoreSyncService::IsRunning());
  // Once a restore page starts, the next check is 4 s away.
  EXPECT_EQ(scheduler.RestoreCountdown(), 4);
  ASSERT_TRUE(PumpUntil([] { return !TSalesRestoreSyncService::IsRunning(); }));
  EXPECT_EQ(server_.Requests(QStringLiteral("/posSales/restore")).size(), 1u);
  // The empty server said the restore is complete: the next check waits a round.
  for (int i = 0; i < 4; ++i) scheduler.Tick();
  EXPECT_EQ(scheduler.RestoreCountdown(), 540);
}

TEST_F(SyncSchedulerTest, LoggedOutTheTickOnlyLogsItsSkipAndWaitsARound) {
  TSyncScheduler scheduler;
  scheduler.ScheduleSync(0, 0);
  // Forty ticks pass the points where the upload (1 s) and the restore (31 s) would have started
  // with a session.
  for (int i = 0; i < 40; ++i) scheduler.Tick();
  EXPECT_FALSE(TSalesSyncService::IsRunning());
  EXPECT_FALSE(TSalesRestoreSyncService::IsRunning());
  // Only a lower bound is asserted: each skipped job is pushed a full round ahead.
  EXPECT_GE(scheduler.SalesCountdown(), 500);
  // A skipped tick sends nothing, not even a session check.
  EXPECT_TRUE(server_.AllRequests().empty());
}

// A question over many days not kept leaves them to the tick, which keeps them
// slice by slice, but not while a dialog (the payment window) holds the window.
TEST_F(SyncSchedulerTest, TheTickKeepsTheAssistantsFiguresButNotWhileADialogIsOpen) {
  // The business date is stored as yyyyMMdd; parsing it to a QDate lets the loop step back day by
  // day.
  const QDate today = QDate::fromString(TStoreContextService::CurrentBusinessDate(), QStringLiteral("yyyyMMdd"));
  // More days than kDaysKeptByAQuestion, so Prepare leaves them all to the tick; the assertion at
  // 0 below checks that it kept none.
  const int days = TSalesAiDailyFigures::kDaysKeptByAQuestion + 9;
  // One completed order per past day, from yesterday back, so every day in the range has figures
  // to keep.
  for (int i = 1; i <= days; ++i) {
    const QDate day = today.addDays(-i);
    Db().ExecSql(QStringLiteral("INSERT INTO orders (order_id, order_no, store_profile_id, business_date, "
                                "order_status, payment_status, total_amount, placed_at) VALUES ('o%1', 'o%1', '%2', "
                                "'%3', 'COMPLETED', 'paid', 100, '%4T12:00:00')")
                     .arg(i)
                     .arg(TStoreContextService::CurrentStoreProfileId(), day.toString(QStringLiteral("yyyyMMdd")),
                          day.toString(Qt::ISODate)));
  }
  // The asked range starts at the oldest seeded day and ends today.
  TSalesAiDailyFigures::Prepare({QStringLiteral("기간"), today.addDays(-days).toString(QStringLiteral("yyyyMMdd")),
                                 today.toString(QStringLiteral("yyyyMMdd"))});
  const auto kept = [] { return Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM daily_sales_days")); };
  ASSERT_EQ(kept(), 0);

  TSyncScheduler scheduler;
  {
    // The modal dialog stays open for ten ticks, and no slice is kept while it is shown.
    QDialog payment;
    payment.setModal(true);
    payment.show();
    for (int i = 0; i < 10; ++i) scheduler.Tick();
    EXPECT_EQ(kept(), 0);
  }
  // The dialog was destroyed at the end of the block, so this single tick keeps exactly one slice.
  scheduler.Tick();
  EXPECT_EQ(kept(), TSalesAiDailyFigures::kDaysPerSlice);
  // The loop is bounded at ten ticks, so a slice that never drains fails at the count check
  // instead of looping forever.
  for (int i = 0; i < 10 && TSalesAiDailyFigures::DaysWaiting(); ++i) scheduler.Tick();
  EXPECT_EQ(kept(), days);
  EXPECT_FALSE(TSalesAiDailyFigures::DaysWaiting());
}

namespace {

// Fake jobs that run for a fixed number of seconds and record when they were
// started, on a clock that is the tick count.
struct TickRecorder {
  // The fake clock. Run advances it by one before each Tick, so the first tick happens at 1.
  int now = 0;
  // A job counts as running while now is below its until time; starting it sets until to now plus
  // its run length.
  int salesUntil = 0, catalogUntil = 0, restoreUntil = 0;
  int salesRunsFor = 3, catalogRunsFor = 3, restoreRunsFor = 2;
  // Pages still to restore. Each start uses one up, and RestorePending turns false at zero.
  int restorePages = 0;
  int figureSlices = 0;  // slices of the assistant's figures still to keep
  // An empty vector means every check is accepted.
  std::vector<bool> updateAnswers;  // answers of the update check starts, in turn
  // Each start as a (tick, job) pair, in the order the scheduler made them; the tests compare this
  // against expected lists.
  std::vector<std::pair<int, std::string>> started;

  TTickJobs Jobs() {
    TTickJobs jobs;
    jobs.SalesRunning = [this] { return now < salesUntil; };
    jobs.StartSales = [this] {
      started.emplace_back(now, "sales");
      salesUntil = now + salesRunsFor;
    };
    jobs.CatalogRunning = [this] { return now < catalogUntil; };
    jobs.StartCatalog = [this] {
      started.emplace_back(now, "catalog");
      catalogUntil = now + catalogRunsFor;
    };
    jobs.RestoreRunning = [this] { return now < restoreUntil; };
    jobs.RestorePending = [this] { return restorePages > 0; };
    jobs.StartRestorePage = [this] {
      started.emplace_back(now, "restore");
      restoreUntil = now + restoreRunsFor;
      --restorePages;
    };
    // The check kind is appended to the label, so a kind-2 check records "update2" or "update
    // refused2".
    jobs.StartUpdateCheck = [this](std::uint8_t kind) {
      const bool ok = updateAnswers.empty() ? true : updateAnswers.front();
      if (!updateAnswers.empty()) updateAnswers.erase(updateAnswers.begin());
      started.emplace_back(now, std::string(ok ? "update" : "update refused") + std::to_string(kind));
      return ok;
    };
    jobs.FiguresWaiting = [this] { return figureSlices > 0; };
    jobs.KeepFigures = [this] {
      started.emplace_back(now, "figures");
      --figureSlices;
    };
    return jobs;
  }
  // Advancing now before calling Tick is why, with zero draws, the upload starts at tick 1,
  // matching its countdown of 1.
  void Run(TSyncScheduler& scheduler, int seconds) {
    for (int i = 0; i < seconds; ++i) {
      ++now;
      scheduler.Tick();
    }
  }
};

class TickScheduleTest : public ::testing::Test {
 protected:
  // The source forwards to pick_, so a test can swap pick_ after SetUp has run. By default it
  // draws 0.
  void SetUp() override { SyncCooldown::SetRandomSource([this](int max) { return pick_(max); }); }
  void TearDown() override { SyncCooldown::SetRandomSource({}); }
  std::function<int(int)> pick_ = [](int) { return 0; };
};

using Events = std::vector<std::pair<int, std::string>>;

}  // namespace

TEST_F(TickScheduleTest, AnHourOfTicksStartsEachJobInItsOwnSecond) {
  TickRecorder rec;
  rec.restorePages = 3;
  TSyncScheduler scheduler(rec.Jobs());
  scheduler.ScheduleSync(0, 0);
  // Equal draws move the catalog 7 s behind the sales upload.
  EXPECT_EQ(scheduler.SalesCountdown(), 1);
  // With equal draws the catalog lands 7 s after the sales upload: 1 + 7 = 8.
  EXPECT_EQ(scheduler.CatalogCountdown(), 8);
  EXPECT_EQ(scheduler.RestoreCountdown(), 31);
  rec.Run(scheduler, 3600);

  Events expected;
  // Sales rounds 540 s apart from tick 1 fall at 1, 541, …, 3241, seven in the hour; the catalog
  // keeps its 7 s offset.
  for (int t = 1; t <= 3600; t += 540) expected.emplace_back(t, "sales");
  for (int t = 8; t <= 3600; t += 540) expected.emplace_back(t, "catalog");
  // Three restore pages. Each runs 2 ticks, and the next starts 4 s after the previous.
  for (int t : {31, 35, 39}) expected.emplace_back(t, "restore");
  // started is already in time order; sorting the expected list puts both in the same order for
  // the comparison.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rec.started, expected);
  // No background update check before the start-up gate has scheduled one.
  EXPECT_EQ(scheduler.UpdateCheckCountdown(), 0);
}

TEST_F(TickScheduleTest, BusyJobsWaitSevenSecondsAndNoTwoStartTogether) {
  TickRecorder rec;
  rec.restorePages = 100;
  // A 40 s upload makes the catalog and restore meet a running job often, which exercises the
  // wait.
  rec.salesRunsFor = 40;
  // A spread-out random source, so the rounds are not all alike.
  int n = 0;
  // Draws step through 0..max in strides of 37, so successive rounds get different offsets.
  pick_ = [&n](int max) { return (n++ * 37) % (max + 1); };
  TSyncScheduler scheduler(rec.Jobs());
  scheduler.ScheduleSync(0, 120);
  rec.Run(scheduler, 3600);

  std::map<int, int> perSecond;
  for (const auto& [t, job] : rec.started) ++perSecond[t];
  // No second may hold two starts, whatever the draws.
  for (const auto& [t, count] : perSecond) EXPECT_EQ(count, 1) << "second " << t;
  // Sales rounds are 540 to 660 s apart; the restore never starts while a job
  // runs, and pages follow each other 4 to 9 s apart otherwise.
  std::vector<int> sales;
  int lastRestore = -1;
  for (const auto& [t, job] : rec.started) {
    if (job == "sales") {
      if (!sales.empty()) {
        EXPECT_GE(t - sales.back(), 540);
        EXPECT_LE(t - sales.back(), 660);
      }
      sales.push_back(t);
    }
    if (job == "restore") {
      // No restore page may start inside the 40 s a sales round runs.
      for (int s : sales) EXPECT_FALSE(t >= s && t < s + 40) << "restore at " << t << " during sales from " << s;
      if (lastRestore >= 0) {
        EXPECT_GE(t - lastRestore, 4);
      }
      lastRestore = t;
    }
  }
  // An hour with rounds at most 660 s apart holds at least five uploads.
  EXPECT_GE(sales.size(), 5u);
  EXPECT_GT(lastRestore, 0);
}

TEST_F(TickScheduleTest, ALaterScheduleOnlyBringsCountdownsForward) {
  TickRecorder rec;
  TSyncScheduler scheduler(rec.Jobs());
  // Maximum draws put each countdown at the far end of its range.
  pick_ = [](int max) { return max; };
  scheduler.ScheduleSync(0, 120);  // sales 120, catalog 120 + 7, restore 180
  EXPECT_EQ(scheduler.SalesCountdown(), 120);
  EXPECT_EQ(scheduler.CatalogCountdown(), 127);
  EXPECT_EQ(scheduler.RestoreCountdown(), 180);
  pick_ = [](int) { return 0; };
  // Zero draws over a nearer range give earlier countdowns, and these replace the later ones.
  scheduler.ScheduleSync(2, 13);  // sales 2, catalog 2 -> 9, restore 32
  EXPECT_EQ(scheduler.SalesCountdown(), 2);
  EXPECT_EQ(scheduler.CatalogCountdown(), 9);
  EXPECT_EQ(scheduler.RestoreCountdown(), 32);
  pick_ = [](int max) { return max; };
  // The same call with maximum draws would give later countdowns, so all three stay as they were.
  scheduler.ScheduleSync(2, 13);  // later draws postpone nothing
  EXPECT_EQ(scheduler.SalesCountdown(), 2);
  EXPECT_EQ(scheduler.CatalogCountdown(), 9);
  EXPECT_EQ(scheduler.RestoreCountdown(), 32);
}

TEST_F(TickScheduleTest, ARefusedUpdateCheckIsTriedAgainWithinHalfAMinute) {
  TickRecorder rec;
  // The first check is refused and the second accepted.
  rec.updateAnswers = {false, true};
  TSyncScheduler scheduler(rec.Jobs());
  scheduler.ScheduleBackgroundUpdateCheck();
  // 21600 s is six hours.
  EXPECT_EQ(scheduler.UpdateCheckCountdown(), 21600);
  // Long enough for the refused check, its retry and one regular check after the retry.
  rec.Run(scheduler, 21600 + 15 + 21600);
  // The refused check at 21600 is retried 15 s later. The next regular check comes a full 21600 s
  // after the accepted one, and kind 2 is what ScheduleBackgroundUpdateCheck schedules.
  const Events expected = {{21600, "update refused2"}, {21615, "update2"}, {21615 + 21600, "update2"}};
  EXPECT_EQ(rec.started, expected);
}

// The assistant's figures are kept a slice per tick from the fifth second on,
// in the ticks no synchronisation job starts in, until none waits.
TEST_F(TickScheduleTest, TheFiguresAreKeptASliceInEachTickNoJobStartsIn) {
  TickRecorder rec;
  rec.restorePages = 3;
  rec.figureSlices = 40;
  TSyncScheduler scheduler(rec.Jobs());
  scheduler.ScheduleSync(0, 0);
  // 120 ticks leave room for all 40 slices along with the five job starts.
  rec.Run(scheduler, 120);

  Events expected{{1, "sales"}, {8, "catalog"}, {31, "restore"}, {35, "restore"}, {39, "restore"}};
  int slices = 0;
  // Slices start at tick 5 and skip the catalog and restore ticks (8, 31, 35, 39). The upload at
  // tick 1 is before 5 anyway, so the 40th slice lands at tick 48.
  for (int t = 5; slices < 40; ++t) {
    if (t == 8 || t == 31 || t == 35 || t == 39) continue;
    expected.emplace_back(t, "figures");
    ++slices;
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rec.started, expected);
}
