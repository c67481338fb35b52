/*
 * Validates a parsed menu catalog import package one table at a time and collects every problem as
 * an issue instead of stopping at the first. Validate first resets the collected issues and the
 * money minor unit, then compares the manifest's store and currency with the context. It then
 * checks categories, option groups, option items, menus and menu/option links in that order. The
 * category, option group and menu checks each return the set of code keys they saw, and later
 * tables check their references against those sets. Every finding passes through Error or AddIssue
 * into issues_, and Validate copies that list into the result.
 */
#include "catalog/menu_catalog_import_validator.h"

#include "core/app_text.h"

#include <QHash>

namespace {

using namespace MenuCatalogImportTypes;

using Text = TMenuCatalogImportText;

// Column names, codes and values stay as written in every language: they are
// what the owner looks for in the file.
constexpr Text kRequired{"%s 값이 필요합니다", "%s is required"};
constexpr Text kInvalidCode{"%s 형식이 올바르지 않습니다", "invalid %s format"};
// Takes two arguments: the column name, then the cell as written. The message therefore shows the
// owner's spelling, not the case-folded key.
constexpr Text kDuplicateCode{"%s '%s'이(가) 중복됩니다", "duplicate %s '%s'"};
constexpr Text kNameTooLong{"name은 80자 이하여야 합니다", "name must be 80 characters or fewer"};
constexpr Text kDescriptionTooLong{"description은 500자 이하여야 합니다",
                                   "description must be 500 characters or fewer"};
constexpr Text kSortOrderInteger{"sort_order는 정수여야 합니다", "sort_order must be an integer"};
constexpr Text kSortOrderNonNegative{"sort_order는 0 이상이어야 합니다", "sort_order must be >= 0"};
constexpr Text kIsActiveBool{"is_active는 true 또는 false여야 합니다", "is_active must be true or false"};
constexpr Text kInteger{"정수여야 합니다", "must be an integer"};
constexpr Text kNonNegative{"0 이상이어야 합니다", "must be >= 0"};
constexpr Text kBool{"true 또는 false여야 합니다", "must be true or false"};
constexpr Text kTaxTreatment{"taxable, exempt 또는 빈칸이어야 합니다", "must be taxable, exempt, or blank"};
constexpr Text kUnknownPrinter{"등록되지 않은 주방 프린터 '%s'", "unknown kitchen printer '%s'"};
constexpr Text kDisabledPrinter{"주방 프린터 '%s'은(는) 사용 중지 상태입니다",
                                "kitchen printer '%s' is disabled"};
constexpr Text kSelectionType{"single 또는 multiple이어야 합니다", "must be single or multiple"};
constexpr Text kMinSelectRange{"0에서 99 사이여야 합니다", "must be between 0 and 99"};
constexpr Text kMaxBelowMin{"min_select_count 이상이어야 합니다", "must be >= min_select_count"};
constexpr Text kUnknownGroup{"없는 옵션 그룹 '%s'", "unknown option group '%s'"};
constexpr Text kDuplicateItem{"item_code '%s'이(가) 그룹 '%s'에서 중복됩니다",
                              "duplicate item_code '%s' for group '%s'"};
constexpr Text kMoney{"금액 형식이 올바르지 않습니다", "invalid money value"};
constexpr Text kSingleDefault{"단일 선택 그룹 '%s'에는 기본 항목을 하나만 둘 수 있습니다",
                              "single-select group '%s' allows only one default item"};
constexpr Text kUnknownCategory{"없는 카테고리 '%s'", "unknown category '%s'"};
constexpr Text kPercentInteger{"퍼센트 할인은 정수여야 합니다", "percent discount must be an integer"};
constexpr Text kPercentRange{"퍼센트 할인은 0에서 100 사이여야 합니다",
                             "percent discount must be between 0 and 100"};
constexpr Text kDiscountKind{"none, amount 또는 percent여야 합니다", "must be none, amount, or percent"};
constexpr Text kUnknownMenu{"없는 메뉴 '%s'", "unknown menu '%s'"};
constexpr Text kDuplicateLink{"메뉴/그룹 연결 '%s' + '%s'이(가) 중복됩니다",
                              "duplicate menu/group link '%s' + '%s'"};
constexpr Text kBoolOrBlank{"true, false 또는 빈칸이어야 합니다", "must be true, false, or blank"};
constexpr Text kIntegerOrBlank{"정수 또는 빈칸이어야 합니다", "must be an integer or blank"};
// Takes two arguments: the package's minor unit first, then the store's.
constexpr Text kMinorUnitDiffers{"currency_minor_unit %s이(가) 매장의 %s과(와) 달라 가격이 잘못된 단위로 읽힙니다",
                                 "currency_minor_unit %s differs from the store's %s; prices would be read at the "
                                 "wrong scale"};

// Only ASCII letters are lowercased, so Taxable or EXEMPT pass. A blank cell is accepted.
bool IsTaxTreatment(const QString& cell) {
  const QString s = AppText::LowerAscii(cell);
  return s.isEmpty() || s == QLatin1String("taxable") || s == QLatin1String("exempt");
}

}  // namespace

// Blank codes are dropped from both lists. Each disabled code also goes into the known set, so
// CheckKitchenPrinterCode reports it as disabled (a warning) rather than unknown. Both sets hold
// CodeKey keys, so later lookups ignore case.
TMenuCatalogImportValidator::TMenuCatalogImportValidator(const QStringList& knownKitchenPrinterCodes,
                                                         const QStringList& disabledKitchenPrinterCodes) {
  for (const QString& code : knownKitchenPrinterCodes)
    if (!AppText::IsBlank(code)) known_kitchen_printer_codes_.insert(CodeKey(code));
  for (const QString& code : disabledKitchenPrinterCodes)
    if (!AppText::IsBlank(code)) {
      known_kitchen_printer_codes_.insert(CodeKey(code));
      disabled_kitchen_printer_codes_.insert(CodeKey(code));
    }
}

void TMenuCatalogImportValidator::AddIssue(std::uint8_t severity, const TMenuCatalogCsvRowRef& ref,
                                           const QString& column, const TMenuCatalogImportText& message,
                                           const QStringList& args) {
  issues_.push_back(MakeIssue(severity, ref, column, message, args));
}

// Always uses severity 0. The disabled-printer warning calls AddIssue with severity 1 directly.
void TMenuCatalogImportValidator::Error(const TMenuCatalogCsvRowRef& ref, const QString& column,
                                        const TMenuCatalogImportText& text, const QStringList& args) {
  AddIssue(0, ref, column, text, args);
}

// A blank cell reports only "required" and is not added to seen, so two blank codes are never
// duplicates. A badly formatted code still enters seen, so repeating it gives both format and
// duplicate errors. Every repeat after the first is flagged: codes A, a, A give two duplicate
// errors.
void TMenuCatalogImportValidator::CheckCode(const TMenuCatalogCsvRowRef& ref, const char* column,
                                            const QString& cell, QSet<QString>& seen) {
  const QString name = QString::fromLatin1(column);
  if (cell.isEmpty()) {
    Error(ref, name, kRequired, {name});
    return;
  }
  if (!IsValidCode(cell)) Error(ref, name, kInvalidCode, {name});
  const QString key = CodeKey(cell);
  if (seen.contains(key)) Error(ref, name, kDuplicateCode, {name, cell});
  seen.insert(key);
}

// A blank cell passes with value 0, so callers' range checks treat blank as 0. On a parse failure,
// value is forced back to 0 whatever TryParseInt left in it. The false result tells callers to
// skip their range check, so one bad cell yields one error.
bool TMenuCatalogImportValidator::CheckInteger(const TMenuCatalogCsvRowRef& ref, const char* column,
                                               const QString& cell, const TMenuCatalogImportText& message, int& value) {
  value = 0;
  if (cell.isEmpty()) return true;
  if (TryParseInt(cell, value)) return true;
  value = 0;
  Error(ref, QString::fromLatin1(column), message);
  return false;
}

// The parsed value is discarded; only whether the cell parses matters, and a blank cell passes.
void TMenuCatalogImportValidator::CheckBool(const TMenuCatalogCsvRowRef& ref, const char* column, const QString& cell,
                                            const TMenuCatalogImportText& message) {
  bool value = false;
  if (!cell.isEmpty() && !TryParseBool(cell, value)) Error(ref, QString::fromLatin1(column), message);
}

// Parses at money_minor_unit_, which Validate sets from the manifest before any table is checked.
// A call made outside Validate uses whatever unit was set last. A negative amount gets the generic
// non-negative message.
void TMenuCatalogImportValidator::CheckMoney(const TMenuCatalogCsvRowRef& ref, const char* column,
                                             const QString& cell, bool required) {
  const QString name = QString::fromLatin1(column);
  if (cell.isEmpty()) {
    if (required) Error(ref, name, kRequired, {name});
    return;
  }
  std::int64_t amount = 0;
  if (!TryParseMoneyText(cell, money_minor_unit_, amount))
    Error(ref, name, kMoney);
  else if (amount < 0)
    Error(ref, name, kNonNegative);
}

void TMenuCatalogImportValidator::CheckSortOrder(const TMenuCatalogCsvRowRef& ref, const QString& cell,
                                                 bool namesColumn) {
  int value = 0;
  // The negative check runs only when the cell parsed, so a bad cell gets only the integer error.
  if (CheckInteger(ref, "sort_order", cell, namesColumn ? kSortOrderInteger : kInteger, value) && value < 0)
    Error(ref, QStringLiteral("sort_order"), namesColumn ? kSortOrderNonNegative : kNonNegative);
}

// Only categories and menus pass limited as true; option groups and items get just the required
// check.
void TMenuCatalogImportValidator::CheckName(const TMenuCatalogCsvRowRef& ref, const QString& cell, bool limited) {
  if (cell.isEmpty())
    Error(ref, QStringLiteral("name"), kRequired, {QStringLiteral("name")});
  else if (limited && AppText::CharacterCount(cell) > kMaxNameLength)
    Error(ref, QStringLiteral("name"), kNameTooLong);
}

void TMenuCatalogImportValidator::CheckKitchenPrinterCode(const TMenuCatalogCsvRowRef& ref, const QString& column,
                                                          const QString& cell) {
  // With no known printer codes at all, every code passes unchecked. Otherwise an unknown code is
  // an error and a disabled one only a warning.
  if (cell.isEmpty() || known_kitchen_printer_codes_.isEmpty()) return;
  const QString key = CodeKey(cell);
  if (!known_kitchen_printer_codes_.contains(key))
    Error(ref, column, kUnknownPrinter, {cell});
  else if (disabled_kitchen_printer_codes_.contains(key))
    // The route is kept for when the printer is switched on again; until then
    // the kitchen ticket goes where an unrouted one would.
    AddIssue(1, ref, column, kDisabledPrinter, {cell});
}

// Returns the category code keys, including badly formatted ones but never blank ones;
// ValidateMenus checks category references against them.
QSet<QString> TMenuCatalogImportValidator::ValidateCategories(const TMenuCatalogImportPackage& package) {
  QSet<QString> seen;
  for (const auto& r : package.Categories) {
    CheckCode(r.RowRef, "category_code", r.CategoryCode, seen);
    CheckName(r.RowRef, r.Name, true);
    CheckSortOrder(r.RowRef, r.SortOrder, true);
    CheckBool(r.RowRef, "is_active", r.IsActive, kIsActiveBool);
    if (!IsTaxTreatment(r.DefaultTaxTreatment)) Error(r.RowRef, QStringLiteral("default_tax_treatment"), kTaxTreatment);
    CheckKitchenPrinterCode(r.RowRef, QStringLiteral("kitchen_printer_profile_code"), r.KitchenPrinterProfileCode);
  }
  return seen;
}

QSet<QString> TMenuCatalogImportValidator::ValidateOptionGroups(const TMenuCatalogImportPackage& package) {
  QSet<QString> seen;
  for (const auto& r : package.OptionGroups) {
    CheckCode(r.RowRef, "group_code", r.GroupCode, seen);
    CheckName(r.RowRef, r.Name, false);
    // Lowercased, so Single or MULTIPLE are accepted.
    const QString type = AppText::LowerAscii(r.SelectionType);
    if (type != QLatin1String("single") && type != QLatin1String("multiple"))
      Error(r.RowRef, QStringLiteral("selection_type"), kSelectionType);
    int minSelect = 0;
    int maxSelect = 0;
    if (CheckInteger(r.RowRef, "min_select_count", r.MinSelectCount, kInteger, minSelect) &&
        (minSelect < 0 || minSelect > kMaxMinSelectCount))
      Error(r.RowRef, QStringLiteral("min_select_count"), kMinSelectRange);
    // Compared against minSelect even when min was out of range. When min was blank or unparsable,
    // minSelect is 0. For example, min 3 and max 2 flag max_select_count, and a blank max with min
    // 1 fails the same way.
    if (CheckInteger(r.RowRef, "max_select_count", r.MaxSelectCount, kInteger, maxSelect) && maxSelect < minSelect)
      Error(r.RowRef, QStringLiteral("max_select_count"), kMaxBelowMin);
    CheckBool(r.RowRef, "allow_duplicate", r.AllowDuplicate, kBool);
    CheckSortOrder(r.RowRef, r.SortOrder, false);
    CheckBool(r.RowRef, "is_active", r.IsActive, kBool);
  }
  return seen;
}

void TMenuCatalogImportValidator::ValidateOptionItems(const TMenuCatalogImportPackage& package,
                                                      const QSet<QString>& groupCodes) {
  QSet<QString> seenPairs;
  QHash<QString, int> defaults;          // group key -> default items
  QHash<QString, QString> groupDisplay;  // group key -> the code as first written
  for (const auto& r : package.OptionItems) {
    // Computed even for a blank group code, but used only when the code is not blank.
    const QString groupKey = CodeKey(r.GroupCode);
    if (r.GroupCode.isEmpty())
      Error(r.RowRef, QStringLiteral("group_code"), kRequired, {QStringLiteral("group_code")});
    else if (!groupCodes.contains(groupKey))
      Error(r.RowRef, QStringLiteral("group_code"), kUnknownGroup, {r.GroupCode});
    if (r.ItemCode.isEmpty()) {
      Error(r.RowRef, QStringLiteral("item_code"), kRequired, {QStringLiteral("item_code")});
    } else {
      if (!IsValidCode(r.ItemCode))
        Error(r.RowRef, QStringLiteral("item_code"), kInvalidCode, {QStringLiteral("item_code")});
      if (!r.GroupCode.isEmpty()) {
        // Joined with a newline so that group AB with item C and group A with item BC give
        // different pairs.
        const QString pair = groupKey + QLatin1Char('\n') + CodeKey(r.ItemCode);
        if (seenPairs.contains(pair))
          Error(r.RowRef, QStringLiteral("item_code"), kDuplicateItem, {r.ItemCode, r.GroupCode});
        seenPairs.insert(pair);
      }
    }
    CheckName(r.RowRef, r.Name, false);
    CheckMoney(r.RowRef, "price_delta", r.PriceDelta, false);
    CheckSortOrder(r.RowRef, r.SortOrder, false);
    CheckBool(r.RowRef, "is_default", r.IsDefault, kBool);
    CheckBool(r.RowRef, "is_hidden", r.IsHidden, kBool);
    // Defaults are counted for any non-blank group code, including codes that match no option
    // group.
    if (IsTrueWord(r.IsDefault) && !r.GroupCode.isEmpty()) {
      ++defaults[groupKey];
      if (!groupDisplay.contains(groupKey)) groupDisplay.insert(groupKey, r.GroupCode);
    }
  }
  QHash<QString, QString> selectionTypes;  // the last row of a code decides
  for (const auto& g : package.OptionGroups)
    selectionTypes.insert(CodeKey(g.GroupCode), AppText::LowerAscii(g.SelectionType));
  for (const auto& r : package.OptionItems) {  // file order, each group once
    const QString key = CodeKey(r.GroupCode);
    const auto it = defaults.find(key);
    if (it == defaults.end()) continue;
    // For example, group SIZE with selection_type Single and two default items gives one error
    // naming SIZE as first written. Groups missing from the option groups table get an empty type
    // here and are never flagged.
    if (it.value() >= 2 && selectionTypes.value(key) == QLatin1String("single"))
      Error(MakeRowRef(kOptionItemsFile, 0), QStringLiteral("is_default"), kSingleDefault, {groupDisplay.value(key)});
    // Erasing the entry makes later rows of the same group miss the lookup, so each group is
    // reported at most once.
    defaults.erase(it);
  }
}

QSet<QString> TMenuCatalogImportValidator::ValidateMenus(const TMenuCatalogImportPackage& package,
                                                         const QSet<QString>& categoryCodes) {
  QSet<QString> seen;
  for (const auto& r : package.Menus) {
    const TMenuCatalogCsvRowRef& ref = r.RowRef;
    CheckCode(ref, "menu_code", r.MenuCode, seen);
    CheckName(ref, r.Name, true);
    // A blank category is a menu without one, as the catalog keeps a menu whose
    // category was deleted and the export writes it; a code must name a category.
    if (!r.CategoryCode.isEmpty() && !categoryCodes.contains(CodeKey(r.CategoryCode)))
      Error(ref, QStringLiteral("category_code"), kUnknownCategory, {r.CategoryCode});
    // base_price is required, unlike price_delta and discount amounts.
    CheckMoney(ref, "base_price", r.BasePrice, true);
    // A blank description is allowed; only its length is checked.
    if (AppText::CharacterCount(r.Description) > kMaxDescriptionLength)
      Error(ref, QStringLiteral("description"), kDescriptionTooLong);
    CheckSortOrder(ref, r.SortOrder, false);
    CheckBool(ref, "is_sold_out", r.IsSoldOut, kBool);
    CheckBool(ref, "is_hidden", r.IsHidden, kBool);
    CheckBool(ref, "is_recommended", r.IsRecommended, kBool);
    if (!IsTaxTreatment(r.TaxTreatment)) Error(ref, QStringLiteral("tax_treatment"), kTaxTreatment);
    // Only ASCII letters are lowercased. A blank kind is accepted and, like none, leaves
    // auto_discount_value unchecked.
    const QString kind = AppText::LowerAscii(r.AutoDiscountKind);
    if (!kind.isEmpty() && kind != QLatin1String("none") && kind != QLatin1String("amount") &&
        kind != QLatin1String("percent"))
      Error(ref, QStringLiteral("auto_discount_kind"), kDiscountKind);
    if (kind == QLatin1String("percent")) {
      int percent = 0;
      // A blank value passes as 0. A parsed value must lie between 0 and 100 inclusive.
      if (CheckInteger(ref, "auto_discount_value", r.AutoDiscountValue, kPercentInteger, percent) &&
          (percent < 0 || percent > 100))
        Error(ref, QStringLiteral("auto_discount_value"), kPercentRange);
    } else if (kind == QLatin1String("amount")) {
      // Read at the package's minor unit, like the prices. A blank value is allowed.
      CheckMoney(ref, "auto_discount_value", r.AutoDiscountValue, false);
    }
    int minQuantity = 0;
    if (CheckInteger(ref, "auto_discount_min_quantity", r.AutoDiscountMinQuantity, kInteger, minQuantity) &&
        minQuantity < 0)
      Error(ref, QStringLiteral("auto_discount_min_quantity"), kNonNegative);
    CheckKitchenPrinterCode(ref, QStringLiteral("kitchen_printer_profile_code"), r.KitchenPrinterProfileCode);
  }
  return seen;
}

void TMenuCatalogImportValidator::ValidateMenuOptionLinks(const TMenuCatalogImportPackage& package,
                                                          const QSet<QString>& menuCodes,
                                                          const QSet<QString>& groupCodes) {
  QSet<QString> seenPairs;
  for (const auto& r : package.MenuOptionLinks) {
    const TMenuCatalogCsvRowRef& ref = r.RowRef;
    if (r.MenuCode.isEmpty())
      Error(ref, QStringLiteral("menu_code"), kRequired, {QStringLiteral("menu_code")});
    else if (!menuCodes.contains(CodeKey(r.MenuCode)))
      Error(ref, QStringLiteral("menu_code"), kUnknownMenu, {r.MenuCode});
    if (r.GroupCode.isEmpty()) {
      Error(ref, QStringLiteral("group_code"), kRequired, {QStringLiteral("group_code")});
    } else {
      if (!groupCodes.contains(CodeKey(r.GroupCode)))
        Error(ref, QStringLiteral("group_code"), kUnknownGroup, {r.GroupCode});
      // Duplicate pairs are checked only when both codes are present. Unknown codes still enter
      // seenPairs, so a repeated unknown link is also reported as a duplicate.
      if (!r.MenuCode.isEmpty()) {
        const QString pair = CodeKey(r.MenuCode) + QLatin1Char('\n') + CodeKey(r.GroupCode);
        if (seenPairs.contains(pair))
          Error(ref, QStringLiteral("group_code"), kDuplicateLink, {r.MenuCode, r.GroupCode});
        seenPairs.insert(pair);
      }
    }
    // value is shared by the three checks below; CheckInteger resets it to 0 on every call, so no
    // earlier result carries over.
    int value = 0;
    if (CheckInteger(ref, "link_sort_order", r.LinkSortOrder, kInteger, value) && value < 0)
      Error(ref, QStringLiteral("link_sort_order"), kNonNegative);
    // A blank cell is accepted by CheckBool itself; the message only names blank as allowed.
    CheckBool(ref, "required_override", r.RequiredOverride, kBoolOrBlank);
    if (CheckInteger(ref, "min_select_override", r.MinSelectOverride, kIntegerOrBlank, value) && value < 0)
      Error(ref, QStringLiteral("min_select_override"), kNonNegative);
    if (CheckInteger(ref, "max_select_override", r.MaxSelectOverride, kIntegerOrBlank, value) && value < 0)
      Error(ref, QStringLiteral("max_select_override"), kNonNegative);
  }
}

TMenuCatalogImportValidationResult TMenuCatalogImportValidator::Validate(
    const TMenuCatalogImportPackage& package, const TMenuCatalogImportValidationContext& context) {
  // Clearing here lets one validator check several packages without old issues leaking in.
  issues_.clear();
  // Must come before the table checks, since CheckMoney parses every price at this unit.
  money_minor_unit_ = package.Manifest.CurrencyMinorUnit;
  TMenuCatalogImportValidationResult result;
  const QString storeId = AppText::Trim(context.StoreProfileId);
  const QString packageStoreId = AppText::Trim(package.Manifest.StoreProfileId);
  // Set only when both ids are non-blank and differ ignoring ASCII case. It is a flag for the
  // caller, not an issue.
  result.StoreMismatch = !storeId.isEmpty() && !packageStoreId.isEmpty() && !AppText::SameText(storeId, packageStoreId);
  const QString currency = AppText::Trim(context.CurrencyCode);
  const QString packageCurrency = AppText::Trim(package.Manifest.CurrencyCode);
  const bool codeDiffers = !currency.isEmpty() && !packageCurrency.isEmpty() && !AppText::SameText(currency, packageCurrency);
  // A negative context unit skips this comparison. Otherwise, a package unit of 0 against a store
  // unit of 2 differs.
  const bool unitDiffers =
      context.CurrencyMinorUnit >= 0 && context.CurrencyMinorUnit != package.Manifest.CurrencyMinorUnit;
  // A differing currency code alone only sets this flag; only a differing unit also adds an error.
  result.CurrencyMismatch = codeDiffers || unitDiffers;
  // Every price would be read 10^n times off: no confirmation can make that right.
  if (unitDiffers)
    Error(MakeRowRef(kManifestFile, 2), QStringLiteral("currency_minor_unit"), kMinorUnitDiffers,
          {QString::number(package.Manifest.CurrencyMinorUnit), QString::number(context.CurrencyMinorUnit)});

  // Categories and option groups come first because option items, menus and links check their
  // references against the code sets returned here.
  const QSet<QString> categoryCodes = ValidateCategories(package);
  const QSet<QString> groupCodes = ValidateOptionGroups(package);
  ValidateOptionItems(package, groupCodes);
  const QSet<QString> menuCodes = ValidateMenus(package, categoryCodes);
  ValidateMenuOptionLinks(package, menuCodes, groupCodes);
  result.Issues = issues_;
  return result;
}
