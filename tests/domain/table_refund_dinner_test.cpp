/*
 * Pays a table dinner in three parts through the sales flow: a fixed amount by card, two coffees
 * by card, and after a table merge the rest in cash. It then refunds them through the sales
 * history service, which must take them back newest first. The fixture's clock, flow, repository
 * and void log are shared by every step. A void callback records each card void before passing it
 * on to the refund payment service. After each refund the test checks table balances, unpaid item
 * quantities and the settlement and order states.
 */
#include "domain/sales_history_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/dutch_pay_service.h"
#include "domain/refund_payment_service.h"
#include "domain/sales_flow_service.h"
#include "domain/table_merge_service.h"
#include "domain/table_order_repository.h"
#include "domain/table_refund_service.h"
#include "payment/van_payment_service.h"
#include "payment/van_provider_registry.h"

#include "support/temp_env.h"

#include <gtest/gtest.h>

namespace {

const QString kT1 = QStringLiteral("local-hall-table-1");
const QString kT2 = QStringLiteral("local-hall-table-2");

QString Store() { return TStoreContextService::CurrentStoreProfileId(); }

QString Text(const QString& sql) {
  Statement q = Db().NewQuery(sql);
  return q.Step() ? (q.IsNull(0) ? QStringLiteral("<null>") : q.Text(0)) : QStringLiteral("<none>");
}

// Builds a one-entry tender stamped with the fixture clock's current time; cash passes no approval
// and keeps the empty default.
std::vector<TOrderPaymentEntry> Tender(const char* method, std::int64_t amount, const char* approval = "") {
  return {{QString::fromLatin1(method), amount, QString::fromLatin1(approval), TAppClock::Now()}};
}

// A dinner paid in parts through the real sales flow, then taken back through the
// sales history, newest payment first, with the card voids recorded on their way
// to the card service.
class TableRefundDinnerTest : public DbTest {
 protected:
  // Store defaults and VAN providers are set up before the flow is created, and the flow is bound
  // to the store's current terminal.
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
    TVanBootstrap::RegisterProviders();
    flow_ = std::make_unique<TSalesFlowService>();
    flow_->TerminalId = TStoreContextService::CurrentTerminalId();
  }
  // The flow is released before the base teardown, so it is gone before the database fixture is
  // torn down.
  void TearDown() override {
    flow_.reset();
    DbTest::TearDown();
  }

  // Each line is added as a taxable cart line whose menu id is the name prefixed with "menu-". The
  // cart is then saved as the table's order with the guest count.
  void OpenTable(const QString& tableId, int guests,
                 std::initializer_list<std::tuple<QString, std::int64_t, int>> lines) {
    flow_->StartNewOrder();
    for (const auto& [name, price, quantity] : lines)
      flow_->Cart().AddLine("menu-" + name, name, TTaxTreatment::ttTaxable, quantity, {}, price);
    flow_->SaveCurrentTableOrder(Store(), tableId, "pos_table", "table", guests);
  }

  // Takes the newest row by rowid for the name, so after a merge it returns the moved item rather
  // than the original.
  QString ItemIdOf(const QString& name) {
    return Text(QStringLiteral("SELECT table_order_item_id FROM table_order_items WHERE menu_name_snapshot = '%1' "
                               "ORDER BY rowid DESC LIMIT 1")
                    .arg(name));
  }

  // Returns the AppError message, or "<no error>" when the refund goes through; other exception
  // types propagate.
  QString RefundError(TSalesHistoryService& history, const QString& orderId) {
    try {
      history.RefundOrder(orderId, "r");
    } catch (const AppError& e) {
      return e.Message();
    }
    return QStringLiteral("<no error>");
  }

  // Fixed start time; the clock is advanced a minute between payments so each order gets a later
  // placed_at.
  ScopedClock clock_{QDateTime(QDate(2026, 3, 14), QTime(19, 0, 0))};
  std::unique_ptr<TSalesFlowService> flow_;
  TTableOrderRepository repo_;
  // One "amount:attemptId" entry per card void the history service asks for.
  QStringList voids_;
};

TEST_F(TableRefundDinnerTest, PaymentsAreTakenBackNewestFirstAcrossAMerge) {
  OpenTable(kT1, 4, {{"Pasta", 15000, 2}, {"Coffee", 4000, 3}});
  const QString session = flow_->GetActiveTableOrderId(kT1);
  QString message;

  // 10,000 by card.
  TDutchPayRequest amountRequest;
  amountRequest.Mode = DutchPayMode::kAmount;
  amountRequest.RequestedAmount = 10000;
  TDutchPayQuote quote;
  // The 10000 quote is made against the full balance of 2×15000 + 3×4000 = 42000.
  TDutchPayService::QuoteAmountSplit(false, 10000, flow_->GetTableBalance(kT1), quote);
  TPaymentAttemptDraft attempt = flow_->BeginDutchPayExternal(Store(), kT1, "card", 4, amountRequest, quote, session);
  const TPartialSettlementResult amountPayment = flow_->FinalizeDutchPayExternal(
      amountRequest, quote, attempt.OrderId, attempt.PaymentAttemptId, "card", Tender("card", 10000, "A-100"), kT1,
      session, 4);
  const QString amountAttempt = attempt.PaymentAttemptId;

  // Two coffees by card.
  clock_.Get().AdvanceMs(60000);
  const QString coffee = ItemIdOf("Coffee");
  TDutchPayRequest itemRequest;
  itemRequest.Mode = DutchPayMode::kItems;
  itemRequest.Selections = {{coffee, 2}};
  TDutchPayService::QuoteItemSplit(flow_->TaxService(), Store(), flow_->Cart().Lines(), {},
                                   flow_->GetTableBalance(kT1), itemRequest.Selections, quote);
  // Two coffees at 4000 each come to 8000.
  ASSERT_EQ(quote.QuotedAmount, 8000);
  attempt = flow_->BeginDutchPayExternal(Store(), kT1, "card", 4, itemRequest, quote, session);
  const TPartialSettlementResult itemPayment = flow_->FinalizeDutchPayExternal(
      itemRequest, quote, attempt.OrderId, attempt.PaymentAttemptId, "card", Tender("card", 8000, "A-200"), kT1,
      session, 4);
  const QString itemAttempt = attempt.PaymentAttemptId;
  // 42000 − 10000 − 8000 = 24000.
  ASSERT_EQ(itemPayment.RemainingAmount, 24000);

  // Friends at table 2 take the party over: table 1's items move under new ids.
  OpenTable(kT2, 2, {{"Beer", 6000, 1}});
  const QString beerSession = flow_->GetActiveTableOrderId(kT2);
  const TTableMergeResult merged = TTableMergeService().Merge(kT2, kT1);
  ASSERT_TRUE(merged.Success) << merged.Message.toStdString();
  const QString movedCoffee = ItemIdOf("Coffee");
  ASSERT_NE(movedCoffee, coffee);
  // Three coffees less the two already paid leaves one unpaid unit on the moved item.
  ASSERT_EQ(repo_.GetUnpaidQuantity(movedCoffee), 1);

  // The balance in cash closes the table.
  clock_.Get().AdvanceMs(60000);
  int guests = 0;
  flow_->StartNewOrder();
  ASSERT_TRUE(flow_->RestoreActiveTableOrder(kT2, guests));
  // 24000 left from table 1 plus 6000 for the beer is 30000.
  const TPartialSettlementResult balance = flow_->CommitBalancePayment(Store(), kT2, Tender("cash", 30000), "cash", 6);
  ASSERT_TRUE(balance.Closed);
  ASSERT_FALSE(repo_.HasActiveSession(kT2));

  TSalesHistoryService history([this](const QString& orderId, const TOrderPaymentEntry& tender,
                                      const QString& attemptId) {
    voids_ << QStringLiteral("%1:%2").arg(tender.Amount).arg(attemptId);
    return TRefundPaymentService::VoidTender(orderId, tender, attemptId);
  });

  // An older payment cannot be taken back before the newer ones.
  EXPECT_EQ(RefundError(history, amountPayment.OrderId), TableRefundTexts::kNotNewest);
  // A rejected refund must not reach the card service.
  EXPECT_TRUE(voids_.isEmpty());

  // The balance: the table is open again with that balance to pay.
  ASSERT_TRUE(history.RefundOrder(balance.OrderId, "r"));
  EXPECT_TRUE(repo_.HasActiveSession(kT2));
  // The cash refund adds no entry to the void log, as the check after the coffee refund shows.
  EXPECT_EQ(flow_->GetTableBalance(kT2), 30000);

  // The coffees: voided, and their units are unpaid again on the moved item.
  ASSERT_TRUE(history.RefundOrder(itemPayment.OrderId, "r"));
  EXPECT_EQ(voids_, QStringList{"8000:" + itemAttempt});
  // The two refunded units return to the moved item: 1 + 2 = 3.
  EXPECT_EQ(repo_.GetUnpaidQuantity(movedCoffee), 3);
  // 30000 + 8000.
  EXPECT_EQ(flow_->GetTableBalance(kT2), 38000);
  EXPECT_EQ(RefundError(history, itemPayment.OrderId), SalesHistoryTexts::AlreadyRefunded());
  // The rejected second refund leaves the quantity unchanged.
  EXPECT_EQ(repo_.GetUnpaidQuantity(movedCoffee), 3);

  // The first card payment last.
  ASSERT_TRUE(history.RefundOrder(amountPayment.OrderId, "r"));
  EXPECT_EQ(voids_, (QStringList{"8000:" + itemAttempt, "10000:" + amountAttempt}));
  // 38000 + 10000.
  EXPECT_EQ(flow_->GetTableBalance(kT2), 48000);
  // All three settlements, including those made on table 1's session, are now recorded under the
  // beer session.
  EXPECT_EQ(Text(QStringLiteral("SELECT group_concat(refund_status, ' ') FROM table_order_settlements WHERE "
                                "table_order_id = '%1'")
                     .arg(beerSession)),
            "completed completed completed");
  // Ordered by placed_at, so the states read oldest first: the amount payment, the coffees, then
  // the cash balance.
  EXPECT_EQ(Text(QStringLiteral("SELECT group_concat(state, ' ') FROM (SELECT order_status || '/' || payment_status "
                                "|| '/' || payment_method AS state FROM orders WHERE parent_table_order_id = '%1' "
                                "ORDER BY placed_at, rowid)")
                     .arg(beerSession)),
            "REFUNDED/refunded/CARD REFUNDED/refunded/CARD REFUNDED/refunded/CASH");
}

}  // namespace
