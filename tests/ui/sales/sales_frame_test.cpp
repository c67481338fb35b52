/*
 * Checks the frame of the sales screen when it is opened for a table: the header with the table
 * name and the pre-paid amount, the totals panel once payments were taken ahead, the language
 * switch, and which buttons are shown or enabled in each mode. A helper sends two americanos to
 * the table and reopens it. Another helper takes a cash pre-payment by queuing one handler for
 * each modal the More button leads through. Further tests cover cancelling at a table or in a
 * review, scrolling a long cart, dropping the line selection, and which cart line receives edited
 * options.
 */
#include "sales_screen_fixture.h"

#include "core/app_locale.h"
#include "data/table_layout_repository.h"
#include "domain/cart_service.h"
#include "domain/sales_flow_service.h"
#include "support/fake_tcp_printer.h"
#include "ui/kit/app_category_button.h"
#include "ui/popups/sales_more_options_dialog.h"
#include "ui/sales/cart_item_renderer.h"
#include "ui/sales/menu_option_selector.h"
#include "ui/tables/table_order_help.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

// The frame of the sales screen at a table: its header, the totals once the
// table has paid ahead, the buttons a cashier sees in each state.
class SalesFrameTest : public SalesScreenTest {
 protected:
  // Receipts go to the port of the fake TCP printer, so paying ahead has a printer to print to.
  void SetUp() override {
    SalesScreenTest::SetUp();
    table_ = AddTable(QStringLiteral("창가 3번"));
    SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), printer_.Port());
  }
  // The language is a process-wide setting, so it is reset to Korean before the next test, because
  // one test switches to English.
  void TearDown() override {
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    SalesScreenTest::TearDown();
  }

  // Two americanos (9,000) sent to the kitchen, then the table opened again.
  void OpenTableWithOrder() {
    // A no-op handler is installed so that completing the table order has something to call back.
    Screen().OnTableOrderClosed = [](QObject*) {};
    Screen().OpenEntry(SalesFlowTypes::MakeTableEntryContext(table_));
    // Two taps on the same card give one line of quantity 2, which later tests rely on as 9,000
    // total and "2 items".
    Tap(Card(QStringLiteral("아메리카노")));
    Tap(Card(QStringLiteral("아메리카노")));
    Tap(Screen().OrderCompleteButton());
    // Marking the copied table as having an active order makes the second `OpenEntry` load the
    // stored order instead of a fresh one.
    table_.HasActiveOrder = true;
    Screen().OpenEntry(SalesFlowTypes::MakeTableEntryContext(table_));
  }

  // Maps a digit to a keypad index: 1–9 give 0–8 and 0 gives 10, so "5000" taps 4, 10, 10, 10.
  static void Type(TfrmPaymentPopup* p, const QString& digits) {
    for (const QChar c : digits) Tap(p->KeypadButton(c == QLatin1Char('0') ? 10 : c.digitValue() - 1));
  }

  // A cash pre-payment through More, as the cashier takes it.
  void PrePay(const QString& amount) {
    // The handlers are queued in the order the modals appear: More picks pre-payment; the payment
    // popup types the amount, acts and confirms completion; and the receipt preview is dismissed.
    // A pending count of 0 proves that all three appeared.
    modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->PrePaymentButton()); });
    modals_.Push<TfrmPaymentPopup>([amount](TfrmPaymentPopup* p) {
      Type(p, amount);
      Tap(p->ActionButton());
      Tap(p->CompleteConfirmButton());
    });
    modals_.Push<TfrmReceiptPreview>([](TfrmReceiptPreview* p) { p->reject(); });
    Tap(Screen().MoreButton());
    ASSERT_EQ(ModalRunner::Pending(), 0);
  }

  TTableInfo table_;
  FakeTcpPrinter printer_;
};

TEST_F(SalesFrameTest, TheTableHeaderNamesTheTableAndShowsWhatWasPaidAhead) {
  EXPECT_FALSE(Screen().TableHeader()->isVisible());  // a counter sale has no table header
  OpenTableWithOrder();
  ASSERT_TRUE(Screen().TableHeader()->isVisible());
  EXPECT_EQ(Screen().TableChip()->Caption(), QStringLiteral("테이블"));
  EXPECT_TRUE(Screen().TableChip()->isVisible());
  EXPECT_GT(Screen().TableChip()->width(), 28);
  EXPECT_EQ(Screen().TableNameLabel()->text(), QStringLiteral("창가 3번"));
  EXPECT_EQ(Screen().TableHelpButton()->Caption(), QStringLiteral("도움말"));
  EXPECT_TRUE(Screen().TableHelpButton()->isVisible());
  EXPECT_FALSE(Screen().PrepaidChip()->isVisible());
  EXPECT_FALSE(Screen().PrepaidAmount()->isVisible());

  PrePay(QStringLiteral("5000"));
  EXPECT_TRUE(Screen().PrepaidChip()->isVisible());
  EXPECT_EQ(Screen().PrepaidChip()->Caption(), QStringLiteral("선결제"));
  EXPECT_TRUE(Screen().PrepaidAmount()->isVisible());
  EXPECT_EQ(Screen().PrepaidAmount()->text(), QStringLiteral("5,000"));
  // Name, chip, amount and help side by side, none over another.
  const QRect name = Screen().TableNameLabel()->geometry();
  const QRect chip = Screen().PrepaidChip()->geometry();
  const QRect amount = Screen().PrepaidAmount()->geometry();
  const QRect help = Screen().TableHelpButton()->geometry();
  EXPECT_LE(Screen().TableChip()->geometry().right(), name.left());
  EXPECT_LE(name.right(), chip.left());
  EXPECT_LE(chip.right(), amount.left());
  const QLabel* amountLabel = Screen().PrepaidAmount();
  // The right edge is measured by the width of the text, not the width of the label, so a label
  // wider than its text may still reach under the help button.
  EXPECT_LE(amount.left() + amountLabel->fontMetrics().horizontalAdvance(amountLabel->text()), help.left());
  EXPECT_LE(help.right(), Screen().TableHeader()->width());

  // Back to the counter: the header goes.
  Screen().OpenEntry(SalesFlowTypes::InitSalesEntryContext(SalesFlowTypes::kEntryNewCounterOrder));
  EXPECT_FALSE(Screen().TableHeader()->isVisible());
}

TEST_F(SalesFrameTest, TheHelpButtonOpensTheTableSalesPage) {
  OpenTableWithOrder();
  QString title;
  modals_.Push<TfrmTableOrderHelp>([&title](TfrmTableOrderHelp* d) {
    title = d->Title()->text();
    d->reject();
  });
  Tap(Screen().TableHelpButton());
  EXPECT_EQ(ModalRunner::Pending(), 0);
  EXPECT_EQ(title, TfrmTableOrderHelp::PageTitle(2));
}

TEST_F(SalesFrameTest, TotalsShowTheOpenBalanceThePrePaidAmountAndTheClosingHint) {
  // A counter cart with VAT: supply and tax rows, the amount due.
  Tap(Card(QStringLiteral("아메리카노")));
  // The summary keeps a height of 196 with the tax rows here and with the prepaid rows later.
  EXPECT_EQ(Screen().OrderSummary()->height(), 196);
  EXPECT_TRUE(Screen().TaxLabel()->isVisible());
  EXPECT_TRUE(Screen().SupplyLabel()->isVisible());
  EXPECT_FALSE(Screen().PrepaidLabel()->isVisible());
  EXPECT_EQ(Screen().TotalLabel()->text(), QStringLiteral("결제 예정"));
  // Answering Yes to the cancel question empties the counter cart before the table is opened.
  boxes_.Answer(MsgResult::Yes);
  Tap(Screen().CancelButton());

  OpenTableWithOrder();
  EXPECT_FALSE(Screen().PrepaidLabel()->isVisible());  // nothing paid yet
  EXPECT_EQ(Screen().TotalLabel()->text(), QStringLiteral("결제 예정"));

  // The 9,000 order less 5,000 paid ahead leaves 4,000. The total row becomes the open balance and
  // replaces the supply and tax rows.
  PrePay(QStringLiteral("5000"));
  EXPECT_EQ(Screen().OrderSummary()->height(), 196);
  EXPECT_EQ(Screen().TotalLabel()->text(), QStringLiteral("미결제 잔액"));
  EXPECT_EQ(Screen().TotalValue()->text(), QStringLiteral("4,000"));
  EXPECT_TRUE(Screen().PrepaidLabel()->isVisible());
  EXPECT_EQ(Screen().PrepaidLabel()->text(), QStringLiteral("선결제"));
  EXPECT_EQ(Screen().PrepaidValue()->text(), QStringLiteral("5,000"));
  EXPECT_FALSE(Screen().TaxLabel()->isVisible());
  EXPECT_FALSE(Screen().SupplyLabel()->isVisible());
  EXPECT_FALSE(Screen().PrepaidHint()->isVisible());  // a balance is still open
  EXPECT_EQ(Screen().PayButton()->Caption(), QStringLiteral("잔액 결제"));

  // The rest paid ahead as well: nothing is due, and the hint says how to close.
  PrePay(QStringLiteral("4000"));
  EXPECT_EQ(Screen().TotalValue()->text(), QStringLiteral("0"));
  EXPECT_EQ(Screen().PrepaidValue()->text(), QStringLiteral("9,000"));
  ASSERT_TRUE(Screen().PrepaidHint()->isVisible());
  EXPECT_EQ(Screen().PrepaidHint()->text(), QStringLiteral("선결제 완료 · [결제] 버튼으로 마감하세요."));
  const QRect hint = Screen().PrepaidHint()->geometry();
  EXPECT_LE(Screen().PrepaidValue()->geometry().bottom(), hint.top());
  EXPECT_LE(hint.bottom(), Screen().OrderSummary()->height());
  EXPECT_EQ(Screen().PayButton()->Caption(), QStringLiteral("결제"));
  // Paying ahead raised no message box, so the single request is the earlier cancel.
  EXPECT_EQ(boxes_.Requests().size(), 1u);  // only the cancel question of the counter cart
}

TEST_F(SalesFrameTest, ALanguageSwitchRenamesTheWholeScreen) {
  OpenTableWithOrder();
  PrePay(QStringLiteral("9000"));
  // Changing the language alone does not relabel the screen; `ApplyLanguage` must be called after
  // it.
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  Screen().ApplyLanguage();
  struct Case {
    QString actual;
    const char* expected;
  };
  const Case cases[] = {
      {Screen().TableChip()->Caption(), "Table"},
      {Screen().PrepaidChip()->Caption(), "Prepaid"},
      {Screen().TableHelpButton()->Caption(), "Help"},
      {Screen().PrepaidLabel()->text(), "Prepaid"},
      {Screen().PrepaidHint()->text(), "Prepayment completed. Finish with the [Pay] button."},
      {Screen().MoreButton()->toolTip(), "More"},
      {Screen().HeaderProductLabel()->text(), "Item"},
      {Screen().SubtotalLabel()->text(), "Order Amount (2 items)"},
      {Screen().AllCategoryButton()->Caption(), "All"},
      {Screen().PayButton()->Caption(), "Pay"},
      {Screen().OrderCompleteButton()->Caption(), "Complete Order"},
      {Screen().HoldButton()->Caption(), "Hold"},
      // The open balance keeps its one caption in every language.
      {Screen().TotalLabel()->text(), "미결제 잔액"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, QString::fromUtf8(c.expected));
  // The chips grew or shrank with their captions and still do not overlap.
  EXPECT_LE(Screen().TableNameLabel()->geometry().right(), Screen().PrepaidChip()->geometry().left());
}

TEST_F(SalesFrameTest, ButtonsFollowTheStateOfTheScreen) {
  OpenTableWithOrder();
  EXPECT_TRUE(Screen().OrderCompleteButton()->isEnabled());
  EXPECT_TRUE(Screen().MoreButton()->isEnabled());

  // The split panel holds the table: no sending, no other command beside it.
  modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->DutchPayButton()); });
  Tap(Screen().MoreButton());
  ASSERT_EQ(Screen().Mode(), 2);
  EXPECT_FALSE(Screen().OrderCompleteButton()->isEnabled());
  EXPECT_FALSE(Screen().MoreButton()->isEnabled());
  EXPECT_FALSE(Screen().PayButton()->isEnabled());
  EXPECT_FALSE(Screen().DiscountButton()->isEnabled());

  // Reviewing a stored order right after the table: nothing to pay, send or split.
  const QString orderId = Screen().SalesFlow().OrderId;
  // A review of the stored order hides the paying and sending buttons and the table header, but
  // cancel stays enabled.
  Screen().OpenEntry(SalesFlowTypes::MakeOrderReviewContext(orderId, QString(), false));
  EXPECT_FALSE(Screen().PayButton()->isVisible());
  EXPECT_FALSE(Screen().OrderCompleteButton()->isVisible());
  EXPECT_FALSE(Screen().MoreButton()->isVisible());
  EXPECT_FALSE(Screen().HoldButton()->isVisible());
  EXPECT_FALSE(Screen().DiscountButton()->isEnabled());
  EXPECT_FALSE(Screen().CouponButton()->isEnabled());
  EXPECT_TRUE(Screen().CancelButton()->isEnabled());
  EXPECT_FALSE(Screen().TableHeader()->isVisible());
  EXPECT_TRUE(boxes_.Requests().empty());
}

TEST_F(SalesFrameTest, CancelAtATableKeepsItsStoredOrder) {
  OpenTableWithOrder();
  ASSERT_EQ(Screen().SalesFlow().Cart().Lines().size(), 1u);
  // The third americano is added but not sent, so cancel drops only it and leaves the sent line of
  // quantity 2.
  Tap(Card(QStringLiteral("아메리카노")));  // an unsent third americano
  boxes_.Answer(MsgResult::Yes);
  Tap(Screen().CancelButton());
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Text, QStringLiteral("현재 주문을 취소하시겠습니까?"));
  // The unsent change is gone; what the kitchen has is still the table's.
  ASSERT_EQ(Screen().SalesFlow().Cart().Lines().size(), 1u);
  EXPECT_EQ(Screen().SalesFlow().Cart().Lines()[0]->Quantity, 2);

  // Sending a latte afterwards adds to the table instead of replacing it.
  Tap(Card(QStringLiteral("카페라떼")));
  QCheckBox* regular = Screen().OptionSelector()->ItemBox(0, 0);
  ASSERT_NE(regular, nullptr);
  QTest::mouseClick(regular, Qt::LeftButton, {}, QPoint(8, regular->height() / 2));
  Drain();
  Tap(Screen().OptionSelector()->ConfirmButton());
  Tap(Screen().OrderCompleteButton());
  // The active table order now sums to 3 (the two sent americanos plus the latte), and only one
  // pending order exists, so the send added to the table's order rather than starting a second
  // one.
  EXPECT_EQ(Count(QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM table_order_items i JOIN table_orders t "
                                 "ON t.table_order_id = i.table_order_id WHERE t.table_id = '%1' AND t.status = 'active'")
                      .arg(table_.TableId)),
            3);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE payment_status = 'pending'")), 1);
}

TEST_F(SalesFrameTest, ALongCartScrollsWithItsButtons) {
  Tap(Card(QStringLiteral("아메리카노")));
  EXPECT_FALSE(Screen().CartScrollUpButton()->isVisible());
  EXPECT_FALSE(Screen().CartScrollDownButton()->isVisible());
  // Lines are added directly to the cart service, which does not redraw the list, so the following
  // card tap renders the long cart.
  for (int i = 0; i < 14; ++i)
    Screen().SalesFlow().Cart().AddLine(QStringLiteral("m-extra-%1").arg(i), QStringLiteral("추가 메뉴 %1").arg(i),
                                        TTaxTreatment::ttTaxable, 1, {}, 1000);
  Tap(Card(QStringLiteral("아메리카노")));  // renders the long cart
  ASSERT_TRUE(Screen().CartScrollDownButton()->isVisible());
  EXPECT_TRUE(Screen().CartScrollUpButton()->isVisible());
  // Side by side over the bottom of the cart.
  const QRect cart = Screen().OrderItems()->geometry();
  const QRect down = Screen().CartScrollDownButton()->geometry();
  EXPECT_TRUE(cart.contains(Screen().CartScrollUpButton()->geometry()));
  EXPECT_TRUE(cart.contains(down));
  // The down button sits 42 pixels to the right of the up button.
  EXPECT_EQ(down.left() - Screen().CartScrollUpButton()->geometry().left(), 42);

  QScrollBar* bar = Screen().OrderItems()->verticalScrollBar();
  ASSERT_EQ(bar->value(), 0);
  Tap(Screen().CartScrollDownButton());
  // One tap scrolls by 120 pixels, clamped to the scroll range. Many taps stop at the maximum, and
  // one tap up from there lands at 120 below it, or at 0.
  EXPECT_EQ(bar->value(), std::min(120, bar->maximum()));
  for (int i = 0; i < 20; ++i) Tap(Screen().CartScrollDownButton());
  EXPECT_EQ(bar->value(), bar->maximum());  // never past the last row
  Tap(Screen().CartScrollUpButton());
  EXPECT_EQ(bar->value(), std::max(0, bar->maximum() - 120));
}

TEST_F(SalesFrameTest, ATapOnTheBackgroundLetsGoOfTheSelectedLine) {
  Tap(Card(QStringLiteral("아메리카노")));
  TCartItemListRenderer* cart = Screen().CartRenderer();
  ASSERT_EQ(cart->RowCount(), 1);
  Tap(cart->Row(0));
  ASSERT_FALSE(cart->SelectedLineId().isEmpty());
  Tap(cart->Row(0));  // a second tap keeps it
  ASSERT_FALSE(cart->SelectedLineId().isEmpty());
  // A tap on a caption of the totals panel counts as the background, whereas a second tap on the
  // row keeps the selection.
  Tap(Screen().SubtotalLabel());  // a caption of the totals panel
  EXPECT_TRUE(cart->SelectedLineId().isEmpty());

  Tap(cart->Row(0));
  ASSERT_FALSE(cart->SelectedLineId().isEmpty());
  // A click at the corner of the action bar, away from its buttons, also clears the selection.
  QTest::mouseClick(Screen().BottomActions(), Qt::LeftButton, {}, QPoint(4, 4));
  Drain();
  EXPECT_TRUE(cart->SelectedLineId().isEmpty());
}

// Cancelling a review of a paid order empties the cart and brings back the buttons of a new sale,
// and product taps add lines again.
TEST_F(SalesFrameTest, CancellingAReviewBringsBackASaleThatCanBePaid) {
  Tap(Card(QStringLiteral("아메리카노")));
  const QString orderId = Screen().SalesFlow().OrderId;
  Pay(PayCash);
  Screen().OpenEntry(SalesFlowTypes::MakeOrderReviewContext(orderId, QString(), false));
  ASSERT_EQ(Screen().SalesFlow().Cart().Lines().size(), 1u);
  ASSERT_FALSE(Screen().PayButton()->isVisible());

  boxes_.Answer(MsgResult::Yes);
  Tap(Screen().CancelButton());
  EXPECT_TRUE(Screen().SalesFlow().Cart().Lines().empty());
  EXPECT_TRUE(Screen().PayButton()->isVisible());
  EXPECT_TRUE(Screen().HoldButton()->isVisible());
  EXPECT_TRUE(Screen().DiscountButton()->isEnabled());
  Tap(Card(QStringLiteral("아메리카노")));  // and the products answer again
  EXPECT_EQ(Screen().SalesFlow().Cart().Lines().size(), 1u);
}

// The chooser is opened for the latte line, row 0. A tap on the americano row while the chooser is
// open must not move the target, so the large option lands on the latte and the americano keeps no
// options.
TEST_F(SalesFrameTest, EditedOptionsGoToTheLineTheChooserWasOpenedFor) {
  const auto choose = [this](int item) {
    QCheckBox* box = Screen().OptionSelector()->ItemBox(0, item);
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    Drain();
    Tap(Screen().OptionSelector()->ConfirmButton());
  };
  Tap(Card(QStringLiteral("카페라떼")));
  choose(0);  // regular
  Tap(Card(QStringLiteral("아메리카노")));
  TCartItemListRenderer* cart = Screen().CartRenderer();
  ASSERT_EQ(cart->RowCount(), 2);
  Tap(cart->Row(0));
  Tap(cart->OptionsTile());
  ASSERT_EQ(Screen().Mode(), 1);
  Tap(cart->Row(1));  // the americano row is tapped while the chooser is open
  choose(1);          // large
  EXPECT_EQ(Screen().Mode(), 0);
  const auto& lines = Screen().SalesFlow().Cart().Lines();
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0]->Options.size(), 1u);
  EXPECT_EQ(lines[0]->Options[0].OptionItemId, QStringLiteral("i-large"));
  EXPECT_TRUE(lines[1]->Options.empty());
  EXPECT_EQ(Screen().TotalValue()->text(), QStringLiteral("10,000"));
  EXPECT_TRUE(boxes_.Requests().empty());
}
