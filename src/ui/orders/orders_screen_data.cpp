/*
 * Reads the orders screen's data from the database and holds the status and formatting rules its
 * actions use. LoadOrderRows merges the business date's active table sessions and standalone
 * orders into one list through a single UNION ALL query, and LoadDetailItems reads one entry's
 * items with their options from either the table-session tables or the order tables. IsWorkingRow,
 * NextStatus and IsCancellableStatus each compare the status after
 * OrderStatusText::NormalizeStatus. ShortOrderNumber and TimeOfDay shorten stored text for
 * display, and HasUnrefundedPayments answers from an order's payment status and its payment rows.
 */
#include "ui/orders/orders_screen_data.h"

#include "core/app_text.h"
#include "data/database.h"
#include "domain/order_status_text.h"
#include "ui/kit/order_list_row_renderer.h"

#include <limits>

namespace OrdersScreenData {
namespace {

// Amounts of the screen are 32-bit; a stored amount beyond that is shown at the
// edge rather than wrapped into a wrong, possibly negative, figure.
std::int32_t Clamp32(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// The first half yields one row per active table session, marked is_table_session 1; IFNULL lets a
// session with no linked order pass for any business date, and display_id falls back to the table
// name. The second half yields orders of that date, marked 0, and drops any order an active
// session still links to, so such an order appears only once, as its session. An order whose
// status is outside the listed ones is left out, and a PICKED_UP order with a NULL order_type
// fails both PICKED_UP tests. ORDER BY sorts display_id as text.
const char* const kRowsSql =
    "SELECT 1 AS is_table_session, o.table_order_id AS unique_id, COALESCE(ord.order_id, '') AS linked_order_id, "
    "  COALESCE(NULLIF(TRIM(ord.display_order_no), ''), NULLIF(TRIM(ord.order_no), ''), COALESCE(t.name, '')) "
    "    AS display_id, "
    "  COALESCE(t.name, 'Table') AS table_name, COALESCE(t.table_id, '') AS table_id, o.created_at AS order_time, "
    "  o.total_amount AS total_amt, COALESCE(ord.discount_amount, 0) AS discount_amt, "
    "  COALESCE(ord.order_status, '') AS order_status, o.guest_count AS guest_cnt, "
    "  COALESCE(NULLIF(TRIM(ord.order_type), ''), 'TABLE') AS order_type, 'table_order' AS sales_channel, "
    "  '' AS cust_name, '' AS cust_phone, COALESCE(o.note, '') AS req_note, "
    "  COALESCE((SELECT GROUP_CONCAT(i.menu_name_snapshot, ', ') FROM table_order_items i "
    "            WHERE i.table_order_id = o.table_order_id), '') AS item_summary, "
    "  COALESCE(ord.payment_status, '') AS pay_status "
    "FROM table_orders o "
    "LEFT JOIN restaurant_tables t ON t.table_id = o.table_id "
    "LEFT JOIN orders ord ON ord.order_id = o.order_id "
    "WHERE o.status = 'active' AND IFNULL(ord.business_date, :business_date) = :business_date "
    "UNION ALL "
    "SELECT 0 AS is_table_session, o.order_id AS unique_id, o.order_id AS linked_order_id, "
    "  COALESCE(NULLIF(TRIM(o.display_order_no), ''), NULLIF(TRIM(o.order_no), '')) AS display_id, "
    "  CASE WHEN o.sales_channel = 'pos_table' THEN COALESCE(rt.name, 'Table') ELSE 'Takeout' END AS table_name, "
    "  CASE WHEN o.sales_channel = 'pos_table' THEN COALESCE(rt.table_id, tord.table_id, '') ELSE '' END "
    "    AS table_id, "
    "  o.placed_at AS order_time, o.total_amount AS total_amt, COALESCE(o.discount_amount, 0) AS discount_amt, "
    "  o.order_status AS order_status, "
    "  CASE WHEN o.sales_channel = 'pos_table' THEN COALESCE(tord.guest_count, 0) ELSE 0 END AS guest_cnt, "
    "  o.order_type AS order_type, o.sales_channel AS sales_channel, COALESCE(o.customer_name, '') AS cust_name, "
    "  COALESCE(o.customer_phone, '') AS cust_phone, COALESCE(o.request_note, '') AS req_note, "
    "  COALESCE((SELECT GROUP_CONCAT(i.menu_name_snapshot, ', ') FROM order_items i "
    "            WHERE i.order_id = o.order_id), '') AS item_summary, "
    "  COALESCE(o.payment_status, '') AS pay_status "
    "FROM orders o "
    "LEFT JOIN table_orders tord ON tord.order_id = o.order_id "
    "LEFT JOIN restaurant_tables rt ON rt.table_id = tord.table_id "
    "WHERE o.business_date = :business_date "
    "  AND NOT EXISTS (SELECT 1 FROM table_orders ts WHERE ts.status = 'active' AND ts.order_id = o.order_id) "
    // A table's running order that its session left behind unpaid (merged into
    // another table, or settled part by part in orders of their own) has
    // nothing left to cook or cancel.
    "  AND NOT (o.order_status = 'PENDING' AND o.sales_channel = 'pos_table' "
    "           AND EXISTS (SELECT 1 FROM table_orders tc WHERE tc.order_id = o.order_id AND tc.status <> 'active')) "
    "  AND (o.order_status IN ('PENDING', 'placed', 'PLACED', 'CONFIRMED', 'COOKING', 'READY', 'DISPATCHED') "
    "       OR (o.order_status = 'PICKED_UP' AND o.order_type = 'DELIVERY') "
    "       OR o.order_status IN ('SERVED', 'DELIVERED', 'CANCELLED', 'completed', 'COMPLETED') "
    "       OR (o.order_status = 'PICKED_UP' AND o.order_type <> 'DELIVERY')) "
    "ORDER BY display_id DESC";

}  // namespace

std::vector<TOrderListItem> LoadOrderRows(const QString& businessDate) {
  std::vector<TOrderListItem> rows;
  Statement q = Db().CreateQuery(QString::fromLatin1(kRowsSql));
  q.Bind("business_date", businessDate);
  while (q.Step()) {
    TOrderListItem r;
    // Only the first half of the query sets is_table_session to 1.
    r.IsTableSession = q.Int64("is_table_session") == 1;
    r.UniqueId = q.Text("unique_id");
    r.LinkedOrderId = q.Text("linked_order_id");
    r.DisplayId = q.Text("display_id");
    r.TableId = q.Text("table_id");
    r.TableName = q.Text("table_name");
    r.OrderTime = q.Text("order_time");
    // Clamp32 keeps out-of-range values at the edge: a stored 3000000000 becomes 2147483647, and
    // -3000000000 becomes -2147483648.
    r.TotalAmount = Clamp32(q.Int64("total_amt"));
    r.DiscountAmount = Clamp32(q.Int64("discount_amt"));
    r.ItemSummary = q.Text("item_summary");
    r.OrderStatus = q.Text("order_status");
    r.GuestCount = Clamp32(q.Int64("guest_cnt"));
    r.OrderType = q.Text("order_type");
    r.SalesChannel = q.Text("sales_channel");
    r.CustomerName = q.Text("cust_name");
    r.CustomerPhone = q.Text("cust_phone");
    r.RequestNote = q.Text("req_note");
    r.PaymentStatus = q.Text("pay_status");
    rows.push_back(std::move(r));
  }
  return rows;
}

// id is a table_order_id when isTableSession is true and an order_id otherwise. Items come in
// created_at order for sessions and display_sort_order for orders, with the item id breaking ties.
// For orders the base price is read into UnitPrice, while each option keeps its own price delta.
std::vector<TOrderDetailItem> LoadDetailItems(const QString& id, bool isTableSession) {
  std::vector<TOrderDetailItem> items;
  Statement q = Db().CreateQuery(
      isTableSession ? QStringLiteral("SELECT table_order_item_id AS order_item_id, menu_name_snapshot, quantity, "
                                      "price_snapshot FROM table_order_items WHERE table_order_id = :order_id "
                                      "ORDER BY created_at, table_order_item_id")
                     : QStringLiteral("SELECT order_item_id, menu_name_snapshot, quantity, base_price_snapshot AS "
                                      "price_snapshot FROM order_items WHERE order_id = :order_id "
                                      "ORDER BY display_sort_order, order_item_id"));
  // The options statement is prepared once here and reused for every item instead of being rebuilt
  // per item.
  Statement options = Db().CreateQuery(
      isTableSession ? QStringLiteral("SELECT option_item_name_snapshot, price_delta_snapshot "
                                      "FROM table_order_item_options WHERE table_order_item_id = :item_id "
                                      "ORDER BY display_sort_order, table_order_item_option_id")
                     : QStringLiteral("SELECT option_item_name_snapshot, price_delta_snapshot FROM order_item_options "
                                      "WHERE order_item_id = :item_id ORDER BY display_sort_order, "
                                      "order_item_option_id"));
  q.Bind("order_id", id);
  while (q.Step()) {
    TOrderDetailItem item;
    item.MenuName = q.Text("menu_name_snapshot");
    item.Quantity = Clamp32(q.Int64("quantity"));
    item.UnitPrice = Clamp32(q.Int64("price_snapshot"));
    // Reset starts the reused statement over before the next item's id is bound; without it, the
    // next item's options would be read through a statement that had already been stepped to its
    // end.
    options.Reset();
    options.Bind("item_id", q.Text("order_item_id"));
    while (options.Step())
      item.Options.push_back({options.Text("option_item_name_snapshot"),
                              Clamp32(options.Int64("price_delta_snapshot"))});
    items.push_back(std::move(item));
  }
  return items;
}

// A table session counts as working whatever its status. A delivery that is PICKED_UP still
// counts, because NextStatus still moves it on to DELIVERED. SERVED, DELIVERED, CANCELLED,
// COMPLETED and a non-delivery PICKED_UP give false.
bool IsWorkingRow(const TOrderListItem& row) {
  if (row.IsTableSession) return true;
  const QString s = OrderStatusText::NormalizeStatus(row.OrderStatus);
  if (s == QLatin1String("PENDING") || s == QLatin1String("CONFIRMED") || s == QLatin1String("COOKING") ||
      s == QLatin1String("READY") || s == QLatin1String("DISPATCHED"))
    return true;
  return s == QLatin1String("PICKED_UP") && AppText::SameText(row.OrderType, QStringLiteral("DELIVERY"));
}

// Traced example: a DELIVERY order steps READY → DISPATCHED → PICKED_UP → DELIVERED; a TAKEOUT
// order steps READY → PICKED_UP; any other type steps READY → SERVED. Statuses with no next step,
// such as SERVED or CANCELLED, return an empty string.
QString NextStatus(const QString& status, const QString& orderType) {
  const QString s = OrderStatusText::NormalizeStatus(status);
  if (s == QLatin1String("PENDING")) return QStringLiteral("CONFIRMED");
  if (s == QLatin1String("CONFIRMED")) return QStringLiteral("COOKING");
  if (s == QLatin1String("COOKING")) return QStringLiteral("READY");
  if (s == QLatin1String("READY")) {
    if (AppText::SameText(orderType, QStringLiteral("TAKEOUT"))) return QStringLiteral("PICKED_UP");
    if (AppText::SameText(orderType, QStringLiteral("DELIVERY"))) return QStringLiteral("DISPATCHED");
    return QStringLiteral("SERVED");
  }
  if (s == QLatin1String("DISPATCHED")) return QStringLiteral("PICKED_UP");
  if (s == QLatin1String("PICKED_UP") && AppText::SameText(orderType, QStringLiteral("DELIVERY")))
    return QStringLiteral("DELIVERED");
  return QString();
}

// The same set as the working statuses, except that a delivery already PICKED_UP cannot be
// cancelled; table sessions get no exception here.
bool IsCancellableStatus(const QString& status) {
  const QString s = OrderStatusText::NormalizeStatus(status);
  return s == QLatin1String("PENDING") || s == QLatin1String("CONFIRMED") || s == QLatin1String("COOKING") ||
         s == QLatin1String("READY") || s == QLatin1String("DISPATCHED");
}

// Traced examples: "12345678-A-7" has an 8-digit first part and gives "#A-7", and "12345678-A-7-9"
// also gives "#A-7" because only the second and third parts are kept. "T3-15" has two parts within
// 16 bytes and gives "#T3-15". The single-part "ABCDEFGHIJKLM" is 13 bytes and gives "#-", while
// "A-B-C" (first part not 8 digits, 5 bytes) gives "#A-B-C".
QString ShortOrderNumber(const QString& displayId) {
  // Lengths here count UTF-8 bytes, as the stored numbers are compared by bytes.
  const QString t = AppText::Trim(displayId);
  if (t.isEmpty()) return QStringLiteral("#-");
  const QStringList parts = t.split(QLatin1Char('-'));
  if (parts.size() > 2) {
    const QByteArray first = parts[0].toUtf8();
    bool digits = first.size() == 8;
    for (const char c : first)
      if (c < '0' || c > '9') digits = false;
    if (digits) return QStringLiteral("#") + parts[1] + QStringLiteral("-") + parts[2];
  }
  const int bytes = static_cast<int>(t.toUtf8().size());
  if (parts.size() == 2 && bytes <= 16) return QStringLiteral("#") + t;
  if (bytes > 12) return QStringLiteral("#-");
  return QStringLiteral("#") + t;
}

// For text of 16 or more characters, returns the five characters starting at index 11, so
// "XXXX-XX-XX 14:05:00" gives "14:05". Shorter text is returned unchanged.
QString TimeOfDay(const QString& orderTime) {
  return orderTime.size() >= 16 ? orderTime.mid(11, 5) : orderTime;
}

bool HasUnrefundedPayments(const QString& orderId) {
  // Payment rows stay when an order is refunded; its payment status says so.
  Statement q = Db().CreateQuery(QStringLiteral(
      "SELECT o.payment_status AS pay_status, "
      "  EXISTS (SELECT 1 FROM order_payments p WHERE p.order_id = o.order_id AND p.amount <> 0) AS has_payments "
      "FROM orders o WHERE o.order_id = :order_id"));
  q.Bind("order_id", orderId);
  // An order id with no matching row counts as having no payments.
  if (!q.Step()) return false;
  // Trimming and lowercasing first means " Paid " matches "paid".
  const QString status = AppText::LowerAscii(AppText::Trim(q.Text("pay_status")));
  // Refunded wins over payment rows, which stay after a refund. Otherwise "paid" or "partial" is
  // enough on its own, and any other status counts only when a nonzero payment row exists.
  if (status == QLatin1String("refunded")) return false;
  return status == QLatin1String("paid") || status == QLatin1String("partial") || q.Int64("has_payments") != 0;
}

}  // namespace OrdersScreenData
