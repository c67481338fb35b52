// The menu management screen on a catalog of 2,000 menus in 20 categories: opening
// it (two catalog queries, the tiles and the grid) and filtering its grid by a
// search text as the owner types.
#include "data/database.h"
#include "data/local_migration_runner.h"
#include "data/store_context_service.h"
#include "ui/catalog/menu_management_screen.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Each menu m goes to category m % kCategories, so each of the 20 categories holds 100 menus.
constexpr int kMenus = 2000;
constexpr int kCategories = 20;

// Owns the temporary folder and remembers the database file opened in it, so both benchmarks here
// share one catalog built once per process.
class MenuScreenBenchDb {
 public:
  static void Ensure() {
    static MenuScreenBenchDb instance;
    // Reopens when there is no global connection or another benchmark left it on a different file;
    // the rows stay in the file, so reopening does not refill them.
    if (!dmDatabase || dmDatabase->DatabaseFile() != instance.path_) instance.Open();
  }

 private:
  void Open() {
    // The global connection is freed before LOCALAPPDATA changes, so that EnsureGlobal opens the
    // file under this object's temporary folder.
    TdmDatabase::FreeGlobal();
    qputenv("LOCALAPPDATA", QFile::encodeName(dir_.path()));
    TdmDatabase::EnsureGlobal();
    path_ = Db().DatabaseFile();
  }
  MenuScreenBenchDb() {
    Open();
    // Migrations and the fill run only in the constructor, after the first Open has created the
    // file.
    TLocalMigrationRunner::Run();
    const QString store = TStoreContextService::CurrentStoreProfileId();
    Db().ExecSql(QStringLiteral("INSERT INTO store_profiles (store_profile_id, store_name) VALUES ('%1', 'Bench')").arg(store));
    // All category and menu inserts share one transaction instead of a commit per row.
    Db().ExecSql(QStringLiteral("BEGIN"));
    for (int c = 0; c < kCategories; ++c)
      Db().ExecSql(QStringLiteral("INSERT INTO menu_categories (category_id, store_profile_id, category_code, name, "
                                  "sort_order, is_active, is_deleted, created_at, updated_at) VALUES ('c%1', '%2', "
                                  "'C%1', '분류 %1', %1, 1, 0, 'x', 'x')")
                       .arg(c)
                       .arg(store));
    // Menu m costs 3000 + m and is sold out when m is a multiple of 17 (0, 17, 34, ...).
    for (int m = 0; m < kMenus; ++m)
      Db().ExecSql(QStringLiteral("INSERT INTO menus (menu_id, store_profile_id, category_id, menu_code, name, "
                                  "base_price, sort_order, is_hidden, is_sold_out, created_at, updated_at) VALUES "
                                  "('m%1', '%2', 'c%3', 'M%1', '메뉴 %1 Latte', %4, %1, 0, %5, 'x', 'x')")
                       .arg(m)
                       .arg(store)
                       .arg(m % kCategories)
                       .arg(3000 + m)
                       .arg(m % 17 == 0 ? 1 : 0));
    Db().ExecSql(QStringLiteral("COMMIT"));
  }
  QTemporaryDir dir_;
  QString path_;
};

void BM_MenuManagementOpen(benchmark::State& state) {
  MenuScreenBenchDb::Ensure();
  for (auto _ : state) {
    TfrmMenuManagement screen;
    // The freshly opened screen must list all 2,000 menus; any other count marks the run as an
    // error.
    if (screen.FilteredMenus().size() != static_cast<std::size_t>(kMenus)) state.SkipWithError("catalog not listed");
  }
}
BENCHMARK(BM_MenuManagementOpen)->Unit(benchmark::kMillisecond);

void BM_MenuGridFilter(benchmark::State& state) {
  MenuScreenBenchDb::Ensure();
  TfrmMenuManagement screen;
  const QString texts[] = {QStringLiteral("메뉴 1"), QStringLiteral("latte"), QStringLiteral("99"), QString()};
  int n = 0;
  // The four texts cycle with the empty one last, so every fourth iteration clears the filter back
  // to the full grid.
  for (auto _ : state) screen.SearchEdit()->setText(texts[n++ % 4]);
}
BENCHMARK(BM_MenuGridFilter)->Unit(benchmark::kMillisecond);

}  // namespace
