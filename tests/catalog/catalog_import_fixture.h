/*
 * Gives catalog import tests a store with a fixed id, SQL helpers that insert kitchen printers and
 * a non-master terminal, a text snapshot of the catalog and printer-route tables, a sample import
 * package, and a catalog without codes saved through the repository. Every helper is static and
 * works through Db(), so it can only run after the CatalogDbTest base has set up the database.
 * Comparing the text of a Snapshot taken before and after an operation is how a test can see
 * whether rows were added, changed or removed.
 */
#pragma once

#include "catalog/menu_catalog_import_types.h"
#include "core/app_clock.h"
#include "data/store_context_service.h"
#include "data/database.h"
#include "domain/catalog_fixture.h"
#include "domain/menu_catalog_repository.h"

#include <QStringList>

// A store ("store-1", the store context's currency: KRW without minor digits)
// whose catalog tests build through the repository, as the screens do.
class CatalogImportTest : public CatalogDbTest {
 protected:
  // Same id as the manifest store in SamplePackage and the store every repository save in
  // BuildCatalogWithoutCodes uses.
  static inline const QString kStore = QStringLiteral("store-1");

  // Inserts a kitchen-role TCP profile whose display name is built from its code. Catalog rows
  // refer to printers by that code: SamplePackage names KIT1 on the coffee category and KIT2 on
  // the latte menu.
  static void AddKitchenPrinter(const QString& id, const QString& code, bool enabled, int sortOrder) {
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO printer_profiles (printer_id, printer_role, profile_code, display_name, connection_type, "
        "connection_value1, connection_value2, is_enabled, sort_order, created_at, updated_at) VALUES (:id, "
        "'kitchen', :code, :name, 'tcp', '127.0.0.1', '9100', :enabled, :sort, 'x', 'x')"));
    q.Bind("id", id);
    q.Bind("code", code);
    q.Bind("name", "Kitchen " + code);
    q.Bind("enabled", enabled);
    q.Bind("sort", sortOrder);
    q.Exec();
  }

  static void MakeSecondaryTerminal();

  // Every row of the catalog and route tables as one text. With `dataOnly` the
  // bookkeeping columns (time stamps, sync state) are left out, so the text shows
  // whether the catalog itself changed.
  static QString Snapshot(bool dataOnly = false);

  // A small package: two categories (Korean names), three menus, a shared option
  // group with two items, and links; kitchen printer KIT1 on the coffee category.
  static TMenuCatalogImportPackage SamplePackage();

  // Catalog built through the repository, without codes, as the editors leave it:
  // Korean names, a hidden menu, an option group shared by two menus with a
  // hidden item.
  static void BuildCatalogWithoutCodes(TMenuCatalogRepository& repo);
};

// ------------------------------------------------------------------ definitions
inline void CatalogImportTest::MakeSecondaryTerminal() {
  // Registers the terminal id the store context reports, with code 02 and is_master 0, so that
  // terminal reads as a non-master one.
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT INTO terminals (terminal_id, terminal_code, is_master, created_at, updated_at) "
      "VALUES (:id, '02', 0, 'x', 'x')"));
  q.Bind("id", TStoreContextService::CurrentTerminalId());
  q.Exec();
}

// Tables are read in a fixed order and each query sorts its rows, so equal data gives equal text.
// Each row becomes column=value| pairs ending in a newline, with NULL written out so it differs
// from empty text; a category row starts like category_id=c-coffee|. Route rules sort by type and
// key rather than route_id, and dataOnly also drops route_id, so rules recreated with new ids
// still compare equal.
inline QString CatalogImportTest::Snapshot(bool dataOnly) {
  QString out;
  for (const char* sql : {"SELECT * FROM menu_categories ORDER BY category_id", "SELECT * FROM menus ORDER BY menu_id",
                          "SELECT * FROM option_groups ORDER BY option_group_id",
                          "SELECT * FROM option_items ORDER BY option_item_id",
                          "SELECT * FROM menu_option_groups ORDER BY menu_option_group_id",
                          "SELECT * FROM printer_route_rules ORDER BY route_type, route_key"}) {
    Statement q = Db().NewQuery(QString::fromUtf8(sql));
    while (q.Step()) {
      for (int i = 0; i < q.ColumnCount(); ++i) {
        const QString column = q.ColumnName(i);
        if (dataOnly && (column == "updated_at" || column == "created_at" || column == "sync_status" ||
                         column == "sync_revision" || column == "last_synced_at" || column == "route_id"))
          continue;
        out += column + '=' + (q.IsNull(i) ? QStringLiteral("NULL") : q.Text(i)) + '|';
      }
      out += '\n';
    }
  }
  return out;
}

// Each import row carries its source file and row number, starting at 2 in every file. Values stay
// as text, as an import would read them, including a price with a thousands comma and an exempt
// tax value on DESSERT.
inline TMenuCatalogImportPackage CatalogImportTest::SamplePackage() {
  TMenuCatalogImportPackage p;
  p.Manifest = {1, "2026-12-01T10:00:00", kStore, "카페", "KRW", 0, 0, "merge_upsert"};
  p.Categories.push_back({{MenuCatalogImportTypes::kCategoriesFile, 2}, "COFFEE", "커피", "1", "true", "", "KIT1"});
  p.Categories.push_back({{MenuCatalogImportTypes::kCategoriesFile, 3}, "DESSERT", "디저트", "2", "true", "exempt", ""});
  const auto menu = [](int row, const char* code, const QString& name, const char* category, const char* price,
                       const char* printer) {
    TMenuCatalogImportMenuRow m;
    m.RowRef = {MenuCatalogImportTypes::kMenusFile, row};
    m.MenuCode = code;
    m.Name = name;
    m.CategoryCode = category;
    m.BasePrice = price;
    m.SortOrder = "1";
    m.KitchenPrinterProfileCode = printer;
    return m;
  };
  p.Menus.push_back(menu(2, "AMERICANO", "아메리카노", "COFFEE", "4,500", ""));
  p.Menus.push_back(menu(3, "LATTE", "카페라떼", "COFFEE", "5000", "KIT2"));
  p.Menus.push_back(menu(4, "CAKE", "치즈케이크", "DESSERT", "6500", ""));
  p.OptionGroups.push_back({{MenuCatalogImportTypes::kOptionGroupsFile, 2}, "SHOT", "샷 추가", "multiple", "0", "2", "false", "1", "true"});
  p.OptionItems.push_back({{MenuCatalogImportTypes::kOptionItemsFile, 2}, "SHOT", "SHOT1", "1샷", "500", "false", "false", "1"});
  p.OptionItems.push_back({{MenuCatalogImportTypes::kOptionItemsFile, 3}, "SHOT", "SHOT2", "2샷", "1000", "false", "false", "2"});
  p.MenuOptionLinks.push_back({{MenuCatalogImportTypes::kMenuOptionLinksFile, 2}, "AMERICANO", "SHOT", "1", "", "", ""});
  p.MenuOptionLinks.push_back({{MenuCatalogImportTypes::kMenuOptionLinksFile, 3}, "LATTE", "SHOT", "1", "true", "1", "2"});
  return p;
}

// Categories and menus get fixed ids here; the option group only gets its id from its save.
inline void CatalogImportTest::BuildCatalogWithoutCodes(TMenuCatalogRepository& repo) {
  TMenuCategoryInfo coffee;
  coffee.CategoryId = "c-coffee";
  coffee.Name = "커피";
  coffee.IsActive = true;
  coffee.KitchenPrinterProfileCode = "KIT1";
  repo.SaveCategory(coffee, kStore);
  // tea starts as a copy of coffee, so the copied printer code is cleared and the differing fields
  // are set over the copy.
  TMenuCategoryInfo tea = coffee;
  tea.CategoryId = "c-tea";
  tea.Name = "차";
  tea.IsActive = false;
  tea.HasDefaultTaxTreatment = true;
  tea.DefaultTaxTreatment = TTaxTreatment::ttExempt;
  tea.KitchenPrinterProfileCode.clear();
  repo.SaveCategory(tea, kStore);

  // Every menu gets the same description, which holds a comma, double quotes and a line break.
  const auto menu = [&](const char* id, const char* category, const QString& name, std::int64_t price, bool hidden) {
    TMenuCatalogItem m;
    m.MenuId = id;
    m.CategoryId = category;
    m.Name = name;
    m.BasePrice = price;
    m.IsHidden = hidden;
    m.Description = "설명, \"특별\"\n두 줄";
    repo.SaveMenu(m, kStore);
  };
  menu("m-1", "c-coffee", "아메리카노", 4500, false);
  menu("m-2", "c-coffee", "카페라떼", 5000, false);
  // Alongside one hidden menu, the catalog holds Iced Tea, a menu with a Latin name in the
  // inactive tea category.
  menu("m-3", "c-coffee", "바닐라라떼", 5500, true);
  menu("m-4", "c-tea", "Iced Tea", 4000, false);

  TOptionGroupInfo shot;
  shot.Name = "샷 추가";
  shot.SelectionType = TOptionSelectionType::ostMultiple;
  shot.MaxSelectCount = 2;
  shot.IsActive = true;
  TOptionItemInfo one;
  one.Name = "1샷";
  one.PriceDelta = 500;
  TOptionItemInfo two = one;
  two.Name = "2샷";
  two.PriceDelta = 1000;
  // The items are copies of one and share its defaults; only the name, price delta and hidden flag
  // differ.
  TOptionItemInfo staff = one;
  staff.Name = "직원샷";
  staff.IsHidden = true;
  shot.Items = {one, two, staff};
  repo.SaveOptionGroup(shot, kStore);
  // shot.OptionGroupId is never set before SaveOptionGroup, so the links use the id the save left
  // in it. Both coffee menus link to the same group, while m-3 and m-4 get none.
  for (const char* id : {"m-1", "m-2"}) {
    TMenuOptionGroupLinkInfo link;
    link.MenuId = id;
    link.OptionGroupId = shot.OptionGroupId;
    link.SortOrder = 1;
    repo.SaveMenuOptionGroupLink(link);
  }
}
