/*
 * Reads and writes the local menu catalog tables: categories, menus, option groups, option items
 * and menu-to-group links. Reads go through small row mappers fed by shared column lists; menus
 * also take the store's tax settings so each one carries an effective tax treatment. Saves pick
 * UPDATE or INSERT by checking whether the id already has a row, and generate an id when it is
 * blank. Removal is a soft flag everywhere except menu-to-group links, which are deleted outright
 * after the menus that use them are marked for sync.
 */
#include "domain/menu_catalog_repository.h"

#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/database.h"
#include "domain/tax_service.h"
#include "domain/store_tax_settings_repository.h"

// Every change of a catalog row marks it "pending_sync" and raises its
// sync_revision: the catalog push marks a row sent only while its revision is
// still the one it sent, so an edit made while the push is away is sent again.
namespace {

// The sync_status value that every write in this file stores, so each changed row is picked up by
// the catalog push.
const QString kPendingSync = QStringLiteral("pending_sync");

// Shared by ListCategories and FindCategoryByCode so that ReadCategory always sees the same
// columns.
const char* const kCategoryColumns =
    "category_id, category_code, name, sort_order, is_active, default_tax_treatment, kitchen_printer_profile_code";

// Ends with a space so callers can append their WHERE and ORDER BY directly. The LEFT JOIN keeps
// menus whose category row is missing; for those menus category_tax_treatment reads as NULL.
const char* const kMenuSelect =
    "SELECT m.menu_id, m.menu_code, m.category_id, m.name, m.description, m.base_price, m.sort_order, "
    "m.is_sold_out, m.is_hidden, m.is_recommended, m.tax_treatment, m.auto_discount_kind, m.auto_discount_value, "
    "m.auto_discount_min_quantity, m.auto_discount_reason, m.kitchen_printer_profile_code, "
    "c.default_tax_treatment AS category_tax_treatment "
    "FROM menus m LEFT JOIN menu_categories c ON c.category_id = m.category_id ";

// Shared by ListGroups and FindOptionGroupByCode, and matched to the fields ReadGroup reads.
const char* const kGroupColumns =
    "option_group_id, store_profile_id, group_code, name, selection_type, min_select_count, max_select_count, "
    "allow_duplicate, sort_order, is_active";

// Joins up to three UTF-8 fragments; the empty defaults let callers pass just one or two.
QString Sql(const char* a, const char* b = "", const char* c = "") {
  return QString::fromUtf8(a) + QString::fromUtf8(b) + QString::fromUtf8(c);
}

// Optional columns read as empty text / false when the query does not have them.
QString OptText(const Statement& q, const char* column) {
  const int i = q.ColumnIndex(column);
  return i < 0 || q.IsNull(i) ? QString() : q.Text(i);
}

// missing is used only when the column is absent from the result. ReadCategory passes true for
// is_active, so a query without that column treats the category as active.
bool OptFlag(const Statement& q, const char* column, bool missing) {
  const int i = q.ColumnIndex(column);
  return i < 0 ? missing : q.Int64(i) != 0;
}

// Maps the current row. category_code, is_active, default_tax_treatment and
// kitchen_printer_profile_code may be absent from the query.
TMenuCategoryInfo ReadCategory(const Statement& q) {
  TMenuCategoryInfo c;
  c.CategoryId = q.Text("category_id");
  c.CategoryCode = OptText(q, "category_code");
  c.Name = q.Text("name");
  c.SortOrder = q.Int("sort_order");
  c.IsActive = OptFlag(q, "is_active", true);
  const int t = q.ColumnIndex("default_tax_treatment");
  // A NULL default is kept as "no default" (flag false, value ttTaxable). This lets SaveCategory
  // write NULL back instead of turning it into a concrete treatment.
  c.HasDefaultTaxTreatment = t >= 0 && !q.IsNull(t);
  c.DefaultTaxTreatment = c.HasDefaultTaxTreatment ? TaxTypes::StrToTaxTreatment(q.Text(t)) : TTaxTreatment::ttTaxable;
  c.KitchenPrinterProfileCode = OptText(q, "kitchen_printer_profile_code");
  return c;
}

TMenuCatalogItem ReadMenu(const Statement& q, const TStoreTaxSettings& settings) {
  TMenuCatalogItem m;
  m.MenuId = q.Text("menu_id");
  m.MenuCode = OptText(q, "menu_code");
  m.CategoryId = q.Text("category_id");
  m.Name = q.Text("name");
  m.Description = OptText(q, "description");
  m.BasePrice = q.Int64("base_price");
  m.SortOrder = q.Int("sort_order");
  m.IsSoldOut = q.Bool("is_sold_out");
  m.IsHidden = OptFlag(q, "is_hidden", false);
  m.IsRecommended = OptFlag(q, "is_recommended", false);
  m.AutoDiscountKind = StrToDiscountKind(q.Text("auto_discount_kind"));
  m.AutoDiscountValue = q.Int64("auto_discount_value");
  m.AutoDiscountMinQuantity = q.Int("auto_discount_min_quantity");
  m.AutoDiscountReason = OptText(q, "auto_discount_reason");
  // The menu's own treatment is kept as raw text. When it is blank, the effective treatment can
  // fall back to the category's value and then to the store settings.
  const int t = q.ColumnIndex("tax_treatment");
  m.HasTaxTreatment = t >= 0 && !q.IsNull(t);
  const QString ownTreatment = m.HasTaxTreatment ? q.Text(t) : QString();
  m.TaxTreatment = m.HasTaxTreatment ? TaxTypes::StrToTaxTreatment(ownTreatment) : TTaxTreatment::ttTaxable;
  const QString categoryTreatment = OptText(q, "category_tax_treatment");
  m.EffectiveTaxTreatment = TTaxService::EffectiveTaxTreatment(ownTreatment, categoryTreatment, settings);
  // True only when neither the menu nor its category names a treatment, so the menu follows the
  // store setting.
  m.TakesStoreTaxTreatment = AppText::IsBlank(ownTreatment) && AppText::IsBlank(categoryTreatment);
  m.KitchenPrinterProfileCode = OptText(q, "kitchen_printer_profile_code");
  return m;
}

TOptionGroupInfo ReadGroup(const Statement& q) {
  TOptionGroupInfo g;
  g.OptionGroupId = q.Text("option_group_id");
  g.StoreProfileId = q.Text("store_profile_id");
  g.GroupCode = q.Text("group_code");
  g.Name = q.Text("name");
  g.SelectionType = MenuCatalogTypes::StrToOptionSelectionType(q.Text("selection_type"));
  g.MinSelectCount = q.Int("min_select_count");
  g.MaxSelectCount = q.Int("max_select_count");
  g.AllowDuplicate = q.Bool("allow_duplicate");
  g.SortOrder = q.Int("sort_order");
  g.IsActive = q.Bool("is_active");
  return g;
}

// Loads the non-deleted items of one group, ordered by sort_order and then name; hidden items are
// included only when withHidden is set. Each call runs its own query.
std::vector<TOptionItemInfo> LoadItems(const QString& optionGroupId, bool withHidden) {
  Statement q = Db().NewQuery(
      Sql("SELECT option_item_id, option_group_id, item_code, name, price_delta, is_default, is_hidden, sort_order "
          "FROM option_items WHERE option_group_id = :option_group_id AND is_deleted = 0",
          withHidden ? "" : " AND is_hidden = 0", " ORDER BY sort_order, name"));
  q.Bind("option_group_id", optionGroupId);
  std::vector<TOptionItemInfo> items;
  while (q.Step()) {
    TOptionItemInfo item;
    item.OptionItemId = q.Text("option_item_id");
    item.OptionGroupId = q.Text("option_group_id");
    item.ItemCode = q.Text("item_code");
    item.Name = q.Text("name");
    item.PriceDelta = q.Int64("price_delta");
    item.IsDefault = q.Bool("is_default");
    item.IsHidden = q.Bool("is_hidden");
    item.SortOrder = q.Int("sort_order");
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<TMenuCategoryInfo> ListCategories(const QString& storeProfileId, bool activeOnly) {
  // Both variants skip deleted categories; activeOnly also adds is_active = 1.
  Statement q = Db().NewQuery(Sql("SELECT ", kCategoryColumns,
                                  activeOnly ? " FROM menu_categories WHERE store_profile_id = :store_profile_id "
                                               "AND is_active = 1 AND is_deleted = 0 ORDER BY sort_order, name"
                                             : " FROM menu_categories WHERE store_profile_id = :store_profile_id "
                                               "AND is_deleted = 0 ORDER BY sort_order, name"));
  q.Bind("store_profile_id", storeProfileId);
  std::vector<TMenuCategoryInfo> result;
  while (q.Step()) result.push_back(ReadCategory(q));
  return result;
}

// The settings start default-constructed and the repository's Load fills them for the given store.
TStoreTaxSettings StoreTaxSettings(const QString& storeProfileId) {
  TStoreTaxSettings settings;
  TStoreTaxSettingsRepository().Load(storeProfileId, settings);
  return settings;
}

// filterAndOrder is appended after kMenuSelect and must use :store_profile_id, the only parameter
// bound here. Tax settings are loaded once per list, not once per row.
std::vector<TMenuCatalogItem> ListMenus(const QString& storeProfileId, const char* filterAndOrder) {
  const TStoreTaxSettings settings = StoreTaxSettings(storeProfileId);
  Statement q = Db().NewQuery(Sql(kMenuSelect, filterAndOrder));
  q.Bind("store_profile_id", storeProfileId);
  std::vector<TMenuCatalogItem> result;
  while (q.Step()) result.push_back(ReadMenu(q, settings));
  return result;
}

std::vector<TOptionGroupInfo> ListGroups(const QString& storeProfileId, bool withHiddenItems) {
  Statement q = Db().NewQuery(Sql("SELECT ", kGroupColumns,
                                  " FROM option_groups WHERE store_profile_id = :store_profile_id AND is_deleted = 0 "
                                  "ORDER BY sort_order, name"));
  q.Bind("store_profile_id", storeProfileId);
  std::vector<TOptionGroupInfo> result;
  while (q.Step()) result.push_back(ReadGroup(q));
  // Items are loaded after the group query has finished stepping, with one LoadItems query per
  // group.
  for (TOptionGroupInfo& g : result) g.Items = LoadItems(g.OptionGroupId, withHiddenItems);
  return result;
}

// Table and column names are concatenated into the SQL because identifiers cannot be bound; only
// the id is a parameter. Soft-deleted rows are counted too, so saving a deleted row's id takes the
// UPDATE path.
bool RowExists(const char* table, const char* idColumn, const QString& id) {
  Statement q = Db().NewQuery(Sql("SELECT COUNT(*) FROM ", table, "") + QStringLiteral(" WHERE ") +
                              QString::fromUtf8(idColumn) + QStringLiteral(" = :id"));
  q.Bind("id", id);
  return q.Step() && q.Int64(0) > 0;
}

// Soft-deletes and hides every item of the group and raises each item's revision. SaveOptionGroup
// then revives the items it still has, while DeleteOptionGroup leaves them all deleted.
void HideAndDeleteItemsOfGroup(const QString& optionGroupId, const QString& now) {
  Statement q = Db().NewQuery(QStringLiteral(
      "UPDATE option_items SET is_hidden = 1, is_deleted = 1, updated_at = :updated_at, sync_status = :sync_status, "
      "sync_revision = sync_revision + 1 "
      "WHERE option_group_id = :option_group_id"));
  q.Bind("updated_at", now);
  q.Bind("sync_status", kPendingSync);
  q.Bind("option_group_id", optionGroupId);
  q.Exec();
}

// Stores NULL when the link has no override, so later reads fall back to the group's own value.
void BindOptionalOverride(Statement& q, const char* name, bool has, std::int64_t value) {
  if (has)
    q.Bind(name, value);
  else
    q.BindNull(name);
}

}  // namespace

// ------------------------------------------------------------------ reads

int TMenuCatalogRepository::CountMenus(const QString& storeProfileId) {
  // Counts every menu of the store, hidden ones included.
  Statement q = Db().NewQuery(QStringLiteral("SELECT COUNT(*) FROM menus WHERE store_profile_id = :store_profile_id"));
  q.Bind("store_profile_id", storeProfileId);
  return q.Step() ? q.Int(0) : 0;
}

std::vector<TMenuCategoryInfo> TMenuCatalogRepository::ListActiveCategories(const QString& storeProfileId) {
  return ListCategories(storeProfileId, true);
}

std::vector<TMenuCategoryInfo> TMenuCatalogRepository::ListAllCategories(const QString& storeProfileId) {
  return ListCategories(storeProfileId, false);
}

std::vector<TMenuCatalogItem> TMenuCatalogRepository::ListVisibleMenus(const QString& storeProfileId) {
  // Visible menus only, ordered by their own sort_order and name without regard to category order.
  return ListMenus(storeProfileId, "WHERE m.store_profile_id = :store_profile_id AND m.is_hidden = 0 "
                                   "ORDER BY m.sort_order, m.name");
}

std::vector<TMenuCatalogItem> TMenuCatalogRepository::ListAllMenus(const QString& storeProfileId) {
  // All menus, hidden ones included, ordered first by their category's sort_order.
  return ListMenus(storeProfileId, "WHERE m.store_profile_id = :store_profile_id "
                                   "ORDER BY c.sort_order, m.sort_order, m.name");
}

std::vector<TOptionGroupInfo> TMenuCatalogRepository::ListOptionGroups(const QString& storeProfileId) {
  // Only non-hidden items are attached to each group.
  return ListGroups(storeProfileId, false);
}

std::vector<TOptionGroupInfo> TMenuCatalogRepository::ListAllOptionGroups(const QString& storeProfileId) {
  // Hidden items are attached as well, for editing screens that must show them.
  return ListGroups(storeProfileId, true);
}

std::vector<TMenuOptionGroupLinkInfo> TMenuCatalogRepository::ListMenuOptionGroupLinks(const QString& menuId) {
  // Both tables have a sort_order column, so they are aliased as link_sort_order and
  // group_sort_order. Links to deleted groups are left out, but inactive groups are still returned
  // with IsActive false.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT mog.menu_option_group_id, mog.menu_id, mog.option_group_id, mog.sort_order AS link_sort_order, "
      "mog.is_required_override, mog.min_select_override, mog.max_select_override, "
      "og.store_profile_id, og.group_code, og.name, og.selection_type, og.min_select_count, og.max_select_count, "
      "og.allow_duplicate, og.sort_order AS group_sort_order, og.is_active "
      "FROM menu_option_groups mog JOIN option_groups og ON og.option_group_id = mog.option_group_id "
      "WHERE mog.menu_id = :menu_id AND og.is_deleted = 0 "
      "ORDER BY mog.sort_order, og.sort_order, og.name"));
  q.Bind("menu_id", menuId);
  std::vector<TMenuOptionGroupLinkInfo> result;
  while (q.Step()) {
    TMenuOptionGroupLinkInfo link;
    link.MenuOptionGroupId = q.Text("menu_option_group_id");
    link.MenuId = q.Text("menu_id");
    link.OptionGroupId = q.Text("option_group_id");
    link.SortOrder = q.Int("link_sort_order");
    TOptionGroupInfo& g = link.Group;
    g.OptionGroupId = link.OptionGroupId;
    g.StoreProfileId = q.Text("store_profile_id");
    g.GroupCode = q.Text("group_code");
    g.Name = q.Text("name");
    g.SelectionType = MenuCatalogTypes::StrToOptionSelectionType(q.Text("selection_type"));
    g.MinSelectCount = q.Int("min_select_count");
    g.MaxSelectCount = q.Int("max_select_count");
    g.AllowDuplicate = q.Bool("allow_duplicate");
    g.SortOrder = q.Int("group_sort_order");
    g.IsActive = q.Bool("is_active");
    // Without an override the link carries the group's own rule.
    link.HasRequiredOverride = !q.IsNull("is_required_override");
    // Example: with no overrides and a group min of 2 and max of 3, the link reads required =
    // true, min 2, max 3. A stored min override of 0 sets HasMinSelectOverride, and the min of 0
    // stands.
    link.IsRequiredOverride = link.HasRequiredOverride ? q.Bool("is_required_override") : g.MinSelectCount > 0;
    link.HasMinSelectOverride = !q.IsNull("min_select_override");
    link.MinSelectOverride = link.HasMinSelectOverride ? q.Int("min_select_override") : g.MinSelectCount;
    link.HasMaxSelectOverride = !q.IsNull("max_select_override");
    link.MaxSelectOverride = link.HasMaxSelectOverride ? q.Int("max_select_override") : g.MaxSelectCount;
    result.push_back(std::move(link));
  }
  // Items, hidden ones included, are loaded after the link query has finished, with one query per
  // link.
  for (TMenuOptionGroupLinkInfo& link : result) link.Group.Items = LoadItems(link.OptionGroupId, true);
  return result;
}

bool TMenuCatalogRepository::FindCategoryByCode(const QString& storeProfileId, const QString& categoryCode,
                                                TMenuCategoryInfo& category) {
  // The code is trimmed first. A code that is empty after trimming returns false without running a
  // query.
  const QString code = AppText::Trim(categoryCode);
  if (code.isEmpty()) return false;
  Statement q = Db().NewQuery(Sql("SELECT ", kCategoryColumns,
                                  " FROM menu_categories WHERE store_profile_id = :store_profile_id "
                                  "AND category_code = :category_code AND is_deleted = 0 LIMIT 1"));
  q.Bind("store_profile_id", storeProfileId);
  q.Bind("category_code", code);
  if (!q.Step()) return false;
  category = ReadCategory(q);
  return true;
}

bool TMenuCatalogRepository::FindMenuByCode(const QString& storeProfileId, const QString& menuCode,
                                            TMenuCatalogItem& menu) {
  // Trimming matches SaveMenu, which stores menu_code trimmed.
  const QString code = AppText::Trim(menuCode);
  if (code.isEmpty()) return false;
  const TStoreTaxSettings settings = StoreTaxSettings(storeProfileId);
  // Codes are unique among visible menus only; when a hidden menu shares the code
  // the visible one is the menu the code stands for.
  Statement q = Db().NewQuery(Sql(kMenuSelect,
                                  "WHERE m.store_profile_id = :store_profile_id AND m.menu_code = :menu_code "
                                  "ORDER BY m.is_hidden LIMIT 1"));
  q.Bind("store_profile_id", storeProfileId);
  q.Bind("menu_code", code);
  if (!q.Step()) return false;
  menu = ReadMenu(q, settings);
  return true;
}

bool TMenuCatalogRepository::FindOptionGroupByCode(const QString& storeProfileId, const QString& groupCode,
                                                   TOptionGroupInfo& group) {
  const QString code = AppText::Trim(groupCode);
  if (code.isEmpty()) return false;
  Statement q = Db().NewQuery(Sql("SELECT ", kGroupColumns,
                                  " FROM option_groups WHERE store_profile_id = :store_profile_id "
                                  "AND group_code = :group_code AND is_deleted = 0 LIMIT 1"));
  q.Bind("store_profile_id", storeProfileId);
  q.Bind("group_code", code);
  if (!q.Step()) return false;
  group = ReadGroup(q);
  // Unlike ListOptionGroups, this lookup includes hidden items.
  group.Items = LoadItems(group.OptionGroupId, true);
  return true;
}

bool TMenuCatalogRepository::FindMenuOptionGroupLink(const QString& menuId, const QString& optionGroupId,
                                                     TMenuOptionGroupLinkInfo& link) {
  // link is reset first, so every false return leaves it empty.
  link = TMenuOptionGroupLinkInfo{};
  if (AppText::IsBlank(menuId) || AppText::IsBlank(optionGroupId)) return false;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT menu_option_group_id, menu_id, option_group_id, sort_order, is_required_override, "
      "min_select_override, max_select_override FROM menu_option_groups "
      "WHERE menu_id = :menu_id AND option_group_id = :option_group_id LIMIT 1"));
  q.Bind("menu_id", menuId);
  q.Bind("option_group_id", optionGroupId);
  if (!q.Step()) return false;
  link.MenuOptionGroupId = q.Text("menu_option_group_id");
  link.MenuId = q.Text("menu_id");
  link.OptionGroupId = q.Text("option_group_id");
  link.SortOrder = q.Int("sort_order");
  link.HasRequiredOverride = !q.IsNull("is_required_override");
  // Unlike ListMenuOptionGroupLinks, NULL overrides are not replaced with the group's values here.
  // Only the Has* flags tell a missing override from a stored one.
  link.IsRequiredOverride = q.Bool("is_required_override");
  link.HasMinSelectOverride = !q.IsNull("min_select_override");
  link.MinSelectOverride = q.Int("min_select_override");
  link.HasMaxSelectOverride = !q.IsNull("max_select_override");
  link.MaxSelectOverride = q.Int("max_select_override");
  return true;
}

// ------------------------------------------------------------------ writes

void TMenuCatalogRepository::SaveCategory(const TMenuCategoryInfo& category, const QString& storeProfileId) {
  // A blank id is replaced by a new one. The new id stays local because category is const, whereas
  // SaveOptionGroup writes its new id back into the argument.
  const QString id = AppText::IsBlank(category.CategoryId) ? TAppId::NewId() : category.CategoryId;
  const QString now = TAppClock::NowIsoText();
  const bool exists = RowExists("menu_categories", "category_id", id);
  // On INSERT, :updated_at fills both created_at and updated_at, so a new row starts with equal
  // timestamps. The UPDATE does not touch is_deleted or store_profile_id.
  Statement q = Db().NewQuery(
      exists
          ? QStringLiteral(
                "UPDATE menu_categories SET category_code = :category_code, name = :name, sort_order = :sort_order, "
                "is_active = :is_active, default_tax_treatment = :default_tax_treatment, "
                "kitchen_printer_profile_code = :kitchen_printer_profile_code, updated_at = :updated_at, "
                "sync_status = :sync_status, sync_revision = sync_revision + 1 WHERE category_id = :category_id")
          : QStringLiteral(
                "INSERT INTO menu_categories (category_id, store_profile_id, category_code, name, sort_order, "
                "is_active, is_deleted, default_tax_treatment, kitchen_printer_profile_code, sync_status, "
                "created_at, updated_at) VALUES (:category_id, :store_profile_id, :category_code, :name, "
                ":sort_order, :is_active, 0, :default_tax_treatment, :kitchen_printer_profile_code, :sync_status, "
                ":updated_at, :updated_at)"));
  q.Bind("category_id", id);
  // store_profile_id is bound only on INSERT, because the UPDATE text has no such parameter.
  if (!exists) q.Bind("store_profile_id", storeProfileId);
  // The code is trimmed before binding, so FindCategoryByCode, which also trims its argument, can
  // match it.
  q.BindTextOrNull("category_code", AppText::Trim(category.CategoryCode));
  q.Bind("name", category.Name);
  q.Bind("sort_order", category.SortOrder);
  q.Bind("is_active", category.IsActive);
  // HasDefaultTaxTreatment false stores NULL, which ReadCategory reads back as "no default".
  if (category.HasDefaultTaxTreatment)
    q.Bind("default_tax_treatment", TaxTypes::TaxTreatmentToStr(category.DefaultTaxTreatment));
  else
    q.BindNull("default_tax_treatment");
  q.BindTextOrNull("kitchen_printer_profile_code", AppText::Trim(category.KitchenPrinterProfileCode));
  q.Bind("updated_at", now);
  q.Bind("sync_status", kPendingSync);
  q.Exec();
}

// Soft delete: the row stays with is_deleted = 1, and menus pointing at this category are not
// changed.
void TMenuCatalogRepository::DeleteCategory(const QString& categoryId) {
  Statement q = Db().NewQuery(QStringLiteral(
      "UPDATE menu_categories SET is_deleted = 1, updated_at = :updated_at, sync_status = :sync_status, "
      "sync_revision = sync_revision + 1 "
      "WHERE category_id = :category_id"));
  q.Bind("updated_at", TAppClock::NowIsoText());
  q.Bind("sync_status", kPendingSync);
  q.Bind("category_id", categoryId);
  q.Exec();
}

void TMenuCatalogRepository::SaveMenu(const TMenuCatalogItem& menu, const QString& storeProfileId) {
  // Insert-or-update works as in SaveCategory. The generated id is not returned to the caller.
  const QString id = AppText::IsBlank(menu.MenuId) ? TAppId::NewId() : menu.MenuId;
  const QString now = TAppClock::NowIsoText();
  const bool exists = RowExists("menus", "menu_id", id);
  Statement q = Db().NewQuery(
      exists ? QStringLiteral(
                   "UPDATE menus SET menu_code = :menu_code, category_id = :category_id, name = :name, "
                   "description = :description, base_price = :base_price, sort_order = :sort_order, "
                   "is_sold_out = :is_sold_out, is_hidden = :is_hidden, is_recommended = :is_recommended, "
                   "auto_discount_kind = :auto_discount_kind, auto_discount_value = :auto_discount_value, "
                   "auto_discount_min_quantity = :auto_discount_min_quantity, "
                   "auto_discount_reason = :auto_discount_reason, tax_treatment = :tax_treatment, "
                   "kitchen_printer_profile_code = :kitchen_printer_profile_code, updated_at = :updated_at, "
                   "sync_status = :sync_status, sync_revision = sync_revision + 1 WHERE menu_id = :menu_id")
             : QStringLiteral(
                   "INSERT INTO menus (menu_id, store_profile_id, menu_code, category_id, name, description, "
                   "base_price, sort_order, is_sold_out, is_hidden, is_recommended, auto_discount_kind, "
                   "auto_discount_value, auto_discount_min_quantity, auto_discount_reason, tax_treatment, "
                   "kitchen_printer_profile_code, sync_status, created_at, updated_at) VALUES (:menu_id, "
                   ":store_profile_id, :menu_code, :category_id, :name, :description, :base_price, :sort_order, "
                   ":is_sold_out, :is_hidden, :is_recommended, :auto_discount_kind, :auto_discount_value, "
                   ":auto_discount_min_quantity, :auto_discount_reason, :tax_treatment, "
                   ":kitchen_printer_profile_code, :sync_status, :updated_at, :updated_at)"));
  q.Bind("menu_id", id);
  if (!exists) q.Bind("store_profile_id", storeProfileId);
  // Code and description are trimmed; a blank value goes through BindTextOrNull.
  q.BindTextOrNull("menu_code", AppText::Trim(menu.MenuCode));
  q.Bind("category_id", menu.CategoryId);
  q.Bind("name", menu.Name);
  q.BindTextOrNull("description", AppText::Trim(menu.Description));
  q.Bind("base_price", menu.BasePrice);
  q.Bind("sort_order", menu.SortOrder);
  q.Bind("is_sold_out", menu.IsSoldOut);
  q.Bind("is_hidden", menu.IsHidden);
  q.Bind("is_recommended", menu.IsRecommended);
  // The discount kind is stored as text by DiscountKindToStr and read back by StrToDiscountKind in
  // ReadMenu.
  q.Bind("auto_discount_kind", DiscountKindToStr(menu.AutoDiscountKind));
  q.Bind("auto_discount_value", menu.AutoDiscountValue);
  q.Bind("auto_discount_min_quantity", menu.AutoDiscountMinQuantity);
  q.BindTextOrNull("auto_discount_reason", menu.AutoDiscountReason);
  // NULL keeps the menu without its own treatment, so ReadMenu derives it from the category or the
  // store.
  if (menu.HasTaxTreatment)
    q.Bind("tax_treatment", TaxTypes::TaxTreatmentToStr(menu.TaxTreatment));
  else
    q.BindNull("tax_treatment");
  q.BindTextOrNull("kitchen_printer_profile_code", AppText::Trim(menu.KitchenPrinterProfileCode));
  q.Bind("updated_at", now);
  q.Bind("sync_status", kPendingSync);
  q.Exec();
}

// Hiding is the only removal for menus in this file; the row and its option links stay.
void TMenuCatalogRepository::HideMenu(const QString& menuId) {
  Statement q = Db().NewQuery(QStringLiteral(
      "UPDATE menus SET is_hidden = 1, updated_at = :updated_at, sync_status = :sync_status, "
      "sync_revision = sync_revision + 1 WHERE menu_id = :menu_id"));
  q.Bind("updated_at", TAppClock::NowIsoText());
  q.Bind("sync_status", kPendingSync);
  q.Bind("menu_id", menuId);
  q.Exec();
}

void TMenuCatalogRepository::SaveOptionGroup(TOptionGroupInfo& group, const QString& storeProfileId) {
  // A single transaction covers the group row, the soft-delete of its items and the rewrite of its
  // items, so these change together.
  DbTransaction tx(Db());
  // The generated id is written back into group, which is why the parameter is non-const. Each new
  // item gets its id the same way in the loop below.
  if (AppText::IsBlank(group.OptionGroupId)) group.OptionGroupId = TAppId::NewId();
  const QString now = TAppClock::NowIsoText();
  const bool exists = RowExists("option_groups", "option_group_id", group.OptionGroupId);
  {
    Statement q = Db().NewQuery(
        exists ? QStringLiteral(
                     "UPDATE option_groups SET group_code = :group_code, name = :name, selection_type = "
                     ":selection_type, min_select_count = :min_select_count, max_select_count = :max_select_count, "
                     "allow_duplicate = :allow_duplicate, sort_order = :sort_order, is_active = :is_active, "
                     "updated_at = :updated_at, sync_status = :sync_status, "
                     "sync_revision = sync_revision + 1 WHERE option_group_id = :option_group_id")
               : QStringLiteral(
                     "INSERT INTO option_groups (option_group_id, server_id, store_profile_id, group_code, name, "
                     "selection_type, min_select_count, max_select_count, allow_duplicate, sort_order, is_active, "
                     "is_deleted, sync_status, last_synced_at, created_at, updated_at) VALUES (:option_group_id, "
                     "NULL, :store_profile_id, :group_code, :name, :selection_type, :min_select_count, "
                     ":max_select_count, :allow_duplicate, :sort_order, :is_active, 0, :sync_status, NULL, "
                     ":updated_at, :updated_at)"));
    q.Bind("option_group_id", group.OptionGroupId);
    if (!exists) q.Bind("store_profile_id", storeProfileId);
    q.Bind("group_code", AppText::Trim(group.GroupCode));
    q.Bind("name", AppText::Trim(group.Name));
    q.Bind("selection_type", MenuCatalogTypes::OptionSelectionTypeToStr(group.SelectionType));
    q.Bind("min_select_count", group.MinSelectCount);
    q.Bind("max_select_count", group.MaxSelectCount);
    q.Bind("allow_duplicate", group.AllowDuplicate);
    q.Bind("sort_order", group.SortOrder);
    q.Bind("is_active", group.IsActive);
    q.Bind("updated_at", now);
    q.Bind("sync_status", kPendingSync);
    q.Exec();
  }

  // All current items are soft-deleted first. The loop then revives or inserts each item still in
  // group.Items, so items dropped from the list stay hidden and deleted. A revived item gets two
  // revision increments in one save.
  HideAndDeleteItemsOfGroup(group.OptionGroupId, now);

  // Both statements are prepared once before the loop and rebound for each item.
  Statement update = Db().NewQuery(QStringLiteral(
      "UPDATE option_items SET item_code = :item_code, name = :name, price_delta = :price_delta, "
      "is_default = :is_default, is_hidden = :is_hidden, is_deleted = 0, sort_order = :sort_order, "
      "updated_at = :updated_at, sync_status = :sync_status, "
      "sync_revision = sync_revision + 1 WHERE option_item_id = :option_item_id"));
  Statement insert = Db().NewQuery(QStringLiteral(
      "INSERT INTO option_items (option_item_id, server_id, option_group_id, item_code, name, price_delta, "
      "is_default, is_hidden, sort_order, is_deleted, sync_status, last_synced_at, created_at, updated_at) "
      "VALUES (:option_item_id, NULL, :option_group_id, :item_code, :name, :price_delta, :is_default, :is_hidden, "
      ":sort_order, 0, :sync_status, NULL, :updated_at, :updated_at)"));
  for (TOptionItemInfo& item : group.Items) {
    if (AppText::IsBlank(item.OptionItemId)) item.OptionItemId = TAppId::NewId();
    item.OptionGroupId = group.OptionGroupId;
    const bool itemExists = RowExists("option_items", "option_item_id", item.OptionItemId);
    Statement& q = itemExists ? update : insert;
    q.Bind("option_item_id", item.OptionItemId);
    // option_group_id is bound only on insert; the UPDATE leaves an existing item's stored group
    // unchanged.
    if (!itemExists) q.Bind("option_group_id", item.OptionGroupId);
    q.Bind("item_code", AppText::Trim(item.ItemCode));
    q.Bind("name", AppText::Trim(item.Name));
    q.Bind("price_delta", item.PriceDelta);
    q.Bind("is_default", item.IsDefault);
    q.Bind("is_hidden", item.IsHidden);
    q.Bind("sort_order", item.SortOrder);
    q.Bind("updated_at", now);
    q.Bind("sync_status", kPendingSync);
    q.Exec();
  }
  tx.Commit();
}

// The generated id is written back into link. The UPDATE keeps menu_id as stored and changes only
// the group, the order and the overrides.
void TMenuCatalogRepository::SaveMenuOptionGroupLink(TMenuOptionGroupLinkInfo& link) {
  if (AppText::IsBlank(link.MenuOptionGroupId)) link.MenuOptionGroupId = TAppId::NewId();
  const bool exists = RowExists("menu_option_groups", "menu_option_group_id", link.MenuOptionGroupId);
  Statement q = Db().NewQuery(
      exists ? QStringLiteral(
                   "UPDATE menu_option_groups SET option_group_id = :option_group_id, sort_order = :sort_order, "
                   "is_required_override = :is_required_override, min_select_override = :min_select_override, "
                   "max_select_override = :max_select_override, updated_at = :updated_at, "
                   "sync_status = :sync_status, "
                   "sync_revision = sync_revision + 1 WHERE menu_option_group_id = :menu_option_group_id")
             : QStringLiteral(
                   "INSERT INTO menu_option_groups (menu_option_group_id, server_id, menu_id, option_group_id, "
                   "sort_order, is_required_override, min_select_override, max_select_override, sync_status, "
                   "last_synced_at, created_at, updated_at) VALUES (:menu_option_group_id, NULL, :menu_id, "
                   ":option_group_id, :sort_order, :is_required_override, :min_select_override, "
                   ":max_select_override, :sync_status, NULL, :updated_at, :updated_at)"));
  q.Bind("menu_option_group_id", link.MenuOptionGroupId);
  if (!exists) q.Bind("menu_id", link.MenuId);
  q.Bind("option_group_id", link.OptionGroupId);
  q.Bind("sort_order", link.SortOrder);
  // The required override is stored as the integer 0 or 1.
  BindOptionalOverride(q, "is_required_override", link.HasRequiredOverride, link.IsRequiredOverride ? 1 : 0);
  BindOptionalOverride(q, "min_select_override", link.HasMinSelectOverride, link.MinSelectOverride);
  BindOptionalOverride(q, "max_select_override", link.HasMaxSelectOverride, link.MaxSelectOverride);
  q.Bind("updated_at", TAppClock::NowIsoText());
  q.Bind("sync_status", kPendingSync);
  q.Exec();
}

namespace {

// A removed link leaves no row to push: its menu goes out instead, with the links
// it still has, so the server drops the link and the next pull does not bring it
// back.
void MarkMenusOfLinksPending(const QString& condition, const QString& id, const QString& now) {
  // condition is spliced in as a column name of menu_option_groups; the callers in this file pass
  // only fixed column literals.
  Statement q = Db().NewQuery(QStringLiteral("UPDATE menus SET updated_at = :updated_at, sync_status = :sync_status, "
                                             "sync_revision = sync_revision + 1 "
                                             "WHERE menu_id IN (SELECT menu_id FROM menu_option_groups WHERE ") +
                              condition + QStringLiteral(" = :id)"));
  q.Bind("updated_at", now);
  q.Bind("sync_status", kPendingSync);
  q.Bind("id", id);
  q.Exec();
}

}  // namespace

void TMenuCatalogRepository::DeleteMenuOptionGroupLink(const QString& menuOptionGroupId) {
  DbTransaction tx(Db());
  // Menus are marked while the link row still exists, because the subquery finds them through that
  // row; deleting the link first would leave nothing to match.
  MarkMenusOfLinksPending(QStringLiteral("menu_option_group_id"), menuOptionGroupId, TAppClock::NowIsoText());
  Statement q = Db().NewQuery(
      QStringLiteral("DELETE FROM menu_option_groups WHERE menu_option_group_id = :menu_option_group_id"));
  q.Bind("menu_option_group_id", menuOptionGroupId);
  q.Exec();
  tx.Commit();
}

// The order matters: menus are marked through their links before the links are deleted. The items
// and then the group are soft-deleted, all inside one transaction.
void TMenuCatalogRepository::DeleteOptionGroup(const QString& optionGroupId) {
  DbTransaction tx(Db());
  const QString now = TAppClock::NowIsoText();
  MarkMenusOfLinksPending(QStringLiteral("option_group_id"), optionGroupId, now);
  {
    Statement q = Db().NewQuery(QStringLiteral("DELETE FROM menu_option_groups WHERE option_group_id = :id"));
    q.Bind("id", optionGroupId);
    q.Exec();
  }
  HideAndDeleteItemsOfGroup(optionGroupId, now);
  Statement q = Db().NewQuery(QStringLiteral(
      "UPDATE option_groups SET is_deleted = 1, is_active = 0, updated_at = :updated_at, sync_status = :sync_status, "
      "sync_revision = sync_revision + 1 "
      "WHERE option_group_id = :option_group_id"));
  q.Bind("updated_at", now);
  q.Bind("sync_status", kPendingSync);
  q.Bind("option_group_id", optionGroupId);
  q.Exec();
  tx.Commit();
}
