#pragma once

#include "catalog/menu_catalog_import_types.h"
#include "data/database.h"
#include "domain/catalog_fixture.h"
#include "domain/menu_catalog_repository.h"

#include <QStringList>

// A store ("store-1", the store context's currency: KRW without minor digits)
// whose catalog tests build through the repository, as the screens do.
class CatalogImportTest : public CatalogDbTest {
 protected:
  static inline const QString kStore = QStringLiteral("store-1");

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
