// Two terminals of one store, each with its own database, share the catalog
// through the store server.
#include "catalog_sync_fixture.h"

#include "data/sync_status.h"
#include "domain/menu_catalog_repository.h"

#include <QTemporaryDir>

// Runs two terminals against one fake server by switching the fixture's single connection between
// two database files. A is the fixture's own file, and B is a copy of it made before either
// terminal logs in.
class MenuCatalogTwoTerminalsTest : public CatalogSyncTest {
 protected:
  // The connection is closed while A's file is copied and reopened afterwards. Each terminal then
  // logs in on its own file, and A is left open for the test body.
  void SetUp() override {
    CatalogSyncTest::SetUp();
    pathA_ = Db().DatabaseFile();
    ASSERT_TRUE(dir_.isValid());
    pathB_ = dir_.filePath(QStringLiteral("terminal-b.db"));
    Db().CloseConnection();
    ASSERT_TRUE(QFile::copy(pathA_, pathB_));
    Db().OpenConnection(pathA_);
    LogIn();
    Use(pathB_);
    LogIn();
    Use(pathA_);
  }

  // Reopens the connection only when a different file is asked for, so repeated calls on the open
  // file keep the current connection.
  void Use(const QString& path) {
    if (Db().DatabaseFile() != path) Db().OpenConnection(path);
  }

  void SweepOn(const QString& path) {
    Use(path);
    Sweep();
  }

  // Every catalog row with the columns both terminals must agree on.
  QStringList Dump(const QString& path) {
    Use(path);
    // Local ids and server_id are included, so the dumps match only if B stored the rows under the
    // same ids that A created. sync_status comes last so the test can check that each row ends in
    // |synced.
    const char* const queries[] = {
        "SELECT 'cat', category_id, server_id, store_profile_id, category_code, name, sort_order, is_active, "
        "is_deleted, default_tax_treatment, kitchen_printer_profile_code, sync_status FROM menu_categories",
        "SELECT 'menu', menu_id, server_id, store_profile_id, category_id, menu_code, name, description, base_price, "
        "tax_treatment, auto_discount_kind, auto_discount_value, is_recommended, is_sold_out, is_hidden, sort_order, "
        "sync_status FROM menus",
        "SELECT 'group', option_group_id, server_id, store_profile_id, group_code, name, selection_type, "
        "min_select_count, max_select_count, allow_duplicate, sort_order, is_active, is_deleted, sync_status FROM "
        "option_groups",
        "SELECT 'item', option_item_id, server_id, option_group_id, item_code, name, price_delta, is_default, "
        "is_hidden, sort_order, is_deleted, sync_status FROM option_items",
        "SELECT 'link', menu_option_group_id, server_id, menu_id, option_group_id, sort_order, is_required_override, "
        "min_select_override, max_select_override, sync_status FROM menu_option_groups"};
    QStringList rows;
    for (const char* sql : queries) {
      Statement q = Db().NewQuery(QString::fromUtf8(sql));
      while (q.Step()) {
        QStringList fields;
        // NULL is written as the text NULL so it stays distinct from an empty string, and the
        // fields are joined with |.
        for (int i = 0; i < q.ColumnCount(); ++i) fields << (q.IsNull(i) ? QStringLiteral("NULL") : q.Text(i));
        rows << fields.join(QLatin1Char('|'));
      }
    }
    // The queries have no ORDER BY, so sorting makes two files with the same rows give equal
    // lists.
    rows.sort();
    return rows;
  }

  // Holds terminal B's file and removes it when the fixture is destroyed.
  QTemporaryDir dir_;
  QString pathA_, pathB_;
  // Used on both terminals, each time after Use has opened the wanted file.
  TMenuCatalogRepository repo_;
};

// Terminal A builds the catalog, pushes it, and B pulls it; the two dumps must then match. Next
// each terminal makes different edits, and three alternating sweeps must bring both files to the
// same rows, all synced, with every edit kept.
TEST_F(MenuCatalogTwoTerminalsTest, BothCatalogsConvergeAndNoLocalEditIsLost) {
  // Terminal A sets up the catalog with the owner's screens.
  TMenuCategoryInfo coffee{.CategoryCode = QStringLiteral("COF"), .Name = QStringLiteral("커피"), .IsActive = true};
  coffee.CategoryId = QStringLiteral("cat-coffee");
  repo_.SaveCategory(coffee, Store());
  TMenuCategoryInfo tea{.CategoryId = QStringLiteral("cat-tea"), .CategoryCode = QStringLiteral("TEA"),
                        .Name = QStringLiteral("차"), .IsActive = true};
  repo_.SaveCategory(tea, Store());
  // Builds a menu item from id, code, name, price and category; all other fields keep their
  // defaults.
  const auto menu = [](const char* id, const char* code, const char* name, std::int64_t price, const char* cat) {
    TMenuCatalogItem m;
    m.MenuId = QString::fromUtf8(id);
    m.MenuCode = QString::fromUtf8(code);
    m.Name = QString::fromUtf8(name);
    m.BasePrice = price;
    m.CategoryId = QString::fromUtf8(cat);
    return m;
  };
  repo_.SaveMenu(menu("m-ame", "AME", "아메리카노", 4500, "cat-coffee"), Store());
  repo_.SaveMenu(menu("m-lat", "LAT", "카페라떼", 5000, "cat-coffee"), Store());
  repo_.SaveMenu(menu("m-green", "GRN", "녹차", 4000, "cat-tea"), Store());
  repo_.SaveMenu(menu("m-mocha", "MOC", "카페모카", 5500, "cat-coffee"), Store());
  TOptionGroupInfo size{.Name = QStringLiteral("사이즈"), .MaxSelectCount = 1, .IsActive = true};
  size.GroupCode = QStringLiteral("SIZE");
  size.Items = {TOptionItemInfo{.ItemCode = QStringLiteral("L"), .Name = QStringLiteral("라지"), .PriceDelta = 500}};
  // The links below read size.OptionGroupId after this save.
  repo_.SaveOptionGroup(size, Store());
  TMenuOptionGroupLinkInfo sizeLink{.MenuId = QStringLiteral("m-ame"), .OptionGroupId = size.OptionGroupId};
  repo_.SaveMenuOptionGroupLink(sizeLink);
  TMenuOptionGroupLinkInfo mochaSize{.MenuId = QStringLiteral("m-mocha"), .OptionGroupId = size.OptionGroupId};
  repo_.SaveMenuOptionGroupLink(mochaSize);

  SweepOn(pathA_);  // no baseline yet: pull only
  SweepOn(pathA_);  // push
  SweepOn(pathB_);  // B receives the catalog
  // After A pushed and B pulled, both files must hold identical rows under identical ids.
  ASSERT_EQ(Dump(pathA_), Dump(pathB_));

  // This runs on B, the file left open by the last Dump, and shows the mocha link arrived before A
  // deletes it.
  ASSERT_EQ(SyncFixtures::Count(QStringLiteral("SELECT COUNT(*) FROM menu_option_groups WHERE menu_id = 'm-mocha'")),
            1);

  // An edit on each terminal: A changes a price, removes a menu and a menu's
  // option link; B adds an option group with a link, deletes a category and
  // moves its menu.
  Use(pathA_);
  repo_.SaveMenu(menu("m-ame", "AME", "아메리카노", 4800, "cat-coffee"), Store());
  repo_.HideMenu(QStringLiteral("m-lat"));
  repo_.DeleteMenuOptionGroupLink(mochaSize.MenuOptionGroupId);
  Use(pathB_);
  TOptionGroupInfo syrup{.Name = QStringLiteral("시럽"), .MaxSelectCount = 2, .IsActive = true};
  syrup.GroupCode = QStringLiteral("SYR");
  syrup.SelectionType = TOptionSelectionType::ostMultiple;
  syrup.Items = {TOptionItemInfo{.ItemCode = QStringLiteral("VAN"), .Name = QStringLiteral("바닐라"), .PriceDelta = 300},
                 TOptionItemInfo{.ItemCode = QStringLiteral("HAZ"), .Name = QStringLiteral("헤이즐넛"),
                                 .PriceDelta = 300, .SortOrder = 1}};
  repo_.SaveOptionGroup(syrup, Store());
  TMenuOptionGroupLinkInfo syrupLink{.MenuId = QStringLiteral("m-green"), .OptionGroupId = syrup.OptionGroupId,
                                     .HasMaxSelectOverride = true, .MaxSelectOverride = 1};
  repo_.SaveMenuOptionGroupLink(syrupLink);
  // B deletes the tea category, then moves its menu m-green to coffee.
  repo_.DeleteCategory(QStringLiteral("cat-tea"));
  repo_.SaveMenu(menu("m-green", "GRN", "녹차", 4000, "cat-coffee"), Store());

  // A pushes; B pushes its own edits and pulls A's; then A pulls B's edits.
  SweepOn(pathA_);
  SweepOn(pathB_);
  SweepOn(pathA_);
  const QStringList a = Dump(pathA_);
  EXPECT_EQ(a, Dump(pathB_));
  // No row may be left pending or in error on either side.
  for (const QString& row : a) EXPECT_TRUE(row.endsWith(QStringLiteral("|synced"))) << row.toStdString();

  Use(pathA_);
  const auto value = [](const char* sql) { return SyncFixtures::Text(QString::fromUtf8(sql)); };
  // These read A's file, which after the last sweep must also carry B's edits.
  EXPECT_EQ(value("SELECT base_price FROM menus WHERE menu_id = 'm-ame'"), QStringLiteral("4800"));
  EXPECT_EQ(value("SELECT is_hidden FROM menus WHERE menu_id = 'm-lat'"), QStringLiteral("1"));
  EXPECT_EQ(value("SELECT is_deleted FROM menu_categories WHERE category_id = 'cat-tea'"), QStringLiteral("1"));
  EXPECT_EQ(value("SELECT category_id FROM menus WHERE menu_id = 'm-green'"), QStringLiteral("cat-coffee"));
  EXPECT_EQ(value("SELECT g.name || ':' || l.max_select_override FROM menu_option_groups l JOIN option_groups g ON "
                  "g.option_group_id = l.option_group_id WHERE l.menu_id = 'm-green'"),
            QStringLiteral("시럽:1"));
  EXPECT_EQ(SyncFixtures::Count(QStringLiteral("SELECT COUNT(*) FROM option_items WHERE option_group_id = '%1'")
                                    .arg(syrup.OptionGroupId)),
            2);
  // The size link of m-ame survives, while the mocha link deleted on A is gone.
  EXPECT_EQ(SyncFixtures::Count(QStringLiteral("SELECT COUNT(*) FROM menu_option_groups WHERE menu_id = 'm-ame'")), 1);
  EXPECT_EQ(SyncFixtures::Count(QStringLiteral("SELECT COUNT(*) FROM menu_option_groups WHERE menu_id = 'm-mocha'")),
            0);
}
