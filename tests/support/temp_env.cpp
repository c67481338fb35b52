/*
 * Gives each test a private data folder, an open database with the full schema and a pinned clock;
 * each destructor or TearDown puts back what its constructor or SetUp replaced.
 */
#include "support/temp_env.h"

#include "core/app_log.h"
#include "core/app_locale.h"
#include "data/app_settings_language_store.h"
#include "data/database.h"
#include "data/local_migration_runner.h"
#include "data/table_layout_repository.h"

#include <QFile>

// dir_ is built before this body runs, so the folder already exists when LOCALAPPDATA is pointed
// at it.
TempAppData::TempAppData() {
  had_old_ = qEnvironmentVariableIsSet("LOCALAPPDATA");
  old_ = qgetenv("LOCALAPPDATA");
  qputenv("LOCALAPPDATA", QFile::encodeName(dir_.path()));
  // The log fallback is reset here and again in the destructor, each time LOCALAPPDATA changes.
  AppLog::ResetFallbackForTests();
}

TempAppData::~TempAppData() {
  if (had_old_)
    qputenv("LOCALAPPDATA", old_);
  else
    qunsetenv("LOCALAPPDATA");
  AppLog::ResetFallbackForTests();
}

void DbTest::SetUp() {
  TdmDatabase::EnsureGlobal();
  TLocalMigrationRunner::Run();
  // Start-up creates the table-service tables with the store defaults; tests get them too.
  TTableLayoutRepository().EnsureSchema();
  TAppSettingsLanguageStore::Install();
}

void DbTest::TearDown() {
  // The language store is unhooked before the database is freed, the reverse of SetUp's order.
  AppLocale::SetLanguageStore(nullptr);
  TdmDatabase::FreeGlobal();
}

ScopedClock::ScopedClock(const QDateTime& now) : clock_(now) { Clock::Replace(&clock_); }

ScopedClock::~ScopedClock() { Clock::Replace(nullptr); }
