#include "../popups/card_script.h"
#include "sales_screen_fixture.h"

#include "domain/cart_service.h"
#include "domain/payment_recovery_service.h"
#include "domain/sales_flow_service.h"
#include "ui/popups/sales_more_options_dialog.h"

// The request was recorded, but its approval cannot be: the approval is taken
// back at once, the request closed with the order that held it, and the
// approval stays on record in the log.
TEST_F(SalesScreenTest, ACardApprovalThatCannotBeRecordedIsReportedVoidedAndLogged) {
  Db().ExecSql(QStringLiteral("CREATE TEMP TRIGGER refuse_approval BEFORE UPDATE ON payment_attempts WHEN "
                              "NEW.approval_status = 'approved' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  ScopedCardScript card;
  Tap(Card(QStringLiteral("아메리카노")));
  const QString firstOrder = Screen().SalesFlow().OrderId;
  QString approvalNo;
  Pay(
      [&approvalNo](TfrmPaymentPopup* p) {
        Tap(p->CardButton());
        Tap(p->ActionButton());
        ASSERT_EQ(p->Model().Tenders().size(), 1u);
        approvalNo = p->Model().Tenders()[0].ApprovalNo;
        Tap(p->CompleteConfirmButton());
      },
      false);
  Db().ExecSql(QStringLiteral("DROP TRIGGER refuse_approval"));
  EXPECT_EQ(ModalRunner::Pending(), 0);
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_TRUE(boxes_.Requests()[0].Text.startsWith(
      QStringLiteral("카드 승인 후 로컬 주문 저장을 시작하지 못했습니다.\r\n같은 결제를 바로 다시 시도하지 말고 승인 "
                     "내역을 먼저 확인해 주세요.\r\n\r\n")));
  EXPECT_TRUE(boxes_.Requests()[0].Text.contains(QStringLiteral("disk I/O error")));
  EXPECT_EQ(approvalNo, QStringLiteral("A0001"));
  ASSERT_EQ(card.script.Voids().size(), 1u);
  EXPECT_EQ(card.script.Voids()[0].ApprovalNo, approvalNo);
  // The cart waits as a new order; nothing was sold or is left to recover.
  EXPECT_EQ(Screen().SalesFlow().Cart().Lines().size(), 1u);
  EXPECT_NE(Screen().SalesFlow().OrderId, firstOrder);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE order_status <> 'CANCELLED'")), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE approval_status = 'declined'")), 1);
  EXPECT_TRUE(TPaymentRecoveryService::ListRecoveryAttempts().empty());
  EXPECT_FALSE(Screen().PaymentInProgress());
  const QString log = PopupTest::LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("card approved but not recorded: tender method=card amount=4500 approvalNo=") +
                           approvalNo));
}

// A card pre-payment at a table: when its approval could not be recorded it is
// voided; when the approval was recorded it stays for recovery and is not voided.
TEST_F(SalesScreenTest, ATablePrePaymentByCardIsVoidedOnlyWhenItsApprovalWasNotRecorded) {
  Screen().OnTableOrderClosed = [](QObject*) {};
  OpenTableWithSentOrder(QStringLiteral("T1"));
  ScopedCardScript card;

  const auto prePayByCard = [this] {
    modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->PrePaymentButton()); });
    modals_.Push<TfrmPaymentPopup>([](TfrmPaymentPopup* p) {
      Tap(p->CardButton());
      Tap(p->KeypadButton(4));  // 5,000
      for (int i = 0; i < 3; ++i) Tap(p->KeypadButton(10));
      Tap(p->ActionButton());
      Tap(p->CompleteConfirmButton());
    });
    Tap(Screen().MoreButton());
  };

  Db().ExecSql(QStringLiteral("CREATE TEMP TRIGGER no_approval BEFORE UPDATE ON payment_attempts WHEN "
                              "NEW.approval_status = 'approved' BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  prePayByCard();
  Db().ExecSql(QStringLiteral("DROP TRIGGER no_approval"));
  ASSERT_EQ(card.script.Voids().size(), 1u);
  EXPECT_EQ(card.script.Voids()[0].Amount, 5000);
  EXPECT_EQ(card.script.Voids()[0].ApprovalNo, QStringLiteral("A0001"));
  EXPECT_TRUE(boxes_.Requests().back().Text.startsWith(QStringLiteral("카드 승인 후 로컬 주문 저장을 시작하지 못했습니다.")));
  EXPECT_FALSE(Screen().PaymentInProgress());

  Db().ExecSql(QStringLiteral("CREATE TEMP TRIGGER no_payment BEFORE INSERT ON order_payments "
                              "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  prePayByCard();
  Db().ExecSql(QStringLiteral("DROP TRIGGER no_payment"));
  EXPECT_EQ(card.script.Voids().size(), 1u);  // the second approval waits for recovery
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE recovery_status = 'required'")), 1);
  EXPECT_TRUE(boxes_.Requests().back().Text.startsWith(QStringLiteral("카드 승인은 완료되었지만")));
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
}
