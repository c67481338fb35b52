/*
 * Checks refunds and the sales list of TSalesHistoryService on counter sales that CounterSaleTest
 * records through the real sale flow. A refund test sells an order by cash, card, mixed tenders or
 * several cards, then calls RefundOrder. It then checks the order's status triple, the card voids
 * the service asked for, and the refund_transactions and order_status_logs rows. The fixture's
 * service sends every void through a lambda that records the call in voids_ and then passes it to
 * TRefundPaymentService::VoidTender. Tests that need a refused or declined void build their own
 * service instead. The listing tests check LoadSalesHistory rows, per-order currency formatting
 * and the status filter.
 */
#include "domain/sales_history_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/order_payment_repository.h"
#include "domain/order_repository.h"
#include "domain/payment_attempt_repository.h"
#include "domain/refund_payment_service.h"
#include "payment/van_payment_service.h"

#include "counter_sale_fixture.h"
#include "order_fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

#include <utility>

namespace {

using OrderFixtures::Count;

// Reads the whole current log file as UTF-8. If the file cannot be opened it returns an empty
// string, so a later contains() check fails instead of throwing.
QString LogText() {
  QFile log(AppLog::CurrentLogFilePath());
  return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// What one void call received. Each test compares these, in call order, with the order id, the
// tender amount and the payment attempt id it expects.
struct VoidCall {
  QString orderId;
  std::int64_t amount = 0;
  QString attemptId;
};

// Counter sales, and a service whose card voids go to the real card service
// with a record of each call in front of it.
class SalesHistoryServiceTest : public CounterSaleTest {
 protected:
  // The base SetUp runs first so that flow_ and the database exist before the service is built.
  // The lambda captures this and appends to voids_, so voids_ must outlive service_.
  void SetUp() override {
    CounterSaleTest::SetUp();
    service_ = std::make_unique<TSalesHistoryService>(
        [this](const QString& orderId, const TOrderPaymentEntry& tender, const QString& attemptId) {
          voids_.push_back({orderId, tender.Amount, attemptId});
          return TRefundPaymentService::VoidTender(orderId, tender, attemptId);
        });
  }
  // service_ is released before the base teardown because its void lambda refers back to this
  // fixture's voids_.
  void TearDown() override {
    service_.reset();
    CounterSaleTest::TearDown();
  }

  static QString OrderState(const QString& orderId) {
    Statement q = Db().NewQuery(QStringLiteral(
        "SELECT order_status || '/' || payment_status || '/' || IFNULL(payment_method, '-') || '/' || "
        "local_revision FROM orders WHERE order_id = :id"));
    q.Bind("id", orderId);
    return q.Step() ? q.Text(0) : QStringLiteral("<none>");
  }

  std::unique_ptr<TSalesHistoryService> service_;
  std::vector<VoidCall> voids_;
};

// Each case gives the order total, the sale method, the tenders as (method, amount, approval
// number), the refund method that must be stored, and the amounts that must be voided, in order.
// Only card tenders that carry an approval number are voided: a cash tender and a card tender with
// an empty number send no void.
TEST_F(SalesHistoryServiceTest, RefundStoresTheRefundMethodAndVoidsOnlyApprovedCardPayments) {
  const struct {
    const char* name;
    std::int64_t total;
    const char* method;
    std::vector<std::tuple<const char*, std::int64_t, const char*>> tenders;
    const char* refundMethod;
    std::vector<std::int64_t> voidedAmounts;
  } cases[] = {
      {"cash", 8'000, "cash", {}, "CASH", {}},
      {"card with approval", 12'000, "card", {{"card", 12'000, "30012345"}}, "CARD", {12'000}},
      {"mixed", 15'000, "mixed", {{"cash", 5'000, ""}, {"card", 10'000, "30099999"}}, "CARD", {10'000}},
      // The manual provider approves without a number: nothing to void, still a card refund.
      {"card without approval number", 6'000, "card", {{"card", 6'000, ""}}, "CARD", {}},
      {"two cards", 20'000, "card", {{"card", 7'000, "A1"}, {"card", 13'000, "A2"}}, "CARD", {7'000, 13'000}},
  };
  for (const auto& c : cases) {
    // voids_ would otherwise carry calls from the previous case. The status log count checked
    // after the loop is not reset, so it sums over all five cases.
    voids_.clear();
    flow_->StartNewOrder();
    flow_->Cart().AddLine(QStringLiteral("menu-x"), QStringLiteral("메뉴"), TTaxTreatment::ttTaxable, 1, {}, c.total);
    std::vector<TOrderPaymentEntry> entries;
    for (const auto& [m, amount, approval] : c.tenders)
      entries.push_back({QString::fromLatin1(m), amount, QString::fromLatin1(approval), TAppClock::Now()});
    QString attemptId;
    // A cash sale is finalized locally with no payment attempt, so attemptId stays empty. Card and
    // mixed sales go through an external payment attempt, and every void for that order must carry
    // its id.
    if (QString::fromLatin1(c.method) == QLatin1String("cash")) {
      flow_->FinalizeLocal(Store(), QString::fromLatin1(c.method), entries);
    } else {
      const TPaymentAttemptDraft attempt = flow_->BeginExternalPayment(Store(), QString::fromLatin1(c.method));
      attemptId = attempt.PaymentAttemptId;
      flow_->FinalizeExternal(attemptId, QString::fromLatin1(c.method), entries);
    }
    const QString orderId = flow_->OrderId;

    ASSERT_TRUE(service_->RefundOrder(orderId, QStringLiteral("customer changed mind"))) << c.name;
    // The stored refund method is CARD whenever any card tender existed, even in the mixed case
    // where 5,000 of the 15,000 was paid in cash.
    EXPECT_EQ(OrderState(orderId).section('/', 0, 2), QStringLiteral("REFUNDED/refunded/") + c.refundMethod)
        << c.name;
    // Sizes are checked with ASSERT first so that indexing both vectors below stays in range. The
    // two-card case must void 7,000 and then 13,000, in tender order.
    ASSERT_EQ(voids_.size(), c.voidedAmounts.size()) << c.name;
    for (std::size_t i = 0; i < voids_.size(); ++i) {
      EXPECT_EQ(voids_[i].amount, c.voidedAmounts[i]) << c.name;
      EXPECT_EQ(voids_[i].orderId, orderId) << c.name;
      EXPECT_EQ(voids_[i].attemptId, attemptId) << c.name;
    }
  }
  // Every refund left its reason in the status log.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_status_logs WHERE to_status = 'REFUNDED' "
                  "AND remark = 'customer changed mind'"),
            5);
}

// The order is saved directly through the repository with no payment rows. The refund therefore
// has no tender to inspect, and the stored refund method falls back to CASH.
TEST_F(SalesHistoryServiceTest, AnOrderWithoutPaymentRowsIsRefundedAsCash) {
  TOrderDraft draft = OrderFixtures::MakeDraft(QStringLiteral("o-nopay"), 4'000);
  draft.StoreProfileId = Store();
  draft.OrderStatus = OrderStatus::Confirmed;
  draft.PaymentStatus = PaymentStatus::Paid;
  TOrderRepository().SaveOrder(draft, OrderFixtures::Lines({OrderFixtures::MakeLine("l1", "Tea", 4'000, 1)}));
  ASSERT_TRUE(service_->RefundOrder(QStringLiteral("o-nopay"), QStringLiteral("r")));
  EXPECT_EQ(OrderState(QStringLiteral("o-nopay")).section('/', 0, 2), QStringLiteral("REFUNDED/refunded/CASH"));
}

// A second refund of the same order reports that it is refunded: no second void,
// no second status log, no new revision for the upload.
TEST_F(SalesHistoryServiceTest, RefundingTwiceReportsItAndChangesNothing) {
  // A single approved card tender of 12,000, so the first refund makes exactly one void.
  const QString orderId = Sell(12'000, QStringLiteral("card"), {{"card", 12'000, "30012345"}});
  ASSERT_TRUE(service_->RefundOrder(orderId, QStringLiteral("first")));
  ASSERT_EQ(voids_.size(), 1u);
  // The snapshot keeps local_revision. Comparing the full string afterwards therefore also proves
  // that no new revision was written for upload.
  const QString stateAfterFirst = OrderState(orderId);
  const std::int64_t logsAfterFirst = Count("SELECT COUNT(*) FROM order_status_logs");

  // The second refund must throw AppError rather than return false. FAIL is reached only if the
  // call returns normally.
  try {
    service_->RefundOrder(orderId, QStringLiteral("second"));
    FAIL() << "a refunded order was refunded again";
  } catch (const AppError& e) {
    // The message text is compared exactly as the service raises it.
    EXPECT_EQ(e.Message(), QStringLiteral("이미 환불된 주문입니다."));
  }
  EXPECT_EQ(voids_.size(), 1u);
  EXPECT_EQ(OrderState(orderId), stateAfterFirst);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_status_logs"), logsAfterFirst);
}

// plain is built without a void function, so its voids do not go through voids_ and are not
// counted.
TEST_F(SalesHistoryServiceTest, ADeclinedVoidLeavesTheOrderAsItWasAndReturnsFalse) {
  const QString orderId = Sell(12'000, QStringLiteral("card"), {{"card", 12'000, "30012345"}});
  const QString before = OrderState(orderId).section('/', 0, 2);
  // Another card operation holds the card service: the void is refused.
  TSalesHistoryService plain;
  // Holding the gate makes the service's void find the card service busy. ASSERT stops the test if
  // the gate was already held by something else. Leave() must run before the retry below, or the
  // retry would be refused too.
  ASSERT_TRUE(TVanPaymentGate::TryEnter());
  EXPECT_FALSE(plain.RefundOrder(orderId, QStringLiteral("r")));
  TVanPaymentGate::Leave();
  // Still paid; the declined void it recorded goes to the server with it.
  EXPECT_EQ(OrderState(orderId).section('/', 0, 2), before);
  // The refused void is stored as one failed refund_transactions row even though the order itself
  // is left unchanged.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM refund_transactions WHERE refund_status = 'failed'"), 1);
  // The log line must name the order and carry the card service's own reason text.
  EXPECT_TRUE(LogText().contains(QStringLiteral("SalesHistoryService.RefundOrder: Card void failed for order ") +
                                 orderId + QStringLiteral(": Another VAN operation is already in progress.")));
  // Once the card service is free the same refund goes through.
  EXPECT_TRUE(plain.RefundOrder(orderId, QStringLiteral("r")));
  EXPECT_EQ(OrderState(orderId).section('/', 0, 2), QStringLiteral("REFUNDED/refunded/CARD"));
}

// The second of two cards is declined: the first stays voided and recorded,
// and the refund tried again voids only the second.
TEST_F(SalesHistoryServiceTest, ARefundTriedAgainAfterADeclineVoidsOnlyWhatIsLeft) {
  // Two approved card tenders, 7,000 as A1 and then 13,000 as A2, voided in that order.
  const QString orderId = Sell(20'000, QStringLiteral("card"), {{"card", 7'000, "A1"}, {"card", 13'000, "A2"}});
  QStringList sent;
  // std::exchange returns true and sets declineA2 to false. Only the first void of A2 is declined;
  // the retry reaches the real void.
  bool declineA2 = true;
  TSalesHistoryService service([&](const QString& order, const TOrderPaymentEntry& tender, const QString& attempt) {
    sent << tender.ApprovalNo;
    if (tender.ApprovalNo == QLatin1String("A2") && std::exchange(declineA2, false))
      return SalesFlowTypes::MakeVanApprovalResponse(
          SalesFlowTypes::MakeVanResult(VanResultCode::Failed, QStringLiteral("declined")),
          TVanTransactionKind::CreditVoid);
    return TRefundPaymentService::VoidTender(order, tender, attempt);
  });

  // A1 is voided, then A2 is declined, so the refund returns false and the order stays
  // CONFIRMED/paid.
  EXPECT_FALSE(service.RefundOrder(orderId, QStringLiteral("r")));
  EXPECT_EQ(OrderState(orderId).section('/', 0, 1), QStringLiteral("CONFIRMED/paid"));
  ASSERT_TRUE(service.RefundOrder(orderId, QStringLiteral("r")));
  // The retry sends only A2; the completed void of A1 is not sent again. That gives A1, A2
  // (declined), A2.
  EXPECT_EQ(sent, (QStringList{"A1", "A2", "A2"}));
  EXPECT_EQ(OrderState(orderId).section('/', 0, 2), QStringLiteral("REFUNDED/refunded/CARD"));
  // Two completed voids (A1 on the first try, A2 on the retry) and one failed void (the first A2).
  EXPECT_EQ(Count("SELECT COUNT(*) FROM refund_transactions WHERE refund_status = 'completed'"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM refund_transactions WHERE refund_status = 'failed'"), 1);
}

// A card approved for a sale that was never recorded: the charge stands, so the
// order is not marked refunded; the approval must be recovered first.
TEST_F(SalesHistoryServiceTest, AnOrderWhoseApprovalAwaitsRecoveryIsNotRefunded) {
  // Starts a card attempt and marks it approved with an approval number, but never finalizes the
  // order. This leaves an approved charge whose sale was never recorded.
  flow_->StartNewOrder();
  flow_->Cart().AddLine(QStringLiteral("menu-x"), QStringLiteral("메뉴"), TTaxTreatment::ttTaxable, 1, {}, 9'000);
  const TPaymentAttemptDraft attempt = flow_->BeginExternalPayment(Store(), QStringLiteral("card"));
  TPaymentAttemptRepository().UpdateStatus(attempt.PaymentAttemptId, AttemptState::Approved, AttemptState::Pending,
                                           AttemptState::RecoveryRequired, QStringLiteral("30012345"), {}, {});
  const QString orderId = flow_->OrderId;
  const QString before = OrderState(orderId);

  // The refund must throw before it changes anything: the full state string, including the
  // revision, must stay the same, and no void may be requested.
  EXPECT_THROW(service_->RefundOrder(orderId, QStringLiteral("r")), AppError);
  EXPECT_EQ(OrderState(orderId), before);
  EXPECT_TRUE(voids_.empty());
  // The attempt stays listed as approved but unfinalized, so recovery can still find it
  // afterwards.
  EXPECT_EQ(TPaymentAttemptRepository().ListUnfinalizedApprovedIds(), QStringList{attempt.PaymentAttemptId});
}

// For an unknown order id the refund throws and writes no orders or status log rows.
TEST_F(SalesHistoryServiceTest, RefundingAnUnknownOrderRaisesAndWritesNothing) {
  EXPECT_THROW(service_->RefundOrder(QStringLiteral("no-such-order"), QStringLiteral("r")), AppError);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders") + Count("SELECT COUNT(*) FROM order_status_logs"), 0);
  // The connection is back in autocommit mode, so no transaction is left open after the throw.
  EXPECT_TRUE(Db().IsAutocommit());
}

// ---------------------------------------------------------------- listing

TEST_F(SalesHistoryServiceTest, RowsCarryTheCurrencyTheirOrderWasSoldIn) {
  // Two cash sales in the store's currency. The second is then rewritten to USD with two minor
  // digits.
  const QString won = Sell(12'000, QStringLiteral("cash"));
  const QString dollars = Sell(1'234, QStringLiteral("cash"));
  // An order stored in another currency (sold before the store changed it).
  Db().NewQuery(QStringLiteral("UPDATE orders SET currency_code_snapshot = 'USD', currency_minor_unit_snapshot = 2, "
                               "currency_display_decimals_snapshot = 2 WHERE order_id = :id"))
      .Bind("id", dollars)
      .Exec();

  // Empty filters and false return both orders.
  const auto rows = service_->LoadSalesHistory(Store(), QString(), QString(), QString(), QString(), false);
  ASSERT_EQ(rows.size(), 2u);
  QStringList texts;
  // FormatTotal uses each row's own currency snapshot. The stored 1,234 minor units with a minor
  // unit of 2 read as 12.34 USD, while the other sale keeps the store currency. Both lists are
  // sorted, so the row order does not matter.
  for (const TSaleHistorySummary& row : rows) texts << row.OrderId + '=' + TSalesHistoryService::FormatTotal(row);
  texts.sort();
  QStringList expected{won + QStringLiteral("=12,000원"), dollars + QStringLiteral("=12.34 USD")};
  expected.sort();
  EXPECT_EQ(texts, expected);
  // OrderCurrency reads the same per-order snapshot that the listing uses.
  EXPECT_EQ(service_->OrderCurrency(dollars).CurrencyCode, QStringLiteral("USD"));
  EXPECT_EQ(service_->OrderCurrency(dollars).MinorUnit, 2);
  EXPECT_EQ(service_->OrderCurrency(won).CurrencyCode, QStringLiteral("KRW"));
}

// After one of two cash sales is refunded, the "completed" filter must list only the kept sale and
// the "refunded" filter only the refunded one.
TEST_F(SalesHistoryServiceTest, ARefundedSaleMovesToTheRefundedList) {
  const QString kept = Sell(5'000, QStringLiteral("cash"));
  const QString refunded = Sell(7'000, QStringLiteral("cash"));
  ASSERT_TRUE(service_->RefundOrder(refunded, QStringLiteral("r")));
  // Collects the order ids returned for a status filter, with all other filters empty.
  const auto ids = [&](const QString& filter) {
    QStringList list;
    for (const auto& row : service_->LoadSalesHistory(Store(), {}, {}, {}, filter, false)) list << row.OrderId;
    return list;
  };
  EXPECT_EQ(ids(QStringLiteral("completed")), QStringList{kept});
  EXPECT_EQ(ids(QStringLiteral("refunded")), QStringList{refunded});
}

}  // namespace
