#include "app_bootstrap.h"

#include "core/app_error.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/local_migration_runner.h"
#include "data/local_schema_manager.h"
#include "payment/van_provider_registry.h"

bool IsDatabaseLockedError(const std::exception& e) {
  const QString message = ExceptionMessage(e);
  return AppText::ContainsText(message, QStringLiteral("database is locked")) ||
         AppText::ContainsText(message, QStringLiteral("database schema is locked"));
}

bool TAppBootstrap::Run(QString& errorText) {
  errorText.clear();
  try {
    TdmDatabase::EnsureGlobal();
    TLocalMigrationRunner::Run();
    TVanBootstrap::RegisterProviders();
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
    TdmDatabase::FreeGlobal();
    return false;
  }
}

void ShutdownServices() { TdmDatabase::FreeGlobal(); }
