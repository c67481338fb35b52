#pragma once

#include "domain/menu_catalog_types.h"

#include <QString>

#include <vector>

// The rules of the menu management screen and its dialogs that need no widget:
// category paging, the grid filter, the list title, and the option group and item
// rules of the menu edit dialog.
namespace MenuManagementLogic {

inline constexpr int kTileGap = 8;
// A category or menu name longer than the catalog package takes, counted as the
// package counts it (characters), so whatever an import brings in can be saved again.
bool NameTooLong(const QString& name);
// The largest minimum selection count a package takes.
inline constexpr int kMaxMinSelectCount = 99;

// Start index of each page of tiles laid out in a strip `stripWidth` wide
// (at least 1), tiles `kTileGap` apart; a tile wider than the strip gets a page
// of its own. Empty for no tiles.
std::vector<int> ComputeCategoryPages(const std::vector<int>& tileWidths, int stripWidth);
// The last page whose start is not after `tileIndex` (0 for -1 or no pages).
int PageOfTile(const std::vector<int>& pageStarts, int tileIndex);

// The menus shown in the grid, in their order: the category id matched exactly
// ("all" or empty: every category), the trimmed search text contained in the name
// with only A-Z compared ignoring case.
std::vector<TMenuCatalogItem> FilterMenus(const std::vector<TMenuCatalogItem>& menus,
                                          const QString& selectedCategoryId, const QString& searchText);
// The name of the active category with `categoryId`; empty when none matches.
QString CategoryName(const std::vector<TMenuCategoryInfo>& categories, const QString& categoryId);
// "전체 · 3개 메뉴": the selected category's name, or "All" for "all", an empty
// or an unknown selection.
QString MenuListTitle(const std::vector<TMenuCategoryInfo>& categories, const QString& selectedCategoryId,
                      int count);

// A new group to create for a menu with `linkCount` links: required, 1 to 1,
// single selection, sorted after the others.
TMenuOptionGroupLinkInfo NewGroupLink(int linkCount);
// The store's groups that are not yet linked (by group id).
std::vector<TOptionGroupInfo> ConnectCandidates(const std::vector<TOptionGroupInfo>& pool,
                                                const std::vector<TMenuOptionGroupLinkInfo>& links);
// A link to an existing group, its rules taken from the group's own.
TMenuOptionGroupLinkInfo LinkToExistingGroup(const TOptionGroupInfo& group, int linkCount);

// A new item for a group with `itemCount` items.
TOptionItemInfo NewOptionItem(int itemCount);
// Puts `item` at `index` of the group (or appends it for index -1) and keeps the
// default marks sound: in a single-selection group an item marked default becomes
// the only default; unmarking or editing another item leaves the others' marks
// as they are. A multiple-selection group keeps no default marks from here.
// Returns the item's index.
int StoreOptionItem(TOptionGroupInfo& group, int index, const TOptionItemInfo& item);

// "필수 · 단일", with " · 최소:1 / 최대:1" when `detailed` and either value is above 0.
QString LinkRuleText(const TMenuOptionGroupLinkInfo& link, bool detailed);
// "[기본] 샷 추가 (500)".
QString OptionItemText(const TOptionItemInfo& item);

}  // namespace MenuManagementLogic
