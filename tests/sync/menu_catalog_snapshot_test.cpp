/*
 * Checks how ApplyPullSnapshot merges a pulled catalog snapshot into the store's tables. Snapshot
 * rows are matched to local rows by posUid, server id or code. Rows with local changes are left
 * alone, and code clashes are swapped, deferred or resolved by marking the losing row for the next
 * push. Rows the snapshot does not change are not rewritten. The reply's tag is stored under the
 * etag setting key, and a failure leaves both the tables and the tag as they were. The fixture
 * class wraps the apply call and column reads, so each test seeds rows, applies a JSON snapshot
 * and reads columns back.
 */
#include "catalog_sync_fixture.h"

#include "core/app_clock.h"
#include "data/sync_status.h"

using json = nlohmann::ordered_json;

// Adds shorthands over the shared catalog fixture, all tied to the fixture's Store().
class MenuCatalogSnapshotTest : public CatalogSyncTest {
 protected:
  // Always stores the tag under Key(), so ReadSetting(Key()) shows what the last apply kept.
  void Apply(const json& snapshot) {
    TMenuCatalogSyncService::ApplyPullSnapshot(QString::fromStdString(snapshot.dump()), Store(), Key());
  }
  // The setting key in the form EtagSettingKey produces: a prefix, the base URL, then two fields
  // joined by "|", the last being the store.
  static QString Key() { return QStringLiteral("menu_catalog_etag:http://x|s|") + Store(); }
  // Reads one column of a row by its id. The column argument can be an SQL expression, and a NULL
  // value comes back as "<null>", as the assertions below rely on.
  static QString Cat(const QString& id, const char* column) {
    return Field(QStringLiteral("menu_categories"), QStringLiteral("category_id"), id, QString::fromUtf8(column));
  }
  static QString Menu(const QString& id, const char* column) {
    return Field(QStringLiteral("menus"), QStringLiteral("menu_id"), id, QString::fromUtf8(column));
  }
};

TEST_F(MenuCatalogSnapshotTest, EtagKeyAndTagFallbacks) {
  EXPECT_EQ(TMenuCatalogSyncService::EtagSettingKey(QStringLiteral("  HTTPS://Api.Example.com// "),
                                                    QStringLiteral(" s1 "), QStringLiteral(" p ")),
            QStringLiteral("menu_catalog_etag:https://api.example.com|s1|p"));
  // Tag fallback order: a non-blank etag is kept as given even when catalogVersion is present; a
  // blank etag with version 12 becomes "\"v12\""; neither one gives "legacy".
  const struct {
    json Members;
    const char* Tag;
  } cases[] = {
      {{{"etag", "\"abc\""}, {"catalogVersion", 3}}, "\"abc\""},
      {{{"etag", " "}, {"catalogVersion", 12}}, "\"v12\""},
      {json::object(), "legacy"},
  };
  for (const auto& c : cases) {
    Apply(c.Members);
    EXPECT_EQ(TMenuCatalogSyncService::ReadSetting(Key()), QString::fromUtf8(c.Tag));
  }
  // Valid JSON that is no object: nothing, not even a tag.
  TMenuCatalogSyncService::ApplyPullSnapshot(QStringLiteral("[1]"), Store(), QStringLiteral("other-key"));
  EXPECT_TRUE(TMenuCatalogSyncService::ReadSetting(QStringLiteral("other-key")).isEmpty());
}

TEST_F(MenuCatalogSnapshotTest, MergeKeepsLocalChangesAndMatchesByIdServerIdAndCode) {
  // Server id 11 matches snapshot category 11, but the row is pending, so its values are kept
  // while the id still maps for menus.
  InsertCategory(QStringLiteral("c-pending"), QStringLiteral("C1"), SyncStatus::PendingSync, QStringLiteral("t"),
                 QStringLiteral("11"));
  // A local_only row with code C2 is matched by code to snapshot category 12, which has no posUid.
  InsertCategory(QStringLiteral("c-starter"), QStringLiteral("C2"), SyncStatus::LocalOnly);
  InsertGroup(QStringLiteral("g-pending"), QStringLiteral("G1"), SyncStatus::PendingSync, QStringLiteral("t"),
              QStringLiteral("21"));
  InsertItem(QStringLiteral("gi"), QStringLiteral("g-pending"), QStringLiteral("X"), SyncStatus::Synced, 1);
  InsertGroup(QStringLiteral("g2"), QStringLiteral("G2"), SyncStatus::Synced, QStringLiteral("t"),
              QStringLiteral("22"));
  InsertItem(QStringLiteral("by-code"), QStringLiteral("g2"), QStringLiteral("SHOT"), SyncStatus::Synced, 1);
  InsertMenu(QStringLiteral("m-synced"), QStringLiteral("M1"), {}, SyncStatus::Synced, QStringLiteral("t"),
             QStringLiteral("31"));
  InsertMenu(QStringLiteral("m-pending"), QStringLiteral("M2"), {}, SyncStatus::PendingSync, QStringLiteral("t"),
             QStringLiteral("32"));
  // A synced link under a synced menu that the snapshot's link list lacks; the merge deletes it.
  InsertLink(QStringLiteral("l-stale"), QStringLiteral("m-synced"), QStringLiteral("g-pending"), SyncStatus::Synced);
  // A link under a pending menu; it must survive even though the snapshot does not list it.
  InsertLink(QStringLiteral("l-under-pending"), QStringLiteral("m-pending"), QStringLiteral("g-pending"),
             SyncStatus::Synced);

  // Category 12 carries "updated_at", which ends up in last_synced_at instead of serverTime ST.
  // Menu 33 names an unknown category 999, and link 42 points at the pending menu 32.
  const json snapshot = {
      {"categories",
       {{{"id", 11}, {"categoryCode", "C1"}, {"name", "server name"}},
        {{"id", 12}, {"categoryCode", "C2"}, {"name", "커피"}, {"updated_at", "S12"}}}},
      {"optionGroups",
       {{{"id", 21}, {"name", "server group"}, {"items", {{{"id", 900}, {"name", "server item"}}}}},
        {{"id", 22}, {"name", "사이즈"}, {"items", {{{"id", 901}, {"itemCode", "SHOT"}, {"priceDelta", 700}}}}}}},
      {"menus",
       {{{"id", 31}, {"categoryId", 11}, {"name", "아메리카노"}, {"hasExplicitTaxTreatment", false},
         {"taxTreatment", "tax_free"}},
        {{"id", 32}, {"name", "server menu"}},
        {{"id", 33}, {"posUid", "m-new"}, {"categoryId", 999}, {"name", "새 메뉴"}, {"basePrice", 5000}}}},
      {"menuOptionGroups",
       {{{"id", 41}, {"posUid", "l-new"}, {"menuId", 33}, {"optionGroupId", 21}, {"minSelectOverride", 1}},
        {{"id", 42}, {"menuId", 32}, {"optionGroupId", 22}}}},
      {"serverTime", "ST"},
      {"etag", "\"e1\""}};
  Apply(snapshot);

  // Pending rows keep their values but still map: the menu gets the local category.
  EXPECT_EQ(Cat(QStringLiteral("c-pending"), "name"), QStringLiteral("분류 c-pending"));
  // categoryId 11 resolves through the pending category's server id to c-pending.
  EXPECT_EQ(Menu(QStringLiteral("m-synced"), "category_id"), QStringLiteral("c-pending"));
  EXPECT_EQ(Menu(QStringLiteral("m-synced"), "name"), QStringLiteral("아메리카노"));
  // hasExplicitTaxTreatment false wins over the supplied taxTreatment, so the column stays NULL.
  EXPECT_EQ(Menu(QStringLiteral("m-synced"), "tax_treatment"), QStringLiteral("<null>"));
  // The never-synchronised twin with the same code is overwritten and synced.
  EXPECT_EQ(Cat(QStringLiteral("c-starter"), "name"), QStringLiteral("커피"));
  EXPECT_EQ(Cat(QStringLiteral("c-starter"), "sync_status"), SyncStatus::Synced);
  EXPECT_EQ(Cat(QStringLiteral("c-starter"), "server_id"), QStringLiteral("12"));
  EXPECT_EQ(Cat(QStringLiteral("c-starter"), "last_synced_at"), QStringLiteral("S12"));
  // A pending group and its items stay as they are.
  EXPECT_EQ(Field(QStringLiteral("option_groups"), QStringLiteral("option_group_id"), QStringLiteral("g-pending"),
                  QStringLiteral("name")),
            QStringLiteral("옵션 g-pending"));
  // Server item 900 is not added under the pending group, so the group keeps its one item.
  EXPECT_EQ(SyncFixtures::Count(QStringLiteral("SELECT COUNT(*) FROM option_items WHERE option_group_id = "
                                               "'g-pending'")),
            1);
  // An item without posUid or known server id is found by code within its group.
  EXPECT_EQ(Field(QStringLiteral("option_items"), QStringLiteral("option_item_id"), QStringLiteral("by-code"),
                  QStringLiteral("price_delta")),
            QStringLiteral("700"));
  // The pending menu is untouched; the new one is inserted under its posUid, without category.
  EXPECT_EQ(Menu(QStringLiteral("m-pending"), "name"), QStringLiteral("메뉴 m-pending"));
  EXPECT_EQ(Menu(QStringLiteral("m-new"), "base_price"), QStringLiteral("5000"));
  EXPECT_EQ(Menu(QStringLiteral("m-new"), "category_id"), QStringLiteral("<null>"));
  // A menu inserted from the snapshot without a discount kind gets "none".
  EXPECT_EQ(Menu(QStringLiteral("m-new"), "auto_discount_kind"), QStringLiteral("none"));
  // Links: to the pending group applied; the stale synced one deleted; none under the pending menu touched.
  EXPECT_EQ(Field(QStringLiteral("menu_option_groups"), QStringLiteral("menu_option_group_id"), QStringLiteral("l-new"),
                  QStringLiteral("option_group_id")),
            QStringLiteral("g-pending"));
  // The override of 1 is stored, and the absent is_required_override stays NULL, shown as 'n'.
  EXPECT_EQ(Field(QStringLiteral("menu_option_groups"), QStringLiteral("menu_option_group_id"), QStringLiteral("l-new"),
                  QStringLiteral("min_select_override") + QStringLiteral(" || '/' || ifnull(is_required_override, 'n')")),
            QStringLiteral("1/n"));
  EXPECT_EQ(SyncFixtures::Count(QStringLiteral("SELECT COUNT(*) FROM menu_option_groups WHERE menu_option_group_id = "
                                               "'l-stale'")),
            0);
  // Still 1: l-under-pending is kept and link 42 under the same pending menu is not added.
  EXPECT_EQ(SyncFixtures::Count(QStringLiteral("SELECT COUNT(*) FROM menu_option_groups WHERE menu_id = 'm-pending'")),
            1);
  EXPECT_EQ(TMenuCatalogSyncService::ReadSetting(Key()), QStringLiteral("\"e1\""));
}

// A snapshot without a menuOptionGroups key deletes no link, unlike the merge above where the list
// was present and l-stale went.
TEST_F(MenuCatalogSnapshotTest, WithoutLinkListNoLinkIsDeleted) {
  InsertMenu(QStringLiteral("m"), {}, {}, SyncStatus::Synced, QStringLiteral("t"), QStringLiteral("31"));
  InsertGroup(QStringLiteral("g"), {}, SyncStatus::Synced);
  InsertLink(QStringLiteral("l"), QStringLiteral("m"), QStringLiteral("g"), SyncStatus::Synced);
  Apply({{"menus", {{{"id", 31}, {"name", "m"}}}}});
  EXPECT_EQ(SyncFixtures::Count(QStringLiteral("SELECT COUNT(*) FROM menu_option_groups")), 1);
}

// Rows without a server id, or with another store's, never land on the wrong row.
TEST_F(MenuCatalogSnapshotTest, MissingOrForeignServerIdsDoNotOverwriteOtherRows) {
  // A local server id of "0" must not match snapshot rows that have no id.
  InsertMenu(QStringLiteral("m-zero"), {}, {}, SyncStatus::Synced, QStringLiteral("t"), QStringLiteral("0"));
  // A row of another store with server id 55 must not take snapshot menu 55.
  InsertMenu(QStringLiteral("m-other-store"), {}, {}, SyncStatus::Synced, QStringLiteral("t"), QStringLiteral("55"),
             QStringLiteral("another-store"));
  Apply({{"menus", {{{"name", "no id 1"}}, {{"name", "no id 2"}}, {{"id", 55}, {"name", "mine"}}}}});
  EXPECT_EQ(Menu(QStringLiteral("m-zero"), "name"), QStringLiteral("메뉴 m-zero"));
  EXPECT_EQ(Menu(QStringLiteral("m-other-store"), "name"), QStringLiteral("메뉴 m-other-store"));
  // 4 menus in this store: m-zero, the two id-less rows and a new row for id 55. m-other-store is
  // counted in its own store only.
  EXPECT_EQ(SyncFixtures::Count(QStringLiteral("SELECT COUNT(*) FROM menus WHERE store_profile_id = '%1'").arg(Store())),
            4);
}

// The server swaps two menu codes and hands a third code that a locally edited
// menu holds: the swap is applied, the clashing row waits, the rest goes in.
TEST_F(MenuCatalogSnapshotTest, CodeClashesDoNotBlockTheMerge) {
  // a and b hold codes A and B. The snapshot swaps them and gives c the code E that the pending
  // menu "edited" holds.
  InsertMenu(QStringLiteral("a"), QStringLiteral("A"), {}, SyncStatus::Synced, QStringLiteral("t"),
             QStringLiteral("1"));
  InsertMenu(QStringLiteral("b"), QStringLiteral("B"), {}, SyncStatus::Synced, QStringLiteral("t"),
             QStringLiteral("2"));
  InsertMenu(QStringLiteral("c"), QStringLiteral("C"), {}, SyncStatus::Synced, QStringLiteral("t"),
             QStringLiteral("3"));
  InsertMenu(QStringLiteral("edited"), QStringLiteral("E"), {}, SyncStatus::PendingSync);
  InsertCategory(QStringLiteral("cat"), QStringLiteral("K"), SyncStatus::Synced, QStringLiteral("t"),
                 QStringLiteral("7"));
  Apply({{"categories", {{{"id", 8}, {"categoryCode", "K"}, {"name", "new owner of K"}}}},
         {"menus",
          {{{"id", 1}, {"menuCode", "B"}, {"name", "a"}},
           {{"id", 2}, {"menuCode", "A"}, {"name", "b"}},
           {{"id", 3}, {"menuCode", "E"}, {"name", "c renamed"}},
           {{"id", 4}, {"menuCode", "D"}, {"name", "d"}}}},
         {"etag", "\"t2\""}});
  // The swap goes through even though each code is held by the other row until both are written.
  EXPECT_EQ(Menu(QStringLiteral("a"), "menu_code"), QStringLiteral("B"));
  EXPECT_EQ(Menu(QStringLiteral("b"), "menu_code"), QStringLiteral("A"));
  // c keeps its inserted name: its snapshot row waits, because its code E belongs to a pending
  // row, which keeps it. The log line below names that row.
  EXPECT_EQ(Menu(QStringLiteral("c"), "name"), QStringLiteral("메뉴 c"));
  EXPECT_EQ(Menu(QStringLiteral("edited"), "menu_code"), QStringLiteral("E"));
  // The clash does not block the rest: menu D is inserted and category 8 takes code K from the
  // synced row 7.
  EXPECT_EQ(SyncFixtures::Count(QStringLiteral("SELECT COUNT(*) FROM menus WHERE menu_code = 'D'")), 1);
  EXPECT_EQ(SyncFixtures::Count(QStringLiteral("SELECT COUNT(*) FROM menu_categories WHERE category_code = 'K' AND "
                                               "server_id = '8'")),
            1);
  EXPECT_EQ(TMenuCatalogSyncService::ReadSetting(Key()), QStringLiteral("\"t2\""));
  EXPECT_TRUE(LogText().contains(QStringLiteral("code E is held by local row edited")));
  // The swapped menus each came with their own row: nothing of them to push.
  EXPECT_EQ(Menu(QStringLiteral("a"), "sync_status"), SyncStatus::Synced);
  EXPECT_EQ(Menu(QStringLiteral("b"), "sync_status"), SyncStatus::Synced);
}

// A snapshot row takes a code from a local row that has no local changes and
// that the snapshot does not rewrite: that row's loss of its code is a change
// the server has not seen, so it goes out with the next push.
TEST_F(MenuCatalogSnapshotTest, ARowThatGivesItsCodeUpIsMarkedForTheNextPush) {
  // old holds K and m-old holds M. Neither is pending, and the snapshot does not rewrite them,
  // while it gives K to "new" and M to "m-new".
  const QString t = QStringLiteral("t");
  InsertCategory(QStringLiteral("old"), QStringLiteral("K"), SyncStatus::Synced, t, QStringLiteral("7"));
  InsertCategory(QStringLiteral("new"), QStringLiteral("X"), SyncStatus::Synced, t, QStringLiteral("8"));
  InsertMenu(QStringLiteral("m-old"), QStringLiteral("M"), {}, SyncStatus::Synced, t, QStringLiteral("31"));
  InsertMenu(QStringLiteral("m-new"), {}, {}, SyncStatus::Synced, t, QStringLiteral("32"));
  Apply({{"categories", {{{"id", 8}, {"posUid", "new"}, {"categoryCode", "K"}, {"name", "takes K"}}}},
         {"menus",
          {{{"id", 32}, {"posUid", "m-new"}, {"menuCode", "M"}, {"name", "takes M"}}}}});
  EXPECT_EQ(Cat(QStringLiteral("new"), "category_code"), QStringLiteral("K"));
  EXPECT_EQ(Menu(QStringLiteral("m-new"), "menu_code"), QStringLiteral("M"));
  struct Row {
    const char* Table;
    const char* Key;
    const char* Id;
    const char* Status;
  } rows[] = {{"menu_categories", "category_id", "old", "pending_sync"}, {"menus", "menu_id", "m-old", "pending_sync"}};
  // The row that gave up its code has a NULL code and pending_sync, so BuildPushBatch below sends
  // it.
  for (const Row& r : rows) {
    const auto field = [&](const char* column) {
      return Field(QString::fromLatin1(r.Table), QString::fromLatin1(r.Key), QString::fromLatin1(r.Id),
                   QString::fromLatin1(column));
    };
    EXPECT_EQ(field(r.Table == std::string("menus") ? "menu_code" : "category_code"), QStringLiteral("<null>")) << r.Id;
    EXPECT_EQ(field("sync_status"), QString::fromLatin1(r.Status)) << r.Id;
  }
  const TCatalogPushBatch batch = TMenuCatalogSyncService::BuildPushBatch(Store());
  EXPECT_EQ(batch.CategoryIds, QStringList{QStringLiteral("old")});
  EXPECT_EQ(batch.MenuIds, QStringList{QStringLiteral("m-old")});
  EXPECT_TRUE(LogText().contains(
      QStringLiteral("MenuCatalogSyncService: pull marks row old of menu_categories for the next push")));
}

// A snapshot holds the whole catalog; a row it does not change keeps its
// updated_at and revision (an in-flight push of it stays valid) and is not
// written at all. A changed row is written and its revision raised.
TEST_F(MenuCatalogSnapshotTest, OnlyRowsTheSnapshotChangesAreWritten) {
  // A fixed clock makes the updated_at of rewritten rows predictable.
  ScopedClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0)));
  json snapshot = {
      {"categories", {{{"id", 7}, {"posUid", "cat"}, {"categoryCode", "K"}, {"name", "커피"}}}},
      {"optionGroups", {{{"id", 21}, {"posUid", "g"}, {"name", "샷"}, {"items", {{{"id", 901}, {"posUid", "i"}}}}}}},
      {"menus", {{{"id", 31}, {"posUid", "m"}, {"categoryId", 7}, {"name", "라떼"}, {"basePrice", 4500}}}},
      {"menuOptionGroups", {{{"id", 41}, {"posUid", "l"}, {"menuId", 31}, {"optionGroupId", 21}}}},
      {"serverTime", "S1"}};
  // The first apply inserts one row into each of the five tables.
  Apply(snapshot);
  const auto state = [](const char* table, const char* key, const char* id) {
    return Field(QString::fromLatin1(table), QString::fromLatin1(key), QString::fromLatin1(id),
                 QStringLiteral("updated_at || '/' || sync_revision || '/' || sync_status"));
  };
  const char* const rows[][3] = {{"menu_categories", "category_id", "cat"}, {"option_groups", "option_group_id", "g"},
                                 {"option_items", "option_item_id", "i"}, {"menus", "menu_id", "m"},
                                 {"menu_option_groups", "menu_option_group_id", "l"}};
  QStringList before;
  for (const auto& r : rows) before << state(r[0], r[1], r[2]);

  // One minute later the same content comes with a new serverTime. Any write would move updated_at
  // or the revision.
  clock.Get().AdvanceMs(60'000);
  snapshot["serverTime"] = "S2";  // every reply has its own time
  QStringList sent;
  // The hook records every statement sent. None may be an insert into the menu, menu_categories or
  // menu_option_groups tables.
  Db().SetFaultHook([&](const QString& sql) { sent << sql; });
  Apply(snapshot);
  Db().SetFaultHook({});
  // All five rows keep updated_at, revision and status, so a push built from them before this
  // apply would still be accepted.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(state(rows[i][0], rows[i][1], rows[i][2]), before[i]) << rows[i][0];
  for (const QString& sql : sent) EXPECT_FALSE(sql.startsWith(QLatin1String("INSERT INTO menu"))) << sql.toStdString();

  // Changing one menu field and one link field must rewrite just those two rows.
  snapshot["menus"][0]["basePrice"] = 4800;
  snapshot["menuOptionGroups"][0]["sortOrder"] = 2;
  Apply(snapshot);
  EXPECT_EQ(Menu(QStringLiteral("m"), "base_price"), QStringLiteral("4800"));
  // updated_at shows the advanced clock, and the revision was raised once, to 1.
  EXPECT_EQ(Menu(QStringLiteral("m"), "updated_at || '/' || sync_revision"), QStringLiteral("2026-03-02T12:01:00/1"));
  // The rewritten link takes last_synced_at from this reply's serverTime S2.
  EXPECT_EQ(Field(QStringLiteral("menu_option_groups"), QStringLiteral("menu_option_group_id"), QStringLiteral("l"),
                  QStringLiteral("sort_order || '/' || last_synced_at")),
            QStringLiteral("2/S2"));
  EXPECT_EQ(state("menu_categories", "category_id", "cat"), before[0]);
}

TEST_F(MenuCatalogSnapshotTest, AFailureRollsBackEverythingTagIncluded) {
  InsertMenu(QStringLiteral("m"), {}, {}, SyncStatus::Synced, QStringLiteral("t"), QStringLiteral("31"));
  // Truncated JSON throws instead of applying part of it.
  EXPECT_THROW(TMenuCatalogSyncService::ApplyPullSnapshot(QStringLiteral("{\"menus\":["), Store(), Key()),
               std::exception);
  // The tag write fails after the menu change was sent, and the menu's new name must not survive
  // it either.
  Db().SetFaultHook([](const QString& sql) {
    if (sql.startsWith(QStringLiteral("INSERT OR REPLACE INTO app_settings"))) throw DbError(QStringLiteral("disk"), 1);
  });
  EXPECT_THROW(Apply({{"menus", {{{"id", 31}, {"name", "changed"}}}}, {"etag", "x"}}), std::exception);
  Db().SetFaultHook({});
  EXPECT_EQ(Menu(QStringLiteral("m"), "name"), QStringLiteral("메뉴 m"));
  // The tag stays unset, so the next pull is not sent with the failed reply's tag.
  EXPECT_TRUE(TMenuCatalogSyncService::ReadSetting(Key()).isEmpty());
}
