/*
 * Drives the sales screen end to end through its fixture: taps on product cards fill the cart, a
 * payment popup is handled by a function passed to Pay or pushed onto modals_, and each outcome is
 * checked in the database with SQL counts, in the jobs each FakeTcpPrinter received and in the
 * message boxes recorded by boxes_. Handlers are pushed onto modals_ before the tap that opens
 * their dialog, in the order the dialogs appear, and ModalRunner::Unexpected must stay zero.
 * Printers exist only once SavePrinter stores them, so a test that saves none sees the receipt
 * printer reported missing. Card approvals come from a ScopedCardScript, which records voids and
 * approval counts.
 */
#include "../popups/card_script.h"
#include "sales_screen_fixture.h"

#include "domain/payment_attempt_repository.h"
#include "../popups/popup_test_util.h"
#include "core/app_clock.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "data/table_layout_repository.h"
#include "ui/popups/sales_more_options_dialog.h"
#include "domain/cart_service.h"
#include "domain/sales_flow_service.h"
#include "domain/printer_route_rule_repository.h"
#include "core/cp949_codec.h"
#include "printing/printer_profile_repository.h"
#include "support/fake_tcp_printer.h"
#include "support/message_box_script.h"
#include "support/temp_env.h"
#include "ui/kit/app_product_card.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/kit/app_tile_button.h"
#include "ui/popups/discount_edit_dialog.h"
#include "ui/popups/payment_popup.h"
#include "ui/popups/receipt_preview.h"
#include "ui/sales/menu_option_selector.h"
#include "ui/sales/sales_main.h"
#include "ui/settings/settings_receipt_section.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

TEST_F(SalesScreenTest, CounterSalesAreStoredPrintedPreviewedAndANewOrderStarts) {
  // Each case pairs a popup handler with the payment_method the order must store and the number of
  // order_payments rows it leaves; the mixed case splits the 9,000 over two rows whose sum is
  // still 9,000.
  struct Case {
    void (*pay)(TfrmPaymentPopup*);
    QString method;
    int payments;
  };
  const Case cases[] = {{PayCash, QStringLiteral("cash"), 1},
                        {PayCard, QStringLiteral("card"), 1},
                        {PayMixed, QStringLiteral("mixed"), 2}};
  // Both printers live for the whole loop, so their jobs accumulate from one sale to the next
  // instead of starting again at zero.
  FakeTcpPrinter receipt;
  FakeTcpPrinter kitchen;
  SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), receipt.Port());
  SavePrinter(QStringLiteral("k1"), QStringLiteral("kitchen"), kitchen.Port());
  // sale counts the sales so far and is the job total each printer must have reached after the
  // current one.
  int sale = 0;
  for (const Case& c : cases) {
    ++sale;
    Tap(Card(QStringLiteral("아메리카노")));
    Tap(Card(QStringLiteral("아메리카노")));  // merged into one line of 2
    ASSERT_EQ(Screen().SalesFlow().Cart().Lines().size(), 1u);
    EXPECT_EQ(Screen().TotalValue()->text(), QStringLiteral("9,000"));
    EXPECT_EQ(Screen().SubtotalLabel()->text(), QStringLiteral("주문 금액 (총 2개)"));
    // Captured before paying because a completed sale moves the screen to a fresh order id, which
    // is checked further down.
    const QString orderId = Screen().SalesFlow().OrderId;
    Pay(c.pay);
    // Both modal counters must be zero, so every handler queued for this sale was used and no
    // unqueued dialog appeared.
    EXPECT_EQ(ModalRunner::Unexpected(), 0);
    EXPECT_EQ(ModalRunner::Pending(), 0);
    // The order id and method are inlined with arg, and the row must be paid by the case's method
    // for the full 9,000.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE order_id = '%1' AND payment_status = 'paid' "
                                   "AND payment_method = '%2' AND total_amount = 9000")
                        .arg(orderId, c.method)),
              1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM order_payments WHERE order_id = '%1'").arg(orderId)),
              c.payments);
    EXPECT_EQ(Count(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM order_payments WHERE order_id = '%1'")
                        .arg(orderId)),
              9000);
    // WaitForJobs(sale) waits for that many jobs in total on a printer that served every earlier
    // sale; for example, sale 2 expects two jobs, one from the cash case and one from the card
    // case.
    EXPECT_EQ(receipt.WaitForJobs(sale).size(), static_cast<std::size_t>(sale));
    EXPECT_EQ(kitchen.WaitForJobs(sale).size(), static_cast<std::size_t>(sale));
    // The preview text must hold the menu name, which ties the receipt preview to the item just
    // sold.
    EXPECT_TRUE(previewText_.contains(QStringLiteral("아메리카노")));
    EXPECT_TRUE(Screen().SalesFlow().Cart().Lines().empty());
    EXPECT_NE(Screen().SalesFlow().OrderId, orderId);
    EXPECT_FALSE(Screen().PaymentInProgress());
  }
  // With both printers working, none of the three sales raised a message box.
  EXPECT_TRUE(boxes_.Requests().empty());
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE finalization_status = 'finalized'")), 3);
}

TEST_F(SalesScreenTest, APrintingFailureIsReportedAfterThePreviewAndTheSaleStaysStored) {
  Tap(Card(QStringLiteral("아메리카노")));
  const QString orderId = Screen().SalesFlow().OrderId;
  // No printer has been saved yet, so this sale has no receipt printer; it must still be stored as
  // paid.
  Pay(PayCash);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE order_id = '%1' AND payment_status = 'paid'")
                      .arg(orderId)),
            1);
  EXPECT_EQ(messagesAtPreview_, 0);  // nothing said before the preview
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  // The text opens with the payment-completed-but-printing-failed line, then a blank line, then
  // the reason.
  EXPECT_TRUE(boxes_.Requests()[0].Text.startsWith(
      QStringLiteral("결제는 완료되었으나 영수증 출력에 실패했습니다.\r\n\r\n영수증 프린터가 설정되지 않았습니다.")));
  EXPECT_TRUE(Screen().SalesFlow().Cart().Lines().empty());
  // The message goes with a tap; the day's log keeps it.
  EXPECT_TRUE(PopupTest::LogText().contains(QStringLiteral("[SalesMain] printing failed for order %1: 영수증 프린터가 "
                                                           "설정되지 않았습니다. [설정 > 영수증]")
                                                .arg(orderId)));

  // A kitchen printer that is off adds its own paragraph.
  FakeTcpPrinter receipt;
  // The receipt printer works and the kitchen printer points at a port with no listener, so the
  // whole message is compared: header plus the kitchen paragraph only.
  SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), receipt.Port());
  SavePrinter(QStringLiteral("k1"), QStringLiteral("kitchen"), FakeTcpPrinter::UnusedPort());
  Tap(Card(QStringLiteral("아메리카노")));
  Pay(PayCash);
  ASSERT_EQ(boxes_.Requests().size(), 2u);
  EXPECT_EQ(boxes_.Requests()[1].Text,
            QStringLiteral("결제는 완료되었으나 영수증 출력에 실패했습니다.\r\n\r\n주방 주문서 출력에 실패했습니다.\r\n주방 "
                           "프린터 연결 상태를 확인해 주세요."));

  // Both printers off: one message, the receipt's reason (the connection error)
  // first, then the kitchen's paragraph.
  const int off = FakeTcpPrinter::UnusedPort();
  // r1 is saved again with the unused port, replacing its working one; the reason then names the
  // address and port that could not be reached.
  SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), off);
  Tap(Card(QStringLiteral("아메리카노")));
  Pay(PayCash);
  ASSERT_EQ(boxes_.Requests().size(), 3u);
  const QString both = boxes_.Requests()[2].Text;
  EXPECT_TRUE(both.startsWith(QStringLiteral("결제는 완료되었으나 영수증 출력에 실패했습니다.\r\n\r\nPrinter 127.0.0.1:%1 "
                                             "cannot be reached")
                                  .arg(off)))
      << both.toStdString();
  EXPECT_TRUE(both.endsWith(
      QStringLiteral("\r\n\r\n주방 주문서 출력에 실패했습니다.\r\n주방 프린터 연결 상태를 확인해 주세요.")));
  // The kitchen failure is logged once for each sale that had it: the second and the third.
  EXPECT_EQ(PopupTest::LogText().count(QStringLiteral("주방 주문서 출력에 실패했습니다. 주방 프린터 연결 상태를 확인해 주세요.")), 2);
  // All three sales stay paid despite every printing failure.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE payment_status = 'paid'")), 3);
}

// A receipt printer stored switched off: the message names the switch, and the
// fix it names (the box in the receipt printer section, then Save) works.
TEST_F(SalesScreenTest, ADisabledReceiptPrinterIsReportedWithTheFixThatTurnsItOn) {
  FakeTcpPrinter receipt;
  SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), receipt.Port());
  // The profile is switched off directly in the table, so the settings section below must read
  // that state back from storage.
  Db().ExecSql(QStringLiteral("UPDATE printer_profiles SET is_enabled = 0 WHERE printer_id = 'r1'"));
  Tap(Card(QStringLiteral("아메리카노")));
  Pay(PayCash);
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Text,
            QStringLiteral("결제는 완료되었으나 영수증 출력에 실패했습니다.\r\n\r\n영수증 프린터가 사용 안 함으로 저장되어 "
                           "있습니다.\r\n[설정 > 영수증 프린터] 메뉴에서 [프린터 사용]을 선택하고 [저장]을 눌러주세요."));
  // Zero connections: a disabled printer is not even tried.
  EXPECT_EQ(receipt.Connections(), 0);

  // A fresh settings section loads the stored profile; it must show the box unchecked, and one
  // click plus a save turns the printer on.
  TfraSettingsReceiptSection section;
  section.ReloadData();
  ASSERT_FALSE(section.EnabledCheck()->isChecked());
  section.EnabledCheck()->click();
  ASSERT_TRUE(section.SavePrinter());
  Tap(Card(QStringLiteral("아메리카노")));
  Pay(PayCash);
  EXPECT_EQ(receipt.WaitForJobs(1).size(), 1u);
  // The newest message is still the save confirmation, so the sale paid after the printer was
  // turned on raised none of its own.
  EXPECT_EQ(boxes_.Requests().back().Text, QStringLiteral("프린터 설정이 저장되었습니다."));
}

// The approval was recorded the moment it arrived: closing the popup voids it
// through that record, so it leaves the recovery list and its order is
// cancelled; the cart waits as a new order, and paying it stores one sale.
TEST_F(SalesScreenTest, ClosingThePopupAfterACardApprovalVoidsTheRecordedCardAndLeavesNothingOnTheList) {
  ScopedCardScript card;
  // Yes answers the confirmation shown when the popup is closed, before the approval is voided.
  boxes_.Answer(MsgResult::Yes);
  Tap(Card(QStringLiteral("아메리카노")));
  const QString firstOrder = Screen().SalesFlow().OrderId;
  Pay(
      [](TfrmPaymentPopup* p) {
        Tap(p->CardButton());
        Tap(p->KeypadButton(0));  // 1
        // Each tap of key 10 appends a zero: 1, then 10, 100 and 1000.
        Tap(p->KeypadButton(10));
        Tap(p->KeypadButton(10));
        Tap(p->KeypadButton(10));
        Tap(p->ActionButton());  // card 1,000 of 4,500
        Tap(p->CloseButton());
      },
      false);
  // The cashier was asked before the approval was taken back.
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_TRUE(boxes_.Requests()[0].Text.contains(QStringLiteral("카드 승인 취소: 1,000 (승인번호 A0001)")));
  // Exactly one void, for the 1,000 and the first approval number the script issued.
  ASSERT_EQ(card.script.Voids().size(), 1u);
  EXPECT_EQ(card.script.Voids()[0].Amount, 1000);
  EXPECT_EQ(card.script.Voids()[0].ApprovalNo, QStringLiteral("A0001"));
  // The first order is kept as cancelled, and the void appears both as a voided attempt and as a
  // completed refund row.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE order_id = '%1' AND order_status = 'CANCELLED'")
                      .arg(firstOrder)),
            1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE approval_status = 'voided'")), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM refund_transactions WHERE approval_no = 'A0001' AND "
                                 "refund_status = 'completed'")),
            1);
  EXPECT_TRUE(TPaymentAttemptRepository().ListRecoveryAttempts().empty());
  EXPECT_EQ(Screen().SalesFlow().Cart().Lines().size(), 1u);  // the cart waits for another try
  EXPECT_NE(Screen().SalesFlow().OrderId, firstOrder);
  EXPECT_FALSE(Screen().PaymentInProgress());

  // Paying the waiting cart in cash gives the only paid order, while the cancelled first order
  // still has its one item row.
  Pay(PayCash);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE payment_status = 'paid'")), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE order_id = '%1'").arg(firstOrder)), 1);
  // Still one void: the cash sale did not touch the card.
  EXPECT_EQ(card.script.Voids().size(), 1u);
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
}

TEST_F(SalesScreenTest, ACardRequestNeverWrittenIsNeverSentAndAnUnfinishedOneBlocksTheNextPay) {
  ScopedCardScript card;
  Tap(Card(QStringLiteral("아메리카노")));
  // The order and attempt cannot be written: the request does not go to the
  // terminal, and the popup stays for another way of paying.
  Db().ExecSql(QStringLiteral("CREATE TEMP TRIGGER no_attempt BEFORE INSERT ON payment_attempts "
                              "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  Pay(
      [this](TfrmPaymentPopup* p) {
        Tap(p->CardButton());
        Tap(p->ActionButton());
        EXPECT_TRUE(p->isVisible());
        EXPECT_TRUE(p->Model().Tenders().empty());
        ASSERT_EQ(boxes_.Requests().size(), 1u);
        EXPECT_TRUE(boxes_.Requests()[0].Text.startsWith(QStringLiteral("카드 승인 요청을 기록하지 못해")));
        EXPECT_TRUE(boxes_.Requests()[0].Text.endsWith(QStringLiteral("disk I/O error")));
        Tap(p->CloseButton());
      },
      false);
  // The terminal was never asked and no attempt row exists; the trigger is dropped so later writes
  // succeed.
  EXPECT_EQ(card.script.ApproveCount(), 0);
  EXPECT_TRUE(card.script.Voids().empty());
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts")), 0);
  Db().ExecSql(QStringLiteral("DROP TRIGGER no_attempt"));

  // Now the payment rows cannot be written: the attempt waits for recovery and
  // the money is taken, so the next Pay refuses before the terminal is asked.
  Db().ExecSql(QStringLiteral("CREATE TEMP TRIGGER no_payment BEFORE INSERT ON order_payments "
                              "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  Pay(PayCard, false);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts")), 1);
  Db().ExecSql(QStringLiteral("DROP TRIGGER no_payment"));
  // Snapshot the approval and message counts so the effect of the next tap is measured on its own.
  const int approvals = card.script.ApproveCount();
  const std::size_t messages = boxes_.Requests().size();
  // Pay is tapped with no popup handler queued: it must refuse with one message pointing to the
  // recovery badge, never reach the terminal, and open no popup.
  Tap(Screen().PayButton());
  EXPECT_EQ(card.script.ApproveCount(), approvals);
  ASSERT_EQ(boxes_.Requests().size(), messages + 1);
  EXPECT_TRUE(boxes_.Requests().back().Text.contains(QStringLiteral("\"복구 필요\" payment recovery badge")));
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
  EXPECT_FALSE(Screen().PaymentInProgress());
}

TEST_F(SalesScreenTest, OneDeviceGetsTheKitchenTicketAfterATimerAndPayWaitsForIt) {
  FakeTcpPrinter printer;
  SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), printer.Port());
  // Receipt and kitchen profiles share one port, so a single fake device receives both jobs and
  // their order can be observed.
  SavePrinter(QStringLiteral("k1"), QStringLiteral("kitchen"), printer.Port());
  Tap(Card(QStringLiteral("아메리카노")));
  // Only the popup handler is queued here; the preview handler is pushed after the receipt
  // arrives, which lets the test catch the screen while the payment is still running.
  modals_.Push<TfrmPaymentPopup>(PayCash);
  Tap(Screen().PayButton());
  // The receipt is out; the ticket waits for its timer while the window runs.
  EXPECT_EQ(printer.WaitForJobs(1, 1000).size(), 1u);
  EXPECT_TRUE(Screen().PaymentInProgress());
  Tap(Screen().PayButton());  // a second tap meanwhile does nothing
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
  // Still one order, so the second tap did not start another payment.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders")), 1);
  bool previewed = false;
  modals_.Push<TfrmReceiptPreview>([&](TfrmReceiptPreview* p) {
    previewed = true;
    p->reject();
  });
  // Allow up to five seconds for the preview to appear and be dismissed; only then are both jobs
  // and the end of the payment expected.
  ASSERT_TRUE(QTest::qWaitFor([&] { return previewed; }, 5000));
  EXPECT_EQ(printer.WaitForJobs(2).size(), 2u);
  Drain();
  EXPECT_FALSE(Screen().PaymentInProgress());
  EXPECT_TRUE(boxes_.Requests().empty());
}

TEST_F(SalesScreenTest, WhileTheKitchenTicketWaitsAPaidTableCannotBeReopenedOrEdited) {
  FakeTcpPrinter printer;
  SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), printer.Port());
  SavePrinter(QStringLiteral("k1"), QStringLiteral("kitchen"), printer.Port());
  TTableLayoutRepository layouts;
  TTableLayoutInfo hall;
  layouts.AddLayout(TStoreContextService::CurrentStoreProfileId(), QStringLiteral("홀"), hall, 10);
  TTableInfo table;
  layouts.AddTable(hall.LayoutId, QStringLiteral("T1"), table, 10);
  int closed = 0;
  // closed counts how many times the screen reports the table order closed.
  Screen().OnTableOrderClosed = [&](QObject*) { ++closed; };
  table.GuestCount = 2;
  Screen().OpenEntry(SalesFlowTypes::MakeTableEntryContext(table));
  Tap(Card(QStringLiteral("아메리카노")));
  modals_.Push<TfrmPaymentPopup>(PayCash);
  Tap(Screen().PayButton());
  ASSERT_EQ(printer.WaitForJobs(1, 1000).size(), 1u);
  // The receipt is out and the ticket waits: taps on the paid table do nothing.
  Tap(Screen().OrderCompleteButton());
  Tap(Screen().DiscountButton());
  Tap(Card(QStringLiteral("카페라떼")));
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
  EXPECT_EQ(Screen().SalesFlow().Cart().Lines().size(), 1u);
  bool previewed = false;
  modals_.Push<TfrmReceiptPreview>([&](TfrmReceiptPreview* p) {
    previewed = true;
    p->reject();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return previewed; }, 5000));
  Drain();
  // Once the preview is dismissed and events are drained, the table has closed exactly once and no
  // active table order remains.
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE payment_status = 'paid'")), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM table_orders WHERE status = 'active'")), 0);
  // The screen is enabled again once the wait is over.
  EXPECT_TRUE(Screen().isEnabled());
  EXPECT_TRUE(boxes_.Requests().empty());
}

TEST_F(SalesScreenTest, ATableItsPrePaymentSettledHasNothingLeftToSplit) {
  TTableLayoutRepository layouts;
  TTableLayoutInfo hall;
  layouts.AddLayout(TStoreContextService::CurrentStoreProfileId(), QStringLiteral("홀"), hall, 10);
  TTableInfo table;
  layouts.AddTable(hall.LayoutId, QStringLiteral("T1"), table, 10);
  Screen().OnTableOrderClosed = [](QObject*) {};
  table.GuestCount = 2;
  Screen().OpenEntry(SalesFlowTypes::MakeTableEntryContext(table));
  Tap(Card(QStringLiteral("아메리카노")));
  modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->PrePaymentButton()); });
  modals_.Push<TfrmPaymentPopup>([](TfrmPaymentPopup* p) {  // the whole 4,500 ahead
    // Keys 3, 4, 10, 10 type 4, 5, 0, 0, which is 4,500, the table's whole amount, so the
    // pre-payment settles it.
    for (int key : {3, 4, 10, 10}) Tap(p->KeypadButton(key));
    Tap(p->ActionButton());
    Tap(p->CompleteConfirmButton());
  });
  modals_.Push<TfrmReceiptPreview>([](TfrmReceiptPreview* p) { p->reject(); });
  Tap(Screen().MoreButton());
  // One payment row: the pre-payment.
  ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM order_payments")), 1);

  // Splitting the bill now finds no balance: the screen stays in mode 0 and reports that the table
  // has nothing left.
  modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->DutchPayButton()); });
  Tap(Screen().MoreButton());
  EXPECT_EQ(Screen().Mode(), 0);
  ASSERT_FALSE(boxes_.Requests().empty());
  EXPECT_EQ(boxes_.Requests().back().Text, QStringLiteral("테이블 잔액이 없습니다."));
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
}

TEST_F(SalesScreenTest, OptionsDiscountsAndCartEditing) {
  Tap(Card(QStringLiteral("카페라떼")));
  // This menu has options, so tapping it opens the option selector and puts the screen in mode 1.
  ASSERT_TRUE(Screen().OptionSelector() && Screen().OptionSelector()->isVisible());
  EXPECT_EQ(Screen().Mode(), 1);
  Tap(Card(QStringLiteral("아메리카노")));  // busy while choosing: ignored
  Drain();
  Tap(Screen().OptionSelector()->ConfirmButton());  // required size not chosen
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Text, QStringLiteral("사이즈 옵션을 선택해 주세요."));
  // ItemBox(0, 1) is the second box of the first option group.
  QCheckBox* large = Screen().OptionSelector()->ItemBox(0, 1);
  ASSERT_NE(large, nullptr);
  QTest::mouseClick(large, Qt::LeftButton, {}, QPoint(8, large->height() / 2));
  Drain();
  Tap(Screen().OptionSelector()->ConfirmButton());
  EXPECT_EQ(Screen().Mode(), 0);
  ASSERT_EQ(Screen().SalesFlow().Cart().Lines().size(), 1u);
  // With the size chosen, the single line costs 5,500.
  EXPECT_EQ(Screen().TotalValue()->text(), QStringLiteral("5,500"));

  // Order discount of 10 % through the dialog.
  modals_.Push<TfrmDiscountEditDialog>([](TfrmDiscountEditDialog* d) {
    // Preset 0 gives the 10 %: 10 % of 5,500 is 550, leaving 4,950.
    Tap(d->PresetButton(0));
    Tap(d->OkButton());
  });
  Tap(Screen().DiscountButton());
  EXPECT_EQ(Screen().DiscountValue()->text(), QStringLiteral("550"));
  EXPECT_EQ(Screen().TotalValue()->text(), QStringLiteral("4,950"));

  // Cancel asks, then empties the cart.
  boxes_.Answer(MsgResult::Yes);
  Tap(Screen().CancelButton());
  EXPECT_TRUE(Screen().SalesFlow().Cart().Lines().empty());
  EXPECT_EQ(Screen().TotalValue()->text(), QStringLiteral("0"));
}

TEST_F(SalesScreenTest, ACounterSaleInTheRealWindow) {
  // The real main window looks its screens up in the registry, so the registry is cleared and
  // refilled here, and cleared again at the end so later tests start from an empty one.
  TScreenRegistry::Clear();
  RegisterAppScreens();
  FakeTcpPrinter receipt;
  SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), receipt.Port());
  {
    TfrmMain window;
    window.resize(1024, 768);
    window.show();
    window.ShowSalesScreen();
    Drain();
    ASSERT_NE(window.Screen(TScreenIndex::Sales), nullptr);
    auto* sales = qobject_cast<TfrmSalesMain*>(window.Screen(TScreenIndex::Sales)->Widget());
    ASSERT_NE(sales, nullptr);
    EXPECT_TRUE(sales->isVisible());
    // The card is found by menu name among this screen's own cards, because here the sales screen
    // belongs to the window and not to the fixture.
    TAppProductCard* americano = nullptr;
    for (TAppProductCard* c : sales->ProductCards())
      if (c->MenuName() == QStringLiteral("아메리카노")) americano = c;
    ASSERT_NE(americano, nullptr);
    Tap(americano);
    modals_.Push<TfrmPaymentPopup>(PayCash);
    modals_.Push<TfrmReceiptPreview>([](TfrmReceiptPreview* p) { p->reject(); });
    Tap(sales->PayButton());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE payment_status = 'paid' AND total_amount = 4500")),
              1);
    EXPECT_EQ(receipt.WaitForJobs(1).size(), 1u);
    EXPECT_TRUE(sales->SalesFlow().Cart().Lines().empty());
  }
  TScreenRegistry::Clear();
}

TEST_F(SalesScreenTest, ATableIsSentPrePaidAndClosedWithTheBalance) {
  TTableLayoutRepository layouts;
  TTableLayoutInfo hall;
  layouts.AddLayout(TStoreContextService::CurrentStoreProfileId(), QStringLiteral("홀"), hall, 10);
  TTableInfo table;
  layouts.AddTable(hall.LayoutId, QStringLiteral("T1"), table, 10);
  FakeTcpPrinter receipt;
  SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), receipt.Port());
  int closed = 0;
  Screen().OnTableOrderClosed = [&](QObject*) { ++closed; };

  table.GuestCount = 2;
  Screen().OpenEntry(SalesFlowTypes::MakeTableEntryContext(table));
  EXPECT_TRUE(Screen().OrderCompleteButton()->isVisible());
  EXPECT_TRUE(Screen().MoreButton()->isVisible());
  EXPECT_EQ(Screen().TableNameLabel()->text(), QStringLiteral("T1"));
  Tap(Card(QStringLiteral("아메리카노")));
  Tap(Card(QStringLiteral("아메리카노")));
  Tap(Screen().OrderCompleteButton());  // sent to the kitchen, nothing paid
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM table_orders WHERE table_id = '%1' AND status = 'active'")
                      .arg(table.TableId)),
            1);

  // Back at the table: the order is there; 5,000 is paid ahead.
  table.HasActiveOrder = true;
  Screen().OpenEntry(SalesFlowTypes::MakeTableEntryContext(table));
  ASSERT_EQ(Screen().SalesFlow().Cart().Lines().size(), 1u);
  EXPECT_EQ(Screen().SalesFlow().Cart().Lines()[0]->Quantity, 2);
  modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->PrePaymentButton()); });
  modals_.Push<TfrmPaymentPopup>([](TfrmPaymentPopup* p) {
    EXPECT_TRUE(p->Model().Options().PrePayment);
    EXPECT_EQ(p->Model().AmountDue(), 9000);
    // Key 4 types 5, and three taps of key 10 add zeros, giving 5,000 of the 9,000 due.
    Tap(p->KeypadButton(4));
    for (int i = 0; i < 3; ++i) Tap(p->KeypadButton(10));
    Tap(p->ActionButton());
    Tap(p->CompleteConfirmButton());
  });
  modals_.Push<TfrmReceiptPreview>([](TfrmReceiptPreview* p) { p->reject(); });
  Tap(Screen().MoreButton());
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
  EXPECT_EQ(closed, 1);  // a balance is left: the screen stays on the table
  // The total now reads as the unpaid balance: 9,000 minus 5,000 is 4,000.
  EXPECT_EQ(Screen().TotalLabel()->text(), QStringLiteral("미결제 잔액"));
  EXPECT_EQ(Screen().TotalValue()->text(), QStringLiteral("4,000"));
  EXPECT_EQ(Screen().SalesFlow().Cart().Lines().size(), 1u);

  // Pay takes the balance with the pre-payment shown, and closes the table.
  modals_.Push<TfrmPaymentPopup>([](TfrmPaymentPopup* p) {
    // The balance popup owes only 4,000 and lists the 5,000 pre-payment as a prior payment.
    EXPECT_EQ(p->Model().AmountDue(), 4000);
    ASSERT_EQ(p->Model().Options().PriorPayments.size(), 1u);
    EXPECT_EQ(p->Model().Options().PriorPayments[0].Amount, 5000);
    PayCash(p);
  });
  modals_.Push<TfrmReceiptPreview>([](TfrmReceiptPreview* p) { p->reject(); });
  Tap(Screen().PayButton());
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
  // Paying the balance closes the table a second time; the two payments sum to 9,000 and the
  // balance is zero.
  EXPECT_EQ(closed, 2);
  EXPECT_EQ(Screen().SalesFlow().GetTableBalance(table.TableId), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM order_payments")), 9000);
  EXPECT_TRUE(boxes_.Requests().empty());
}

TEST_F(SalesScreenTest, AKitchenRouteSendsTheMenusTicketToItsPrinter) {
  FakeTcpPrinter receipt;
  FakeTcpPrinter main;
  FakeTcpPrinter bar;
  SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), receipt.Port());
  SavePrinter(QStringLiteral("k-main"), QStringLiteral("kitchen"), main.Port());
  SavePrinter(QStringLiteral("k-bar"), QStringLiteral("kitchen"), bar.Port());
  // What a catalog import writes for a menu whose kitchen printer is k-bar.
  TPrinterRouteRule rule;
  rule.PrinterId = QStringLiteral("k-bar");
  rule.RouteType = QStringLiteral("menu");
  rule.RouteKey = QStringLiteral("m-americano");
  rule.Priority = 20;
  rule.IsEnabled = true;
  // The rule is keyed to the menu id m-americano and points its ticket at k-bar.
  TPrinterRouteRuleRepository().UpsertRule(rule);

  Tap(Card(QStringLiteral("아메리카노")));
  Pay(PayCash);
  EXPECT_EQ(receipt.WaitForJobs(1).size(), 1u);
  const auto barJobs = bar.WaitForJobs(1);
  ASSERT_EQ(barJobs.size(), 1u);
  // Ticket bytes are CP949, so the menu name is encoded the same way before it is searched for.
  EXPECT_TRUE(barJobs[0].contains(Cp949Codec().Encode(QStringLiteral("아메리카노"))));
  // The main kitchen printer must stay empty through the short wait, so the route replaced it
  // instead of adding a second ticket.
  EXPECT_TRUE(main.WaitForJobs(1, 300).empty());
  EXPECT_TRUE(boxes_.Requests().empty());
}
