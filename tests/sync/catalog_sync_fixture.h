/*
 * A SyncTest fixture for the menu catalog sync: SetUp resets the sync service's state and empties
 * the catalog tables, and static helpers then write categories, menus, option groups, option items
 * and menu-to-group links straight into the tables with a chosen sync_status and updated_at,
 * without the program's own write paths. Field reads a single value back, EtagKey gives the
 * settings key the service derives for the current server, store and store profile, and Sweep runs
 * one sync to completion.
 */
#pragma once

#include "sync_fixture.h"

#include "data/store_context_service.h"
#include "sync/menu_catalog_sync_service.h"

// Catalog rows written straight into the tables, in a given sync state, on an
// otherwise empty catalog.
class CatalogSyncTest : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    TMenuCatalogSyncService::ResetState();
    ClearCatalog();
  }

  static void ClearCatalog() {
    // Link rows go first and categories last, so no row is deleted before the rows that refer to
    // it.
    Db().ExecSql(QStringLiteral("DELETE FROM menu_option_groups; DELETE FROM option_items; DELETE FROM option_groups; "
                                "DELETE FROM menus; DELETE FROM menu_categories;"));
  }

  static QString Store() { return TStoreContextService::CurrentStoreProfileId(); }

  static void InsertCategory(const QString& id, const QString& code, const QString& status,
                             const QString& updatedAt = QStringLiteral("2026-03-01T10:00:00"),
                             const QString& serverId = {}, const QString& store = Store()) {
    // created_at and updated_at both take :u; the name is a fixed prefix plus the id, and the sort
    // order is fixed at 1.
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO menu_categories (category_id, server_id, store_profile_id, category_code, name, sort_order, "
        "sync_status, created_at, updated_at) VALUES (:id, :sid, :store, :code, :name, 1, :status, :u, :u)"));
    // store defaults to the current store profile; pass another to write a row that belongs to a
    // different store.
    q.Bind(":id", id).BindTextOrNull(":sid", serverId).Bind(":store", store).BindTextOrNull(":code", code);
    q.Bind(":name", QStringLiteral("분류 ") + id).Bind(":status", status).Bind(":u", updatedAt);
    q.Exec();
  }

  static void InsertMenu(const QString& id, const QString& code, const QString& categoryId, const QString& status,
                         const QString& updatedAt = QStringLiteral("2026-03-01T10:00:00"),
                         const QString& serverId = {}, const QString& store = Store()) {
    // Every menu gets the same base price, 4500; the name is a fixed prefix plus the id.
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO menus (menu_id, server_id, store_profile_id, category_id, menu_code, name, base_price, "
        "sync_status, created_at, updated_at) VALUES (:id, :sid, :store, :cat, :code, :name, 4500, :status, :u, :u)"));
    q.Bind(":id", id).BindTextOrNull(":sid", serverId).Bind(":store", store).BindTextOrNull(":cat", categoryId);
    q.BindTextOrNull(":code", code).Bind(":name", QStringLiteral("메뉴 ") + id).Bind(":status", status);
    q.Bind(":u", updatedAt);
    q.Exec();
  }

  static void InsertGroup(const QString& id, const QString& code, const QString& status,
                          const QString& updatedAt = QStringLiteral("2026-03-01T10:00:00"),
                          const QString& serverId = {}) {
    // Groups are always written for the current store profile as single-selection groups; there is
    // no store parameter.
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO option_groups (option_group_id, server_id, store_profile_id, group_code, name, selection_type, "
        "sync_status, created_at, updated_at) VALUES (:id, :sid, :store, :code, :name, 'single', :status, :u, :u)"));
    q.Bind(":id", id).BindTextOrNull(":sid", serverId).Bind(":store", Store()).BindTextOrNull(":code", code);
    q.Bind(":name", QStringLiteral("옵션 ") + id).Bind(":status", status).Bind(":u", updatedAt);
    q.Exec();
  }

  static void InsertItem(const QString& id, const QString& groupId, const QString& code, const QString& status,
                         int sortOrder, const QString& updatedAt = QStringLiteral("2026-03-01T10:00:00"),
                         const QString& serverId = {}) {
    // Items have no store column; they belong to a store only through option_group_id. Every
    // item's price delta is 500.
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO option_items (option_item_id, server_id, option_group_id, item_code, name, price_delta, "
        "sort_order, sync_status, created_at, updated_at) VALUES (:id, :sid, :g, :code, :name, 500, :sort, :status, "
        ":u, :u)"));
    q.Bind(":id", id).BindTextOrNull(":sid", serverId).Bind(":g", groupId).BindTextOrNull(":code", code);
    q.Bind(":name", QStringLiteral("항목 ") + id).Bind(":sort", sortOrder).Bind(":status", status);
    q.Bind(":u", updatedAt);
    q.Exec();
  }

  static void InsertLink(const QString& id, const QString& menuId, const QString& groupId, const QString& status,
                         int sortOrder = 0, const QString& updatedAt = QStringLiteral("2026-03-01T10:00:00")) {
    // Links carry no server id or code, only the two ids, a sort order and the sync fields.
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO menu_option_groups (menu_option_group_id, menu_id, option_group_id, sort_order, sync_status, "
        "created_at, updated_at) VALUES (:id, :m, :g, :sort, :status, :u, :u)"));
    q.Bind(":id", id).Bind(":m", menuId).Bind(":g", groupId).Bind(":sort", sortOrder).Bind(":status", status);
    q.Bind(":u", updatedAt);
    q.Exec();
  }

  // One column of one row, as text.
  static QString Field(const QString& table, const QString& key, const QString& id, const QString& column) {
    Statement q = Db().NewQuery(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id").arg(column, table, key));
    q.Bind(":id", id);
    return q.Step() ? (q.IsNull(0) ? QStringLiteral("<null>") : q.Text(0)) : QStringLiteral("<none>");
  }

  static QString EtagKey() {
    // The key is built from the session's server base URL and store id together with the current
    // store profile.
    return TMenuCatalogSyncService::EtagSettingKey(TServerSessionService::GetServerBaseUrl(),
                                                   TServerSessionService::GetStoreId(), Store());
  }

  // Runs one sweep to its end.
  void Sweep() {
    // A failed ASSERT here returns only from Sweep; the calling test carries on unless it checks
    // for the fatal failure itself.
    TMenuCatalogSyncService::Start(nullptr);
    ASSERT_TRUE(PumpUntil([] { return !TMenuCatalogSyncService::IsRunning(); }));
  }
};
