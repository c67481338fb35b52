// The program killed right after the first transaction of a card payment, on
// every road that takes a card: the approval is on the recovery list after the
// restart, and the recovery road completes the sale and leaves the table payable.
#include "domain/sales_flow_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/dutch_pay_service.h"
#include "domain/order_repository.h"
#include "domain/payment_attempt_repository.h"
#include "domain/payment_recovery_service.h"
#include "domain/refund_transaction_repository.h"
#include "domain/sales_history_service.h"
#include "domain/table_merge_service.h"
#include "domain/table_order_repository.h"
#include "domain/table_split_service.h"
#include "domain/table_transfer_service.h"

#include "support/killed_child.h"
#include "support/temp_env.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <unistd.h>

namespace {

// The table every table case opens, pays and checks.
const QString kTable = QStringLiteral("local-hall-table-1");
constexpr int kGuests = 4;

QString Store() { return TStoreContextService::CurrentStoreProfileId(); }

QString Text(const QString& sql) {
  Statement q = Db().NewQuery(sql);
  return q.Step() ? (q.IsNull(0) ? QStringLiteral("<null>") : q.Text(0)) : QStringLiteral("<none>");
}

std::int64_t Scalar(const QString& sql) { return Db().ExecScalarInt64(sql); }

QString LogText() {
  QFile log(AppLog::CurrentLogFilePath());
  return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// The payment time comes from TAppClock, which tests can set; cash tenders leave the approval
// number empty.
TOrderPaymentEntry Tender(const char* method, std::int64_t amount, const char* approvalNo = "") {
  return {QString::fromLatin1(method), amount, QString::fromLatin1(approvalNo), TAppClock::Now()};
}

// One road that takes a card, with what the recovery must leave behind once it is killed.
struct KillCase {
  const char* name;
  bool table;  // the cart is a table's running order (pasta 15,000 × 2 + coffee 4,000 × 3 = 42,000)
  std::int64_t paid;  // what the killed payment pays
  const char* orderState;  // of the order that holds the payment, after recovery
  bool tableClosed;  // the payment settles the whole table
  std::function<void(TSalesFlowService&)> pay;
};

class CardRecoveryTest : public DbTest {
 protected:
  // EnsureLocalDefaults makes the store and terminal ids that Store() and TerminalId read.
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
  }

  // The running order is saved from a local service, so later services see it only through the
  // database.
  static void OpenTable() {
    TSalesFlowService flow;
    flow.TerminalId = TStoreContextService::CurrentTerminalId();
    flow.Cart().AddLine(QStringLiteral("menu-pasta"), QStringLiteral("Pasta"), TTaxTreatment::ttTaxable, 2, {}, 15'000);
    flow.Cart().AddLine(QStringLiteral("menu-coffee"), QStringLiteral("Coffee"), TTaxTreatment::ttTaxable, 3, {}, 4'000);
    flow.SaveCurrentTableOrder(Store(), kTable, QStringLiteral("pos_table"), QStringLiteral("table"), kGuests);
  }

  // Runs `pay` in a child that is killed as the second transaction begins.
  static bool KillAfterFirstTransaction(const std::function<void(TSalesFlowService&)>& pay, bool table,
                                        int& exitCode) {
    // The child signals the test by its exit code when it ends for a reason other than the kill.
    return KillChildAt(
        [&](const std::function<void()>& killHere) {
          TSalesFlowService flow;
          flow.TerminalId = TStoreContextService::CurrentTerminalId();
          if (table) {
            int guests = 0;
            // Exit code 5 marks a table order the child could not restore.
            if (!flow.RestoreActiveTableOrder(kTable, guests)) _exit(5);
          } else {
            // 2 × 4,500 = 9,000, the amount both counter cases pay.
            flow.Cart().AddLine(QStringLiteral("menu-latte"), QStringLiteral("라떼"), TTaxTreatment::ttTaxable, 2, {},
                                4'500);
          }
          // The second transaction's first write: the program stops here.
          Db().SetFaultHook([killHere](const QString& sql) {
            // The hook matches on SQL text, so the first statement that binds finalization_status
            // ends the child after the approval's transaction has committed.
            if (sql.contains(QStringLiteral("finalization_status = :finalization_status"))) killHere();
          });
          pay(flow);
        },
        exitCode);
  }
};

}  // namespace

TEST_F(CardRecoveryTest, AKillAfterTheFirstTransactionLeavesAnApprovalTheRecoveryRoadSettles) {
  // Selects 2 of the 3 coffees: 2 × 4,000 = 8,000, the amount the items case asserts in its quote.
  const auto items = [](TSalesFlowService& flow) {
    TDutchPayRequest request;
    request.Mode = DutchPayMode::kItems;
    for (const auto& line : flow.Cart().Lines())
      if (line->MenuName == QLatin1String("Coffee")) request.Selections.push_back({line->LineId, 2});
    request.TableOrderId = flow.GetActiveTableOrderId(kTable);
    return request;
  };
  const KillCase cases[] = {
      {"counter card", false, 9'000, "CONFIRMED/paid", false,
       [](TSalesFlowService& flow) {
         const std::vector<TOrderPaymentEntry> tenders{Tender("card", 9'000, "C-1")};
         const TPaymentAttemptDraft a = flow.BeginExternalPayment(Store(), QStringLiteral("card"), tenders);
         flow.FinalizeExternal(a.PaymentAttemptId, QStringLiteral("card"), tenders);
       }},
      {"counter mixed", false, 9'000, "CONFIRMED/paid", false,
       [](TSalesFlowService& flow) {
         // 2,000 cash + 7,000 card = the counter cart's 9,000; only the card needs recovery, yet
         // the listed amount is the whole 9,000.
         const std::vector<TOrderPaymentEntry> tenders{Tender("cash", 2'000), Tender("card", 7'000, "C-1")};
         const TPaymentAttemptDraft a = flow.BeginExternalPayment(Store(), QStringLiteral("mixed"), tenders);
         flow.FinalizeExternal(a.PaymentAttemptId, QStringLiteral("mixed"), tenders);
       }},
      {"whole table", true, 42'000, "completed/paid", true,
       [](TSalesFlowService& flow) {
         const std::vector<TOrderPaymentEntry> tenders{Tender("card", 42'000, "C-1")};
         const TPaymentAttemptDraft a =
             flow.BeginTableExternalPayment(Store(), kTable, kGuests, QStringLiteral("card"), tenders);
         flow.FinalizeTableExternal(a.PaymentAttemptId, kTable, QStringLiteral("card"), tenders);
       }},
      {"pre-payment", true, 10'000, "completed/paid", false,
       [](TSalesFlowService& flow) {
         // A pre-payment of 10,000 toward the table's 42,000, leaving 32,000 after recovery.
         flow.CommitPrePayment(Store(), kTable, {Tender("card", 10'000, "C-1")}, QStringLiteral("card"), kGuests);
       }},
      {"dutch pay by amount", true, 12'000, "completed/paid", false,
       [](TSalesFlowService& flow) {
         TDutchPayRequest request;
         request.Mode = DutchPayMode::kAmount;
         request.RequestedAmount = 12'000;
         request.TableOrderId = flow.GetActiveTableOrderId(kTable);
         TDutchPayQuote quote;
         // The quote is taken against the table's live balance, as the popup would before
         // charging.
         TDutchPayService::QuoteAmountSplit(false, 12'000, flow.GetTableBalance(kTable), quote);
         const std::vector<TOrderPaymentEntry> tenders{Tender("card", 12'000, "C-1")};
         const TPaymentAttemptDraft a = flow.BeginDutchPayExternal(Store(), kTable, QStringLiteral("card"), kGuests,
                                                                  request, quote, request.TableOrderId, tenders);
         flow.FinalizeDutchPayExternal(request, quote, a.OrderId, a.PaymentAttemptId, QStringLiteral("card"), tenders,
                                       kTable, request.TableOrderId, kGuests);
       }},
      {"dutch pay by items", true, 8'000, "completed/paid", false,
       [items](TSalesFlowService& flow) {
         const TDutchPayRequest request = items(flow);
         TDutchPayQuote quote;
         TDutchPayService::QuoteItemSplit(flow.TaxService(), Store(), flow.Cart().Lines(),
                                          flow.Cart().EffectiveOrderDiscount(), flow.GetTableBalance(kTable),
                                          request.Selections, quote);
         // Exit code 7 marks a quote other than 8,000, so a wrong split is not mistaken for the
         // kill.
         if (quote.QuotedAmount != 8'000) _exit(7);
         const std::vector<TOrderPaymentEntry> tenders{Tender("card", 8'000, "C-1")};
         const TPaymentAttemptDraft a = flow.BeginDutchPayExternal(Store(), kTable, QStringLiteral("card"), kGuests,
                                                                  request, quote, request.TableOrderId, tenders);
         flow.FinalizeDutchPayExternal(request, quote, a.OrderId, a.PaymentAttemptId, QStringLiteral("card"), tenders,
                                       kTable, request.TableOrderId, kGuests);
       }},
      {"balance", true, 42'000, "completed/paid", true,
       [](TSalesFlowService& flow) {
         flow.CommitBalancePayment(Store(), kTable, {Tender("card", 42'000, "C-1")}, QStringLiteral("card"), kGuests);
       }},
  };
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from empty tables, child rows deleted before their parents.
    Db().ExecSql(QStringLiteral(
        "DELETE FROM table_order_settlements; DELETE FROM table_order_item_options; DELETE FROM table_order_items; "
        "DELETE FROM table_orders; DELETE FROM order_payments; DELETE FROM payment_attempts; "
        "DELETE FROM order_tax_lines; DELETE FROM order_item_options; DELETE FROM order_items; DELETE FROM orders"));
    if (c.table) OpenTable();
    // The balance of a freshly opened table, 42,000, from which the settled part is later
    // subtracted.
    const std::int64_t balanceBefore = c.table ? TSalesFlowService().GetTableBalance(kTable) : 0;
    int exitCode = -1;
    ASSERT_TRUE(KillAfterFirstTransaction(c.pay, c.table, exitCode)) << "the child ended with " << exitCode;
    // The kill must leave the database file consistent.
    EXPECT_EQ(Text("PRAGMA integrity_check"), QStringLiteral("ok"));

    // After the restart: the approval is listed, with its number, and nothing is paid yet.
    const auto listed = TPaymentRecoveryService::ListRecoveryAttempts();
    ASSERT_EQ(listed.size(), 1u);
    const QString orderId = listed[0].OrderId;
    EXPECT_EQ(listed[0].Amount, c.paid);
    EXPECT_EQ(Text(QStringLiteral("SELECT approval_no FROM payment_attempts")), QStringLiteral("C-1"));
    // No payment rows: the finalization that would write them never ran.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM order_payments")), 0);
    // The report must show the attempt's approval as approved.
    EXPECT_NE(TPaymentRecoveryService::BuildRecoveryReport(listed).indexOf(QStringLiteral("승인=approved")), -1);
    if (c.table) {
      TSalesFlowService flow;
      // The table is blocked, and the message names the road out.
      try {
        flow.EnsureTablePaymentsSettled(kTable);
        if (TSalesFlowService().GetTableBalance(kTable) > 0) {
          int guests = 0;
          flow.RestoreActiveTableOrder(kTable, guests);
          flow.EnsureOrderNotPaid();
        }
        ADD_FAILURE() << "the table can be charged again";
      } catch (const AppError& e) {
        EXPECT_TRUE(ExceptionMessage(e).contains(QStringLiteral("\"복구 필요\""))) << ExceptionMessage(e).toStdString();
      }
    }

    // Completes with no restored cart, the same as after a restart.
    TPaymentRecoveryService::CompleteAttempt(listed[0].PaymentAttemptId);

    // Completed without the table's cart, the part is not compared with one.
    EXPECT_FALSE(LogText().contains(QStringLiteral("item drift"))) << c.name;
    EXPECT_TRUE(TPaymentRecoveryService::ListRecoveryAttempts().empty());
    EXPECT_EQ(Text(QStringLiteral("SELECT order_status || '/' || payment_status FROM orders WHERE order_id = '%1'")
                       .arg(orderId)),
              QString::fromLatin1(c.orderState));
    // The order's payments add up to what the killed payment charged.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SUM(amount) FROM order_payments WHERE order_id = '%1'").arg(orderId)),
              c.paid);
    EXPECT_EQ(Text(QStringLiteral("SELECT approval_no FROM order_payments WHERE payment_method = 'card'")),
              QStringLiteral("C-1"));
    // Counter sales have no table state left to check.
    if (!c.table) continue;
    TSalesFlowService flow;
    EXPECT_NO_THROW(flow.EnsureTablePaymentsSettled(kTable));
    // Whole-table and balance payments close the table once recovered.
    if (c.tableClosed) {
      EXPECT_EQ(flow.GetActiveTableOrderId(kTable), QString());
      continue;
    }
    // The part is settled and the table payable: its balance is what is left,
    // and paying that in cash closes it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM table_order_settlements WHERE order_id = '%1'").arg(orderId)),
              1);
    // E.g. the dutch pay by amount: 42,000 − 12,000 = 30,000 left.
    EXPECT_EQ(flow.GetTableBalance(kTable), balanceBefore - c.paid);
    int guests = 0;
    ASSERT_TRUE(flow.RestoreActiveTableOrder(kTable, guests));
    // Paying exactly the rest in cash must close the table.
    const TPartialSettlementResult rest =
        flow.CommitBalancePayment(Store(), kTable, {Tender("cash", balanceBefore - c.paid)}, QStringLiteral("cash"),
                                  kGuests);
    EXPECT_TRUE(rest.Closed);
    EXPECT_EQ(flow.GetActiveTableOrderId(kTable), QString());
  }
}

// Voiding an approval the popup recorded: a declined void leaves it on the
// list (and the sale may no longer be completed, one card being voided); the
// next try sends only the void still owed. A counter sale's order is then
// cancelled; a whole table's running order stays, payable again.
TEST_F(CardRecoveryTest, VoidingARecordedApprovalVoidsEachCardOnceAndKeepsATablePayable) {
  // The counter run comes first, so the table run starts with a counter order already in the
  // database.
  for (const bool table : {false, true}) {
    SCOPED_TRACE(table ? "whole table" : "counter");
    if (table) OpenTable();
    TSalesFlowService flow;
    flow.TerminalId = TStoreContextService::CurrentTerminalId();
    int guests = 0;
    if (table)
      ASSERT_TRUE(flow.RestoreActiveTableOrder(kTable, guests));
    else
      flow.Cart().AddLine(QStringLiteral("menu-latte"), QStringLiteral("라떼"), TTaxTreatment::ttTaxable, 2, {}, 4'500);
    // The attempt begins with the first card only; the approval record then lists both, so both
    // must be voided.
    const std::vector<TOrderPaymentEntry> cards{Tender("card", 3'000, "V-1"), Tender("card", 2'000, "V-2")};
    const TPaymentAttemptDraft attempt =
        table ? flow.BeginTableExternalPayment(Store(), kTable, kGuests, QStringLiteral("card"), {cards[0]})
              : flow.BeginExternalPayment(Store(), QStringLiteral("card"), {cards[0]});
    flow.UpdateApprovalRecord(attempt.PaymentAttemptId, QStringLiteral("card"), cards);

    QStringList sent;
    bool declineSecond = true;
    // Records each void sent and declines V-2 while declineSecond is set.
    const TCardVoidFunction terminal = [&](const QString&, const TOrderPaymentEntry& tender, const QString&) {
      sent << tender.ApprovalNo;
      const bool declined = declineSecond && tender.ApprovalNo == QLatin1String("V-2");
      return SalesFlowTypes::MakeVanApprovalResponse(
          declined ? SalesFlowTypes::MakeVanResult(VanResultCode::Failed, QStringLiteral("declined"))
                   : SalesFlowTypes::MakeVanSuccess(),
          TVanTransactionKind::CreditVoid);
    };
    // V-1 is voided and V-2 declined, so the call throws and the attempt stays listed.
    EXPECT_THROW(TPaymentRecoveryService::VoidAttempt(attempt.PaymentAttemptId, terminal), AppError);
    EXPECT_EQ(sent, QStringList({"V-1", "V-2"}));
    ASSERT_EQ(TPaymentRecoveryService::ListRecoveryAttempts().size(), 1u);
    // With V-1 already voided, completing the sale must be refused.
    EXPECT_THROW(TPaymentRecoveryService::CompleteAttempt(attempt.PaymentAttemptId), AppError);

    declineSecond = false;
    // The retry sends only V-2; V-1, already voided, is not sent again.
    TPaymentRecoveryService::VoidAttempt(attempt.PaymentAttemptId, terminal);
    EXPECT_EQ(sent, QStringList({"V-1", "V-2", "V-2"}));
    EXPECT_TRUE(TPaymentRecoveryService::ListRecoveryAttempts().empty());
    const QString state = Text(QStringLiteral("SELECT order_status || '/' || payment_status FROM orders WHERE "
                                              "order_id = '%1'")
                                   .arg(attempt.OrderId));
    if (!table) {
      EXPECT_EQ(state, QStringLiteral("CANCELLED/pending"));
      continue;
    }
    // The table's running order is back to pending and can be charged again.
    EXPECT_EQ(state, QStringLiteral("PENDING/pending"));
    EXPECT_NO_THROW(flow.EnsureOrderNotPaid());
    // Pays the whole 42,000 in cash, which closes the table.
    flow.FinalizeTableLocal(Store(), kTable, QStringLiteral("cash"), {Tender("cash", 42'000)});
    EXPECT_EQ(flow.GetActiveTableOrderId(kTable), QString());
    // Cash finalization sent no void: still the three from before.
    EXPECT_EQ(sent.size(), 3);
  }
}

// The program stopped after the first card of a whole-table payment (20,000 of
// 42,000) was approved and recorded. Until the badge settles it the table takes
// no change: a coffee added meanwhile is refused, whatever the edit, and the
// completed sale records what the popup was collecting (the rest in cash) and
// closes the table. An order changed behind it (an older version let that
// happen) is not completed with the approval at all.
TEST_F(CardRecoveryTest, ATableWhoseApprovalWaitsTakesNoChangeAndCompletesWhatThePopupCollected) {
  OpenTable();
  QString attemptId;
  {
    TSalesFlowService killed;
    killed.TerminalId = TStoreContextService::CurrentTerminalId();
    int guests = 0;
    ASSERT_TRUE(killed.RestoreActiveTableOrder(kTable, guests));
    // The service goes out of scope without finalizing, as a killed program would: the 20,000
    // approval is recorded and the attempt left open.
    attemptId = killed
                    .BeginTableExternalPayment(Store(), kTable, kGuests, QStringLiteral("card"),
                                               {Tender("card", 20'000, "C-1")})
                    .PaymentAttemptId;
  }
  TSalesFlowService restarted;
  restarted.TerminalId = TStoreContextService::CurrentTerminalId();
  int guests = 0;
  ASSERT_TRUE(restarted.RestoreActiveTableOrder(kTable, guests));
  const QString pasta = restarted.Cart().Lines().front()->LineId;
  // The refusal text while the approval waits; empty once nothing waits.
  const QString waits = TSalesFlowService::TableApprovalWaits(kTable);
  EXPECT_TRUE(waits.contains(QStringLiteral("\"복구 필요\""))) << waits.toStdString();
  struct Edit {
    const char* name;
    std::function<bool(QString&)> allowed;
  };
  // Each edit check must refuse with exactly the waiting message.
  const Edit edits[] = {
      {"add", [&](QString& m) { return restarted.CanAddItem(kTable, false, m); }},
      {"quantity", [&](QString& m) { return restarted.CanChangeQuantity(kTable, false, pasta, 3, m); }},
      {"remove", [&](QString& m) { return restarted.CanRemoveLine(kTable, false, pasta, m); }},
      {"line discount",
       [&](QString& m) {
         return restarted.CanApplyLineDiscount(kTable, false, pasta,
                                               {TDiscountSource::dsManual, TDiscountKind::dkAmount, 1'000, 0, {}}, m);
       }},
      {"order discount",
       [&](QString& m) { return restarted.CanApplyOrderDiscount(kTable, false, {TDiscountKind::dkPercent, 10, {}}, m); }},
      {"options", [&](QString& m) { return restarted.CanReplaceLineOptions(kTable, false, pasta, {}, m); }},
  };
  for (const Edit& edit : edits) {
    QString message;
    EXPECT_FALSE(edit.allowed(message)) << edit.name;
    EXPECT_EQ(message, waits) << edit.name;
  }
  // Adding to the local cart skips the checks, so saving the table must be what refuses.
  restarted.Cart().AddLine(QStringLiteral("menu-coffee"), QStringLiteral("Coffee"), TTaxTreatment::ttTaxable, 1, {},
                           4'000);
  try {
    restarted.SaveCurrentTableOrder(Store(), kTable, QStringLiteral("pos_table"), QStringLiteral("table"), kGuests);
    ADD_FAILURE() << "the table was changed while its approval waits";
  } catch (const AppError& e) {
    EXPECT_EQ(e.Message(), waits);
  }
  // The stored order keeps its 42,000 total.
  EXPECT_EQ(Scalar(QStringLiteral("SELECT total_amount FROM table_orders WHERE status = 'active'")), 42'000);

  // An order that changed behind the approval is not completed with it.
  const QString orderId = Text(QStringLiteral("SELECT order_id FROM payment_attempts"));
  // Raises the order total to 46,000 so completion meets an order that no longer matches the
  // approval.
  Db().ExecSql(QStringLiteral("UPDATE orders SET total_amount = 46000 WHERE order_id = '%1'").arg(orderId));
  try {
    TPaymentRecoveryService::CompleteAttempt(attemptId);
    ADD_FAILURE() << "completed an order that changed after its approval";
  } catch (const AppError& e) {
    // The message names both amounts, the order's 46,000 and the approved order's 42,000.
    EXPECT_TRUE(e.Message().contains(QStringLiteral("46,000"))) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("42,000"))) << e.Message().toStdString();
  }
  // A refused completion leaves the attempt listed and writes no payment.
  EXPECT_EQ(TPaymentRecoveryService::ListRecoveryAttempts().size(), 1u);
  EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM order_payments")), 0);
  Db().ExecSql(QStringLiteral("UPDATE orders SET total_amount = 42000 WHERE order_id = '%1'").arg(orderId));

  const auto listed = TPaymentRecoveryService::ListRecoveryAttempts();
  ASSERT_EQ(listed.size(), 1u);
  // Listed at the table's 42,000, not the 20,000 card, since completion pays the whole table.
  EXPECT_EQ(listed[0].Amount, 42'000);
  TPaymentRecoveryService::CompleteAttempt(attemptId);
  // The completed sale records the card's 20,000 and the rest, 42,000 − 20,000 = 22,000, in cash.
  EXPECT_EQ(Text(QStringLiteral("SELECT group_concat(payment_method || ' ' || amount, ', ') FROM order_payments "
                                "WHERE order_id = '%1'")
                     .arg(orderId)),
            QStringLiteral("card 20000, cash 22000"));
  EXPECT_EQ(restarted.GetActiveTableOrderId(kTable), QString());
  EXPECT_TRUE(TSalesFlowService::TableApprovalWaits(kTable).isEmpty());
}

// Moving, merging or splitting a table whose running order or one of its parts
// has an approval waiting for the badge is refused with the same message, and
// nothing moves: the approval completes the session and the items it paid for.
TEST_F(CardRecoveryTest, MovingMergingOrSplittingATableWhoseApprovalWaitsIsRefused) {
  // A table with no order as the target of moves and splits, and an occupied one to merge with.
  const QString empty = QStringLiteral("local-hall-table-2");
  const QString neighbour = QStringLiteral("local-hall-table-3");
  for (const bool part : {false, true}) {
    SCOPED_TRACE(part ? "a part" : "the running order");
    Db().ExecSql(QStringLiteral(
        "DELETE FROM table_order_settlements; DELETE FROM table_order_item_options; DELETE FROM table_order_items; "
        "DELETE FROM table_orders; DELETE FROM order_payments; DELETE FROM payment_attempts; "
        "DELETE FROM order_tax_lines; DELETE FROM order_item_options; DELETE FROM order_items; DELETE FROM orders"));
    OpenTable();
    {
      TSalesFlowService other;
      other.Cart().AddLine(QStringLiteral("menu-tea"), QStringLiteral("Tea"), TTaxTreatment::ttTaxable, 1, {}, 3'000);
      // The neighbour holds a 3,000 tea, so merges have two occupied tables in either order.
      other.SaveCurrentTableOrder(Store(), neighbour, QStringLiteral("pos_table"), QStringLiteral("table"), 2);
    }
    TSalesFlowService flow;
    flow.TerminalId = TStoreContextService::CurrentTerminalId();
    int guests = 0;
    ASSERT_TRUE(flow.RestoreActiveTableOrder(kTable, guests));
    const QString session = flow.GetActiveTableOrderId(kTable);
    const QString pasta = flow.Cart().Lines().front()->LineId;
    if (part) {
      TDutchPayRequest request;
      request.Mode = DutchPayMode::kAmount;
      request.RequestedAmount = 12'000;
      request.TableOrderId = session;
      TDutchPayQuote quote;
      TDutchPayService::QuoteAmountSplit(false, 12'000, flow.GetTableBalance(kTable), quote);
      // Begins a 12,000 part of the table without finalizing it, so its approval waits.
      flow.BeginDutchPayExternal(Store(), kTable, QStringLiteral("card"), kGuests, request, quote, session,
                                 {Tender("card", 12'000, "C-1")});
    } else {
      flow.BeginTableExternalPayment(Store(), kTable, kGuests, QStringLiteral("card"), {Tender("card", 42'000, "C-1")});
    }
    const QString waits = TSalesFlowService::TableApprovalWaits(kTable);
    ASSERT_FALSE(waits.isEmpty());

    const TTableTransferResult moved = TTableTransferService().Transfer(kTable, empty);
    EXPECT_FALSE(moved.Success);
    EXPECT_EQ(moved.Message, waits);
    // Both merge directions are refused, with the waiting table as primary and as secondary.
    for (const auto& [primary, secondary] : {std::pair{kTable, neighbour}, std::pair{neighbour, kTable}}) {
      const TTableMergeResult merged = TTableMergeService().Merge(primary, secondary);
      EXPECT_FALSE(merged.Success);
      EXPECT_EQ(merged.Message, waits);
    }
    const TTableSplitResult split = TTableSplitService().Split(kTable, empty, {{pasta, 1}});
    EXPECT_FALSE(split.Success);
    EXPECT_EQ(split.Message, waits);
    EXPECT_EQ(flow.GetActiveTableOrderId(kTable), session);
    EXPECT_EQ(flow.GetActiveTableOrderId(empty), QString());
    // Two active orders remain, this table's and the neighbour's.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM table_orders WHERE status = 'active'")), 2);
    // The split would have moved one of the two pastas; both are still here.
    EXPECT_EQ(Text(QStringLiteral("SELECT quantity FROM table_order_items WHERE table_order_item_id = '%1'").arg(pasta)),
              QStringLiteral("2"));

    // Completed, the approval settles what it was taken for, and the table is free to move.
    const auto listed = TPaymentRecoveryService::ListRecoveryAttempts();
    ASSERT_EQ(listed.size(), 1u);
    TPaymentRecoveryService::CompleteAttempt(listed[0].PaymentAttemptId);
    EXPECT_TRUE(TSalesFlowService::TableApprovalWaits(kTable).isEmpty());
    if (part) {
      // 42,000 − 12,000 = 30,000 is left, and with nothing waiting the table can move.
      EXPECT_EQ(flow.GetTableBalance(kTable), 30'000);
      EXPECT_TRUE(TTableTransferService().Transfer(kTable, empty).Success);
    } else {
      EXPECT_EQ(flow.GetActiveTableOrderId(kTable), QString());
    }
  }
}

// Attempts an older version marked for recovery without a record name one
// approval and the method: "승인 취소" voids such an attempt only when it was
// paid by card alone, and then never cancels a table's running order; an
// attempt is never marked voided while one of its approvals has no void that
// the terminal answered.
TEST_F(CardRecoveryTest, VoidingRefusesWhatItCannotVoidAndNeverCancelsATablesRunningOrder) {
  struct Case {
    const char* name;
    // The table case's attempt carries approval number L-1, the counter cases' L-2.
    bool table;  // the attempt's order is a table's running order
    const char* method;
    const char* meta;  // the attempt's record; empty: none
    QStringList sent;  // the voids the terminal receives
    bool voided;
  };
  // Only the recordless card attempt of a table is voided; the two counter attempts are refused
  // without any void sent.
  const Case cases[] = {
      {"recordless mixed", false, "mixed", "", {}, false},
      {"recordless card of a table", true, "card", "", {QStringLiteral("L-1")}, true},
      {"recorded, approval without its card", false, "card",
       R"({"road":"counter","paymentMethod":"card","tenders":[{"method":"cash","amount":9000}]})", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // refund_transactions and order_status_logs are cleared too, since a void may write to them.
    Db().ExecSql(QStringLiteral(
        "DELETE FROM table_order_settlements; DELETE FROM table_order_item_options; DELETE FROM table_order_items; "
        "DELETE FROM table_orders; DELETE FROM refund_transactions; DELETE FROM order_payments; "
        "DELETE FROM payment_attempts; DELETE FROM order_tax_lines; DELETE FROM order_item_options; "
        "DELETE FROM order_items; DELETE FROM order_status_logs; DELETE FROM orders"));
    TSalesFlowService flow;
    flow.TerminalId = TStoreContextService::CurrentTerminalId();
    if (c.table) {
      OpenTable();
      int guests = 0;
      ASSERT_TRUE(flow.RestoreActiveTableOrder(kTable, guests));
    } else {
      flow.Cart().AddLine(QStringLiteral("menu-latte"), QStringLiteral("라떼"), TTaxTreatment::ttTaxable, 2, {}, 4'500);
      // The counter order is saved directly with the case's method and no attempt, as an older
      // version would leave it.
      TOrderDraft draft = flow.BuildOrderDraft(Store());
      draft.PaymentMethod = QString::fromLatin1(c.method);
      DbTransaction tx(Db());
      flow.OrderRepository().SaveOrder(draft, flow.Cart().Lines());
      tx.Commit();
    }
    {
      DbTransaction tx(Db());
      TPaymentAttemptRepository attempts;
      // A 9,000 attempt taken straight from pending to approved, awaiting recovery, with one
      // approval number and no record.
      attempts.Upsert({"att-old", flow.OrderId, flow.TerminalId, QString::fromLatin1(c.method), 9'000, "pending",
                       "pending", "none"});
      attempts.UpdateStatus("att-old", AttemptState::Approved, AttemptState::Pending, AttemptState::RecoveryRequired,
                            c.table ? QStringLiteral("L-1") : QStringLiteral("L-2"), {},
                            QStringLiteral("Finalize failed after external approval."));
      // A non-empty meta string becomes the attempt's record; an empty one leaves it without a
      // record.
      if (*c.meta)
        Db().NewQuery(QStringLiteral("UPDATE payment_attempts SET payment_meta_json = :meta"))
            .Bind("meta", QString::fromLatin1(c.meta))
            .Exec();
      tx.Commit();
    }
    const QString before = Text(QStringLiteral("SELECT order_status FROM orders WHERE order_id = '%1'").arg(flow.OrderId));
    QStringList sent;
    // Approves every void, so any refusal below comes from the recovery itself.
    const TCardVoidFunction terminal = [&](const QString&, const TOrderPaymentEntry& tender, const QString&) {
      sent << tender.ApprovalNo;
      return SalesFlowTypes::MakeVanApprovalResponse(SalesFlowTypes::MakeVanSuccess(), TVanTransactionKind::CreditVoid);
    };
    if (c.voided) {
      TPaymentRecoveryService::VoidAttempt(QStringLiteral("att-old"), terminal);
    } else {
      EXPECT_THROW(TPaymentRecoveryService::VoidAttempt(QStringLiteral("att-old"), terminal), AppError);
    }
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(TPaymentRecoveryService::ListRecoveryAttempts().size(), c.voided ? 0u : 1u);
    // A refused void leaves the approval as approved.
    EXPECT_EQ(Text(QStringLiteral("SELECT approval_status FROM payment_attempts")),
              c.voided ? AttemptState::Voided : AttemptState::Approved);
    // The order is cancelled only when it held nothing but this payment; a
    // table's running order stays, payable again.
    EXPECT_EQ(Text(QStringLiteral("SELECT order_status FROM orders WHERE order_id = '%1'").arg(flow.OrderId)), before);
    if (c.table) {
      EXPECT_EQ(flow.GetActiveTableOrderId(kTable).isEmpty(), false);
    }
  }
}

// A recovery call that has nothing to settle, or is pointed at the wrong
// thing, is refused with a clear message in the program's language (Korean or
// English) and changes nothing: no row, no void sent.
TEST_F(CardRecoveryTest, AWrongRecoveryCallIsRefusedClearlyAndChangesNothing) {
  int voidsSent = 0;
  const TCardVoidFunction terminal = [&](const QString&, const TOrderPaymentEntry&, const QString&) {
    ++voidsSent;
    return SalesFlowTypes::MakeVanApprovalResponse(SalesFlowTypes::MakeVanSuccess(), TVanTransactionKind::CreditVoid);
  };
  // A counter sale paid by card, left for each order below.
  const auto sell = [](const char* approvalNo, QString& attemptId) {
    TSalesFlowService flow;
    flow.TerminalId = TStoreContextService::CurrentTerminalId();
    flow.Cart().AddLine(QStringLiteral("menu-latte"), QStringLiteral("라떼"), TTaxTreatment::ttTaxable, 2, {}, 4'500);
    const std::vector<TOrderPaymentEntry> card{Tender("card", 9'000, approvalNo)};
    attemptId = flow.BeginExternalPayment(Store(), QStringLiteral("card"), card).PaymentAttemptId;
    flow.FinalizeExternal(attemptId, QStringLiteral("card"), card);
    return flow.OrderId;
  };
  // A void of the order's card sent and its answer never recorded.
  const auto voidInFlight = [](const QString& orderId, const QString& attemptId, const char* approvalNo) {
    DbTransaction tx(Db());
    const QString id = TRefundTransactionRepository().InsertPendingVoid(
        orderId, {QString(), Tender("card", 9'000, approvalNo)}, attemptId, QStringLiteral("User refund from sales history"));
    tx.Commit();
    return id;
  };
  QString paidAttempt, settledAttempt, pendingAttempt, refundedAttempt;
  const QString paid = sell("P-1", paidAttempt);
  const QString settledOrder = sell("S-1", settledAttempt);
  // The settled order's void is recorded as voided, which marks its payment refunded.
  const QString settledVoid = voidInFlight(settledOrder, settledAttempt, "S-1");
  TPaymentRecoveryService::SettlePendingVoid(settledVoid, settledOrder, true, terminal);
  const QString pendingOrder = sell("Q-1", pendingAttempt);
  const QString pendingVoid = voidInFlight(pendingOrder, pendingAttempt, "Q-1");
  const QString refunded = sell("R-1", refundedAttempt);
  // Refunded through sales history, so completing it later meets a refunded sale.
  ASSERT_TRUE(TSalesHistoryService(terminal).RefundOrder(refunded, QStringLiteral("r")));
  ASSERT_EQ(Text("SELECT payment_status FROM orders WHERE order_id = '" + settledOrder + "'"), "refunded");
  // The order number is needed to build the expected label of the other-order message.
  const QString pendingNo = Text("SELECT display_order_no FROM orders WHERE order_id = '" + pendingOrder + "'");
  ASSERT_FALSE(pendingNo.isEmpty() || pendingNo.startsWith(QLatin1Char('<')));

  // Messages are built inside lambdas, so each reads the language set at the time of the check.
  const struct {
    const char* name;
    std::function<void()> call;
    std::function<QString()> message;
  } cases[] = {
      {"the same void settled a second time",
       [&] { TPaymentRecoveryService::SettlePendingVoid(settledVoid, settledOrder, true, terminal); },
       [] { return PaymentRecoveryTexts::VoidSettled(QStringLiteral("S-1")); }},
      {"the same void settled again as not voided",
       [&] { TPaymentRecoveryService::SettlePendingVoid(settledVoid, settledOrder, false, terminal); },
       [] { return PaymentRecoveryTexts::VoidSettled(QStringLiteral("S-1")); }},
      {"a void of another order",
       [&] { TPaymentRecoveryService::SettlePendingVoid(pendingVoid, paid, false, terminal); },
       [&] {
         return PaymentRecoveryTexts::VoidOfAnotherOrder(PaymentRecoveryTexts::OrderLabel(pendingNo, pendingOrder));
       }},
      {"an unknown void", [&] { TPaymentRecoveryService::SettlePendingVoid(QStringLiteral("v-x"), paid, true, terminal); },
       [] { return PaymentRecoveryTexts::VoidNotFound(QStringLiteral("v-x")); }},
      {"a paid sale's attempt settled as a card request",
       [&] { TPaymentRecoveryService::SettleCardRequest(paidAttempt, true, QStringLiteral("P-2")); },
       [] { return PaymentRecoveryTexts::NoRequestInDoubt(); }},
      {"a paid sale's attempt settled as a card request not approved",
       [&] { TPaymentRecoveryService::SettleCardRequest(paidAttempt, false); },
       [] { return PaymentRecoveryTexts::NoRequestInDoubt(); }},
      {"an unknown attempt settled as a card request",
       [&] { TPaymentRecoveryService::SettleCardRequest(QStringLiteral("a-x"), false); },
       [] { return PaymentRecoveryTexts::AttemptNotFound(QStringLiteral("a-x")); }},
      {"a refunded sale completed", [&] { TPaymentRecoveryService::CompleteAttempt(refundedAttempt); },
       [] { return PaymentRecoveryTexts::SaleRefunded(); }},
      {"a paid sale completed", [&] { TPaymentRecoveryService::CompleteAttempt(paidAttempt); },
       [] { return PaymentRecoveryTexts::SaleCompleted(); }},
      {"an unknown attempt completed", [&] { TPaymentRecoveryService::CompleteAttempt(QStringLiteral("a-x")); },
       [] { return PaymentRecoveryTexts::AttemptNotFound(QStringLiteral("a-x")); }},
      {"an unknown attempt voided", [&] { TPaymentRecoveryService::VoidAttempt(QStringLiteral("a-x"), terminal); },
       [] { return PaymentRecoveryTexts::AttemptNotFound(QStringLiteral("a-x")); }},
      {"a paid sale's refund finished", [&] { TPaymentRecoveryService::FinishRefund(paid, terminal); },
       [] { return PaymentRecoveryTexts::NoRefundToFinish(); }},
  };
  // A sorted snapshot of orders, attempts, refunds and payments; local_revision and updated_at
  // make any write show up.
  const auto rows = [] {
    return Text("SELECT group_concat(r, ' ') FROM (SELECT order_id || order_status || payment_status || local_revision "
                "AS r FROM orders UNION ALL SELECT payment_attempt_id || approval_status || finalization_status || "
                "IFNULL(payment_meta_json, '') FROM payment_attempts UNION ALL SELECT refund_transaction_id || "
                "refund_status || updated_at FROM refund_transactions UNION ALL SELECT order_payment_id || amount FROM "
                "order_payments ORDER BY 1)");
  };
  for (const TAppLanguage language : {TAppLanguage::Korean, TAppLanguage::English}) {
    AppLocale::SetCurrentLanguage(language);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (language == TAppLanguage::Korean ? " (ko)" : " (en)"));
      const QString before = rows();
      const int voidsBefore = voidsSent;
      try {
        c.call();
        ADD_FAILURE() << "returned without a word";
      } catch (const AppError& e) {
        EXPECT_EQ(e.Message(), c.message());
        // Korean in Korean, English in English.
        const bool hangul = std::any_of(e.Message().begin(), e.Message().end(),
                                        [](QChar ch) { return ch.unicode() >= 0xAC00 && ch.unicode() <= 0xD7A3; });
        EXPECT_EQ(hangul, language == TAppLanguage::Korean) << e.Message().toStdString();
      }
      EXPECT_EQ(rows(), before);
      EXPECT_EQ(voidsSent, voidsBefore);
    }
  }
  // Restores Korean for the rest of the test.
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  // What is left to settle still settles.
  TPaymentRecoveryService::SettlePendingVoid(pendingVoid, pendingOrder, true, terminal);
  EXPECT_EQ(Text("SELECT payment_status FROM orders WHERE order_id = '" + pendingOrder + "'"), "refunded");
}
