/*
 * Checks the JSON body that TSalesSyncService builds to upload one order. It covers member order,
 * the absence of nulls, the values and ordering of items, payments and cancellation events, and
 * the error for a missing order. It also checks that restoring the body into a database that lost
 * the order gives back the same rows. Orders are written straight into the database with
 * InsertOrder and extra SQL. The body is parsed with ordered_json, which keeps the key order so it
 * can be compared.
 */
#include "sync_fixture.h"

using json = nlohmann::ordered_json;
using SyncFixtures::Count;
using SyncFixtures::InsertOrder;
using SyncFixtures::Text;

namespace {

// Collects an object's keys in the order ordered_json kept from the parsed text, so a test can
// compare member order.
std::vector<std::string> Keys(const json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Walks objects and arrays depth-first and returns true at the first null found anywhere inside.
bool HasNull(const json& value) {
  if (value.is_null()) return true;
  if (value.is_structured())
    for (const auto& [key, child] : value.items())
      if (HasNull(child)) return true;
  return false;
}

// One order of three lines with options, two payments, a card attempt, two
// refunds and status logs, several text columns left NULL.
void InsertRichOrder() {
  // InsertOrder creates lines rich-i0 to rich-i2 and the payment rich-p, which the SQL below
  // adjusts.
  InsertOrder({.Id = QStringLiteral("rich"), .DisplayNo = QStringLiteral("A-017"), .Status = QStringLiteral("refunded"),
               .Total = 13500, .Revision = 4, .Lines = 3});
  // Both options share display_sort_order 1 and are inserted op-b first, so only the id can put
  // op-a first. The refunds are inserted out of creation order, and rich-p2 is paid after rich-p.
  Db().ExecSql(QStringLiteral(
      "UPDATE order_items SET quantity = 2 WHERE order_item_id = 'rich-i1';"
      "INSERT INTO order_item_options (order_item_option_id, order_item_id, option_item_name_snapshot, "
      "price_delta_snapshot, quantity, display_sort_order, created_at, updated_at) VALUES "
      "('op-b', 'rich-i0', '샷 추가', 500, 1, 1, 'c', 'u'), ('op-a', 'rich-i0', '시럽', 300, 2, 1, 'c', 'u');"
      "UPDATE order_payments SET payment_method = 'CARD', approval_no = '778899', paid_at = '2026-03-02T12:00:03' "
      "WHERE order_payment_id = 'rich-p';"
      "INSERT INTO order_payments (order_payment_id, order_id, payment_method, amount, paid_at, created_at, updated_at)"
      " VALUES ('rich-p2', 'rich', 'mixed', 1000, '2026-03-02T12:00:09', 'c', 'u');"
      "INSERT INTO payment_attempts (payment_attempt_id, order_id, payment_method, amount, approval_status, "
      "finalization_status, created_at, updated_at) VALUES ('att-1', 'rich', 'card', 12500, 'approved', 'finalized', "
      "'c', 'u');"
      "INSERT INTO refund_transactions (refund_transaction_id, order_id, order_payment_id, refund_status, "
      "refund_method, refund_amount, refunded_at, created_at, updated_at) VALUES "
      "('ref-2', 'rich', 'rich-p', 'approved', 'card', 2000, '2026-03-02T13:00:00', '2026-03-02T13:00:00', 'u'),"
      "('ref-1', 'rich', 'rich-p2', 'approved', 'cash', 1000, '2026-03-02T12:30:00', '2026-03-02T12:30:00', 'u');"
      "INSERT INTO order_status_logs (order_status_log_id, order_id, from_status, to_status, changed_at, created_at, "
      "updated_at) VALUES ('log-1', 'rich', 'PENDING', 'COMPLETED', '2026-03-02T12:00:05', 'c', 'u'),"
      "('log-2', 'rich', 'COMPLETED', 'Refunded', '2026-03-02T13:00:01', 'c', 'u');"));
}

}  // namespace

class SalesPayloadTest : public SyncTest {};

// Builds the rich order's body and checks member order, the absence of nulls and values derived
// from its rows.
TEST_F(SalesPayloadTest, BuildsTheBodyInMemberOrderWithoutNulls) {
  LogIn();
  InsertRichOrder();
  // BuildPayloadJson also reports the order's local revision through this out-parameter.
  std::int64_t revision = 0;
  const json body = json::parse(TSalesSyncService::BuildPayloadJson(QStringLiteral("rich"), revision).toStdString());
  EXPECT_EQ(revision, 4);
  EXPECT_EQ(Keys(body), (std::vector<std::string>{"schemaVersion", "localRevision", "storeId", "cartCode", "saleId",
                                                  "saleDtm", "placedAt", "oprDate", "posId", "saleType", "totalAmount",
                                                  "discountAmount", "itemCount", "orderStatus", "paymentStatus",
                                                  "cancelledAt", "isReturn", "isReprint", "items", "payments",
                                                  "cancellationEvents", "snapshot"}));
  // NULL text columns become empty strings rather than JSON null, as cancelledAt and customerName
  // show.
  EXPECT_FALSE(HasNull(body));
  EXPECT_EQ(body["schemaVersion"], 2);
  EXPECT_EQ(body["storeId"], server_.StoreId.toStdString());
  EXPECT_EQ(body["cartCode"], "rich");
  EXPECT_EQ(body["saleId"], "A-017");
  // saleDtm is the completion time with every non-digit removed, and placedAt is the placement
  // time treated the same way.
  EXPECT_EQ(body["saleDtm"], "20260302120005");
  EXPECT_EQ(body["placedAt"], "20260302120000");
  EXPECT_EQ(body["totalAmount"], 13500);
  // itemCount sums quantities: 2 on rich-i1 plus one each on the other two lines gives 4.
  EXPECT_EQ(body["itemCount"], 4);
  EXPECT_EQ(body["isReturn"], true);
  EXPECT_EQ(body["cancelledAt"], "");  // NULL text

  const json& snapshot = body["snapshot"];
  EXPECT_EQ(Keys(snapshot), (std::vector<std::string>{"order", "items", "payments", "paymentAttempts",
                                                      "refundTransactions", "statusLogs"}));
  EXPECT_EQ(snapshot["payments"], body["payments"]);
  const std::vector<std::string> orderKeys = Keys(snapshot["order"]);
  ASSERT_EQ(orderKeys.size(), 36u);
  EXPECT_EQ(orderKeys.front(), "orderId");
  EXPECT_EQ(orderKeys[16], "subtotalAmount");
  EXPECT_EQ(orderKeys[17], "discountAmount");
  EXPECT_EQ(orderKeys.back(), "settlementKind");
  EXPECT_EQ(snapshot["order"]["customerName"], "");

  // Options by sort order, then id; payments by paid time; card in capitals.
  const json& options = snapshot["items"][0]["options"];
  ASSERT_EQ(options.size(), 2u);
  // op-a comes first because both options share a sort order, so the id decides.
  EXPECT_EQ(options[0]["orderItemOptionId"], "op-a");
  EXPECT_EQ(options[0]["optionGroupId"], "");
  EXPECT_EQ(body["payments"][0]["paymentType"], "신용카드");
  EXPECT_EQ(body["payments"][0]["paymentAmount"], 13500);
  // The payment method mixed gets the same label that PaymentTypeText gives for mixed.
  EXPECT_EQ(body["payments"][1]["paymentType"], "기타");
  EXPECT_EQ(body["payments"][1]["isDeliveryPayment"], false);
  EXPECT_EQ(snapshot["paymentAttempts"][0]["approvedAt"], "");
  // An uploaded item keeps only code, name, price and count; items[1] is rich-i1 with its quantity
  // of 2.
  EXPECT_EQ(body["items"][1], (json{{"itemCode", "menu-1"}, {"itemName", "아메리카노"}, {"priceAmount", 4500}, {"itemCount", 2}}));

  // Two refunds first (by creation), then the refund status log.
  const json& events = body["cancellationEvents"];
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["eventId"], "ref-1");
  EXPECT_EQ(events[1]["eventId"], "ref-2");
  EXPECT_EQ(events[1]["eventType"], "refund");
  // Only the status log into Refunded becomes an event: its to_status appears lower-cased as
  // eventType and unchanged as orderStatus.
  EXPECT_EQ(events[2], (json{{"eventId", "log-2"}, {"eventType", "refunded"}, {"occurredAt", "2026-03-02T13:00:01"},
                             {"orderStatus", "Refunded"}}));
}

// Covers a bare order with no lines and no completion time, an unknown order id, and the helpers
// PaymentTypeText and DigitsOnly called on their own.
TEST_F(SalesPayloadTest, EdgeCasesOfTheBody) {
  InsertOrder({.Id = QStringLiteral("bare"), .CompletedAt = QString(), .Lines = 0});
  std::int64_t revision = 0;
  const json body = json::parse(TSalesSyncService::BuildPayloadJson(QStringLiteral("bare"), revision).toStdString());
  EXPECT_EQ(body["saleDtm"], "20260302120000");  // placed_at when completed_at has no digits
  EXPECT_EQ(body["itemCount"], 0);
  EXPECT_TRUE(body["items"].empty());
  EXPECT_TRUE(body["snapshot"]["items"].empty());
  EXPECT_EQ(body["isReturn"], false);
  // A missing order throws a std::exception whose message names the id; FAIL records the test as
  // failed if nothing is thrown.
  try {
    TSalesSyncService::BuildPayloadJson(QStringLiteral("nope"), revision);
    FAIL() << "no error for a missing order";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "BuildPayloadJson: order nope not found");
  }
  EXPECT_EQ(TSalesSyncService::PaymentTypeText(QStringLiteral("cash")), QStringLiteral("현금"));
  // The method text matches regardless of case: Card here and CARD in the rich order get the same
  // label.
  EXPECT_EQ(TSalesSyncService::PaymentTypeText(QStringLiteral("Card")), QStringLiteral("신용카드"));
  EXPECT_EQ(TSalesSyncService::PaymentTypeText(QStringLiteral("mixed")), QStringLiteral("기타"));
  EXPECT_EQ(TSalesSyncService::DigitsOnly(QStringLiteral("2026-03-02T12:00:05")), QStringLiteral("20260302120005"));
}

// What goes up comes back: the uploaded body, restored into a terminal that
// lost the order, gives the same rows.
TEST_F(SalesPayloadTest, AnUploadedOrderRestoresToTheSameRows) {
  InsertRichOrder();
  std::int64_t revision = 0;
  const json body = json::parse(TSalesSyncService::BuildPayloadJson(QStringLiteral("rich"), revision).toStdString());
  // Reads the restored tables as pipe-joined text ordered by id; orders has a single row and needs
  // no ORDER BY.
  auto rows = [] {
    QStringList out;
    for (const char* sql :
         {"SELECT order_no, display_order_no, business_date, total_amount, order_status, local_revision FROM orders",
          "SELECT order_item_id, menu_name_snapshot, quantity, line_total_amount, display_sort_order FROM order_items "
          "ORDER BY 1",
          "SELECT order_item_option_id, order_item_id, option_item_name_snapshot, price_delta_snapshot, quantity FROM "
          "order_item_options ORDER BY 1",
          "SELECT order_payment_id, lower(payment_method), amount, paid_at, approval_no FROM order_payments ORDER BY 1",
          "SELECT refund_transaction_id, order_payment_id, refund_amount, refunded_at FROM refund_transactions ORDER BY 1",
          "SELECT order_status_log_id, to_status, changed_at FROM order_status_logs ORDER BY 1"}) {
      Statement q = Db().NewQuery(QString::fromUtf8(sql));
      while (q.Step()) {
        QStringList cells;
        for (int i = 0; i < q.ColumnCount(); ++i) cells << q.Text(i);
        out << cells.join(QLatin1Char('|'));
      }
    }
    return out;
  };
  const QStringList before = rows();
  Db().ExecSql(QStringLiteral("DELETE FROM orders"));
  // Restores the body under server id srv-1. The card attempt is not recreated in payment_attempts
  // but kept as a single audit row.
  SyncFixtures::ImportAsRestored(body, QStringLiteral("srv-1"));
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM restored_payment_attempt_audits WHERE order_id = 'rich'")), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts")), 0);
}
