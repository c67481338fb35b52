/*
 * Table-driven checks of the menu management helpers, each run on plain values with no widget: how
 * category tiles split into pages and which page shows a given tile, how the menu grid is
 * filtered, the list title, the starting rules for new or linked option groups, and how storing
 * one option item affects the default marks of its siblings. Cases are arrays of small structs
 * looped under SCOPED_TRACE, so a failure names the case that broke.
 */
#include "ui/catalog/menu_management_logic.h"

#include "core/app_locale.h"

#include <gtest/gtest.h>

namespace Logic = MenuManagementLogic;

namespace {

// The cases show a gap of 8 pixels between tiles: two 100-pixel tiles need 100 + 8 + 100 = 208, so
// a 208 strip holds both and a 207 strip starts a second page at tile 1. Three 90-pixel tiles need
// 286 and fit in 290, while four need 384, so pages start at 0, 3 and 6. A tile wider than the
// strip still gets a page of its own.
TEST(MenuManagementLogic, CategoryPagesFillEachPageAndGiveAnOverwideTileItsOwn) {
  struct Case {
    const char* name;
    std::vector<int> widths;
    // Width in pixels available for tiles; zero is treated as one pixel, so every tile then lands
    // on its own page.
    int strip;
    // Index of the first tile on each page, in order; no tiles gives no pages at all, not a single
    // empty page.
    std::vector<int> starts;
  };
  const Case cases[] = {
      {"no tiles", {}, 500, {}},
      {"all fit", {116, 116, 116}, 500, {0}},
      {"exactly fits with gaps", {100, 100}, 208, {0}},
      {"one pixel short", {100, 100}, 207, {0, 1}},
      {"wider than the strip alone", {116, 600, 116}, 300, {0, 1, 2}},
      {"first tile wider than the strip", {600, 100, 100}, 300, {0, 1}},
      {"three per page", {90, 90, 90, 90, 90, 90, 90}, 290, {0, 3, 6}},
      {"zero width strip counts as one pixel", {50, 50}, 0, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Logic::ComputeCategoryPages(c.widths, c.strip), c.starts);
  }
}

// PageOfTile returns the last page whose start is at or before the tile. With starts {0, 3, 6},
// tile 8 gives page 2. A negative tile (no active tile) and an empty start list both fall back to
// page 0.
TEST(MenuManagementLogic, TheShownPageIsTheLastStartingAtOrBeforeTheActiveTile) {
  const std::vector<int> starts = {0, 3, 6};
  EXPECT_EQ(Logic::PageOfTile(starts, -1), 0);
  EXPECT_EQ(Logic::PageOfTile(starts, 0), 0);
  EXPECT_EQ(Logic::PageOfTile(starts, 2), 0);
  EXPECT_EQ(Logic::PageOfTile(starts, 3), 1);
  EXPECT_EQ(Logic::PageOfTile(starts, 8), 2);
  EXPECT_EQ(Logic::PageOfTile({}, 4), 0);
}

TEST(MenuManagementLogic, TheGridFilterMatchesTheCategoryExactlyAndTheNameIgnoringOnlyLatinCase) {
  // Every item gets the same code and a description containing "latte". Searching "la" then
  // matches only items 1 and 2, and searching "code" matches nothing, which shows that only the
  // name is searched.
  const auto menu = [](const char* id, const char* category, const char* name) {
    TMenuCatalogItem m;
    m.MenuId = QString::fromUtf8(id);
    m.CategoryId = QString::fromUtf8(category);
    m.Name = QString::fromUtf8(name);
    m.MenuCode = QStringLiteral("LATTE-CODE");
    m.Description = QStringLiteral("latte");
    return m;
  };
  // Item 3 differs from the others only by the case of its category, and item 5 has no category
  // and a full-width name. Item 5 therefore appears only under "all" or an empty selection.
  const std::vector<TMenuCatalogItem> menus = {menu("1", "c1", "Latte"), menu("2", "c1", "LATTE"),
                                               menu("3", "C1", "아이스 라떼"), menu("4", "c2", "Americano"),
                                               menu("5", "", "Ｌａｔｔｅ")};
  struct Case {
    const char* name;
    const char* category;
    const char* search;
    // Expected menu ids joined with commas, in the input order, which the filter must keep.
    const char* ids;
  };
  const Case cases[] = {
      {"all, no search", "all", "", "1,2,3,4,5"},
      {"empty selection is all", "", "", "1,2,3,4,5"},
      {"category exact", "c1", "", "1,2"},
      {"category case differs", "C1", "", "3"},
      {"unknown category", "nope", "", ""},
      {"latin case ignored", "all", "la", "1,2"},
      {"search trimmed", "all", "  LA  ", "1,2"},
      {"hangul exact", "all", "라떼", "3"},
      {"hangul partial", "all", "라", "3"},
      {"codes and descriptions not searched", "all", "code", ""},
      {"full-width letters compare exactly", "all", "ｌａ", ""},
      {"both filters", "c2", "ameri", "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList ids;
    for (const TMenuCatalogItem& m :
         Logic::FilterMenus(menus, QString::fromUtf8(c.category), QString::fromUtf8(c.search)))
      ids << m.MenuId;
    EXPECT_EQ(ids.join(','), QString::fromUtf8(c.ids));
  }
}

// The title is the selected category's name, or 전체 for "all", an empty id or an id no category
// has, followed by the menu count. The language is global state, so the test puts Korean back
// before it ends.
TEST(MenuManagementLogic, TheListTitleNamesTheCategoryOrAll) {
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  TMenuCategoryInfo coffee;
  coffee.CategoryId = QStringLiteral("c1");
  coffee.Name = QStringLiteral("커피");
  EXPECT_EQ(Logic::MenuListTitle({coffee}, QStringLiteral("c1"), 3), QStringLiteral("커피 · 3개 메뉴"));
  EXPECT_EQ(Logic::MenuListTitle({coffee}, QStringLiteral("all"), 0), QStringLiteral("전체 · 0개 메뉴"));
  EXPECT_EQ(Logic::MenuListTitle({coffee}, QString(), 1), QStringLiteral("전체 · 1개 메뉴"));
  EXPECT_EQ(Logic::MenuListTitle({coffee}, QStringLiteral("gone"), 2), QStringLiteral("전체 · 2개 메뉴"));
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  EXPECT_EQ(Logic::MenuListTitle({}, QStringLiteral("all"), 5), QStringLiteral("All · 5 menus"));
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
}

// New groups take a sort order of (count + 1) × 10: NewGroupLink(2) gives 30 and
// LinkToExistingGroup(…, 0) gives 10. A created group is required and single-choice with min 1 and
// max 1, and has no id yet. A linked group whose own limits are 0/0 is optional with max 1.
TEST(MenuManagementLogic, NewAndConnectedGroupsStartWithTheirRules) {
  const TMenuOptionGroupLinkInfo created = Logic::NewGroupLink(2);
  EXPECT_EQ(created.SortOrder, 30);
  EXPECT_TRUE(created.HasRequiredOverride && created.IsRequiredOverride);
  EXPECT_EQ(created.MinSelectOverride, 1);
  EXPECT_EQ(created.MaxSelectOverride, 1);
  EXPECT_TRUE(created.Group.OptionGroupId.isEmpty());
  EXPECT_EQ(created.Group.SelectionType, TOptionSelectionType::ostSingle);

  TOptionGroupInfo free;
  free.OptionGroupId = QStringLiteral("g");
  free.MinSelectCount = 0;
  free.MaxSelectCount = 0;
  const TMenuOptionGroupLinkInfo linked = Logic::LinkToExistingGroup(free, 0);
  EXPECT_FALSE(linked.IsRequiredOverride);
  EXPECT_EQ(linked.MinSelectOverride, 0);
  EXPECT_EQ(linked.MaxSelectOverride, 1);
  EXPECT_EQ(linked.SortOrder, 10);
  EXPECT_EQ(linked.OptionGroupId, QStringLiteral("g"));

  TOptionGroupInfo other;
  other.OptionGroupId = QStringLiteral("h");
  // ConnectCandidates leaves out groups the menu already links, so only "h" remains, and an
  // all-linked pool gives none.
  EXPECT_EQ(Logic::ConnectCandidates({free, other}, {linked}).size(), 1u);
  EXPECT_TRUE(Logic::ConnectCandidates({free}, {linked}).empty());
}

// Only marking an item as the default changes the other items' marks.
TEST(MenuManagementLogic, EditingOneItemKeepsTheSingleGroupsDefaultUnlessTheOwnerMovesIt) {
  // Builds a three-item group A, B, C in which only A starts as the default, so the result shows
  // which marks the stored item moved.
  const auto group = [](TOptionSelectionType type) {
    TOptionGroupInfo g;
    g.SelectionType = type;
    for (const char* name : {"A", "B", "C"}) {
      TOptionItemInfo item;
      item.Name = QString::fromLatin1(name);
      g.Items.push_back(item);
    }
    g.Items[0].IsDefault = true;
    return g;
  };
  // Renders the marks as one character per item: the item's name if it is a default, otherwise
  // "-". For example, "-B-" means only B is a default.
  const auto defaults = [](const TOptionGroupInfo& g) {
    QString out;
    for (const TOptionItemInfo& i : g.Items) out += i.IsDefault ? i.Name : QStringLiteral("-");
    return out;
  };
  struct Case {
    const char* name;
    TOptionSelectionType type;
    int index;  // -1: a new item
    bool markDefault;
    const char* expected;
  };
  const Case cases[] = {
      {"price of B changed, A stays default", TOptionSelectionType::ostSingle, 1, false, "A--"},
      {"B becomes the default", TOptionSelectionType::ostSingle, 1, true, "-B-"},
      {"A unticked: no default", TOptionSelectionType::ostSingle, 0, false, "---"},
      {"new default item D", TOptionSelectionType::ostSingle, -1, true, "---D"},
      {"new plain item D", TOptionSelectionType::ostSingle, -1, false, "A---"},
      {"multiple: no default from here", TOptionSelectionType::ostMultiple, 1, true, "A--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOptionGroupInfo g = group(c.type);
    // Index -1 stands for a new item. NewOptionItem(3) builds it for a group that already has
    // three items, and StoreOptionItem appends it, so it is stored at index 3.
    TOptionItemInfo item = c.index < 0 ? Logic::NewOptionItem(3) : g.Items[static_cast<std::size_t>(c.index)];
    if (c.index < 0) item.Name = QStringLiteral("D");
    item.IsDefault = c.markDefault;
    const int stored = Logic::StoreOptionItem(g, c.index, item);
    // StoreOptionItem returns the index the item now holds: the given index for an edit, or the
    // appended position for a new item.
    EXPECT_EQ(stored, c.index < 0 ? 3 : c.index);
    EXPECT_EQ(defaults(g), QString::fromLatin1(c.expected));
  }
  // 40 follows the same (count + 1) × 10 step as the group sort orders above.
  EXPECT_EQ(Logic::NewOptionItem(3).SortOrder, 40);
}

}  // namespace
