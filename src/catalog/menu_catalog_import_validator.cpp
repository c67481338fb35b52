#include "catalog/menu_catalog_import_validator.h"

#include "core/app_text.h"

#include <QHash>

namespace {

using namespace MenuCatalogImportTypes;

QString Quoted(const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

bool IsTaxTreatment(const QString& cell) {
  const QString s = AppText::LowerAscii(cell);
  return s.isEmpty() || s == QLatin1String("taxable") || s == QLatin1String("exempt");
}

}  // namespace

TMenuCatalogImportValidator::TMenuCatalogImportValidator(const QStringList& knownKitchenPrinterCodes) {
  for (const QString& code : knownKitchenPrinterCodes)
    if (!AppText::IsBlank(code)) known_kitchen_printer_codes_.insert(CodeKey(code));
}

void TMenuCatalogImportValidator::AddIssue(std::uint8_t severity, const TMenuCatalogCsvRowRef& ref,
                                           const QString& column, const QString& message) {
  issues_.push_back({severity, ref.FileName, ref.RowNumber, column, message});
}

void TMenuCatalogImportValidator::CheckCode(const TMenuCatalogCsvRowRef& ref, const char* column,
                                            const QString& cell, QSet<QString>& seen) {
  const QString name = QString::fromLatin1(column);
  if (cell.isEmpty()) {
    AddIssue(0, ref, name, name + QStringLiteral(" is required"));
    return;
  }
  if (!IsValidCode(cell)) AddIssue(0, ref, name, QStringLiteral("invalid ") + name + QStringLiteral(" format"));
  const QString key = CodeKey(cell);
  if (seen.contains(key))
    AddIssue(0, ref, name, QStringLiteral("duplicate ") + name + QLatin1Char(' ') + Quoted(cell));
  seen.insert(key);
}

bool TMenuCatalogImportValidator::CheckInteger(const TMenuCatalogCsvRowRef& ref, const char* column,
                                               const QString& cell, const QString& message, int& value) {
  value = 0;
  if (cell.isEmpty()) return true;
  if (TryParseInt(cell, value)) return true;
  value = 0;
  AddIssue(0, ref, QString::fromLatin1(column), message);
  return false;
}

void TMenuCatalogImportValidator::CheckBool(const TMenuCatalogCsvRowRef& ref, const char* column,
                                            const QString& cell, const QString& message) {
  bool value = false;
  if (!cell.isEmpty() && !TryParseBool(cell, value)) AddIssue(0, ref, QString::fromLatin1(column), message);
}

void TMenuCatalogImportValidator::CheckMoney(const TMenuCatalogCsvRowRef& ref, const char* column,
                                             const QString& cell, bool required) {
  const QString name = QString::fromLatin1(column);
  if (cell.isEmpty()) {
    if (required) AddIssue(0, ref, name, name + QStringLiteral(" is required"));
    return;
  }
  std::int64_t amount = 0;
  if (!TryParseMoneyText(cell, money_minor_unit_, amount))
    AddIssue(0, ref, name, QStringLiteral("invalid money value"));
  else if (amount < 0)
    AddIssue(0, ref, name, QStringLiteral("must be >= 0"));
}

void TMenuCatalogImportValidator::CheckSortOrder(const TMenuCatalogCsvRowRef& ref, const QString& cell,
                                                 const QString& prefix) {
  int value = 0;
  if (CheckInteger(ref, "sort_order", cell, prefix + QStringLiteral("must be an integer"), value) && value < 0)
    AddIssue(0, ref, QStringLiteral("sort_order"), prefix + QStringLiteral("must be >= 0"));
}

void TMenuCatalogImportValidator::CheckKitchenPrinterCode(const TMenuCatalogCsvRowRef& ref, const QString& column,
                                                          const QString& cell) {
  if (cell.isEmpty() || known_kitchen_printer_codes_.isEmpty()) return;
  if (!known_kitchen_printer_codes_.contains(CodeKey(cell)))
    AddIssue(0, ref, column, QStringLiteral("unknown kitchen printer ") + Quoted(cell));
}

QSet<QString> TMenuCatalogImportValidator::ValidateCategories(const TMenuCatalogImportPackage& package) {
  QSet<QString> seen;
  for (const auto& r : package.Categories) {
    CheckCode(r.RowRef, "category_code", r.CategoryCode, seen);
    if (r.Name.isEmpty())
      AddIssue(0, r.RowRef, QStringLiteral("name"), QStringLiteral("name is required"));
    else if (r.Name.size() > kMaxNameLength)
      AddIssue(0, r.RowRef, QStringLiteral("name"), QStringLiteral("name must be 80 characters or fewer"));
    CheckSortOrder(r.RowRef, r.SortOrder, QStringLiteral("sort_order "));
    CheckBool(r.RowRef, "is_active", r.IsActive, QStringLiteral("is_active must be true or false"));
    if (!IsTaxTreatment(r.DefaultTaxTreatment))
      AddIssue(0, r.RowRef, QStringLiteral("default_tax_treatment"), QStringLiteral("must be taxable, exempt, or blank"));
    CheckKitchenPrinterCode(r.RowRef, QStringLiteral("kitchen_printer_profile_code"), r.KitchenPrinterProfileCode);
  }
  return seen;
}

QSet<QString> TMenuCatalogImportValidator::ValidateOptionGroups(const TMenuCatalogImportPackage& package) {
  QSet<QString> seen;
  for (const auto& r : package.OptionGroups) {
    CheckCode(r.RowRef, "group_code", r.GroupCode, seen);
    if (r.Name.isEmpty()) AddIssue(0, r.RowRef, QStringLiteral("name"), QStringLiteral("name is required"));
    const QString type = AppText::LowerAscii(r.SelectionType);
    if (type != QLatin1String("single") && type != QLatin1String("multiple"))
      AddIssue(0, r.RowRef, QStringLiteral("selection_type"), QStringLiteral("must be single or multiple"));
    int minSelect = 0;
    int maxSelect = 0;
    if (CheckInteger(r.RowRef, "min_select_count", r.MinSelectCount, QStringLiteral("must be an integer"),
                     minSelect) &&
        (minSelect < 0 || minSelect > kMaxMinSelectCount))
      AddIssue(0, r.RowRef, QStringLiteral("min_select_count"), QStringLiteral("must be between 0 and 99"));
    if (CheckInteger(r.RowRef, "max_select_count", r.MaxSelectCount, QStringLiteral("must be an integer"),
                     maxSelect) &&
        maxSelect < minSelect)
      AddIssue(0, r.RowRef, QStringLiteral("max_select_count"), QStringLiteral("must be >= min_select_count"));
    CheckBool(r.RowRef, "allow_duplicate", r.AllowDuplicate, QStringLiteral("must be true or false"));
    CheckSortOrder(r.RowRef, r.SortOrder, QString());
    CheckBool(r.RowRef, "is_active", r.IsActive, QStringLiteral("must be true or false"));
  }
  return seen;
}

void TMenuCatalogImportValidator::ValidateOptionItems(const TMenuCatalogImportPackage& package,
                                                      const QSet<QString>& groupCodes) {
  QSet<QString> seenPairs;
  QHash<QString, int> defaults;          // group key -> default items
  QHash<QString, QString> groupDisplay;  // group key -> the code as first written
  for (const auto& r : package.OptionItems) {
    const QString groupKey = CodeKey(r.GroupCode);
    if (r.GroupCode.isEmpty())
      AddIssue(0, r.RowRef, QStringLiteral("group_code"), QStringLiteral("group_code is required"));
    else if (!groupCodes.contains(groupKey))
      AddIssue(0, r.RowRef, QStringLiteral("group_code"), QStringLiteral("unknown option group ") + Quoted(r.GroupCode));
    if (r.ItemCode.isEmpty()) {
      AddIssue(0, r.RowRef, QStringLiteral("item_code"), QStringLiteral("item_code is required"));
    } else {
      if (!IsValidCode(r.ItemCode))
        AddIssue(0, r.RowRef, QStringLiteral("item_code"), QStringLiteral("invalid item_code format"));
      if (!r.GroupCode.isEmpty()) {
        const QString pair = groupKey + QLatin1Char('\n') + CodeKey(r.ItemCode);
        if (seenPairs.contains(pair))
          AddIssue(0, r.RowRef, QStringLiteral("item_code"),
                   QStringLiteral("duplicate item_code ") + Quoted(r.ItemCode) + QStringLiteral(" for group ") +
                       Quoted(r.GroupCode));
        seenPairs.insert(pair);
      }
    }
    if (r.Name.isEmpty()) AddIssue(0, r.RowRef, QStringLiteral("name"), QStringLiteral("name is required"));
    CheckMoney(r.RowRef, "price_delta", r.PriceDelta, false);
    CheckSortOrder(r.RowRef, r.SortOrder, QString());
    CheckBool(r.RowRef, "is_default", r.IsDefault, QStringLiteral("must be true or false"));
    CheckBool(r.RowRef, "is_hidden", r.IsHidden, QStringLiteral("must be true or false"));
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
    if (it.value() >= 2 && selectionTypes.value(key) == QLatin1String("single"))
      AddIssue(0, MakeRowRef(kOptionItemsFile, 0), QStringLiteral("is_default"),
               QStringLiteral("single-select group ") + Quoted(groupDisplay.value(key)) +
                   QStringLiteral(" allows only one default item"));
    defaults.erase(it);
  }
}

QSet<QString> TMenuCatalogImportValidator::ValidateMenus(const TMenuCatalogImportPackage& package,
                                                         const QSet<QString>& categoryCodes) {
  QSet<QString> seen;
  for (const auto& r : package.Menus) {
    const TMenuCatalogCsvRowRef& ref = r.RowRef;
    CheckCode(ref, "menu_code", r.MenuCode, seen);
    if (r.Name.isEmpty())
      AddIssue(0, ref, QStringLiteral("name"), QStringLiteral("name is required"));
    else if (r.Name.size() > kMaxNameLength)
      AddIssue(0, ref, QStringLiteral("name"), QStringLiteral("name must be 80 characters or fewer"));
    if (r.CategoryCode.isEmpty())
      AddIssue(0, ref, QStringLiteral("category_code"), QStringLiteral("category_code is required"));
    else if (!categoryCodes.contains(CodeKey(r.CategoryCode)))
      AddIssue(0, ref, QStringLiteral("category_code"), QStringLiteral("unknown category ") + Quoted(r.CategoryCode));
    CheckMoney(ref, "base_price", r.BasePrice, true);
    if (r.Description.size() > kMaxDescriptionLength)
      AddIssue(0, ref, QStringLiteral("description"), QStringLiteral("description must be 500 characters or fewer"));
    CheckSortOrder(ref, r.SortOrder, QString());
    CheckBool(ref, "is_sold_out", r.IsSoldOut, QStringLiteral("must be true or false"));
    CheckBool(ref, "is_hidden", r.IsHidden, QStringLiteral("must be true or false"));
    CheckBool(ref, "is_recommended", r.IsRecommended, QStringLiteral("must be true or false"));
    if (!IsTaxTreatment(r.TaxTreatment))
      AddIssue(0, ref, QStringLiteral("tax_treatment"), QStringLiteral("must be taxable, exempt, or blank"));
    const QString kind = AppText::LowerAscii(r.AutoDiscountKind);
    if (!kind.isEmpty() && kind != QLatin1String("none") && kind != QLatin1String("amount") &&
        kind != QLatin1String("percent"))
      AddIssue(0, ref, QStringLiteral("auto_discount_kind"), QStringLiteral("must be none, amount, or percent"));
    if (kind == QLatin1String("percent")) {
      int percent = 0;
      if (CheckInteger(ref, "auto_discount_value", r.AutoDiscountValue,
                       QStringLiteral("percent discount must be an integer"), percent) &&
          (percent < 0 || percent > 100))
        AddIssue(0, ref, QStringLiteral("auto_discount_value"),
                 QStringLiteral("percent discount must be between 0 and 100"));
    } else if (kind == QLatin1String("amount")) {
      CheckMoney(ref, "auto_discount_value", r.AutoDiscountValue, false);
    }
    int minQuantity = 0;
    if (CheckInteger(ref, "auto_discount_min_quantity", r.AutoDiscountMinQuantity, QStringLiteral("must be an integer"),
                     minQuantity) &&
        minQuantity < 0)
      AddIssue(0, ref, QStringLiteral("auto_discount_min_quantity"), QStringLiteral("must be >= 0"));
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
      AddIssue(0, ref, QStringLiteral("menu_code"), QStringLiteral("menu_code is required"));
    else if (!menuCodes.contains(CodeKey(r.MenuCode)))
      AddIssue(0, ref, QStringLiteral("menu_code"), QStringLiteral("unknown menu ") + Quoted(r.MenuCode));
    if (r.GroupCode.isEmpty()) {
      AddIssue(0, ref, QStringLiteral("group_code"), QStringLiteral("group_code is required"));
    } else {
      if (!groupCodes.contains(CodeKey(r.GroupCode)))
        AddIssue(0, ref, QStringLiteral("group_code"), QStringLiteral("unknown option group ") + Quoted(r.GroupCode));
      if (!r.MenuCode.isEmpty()) {
        const QString pair = CodeKey(r.MenuCode) + QLatin1Char('\n') + CodeKey(r.GroupCode);
        if (seenPairs.contains(pair))
          AddIssue(0, ref, QStringLiteral("group_code"),
                   QStringLiteral("duplicate menu/group link ") + Quoted(r.MenuCode) + QStringLiteral(" + ") +
                       Quoted(r.GroupCode));
        seenPairs.insert(pair);
      }
    }
    int value = 0;
    if (CheckInteger(ref, "link_sort_order", r.LinkSortOrder, QStringLiteral("must be an integer"), value) &&
        value < 0)
      AddIssue(0, ref, QStringLiteral("link_sort_order"), QStringLiteral("must be >= 0"));
    CheckBool(ref, "required_override", r.RequiredOverride, QStringLiteral("must be true, false, or blank"));
    if (CheckInteger(ref, "min_select_override", r.MinSelectOverride, QStringLiteral("must be an integer or blank"),
                     value) &&
        value < 0)
      AddIssue(0, ref, QStringLiteral("min_select_override"), QStringLiteral("must be >= 0"));
    if (CheckInteger(ref, "max_select_override", r.MaxSelectOverride, QStringLiteral("must be an integer or blank"),
                     value) &&
        value < 0)
      AddIssue(0, ref, QStringLiteral("max_select_override"), QStringLiteral("must be >= 0"));
  }
}

TMenuCatalogImportValidationResult TMenuCatalogImportValidator::Validate(
    const TMenuCatalogImportPackage& package, const TMenuCatalogImportValidationContext& context) {
  issues_.clear();
  money_minor_unit_ = package.Manifest.CurrencyMinorUnit;
  TMenuCatalogImportValidationResult result;
  const QString storeId = AppText::Trim(context.StoreProfileId);
  const QString packageStoreId = AppText::Trim(package.Manifest.StoreProfileId);
  result.StoreMismatch = !storeId.isEmpty() && !packageStoreId.isEmpty() && !AppText::SameText(storeId, packageStoreId);
  const QString currency = AppText::Trim(context.CurrencyCode);
  const QString packageCurrency = AppText::Trim(package.Manifest.CurrencyCode);
  const bool codeDiffers = !currency.isEmpty() && !packageCurrency.isEmpty() && !AppText::SameText(currency, packageCurrency);
  const bool unitDiffers =
      context.CurrencyMinorUnit >= 0 && context.CurrencyMinorUnit != package.Manifest.CurrencyMinorUnit;
  result.CurrencyMismatch = codeDiffers || unitDiffers;
  // Every price would be read 10^n times off: no confirmation can make that right.
  if (unitDiffers)
    AddIssue(0, MakeRowRef(kManifestFile, 2), QStringLiteral("currency_minor_unit"),
             QStringLiteral("currency_minor_unit %1 differs from the store's %2; prices would be read at the wrong "
                            "scale")
                 .arg(package.Manifest.CurrencyMinorUnit)
                 .arg(context.CurrencyMinorUnit));

  const QSet<QString> categoryCodes = ValidateCategories(package);
  const QSet<QString> groupCodes = ValidateOptionGroups(package);
  ValidateOptionItems(package, groupCodes);
  const QSet<QString> menuCodes = ValidateMenus(package, categoryCodes);
  ValidateMenuOptionLinks(package, menuCodes, groupCodes);
  result.Issues = issues_;
  return result;
}
