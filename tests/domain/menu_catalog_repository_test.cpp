/*
 * Tests of TMenuCatalogRepository against the CatalogDbTest database, whose helpers (AddCategory,
 * AddMenu, AddGroup, AddItem, AddLink) seed rows and whose Count and Text read single results
 * back. They check how list queries filter and order categories, menus and option groups, and how
 * tax treatment falls back from menu to category to store. They also check how saves trim text,
 * create 36-character ids and write them back, and how an option-group save replaces its items
 * inside its own transaction or joins an open one. Db().SetFaultHook throws DbError on chosen SQL
 * text to drive failure paths.
 */
#include "domain/menu_catalog_repository.h"

#include "domain/catalog_fixture.h"
#include "domain/tax_service.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class MenuCatalogRepositoryTest : public CatalogDbTest {
 protected:
  TMenuCatalogRepository repo_;

  // Ids are kept in list order, so comparing with an expected QStringList checks both which rows
  // came back and their order.
  static QStringList MenuIds(const std::vector<TMenuCatalogItem>& menus) {
    QStringList ids;
    for (const auto& m : menus) ids << m.MenuId;
    return ids;
  }

  static QStringList ItemIds(const std::vector<TOptionItemInfo>& items) {
    QStringList ids;
    for (const auto& i : items) ids << i.OptionItemId;
    return ids;
  }
};

// One-letter aliases keep the case table below readable.
constexpr TTaxTreatment T = TTaxTreatment::ttTaxable;
constexpr TTaxTreatment E = TTaxTreatment::ttExempt;

// The menu's own treatment, else its category's default, else the store's; a
// menu that takes the store's sells with the store's default as it is when sold.
TEST_F(MenuCatalogRepositoryTest, EffectiveTreatmentFallsBackFromMenuToCategoryToStore) {
  // own is what TaxTreatment reads back, and effective is the stored fallback result. The rows
  // show that blank or NULL category values fall through, and that " Exempt " is matched after
  // trimming, ignoring case.
  struct Case {
    const char* menu;      // nullptr: NULL
    const char* category;  // nullptr: NULL
    const char* store;
    bool hasOwn;
    TTaxTreatment own;
    TTaxTreatment effective;
    TTaxTreatment afterStoreChange;  // sold after the store's default was turned over
  };
  const Case cases[] = {
      {nullptr, "exempt", "taxable", false, T, E, E},
      {"taxable", "exempt", "taxable", true, T, T, T},
      {" Exempt ", nullptr, "taxable", true, E, E, E},
      {nullptr, nullptr, "exempt", false, T, E, T},
      {nullptr, "  ", "exempt", false, T, E, T},
      {"", nullptr, "taxable", true, T, T, E},
  };
  // n gives each case its own ids and its trace label.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const QString id = QString::number(n++);
    // Clearing menus each turn leaves exactly one listed menu, so menus[0] is always this case's
    // menu; the store default is also set for this case.
    Db().ExecSql(QStringLiteral("DELETE FROM menus; UPDATE store_profiles SET default_tax_treatment = '%1'").arg(c.store));
    AddCategory("cat" + id, "C" + id, 1, c.category ? QVariant(c.category) : QVariant());
    AddMenu("m" + id, "cat" + id, "Menu", 1, c.menu ? QVariant(c.menu) : QVariant());
    const auto menus = repo_.ListVisibleMenus("store-1");
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].HasTaxTreatment, c.hasOwn);
    EXPECT_EQ(menus[0].TaxTreatment, c.own);
    EXPECT_EQ(menus[0].EffectiveTaxTreatment, c.effective);
    // The store default is flipped only after the listing was read. Trace for the fourth case: the
    // store is exempt, so the effective treatment is exempt; once the store flips to taxable,
    // MenuTaxTreatment yields taxable. The treatment is looked up at sale time, not taken from the
    // listed value.
    Db().ExecSql(QStringLiteral("UPDATE store_profiles SET default_tax_treatment = '%1'")
                     .arg(QLatin1String(c.store) == QLatin1String("exempt") ? "taxable" : "exempt"));
    EXPECT_EQ(TTaxService().MenuTaxTreatment(menus[0], "store-1"), c.afterStoreChange);
  }
}

// Only the hidden menu is left out. Sold-out menus and menus in inactive or deleted categories
// stay listed, in sort order 2, 3, 4. CountMenus counts all four menus, hidden included.
TEST_F(MenuCatalogRepositoryTest, VisibleMenusLeaveOutHiddenOnesOnly) {
  AddCategory("cat-a", "A", 2);
  AddCategory("cat-off", "OFF", 1, {}, /*active=*/false);
  AddCategory("cat-del", "DEL", 3, {}, true, /*deleted=*/true);
  AddMenu("m-hidden", "cat-a", "Hidden", 1, {}, /*hidden=*/true);
  AddMenu("m-soldout", "cat-a", "Sold out", 2, {}, false, /*soldOut=*/true);
  AddMenu("m-inactive-cat", "cat-off", "In inactive", 3);
  AddMenu("m-deleted-cat", "cat-del", "In deleted", 4);

  EXPECT_EQ(MenuIds(repo_.ListVisibleMenus("store-1")),
            QStringList({"m-soldout", "m-inactive-cat", "m-deleted-cat"}));
  EXPECT_EQ(repo_.CountMenus("store-1"), 4);
}

// Expected: the menu with an empty category comes first, then cat-1 (sort 1) before cat-2 (sort 2)
// even though cat-1 was added later, with menus ordered by their own sort inside a category.
// ListAllMenus keeps hidden m-a2.
TEST_F(MenuCatalogRepositoryTest, AllMenusOrderByCategoryFirstWithUncategorisedFirst) {
  AddCategory("cat-2", "B", 2);
  AddCategory("cat-1", "A", 1);
  AddMenu("m-b1", "cat-2", "B1", 1);
  AddMenu("m-a2", "cat-1", "A2", 2, {}, /*hidden=*/true);
  AddMenu("m-a1", "cat-1", "A1", 1);
  AddMenu("m-none", "", "No category", 9);

  EXPECT_EQ(MenuIds(repo_.ListAllMenus("store-1")), QStringList({"m-none", "m-a1", "m-a2", "m-b1"}));
}

// The active list drops inactive c3 and deleted c4 and orders by sort, so c1 comes first. The full
// list keeps inactive c3 but still drops deleted c4, giving three. A NULL default leaves
// HasDefaultTaxTreatment false.
TEST_F(MenuCatalogRepositoryTest, CategoryListsFilterDeletedAndInactive) {
  AddCategory("c2", "B", 2);
  AddCategory("c1", "A", 1, "exempt");
  AddCategory("c3", "C", 3, {}, /*active=*/false);
  AddCategory("c4", "D", 0, {}, true, /*deleted=*/true);

  const auto active = repo_.ListActiveCategories("store-1");
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0].CategoryId, "c1");
  EXPECT_TRUE(active[0].HasDefaultTaxTreatment);
  EXPECT_EQ(active[0].DefaultTaxTreatment, E);
  EXPECT_FALSE(active[1].HasDefaultTaxTreatment);
  EXPECT_EQ(repo_.ListAllCategories("store-1").size(), 3u);
}

// SaveOptionGroup treats group.Items as the whole live set. An item left out is hidden and
// soft-deleted, not removed, and an empty list retires every item of the group.
TEST_F(MenuCatalogRepositoryTest, SavingAGroupKeepsExactlyTheGivenItemsLive) {
  AddGroup("g", "G", 0, 1);
  AddItem("A", "g", "A", 1);
  AddItem("B", "g", "B", 2);
  AddItem("C", "g", "C", 3);

  TOptionGroupInfo group;
  ASSERT_TRUE(repo_.FindOptionGroupByCode("store-1", "G", group));
  group.Items.erase(group.Items.begin() + 2);  // drop C
  repo_.SaveOptionGroup(group, "store-1");

  // || joins two 0/1 flags, so "11" means both are set.
  EXPECT_EQ(Text("SELECT is_hidden || is_deleted FROM option_items WHERE option_item_id = 'C'"), "11");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM option_items WHERE is_deleted = 0"), 2);
  ASSERT_TRUE(repo_.FindOptionGroupByCode("store-1", "G", group));
  EXPECT_EQ(ItemIds(group.Items), QStringList({"A", "B"}));

  group.Items.clear();
  repo_.SaveOptionGroup(group, "store-1");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM option_items WHERE is_deleted = 0 OR is_hidden = 0"), 0);
}

// Blank ids are filled and written back into the caller's group and items, and each item takes the
// group's new id. Two identical items still become two rows. The code " SIZE " is stored trimmed,
// so "SIZE" finds it.
TEST_F(MenuCatalogRepositoryTest, NewGroupAndItemIdsAreWrittenBack) {
  TOptionGroupInfo group;
  group.GroupCode = " SIZE ";
  group.Name = "Size";
  group.SelectionType = TOptionSelectionType::ostMultiple;
  group.MaxSelectCount = 2;
  group.IsActive = true;
  TOptionItemInfo item;
  item.Name = " Large ";
  item.PriceDelta = 500;
  group.Items = {item, item};
  repo_.SaveOptionGroup(group, "store-1");

  ASSERT_EQ(group.OptionGroupId.size(), 36);
  for (const auto& i : group.Items) {
    EXPECT_EQ(i.OptionItemId.size(), 36);
    EXPECT_EQ(i.OptionGroupId, group.OptionGroupId);
  }
  TOptionGroupInfo stored;
  ASSERT_TRUE(repo_.FindOptionGroupByCode("store-1", "SIZE", stored));
  EXPECT_EQ(stored.SelectionType, TOptionSelectionType::ostMultiple);
  EXPECT_EQ(stored.StoreProfileId, "store-1");
  ASSERT_EQ(stored.Items.size(), 2u);
  EXPECT_EQ(stored.Items[0].Name, "Large");
  EXPECT_EQ(stored.Items[0].PriceDelta, 500);
}

TEST_F(MenuCatalogRepositoryTest, SavingAGroupRollsBackItsOwnTransactionOnFailure) {
  AddGroup("g", "G", 0, 1);
  AddItem("A", "g", "A", 1);
  TOptionGroupInfo group;
  ASSERT_TRUE(repo_.FindOptionGroupByCode("store-1", "G", group));
  group.Name = "Renamed";
  TOptionItemInfo fresh;
  fresh.Name = "New";
  group.Items.push_back(fresh);

  // The hook throws only at the item insert, after the group update has been sent.
  Db().SetFaultHook([](const QString& sql) {
    if (sql.startsWith(QLatin1String("INSERT INTO option_items"))) throw DbError("disk full", 13);
  });
  EXPECT_THROW(repo_.SaveOptionGroup(group, "store-1"), DbError);
  Db().SetFaultHook(nullptr);

  // The save opened its own transaction and rolled it back. No transaction is left open, the group
  // keeps its seeded name, and item A keeps its seeded flags and sync status.
  EXPECT_FALSE(Db().GetInTransaction());
  EXPECT_EQ(Text("SELECT name FROM option_groups WHERE option_group_id = 'g'"), "Group g");
  EXPECT_EQ(Text("SELECT is_deleted || sync_status FROM option_items WHERE option_item_id = 'A'"), "0synced");
}

// A save made inside a caller's transaction neither commits nor ends it. The caller's rollback,
// given the flag BeginTransaction returned, removes the group.
TEST_F(MenuCatalogRepositoryTest, SavingAGroupJoinsAnOpenTransaction) {
  TOptionGroupInfo group;
  group.Name = "Joined";
  const bool started = Db().BeginTransaction();
  repo_.SaveOptionGroup(group, "store-1");
  EXPECT_TRUE(Db().GetInTransaction());
  Db().RollbackTransaction(started);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM option_groups"), 0);
}

// With no override stored, ListMenuOptionGroupLinks fills the override values from the linked
// group (1 and 3 for g-req) while the Has flags stay false. The group it returns includes hidden
// items.
TEST_F(MenuCatalogRepositoryTest, LinkWithoutOverridesCarriesTheGroupRule) {
  AddMenu("m", "", "Menu", 1);
  AddGroup("g-req", "R", 1, 3, 1);
  AddGroup("g-opt", "O", 0, 2, 2);
  AddItem("hidden", "g-req", "Hidden", 1, /*hidden=*/true);
  AddLink("l-req", "m", "g-req", 1);
  AddLink("l-opt", "m", "g-opt", 2);
  // Only l-opt gets a stored maximum, so it is the one link with HasMaxSelectOverride set.
  Db().ExecSql(QStringLiteral("UPDATE menu_option_groups SET max_select_override = 1 WHERE menu_option_group_id = 'l-opt'"));

  const auto links = repo_.ListMenuOptionGroupLinks("m");
  ASSERT_EQ(links.size(), 2u);
  const auto& req = links[0];
  EXPECT_FALSE(req.HasRequiredOverride || req.HasMinSelectOverride || req.HasMaxSelectOverride);
  EXPECT_TRUE(req.IsRequiredOverride);
  EXPECT_EQ(req.MinSelectOverride, 1);
  EXPECT_EQ(req.MaxSelectOverride, 3);
  EXPECT_EQ(req.Group.Name, "Group g-req");
  EXPECT_EQ(ItemIds(req.Group.Items), QStringList({"hidden"}));  // hidden items are part of a link's group
  const auto& opt = links[1];
  EXPECT_FALSE(opt.IsRequiredOverride);
  EXPECT_TRUE(opt.HasMaxSelectOverride);
  EXPECT_EQ(opt.MaxSelectOverride, 1);

  // FindMenuOptionGroupLink, by contrast, returns just the link row: no group-derived values and
  // an empty Group.
  TMenuOptionGroupLinkInfo found;
  ASSERT_TRUE(repo_.FindMenuOptionGroupLink("m", "g-req", found));
  EXPECT_EQ(found.MenuOptionGroupId, "l-req");
  EXPECT_FALSE(found.IsRequiredOverride);
  EXPECT_EQ(found.MinSelectOverride, 0);
  EXPECT_EQ(found.MaxSelectOverride, 0);
  EXPECT_TRUE(found.Group.Name.isEmpty());
}

// ListOptionGroups drops hidden items and ListAllOptionGroups keeps them; items come back in sort
// order, so a precedes b.
TEST_F(MenuCatalogRepositoryTest, OptionGroupListsDifferInHiddenItems) {
  AddGroup("g", "G", 0, 1);
  AddItem("b", "g", "B", 2);
  AddItem("a", "g", "A", 1, /*hidden=*/true);
  EXPECT_EQ(ItemIds(repo_.ListOptionGroups("store-1").at(0).Items), QStringList({"b"}));
  EXPECT_EQ(ItemIds(repo_.ListAllOptionGroups("store-1").at(0).Items), QStringList({"a", "b"}));
}

TEST_F(MenuCatalogRepositoryTest, BlankCodesAndIdsFindNothingWithoutAQuery) {
  // Any SQL now throws, so each lookup below has to reject a blank or whitespace key before
  // querying.
  Db().SetFaultHook([](const QString& sql) { throw DbError("unexpected query: " + sql, 1); });
  TMenuCategoryInfo category;
  TMenuCatalogItem menu;
  TOptionGroupInfo group;
  TMenuOptionGroupLinkInfo link;
  link.MenuOptionGroupId = "stale";
  EXPECT_FALSE(repo_.FindCategoryByCode("store-1", "   ", category));
  EXPECT_FALSE(repo_.FindMenuByCode("store-1", "", menu));
  EXPECT_FALSE(repo_.FindOptionGroupByCode("store-1", "\t", group));
  EXPECT_FALSE(repo_.FindMenuOptionGroupLink(" ", "g", link));
  // A miss also clears the output link, so stale data from an earlier use does not survive.
  EXPECT_TRUE(link.MenuOptionGroupId.isEmpty());
  Db().SetFaultHook(nullptr);
}

// The code is trimmed before matching, matching is case-sensitive (so "drink" fails), and the
// soft-deleted row with the same code is skipped.
TEST_F(MenuCatalogRepositoryTest, FindByCodeTrimsAndSkipsDeletedCategories) {
  AddCategory("c-old", "DRINK", 1, {}, true, /*deleted=*/true);
  AddCategory("c-new", "DRINK", 2);
  TMenuCategoryInfo category;
  ASSERT_TRUE(repo_.FindCategoryByCode("store-1", " DRINK ", category));
  EXPECT_EQ(category.CategoryId, "c-new");
  EXPECT_FALSE(repo_.FindCategoryByCode("store-1", "drink", category));
}

// Both menus share the code LATTE. The visible one wins even though the hidden one has the lower
// sort order.
TEST_F(MenuCatalogRepositoryTest, FindMenuByCodePrefersTheVisibleMenu) {
  AddMenu("m-hidden", "", "Old latte", 1, {}, /*hidden=*/true, false, "LATTE");
  AddMenu("m-visible", "", "Latte", 2, {}, false, false, "LATTE");
  TMenuCatalogItem menu;
  ASSERT_TRUE(repo_.FindMenuByCode("store-1", "LATTE", menu));
  EXPECT_EQ(menu.MenuId, "m-visible");
}

// Unlike SaveOptionGroup, SaveCategory leaves the caller's id empty. The stored row still gets a
// 36-character id, a blank printer code and an absent tax default are stored as NULL, and
// created_at equals updated_at on insert.
TEST_F(MenuCatalogRepositoryTest, NewCategoryGetsAFreshIdButTheRecordKeepsItsEmptyId) {
  TMenuCategoryInfo category;
  category.CategoryCode = "  COFFEE ";
  category.Name = "커피";
  category.IsActive = true;
  category.KitchenPrinterProfileCode = "  ";
  repo_.SaveCategory(category, "store-1");
  EXPECT_TRUE(category.CategoryId.isEmpty());

  TMenuCategoryInfo stored;
  ASSERT_TRUE(repo_.FindCategoryByCode("store-1", "COFFEE", stored));
  EXPECT_EQ(stored.CategoryId.size(), 36);
  EXPECT_EQ(stored.Name, "커피");
  EXPECT_FALSE(stored.HasDefaultTaxTreatment);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM menu_categories WHERE kitchen_printer_profile_code IS NULL "
                  "AND default_tax_treatment IS NULL AND is_deleted = 0 AND created_at = updated_at"),
            1);
}

// A save after DeleteCategory updates the name but leaves is_deleted at 1, so saving does not
// revive a deleted category.
TEST_F(MenuCatalogRepositoryTest, ASoftDeletedCategorySavedAgainStaysDeleted) {
  AddCategory("c", "C", 1);
  repo_.DeleteCategory("c");
  TMenuCategoryInfo category;
  category.CategoryId = "c";
  category.Name = "Renamed";
  repo_.SaveCategory(category, "store-1");
  EXPECT_EQ(Text("SELECT name || is_deleted FROM menu_categories WHERE category_id = 'c'"), "Renamed1");
}

// A new menu keeps a caller-given id. Code, description and printer code are trimmed (a blank
// description reads back empty), while the discount reason is stored untrimmed.
TEST_F(MenuCatalogRepositoryTest, MenuRoundTripsAllItsFields) {
  AddCategory("c", "C", 1);
  TMenuCatalogItem menu;
  menu.MenuId = "m-new";
  menu.MenuCode = " LATTE ";
  menu.CategoryId = "c";
  menu.Name = "카페라떼";
  menu.Description = "  ";
  menu.BasePrice = 4500;
  menu.SortOrder = 7;
  menu.IsSoldOut = true;
  menu.IsRecommended = true;
  menu.HasTaxTreatment = true;
  menu.TaxTreatment = E;
  menu.AutoDiscountKind = TDiscountKind::dkPercent;
  menu.AutoDiscountValue = 10;
  menu.AutoDiscountMinQuantity = 3;
  menu.AutoDiscountReason = " bulk ";
  menu.KitchenPrinterProfileCode = " K1 ";
  repo_.SaveMenu(menu, "store-1");

  TMenuCatalogItem stored;
  ASSERT_TRUE(repo_.FindMenuByCode("store-1", "LATTE", stored));
  EXPECT_EQ(stored.MenuId, "m-new");
  EXPECT_EQ(stored.MenuCode, "LATTE");
  EXPECT_EQ(stored.Name, "카페라떼");
  EXPECT_TRUE(stored.Description.isEmpty());
  EXPECT_EQ(stored.BasePrice, 4500);
  EXPECT_EQ(stored.SortOrder, 7);
  EXPECT_TRUE(stored.IsSoldOut);
  EXPECT_FALSE(stored.IsHidden);
  EXPECT_TRUE(stored.IsRecommended);
  EXPECT_TRUE(stored.HasTaxTreatment);
  EXPECT_EQ(stored.EffectiveTaxTreatment, E);
  EXPECT_EQ(stored.AutoDiscountKind, TDiscountKind::dkPercent);
  EXPECT_EQ(stored.AutoDiscountValue, 10);
  EXPECT_EQ(stored.AutoDiscountMinQuantity, 3);
  EXPECT_EQ(stored.AutoDiscountReason, " bulk ");  // kept as typed
  EXPECT_EQ(stored.KitchenPrinterProfileCode, "K1");

  // The menu's auto-discount fields become a line discount state tagged as coming from the
  // automatic menu rule.
  const TLineDiscountState rule = MenuCatalogTypes::MenuItemAutoDiscountState(stored);
  EXPECT_EQ(rule.Source, TDiscountSource::dsAutoMenuRule);
  EXPECT_EQ(rule.Kind, TDiscountKind::dkPercent);
  EXPECT_EQ(rule.MinQuantity, 3);

  menu.Name = "Latte";
  menu.HasTaxTreatment = false;
  // Clearing HasTaxTreatment writes NULL, so the menu falls back to its category again. The store
  // id passed to an update is ignored.
  repo_.SaveMenu(menu, "other-store");  // an update keeps the menu's store
  EXPECT_EQ(Text("SELECT name || '/' || store_profile_id || '/' || IFNULL(tax_treatment, 'NULL') FROM menus"),
            "Latte/store-1/NULL");
}

// Every write marks its rows for the catalog push and stamps them.
TEST_F(MenuCatalogRepositoryTest, EveryWriteStampsUpdatedAtPendingSyncAndANewRevision) {
  // A fixed clock makes updated_at comparable to an exact text.
  ScopedClock clock(QDateTime(QDate(2026, 5, 4), QTime(10, 30, 0)));
  const QString now = "2026-05-04T10:30:00";
  AddCategory("c", "C", 1);
  AddMenu("m", "c", "Menu", 1);
  AddGroup("g", "G", 0, 1);
  AddItem("i", "g", "I", 1);
  AddLink("l", "m", "g", 1);

  struct Write {
    const char* name;
    std::function<void()> run;
    const char* check;  // FROM ... of the rows the write must have stamped
  };
  // This text is appended after "FROM ", so one query reads both the group rows and the item rows.
  const char* const groupAndItems =
      "option_groups UNION ALL SELECT sync_status, updated_at, sync_revision FROM option_items";
  const std::vector<Write> writes = {
      {"SaveCategory", [&] { TMenuCategoryInfo c; c.CategoryId = "c"; c.Name = "X"; repo_.SaveCategory(c, "store-1"); },
       "menu_categories WHERE category_id = 'c'"},
      {"DeleteCategory", [&] { repo_.DeleteCategory("c"); }, "menu_categories WHERE category_id = 'c'"},
      {"SaveMenu", [&] { TMenuCatalogItem m; m.MenuId = "m"; m.Name = "X"; repo_.SaveMenu(m, "store-1"); },
       "menus WHERE menu_id = 'm'"},
      {"HideMenu", [&] { repo_.HideMenu("m"); }, "menus WHERE menu_id = 'm'"},
      {"SaveOptionGroup",
       [&] { TOptionGroupInfo g; g.OptionGroupId = "g"; g.Name = "G"; repo_.SaveOptionGroup(g, "store-1"); },
       groupAndItems},
      {"SaveMenuOptionGroupLink",
       [&] {
         TMenuOptionGroupLinkInfo l;
         l.MenuOptionGroupId = "l";
         l.MenuId = "m";
         l.OptionGroupId = "g";
         repo_.SaveMenuOptionGroupLink(l);
       },
       "menu_option_groups"},
      // A removed link leaves no row: its menu goes out with the links it keeps.
      {"DeleteMenuOptionGroupLink", [&] { repo_.DeleteMenuOptionGroupLink("l"); }, "menus WHERE menu_id = 'm'"},
      {"DeleteOptionGroup", [&] { repo_.DeleteOptionGroup("g"); }, groupAndItems},
  };
  // Before each write, all five tables are reset to synced, 'old' and revision 0, so any stamp
  // seen afterwards comes from that write alone.
  for (const Write& w : writes) {
    SCOPED_TRACE(w.name);
    // The link is re-added because DeleteMenuOptionGroupLink removes it before DeleteOptionGroup
    // runs.
    if (Count("SELECT COUNT(*) FROM menu_option_groups") == 0) AddLink("l", "m", "g", 1);
    for (const char* table : {"menu_categories", "menus", "option_groups", "option_items", "menu_option_groups"})
      Db().ExecSql(QStringLiteral("UPDATE %1 SET sync_status = 'synced', updated_at = 'old', sync_revision = 0")
                       .arg(QLatin1String(table)));
    w.run();
    Statement q = Db().NewQuery(QStringLiteral("SELECT sync_status, updated_at, sync_revision FROM ") +
                                QString::fromUtf8(w.check));
    int rows = 0;
    while (q.Step()) {
      ++rows;
      EXPECT_EQ(q.Text(0), "pending_sync");
      EXPECT_EQ(q.Text(1), now);
      // The catalog push tells an edit from the row it sent by this alone.
      EXPECT_GT(q.Int64(2), 0);
    }
    // At least one row is required, so a check that matched nothing cannot pass silently.
    EXPECT_GT(rows, 0);
  }
}

// Deleting a group removes its link rows outright, soft-deletes and deactivates the group ("10" is
// is_deleted 1, is_active 0), and hides and deletes its items.
TEST_F(MenuCatalogRepositoryTest, DeletingAGroupUnlinksItAndHidesItsItems) {
  AddMenu("m", "", "Menu", 1);
  AddGroup("g", "G", 0, 1);
  AddItem("i", "g", "I", 1);
  AddLink("l", "m", "g", 1);
  repo_.DeleteOptionGroup("g");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM menu_option_groups"), 0);
  EXPECT_EQ(Text("SELECT is_deleted || is_active FROM option_groups"), "10");
  EXPECT_EQ(Text("SELECT is_hidden || is_deleted FROM option_items"), "11");
  EXPECT_TRUE(repo_.ListOptionGroups("store-1").empty());
}

// The first save inserts a link with a new 36-character id. The flagged required override is
// stored as 0 and the unflagged minimum of 5 as NULL.
TEST_F(MenuCatalogRepositoryTest, LinkSaveInsertsThenUpdatesWithoutMovingTheMenu) {
  AddMenu("m", "", "Menu", 1);
  AddMenu("m2", "", "Other", 2);
  AddGroup("g", "G", 0, 1);
  AddGroup("g2", "G2", 0, 1);
  TMenuOptionGroupLinkInfo link;
  link.MenuId = "m";
  link.OptionGroupId = "g";
  link.HasRequiredOverride = true;
  link.IsRequiredOverride = false;
  link.MinSelectOverride = 5;  // not flagged: stored as NULL
  repo_.SaveMenuOptionGroupLink(link);
  ASSERT_EQ(link.MenuOptionGroupId.size(), 36);
  EXPECT_EQ(Text("SELECT IFNULL(is_required_override, 'N') || IFNULL(min_select_override, 'N') FROM menu_option_groups"),
            "0N");

  link.MenuId = "m2";
  link.OptionGroupId = "g2";
  link.HasMinSelectOverride = true;
  // The second save updates the same row by id. The group moves to g2 and the now-flagged minimum
  // 5 is stored, but menu_id stays m, giving "mg25".
  repo_.SaveMenuOptionGroupLink(link);
  EXPECT_EQ(Text("SELECT menu_id || option_group_id || min_select_override FROM menu_option_groups"), "mg25");
  repo_.DeleteMenuOptionGroupLink(link.MenuOptionGroupId);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM menu_option_groups"), 0);
}

}  // namespace
