/*
 * Tests of TMenuCatalogService, which serves catalog reads on any terminal but throws
 * EMenuCatalogEditNotAllowed for writes on a non-master terminal. Its writes run in their own
 * transaction or join one already open. SaveMenu stores a menu together with its complete list of
 * option-group links, creating, relinking or unlinking groups and retiring items left out.
 * Snapshot serialises every catalog row so a test can show that a refused or failed write changed
 * nothing. PoolGroup returns the store-list copy of a group, hidden items excluded, as a caller
 * would pass it.
 */
#include "domain/menu_catalog_service.h"

#include "data/store_context_service.h"
#include "domain/catalog_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class MenuCatalogServiceTest : public CatalogDbTest {
 protected:
  void SetUp() override {
    CatalogDbTest::SetUp();
    AddCategory("cat", "C", 1);
    AddMenu("m", "cat", "Latte", 1);
    AddGroup("g-size", "SIZE", 1, 1, 1);
    AddItem("s-reg", "g-size", "Regular", 1);
    AddItem("s-big", "g-size", "Large", 2, false, 500);
    AddGroup("g-shot", "SHOT", 0, 2, 2);
    AddItem("shot-1", "g-shot", "Extra shot", 1, false, 500);
    AddItem("shot-secret", "g-shot", "Staff shot", 2, /*hidden=*/true);
    AddGroup("g-syrup", "SYRUP", 0, 1, 3);
    AddItem("syrup-1", "g-syrup", "Vanilla", 1, false, 300);
    AddLink("l-size", "m", "g-size", 1);
    AddLink("l-shot", "m", "g-shot", 2);
  }

  // Registers the current terminal as a non-master terminal, which is what makes the service
  // refuse writes.
  static void MakeSecondaryTerminal() {
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO terminals (terminal_id, terminal_code, is_master, created_at, updated_at) "
        "VALUES (:id, '02', 0, 'x', 'x')"));
    q.Bind("id", TStoreContextService::CurrentTerminalId());
    q.Exec();
  }

  // Every catalog row, in a fixed order, as one text.
  static QString Snapshot() {
    // NULL is written as the text NULL and each column ends with '|', so NULL, empty values and
    // column boundaries all stay distinct in the comparison.
    QString out;
    for (const char* sql : {"SELECT * FROM menu_categories ORDER BY category_id", "SELECT * FROM menus ORDER BY menu_id",
                            "SELECT * FROM option_groups ORDER BY option_group_id",
                            "SELECT * FROM option_items ORDER BY option_item_id",
                            "SELECT * FROM menu_option_groups ORDER BY menu_option_group_id"}) {
      Statement q = Db().NewQuery(QString::fromUtf8(sql));
      while (q.Step()) {
        for (int i = 0; i < q.ColumnCount(); ++i) out += (q.IsNull(i) ? QStringLiteral("NULL") : q.Text(i)) + '|';
        out += '\n';
      }
    }
    return out;
  }

  static std::string LinkedGroups(TMenuCatalogService& service, const QString& menuId) {
    QStringList ids;
    for (const auto& link : service.ListMenuOptionGroupLinks(menuId)) ids << link.OptionGroupId;
    // Group ids in link order, joined with commas.
    return ids.join(',').toStdString();
  }

  static TMenuCatalogItem Menu() {
    // An edit of the seeded menu "m"; each test passes its own link list along with it.
    TMenuCatalogItem menu;
    menu.MenuId = "m";
    menu.CategoryId = "cat";
    menu.Name = "Caffe Latte";
    menu.BasePrice = 4500;
    return menu;
  }

  // The store's copy of a group, as the menu edit dialog offers it: without hidden items.
  TOptionGroupInfo PoolGroup(const QString& id) {
    for (const auto& g : service_.ListOptionGroups("store-1"))
      if (g.OptionGroupId == id) return g;
    // Marks the test failed but returns an empty group so the test can go on.
    ADD_FAILURE() << "no group " << id.toStdString();
    return {};
  }

  TMenuCatalogService service_;
};

TEST_F(MenuCatalogServiceTest, SecondaryTerminalMayReadButNotWrite) {
  MakeSecondaryTerminal();
  const QString before = Snapshot();
  const std::vector<std::pair<const char*, std::function<void()>>> writes = {
      {"SaveCategory", [&] { TMenuCategoryInfo c; c.Name = "New"; service_.SaveCategory(c, "store-1"); }},
      {"DeleteCategory", [&] { service_.DeleteCategory("cat"); }},
      {"HideMenu", [&] { service_.HideMenu("m"); }},
      {"SaveMenu", [&] { service_.SaveMenu(Menu(), "store-1", {}); }},
  };
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    try {
      write();
      ADD_FAILURE() << "the write was allowed";
    } catch (const EMenuCatalogEditNotAllowed& e) {
      EXPECT_EQ(e.Message(), "상품정보는 메인포스에서만 수정할 수 있습니다.");
    }
    // A refused write leaves no transaction open, and the snapshot afterwards shows no row
    // changed; reads still work.
    EXPECT_FALSE(Db().GetInTransaction());
  }
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(service_.ListActiveCategories("store-1").size(), 1u);
  EXPECT_EQ(service_.ListVisibleMenus("store-1").size(), 1u);
  EXPECT_EQ(LinkedGroups(service_, "m"), "g-size,g-shot");
}

TEST_F(MenuCatalogServiceTest, MainTerminalWritesInItsOwnTransaction) {
  TMenuCategoryInfo category;
  category.CategoryId = "cat";
  category.Name = "Coffee";
  category.IsActive = true;
  service_.SaveCategory(category, "store-1");
  service_.HideMenu("m");
  // Each write committed on its own, so nothing is left open and the changes are visible.
  EXPECT_FALSE(Db().GetInTransaction());
  EXPECT_EQ(Text("SELECT name FROM menu_categories"), "Coffee");
  EXPECT_TRUE(service_.ListVisibleMenus("store-1").empty());
  service_.DeleteCategory("cat");
  EXPECT_TRUE(service_.ListActiveCategories("store-1").empty());
}

// The caller gets the id a new row is stored under, and keeps an existing one.
TEST_F(MenuCatalogServiceTest, SavesGiveTheStoredRowsIdBack) {
  TMenuCategoryInfo category;
  category.Name = "Tea";
  category.IsActive = true;
  // The service returns the new id, whereas the repository leaves the caller's record id empty.
  const QString categoryId = service_.SaveCategory(category, "store-1");
  ASSERT_FALSE(categoryId.trimmed().isEmpty());
  EXPECT_EQ(Text("SELECT name FROM menu_categories WHERE category_id = '" + categoryId + "'"), "Tea");
  category.CategoryId = categoryId;
  category.Name = "Teas";
  EXPECT_EQ(service_.SaveCategory(category, "store-1"), categoryId);
  // Two rows: the seeded cat and the one new category, because the second save updated rather than
  // inserted.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM menu_categories"), 2);

  TMenuCatalogItem menu = Menu();
  // An id of only spaces counts as no id, so the menu is inserted under a new id and its links are
  // saved against that id.
  menu.MenuId = "  ";
  menu.CategoryId = categoryId;
  TMenuOptionGroupLinkInfo link;
  link.OptionGroupId = "g-syrup";
  link.Group = PoolGroup("g-syrup");
  const QString menuId = service_.SaveMenu(menu, "store-1", {link});
  ASSERT_FALSE(menuId.trimmed().isEmpty());
  EXPECT_EQ(Text("SELECT category_id FROM menus WHERE menu_id = '" + menuId + "'"), categoryId);
  EXPECT_EQ(LinkedGroups(service_, menuId), "g-syrup");
  EXPECT_EQ(service_.SaveMenu(Menu(), "store-1", {}), "m");
}

// An empty link list removes both links but keeps all three groups and all five items, the hidden
// staff shot included.
TEST_F(MenuCatalogServiceTest, AnEmptyLinkListUnlinksEverythingButKeepsTheGroups) {
  service_.SaveMenu(Menu(), "store-1", {});
  EXPECT_EQ(LinkedGroups(service_, "m"), "");
  EXPECT_EQ(service_.ListOptionGroups("store-1").size(), 3u);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM option_items WHERE is_deleted = 0"), 5);
  EXPECT_EQ(Text("SELECT name FROM menus"), "Caffe Latte");
}

TEST_F(MenuCatalogServiceTest, KeptLinksAreMatchedByIdIgnoringCase) {
  auto links = service_.ListMenuOptionGroupLinks("m");
  // The upper-cased id still matches l-size, so that row is updated in place (its id stays
  // lower-case, sort order becomes 5). The dropped l-shot link is removed.
  links[0].MenuOptionGroupId = links[0].MenuOptionGroupId.toUpper();
  links[0].SortOrder = 5;
  links.erase(links.begin() + 1);
  service_.SaveMenu(Menu(), "store-1", links);
  EXPECT_EQ(Text("SELECT menu_option_group_id || '/' || sort_order FROM menu_option_groups"), "l-size/5");
}

TEST_F(MenuCatalogServiceTest, ALinkWithoutIdReplacesTheStoredLinkOfItsGroup) {
  auto links = service_.ListMenuOptionGroupLinks("m");
  // A blank link id for g-shot removes the old l-shot row and inserts a new row with a
  // 36-character id for the same group.
  links[1].MenuOptionGroupId = "  ";
  service_.SaveMenu(Menu(), "store-1", links);
  EXPECT_EQ(LinkedGroups(service_, "m"), "g-size,g-shot");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM menu_option_groups WHERE menu_option_group_id = 'l-shot'"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM menu_option_groups WHERE option_group_id = 'g-shot' AND length(menu_option_group_id) = 36"), 1);
}

// A link with neither a link id nor a group id creates its group (Milk) and items, then links it.
// A zero price delta is kept, not dropped.
TEST_F(MenuCatalogServiceTest, NewGroupOfANewLinkIsCreatedAndLinked) {
  auto links = service_.ListMenuOptionGroupLinks("m");
  TMenuOptionGroupLinkInfo link;
  link.SortOrder = 30;
  link.HasRequiredOverride = true;
  link.IsRequiredOverride = true;
  link.Group.Name = "Milk";
  link.Group.MinSelectCount = 1;
  link.Group.MaxSelectCount = 1;
  TOptionItemInfo oat;
  oat.Name = "Oat";
  oat.PriceDelta = 0;  // a free option is a real choice too
  link.Group.Items.push_back(oat);
  links.push_back(link);
  service_.SaveMenu(Menu(), "store-1", links);

  const auto stored = service_.ListMenuOptionGroupLinks("m");
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[2].Group.Name, "Milk");
  ASSERT_EQ(stored[2].Group.Items.size(), 1u);
  EXPECT_EQ(stored[2].Group.Items[0].PriceDelta, 0);
  EXPECT_TRUE(stored[2].HasRequiredOverride);
}

// Linking a shared group picked from the store's list must not delete its hidden
// items, which that list never shows.
TEST_F(MenuCatalogServiceTest, LinkingAGroupFromTheStoreListKeepsItsHiddenItems) {
  AddMenu("m2", "cat", "Mocha", 2);
  TMenuOptionGroupLinkInfo link;
  link.OptionGroupId = "g-shot";
  link.Group = PoolGroup("g-shot");
  // Saving this copy to m2 leaves the hidden item hidden but not deleted ("10"), and menu m still
  // sees both items of the group.
  ASSERT_EQ(link.Group.Items.size(), 1u);  // the hidden staff shot is not offered
  TMenuCatalogItem mocha = Menu();
  mocha.MenuId = "m2";
  mocha.Name = "Mocha";
  service_.SaveMenu(mocha, "store-1", {link});

  EXPECT_EQ(Text("SELECT is_hidden || is_deleted FROM option_items WHERE option_item_id = 'shot-secret'"), "10");
  EXPECT_EQ(LinkedGroups(service_, "m2"), "g-shot");
  EXPECT_EQ(service_.ListMenuOptionGroupLinks("m").at(1).Group.Items.size(), 2u);
}

TEST_F(MenuCatalogServiceTest, AVisibleItemLeftOutOfALinkedGroupIsDeleted) {
  auto links = service_.ListMenuOptionGroupLinks("m");
  // Links read from the service carry hidden items too. Dropping visible Large here hides and
  // deletes it ("11").
  auto& items = links[0].Group.Items;  // size group: Regular, Large
  items.erase(items.begin() + 1);
  service_.SaveMenu(Menu(), "store-1", links);
  EXPECT_EQ(Text("SELECT is_hidden || is_deleted FROM option_items WHERE option_item_id = 's-big'"), "11");
}

TEST_F(MenuCatalogServiceTest, ALinkWhoseGroupCopyLostItsIdStaysOnItsGroup) {
  auto links = service_.ListMenuOptionGroupLinks("m");
  // The link's OptionGroupId still names g-shot, so the cleared copy id creates no new group:
  // there are still three groups.
  links[1].Group.OptionGroupId.clear();
  service_.SaveMenu(Menu(), "store-1", links);
  EXPECT_EQ(LinkedGroups(service_, "m"), "g-size,g-shot");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM option_groups"), 3);
}

TEST_F(MenuCatalogServiceTest, AMenuWithoutIdIsSavedWithItsLinksUnderANewId) {
  TMenuCatalogItem menu = Menu();
  menu.MenuId.clear();
  menu.Name = "Tea";
  TMenuOptionGroupLinkInfo link;
  link.OptionGroupId = "g-syrup";
  link.Group = PoolGroup("g-syrup");
  service_.SaveMenu(menu, "store-1", {link});
  // The new menu is found by name because its id was generated.
  const QString id = Text("SELECT menu_id FROM menus WHERE name = 'Tea'");
  EXPECT_EQ(id.size(), 36);
  EXPECT_EQ(LinkedGroups(service_, id), "g-syrup");
}

// A save that fails at any one of its statements leaves the catalog as it was.
TEST_F(MenuCatalogServiceTest, ASaveFailingAtAnyStatementChangesNothing) {
  auto links = service_.ListMenuOptionGroupLinks("m");
  links[0].Group.Name = "Cup size";
  links[1].Group.Items[0].PriceDelta = 600;
  TMenuOptionGroupLinkInfo syrup;
  syrup.OptionGroupId = "g-syrup";
  syrup.Group = PoolGroup("g-syrup");
  syrup.SortOrder = 3;
  links.push_back(syrup);

  const QString before = Snapshot();
  // The hook throws at the failAt-th statement the save sends. Each failing run must leave no
  // transaction and an unchanged snapshot. The first run that does not throw has passed every
  // statement, so the save was fully applied.
  int failAt = 1;
  for (;; ++failAt) {
    int seen = 0;
    Db().SetFaultHook([&](const QString& sql) {
      if (++seen == failAt) throw DbError("injected failure at: " + sql, 10);
    });
    bool failed = false;
    try {
      service_.SaveMenu(Menu(), "store-1", links);
    } catch (const DbError&) {
      failed = true;
    }
    Db().SetFaultHook(nullptr);
    if (!failed) break;
    SCOPED_TRACE(failAt);
    EXPECT_FALSE(Db().GetInTransaction());
    ASSERT_EQ(Snapshot(), before);
  }
  // More than ten statements were failed one by one, so the loop did exercise the save.
  EXPECT_GT(failAt, 10);  // the loop really went through the statements of the save
  EXPECT_EQ(LinkedGroups(service_, "m"), "g-size,g-shot,g-syrup");
  EXPECT_EQ(Text("SELECT name FROM option_groups WHERE option_group_id = 'g-size'"), "Cup size");
  EXPECT_EQ(Text("SELECT price_delta FROM option_items WHERE option_item_id = 'shot-1'"), "600");
}

TEST_F(MenuCatalogServiceTest, InsideAnOpenTransactionTheOwnerCommits) {
  // SaveMenu joins the caller's transaction without committing it, so the caller's rollback
  // restores both links.
  const bool started = Db().BeginTransaction();
  service_.SaveMenu(Menu(), "store-1", {});
  EXPECT_TRUE(Db().GetInTransaction());
  Db().RollbackTransaction(started);
  EXPECT_EQ(LinkedGroups(service_, "m"), "g-size,g-shot");
}

}  // namespace
