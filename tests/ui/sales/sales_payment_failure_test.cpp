#include "../popups/card_script.h"
#include "sales_screen_fixture.h"

#include "domain/cart_service.h"
#include "domain/sales_flow_service.h"

// A card approved at the terminal whose order cannot be written on this machine.
TEST_F(SalesScreenTest, ACardApprovalThatCannotBeRecordedIsReportedAndLogged) {
  Db().ExecSql(QStringLiteral(
      "CREATE TRIGGER refuse_attempts BEFORE INSERT ON payment_attempts BEGIN SELECT RAISE(ABORT, 'disk I/O error'); "
      "END"));
  ScopedCardScript card;
  Tap(Card(QStringLiteral("아메리카노")));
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
  EXPECT_EQ(ModalRunner::Pending(), 0);
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_TRUE(boxes_.Requests()[0].Text.startsWith(
      QStringLiteral("카드 승인 후 로컬 주문 저장을 시작하지 못했습니다.\r\n같은 결제를 바로 다시 시도하지 말고 승인 "
                     "내역을 먼저 확인해 주세요.\r\n\r\n")));
  EXPECT_TRUE(boxes_.Requests()[0].Text.contains(QStringLiteral("disk I/O error")));
  // The cart waits; nothing was stored, and the approval is on record in the log.
  EXPECT_EQ(Screen().SalesFlow().Cart().Lines().size(), 1u);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders")), 0);
  EXPECT_FALSE(Screen().PaymentInProgress());
  EXPECT_EQ(approvalNo, QStringLiteral("A0001"));
  const QString log = PopupTest::LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("card approved but not recorded: tender method=card amount=4500 approvalNo=") +
                           approvalNo));
}
