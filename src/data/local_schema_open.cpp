// Opening the shared connection is the one step that needs the legacy copy and
// the path lines as well as the raw side, so it sits above all three: none of
// them calls back into it.
#include "core/app_error.h"
#include "data/local_schema_manager.h"

#include <QFileInfo>

void TLocalSchemaManager::InitializeConnection() {
  CheckSqliteLibrary();
  const QString path = DatabasePath();
  if (!QFileInfo::exists(path)) MigrateLegacy();
  ISharedConnection* connection = SharedConnection();
  if (!connection) throw AppError(QStringLiteral("The local database is not open."));
  connection->OpenConnection(path);
  LogPaths(QStringLiteral("DB.InitializeConnection"));
}
