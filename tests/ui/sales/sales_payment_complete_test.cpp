// A payment the popup calls complete is a stored sale: it is on disk before the
// completion panel shows, and no way of closing the popup takes it back.
#include "../popups/card_script.h"
#include "sales_screen_fixture.h"

#include "domain/cart_service.h"
#include "domain/payment_attempt_repository.h"
#include "domain/sales_flow_service.h"
#include "support/killed_child.h"

#include <QLabel>
#include <QTest>

#include <unistd.h>

namespace {

// Picks the keypad index for each digit: '1' to '9' map to keys 0 to 8 and '0' maps to key 10, so
// "10000" taps 0, 10, 10, 10, 10.
void TypeDigits(TfrmPaymentPopup* p, const QString& digits) {
  for (const QChar c : digits) Tap(p->KeypadButton(c == QLatin1Char('0') ? 10 : c.unicode() - '1'));
}

QString Text(const QString& sql) {
  Statement q = Db().NewQuery(sql);
  return q.Step() ? q.Text(0) : QStringLiteral("<none>");
}

}  // namespace

TEST_F(SalesScreenTest, ASaleTheCompletionPanelShowsIsStoredAndClosingThePopupKeepsIt) {
  ScopedCardScript card;
  // Each case pays 9,000 by cash or by card, then leaves the popup one of three ways: the X
  // button, Escape, or (card cases only) the confirm button.
  const struct {
    const char* name;
    bool byCard;
    std::function<void(TfrmPaymentPopup*)> close;
  } cases[] = {
      {"cash, X", false, [](TfrmPaymentPopup* p) { Tap(p->CloseButton()); }},
      {"cash, Esc", false, [](TfrmPaymentPopup* p) { QTest::keyClick(p, Qt::Key_Escape); }},
      {"card, X", true, [](TfrmPaymentPopup* p) { Tap(p->CloseButton()); }},
      {"card, Esc", true, [](TfrmPaymentPopup* p) { QTest::keyClick(p, Qt::Key_Escape); }},
      {"card, confirm", true, [](TfrmPaymentPopup* p) { Tap(p->CompleteConfirmButton()); }},
  };
  int sales = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tap(Card(QStringLiteral("아메리카노")));
    Tap(Card(QStringLiteral("아메리카노")));  // 9,000
    // Stays -1 unless the handler reached the panel; if it did, it holds the paid-order count read
    // while the panel showed.
    std::int64_t paidAtPanel = -1;
    Pay([&](TfrmPaymentPopup* p) {
      if (c.byCard)
        Tap(p->CardButton());
      else
        TypeDigits(p, QStringLiteral("10000"));
      Tap(p->ActionButton());
      ASSERT_TRUE(p->CompleteConfirmButton()->isEnabled());  // "결제 완료" shows
      paidAtPanel = Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE payment_status = 'paid'"));
      if (!c.byCard) {
        // 10,000 tendered for 9,000 leaves 1,000 change.
        EXPECT_EQ(p->CompleteValue(3)->text(), QStringLiteral("1,000"));  // change handed over
      }
      c.close(p);
    });
    ++sales;
    // The count read at the panel already equals the running total, so the sale was stored before
    // the popup closed.
    EXPECT_EQ(paidAtPanel, sales);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE payment_status = 'paid' AND "
                                   "order_status = 'CONFIRMED'")),
              sales);
    // A card row carries the script's latest approval number after A, padded to four digits; the
    // three card cases give A0001, A0002 and A0003.
    EXPECT_EQ(Text(QStringLiteral("SELECT group_concat(payment_method || ' ' || amount || ' ' || "
                                  "IFNULL(approval_no, '-')) FROM order_payments WHERE order_id = "
                                  "(SELECT order_id FROM orders ORDER BY rowid DESC LIMIT 1)")),
              c.byCard ? QStringLiteral("card 9000 A%1").arg(card.script.approvals, 4, 10, QLatin1Char('0'))
                       : QStringLiteral("cash 9000 -"));
    EXPECT_TRUE(Screen().SalesFlow().Cart().Lines().empty());
    EXPECT_FALSE(Screen().PaymentInProgress());
    EXPECT_EQ(ModalRunner::Unexpected(), 0);
  }
  EXPECT_TRUE(card.script.Voids().empty());
  EXPECT_TRUE(TPaymentAttemptRepository().ListRecoveryAttempts().empty());
  // Only the missing receipt printer was reported; nothing asked to take the payment back.
  for (const TMessageRequest& r : boxes_.Requests())
    EXPECT_TRUE(r.Text.startsWith(QStringLiteral("결제는 완료되었으나 영수증 출력에 실패했습니다."))) << r.Text.toStdString();
}

// The program killed while the completion panel shows: after the restart the
// order is paid with its payments, and no approval waits for recovery.
TEST_F(SalesScreenTest, AKillWhileTheCompletionPanelShowsLeavesThePaidOrder) {
  for (const bool byCard : {false, true}) {
    SCOPED_TRACE(byCard ? "card" : "cash");
    // Every round starts with empty sales tables, so the group_concat checks below see only this
    // round's rows.
    Db().ExecSql(QStringLiteral("DELETE FROM order_payments; DELETE FROM payment_attempts; DELETE FROM order_tax_lines; "
                                "DELETE FROM order_item_options; DELETE FROM order_items; DELETE FROM orders"));
    int exitCode = -1;
    // killHere marks where the run is cut off at the completion panel; reached is false if it
    // ended any other way, and exitCode then tells how.
    const bool reached = KillChildAt(
        [&](const std::function<void()>& killHere) {
          ScopedCardScript card;
          Tap(Card(QStringLiteral("아메리카노")));
          Tap(Card(QStringLiteral("아메리카노")));
          modals_.Push<TfrmPaymentPopup>([&](TfrmPaymentPopup* p) {
            if (byCard)
              Tap(p->CardButton());
            else
              TypeDigits(p, QStringLiteral("10000"));
            Tap(p->ActionButton());
            // Exit code 5 marks a run that never reached the panel.
            if (!p->CompleteConfirmButton()->isEnabled()) _exit(5);
            killHere();  // the completion panel shows
          });
          Tap(Screen().PayButton());
        },
        exitCode);
    ASSERT_TRUE(reached) << "the child ended with " << exitCode;

    // The database must come through the kill intact.
    EXPECT_EQ(Text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(Text(QStringLiteral("SELECT group_concat(order_status || '/' || payment_status || ' ' || total_amount) "
                                  "FROM orders")),
              QStringLiteral("CONFIRMED/paid 9000"));
    EXPECT_EQ(Text(QStringLiteral("SELECT group_concat(payment_method || ' ' || amount || ' ' || "
                                  "IFNULL(approval_no, '-')) FROM order_payments")),
              byCard ? QStringLiteral("card 9000 A0001") : QStringLiteral("cash 9000 -"));
    // The single attempt is both approved and finalized, which is why nothing is listed for
    // recovery.
    EXPECT_EQ(Text(QStringLiteral("SELECT group_concat(approval_status || '/' || finalization_status) FROM "
                                  "payment_attempts")),
              QStringLiteral("approved/finalized"));
    EXPECT_TRUE(TPaymentAttemptRepository().ListRecoveryAttempts().empty());
  }
}
