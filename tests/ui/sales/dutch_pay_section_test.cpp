/*
 * Tests the split-payment panel first on its own and then inside the sales screen, checking the
 * labels, the enabled buttons, the messages and what is sent on proceed. The panel-only fixture
 * builds a detached panel and records each request and quote passed to OnPayRequest, so nothing is
 * paid. Tests cover keypad amounts, equal shares, item picks with their discount share, and
 * closing. The screen fixture opens a real table through the more-options dialog and pays parts
 * through dialog handlers queued before the tap that raises them. It then checks balances and
 * settlement rows with SQL.
 */
#include "sales_screen_fixture.h"

#include "core/app_locale.h"
#include "data/table_layout_repository.h"
#include "domain/cart_service.h"
#include "domain/sales_flow_service.h"
#include "domain/table_order_repository.h"
#include "support/fake_tcp_printer.h"
#include "ui/kit/app_tile_button.h"
#include "ui/popups/sales_more_options_dialog.h"
#include "ui/sales/dutch_pay_section.h"

#include <QCheckBox>
#include <QLabel>

#include <optional>

namespace {

// Keeps a request together with the quote the panel sent beside it, so a test can check both what
// was asked for and how the panel priced it.
struct PayRequest {
  TDutchPayRequest request;
  TDutchPayQuote quote;
};

// Builds session info for table "table-1" named "T1" holding the given balance. Guests default to
// 1 and the table order id defaults to empty. Paid-share fields keep their defaults unless a test
// sets them.
TDutchPaySessionInfo Session(std::int64_t balance, int guests = 1, const QString& tableOrderId = QString()) {
  TDutchPaySessionInfo s;
  s.TableId = QStringLiteral("table-1");
  s.TableName = QStringLiteral("T1");
  s.TableOrderId = tableOrderId;
  s.GuestCount = guests;
  s.Balance = balance;
  return s;
}

// Builds a cart line whose MenuId is the id with an "m-" prefix, so Line("i1", ...) gets MenuId
// "m-i1".
std::unique_ptr<TCartLine> Line(const QString& id, const QString& name, std::int64_t price, int quantity) {
  auto line = std::make_unique<TCartLine>();
  line->LineId = id;
  line->MenuId = QStringLiteral("m-") + id;
  line->MenuName = name;
  line->UnitPrice = price;
  line->Quantity = quantity;
  return line;
}

// Clicks 8 pixels from the left edge at half the box height, where the check indicator sits. It
// then calls Drain before returning, so the panel's follow-up updates are in place for the next
// assertion.
void Check(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); Drain(); }

// The panel alone, as the screen lays it over the product area.
class DutchPanelTest : public SalesScreenTest {
 protected:
  // The panel is sized 600 by 640 so its layouts get real geometry. OnPayRequest only appends to
  // requests_, so a proceed can be counted and inspected without any payment.
  void SetUp() override {
    SalesScreenTest::SetUp();
    panel_ = std::make_unique<TfraDutchPaySection>();
    panel_->resize(600, 640);
    panel_->OnPayRequest = [this](QObject*, const TDutchPayRequest& r, const TDutchPayQuote& q) {
      requests_.push_back({r, q});
    };
  }
  // The panel is destroyed before the base teardown runs. The language is set back to Korean
  // because one test switches to English and the others compare Korean text.
  void TearDown() override {
    panel_.reset();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    SalesScreenTest::TearDown();
  }
  TfraDutchPaySection& Panel() { return *panel_; }
  // Taps the keypad button for each tag in order, using the tag mapping described in
  // KeypadEditsTheTypedAmount.
  void Keys(const std::vector<int>& tags) {
    for (int t : tags) Tap(panel_->KeypadButton(t));
  }
  // Returns the text of every message box the fixture recorded, in the order they were raised.
  std::vector<QString> Messages() const {
    std::vector<QString> texts;
    for (const auto& r : boxes_.Requests()) texts.push_back(r.Text);
    return texts;
  }

  std::unique_ptr<TfraDutchPaySection> panel_;
  std::vector<PayRequest> requests_;
};

}  // namespace

TEST_F(DutchPanelTest, KeypadEditsTheTypedAmount) {
  struct Case {
    const char* name;
    std::vector<int> tags;  // 0..8 digits 1..9, 9 "C", 10 "0", 11 "<"
    QString text;
    QString pay;
    bool proceed;
  };
  // "tenth digit ignored" keeps nine digits (123456789) while the pay label is capped at the
  // 10,000 balance. The zero and empty cases leave proceed disabled. "back removes last" types 5,
  // 0, 0, 0 and then deletes one digit, leaving 500.
  const Case cases[] = {
      {"digits", {0, 1, 2}, QStringLiteral("123"), QStringLiteral("123원"), true},
      {"tenth digit ignored", {0, 1, 2, 3, 4, 5, 6, 7, 8, 10}, QStringLiteral("123456789"), QStringLiteral("10,000원"), true},
      {"back on empty", {11}, QString(), QStringLiteral("0원"), false},
      {"clear", {0, 1, 9}, QString(), QStringLiteral("0원"), false},
      {"zero first", {10}, QStringLiteral("0"), QStringLiteral("0원"), false},
      {"back removes last", {4, 10, 10, 10, 11}, QStringLiteral("500"), QStringLiteral("500원"), true},
  };
  // Each case reopens the panel. "back on empty" runs after a case that typed nine digits and
  // still expects empty text, so Open must reset the typed amount.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Panel().Open(Session(10000));
    Keys(c.tags);
    EXPECT_EQ(Panel().AmountText(), c.text);
    EXPECT_EQ(Panel().AmountPayValue()->text(), c.pay);
    EXPECT_EQ(Panel().AmountBalanceValue()->text(), QStringLiteral("10,000원"));
    EXPECT_EQ(Panel().ProceedButton()->isEnabled(), c.proceed);
  }
}

// A typed 15,000 against a 10,000 balance is shown clamped to 10,000 and proceed stays enabled.
// The refusal only comes when proceed is tapped: a message appears, no request goes out, and the
// typed text stays for editing.
TEST_F(DutchPanelTest, AnAmountAboveTheBalanceIsShownAsTheBalanceAndRefusedOnProceed) {
  Panel().Open(Session(10000));
  Keys({0, 4, 10, 10, 10});  // 15000
  EXPECT_EQ(Panel().AmountPayValue()->text(), QStringLiteral("10,000원"));
  EXPECT_EQ(Panel().AmountRestValue()->text(), QStringLiteral("0원"));
  ASSERT_TRUE(Panel().ProceedButton()->isEnabled());
  Tap(Panel().ProceedButton());
  EXPECT_EQ(Messages(), std::vector<QString>{QStringLiteral("입력 금액이 테이블 잔액(10,000원)을 초과합니다.")});
  EXPECT_TRUE(requests_.empty());
  EXPECT_EQ(Panel().AmountText(), QStringLiteral("15000"));  // kept for a correction

  // A part of the balance goes out as an amount split.
  Keys({9, 2, 10, 10, 10});  // 3000
  // After the clear key and 3,0,0,0, the 3,000 request goes out as an amount split leaving 10,000
  // - 3,000 = 7,000.
  Tap(Panel().ProceedButton());
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].request.Mode, DutchPayMode::kAmount);
  EXPECT_EQ(requests_[0].request.RequestedAmount, 3000);
  EXPECT_EQ(requests_[0].quote.SettlementKind, QStringLiteral("amount_split"));
  EXPECT_EQ(requests_[0].quote.RemainingAfter, 7000);
}

// The full-balance button types the whole balance. An amount equal to the balance is quoted as
// "full" rather than "amount_split". Amount mode sends share count 0 and no item selections, and
// it raises no message box.
TEST_F(DutchPanelTest, TheWholeBalanceGoesOutAsAFullAmountRequest) {
  Panel().Open(Session(10000, 3, QStringLiteral("session-1")));
  Tap(Panel().FullBalanceButton());
  EXPECT_EQ(Panel().AmountText(), QStringLiteral("10000"));
  Tap(Panel().ProceedButton());
  ASSERT_EQ(requests_.size(), 1u);
  const TDutchPayRequest& r = requests_[0].request;
  EXPECT_EQ(r.Mode, DutchPayMode::kAmount);
  EXPECT_EQ(r.TableId, QStringLiteral("table-1"));
  EXPECT_EQ(r.TableOrderId, QStringLiteral("session-1"));
  EXPECT_EQ(r.GuestCount, 3);
  EXPECT_EQ(r.ShareCount, 0);
  EXPECT_TRUE(r.Selections.empty());
  EXPECT_EQ(r.RequestedAmount, 10000);
  EXPECT_EQ(requests_[0].quote.SettlementKind, QStringLiteral("full"));
  EXPECT_EQ(requests_[0].quote.QuotedAmount, 10000);
  EXPECT_TRUE(boxes_.Requests().empty());
}

// A fresh table with one guest opens equal mode at the two-guest minimum, showing share 1 of 2 and
// 10,000 / 2 = 5,000 per share. The minus buttons for guests and shares start disabled at their
// lower bounds.
TEST_F(DutchPanelTest, EqualSharesOnAFreshTableStepGuestsBetweenTwoAndNinetyNine) {
  Panel().Open(Session(10000, 1));
  Tap(Panel().EqualTab());
  ASSERT_EQ(Panel().SplitModeValue(), TfraDutchPaySection::kEqualMode);
  EXPECT_TRUE(Panel().EqualPanel()->isVisible());
  EXPECT_FALSE(Panel().AmountPanel()->isVisible());
  EXPECT_EQ(Panel().GuestCountLabel()->text(), QStringLiteral("2"));
  EXPECT_EQ(Panel().ShareLabel()->text(), QStringLiteral("1 / 2"));
  EXPECT_EQ(Panel().ShareCaption()->text(), QStringLiteral("이번 인분"));
  EXPECT_TRUE(Panel().ProgressLabel()->text().isEmpty());
  EXPECT_EQ(Panel().PerShareValue()->text(), QStringLiteral("5,000원"));
  EXPECT_FALSE(Panel().GuestMinus()->isEnabled());
  EXPECT_TRUE(Panel().GuestPlus()->isEnabled());
  EXPECT_FALSE(Panel().ShareMinus()->isEnabled());
  EXPECT_TRUE(Panel().SharePlus()->isEnabled());
  EXPECT_EQ(Panel().Subtitle()->text(), QStringLiteral("N분의 1로 동일하게 나누어 결제합니다."));

  Tap(Panel().GuestPlus());  // 3 guests: the first share carries the extra won
  // 10,000 / 3 is 3,333 with 1 left over; the first share takes it and shows 3,334, leaving 6,666
  // for the others.
  EXPECT_EQ(Panel().EqualPayValue()->text(), QStringLiteral("3,334원"));
  EXPECT_EQ(Panel().EqualRestValue()->text(), QStringLiteral("6,666원"));
  // Shares step up until they equal the guest count; at 3 of 3, plus is disabled.
  Tap(Panel().SharePlus());
  Tap(Panel().SharePlus());
  EXPECT_EQ(Panel().ShareLabel()->text(), QStringLiteral("3 / 3"));
  EXPECT_FALSE(Panel().SharePlus()->isEnabled());
  Tap(Panel().GuestMinus());  // back to 2 guests: the shares follow
  EXPECT_EQ(Panel().ShareLabel()->text(), QStringLiteral("2 / 2"));
  // Guests go from 2 to 99 in 97 taps, and plus is disabled at 99.
  for (int i = 0; i < 97; ++i) Tap(Panel().GuestPlus());
  EXPECT_EQ(Panel().GuestCountLabel()->text(), QStringLiteral("99"));
  EXPECT_FALSE(Panel().GuestPlus()->isEnabled());
  EXPECT_TRUE(Panel().GuestMinus()->isEnabled());

  // The share count stays at 2 of 99, so the request is two 101-won shares plus the leftover won
  // that goes to the first share.
  Tap(Panel().ProceedButton());
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].request.Mode, DutchPayMode::kEqualShares);
  EXPECT_EQ(requests_[0].request.GuestCount, 99);
  EXPECT_EQ(requests_[0].request.ShareCount, 2);
  EXPECT_EQ(requests_[0].request.RequestedAmount, 203);  // 10,000 / 99 = 101, the first share one won more
  EXPECT_EQ(requests_[0].quote.SettlementKind, QStringLiteral("equal_split"));
}

// One of three shares is already paid and 6,666 remains. LastGuestCount fixes the guest label at 3
// and disables both guest buttons, whatever GuestCount the session holds.
TEST_F(DutchPanelTest, EqualSharesAfterOneShareOfThreeWasPaid) {
  TDutchPaySessionInfo s = Session(6666, 2, QStringLiteral("session-1"));
  s.PaidShareCount = 1;
  s.LastGuestCount = 3;
  // Across both languages, the test expects only the subtitle to change; the caption, the progress
  // line and the proceed caption stay in Korean. 6,666 / 2 = 3,333 per person.
  for (TAppLanguage language : {TAppLanguage::Korean, TAppLanguage::English}) {
    AppLocale::SetCurrentLanguage(language);
    Panel().Open(s);
    Panel().OpenEqualSplit(s);
    EXPECT_EQ(Panel().GuestCountLabel()->text(), QStringLiteral("3"));
    EXPECT_FALSE(Panel().GuestMinus()->isEnabled());
    EXPECT_FALSE(Panel().GuestPlus()->isEnabled());
    EXPECT_EQ(Panel().ShareCaption()->text(), QStringLiteral("이번 인분 (남은 인원 기준)"));
    EXPECT_EQ(Panel().ProgressLabel()->text(), QStringLiteral("이미 결제된 인분: 1/3 · 남은 2인분"));
    EXPECT_EQ(Panel().ShareLabel()->text(), QStringLiteral("1 / 2"));
    EXPECT_EQ(Panel().ProceedButton()->Caption(), QStringLiteral("다음 결제 진행"));
    EXPECT_EQ(Panel().Subtitle()->text(), language == TAppLanguage::Korean
                                              ? QStringLiteral("현재 잔여 금액 중 2번째 결제, 1인당 3,333원")
                                              : QStringLiteral("Payment 2 of remaining balance, 3,333 KRW per person"));
  }
  // The language is set back to Korean before the remaining Korean text checks.
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  // Both remaining shares at once: the plain subtitle and caption again.
  Tap(Panel().SharePlus());
  EXPECT_EQ(Panel().ShareLabel()->text(), QStringLiteral("2 / 2"));
  EXPECT_EQ(Panel().Subtitle()->text(), QStringLiteral("N분의 1로 동일하게 나누어 결제합니다."));
  EXPECT_EQ(Panel().ProceedButton()->Caption(), QStringLiteral("결제 진행"));
  // With both remaining shares chosen, the pay value is the whole 6,666 balance.
  EXPECT_EQ(Panel().EqualPayValue()->text(), QStringLiteral("6,666원"));
  Tap(Panel().ProceedButton());
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].request.GuestCount, 3);
  EXPECT_EQ(requests_[0].request.ShareCount, 2);
  // Paying every remaining share is quoted as "full". The request still carries the locked guest
  // count of 3.
  EXPECT_EQ(requests_[0].quote.SettlementKind, QStringLiteral("full"));
}

// Builds a stored table order: coffee 3 × 4,000 and cake 1 × 6,000, 18,000 in all, saved for a
// table with 2 guests.
TEST_F(DutchPanelTest, ItemRowsFollowWhatIsLeftToPayOfEachItem) {
  // A table session whose cake is already paid, though the lines still show it.
  TTableLayoutRepository layouts;
  TTableLayoutInfo hall;
  layouts.AddLayout(TStoreContextService::CurrentStoreProfileId(), QStringLiteral("홀"), hall, 10);
  TTableInfo table;
  layouts.AddTable(hall.LayoutId, QStringLiteral("T1"), table, 10);
  TSalesFlowService flow;
  flow.Cart().AddLine(QStringLiteral("m-coffee"), QStringLiteral("커피"), TTaxTreatment::ttTaxable, 3, {}, 4000);
  flow.Cart().AddLine(QStringLiteral("m-cake"), QStringLiteral("케이크"), TTaxTreatment::ttTaxable, 1, {}, 6000);
  flow.SaveCurrentTableOrder(TStoreContextService::CurrentStoreProfileId(), table.TableId, QStringLiteral("pos_table"),
                             QStringLiteral("table"), 2);
  const QString sessionId = flow.GetActiveTableOrderId(table.TableId);
  // Marks the single cake as paid on the stored item. That leaves 12,000 owed while the cart line
  // still shows the cake.
  TTableOrderRepository().AddPaidQuantity(flow.Cart().Lines()[1]->LineId, 1);

  Panel().Open(Session(12000, 2, sessionId));
  Panel().SetItemSource(&flow.Cart().Lines(), {}, 18000, 12000);
  Tap(Panel().ItemsTab());
  ASSERT_EQ(Panel().SplitModeValue(), TfraDutchPaySection::kItemMode);
  ASSERT_EQ(Panel().ItemRowCount(), 2);
  EXPECT_EQ(Panel().ItemName(0)->text(), QStringLiteral("커피"));
  // Each row's maximum is the quantity still unpaid: 3 for coffee and 0 for cake, whose checkbox
  // is therefore disabled.
  EXPECT_EQ(Panel().ItemMaxQuantity(0), 3);
  EXPECT_TRUE(Panel().ItemCheck(0)->isEnabled());
  EXPECT_EQ(Panel().ItemMaxQuantity(1), 0);
  EXPECT_FALSE(Panel().ItemCheck(1)->isEnabled());
  // An unchecked row shows its full line amount, 3 × 4,000 = 12,000. Proceed stays disabled until
  // something is selected.
  EXPECT_EQ(Panel().ItemAmount(0)->text(), QStringLiteral("12,000원"));
  EXPECT_FALSE(Panel().ProceedButton()->isEnabled());

  // Checking a row starts it at quantity 1, shown as 4,000. Minus is disabled because 1 is the
  // floor while checked.
  Check(Panel().ItemCheck(0));
  EXPECT_EQ(Panel().ItemQuantity(0)->text(), QStringLiteral("1"));
  EXPECT_EQ(Panel().ItemAmount(0)->text(), QStringLiteral("4,000원"));
  EXPECT_FALSE(Panel().ItemMinus(0)->isEnabled());
  for (int i = 0; i < 3; ++i) Tap(Panel().ItemPlus(0));  // the third is refused
  EXPECT_EQ(Panel().ItemQuantity(0)->text(), QStringLiteral("3"));
  EXPECT_FALSE(Panel().ItemPlus(0)->isEnabled());
  // Minus stops at 1 while checked; only unchecking brings the quantity to 0.
  for (int i = 0; i < 3; ++i) Tap(Panel().ItemMinus(0));
  EXPECT_EQ(Panel().ItemQuantity(0)->text(), QStringLiteral("1"));
  EXPECT_FALSE(Panel().ItemMinus(0)->isEnabled());
  // Unchecking resets the quantity to 0 and the amount back to the full line total.
  Check(Panel().ItemCheck(0));  // unchecked
  EXPECT_EQ(Panel().ItemQuantity(0)->text(), QStringLiteral("0"));
  EXPECT_EQ(Panel().ItemAmount(0)->text(), QStringLiteral("12,000원"));
  EXPECT_FALSE(Panel().ProceedButton()->isEnabled());

  Tap(Panel().ItemPlus(0));  // disabled while unchecked
  EXPECT_EQ(Panel().ItemQuantity(0)->text(), QStringLiteral("0"));
  // Checking again gives 1, and one plus gives 2 × 4,000 = 8,000. The rest is 12,000 - 8,000 =
  // 4,000, with no discount share.
  Check(Panel().ItemCheck(0));
  Tap(Panel().ItemPlus(0));
  EXPECT_EQ(Panel().SelectedSubtotalValue()->text(), QStringLiteral("8,000원"));
  EXPECT_EQ(Panel().DiscountShareValue()->text(), QStringLiteral("0원"));
  EXPECT_EQ(Panel().ItemPayValue()->text(), QStringLiteral("8,000원"));
  EXPECT_EQ(Panel().ItemRestValue()->text(), QStringLiteral("4,000원"));
  Tap(Panel().ProceedButton());
  ASSERT_EQ(requests_.size(), 1u);
  const TDutchPayRequest& r = requests_[0].request;
  EXPECT_EQ(r.Mode, DutchPayMode::kItems);
  EXPECT_EQ(r.TableOrderId, sessionId);
  EXPECT_EQ(r.ShareCount, 0);
  EXPECT_EQ(r.RequestedAmount, 8000);
  ASSERT_EQ(r.Selections.size(), 1u);
  // The selection names the stored order item by the cart line id, with the chosen quantity of 2.
  EXPECT_EQ(r.Selections[0].TableOrderItemId, flow.Cart().Lines()[0]->LineId);
  EXPECT_EQ(r.Selections[0].Quantity, 2);
  EXPECT_EQ(requests_[0].quote.SettlementKind, QStringLiteral("item_split"));
  EXPECT_TRUE(boxes_.Requests().empty());
}

// Chosen items show their proportional share of the order discount; what is
// left of the table keeps the rest of it.
TEST_F(DutchPanelTest, TheChosenItemsShowTheirShareOfTheOrderDiscount) {
  // One line of 3 × 4,000 = 12,000 with a 1,000-won order discount makes 11,000. Picking 2 coffees
  // (8,000) takes 1,000 × 8,000 / 12,000 = 666.67, shown as 666. That gives pay 8,000 - 666 =
  // 7,334 and rest 11,000 - 7,334 = 3,666.
  TCartLineList lines;
  lines.push_back(Line(QStringLiteral("i1"), QStringLiteral("커피"), 4000, 3));
  Panel().Open(Session(11000, 2));
  Panel().SetItemSource(&lines, TOrderDiscountState{TDiscountKind::dkAmount, 1000, {}}, 11000, 11000);
  Tap(Panel().ItemsTab());
  Check(Panel().ItemCheck(0));
  Tap(Panel().ItemPlus(0));
  EXPECT_EQ(Panel().SelectedSubtotalValue()->text(), QStringLiteral("8,000원"));
  EXPECT_EQ(Panel().DiscountShareValue()->text(), QStringLiteral("-666원"));
  EXPECT_EQ(Panel().ItemPayValue()->text(), QStringLiteral("7,334원"));
  EXPECT_EQ(Panel().ItemRestValue()->text(), QStringLiteral("3,666원"));
  // With all three coffees picked, the whole 1,000 discount applies and pay is 11,000.
  Tap(Panel().ItemPlus(0));
  EXPECT_EQ(Panel().DiscountShareValue()->text(), QStringLiteral("-1,000원"));
  EXPECT_EQ(Panel().ItemPayValue()->text(), QStringLiteral("11,000원"));

  // The last coffee, its two companions paid with 666 of the discount: the
  // sales screen hands over the 334 left.
  lines[0]->Quantity = 1;
  lines[0]->PaidApartQuantity = 2;
  // SetItemSource rebuilds the rows unchecked, so one click checks the single coffee left. That
  // coffee takes the whole 334 discount handed over: 4,000 - 334 = 3,666, leaving 0.
  Panel().SetItemSource(&lines, TOrderDiscountState{TDiscountKind::dkAmount, 334, {}}, 3666, 3666);
  Check(Panel().ItemCheck(0));
  EXPECT_EQ(Panel().DiscountShareValue()->text(), QStringLiteral("-334원"));
  EXPECT_EQ(Panel().ItemPayValue()->text(), QStringLiteral("3,666원"));
  EXPECT_EQ(Panel().ItemRestValue()->text(), QStringLiteral("0원"));

  lines[0]->Quantity = 3;
  lines[0]->PaidApartQuantity = 0;
  // A 10% discount on 12,000 gives 10,800. One checked coffee carries 4,000 × 10% = 400, so pay is
  // 3,600 and rest is 10,800 - 3,600 = 7,200.
  Panel().SetItemSource(&lines, TOrderDiscountState{TDiscountKind::dkPercent, 10, {}}, 10800, 10800);
  Check(Panel().ItemCheck(0));
  EXPECT_EQ(Panel().DiscountShareValue()->text(), QStringLiteral("-400원"));
  EXPECT_EQ(Panel().ItemPayValue()->text(), QStringLiteral("3,600원"));
  EXPECT_EQ(Panel().ItemRestValue()->text(), QStringLiteral("7,200원"));
}

// The item tab is refused twice with the same message: first before any item source is set, then
// with an empty line list. Both times the panel stays in amount mode.
TEST_F(DutchPanelTest, TheItemTabNeedsItems) {
  Panel().Open(Session(10000));
  Tap(Panel().ItemsTab());
  TCartLineList none;
  Panel().SetItemSource(&none, {}, 0, 10000);
  Tap(Panel().ItemsTab());
  EXPECT_EQ(Messages(), (std::vector<QString>{QStringLiteral("결제할 품목이 없습니다."),
                                              QStringLiteral("결제할 품목이 없습니다.")}));
  EXPECT_EQ(Panel().SplitModeValue(), TfraDutchPaySection::kAmountMode);
  EXPECT_TRUE(Panel().AmountPanel()->isVisible());
}

// Cancel only asks the owner to close, passing the panel itself as sender. Hiding the panel and
// clearing the typed amount happen in ClosePanel.
TEST_F(DutchPanelTest, CancelAsksTheScreenToCloseAndClosingForgetsTheTypedAmount) {
  int closeRequests = 0;
  Panel().OnCloseRequest = [&](QObject* sender) {
    EXPECT_EQ(sender, &Panel());
    ++closeRequests;
  };
  Panel().Open(Session(10000));
  Panel().show();
  Keys({0, 10});
  Tap(Panel().CancelButton());
  EXPECT_EQ(closeRequests, 1);
  Panel().ClosePanel();
  EXPECT_FALSE(Panel().isVisible());
  EXPECT_TRUE(Panel().AmountText().isEmpty());
}

// ------------------------------------------------------------------ the screen

namespace {

class DutchPayScreenTest : public SalesScreenTest {
 protected:
  // Seeds a green tea menu at 3,000 and a table T1 in a new hall layout. The table is marked for 2
  // guests, which is the guest count the equal tab later starts from.
  void SetUp() override {
    SalesScreenTest::SetUp();
    TStoreContextService::SeedMenu(QStringLiteral("m-tea"), QStringLiteral("c-coffee"), QStringLiteral("TEA"),
                                   QStringLiteral("녹차"), 3000, 30, false, TAppClock::NowIsoText());
    TTableLayoutRepository layouts;
    TTableLayoutInfo hall;
    layouts.AddLayout(TStoreContextService::CurrentStoreProfileId(), QStringLiteral("홀"), hall, 10);
    layouts.AddTable(hall.LayoutId, QStringLiteral("T1"), table_, 10);
    table_.GuestCount = 2;
  }
  TfraDutchPaySection& Panel() { return *Screen().DutchPaySection(); }
  // A table with 4 americanos and 2 green teas (24,000), sent to the kitchen and
  // opened again, with the split panel open.
  void OpenTableWithPanel() {
    // Counts each time the screen reports the table order closed, so a test can tell when the last
    // part ends the table.
    Screen().OnTableOrderClosed = [this](QObject*) { ++closed_; };
    Screen().OpenEntry(SalesFlowTypes::MakeTableEntryContext(table_));
    for (int i = 0; i < 4; ++i) Tap(Card(QStringLiteral("아메리카노")));
    for (int i = 0; i < 2; ++i) Tap(Card(QStringLiteral("녹차")));
    // The dialog handler is queued before More is tapped, so the dialog finds its handler and taps
    // the split-pay button. Screen mode 2 is the value the screen holds while the panel is open; 0
    // is the product grid.
    modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->DutchPayButton()); });
    Tap(Screen().MoreButton());
    ASSERT_EQ(Screen().Mode(), 2);
    ASSERT_TRUE(Panel().isVisible());
    // Read after the panel opens, once the table order exists, so the SQL helpers can filter on
    // it.
    sessionId_ = Screen().SalesFlow().GetActiveTableOrderId(table_.TableId);
  }
  // Proceeds and pays the quoted part in the popup; returns the amount the popup was given.
  std::int32_t PayPart(void (*pay)(TfrmPaymentPopup*)) {
    std::int32_t due = -1;
    // The popup handler records the amount due and asserts split-pay mode before paying. The
    // preview handler keeps the receipt text and closes the preview. Zero unexpected and zero
    // pending modals after the tap confirm that both dialogs appeared and nothing else did.
    modals_.Push<TfrmPaymentPopup>([&due, pay](TfrmPaymentPopup* p) {
      due = p->Model().AmountDue();
      EXPECT_TRUE(p->Model().DutchActive());
      pay(p);
    });
    modals_.Push<TfrmReceiptPreview>([this](TfrmReceiptPreview* p) {
      previewText_ = p->Preview()->toPlainText();
      p->reject();
    });
    Tap(Panel().ProceedButton());
    EXPECT_EQ(ModalRunner::Unexpected(), 0);
    EXPECT_EQ(ModalRunner::Pending(), 0);
    return due;
  }
  // Computes the table total minus the totals of its paid child orders. COALESCE makes it the full
  // total before any part is paid. It depends on sessionId_, so it must run after
  // OpenTableWithPanel.
  std::int64_t DbBalance() {
    return Count(QStringLiteral("SELECT t.total_amount - COALESCE((SELECT SUM(o.total_amount) FROM orders o WHERE "
                                "o.parent_table_order_id = t.table_order_id AND o.payment_status = 'paid'), 0) "
                                "FROM table_orders t WHERE t.table_order_id = '%1'")
                     .arg(sessionId_));
  }
  // Counts settlement rows of one kind for the current table order.
  std::int64_t Settlements(const QString& kind) {
    return Count(QStringLiteral("SELECT COUNT(*) FROM table_order_settlements WHERE table_order_id = '%1' AND "
                                "settlement_kind = '%2'")
                     .arg(sessionId_, kind));
  }
  // Finds a row by its item name, since the tests do not rely on row order. If no row matches, it
  // records a failure and returns 0.
  int RowOf(const QString& name) {
    for (int i = 0; i < Panel().ItemRowCount(); ++i)
      if (Panel().ItemName(i)->text() == name) return i;
    ADD_FAILURE() << "no row " << name.toStdString();
    return 0;
  }

  TTableInfo table_;
  QString sessionId_;
  int closed_ = 0;
};

}  // namespace

TEST_F(DutchPayScreenTest, ATableIsPaidByAmountSharesAndItemsUntilItCloses) {
  FakeTcpPrinter receipt;
  SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), receipt.Port());
  OpenTableWithPanel();
  // Four americanos and two 3,000-won teas make 24,000 both in the database and on the panel.
  EXPECT_EQ(DbBalance(), 24000);
  EXPECT_EQ(Panel().AmountBalanceValue()->text(), QStringLiteral("24,000원"));
  Tap(Screen().OrderCompleteButton());  // nothing while the panel is open
  EXPECT_EQ(Screen().Mode(), 2);
  EXPECT_EQ(closed_, 0);

  // 1. An amount, in cash.
  Tap(Panel().KeypadButton(5));  // 6
  for (int i = 0; i < 3; ++i) Tap(Panel().KeypadButton(10));
  // 6,000 in cash leaves 24,000 - 6,000 = 18,000. This is recorded as one amount split and shown
  // on the receipt preview, and the panel stays open on the new balance.
  EXPECT_EQ(PayPart(PayCash), 6000);
  EXPECT_EQ(DbBalance(), 18000);
  EXPECT_EQ(Screen().SalesFlow().GetTableBalance(table_.TableId), 18000);
  EXPECT_EQ(Settlements(QStringLiteral("amount_split")), 1);
  EXPECT_TRUE(previewText_.contains(QStringLiteral("더치페이(금액) · 잔여 18,000원"))) << previewText_.toStdString();
  EXPECT_EQ(Screen().Mode(), 2);
  EXPECT_TRUE(Panel().isVisible());
  EXPECT_EQ(Panel().AmountBalanceValue()->text(), QStringLiteral("18,000원"));
  EXPECT_FALSE(Screen().PaymentInProgress());

  // Items are quoted against what the table still owes, not the balance the
  // panel was opened with: everything left costs 18,000 now, not 24,000.
  Tap(Panel().ItemsTab());
  ASSERT_EQ(Panel().ItemRowCount(), 2);
  for (int row = 0; row < 2; ++row) {
    // Each row is checked and raised to its maximum. The subtotal then shows all 24,000, while the
    // pay value is capped at the 18,000 still owed.
    Check(Panel().ItemCheck(row));
    while (Panel().ItemPlus(row)->isEnabled()) Tap(Panel().ItemPlus(row));
  }
  EXPECT_EQ(Panel().SelectedSubtotalValue()->text(), QStringLiteral("24,000원"));
  EXPECT_EQ(Panel().ItemPayValue()->text(), QStringLiteral("18,000원"));
  // Unchecks both rows so no item selection carries over into the equal tab.
  for (int row = 0; row < 2; ++row) Check(Panel().ItemCheck(row));

  // 2. One share of three, in cash.
  Tap(Panel().EqualTab());
  // One plus moves the guests from the table's 2 to 3: 18,000 / 3 = 6,000 per share.
  Tap(Panel().GuestPlus());
  EXPECT_EQ(Panel().EqualPayValue()->text(), QStringLiteral("6,000원"));
  EXPECT_EQ(PayPart(PayCash), 6000);
  EXPECT_EQ(DbBalance(), 12000);
  // The settlement row stores 3 guests and 1 share, which is what lets the panel show progress 1
  // of 3 afterwards.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM table_order_settlements WHERE table_order_id = '%1' AND "
                                 "settlement_kind = 'equal_split' AND guest_count = 3 AND share_count = 1")
                      .arg(sessionId_)),
            1);
  EXPECT_EQ(Panel().SplitModeValue(), TfraDutchPaySection::kEqualMode);
  EXPECT_EQ(Panel().ProgressLabel()->text(), QStringLiteral("이미 결제된 인분: 1/3 · 남은 2인분"));
  EXPECT_EQ(Panel().ShareLabel()->text(), QStringLiteral("1 / 2"));
  EXPECT_EQ(Panel().ProceedButton()->Caption(), QStringLiteral("다음 결제 진행"));
  EXPECT_EQ(Panel().EqualBalanceValue()->text(), QStringLiteral("12,000원"));

  // 3. The two green teas, by card.
  Tap(Panel().ItemsTab());
  // Two teas at 3,000 make 6,000. Checking starts at 1 and one plus makes 2.
  const int tea = RowOf(QStringLiteral("녹차"));
  Check(Panel().ItemCheck(tea));
  Tap(Panel().ItemPlus(tea));
  EXPECT_EQ(Panel().ItemPayValue()->text(), QStringLiteral("6,000원"));
  EXPECT_EQ(PayPart(PayCard), 6000);
  EXPECT_EQ(DbBalance(), 6000);
  EXPECT_TRUE(previewText_.contains(QStringLiteral("더치페이(품목) · 잔여 6,000원"))) << previewText_.toStdString();
  EXPECT_EQ(Settlements(QStringLiteral("item_split")), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT paid_quantity FROM table_order_items WHERE table_order_id = '%1' AND "
                                 "menu_id = 'm-tea'")
                      .arg(sessionId_)),
            2);
  // Exactly one paid card order for this table reached a finalized payment attempt.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders o JOIN payment_attempts a ON a.order_id = o.order_id "
                                 "WHERE o.parent_table_order_id = '%1' AND o.payment_method = 'card' AND "
                                 "o.payment_status = 'paid' AND a.finalization_status = 'finalized'")
                      .arg(sessionId_)),
            1);
  // The rows come from the reloaded table: the teas are paid and gone.
  EXPECT_EQ(Panel().SplitModeValue(), TfraDutchPaySection::kItemMode);
  ASSERT_EQ(Panel().ItemRowCount(), 1);
  EXPECT_EQ(Panel().ItemName(0)->text(), QStringLiteral("아메리카노"));
  EXPECT_EQ(closed_, 0);

  // 4. The rest as one amount closes the table.
  Tap(Panel().AmountTab());
  Tap(Panel().FullBalanceButton());
  EXPECT_EQ(PayPart(PayCash), 6000);
  EXPECT_EQ(DbBalance(), 0);
  EXPECT_EQ(Settlements(QStringLiteral("full")), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM table_orders WHERE table_order_id = '%1' AND status = 'closed'")
                      .arg(sessionId_)),
            1);
  EXPECT_EQ(Count(QStringLiteral("SELECT COALESCE(SUM(p.amount), 0) FROM order_payments p JOIN orders o ON "
                                 "o.order_id = p.order_id WHERE o.parent_table_order_id = '%1'")
                      .arg(sessionId_)),
            24000);
  EXPECT_EQ(closed_, 1);
  EXPECT_EQ(Screen().Mode(), 0);
  EXPECT_FALSE(Panel().isVisible());
  EXPECT_EQ(receipt.WaitForJobs(4).size(), 4u);
  EXPECT_TRUE(boxes_.Requests().empty());
}

// The receipt and kitchen printers share one fake port. The preview handler is queued only later,
// so the first proceed is still in progress while the test taps again.
TEST_F(DutchPayScreenTest, ASecondTapOnProceedWhileTheReceiptPrintsDoesNothing) {
  FakeTcpPrinter printer;
  SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), printer.Port());
  SavePrinter(QStringLiteral("k1"), QStringLiteral("kitchen"), printer.Port());
  OpenTableWithPanel();
  Tap(Panel().KeypadButton(5));
  for (int i = 0; i < 3; ++i) Tap(Panel().KeypadButton(10));
  modals_.Push<TfrmPaymentPopup>(PayCash);
  Tap(Panel().ProceedButton());
  // The receipt is out; the kitchen ticket waits for its timer.
  EXPECT_EQ(printer.WaitForJobs(1, 1000).size(), 1u);
  ASSERT_TRUE(Screen().PaymentInProgress());
  // The second tap raises no popup and adds no settlement, because a payment is already in
  // progress.
  Tap(Panel().ProceedButton());
  EXPECT_EQ(ModalRunner::Unexpected(), 0);  // no second popup
  EXPECT_EQ(Settlements(QStringLiteral("amount_split")), 1);
  bool previewed = false;
  // Queued now so the pending preview finds a handler; the test waits up to 5 seconds for it to
  // open.
  modals_.Push<TfrmReceiptPreview>([&](TfrmReceiptPreview* p) {
    previewed = true;
    p->reject();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return previewed; }, 5000));
  Drain();
  EXPECT_FALSE(Screen().PaymentInProgress());
  EXPECT_EQ(DbBalance(), 18000);
  // The panel followed the payment once the table was reloaded.
  EXPECT_TRUE(Panel().isVisible());
  EXPECT_EQ(Panel().AmountBalanceValue()->text(), QStringLiteral("18,000원"));
  EXPECT_TRUE(boxes_.Requests().empty());
}

TEST_F(DutchPayScreenTest, ThePanelOpensOnlyOverATableThatStillOwesAndCancelReturnsToTheGrid) {
  // With an empty cart, split pay is refused with a message and the screen stays on the grid.
  Screen().OpenEntry(SalesFlowTypes::MakeTableEntryContext(table_));
  modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->DutchPayButton()); });
  Tap(Screen().MoreButton());  // empty cart
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Text, QStringLiteral("주문 항목이 없습니다."));
  EXPECT_EQ(Screen().Mode(), 0);

  OpenTableWithPanel();
  // While the panel is open, the product cards are hidden and More is disabled.
  EXPECT_FALSE(Screen().ProductCards().front()->isVisible());
  EXPECT_FALSE(Screen().MoreButton()->isEnabled());
  Tap(Panel().CancelButton());
  EXPECT_EQ(Screen().Mode(), 0);
  EXPECT_FALSE(Panel().isVisible());
  EXPECT_TRUE(Screen().ProductCards().front()->isVisible());
  // Cancelling wrote no child order for the table.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE parent_table_order_id = '%1'").arg(sessionId_)), 0);
}

TEST_F(DutchPayScreenTest, AFailedPartLeavesTheTableAsItWasAndAnUnrecoveredCardHoldsTheNextTry) {
  FakeTcpPrinter receipt;
  SavePrinter(QStringLiteral("r1"), QStringLiteral("receipt"), receipt.Port());
  OpenTableWithPanel();
  QString message;
  // While the panel is open, the screen refuses to move or merge the table and gives the
  // close-split-pay-first text.
  EXPECT_TRUE(Screen().BlocksTableMoveOrMerge(table_.TableId, message));
  EXPECT_EQ(message, AppLocale::TextCloseDutchPayFirst());

  // The cashier closes the popup: nothing happens.
  Tap(Panel().KeypadButton(5));
  for (int i = 0; i < 3; ++i) Tap(Panel().KeypadButton(10));
  // A rejected popup pays nothing: the balance stays at 24,000 and no payment remains in progress.
  modals_.Push<TfrmPaymentPopup>([](TfrmPaymentPopup* p) { p->reject(); });
  Tap(Panel().ProceedButton());
  EXPECT_FALSE(Screen().PaymentInProgress());
  EXPECT_EQ(DbBalance(), 24000);

  struct Case {
    const char* name;
    void (*pay)(TfrmPaymentPopup*);
    QString messageStart;
    std::int64_t recoveryAttempts;  // card approvals left for recovery
  };
  // Cash runs first because it must leave no attempt needing recovery. The card case then leaves
  // one, which blocks the later try.
  const Case cases[] = {
      {"cash", PayCash, QStringLiteral("결제 처리 중 오류가 발생했습니다: "), 0},
      {"card", PayCard,
       QStringLiteral("카드 승인은 완료되었지만 로컬 저장 마감 중 오류가 발생했습니다.\r\n복구 필요 상태로 기록되었는지 "
                      "확인해 주세요.\r\n\r\n"),
       1},
  };
  // This trigger aborts every settlement insert with a fixed message, so each part fails at that
  // step and the error text ends with it.
  Db().ExecSql(QStringLiteral("CREATE TEMP TRIGGER refuse_settlement BEFORE INSERT ON table_order_settlements "
                              "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = boxes_.Requests().size();
    modals_.Push<TfrmPaymentPopup>(c.pay);
    Tap(Panel().ProceedButton());
    // A failed part shows only an error box, with no receipt preview. The balance and mode are
    // unchanged, and the typed 6,000 stays for another try.
    EXPECT_EQ(ModalRunner::Unexpected(), 0);  // no preview
    ASSERT_EQ(boxes_.Requests().size(), before + 1);
    EXPECT_TRUE(boxes_.Requests().back().Text.startsWith(c.messageStart)) << boxes_.Requests().back().Text.toStdString();
    EXPECT_TRUE(boxes_.Requests().back().Text.endsWith(QStringLiteral("disk is full")));
    EXPECT_FALSE(Screen().PaymentInProgress());
    EXPECT_EQ(DbBalance(), 24000);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE recovery_status = 'required'")),
              c.recoveryAttempts);
    EXPECT_EQ(Screen().Mode(), 2);
    EXPECT_EQ(Panel().AmountText(), QStringLiteral("6000"));
  }

  // The database takes writes again, but the card part's approval waits for
  // recovery: the customer paid it, so the same share is not taken a second time.
  Db().ExecSql(QStringLiteral("DROP TRIGGER refuse_settlement"));
  const std::size_t before = boxes_.Requests().size();
  // Even with writes working again, proceed raises no popup. It shows a message naming the
  // recovery state, because one card approval is still unrecovered.
  Tap(Panel().ProceedButton());
  EXPECT_EQ(ModalRunner::Unexpected(), 0);  // no popup
  ASSERT_EQ(boxes_.Requests().size(), before + 1);
  EXPECT_TRUE(boxes_.Requests().back().Text.contains(QStringLiteral("\"복구 필요\"")));
  EXPECT_EQ(DbBalance(), 24000);
  EXPECT_FALSE(Screen().PaymentInProgress());

  // Once that approval is recovered, the next part is paid once.
  Db().ExecSql(QStringLiteral("UPDATE payment_attempts SET finalization_status = 'finalized', "
                              "recovery_status = 'none'"));
  EXPECT_EQ(PayPart(PayCash), 6000);
  EXPECT_EQ(DbBalance(), 18000);
  EXPECT_EQ(Settlements(QStringLiteral("amount_split")), 1);
}
