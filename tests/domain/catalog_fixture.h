/*
 * A gtest fixture over the test database that writes store, category, menu, option group, option
 * item and menu-to-group link rows with raw SQL, and reads single values back for assertions.
 * SetUp runs the base setup and then adds store "store-1". Every other insert helper hardcodes
 * that store id or hangs off rows that do, so they all rely on it. Each helper binds its arguments
 * by name and executes once, and fills fixed columns with literals such as 'synced' and 'old'. The
 * QString PrintTo overload makes gtest show texts in quotes.
 */
#pragma once

#include "data/database.h"
#include "domain/menu_catalog_types.h"
#include "support/temp_env.h"

#include <QString>
#include <QVariant>

#include <ostream>

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// A database with one store ("store-1") and helpers that write catalog rows
// directly, so tests of the catalog code do not build their fixtures with the
// code under test.
class CatalogDbTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Added with "taxable" as its default treatment; the categories and menus inserted later point
    // at this id.
    AddStore("store-1", "taxable");
  }

  // The defaults give a tax_included store with vat_rate_bp 1000; created_at and updated_at are
  // the filler text 'x'.
  static void AddStore(const QString& id, const QString& defaultTreatment, const QString& taxMode = "tax_included",
                       int vatRateBp = 1000) {
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO store_profiles (store_profile_id, store_name, tax_mode, default_tax_treatment, vat_rate_bp, "
        "created_at, updated_at) VALUES (:id, 'Store', :mode, :treatment, :rate, 'x', 'x')"));
    q.Bind("id", id);
    q.Bind("mode", taxMode);
    q.Bind("treatment", defaultTreatment);
    q.Bind("rate", vatRateBp);
    q.Exec();
  }

  // A default-constructed treatment is a null QVariant and stores NULL in default_tax_treatment;
  // any other value is stored as its string form. The name comes from the id, so id "c1" is named
  // "Category c1".
  static void AddCategory(const QString& id, const QString& code, int sortOrder, const QVariant& treatment = {},
                          bool active = true, bool deleted = false) {
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO menu_categories (category_id, store_profile_id, category_code, name, sort_order, is_active, "
        "is_deleted, default_tax_treatment, sync_status, created_at, updated_at) VALUES (:id, 'store-1', :code, "
        ":name, :sort, :active, :deleted, :treatment, 'synced', 'old', 'old')"));
    q.Bind("id", id);
    q.Bind("code", code);
    q.Bind("name", "Category " + id);
    q.Bind("sort", sortOrder);
    q.Bind("active", active);
    q.Bind("deleted", deleted);
    if (treatment.isNull())
      q.BindNull("treatment");
    else
      q.Bind("treatment", treatment.toString());
    q.Exec();
  }

  // Every menu gets base_price 1000 whatever the test. The category and code go through
  // BindTextOrNull rather than Bind.
  static void AddMenu(const QString& id, const QString& categoryId, const QString& name, int sortOrder,
                      const QVariant& treatment = {}, bool hidden = false, bool soldOut = false,
                      const QString& code = {}) {
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO menus (menu_id, store_profile_id, category_id, menu_code, name, base_price, sort_order, "
        "is_hidden, is_sold_out, tax_treatment, sync_status, created_at, updated_at) VALUES (:id, 'store-1', "
        ":category, :code, :name, 1000, :sort, :hidden, :soldout, :treatment, 'synced', 'old', 'old')"));
    q.Bind("id", id);
    q.BindTextOrNull("category", categoryId);
    q.BindTextOrNull("code", code);
    q.Bind("name", name);
    q.Bind("sort", sortOrder);
    q.Bind("hidden", hidden);
    q.Bind("soldout", soldOut);
    // Same null-or-text rule as for categories: the default treatment leaves tax_treatment NULL.
    if (treatment.isNull())
      q.BindNull("treatment");
    else
      q.Bind("treatment", treatment.toString());
    q.Exec();
  }

  // selection_type is always 'single', even when maxSelect is above one.
  static void AddGroup(const QString& id, const QString& code, int minSelect, int maxSelect, int sortOrder = 0) {
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO option_groups (option_group_id, store_profile_id, group_code, name, selection_type, "
        "min_select_count, max_select_count, sort_order, sync_status, created_at, updated_at) VALUES (:id, "
        "'store-1', :code, :name, 'single', :min, :max, :sort, 'synced', 'old', 'old')"));
    q.Bind("id", id);
    q.Bind("code", code);
    q.Bind("name", "Group " + id);
    q.Bind("min", minSelect);
    q.Bind("max", maxSelect);
    q.Bind("sort", sortOrder);
    q.Exec();
  }

  static void AddItem(const QString& id, const QString& groupId, const QString& name, int sortOrder,
                      bool hidden = false, std::int64_t priceDelta = 0) {
    // The id is bound to both option_item_id and item_code, so each item's code equals its id.
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO option_items (option_item_id, option_group_id, item_code, name, price_delta, is_hidden, "
        "sort_order, sync_status, created_at, updated_at) VALUES (:id, :group, :id, :name, :delta, :hidden, :sort, "
        "'synced', 'old', 'old')"));
    q.Bind("id", id);
    q.Bind("group", groupId);
    q.Bind("name", name);
    q.Bind("delta", priceDelta);
    q.Bind("hidden", hidden);
    q.Bind("sort", sortOrder);
    q.Exec();
  }

  // Inserts one menu_option_groups row joining menuId to groupId, with its own id and sortOrder.
  static void AddLink(const QString& id, const QString& menuId, const QString& groupId, int sortOrder) {
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO menu_option_groups (menu_option_group_id, menu_id, option_group_id, sort_order, sync_status, "
        "created_at, updated_at) VALUES (:id, :menu, :group, :sort, 'synced', 'old', 'old')"));
    q.Bind("id", id);
    q.Bind("menu", menuId);
    q.Bind("group", groupId);
    q.Bind("sort", sortOrder);
    q.Exec();
  }

  static QString Text(const QString& sql) {
    Statement q = Db().NewQuery(sql);
    // Reads only the first column of the first row. With no row it returns "<no row>", so an
    // assertion on a missing row fails with that visible marker rather than with an empty text.
    return q.Step() ? q.Text(0) : QStringLiteral("<no row>");
  }

  // Returns the query's single integer result, as for a SELECT COUNT(*).
  static std::int64_t Count(const QString& sql) { return Db().ExecScalarInt64(sql); }
};
