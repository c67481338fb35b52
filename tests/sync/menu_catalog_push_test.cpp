/*
 * Checks how the catalog push is built and answered. BuildPushBatch takes the store's pending rows
 * and widens them to whole option groups and whole menus with their links. ApplyPushMappingsJson
 * writes server ids back, and MarkDeadLetterJson sets rows to sync_error. Each test seeds rows
 * through the shared fixture, builds a batch from Store(), then passes replies together with that
 * batch. The batch holds the ids and revisions seen at build time, so an UPDATE that raises
 * sync_revision between build and reply stands for an owner's edit made while the request is away.
 */
#include "catalog_sync_fixture.h"

#include "data/sync_status.h"

using json = nlohmann::ordered_json;

namespace {

// A fixed updated_at for inserts that must fill the later positional arguments (server id, store).
// No assertion depends on its value.
const QString kOld = QStringLiteral("2026-03-01T10:00:00");

// Wraps a mappings object in a push reply whose serverTime is T9. A row acknowledged without its
// own updatedAt therefore shows T9 in last_synced_at, as c-no-id does below.
QString Mappings(const json& m) { return QString::fromStdString(json{{"serverTime", "T9"}, {"mappings", m}}.dump()); }

}  // namespace

using MenuCatalogPushTest = CatalogSyncTest;

TEST_F(MenuCatalogPushTest, BatchSendsPendingRowsWholeGroupsAndMenusWithAllTheirLinks) {
  InsertCategory(QStringLiteral("c-pending"), QStringLiteral("C1"), SyncStatus::PendingSync);
  InsertCategory(QStringLiteral("c-synced"), QStringLiteral("C2"), SyncStatus::Synced);
  // Of the four categories only c-pending goes out: c-synced has nothing to send, a sync_error row
  // is held back, and a pending row of another store belongs to a different Store().
  InsertCategory(QStringLiteral("c-error"), QStringLiteral("C3"), SyncStatus::SyncError);
  InsertCategory(QStringLiteral("c-other-store"), QStringLiteral("C4"), SyncStatus::PendingSync, kOld, {},
                 QStringLiteral("another-store"));
  // Only one item of the group changed: the group goes with every item.
  InsertGroup(QStringLiteral("g1"), QStringLiteral("G1"), SyncStatus::Synced);
  // Inserted out of order (sort 2 first), yet the batch lists i-a before i-b. i-b is synced and
  // travels only because its sibling i-a is pending.
  InsertItem(QStringLiteral("i-b"), QStringLiteral("g1"), {}, SyncStatus::Synced, 2);
  InsertItem(QStringLiteral("i-a"), QStringLiteral("g1"), QStringLiteral("I1"), SyncStatus::PendingSync, 1);
  // A synced group with no items. Only a synced link of m1 names it, so it stays out of
  // OptionGroupIds while that link still goes with m1.
  InsertGroup(QStringLiteral("g-quiet"), {}, SyncStatus::Synced);
  // Only a link changed: the menu goes with all its links.
  InsertMenu(QStringLiteral("m1"), QStringLiteral("M1"), QStringLiteral("c-synced"), SyncStatus::Synced);
  InsertLink(QStringLiteral("l2"), QStringLiteral("m1"), QStringLiteral("g-quiet"), SyncStatus::Synced, 2);
  InsertLink(QStringLiteral("l1"), QStringLiteral("m1"), QStringLiteral("g1"), SyncStatus::LocalOnly, 1);
  // A synced menu with no pending link stays out, so MenuIds holds m1 alone.
  InsertMenu(QStringLiteral("m-synced"), QStringLiteral("M2"), {}, SyncStatus::Synced);

  const TCatalogPushBatch batch = TMenuCatalogSyncService::BuildPushBatch(Store());
  // PendingRows counts only the rows actually changed: c-pending, i-a and l1 (local_only) make 3.
  // The siblings i-b and l2 and the menu m1 ride along uncounted.
  EXPECT_EQ(batch.PendingRows, 3);
  EXPECT_EQ(batch.CategoryIds, QStringList{QStringLiteral("c-pending")});
  EXPECT_EQ(batch.OptionGroupIds, QStringList{QStringLiteral("g1")});
  EXPECT_EQ(batch.OptionItemIds, (QStringList{QStringLiteral("i-a"), QStringLiteral("i-b")}));
  EXPECT_EQ(batch.MenuIds, QStringList{QStringLiteral("m1")});
  EXPECT_EQ(batch.LinkIds, (QStringList{QStringLiteral("l1"), QStringLiteral("l2")}));
  // One revision per entry of MenuIds, taken when the batch is built. Later mapping and
  // dead-letter calls compare against it.
  EXPECT_EQ(batch.MenuRevisions, QList<std::int64_t>{0});  // as inserted, never changed since

  const json body = json::parse(batch.Json.toStdString());
  // The comparison is on the exact dump, so key order and explicit nulls for unset tax treatment
  // and printer code are part of what the server receives.
  EXPECT_EQ(body["categories"][0].dump(),
            R"({"posUid":"c-pending","categoryCode":"C1","name":"분류 c-pending","sortOrder":1,"isActive":true,)"
            R"("isDeleted":false,"defaultTaxTreatment":null,"kitchenPrinterProfileCode":null})");
  // items[1] is i-b. Its empty code goes out as null, not as an empty string.
  EXPECT_EQ(body["optionGroups"][0]["items"][1].dump(),
            R"({"posUid":"i-b","itemCode":null,"name":"항목 i-b","priceDelta":500,"isDefault":false,)"
            R"("isHidden":false,"sortOrder":2,"isDeleted":false})");
  const json& menu = body["menus"][0];
  // A menu names its category by the local id (posUid), not by a server id.
  EXPECT_EQ(menu["categoryPosUid"], "c-synced");
  EXPECT_EQ(menu["hasExplicitTaxTreatment"], false);
  // Links are nested under their menu and refer to the group by its posUid. Unset overrides are
  // sent as null.
  EXPECT_EQ(menu["optionGroupLinks"][0].dump(),
            R"({"posUid":"l1","optionGroupPosUid":"g1","sortOrder":1,"isRequiredOverride":null,)"
            R"("minSelectOverride":null,"maxSelectOverride":null})");
}

// A store with only synced rows gives PendingRows 0 and an empty Json. The empty Json lets the
// caller skip the request.
TEST_F(MenuCatalogPushTest, NothingPendingMeansNoBody) {
  InsertCategory(QStringLiteral("c"), {}, SyncStatus::Synced);
  const TCatalogPushBatch batch = TMenuCatalogSyncService::BuildPushBatch(Store());
  EXPECT_EQ(batch.PendingRows, 0);
  EXPECT_TRUE(batch.Json.isEmpty());
}

TEST_F(MenuCatalogPushTest, MappingsWriteServerIdsOnlyOnRowsUnchangedSinceTheBatch) {
  InsertCategory(QStringLiteral("c-kept"), QStringLiteral("A"), SyncStatus::PendingSync);
  InsertCategory(QStringLiteral("c-edited"), QStringLiteral("B"), SyncStatus::PendingSync);
  // c-no-id already has server id 77, and its mapping below carries no serverId.
  InsertCategory(QStringLiteral("c-no-id"), QStringLiteral("C"), SyncStatus::PendingSync, kOld, QStringLiteral("77"));
  // c-not-sent is synced and not in the batch, so its mapping entry below must be ignored.
  InsertCategory(QStringLiteral("c-not-sent"), QStringLiteral("D"), SyncStatus::Synced);
  InsertGroup(QStringLiteral("g"), {}, SyncStatus::Synced);
  InsertItem(QStringLiteral("i-changed"), QStringLiteral("g"), {}, SyncStatus::PendingSync, 1);
  // i-sibling is synced with server id 9 and sent only because its group goes whole.
  InsertItem(QStringLiteral("i-sibling"), QStringLiteral("g"), {}, SyncStatus::Synced, 2, kOld, QStringLiteral("9"));
  const TCatalogPushBatch batch = TMenuCatalogSyncService::BuildPushBatch(Store());
  // The owner edits one category while the push is away, within the same second
  // (updated_at unchanged), as the catalog's writers change a row.
  Db().ExecSql(QStringLiteral("UPDATE menu_categories SET name = 'new', sync_revision = sync_revision + 1 WHERE "
                              "category_id = 'c-edited'"));

  // The reply mixes good entries with an entry lacking serverId, a zero serverId and a bare
  // string. The bad ones must not stop the others from applying.
  TMenuCatalogSyncService::ApplyPushMappingsJson(
      Mappings({{"categories",
                 {{{"posUid", "c-kept"}, {"serverId", 101}, {"updatedAt", "T1"}},
                  {{"posUid", "c-edited"}, {"serverId", 102}},
                  {{"posUid", "c-no-id"}},
                  {{"posUid", "c-not-sent"}, {"serverId", 104}},
                  "not an object"}},
                {"optionGroups", {{{"posUid", "g"}, {"serverId", 200}}}},
                {"optionItems",
                 {{{"posUid", "i-changed"}, {"serverId", 0}}, {{"posUid", "i-sibling"}, {"serverId", 202}}}}}),
      batch);

  const auto cat = [&](const QString& id, const QString& column) {
    return Field(QStringLiteral("menu_categories"), QStringLiteral("category_id"), id, column);
  };
  // c-kept was unchanged since the build, so it becomes synced with server id 101. Its
  // last_synced_at is T1 from its own updatedAt, which wins over the reply's serverTime T9.
  EXPECT_EQ(cat(QStringLiteral("c-kept"), QStringLiteral("sync_status")), SyncStatus::Synced);
  EXPECT_EQ(cat(QStringLiteral("c-kept"), QStringLiteral("server_id")), QStringLiteral("101"));
  EXPECT_EQ(cat(QStringLiteral("c-kept"), QStringLiteral("last_synced_at")), QStringLiteral("T1"));
  // c-edited had its sync_revision raised after the build. Its mapping is refused, so it stays
  // pending and gets no server id.
  EXPECT_EQ(cat(QStringLiteral("c-edited"), QStringLiteral("sync_status")), SyncStatus::PendingSync);
  EXPECT_EQ(cat(QStringLiteral("c-edited"), QStringLiteral("server_id")), QStringLiteral("<null>"));
  // No server id in the mapping: the row is acknowledged, its own id kept.
  EXPECT_EQ(cat(QStringLiteral("c-no-id"), QStringLiteral("sync_status")), SyncStatus::Synced);
  EXPECT_EQ(cat(QStringLiteral("c-no-id"), QStringLiteral("server_id")), QStringLiteral("77"));
  EXPECT_EQ(cat(QStringLiteral("c-no-id"), QStringLiteral("last_synced_at")), QStringLiteral("T9"));
  // 104 is not written because c-not-sent was not part of the batch.
  EXPECT_EQ(cat(QStringLiteral("c-not-sent"), QStringLiteral("server_id")), QStringLiteral("<null>"));
  // A serverId of 0 is not stored.
  EXPECT_EQ(Field(QStringLiteral("option_items"), QStringLiteral("option_item_id"), QStringLiteral("i-changed"),
                  QStringLiteral("server_id")),
            QStringLiteral("<null>"));
  // A synced sibling sent along is not touched by the status guard.
  EXPECT_EQ(Field(QStringLiteral("option_items"), QStringLiteral("option_item_id"), QStringLiteral("i-sibling"),
                  QStringLiteral("server_id")),
            QStringLiteral("9"));

  // The edited category goes out again.
  EXPECT_EQ(TMenuCatalogSyncService::BuildPushBatch(Store()).CategoryIds, QStringList{QStringLiteral("c-edited")});
}

// Conflicts are logged only when the reply also carries a mappings object. A reply that is not
// JSON changes no row.
TEST_F(MenuCatalogPushTest, ConflictCountIsLoggedAndAReplyWithoutMappingsChangesNothing) {
  InsertCategory(QStringLiteral("c"), {}, SyncStatus::PendingSync);
  const TCatalogPushBatch batch = TMenuCatalogSyncService::BuildPushBatch(Store());
  // No mappings key: the three conflicts are not logged.
  TMenuCatalogSyncService::ApplyPushMappingsJson(QStringLiteral(R"({"conflicts":[1,2,3]})"), batch);
  EXPECT_FALSE(LogText().contains(QStringLiteral("conflict(s)")));
  TMenuCatalogSyncService::ApplyPushMappingsJson(QStringLiteral("<html>"), batch);
  EXPECT_EQ(Field(QStringLiteral("menu_categories"), QStringLiteral("category_id"), QStringLiteral("c"),
                  QStringLiteral("sync_status")),
            SyncStatus::PendingSync);
  // An empty mappings object is enough for the count of 2 to be logged.
  TMenuCatalogSyncService::ApplyPushMappingsJson(QStringLiteral(R"({"mappings":{},"conflicts":[1,2]})"), batch);
  EXPECT_TRUE(LogText().contains(
      QStringLiteral("MenuCatalogSyncService: server resolved 2 conflict(s), see server conflict log")));
}

// Each case rebuilds three menus and a batch, then feeds one dead-letter body. A body with a row
// list marks only the named rows of the batch. A body with no usable list marks the whole batch. A
// row edited after the build stays pending in every case.
TEST_F(MenuCatalogPushTest, DeadLettersMarkOnlyTheNamedRowsAsSentAndAnEmptyListMarksTheBatch) {
  struct Case {
    const char* Name;
    QString Body;
    QStringList ErrorIds;  // rows expected in "sync_error"
  };
  const QString named = QStringLiteral(R"({"rows":[{"posUid":"m1","entityType":"menu"},)"
                                       R"({"posUid":"m-edited","entityType":"menu"}]})");
  // "unknown type still counts": a list with objects in it, even with an unknown entityType, is
  // taken as the row list, so nothing falls back to the whole batch and nothing is marked. An
  // empty body, HTML, or a list with no objects marks m1 and m2.
  const Case cases[] = {
      {"named rows", named, {QStringLiteral("m1")}},
      {"unknown type still counts", QStringLiteral(R"({"rows":[{"posUid":"m1","entityType":"dish"}]})"), {}},
      {"empty body", QString(), {QStringLiteral("m1"), QStringLiteral("m2")}},
      {"html body", QStringLiteral("<html>busy</html>"), {QStringLiteral("m1"), QStringLiteral("m2")}},
      {"no object rows", QStringLiteral(R"({"rows":[1,"x"]})"), {QStringLiteral("m1"), QStringLiteral("m2")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clears the tables so statuses from the previous case do not carry over.
    ClearCatalog();
    InsertMenu(QStringLiteral("m1"), {}, {}, SyncStatus::PendingSync);
    InsertMenu(QStringLiteral("m2"), {}, {}, SyncStatus::LocalOnly);
    InsertMenu(QStringLiteral("m-edited"), {}, {}, SyncStatus::PendingSync);
    const TCatalogPushBatch batch = TMenuCatalogSyncService::BuildPushBatch(Store());
    // Edited while the push was in flight: it must stay pending, even when named.
    Db().ExecSql(QStringLiteral("UPDATE menus SET name = 'new', sync_revision = sync_revision + 1 WHERE menu_id = "
                                "'m-edited'"));
    TMenuCatalogSyncService::MarkDeadLetterJson(c.Body, batch);
    for (const QString& id : {QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m-edited")}) {
      const QString status = Field(QStringLiteral("menus"), QStringLiteral("menu_id"), id, QStringLiteral("sync_status"));
      // Comparing the two booleans checks both ways: a listed id must be in sync_error and any
      // other id must not be.
      EXPECT_EQ(status == SyncStatus::SyncError, c.ErrorIds.contains(id)) << id.toStdString();
    }
  }
  // The log checks run after all cases, so each message may come from any case of the loop.
  EXPECT_TRUE(LogText().contains(QStringLiteral("MenuCatalogSyncService: dead-letter marked 2 row(s)")));
  EXPECT_TRUE(LogText().contains(
      QStringLiteral("MenuCatalogSyncService: dead-letter has no row list; marking whole push batch")));
  // A row in "sync_error" stays out of the next push.
  EXPECT_FALSE(TMenuCatalogSyncService::BuildPushBatch(Store()).MenuIds.contains(QStringLiteral("m1")));
}
