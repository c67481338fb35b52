/*
 * Runs table service end to end against a real database. A TSalesFlowService opens and saves table
 * orders, and TDutchPayService validates and quotes amount, equal-share and item splits. The flow
 * then commits each partial payment as a paid child order plus a settlement row tied to the
 * table's session. Transfer and merge services move that session between tables, and the
 * repository answers unpaid quantities and refunds. Small SQL helpers flatten rows into strings,
 * so one expectation pins several columns, and TearDown clears any fault hook a test installed.
 */
#include "domain/sales_flow_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/dutch_pay_service.h"
#include "domain/table_merge_service.h"
#include "domain/table_order_repository.h"
#include "domain/table_transfer_service.h"

#include "catalog_fixture.h"
#include "support/temp_env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Three tables, so the transfer and merge steps have a distinct source and target.
const QString kT1 = QStringLiteral("local-hall-table-1");
const QString kT2 = QStringLiteral("local-hall-table-2");
const QString kT3 = QStringLiteral("local-hall-table-3");

QString Store() { return TStoreContextService::CurrentStoreProfileId(); }

QString Text(const QString& sql) {
  Statement q = Db().NewQuery(sql);
  return q.Step() ? (q.IsNull(0) ? QStringLiteral("<null>") : q.Text(0)) : QStringLiteral("<none>");
}

std::int64_t Scalar(const QString& sql) { return Db().ExecScalarInt64(sql); }

// Single-tender lists: cash carries no approval number, and card carries one, by default the
// number step 1 of ScriptedDinner expects back from payment_attempts.
std::vector<TOrderPaymentEntry> Cash(std::int64_t amount) { return {{"cash", amount, QString(), TAppClock::Now()}}; }
std::vector<TOrderPaymentEntry> Card(std::int64_t amount, const char* approval = "30012345") {
  return {{"card", amount, QString::fromLatin1(approval), TAppClock::Now()}};
}

class TableSalesFlowTest : public DbTest {
 protected:
  // Local store and terminal defaults must exist before the service is built, since its TerminalId
  // is read from them.
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
    flow_ = std::make_unique<TSalesFlowService>();
    flow_->TerminalId = TStoreContextService::CurrentTerminalId();
  }
  // The fault hook is cleared before the service and database go, so a failure injected by a test
  // cannot reach statements run while tearing down.
  void TearDown() override {
    Db().SetFaultHook({});
    flow_.reset();
    DbTest::TearDown();
  }

  // The menu id is "menu-" plus the name, and every line is taxable, has no options and sells at
  // the given unit price.
  TCartLine* Add(const QString& name, std::int64_t price, int quantity) {
    return flow_->Cart().AddLine("menu-" + name, name, TTaxTreatment::ttTaxable, quantity, {}, price);
  }

  // Opens a table with a fresh cart and saves it as the table's running order.
  void OpenTable(const QString& tableId, int guests, std::initializer_list<std::tuple<QString, std::int64_t, int>> lines) {
    flow_->StartNewOrder();
    for (const auto& [name, price, quantity] : lines) Add(name, price, quantity);
    flow_->SaveCurrentTableOrder(Store(), tableId, "pos_table", "table", guests);
  }

  // The id of the table's active order session, which settlements and child orders point back to.
  QString Session(const QString& tableId) { return flow_->GetActiveTableOrderId(tableId); }

  // Takes the newest row by rowid, so after a merge has recreated the items it finds the copy in
  // the surviving session rather than the original.
  QString ItemIdOf(const QString& name) {
    return Text(QStringLiteral("SELECT table_order_item_id FROM table_order_items WHERE menu_name_snapshot = '%1' "
                               "ORDER BY rowid DESC LIMIT 1")
                    .arg(name));
  }

  // Flattens a settlement into kind, quoted amount and meta JSON, with "-" when there is no meta.
  static QString SettlementOf(const QString& orderId) {
    return Text(QStringLiteral("SELECT settlement_kind || ' ' || quoted_amount || ' ' || IFNULL(meta_json, '-') FROM "
                               "table_order_settlements WHERE order_id = '%1'")
                    .arg(orderId));
  }

  // Flattens status/payment status, total, type/channel and parent session; "-" marks an order
  // with no parent, as the main table order has.
  static QString OrderState(const QString& orderId) {
    return Text(QStringLiteral("SELECT order_status || '/' || payment_status || ' ' || total_amount || ' ' || "
                               "order_type || '/' || sales_channel || ' ' || IFNULL(parent_table_order_id, '-') FROM "
                               "orders WHERE order_id = '%1'")
                    .arg(orderId));
  }

  // Pins the app clock, so the timestamps and business dates the flow writes are the same on each
  // run.
  ScopedClock clock_{QDateTime(QDate(2026, 3, 14), QTime(19, 0, 0))};
  std::unique_ptr<TSalesFlowService> flow_;
  // Queried directly to check per-item paid quantities, active sessions and refundable
  // settlements.
  TTableOrderRepository repo_;
};

// Open a table, pay an amount by card, a share in cash and two coffees by item,
// reopen it, move it, merge it into another table, pay the balance and take one
// item payment back: the balance, settlements and stored rows hold at each step.
TEST_F(TableSalesFlowTest, ScriptedDinner) {
  // Order total 2×15,000 + 3×4,000 + 8,000 = 50,000, which is the opening balance.
  OpenTable(kT1, 4, {{"Pasta", 15000, 2}, {"Coffee", 4000, 3}, {"Salad", 8000, 1}});
  const QString session = Session(kT1);
  const QString mainOrder = flow_->OrderId;
  EXPECT_EQ(flow_->GetTableBalance(kT1), 50000);
  // The main table order stays pending and has no parent while partial payments are made against
  // it.
  EXPECT_EQ(OrderState(mainOrder), "PENDING/pending 50000 table/pos_table -");

  // 1. An amount of 10,000 by card.
  TDutchPayRequest amountRequest;
  amountRequest.Mode = DutchPayMode::kAmount;
  amountRequest.RequestedAmount = 10000;
  TDutchPayQuote quote;
  QString message;
  // Validation leaves the message empty when the split is allowed, and the test stops if it is
  // not.
  TDutchPayService::ValidateAmountSplit(10000, flow_->GetTableBalance(kT1), message);
  ASSERT_EQ(message, "");
  TDutchPayService::QuoteAmountSplit(false, 10000, flow_->GetTableBalance(kT1), quote);
  // The card path is two calls: Begin returns the attempt and child order ids, which Finalize then
  // settles with the card tender.
  const TPaymentAttemptDraft attempt =
      flow_->BeginDutchPayExternal(Store(), kT1, "card", 4, amountRequest, quote, session);
  TPartialSettlementResult result = flow_->FinalizeDutchPayExternal(
      amountRequest, quote, attempt.OrderId, attempt.PaymentAttemptId, "card", Card(10000), kT1, session, 4);
  EXPECT_FALSE(result.Closed);
  EXPECT_EQ(result.RemainingAmount, 40000);
  // Each partial payment is its own completed order whose parent is the table session.
  EXPECT_EQ(OrderState(result.OrderId), QString("completed/paid 10000 table/pos_table %1").arg(session));
  EXPECT_EQ(SettlementOf(result.OrderId), R"(amount_split 10000 {"requested_amount":10000})");
  EXPECT_EQ(Text(QString("SELECT approval_status || '/' || finalization_status || ' ' || approval_no FROM "
                         "payment_attempts WHERE payment_attempt_id = '%1'")
                     .arg(attempt.PaymentAttemptId)),
            "approved/finalized 30012345");
  EXPECT_EQ(Text(QString("SELECT payment_attempt_id FROM table_order_settlements WHERE order_id = '%1'")
                     .arg(result.OrderId)),
            attempt.PaymentAttemptId);
  EXPECT_EQ(Text(QString("SELECT menu_name_snapshot FROM order_items WHERE order_id = '%1'").arg(result.OrderId)),
            "더치페이 (금액)");

  // 2. One of four equal shares in cash.
  TDutchPayRequest shareRequest;
  shareRequest.Mode = DutchPayMode::kEqualShares;
  shareRequest.GuestCount = 4;
  shareRequest.ShareCount = 1;
  // Shares already paid are read from the session, so the quote for the next share takes them into
  // account.
  const int paidShares = TDutchPayService::GetPaidShareCount(session);
  TDutchPayService::ValidateEqualSplit(4, 1, paidShares, flow_->GetTableBalance(kT1), message);
  ASSERT_EQ(message, "");
  // Quoting from the 40,000 balance over 4 guests gives 10,000 for one share, which leaves 30,000.
  TDutchPayService::QuoteEqualSplit(4, 1, false, paidShares, flow_->GetTableBalance(kT1), quote);
  result = flow_->CommitDutchPayLocal(Store(), kT1, "cash", Cash(10000), 4, shareRequest, quote, session);
  EXPECT_EQ(result.RemainingAmount, 30000);
  EXPECT_EQ(SettlementOf(result.OrderId), R"(equal_split 10000 {"guest_count":4,"share_count":1})");
  EXPECT_EQ(TDutchPayService::GetPaidShareCount(session), 1);
  EXPECT_EQ(Text(QString("SELECT menu_name_snapshot FROM order_items WHERE order_id = '%1'").arg(result.OrderId)),
            "더치페이 (1/4인분)");

  // 3. Two coffees by item.
  const QString coffee = ItemIdOf("Coffee");
  TDutchPayRequest itemRequest;
  itemRequest.Mode = DutchPayMode::kItems;
  itemRequest.Selections = {{coffee, 2}};
  TDutchPayService::ValidateItemSelection(flow_->Cart().Lines(), session, itemRequest.Selections, message);
  ASSERT_EQ(message, "");
  TDutchPayService::QuoteItemSplit(flow_->TaxService(), Store(), flow_->Cart().Lines(), {},
                                   flow_->GetTableBalance(kT1), itemRequest.Selections, quote);
  // Two of the three coffees at 4,000 quote 8,000; 30,000 − 8,000 leaves 22,000 and one unpaid
  // coffee.
  EXPECT_EQ(quote.QuotedAmount, 8000);
  const TPartialSettlementResult itemPayment =
      flow_->CommitDutchPayLocal(Store(), kT1, "cash", Cash(8000), 4, itemRequest, quote, session);
  EXPECT_EQ(itemPayment.RemainingAmount, 22000);
  EXPECT_EQ(repo_.GetUnpaidQuantity(coffee), 1);
  EXPECT_EQ(OrderState(itemPayment.OrderId), QString("completed/paid 8000 table/pos_table %1").arg(session));

  // 4. The table is opened again and saved: the paid coffees are not in the cart
  //    and are not subtracted a second time.
  int guests = 0;
  // The cart is reloaded from the session: the 2 pastas, the one unpaid coffee and the salad make
  // 30,000 + 4,000 + 8,000 = 42,000.
  flow_->StartNewOrder();
  ASSERT_TRUE(flow_->RestoreActiveTableOrder(kT1, guests));
  EXPECT_EQ(guests, 4);
  EXPECT_EQ(flow_->OrderId, mainOrder);
  ASSERT_EQ(flow_->Cart().Lines().size(), 3u);
  EXPECT_EQ(flow_->GetCartTotals().Total, 42000);
  // 42,000 less the 20,000 paid by amount and by share gives the same 22,000 balance as before the
  // save.
  flow_->SaveCurrentTableOrder(Store(), kT1, "pos_table", "table", 4);
  EXPECT_EQ(flow_->GetTableBalance(kT1), 22000);
  // The save keeps the coffee row at quantity 3 with 2 paid.
  EXPECT_EQ(Text(QString("SELECT quantity || '/' || paid_quantity FROM table_order_items WHERE table_order_item_id "
                         "= '%1'")
                     .arg(coffee)),
            "3/2");
  // Adding items is refused while a dutch pay is on the table.
  EXPECT_FALSE(flow_->CanAddItem(kT1, false, message));
  EXPECT_EQ(message, "더치페이 진행 중에는 품목을 추가할 수 없습니다.");

  // 5. The party moves to table 2.
  ASSERT_TRUE(TTableTransferService().Transfer(kT1, kT2).Success);
  // The whole balance moves with the session, and the old table reads 0.
  EXPECT_EQ(flow_->GetTableBalance(kT2), 22000);
  EXPECT_EQ(flow_->GetTableBalance(kT1), 0);

  // 6. Friends at table 3 join them: table 3 keeps the order, table 2 is emptied.
  OpenTable(kT3, 2, {{"Beer", 6000, 1}});
  const QString beerSession = Session(kT3);
  // Merge(kT3, kT2) keeps table 3's session. Guests become 2 + 4 = 6, the stored total becomes
  // 50,000 + 6,000 = 56,000, and the three settlements move across. The balance is therefore
  // 22,000 + 6,000 = 28,000.
  const TTableMergeResult merged = TTableMergeService().Merge(kT3, kT2);
  ASSERT_TRUE(merged.Success) << merged.Message.toStdString();
  EXPECT_EQ(merged.TableOrderId, beerSession);
  EXPECT_EQ(flow_->GetTableBalance(kT3), 28000);
  EXPECT_EQ(Text(QString("SELECT guest_count || ' ' || total_amount FROM table_orders WHERE table_order_id = '%1'")
                     .arg(beerSession)),
            "6 56000");
  EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM table_order_settlements WHERE table_order_id = '%1'")
                       .arg(beerSession)),
            3);
  // The coffees carry a new id; their paid units and their payment followed.
  const QString mergedCoffee = ItemIdOf("Coffee");
  EXPECT_NE(mergedCoffee, coffee);
  EXPECT_EQ(repo_.GetUnpaidQuantity(mergedCoffee), 1);

  // 7. The balance is paid in cash: the table closes.
  flow_->StartNewOrder();
  ASSERT_TRUE(flow_->RestoreActiveTableOrder(kT3, guests));
  // The cart total is 30,000 + 4,000 + 8,000 + 6,000 = 48,000; less the 20,000 paid by amount and
  // share, it leaves the 28,000 balance.
  EXPECT_EQ(flow_->GetCartTotals().Total, 4 * 15000 / 2 + 4000 + 8000 + 6000);
  const TPartialSettlementResult balance = flow_->CommitBalancePayment(Store(), kT3, Cash(28000), "cash", 6);
  EXPECT_TRUE(balance.Closed);
  EXPECT_EQ(balance.RemainingAmount, 0);
  // The meta records that partial payments came before, and the kind is balance_pay rather than
  // full.
  EXPECT_EQ(SettlementOf(balance.OrderId), R"(balance_pay 28000 {"balance_amount":28000,"had_prior_partial":true})");
  EXPECT_FALSE(repo_.HasActiveSession(kT3));
  // 10,000 + 10,000 + 8,000 + 28,000 = 56,000: every paid child order, including those made at
  // table 1, now points at the merged session.
  EXPECT_EQ(Scalar(QString("SELECT SUM(total_amount) FROM orders WHERE parent_table_order_id = '%1' AND "
                           "payment_status = 'paid'")
                       .arg(beerSession)),
            56000);

  // 8. The item payment is taken back: its units return to the coffee they paid for.
  QString settlementId, kind, tableOrderId, refundStatus, meta;
  // The item settlement is found through its child order and now belongs to the merged session.
  ASSERT_TRUE(
      repo_.FindRefundableSettlement(itemPayment.OrderId, settlementId, kind, tableOrderId, refundStatus, meta));
  EXPECT_EQ(tableOrderId, beerSession);
  std::vector<TDutchPayLineSelection> lines;
  // The stored item selection has been re-pointed to the merged coffee id.
  ASSERT_TRUE(TDutchPayService::ParseItemSplitMeta(meta, lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].TableOrderItemId, mergedCoffee);
  // A refund is two repository calls: give back the paid units, then mark the settlement so it is
  // no longer found as refundable.
  repo_.SubtractPaidQuantity(lines[0].TableOrderItemId, lines[0].Quantity);
  repo_.MarkSettlementRefunded(settlementId, TAppClock::NowIsoText());
  // 1 unpaid + 2 returned = 3.
  EXPECT_EQ(repo_.GetUnpaidQuantity(mergedCoffee), 3);
  EXPECT_FALSE(
      repo_.FindRefundableSettlement(itemPayment.OrderId, settlementId, kind, tableOrderId, refundStatus, meta));
}

TEST_F(TableSalesFlowTest, PrePaymentKeepsTheTableOpen) {
  OpenTable(kT1, 2, {{"Steak", 30000, 1}});
  // 30,000 − 10,000 prepaid leaves 20,000, and the table stays open.
  const TPartialSettlementResult result = flow_->CommitPrePayment(Store(), kT1, Card(10000, "777"), "card", 2);
  EXPECT_FALSE(result.Closed);
  EXPECT_EQ(result.RemainingAmount, 20000);
  EXPECT_EQ(SettlementOf(result.OrderId), R"(pre_payment 10000 {"pre_payment_amount":10000,"remaining_after":20000})");
  EXPECT_TRUE(repo_.HasActiveSession(kT1));

  // Prior payments list the prepayment with its label, approval number and amount.
  const std::vector<TTablePriorPaymentEntry> prior = flow_->ListTablePriorPayments(kT1);
  ASSERT_EQ(prior.size(), 1u);
  EXPECT_EQ(prior[0].Label, "선결제");
  EXPECT_EQ(prior[0].ApprovalNo, "777");
  EXPECT_EQ(prior[0].Amount, 10000);

  // The floor: the order may not drop below what was paid in advance; exactly that is fine.
  QString message;
  TCartLine* steak = flow_->Cart().Lines()[0].get();
  // A 20,001 discount would bring 30,000 down to 9,999, under the 10,000 prepaid; 20,000 lands
  // exactly on it and passes.
  EXPECT_FALSE(flow_->CanApplyOrderDiscount(kT1, false, {TDiscountKind::dkAmount, 20001, {}}, message));
  EXPECT_EQ(message, "미리 결제한 금액 이하로 주문 금액을 변경할 수 없습니다.");
  EXPECT_TRUE(flow_->CanApplyOrderDiscount(kT1, false, {TDiscountKind::dkAmount, 20000, {}}, message));
  // Removing the only line would drop the order to 0, below the prepaid floor.
  EXPECT_FALSE(flow_->CanRemoveLine(kT1, false, steak->LineId, message));
  // With the second argument true, the refusal carries the dutch-pay message instead.
  EXPECT_FALSE(flow_->CanChangeQuantity(kT1, true, steak->LineId, 2, message));
  EXPECT_EQ(message, "더치페이 진행 중에는 장바구니를 수정할 수 없습니다.");
}

TEST_F(TableSalesFlowTest, PrePaymentValidation) {
  OpenTable(kT1, 2, {{"Steak", 30000, 1}});
  struct Case {
    std::int64_t amount;
    const char* message;
  };
  const Case cases[] = {
      {0, "선결제 금액을 입력해 주세요."},
      {30001, "선결제 금액은 주문 금액(30,000원)을 초과할 수 없습니다."},
      {30000, ""},
  };
  for (const Case& c : cases) {
    QString message;
    // An empty expected message means the amount is valid.
    EXPECT_EQ(flow_->ValidatePrePayment(kT1, c.amount, message), *c.message == '\0');
    EXPECT_EQ(message, QString::fromUtf8(c.message));
  }
  try {
    // Commit runs the same check and throws before writing, as the zero settlement count below
    // shows.
    flow_->CommitPrePayment(Store(), kT1, Cash(40000), "cash", 2);
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.Message(), "선결제 금액은 주문 금액(30,000원)을 초과할 수 없습니다.");
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_order_settlements"), 0);
  flow_->CommitPrePayment(Store(), kT1, Cash(20000), "cash", 2);
  QString message;
  // After 20,000 prepaid only 10,000 remains, so 15,000 is now measured against the balance
  // instead of the order total.
  EXPECT_FALSE(flow_->ValidatePrePayment(kT1, 15000, message));
  EXPECT_EQ(message, "선결제 금액은 남은 잔액(10,000원)을 초과할 수 없습니다.");
}

TEST_F(TableSalesFlowTest, BalancePaymentKinds) {
  // Nothing paid before: "full", closing the table.
  OpenTable(kT1, 2, {{"Noodles", 9000, 1}});
  TPartialSettlementResult result = flow_->CommitBalancePayment(Store(), kT1, Card(9000), "card", 2);
  EXPECT_TRUE(result.Closed);
  EXPECT_EQ(SettlementOf(result.OrderId), R"(full 9000 {"balance_amount":9000,"had_prior_partial":false})");
  EXPECT_FALSE(repo_.HasActiveSession(kT1));

  // Paid in full in advance: a zero-amount "결제완료" order closes the table.
  OpenTable(kT2, 2, {{"Noodles", 9000, 1}});
  flow_->CommitPrePayment(Store(), kT2, Cash(9000), "cash", 2);
  EXPECT_TRUE(flow_->IsTableSettledByPrePayment(kT2));
  // No tenders are passed because the balance is 0, and the close writes a zero-amount order.
  result = flow_->CommitBalancePayment(Store(), kT2, {}, "cash", 2);
  EXPECT_TRUE(result.Closed);
  EXPECT_EQ(SettlementOf(result.OrderId),
            R"(balance_pay 0 {"balance_amount":0,"zero_balance_close":true,"had_prior_partial":true})");
  EXPECT_EQ(Text(QString("SELECT menu_name_snapshot FROM order_items WHERE order_id = '%1'").arg(result.OrderId)),
            "결제완료");

  // Nothing left to pay and no pre-payment: there is no balance to settle.
  OpenTable(kT3, 2, {{"Noodles", 9000, 1}});
  try {
    // Forcing the session total to 0 without any prepayment leaves nothing to settle, so the
    // commit throws.
    Db().ExecSql(QString("UPDATE table_orders SET total_amount = 0 WHERE table_order_id = '%1'").arg(Session(kT3)));
    flow_->CommitBalancePayment(Store(), kT3, Cash(1), "cash", 2);
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.Message(), "이미 결제가 완료된 테이블입니다.");
  }
}

TEST_F(TableSalesFlowTest, AnItemSplitBeyondTheUnpaidUnitsWritesNothing) {
  OpenTable(kT1, 2, {{"Coffee", 4000, 2}});
  const QString session = Session(kT1);
  TDutchPayRequest request;
  request.Mode = DutchPayMode::kItems;
  // Asks for three units of a line that has two; the quote is made anyway, and the commit must
  // refuse it.
  request.Selections = {{ItemIdOf("Coffee"), 3}};
  TDutchPayQuote quote;
  TDutchPayService::QuoteItemSplit(flow_->TaxService(), Store(), flow_->Cart().Lines(), {}, 8000, request.Selections,
                                   quote);
  EXPECT_THROW(flow_->CommitDutchPayLocal(Store(), kT1, "cash", Cash(8000), 2, request, quote, session), AppError);
  // No settlement, child order or paid quantity survives the refused commit.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_order_settlements"), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM orders WHERE parent_table_order_id IS NOT NULL"), 0);
  EXPECT_EQ(Scalar("SELECT paid_quantity FROM table_order_items"), 0);
}

TEST_F(TableSalesFlowTest, AFailedCardFinalizeIsMarkedForRecoveryWithoutASettlement) {
  OpenTable(kT1, 2, {{"Steak", 30000, 1}});
  // Only the settlement insert fails, after the card attempt and its child order have been
  // written.
  Db().SetFaultHook([](const QString& sql) {
    if (sql.startsWith("INSERT INTO table_order_settlements")) throw DbError("disk I/O error", 10);
  });
  EXPECT_THROW(flow_->CommitPrePayment(Store(), kT1, Card(10000, "555"), "card", 2), DbError);
  Db().SetFaultHook({});
  // The attempt keeps its approval number and is flagged for recovery, while finalization stays
  // pending.
  EXPECT_EQ(Text("SELECT approval_status || '/' || finalization_status || '/' || recovery_status || ' ' || "
                 "approval_no || ' ' || response_message FROM payment_attempts"),
            "approved/pending/required 555 Partial table finalize failed after external approval.");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_order_settlements"), 0);
  // The child order was written but never completed.
  EXPECT_EQ(Text("SELECT order_status FROM orders WHERE parent_table_order_id IS NOT NULL"), "PENDING");
}

TEST_F(TableSalesFlowTest, ItemPaymentsDoNotRaiseTheFloorOfTheUnpaidCart) {
  OpenTable(kT1, 2, {{"Coffee", 4000, 3}});
  const QString session = Session(kT1);
  TDutchPayRequest request;
  request.Mode = DutchPayMode::kItems;
  request.Selections = {{ItemIdOf("Coffee"), 2}};
  TDutchPayQuote quote;
  TDutchPayService::QuoteItemSplit(flow_->TaxService(), Store(), flow_->Cart().Lines(), {}, 12000, request.Selections,
                                   quote);
  // 8,000 is paid for two coffees by item, so the one coffee left in the cart is 4,000.
  flow_->CommitDutchPayLocal(Store(), kT1, "cash", Cash(8000), 2, request, quote, session);
  int guests = 0;
  ASSERT_TRUE(flow_->RestoreActiveTableOrder(kT1, guests));
  // The cart holds the one unpaid coffee (4,000); the 8,000 paid for the other
  // two is not a floor it has to stay above.
  QString message;
  EXPECT_TRUE(flow_->CanRemoveLine(kT1, false, flow_->Cart().Lines()[0]->LineId, message)) << message.toStdString();
}

}  // namespace
