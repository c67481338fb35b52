/*
 * Tests that seeding the starter cafe catalog writes a fixed set of categories, menus, option
 * groups, option items and menu-option links once per database, with the starter_catalog_seeded
 * setting as the guard. Each test starts from a DbTest database whose store profile is ensured at
 * kNow, and compares row counts of the five catalog tables through Counts. The cases cover a
 * repeat seed after the owner deleted rows, a flag stored with any value, store rows that share a
 * starter code, a database holding starter rows but no flag, and the startup path through
 * EnsureLocalDefaults.
 */
#include "data/database.h"
#include "data/store_context_service.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

namespace {

using Ctx = TStoreContextService;
// Fixed timestamp passed to every seed call, so the created_at of seeded rows can be matched
// exactly in a WHERE clause.
const QString kNow = QStringLiteral("2026-05-01T09:00:00");

// Runs a query that returns one integer; used both for COUNT(*) and for single-column lookups of
// prices and sort orders.
std::int64_t Scalar(const QString& sql) { return Db().ExecScalarInt64(sql); }

// One snapshot of the five catalog table sizes; the defaulted == lets EXPECT_EQ compare whole
// snapshots at once.
struct CatalogCounts {
  std::int64_t categories, menus, groups, items, links;
  bool operator==(const CatalogCounts&) const = default;
};

// The initializers must stay in field order (categories, menus, groups, items, links), or the
// counts land in the wrong fields.
CatalogCounts Counts() {
  return {Scalar("SELECT COUNT(*) FROM menu_categories"), Scalar("SELECT COUNT(*) FROM menus"),
          Scalar("SELECT COUNT(*) FROM option_groups"), Scalar("SELECT COUNT(*) FROM option_items"),
          Scalar("SELECT COUNT(*) FROM menu_option_groups")};
}

// gtest finds this by argument-dependent lookup and prints a failing snapshot as
// categories/menus/groups/items/links, for example 3/7/3/5/8.
void PrintTo(const CatalogCounts& c, std::ostream* os) {
  *os << c.categories << "/" << c.menus << "/" << c.groups << "/" << c.items << "/" << c.links;
}

class StarterCatalogTest : public DbTest {
 protected:
  // The profile is created before any seed, because seeded menus are expected to carry
  // store_profile_id 'local-default-store'.
  void SetUp() override {
    DbTest::SetUp();
    Ctx::EnsureStoreProfile(kNow);
  }
};

TEST_F(StarterCatalogTest, SeedsTheCafeCatalogOnce) {
  Ctx::SeedStarterCatalog(kNow);
  // A full seed gives 3 categories, 7 menus, 3 option groups, 5 option items and 8 menu-option
  // links.
  EXPECT_EQ(Counts(), (CatalogCounts{3, 7, 3, 5, 8}));
  EXPECT_EQ(Ctx::ReadSetting("starter_catalog_seeded"), "true");
  EXPECT_EQ(Scalar("SELECT sort_order FROM menus WHERE menu_id = 'local-menu-black-tea'"), 30);
  EXPECT_EQ(Scalar("SELECT base_price FROM menus WHERE menu_code = 'CHEESECAKE'"), 6500);
  EXPECT_EQ(Scalar("SELECT price_delta FROM option_items WHERE item_code = 'LARGE'"), 1000);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM menus WHERE sync_status = 'local_only' AND created_at = '" + kNow +
                   "' AND store_profile_id = 'local-default-store'"),
            7);
  // Neither the cake menus nor the cheesecake menu receive option links.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM menu_option_groups WHERE menu_id LIKE 'local-menu-cake%' "
                   "OR menu_id = 'local-menu-cheesecake'"),
            0);
  Statement name = Db().NewQuery("SELECT name FROM option_groups WHERE group_code = 'SHOT'");
  ASSERT_TRUE(name.Step());
  EXPECT_EQ(name.Text(0), QStringLiteral("샷 추가"));

  // A second start adds nothing, even after the owner deleted the starter rows.
  Db().ExecSql("DELETE FROM menu_option_groups");
  // Link rows are deleted before items and menus, so no link is left pointing at a deleted parent.
  Db().ExecSql("DELETE FROM option_items");
  Db().ExecSql("DELETE FROM menus");
  Ctx::SeedStarterCatalog(kNow);
  // Categories and groups were never deleted and stay at 3; the stored flag stops the reseed from
  // bringing back menus, items or links.
  EXPECT_EQ(Counts(), (CatalogCounts{3, 0, 3, 0, 0}));
}

TEST_F(StarterCatalogTest, AnyStoredFlagValuePreventsTheSeed) {
  // The flag holds 'false', yet the seed still writes nothing: the presence of the key decides,
  // not its value.
  Db().ExecSql("INSERT INTO app_settings (setting_key, setting_value, value_type) "
               "VALUES ('starter_catalog_seeded', 'false', 'boolean')");
  Ctx::SeedStarterCatalog(kNow);
  EXPECT_EQ(Counts(), (CatalogCounts{0, 0, 0, 0, 0}));
}

TEST_F(StarterCatalogTest, StoreMenuWithTheSameCodeIsKeptAndGetsNoStarterLinks) {
  // The store's own Americano uses the starter code AMERICANO but a different menu_id and price.
  Db().ExecSql("INSERT INTO menus (menu_id, store_profile_id, menu_code, name, base_price, is_hidden) "
               "VALUES ('own-americano', 'local-default-store', 'AMERICANO', 'House Americano', 3800, 0)");
  Ctx::SeedStarterCatalog(kNow);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM menus WHERE menu_code = 'AMERICANO'"), 1);
  EXPECT_EQ(Scalar("SELECT base_price FROM menus WHERE menu_code = 'AMERICANO'"), 3800);
  // Seven menus in total means six starter menus plus the store's own row; the starter Americano
  // is skipped, not added beside it or written over it.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM menus"), 7);
  // No link row may point at the starter Americano that was never written.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM menu_option_groups l WHERE NOT EXISTS "
                   "(SELECT 1 FROM menus m WHERE m.menu_id = l.menu_id)"),
            0);
  // Six links instead of the usual eight: the links that would belong to the skipped starter
  // Americano are left out.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM menu_option_groups"), 6);
}

TEST_F(StarterCatalogTest, StarterMenusJoinTheStoresOwnCategoryOfTheSameCode) {
  // The store already has its own category with the starter code COFFEE.
  Db().ExecSql("INSERT INTO menu_categories (category_id, store_profile_id, category_code, name) "
               "VALUES ('own-coffee', 'local-default-store', 'COFFEE', '커피')");
  Ctx::SeedStarterCatalog(kNow);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM menu_categories WHERE category_code = 'COFFEE'"), 1);
  // Three starter menus attach to the store's own-coffee category, and no second COFFEE category
  // is created.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM menus WHERE category_id = 'own-coffee'"), 3);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM menus m WHERE NOT EXISTS "
                   "(SELECT 1 FROM menu_categories c WHERE c.category_id = m.category_id)"),
            0);
}

// A database from an older version already holds the starter rows but not the flag.
TEST_F(StarterCatalogTest, LegacyDatabaseGetsNoDuplicateCatalog) {
  Ctx::SeedStarterCatalog(kNow);
  // Editing a starter row and removing the flag makes the database look like one written before
  // the flag existed.
  Db().ExecSql("UPDATE menus SET name = 'Americano (hot)', base_price = 4700 WHERE menu_id = 'local-menu-americano'");
  Db().ExecSql("DELETE FROM app_settings WHERE setting_key = 'starter_catalog_seeded'");
  const CatalogCounts before = Counts();
  // This seed finds the starter rows already there, adds nothing, keeps the edited price of 4700,
  // and still records the flag.
  Ctx::SeedStarterCatalog(kNow);
  EXPECT_EQ(Counts(), before);
  EXPECT_EQ(Scalar("SELECT base_price FROM menus WHERE menu_id = 'local-menu-americano'"), 4700);
  EXPECT_EQ(Ctx::ReadSetting("starter_catalog_seeded"), "true");
}

TEST_F(StarterCatalogTest, StartupSeedsOncePerDatabase) {
  Ctx::EnsureLocalDefaults();
  const CatalogCounts first = Counts();
  EXPECT_EQ(first, (CatalogCounts{3, 7, 3, 5, 8}));
  const std::int64_t layouts = Scalar("SELECT COUNT(*) FROM table_layouts");
  const std::int64_t tables = Scalar("SELECT COUNT(*) FROM restaurant_tables");
  // A second startup leaves the catalog, the table layouts and the restaurant tables at the counts
  // from the first.
  Ctx::EnsureLocalDefaults();
  EXPECT_EQ(Counts(), first);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_layouts"), layouts);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM restaurant_tables"), tables);
}

}  // namespace
