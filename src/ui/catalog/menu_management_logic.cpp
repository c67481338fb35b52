/*
 * Widget-free rules for the menu management screen and its edit dialog: the name length check,
 * paging of category tiles, filtering and titling of the menu grid, and building option group
 * links and items with their sort orders and default marks. Each function works only on its
 * arguments and returns new values, except StoreOptionItem, which edits the group it is given, so
 * callers may use them in any order.
 */
#include "ui/catalog/menu_management_logic.h"

#include "catalog/menu_catalog_import_types.h"
#include "core/app_locale.h"
#include "core/app_money.h"
#include "core/app_text.h"

#include <algorithm>

namespace MenuManagementLogic {

bool NameTooLong(const QString& name) {
  // Compares AppText's character count with the package limit, so a name exactly at the limit
  // passes and one character more does not.
  return AppText::CharacterCount(name) > MenuCatalogImportTypes::kMaxNameLength;
}

std::vector<int> ComputeCategoryPages(const std::vector<int>& tileWidths, int stripWidth) {
  // A zero or negative strip is treated as 1 pixel wide, which puts each tile on a page of its
  // own.
  const int width = std::max(1, stripWidth);
  std::vector<int> starts;
  int used = 0;
  for (int i = 0; i < static_cast<int>(tileWidths.size()); ++i) {
    const int w = tileWidths[static_cast<std::size_t>(i)];
    // A tile opens a new page when it is the first, or when the gap plus the tile would overflow;
    // e.g. widths 116, 130, 200 in a 260 strip: 116, then 116+8+130=254 fits, then 254+8+200=462
    // does not, giving starts {0, 2}.
    if (starts.empty() || used + kTileGap + w > width) {
      starts.push_back(i);
      used = w;
    } else {
      used += kTileGap + w;
    }
  }
  return starts;
}

int PageOfTile(const std::vector<int>& pageStarts, int tileIndex) {
  // Starts rise, so the last start not after the tile wins; with starts {0, 2}, tile 3 is on page
  // 1, tile 1 on page 0, and -1 matches none and stays on page 0.
  int page = 0;
  for (int i = 0; i < static_cast<int>(pageStarts.size()); ++i)
    if (pageStarts[static_cast<std::size_t>(i)] <= tileIndex) page = i;
  return page;
}

std::vector<TMenuCatalogItem> FilterMenus(const std::vector<TMenuCatalogItem>& menus,
                                          const QString& selectedCategoryId, const QString& searchText) {
  // An empty id and "all" both mean no category filter.
  const bool allCategories = selectedCategoryId.isEmpty() || selectedCategoryId == QLatin1String("all");
  // Trimmed first, so a search of only spaces filters nothing.
  const QString needle = AppText::Trim(searchText);
  std::vector<TMenuCatalogItem> shown;
  for (const TMenuCatalogItem& menu : menus) {
    if (!allCategories && menu.CategoryId != selectedCategoryId) continue;
    if (!needle.isEmpty() && !AppText::ContainsText(menu.Name, needle)) continue;
    shown.push_back(menu);
  }
  return shown;
}

QString CategoryName(const std::vector<TMenuCategoryInfo>& categories, const QString& categoryId) {
  for (const TMenuCategoryInfo& c : categories)
    if (c.CategoryId == categoryId) return c.Name;
  return QString();
}

QString MenuListTitle(const std::vector<TMenuCategoryInfo>& categories, const QString& selectedCategoryId,
                      int count) {
  QString name;
  if (selectedCategoryId != QLatin1String("all")) name = CategoryName(categories, selectedCategoryId);
  bool known = false;
  for (const TMenuCategoryInfo& c : categories) known = known || c.CategoryId == selectedCategoryId;
  // Falls back to All when the id is "all", empty or not in the list; e.g. with a Coffee category
  // selected and 3 menus the English title is "Coffee · 3 menus", while an unknown id gives "All ·
  // 3 menus".
  if (!known || selectedCategoryId.isEmpty()) name = LocalText(QStringLiteral("전체"), QStringLiteral("All"));
  return LocalText(QStringLiteral("%1 · %2개 메뉴"), QStringLiteral("%1 · %2 menus")).arg(name).arg(count);
}

TMenuOptionGroupLinkInfo NewGroupLink(int linkCount) {
  TMenuOptionGroupLinkInfo link;
  // Sort orders step by 10 after the existing links: with 2 links the new one gets 30, and its
  // group takes the same order.
  link.SortOrder = (linkCount + 1) * 10;
  link.HasRequiredOverride = true;
  link.IsRequiredOverride = true;
  link.HasMinSelectOverride = true;
  link.MinSelectOverride = 1;
  link.HasMaxSelectOverride = true;
  link.MaxSelectOverride = 1;
  link.Group.SelectionType = TOptionSelectionType::ostSingle;
  link.Group.MinSelectCount = 1;
  link.Group.MaxSelectCount = 1;
  link.Group.SortOrder = link.SortOrder;
  link.Group.IsActive = true;
  return link;
}

std::vector<TOptionGroupInfo> ConnectCandidates(const std::vector<TOptionGroupInfo>& pool,
                                                const std::vector<TMenuOptionGroupLinkInfo>& links) {
  std::vector<TOptionGroupInfo> candidates;
  for (const TOptionGroupInfo& group : pool) {
    // A pool group counts as linked when any link carries its id; the pool's order is kept.
    const bool linked = std::any_of(links.begin(), links.end(), [&](const TMenuOptionGroupLinkInfo& link) {
      return link.OptionGroupId == group.OptionGroupId;
    });
    if (!linked) candidates.push_back(group);
  }
  return candidates;
}

TMenuOptionGroupLinkInfo LinkToExistingGroup(const TOptionGroupInfo& group, int linkCount) {
  TMenuOptionGroupLinkInfo link;
  link.OptionGroupId = group.OptionGroupId;
  link.Group = group;
  link.SortOrder = (linkCount + 1) * 10;
  link.HasRequiredOverride = true;
  // Required exactly when the group demands at least one choice, and the maximum is at least 1;
  // e.g. a group with min 0 and max 0 gives an optional link with min 0 and max 1.
  link.IsRequiredOverride = group.MinSelectCount > 0;
  link.HasMinSelectOverride = true;
  link.MinSelectOverride = group.MinSelectCount;
  link.HasMaxSelectOverride = true;
  link.MaxSelectOverride = std::max(group.MaxSelectCount, 1);
  return link;
}

TOptionItemInfo NewOptionItem(int itemCount) {
  TOptionItemInfo item;
  // With 3 items the new one gets sort order 40.
  item.SortOrder = (itemCount + 1) * 10;
  return item;
}

int StoreOptionItem(TOptionGroupInfo& group, int index, const TOptionItemInfo& item) {
  auto& items = group.Items;
  // Any index outside the list, -1 included, appends, and the returned index then points at the
  // new last item.
  if (index < 0 || index >= static_cast<int>(items.size())) {
    items.push_back(item);
    index = static_cast<int>(items.size()) - 1;
  } else {
    items[static_cast<std::size_t>(index)] = item;
  }
  // Any selection type other than multiple is handled as single selection.
  const bool single = group.SelectionType != TOptionSelectionType::ostMultiple;
  if (!single) {
    // Only the stored item loses its mark; other items of a multiple group are not touched.
    items[static_cast<std::size_t>(index)].IsDefault = false;
  } else if (item.IsDefault) {
    // e.g. items A (default) and B: storing B marked default at index 1 clears A, leaving B the
    // only default.
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
      if (i != index) items[static_cast<std::size_t>(i)].IsDefault = false;
  }
  return index;
}

QString LinkRuleText(const TMenuOptionGroupLinkInfo& link, bool detailed) {
  QString text = link.IsRequiredOverride ? LocalText(QStringLiteral("필수"), QStringLiteral("Required"))
                                         : LocalText(QStringLiteral("선택"), QStringLiteral("Optional"));
  text += QStringLiteral(" · ");
  text += link.Group.SelectionType == TOptionSelectionType::ostMultiple
              ? LocalText(QStringLiteral("복수"), QStringLiteral("Multiple"))
              : LocalText(QStringLiteral("단일"), QStringLiteral("Single"));
  // The required word follows IsRequiredOverride and the selection word the group's type, with any
  // type but multiple called single.
  if (detailed && (link.MinSelectOverride > 0 || link.MaxSelectOverride > 0))
    text += QStringLiteral(" · ") + LocalText(QStringLiteral("최소:%1 / 최대:%2"), QStringLiteral("Min:%1 / Max:%2"))
                                        .arg(link.MinSelectOverride)
                                        .arg(link.MaxSelectOverride);
  return text;
}

QString OptionItemText(const TOptionItemInfo& item) {
  const QString prefix = item.IsDefault ? LocalText(QStringLiteral("[기본] "), QStringLiteral("[Default] ")) : QString();
  return QStringLiteral("%1%2 (%3)").arg(prefix, item.Name, AppMoney::FormatMoneyAmount(item.PriceDelta));
}

}  // namespace MenuManagementLogic
