/*
 * Builds a menu catalog package from the store's stored catalog, writes it out, and names export
 * folders. BuildPackage gathers the manifest context and kitchen printer profiles, then the
 * categories, menus and option groups from the repository. It gives every record a unique code and
 * saves the records whose code changed in one transaction. It then converts the records into text
 * rows, with menu-option links taken from a single SQL read. Exporting can therefore write to the
 * database before any file is written. A template export holds only the manifest and the kitchen
 * printers.
 */
#include "catalog/menu_catalog_export_service.h"

#include "catalog/menu_catalog_csv_writer.h"
#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/discount_types.h"
#include "domain/tax_types.h"
#include "printing/printer_profile_repository.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <utility>

namespace {

using namespace MenuCatalogImportTypes;

// These prefixes are used only when a record has no stored code and its code is built from its
// name.
const QString kCategoryPrefix = QStringLiteral("CAT");
const QString kMenuPrefix = QStringLiteral("MENU");
const QString kGroupPrefix = QStringLiteral("GRP");
const QString kItemPrefix = QStringLiteral("OPT");

// A category or menu without its own treatment exports an empty cell rather than a default value.
QString TreatmentText(bool has, TTaxTreatment treatment) {
  return has ? TaxTypes::TaxTreatmentToStr(treatment) : QString();
}

// The override fields hold empty text for SQL NULL, so the file can tell "no override" apart from
// an explicit value.
struct TLinkRow {
  QString MenuId;
  QString OptionGroupId;
  int SortOrder = 0;
  QString Required;
  QString MinSelect;
  QString MaxSelect;
};

// Returns empty text for NULL and the decimal number otherwise.
QString OptionalNumber(const Statement& q, const char* column) {
  return q.IsNull(column) ? QString() : QString::number(q.Int64(column));
}

// Every link of the store's menus in one read, per menu in link order (the
// order the menu's own link list has).
QHash<QString, std::vector<TLinkRow>> LoadLinks(const QString& storeProfileId) {
  // Links to deleted groups are left out. Ties in the link sort order fall back to the group's own
  // sort order and then its name, so the order is stable between exports.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT mog.menu_id, mog.option_group_id, mog.sort_order, mog.is_required_override, mog.min_select_override, "
      "mog.max_select_override FROM menu_option_groups mog JOIN menus m ON m.menu_id = mog.menu_id "
      "JOIN option_groups og ON og.option_group_id = mog.option_group_id "
      "WHERE m.store_profile_id = :store_profile_id AND og.is_deleted = 0 "
      "ORDER BY mog.menu_id, mog.sort_order, og.sort_order, og.name"));
  q.Bind("store_profile_id", storeProfileId);
  QHash<QString, std::vector<TLinkRow>> links;
  while (q.Step()) {
    TLinkRow row;
    row.MenuId = q.Text("menu_id");
    row.OptionGroupId = q.Text("option_group_id");
    row.SortOrder = q.Int("sort_order");
    // Exported as "true" or "false", or empty when the override is NULL.
    row.Required = q.IsNull("is_required_override")
                       ? QString()
                       : TMenuCatalogExportService::BoolText(q.Int64("is_required_override") != 0);
    row.MinSelect = OptionalNumber(q, "min_select_override");
    row.MaxSelect = OptionalNumber(q, "max_select_override");
    // operator[] creates a menu's list on its first link. Rows arrive already sorted, so each list
    // stays in link order.
    links[row.MenuId].push_back(std::move(row));
  }
  return links;
}

}  // namespace

// A null repository falls back to the default TMenuCatalogRepository, so catalog_ is never null.
TMenuCatalogExportService::TMenuCatalogExportService(IMenuCatalogRepositoryPtr catalog)
    : catalog_(catalog ? std::move(catalog) : std::make_shared<TMenuCatalogRepository>()) {}

QString TMenuCatalogExportService::BoolText(bool value) {
  return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Keeps ASCII letters and digits, and turns a space, "-" or "_" into one "_" without doubling.
// Every other byte is dropped, including all UTF-8 bytes of Hangul, so a Hangul-only name gives
// just the prefix. Example: "Iced Latte - L" with "MENU" gives "MENUICED_LATTE_L".
QString TMenuCatalogExportService::MakeCodeFromName(const QString& name, const QString& prefix) {
  const QByteArray s = AppText::UpperAscii(AppText::Trim(name)).toUtf8();
  QString code = prefix;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
      code += QLatin1Char(static_cast<char>(c));
    else if ((c == ' ' || c == '-' || c == '_') && !code.endsWith(QLatin1Char('_')))
      code += QLatin1Char('_');
  }
  while (code.endsWith(QLatin1Char('_'))) code.chop(1);
  return code.left(kMaxCodeLength);
}

// A stored code, once trimmed, is kept when it is still free. Otherwise a suffix "-2", "-3" and so
// on is added until CodeKey finds no match in usedCodes. Example: two uncoded menus named "Latte"
// get "MENULATTE" and "MENULATTE-2".
QString TMenuCatalogExportService::MakeUniqueCode(const QString& storedCode, const QString& name,
                                                  TUsedCodes& usedCodes, const QString& prefix) {
  QString base = AppText::Trim(storedCode);
  if (base.isEmpty()) base = MakeCodeFromName(name, prefix);
  QString candidate = base;
  for (int n = 2; usedCodes.contains(CodeKey(candidate)); ++n) {
    candidate = base + QLatin1Char('-') + QString::number(n);
    // If the suffix pushes the code past kMaxCodeLength, the base is cut to 24 characters before
    // the suffix is added.
    if (candidate.size() > kMaxCodeLength) candidate = base.left(24) + QLatin1Char('-') + QString::number(n);
  }
  // The chosen code is recorded so that later records in the same set cannot take it.
  usedCodes.insert(CodeKey(candidate));
  return candidate;
}

// A blank store name falls back to the profile id. The time and currency values come from the
// clock and the store context when the call is made.
TMenuCatalogImportManifest TMenuCatalogExportService::BuildManifest(const QString& storeProfileId) const {
  TMenuCatalogImportManifest m;
  m.FormatVersion = kFormatVersion;
  m.ExportedAt = TAppClock::NowIsoText();
  m.StoreProfileId = storeProfileId;
  const QString storeName = TStoreContextService::GetStoreInfo().StoreName;
  m.StoreName = AppText::IsBlank(storeName) ? storeProfileId : storeName;
  m.CurrencyCode = TStoreContextService::CurrencyCode();
  m.CurrencyMinorUnit = TStoreContextService::CurrencyMinorUnit();
  m.CurrencyDisplayDecimals = TStoreContextService::CurrencyDisplayDecimals();
  m.ImportModeHint = QStringLiteral("merge_upsert");
  return m;
}

std::vector<TMenuCatalogImportKitchenPrinterRow> TMenuCatalogExportService::BuildKitchenPrinterRows() const {
  std::vector<TMenuCatalogImportKitchenPrinterRow> rows;
  for (const TPrinterProfile& p : TPrinterProfileRepository().LoadKitchenProfiles()) {
    TMenuCatalogImportKitchenPrinterRow row;
    row.ProfileCode = p.ProfileCode;
    row.DisplayName = p.DisplayName;
    row.StationCode = p.StationCode;
    row.IsEnabled = BoolText(p.IsEnabled);
    rows.push_back(std::move(row));
  }
  return rows;
}

// Codes are assigned in the repository's order, so an earlier record keeps its stored code and a
// later duplicate gets a suffix.
TMenuCatalogImportPackage TMenuCatalogExportService::BuildPackage(const QString& storeProfileId, bool templateOnly) {
  TMenuCatalogImportPackage package;
  package.Manifest = BuildManifest(storeProfileId);
  package.KitchenPrinters = BuildKitchenPrinterRows();
  // A template returns before the catalog is read, so no codes are assigned or saved.
  if (templateOnly) return package;
  const int digits = package.Manifest.CurrencyMinorUnit;

  std::vector<TMenuCategoryInfo> categories = catalog_->ListAllCategories(storeProfileId);
  std::vector<TMenuCatalogItem> menus = catalog_->ListAllMenus(storeProfileId);
  std::vector<TOptionGroupInfo> groups = catalog_->ListAllOptionGroups(storeProfileId);

  // Codes first, in the repository's order; rows whose exported code differs from
  // the stored one are saved with it afterwards.
  std::vector<TMenuCategoryInfo*> changedCategories;
  std::vector<TMenuCatalogItem*> changedMenus;
  std::vector<TOptionGroupInfo*> changedGroups;
  // The result is compared with the trimmed stored code. A code that differs only by surrounding
  // spaces is exported trimmed but not counted as changed.
  const auto assign = [](QString& code, const QString& name, TUsedCodes& used, const QString& prefix) {
    const QString exported = MakeUniqueCode(code, name, used, prefix);
    const bool changed = exported != AppText::Trim(code);
    code = exported;
    return changed;
  };
  TUsedCodes usedCategories;
  QHash<QString, QString> categoryCodes;
  for (TMenuCategoryInfo& c : categories) {
    if (assign(c.CategoryCode, c.Name, usedCategories, kCategoryPrefix)) changedCategories.push_back(&c);
    categoryCodes.insert(c.CategoryId, c.CategoryCode);
  }
  TUsedCodes usedMenus;
  QHash<QString, QString> menuCodes;
  for (TMenuCatalogItem& m : menus) {
    if (assign(m.MenuCode, m.Name, usedMenus, kMenuPrefix)) changedMenus.push_back(&m);
    menuCodes.insert(m.MenuId, m.MenuCode);
  }
  TUsedCodes usedGroups;
  QHash<QString, QString> groupCodes;
  for (TOptionGroupInfo& g : groups) {
    bool changed = assign(g.GroupCode, g.Name, usedGroups, kGroupPrefix);
    // Item codes must be unique within their group for the package to import.
    TUsedCodes usedItems;
    // assign is written first so it runs for every item; placing `changed ||` first would skip the
    // remaining items once one change was found.
    for (TOptionItemInfo& item : g.Items) changed = assign(item.ItemCode, item.Name, usedItems, kItemPrefix) || changed;
    // A group is saved when its own code or any of its item codes changed.
    if (changed) changedGroups.push_back(&g);
    groupCodes.insert(g.OptionGroupId, g.GroupCode);
  }
  // All code changes commit together, and only when at least one record changed.
  if (!changedCategories.empty() || !changedMenus.empty() || !changedGroups.empty()) {
    DbTransaction tx(Db());
    for (const TMenuCategoryInfo* c : changedCategories) catalog_->SaveCategory(*c, storeProfileId);
    for (const TMenuCatalogItem* m : changedMenus) catalog_->SaveMenu(*m, storeProfileId);
    for (TOptionGroupInfo* g : changedGroups) catalog_->SaveOptionGroup(*g, storeProfileId);
    tx.Commit();
  }

  for (const TMenuCategoryInfo& c : categories) {
    TMenuCatalogImportCategoryRow row;
    row.CategoryCode = c.CategoryCode;
    row.Name = c.Name;
    row.SortOrder = QString::number(c.SortOrder);
    row.IsActive = BoolText(c.IsActive);
    row.DefaultTaxTreatment = TreatmentText(c.HasDefaultTaxTreatment, c.DefaultTaxTreatment);
    row.KitchenPrinterProfileCode = AppText::Trim(c.KitchenPrinterProfileCode);
    package.Categories.push_back(std::move(row));
  }
  for (const TMenuCatalogItem& m : menus) {
    TMenuCatalogImportMenuRow row;
    row.MenuCode = m.MenuCode;
    row.Name = m.Name;
    // A menu whose category is not in the category list gets an empty category code.
    row.CategoryCode = categoryCodes.value(m.CategoryId);
    row.BasePrice = FormatMoneyText(digits, m.BasePrice);
    row.Description = m.Description;
    row.SortOrder = QString::number(m.SortOrder);
    row.IsSoldOut = BoolText(m.IsSoldOut);
    row.IsHidden = BoolText(m.IsHidden);
    row.IsRecommended = BoolText(m.IsRecommended);
    row.TaxTreatment = TreatmentText(m.HasTaxTreatment, m.TaxTreatment);
    row.AutoDiscountKind = DiscountKindToStr(m.AutoDiscountKind);
    // A percent discount is written as a plain number and an amount as money text in the
    // currency's digits. Any other kind is written as "0".
    row.AutoDiscountValue = m.AutoDiscountKind == TDiscountKind::dkPercent  ? QString::number(m.AutoDiscountValue)
                            : m.AutoDiscountKind == TDiscountKind::dkAmount ? FormatMoneyText(digits, m.AutoDiscountValue)
                                                                            : QStringLiteral("0");
    row.AutoDiscountMinQuantity = QString::number(m.AutoDiscountMinQuantity);
    row.AutoDiscountReason = m.AutoDiscountReason;
    row.KitchenPrinterProfileCode = AppText::Trim(m.KitchenPrinterProfileCode);
    package.Menus.push_back(std::move(row));
  }
  for (const TOptionGroupInfo& g : groups) {
    TMenuCatalogImportOptionGroupRow row;
    row.GroupCode = g.GroupCode;
    row.Name = g.Name;
    row.SelectionType = g.SelectionType == TOptionSelectionType::ostMultiple ? QStringLiteral("multiple")
                                                                             : QStringLiteral("single");
    row.MinSelectCount = QString::number(g.MinSelectCount);
    row.MaxSelectCount = QString::number(g.MaxSelectCount);
    row.AllowDuplicate = BoolText(g.AllowDuplicate);
    row.SortOrder = QString::number(g.SortOrder);
    row.IsActive = BoolText(g.IsActive);
    package.OptionGroups.push_back(std::move(row));
    for (const TOptionItemInfo& item : g.Items) {
      TMenuCatalogImportOptionItemRow itemRow;
      itemRow.GroupCode = AppText::Trim(g.GroupCode);
      itemRow.ItemCode = item.ItemCode;
      itemRow.Name = item.Name;
      itemRow.PriceDelta = FormatMoneyText(digits, item.PriceDelta);
      itemRow.IsDefault = BoolText(item.IsDefault);
      itemRow.IsHidden = BoolText(item.IsHidden);
      itemRow.SortOrder = QString::number(item.SortOrder);
      package.OptionItems.push_back(std::move(itemRow));
    }
  }
  // Links are emitted per menu in the menus' repository order, so the link file follows the menu
  // file's order.
  const QHash<QString, std::vector<TLinkRow>> links = LoadLinks(storeProfileId);
  for (const TMenuCatalogItem& m : menus) {
    const auto it = links.constFind(m.MenuId);
    if (it == links.constEnd()) continue;
    for (const TLinkRow& link : it.value()) {
      const auto group = groupCodes.constFind(link.OptionGroupId);
      if (group == groupCodes.constEnd()) continue;  // a group of another store
      TMenuCatalogImportMenuOptionLinkRow row;
      row.MenuCode = m.MenuCode;
      row.GroupCode = group.value();
      row.LinkSortOrder = QString::number(link.SortOrder);
      row.RequiredOverride = link.Required;
      row.MinSelectOverride = link.MinSelect;
      row.MaxSelectOverride = link.MaxSelect;
      package.MenuOptionLinks.push_back(std::move(row));
    }
  }
  return package;
}

// Codes changed by BuildPackage are already committed when the write starts, and they stay saved
// even if writing the files fails.
void TMenuCatalogExportService::ExportPackage(const QString& storeProfileId, const QString& folder, bool templateOnly) {
  TMenuCatalogImportPackage package = BuildPackage(storeProfileId, templateOnly);
  package.FolderPath = folder;
  TMenuCatalogCsvWriter::WritePackage(folder, package);
}

QString TMenuCatalogExportService::DefaultExportFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
      .filePath(QStringLiteral("Velto-POS AI/exports"));
}

QString TMenuCatalogExportService::DefaultImportFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
      .filePath(QStringLiteral("Velto-POS AI/imports"));
}

// The name is the current time as "yyyyMMdd-HHmmss". If a folder or file of that name exists,
// "-2", "-3" and so on are tried until the name is free.
QString TMenuCatalogExportService::NewExportFolder(const QString& parent) {
  const QString base = QDir(parent).filePath(TAppClock::Now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
  QString candidate = base;
  for (int n = 2; QFileInfo::exists(candidate); ++n) candidate = base + QLatin1Char('-') + QString::number(n);
  return candidate;
}

// Only folders whose names match the timestamp pattern and that contain a manifest count. Returns
// empty text when none qualify.
QString TMenuCatalogExportService::LatestExportFolder(const QString& parent) {
  static const QRegularExpression exportName(QStringLiteral("^(\\d{8}-\\d{6})(?:-(\\d{1,6}))?$"));
  QString latest;
  std::pair<QString, int> latestKey;
  for (const QFileInfo& entry : QDir(parent).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QRegularExpressionMatch match = exportName.match(entry.fileName());
    if (!match.hasMatch()) continue;
    if (!QFileInfo(QDir(entry.filePath()).filePath(kManifestFile)).isFile()) continue;
    // Within one second "-2", "-3", ... came after the plain name, in number order.
    const std::pair<QString, int> key{match.captured(1), match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()};
    if (latest.isEmpty() || key > latestKey) {
      latest = entry.filePath();
      latestKey = key;
    }
  }
  return latest;
}
