#pragma once

#include "core/app_log.h"
#include "data/database.h"
#include "data/server_session_service.h"
#include "support/fake_store_server.h"
#include "support/temp_env.h"
#include "sync/sales_restore_sync_service.h"
#include "sync/sales_sync_service.h"
#include "sync/server_api_client.h"
#include "sync/sync_service_state.h"
#include "sync/worker_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

// A database, a running fake store server that the program treats as its
// official address, and a logged-in session.
class SyncTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(server_.Start());
    TServerSessionService::OverrideOfficialEndpoints(server_.BaseUrl(), QStringLiteral("http://127.0.0.1:1/admin"));
    TServerSessionService::EnsureDefaults();
    TSalesSyncService::ResetState();
    TSalesRestoreSyncService::ResetState();
    SyncCooldown::SetRandomSource([](int) { return 0; });
    TServerApiClient::SetTimeoutsForTests(3000, 3000);
  }

  void TearDown() override {
    TWorkerThread::StopAll(5000);
    QCoreApplication::processEvents();
    server_.Stop();
    TServerApiClient::SetTimeoutsForTests(0, 0);
    SyncCooldown::SetRandomSource({});
    TServerSessionService::OverrideOfficialEndpoints({}, {});
    DbTest::TearDown();
  }

  void LogIn() {
    TServerSessionService::SaveSession(server_.Token, server_.StoreId, server_.StoreName, QStringLiteral("0001"));
  }

  // Runs the main thread's events until `done` or 20 s have passed.
  static bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > timeoutMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(1);
    }
    QCoreApplication::processEvents();
    return true;
  }

  static QString LogText() {
    QFile f(AppLog::CurrentLogFilePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }

  FakeStoreServer server_;
};

// A stored order with what the upload and the restore read, written straight
// into the tables (the domain's own writers are tested elsewhere).
namespace SyncFixtures {

struct OrderSpec {
  QString Id;
  QString DisplayNo;
  QString BusinessDate = QStringLiteral("20260302");
  QString Status = QStringLiteral("COMPLETED");
  QString PaymentStatus = QStringLiteral("paid");
  QString CompletedAt = QStringLiteral("2026-03-02T12:00:05");
  std::int64_t Total = 4500;
  std::int64_t Revision = 1;
  int Lines = 1;
};

void InsertOrder(const OrderSpec& order);
// Imports an uploaded body's snapshot as the restore brings it back from the server.
void ImportAsRestored(const nlohmann::ordered_json& body, const QString& serverId);
std::int64_t Count(const QString& sql);
QString Text(const QString& sql);

}  // namespace SyncFixtures
