#include "core/app_error.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/order_payment_repository.h"
#include "domain/payment_recovery_service.h"
#include "domain/payment_attempt_repository.h"
#include "domain/refund_payment_service.h"
#include "domain/refund_transaction_repository.h"
#include "domain/sales_flow_service.h"
#include "domain/sales_history_service.h"
#include "domain/table_refund_service.h"
#include "payment/van_agent_launcher.h"
#include "payment/van_provider_daou_vc.h"
#include "payment/van_provider_registry.h"
#include "support/agent_card_terminal.h"
#include "support/fake_card_agent.h"
#include "support/killed_child.h"

#include "table_fixture.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QStringList kApprovals = {QStringLiteral("30000001"), QStringLiteral("30000002"), QStringLiteral("30000003")};

// Where the refunding program is killed: with the void recorded but not yet
// sent, once the card agent has answered a void and before the answer is
// stored, or once the answer is stored.
enum class KillPoint { BeforeSend, AfterAnswer, AfterStored };

// Refunds whose card voids go over a real socket to the fake card agent, run by
// a forked child that is killed at a chosen void; the refund is then tried
// again by this process. The agent counts the voids of each approval.
class RefundCrashTest : public TableDbTest {
 protected:
  void SetUp() override {
    TableDbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
    TVanBootstrap::RegisterProviders();
    // No agent program beside the tests, and no other run's agent counts.
    TVanModulePaths::SetModuleFolderForTests(empty_.path());
    TVanAgentLauncher::SetProcessNamesForTests([] { return QStringList{}; });
    for (int i = 0; i < 40; ++i)
      agent_.Push(FakeCardAgent::Step{FakeCardAgent::MakeReply("041010", "0000", "VOID", "", "OK", 1305)});
  }
  void TearDown() override {
    TRefundPaymentService::SetVoidStoredHookForTests({});
    TVanModulePaths::SetModuleFolderForTests(QString());
    TVanAgentLauncher::SetProcessNamesForTests({});
    agent_.Stop();
    TableDbTest::TearDown();
  }

  // The void of one tender, sent to the fake agent as the card terminal's
  // provider sends it.
  TVanApprovalResponse VoidAtAgent(const QString& orderId, const TOrderPaymentEntry& tender,
                                   const QString& attemptId) const {
    return AgentCardTerminal(agent_.Port()).Execute(TRefundPaymentService::BuildVoidRequest(orderId, tender, attemptId));
  }

  TCardVoidFunction AgentVoid() const {
    return [this](const QString& orderId, const TOrderPaymentEntry& tender, const QString& attemptId) {
      return VoidAtAgent(orderId, tender, attemptId);
    };
  }

  // Voids received by the agent from the `since`-th request on, per approval
  // number.
  QMap<QString, int> VoidsPerApproval(qsizetype since) const {
    QMap<QString, int> counts;
    const QList<QByteArray> requests = agent_.Requests();
    for (qsizetype i = since; i < requests.size(); ++i)
      if (requests[i].startsWith("040010")) ++counts[QString::fromLatin1(requests[i].mid(82, 8)).trimmed()];
    return counts;
  }

  // Runs `refund` in a forked child that is killed at `point` of the void of
  // `approval`.
  void RefundInAChildKilledAt(KillPoint point, const QString& approval, const std::function<void()>& refund) {
    int exitCode = -1;
    const bool reached = KillChildAt(
        [&](const std::function<void()>& stopHere) {
          TRefundPaymentService::SetVoidStoredHookForTests([&](const QString& stored) {
            if (point == KillPoint::AfterStored && stored == approval) stopHere();
          });
          stop_after_answer_ = [&](const QString& answered) {
            if (point == KillPoint::AfterAnswer && answered == approval) stopHere();
          };
          stop_before_send_ = [&](const QString& sending) {
            if (point == KillPoint::BeforeSend && sending == approval) stopHere();
          };
          refund();
        },
        exitCode);
    ASSERT_TRUE(reached) << "the child ended with " << exitCode << " before the kill point";
  }

  // The void function of the child: the agent's answer, then the kill point.
  TCardVoidFunction ChildVoid() {
    return [this](const QString& orderId, const TOrderPaymentEntry& tender, const QString& attemptId) {
      if (stop_before_send_) stop_before_send_(tender.ApprovalNo);
      const TVanApprovalResponse response = VoidAtAgent(orderId, tender, attemptId);
      if (stop_after_answer_) stop_after_answer_(tender.ApprovalNo);
      return response;
    };
  }

  static QString OrderState(const QString& orderId) {
    return Text(QStringLiteral("SELECT order_status || '/' || payment_status FROM orders WHERE order_id = '%1'")
                    .arg(orderId));
  }
  static QString VoidRows(const QString& orderId) {
    return Text(QStringLiteral("SELECT group_concat(approval_no || '=' || refund_status, ' ') FROM (SELECT * FROM "
                               "refund_transactions WHERE order_id = '%1' ORDER BY approval_no)")
                    .arg(orderId));
  }

  // Every approval the agent voided is on a refund row: none was voided
  // without the program knowing, and none twice.
  void ExpectEveryVoidRecordedOnce(const QString& orderId, qsizetype since) {
    const QMap<QString, int> voids = VoidsPerApproval(since);
    for (auto it = voids.cbegin(); it != voids.cend(); ++it) {
      EXPECT_EQ(it.value(), 1) << "approval " << it.key().toStdString() << " voided " << it.value() << " times";
      EXPECT_TRUE(VoidRows(orderId).contains(it.key())) << it.key().toStdString();
    }
  }

  // The balance of a closed table session paid with two cards (8,000 and 12,000).
  void PayTableBalanceWithTwoCards(const QString& session, const QString& order, const QString& table) {
    AddSession(session, table, 20'000, 2, "closed");
    AddItem("i-" + session, session, "Steak", 20'000, 1);
    AddPayment(order, session, "balance_pay", 20'000);
    TOrderPaymentRepository().ReplaceForOrder(order, {{"card", 8'000, kApprovals[0], TAppClock::Now()},
                                                      {"card", 12'000, kApprovals[1], TAppClock::Now()}});
    TPaymentAttemptRepository attempts;
    attempts.Upsert({"att-" + order, order, "term", "card", 20'000, "pending", "pending", "none"});
    attempts.UpdateStatus("att-" + order, AttemptState::Approved, AttemptState::Finalized,
                          AttemptState::RecoveryNone, kApprovals[0], "00", {});
  }

  QTemporaryDir empty_;
  FakeCardAgent agent_;
  std::function<void(const QString&)> stop_after_answer_;
  std::function<void(const QString&)> stop_before_send_;
};

// A counter sale of 30,000 whose first two cards were approved in the payment
// popup (10,000 each) and recorded; the program stopped before the rest was
// taken. Returns the attempt.
QString RecordTwoCardsOfACounterSale(QString& orderId) {
  TSalesFlowService flow;
  flow.TerminalId = TStoreContextService::CurrentTerminalId();
  flow.StartNewOrder();
  flow.Cart().AddLine(QStringLiteral("menu-x"), QStringLiteral("메뉴"), TTaxTreatment::ttTaxable, 1, {}, 30'000);
  std::vector<TOrderPaymentEntry> tenders{{QStringLiteral("card"), 10'000, kApprovals[0], TAppClock::Now()}};
  const TPaymentAttemptDraft attempt =
      flow.BeginExternalPayment(TStoreContextService::CurrentStoreProfileId(), QStringLiteral("card"), tenders);
  tenders.push_back({QStringLiteral("card"), 10'000, kApprovals[1], TAppClock::Now()});
  flow.UpdateApprovalRecord(attempt.PaymentAttemptId, QStringLiteral("card"), tenders);
  orderId = flow.OrderId;
  return attempt.PaymentAttemptId;
}

// A counter sale paid with three cards.
QString SellWithThreeCards() {
  TSalesFlowService flow;
  flow.TerminalId = TStoreContextService::CurrentTerminalId();
  flow.StartNewOrder();
  flow.Cart().AddLine(QStringLiteral("menu-x"), QStringLiteral("메뉴"), TTaxTreatment::ttTaxable, 1, {}, 30'000);
  const TPaymentAttemptDraft attempt =
      flow.BeginExternalPayment(TStoreContextService::CurrentStoreProfileId(), QStringLiteral("card"));
  std::vector<TOrderPaymentEntry> tenders;
  for (int i = 0; i < 3; ++i) tenders.push_back({QStringLiteral("card"), 10'000, kApprovals[i], TAppClock::Now()});
  flow.FinalizeExternal(attempt.PaymentAttemptId, QStringLiteral("card"), tenders);
  return flow.OrderId;
}

// Killed once a void's answer is stored: the refund tried again voids the
// approvals left and completes; a third refund is told it is refunded.
// Killed between the agent's answer and its record: that approval may be
// voided, so the retry does not send it again and says which one to check.
TEST_F(RefundCrashTest, ACounterRefundKilledAtEachVoidIsNeverVoidedTwice) {
  for (const KillPoint point : {KillPoint::AfterStored, KillPoint::AfterAnswer}) {
    for (int k = 0; k < 3; ++k) {
      const bool stored = point == KillPoint::AfterStored;
      SCOPED_TRACE(QStringLiteral("%1 void %2").arg(stored ? "stored" : "answered").arg(k + 1).toStdString());
      const QString orderId = SellWithThreeCards();
      const qsizetype voidsBefore = agent_.Requests().size();
      RefundInAChildKilledAt(point, kApprovals[k], [&] { TSalesHistoryService(ChildVoid()).RefundOrder(orderId, "r"); });
      EXPECT_EQ(OrderState(orderId), "CONFIRMED/paid");
      EXPECT_EQ(agent_.Requests().size(), voidsBefore + k + 1);

      TSalesHistoryService history(AgentVoid());
      if (stored) {
        ASSERT_TRUE(history.RefundOrder(orderId, "again"));
        EXPECT_EQ(OrderState(orderId), "REFUNDED/refunded");
        EXPECT_EQ(VoidRows(orderId), "30000001=completed 30000002=completed 30000003=completed");
        try {
          history.RefundOrder(orderId, "third");
          ADD_FAILURE() << "refunded a third time";
        } catch (const AppError& e) {
          EXPECT_EQ(e.Message(), SalesHistoryTexts::AlreadyRefunded());
        }
        EXPECT_EQ(agent_.Requests().size(), voidsBefore + 3);
      } else {
        try {
          history.RefundOrder(orderId, "again");
          ADD_FAILURE() << "an approval whose void was not recorded was passed over";
        } catch (const AppError& e) {
          EXPECT_EQ(e.Message(), RefundTexts::VoidInDoubt(kApprovals[k]));
        }
        EXPECT_EQ(OrderState(orderId), "CONFIRMED/paid");
        EXPECT_EQ(agent_.Requests().size(), voidsBefore + k + 1);
        EXPECT_TRUE(VoidRows(orderId).contains(kApprovals[k] + "=pending"));
      }
      ExpectEveryVoidRecordedOnce(orderId, voidsBefore);
    }
  }
  EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
}

// The balance of a table paid with two cards, refunded by a child killed after
// the first void: the retry voids the second card only and opens the table.
TEST_F(RefundCrashTest, ATableBalanceRefundKilledAfterAVoidIsFinishedByTheRetry) {
  const struct {
    KillPoint point;
    int k;
  } rounds[] = {{KillPoint::AfterStored, 0}, {KillPoint::AfterStored, 1}, {KillPoint::AfterAnswer, 1}};
  int round = 0;
  for (const auto& r : rounds) {
    SCOPED_TRACE(round);
    const QString session = QStringLiteral("s%1").arg(round);
    const QString order = QStringLiteral("bal%1").arg(round);
    const QString table = QStringLiteral("t%1").arg(round + 1);
    ++round;
    PayTableBalanceWithTwoCards(session, order, table);
    const qsizetype voidsBefore = agent_.Requests().size();

    RefundInAChildKilledAt(r.point, kApprovals[r.k],
                           [&] { TSalesHistoryService(ChildVoid()).RefundOrder(order, "r"); });
    EXPECT_EQ(Text("SELECT status FROM table_orders WHERE table_order_id = '" + session + "'"), "closed");
    EXPECT_EQ(Text("SELECT refund_status FROM table_order_settlements WHERE order_id = '" + order + "'"), "pending");

    TSalesHistoryService history(AgentVoid());
    if (r.point == KillPoint::AfterStored) {
      ASSERT_TRUE(history.RefundOrder(order, "again"));
      EXPECT_EQ(Text("SELECT status FROM table_orders WHERE table_order_id = '" + session + "'"), "active");
      EXPECT_EQ(repo_.GetTableRemainingAmount(table), 20'000);
      EXPECT_EQ(VoidRows(order), "30000001=completed 30000002=completed");
      EXPECT_EQ(agent_.Requests().size(), voidsBefore + 2);
    } else {
      EXPECT_THROW(history.RefundOrder(order, "again"), AppError);
      EXPECT_EQ(Text("SELECT status FROM table_orders WHERE table_order_id = '" + session + "'"), "closed");
      EXPECT_EQ(agent_.Requests().size(), voidsBefore + 2);
    }
    ExpectEveryVoidRecordedOnce(order, voidsBefore);
  }
}

// A void killed in flight and settled from what the card terminal's own list
// shows, for a counter refund, a table refund and the void of an approval whose
// sale was never stored. Killed once the agent answered, the terminal shows it
// voided and nothing is sent again; killed before it was sent, the terminal
// does not, and it is sent once. Either way what the void was for is finished
// and each approval is voided exactly once at the terminal.
TEST_F(RefundCrashTest, AVoidKilledInFlightIsSettledFromWhatTheTerminalShows) {
  enum class Kind { CounterRefund, TableRefund, ApprovalVoid };
  int round = 0;
  for (const Kind kind : {Kind::CounterRefund, Kind::TableRefund, Kind::ApprovalVoid}) {
    for (const bool terminalShowsVoided : {true, false}) {
      SCOPED_TRACE(QStringLiteral("kind %1, %2").arg(static_cast<int>(kind)).arg(terminalShowsVoided ? "voided" : "not voided")
                       .toStdString());
      const QString tag = QString::number(++round);
      QString orderId;
      QString attemptId;
      int approvals = 0;
      std::function<void()> run;
      if (kind == Kind::CounterRefund) {
        orderId = SellWithThreeCards();
        approvals = 3;
        run = [&] { TSalesHistoryService(ChildVoid()).RefundOrder(orderId, "r"); };
      } else if (kind == Kind::TableRefund) {
        orderId = QStringLiteral("bal-") + tag;
        PayTableBalanceWithTwoCards(QStringLiteral("s-") + tag, orderId, QStringLiteral("t") + tag);
        approvals = 2;
        run = [&] { TSalesHistoryService(ChildVoid()).RefundOrder(orderId, "r"); };
      } else {
        attemptId = RecordTwoCardsOfACounterSale(orderId);
        approvals = 2;
        run = [&] { TPaymentRecoveryService::VoidAttempt(attemptId, ChildVoid()); };
      }
      const qsizetype voidsBefore = agent_.Requests().size();
      RefundInAChildKilledAt(terminalShowsVoided ? KillPoint::AfterAnswer : KillPoint::BeforeSend, kApprovals[1], run);

      // After the restart the void waits on the recovery list, once.
      const auto pending = TPaymentRecoveryService::ListPendingVoids();
      ASSERT_EQ(pending.size(), 1u);
      EXPECT_EQ(pending[0].OrderId, orderId);
      EXPECT_EQ(pending[0].ApprovalNo, kApprovals[1]);
      EXPECT_EQ(pending[0].Amount, kind == Kind::TableRefund ? 12'000 : 10'000);
      EXPECT_EQ(pending[0].ForRefund, kind != Kind::ApprovalVoid);
      const auto attempts = TPaymentRecoveryService::ListRecoveryAttempts();
      EXPECT_EQ(TPaymentRecoveryService::CountOpenItems(attempts, pending), 1);
      // Tried again without the terminal's answer, nothing is sent.
      if (kind == Kind::ApprovalVoid) {
        EXPECT_THROW(TPaymentRecoveryService::VoidAttempt(attemptId, AgentVoid()), AppError);
        EXPECT_THROW(TPaymentRecoveryService::CompleteAttempt(attemptId), AppError);
      } else {
        EXPECT_THROW(TSalesHistoryService(AgentVoid()).RefundOrder(orderId, "again"), AppError);
      }
      EXPECT_EQ(agent_.Requests().size(), voidsBefore + (terminalShowsVoided ? 2 : 1));

      TPaymentRecoveryService::SettlePendingVoid(pending[0].RefundTransactionId, orderId, terminalShowsVoided, AgentVoid());

      EXPECT_TRUE(TPaymentRecoveryService::ListPendingVoids().empty());
      EXPECT_TRUE(TPaymentRecoveryService::ListRecoveryAttempts().empty());
      if (kind == Kind::CounterRefund) {
        EXPECT_EQ(OrderState(orderId), "REFUNDED/refunded");
      } else if (kind == Kind::TableRefund) {
        EXPECT_EQ(OrderState(orderId), "REFUNDED/refunded");
        EXPECT_EQ(Text("SELECT refund_status FROM table_order_settlements WHERE order_id = '" + orderId + "'"),
                  "completed");
        EXPECT_EQ(Text("SELECT status FROM table_orders WHERE table_order_id = 's-" + tag + "'"), "active");
      } else {
        EXPECT_EQ(OrderState(orderId), "CANCELLED/pending");
        EXPECT_EQ(Text("SELECT approval_status || '/' || finalization_status FROM payment_attempts WHERE "
                       "payment_attempt_id = '" + attemptId + "'"),
                  "voided/voided");
      }
      const QMap<QString, int> voids = VoidsPerApproval(voidsBefore);
      EXPECT_EQ(voids.size(), approvals);
      for (auto it = voids.cbegin(); it != voids.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << "approval " << it.key().toStdString() << " voided " << it.value() << " times";

      // Settled: answering again is refused, and sends nothing.
      const qsizetype sent = agent_.Requests().size();
      try {
        TPaymentRecoveryService::SettlePendingVoid(pending[0].RefundTransactionId, orderId, false, AgentVoid());
        ADD_FAILURE() << "a settled void was settled again";
      } catch (const AppError& e) {
        EXPECT_EQ(e.Message(), PaymentRecoveryTexts::VoidSettled(kApprovals[1]));
      }
      EXPECT_EQ(agent_.Requests().size(), sent);
    }
  }
  EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
}

}  // namespace
