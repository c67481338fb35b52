// Every change the server must hear is sent. The table below names each field
// of the sales upload and every writer of it; each writer is run on orders the
// server already holds, and the real upload to the fake store server must then
// bring the server to exactly what the till holds. A writer that changes an
// uploaded field without marking its order leaves the server behind and fails.
//
// A writer is one row: what it is asked to do, the rows it starts from, and the
// fields it writes. The check compares every order's upload body before and
// after the write, so a writer that writes a field its row does not name fails
// too: the table stays true as the code changes.
#include "sync_fixture.h"

#include "core/app_clock.h"
#include "data/local_migration_runner.h"
#include "data/store_context_service.h"
#include "data/sync_status.h"
#include "domain/order_payment_repository.h"
#include "domain/order_repository.h"
#include "domain/payment_attempt_repository.h"
#include "domain/refund_transaction_repository.h"
#include "domain/table_merge_service.h"
#include "domain/table_part_taxes.h"
#include "domain/table_split_service.h"
#include "domain/table_transfer_service.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

using Fields = std::vector<std::string>;

// Concatenates field groups in order. A path named by two groups appears twice, which the checks
// tolerate because they only ask whether a path is present. The restore row, for one, joins
// kRefunds and kStatusLogs, which share three cancellationEvents paths.
Fields Join(std::initializer_list<Fields> groups) {
  Fields all;
  for (const Fields& g : groups) all.insert(all.end(), g.begin(), g.end());
  return all;
}

// ------------------------------------------------------------ the fields

// Members that no stored row gives: constants of the body, the session's store,
// and the revision, which every writer that marks its order raises (checked for
// each row apart).
const Fields kNotFromRows = {"schemaVersion", "isReprint", "storeId", "localRevision", "snapshot.order.localRevision"};

// The order header as every save of the order writes it.
const Fields kOrderHeader = {"saleId",
                             "placedAt",
                             "oprDate",
                             "posId",
                             "saleType",
                             "totalAmount",
                             "discountAmount",
                             "orderStatus",
                             "paymentStatus",
                             "isReturn",
                             "snapshot.order.orderNo",
                             "snapshot.order.displayOrderNo",
                             "snapshot.order.businessDate",
                             "snapshot.order.terminalDailySequence",
                             "snapshot.order.terminalCodeSnapshot",
                             "snapshot.order.orderType",
                             "snapshot.order.salesChannel",
                             "snapshot.order.orderStatus",
                             "snapshot.order.paymentStatus",
                             "snapshot.order.paymentMethod",
                             "snapshot.order.customerName",
                             "snapshot.order.customerPhone",
                             "snapshot.order.deliveryAddress",
                             "snapshot.order.requestNote",
                             "snapshot.order.internalNote",
                             "snapshot.order.subtotalAmount",
                             "snapshot.order.discountAmount",
                             "snapshot.order.orderDiscountKind",
                             "snapshot.order.orderDiscountValue",
                             "snapshot.order.orderDiscountReason",
                             "snapshot.order.serviceAmount",
                             "snapshot.order.netAmount",
                             "snapshot.order.taxAmount",
                             "snapshot.order.deliveryFee",
                             "snapshot.order.totalAmount",
                             "snapshot.order.placedAt",
                             "snapshot.order.parentTableOrderId",
                             "snapshot.order.settlementKind"};

// The rest of the header, written when the order row is made: its key, the
// currency it was sold in and the three status times (empty at first).
const Fields kOrderCreated = {"cartCode",
                              "saleDtm",
                              "cancelledAt",
                              "snapshot.order.orderId",
                              "snapshot.order.confirmedAt",
                              "snapshot.order.completedAt",
                              "snapshot.order.cancelledAt",
                              "snapshot.order.currencyCode",
                              "snapshot.order.currencyMinorUnit",
                              "snapshot.order.currencyDisplayDecimals"};

// An order's lines appear twice in the body: in the flat items[] list with four members, and in
// snapshot.items[] with every column. The top-level itemCount goes with them.
const Fields kItems = {"itemCount",
                       "items[].itemCode",
                       "items[].itemName",
                       "items[].priceAmount",
                       "items[].itemCount",
                       "snapshot.items[].orderItemId",
                       "snapshot.items[].menuId",
                       "snapshot.items[].menuServerId",
                       "snapshot.items[].menuName",
                       "snapshot.items[].basePrice",
                       "snapshot.items[].quantity",
                       "snapshot.items[].lineDiscountAmount",
                       "snapshot.items[].autoDiscountKind",
                       "snapshot.items[].autoDiscountValue",
                       "snapshot.items[].autoDiscountMinQuantity",
                       "snapshot.items[].autoDiscountReason",
                       "snapshot.items[].manualDiscountKind",
                       "snapshot.items[].manualDiscountValue",
                       "snapshot.items[].manualDiscountReason",
                       "snapshot.items[].lineTotalAmount",
                       "snapshot.items[].taxTreatment",
                       "snapshot.items[].netAmount",
                       "snapshot.items[].taxAmount",
                       "snapshot.items[].displaySortOrder",
                       "snapshot.items[].createdAt",
                       "snapshot.items[].updatedAt"};

// Options appear only inside snapshot.items[], with no counterpart in the flat list.
const Fields kOptions = {
    "snapshot.items[].options[].orderItemOptionId",  "snapshot.items[].options[].optionGroupId",
    "snapshot.items[].options[].optionItemId",       "snapshot.items[].options[].optionGroupServerId",
    "snapshot.items[].options[].optionItemServerId", "snapshot.items[].options[].optionGroupName",
    "snapshot.items[].options[].optionItemName",     "snapshot.items[].options[].priceDelta",
    "snapshot.items[].options[].quantity",           "snapshot.items[].options[].displaySortOrder",
    "snapshot.items[].options[].createdAt",          "snapshot.items[].options[].updatedAt"};

// Builds the twelve "<at>[].<member>" paths of a payment. kPayments uses it for both the flat
// payments[] list and snapshot.payments[], so the two carry the same twelve members.
Fields PaymentFields(const std::string& at) {
  Fields f;
  for (const char* m :
       {"paymentType", "paymentAmount", "orderPaymentId", "paymentMethod", "paidAt", "isDeliveryPayment", "approvalNo",
        "cardBin", "cardLast4", "paymentMetaJson", "createdAt", "updatedAt"})
    f.push_back(at + "[]." + m);
  return f;
}
const Fields kPayments = Join({PaymentFields("payments"), PaymentFields("snapshot.payments")});

// Payment attempts appear only in the snapshot.
const Fields kAttempts = {"snapshot.paymentAttempts[].paymentAttemptId",
                          "snapshot.paymentAttempts[].paymentMethod",
                          "snapshot.paymentAttempts[].amount",
                          "snapshot.paymentAttempts[].approvalStatus",
                          "snapshot.paymentAttempts[].finalizationStatus",
                          "snapshot.paymentAttempts[].recoveryStatus",
                          "snapshot.paymentAttempts[].approvalNo",
                          "snapshot.paymentAttempts[].vanTransactionNo",
                          "snapshot.paymentAttempts[].responseCode",
                          "snapshot.paymentAttempts[].responseMessage",
                          "snapshot.paymentAttempts[].approvedAt",
                          "snapshot.paymentAttempts[].finalizedAt",
                          "snapshot.paymentAttempts[].recoveryCheckedAt",
                          "snapshot.paymentAttempts[].paymentMetaJson",
                          "snapshot.paymentAttempts[].createdAt",
                          "snapshot.paymentAttempts[].updatedAt"};

// A refund row and the cancellation event it gives.
const Fields kRefunds = {"snapshot.refundTransactions[].refundTransactionId",
                         "snapshot.refundTransactions[].orderPaymentId",
                         "snapshot.refundTransactions[].paymentAttemptId",
                         "snapshot.refundTransactions[].refundStatus",
                         "snapshot.refundTransactions[].refundMethod",
                         "snapshot.refundTransactions[].refundAmount",
                         "snapshot.refundTransactions[].refundReason",
                         "snapshot.refundTransactions[].approvalNo",
                         "snapshot.refundTransactions[].responseCode",
                         "snapshot.refundTransactions[].responseMessage",
                         "snapshot.refundTransactions[].refundedAt",
                         "snapshot.refundTransactions[].printedAt",
                         "snapshot.refundTransactions[].createdAt",
                         "snapshot.refundTransactions[].updatedAt",
                         "cancellationEvents[].eventId",
                         "cancellationEvents[].eventType",
                         "cancellationEvents[].occurredAt",
                         "cancellationEvents[].refundStatus"};

// A status log row and, for a cancellation or refund, the event it gives.
const Fields kStatusLogs = {"snapshot.statusLogs[].orderStatusLogId",  "snapshot.statusLogs[].fromStatus",
                            "snapshot.statusLogs[].toStatus",          "snapshot.statusLogs[].changedByTerminalId",
                            "snapshot.statusLogs[].changedByUserCode", "snapshot.statusLogs[].remark",
                            "snapshot.statusLogs[].changedAt",         "snapshot.statusLogs[].createdAt",
                            "snapshot.statusLogs[].updatedAt",         "cancellationEvents[].eventId",
                            "cancellationEvents[].eventType",          "cancellationEvents[].occurredAt",
                            "cancellationEvents[].orderStatus"};

// ------------------------------------------------------------ paths in a body

// Every value at a path; "name[]" walks each element of an array.
void Collect(const json& node, const std::vector<std::string>& parts, size_t at, json& out) {
  // Reaching the end of the path adds the node it stands on. For example,
  // "snapshot.items[].options[].quantity" on the rich order adds one value, since line "-i0" has
  // one option and "-i1" none.
  if (at == parts.size()) {
    out.push_back(node);
    return;
  }
  std::string part = parts[at];
  // Only a part longer than "[]" itself is an array walk; the marker is cut off to get the member
  // name.
  const bool each = part.size() > 2 && part.compare(part.size() - 2, 2, "[]") == 0;
  if (each) part.resize(part.size() - 2);
  // A missing member or a non-object adds nothing, so an absent member and an empty array compare
  // equal.
  if (!node.is_object() || !node.contains(part)) return;
  const json& child = node[part];
  if (!each) return Collect(child, parts, at + 1, out);
  // Elements are walked in array order, so reordering or inserting an element changes the
  // collected array and counts as a change of that path.
  for (const json& element : child) Collect(element, parts, at + 1, out);
}

// Splits a dotted path into parts ("snapshot.items[].quantity" into "snapshot", "items[]",
// "quantity"). Every value at it is gathered into one JSON array, which the test compares whole.
json Values(const json& body, const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t dot; (dot = path.find('.', start)) != std::string::npos; start = dot + 1)
    parts.push_back(path.substr(start, dot - start));
  parts.push_back(path.substr(start));
  json out = json::array();
  // A null body, as for an order absent before the write, gives an empty array, so every path of a
  // newly made order differs.
  if (!body.is_null()) Collect(body, parts, 0, out);
  return out;
}

// Lists the leaf paths of a body in the same notation: object members join with ".", array
// elements add "[]", and only non-container values are recorded. So {"items":[{"itemCode":1}]}
// gives "items[].itemCode" once, however many elements there are. An empty object or array
// contributes no path, while a null member does.
void AllPaths(const json& node, const std::string& prefix, std::set<std::string>& out) {
  if (node.is_object()) {
    for (const auto& [key, child] : node.items()) AllPaths(child, prefix.empty() ? key : prefix + "." + key, out);
  } else if (node.is_array()) {
    for (const json& element : node) AllPaths(element, prefix + "[]", out);
  } else {
    out.insert(prefix);
  }
}

// ------------------------------------------------------------ stored rows

struct RichOrder {
  // The ID also prefixes every child row, e.g. "o-01-p1".
  QString Id;
  QString Status = QStringLiteral("COMPLETED");
  QString PaymentStatus = QStringLiteral("paid");
  QString PaymentMethod = QStringLiteral("mixed");
  QString ConfirmedAt = QStringLiteral("2026-03-02T11:51:00");
  QString CompletedAt = QStringLiteral("2026-03-02T11:55:00");
  QString CancelledAt;  // empty: NULL
  // False leaves the display number, business date and terminal code NULL and the daily sequence
  // 0.
  bool Numbered = true;
  QString Parent;  // parent_table_order_id
  QString SettlementKind = QStringLiteral("full");
  // Restored rows are written Synced and with is_restored 1, like rows imported from the server.
  bool Restored = false;
};

// An order sold at the counter with every column filled: two lines with options,
// two payments, a card attempt still in doubt, a void not yet answered and two
// status log rows, one of them a refund.
void InsertRichOrder(const RichOrder& o) {
  // All rows go in one transaction, committed at the end. The header carries fixed amounts
  // (subtotal 14000, total 13900), and the two payments, 3900 cash and 10000 card, add up to the
  // total. server_id is NULL on every row whose table has the column.
  TdmDatabase& db = Db();
  DbTransaction tx(db);
  Statement q = db.NewQuery(QStringLiteral(
      "INSERT INTO orders (order_id, server_id, order_no, display_order_no, business_date, terminal_daily_sequence, "
      "terminal_code_snapshot, store_profile_id, terminal_id, customer_id, customer_name, customer_phone, "
      "delivery_address, request_note, internal_note, order_type, sales_channel, order_status, payment_status, "
      "payment_method, subtotal_amount, discount_amount, service_amount, net_amount, tax_amount, delivery_fee, "
      "total_amount, order_discount_kind, order_discount_value, order_discount_reason, placed_at, confirmed_at, "
      "completed_at, cancelled_at, local_revision, sync_status, currency_code_snapshot, currency_minor_unit_snapshot, "
      "currency_display_decimals_snapshot, parent_table_order_id, settlement_kind, is_restored, created_at, "
      "updated_at) VALUES (:id, NULL, :no, :display, :bd, :seq, :code, 'local-default-store', "
      "'local-default-terminal', 'cust-1', '김손님', '010-1111-2222', '서울 중구 1', '덜 맵게', '단골', 'store', "
      "'pos', "
      ":status, :pay, :method, 14000, 500, 100, 12273, 1227, 300, 13900, 'amount', 500, '쿠폰', "
      "'2026-03-02T11:50:00', :confirmed, :completed, :cancelled, 1, :sync, 'KRW', 0, 0, :parent, :kind, :restored, "
      "'2026-03-02T11:50:00', '2026-03-02T11:55:00')"));
  // order_no is "no-" plus the ID.
  q.Bind("id", o.Id).Bind("no", QStringLiteral("no-") + o.Id);
  if (o.Numbered) {
    // The display number ends with the ID's last two characters: "o-01" gives "20260302-01-0001".
    q.Bind("display", QStringLiteral("20260302-01-00") + o.Id.right(2)).Bind("bd", QStringLiteral("20260302"));
    q.Bind("seq", 7).Bind("code", QStringLiteral("01"));
  } else {
    q.BindNull("display").BindNull("bd").Bind("seq", 0).BindNull("code");
  }
  q.Bind("status", o.Status).Bind("pay", o.PaymentStatus).Bind("method", o.PaymentMethod);
  // BindTextOrNull turns an empty time into NULL, so ConfirmedAt = {} gives a row with no
  // confirmation time.
  q.BindTextOrNull("confirmed", o.ConfirmedAt).BindTextOrNull("completed", o.CompletedAt);
  q.BindTextOrNull("cancelled", o.CancelledAt);
  // LocalOnly is the status the test reads as marked for upload, so the first UploadAll sends
  // non-restored orders; restored ones start Synced.
  q.Bind("sync", o.Restored ? SyncStatus::Synced : SyncStatus::LocalOnly);
  q.BindTextOrNull("parent", o.Parent).Bind("kind", o.SettlementKind).Bind("restored", o.Restored ? 1 : 0);
  q.Exec();

  // The lambda binds :id to this order in each child statement, and the SQL builds child keys from
  // it with ||.
  const QString id = o.Id;
  auto exec = [&](const QString& sql) {
    Statement s = db.NewQuery(sql);
    s.Bind("id", id);
    s.Exec();
  };
  // Two lines: "-i0", two lattes at 5000 with an automatic 500 discount, and "-i1", a tax-exempt
  // cake with a 10 percent manual discount.
  exec(QStringLiteral(
      "INSERT INTO order_items (order_item_id, server_id, order_id, menu_id, menu_server_id, menu_name_snapshot, "
      "base_price_snapshot, quantity, line_discount_amount, auto_discount_kind, auto_discount_value, "
      "auto_discount_min_quantity, auto_discount_reason, manual_discount_kind, manual_discount_value, "
      "manual_discount_reason, line_total_amount, tax_treatment_snapshot, net_amount, tax_amount, "
      "display_sort_order, created_at, updated_at) VALUES "
      "(:id || '-i0', NULL, :id, 'menu-latte', 'srv-m1', '라떼', 5000, 2, 500, 'amount', 500, 2, '2잔 할인', "
      "'none', 0, NULL, 10000, 'taxable', 8636, 864, 0, '2026-03-02T11:50:00', '2026-03-02T11:50:00'),"
      "(:id || '-i1', NULL, :id, 'menu-cake', 'srv-m2', '케이크', 4000, 1, 0, 'none', 0, 0, NULL, 'percent', 10, "
      "'생일', 4000, 'exempt', 3637, 363, 1, '2026-03-02T11:50:00', '2026-03-02T11:50:00')"));
  // One option, on "-i0" only.
  exec(QStringLiteral(
      "INSERT INTO order_item_options (order_item_option_id, server_id, order_item_id, option_group_id, "
      "option_item_id, option_group_server_id, option_item_server_id, option_group_name_snapshot, "
      "option_item_name_snapshot, price_delta_snapshot, quantity, display_sort_order, created_at, updated_at) "
      "VALUES (:id || '-o0', NULL, :id || '-i0', 'grp-shot', 'opt-shot', 'srv-g1', 'srv-o1', '샷', '샷 추가', 500, 1, "
      "0, '2026-03-02T11:50:00', '2026-03-02T11:50:00')"));
  // "-p0" is the cash delivery payment and "-p1" the card payment with approval and card details;
  // 3900 + 10000 = 13900, the order total.
  exec(QStringLiteral(
      "INSERT INTO order_payments (order_payment_id, server_id, order_id, payment_method, amount, paid_at, "
      "is_delivery_payment, approval_no, card_bin, card_last4, payment_meta_json, created_at, updated_at) VALUES "
      "(:id || '-p0', NULL, :id, 'cash', 3900, '2026-03-02T11:54:00', 1, NULL, NULL, NULL, NULL, "
      "'2026-03-02T11:54:00', '2026-03-02T11:54:00'),"
      "(:id || '-p1', NULL, :id, 'card', 10000, '2026-03-02T11:54:30', 0, 'A-1', '123456', '7890', '{\"m\":1}', "
      "'2026-03-02T11:54:30', '2026-03-02T11:54:30')"));
  // Attempt "-a0" is left requested, pending and needing recovery.
  exec(QStringLiteral(
      "INSERT INTO payment_attempts (payment_attempt_id, order_id, terminal_id, server_id, payment_method, amount, "
      "approval_status, finalization_status, recovery_status, approval_no, van_transaction_no, response_code, "
      "response_message, approved_at, finalized_at, recovery_checked_at, payment_meta_json, created_at, updated_at) "
      "VALUES (:id || '-a0', :id, 'local-default-terminal', NULL, 'card', 10000, 'requested', 'pending', "
      "'required', 'A-0', 'van-1', '99', '응답 없음', NULL, NULL, '2026-03-02T11:54:10', '{\"request\":1}', "
      "'2026-03-02T11:54:00', '2026-03-02T11:54:10')"));
  // Refund "-r0" voids card payment "-p1" through attempt "-a0" and is still pending, with no
  // refund time.
  exec(QStringLiteral(
      "INSERT INTO refund_transactions (refund_transaction_id, order_id, order_payment_id, payment_attempt_id, "
      "refund_status, refund_method, refund_amount, refund_reason, approval_no, response_code, response_message, "
      "refunded_at, printed_at, created_at, updated_at) VALUES (:id || '-r0', :id, :id || '-p1', :id || '-a0', "
      "'pending', 'CARD', 10000, '고객 요청', 'A-1', NULL, NULL, NULL, '2026-03-02T11:57:00', "
      "'2026-03-02T11:56:00', '2026-03-02T11:56:00')"));
  // Status logs "-l0" (PENDING to CONFIRMED) and "-l1" (CONFIRMED to REFUNDED).
  exec(QStringLiteral(
      "INSERT INTO order_status_logs (order_status_log_id, order_id, from_status, to_status, changed_by_terminal_id, "
      "changed_by_user_code, remark, changed_at, created_at, updated_at) VALUES "
      "(:id || '-l0', :id, 'PENDING', 'CONFIRMED', 'local-default-terminal', 'u1', NULL, '2026-03-02T11:51:00', "
      "'2026-03-02T11:51:00', '2026-03-02T11:51:00'),"
      "(:id || '-l1', :id, 'CONFIRMED', 'REFUNDED', 'local-default-terminal', 'u1', '예전 환불', "
      "'2026-03-02T11:52:00', '2026-03-02T11:52:00', '2026-03-02T11:52:00')"));
  tx.Commit();
}

// Sessions of the seeded hall's tables.
const QString kTable1 = QStringLiteral("local-hall-table-1");
const QString kTable2 = QStringLiteral("local-hall-table-2");
const QString kTable3 = QStringLiteral("local-hall-table-3");

// A table session is a running order in PENDING with pending payment, plus an active table_orders
// row tying the table, the session and that order. It is written without a transaction of its own.
void AddSession(const QString& session, const QString& table, const QString& runningOrder, std::int64_t total) {
  Statement o = Db().NewQuery(QStringLiteral(
      "INSERT INTO orders (order_id, order_no, display_order_no, business_date, terminal_daily_sequence, "
      "terminal_code_snapshot, store_profile_id, terminal_id, order_type, sales_channel, order_status, "
      "payment_status, subtotal_amount, total_amount, placed_at, created_at, updated_at) VALUES (:o, :o, :d, "
      "'20260302', :seq, '01', 'local-default-store', 'local-default-terminal', 'table', 'pos_table', 'PENDING', "
      "'pending', :total, :total, '2026-03-02T11:40:00', '2026-03-02T11:40:00', '2026-03-02T11:40:00')"));
  // The display number ends in the running order ID's last two characters, and the daily sequence
  // is 10 plus its last digit, so "run-01" gets 11 and "run-02" 12.
  o.Bind("o", runningOrder).Bind("d", QStringLiteral("20260302-01-01") + runningOrder.right(2));
  o.Bind("seq", 10 + runningOrder.right(1).toInt()).Bind("total", total);
  o.Exec();
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT INTO table_orders (table_order_id, table_id, store_profile_id, order_id, guest_count, status, "
      "total_amount, order_discount_kind, created_at, updated_at) VALUES (:s, :t, 'local-default-store', :o, 2, "
      "'active', :total, 'none', '2026-03-02T11:40:00', '2026-03-02T11:40:00')"));
  q.Bind("s", session).Bind("t", table).Bind("o", runningOrder).Bind("total", total);
  q.Exec();
}

// One unpaid session line: paid_quantity 0 and menu ID "menu-" plus the item ID.
void AddSessionItem(const QString& item, const QString& session, const QString& name, std::int64_t price,
                    int quantity) {
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT INTO table_order_items (table_order_item_id, table_order_id, menu_id, menu_name_snapshot, quantity, "
      "paid_quantity, price_snapshot, tax_treatment_snapshot, created_at, updated_at) VALUES (:i, :s, :m, :n, :q, 0, "
      ":p, 'taxable', '2026-03-02T11:41:00', '2026-03-02T11:41:00')"));
  q.Bind("i", item).Bind("s", session).Bind("m", QStringLiteral("menu-") + item).Bind("n", name);
  q.Bind("q", quantity).Bind("p", price);
  q.Exec();
}

// A part paid ahead at a session: its own paid order and the settlement naming it.
void AddPrePayment(const QString& orderId, const QString& session, std::int64_t amount) {
  // The part is a full rich order whose parent is the session and whose settlement kind is
  // pre_payment.
  InsertRichOrder({.Id = orderId, .Parent = session, .SettlementKind = QStringLiteral("pre_payment")});
  Statement s = Db().NewQuery(QStringLiteral(
      "INSERT INTO table_order_settlements (settlement_id, table_order_id, order_id, settlement_kind, guest_count, "
      "share_count, quoted_amount, refund_status, created_at) VALUES (:id, :s, :o, 'pre_payment', 0, 0, :a, 'none', "
      "'2026-03-02T11:45:00')"));
  // The settlement ID is "set-" plus the order ID.
  s.Bind("id", QStringLiteral("set-") + orderId).Bind("s", session).Bind("o", orderId).Bind("a", amount);
  s.Exec();
  // Its card was approved and the sale completed: nothing waits for recovery.
  Statement done = Db().NewQuery(QStringLiteral(
      "UPDATE payment_attempts SET approval_status = 'approved', finalization_status = 'finalized', "
      "recovery_status = 'none', approved_at = '2026-03-02T11:54:20', finalized_at = '2026-03-02T11:54:30' "
      "WHERE order_id = :o"));
  done.Bind("o", orderId);
  done.Exec();
}

// Builds count cart lines with IDs prefix plus index, price 6000 + 100 per index and quantity 3.
// Both discounts are set, the first line is exempt and the rest taxable. Net and tax amounts are
// offset by the index, and each line has one option.
TCartLineList Lines(int count, const QString& prefix) {
  TCartLineList lines;
  for (int i = 0; i < count; ++i) {
    auto line = std::make_unique<TCartLine>();
    line->LineId = prefix + QString::number(i);
    line->MenuId = QStringLiteral("menu-new-%1").arg(i);
    line->MenuName = QStringLiteral("새 메뉴 %1").arg(i);
    line->UnitPrice = 6000 + 100 * i;
    line->Quantity = 3;
    line->AutoDiscount = {TDiscountSource::dsAutoMenuRule, TDiscountKind::dkPercent, 5, 3, QStringLiteral("세트")};
    line->ManualDiscount = {TDiscountSource::dsManual, TDiscountKind::dkAmount, 200, 0, QStringLiteral("서비스")};
    line->TaxTreatment = i == 0 ? TTaxTreatment::ttExempt : TTaxTreatment::ttTaxable;
    line->NetAmount = 15000 + i;
    line->TaxAmount = 1500 + i;
    line->AddOption(TCartLineOption{QStringLiteral("grp-new"), QStringLiteral("opt-new"), QStringLiteral("사이즈"),
                                    QStringLiteral("라지"), 700, 2});
    lines.push_back(std::move(line));
  }
  return lines;
}

// Every header field a save writes, each to a value of this variant's own:
// variants differ from each other and from the stored orders above in each.
void FillHeader(TOrderDraft& d, int variant) {
  // A single-digit variant keeps BusinessDate eight digits long. Variant 3 gives "20260303",
  // terminal code "03", sequence 53 and display number "20260303-03-0053".
  const QString v = QString::number(variant);
  d.OrderNo = QStringLiteral("no-v") + v;
  d.BusinessDate = QStringLiteral("2026030") + v;
  d.TerminalCodeSnapshot = QStringLiteral("0") + v;
  d.TerminalDailySequence = 50 + variant;
  d.DisplayOrderNo = QStringLiteral("%1-%2-%3")
                         .arg(d.BusinessDate, d.TerminalCodeSnapshot)
                         .arg(d.TerminalDailySequence, 4, 10, QLatin1Char('0'));
  d.CustomerName = QStringLiteral("손님 ") + v;
  d.CustomerPhone = QStringLiteral("010-0000-000") + v;
  d.DeliveryAddress = QStringLiteral("부산 ") + v;
  d.RequestNote = QStringLiteral("포장 ") + v;
  d.InternalNote = QStringLiteral("메모 ") + v;
  d.OrderType = QStringLiteral("table");
  d.SalesChannel = QStringLiteral("pos_table");
  d.PaymentMethod = QStringLiteral("card");
  // Each of the seven totals is offset by the variant, so two variants never agree; the last
  // member is left default.
  d.Totals = {40000 + variant, 600 + variant, 10 + variant,    33000 + variant,
              3300 + variant,  20 + variant,  36730 + variant, {}};
  d.OrderDiscount = {TDiscountKind::dkPercent, variant, QStringLiteral("행사 ") + v};
  // The placing time's seconds equal the variant.
  d.PlacedAt = QDateTime(QDate(2026, 3, 2), QTime(11, 58, variant));
  d.ParentTableOrderId = QStringLiteral("sess-") + v;
  d.SettlementKind = QStringLiteral("balance_pay");
}

// ------------------------------------------------------------ the writers

class UploadWritersTest;

// Chooses which check applies to each order the write changed: a new revision and LocalOnly for
// Sent, or staying Synced for ServerCopy.
enum class Upload {
  Sent,        // the order is marked, and the next upload sends it
  ServerCopy,  // the rows are the server's own: they are not sent back
};

// One row of the table. Writes must equal the set of paths the Write changes across all orders,
// apart from kNotFromRows.
struct WriterRow {
  const char* Writer;  // the code that writes
  const char* Case;    // what it is asked to do here (the test's name)
  Upload Expect;
  Fields Writes;                                   // the upload fields it writes
  std::function<void(UploadWritersTest&)> Before;  // rows as they stand, uploaded before the write
  std::function<void(UploadWritersTest&)> Write;
};

// Declared here because the instantiation below calls Writers() to size its range, while the table
// itself is defined at the end.
const std::vector<WriterRow>& Writers();

class UploadWritersTest : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
    // Every test starts logged in, with the fake's token saved.
    LogIn();
  }

 public:
  // The clock starts at 12:00 local time and is moved forward inside the parameterized test before
  // each write.
  ScopedClock clock_{QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0))};

  // Uploads until nothing is pending (each run takes at most 20 orders).
  void UploadAll() {
    // At most 5 runs of 20 orders each, so 100 orders. Each run is started with no parent and
    // waited for by pumping events until the service stops.
    for (int run = 0; run < 5 && !TSalesSyncService::SelectPendingOrderIds(20).isEmpty(); ++run) {
      TSalesSyncService::Start(nullptr, 20);
      ASSERT_TRUE(PumpUntil([] { return !TSalesSyncService::IsRunning(); }));
    }
    // Anything still pending after those runs fails the test.
    ASSERT_TRUE(TSalesSyncService::SelectPendingOrderIds(20).isEmpty());
  }

  struct Stored {
    json Body;
    std::int64_t Revision = 0;
    QString SyncStatus;
    bool Eligible = false;  // paid, cancelled or refunded: what the upload sends
  };

  // Rebuilds the upload body of each order now in the database, keyed by order ID in sorted order,
  // together with its revision, sync status and eligibility.
  static std::map<QString, Stored> Orders() {
    std::map<QString, Stored> orders;
    // Eligibility is computed in SQL: payment status 'paid' in any case, or order status CANCELLED
    // or REFUNDED, with NULL read as empty.
    Statement q = Db().NewQuery(
        QStringLiteral("SELECT order_id, local_revision, sync_status, lower(IFNULL(payment_status, '')) = 'paid' OR "
                       "upper(IFNULL(order_status, '')) IN ('CANCELLED', 'REFUNDED') FROM orders"));
    while (q.Step()) {
      Stored s;
      std::int64_t revision = 0;
      // The revision BuildPayloadJson reports is discarded; Revision comes from the stored column.
      s.Body = json::parse(TSalesSyncService::BuildPayloadJson(q.Text(0), revision).toStdString());
      s.Revision = q.Int64(1);
      s.SyncStatus = q.Text(2);
      s.Eligible = q.Int64(3) != 0;
      orders[q.Text(0)] = s;
    }
    return orders;
  }

  // The server holds exactly what the till holds, for every order it is sent.
  void ExpectServerHoldsTheTill(const char* when) {
    for (const auto& [id, stored] : Orders()) {
      // Orders not eligible, not Synced, or never accepted by the fake are passed over.
      if (!stored.Eligible || stored.SyncStatus != SyncStatus::Synced || server_.AcceptCount(id) == 0) continue;
      EXPECT_EQ(server_.StoredBody(id), stored.Body) << when << ": " << id.toStdString();
    }
  }
};

// The test parameter is an index into Writers().
class UploadWriterRowTest : public UploadWritersTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(UploadWriterRowTest, ItsChangeReachesTheServer) {
  const WriterRow& row = Writers()[GetParam()];
  SCOPED_TRACE(std::string(row.Writer) + ": " + row.Case);
  // Rows from Before are uploaded and checked first. Then every body is snapshotted, the clock
  // moved, the writer run and the bodies snapshotted again; the paths whose values differ are the
  // writer's writes.
  row.Before(*this);
  UploadAll();
  ExpectServerHoldsTheTill("before the write");
  const auto before = Orders();

  // Moving the clock 60 s makes any time the writer stamps differ from times written during
  // Before, so a written updatedAt or completedAt shows as changed.
  clock_.Get().AdvanceMs(60'000);
  row.Write(*this);
  const auto after = Orders();

  std::set<std::string> written;
  std::set<std::string> everyPath;
  // Paths come from both snapshots, so a member that disappears counts as well as one that
  // appears.
  for (const auto& [id, now] : after) AllPaths(now.Body, {}, everyPath);
  for (const auto& [id, was] : before) AllPaths(was.Body, {}, everyPath);
  for (const auto& [id, now] : after) {
    const auto old = before.find(id);
    // An order made by the write has no earlier body; it is compared against null, so each of its
    // paths changes.
    const json oldBody = old == before.end() ? json() : old->second.Body;
    std::set<std::string> changed;
    // kNotFromRows paths are left out here; the revision is checked separately below.
    for (const std::string& path : everyPath)
      if (Values(oldBody, path) != Values(now.Body, path) &&
          std::find(kNotFromRows.begin(), kNotFromRows.end(), path) == kNotFromRows.end())
        changed.insert(path);
    // An order whose body did not change has no revision or status requirement.
    if (changed.empty()) continue;
    written.insert(changed.begin(), changed.end());
    SCOPED_TRACE(id.toStdString());
    if (row.Expect == Upload::Sent) {
      // A new order has no earlier revision to compare with.
      if (old != before.end()) {
        EXPECT_GT(now.Revision, old->second.Revision) << "changed without a new revision";
      }
      EXPECT_EQ(now.SyncStatus, SyncStatus::LocalOnly) << "changed and not marked for the upload";
    } else {
      EXPECT_EQ(now.SyncStatus, SyncStatus::Synced) << "the server's own rows marked to be sent back";
    }
  }

  // The row names what the writer writes, no more and no less.
  for (const std::string& field : row.Writes) EXPECT_TRUE(written.count(field)) << field << " was not written";
  // The converse: any path written must be one the row names.
  for (const std::string& field : written)
    EXPECT_NE(std::find(row.Writes.begin(), row.Writes.end(), field), row.Writes.end())
        << field << " was written but its row does not name it";

  // A second upload. For Sent rows the fake must then hold what the till holds, and each eligible
  // order must end Synced; for ServerCopy rows the loop below checks nothing.
  UploadAll();
  if (row.Expect == Upload::Sent) ExpectServerHoldsTheTill("after the write");
  for (const auto& [id, now] : Orders())
    if (now.Eligible && row.Expect == Upload::Sent) {
      EXPECT_EQ(now.SyncStatus, SyncStatus::Synced) << id.toStdString();
    }
}

// Turns the row's Case into a test name, replacing every non-alphanumeric character with '_' as
// googletest requires of parameter names.
std::string RowName(const ::testing::TestParamInfo<size_t>& info) {
  std::string name = Writers()[info.param].Case;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// One test instance per row, named by RowName.
INSTANTIATE_TEST_SUITE_P(EveryWriter, UploadWriterRowTest, ::testing::Range<size_t>(0, Writers().size()), RowName);

// Every member of the body is named: by a writer's row, or as one no stored row gives.
TEST_F(UploadWritersTest, EveryFieldOfTheUploadIsNamedWithItsWriters) {
  // The rich order fills every column, so its body is taken as holding every path the upload can
  // send.
  InsertRichOrder({.Id = QStringLiteral("o-01")});
  std::int64_t revision = 0;
  const json body = json::parse(TSalesSyncService::BuildPayloadJson(QStringLiteral("o-01"), revision).toStdString());
  std::set<std::string> payload;
  AllPaths(body, {}, payload);

  std::map<std::string, std::vector<std::string>> writersOf;
  for (const WriterRow& row : Writers())
    for (const std::string& field : row.Writes) writersOf[field].push_back(row.Writer);
  // operator[] adds each constant member with no writers, so it counts as named.
  for (const std::string& field : kNotFromRows) writersOf[field];

  // Each leaf path of the body must be named by some row or by kNotFromRows.
  for (const std::string& field : payload) EXPECT_TRUE(writersOf.count(field)) << field << " has no row";
  // Each named path must also exist in the body, so a row cannot name a field the upload does not
  // send.
  for (const auto& [field, writers] : writersOf) EXPECT_TRUE(payload.count(field)) << field << " is not in the body";
}

// ------------------------------------------------------------ the table

const std::vector<WriterRow>& Writers() {
  // Built once, on first call, as a function-local static; the instantiation above makes that
  // first call before any test runs.
  static const std::vector<WriterRow> rows = [] {
    // rich(o) returns a Before that inserts a copy of o.
    auto rich = [](RichOrder o) { return [o](UploadWritersTest&) { InsertRichOrder(o); }; };
    // Runs body in one transaction and commits after it returns.
    auto inTransaction = [](std::function<void()> body) {
      DbTransaction tx(Db());
      body();
      tx.Commit();
    };
    // "o-01" plus the attempt and refund that InsertRichOrder gives it, "o-01-a0" and "o-01-r0".
    const QString a = QStringLiteral("o-01");
    const QString attempt = QStringLiteral("o-01-a0");
    const QString refund = QStringLiteral("o-01-r0");
    std::vector<WriterRow> t;

    // ---- the order and its lines
    t.push_back({"TOrderRepository::SaveOrder", "SaveOrder_a_new_order", Upload::Sent,
                 Join({kOrderHeader, kOrderCreated, kItems, kOptions}), [](UploadWritersTest&) {},
                 [](UploadWritersTest&) {
                   // Made from nothing, so every path of "o-new" counts as written, kOrderCreated
                   // included. It is PENDING and pending, so it is not eligible and not uploaded,
                   // but it must still be marked.
                   TOrderDraft d;
                   d.OrderId = QStringLiteral("o-new");
                   d.StoreProfileId = QStringLiteral("local-default-store");
                   d.TerminalId = QStringLiteral("local-default-terminal");
                   FillHeader(d, 3);
                   d.OrderStatus = QStringLiteral("PENDING");
                   d.PaymentStatus = QStringLiteral("pending");
                   TOrderRepository().SaveOrder(d, Lines(2, QStringLiteral("new-line-")));
                 }});
    t.push_back({"TOrderRepository::SaveOrder", "SaveOrder_again_with_everything_changed", Upload::Sent,
                 Join({kOrderHeader, kItems, kOptions}), rich({.Id = a}), [a](UploadWritersTest&) {
                   TOrderDraft d;
                   // Loads "o-01" as a draft and overwrites the header with variant 4 and three
                   // new lines. kOrderCreated is not named, so the key, currency and status times
                   // must survive a second save.
                   TOrderRepository().LoadOrderDraft(a, false, d);
                   FillHeader(d, 4);
                   d.OrderStatus = QStringLiteral("REFUNDED");
                   d.PaymentStatus = QStringLiteral("refunded");
                   TOrderRepository().SaveOrder(d, Lines(3, QStringLiteral("again-")));
                 }});
    t.push_back({"TOrderRepository::UpdatePaymentStatus",
                 "UpdatePaymentStatus_paid_again",
                 Upload::Sent,
                 {"orderStatus", "paymentStatus", "isReturn", "saleDtm", "snapshot.order.orderStatus",
                  "snapshot.order.paymentStatus", "snapshot.order.paymentMethod", "snapshot.order.completedAt"},
                 rich({.Id = a, .Status = QStringLiteral("REFUNDED"), .PaymentStatus = QStringLiteral("refunded")}),
                 [a](UploadWritersTest&) {
                   // From REFUNDED/refunded back to paid: status, method, payment status and
                   // completion time change, and isReturn follows.
                   TOrderRepository().UpdatePaymentStatus(a, QStringLiteral("CONFIRMED"), QStringLiteral("card"),
                                                          QStringLiteral("paid"));
                 }});
    // Shared by the status changes: the order status, plus one new status log row whose members
    // each add a new value at their path.
    const Fields statusChange = {"orderStatus",
                                 "snapshot.order.orderStatus",
                                 "snapshot.statusLogs[].orderStatusLogId",
                                 "snapshot.statusLogs[].fromStatus",
                                 "snapshot.statusLogs[].toStatus",
                                 "snapshot.statusLogs[].changedByTerminalId",
                                 "snapshot.statusLogs[].changedByUserCode",
                                 "snapshot.statusLogs[].remark",
                                 "snapshot.statusLogs[].changedAt",
                                 "snapshot.statusLogs[].createdAt",
                                 "snapshot.statusLogs[].updatedAt"};
    t.push_back({"TOrderRepository::UpdateOrderStatus", "UpdateOrderStatus_cancelled", Upload::Sent,
                 Join({statusChange,
                       {"isReturn", "cancelledAt", "snapshot.order.cancelledAt", "cancellationEvents[].eventId",
                        "cancellationEvents[].eventType", "cancellationEvents[].occurredAt",
                        "cancellationEvents[].orderStatus"}}),
                 rich({.Id = a, .Status = QStringLiteral("CONFIRMED")}), [a](UploadWritersTest&) {
                   // Cancelling also stamps cancelledAt and adds a cancellation event carrying the
                   // order status.
                   TOrderRepository().UpdateOrderStatus(a, QStringLiteral("CANCELLED"), QStringLiteral("손님 취소"));
                 }});
    t.push_back({"TOrderRepository::UpdateOrderStatus", "UpdateOrderStatus_confirmed", Upload::Sent,
                 Join({statusChange, {"snapshot.order.confirmedAt"}}),
                 rich({.Id = a, .Status = QStringLiteral("COOKING"), .ConfirmedAt = {}}), [a](UploadWritersTest&) {
                   // ConfirmedAt started empty, so the confirmation time the writer stamps appears
                   // as a change.
                   TOrderRepository().UpdateOrderStatus(a, QStringLiteral("CONFIRMED"), {});
                 }});
    t.push_back({"TOrderRepository::UpdateOrderStatus", "UpdateOrderStatus_served", Upload::Sent,
                 Join({statusChange, {"saleDtm", "snapshot.order.completedAt"}}),
                 rich({.Id = a, .Status = QStringLiteral("CONFIRMED"), .CompletedAt = {}}),
                 [a](UploadWritersTest&) { TOrderRepository().UpdateOrderStatus(a, QStringLiteral("SERVED"), {}); }});
    t.push_back({"TOrderRepository::UpdateTaxFigures",
                 "UpdateTaxFigures",
                 Upload::Sent,
                 {"totalAmount", "snapshot.order.totalAmount", "snapshot.order.netAmount", "snapshot.order.taxAmount",
                  "snapshot.items[].netAmount", "snapshot.items[].taxAmount", "snapshot.items[].updatedAt"},
                 rich({.Id = a}),
                 [a](UploadWritersTest&) {
                   // Lines(2, "o-01-i") gives IDs "o-01-i0" and "o-01-i1", the stored lines' own,
                   // so the figures land on existing rows. The three amounts agree: 12545 + 1255 =
                   // 13800.
                   TCartLineList lines = Lines(2, a + QStringLiteral("-i"));
                   TOrderRepository().UpdateTaxFigures(a, 13800, 12545, 1255, {}, lines);
                 }});
    t.push_back({"TOrderRepository::BackfillOrderNumbers",
                 "BackfillOrderNumbers_at_start_up",
                 Upload::Sent,
                 {"saleId", "oprDate", "posId", "snapshot.order.displayOrderNo", "snapshot.order.businessDate",
                  "snapshot.order.terminalDailySequence", "snapshot.order.terminalCodeSnapshot"},
                 rich({.Id = a, .Numbered = false}),
                 [](UploadWritersTest&) {
                   // "o-01" is inserted unnumbered, so the backfill fills its display number,
                   // date, terminal code and sequence.
                   TOrderRepository().BackfillOrderNumbers(QStringLiteral("local-default-store"), 5);
                 }});

    t.push_back({"TablePartTaxes::FillStoredParts",
                 "FillStoredParts_gives_an_older_part_its_share",
                 Upload::Sent,
                 {"snapshot.order.netAmount", "snapshot.order.taxAmount", "snapshot.items[].netAmount",
                  "snapshot.items[].taxAmount", "snapshot.items[].updatedAt"},
                 [](UploadWritersTest&) {
                   // A session of two lines (9000 + 12000 = 21000) with part "o-11" paid ahead at
                   // 13900.
                   AddSession(QStringLiteral("s1"), kTable1, QStringLiteral("run-01"), 21000);
                   AddSessionItem(QStringLiteral("s1-a"), QStringLiteral("s1"), QStringLiteral("파스타"), 9000, 1);
                   AddSessionItem(QStringLiteral("s1-b"), QStringLiteral("s1"), QStringLiteral("피자"), 12000, 1);
                   AddPrePayment(QStringLiteral("o-11"), QStringLiteral("s1"), 13900);
                   // As a version before parts stored their own VAT left it: no
                   // figures on the part, and neither start-up step run yet.
                   Statement part = Db().NewQuery(QStringLiteral(
                       "UPDATE orders SET net_amount = 0, tax_amount = 0 WHERE order_id = 'o-11'"));
                   part.Exec();
                   // Removing both schema_meta keys lets the step run again on this database.
                   Statement steps = Db().NewQuery(QStringLiteral(
                       "DELETE FROM schema_meta WHERE key IN ('table_part_tax_model', 'table_part_tax_mend')"));
                   steps.Exec();
                 },
                 [inTransaction](UploadWritersTest&) { inTransaction(TablePartTaxes::FillStoredParts); }});

    // ---- the tables
    t.push_back({"TTableMergeService::Merge",
                 "Merge_moves_a_paid_part_to_the_other_session",
                 Upload::Sent,
                 {"snapshot.order.parentTableOrderId"},
                 [](UploadWritersTest&) {
                   // Two sessions: s1 on table 1 with part "o-11" paid ahead, and s2 on table 2
                   // with one line.
                   AddSession(QStringLiteral("s1"), kTable1, QStringLiteral("run-01"), 9000);
                   AddSessionItem(QStringLiteral("s1-a"), QStringLiteral("s1"), QStringLiteral("파스타"), 9000, 1);
                   AddPrePayment(QStringLiteral("o-11"), QStringLiteral("s1"), 13900);
                   AddSession(QStringLiteral("s2"), kTable2, QStringLiteral("run-02"), 6000);
                   AddSessionItem(QStringLiteral("s2-a"), QStringLiteral("s2"), QStringLiteral("샐러드"), 6000, 1);
                 },
                 [](UploadWritersTest&) {
                   // Among uploaded fields, only the part's parentTableOrderId may change.
                   const TTableMergeResult result = TTableMergeService().Merge(kTable2, kTable1);
                   ASSERT_TRUE(result.Success) << result.Message.toStdString();
                 }});
    // Writes is empty: the transfer must leave every upload body as it was.
    t.push_back({"TTableTransferService::Transfer",
                 "Transfer_writes_no_uploaded_field",
                 Upload::Sent,
                 {},
                 [](UploadWritersTest&) {
                   AddSession(QStringLiteral("s1"), kTable1, QStringLiteral("run-01"), 9000);
                   AddSessionItem(QStringLiteral("s1-a"), QStringLiteral("s1"), QStringLiteral("파스타"), 9000, 1);
                   AddPrePayment(QStringLiteral("o-11"), QStringLiteral("s1"), 13900);
                 },
                 [](UploadWritersTest&) {
                   const TTableTransferResult result = TTableTransferService().Transfer(kTable1, kTable3);
                   ASSERT_TRUE(result.Success) << result.Message.toStdString();
                 }});
    t.push_back({"TTableSplitService::Split", "Split_rewrites_both_running_orders", Upload::Sent,
                 Join({kOrderHeader, kOrderCreated, kItems}),
                 [](UploadWritersTest&) {
                   AddSession(QStringLiteral("s1"), kTable1, QStringLiteral("run-01"), 21000);
                   AddSessionItem(QStringLiteral("s1-a"), QStringLiteral("s1"), QStringLiteral("파스타"), 9000, 1);
                   AddSessionItem(QStringLiteral("s1-b"), QStringLiteral("s1"), QStringLiteral("피자"), 12000, 1);
                 },
                 [](UploadWritersTest&) {
                   // Moves one of "s1-b" to table 3. The running orders are rewritten from header
                   // to lines but stay pending, so they are checked only for revision and marking.
                   const TTableSplitResult result = TTableSplitService().Split(kTable1, kTable3, {{"s1-b", 1}});
                   ASSERT_TRUE(result.Success) << result.Message.toStdString();
                 }});

    // ---- payments, attempts and refunds
    t.push_back({"TOrderPaymentRepository::ReplaceForOrder", "ReplaceForOrder", Upload::Sent, kPayments,
                 rich({.Id = a}), [a, inTransaction](UploadWritersTest&) {
                   inTransaction([&] {
                     const QDateTime at(QDate(2026, 3, 2), QTime(12, 0, 40));
                     // Three tenders, 8000 + 3000 + 2900 = 13900, the rich order's total; they
                     // replace both stored payments.
                     TOrderPaymentRepository().ReplaceForOrder(
                         a, {{QStringLiteral("card"), 8000, QStringLiteral("B-2"), at, 0},
                             {QStringLiteral("cash"), 3000, {}, at, 0},
                             {QStringLiteral("mixed"), 2900, {}, at, 0}});
                   });
                 }});
    t.push_back({"TPaymentAttemptRepository::Upsert", "Attempt_Upsert", Upload::Sent, kAttempts, rich({.Id = a}),
                 [a, inTransaction](UploadWritersTest&) {
                   inTransaction([&] {
                     // A new attempt "o-01-a1" beside "o-01-a0", adding an element to
                     // snapshot.paymentAttempts[].
                     TPaymentAttemptDraft d{QStringLiteral("o-01-a1"),
                                            a,
                                            QStringLiteral("local-default-terminal"),
                                            QStringLiteral("cash"),
                                            3900,
                                            QStringLiteral("approved"),
                                            QStringLiteral("finalized"),
                                            QStringLiteral("none")};
                     TPaymentAttemptRepository().Upsert(d);
                   });
                 }});
    const std::string at = "snapshot.paymentAttempts[].";
    t.push_back({"TPaymentAttemptRepository::UpdateStatus",
                 "Attempt_UpdateStatus",
                 Upload::Sent,
                 {at + "approvalStatus", at + "finalizationStatus", at + "recoveryStatus", at + "approvalNo",
                  at + "responseCode", at + "responseMessage", at + "approvedAt", at + "finalizedAt",
                  at + "recoveryCheckedAt", at + "updatedAt"},
                 rich({.Id = a}),
                 [attempt, inTransaction](UploadWritersTest&) {
                   inTransaction([&] {
                     // Settles "o-01-a0" as approved and finalized with no recovery needed.
                     TPaymentAttemptRepository().UpdateStatus(
                         attempt, QStringLiteral("approved"), QStringLiteral("finalized"), QStringLiteral("none"),
                         QStringLiteral("A-9"), QStringLiteral("00"), QStringLiteral("정상 승인"));
                   });
                 }});
    t.push_back({"TPaymentAttemptRepository::RecordCard",
                 "Attempt_RecordCard",
                 Upload::Sent,
                 {at + "approvalStatus", at + "approvalNo", at + "paymentMethod", at + "approvedAt",
                  at + "paymentMetaJson", at + "updatedAt"},
                 rich({.Id = a}),
                 [attempt, inTransaction](UploadWritersTest&) {
                   inTransaction([&] {
                     TPaymentAttemptRepository().RecordCard(attempt, QStringLiteral("approved"), QStringLiteral("B-7"),
                                                            QStringLiteral("mixed"), QStringLiteral("{\"tenders\":2}"));
                   });
                 }});
    t.push_back({"TPaymentAttemptRepository::SetPaymentMethod",
                 "Attempt_SetPaymentMethod",
                 Upload::Sent,
                 {at + "paymentMethod"},
                 rich({.Id = a}),
                 [attempt, inTransaction](UploadWritersTest&) {
                   inTransaction(
                       [&] { TPaymentAttemptRepository().SetPaymentMethod(attempt, QStringLiteral("mixed")); });
                 }});
    // What both closing writers write: statuses, the response message, the recovery check time and
    // updatedAt.
    const Fields closed = {at + "approvalStatus",  at + "finalizationStatus", at + "recoveryStatus",
                           at + "responseMessage", at + "recoveryCheckedAt",  at + "updatedAt"};
    t.push_back({"TPaymentAttemptRepository::MarkVoided", "Attempt_MarkVoided", Upload::Sent, closed, rich({.Id = a}),
                 [attempt, inTransaction](UploadWritersTest&) {
                   inTransaction(
                       [&] { TPaymentAttemptRepository().MarkVoided(attempt, QStringLiteral("단말기 취소")); });
                 }});
    t.push_back({"TPaymentAttemptRepository::MarkDeclined", "Attempt_MarkDeclined", Upload::Sent, closed,
                 rich({.Id = a}), [attempt, inTransaction](UploadWritersTest&) {
                   inTransaction(
                       [&] { TPaymentAttemptRepository().MarkDeclined(attempt, QStringLiteral("승인 거절")); });
                 }});
    t.push_back({"TRefundTransactionRepository::InsertPendingVoid", "Refund_InsertPendingVoid", Upload::Sent, kRefunds,
                 rich({.Id = a}), [a, attempt, inTransaction](UploadWritersTest&) {
                   inTransaction([&] {
                     TRefundCardTender tender;
                     // The void is tied to payment "-p0" and attempt "-a0"; it adds a pending
                     // refund row and the cancellation event it gives.
                     tender.OrderPaymentId = a + QStringLiteral("-p0");
                     tender.Payment = {QStringLiteral("card"), 3900, QStringLiteral("A-5"), {}, 354};
                     TRefundTransactionRepository().InsertPendingVoid(a, tender, attempt, QStringLiteral("단순 변심"));
                   });
                 }});
    const std::string rt = "snapshot.refundTransactions[].";
    t.push_back({"TRefundTransactionRepository::FinishVoid",
                 "Refund_FinishVoid",
                 Upload::Sent,
                 {rt + "refundStatus", rt + "responseCode", rt + "responseMessage", rt + "refundedAt", rt + "updatedAt",
                  "cancellationEvents[].occurredAt", "cancellationEvents[].refundStatus"},
                 rich({.Id = a}),
                 [refund, inTransaction](UploadWritersTest&) {
                   inTransaction([&] {
                     // Completes the pending "o-01-r0": only its status, response, refund time and
                     // updatedAt change, together with the event's time and refund status.
                     TRefundTransactionRepository().FinishVoid(refund, RefundVoidStatus::kCompleted,
                                                               QStringLiteral("00"), QStringLiteral("취소 완료"));
                   });
                 }});

    // ---- the server's own rows
    t.push_back({"TSalesRestoreSyncService::ImportRestoredOrder", "Restore_import_writes_the_servers_copy",
                 Upload::ServerCopy,
                 Join({kOrderHeader, kOrderCreated, kItems, kOptions, kPayments, kRefunds, kStatusLogs}),
                 [](UploadWritersTest&) {},
                 [](UploadWritersTest&) {
                   // The order as a terminal sent it, then lost here.
                   InsertRichOrder({.Id = QStringLiteral("o-31")});
                   // The order is inserted, its body taken, its order row deleted and the body
                   // imported as "srv-31". "o-31" did not exist before, so each path counts as
                   // written, and it must end Synced.
                   std::int64_t revision = 0;
                   const json body =
                       json::parse(TSalesSyncService::BuildPayloadJson(QStringLiteral("o-31"), revision).toStdString());
                   Db().ExecSql(QStringLiteral("DELETE FROM orders WHERE order_id = 'o-31'"));
                   SyncFixtures::ImportAsRestored(body, QStringLiteral("srv-31"));
                 }});
    t.push_back({"TLocalMigrationRunner::UpgradeSchema (restored payment lines)",
                 "Upgrade_gives_restored_payment_lines_their_mark",
                 Upload::ServerCopy,
                 {"items[].itemCode", "snapshot.items[].menuId"},
                 [](UploadWritersTest&) {
                   // A part restored by a version whose import dropped the menu of its payment line.
                   InsertRichOrder({.Id = QStringLiteral("o-41"),
                                    .Parent = QStringLiteral("sess-old"),
                                    .SettlementKind = QStringLiteral("pre_payment"),
                                    .Restored = true});
                   // Deleting "-i1", clearing menu_id on the rest and removing the schema_meta key
                   // sets up the state the upgrade acts on. The order is restored and Synced, and
                   // must stay Synced.
                   Db().ExecSql(QStringLiteral(
                       "DELETE FROM order_items WHERE order_item_id = 'o-41-i1';"
                       "UPDATE order_items SET menu_id = NULL, menu_name_snapshot = '선결제' WHERE order_id = 'o-41';"
                       "DELETE FROM schema_meta WHERE key = 'restored_payment_lines_marked'"));
                 },
                 [](UploadWritersTest&) { TLocalMigrationRunner::UpgradeSchema(Db()); }});
    return t;
  }();
  return rows;
}

}  // namespace
