#include "data/local_schema_manager.h"

void TLocalSchemaManager::MigrateLegacy() {}
