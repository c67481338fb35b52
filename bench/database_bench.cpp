// The cost of the post-commit protocol against a bare SQLite commit, and of a
// start-up's open and migration, on a database holding a busy shop's year.
#include "support/write_counters.h"
#include "support/year_database.h"

#include "app_bootstrap.h"
#include "core/app_clock.h"
#include "data/database.h"
#include "data/local_migration_runner.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

std::int64_t g_next_order = 0;

QString NextOrderId(const char* kind) {
  return QStringLiteral("bench-%1-%2").arg(QLatin1String(kind)).arg(++g_next_order);
}

void Check(int rc, sqlite3* db, benchmark::State& state) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
}

// BEGIN, one order row, COMMIT on a plain connection with the program's pragmas.
void BM_BareCommit(benchmark::State& state) {
  BenchDataFolder& folder = BenchDataFolder::Shared();
  TdmDatabase::FreeGlobal();
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(folder.DatabasePath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(db, "PRAGMA foreign_keys = ON; PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL; "
               "PRAGMA temp_store = MEMORY; PRAGMA busy_timeout = 5000",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO orders (order_id, store_profile_id, order_status, total_amount, placed_at, "
                     "payment_status, display_order_no, created_at, updated_at) VALUES (?1, 'local-default-store', "
                     "'PENDING', 4500, ?2, 'pending', ?1, ?2, ?2)",
                     -1, &insert, nullptr);
  const QByteArray at = TAppClock::NowIsoText().toUtf8();
  const WriteCounters counters(db);
  for (auto _ : state) {
    const QByteArray id = NextOrderId("bare").toUtf8();
    Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, state);
    sqlite3_bind_text(insert, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 2, at.constData(), static_cast<int>(at.size()), SQLITE_TRANSIENT);
    Check(sqlite3_step(insert), db, state);
    sqlite3_reset(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, state);
  }
  counters.Report(state);
  sqlite3_finalize(insert);
  sqlite3_close(db);
}
BENCHMARK(BM_BareCommit)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same write as a business operation: begin, insert, commit with the
// post-commit flush, through the program's database module.
void BM_BusinessWrite(benchmark::State& state) {
  BenchDataFolder::Shared();
  TdmDatabase::EnsureGlobal();
  TdmDatabase& db = Db();
  const QString at = TAppClock::NowIsoText();
  const int vacuumsBefore = db.Stats().vacuums;
  for (auto _ : state) {
    const bool started = db.BeginTransaction();
    db.NewQuery(QStringLiteral("INSERT INTO orders (order_id, store_profile_id, order_status, total_amount, "
                               "placed_at, payment_status, display_order_no, created_at, updated_at) VALUES (:id, "
                               "'local-default-store', 'PENDING', 4500, :at, 'pending', :id, :at, :at)"))
        .Bind("id", NextOrderId("business"))
        .Bind("at", at)
        .Exec();
    db.CommitTransaction(started);
  }
  state.counters["vacuums"] = db.Stats().vacuums - vacuumsBefore;
  TdmDatabase::FreeGlobal();
}
BENCHMARK(BM_BusinessWrite)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// What start-up pays before the first window: open with the connection
// settings, then the schema check and upgrade (its commit and flush included).
void BM_StartupOpen(benchmark::State& state) {
  BenchDataFolder::Shared();
  TdmDatabase::FreeGlobal();
  for (auto _ : state) {
    TdmDatabase::EnsureGlobal();
    TLocalMigrationRunner::Run();
    TdmDatabase::FreeGlobal();
  }
}
BENCHMARK(BM_StartupOpen)->Unit(benchmark::kMillisecond);

// The whole start-up before the first window on a later start of the day: the
// above plus defaults, the three order counts and the check of today's backup.
void BM_StartupBootstrap(benchmark::State& state) {
  BenchDataFolder::Shared();
  TdmDatabase::FreeGlobal();
  QString error;
  if (!TAppBootstrap::Run(error)) state.SkipWithError(error.toUtf8().constData());  // makes today's backup
  TdmDatabase::FreeGlobal();
  for (auto _ : state) {
    if (!TAppBootstrap::Run(error)) state.SkipWithError(error.toUtf8().constData());
    TdmDatabase::FreeGlobal();
  }
}
BENCHMARK(BM_StartupBootstrap)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
