// The table board and money texts on a year of data: the board lists a group's
// tables with their live sessions every 30 seconds, and every list repaint
// formats amounts.
#include "core/app_money.h"
#include "data/database.h"
#include "data/local_migration_runner.h"
#include "data/table_layout_repository.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Number of hall tables. Sessions are spread over tables 1 to kTables, and the last kTables
// sessions are the live ones.
constexpr int kTables = 24;
constexpr int kClosedSessions = 40000;  // a busy year of dine-in guests
constexpr int kItemsPerSession = 4;

// One database for all benchmarks of this file, built on first use.
class YearOfTables {
 public:
  // Other benchmarks may have pointed the global database elsewhere meanwhile.
  static YearOfTables& Get() {
    // Built once per process. The constructor fills the database, and later calls only reopen it.
    static YearOfTables instance;
    // Comparing the global database file with path_ shows when another benchmark has switched it.
    // This database is then reopened without being rebuilt.
    if (!dmDatabase || dmDatabase->DatabaseFile() != instance.path_) instance.Open();
    return instance;
  }
  ITableLayoutRepositoryPtr Repo() const { return repo_; }

 private:
  void Open() {
    // The global database is freed before LOCALAPPDATA changes, so EnsureGlobal opens a new one
    // under dir_ instead of keeping the old one.
    TdmDatabase::FreeGlobal();
    qputenv("LOCALAPPDATA", QFile::encodeName(dir_.path()));
    TdmDatabase::EnsureGlobal();
    // path_ records the opened file for the check in Get.
    path_ = Db().DatabaseFile();
  }

  YearOfTables() {
    Open();
    // Migrations and seeding run only here, once, on the fresh folder.
    TLocalMigrationRunner::Run();
    TdmDatabase& db = Db();
    db.ExecSql(QStringLiteral("INSERT INTO store_profiles (store_profile_id, store_name) VALUES ('s', 'Bench')"));
    repo_ = TTableLayoutRepository::Create();
    repo_->EnsureSchema();
    repo_->SeedDefaultLayout(QStringLiteral("s"));

    // All inserts go into one transaction, committed at the end with the flag that
    // BeginTransaction returned.
    const bool started = db.BeginTransaction();
    // Adds tables 5 to kTables to the seeded hall. The sessions below refer to local-hall-table-1
    // up to local-hall-table-24.
    for (int t = 5; t <= kTables; ++t)
      db.NewQuery(QStringLiteral("INSERT INTO restaurant_tables (table_id, layout_id, name, sort_order, created_at, "
                                 "updated_at) VALUES (:id, 'local-layout-hall', :name, :sort, 'x', 'x')"))
          .Bind("id", QStringLiteral("local-hall-table-%1").arg(t))
          .Bind("name", QString::number(t))
          .Bind("sort", t)
          .Exec();
    // A single order 'o' that every settlement refers to.
    db.ExecSql(QStringLiteral("INSERT INTO orders (order_id, store_profile_id) VALUES ('o', 's')"));
    Statement session = db.NewQuery(QStringLiteral(
        "INSERT INTO table_orders (table_order_id, table_id, store_profile_id, guest_count, status, total_amount, "
        "created_at, updated_at) VALUES (:id, :table, 's', 2, :status, 24000, :at, :at)"));
    Statement item = db.NewQuery(QStringLiteral(
        "INSERT INTO table_order_items (table_order_item_id, table_order_id, menu_name_snapshot, quantity, "
        "created_at, updated_at) VALUES (:id, :session, :name, 2, :at, :at)"));
    Statement settlement = db.NewQuery(QStringLiteral(
        "INSERT INTO table_order_settlements (settlement_id, table_order_id, order_id, settlement_kind, "
        "refund_status, created_at) VALUES (:id, :session, 'o', 'pre_payment', 'none', :at)"));
    // Makes 40,024 sessions: the first 40,000 closed and the last 24 active. Any 24 consecutive
    // values of i % kTables + 1 cover every table once, so each table gets exactly one active
    // session.
    for (int i = 0; i < kClosedSessions + kTables; ++i) {
      const bool active = i >= kClosedSessions;
      // Ids are zero-padded to six digits, so they sort in insertion order; for example, i = 7
      // gives session-000007.
      const QString id = QStringLiteral("session-%1").arg(i, 6, 10, QLatin1Char('0'));
      // Months follow i % 12 and days follow i % 28; for example, i = 13 gives
      // 2026-02-14T12:00:00. Capping the day at 28 keeps every date valid in every month.
      const QString at = QStringLiteral("2026-%1-%2T12:00:00")
                             .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                             .arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
      // Each prepared statement is reset before it is rebound, so it can run again.
      session.Reset();
      session.Bind("id", id)
          .Bind("table", QStringLiteral("local-hall-table-%1").arg(i % kTables + 1))
          .Bind("status", active ? QStringLiteral("active") : QStringLiteral("closed"))
          .Bind("at", at)
          .Exec();
      for (int k = 0; k < kItemsPerSession; ++k) {
        item.Reset();
        item.Bind("id", id + QStringLiteral("-%1").arg(k)).Bind("session", id).Bind("name", QStringLiteral("Latte"));
        item.Bind("at", at).Exec();
      }
      // Every tenth session gets a settlement, 4,003 in all, for i = 0, 10, up to 40020.
      if (i % 10 == 0) {
        settlement.Reset();
        settlement.Bind("id", id).Bind("session", id).Bind("at", at).Exec();
      }
    }
    db.CommitTransaction(started);
  }

  QTemporaryDir dir_;
  QString path_;
  ITableLayoutRepositoryPtr repo_;
};

void BM_ListTablesOfAYear(benchmark::State& state) {
  const ITableLayoutRepositoryPtr repo = YearOfTables::Get().Repo();
  std::vector<TTableInfo> tables;
  for (auto _ : state) {
    // ListTables refills the same vector on every iteration, and its size after the loop is
    // reported.
    repo->ListTables(QStringLiteral("local-layout-hall"), tables);
    benchmark::DoNotOptimize(tables.data());
  }
  state.counters["tables"] = static_cast<double>(tables.size());
}
BENCHMARK(BM_ListTablesOfAYear)->Unit(benchmark::kMillisecond);

void BM_CountBusyTablesOfAYear(benchmark::State& state) {
  const ITableLayoutRepositoryPtr repo = YearOfTables::Get().Repo();
  for (auto _ : state) benchmark::DoNotOptimize(repo->CountBusyTables(QStringLiteral("s")));
}
BENCHMARK(BM_CountBusyTablesOfAYear)->Unit(benchmark::kMillisecond);

void BM_FormatMoney(benchmark::State& state) {
  // Sets a fixed currency profile for this benchmark and clears it afterwards, so later benchmarks
  // don't inherit it.
  AppMoney::SetCurrencyProfileProvider([] { return TStoreCurrencyProfile{QStringLiteral("USD"), 2, 2}; });
  std::int64_t amount = 123456789;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FormatMoney(QString(), amount));
    // Stepping by 7 gives each call a different amount to format.
    amount += 7;
  }
  AppMoney::SetCurrencyProfileProvider({});
}
BENCHMARK(BM_FormatMoney);

void BM_TryParseMoney(benchmark::State& state) {
  AppMoney::SetCurrencyProfileProvider([] { return TStoreCurrencyProfile{QStringLiteral("USD"), 2, 2}; });
  const QString text = QStringLiteral("1,234,567.89 USD");
  std::int64_t amount = 0;
  // Parses the same text on every call, and amount receives the parsed value.
  for (auto _ : state) benchmark::DoNotOptimize(TryParseMoney(text, amount));
  AppMoney::SetCurrencyProfileProvider({});
}
BENCHMARK(BM_TryParseMoney);

}  // namespace
