#include "core/app_log.h"
#include "data/local_schema_manager.h"

void TLocalSchemaManager::LogPaths(const QString& label) {
  AppLog::WriteLog(QStringLiteral("%1: db=%2").arg(label, ConnectionDbPath()));
}
