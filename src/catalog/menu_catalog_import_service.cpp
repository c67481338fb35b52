/*
 * Applies a parsed CSV menu catalog package to one store's catalog. ImportPackage checks for the
 * main terminal, validates the package again and opens its own transaction before calling Commit.
 * Commit reads the store's categories, menus and option groups once into code indexes. It then
 * saves categories, option groups with their merged items, menus and menu–option links in that
 * order, because each later step turns codes into ids recorded by the earlier steps. The mapping
 * helpers turn raw text cells into record fields, and blank or unreadable numbers fall back to
 * defaults instead of failing; kitchen routes are synced last from the saved categories and menus.
 */
#include "catalog/menu_catalog_import_service.h"

#include "catalog/menu_catalog_csv_parser.h"
#include "catalog/menu_catalog_import_validator.h"
#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/discount_types.h"
#include "printing/printer_profile_repository.h"

#include <QHash>

namespace {

using namespace MenuCatalogImportTypes;

// Any cell that TryParseInt rejects (blank, non-digits, beyond 32 bits) gives `fallback`: "12"
// gives 12, while "1.5" and "" give `fallback`.
int IntOr(const QString& cell, int fallback) {
  int value = 0;
  return TryParseInt(cell, value) ? value : fallback;
}

// A blank or unreadable money cell becomes 0 instead of failing. With digits 2, "12.50" gives 1250
// and "abc" gives 0.
std::int64_t MoneyOr0(const QString& cell, int digits) {
  std::int64_t amount = 0;
  return TryParseMoneyText(cell, digits, amount) ? amount : 0;
}

// A blank cell counts as active. Any non-blank text other than a true word ("true", "1", "yes")
// makes the row inactive, so "x" turns it off just as "no" does.
bool ActiveFlag(const QString& cell) { return AppText::IsBlank(cell) || IsTrueWord(cell); }

// Rows of the store by code: an exact match first, else one that differs only in
// letter case; among menus the visible one stands for its code.
template <typename Record>
class TCodeIndex {
 public:
  // Blank codes are never indexed, so they never match. Each record goes into both maps. A later
  // record under an existing key replaces the earlier one only when it is preferred and the
  // earlier one is not; otherwise the first one stays.
  void Add(const QString& code, const Record& record, bool preferred = true) {
    const QString trimmed = AppText::Trim(code);
    if (trimmed.isEmpty()) return;
    Put(exact_, trimmed, record, preferred);
    Put(folded_, CodeKey(trimmed), record, preferred);
  }
  // An exact trimmed match wins over a case-folded one. If the store holds both "Abc" and "ABC",
  // the lookup "ABC" returns that exact row, and "abc" returns whichever row Put kept under the
  // folded key "ABC". The pointer points into the hash and stays valid only while the index is
  // left unchanged.
  const Record* Find(const QString& code) const {
    const QString trimmed = AppText::Trim(code);
    auto it = exact_.constFind(trimmed);
    if (it != exact_.constEnd()) return &it->first;
    it = folded_.constFind(CodeKey(trimmed));
    return it != folded_.constEnd() ? &it->first : nullptr;
  }

 private:
  using Map = QHash<QString, std::pair<Record, bool>>;
  // Example: a hidden menu "A1" is added first (not preferred) and a visible "a1" next. The folded
  // key "A1" first holds the hidden one, then the visible one replaces it. A second visible row
  // would not replace either.
  static void Put(Map& map, const QString& key, const Record& record, bool preferred) {
    const auto it = map.find(key);
    if (it == map.end() || (preferred && !it->second)) map.insert(key, {record, preferred});
  }
  Map exact_;
  Map folded_;
};

// Only a non-empty cell sets HasDefaultTaxTreatment. Any value other than "exempt" (case ignored),
// including an empty cell, stores taxable, so the flag decides whether the treatment counts at
// all.
void MapCategory(const TMenuCatalogImportCategoryRow& r, TMenuCategoryInfo& c) {
  c.CategoryCode = r.CategoryCode;
  c.Name = r.Name;
  c.KitchenPrinterProfileCode = r.KitchenPrinterProfileCode;
  c.SortOrder = IntOr(r.SortOrder, 0);
  c.IsActive = ActiveFlag(r.IsActive);
  c.HasDefaultTaxTreatment = !r.DefaultTaxTreatment.isEmpty();
  c.DefaultTaxTreatment =
      AppText::SameText(r.DefaultTaxTreatment, QStringLiteral("exempt")) ? TTaxTreatment::ttExempt : TTaxTreatment::ttTaxable;
}

// An empty `categoryId` leaves the menu without a category. Fields the row does not carry keep
// whatever `m` held, which is the stored record when updating.
void MapMenu(const TMenuCatalogImportMenuRow& r, const QString& categoryId, int digits, TMenuCatalogItem& m) {
  m.MenuCode = r.MenuCode;
  m.Name = r.Name;
  m.Description = r.Description;
  m.KitchenPrinterProfileCode = r.KitchenPrinterProfileCode;
  m.AutoDiscountReason = r.AutoDiscountReason;
  m.CategoryId = categoryId;
  m.BasePrice = MoneyOr0(r.BasePrice, digits);
  m.SortOrder = IntOr(r.SortOrder, 0);
  m.AutoDiscountMinQuantity = IntOr(r.AutoDiscountMinQuantity, 0);
  m.IsSoldOut = IsTrueWord(r.IsSoldOut);
  m.IsHidden = IsTrueWord(r.IsHidden);
  m.IsRecommended = IsTrueWord(r.IsRecommended);
  m.HasTaxTreatment = !r.TaxTreatment.isEmpty();
  m.TaxTreatment =
      AppText::SameText(r.TaxTreatment, QStringLiteral("exempt")) ? TTaxTreatment::ttExempt : TTaxTreatment::ttTaxable;
  const QString kind = AppText::LowerAscii(r.AutoDiscountKind);
  // An unknown or blank kind gives none with value 0. A percent value is a whole number. An amount
  // is in minor units: with digits 2, "1.50" gives 150.
  m.AutoDiscountKind = kind == QLatin1String("amount")    ? TDiscountKind::dkAmount
                       : kind == QLatin1String("percent") ? TDiscountKind::dkPercent
                                                          : TDiscountKind::dkNone;
  switch (m.AutoDiscountKind) {
    case TDiscountKind::dkPercent:
      m.AutoDiscountValue = IntOr(r.AutoDiscountValue, 0);
      break;
    case TDiscountKind::dkAmount:
      m.AutoDiscountValue = MoneyOr0(r.AutoDiscountValue, digits);
      break;
    default:
      m.AutoDiscountValue = 0;
  }
}

// Anything but "multiple" (case ignored) is single selection. A blank or unreadable max falls back
// to the parsed min: min "1" and max "" give max 1.
void MapGroup(const TMenuCatalogImportOptionGroupRow& r, TOptionGroupInfo& g) {
  g.GroupCode = r.GroupCode;
  g.Name = r.Name;
  g.SelectionType = AppText::SameText(r.SelectionType, QStringLiteral("multiple")) ? TOptionSelectionType::ostMultiple
                                                                                    : TOptionSelectionType::ostSingle;
  g.MinSelectCount = IntOr(r.MinSelectCount, 0);
  g.MaxSelectCount = IntOr(r.MaxSelectCount, g.MinSelectCount);
  g.AllowDuplicate = IsTrueWord(r.AllowDuplicate);
  g.SortOrder = IntOr(r.SortOrder, 0);
  g.IsActive = ActiveFlag(r.IsActive);
}

// Ids are left empty here; MergeOptionItems copies them in when the row replaces a stored item.
TOptionItemInfo MapItem(const TMenuCatalogImportOptionItemRow& r, int digits) {
  TOptionItemInfo item;
  item.ItemCode = r.ItemCode;
  item.Name = r.Name;
  item.PriceDelta = MoneyOr0(r.PriceDelta, digits);
  item.IsDefault = IsTrueWord(r.IsDefault);
  item.IsHidden = IsTrueWord(r.IsHidden);
  item.SortOrder = IntOr(r.SortOrder, 0);
  return item;
}

// Each Has* flag records whether its cell was non-empty. A present but unreadable min or max
// override is stored as 0 with its flag still set.
void MapLink(const TMenuCatalogImportMenuOptionLinkRow& r, TMenuOptionGroupLinkInfo& link) {
  link.SortOrder = IntOr(r.LinkSortOrder, 0);
  link.HasRequiredOverride = !r.RequiredOverride.isEmpty();
  link.IsRequiredOverride = IsTrueWord(r.RequiredOverride);
  link.HasMinSelectOverride = !r.MinSelectOverride.isEmpty();
  link.MinSelectOverride = IntOr(r.MinSelectOverride, 0);
  link.HasMaxSelectOverride = !r.MaxSelectOverride.isEmpty();
  link.MaxSelectOverride = IntOr(r.MaxSelectOverride, 0);
}

// Stored items first in their order, each replaced by the row of its code; rows
// that match no stored item are appended as new items. Items the package does
// not list stay as they were.
std::vector<TOptionItemInfo> MergeOptionItems(const std::vector<TOptionItemInfo>& stored,
                                              const std::vector<const TMenuCatalogImportOptionItemRow*>& rows,
                                              int digits, int& inserted, int& updated) {
  // `taken` lets each row replace at most one stored item. Example: stored X, Y and rows [y, z]
  // give [X, y', z], where y' keeps Y's ids, with inserted 1 and updated 1. A stored item with a
  // blank code never matches. The counters are added to, not reset, so they add up across groups.
  std::vector<bool> taken(rows.size(), false);
  std::vector<TOptionItemInfo> merged;
  merged.reserve(stored.size() + rows.size());
  for (const TOptionItemInfo& item : stored) {
    const QString key = CodeKey(item.ItemCode);
    std::size_t match = rows.size();
    for (std::size_t i = 0; i < rows.size() && !key.isEmpty(); ++i)
      if (!taken[i] && CodeKey(rows[i]->ItemCode) == key) {
        match = i;
        break;
      }
    if (match == rows.size()) {
      merged.push_back(item);
      continue;
    }
    taken[match] = true;
    TOptionItemInfo fresh = MapItem(*rows[match], digits);
    fresh.OptionItemId = item.OptionItemId;
    fresh.OptionGroupId = item.OptionGroupId;
    merged.push_back(std::move(fresh));
    ++updated;
  }
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!taken[i]) {
      merged.push_back(MapItem(*rows[i], digits));
      ++inserted;
    }
  return merged;
}

}  // namespace

// A null repository is replaced by a default one. route_sync_ is built from routes_, so routes_
// must already be set, which the member order here ensures.
TMenuCatalogImportService::TMenuCatalogImportService(IMenuCatalogRepositoryPtr catalog,
                                                     IPrinterRouteRuleRepositoryPtr routes)
    : catalog_(catalog ? std::move(catalog) : std::make_shared<TMenuCatalogRepository>()),
      routes_(routes ? std::move(routes) : std::make_shared<TPrinterRouteRuleRepository>()),
      route_sync_(std::make_unique<TPrinterRouteSyncService>(routes_)) {}

TMenuCatalogImportPackage TMenuCatalogImportService::ParsePackage(const QString& folder) const {
  return TMenuCatalogCsvParser::ReadPackage(folder);
}

// Profiles with blank codes are skipped; disabled profiles stay in the list.
QStringList TMenuCatalogImportService::KnownKitchenPrinterCodes() const {
  QStringList codes;
  for (const TPrinterProfile& p : TPrinterProfileRepository().LoadKitchenProfiles())
    if (!AppText::IsBlank(p.ProfileCode)) codes << p.ProfileCode;
  return codes;
}

// A disabled profile's code is listed only when ResolveIn over the same profile list, given false,
// returns empty for that code.
QStringList TMenuCatalogImportService::DisabledKitchenPrinterCodes() const {
  const QList<TPrinterProfile> profiles = TPrinterProfileRepository().LoadKitchenProfiles();
  QStringList codes;
  for (const TPrinterProfile& p : profiles)
    if (!p.IsEnabled && !AppText::IsBlank(p.ProfileCode) &&
        TPrinterRouteSyncService::ResolveIn(profiles, p.ProfileCode, false).isEmpty())
      codes << p.ProfileCode;
  return codes;
}

TMenuCatalogImportValidationContext TMenuCatalogImportService::BuildValidationContext(
    const QString& storeProfileId) const {
  TMenuCatalogImportValidationContext context;
  context.StoreProfileId = storeProfileId;
  context.CurrencyCode = TStoreContextService::CurrencyCode();
  context.CurrencyMinorUnit = TStoreContextService::CurrencyMinorUnit();
  return context;
}

// A new validator is built on each call, so it sees the printer profiles as they are at that
// moment.
TMenuCatalogImportValidationResult TMenuCatalogImportService::ValidatePackage(const TMenuCatalogImportPackage& package,
                                                                             const QString& storeProfileId) const {
  TMenuCatalogImportValidator validator(KnownKitchenPrinterCodes(), DisabledKitchenPrinterCodes());
  return validator.Validate(package, BuildValidationContext(storeProfileId));
}

// The order matters. A non-main terminal or a package with errors returns at once with Success
// false and the database untouched; only then does a transaction begin.
TMenuCatalogImportCommitResult TMenuCatalogImportService::ImportPackage(const TMenuCatalogImportPackage& package,
                                                                      const QString& storeProfileId) {
  TMenuCatalogImportCommitResult result;
  if (!TStoreContextService::IsMasterTerminal()) {
    result.Message = QStringLiteral("상품정보는 메인포스에서만 가져오기할 수 있습니다.");
    return result;
  }
  const TMenuCatalogImportValidationResult validation = ValidatePackage(package, storeProfileId);
  if (HasErrors(validation.Issues)) {
    result.Message = QStringLiteral("Import validation failed with %1 error(s).").arg(CountErrors(validation.Issues));
    return result;
  }
  TdmDatabase& db = Db();
  // The import is all or nothing only while it owns the transaction: joined to a
  // caller's, a later rollback of that caller would take back a reported success.
  const bool started = db.BeginTransaction();
  if (!started) {
    result.Message = QStringLiteral("The catalog import cannot run inside another open transaction.");
    return result;
  }
  // Any std::exception from Commit rolls back every save made so far. The counters Commit already
  // raised stay in `result`, but Success stays false and Message carries the error.
  try {
    Commit(package, storeProfileId, result);
    db.CommitTransaction(started);
    result.Success = true;
  } catch (const std::exception& e) {
    db.RollbackTransaction(started);
    result.Message = ExceptionMessage(e);
  }
  return result;
}

void TMenuCatalogImportService::Commit(const TMenuCatalogImportPackage& package, const QString& storeProfileId,
                                       TMenuCatalogImportCommitResult& result) {
  // Money cells are read with the manifest's minor unit, not the store context's.
  const int digits = package.Manifest.CurrencyMinorUnit;

  // The store's catalog is read once and looked up by code, rather than once per row.
  TCodeIndex<TMenuCategoryInfo> storedCategories;
  for (const TMenuCategoryInfo& c : catalog_->ListAllCategories(storeProfileId)) storedCategories.Add(c.CategoryCode, c);
  TCodeIndex<TMenuCatalogItem> storedMenus;
  // Hidden menus are indexed as not preferred, so a visible menu with the same code is the one
  // that gets updated.
  for (const TMenuCatalogItem& m : catalog_->ListAllMenus(storeProfileId)) storedMenus.Add(m.MenuCode, m, !m.IsHidden);
  TCodeIndex<TOptionGroupInfo> storedGroups;
  for (const TOptionGroupInfo& g : catalog_->ListAllOptionGroups(storeProfileId)) storedGroups.Add(g.GroupCode, g);

  // Categories. A new row gets its id here, so it never has to be found again by
  // code (where a twin could answer).
  QHash<QString, QString> categoryIds;
  std::vector<TMenuCategoryInfo> savedCategories;
  savedCategories.reserve(package.Categories.size());
  for (const auto& row : package.Categories) {
    const TMenuCategoryInfo* stored = storedCategories.Find(row.CategoryCode);
    // An update starts from the stored copy, so fields the package lacks keep their stored values.
    // Only a new row gets a fresh id.
    TMenuCategoryInfo category = stored ? *stored : TMenuCategoryInfo{};
    if (!stored) category.CategoryId = TAppId::NewId();
    MapCategory(row, category);
    catalog_->SaveCategory(category, storeProfileId);
    categoryIds.insert(CodeKey(category.CategoryCode), category.CategoryId);
    ++(stored ? result.CategoriesUpdated : result.CategoriesInserted);
    savedCategories.push_back(std::move(category));
  }

  // Option groups with their items.
  QHash<QString, std::vector<const TMenuCatalogImportOptionItemRow*>> itemsByGroup;
  // These pointers point into `package`, which outlives this call, so they stay valid through the
  // merges below.
  for (const auto& row : package.OptionItems) itemsByGroup[CodeKey(row.GroupCode)].push_back(&row);
  QHash<QString, QString> groupIds;
  for (const auto& row : package.OptionGroups) {
    const TOptionGroupInfo* stored = storedGroups.Find(row.GroupCode);
    // Unlike categories and menus, no new id is made here. groupIds records whatever OptionGroupId
    // holds after SaveOptionGroup.
    TOptionGroupInfo group = stored ? *stored : TOptionGroupInfo{};
    MapGroup(row, group);
    group.StoreProfileId = storeProfileId;
    // A group with no item rows gets an empty list from value(), so its stored items pass through
    // unchanged.
    group.Items = MergeOptionItems(group.Items, itemsByGroup.value(CodeKey(row.GroupCode)), digits,
                                   result.OptionItemsInserted, result.OptionItemsUpdated);
    catalog_->SaveOptionGroup(group, storeProfileId);
    groupIds.insert(CodeKey(group.GroupCode), group.OptionGroupId);
    ++(stored ? result.OptionGroupsUpdated : result.OptionGroupsInserted);
  }

  // Menus.
  QHash<QString, QString> menuIds;
  std::vector<TMenuCatalogItem> savedMenus;
  savedMenus.reserve(package.Menus.size());
  for (const auto& row : package.Menus) {
    const TMenuCatalogItem* stored = storedMenus.Find(row.MenuCode);
    TMenuCatalogItem menu = stored ? *stored : TMenuCatalogItem{};
    if (!stored) menu.MenuId = TAppId::NewId();
    // A blank category_code is a menu without a category.
    QString categoryId;
    // A non-blank category code must name a category row of this package, not just one already in
    // the store. A menu naming a stored category that is absent from categories.csv throws, and
    // the whole import rolls back.
    if (!row.CategoryCode.isEmpty()) {
      const auto category = categoryIds.constFind(CodeKey(row.CategoryCode));
      if (category == categoryIds.constEnd())
        throw AppError(QStringLiteral("Unknown category_code during commit: ") + row.CategoryCode);
      categoryId = category.value();
    }
    MapMenu(row, categoryId, digits, menu);
    catalog_->SaveMenu(menu, storeProfileId);
    menuIds.insert(CodeKey(menu.MenuCode), menu.MenuId);
    ++(stored ? result.MenusUpdated : result.MenusInserted);
    savedMenus.push_back(std::move(menu));
  }

  // Links. Links of a menu that the package does not list stay.
  for (const auto& row : package.MenuOptionLinks) {
    // Links resolve only through menus and groups saved from this package; a code known only to
    // the store throws, and everything rolls back.
    const auto menuId = menuIds.constFind(CodeKey(row.MenuCode));
    if (menuId == menuIds.constEnd())
      throw AppError(QStringLiteral("Unknown menu_code during link commit: ") + row.MenuCode);
    const auto groupId = groupIds.constFind(CodeKey(row.GroupCode));
    if (groupId == groupIds.constEnd())
      throw AppError(QStringLiteral("Unknown group_code during link commit: ") + row.GroupCode);
    TMenuOptionGroupLinkInfo link;
    // An existing link is updated in place, so its other fields survive. A missing one is started
    // fresh with both ids set.
    const bool found = catalog_->FindMenuOptionGroupLink(menuId.value(), groupId.value(), link);
    if (!found) {
      link = TMenuOptionGroupLinkInfo{};
      link.MenuId = menuId.value();
      link.OptionGroupId = groupId.value();
    }
    MapLink(row, link);
    catalog_->SaveMenuOptionGroupLink(link);
    ++(found ? result.LinksUpdated : result.LinksInserted);
  }

  // Routes are synced only from the categories and menus this package saved.
  result.KitchenRoutesWritten = route_sync_->SyncRoutes(savedCategories, savedMenus);
}
