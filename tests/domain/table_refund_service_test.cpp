/*
 * Checks how refunds of table payments undo what each payment did: they reopen a closed table,
 * give paid item units back and void card approvals. Every refusal must come before any card is
 * voided. Each test builds sessions, items, payments and tenders row by row through the fixture
 * helpers. It then refunds through TTableRefundService directly, or through TSalesHistoryService,
 * which hands table payments to it. The injected Recorder notes every void before passing it to
 * TRefundPaymentService::VoidTender, so tests can count the voids. Results are read back as
 * compact strings from the settlement, order and table rows.
 */
#include "domain/table_refund_service.h"

#include "core/app_error.h"
#include "core/app_log.h"
#include "data/store_context_service.h"
#include "domain/dutch_pay_service.h"
#include "domain/order_payment_repository.h"
#include "domain/payment_attempt_repository.h"
#include "domain/refund_payment_service.h"
#include "domain/refund_transaction_repository.h"
#include "domain/sales_history_service.h"
#include "domain/table_merge_service.h"
#include "payment/van_payment_service.h"
#include "payment/van_provider_registry.h"

#include "table_fixture.h"

#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Item-split meta with one line: %1 is the table_order_item_id and %2 the quantity paid, filled in
// with QString::arg, as in kItemMeta.arg("i1").arg(2).
const QString kItemMeta = QStringLiteral(R"({"mode":"item","lines":[{"table_order_item_id":"%1","qty":%2}]})");

// Table payments written row by row (the fixture's child orders and settlements),
// refunded through the real card service with a record of each void in front of it.
class TableRefundTest : public TableDbTest {
 protected:
  void SetUp() override {
    TableDbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
    // VAN providers are registered so that a card void can reach TRefundPaymentService::VoidTender
    // instead of failing for want of a provider.
    TVanBootstrap::RegisterProviders();
  }
  void TearDown() override {
    // A test that took the payment gate and stopped early would otherwise leave it held, and every
    // later void would be refused as busy.
    if (TVanPaymentGate::IsHeld()) TVanPaymentGate::Leave();
    TableDbTest::TearDown();
  }

  TCardVoidFunction Recorder() {
    // Each void is appended as "order:amount:attempt" before it is delegated, so a void that then
    // fails or throws still shows in voids_. The retry test relies on this and expects two
    // entries.
    return [this](const QString& orderId, const TOrderPaymentEntry& tender, const QString& attemptId) {
      voids_ << QStringLiteral("%1:%2:%3").arg(orderId).arg(tender.Amount).arg(attemptId);
      return TRefundPaymentService::VoidTender(orderId, tender, attemptId);
    };
  }

  // The tenders of a payment and, for a card, its approved and finalised attempt.
  static void AddTender(const QString& orderId, const QString& method, std::int64_t amount,
                        const QString& approvalNo = QString()) {
    // Existing tenders are read and the new one is appended before the whole list is written back,
    // so repeated calls on one order add up (cash 2000 plus card 6000 gives two tenders).
    std::vector<TOrderPaymentEntry> tenders = TOrderPaymentRepository().ListByOrder(orderId);
    tenders.push_back({method, amount, approvalNo, TAppClock::Now()});
    TOrderPaymentRepository().ReplaceForOrder(orderId, tenders);
    // Only card tenders get a payment attempt; cash tenders have no approval to void.
    if (method != QLatin1String("card")) return;
    TPaymentAttemptRepository attempts;
    // The attempt id is always "att-" plus the order id, so several card tenders on one order
    // share one attempt row. That is why voids read like "p1:6000:att-p1".
    attempts.Upsert({"att-" + orderId, orderId, "term", method, amount, "pending", "pending", "none"});
    // The attempt is moved straight to approved and finalized with the given approval number,
    // which is the state a refund treats as voidable.
    attempts.UpdateStatus("att-" + orderId, AttemptState::Approved, AttemptState::Finalized,
                          AttemptState::RecoveryNone, approvalNo, "00", {});
  }

  // Reads "refund_status:refunded_at", with '-' when refunded_at is NULL; an untouched settlement
  // reads "none:-".
  static QString Settlement(const QString& orderId) {
    return Text(QStringLiteral("SELECT refund_status || ':' || IFNULL(refunded_at, '-') FROM "
                               "table_order_settlements WHERE order_id = '%1'")
                    .arg(orderId));
  }
  // Reads "order_status/payment_status/payment_method", with '-' for NULLs; a paid, unrefunded
  // child order reads "-/paid/-".
  static QString OrderState(const QString& orderId) {
    return Text(QStringLiteral("SELECT IFNULL(order_status, '-') || '/' || payment_status || '/' || "
                               "IFNULL(payment_method, '-') FROM orders WHERE order_id = '%1'")
                    .arg(orderId));
  }
  static QString LogText() {
    QFile log(AppLog::CurrentLogFilePath());
    // An unreadable log yields an empty string, so a contains() check fails instead of erroring.
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
  }

  // Voids seen by Recorder, in order. Loop tests clear it for each case.
  QStringList voids_;
};

// Two payments on one 30,000 session: pre at 19:00 and amt at 19:10. Only the newest unrefunded
// payment may be refunded.
TEST_F(TableRefundTest, PaymentsAreRefundedNewestFirst) {
  AddSession("s1", "t1", 30000);
  AddItem("i1", "s1", "Steak", 30000, 1);
  AddPayment("pre", "s1", "pre_payment", 10000, "paid", {}, 0, 0, "none", "2026-03-14T19:00:00");
  AddTender("pre", "cash", 10000);
  AddPayment("amt", "s1", "amount_split", 5000, "paid", {}, 0, 0, "none", "2026-03-14T19:10:00");
  AddTender("amt", "cash", 5000);
  TTableRefundService service(Recorder());

  // Refunding the older payment first must throw, and must leave its settlement and order
  // unchanged.
  try {
    service.RefundSettlement("pre", "r");
    FAIL() << "an older payment was refunded first";
  } catch (const AppError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("부분 결제 취소는 가장 최근 결제건부터 순차적으로 취소해야 합니다."));
  }
  EXPECT_EQ(Settlement("pre"), "none:-");
  EXPECT_EQ(OrderState("pre"), "-/paid/-");

  // The newest payment refunds; its refunded_at is the time the test clock gives.
  ASSERT_TRUE(service.RefundSettlement("amt", "r"));
  EXPECT_EQ(Settlement("amt"), "completed:2026-03-14T19:30:00");
  EXPECT_EQ(OrderState("amt"), "REFUNDED/refunded/CASH");
  // 30,000 owed minus the 10,000 pre payment still counted gives 20,000.
  EXPECT_EQ(repo_.GetRemainingAmount("s1"), 20000);

  ASSERT_TRUE(service.RefundSettlement("pre", "r"));
  EXPECT_EQ(Settlement("pre"), "completed:2026-03-14T19:30:00");
  // With both refunds done nothing counts as paid, so the full 30,000 is owed again.
  EXPECT_EQ(repo_.GetRemainingAmount("s1"), 30000);
  // Both tenders were cash, so no card void is ever made.
  EXPECT_TRUE(voids_.isEmpty());
  // Refunding a partial payment leaves the session active.
  EXPECT_EQ(Text("SELECT status FROM table_orders WHERE table_order_id = 's1'"), "active");
}

TEST_F(TableRefundTest, ARefundedBalancePaymentReopensTheTable) {
  AddSession("s1", "t1", 20000, 2, "closed");
  // closed_at is set so the test can see that the refund clears it again ("active:-").
  Exec("UPDATE table_orders SET closed_at = '2026-03-14T19:20:00' WHERE table_order_id = 's1'");
  AddItem("i1", "s1", "Steak", 20000, 1);
  AddPayment("pre", "s1", "pre_payment", 5000, "paid", {}, 0, 0, "none", "2026-03-14T19:00:00");
  AddPayment("bal", "s1", "balance_pay", 15000, "paid", {}, 0, 0, "none", "2026-03-14T19:20:00");
  AddTender("bal", "card", 15000, "30012345");

  // Refunding the balance payment that closed the table reopens the session and voids its one card
  // tender; pre has no tender and is not touched.
  ASSERT_TRUE(TTableRefundService(Recorder()).RefundSettlement("bal", "r"));
  EXPECT_EQ(Text("SELECT status || ':' || IFNULL(closed_at, '-') FROM table_orders WHERE table_order_id = 's1'"),
            "active:-");
  EXPECT_EQ(OrderState("bal"), "REFUNDED/refunded/CARD");
  EXPECT_EQ(voids_, QStringList{"bal:15000:att-bal"});
  // 20,000 owed minus the 5,000 pre payment still counted leaves 15,000 owed on the table.
  EXPECT_EQ(repo_.GetTableRemainingAmount("t1"), 15000);
}

// Coffee at 3,000 × 4 with 3 units paid: p1 paid 1 unit and p2 paid 2.
TEST_F(TableRefundTest, ARefundedItemPaymentGivesItsUnitsBack) {
  AddSession("s1", "t1", 12000);
  AddItem("i1", "s1", "Coffee", 3000, 4, 3);
  AddPayment("p1", "s1", "item_split", 3000, "paid", kItemMeta.arg("i1").arg(1), 0, 0, "none", "2026-03-14T19:00:00");
  AddPayment("p2", "s1", "item_split", 6000, "paid", kItemMeta.arg("i1").arg(2), 0, 0, "none", "2026-03-14T19:05:00");

  ASSERT_TRUE(TTableRefundService(Recorder()).RefundSettlement("p2", "r"));
  // Refunding p2 gives its 2 units back: 1 unpaid plus 2 gives 3, and 3 × 3,000 gives the 9,000
  // remaining.
  EXPECT_EQ(repo_.GetUnpaidQuantity("i1"), 3);
  EXPECT_EQ(repo_.GetRemainingAmount("s1"), 9000);
}

// Whatever would stop the refund from being stored stops it before a card is
// voided: the customer never gets the money back while the payment still reads
// paid.
TEST_F(TableRefundTest, RefusalsComeBeforeAnyCardIsVoided) {
  // Each case arranges a table whose refund must be refused, with the message expected.
  const struct {
    const char* name;
    std::function<void()> arrange;
    QString message;
  } cases[] = {
      {"an unreadable item list",
       [] {
         AddSession("s1", "t1", 12000);
         AddItem("i1", "s1", "Coffee", 3000, 4, 2);
         // An item payment whose lines array is empty cannot say which units to give back.
         AddPayment("p1", "s1", "item_split", 6000, "paid", R"({"mode":"item","lines":[]})");
       },
       TableRefundTexts::kItemMetaUnreadable},
      {"item units no longer paid",
       [] {
         AddSession("s1", "t1", 12000);
         // Only 1 unit reads as paid, but the payment claims 2, so giving them back would exceed
         // the paid quantity.
         AddItem("i1", "s1", "Coffee", 3000, 4, 1);
         AddPayment("p1", "s1", "item_split", 6000, "paid", kItemMeta.arg("i1").arg(2));
       },
       QStringLiteral("환불 수량이 기결제 품목 수량을 초과합니다.")},
      {"a balance payment of a table where new guests sit",
       [] {
         // s1 is closed and s2 is an active session on the same table t1, so s1 cannot be
         // reopened.
         AddSession("s1", "t1", 12000, 2, "closed");
         AddItem("i1", "s1", "Steak", 12000, 1);
         AddPayment("p1", "s1", "balance_pay", 12000);
         AddSession("s2", "t1", 5000, 3);
         AddItem("i2", "s2", "Beer", 5000, 1);
       },
       TableRefundTexts::TableTaken()},
      {"a payment of everything owed, of a table where new guests sit",
       [] {
         AddSession("s1", "t1", 12000, 2, "closed");
         AddItem("i1", "s1", "Steak", 12000, 1);
         // A "full" payment whose meta carries a balance closed the table in the same way as a
         // balance payment, and is refused in the same way.
         AddPayment("p1", "s1", "full", 12000, "paid", R"({"balance_amount":12000,"had_prior_partial":false})");
         AddSession("s2", "t1", 5000, 3);
       },
       TableRefundTexts::TableTaken()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty tables, so rows from an earlier case cannot make it pass or
    // fail.
    Exec("DELETE FROM table_order_settlements; DELETE FROM orders; DELETE FROM table_order_items; "
         "DELETE FROM table_orders; DELETE FROM payment_attempts; DELETE FROM refund_transactions");
    voids_.clear();
    c.arrange();
    // Every case gets a card tender, so a void made before the refusal would show up in voids_.
    AddTender("p1", "card", 6000, "30012345");
    // The table sessions are snapshotted as id plus status, to show the refusal changed none of
    // them.
    const QString tables = Text("SELECT group_concat(table_order_id || status, ' ') FROM table_orders");

    try {
      // Goes through the sales history, so the refusal must hold on that path too.
      TSalesHistoryService(Recorder()).RefundOrder("p1", "r");
      ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_TRUE(voids_.isEmpty());
    EXPECT_EQ(Settlement("p1"), "none:-");
    EXPECT_EQ(OrderState("p1"), "-/paid/-");
    // No refund transaction and no status log may be written by a refused refund.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM refund_transactions"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM order_status_logs"), 0);
    EXPECT_EQ(Text("SELECT group_concat(table_order_id || status, ' ') FROM table_orders"), tables);
    // Autocommit being back on shows that no transaction was left open after the throw.
    EXPECT_TRUE(Db().IsAutocommit());
  }
}

// New guests at the table hold the refund of the last party's balance until
// their own session is over; then the refund voids the card and opens the
// old session again.
TEST_F(TableRefundTest, ABalanceRefundWaitsUntilTheNewGuestsHaveLeft) {
  // The closed s1 was settled by a card balance payment; s2 then sits at the same table t1.
  AddSession("s1", "t1", 12000, 2, "closed");
  AddItem("i1", "s1", "Steak", 12000, 1);
  AddPayment("bal", "s1", "balance_pay", 12000);
  AddTender("bal", "card", 12000, "30012345");
  AddSession("s2", "t1", 5000, 3);
  TSalesHistoryService history(Recorder());

  // While s2 is active the refund is refused before the card is voided.
  EXPECT_THROW(history.RefundOrder("bal", "r"), AppError);
  EXPECT_TRUE(voids_.isEmpty());

  // Once s2 is closed, t1 is free and s1 can be reopened.
  Exec("UPDATE table_orders SET status = 'closed' WHERE table_order_id = 's2'");
  ASSERT_TRUE(history.RefundOrder("bal", "r"));
  EXPECT_EQ(voids_, QStringList{"bal:12000:att-bal"});
  EXPECT_EQ(Text("SELECT status FROM table_orders WHERE table_order_id = 's1'"), "active");
  // The whole 12,000 is owed again, because the refunded balance payment was the only one.
  EXPECT_EQ(repo_.GetTableRemainingAmount("t1"), 12000);
}

// A payment that settled everything the table owed ("full") closed the table:
// its refund opens the table again and, when items were chosen, gives their
// units back, as a balance refund does.
TEST_F(TableRefundTest, ARefundedPaymentOfEverythingOwedReopensTheTable) {
  // Each case gives the "full" payment meta, how many Coffee units were paid before it, and how
  // many are unpaid after its refund.
  const struct {
    const char* name;
    QString meta;
    int paidBefore;
    int unpaidAfter;
  } cases[] = {
      {"by items",
       QStringLiteral(R"({"mode":"item","lines":[{"table_order_item_id":"i1","qty":2}],"full_remaining":true})"), 4,
       2},
      {"by amount", QStringLiteral(R"({"requested_amount":6000,"full_remaining":true})"), 2, 2},
      {"the balance of an untouched table", QStringLiteral(R"({"balance_amount":6000,"had_prior_partial":false})"),
       2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM table_order_settlements; DELETE FROM orders; DELETE FROM table_order_items; "
         "DELETE FROM table_orders; DELETE FROM payment_attempts; DELETE FROM refund_transactions");
    voids_.clear();
    AddSession("s1", "t1", 12000, 2, "closed");
    Exec("UPDATE table_orders SET closed_at = '2026-03-14T19:20:00' WHERE table_order_id = 's1'");
    // Coffee at 3,000 × 4, so 12,000 owed. paidBefore sets how many units already read as paid.
    AddItem("i1", "s1", "Coffee", 3000, 4, c.paidBefore);
    AddPayment("pre", "s1", "pre_payment", 6000, "paid", {}, 0, 0, "none", "2026-03-14T19:00:00");
    // The payment that closed the table comes last, so the newest-first rule lets it be refunded
    // while pre stays.
    AddPayment("p1", "s1", "full", 6000, "paid", c.meta, 0, 0, "none", "2026-03-14T19:20:00");
    AddTender("p1", "card", 6000, "30012345");

    ASSERT_TRUE(TTableRefundService(Recorder()).RefundSettlement("p1", "r"));
    EXPECT_EQ(Text("SELECT status || ':' || IFNULL(closed_at, '-') FROM table_orders WHERE table_order_id = 's1'"),
              "active:-");
    // By items, 2 of 4 paid units go back, leaving 2 unpaid. By amount or balance, no units were
    // marked, so the 2 unpaid stay 2.
    EXPECT_EQ(repo_.GetUnpaidQuantity("i1"), c.unpaidAfter);
    // 12,000 owed minus the 6,000 pre payment still counted leaves 6,000.
    EXPECT_EQ(repo_.GetTableRemainingAmount("t1"), 6000);
    EXPECT_EQ(voids_, QStringList{"p1:6000:att-p1"});
    EXPECT_EQ(OrderState("p1"), "REFUNDED/refunded/CARD");
  }
}

// Item ids restored from the server may hold anything; the refund of an item
// payment still finds each of them.
TEST_F(TableRefundTest, AnItemPaymentWhoseItemIdsHoldQuotesOrPlaceholdersIsRefunded) {
  // One id holds double quotes and the other holds QString::arg placeholders; the refund must
  // handle both without mangling them.
  const QString quoted = QStringLiteral(R"(srv-"7")");
  const QString placeholder = QStringLiteral("srv-%1-%2");
  AddSession("s1", "t1", 15000);
  AddItem(quoted, "s1", "Coffee", 3000, 3, 2);
  AddItem(placeholder, "s1", "Tea", 3000, 2, 1);
  AddItem("plain", "s1", "Cake", 3000, 1, 0);
  // The meta is built by TDutchPayService, the same way a live item split builds it.
  AddPayment("p1", "s1", "item_split", 9000, "paid",
             TDutchPayService::BuildItemSplitMeta({{quoted, 2}, {placeholder, 1}}, false));
  AddTender("p1", "card", 9000, "30012345");

  ASSERT_TRUE(TSalesHistoryService(Recorder()).RefundOrder("p1", "r"));
  // The quoted item had 2 of 3 units paid; all 2 come back, so 3 are unpaid. The placeholder item
  // goes from 1 to 2 in the same way.
  EXPECT_EQ(repo_.GetUnpaidQuantity(quoted), 3);
  EXPECT_EQ(repo_.GetUnpaidQuantity(placeholder), 2);
  EXPECT_EQ(repo_.GetUnpaidQuantity("plain"), 1);
  // 3 + 2 + 1 units at 3,000 each gives 15,000, all owed again.
  EXPECT_EQ(repo_.GetRemainingAmount("s1"), 15000);
  EXPECT_EQ(OrderState("p1"), "REFUNDED/refunded/CARD");
}

// A second refund of the same settlement must not void, restore units or log anything again.
TEST_F(TableRefundTest, ARefundedSettlementIsNotRefundedAgain) {
  AddSession("s1", "t1", 12000);
  AddItem("i1", "s1", "Coffee", 3000, 4, 2);
  AddPayment("p1", "s1", "item_split", 6000, "paid", kItemMeta.arg("i1").arg(2));
  AddTender("p1", "card", 6000, "30012345");
  TTableRefundService service(Recorder());
  ASSERT_TRUE(service.RefundSettlement("p1", "r"));
  ASSERT_EQ(voids_.size(), 1);
  const QString settlement = Settlement("p1");

  // The service itself answers false and writes a log line rather than throwing.
  EXPECT_FALSE(service.RefundSettlement("p1", "r"));
  EXPECT_TRUE(LogText().contains("TableRefundService: order p1 is not a valid settlement or already refunded."));
  EXPECT_EQ(voids_.size(), 1);
  EXPECT_EQ(Settlement("p1"), settlement);
  // All 4 units stay unpaid; 2 were given back once, not 2 more.
  EXPECT_EQ(repo_.GetUnpaidQuantity("i1"), 4);  // not given back twice

  // Through the sales history the second refund is reported as such.
  TSalesHistoryService history(Recorder());
  try {
    // The sales history turns the second refund into an error with the already-refunded message.
    history.RefundOrder("p1", "again");
    FAIL() << "a refunded table payment was refunded again";
  } catch (const AppError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("이미 환불된 주문입니다."));
  }
  EXPECT_EQ(voids_.size(), 1);
  EXPECT_EQ(repo_.GetUnpaidQuantity("i1"), 4);
  // Exactly one status log for p1, from the first refund.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM order_status_logs WHERE order_id = 'p1'"), 1);
}

// A payment of 8,000 made of cash 2,000 and card 6,000. Only the card tender is voided.
TEST_F(TableRefundTest, ADeclinedVoidMarksTheRefundFailedAndARetryVoidsAgain) {
  AddSession("s1", "t1", 12000);
  AddItem("i1", "s1", "Coffee", 12000, 1);
  AddPayment("p1", "s1", "amount_split", 8000, "paid");
  AddTender("p1", "cash", 2000);
  AddTender("p1", "card", 6000, "30012345");
  TTableRefundService service(Recorder());

  // Holding the VAN gate makes the void fail as busy, the way a real concurrent card operation
  // would.
  ASSERT_TRUE(TVanPaymentGate::TryEnter());  // the card service is busy: the void is refused
  try {
    service.RefundSettlement("p1", "r");
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("카드 결제 취소에 실패했습니다. 승인 내역을 확인하세요."));
  }
  // The gate is released before the retry; the refund itself did not take it over.
  TVanPaymentGate::Leave();
  EXPECT_EQ(Settlement("p1"), "failed:-");
  EXPECT_EQ(OrderState("p1"), "-/paid/-");
  EXPECT_TRUE(LogText().contains("TableRefundService: Card void failed for p1: Another VAN operation is already in "
                                 "progress."));

  ASSERT_TRUE(service.RefundSettlement("p1", "r"));
  // The failed void and the retry each appear once. Recorder logs before delegating, so the failed
  // one counts too.
  EXPECT_EQ(voids_, (QStringList{"p1:6000:att-p1", "p1:6000:att-p1"}));
  EXPECT_EQ(OrderState("p1"), "REFUNDED/refunded/CARD");
  EXPECT_EQ(Settlement("p1"), "completed:2026-03-14T19:30:00");
}

// A refund that stopped half-way is finished by trying it again: approvals
// whose void is recorded are not voided again, and those never voided are,
// whatever the attempt's method reads.
TEST_F(TableRefundTest, ARetryVoidsOnlyTheApprovalsNotVoidedYet) {
  // The settlement starts with refund_status pending, as left by a refund that stopped half-way.
  AddSession("s1", "t1", 20000);
  AddItem("i1", "s1", "Steak", 20000, 1);
  AddPayment("p1", "s1", "amount_split", 15000, "paid", {}, 0, 0, "pending");
  AddTender("p1", "card", 5000, "A1");
  AddTender("p1", "card", 6000, "A2");
  AddTender("p1", "cash", 4000);
  // The attempt's method no longer reads card, and the retry must still void the card approvals.
  Exec("UPDATE payment_attempts SET payment_method = 'mixed' WHERE order_id = 'p1'");
  // The first run voided A1, recorded it, and stopped.
  const auto tenders = TRefundTransactionRepository().ListCardTenders("p1");
  ASSERT_EQ(tenders.size(), 2u);
  // A pending void row is inserted for the first tender and finished as completed, so that
  // approval counts as voided.
  const QString row = TRefundTransactionRepository().InsertPendingVoid("p1", tenders[0], "att-p1", "r");
  TRefundTransactionRepository().FinishVoid(row, RefundVoidStatus::kCompleted, "00", "voided");

  ASSERT_TRUE(TTableRefundService(Recorder()).RefundSettlement("p1", "r"));
  // Only A2's 6,000 is voided; the cash 4,000 and the voided A1 are skipped.
  EXPECT_EQ(voids_, QStringList{"p1:6000:att-p1"});
  EXPECT_EQ(OrderState("p1"), "REFUNDED/refunded/CARD");
  EXPECT_EQ(Text("SELECT group_concat(approval_no || '=' || refund_status, ' ') FROM (SELECT * FROM "
                 "refund_transactions ORDER BY approval_no)"),
            "A1=completed A2=completed");
}

// A void that was sent but whose answer was never stored may have gone
// through: it is not sent again, and the refund says which approval to check.
TEST_F(TableRefundTest, AVoidWhoseAnswerWasNeverStoredIsNotSentAgain) {
  // Two card approvals; the first gets a pending void row with no outcome, standing for a void
  // sent without a stored answer.
  AddSession("s1", "t1", 20000);
  AddItem("i1", "s1", "Steak", 20000, 1);
  AddPayment("p1", "s1", "amount_split", 11000, "paid", {}, 0, 0, "pending");
  AddTender("p1", "card", 5000, "A1");
  AddTender("p1", "card", 6000, "A2");
  const auto tenders = TRefundTransactionRepository().ListCardTenders("p1");
  // The row is left pending, without FinishVoid, so its outcome is unknown.
  TRefundTransactionRepository().InsertPendingVoid("p1", tenders[0], "att-p1", "r");

  try {
    TTableRefundService(Recorder()).RefundSettlement("p1", "r");
    FAIL() << "no error";
  } catch (const AppError& e) {
    // The error names the approval whose void is in doubt, so staff know which one to check with
    // the card service.
    EXPECT_EQ(e.Message(), RefundTexts::VoidInDoubt("A1"));
    EXPECT_TRUE(e.Message().contains("A1"));
  }
  EXPECT_TRUE(voids_.isEmpty());
  EXPECT_EQ(OrderState("p1"), "-/paid/-");
  // Nothing is voided, the order stays paid, and the settlement keeps its pending refund status.
  EXPECT_EQ(Settlement("p1"), "pending:-");
}

// The sales history hands a table payment to the table refund; an item payment
// made at a table that was later merged into another is still refundable.
TEST_F(TableRefundTest, AnItemPaymentRefundAfterAMergeGivesTheUnitsBackToTheMovedItem) {
  // s1 on t1 has pasta at 12,000; s2 on t2 has coffee at 2,000 × 4 with 2 units paid by p-split.
  AddSession("s1", "t1", 12000, 2);
  AddItem("pasta", "s1", "Pasta", 12000, 1);
  AddSession("s2", "t2", 8000, 3);
  AddItem("coffee", "s2", "Coffee", 2000, 4, 2);
  AddPayment("p-split", "s2", "item_split", 4000, "paid", kItemMeta.arg("coffee").arg(2));
  AddTender("p-split", "card", 4000, "30012345");

  // Merging t2 into t1 moves the coffee line under a new item id, which the checks below prove
  // differs from "coffee".
  const TTableMergeResult merged = TTableMergeService().Merge("t1", "t2");
  ASSERT_TRUE(merged.Success) << merged.Message.toStdString();
  // Finds the moved coffee line by its menu name snapshot, since its id changed.
  const QString coffee = Text("SELECT table_order_item_id FROM table_order_items WHERE menu_name_snapshot = 'Coffee'");
  ASSERT_NE(coffee, "coffee");
  EXPECT_EQ(repo_.GetUnpaidQuantity(coffee), 2);

  TSalesHistoryService history(Recorder());
  ASSERT_TRUE(history.RefundOrder("p-split", "r"));
  // The refund finds the moved line even though the meta names the old id: its 2 paid units come
  // back, so all 4 are unpaid.
  EXPECT_EQ(repo_.GetUnpaidQuantity(coffee), 4);
  // 12,000 + 8,000 is owed again on the merged table.
  EXPECT_EQ(repo_.GetTableRemainingAmount("t1"), 20000);
  EXPECT_EQ(voids_, QStringList{"p-split:4000:att-p-split"});
  EXPECT_EQ(Settlement("p-split"), "completed:2026-03-14T19:30:00");
}

// An ordinary order with no table settlement is not handled by the table refund at all.
TEST_F(TableRefundTest, AnOrderWithoutASettlementIsNoTableRefund) {
  AddOrder("plain", "CONFIRMED", 5000);
  EXPECT_FALSE(TTableRefundService(Recorder()).RefundSettlement("plain", "r"));
  // The order is left exactly as AddOrder wrote it.
  EXPECT_EQ(OrderState("plain"), "CONFIRMED/pending/-");
  EXPECT_TRUE(LogText().contains("TableRefundService: order plain is not a valid settlement or already refunded."));
}

}  // namespace
