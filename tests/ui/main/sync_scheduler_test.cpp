#include "core/app_log.h"
#include "data/database.h"
#include "data/server_session_service.h"
#include "support/fake_store_server.h"
#include "support/temp_env.h"
#include "sync/menu_catalog_sync_service.h"
#include "sync/sales_restore_sync_service.h"
#include "sync/sales_sync_service.h"
#include "sync/sync_service_state.h"
#include "sync/worker_thread.h"
#include "ui/main/sync_scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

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
    TServerSessionService::OverrideOfficialEndpoints(server_.BaseUrl(), QStringLiteral("http://127.0.0.1:1"));
    TSalesSyncService::ResetState();
    TSalesRestoreSyncService::ResetState();
    TMenuCatalogSyncService::ResetState();
    SyncCooldown::SetRandomSource([](int) { return 0; });
  }
  void TearDown() override {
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
  TServerSessionService::SaveSession(server_.Token, server_.StoreId, server_.StoreName, QStringLiteral("0001"));
  Db().ExecSql(QStringLiteral(
      "INSERT INTO orders (order_id, order_no, store_profile_id, order_status, payment_status, total_amount, "
      "placed_at, completed_at) VALUES ('o1', 'o1', 'local-default-store', 'COMPLETED', 'paid', 100, "
      "'2026-03-02T10:00:00', '2026-03-02T10:00:00')"));
  TSyncScheduler scheduler;
  scheduler.ScheduleSoon();
  for (int i = 0; i < 3; ++i) scheduler.Tick();
  EXPECT_TRUE(TSalesSyncService::IsRunning());
  EXPECT_EQ(scheduler.UploadCountdown(), 540);
  // The restore's turn comes while the upload runs: it waits 7 s.
  scheduler.Tick();
  scheduler.Tick();
  EXPECT_EQ(scheduler.RestoreCountdown(), 7);
  EXPECT_FALSE(TSalesRestoreSyncService::IsRunning());

  ASSERT_TRUE(PumpUntil([] { return !TSalesSyncService::IsRunning() && !TMenuCatalogSyncService::IsRunning(); }));
  EXPECT_EQ(server_.AcceptCount(QStringLiteral("o1")), 1);
  // The catalog sync started on the same tick (its first sweep only pulls).
  EXPECT_EQ(server_.Requests(QStringLiteral("/menuCatalog/snapshot")).size(), 1u);
  for (int i = 0; i < 7; ++i) scheduler.Tick();
  EXPECT_TRUE(TSalesRestoreSyncService::IsRunning());
  EXPECT_EQ(scheduler.RestoreCountdown(), 4);
  ASSERT_TRUE(PumpUntil([] { return !TSalesRestoreSyncService::IsRunning(); }));
  EXPECT_EQ(server_.Requests(QStringLiteral("/posSales/restore")).size(), 1u);
  // The empty server said the restore is complete: the next check waits a round.
  for (int i = 0; i < 4; ++i) scheduler.Tick();
  EXPECT_EQ(scheduler.RestoreCountdown(), 540);
}

TEST_F(SyncSchedulerTest, LoggedOutTheTickOnlyLogsItsSkipAndWaitsARound) {
  TSyncScheduler scheduler;
  for (int i = 0; i < 20; ++i) scheduler.Tick();
  EXPECT_FALSE(TSalesSyncService::IsRunning());
  EXPECT_FALSE(TSalesRestoreSyncService::IsRunning());
  EXPECT_GE(scheduler.UploadCountdown(), 530);
  EXPECT_TRUE(server_.AllRequests().empty());
}
