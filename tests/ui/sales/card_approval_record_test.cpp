// Each card approval taken in the payment popup is committed before the popup
// goes on. The program killed after the card part of a mixed payment, before
// the cashier typed the cash for the rest: after the restart the approval is on
// the recovery list with its amount, and completing the sale (the rest was
// paid) or voiding it settles it; nothing is charged or voided twice.
#include "../popups/card_script.h"
#include "sales_screen_fixture.h"

#include "core/app_error.h"
#include "data/table_layout_repository.h"
#include "domain/cart_service.h"
#include "domain/payment_recovery_service.h"
#include "domain/sales_flow_service.h"
#include "support/killed_child.h"
#include "ui/popups/sales_more_options_dialog.h"

#include <unistd.h>

namespace {

QString Text(const QString& sql) {
  Statement q = Db().NewQuery(sql);
  return q.Step() ? (q.IsNull(0) ? QStringLiteral("<null>") : q.Text(0)) : QStringLiteral("<none>");
}

void TypeDigits(const std::function<TAppTileButton*(int)>& key, const QString& digits) {
  for (const QChar c : digits) Tap(key(c == QLatin1Char('0') ? 10 : c.unicode() - '1'));
}

struct MixedCase {
  const char* name;
  bool tablePart;            // a dutch pay share of a table, else a counter sale
  std::int64_t due;          // what the popup collects
  std::int64_t byCard;       // the card part, approved before the kill
};

class CardApprovalRecordTest : public SalesScreenTest {
 protected:
  void SetUp() override {
    SalesScreenTest::SetUp();
    table_ = AddTable(QStringLiteral("T1"));
  }

  // In a child: the payment up to its card part, then the kill.
  void PayCardPartThenDie(const MixedCase& c, const std::function<void()>& killHere) {
    ScopedCardScript card;
    const auto inPopup = [&](TfrmPaymentPopup* p) {
      Tap(p->CardButton());
      TypeDigits([p](int k) { return p->KeypadButton(k); }, QString::number(c.byCard));
      Tap(p->ActionButton());
      // Approved, and committed before the popup went on.
      if (p->Model().Tenders().size() != 1 ||
          Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE "
                                              "approval_status = 'approved' AND approval_no = 'A0001'")) != 1)
        _exit(5);
      killHere();  // the cashier is about to type the cash
    };
    if (!c.tablePart) {
      Tap(Card(QStringLiteral("아메리카노")));
      Tap(Card(QStringLiteral("아메리카노")));  // 9,000
      modals_.Push<TfrmPaymentPopup>(inPopup);
      Tap(Screen().PayButton());
      return;
    }
    Screen().OnTableOrderClosed = [](QObject*) {};
    Screen().OpenEntry(SalesFlowTypes::MakeTableEntryContext(table_));
    for (int i = 0; i < 4; ++i) Tap(Card(QStringLiteral("아메리카노")));  // 18,000
    modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->DutchPayButton()); });
    Tap(Screen().MoreButton());
    TfraDutchPaySection* panel = Screen().DutchPaySection();
    TypeDigits([panel](int k) { return panel->KeypadButton(k); }, QString::number(c.due));
    modals_.Push<TfrmPaymentPopup>(inPopup);
    Tap(panel->ProceedButton());
  }

  // The recovery road's voids, as the terminal would see them.
  TCardVoidFunction Terminal() {
    return [this](const QString&, const TOrderPaymentEntry& tender, const QString&) {
      voids_.push_back(tender);
      return SalesFlowTypes::MakeVanApprovalResponse(SalesFlowTypes::MakeVanSuccess(), TVanTransactionKind::CreditVoid);
    };
  }

  std::int64_t TableBalance() { return TSalesFlowService().GetTableBalance(table_.TableId); }

  TTableInfo table_;
  std::vector<TOrderPaymentEntry> voids_;
};

}  // namespace

TEST_F(CardApprovalRecordTest, AKillAfterTheCardPartOfAMixedPaymentLeavesTheApprovalToCompleteOrVoid) {
  const MixedCase cases[] = {{"counter", false, 9'000, 4'000}, {"table part", true, 6'000, 2'500}};
  for (const MixedCase& c : cases) {
    for (const bool complete : {true, false}) {
      SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(c.name), complete ? "completed" : "voided").toStdString());
      ClearSales();
      voids_.clear();
      int exitCode = -1;
      ASSERT_TRUE(KillChildAt([&](const std::function<void()>& killHere) { PayCardPartThenDie(c, killHere); },
                              exitCode))
          << "the child ended with " << exitCode;
      EXPECT_EQ(Text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
      const std::int64_t balanceBefore = c.tablePart ? TableBalance() : 0;

      // After the restart: the approval is listed with what it charged and what it pays for.
      const auto listed = TPaymentRecoveryService::ListRecoveryAttempts();
      ASSERT_EQ(listed.size(), 1u);
      const TRecoveryAttemptSummary attempt = listed[0];
      EXPECT_EQ(attempt.Amount, c.due);
      EXPECT_EQ(attempt.ApprovedAmount, c.byCard);
      EXPECT_EQ(attempt.ApprovalNo, QStringLiteral("A0001"));
      EXPECT_EQ(TPaymentRecoveryService::CountOpenItems(listed, TPaymentRecoveryService::ListPendingVoids()), 1);
      const QString order = QStringLiteral("SELECT order_status || '/' || payment_status FROM orders WHERE order_id = '%1'")
                                .arg(attempt.OrderId);
      EXPECT_EQ(Text(order), QStringLiteral("PENDING/pending"));
      if (c.tablePart) {
        EXPECT_THROW(TSalesFlowService().EnsureTablePaymentsSettled(table_.TableId), AppError);
      }

      if (complete) {
        TPaymentRecoveryService::CompleteAttempt(attempt.PaymentAttemptId);
        EXPECT_EQ(Text(order), c.tablePart ? QStringLiteral("completed/paid") : QStringLiteral("CONFIRMED/paid"));
        EXPECT_EQ(Text(QStringLiteral("SELECT group_concat(payment_method || ' ' || amount || ' ' || "
                                      "IFNULL(approval_no, '-'), ', ') FROM order_payments WHERE order_id = '%1'")
                           .arg(attempt.OrderId)),
                  QStringLiteral("card %1 A0001, cash %2 -").arg(c.byCard).arg(c.due - c.byCard));
        // Stored: the approval is refunded from the sales history, not voided here.
        EXPECT_THROW(TPaymentRecoveryService::VoidAttempt(attempt.PaymentAttemptId, Terminal()), AppError);
        EXPECT_TRUE(voids_.empty());
        if (c.tablePart) {
          EXPECT_EQ(TableBalance(), balanceBefore - c.due);
          EXPECT_EQ(Text(QStringLiteral("SELECT settlement_kind FROM table_order_settlements WHERE order_id = '%1'")
                             .arg(attempt.OrderId)),
                    QStringLiteral("amount_split"));
        }
      } else {
        TPaymentRecoveryService::VoidAttempt(attempt.PaymentAttemptId, Terminal());
        ASSERT_EQ(voids_.size(), 1u);
        EXPECT_EQ(voids_[0].ApprovalNo, QStringLiteral("A0001"));
        EXPECT_EQ(voids_[0].Amount, c.byCard);
        EXPECT_EQ(Text(order), QStringLiteral("CANCELLED/pending"));
        // Voided once: neither a second void nor a completion follows.
        TPaymentRecoveryService::VoidAttempt(attempt.PaymentAttemptId, Terminal());
        EXPECT_THROW(TPaymentRecoveryService::CompleteAttempt(attempt.PaymentAttemptId), AppError);
        EXPECT_EQ(voids_.size(), 1u);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM order_payments")), 0);
        if (c.tablePart) {
          EXPECT_EQ(TableBalance(), balanceBefore);
          EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM table_order_settlements")), 0);
        }
      }
      EXPECT_TRUE(TPaymentRecoveryService::ListRecoveryAttempts().empty());
      if (c.tablePart) {
        EXPECT_NO_THROW(TSalesFlowService().EnsureTablePaymentsSettled(table_.TableId));
      }
    }
  }
}

// A payment taken whole in the popup takes over the attempt its first card
// approval wrote: one attempt per payment, finalised once.
TEST_F(CardApprovalRecordTest, TheStoredSaleTakesOverTheAttemptOfItsFirstApproval) {
  ScopedCardScript card;
  Tap(Card(QStringLiteral("아메리카노")));
  Tap(Card(QStringLiteral("아메리카노")));  // 9,000
  QString recordedAfterSecondCard;
  Pay([&](TfrmPaymentPopup* p) {
    Tap(p->CardButton());
    TypeDigits([p](int k) { return p->KeypadButton(k); }, QStringLiteral("3000"));
    Tap(p->ActionButton());
    TypeDigits([p](int k) { return p->KeypadButton(k); }, QStringLiteral("2000"));
    Tap(p->ActionButton());
    recordedAfterSecondCard = Text(QStringLiteral(
        "SELECT COUNT(*) || ' ' || approval_status || '/' || finalization_status || ' ' || approval_no FROM "
        "payment_attempts"));
    Tap(p->CashButton());
    Tap(p->ActionButton());  // 4,000 in cash
    Tap(p->CompleteConfirmButton());
  });
  EXPECT_EQ(recordedAfterSecondCard, QStringLiteral("1 approved/pending A0001"));
  EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) || ' ' || payment_method || ' ' || amount || ' ' || "
                                "approval_status || '/' || finalization_status FROM payment_attempts")),
            QStringLiteral("1 mixed 9000 approved/finalized"));
  EXPECT_EQ(Text(QStringLiteral("SELECT group_concat(payment_method || ' ' || amount || ' ' || IFNULL(approval_no, '-'), "
                                "', ') FROM order_payments")),
            QStringLiteral("card 3000 A0001, card 2000 A0002, cash 4000 -"));
  EXPECT_EQ(card.script.ApproveCount(), 2);
  EXPECT_TRUE(card.script.Voids().empty());
  EXPECT_TRUE(TPaymentRecoveryService::ListRecoveryAttempts().empty());
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
}

// The second approval cannot be recorded: it is voided as it is, the first
// through its record, and the popup closes with nothing left charged.
TEST_F(CardApprovalRecordTest, AnApprovalThatCannotBeRecordedIsVoidedWithTheOnesBeforeIt) {
  ScopedCardScript card;
  Tap(Card(QStringLiteral("아메리카노")));
  Tap(Card(QStringLiteral("아메리카노")));  // 9,000
  const QString firstOrder = Screen().SalesFlow().OrderId;
  Pay(
      [](TfrmPaymentPopup* p) {
        Tap(p->CardButton());
        TypeDigits([p](int k) { return p->KeypadButton(k); }, QStringLiteral("3000"));
        Tap(p->ActionButton());
        Db().ExecSql(QStringLiteral(
            "CREATE TEMP TRIGGER no_second BEFORE UPDATE ON payment_attempts WHEN NEW.payment_meta_json LIKE "
            "'%A0002%' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
        TypeDigits([p](int k) { return p->KeypadButton(k); }, QStringLiteral("2000"));
        Tap(p->ActionButton());
      },
      false);
  Db().ExecSql(QStringLiteral("DROP TRIGGER no_second"));
  ASSERT_FALSE(boxes_.Requests().empty());
  EXPECT_TRUE(boxes_.Requests()[0].Text.startsWith(QStringLiteral("카드 승인 후 로컬 주문 저장을 시작하지 못했습니다.")));
  const auto voids = card.script.Voids();
  ASSERT_EQ(voids.size(), 2u);
  EXPECT_EQ(voids[0].ApprovalNo, QStringLiteral("A0002"));
  EXPECT_EQ(voids[0].Amount, 2000);
  EXPECT_EQ(voids[1].ApprovalNo, QStringLiteral("A0001"));
  EXPECT_EQ(voids[1].Amount, 3000);
  EXPECT_EQ(Text(QStringLiteral("SELECT order_status FROM orders WHERE order_id = '%1'").arg(firstOrder)),
            QStringLiteral("CANCELLED"));
  EXPECT_TRUE(TPaymentRecoveryService::ListRecoveryAttempts().empty());
  EXPECT_NE(Screen().SalesFlow().OrderId, firstOrder);
  EXPECT_EQ(Screen().SalesFlow().Cart().Lines().size(), 1u);
  EXPECT_FALSE(Screen().PaymentInProgress());
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
}

namespace {

// A terminal that approves and is then cut off from the program: the program is
// killed while the approval's answer is on its way back.
class KilledWhileApproving : public IPaymentCardService {
 public:
  KilledWhileApproving(std::function<void()> killHere, int& approved) : kill_(std::move(killHere)), approved_(approved) {}
  QString GetProviderId() override { return QStringLiteral("daou_vc"); }
  TVanApprovalResponse ApproveCard(std::int64_t, std::int64_t) override {
    ++approved_;  // the customer's card is charged at the terminal
    kill_();
    return {};
  }
  TVanApprovalResponse VoidCard(const TVanApprovalRequest&) override { return {}; }

 private:
  std::function<void()> kill_;
  int& approved_;
};

}  // namespace

// The program killed at the step that talks to the card terminal, the approval
// itself: the terminal charged the card, and the request recorded before it was
// sent is on the list after the restart, with its amount, for the owner to check
// on the terminal's own list.
TEST_F(CardApprovalRecordTest, AKillWhileTheTerminalApprovesLeavesTheRequestListed) {
  int exitCode = -1;
  ASSERT_TRUE(KillChildAt(
      [&](const std::function<void()>& killHere) {
        int approved = 0;
        PaymentPopupCard::SetFactoryForTesting(
            [&] { return std::make_unique<KilledWhileApproving>(killHere, approved); });
        Tap(Card(QStringLiteral("아메리카노")));
        modals_.Push<TfrmPaymentPopup>([&](TfrmPaymentPopup* p) {
          Tap(p->CardButton());
          Tap(p->ActionButton());
        });
        Tap(Screen().PayButton());
      },
      exitCode))
      << "the child ended with " << exitCode;
  PaymentPopupCard::SetFactoryForTesting({});
  const auto listed = TPaymentRecoveryService::ListRecoveryAttempts();
  EXPECT_EQ(TPaymentRecoveryService::CountOpenItems(listed, TPaymentRecoveryService::ListPendingVoids()), 1)
      << "a card charged at the terminal is on no list after the restart";
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0].RequestInDoubt);
  EXPECT_EQ(listed[0].RequestAmount, 4'500);
  EXPECT_EQ(Text(QStringLiteral("SELECT order_status FROM orders WHERE order_id = '%1'").arg(listed[0].OrderId)),
            QStringLiteral("PENDING"));
}
