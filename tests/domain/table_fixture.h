/*
 * Base fixture for the table-service tests, derived from DbTest, with static helpers that insert
 * and read rows using plain SQL. Menu and option ids are built from display names ('menu-' + name,
 * 'opt-' + name), so a test can find rows by name. The session, item and option rows carry fixed
 * timestamps earlier than the fixture clock, so any row the repository stamps with the current
 * time stands out. Scalar and Text return marker values instead of failing when a query finds no
 * row. Subclasses call the Add helpers in SetUp or in test bodies, then exercise repo_ and read
 * the results back.
 */
#pragma once

#include "catalog_fixture.h"  // PrintTo for texts
#include "core/app_clock.h"
#include "data/database.h"
#include "domain/cart_line_list.h"
#include "domain/table_order_repository.h"
#include "support/temp_env.h"

#include <QDateTime>
#include <QString>

#include <memory>

// A store with one hall of four tables ("t1" to "t4") and helpers that write and
// read the table-service rows directly, so the tests do not build their fixtures
// with the code under test. The clock stands at a fixed evening.
class TableDbTest : public DbTest {
 protected:
  // The base SetUp runs first so that the database exists. The inserts run in dependency order:
  // the layout references store-1, and the tables reference 'hall'. Tables are named '1' to '4'
  // and sorted 1 to 4.
  void SetUp() override {
    DbTest::SetUp();
    Db().ExecSql(QStringLiteral(
        "INSERT INTO store_profiles (store_profile_id, store_name, created_at, updated_at) VALUES ('store-1', "
        "'Store', 'x', 'x');"
        "INSERT INTO table_layouts (layout_id, store_profile_id, name, sort_order, created_at, updated_at) VALUES "
        "('hall', 'store-1', 'Hall', 10, 'x', 'x');"
        "INSERT INTO restaurant_tables (table_id, layout_id, name, sort_order, created_at, updated_at) VALUES "
        "('t1', 'hall', '1', 1, 'x', 'x'), ('t2', 'hall', '2', 2, 'x', 'x'), ('t3', 'hall', '3', 3, 'x', 'x'), "
        "('t4', 'hall', '4', 4, 'x', 'x');"));
  }

 public:
  // Cart lines and options, also for tests that need no database.
  static std::unique_ptr<TCartLine> Line(const QString& id, const QString& name, std::int64_t price, int quantity) {
    // Builds an unsaved cart line with no options and all other fields at their defaults.
    // Line("l1", "Tea", 4000, 2) gets MenuId "menu-Tea".
    auto line = std::make_unique<TCartLine>();
    line->LineId = id;
    line->MenuId = "menu-" + name;
    line->MenuName = name;
    line->UnitPrice = price;
    line->Quantity = quantity;
    return line;
  }

  // The field order is group id "grp", item id "opt-" + name, group name "Group", item name, price
  // delta, and quantity (default 1).
  static TCartLineOption Option(const QString& name, std::int64_t delta, int quantity = 1) {
    return TCartLineOption{"grp", "opt-" + name, "Group", name, delta, quantity};
  }

 protected:
  static void Exec(const QString& sql) { Db().ExecSql(sql); }

  // Returns 0 when no row comes back, which cannot be told apart from a real 0 count.
  static std::int64_t Scalar(const QString& sql) {
    Statement q = Db().NewQuery(sql);
    return q.Step() ? q.Int64(0) : 0;
  }

  static QString Text(const QString& sql) {
    Statement q = Db().NewQuery(sql);
    return q.Step() ? (q.IsNull(0) ? QStringLiteral("<null>") : q.Text(0)) : QStringLiteral("<none>");
  }

  // A session row written directly.
  static void AddSession(const QString& id, const QString& tableId, std::int64_t total, int guests = 2,
                         const QString& status = "active", const QString& discountKind = "none") {
    // Writes a session for store-1 created at 18:00. By default it has 2 guests, status active and
    // no order discount. note and order_id are not set, so SessionRow shows the note as '-'.
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO table_orders (table_order_id, table_id, store_profile_id, guest_count, status, total_amount, "
        "order_discount_kind, created_at, updated_at) VALUES (:id, :t, 'store-1', :g, :st, :tot, :k, "
        "'2026-03-14T18:00:00', '2026-03-14T18:00:00')"));
    q.Bind("id", id);
    q.Bind("t", tableId);
    q.Bind("g", guests);
    q.Bind("st", status);
    q.Bind("tot", total);
    q.Bind("k", discountKind);
    q.Exec();
  }

  // By default no units are paid. :c is bound once and fills both created_at and updated_at, so a
  // later createdAt orders items by time.
  static void AddItem(const QString& id, const QString& session, const QString& name, std::int64_t price, int quantity,
                      int paid = 0, const QString& createdAt = "2026-03-14T18:01:00") {
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO table_order_items (table_order_item_id, table_order_id, menu_id, menu_name_snapshot, quantity, "
        "paid_quantity, price_snapshot, created_at, updated_at) VALUES (:id, :s, :m, :n, :q, :p, :price, :c, :c)"));
    q.Bind("id", id);
    q.Bind("s", session);
    q.Bind("m", "menu-" + name);
    q.Bind("n", name);
    q.Bind("q", quantity);
    q.Bind("p", paid);
    q.Bind("price", price);
    q.Bind("c", createdAt);
    q.Exec();
  }

  static void AddItemOption(const QString& id, const QString& itemId, const QString& name, std::int64_t delta,
                            int sort) {
    // The option is always quantity 1 in group 'grp'. sort sets display_sort_order.
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO table_order_item_options (table_order_item_option_id, table_order_item_id, option_group_id, "
        "option_item_id, option_group_name_snapshot, option_item_name_snapshot, price_delta_snapshot, quantity, "
        "display_sort_order, created_at, updated_at) VALUES (:id, :item, 'grp', :oi, 'Group', :n, :d, 1, :s, "
        "'2026-03-14T18:01:00', '2026-03-14T18:01:00')"));
    q.Bind("id", id);
    q.Bind("item", itemId);
    q.Bind("oi", "opt-" + name);
    q.Bind("n", name);
    q.Bind("d", delta);
    q.Bind("s", sort);
    q.Exec();
  }

  // A child order of a session (a partial payment) with its settlement row.
  static void AddPayment(const QString& orderId, const QString& session, const QString& kind, std::int64_t amount,
                         const QString& paymentStatus = "paid", const QString& meta = QString(), int guests = 0,
                         int shares = 0, const QString& refundStatus = "none",
                         const QString& createdAt = "2026-03-14T19:00:00") {
    // Writes the child order under the session (parent_table_order_id) as a 'table' order, then
    // its settlement with id "set-" + orderId and quoted_amount equal to amount. An empty meta is
    // stored as NULL through BindTextOrNull.
    Statement o = Db().NewQuery(QStringLiteral(
        "INSERT INTO orders (order_id, store_profile_id, parent_table_order_id, settlement_kind, payment_status, "
        "total_amount, order_type, sales_channel) VALUES (:id, 'store-1', :s, :k, :ps, :a, 'table', 'pos_table')"));
    o.Bind("id", orderId);
    o.Bind("s", session);
    o.Bind("k", kind);
    o.Bind("ps", paymentStatus);
    o.Bind("a", amount);
    o.Exec();
    Statement s = Db().NewQuery(QStringLiteral(
        "INSERT INTO table_order_settlements (settlement_id, table_order_id, order_id, settlement_kind, guest_count, "
        "share_count, quoted_amount, meta_json, refund_status, created_at) VALUES (:id, :s, :o, :k, :g, :sh, :a, "
        ":m, :r, :c)"));
    s.Bind("id", "set-" + orderId);
    s.Bind("s", session);
    s.Bind("o", orderId);
    s.Bind("k", kind);
    s.Bind("g", guests);
    s.Bind("sh", shares);
    s.Bind("a", amount);
    s.BindTextOrNull("m", meta);
    s.Bind("r", refundStatus);
    s.Bind("c", createdAt);
    s.Exec();
  }

  // An order row that a session can point at.
  static void AddOrder(const QString& orderId, const QString& status = "PENDING", std::int64_t total = 0) {
    // A bare order row, PENDING with total 0 unless told otherwise, that a session's order_id can
    // point at.
    Statement o = Db().NewQuery(QStringLiteral(
        "INSERT INTO orders (order_id, store_profile_id, order_status, total_amount) VALUES (:id, 'store-1', :st, "
        ":t)"));
    o.Bind("id", orderId);
    o.Bind("st", status);
    o.Bind("t", total);
    o.Exec();
  }

  // The clock stands later than every timestamp the helpers write. Rows the repository stamps with
  // the current time, such as closed_at or the created_at of split items, therefore read as this
  // exact moment.
  ScopedClock clock_{QDateTime(QDate(2026, 3, 14), QTime(19, 30, 0))};
  // The repository under test, shared by every derived test.
  TTableOrderRepository repo_;
};
