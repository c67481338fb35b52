// The program killed right after the first transaction of a card payment, on
// every road that takes a card: the approval is on the recovery list after the
// restart, and the recovery road completes the sale and leaves the table payable.
#include "domain/sales_flow_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/dutch_pay_service.h"
#include "domain/payment_attempt_repository.h"
#include "domain/payment_recovery_service.h"
#include "domain/table_order_repository.h"

#include "support/killed_child.h"
#include "support/temp_env.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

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

TOrderPaymentEntry Tender(const char* method, std::int64_t amount, const char* approvalNo = "") {
  return {QString::fromLatin1(method), amount, QString::fromLatin1(approvalNo), TAppClock::Now()};
}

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
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
  }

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
    return KillChildAt(
        [&](const std::function<void()>& killHere) {
          TSalesFlowService flow;
          flow.TerminalId = TStoreContextService::CurrentTerminalId();
          if (table) {
            int guests = 0;
            if (!flow.RestoreActiveTableOrder(kTable, guests)) _exit(5);
          } else {
            flow.Cart().AddLine(QStringLiteral("menu-latte"), QStringLiteral("라떼"), TTaxTreatment::ttTaxable, 2, {},
                                4'500);
          }
          // The second transaction's first write: the program stops here.
          Db().SetFaultHook([killHere](const QString& sql) {
            if (sql.contains(QStringLiteral("finalization_status = :finalization_status"))) killHere();
          });
          pay(flow);
        },
        exitCode);
  }
};

}  // namespace

TEST_F(CardRecoveryTest, AKillAfterTheFirstTransactionLeavesAnApprovalTheRecoveryRoadSettles) {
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
         flow.CommitPrePayment(Store(), kTable, {Tender("card", 10'000, "C-1")}, QStringLiteral("card"), kGuests);
       }},
      {"dutch pay by amount", true, 12'000, "completed/paid", false,
       [](TSalesFlowService& flow) {
         TDutchPayRequest request;
         request.Mode = DutchPayMode::kAmount;
         request.RequestedAmount = 12'000;
         request.TableOrderId = flow.GetActiveTableOrderId(kTable);
         TDutchPayQuote quote;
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
    Db().ExecSql(QStringLiteral(
        "DELETE FROM table_order_settlements; DELETE FROM table_order_item_options; DELETE FROM table_order_items; "
        "DELETE FROM table_orders; DELETE FROM order_payments; DELETE FROM payment_attempts; "
        "DELETE FROM order_tax_lines; DELETE FROM order_item_options; DELETE FROM order_items; DELETE FROM orders"));
    if (c.table) OpenTable();
    const std::int64_t balanceBefore = c.table ? TSalesFlowService().GetTableBalance(kTable) : 0;
    int exitCode = -1;
    ASSERT_TRUE(KillAfterFirstTransaction(c.pay, c.table, exitCode)) << "the child ended with " << exitCode;
    EXPECT_EQ(Text("PRAGMA integrity_check"), QStringLiteral("ok"));

    // After the restart: the approval is listed, with its number, and nothing is paid yet.
    const auto listed = TPaymentRecoveryService::ListRecoveryAttempts();
    ASSERT_EQ(listed.size(), 1u);
    const QString orderId = listed[0].OrderId;
    EXPECT_EQ(listed[0].Amount, c.paid);
    EXPECT_EQ(Text(QStringLiteral("SELECT approval_no FROM payment_attempts")), QStringLiteral("C-1"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM order_payments")), 0);
    EXPECT_NE(TPaymentRecoveryService::BuildRecoveryReport(listed).indexOf(QStringLiteral("승인=approved")), -1);
    if (c.table) {
      TSalesFlowService flow;
      // The table is blocked, and the message names the road out.
      try {
        flow.EnsureTablePartsSettled(kTable);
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

    TPaymentRecoveryService::CompleteAttempt(listed[0].PaymentAttemptId);

    // Completed without the table's cart, the part is not compared with one.
    EXPECT_FALSE(LogText().contains(QStringLiteral("item drift"))) << c.name;
    EXPECT_TRUE(TPaymentRecoveryService::ListRecoveryAttempts().empty());
    EXPECT_EQ(Text(QStringLiteral("SELECT order_status || '/' || payment_status FROM orders WHERE order_id = '%1'")
                       .arg(orderId)),
              QString::fromLatin1(c.orderState));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SUM(amount) FROM order_payments WHERE order_id = '%1'").arg(orderId)),
              c.paid);
    EXPECT_EQ(Text(QStringLiteral("SELECT approval_no FROM order_payments WHERE payment_method = 'card'")),
              QStringLiteral("C-1"));
    if (!c.table) continue;
    TSalesFlowService flow;
    EXPECT_NO_THROW(flow.EnsureTablePartsSettled(kTable));
    if (c.tableClosed) {
      EXPECT_EQ(flow.GetActiveTableOrderId(kTable), QString());
      continue;
    }
    // The part is settled and the table payable: its balance is what is left,
    // and paying that in cash closes it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM table_order_settlements WHERE order_id = '%1'").arg(orderId)),
              1);
    EXPECT_EQ(flow.GetTableBalance(kTable), balanceBefore - c.paid);
    int guests = 0;
    ASSERT_TRUE(flow.RestoreActiveTableOrder(kTable, guests));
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
    const std::vector<TOrderPaymentEntry> cards{Tender("card", 3'000, "V-1"), Tender("card", 2'000, "V-2")};
    const TPaymentAttemptDraft attempt =
        table ? flow.BeginTableExternalPayment(Store(), kTable, kGuests, QStringLiteral("card"), {cards[0]})
              : flow.BeginExternalPayment(Store(), QStringLiteral("card"), {cards[0]});
    flow.UpdateApprovalRecord(attempt.PaymentAttemptId, QStringLiteral("card"), cards);

    QStringList sent;
    bool declineSecond = true;
    const TCardVoidFunction terminal = [&](const QString&, const TOrderPaymentEntry& tender, const QString&) {
      sent << tender.ApprovalNo;
      const bool declined = declineSecond && tender.ApprovalNo == QLatin1String("V-2");
      return SalesFlowTypes::MakeVanApprovalResponse(
          declined ? SalesFlowTypes::MakeVanResult(VanResultCode::Failed, QStringLiteral("declined"))
                   : SalesFlowTypes::MakeVanSuccess(),
          TVanTransactionKind::CreditVoid);
    };
    EXPECT_THROW(TPaymentRecoveryService::VoidAttempt(attempt.PaymentAttemptId, terminal), AppError);
    EXPECT_EQ(sent, QStringList({"V-1", "V-2"}));
    ASSERT_EQ(TPaymentRecoveryService::ListRecoveryAttempts().size(), 1u);
    EXPECT_THROW(TPaymentRecoveryService::CompleteAttempt(attempt.PaymentAttemptId), AppError);

    declineSecond = false;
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
    EXPECT_EQ(state, QStringLiteral("PENDING/pending"));
    EXPECT_NO_THROW(flow.EnsureOrderNotPaid());
    flow.FinalizeTableLocal(Store(), kTable, QStringLiteral("cash"), {Tender("cash", 42'000)});
    EXPECT_EQ(flow.GetActiveTableOrderId(kTable), QString());
    EXPECT_EQ(sent.size(), 3);
  }
}
