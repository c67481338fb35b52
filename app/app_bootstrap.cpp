#include "app_bootstrap.h"

#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/app_settings_language_store.h"
#include "data/database.h"
#include "data/local_backup_service.h"
#include "data/local_migration_runner.h"
#include "data/local_schema_manager.h"
#include "data/server_session_service.h"
#include "data/store_context_service.h"
#include "sync/app_update_download_service.h"
#include "sync/worker_thread.h"
#include "domain/order_repository.h"
#include "domain/payment_recovery_service.h"
#include "domain/table_part_taxes.h"
#include "payment/van_provider_registry.h"

#include <sqlite3.h>

bool IsDatabaseLockedError(const std::exception& e) {
  // SQLite's own codes first; the message test also catches errors that were
  // re-wrapped on their way up.
  if (const auto* db = dynamic_cast<const DbError*>(&e)) {
    const int primary = db->Code() & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return true;
  }
  const QString message = ExceptionMessage(e);
  return AppText::ContainsText(message, QStringLiteral("database is locked")) ||
         AppText::ContainsText(message, QStringLiteral("database schema is locked"));
}

namespace {

// The three order counts must agree: what the connection sees, what a fresh
// reader sees, and what the sqlite3 shell sees on disk.
void LogDatabaseReady(TdmDatabase& db) {
  TLocalSchemaManager::LogPaths(QStringLiteral("DB.ready"));
  const std::int64_t connOrders = db.ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM orders"));
  const std::int64_t roOrders = TLocalSchemaManager::CountOrdersReadOnly();
  const std::int64_t diskOrders = TLocalSchemaManager::CountOrdersCli();
  const QString journal = TLocalSchemaManager::JournalModeReadOnly();
  AppLog::WriteLog(AppText::Fill(QStringLiteral("DB ready: conn_orders=%d ro_orders=%d disk_orders=%d disk_journal=%s"),
                                 {QString::number(connOrders), QString::number(roOrders), QString::number(diskOrders),
                                  journal}));
  if (connOrders != roOrders || roOrders != diskOrders)
    AppLog::WriteLog(
        QStringLiteral("DB.ready: WARNING order counts differ between connection, read-only reopen, and sqlite3 CLI"));
}

}  // namespace

bool TAppBootstrap::Run(QString& errorText) {
  errorText.clear();
  try {
    // 1. The database module, its connection and the connection settings.
    TdmDatabase::EnsureGlobal();
    TdmDatabase& db = Db();

    // 2. The schema, brought up to date.
    TLocalMigrationRunner::Run();

    // 3. Card-terminal providers.
    TVanBootstrap::RegisterProviders();

    // 4. Local store, terminal, settings and first-run data.
    //    Databases written by earlier versions get their order numbers and the
    //    taxes of their tables' paid parts here, once.
    TStoreContextService::EnsureLocalDefaults({[] {
                                                 TOrderRepository().BackfillOrderNumbers(
                                                     TStoreContextService::CurrentStoreProfileId(),
                                                     TStoreContextService::BusinessDayCutoffHour());
                                               },
                                               TablePartTaxes::FillStoredParts});
    TStoreContextService::InstallMoneyProvider();
    TAppSettingsLanguageStore::Install();
    TServerSessionService::EnsureDefaults();

    // 5. Paths, the three order counts and the journal mode of the file.
    LogDatabaseReady(db);

    // 6. A refund stopped after every card void of it went through is stored
    //    as its road stores it; the rest wait on the recovery badge. Never
    //    stops start-up.
    TPaymentRecoveryService::FinishInterruptedRefunds();

    // 7. Today's verified backup; never stops start-up.
    TLocalBackupService::RunDailyBackup();
    return true;
  } catch (const std::exception& e) {
    if (IsDatabaseLockedError(e))
      errorText = QStringLiteral(
                      "The local database is currently locked by another process.\r\n\r\nClose the other Velto-POS AI "
                      "instance or any tool using the database, then try again.\r\n\r\nDatabase: ") +
                  TLocalSchemaManager::DatabasePath();
    else
      errorText = QStringLiteral("Application startup failed while initializing the local database.\r\n\r\n") +
                  ExceptionMessage(e);
    AppLog::WriteLog(QStringLiteral("App bootstrap failed: ") + ExceptionMessage(e));
    TdmDatabase::FreeGlobal();
    return false;
  }
}

void ShutdownServices() {
  // Background services first, each with a bounded wait, so nothing still
  // running can reach the database once it is closed. An update download is
  // stopped first so its temporary file is gone before the program ends.
  TAppUpdateDownloadService::Shutdown(3000);
  TAppUpdateCheckService::Shutdown(3000);
  TWorkerThread::StopAll(3000);

  TdmDatabase::FreeGlobal();
}
