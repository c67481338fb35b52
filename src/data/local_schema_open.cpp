// Creating the shared connection and opening it is the one step that needs the
// legacy copy and the path lines as well as the module and the raw side, so it
// sits above all of them: none of them calls back into it.
#include "data/database.h"
#include "data/local_schema_manager.h"

#include <QFileInfo>

void TdmDatabase::EnsureGlobal() {
  if (dmDatabase) return;
  dmDatabase = new TdmDatabase();
  dmDatabase->CreateConnection();
  TLocalSchemaManager::InitializeConnection();
}

void TLocalSchemaManager::InitializeConnection() {
  CheckSqliteLibrary();
  const QString path = DatabasePath();
  if (!QFileInfo::exists(path)) MigrateLegacy();
  if (!dmDatabase) throw AppError(QStringLiteral("The local database is not open."));
  dmDatabase->OpenConnection(path);
  LogPaths(QStringLiteral("DB.InitializeConnection"));
}
