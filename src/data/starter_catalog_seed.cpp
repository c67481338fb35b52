// The starter café catalog written on the first start of a database, so that the
// sales screen is never empty. A setting remembers that it ran: a store that later
// deletes or changes these rows never gets them back.

#include "data/database.h"
#include "data/store_context_service.h"

namespace {

// Every starter row is written for this one store profile.
const QString kStoreId = QStringLiteral("local-default-store");

// The id of the starter category, or, when the store already had a category with
// that code (so the starter row was skipped), the id of that category; empty when
// neither exists. Starter menus then land in the store's own category instead of
// pointing at a row that was never written.
QString ResolveCategoryId(const QString& starterId, const QString& code) {
  // The exact starter id is listed first and the outer LIMIT 1 takes the first row found; the
  // fallback is the store's non-deleted category with that code and the lowest sort_order. The
  // inner query is wrapped because SQLite allows ORDER BY and LIMIT only at the end of a compound
  // select.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT category_id FROM menu_categories WHERE category_id = :id "
      "UNION ALL SELECT category_id FROM (SELECT category_id FROM menu_categories "
      "WHERE store_profile_id = :store AND category_code = :code AND is_deleted = 0 ORDER BY sort_order LIMIT 1) "
      "LIMIT 1"));
  q.Bind(":id", starterId).Bind(":store", kStoreId).Bind(":code", code);
  return q.Step() ? q.Text(0) : QString();
}

}  // namespace

void TStoreContextService::SeedStarterCatalog(const QString& now) {
  // Any non-empty marker value stops the seed, not only "true".
  if (!ReadSetting(QStringLiteral("starter_catalog_seeded")).isEmpty()) return;

  struct Category {
    const char *id, *code, *name;
    int sort;
  };
  static const Category kCategories[] = {
      {"local-category-coffee", "COFFEE", "Coffee", 10},
      {"local-category-tea", "TEA", "Tea", 20},
      {"local-category-dessert", "DESSERT", "Dessert", 30},
  };
  // Categories go first because ResolveCategoryId looks them up; INSERT OR IGNORE skips a row that
  // clashes with an existing one, so the store's own rows stay as they are.
  for (const Category& c : kCategories)
    SeedCategory(QString::fromUtf8(c.id), QString::fromUtf8(c.code), QString::fromUtf8(c.name), now, c.sort);

  struct Menu {
    const char *id, *category, *categoryCode, *code, *name;
    std::int64_t price;
    int sort;
    bool recommended;
  };
  static const Menu kMenus[] = {
      {"local-menu-americano", "local-category-coffee", "COFFEE", "AMERICANO", "Americano", 4500, 10, true},
      {"local-menu-latte", "local-category-coffee", "COFFEE", "LATTE", "Cafe Latte", 5000, 20, false},
      {"local-menu-cappuccino", "local-category-coffee", "COFFEE", "CAPPUCCINO", "Cappuccino", 5500, 30, false},
      {"local-menu-black-tea", "local-category-tea", "TEA", "BLACKTEA", "Black Tea", 4000, 30, false},
      {"local-menu-green-tea", "local-category-tea", "TEA", "GREENTEA", "Green Tea", 4000, 40, false},
      {"local-menu-cake", "local-category-dessert", "DESSERT", "CAKE", "Cake", 6000, 50, true},
      {"local-menu-cheesecake", "local-category-dessert", "DESSERT", "CHEESECAKE", "Cheesecake", 6500, 60, false},
  };
  // The category is resolved per menu, so a menu whose starter category was skipped lands in the
  // store's own category of that code, or gets none.
  for (const Menu& m : kMenus)
    SeedMenu(QString::fromUtf8(m.id),
             ResolveCategoryId(QString::fromUtf8(m.category), QString::fromUtf8(m.categoryCode)),
             QString::fromUtf8(m.code), QString::fromUtf8(m.name), m.price, m.sort, m.recommended, now);

  struct Group {
    const char *id, *code, *name, *selection;
    int minSelect, maxSelect, sort;
  };
  // The single groups require exactly one choice (1..1); the extra-shot group allows none up to
  // two.
  static const Group kGroups[] = {
      {"local-option-group-temperature", "TEMP", "온도", "single", 1, 1, 10},
      {"local-option-group-extra-shot", "SHOT", "샷 추가", "multiple", 0, 2, 20},
      {"local-option-group-size", "SIZE", "사이즈", "single", 1, 1, 30},
  };
  // Groups come before items and links, since both check that their group exists.
  for (const Group& g : kGroups)
    SeedOptionGroup(QString::fromUtf8(g.id), QString::fromUtf8(g.code), QString::fromUtf8(g.name),
                    QString::fromUtf8(g.selection), g.minSelect, g.maxSelect, g.sort, now);

  struct Item {
    const char *id, *group, *code, *name;
    std::int64_t delta;
    int sort;
    bool isDefault;
  };
  // price_delta is added to the menu price; each single group has one default item, the one with
  // delta 0.
  static const Item kItems[] = {
      {"local-option-item-hot", "local-option-group-temperature", "HOT", "핫", 0, 10, true},
      {"local-option-item-ice", "local-option-group-temperature", "ICE", "아이스", 500, 20, false},
      {"local-option-item-shot", "local-option-group-extra-shot", "SHOT1", "샷 추가", 600, 10, false},
      {"local-option-item-regular", "local-option-group-size", "REGULAR", "Regular", 0, 10, true},
      {"local-option-item-large", "local-option-group-size", "LARGE", "Large", 1000, 20, false},
  };
  for (const Item& i : kItems)
    SeedOptionItem(QString::fromUtf8(i.id), QString::fromUtf8(i.group), QString::fromUtf8(i.code),
                   QString::fromUtf8(i.name), i.delta, i.sort, i.isDefault, now);

  struct Link {
    const char *id, *menu, *group;
    int sort;
  };
  // The desserts get no option group, and only the cappuccino is linked to size.
  static const Link kLinks[] = {
      {"local-mog-americano-temp", "local-menu-americano", "local-option-group-temperature", 10},
      {"local-mog-americano-shot", "local-menu-americano", "local-option-group-extra-shot", 20},
      {"local-mog-latte-temp", "local-menu-latte", "local-option-group-temperature", 10},
      {"local-mog-latte-shot", "local-menu-latte", "local-option-group-extra-shot", 20},
      {"local-mog-cappuccino-temp", "local-menu-cappuccino", "local-option-group-temperature", 10},
      {"local-mog-cappuccino-size", "local-menu-cappuccino", "local-option-group-size", 20},
      {"local-mog-blacktea-temp", "local-menu-black-tea", "local-option-group-temperature", 10},
      {"local-mog-greentea-temp", "local-menu-green-tea", "local-option-group-temperature", 10},
  };
  // Links go last: each needs both its menu and its group, so a skipped menu or group leaves its
  // links out.
  for (const Link& l : kLinks)
    SeedMenuOptionLink(QString::fromUtf8(l.id), QString::fromUtf8(l.menu), QString::fromUtf8(l.group), l.sort,
                       now);

  // Marked only after every step; inside the caller's transaction the seed and its marker commit
  // together.
  MarkStarterCatalogSeeded(now);
}

void TStoreContextService::SeedCategory(const QString& id, const QString& code, const QString& name,
                                        const QString& now, int sortOrder) {
  // The row starts active, not deleted and "local_only", and the one :now parameter fills both
  // timestamps.
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT OR IGNORE INTO menu_categories (category_id, store_profile_id, category_code, name, sort_order, "
      "is_active, is_deleted, sync_status, created_at, updated_at) VALUES (:id, :store, :code, :name, :sort, 1, 0, "
      "'local_only', :now, :now)"));
  q.Bind(":id", id).Bind(":store", kStoreId).Bind(":code", code).Bind(":name", name).Bind(":sort", sortOrder)
      .Bind(":now", now);
  q.Exec();
}

void TStoreContextService::SeedMenu(const QString& id, const QString& categoryId, const QString& code,
                                    const QString& name, std::int64_t price, int sortOrder, bool recommended,
                                    const QString& now) {
  // is_sold_out and is_hidden start at 0, so a seeded menu shows on the sales screen.
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT OR IGNORE INTO menus (menu_id, store_profile_id, category_id, menu_code, name, base_price, "
      "is_recommended, is_sold_out, is_hidden, sort_order, sync_status, created_at, updated_at) VALUES (:id, "
      ":store, :category, :code, :name, :price, :recommended, 0, 0, :sort, 'local_only', :now, :now)"));
  // BindTextOrNull is used for the category, the one value that is empty when ResolveCategoryId
  // found nothing.
  q.Bind(":id", id).Bind(":store", kStoreId).BindTextOrNull(":category", categoryId).Bind(":code", code)
      .Bind(":name", name).Bind(":price", price).Bind(":recommended", recommended).Bind(":sort", sortOrder)
      .Bind(":now", now);
  q.Exec();
}

void TStoreContextService::SeedOptionGroup(const QString& id, const QString& code, const QString& name,
                                           const QString& selectionType, int minSelect, int maxSelect,
                                           int sortOrder, const QString& now) {
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT OR IGNORE INTO option_groups (option_group_id, store_profile_id, group_code, name, selection_type, "
      "min_select_count, max_select_count, allow_duplicate, sort_order, is_active, is_deleted, sync_status, "
      "created_at, updated_at) VALUES (:id, :store, :code, :name, :selection, :min, :max, 0, :sort, 1, 0, "
      "'local_only', :now, :now)"));
  // allow_duplicate is fixed at 0; the bounds are bound as given, e.g. 0 and 2 for the extra shot.
  q.Bind(":id", id).Bind(":store", kStoreId).Bind(":code", code).Bind(":name", name)
      .Bind(":selection", selectionType).Bind(":min", minSelect).Bind(":max", maxSelect).Bind(":sort", sortOrder)
      .Bind(":now", now);
  q.Exec();
}

void TStoreContextService::SeedOptionItem(const QString& id, const QString& groupId, const QString& code,
                                          const QString& name, std::int64_t priceDelta, int sortOrder,
                                          bool isDefault, const QString& now) {
  // Only into a group that exists: an item of a skipped group would never be shown.
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT OR IGNORE INTO option_items (option_item_id, option_group_id, item_code, name, price_delta, "
      "is_default, is_hidden, sort_order, is_deleted, sync_status, created_at, updated_at) "
      "SELECT :id, :group, :code, :name, :delta, :is_default, 0, :sort, 0, 'local_only', :now, :now "
      "WHERE EXISTS (SELECT 1 FROM option_groups WHERE option_group_id = :group)"));
  // The same :group value fills the column and feeds the EXISTS test; with no such group the
  // SELECT yields no row and nothing is written, without an error.
  q.Bind(":id", id).Bind(":group", groupId).Bind(":code", code).Bind(":name", name).Bind(":delta", priceDelta)
      .Bind(":is_default", isDefault).Bind(":sort", sortOrder).Bind(":now", now);
  q.Exec();
}

void TStoreContextService::SeedMenuOptionLink(const QString& id, const QString& menuId, const QString& groupId,
                                              int sortOrder, const QString& now) {
  // A starter menu skipped because the store has its own menu of that code must
  // not get a link row pointing at nothing.
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT OR IGNORE INTO menu_option_groups (menu_option_group_id, menu_id, option_group_id, sort_order, "
      "sync_status, created_at, updated_at) SELECT :id, :menu, :group, :sort, 'local_only', :now, :now "
      "WHERE EXISTS (SELECT 1 FROM menus WHERE menu_id = :menu) "
      "AND EXISTS (SELECT 1 FROM option_groups WHERE option_group_id = :group)"));
  // No row is written when either the menu or the group is missing; a link id already present is
  // ignored.
  q.Bind(":id", id).Bind(":menu", menuId).Bind(":group", groupId).Bind(":sort", sortOrder).Bind(":now", now);
  q.Exec();
}

void TStoreContextService::MarkStarterCatalogSeeded(const QString& now) {
  // OR REPLACE sets the marker even when a row with this key exists, typed "boolean".
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT OR REPLACE INTO app_settings (setting_key, setting_value, value_type, updated_at) "
      "VALUES ('starter_catalog_seeded', 'true', 'boolean', :now)"));
  q.Bind(":now", now);
  q.Exec();
}
