/*
 * Tests the catalog export service against the fixture database. It covers codes derived from
 * names and kept unique, template exports, and exports that are read back and imported again.
 * CatalogExport::ExportTo writes kStore's package into a named subfolder of a temporary directory.
 * The tests read that folder with the CSV parser and often pass the result to the import service.
 * The unqualified helpers used in TEST_F bodies, such as AddKitchenPrinter,
 * BuildCatalogWithoutCodes, Snapshot, Text and Count, are inherited from CatalogImportTest.
 */
#include "catalog/menu_catalog_export_service.h"

#include "catalog/menu_catalog_csv_parser.h"
#include "catalog/menu_catalog_import_service.h"
#include "catalog_import_fixture.h"
#include "domain/printer_route_rule_repository.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace MenuCatalogImportTypes;

class CatalogExport : public CatalogImportTest {
 protected:
  // templateOnly is passed straight to ExportPackage; the folder is not made here but by the
  // export itself.
  QString ExportTo(const QString& name, bool templateOnly = false) {
    const QString folder = QDir(out_.path()).filePath(name);
    TMenuCatalogExportService().ExportPackage(kStore, folder, templateOnly);
    return folder;
  }
  QTemporaryDir out_;
};

TEST(CatalogExportCodes, CodesDerivedFromNames) {
  struct Case {
    const char* name;
    const char* prefix;
    const char* code;
  };
  // Letters are upper-cased and runs of spaces or "-" become one "_". Leading spaces and trailing
  // separators are dropped, so "- Coffee" keeps one leading "_". Hangul is dropped, leaving the
  // bare prefix. The last name is cut at 32 characters: "OPT", plus "XY", plus thirteen "_letter"
  // pairs, plus one "_" gives 3 + 2 + 26 + 1.
  const Case cases[] = {
      {"Iced Americano", "MENU", "MENUICED_AMERICANO"}, {"Hot - Tea", "MENU", "MENUHOT_TEA"},
      {"- Coffee", "CAT", "CAT_COFFEE"},                {"아메리카노", "MENU", "MENU"},
      {"  tea__  ", "GRP", "GRPTEA"},                   {"xy a b c d e f g h i j k l m n", "OPT", "OPTXY_A_B_C_D_E_F_G_H_I_J_K_L_M_"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TMenuCatalogExportService::MakeCodeFromName(QString::fromUtf8(c.name), c.prefix), c.code) << c.name;

  // MakeUniqueCode records each code it hands out in used and compares codes case-insensitively.
  // "coffee" therefore collides with CATCOFFEE and gets "-2". A stored code is preferred over the
  // name and keeps its own letters, so "catcoffee" becomes "catcoffee-3".
  TMenuCatalogExportService::TUsedCodes used;
  EXPECT_EQ(TMenuCatalogExportService::MakeUniqueCode("", "Coffee", used, "CAT"), "CATCOFFEE");
  EXPECT_EQ(TMenuCatalogExportService::MakeUniqueCode("", "coffee", used, "CAT"), "CATCOFFEE-2");
  EXPECT_EQ(TMenuCatalogExportService::MakeUniqueCode("catcoffee", "x", used, "CAT"), "catcoffee-3");
  const QString full(32, 'A');
  // A stored code of exactly 32 characters is kept the first time. On a repeat it is cut to 24
  // characters before "-2" is added.
  EXPECT_EQ(TMenuCatalogExportService::MakeUniqueCode(full, "", used, "CAT"), full);
  EXPECT_EQ(TMenuCatalogExportService::MakeUniqueCode(full, "", used, "CAT"), QString(24, 'A') + "-2");
  const QString longStored(40, 'B');
  // A stored code longer than 32 characters is returned unchanged when it is not yet used.
  EXPECT_EQ(TMenuCatalogExportService::MakeUniqueCode(longStored, "", used, "CAT"), longStored);
}

// A template carries the store's manifest, the kitchen printer list and the README, but no catalog
// rows, even though a catalog exists.
TEST_F(CatalogExport, TemplateHoldsManifestPrintersAndHeaderOnlyFiles) {
  AddKitchenPrinter("p-1", "KIT1", true, 1);
  AddKitchenPrinter("p-2", "KIT2", false, 2);
  TMenuCatalogRepository repo;
  BuildCatalogWithoutCodes(repo);
  const QString folder = ExportTo("template", true);
  const TMenuCatalogImportPackage p = TMenuCatalogCsvParser::ReadPackage(folder);
  EXPECT_TRUE(p.Categories.empty() && p.Menus.empty() && p.OptionGroups.empty() && p.OptionItems.empty() &&
              p.MenuOptionLinks.empty());
  ASSERT_EQ(p.KitchenPrinters.size(), 2u);
  // The disabled printer is listed too, with IsEnabled written as the text "false".
  EXPECT_EQ(p.KitchenPrinters[1].ProfileCode + ":" + p.KitchenPrinters[1].IsEnabled, "KIT2:false");
  EXPECT_EQ(p.Manifest.StoreProfileId, kStore);
  EXPECT_EQ(p.Manifest.StoreName, kStore);  // the store context has no name: the id stands in
  EXPECT_EQ(p.Manifest.CurrencyCode, "KRW");
  EXPECT_EQ(p.Manifest.ImportModeHint, "merge_upsert");
  EXPECT_TRUE(QFile::exists(folder + "/README.txt"));
  // Without kitchen printers there is no lookup file.
  Db().ExecSql("DELETE FROM printer_profiles WHERE printer_role = 'kitchen'");
  EXPECT_FALSE(QFile::exists(ExportTo("template2", true) + "/kitchen_printers_lookup.csv"));
}

// Exporting the catalog and importing it again must leave the stored catalog unchanged, apart from
// the route rules the import writes.
TEST_F(CatalogExport, ExportThenImportChangesNothing) {
  AddKitchenPrinter("p-1", "KIT1", true, 1);
  AddKitchenPrinter("p-2", "KIT2", false, 2);
  TMenuCatalogRepository repo;
  BuildCatalogWithoutCodes(repo);
  // A menu naming the disabled printer still exports and imports.
  Db().ExecSql("UPDATE menus SET kitchen_printer_profile_code = 'KIT2' WHERE menu_id = 'm-4'");

  const QString folder = ExportTo("first");
  // The derived codes are kept on the rows, so the next export names them alike.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM menus WHERE menu_code IS NULL"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM option_items WHERE item_code = ''"), 0);
  // Three menus derive the bare "MENU", and the suffixes follow the order the export visits them,
  // not menu_id order.
  EXPECT_EQ(Text("SELECT group_concat(menu_code, ',') FROM (SELECT menu_code FROM menus ORDER BY menu_id)"),
            "MENU-2,MENU-3,MENU,MENUICED_TEA");
  EXPECT_EQ(Text("SELECT group_concat(item_code, ',') FROM (SELECT item_code FROM option_items ORDER BY sort_order, "
                 "name)"),
            "OPT1,OPT2,OPT");

  const TMenuCatalogImportPackage package = TMenuCatalogCsvParser::ReadPackage(folder);
  EXPECT_EQ(package.Menus.size(), 4u);
  EXPECT_EQ(package.OptionItems.size(), 3u);
  EXPECT_EQ(package.MenuOptionLinks.size(), 2u);
  TMenuCatalogImportService importer;
  const auto validation = importer.ValidatePackage(package, kStore);
  QStringList issues;
  for (const auto& i : validation.Issues)
    issues << QString::number(i.Severity) + ":" + i.FileName + ":" + QString::number(i.RowNumber) + ":" + i.Message;
  // No error; the menu naming the disabled printer is pointed out.
  EXPECT_EQ(issues, QStringList{"1:menus.csv:2:kitchen printer 'KIT2' is disabled"});

  const QString before = Snapshot(true);
  const auto result = importer.ImportPackage(package, kStore);
  ASSERT_TRUE(result.Success) << result.Message.toStdString();
  // Every row matches a stored row by code, so nothing is inserted. The four menus still count as
  // updated even though their values did not change.
  EXPECT_EQ(result.CategoriesInserted + result.MenusInserted + result.OptionGroupsInserted +
                result.OptionItemsInserted + result.LinksInserted,
            0);
  EXPECT_EQ(result.MenusUpdated, 4);
  // The catalog's data is as it was; only route rules the import writes for its
  // rows may be new (the coffee category names KIT1).
  const auto withoutRoutes = [](const QString& snapshot) {
    QStringList lines = snapshot.split('\n');
    lines.removeIf([](const QString& line) { return line.startsWith("printer_id="); });
    return lines.join('\n').toStdString();
  };
  EXPECT_EQ(withoutRoutes(Snapshot(true)), withoutRoutes(before));
  // The coffee category to KIT1, and the tea to KIT2: switched off, but the
  // route waits for it.
  EXPECT_EQ(result.KitchenRoutesWritten, 2);
  TPrinterRouteRule rule;
  // m-4's rule points at p-2, the disabled KIT2, as the package named.
  ASSERT_TRUE(TPrinterRouteRuleRepository().FindRule("menu", "m-4", rule));
  EXPECT_EQ(rule.PrinterId, "p-2");

  // A second export gives the same package, cell for cell.
  const TMenuCatalogImportPackage again = TMenuCatalogCsvParser::ReadPackage(ExportTo("second"));
  ASSERT_EQ(again.Menus.size(), package.Menus.size());
  for (std::size_t i = 0; i < again.Menus.size(); ++i) {
    EXPECT_EQ(again.Menus[i].MenuCode, package.Menus[i].MenuCode);
    EXPECT_EQ(again.Menus[i].Description, package.Menus[i].Description);
    EXPECT_EQ(again.Menus[i].IsHidden, package.Menus[i].IsHidden);
  }
}

// A store with two minor digits exports prices with two decimals: 4500 minor units is "45.00". An
// amount discount of 50 becomes "0.50", while a percent discount stays "10" unscaled. A menu whose
// category was deleted exports a blank category code.
TEST_F(CatalogExport, RowsCarryTheirFlagsMoneyAndMissingCategory) {
  Db().ExecSql("UPDATE store_profiles SET currency_code = 'USD', currency_minor_unit = 2 "
               "WHERE store_profile_id = 'local-default-store'");
  AddStore("local-default-store", "taxable");
  Db().ExecSql("UPDATE store_profiles SET currency_code = 'USD', currency_minor_unit = 2, store_name = '  ' "
               "WHERE store_profile_id = 'local-default-store'");
  TMenuCatalogRepository repo;
  BuildCatalogWithoutCodes(repo);
  Db().ExecSql("UPDATE menus SET auto_discount_kind = 'amount', auto_discount_value = 50 WHERE menu_id = 'm-1'");
  Db().ExecSql("UPDATE menus SET auto_discount_kind = 'percent', auto_discount_value = 10 WHERE menu_id = 'm-2'");
  Db().ExecSql("UPDATE menu_categories SET is_deleted = 1 WHERE category_id = 'c-tea'");
  const TMenuCatalogImportPackage p = TMenuCatalogCsvParser::ReadPackage(ExportTo("usd"));
  EXPECT_EQ(p.Manifest.CurrencyMinorUnit, 2);
  QStringList menus;
  for (const auto& m : p.Menus)
    menus << QStringList{m.Name, m.CategoryCode, m.BasePrice, m.IsHidden, m.AutoDiscountKind, m.AutoDiscountValue}.join('|');
  // Menus come out in name order. A menu without an automatic discount writes "none" and "0".
  EXPECT_EQ(menus.join('\n').toStdString(),
            "Iced Tea||40.00|false|none|0\n바닐라라떼|CAT|55.00|true|none|0\n아메리카노|CAT|45.00|false|amount|0.50\n"
            "카페라떼|CAT|50.00|false|percent|10");
  ASSERT_EQ(p.OptionItems.size(), 3u);
  EXPECT_EQ(p.OptionItems[2].IsHidden, "true");

  // The owner's backup loads again: the tea stays on sale without a category,
  // and the next export writes it alike.
  TMenuCatalogImportService importer;
  EXPECT_FALSE(HasErrors(importer.ValidatePackage(p, kStore).Issues));
  const auto result = importer.ImportPackage(p, kStore);
  ASSERT_TRUE(result.Success) << result.Message.toStdString();
  EXPECT_EQ(result.MenusInserted + result.CategoriesInserted, 0);
  // "0:" means the tea is not hidden and has no category after the import.
  EXPECT_EQ(Text("SELECT is_hidden || ':' || COALESCE(category_id, '') FROM menus WHERE menu_id = 'm-4'"), "0:");
  EXPECT_EQ(TMenuCatalogCsvParser::ReadPackage(ExportTo("again")).Menus[0].CategoryCode, "");
}

TEST_F(CatalogExport, TwoExportsInOneSecondGetTheirOwnFolders) {
  // The clock is pinned so both calls see the same second.
  ScopedClock clock(QDateTime(QDate(2026, 12, 1), QTime(9, 5, 7)));
  // NewExportFolder names the folder after the clock's time to the second.
  const QString first = TMenuCatalogExportService::NewExportFolder(out_.path());
  EXPECT_TRUE(first.endsWith("/20261201-090507"));
  // Exporting into the first folder creates it, so the next call must choose another name and adds
  // "-2".
  TMenuCatalogExportService().ExportPackage(kStore, first, true);
  const QString second = TMenuCatalogExportService::NewExportFolder(out_.path());
  EXPECT_TRUE(second.endsWith("/20261201-090507-2"));
}

}  // namespace
