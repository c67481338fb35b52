// The menu catalog CSV package at the size of a large menu: 2,000 menus in 20
// categories, 100 option groups of 5 items, 3 option groups per menu.
#include "catalog/menu_catalog_csv_writer.h"
#include "catalog/menu_catalog_export_service.h"
#include "catalog/menu_catalog_import_service.h"
#include "data/database.h"
#include "data/local_migration_runner.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kMenus = 2000;
constexpr int kCategories = 20;
constexpr int kGroups = 100;
constexpr int kItemsPerGroup = 5;
constexpr int kLinksPerMenu = 3;
const QString kStore = QStringLiteral("s");

// Builds the package in memory: 20 categories, 100 groups with 500 items, 2,000 menus and 6,000
// menu-to-group links.
TMenuCatalogImportPackage LargePackage() {
  TMenuCatalogImportPackage p;
  p.Manifest = {1, "2026-12-01T10:00:00", kStore, "Bench", "KRW", 0, 0, "merge_upsert"};
  for (int c = 0; c < kCategories; ++c)
    p.Categories.push_back({{}, QStringLiteral("CAT%1").arg(c), QStringLiteral("카테고리 %1").arg(c),
                            QString::number(c), "true", "", ""});
  for (int g = 0; g < kGroups; ++g) {
    p.OptionGroups.push_back({{}, QStringLiteral("GRP%1").arg(g), QStringLiteral("옵션 %1").arg(g), "multiple", "0",
                              "3", "false", QString::number(g), "true"});
    for (int i = 0; i < kItemsPerGroup; ++i)
      p.OptionItems.push_back({{}, QStringLiteral("GRP%1").arg(g), QStringLiteral("OPT%1").arg(i),
                               QStringLiteral("항목 %1").arg(i), QString::number(100 * i), "false", "false",
                               QString::number(i)});
  }
  for (int m = 0; m < kMenus; ++m) {
    TMenuCatalogImportMenuRow row;
    row.MenuCode = QStringLiteral("MENU%1").arg(m);
    row.Name = QStringLiteral("메뉴 %1").arg(m);
    row.CategoryCode = QStringLiteral("CAT%1").arg(m % kCategories);
    row.BasePrice = QString::number(3000 + m);
    // The comma and double quotes make the CSV writer quote and escape this field, and make the
    // parser undo that on every import.
    row.Description = QStringLiteral("설명, \"%1\"").arg(m);
    row.SortOrder = QString::number(m);
    row.AutoDiscountKind = "none";
    p.Menus.push_back(row);
    // Each menu links groups (m + 7l) % 100 for l = 0..2. For example, menu 95 gets GRP95, GRP2
    // and GRP9, so a menu never links one group twice.
    for (int l = 0; l < kLinksPerMenu; ++l)
      p.MenuOptionLinks.push_back({{}, row.MenuCode, QStringLiteral("GRP%1").arg((m + l * 7) % kGroups),
                                   QString::number(l), "", "", ""});
  }
  return p;
}

// Holds one database in a temporary folder, shared by both benchmarks and built once. Get reopens
// it when no global database is open or the open one points at another file, as another benchmark
// may have replaced it.
class CatalogBenchDb {
 public:
  static CatalogBenchDb& Get() {
    static CatalogBenchDb instance;
    if (!dmDatabase || dmDatabase->DatabaseFile() != instance.path_) instance.Open();
    return instance;
  }
  QString PackageFolder() const { return QDir(dir_.path()).filePath("package"); }
  QString OutFolder() const { return QDir(dir_.path()).filePath("out"); }

  // Rows that point at others are deleted before the rows they point at: links before groups and
  // items, and menus before categories.
  static void ClearCatalog() {
    Db().ExecSql(QStringLiteral("DELETE FROM menu_option_groups; DELETE FROM option_items; DELETE FROM option_groups; "
                                "DELETE FROM menus; DELETE FROM menu_categories; DELETE FROM printer_route_rules;"));
  }

 private:
  // LOCALAPPDATA is set after the old connection is freed and before EnsureGlobal opens the new
  // one, so the file lands in this folder. path_ keeps it for Get's check.
  void Open() {
    TdmDatabase::FreeGlobal();
    qputenv("LOCALAPPDATA", QFile::encodeName(dir_.path()));
    TdmDatabase::EnsureGlobal();
    path_ = Db().DatabaseFile();
  }
  // Migrates the schema and adds store 's', which import and validation check against. The CSV
  // package is written to disk once; every iteration parses it again.
  CatalogBenchDb() {
    Open();
    TLocalMigrationRunner::Run();
    Db().ExecSql(QStringLiteral("INSERT INTO store_profiles (store_profile_id, store_name) VALUES ('s', 'Bench')"));
    TMenuCatalogCsvWriter::WritePackage(PackageFolder(), LargePackage());
  }
  QTemporaryDir dir_;
  QString path_;
};

void BM_ImportPackage2000(benchmark::State& state) {
  CatalogBenchDb& bench = CatalogBenchDb::Get();
  TMenuCatalogImportService service;
  // Clearing the catalog is untimed, so each timed pass parses, validates and imports all 2,000
  // menus as new rows.
  for (auto _ : state) {
    state.PauseTiming();
    CatalogBenchDb::ClearCatalog();
    state.ResumeTiming();
    const TMenuCatalogImportPackage package = service.ParsePackage(bench.PackageFolder());
    const auto validation = service.ValidatePackage(package, kStore);
    const auto result = service.ImportPackage(package, kStore);
    // A short count or any validation issue marks the run failed rather than timing a partial
    // import.
    if (!result.Success || result.MenusInserted != kMenus || !validation.Issues.empty())
      state.SkipWithError(result.Message.toStdString().c_str());
  }
}
BENCHMARK(BM_ImportPackage2000)->Unit(benchmark::kMillisecond);

void BM_ExportPackage2000(benchmark::State& state) {
  CatalogBenchDb& bench = CatalogBenchDb::Get();
  TMenuCatalogImportService importer;
  CatalogBenchDb::ClearCatalog();
  // The catalog is filled once, outside the timing.
  if (!importer.ImportPackage(importer.ParsePackage(bench.PackageFolder()), kStore).Success) {
    state.SkipWithError("import failed");
    return;
  }
  TMenuCatalogExportService service;
  int n = 0;
  for (auto _ : state) {
    // Each pass writes to a new numbered folder, and deleting it is untimed.
    const QString folder = QDir(bench.OutFolder()).filePath(QString::number(++n));
    service.ExportPackage(kStore, folder, false);
    state.PauseTiming();
    QDir(folder).removeRecursively();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExportPackage2000)->Unit(benchmark::kMillisecond);

}  // namespace
