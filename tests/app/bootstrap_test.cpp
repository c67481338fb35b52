/*
 * Drives the start-up procedure (TAppBootstrap::Run) and the exit procedure (ShutdownServices)
 * against a temporary app-data folder, then checks the result through the daily log, the global
 * dmDatabase pointer, the error text Run fills in and rows read back through Db(). Each test calls
 * Run before touching Db(), since the global database exists only between a successful Run and
 * ShutdownServices or TearDown. A failed Run must leave dmDatabase null. The fixture's TearDown
 * undoes the language and database state so one test cannot leak into the next.
 */
#include "app_bootstrap.h"

#include "core/app_locale.h"
#include "core/app_log.h"
#include "data/database.h"
#include "data/local_backup_service.h"
#include "data/server_session_service.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/payment_recovery_service.h"
#include "domain/refund_transaction_repository.h"
#include "domain/sales_flow_service.h"

#include "support/fake_http_server.h"
#include "support/scoped_env.h"
#include "sync/http_client.h"
#include "sync/worker_thread.h"
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// Members initialize in declaration order, so env_ must stay above cliFolder_ and path_, which
// both read env_.Root().
class BootstrapTest : public ::testing::Test {
 protected:
  // Runs even when an assertion stopped a test before ShutdownServices: it puts back Korean as the
  // current language, detaches the language store and frees any global database still open.
  void TearDown() override {
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    AppLocale::SetLanguageStore(nullptr);
    TdmDatabase::FreeGlobal();
  }
  // Returns the whole day's log as one string, so tests can compare the positions of entries with
  // indexOf.
  QString LogText() const { return ReadTextFile(AppLog::DailyLogFilePath()); }

  TempAppData env_;
  // No sqlite3 shell unless a test puts its own fake in this folder.
  QString cliFolder_ = env_.Root() + QStringLiteral("/cli");
  ScopedEnv path_{"PATH", QFile::encodeName(cliFolder_)};
};

TEST_F(BootstrapTest, FreshStartLogsPathsCountsAndBackupInOrder) {
  // Presetting the error to a non-empty value proves that Run clears it on success instead of
  // leaving it untouched.
  QString error = QStringLiteral("stale");
  ASSERT_TRUE(TAppBootstrap::Run(error));
  EXPECT_TRUE(error.isEmpty());
  ASSERT_NE(dmDatabase, nullptr);

  const QString log = LogText();
  // indexOf gives -1 for a missing entry. The ASSERT_GE catches a missing paths line, and each
  // ASSERT_GT then fails both for a missing later entry and for one logged out of order.
  const qsizetype paths = log.indexOf(QStringLiteral("DB.ready: app_exe="));
  const qsizetype counts =
      log.indexOf(QStringLiteral("DB ready: conn_orders=0 ro_orders=0 disk_orders=0 disk_journal=delete"));
  const qsizetype backup = log.indexOf(QStringLiteral("LocalBackup: completed ") + TLocalBackupService::TodayBackupPath());
  ASSERT_GE(paths, 0) << log.toStdString();
  ASSERT_GT(counts, paths);
  ASSERT_GT(backup, counts);
  EXPECT_FALSE(log.contains(QStringLiteral("WARNING order counts differ")));
  // The server settings have their defaults.
  EXPECT_EQ(TServerSessionService::ReadSetting(QStringLiteral("server_base_url")),
            TServerSessionService::OfficialServerBaseUrl());

  // After shutdown the global is gone, and no -journal file may remain, so no transaction was left
  // open.
  ShutdownServices();
  EXPECT_EQ(dmDatabase, nullptr);
  EXPECT_FALSE(QFileInfo::exists(env_.DatabasePath() + QStringLiteral("-journal")));
}

TEST_F(BootstrapTest, TheLanguageChosenBeforeARestartIsReadAfterIt) {
  QString error;
  ASSERT_TRUE(TAppBootstrap::Run(error)) << error.toStdString();
  AppLocale::SetCurrentLanguage(TAppLanguage::Vietnamese);
  SaveAppLanguage();
  ShutdownServices();

  // Resetting the in-memory language to Korean between the two runs means only the stored choice
  // can bring Vietnamese back.
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  ASSERT_TRUE(TAppBootstrap::Run(error)) << error.toStdString();
  // Run alone is not relied on to apply the stored language; it is loaded explicitly after
  // start-up.
  LoadAppLangFromDb();
  EXPECT_EQ(AppLocale::CurrentLanguage(), TAppLanguage::Vietnamese);
}

TEST_F(BootstrapTest, ShellCountThatDiffersOnlyLogsTheWarning) {
  // The fake shell prints 7 while the connection and the read-only reopen both see 0. The mismatch
  // must only be logged, and Run still succeeds.
  WriteScript(cliFolder_, QStringLiteral("sqlite3"), "echo 7");
  QString error;
  ASSERT_TRUE(TAppBootstrap::Run(error));
  const QString log = LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("ro_orders=0 disk_orders=7")));
  EXPECT_TRUE(log.contains(
      QStringLiteral("DB.ready: WARNING order counts differ between connection, read-only reopen, and sqlite3 CLI")));
}

TEST_F(BootstrapTest, LockedDatabaseGivesTheLockedMessageWithThePath) {
  QString error;
  // The first run creates the database file, so the lock below is taken on an existing database.
  ASSERT_TRUE(TAppBootstrap::Run(error));
  ShutdownServices();

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(env_.DatabasePath()).constData(), &other), SQLITE_OK);
  // An exclusive transaction held on a second connection makes the start-up's own open fail as
  // locked.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  EXPECT_FALSE(TAppBootstrap::Run(error));
  EXPECT_EQ(error, QStringLiteral("The local database is currently locked by another process.\r\n\r\nClose the other "
                                  "Velto-POS AI instance or any tool using the database, then try again.\r\n\r\n"
                                  "Database: ") +
                       env_.DatabasePath());
  // The locked message carries \r\n pairs and ends with the database path; the global is not left
  // half-open.
  EXPECT_EQ(dmDatabase, nullptr);
  // Releasing the lock lets TearDown and the temporary folder's cleanup proceed.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

TEST_F(BootstrapTest, FileThatIsNotADatabaseStopsStartUp) {
  QDir().mkpath(env_.DataFolder());
  QFile file(env_.DatabasePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // 4096 bytes of 'x' carry no SQLite header, so SQLite's "file is not a database" text follows
  // the generic start-up prefix.
  file.write(QByteArray(4096, 'x'));
  file.close();

  QString error;
  EXPECT_FALSE(TAppBootstrap::Run(error));
  EXPECT_TRUE(error.startsWith(
      QStringLiteral("Application startup failed while initializing the local database.\r\n\r\n")));
  EXPECT_TRUE(error.contains(QStringLiteral("file is not a database"))) << error.toStdString();
  EXPECT_EQ(dmDatabase, nullptr);
}

TEST_F(BootstrapTest, DataFolderThatCannotBeWrittenStopsStartUp) {
  // /proc refuses new folders even to root, where permission bits would not.
  ScopedEnv appData("LOCALAPPDATA", "/proc/velto-pos-no-such-folder");
  QString error;
  // Only the generic prefix is checked here; the text after it is not.
  EXPECT_FALSE(TAppBootstrap::Run(error));
  EXPECT_TRUE(error.startsWith(
      QStringLiteral("Application startup failed while initializing the local database.\r\n\r\n")));
  EXPECT_EQ(dmDatabase, nullptr);
}

TEST_F(BootstrapTest, BackupFailureLeavesStartUpSuccessful) {
  // A file where the backup folder should be: the backup cannot be made.
  QDir().mkpath(env_.DataFolder());
  // An empty regular file takes the name of the backups folder.
  QFile blocker(env_.DataFolder() + QStringLiteral("/backups"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();

  QString error;
  EXPECT_TRUE(TAppBootstrap::Run(error));
  EXPECT_TRUE(error.isEmpty());
  // The failure is still logged under the LocalBackup prefix, but without a completed entry, and
  // Run keeps an empty error.
  EXPECT_TRUE(LogText().contains(QStringLiteral("LocalBackup: ")));
  EXPECT_FALSE(LogText().contains(QStringLiteral("LocalBackup: completed")));
}

TEST_F(BootstrapTest, FirstStartTakesOverALegacyDatabaseStillInWalMode) {
  // The predecessor left its last sales in the -wal file.
  const QString legacyFolder = env_.Root() + QStringLiteral("/ProgramData/RovivIzaLite");
  QDir().mkpath(legacyFolder);
  const QString legacy = legacyFolder + QStringLiteral("/roviviza-lite.db");
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(legacy).constData(), &writer), SQLITE_OK);
  // wal_autocheckpoint 0 keeps the inserted rows in the -wal file. The writer stays open across
  // Run so they are not checkpointed on close, and the migration must read them through the WAL.
  for (const char* sql : {"PRAGMA journal_mode = WAL", "PRAGMA wal_autocheckpoint = 0",
                          "CREATE TABLE orders (order_id TEXT PRIMARY KEY, server_id TEXT, order_no TEXT, "
                          "store_profile_id TEXT, terminal_id TEXT, order_type TEXT, sales_channel TEXT, "
                          "order_status TEXT, total_amount INTEGER NOT NULL DEFAULT 0, placed_at TEXT)",
                          "INSERT INTO orders (order_id, total_amount) VALUES ('legacy-1', 4500), ('legacy-2', 9000)"})
    ASSERT_EQ(sqlite3_exec(writer, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  // Points the legacy lookup at the folder created under the temporary root.
  ScopedEnv programData("PROGRAMDATA", QFile::encodeName(env_.Root() + QStringLiteral("/ProgramData")));

  QString error;
  ASSERT_TRUE(TAppBootstrap::Run(error)) << error.toStdString();
  sqlite3_close(writer);
  // 4,500 + 9,000 = 13,500: both rows from the WAL reached the new database.
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT SUM(total_amount) FROM orders")), 13500);
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'schema_meta'")), 1);
  EXPECT_TRUE(QFileInfo::exists(env_.DatabasePath() + QStringLiteral(".bak")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("DB.MigrateLegacy: copied %1 -> %2").arg(legacy, env_.DatabasePath())));
  EXPECT_TRUE(LogText().contains(QStringLiteral("conn_orders=2 ro_orders=2 disk_orders=2 disk_journal=delete")));
}

// Two card sales whose refunds stopped after card voids went through: the first
// with both its cards voided, the second with one of two. Start-up stores the
// first refund as a refund is stored (and logs it); the second, which would
// need a void sent to the terminal, waits for the owner. A second start changes
// nothing.
TEST_F(BootstrapTest, ARefundStoppedAfterItsCardVoidsIsFinishedAtStartUp) {
  QString error;
  ASSERT_TRUE(TAppBootstrap::Run(error)) << error.toStdString();
  // Sells two lattes at 4,500 (9,000) paid by two cards of 5,000 and 4,000. Each card tender is
  // then voided in its own transaction, inserted pending and finished as completed, without
  // marking the order refunded.
  const auto sellAndStopRefund = [](const QString& first, const QString& second, bool bothVoided) {
    TSalesFlowService flow;
    flow.TerminalId = TStoreContextService::CurrentTerminalId();
    flow.Cart().AddLine(QStringLiteral("menu-latte"), QStringLiteral("라떼"), TTaxTreatment::ttTaxable, 2, {}, 4'500);
    const std::vector<TOrderPaymentEntry> cards{{QStringLiteral("card"), 5'000, first, QDateTime::currentDateTime()},
                                                {QStringLiteral("card"), 4'000, second, QDateTime::currentDateTime()}};
    const TPaymentAttemptDraft attempt =
        flow.BeginExternalPayment(TStoreContextService::CurrentStoreProfileId(), QStringLiteral("card"), cards);
    flow.FinalizeExternal(attempt.PaymentAttemptId, QStringLiteral("card"), cards);
    TRefundTransactionRepository refunds;
    for (const TRefundCardTender& card : refunds.ListCardTenders(flow.OrderId)) {
      // With bothVoided false, the loop stops at the tender whose approval is `second`, so that
      // card stays unvoided.
      if (!bothVoided && card.Payment.ApprovalNo == second) break;
      DbTransaction tx(Db());
      const QString row =
          refunds.InsertPendingVoid(flow.OrderId, card, attempt.PaymentAttemptId, QStringLiteral("User refund from sales history"));
      refunds.FinishVoid(row, RefundVoidStatus::kCompleted, QStringLiteral("0000"), QStringLiteral("OK"));
      tx.Commit();
    }
    return flow.OrderId;
  };
  const QString whole = sellAndStopRefund(QStringLiteral("B-1"), QStringLiteral("B-2"), true);
  const QString half = sellAndStopRefund(QStringLiteral("H-1"), QStringLiteral("H-2"), false);
  // Joins five columns with '/'; returns an empty string when the order is absent.
  const auto state = [](const QString& orderId) {
    Statement q = Db().NewQuery(QStringLiteral("SELECT order_status || '/' || payment_status || '/' || payment_method || "
                                               "'/' || sync_status || '/' || local_revision FROM orders WHERE order_id = :id"));
    q.Bind("id", orderId);
    return q.Step() ? q.Text(0) : QString();
  };
  // Completed voids alone leave the order confirmed and paid until the next start-up.
  ASSERT_TRUE(state(whole).startsWith(QStringLiteral("CONFIRMED/paid/")));
  ShutdownServices();

  ASSERT_TRUE(TAppBootstrap::Run(error)) << error.toStdString();
  const QString refunded = state(whole);
  // After the restart the fully voided order is refunded by card, and local_only marks it for
  // upload again.
  EXPECT_TRUE(refunded.startsWith(QStringLiteral("REFUNDED/refunded/CARD/local_only/"))) << refunded.toStdString();
  EXPECT_TRUE(state(half).startsWith(QStringLiteral("CONFIRMED/paid/"))) << state(half).toStdString();
  EXPECT_TRUE(LogText().contains(QStringLiteral("PaymentRecovery: order=%1 refund finished at start-up").arg(whole)));
  EXPECT_TRUE(LogText().contains(
      QStringLiteral("PaymentRecovery: order=%1 refund stopped with 1 of 2 card approvals voided: left for the owner")
          .arg(half)));
  // Only the half-voided order is still listed for the owner to finish.
  const auto left = TPaymentRecoveryService::ListRefundsToFinish();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].OrderId, half);
  // The start-up refund writes exactly one REFUNDED status log, with the remark taken from the
  // voids.
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM order_status_logs WHERE to_status = 'REFUNDED' AND "
                                                "remark = 'User refund from sales history'")),
            1);
  ShutdownServices();

  ASSERT_TRUE(TAppBootstrap::Run(error)) << error.toStdString();
  EXPECT_EQ(state(whole), refunded);
  EXPECT_EQ(TPaymentRecoveryService::ListRefundsToFinish().size(), 1u);
  // 3 = two voids for the fully voided order plus one for the other: the third start adds no
  // refund rows.
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM refund_transactions")), 3);
}

TEST(DatabaseLockedError, MatchesTheMessageInAnyCaseAndSqliteBusyCodes) {
  struct Case {
    const char* message;
    int code;
    bool locked;
  };
  // The phrase "locked" matches in any letter case and inside longer messages, and busy and locked
  // codes count even with generic text. "database is not locked" and a not-a-database code do not
  // count.
  const Case cases[] = {
      {"Failed to apply \"BEGIN\": DATABASE IS LOCKED", SQLITE_ERROR, true},
      {"database Schema is Locked: main", SQLITE_ERROR, true},
      {"busy", SQLITE_BUSY, true},
      {"busy", SQLITE_BUSY_SNAPSHOT, true},
      {"table locked", SQLITE_LOCKED_SHAREDCACHE, true},
      {"file is not a database", SQLITE_NOTADB, false},
      {"database is not locked", SQLITE_ERROR, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsDatabaseLockedError(DbError(QString::fromLatin1(c.message), c.code)), c.locked) << c.message;
  // A plain std::runtime_error is matched on its message alone.
  EXPECT_TRUE(IsDatabaseLockedError(std::runtime_error("database is locked")));
}

}  // namespace

// A sync job still waiting on a stalled server at exit: the exit procedure
// aborts its request and ends within its bounded wait, before the database closes.
TEST(ShutdownTest, ARunningWorkerIsStoppedBeforeTheDatabaseCloses) {
  // The server never answers, and the 60 s transfer timeout is far above the 3,500 ms bound, so
  // only cancellation can end the request in time.
  FakeHttpServer server([](const FakeHttpRequest&) {
    FakeHttpReply reply;
    reply.Stall = true;
    return reply;
  });
  ASSERT_TRUE(server.Start());
  std::atomic<bool> sent{false};
  std::atomic<bool> touchedDatabase{false};
  TWorkerThread::Start([&](TWorkerThread& self) {
    THttpRequest request;
    request.Url = server.BaseUrl() + QStringLiteral("/posSales");
    request.TransferTimeoutMs = 60000;
    sent = true;
    THttpClient::Send(request, self.CancelFlag());
    // Would touch the database after the request ends; shutdown must prevent it from running.
    self.Synchronize([&] { touchedDatabase = true; });
  });
  while (!sent) QThread::msleep(1);
  QElapsedTimer elapsed;
  elapsed.start();
  ShutdownServices();
  EXPECT_LT(elapsed.elapsed(), 3500);
  EXPECT_EQ(TWorkerThread::LiveCount(), 0);
  EXPECT_FALSE(touchedDatabase);
  // Runs any events still queued before the test ends.
  QCoreApplication::processEvents();
}
