// Every lookup of the catalog pull and push goes through an index. A lookup that
// walks the table (or every row of the store) makes the merge grow with the
// square of the catalog: 2,000 menus took half a second, 10,000 over ten.
#include "catalog_sync_fixture.h"

#include "data/sync_status.h"

#include <sqlite3.h>

#include <set>

using json = nlohmann::ordered_json;

namespace {

// Collects the text of every statement SQLite runs on the connection.
class StatementRecorder {
 public:
  explicit StatementRecorder(sqlite3* handle) : handle_(handle) {
    sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &StatementRecorder::Trace, this);
  }
  ~StatementRecorder() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
  const std::set<std::string>& Statements() const { return statements_; }

 private:
  static int Trace(unsigned, void* self, void* stmt, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    if (sql) static_cast<StatementRecorder*>(self)->statements_.insert(sql);
    return 0;
  }
  sqlite3* handle_;
  std::set<std::string> statements_;
};

// The plan's lines that read a table without an index that narrows it: "SCAN x",
// a search on the store alone (every row of the store again for each lookup), or
// on a sync state alone unless the statement asks for the few pending rows.
std::vector<std::string> WideReads(sqlite3* handle, const std::string& sql) {
  std::vector<std::string> wide;
  sqlite3_stmt* plan = nullptr;
  const std::string explain = "EXPLAIN QUERY PLAN " + sql;
  if (sqlite3_prepare_v2(handle, explain.c_str(), -1, &plan, nullptr) != SQLITE_OK) {
    wide.push_back(std::string("cannot explain: ") + sqlite3_errmsg(handle));
    return wide;
  }
  while (sqlite3_step(plan) == SQLITE_ROW) {
    const std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
    const auto ends = [&](const char* tail) {
      const std::string t = tail;
      return detail.size() >= t.size() && detail.compare(detail.size() - t.size(), t.size(), t) == 0;
    };
    const bool scan = detail.rfind("SCAN ", 0) == 0 && detail != "SCAN CONSTANT ROW";
    const bool pendingRows = sql.find("sync_status IN ('local_only', 'pending_sync')") != std::string::npos;
    const bool broad = detail.rfind("SEARCH ", 0) == 0 &&
                       (ends("(store_profile_id=?)") || (ends("(sync_status=?)") && !pendingRows));
    if (scan || broad) wide.push_back(detail);
  }
  sqlite3_finalize(plan);
  return wide;
}

}  // namespace

using MenuCatalogPlansTest = CatalogSyncTest;

TEST_F(MenuCatalogPlansTest, EveryLookupOfTheMergeAndThePushUsesAnIndex) {
  // Rows for every road of the merge: found by posUid, by server id, by code, a
  // code taken from another row, a pending row, items by code, links by pair and
  // a stale link; and pending rows of every kind for the push.
  InsertCategory(QStringLiteral("c1"), QStringLiteral("C1"), SyncStatus::Synced, QStringLiteral("t"),
                 QStringLiteral("11"));
  InsertCategory(QStringLiteral("c-code"), QStringLiteral("C2"), SyncStatus::LocalOnly);
  InsertCategory(QStringLiteral("c-holder"), QStringLiteral("C3"), SyncStatus::Synced);
  InsertCategory(QStringLiteral("c-pending"), QStringLiteral("C9"), SyncStatus::PendingSync);
  InsertGroup(QStringLiteral("g1"), QStringLiteral("G1"), SyncStatus::Synced, QStringLiteral("t"),
              QStringLiteral("21"));
  InsertItem(QStringLiteral("i1"), QStringLiteral("g1"), QStringLiteral("SHOT"), SyncStatus::Synced, 1);
  InsertItem(QStringLiteral("i2"), QStringLiteral("g1"), QStringLiteral("SYRUP"), SyncStatus::PendingSync, 2);
  InsertMenu(QStringLiteral("m1"), QStringLiteral("M1"), QStringLiteral("c1"), SyncStatus::Synced, QStringLiteral("t"),
             QStringLiteral("31"));
  InsertMenu(QStringLiteral("m-holder"), QStringLiteral("M2"), {}, SyncStatus::Synced);
  InsertMenu(QStringLiteral("m-pending"), QStringLiteral("M3"), {}, SyncStatus::PendingSync);
  InsertLink(QStringLiteral("l-stale"), QStringLiteral("m1"), QStringLiteral("g1"), SyncStatus::Synced);
  InsertLink(QStringLiteral("l-pending"), QStringLiteral("m-holder"), QStringLiteral("g1"), SyncStatus::LocalOnly);

  const json snapshot = {
      {"categories",
       {{{"id", 11}, {"categoryCode", "C1"}, {"name", "by server id"}},
        {{"id", 12}, {"categoryCode", "C2"}, {"name", "by code"}},
        {{"id", 13}, {"posUid", "c-new"}, {"categoryCode", "C3"}, {"name", "takes C3"}}}},
      {"optionGroups",
       {{{"id", 21}, {"name", "group"}, {"items", {{{"id", 901}, {"itemCode", "SHOT"}}, {{"id", 902}}}}}}},
      {"menus",
       {{{"id", 31}, {"categoryId", 11}, {"menuCode", "M1"}, {"name", "by server id"}},
        {{"id", 33}, {"posUid", "m-new"}, {"menuCode", "M2"}, {"name", "takes M2"}}}},
      {"menuOptionGroups", {{{"id", 41}, {"posUid", "l-new"}, {"menuId", 33}, {"optionGroupId", 21}}}},
      {"etag", "\"e1\""}};

  sqlite3* handle = Db().GetSqliteHandle();
  std::set<std::string> statements;
  {
    StatementRecorder recorder(handle);
    TMenuCatalogSyncService::ApplyPullSnapshot(QString::fromStdString(snapshot.dump()), Store(),
                                               QStringLiteral("menu_catalog_etag:x|s|p"));
    const TCatalogPushBatch batch = TMenuCatalogSyncService::BuildPushBatch(Store());
    ASSERT_GT(batch.PendingRows, 0);
    const json mappings = {{"categories", {{{"posUid", "c-pending"}, {"serverId", 14}}}},
                           {"optionGroups", {{{"posUid", "g1"}, {"serverId", 21}}}},
                           {"optionItems", {{{"posUid", "i2"}, {"serverId", 903}}}},
                           {"menus", {{{"posUid", "m-pending"}, {"serverId", 34}}}},
                           {"menuOptionGroups", {{{"posUid", "l-pending"}, {"serverId", 42}}}}};
    TMenuCatalogSyncService::ApplyPushMappingsJson(QString::fromStdString(json{{"mappings", mappings}}.dump()), batch);
    TMenuCatalogSyncService::MarkDeadLetterJson(
        QStringLiteral(R"({"rows":[{"posUid":"m-pending","entityType":"menu"}]})"), batch);
    TMenuCatalogSyncService::MarkBatchSyncError(batch);
    statements = recorder.Statements();
  }

  int catalogStatements = 0;
  for (const std::string& sql : statements) {
    if (sql.find("menu") == std::string::npos && sql.find("option_") == std::string::npos) continue;
    ++catalogStatements;
    for (const std::string& wide : WideReads(handle, sql)) ADD_FAILURE() << wide << "\n  in: " << sql;
  }
  EXPECT_GT(catalogStatements, 20);
}
