// Every step of the payment popup that talks to the card terminal, with the
// terminal standing on the fake card agent over a real socket and the program
// killed in a forked child: while the terminal approves, after a first and a
// second approval are recorded, and between the last stored void of a closed
// popup and marking its attempt voided. After each restart every approval the
// terminal granted is in a stored sale or on the recovery list, the owner
// settles it there, and no approval is voided twice. The voids state the VAT
// their approval stated, on every road.
#include "sales_screen_fixture.h"

#include "core/app_error.h"
#include "domain/cart_service.h"
#include "domain/payment_attempt_repository.h"
#include "domain/payment_recovery_service.h"
#include "domain/refund_payment_service.h"
#include "domain/sales_flow_service.h"
#include "domain/sales_history_service.h"
#include "payment/van_agent_launcher.h"
#include "payment/van_provider_registry.h"
#include "support/agent_card_terminal.h"
#include "support/fake_card_agent.h"
#include "support/killed_child.h"
#include "ui/popups/sales_more_options_dialog.h"
#include "ui/sales/dutch_pay_section.h"

#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

void TypeDigits(const std::function<TAppTileButton*(int)>& key, const QString& digits) {
  for (const QChar c : digits) Tap(key(c == QLatin1Char('0') ? 10 : c.unicode() - '1'));
}

QString Text(const QString& sql) {
  Statement q = Db().NewQuery(sql);
  return q.Step() ? (q.IsNull(0) ? QStringLiteral("<null>") : q.Text(0)) : QStringLiteral("<none>");
}

// Where the paying program is killed.
enum class Kill { WhileApproving, AfterFirstApproval, AfterSecondApproval, AfterLastVoidStored };

class CardTerminalCrashTest : public SalesScreenTest {
 protected:
  void SetUp() override {
    SalesScreenTest::SetUp();
    TVanBootstrap::RegisterProviders();
    // No agent program beside the tests: the fake agent is the one that answers.
    TVanModulePaths::SetModuleFolderForTests(empty_.path());
    TVanAgentLauncher::SetProcessNamesForTests([] { return QStringList{}; });
    NewAgent();
  }
  void TearDown() override {
    TRefundPaymentService::SetVoidStoredHookForTests({});
    TVanModulePaths::SetModuleFolderForTests(QString());
    TVanAgentLauncher::SetProcessNamesForTests({});
    agent_->Stop();
    SalesScreenTest::TearDown();
  }

  void NewAgent() {
    if (agent_) agent_->Stop();
    agent_ = std::make_unique<FakeCardAgent>();
    agent_->AnswerAsTerminal();
  }

  // The credit requests of one type the agent received, in order.
  std::vector<FakeCardAgent::TCreditRequest> Received(const char* type) const {
    std::vector<FakeCardAgent::TCreditRequest> read;
    for (const QByteArray& request : agent_->Requests())
      if (request.startsWith(type)) read.push_back(FakeCardAgent::Read(request));
    return read;
  }

  // Every approval the terminal granted is in a paid sale, on the record of an
  // attempt on the recovery list, or stands for a request of that list whose
  // answer was lost (one request of the same amount each).
  void ExpectEveryGrantedApprovalAccountedFor() {
    const auto listed = TPaymentRecoveryService::ListRecoveryAttempts();
    std::vector<std::int64_t> inDoubt;
    for (const TRecoveryAttemptSummary& a : listed)
      if (a.RequestInDoubt) inDoubt.push_back(a.RequestAmount);
    const QStringList granted = agent_->Granted();
    const auto approvals = Received("010010");
    ASSERT_EQ(approvals.size(), static_cast<std::size_t>(granted.size()));
    for (qsizetype i = 0; i < granted.size(); ++i) {
      const QString& g = granted[i];
      const bool sold = Count(QStringLiteral("SELECT COUNT(*) FROM order_payments p JOIN orders o ON o.order_id = "
                                             "p.order_id WHERE p.approval_no = '%1' AND o.payment_status = 'paid'")
                                  .arg(g)) > 0;
      const bool onList =
          Count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE approval_status = 'approved' AND "
                               "finalization_status <> 'finalized' AND payment_meta_json LIKE '%%1%'")
                    .arg(g)) > 0;
      if (sold || onList) continue;
      const auto match = std::find(inDoubt.begin(), inDoubt.end(), approvals[static_cast<std::size_t>(i)].Amount);
      if (match == inDoubt.end()) {
        ADD_FAILURE() << "approval " << g.toStdString() << " is on no list";
        continue;
      }
      inDoubt.erase(match);
    }
  }

  void ExpectNoApprovalVoidedTwice() {
    const QMap<QString, int> voids = agent_->VoidsPerApproval();
    for (auto it = voids.cbegin(); it != voids.cend(); ++it)
      EXPECT_EQ(it.value(), 1) << "approval " << it.key().toStdString() << " voided " << it.value() << " times";
  }

  // A counter sale of 9,000 (VAT 818): card 3,000, card 2,000, then the rest in
  // cash; the child stops at `kill`.
  void PayCounterSaleThenDie(Kill kill, const std::function<void()>& killHere) {
    ScopedAgentTerminal terminal(agent_->Port(), kill == Kill::WhileApproving ? killHere : std::function<void()>{});
    if (kill == Kill::AfterLastVoidStored) {
      TRefundPaymentService::SetVoidStoredHookForTests([killHere](const QString& approvalNo) {
        if (approvalNo == QLatin1String("70000002")) killHere();
      });
      boxes_.Answer(MsgResult::Yes);  // the cashier closes the popup with two cards taken
    }
    Tap(Card(QStringLiteral("아메리카노")));
    Tap(Card(QStringLiteral("아메리카노")));
    modals_.Push<TfrmPaymentPopup>([&](TfrmPaymentPopup* p) {
      Tap(p->CardButton());
      TypeDigits([p](int k) { return p->KeypadButton(k); }, QStringLiteral("3000"));
      Tap(p->ActionButton());
      if (kill == Kill::AfterFirstApproval) killHere();
      TypeDigits([p](int k) { return p->KeypadButton(k); }, QStringLiteral("2000"));
      Tap(p->ActionButton());
      if (kill == Kill::AfterSecondApproval) killHere();
      Tap(p->CloseButton());
    });
    Tap(Screen().PayButton());
  }

  QTemporaryDir empty_;
  std::unique_ptr<FakeCardAgent> agent_;
};

}  // namespace

TEST_F(CardTerminalCrashTest, EveryApprovalTheTerminalGrantedIsOnTheRecoveryListAfterAKillAndIsSettledOnce) {
  for (const Kill kill : {Kill::WhileApproving, Kill::AfterFirstApproval, Kill::AfterSecondApproval,
                          Kill::AfterLastVoidStored}) {
    SCOPED_TRACE(static_cast<int>(kill));
    ClearSales();
    NewAgent();
    int exitCode = -1;
    ASSERT_TRUE(KillChildAt([&](const std::function<void()>& killHere) { PayCounterSaleThenDie(kill, killHere); },
                            exitCode))
        << "the child ended with " << exitCode;
    EXPECT_EQ(Text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    ExpectEveryGrantedApprovalAccountedFor();
    ExpectNoApprovalVoidedTwice();

    const auto listed = TPaymentRecoveryService::ListRecoveryAttempts();
    ASSERT_EQ(listed.size(), 1u);
    const TRecoveryAttemptSummary attempt = listed[0];
    EXPECT_EQ(attempt.Amount, 9'000);
    EXPECT_EQ(TPaymentRecoveryService::CountOpenItems(listed, TPaymentRecoveryService::ListPendingVoids()), 1);
    const AgentCardTerminal terminal(agent_->Port());
    const QString order = QStringLiteral("SELECT order_status || '/' || payment_status FROM orders WHERE order_id = '%1'")
                              .arg(attempt.OrderId);
    const qsizetype requestsBefore = agent_->Requests().size();

    switch (kill) {
      case Kill::WhileApproving: {
        // The answer never reached the program: the request is listed with its
        // amount, and nothing can be completed or voided until the owner has read
        // the terminal's list.
        EXPECT_EQ(attempt.ApprovalStatus, AttemptState::Requested);
        EXPECT_TRUE(attempt.RequestInDoubt);
        EXPECT_EQ(attempt.RequestAmount, 3'000);
        EXPECT_THROW(TPaymentRecoveryService::CompleteAttempt(attempt.PaymentAttemptId), AppError);
        EXPECT_THROW(TPaymentRecoveryService::VoidAttempt(attempt.PaymentAttemptId, terminal.VoidFunction()), AppError);
        EXPECT_THROW(TPaymentRecoveryService::SettleCardRequest(attempt.PaymentAttemptId, true, QStringLiteral(" ")),
                     AppError);
        TPaymentRecoveryService::SettleCardRequest(attempt.PaymentAttemptId, true, agent_->Granted()[0]);
        const auto settled = TPaymentRecoveryService::ListRecoveryAttempts();
        ASSERT_EQ(settled.size(), 1u);
        EXPECT_EQ(settled[0].ApprovalStatus, AttemptState::Approved);
        EXPECT_FALSE(settled[0].RequestInDoubt);
        EXPECT_EQ(settled[0].ApprovedAmount, 3'000);
        TPaymentRecoveryService::VoidAttempt(attempt.PaymentAttemptId, terminal.VoidFunction());
        EXPECT_EQ(Text(order), QStringLiteral("CANCELLED/pending"));
        break;
      }
      case Kill::AfterFirstApproval:
        EXPECT_EQ(attempt.ApprovedAmount, 3'000);
        EXPECT_FALSE(attempt.RequestInDoubt);
        TPaymentRecoveryService::VoidAttempt(attempt.PaymentAttemptId, terminal.VoidFunction());
        EXPECT_EQ(Text(order), QStringLiteral("CANCELLED/pending"));
        break;
      case Kill::AfterSecondApproval:
        // The cashier took the rest in cash: the sale is completed, nothing is voided.
        EXPECT_EQ(attempt.ApprovedAmount, 5'000);
        TPaymentRecoveryService::CompleteAttempt(attempt.PaymentAttemptId);
        EXPECT_EQ(Text(order), QStringLiteral("CONFIRMED/paid"));
        EXPECT_EQ(Text(QStringLiteral("SELECT group_concat(payment_method || ' ' || amount || ' ' || "
                                      "IFNULL(approval_no, '-'), ', ') FROM order_payments WHERE order_id = '%1'")
                           .arg(attempt.OrderId)),
                  QStringLiteral("card 3000 70000001, card 2000 70000002, cash 4000 -"));
        break;
      case Kill::AfterLastVoidStored:
        // Both voids went through; only the mark was lost. The sale cannot be
        // completed any more, and voiding again sends nothing.
        EXPECT_THROW(TPaymentRecoveryService::CompleteAttempt(attempt.PaymentAttemptId), AppError);
        TPaymentRecoveryService::VoidAttempt(attempt.PaymentAttemptId, terminal.VoidFunction());
        EXPECT_EQ(agent_->Requests().size(), requestsBefore);
        EXPECT_EQ(Text(order), QStringLiteral("CANCELLED/pending"));
        break;
    }
    EXPECT_TRUE(TPaymentRecoveryService::ListRecoveryAttempts().empty());
    EXPECT_TRUE(TPaymentRecoveryService::ListPendingVoids().empty());
    ExpectNoApprovalVoidedTwice();
    // Every approval the terminal granted is now in the stored sale or voided
    // once, with the VAT its approval stated.
    const auto approvals = Received("010010");
    const QMap<QString, int> voids = agent_->VoidsPerApproval();
    const QStringList granted = agent_->Granted();
    for (qsizetype i = 0; i < granted.size(); ++i) {
      const bool sold = Count(QStringLiteral("SELECT COUNT(*) FROM order_payments WHERE approval_no = '%1'")
                                  .arg(granted[i])) == 1;
      EXPECT_NE(sold, voids.value(granted[i]) == 1) << granted[i].toStdString();
    }
    for (const FakeCardAgent::TCreditRequest& v : Received("040010")) {
      const auto approved = std::find_if(approvals.begin(), approvals.end(), [&](const auto& a) {
        return a.Amount == v.Amount;
      });
      ASSERT_NE(approved, approvals.end());
      EXPECT_EQ(v.Tax, approved->Tax) << v.OriginalApprovalNo.toStdString();
      EXPECT_GT(v.Tax, 0);
    }
  }
}

// A table's part killed while the terminal approves, and the terminal's list
// shows no approval: the request closes, its part order is cancelled, and the
// table is as it was, to be changed and paid again.
TEST_F(CardTerminalCrashTest, APartWhoseRequestTheTerminalNeverApprovedLeavesTheTableAsItWas) {
  TTableInfo table = AddTable(QStringLiteral("T1"));
  int exitCode = -1;
  ASSERT_TRUE(KillChildAt(
      [&](const std::function<void()>& killHere) {
        ScopedAgentTerminal terminal(agent_->Port(), killHere);
        Screen().OnTableOrderClosed = [](QObject*) {};
        Screen().OpenEntry(SalesFlowTypes::MakeTableEntryContext(table));
        for (int i = 0; i < 4; ++i) Tap(Card(QStringLiteral("아메리카노")));  // 18,000
        modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->DutchPayButton()); });
        Tap(Screen().MoreButton());
        TfraDutchPaySection* panel = Screen().DutchPaySection();
        TypeDigits([panel](int k) { return panel->KeypadButton(k); }, QStringLiteral("6000"));
        modals_.Push<TfrmPaymentPopup>([](TfrmPaymentPopup* p) {
          Tap(p->CardButton());
          Tap(p->ActionButton());
        });
        Tap(panel->ProceedButton());
      },
      exitCode))
      << "the child ended with " << exitCode;
  ExpectEveryGrantedApprovalAccountedFor();
  const auto listed = TPaymentRecoveryService::ListRecoveryAttempts();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].RequestAmount, 6'000);
  EXPECT_EQ(TSalesFlowService().GetTableBalance(table.TableId), 18'000);
  // While the request waits, the table is neither changed nor moved.
  EXPECT_FALSE(TSalesFlowService::TableApprovalWaits(table.TableId).isEmpty());

  TPaymentRecoveryService::SettleCardRequest(listed[0].PaymentAttemptId, false);
  EXPECT_TRUE(TPaymentRecoveryService::ListRecoveryAttempts().empty());
  EXPECT_EQ(Text(QStringLiteral("SELECT approval_status || '/' || finalization_status FROM payment_attempts")),
            QStringLiteral("declined/voided"));
  EXPECT_EQ(Text(QStringLiteral("SELECT order_status || '/' || payment_status FROM orders WHERE order_id = '%1'")
                     .arg(listed[0].OrderId)),
            QStringLiteral("CANCELLED/pending"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM table_order_settlements")), 0);
  EXPECT_EQ(TSalesFlowService().GetTableBalance(table.TableId), 18'000);
  EXPECT_TRUE(TSalesFlowService::TableApprovalWaits(table.TableId).isEmpty());
  EXPECT_TRUE(agent_->VoidsPerApproval().isEmpty());
}

// The VAT a card's approval stated is the VAT its void states, on each road: the
// popup closed with a part of a table that pays a tax-free item (the cart's
// share of VAT would not be 0), the recovery badge, and a refund from the sales
// history.
TEST_F(CardTerminalCrashTest, EveryVoidStatesTheVatItsApprovalStated) {
  TStoreContextService::SeedMenu(QStringLiteral("m-water"), QStringLiteral("c-coffee"), QStringLiteral("WTR"),
                                 QStringLiteral("생수"), 2000, 30, false, TAppClock::NowIsoText());
  Db().ExecSql(QStringLiteral("UPDATE menus SET tax_treatment = 'exempt' WHERE menu_id = 'm-water'"));
  ScopedAgentTerminal popupTerminal(agent_->Port());
  AgentCardTerminal terminal(agent_->Port());
  const auto lastVoid = [this] { return Received("040010").back(); };
  const auto lastApproval = [this] { return Received("010010").back(); };

  // 1. The popup closed after approving a part that pays the water alone.
  TTableInfo table = AddTable(QStringLiteral("T1"));
  Screen().OnTableOrderClosed = [](QObject*) {};
  Screen().OpenEntry(SalesFlowTypes::MakeTableEntryContext(table));
  Tap(Card(QStringLiteral("아메리카노")));
  Tap(Card(QStringLiteral("아메리카노")));
  Tap(Card(QStringLiteral("생수")));  // 11,000 with VAT 818
  ASSERT_GT(Screen().SalesFlow().GetCartTotals().TaxAmount, 0);
  modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->DutchPayButton()); });
  Tap(Screen().MoreButton());
  TfraDutchPaySection* panel = Screen().DutchPaySection();
  ASSERT_EQ(Screen().Mode(), 2);
  Tap(panel->ItemsTab());
  for (int row = 0; row < panel->ItemRowCount(); ++row)
    if (panel->ItemName(row)->text() == QStringLiteral("생수")) panel->ItemCheck(row)->click();
  ASSERT_TRUE(panel->ProceedButton()->isEnabled());
  boxes_.Answer(MsgResult::Yes);
  modals_.Push<TfrmPaymentPopup>([](TfrmPaymentPopup* p) {
    Tap(p->CardButton());
    TypeDigits([p](int k) { return p->KeypadButton(k); }, QStringLiteral("1000"));
    Tap(p->ActionButton());  // 1,000 of the water's 2,000
    Tap(p->CloseButton());
  });
  Tap(panel->ProceedButton());
  ASSERT_EQ(Received("040010").size(), 1u);
  EXPECT_EQ(lastApproval().Amount, 1'000);
  EXPECT_EQ(lastApproval().Tax, 0);
  EXPECT_EQ(lastVoid().OriginalApprovalNo, agent_->Granted().back());
  EXPECT_EQ(lastVoid().Tax, lastApproval().Tax);
  EXPECT_TRUE(TPaymentRecoveryService::ListRecoveryAttempts().empty());
  screen_.reset();

  // 2. The badge's void of a counter approval recorded before a crash.
  TSalesFlowService flow;
  flow.TerminalId = TStoreContextService::CurrentTerminalId();
  flow.Cart().AddLine(QStringLiteral("m-americano"), QStringLiteral("아메리카노"), TTaxTreatment::ttTaxable, 2, {}, 4'500);
  const TVanApprovalResponse approved = terminal.ApproveCard(3'000, 272);
  const TPaymentAttemptDraft attempt = flow.BeginExternalPayment(
      TStoreContextService::CurrentStoreProfileId(), QStringLiteral("card"),
      {{QStringLiteral("card"), 3'000, approved.ApprovalNo, TAppClock::Now(), 272}});
  TPaymentRecoveryService::VoidAttempt(attempt.PaymentAttemptId, terminal.VoidFunction());
  EXPECT_EQ(lastVoid().OriginalApprovalNo, approved.ApprovalNo);
  EXPECT_EQ(lastVoid().Amount, 3'000);
  EXPECT_EQ(lastVoid().Tax, 272);

  // 3. A refund of a sale paid with two cards and cash in the popup.
  Tap(Card(QStringLiteral("아메리카노")));
  Tap(Card(QStringLiteral("아메리카노")));  // 9,000 with VAT 818
  Pay([](TfrmPaymentPopup* p) {
    Tap(p->CardButton());
    TypeDigits([p](int k) { return p->KeypadButton(k); }, QStringLiteral("3000"));
    Tap(p->ActionButton());
    TypeDigits([p](int k) { return p->KeypadButton(k); }, QStringLiteral("2000"));
    Tap(p->ActionButton());
    Tap(p->CashButton());
    Tap(p->ActionButton());
    Tap(p->CompleteConfirmButton());
  });
  const QString sold = Text(QStringLiteral("SELECT order_id FROM orders WHERE payment_status = 'paid'"));
  const auto approvals = Received("010010");
  ASSERT_GE(approvals.size(), 2u);
  EXPECT_EQ(approvals[approvals.size() - 2].Tax, 272);
  EXPECT_EQ(approvals.back().Tax, 181);
  const std::size_t voidsBefore = Received("040010").size();
  ASSERT_TRUE(TSalesHistoryService(terminal.VoidFunction()).RefundOrder(sold, QStringLiteral("r")));
  const auto voids = Received("040010");
  ASSERT_EQ(voids.size(), voidsBefore + 2);
  EXPECT_EQ(voids[voidsBefore].Amount, 3'000);
  EXPECT_EQ(voids[voidsBefore].Tax, 272);
  EXPECT_EQ(voids[voidsBefore + 1].Amount, 2'000);
  EXPECT_EQ(voids[voidsBefore + 1].Tax, 181);
  ExpectNoApprovalVoidedTwice();
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
}

// The agent reads a request whole and hangs up without an answer: the terminal
// may have carried it out, so it is never taken as a refusal. A card request
// stays on the recovery list for the owner to settle from the terminal's list;
// a refund's void stays pending and is not sent again unasked.
TEST_F(CardTerminalCrashTest, AnAnswerThatNeverCameBackIsSettledFromTheTerminalNotTakenAsARefusal) {
  ScopedAgentTerminal popupTerminal(agent_->Port());
  const AgentCardTerminal terminal(agent_->Port());
  const FakeCardAgent::Step hangUp{QByteArray()};

  // 1. A counter sale of 9,000: card 3,000 approved, then the answer to the
  // 2,000 request is lost.
  Tap(Card(QStringLiteral("아메리카노")));
  Tap(Card(QStringLiteral("아메리카노")));
  const qsizetype boxesBefore = boxes_.Requests().size();
  modals_.Push<TfrmPaymentPopup>([this, &hangUp](TfrmPaymentPopup* p) {
    Tap(p->CardButton());
    TypeDigits([p](int k) { return p->KeypadButton(k); }, QStringLiteral("3000"));
    Tap(p->ActionButton());
    agent_->Push(hangUp);
    TypeDigits([p](int k) { return p->KeypadButton(k); }, QStringLiteral("2000"));
    Tap(p->ActionButton());  // the popup closes itself
    if (p->isVisible()) {
      ADD_FAILURE() << "the lost answer was taken as a refusal: the popup stayed open";
      boxes_.Answer(MsgResult::Yes);
      Tap(p->CloseButton());
    }
  });
  Tap(Screen().PayButton());
  ASSERT_GT(boxes_.Requests().size(), boxesBefore);
  EXPECT_TRUE(boxes_.Requests().back().Text.startsWith(PaymentRecoveryTexts::RequestInDoubt()))
      << boxes_.Requests().back().Text.toStdString();
  EXPECT_EQ(Received("010010").size(), 2u);
  EXPECT_TRUE(Received("040010").empty());  // nothing given back behind the owner's back

  auto listed = TPaymentRecoveryService::ListRecoveryAttempts();
  ASSERT_EQ(listed.size(), 1u);
  const QString attemptId = listed[0].PaymentAttemptId;
  EXPECT_TRUE(listed[0].RequestInDoubt);
  EXPECT_EQ(listed[0].RequestAmount, 2'000);
  EXPECT_EQ(listed[0].ApprovedAmount, 3'000);
  const QString order = QStringLiteral("SELECT order_status || '/' || payment_status FROM orders WHERE order_id = '%1'")
                            .arg(listed[0].OrderId);
  EXPECT_EQ(Text(order), QStringLiteral("PENDING/pending"));

  // The next tap of Pay asks for the terminal's list first and sends nothing.
  const qsizetype requestsBefore = agent_->Requests().size();
  Tap(Screen().PayButton());
  EXPECT_EQ(agent_->Requests().size(), requestsBefore);
  EXPECT_TRUE(boxes_.Requests().back().Text.contains(QStringLiteral("복구 필요")))
      << boxes_.Requests().back().Text.toStdString();

  // The terminal's list holds no 2,000 approval: recorded so; the 3,000 one is
  // then voided once.
  TPaymentRecoveryService::SettleCardRequest(attemptId, false);
  listed = TPaymentRecoveryService::ListRecoveryAttempts();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_FALSE(listed[0].RequestInDoubt);
  TPaymentRecoveryService::VoidAttempt(attemptId, terminal.VoidFunction());
  EXPECT_EQ(Text(order), QStringLiteral("CANCELLED/pending"));
  EXPECT_TRUE(TPaymentRecoveryService::ListRecoveryAttempts().empty());
  ASSERT_EQ(Received("040010").size(), 1u);
  EXPECT_EQ(Received("040010")[0].OriginalApprovalNo, agent_->Granted()[0]);
  screen_.reset();

  // 2. A card sale refunded from the sales history; the void's answer is lost.
  Tap(Card(QStringLiteral("아메리카노")));
  Pay(PayCard);
  const QString sold = Text(QStringLiteral("SELECT order_id FROM orders WHERE payment_status = 'paid'"));
  ASSERT_NE(sold, QStringLiteral("<none>"));
  agent_->Push(hangUp);
  EXPECT_THROW(TSalesHistoryService(terminal.VoidFunction()).RefundOrder(sold, QStringLiteral("r")), AppError);
  const auto voids = TPaymentRecoveryService::ListPendingVoids();
  ASSERT_EQ(voids.size(), 1u);
  EXPECT_EQ(voids[0].OrderId, sold);
  // A retry of the refund does not send the void again.
  const qsizetype voidsSent = Received("040010").size();
  EXPECT_THROW(TSalesHistoryService(terminal.VoidFunction()).RefundOrder(sold, QStringLiteral("r")), AppError);
  EXPECT_EQ(Received("040010").size(), static_cast<std::size_t>(voidsSent));
  // The terminal's list shows it voided: the refund is finished.
  TPaymentRecoveryService::SettlePendingVoid(voids[0].RefundTransactionId, sold, true);
  EXPECT_TRUE(TPaymentRecoveryService::ListPendingVoids().empty());
  EXPECT_EQ(Text(QStringLiteral("SELECT payment_status FROM orders WHERE order_id = '%1'").arg(sold)),
            QStringLiteral("refunded"));
  ExpectNoApprovalVoidedTwice();
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
}
