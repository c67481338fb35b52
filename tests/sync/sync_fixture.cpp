/*
 * Writes orders for the sync tests directly with SQL and reads single values back, bypassing the
 * domain writers. InsertOrder puts an order, its lines and one cash payment for the full total in
 * a single transaction. ImportAsRestored hands an uploaded body's snapshot to the restore import
 * as if the server had returned it. Count and Text run one query on the test database.
 */
#include "sync_fixture.h"

namespace SyncFixtures {

// Fixed columns: the default local store and terminal, a cash sale, terminal sequence 1, and
// placement at 12:00 on 2026-03-02.
void InsertOrder(const OrderSpec& order) {
  TdmDatabase& db = Db();
  DbTransaction tx(db);
  Statement o = db.NewQuery(QStringLiteral(
      "INSERT INTO orders (order_id, order_no, display_order_no, business_date, terminal_daily_sequence, "
      "terminal_code_snapshot, store_profile_id, terminal_id, order_type, sales_channel, order_status, "
      "payment_status, payment_method, subtotal_amount, total_amount, placed_at, completed_at, local_revision, "
      "created_at, updated_at) VALUES (:id, :id, :display, :bd, 1, '01', 'local-default-store', "
      "'local-default-terminal', 'STORE', 'pos', :status, :pay, 'cash', :total, :total, :placed, :completed, :rev, "
      ":placed, :placed)"));
  // A blank DisplayNo falls back to the order ID.
  o.Bind(":id", order.Id).Bind(":display", order.DisplayNo.isEmpty() ? order.Id : order.DisplayNo);
  o.Bind(":bd", order.BusinessDate).Bind(":status", order.Status).Bind(":pay", order.PaymentStatus);
  o.Bind(":total", order.Total).Bind(":placed", QStringLiteral("2026-03-02T12:00:00"));
  o.Bind(":completed", order.CompletedAt).Bind(":rev", order.Revision);
  o.Exec();
  // Lines of 0 gives an order with no item rows but still its payment.
  for (int i = 0; i < order.Lines; ++i) {
    Statement item = db.NewQuery(QStringLiteral(
        "INSERT INTO order_items (order_item_id, order_id, menu_id, menu_name_snapshot, base_price_snapshot, "
        "quantity, line_total_amount, display_sort_order, created_at, updated_at) VALUES (:item, :id, 'menu-1', "
        "'아메리카노', 4500, 1, 4500, :sort, '2026-03-02T12:00:00', '2026-03-02T12:00:00')"));
    // Item IDs are the order ID plus "-i" and the index, e.g. "o-1-i0", "o-1-i1".
    item.Bind(":item", order.Id + QStringLiteral("-i") + QString::number(i)).Bind(":id", order.Id).Bind(":sort", i);
    item.Exec();
  }
  Statement pay = db.NewQuery(QStringLiteral(
      "INSERT INTO order_payments (order_payment_id, order_id, payment_method, amount, paid_at, created_at, "
      "updated_at) VALUES (:pid, :id, 'cash', :total, '2026-03-02T12:00:04', '2026-03-02T12:00:04', "
      "'2026-03-02T12:00:04')"));
  // One payment, with ID "<order>-p", for the whole Total.
  pay.Bind(":pid", order.Id + QStringLiteral("-p")).Bind(":id", order.Id).Bind(":total", order.Total);
  pay.Exec();
  // No row is visible to other queries until this commit.
  tx.Commit();
}

// Wraps the snapshot in the item shape the import reads (serverId, schemaVersion 2 and the
// snapshot) for the default local store.
void ImportAsRestored(const nlohmann::ordered_json& body, const QString& serverId) {
  nlohmann::ordered_json item;
  item["serverId"] = serverId.toStdString();
  item["schemaVersion"] = 2;
  item["snapshot"] = body["snapshot"];
  TSalesRestoreSyncService::ImportRestoredOrder(item, QStringLiteral("local-default-store"));
}

std::int64_t Count(const QString& sql) { return Db().ExecScalarInt64(sql); }

QString Text(const QString& sql) {
  Statement q = Db().NewQuery(sql);
  // The first column of the first row, or an empty string when the query returns no row.
  return q.Step() ? q.Text(0) : QString();
}

}  // namespace SyncFixtures
