// The upload body of one stored order: a summary for the server's sales ledger
// and, under "snapshot", a copy of the order's rows that a restore reads back.
// Every member is always present: NULL text is sent as "", NULL numbers as 0.

#include "core/app_error.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/server_session_service.h"
#include "sync/sales_sync_service.h"
#include "sync/sync_json.h"

using json = nlohmann::ordered_json;

namespace {

// How Row reads a column: as text, as a 64-bit integer, or as an integer written as a JSON bool.
enum class Kind { Text, Int, Bool };

// Maps one JSON member name to the query column it is read from.
struct Member {
  const char* Name;    // JSON member
  const char* Column;  // column of the query
  Kind Type;
};

// Short aliases for the member tables below; Bool is written out in full where it is used.
constexpr Kind T = Kind::Text;
constexpr Kind I = Kind::Int;

// Builds one JSON object from the current row, with members in the listed order, since
// ordered_json keeps insertion order. Example: a NULL customer_name gives "", a NULL delivery_fee
// gives 0, and is_delivery_payment 2 gives true. A column absent from the query throws AppError,
// which fails the whole payload.
json Row(const Statement& q, std::initializer_list<Member> members) {
  json object = json::object();
  for (const Member& m : members) {
    const int index = q.ColumnIndex(m.Column);
    if (index < 0) throw AppError(QStringLiteral("BuildPayloadJson: column %1 missing").arg(QString::fromUtf8(m.Column)));
    switch (m.Type) {
      case Kind::Text:
        object[m.Name] = q.IsNull(index) ? std::string() : q.Text(index).toStdString();
        break;
      case Kind::Int:
        object[m.Name] = q.IsNull(index) ? std::int64_t{0} : q.Int64(index);
        break;
      case Kind::Bool:
        object[m.Name] = !q.IsNull(index) && q.Int64(index) != 0;
        break;
    }
  }
  return object;
}

// Names every column OrderObject reads; leaving one out here makes Row throw for it.
const char* const kOrderSql =
    "SELECT order_id, order_no, display_order_no, business_date, terminal_daily_sequence,   terminal_code_snapshot, "
    "order_type, sales_channel, order_status, payment_status,   payment_method, customer_name, customer_phone, "
    "delivery_address, request_note, internal_note,   subtotal_amount, discount_amount, order_discount_kind, "
    "order_discount_value, order_discount_reason,   service_amount, net_amount, tax_amount, delivery_fee, "
    "total_amount, placed_at, confirmed_at,   completed_at, cancelled_at, local_revision, currency_code_snapshot,   "
    "currency_minor_unit_snapshot, currency_display_decimals_snapshot, parent_table_order_id, settlement_kind FROM "
    "orders WHERE order_id = :order_id";

// The member names are the payload's camelCase keys; the currency members drop the columns'
// _snapshot suffix.
json OrderObject(const Statement& q) {
  return Row(q, {{"orderId", "order_id", T},
                 {"orderNo", "order_no", T},
                 {"displayOrderNo", "display_order_no", T},
                 {"businessDate", "business_date", T},
                 {"terminalDailySequence", "terminal_daily_sequence", I},
                 {"terminalCodeSnapshot", "terminal_code_snapshot", T},
                 {"orderType", "order_type", T},
                 {"salesChannel", "sales_channel", T},
                 {"orderStatus", "order_status", T},
                 {"paymentStatus", "payment_status", T},
                 {"paymentMethod", "payment_method", T},
                 {"customerName", "customer_name", T},
                 {"customerPhone", "customer_phone", T},
                 {"deliveryAddress", "delivery_address", T},
                 {"requestNote", "request_note", T},
                 {"internalNote", "internal_note", T},
                 {"subtotalAmount", "subtotal_amount", I},
                 {"discountAmount", "discount_amount", I},
                 {"orderDiscountKind", "order_discount_kind", T},
                 {"orderDiscountValue", "order_discount_value", I},
                 {"orderDiscountReason", "order_discount_reason", T},
                 {"serviceAmount", "service_amount", I},
                 {"netAmount", "net_amount", I},
                 {"taxAmount", "tax_amount", I},
                 {"deliveryFee", "delivery_fee", I},
                 {"totalAmount", "total_amount", I},
                 {"placedAt", "placed_at", T},
                 {"confirmedAt", "confirmed_at", T},
                 {"completedAt", "completed_at", T},
                 {"cancelledAt", "cancelled_at", T},
                 {"localRevision", "local_revision", I},
                 {"currencyCode", "currency_code_snapshot", T},
                 {"currencyMinorUnit", "currency_minor_unit_snapshot", I},
                 {"currencyDisplayDecimals", "currency_display_decimals_snapshot", I},
                 {"parentTableOrderId", "parent_table_order_id", T},
                 {"settlementKind", "settlement_kind", T}});
}

// Item row from SELECT *; BuildPayloadJson adds the options afterwards.
json ItemObject(const Statement& q) {
  return Row(q, {{"orderItemId", "order_item_id", T},
                 {"menuId", "menu_id", T},
                 {"menuServerId", "menu_server_id", T},
                 {"menuName", "menu_name_snapshot", T},
                 {"basePrice", "base_price_snapshot", I},
                 {"quantity", "quantity", I},
                 {"lineDiscountAmount", "line_discount_amount", I},
                 {"autoDiscountKind", "auto_discount_kind", T},
                 {"autoDiscountValue", "auto_discount_value", I},
                 {"autoDiscountMinQuantity", "auto_discount_min_quantity", I},
                 {"autoDiscountReason", "auto_discount_reason", T},
                 {"manualDiscountKind", "manual_discount_kind", T},
                 {"manualDiscountValue", "manual_discount_value", I},
                 {"manualDiscountReason", "manual_discount_reason", T},
                 {"lineTotalAmount", "line_total_amount", I},
                 {"taxTreatment", "tax_treatment_snapshot", T},
                 {"netAmount", "net_amount", I},
                 {"taxAmount", "tax_amount", I},
                 {"displaySortOrder", "display_sort_order", I},
                 {"createdAt", "created_at", T},
                 {"updatedAt", "updated_at", T}});
}

json OptionObject(const Statement& q) {
  return Row(q, {{"orderItemOptionId", "order_item_option_id", T},
                 {"optionGroupId", "option_group_id", T},
                 {"optionItemId", "option_item_id", T},
                 {"optionGroupServerId", "option_group_server_id", T},
                 {"optionItemServerId", "option_item_server_id", T},
                 {"optionGroupName", "option_group_name_snapshot", T},
                 {"optionItemName", "option_item_name_snapshot", T},
                 {"priceDelta", "price_delta_snapshot", I},
                 {"quantity", "quantity", I},
                 {"displaySortOrder", "display_sort_order", I},
                 {"createdAt", "created_at", T},
                 {"updatedAt", "updated_at", T}});
}

// paymentType is inserted first, and Row's members are merged after it; none of their keys repeat
// paymentType.
json PaymentObject(const Statement& q) {
  json payment = json::object();
  // The stored method goes through PaymentTypeText for the server's label, while the raw method is
  // also sent as paymentMethod.
  payment["paymentType"] = TSalesSyncService::PaymentTypeText(q.Text("payment_method")).toStdString();
  payment.update(Row(q, {{"paymentAmount", "amount", I},
                         {"orderPaymentId", "order_payment_id", T},
                         {"paymentMethod", "payment_method", T},
                         {"paidAt", "paid_at", T},
                         {"isDeliveryPayment", "is_delivery_payment", Kind::Bool},
                         {"approvalNo", "approval_no", T},
                         {"cardBin", "card_bin", T},
                         {"cardLast4", "card_last4", T},
                         {"paymentMetaJson", "payment_meta_json", T},
                         {"createdAt", "created_at", T},
                         {"updatedAt", "updated_at", T}}));
  return payment;
}

json AttemptObject(const Statement& q) {
  return Row(q, {{"paymentAttemptId", "payment_attempt_id", T},
                 {"paymentMethod", "payment_method", T},
                 {"amount", "amount", I},
                 {"approvalStatus", "approval_status", T},
                 {"finalizationStatus", "finalization_status", T},
                 {"recoveryStatus", "recovery_status", T},
                 {"approvalNo", "approval_no", T},
                 {"vanTransactionNo", "van_transaction_no", T},
                 {"responseCode", "response_code", T},
                 {"responseMessage", "response_message", T},
                 {"approvedAt", "approved_at", T},
                 {"finalizedAt", "finalized_at", T},
                 {"recoveryCheckedAt", "recovery_checked_at", T},
                 {"paymentMetaJson", "payment_meta_json", T},
                 {"createdAt", "created_at", T},
                 {"updatedAt", "updated_at", T}});
}

json RefundObject(const Statement& q) {
  return Row(q, {{"refundTransactionId", "refund_transaction_id", T},
                 {"orderPaymentId", "order_payment_id", T},
                 {"paymentAttemptId", "payment_attempt_id", T},
                 {"refundStatus", "refund_status", T},
                 {"refundMethod", "refund_method", T},
                 {"refundAmount", "refund_amount", I},
                 {"refundReason", "refund_reason", T},
                 {"approvalNo", "approval_no", T},
                 {"responseCode", "response_code", T},
                 {"responseMessage", "response_message", T},
                 {"refundedAt", "refunded_at", T},
                 {"printedAt", "printed_at", T},
                 {"createdAt", "created_at", T},
                 {"updatedAt", "updated_at", T}});
}

json StatusLogObject(const Statement& q) {
  return Row(q, {{"orderStatusLogId", "order_status_log_id", T},
                 {"fromStatus", "from_status", T},
                 {"toStatus", "to_status", T},
                 {"changedByTerminalId", "changed_by_terminal_id", T},
                 {"changedByUserCode", "changed_by_user_code", T},
                 {"remark", "remark", T},
                 {"changedAt", "changed_at", T},
                 {"createdAt", "created_at", T},
                 {"updatedAt", "updated_at", T}});
}

// Runs a per-order query and collects its rows.
template <typename Fn>
json Rows(const char* sql, const QString& orderId, Fn toJson) {
  // Rows come back in the order given by the SQL's ORDER BY; no rows give an empty array rather
  // than null.
  Statement q = Db().NewQuery(QString::fromUtf8(sql));
  q.Bind(":order_id", orderId);
  json rows = json::array();
  while (q.Step()) rows.push_back(toJson(q));
  return rows;
}

// Compares the upper-cased text, so "cancelled" and "Refunded" both match.
bool IsCancelOrRefund(const std::string& status) {
  const QString s = AppText::UpperAscii(QString::fromStdString(status));
  return s == QLatin1String("CANCELLED") || s == QLatin1String("REFUNDED");
}

}  // namespace

// Compared without regard to case. Returns a fixed label for cash, another for card, and a third
// for any other method, including an empty one.
QString TSalesSyncService::PaymentTypeText(const QString& paymentMethod) {
  if (AppText::SameText(paymentMethod, QStringLiteral("cash"))) return QStringLiteral("현금");
  if (AppText::SameText(paymentMethod, QStringLiteral("card"))) return QStringLiteral("신용카드");
  return QStringLiteral("기타");
}

// Keeps only ASCII digits, e.g. "12:30:05" gives "123005"; text with no digits gives an empty
// string.
QString TSalesSyncService::DigitsOnly(const QString& text) {
  QString digits;
  for (QChar c : text)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
  return digits;
}

// Sets localRevision to the revision read here, so the caller can guard the later status update
// against changes made after this read.
QString TSalesSyncService::BuildPayloadJson(const QString& orderId, std::int64_t& localRevision) {
  json order;
  {
    Statement q = Db().NewQuery(QString::fromUtf8(kOrderSql));
    q.Bind(":order_id", orderId);
    // A missing order throws; Start turns that into an empty payload, which the worker skips.
    if (!q.Step()) throw AppError(AppText::Fill(QStringLiteral("BuildPayloadJson: order %s not found"), {orderId}));
    order = OrderObject(q);
  }
  // Row always writes localRevision as an integer (0 for NULL), so this get has the right type.
  localRevision = order["localRevision"].get<std::int64_t>();

  // Items with their options; the item count is collected on the way.
  json items = json::array();
  json summaryItems = json::array();
  std::int64_t itemCount = 0;
  {
    // One options statement is reused for every item: Reset clears its previous run before the
    // next item's id is bound.
    Statement q = Db().NewQuery(QStringLiteral("SELECT * FROM order_items WHERE order_id = :order_id ORDER BY display_sort_order"));
    q.Bind(":order_id", orderId);
    Statement options = Db().NewQuery(QStringLiteral(
        "SELECT * FROM order_item_options WHERE order_item_id = :order_item_id ORDER BY display_sort_order, "
        "order_item_option_id"));
    while (q.Step()) {
      json item = ItemObject(q);
      options.Reset();
      options.Bind(":order_item_id", q.Text("order_item_id"));
      json optionRows = json::array();
      while (options.Step()) optionRows.push_back(OptionObject(options));
      item["options"] = std::move(optionRows);
      // itemCount sums quantities, not lines: two lines of quantity 3 and 1 give 4.
      itemCount += item["quantity"].get<std::int64_t>();
      // Summary line for the server's ledger; the full item, with its options, goes into the
      // snapshot.
      json summary = json::object();
      summary["itemCode"] = item["menuId"];
      summary["itemName"] = item["menuName"];
      summary["priceAmount"] = item["lineTotalAmount"];
      summary["itemCount"] = item["quantity"];
      summaryItems.push_back(std::move(summary));
      items.push_back(std::move(item));
    }
  }

  const json payments = Rows("SELECT * FROM order_payments WHERE order_id = :order_id ORDER BY paid_at, order_payment_id",
                             orderId, PaymentObject);
  const json attempts = Rows(
      "SELECT * FROM payment_attempts WHERE order_id = :order_id ORDER BY created_at, payment_attempt_id", orderId,
      AttemptObject);
  const json refunds = Rows(
      "SELECT * FROM refund_transactions WHERE order_id = :order_id ORDER BY created_at, refund_transaction_id", orderId,
      RefundObject);
  const json statusLogs = Rows(
      "SELECT * FROM order_status_logs WHERE order_id = :order_id ORDER BY changed_at, order_status_log_id", orderId,
      StatusLogObject);

  // Cancellation events are every refund row, followed by only those status logs whose new status
  // is CANCELLED or REFUNDED, each group in query order.
  json events = json::array();
  for (const json& refund : refunds) {
    json event = json::object();
    event["eventId"] = refund["refundTransactionId"];
    event["eventType"] = "refund";
    event["occurredAt"] = refund["refundedAt"];
    event["refundStatus"] = refund["refundStatus"];
    events.push_back(std::move(event));
  }
  for (const json& log : statusLogs) {
    const std::string to = log["toStatus"].get<std::string>();
    if (!IsCancelOrRefund(to)) continue;
    json event = json::object();
    event["eventId"] = log["orderStatusLogId"];
    // eventType is the status in lower case, e.g. CANCELLED gives "cancelled".
    event["eventType"] = AppText::LowerAscii(QString::fromStdString(to)).toStdString();
    event["occurredAt"] = log["changedAt"];
    event["orderStatus"] = to;
    events.push_back(std::move(event));
  }

  const QString completed = QString::fromStdString(order["completedAt"].get<std::string>());
  const QString placed = QString::fromStdString(order["placedAt"].get<std::string>());
  // Sale time is the completion time's digits, or the placed time's digits when the completion
  // time is empty or NULL.
  QString saleDtm = DigitsOnly(completed);
  if (saleDtm.isEmpty()) saleDtm = DigitsOnly(placed);

  json body = json::object();
  // The worker reads the server's SyncSchemaVersion in reply and keeps the order pending when it
  // is below 2.
  body["schemaVersion"] = 2;
  body["localRevision"] = localRevision;
  body["storeId"] = TServerSessionService::GetStoreId().toStdString();
  // The local order id is sent as cartCode, and the display number as saleId.
  body["cartCode"] = order["orderId"];
  body["saleId"] = order["displayOrderNo"];
  body["saleDtm"] = saleDtm.toStdString();
  body["placedAt"] = DigitsOnly(placed).toStdString();
  body["oprDate"] = order["businessDate"];
  body["posId"] = order["terminalCodeSnapshot"];
  body["saleType"] = order["salesChannel"];
  body["totalAmount"] = order["totalAmount"];
  body["discountAmount"] = order["discountAmount"];
  body["itemCount"] = itemCount;
  body["orderStatus"] = order["orderStatus"];
  body["paymentStatus"] = order["paymentStatus"];
  body["cancelledAt"] = order["cancelledAt"];
  // isReturn is true for cancelled orders as well as refunded ones.
  body["isReturn"] = IsCancelOrRefund(order["orderStatus"].get<std::string>());
  body["isReprint"] = false;
  body["items"] = std::move(summaryItems);
  // payments goes into both the body and the snapshot, so it is copied here rather than moved.
  body["payments"] = payments;
  body["cancellationEvents"] = std::move(events);
  json snapshot = json::object();
  snapshot["order"] = std::move(order);
  snapshot["items"] = std::move(items);
  snapshot["payments"] = payments;
  snapshot["paymentAttempts"] = attempts;
  snapshot["refundTransactions"] = refunds;
  snapshot["statusLogs"] = statusLogs;
  body["snapshot"] = std::move(snapshot);
  // Compact dump with no indentation; member order follows insertion because of ordered_json.
  return QString::fromStdString(body.dump());
}
