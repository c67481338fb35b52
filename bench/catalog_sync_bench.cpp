// The catalog pull at the size of a large menu and of five times that: a
// snapshot of 2,000 (10,000) menus in 20 categories, 100 option groups of 5 items
// and 3 links per menu, merged into a catalog that already holds every row (each
// one is looked up; every menu, group, item and category has changed, the links
// have not). The merge must grow with the catalog, not with its square: 10,000
// menus within about five times the time of 2,000.
#include "data/database.h"
#include "data/local_migration_runner.h"
#include "sync/menu_catalog_sync_service.h"

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include <benchmark/benchmark.h>

using json = nlohmann::ordered_json;

namespace {

constexpr int kCategories = 20;
constexpr int kGroups = 100;
constexpr int kItemsPerGroup = 5;
constexpr int kLinksPerMenu = 3;
const QString kStore = QStringLiteral("s");
const QString kEtagKey = QStringLiteral("menu_catalog_etag:http://bench|s|s");

QString Snapshot(int menuCount, int round) {
  const std::string suffix = " r" + std::to_string(round);
  json categories = json::array(), groups = json::array(), menus = json::array(), links = json::array();
  for (int c = 0; c < kCategories; ++c)
    categories.push_back({{"id", 1 + c}, {"categoryCode", "CAT" + std::to_string(c)},
                          {"name", "카테고리 " + std::to_string(c) + suffix}, {"sortOrder", c}});
  std::int64_t id = 100;
  for (int g = 0; g < kGroups; ++g) {
    json items = json::array();
    for (int i = 0; i < kItemsPerGroup; ++i)
      items.push_back({{"id", 10000 + g * kItemsPerGroup + i}, {"itemCode", "OPT" + std::to_string(i)},
                       {"name", "항목 " + std::to_string(i) + suffix}, {"priceDelta", 100 * i + round}});
    groups.push_back({{"id", id + g}, {"groupCode", "GRP" + std::to_string(g)},
                      {"name", "옵션 " + std::to_string(g) + suffix}, {"selectionType", "multiple"},
                      {"maxSelectCount", 3}, {"items", items}});
  }
  for (int m = 0; m < menuCount; ++m) {
    menus.push_back({{"id", 20000 + m}, {"categoryId", 1 + m % kCategories}, {"menuCode", "MENU" + std::to_string(m)},
                     {"name", "메뉴 " + std::to_string(m) + suffix}, {"basePrice", 3000 + m + round},
                     {"sortOrder", m}, {"updated_at", "2026-12-01T10:00:00"}});
    for (int l = 0; l < kLinksPerMenu; ++l)
      links.push_back({{"id", 50000 + m * kLinksPerMenu + l}, {"menuId", 20000 + m},
                       {"optionGroupId", 100 + (m + l * 7) % kGroups}, {"sortOrder", l}});
  }
  json s{{"categories", categories}, {"optionGroups", groups}, {"menus", menus}, {"menuOptionGroups", links},
         {"serverTime", "2026-12-01T10:00:00"}, {"etag", "\"r" + std::to_string(round) + "\""}};
  return QString::fromStdString(s.dump());
}

// One database per catalog size, holding that catalog from its first snapshot.
class SnapshotBenchDb {
 public:
  static void Use(int menuCount) {
    static std::map<int, std::unique_ptr<SnapshotBenchDb>> instances;
    auto& instance = instances[menuCount];
    if (!instance) instance.reset(new SnapshotBenchDb(menuCount));
    if (!dmDatabase || dmDatabase->DatabaseFile() != instance->path_) instance->Open();
  }

 private:
  void Open() {
    TdmDatabase::FreeGlobal();
    qputenv("LOCALAPPDATA", QFile::encodeName(dir_.path()));
    TdmDatabase::EnsureGlobal();
    path_ = Db().DatabaseFile();
  }
  explicit SnapshotBenchDb(int menuCount) {
    Open();
    TLocalMigrationRunner::Run();
    TMenuCatalogSyncService::ApplyPullSnapshot(Snapshot(menuCount, 0), kStore, kEtagKey);
  }
  QTemporaryDir dir_;
  QString path_;
};

void ApplySnapshots(benchmark::State& state, int menuCount) {
  SnapshotBenchDb::Use(menuCount);
  static std::map<int, int> rounds;
  int& round = rounds[menuCount];
  for (auto _ : state) {
    state.PauseTiming();
    const QString body = Snapshot(menuCount, ++round);
    state.ResumeTiming();
    TMenuCatalogSyncService::ApplyPullSnapshot(body, kStore, kEtagKey);
  }
  state.counters["menus"] = static_cast<double>(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM menus")));
  state.counters["links"] =
      static_cast<double>(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM menu_option_groups")));
}

void BM_ApplySnapshot2000(benchmark::State& state) { ApplySnapshots(state, 2000); }
BENCHMARK(BM_ApplySnapshot2000)->Unit(benchmark::kMillisecond);

void BM_ApplySnapshot10000(benchmark::State& state) { ApplySnapshots(state, 10000); }
BENCHMARK(BM_ApplySnapshot10000)->Unit(benchmark::kMillisecond);

}  // namespace
