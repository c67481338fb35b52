// A refund of a card payment killed at every step, on every road that voids a
// card: the counter (one card; two cards and cash), a table paid whole, a
// pre-payment, a balance paid with two cards, and the dutch-pay parts (an
// amount, a share, chosen items paid by card and cash). The sale is paid with
// approvals the fake card agent grants over a real socket. Then, for each kill
// point, the database is brought back to the paid sale and a forked child
// refunds it as the sales history does, killed just before or just after one
// of the refund's commits, or inside the terminal call once the agent has
// carried a void out. After the restart the start-up's recovery runs, and the
// owner settles what is left on the recovery list from what the terminal did.
#include "core/app_clock.h"
#include "core/app_error.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/dutch_pay_service.h"
#include "domain/payment_recovery_service.h"
#include "domain/refund_payment_service.h"
#include "domain/sales_flow_service.h"
#include "domain/sales_history_service.h"
#include "payment/van_agent_launcher.h"
#include "payment/van_provider_registry.h"
#include "support/agent_card_terminal.h"
#include "support/fake_card_agent.h"
#include "support/killed_child.h"
#include "support/temp_env.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

const QString kTable = QStringLiteral("local-hall-table-1");
constexpr int kGuests = 3;
const QString kReason = QStringLiteral("User refund from sales history");

enum class Road { CounterCard, CounterMixed, WholeTable, PrePayment, Balance, DutchAmount, DutchShare, DutchItems };

std::string RoadName(Road road) {
  switch (road) {
    case Road::CounterCard: return "CounterCard";
    case Road::CounterMixed: return "CounterTwoCardsAndCash";
    case Road::WholeTable: return "WholeTable";
    case Road::PrePayment: return "PrePayment";
    case Road::Balance: return "BalanceWithTwoCards";
    case Road::DutchAmount: return "DutchPayAmount";
    case Road::DutchShare: return "DutchPayShare";
    case Road::DutchItems: return "DutchPayItemsCardAndCash";
  }
  return "?";
}

// Where the refunding child is killed: just before or just after the refund's
// `Commit`-th commit, or inside the terminal call of its `InsideVoid`-th void,
// once the agent has carried it out and before the program hears of it.
struct KillPoint {
  int Commit = 0;
  bool After = false;
  int InsideVoid = 0;
  std::string Name() const {
    if (InsideVoid > 0) return "inside the terminal call of void " + std::to_string(InsideVoid);
    return std::string(After ? "after" : "before") + " commit " + std::to_string(Commit);
  }
};

QString Text(const QString& sql) {
  Statement q = Db().NewQuery(sql);
  return q.Step() ? (q.IsNull(0) ? QStringLiteral("<null>") : q.Text(0)) : QStringLiteral("<none>");
}

std::int64_t Scalar(const QString& sql) {
  Statement q = Db().NewQuery(sql);
  return q.Step() ? q.Int64(0) : 0;
}

QString Store() { return TStoreContextService::CurrentStoreProfileId(); }

class RefundRecoveryCrashTest : public DbTest, public ::testing::WithParamInterface<Road> {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
    TVanBootstrap::RegisterProviders();
    // No agent program beside the tests: the fake agent is the card terminal.
    TVanModulePaths::SetModuleFolderForTests(empty_.path());
    TVanAgentLauncher::SetProcessNamesForTests([] { return QStringList{}; });
    agent_.AnswerAsTerminal();
    flow_ = std::make_unique<TSalesFlowService>();
    flow_->TerminalId = TStoreContextService::CurrentTerminalId();
  }
  void TearDown() override {
    flow_.reset();
    TVanModulePaths::SetModuleFolderForTests(QString());
    TVanAgentLauncher::SetProcessNamesForTests({});
    agent_.Stop();
    DbTest::TearDown();
  }

  // A card approval the terminal grants.
  TOrderPaymentEntry Approve(std::int64_t amount) {
    const std::int64_t vat = amount / 11;
    const TVanApprovalResponse response = AgentCardTerminal(agent_.Port()).ApproveCard(amount, vat);
    EXPECT_TRUE(SalesFlowTypes::VanResponseSucceeded(response)) << response.Result.Message.toStdString();
    granted_[response.ApprovalNo] = amount;
    return {QStringLiteral("card"), amount, response.ApprovalNo, TAppClock::Now(), vat};
  }
  static TOrderPaymentEntry Cash(std::int64_t amount) { return {QStringLiteral("cash"), amount, QString(), TAppClock::Now()}; }

  // A steak, two coffees and a salad: 38,000.
  void OpenTable() {
    flow_->StartNewOrder();
    TCartService& cart = flow_->Cart();
    cart.AddLine(QStringLiteral("menu-steak"), QStringLiteral("Steak"), TTaxTreatment::ttTaxable, 1, {}, 20'000);
    cart.AddLine(QStringLiteral("menu-coffee"), QStringLiteral("Coffee"), TTaxTreatment::ttTaxable, 2, {}, 4'500);
    cart.AddLine(QStringLiteral("menu-salad"), QStringLiteral("Salad"), TTaxTreatment::ttTaxable, 1, {}, 9'000);
    flow_->SaveCurrentTableOrder(Store(), kTable, QStringLiteral("pos_table"), QStringLiteral("table"), kGuests);
    session_ = flow_->GetActiveTableOrderId(kTable);
  }
  void ReloadTable() {
    int guests = 0;
    flow_->StartNewOrder();
    ASSERT_TRUE(flow_->RestoreActiveTableOrder(kTable, guests));
  }
  QString ItemId(const QString& menuName) {
    for (const auto& line : flow_->Cart().Lines())
      if (line->MenuName == menuName) return line->LineId;
    ADD_FAILURE() << "no line " << menuName.toStdString();
    return {};
  }

  // A dutch-pay part paid by card (and cash), as the sales screen stores it.
  QString PayPart(TDutchPayRequest request, const TDutchPayQuote& quote, std::int64_t cash) {
    request.TableId = kTable;
    request.TableOrderId = session_;
    const TOrderPaymentEntry card = Approve(quote.QuotedAmount - cash);
    std::vector<TOrderPaymentEntry> tenders{card};
    if (cash > 0) tenders.push_back(Cash(cash));
    const QString method = TSalesFlowService::PaymentMethodOf(tenders);
    const TPaymentAttemptDraft attempt = flow_->BeginDutchPayExternal(Store(), kTable, method, kGuests, request, quote,
                                                                      session_, {card});
    flow_->FinalizeDutchPayExternal(request, quote, attempt.OrderId, attempt.PaymentAttemptId, method, tenders, kTable,
                                    session_, kGuests);
    return attempt.OrderId;
  }

  // The sale of the road, paid; returns the order the refund takes back.
  QString PaySale(Road road) {
    switch (road) {
      case Road::CounterCard:
      case Road::CounterMixed: {
        flow_->StartNewOrder();
        flow_->Cart().AddLine(QStringLiteral("menu-coffee"), QStringLiteral("Coffee"), TTaxTreatment::ttTaxable, 2, {},
                              4'500);
        std::vector<TOrderPaymentEntry> cards{Approve(road == Road::CounterCard ? 9'000 : 3'000)};
        const TPaymentAttemptDraft attempt =
            flow_->BeginExternalPayment(Store(), QStringLiteral("card"), cards);
        std::vector<TOrderPaymentEntry> tenders = cards;
        if (road == Road::CounterMixed) {
          // A second card recorded as it arrives, then the rest in cash.
          tenders.push_back(Approve(2'000));
          flow_->UpdateApprovalRecord(attempt.PaymentAttemptId, QStringLiteral("card"), tenders);
          tenders.push_back(Cash(4'000));
        }
        flow_->FinalizeExternal(attempt.PaymentAttemptId, TSalesFlowService::PaymentMethodOf(tenders), tenders);
        return flow_->OrderId;
      }
      case Road::WholeTable: {
        OpenTable();
        const std::vector<TOrderPaymentEntry> tenders{Approve(flow_->GetTableBalance(kTable))};
        const TPaymentAttemptDraft attempt =
            flow_->BeginTableExternalPayment(Store(), kTable, kGuests, QStringLiteral("card"), tenders);
        flow_->FinalizeTableExternal(attempt.PaymentAttemptId, kTable, QStringLiteral("card"), tenders);
        return attempt.OrderId;
      }
      case Road::PrePayment:
        OpenTable();
        return flow_->CommitPrePayment(Store(), kTable, {Approve(10'000)}, QStringLiteral("card"), kGuests).OrderId;
      case Road::Balance: {
        OpenTable();
        flow_->CommitPrePayment(Store(), kTable, {Cash(8'000)}, QStringLiteral("cash"), kGuests);
        ReloadTable();
        const std::int64_t balance = flow_->GetTableBalance(kTable);
        EXPECT_EQ(balance, 30'000);
        const std::vector<TOrderPaymentEntry> cards{Approve(12'000), Approve(balance - 12'000)};
        return flow_->CommitBalancePayment(Store(), kTable, cards, QStringLiteral("card"), kGuests).OrderId;
      }
      case Road::DutchAmount: {
        OpenTable();
        TDutchPayRequest request;
        request.Mode = DutchPayMode::kAmount;
        request.RequestedAmount = 6'000;
        TDutchPayQuote quote;
        TDutchPayService::QuoteAmountSplit(false, 6'000, flow_->GetTableBalance(kTable), quote);
        return PayPart(request, quote, 0);
      }
      case Road::DutchShare: {
        OpenTable();
        TDutchPayRequest request;
        request.Mode = DutchPayMode::kEqualShares;
        request.GuestCount = kGuests;
        request.ShareCount = 1;
        TDutchPayQuote quote;
        TDutchPayService::QuoteEqualSplit(kGuests, 1, false, TDutchPayService::GetPaidShareCount(session_),
                                          flow_->GetTableBalance(kTable), quote);
        return PayPart(request, quote, 0);
      }
      case Road::DutchItems: {
        OpenTable();
        TDutchPayRequest request;
        request.Mode = DutchPayMode::kItems;
        request.Selections.push_back({ItemId(QStringLiteral("Coffee")), 2});
        TDutchPayQuote quote;
        TDutchPayService::QuoteItemSplit(flow_->TaxService(), Store(), flow_->Cart().Lines(),
                                         flow_->Cart().EffectiveOrderDiscount(), flow_->GetTableBalance(kTable),
                                         request.Selections, quote);
        EXPECT_EQ(quote.QuotedAmount, 9'000);
        return PayPart(request, quote, 4'000);
      }
    }
    return {};
  }

  // The database as the paid sale left it, kept aside and put back before each round.
  void KeepPaidSale() {
    TdmDatabase::FreeGlobal();
    QFile::remove(snapshot_);
    ASSERT_TRUE(QFile::copy(env_.DatabasePath(), snapshot_));
    TdmDatabase::EnsureGlobal();
  }
  void BackToPaidSale() {
    TdmDatabase::FreeGlobal();
    // A child killed inside a transaction leaves its journal beside the file.
    QFile::remove(env_.DatabasePath() + QStringLiteral("-journal"));
    QFile::remove(env_.DatabasePath());
    ASSERT_TRUE(QFile::copy(snapshot_, env_.DatabasePath()));
    TdmDatabase::EnsureGlobal();
  }

  TCardVoidFunction AgentVoid() const { return AgentCardTerminal(agent_.Port()).VoidFunction(); }

  // Refunds the order in a child killed at `point`; true when it got there.
  bool RefundInAChildKilledAt(const QString& orderId, const KillPoint& point, int& exitCode) {
    const std::uint16_t port = agent_.Port();
    return KillChildAt(
        [&](const std::function<void()>& killHere) {
          int commits = 0;
          int voids = 0;
          const auto afterCommit = [&] {
            if (point.After && commits >= point.Commit) killHere();
          };
          Db().SetFaultHook([&](const QString& sql) {
            afterCommit();
            if (sql == QLatin1String("COMMIT") && ++commits == point.Commit && !point.After) killHere();
          });
          TSalesHistoryService history(
              [&](const QString& order, const TOrderPaymentEntry& tender, const QString& attemptId) {
                afterCommit();  // the row of this void is committed; nothing is sent yet
                const TVanApprovalResponse response =
                    AgentCardTerminal(port).Execute(TRefundPaymentService::BuildVoidRequest(order, tender, attemptId));
                if (++voids == point.InsideVoid) killHere();
                return response;
              });
          history.RefundOrder(orderId, kReason);
          afterCommit();
        },
        exitCode);
  }

  // The voids the terminal carried out since the `since`-th request, per approval.
  QMap<QString, int> VoidsSince(qsizetype since) const {
    QMap<QString, int> voids;
    const QList<QByteArray> requests = agent_.Requests();
    for (qsizetype i = since; i < requests.size(); ++i)
      if (requests[i].startsWith("040010")) ++voids[FakeCardAgent::Read(requests[i]).OriginalApprovalNo];
    return voids;
  }

  // Everything a refund writes for the order: its status and payment, the
  // upload mark (revision and sync state), its status log, its refund rows,
  // its settlement, the table session and its paid units, the kept daily
  // figures. Times and ids left out.
  QString RefundRecord(const QString& orderId) const {
    const QString id = QStringLiteral("'%1'").arg(orderId);
    QStringList record;
    record << Text("SELECT order_status || '/' || payment_status || '/' || IFNULL(payment_method, '-') || ' ' || "
                   "sync_status || ' r' || local_revision FROM orders WHERE order_id = " + id);
    record << Text("SELECT group_concat(IFNULL(from_status, '-') || '>' || to_status || ':' || IFNULL(remark, ''), "
                   "'; ') FROM (SELECT * FROM order_status_logs WHERE order_id = " + id + " ORDER BY rowid)");
    record << Text("SELECT group_concat(approval_no || '=' || refund_status || ' ' || refund_amount || ' ' || "
                   "IFNULL(refund_reason, '') || ' ' || sync_status, '; ') FROM (SELECT * FROM refund_transactions "
                   "WHERE order_id = " + id + " AND refund_status <> 'failed' ORDER BY approval_no)");
    record << Text("SELECT refund_status || ' ' || (refunded_at IS NOT NULL) FROM table_order_settlements WHERE "
                   "order_id = " + id);
    if (!session_.isEmpty()) {
      record << Text("SELECT status || ' ' || (closed_at IS NULL) FROM table_orders WHERE table_order_id = '" +
                     session_ + "'");
      record << Text("SELECT group_concat(menu_name_snapshot || ':' || paid_quantity, ' ') FROM (SELECT * FROM "
                     "table_order_items WHERE table_order_id = '" + session_ + "' ORDER BY menu_name_snapshot)");
    }
    record << Text("SELECT COUNT(*) FROM daily_sales_days");
    return record.join(QStringLiteral(" | "));
  }

  // Card money the books hold as paid.
  static std::int64_t CardMoneyPaid() {
    return Scalar(QStringLiteral("SELECT IFNULL(SUM(p.amount), 0) FROM order_payments p JOIN orders o ON o.order_id = "
                                 "p.order_id WHERE upper(p.payment_method) = 'CARD' AND o.payment_status = 'paid'"));
  }
  // What the terminal holds: approvals granted minus the voids it carried out.
  std::int64_t TerminalHolds(qsizetype since) const {
    std::int64_t held = 0;
    const QMap<QString, int> voids = VoidsSince(since);
    for (auto it = granted_.cbegin(); it != granted_.cend(); ++it)
      if (voids.value(it.key()) == 0) held += it.value();
    return held;
  }

  // Every approval is in a paid sale, or voided once with its sale refunded or
  // its refund on the recovery list; none is voided twice. With nothing listed,
  // the books hold the card money the terminal holds.
  void ExpectEveryApprovalAccountedFor(qsizetype since) const {
    const QMap<QString, int> voids = VoidsSince(since);
    const auto pending = TPaymentRecoveryService::ListPendingVoids();
    const auto refunds = TPaymentRecoveryService::ListRefundsToFinish();
    EXPECT_TRUE(TPaymentRecoveryService::ListRecoveryAttempts().empty());
    for (auto it = granted_.cbegin(); it != granted_.cend(); ++it) {
      const QString approval = it.key();
      SCOPED_TRACE(approval.toStdString());
      const QString order = Text("SELECT order_id FROM order_payments WHERE approval_no = '" + approval + "'");
      const QString paid = Text("SELECT payment_status FROM orders WHERE order_id = '" + order + "'");
      const int voided = voids.value(approval);
      EXPECT_LE(voided, 1) << "voided " << voided << " times";
      if (voided == 0) {
        EXPECT_EQ(paid, QStringLiteral("paid"));
        continue;
      }
      // Its refund waits on the list: as a refund to finish, or behind a void
      // in doubt of the same sale, whose settling finishes it.
      const bool listed =
          std::any_of(pending.begin(), pending.end(), [&](const auto& p) { return p.OrderId == order; }) ||
          std::any_of(refunds.begin(), refunds.end(), [&](const auto& r) { return r.OrderId == order; });
      EXPECT_TRUE(paid == QLatin1String("refunded") || listed) << "voided, its sale " << paid.toStdString();
    }
    if (pending.empty() && refunds.empty()) {
      EXPECT_EQ(CardMoneyPaid(), TerminalHolds(since));
    }
  }

  QTemporaryDir empty_;
  FakeCardAgent agent_;
  std::unique_ptr<TSalesFlowService> flow_;
  QString session_;
  QMap<QString, std::int64_t> granted_;
  QString snapshot_ = env_.Root() + QStringLiteral("/paid-sale.db");
};

}  // namespace

TEST_P(RefundRecoveryCrashTest, ARefundKilledAtEachStepIsFinishedOnceAndTheBooksHoldWhatTheTerminalHolds) {
  const QString orderId = PaySale(GetParam());
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(Text("SELECT payment_status FROM orders WHERE order_id = '" + orderId + "'"), QStringLiteral("paid"));
  const int cards = static_cast<int>(granted_.size());
  KeepPaidSale();
  const QString stateSql = "SELECT order_status || '/' || payment_status FROM orders WHERE order_id = '" + orderId + "'";
  const QString paidState = Text(stateSql);

  // The refund as it runs when nothing stops it: what every finished refund must equal.
  qsizetype since = agent_.Requests().size();
  ASSERT_TRUE(TSalesHistoryService(AgentVoid()).RefundOrder(orderId, kReason));
  const QString refunded = RefundRecord(orderId);
  EXPECT_EQ(CardMoneyPaid(), TerminalHolds(since));
  ASSERT_EQ(VoidsSince(since).size(), cards);

  int finishedAtStartUp = 0;
  int leftForTheOwner = 0;
  const auto round = [&](const KillPoint& point) {
    SCOPED_TRACE(point.Name());
    BackToPaidSale();
    since = agent_.Requests().size();
    int exitCode = -1;
    if (!RefundInAChildKilledAt(orderId, point, exitCode)) {
      EXPECT_EQ(exitCode, 6) << "the child's refund failed";
      return false;
    }
    // The restart: the start-up's recovery finishes what it can decide alone.
    EXPECT_EQ(Text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    const auto stopped = TPaymentRecoveryService::ListRefundsToFinish();
    const QStringList finished = TPaymentRecoveryService::FinishInterruptedRefunds();
    for (const TRefundToFinish& refund : stopped) {
      EXPECT_EQ(refund.OrderId, orderId);
      EXPECT_EQ(refund.CardApprovals, cards);
      EXPECT_EQ(finished.contains(refund.OrderId), refund.AllVoided());
      if (refund.AllVoided()) {
        ++finishedAtStartUp;
        EXPECT_EQ(RefundRecord(orderId), refunded) << "finished at start-up";
      } else {
        ++leftForTheOwner;
        EXPECT_EQ(TPaymentRecoveryService::ListRefundsToFinish().size(), 1u);
      }
    }
    EXPECT_EQ(finished.size(), std::count_if(stopped.begin(), stopped.end(), [](const auto& r) { return r.AllVoided(); }));
    ExpectEveryApprovalAccountedFor(since);
    const auto open = [] {
      return TPaymentRecoveryService::CountOpenItems(TPaymentRecoveryService::ListRecoveryAttempts(),
                                                     TPaymentRecoveryService::ListPendingVoids(),
                                                     TPaymentRecoveryService::ListRefundsToFinish());
    };
    EXPECT_LE(open(), 1);

    // The owner settles what is listed from what the terminal did.
    for (const TPendingVoidSummary& pending : TPaymentRecoveryService::ListPendingVoids())
      TPaymentRecoveryService::SettlePendingVoid(pending.RefundTransactionId, pending.OrderId,
                                                 VoidsSince(since).value(pending.ApprovalNo) > 0, AgentVoid());
    for (const TRefundToFinish& refund : TPaymentRecoveryService::ListRefundsToFinish())
      TPaymentRecoveryService::FinishRefund(refund.OrderId, AgentVoid());
    EXPECT_EQ(open(), 0);
    ExpectEveryApprovalAccountedFor(since);
    const QString after = RefundRecord(orderId);
    if (VoidsSince(since).isEmpty()) {
      // Nothing was voided: the sale stands as paid (a table's part may show its
      // refund as not finished, to be tried again from the history).
      EXPECT_EQ(Text(stateSql), paidState);
    } else {
      EXPECT_EQ(after, refunded);
    }
    return true;
  };

  for (int commit = 1;; ++commit) {
    if (!round({commit, false, 0})) break;
    ASSERT_LT(commit, 20);
    round({commit, true, 0});
  }
  for (int v = 1; v <= cards; ++v) EXPECT_TRUE(round({0, false, v}));

  // Each road was stopped where only storing the refund was left, and the
  // start-up stored it; with two cards, also where one was voided and the
  // other not, which waits for the owner.
  EXPECT_GT(finishedAtStartUp, 0);
  if (cards > 1) {
    EXPECT_GT(leftForTheOwner, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryRoad, RefundRecoveryCrashTest,
                         ::testing::Values(Road::CounterCard, Road::CounterMixed, Road::WholeTable, Road::PrePayment,
                                           Road::Balance, Road::DutchAmount, Road::DutchShare, Road::DutchItems),
                         [](const auto& info) { return RoadName(info.param); });
