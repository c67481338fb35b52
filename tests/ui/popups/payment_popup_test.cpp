/*
 * Widget tests for TfrmPaymentPopup, driven through its buttons, with the card terminal, message
 * boxes and modal dialogs scripted by fixture members. Tests that call Execute first queue a
 * handler with modals_.Push, which taps the popup while it runs modally, and queue message-box
 * answers with boxes_.Answer. Afterwards they read the returned tenders and method, CardScript
 * calls, recorded boxes and the log. Other tests build and show the popup directly. Together they
 * cover completion and the store callback, the close question and voiding of card approvals,
 * terminal failures, taps that arrive during a card approval, and the summary, history and
 * quick-cash displays.
 */
#include "card_script.h"
#include "popup_test_util.h"
#include "support/message_box_script.h"
#include "support/temp_env.h"
#include "ui/kit/app_tile_button.h"
#include "ui/popups/payment_popup.h"

#include <QLabel>
#include <QTest>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>

using PopupTest::Tap;

namespace {

// card_ installs the scripted terminal as the popup's card factory for the whole test, so tests
// change or read card_.script. boxes_ records every message box and returns queued answers.
// modals_ runs queued handlers against modal dialogs.
class PaymentPopupTest : public DbTest {
 protected:
  // A settle time of 0 lets a test press the action button again right after an approval. The
  // reentrancy test switches to -1 to exercise the program's pause, in which queued taps are
  // ignored.
  void SetUp() override {
    DbTest::SetUp();
    TfrmPaymentPopup::SetInputSettleMsForTesting(0);
  }
  // Restores -1 before the base teardown, so the next test does not inherit the 0.
  void TearDown() override {
    TfrmPaymentPopup::SetInputSettleMsForTesting(-1);
    DbTest::TearDown();
  }
  // Same index mapping as the model tests: '1'–'9' are keys 0–8 and '0' is key 10.
  void TypeDigits(TfrmPaymentPopup* p, const QString& digits) {
    for (const QChar c : digits) Tap(p->KeypadButton(c == QLatin1Char('0') ? 10 : c.unicode() - '1'));
  }

  ScopedCardScript card_;
  ScriptedMessageBoxes boxes_;
  PopupTest::ScopedModals modals_;
};

}  // namespace

// The action tap completes the payment and switches to the completion panel, with input disabled
// and amounts shown with separators. Execute returns true and the tender only after the confirm
// tap.
TEST_F(PaymentPopupTest, CashSaleReturnsTheTenderOnlyAfterTheCompletionConfirm) {
  modals_.Push<TfrmPaymentPopup>([this](TfrmPaymentPopup* p) {
    TypeDigits(p, QStringLiteral("50000"));
    EXPECT_EQ(p->InputAmountLabel()->text(), QStringLiteral("50,000"));
    Tap(p->ActionButton());
    ASSERT_TRUE(p->Model().Completed());
    EXPECT_FALSE(p->ActionButton()->isVisible());
    EXPECT_FALSE(p->KeypadButton(0)->isEnabled());
    EXPECT_FALSE(p->CashButton()->isEnabled());
    EXPECT_TRUE(p->CompleteConfirmButton()->isEnabled());
    EXPECT_EQ(p->CompleteValue(2)->text(), QStringLiteral("50,000"));  // received
    EXPECT_EQ(p->CompleteValue(3)->text(), QStringLiteral("37,700"));  // change
    Tap(p->CompleteConfirmButton());
  });
  std::vector<TOrderPaymentEntry> tenders;
  QString method;
  ASSERT_TRUE(TfrmPaymentPopup::Execute(nullptr, 12300, {}, false, QString(), tenders, method));
  EXPECT_EQ(method, QStringLiteral("cash"));
  ASSERT_EQ(tenders.size(), 1u);
  EXPECT_EQ(tenders[0].Amount, 12300);
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
}

// Two card approvals of 5,000 and 3,000 leave the payment short, so the close tap raises the close
// question. Yes voids both, in approval order, and Execute clears tenders and method.
TEST_F(PaymentPopupTest, ClosingAfterACardApprovalVoidsEveryApprovedCardAndLogsIt) {
  modals_.Push<TfrmPaymentPopup>([this](TfrmPaymentPopup* p) {
    Tap(p->CardButton());
    TypeDigits(p, QStringLiteral("5000"));
    Tap(p->ActionButton());
    TypeDigits(p, QStringLiteral("3000"));
    Tap(p->ActionButton());
    ASSERT_EQ(p->Model().Tenders().size(), 2u);
    Tap(p->CloseButton());
  });
  // Queued before Execute, this Yes answers the close question raised by the handler's close tap.
  boxes_.Answer(MsgResult::Yes);  // close the payment
  TPaymentPopupOptions options;
  options.VatAmount = 1118;  // VAT in 12,300
  std::vector<TOrderPaymentEntry> tenders;
  QString method;
  EXPECT_FALSE(TfrmPaymentPopup::Execute(nullptr, 12300, options, false, QString(), tenders, method));
  EXPECT_TRUE(tenders.empty());
  EXPECT_TRUE(method.isEmpty());
  const auto voids = card_.script.Voids();
  ASSERT_EQ(voids.size(), 2u);
  EXPECT_EQ(voids[0].Amount, 5000);
  EXPECT_EQ(voids[0].ApprovalNo, QStringLiteral("A0001"));
  // 5,590,000 ÷ 12,300 = 454.47, truncated to 454, the same proportional share sent with the
  // approval.
  EXPECT_EQ(voids[0].Vat, 454);  // 1,118 × 5,000 ÷ 12,300
  EXPECT_EQ(voids[1].Amount, 3000);
  EXPECT_EQ(voids[1].ApprovalNo, QStringLiteral("A0002"));
  const QString log = PopupTest::LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("Payment.Close: card approval taken back amount=5000 vat=454 approvalNo=A0001 result=voided")));
  EXPECT_TRUE(log.contains(QStringLiteral("approvalNo=A0002 result=voided")));
  // The cashier was asked first, with each approval that would be voided named.
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_TRUE(boxes_.Requests()[0].Text.contains(QStringLiteral("카드 승인 취소: 5,000 (승인번호 A0001)")));
  EXPECT_TRUE(boxes_.Requests()[0].Text.contains(QStringLiteral("카드 승인 취소: 3,000 (승인번호 A0002)")));
  // No cash was tendered, so the question has no line for cash to hand back.
  EXPECT_FALSE(boxes_.Requests()[0].Text.contains(QStringLiteral("돌려줄 현금")));
}

// With voids failing, closing through the window's close box still asks first and then shows a
// second box with the terminal's message.
TEST_F(PaymentPopupTest, AVoidThatFailsIsReportedToTheCashier) {
  card_.script.voidFails = true;
  modals_.Push<TfrmPaymentPopup>([this](TfrmPaymentPopup* p) {
    Tap(p->CardButton());
    TypeDigits(p, QStringLiteral("5000"));
    Tap(p->ActionButton());  // 5,000 of 9,000
    ASSERT_FALSE(p->Model().Completed());
    p->close();  // the window's close box
  });
  boxes_.Answer(MsgResult::Yes);
  std::vector<TOrderPaymentEntry> tenders;
  QString method;
  EXPECT_FALSE(TfrmPaymentPopup::Execute(nullptr, 9000, {}, false, QString(), tenders, method));
  ASSERT_EQ(card_.script.Voids().size(), 1u);
  ASSERT_EQ(boxes_.Requests().size(), 2u);  // the question, then the failure
  EXPECT_TRUE(boxes_.Requests()[1].Text.contains(QStringLiteral("terminal offline")));
  EXPECT_TRUE(PopupTest::LogText().contains(QStringLiteral("result=void failed: terminal offline")));
}

// The second approval throws. The script drops that call before throwing, so only the first
// approval counts, and only A0001 is voided later.
TEST_F(PaymentPopupTest, ATerminalFailureEndsThePressTheCashierSeesItAndTheEarlierCardIsVoidedOnClose) {
  card_.script.throwAtApproval = 2;
  modals_.Push<TfrmPaymentPopup>([this](TfrmPaymentPopup* p) {
    Tap(p->CardButton());
    TypeDigits(p, QStringLiteral("5000"));
    Tap(p->ActionButton());  // approved
    TypeDigits(p, QStringLiteral("3000"));
    Tap(p->ActionButton());  // the terminal cannot be reached
    // The press ended without a tender; the popup is still there to work with.
    ASSERT_TRUE(p->isVisible());
    ASSERT_EQ(p->Model().Tenders().size(), 1u);
    ASSERT_EQ(boxes_.Requests().size(), 1u);
    EXPECT_TRUE(boxes_.Requests()[0].Text.contains(QStringLiteral("connection refused")));
    // Queued only now, after the failure box, so it answers the close question raised by the next
    // tap.
    boxes_.Answer(MsgResult::Yes);
    Tap(p->CloseButton());
  });
  std::vector<TOrderPaymentEntry> tenders;
  QString method;
  EXPECT_FALSE(TfrmPaymentPopup::Execute(nullptr, 12300, {}, false, QString(), tenders, method));
  const auto voids = card_.script.Voids();
  ASSERT_EQ(voids.size(), 1u);
  EXPECT_EQ(voids[0].ApprovalNo, QStringLiteral("A0001"));
  // The popup caught the AppError and logged it instead of letting it end the dialog.
  EXPECT_TRUE(PopupTest::LogText().contains(QStringLiteral("Unhandled exception (AppError): TCP connect failed")));
}

// Only cash was tendered, so closing makes no terminal call, and the question names the 4,000 to
// return.
TEST_F(PaymentPopupTest, ClosingWithoutACardApprovalVoidsNothingAndNamesTheCashToHandBack) {
  modals_.Push<TfrmPaymentPopup>([this](TfrmPaymentPopup* p) {
    TypeDigits(p, QStringLiteral("4000"));
    Tap(p->ActionButton());  // cash 4,000 of 9,000
    Tap(p->CloseButton());
  });
  boxes_.Answer(MsgResult::Yes);
  std::vector<TOrderPaymentEntry> tenders;
  QString method;
  EXPECT_FALSE(TfrmPaymentPopup::Execute(nullptr, 9000, {}, false, QString(), tenders, method));
  EXPECT_TRUE(card_.script.calls.empty());
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_TRUE(boxes_.Requests()[0].Text.contains(QStringLiteral("돌려줄 현금: 4,000")));
}

// Tenders that do not cover the amount: the cashier is asked before the window
// closes, and No keeps it open with every tender, to be completed.
TEST_F(PaymentPopupTest, NoToTheCloseQuestionKeepsThePaymentOpen) {
  std::vector<TOrderPaymentEntry> stored;
  const TPaymentStoreFunction store = [&stored](const std::vector<TOrderPaymentEntry>& t, const QString&) {
    stored = t;
    return true;
  };
  // The first close tap and the Escape key each ask once, and each gets a No, so the 5,000 card
  // tender survives both. The cash press then pays the remaining 4,000 from the prefilled input.
  modals_.Push<TfrmPaymentPopup>([this](TfrmPaymentPopup* p) {
    Tap(p->CardButton());
    TypeDigits(p, QStringLiteral("5000"));
    Tap(p->ActionButton());
    boxes_.Answer(MsgResult::No);
    Tap(p->CloseButton());
    QTest::keyClick(p, Qt::Key_Escape);  // asked again, No again
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(boxes_.Requests().size(), 2u);
    Tap(p->CashButton());
    Tap(p->ActionButton());  // the rest in cash
    ASSERT_TRUE(p->Model().Completed());
    Tap(p->CompleteConfirmButton());
  });
  // Answers the first close question. The No queued inside the handler answers the one raised by
  // Escape.
  boxes_.Answer(MsgResult::No);
  std::vector<TOrderPaymentEntry> tenders;
  QString method;
  // The completed payment goes through the store callback with both tenders, and the method is
  // mixed because card and cash were combined.
  ASSERT_TRUE(TfrmPaymentPopup::Execute(nullptr, 9000, {}, false, QString(), tenders, method, store));
  EXPECT_EQ(method, QStringLiteral("mixed"));
  EXPECT_EQ(stored.size(), 2u);
  EXPECT_TRUE(card_.script.Voids().empty());
}

// Once the tenders cover the amount the sale is stored before the completion
// panel shows; every way of closing the window then completes, nothing is voided.
TEST_F(PaymentPopupTest, TheSaleIsStoredBeforeTheCompletionAndEveryCloseCompletes) {
  const struct {
    const char* name;
    std::function<void(TfrmPaymentPopup*)> close;
  } closes[] = {
      {"confirm", [](TfrmPaymentPopup* p) { Tap(p->CompleteConfirmButton()); }},
      {"x", [](TfrmPaymentPopup* p) { Tap(p->CloseButton()); }},
      {"escape", [](TfrmPaymentPopup* p) { QTest::keyClick(p, Qt::Key_Escape); }},
      {"window close box", [](TfrmPaymentPopup* p) { p->close(); }},
  };
  for (const auto& c : closes) {
    SCOPED_TRACE(c.name);
    int stores = 0;
    // Starts true, so the expectation after Execute fails unless the store ran and saw the confirm
    // button still disabled.
    bool panelShownAtStore = true;
    TfrmPaymentPopup* popup = nullptr;
    // Called once per loop pass. It records whether the completion panel was already enabled when
    // the sale was stored.
    const TPaymentStoreFunction store = [&](const std::vector<TOrderPaymentEntry>& t, const QString& m) {
      ++stores;
      panelShownAtStore = popup && popup->CompleteConfirmButton()->isEnabled();
      EXPECT_EQ(m, QStringLiteral("card"));
      EXPECT_EQ(t.size(), 1u);
      return true;
    };
    modals_.Push<TfrmPaymentPopup>([&](TfrmPaymentPopup* p) {
      popup = p;
      Tap(p->CardButton());
      Tap(p->ActionButton());  // the whole amount
      ASSERT_TRUE(p->Model().Completed());
      EXPECT_EQ(stores, 1);
      EXPECT_TRUE(p->CompleteConfirmButton()->isEnabled());
      c.close(p);
    });
    std::vector<TOrderPaymentEntry> tenders;
    QString method;
    EXPECT_TRUE(TfrmPaymentPopup::Execute(nullptr, 9000, {}, false, QString(), tenders, method, store));
    EXPECT_EQ(stores, 1);
    EXPECT_FALSE(panelShownAtStore);
    EXPECT_EQ(tenders.size(), 1u);
    // Each close path has consumed its queued handler, so none carries over to the next pass.
    EXPECT_EQ(ModalRunner::Pending(), 0);
  }
  // Once stored, no close path asks a question or voids a card.
  EXPECT_TRUE(card_.script.Voids().empty());
  EXPECT_TRUE(boxes_.Requests().empty());
}

// A store that fails has told the cashier and dealt with the approvals: the
// window closes at once and takes nothing back itself.
TEST_F(PaymentPopupTest, AStoreThatFailsClosesTheWindowWithoutVoiding) {
  int stores = 0;
  const TPaymentStoreFunction store = [&stores](const std::vector<TOrderPaymentEntry>&, const QString&) {
    ++stores;
    return false;
  };
  // The store fails inside the action tap, so the popup is already hidden when the handler checks
  // it.
  modals_.Push<TfrmPaymentPopup>([](TfrmPaymentPopup* p) {
    Tap(p->CardButton());
    Tap(p->ActionButton());
    EXPECT_FALSE(p->isVisible());
    Tap(p->CompleteConfirmButton());  // a late tap changes nothing
  });
  std::vector<TOrderPaymentEntry> tenders;
  QString method;
  EXPECT_FALSE(TfrmPaymentPopup::Execute(nullptr, 9000, {}, false, QString(), tenders, method, store));
  EXPECT_EQ(stores, 1);
  EXPECT_TRUE(tenders.empty());
  EXPECT_TRUE(card_.script.Voids().empty());
  EXPECT_TRUE(boxes_.Requests().empty());
}

// Builds the popup without Execute so the test can swap the card factory while it is open.
TEST_F(PaymentPopupTest, ASecondTapWhileACardPaymentIsUnderWayDoesNothing) {
  TfrmPaymentPopup::SetInputSettleMsForTesting(-1);  // the program's pause after an approval
  TfrmPaymentPopup popup(nullptr, 12300, {}, false, QString());
  popup.show();
  Tap(popup.CardButton());
  TypeDigits(&popup, QStringLiteral("5000"));
  // A tap that reaches the popup while the terminal still holds the window.
  card_.script.declines.clear();
  bool reentered = false;
  // Emits the action button's click while ApproveCard is still running, as a tap that reaches the
  // popup during the terminal call would.
  struct Reentrant : ScriptedCardService {
    Reentrant(CardScript& s, TfrmPaymentPopup* p, bool& flag) : ScriptedCardService(s), popup(p), flag(flag) {}
    TVanApprovalResponse ApproveCard(std::int64_t a, std::int64_t v) override {
      flag = true;
      emit popup->ActionButton()->OnClick(popup->ActionButton());
      return ScriptedCardService::ApproveCard(a, v);
    }
    TfrmPaymentPopup* popup;
    bool& flag;
  };
  PaymentPopupCard::SetFactoryForTesting(
      [&] { return std::make_unique<Reentrant>(card_.script, &popup, reentered); });
  Tap(popup.ActionButton());
  EXPECT_TRUE(reentered);
  EXPECT_EQ(card_.script.ApproveCount(), 1);
  // The taps queued behind the approval arrive right after it: ignored too.
  Tap(popup.ActionButton());
  Tap(popup.ActionButton());
  EXPECT_EQ(card_.script.ApproveCount(), 1);
  ASSERT_EQ(popup.Model().Tenders().size(), 1u);
  // 12,300 − 5,000 = 7,300: one tender despite three extra presses.
  EXPECT_EQ(popup.Model().Remaining(), 7300);

  // After a declined partial payment the same holds.
  card_.script.declines.push_back(QStringLiteral("거절"));
  PaymentPopupCard::SetFactoryForTesting([this] { return std::make_unique<ScriptedCardService>(card_.script); });
  // With no pause this press reaches the terminal and is declined, the second approval request.
  TfrmPaymentPopup::SetInputSettleMsForTesting(0);  // the cashier tries again later
  Tap(popup.ActionButton());
  TfrmPaymentPopup::SetInputSettleMsForTesting(-1);
  // The pause is back after the decline, so this press sends nothing: the count stays at 2 and no
  // tender is added.
  Tap(popup.ActionButton());
  EXPECT_EQ(card_.script.ApproveCount(), 2);
  EXPECT_EQ(popup.Model().Tenders().size(), 1u);
  popup.reject();
}

// A declined approval shows one box captioned with the terminal's message, changes the card hint,
// and leaves the action button enabled for another try.
TEST_F(PaymentPopupTest, DeclinedCardShowsTheWarningAndKeepsCardMode) {
  card_.script.declines.push_back(QStringLiteral("잔액 부족"));
  TfrmPaymentPopup popup(nullptr, 8000, {}, false, QString());
  popup.show();
  Tap(popup.CardButton());
  Tap(popup.ActionButton());
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Caption, QStringLiteral("카드 승인"));
  EXPECT_EQ(boxes_.Requests()[0].Text, QStringLiteral("잔액 부족"));
  EXPECT_TRUE(popup.Model().Tenders().empty());
  EXPECT_EQ(popup.CardHint()->text(), QStringLiteral("카드 승인에 실패했습니다. 단말/에이전트 상태를 확인해 주세요."));
  EXPECT_TRUE(popup.ActionButton()->isEnabled());
  popup.reject();
  EXPECT_TRUE(card_.script.Voids().empty());
}

// Order total 30,000 minus the 10,000 prior payment leaves 20,000 remaining, with nothing paid yet
// in this popup. Dutch mode changes the titles and shows its label as the fourth value.
TEST_F(PaymentPopupTest, SummaryModesAndPaymentList) {
  TPaymentPopupOptions options;
  TTablePriorPaymentEntry prior;
  prior.Label = QStringLiteral("선결제");
  prior.PaymentMethod = QStringLiteral("cash");
  prior.Amount = 10000;
  options.PriorPayments.push_back(prior);
  options.OrderTotal = 30000;
  TfrmPaymentPopup table(nullptr, 20000, options, false, QString());
  const QString titles[4] = {QStringLiteral("주문 금액"), QStringLiteral("기선결제"), QStringLiteral("이번 결제"),
                             QStringLiteral("남은 금액")};
  const QString values[4] = {QStringLiteral("30,000"), QStringLiteral("10,000"), QStringLiteral("0"),
                             QStringLiteral("20,000")};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(table.SummaryTitle(i)->text(), titles[i]);
    EXPECT_EQ(table.SummaryValue(i)->text(), values[i]);
  }
  EXPECT_EQ(table.HistoryGrid()->item(0, 0)->text(), QStringLiteral("선결제 · 현금 결제"));
  EXPECT_EQ(table.HistoryGrid()->item(0, 1)->text(), QStringLiteral("10,000"));
  EXPECT_TRUE(table.HistoryEmptyLabel()->isHidden());

  TfrmPaymentPopup dutch(nullptr, 10000, {}, true, QStringLiteral("1/3인분"));
  EXPECT_EQ(dutch.SummaryTitle(0)->text(), QStringLiteral("이번 결제"));
  EXPECT_EQ(dutch.SummaryTitle(1)->text(), QStringLiteral("받은금액"));
  EXPECT_EQ(dutch.SummaryTitle(2)->text(), QStringLiteral("남은금액"));
  EXPECT_EQ(dutch.SummaryTitle(3)->text(), QStringLiteral("더치"));
  EXPECT_EQ(dutch.SummaryValue(3)->text(), QStringLiteral("1/3인분"));

  TfrmPaymentPopup plain(nullptr, 10000, {}, false, QString());
  // With no prior payments the grid still has one row, and the empty label is shown.
  EXPECT_EQ(plain.HistoryGrid()->rowCount(), 1);
  EXPECT_FALSE(plain.HistoryEmptyLabel()->isHidden());
}

// Tiles take their captions from QuickCashValues of the remaining amount. Tiles without a value
// are hidden.
TEST_F(PaymentPopupTest, QuickCashTilesFollowTheRemainingAmount) {
  TfrmPaymentPopup popup(nullptr, 12300, {}, false, QString());
  popup.show();
  const QString first[] = {QStringLiteral("12,300"), QStringLiteral("13,000"), QStringLiteral("15,000"),
                           QStringLiteral("20,000"), QStringLiteral("50,000")};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(popup.QuickCashButton(i)->Caption(), first[i]);
  EXPECT_FALSE(popup.QuickCashButton(5)->isVisible());
  Tap(popup.QuickCashButton(4));  // 50,000 into the input, nothing tendered yet
  EXPECT_TRUE(popup.Model().Tenders().empty());
  // Typing replaces the tile's 50,000, as the remaining 7,300 after the press shows.
  TypeDigits(&popup, QStringLiteral("5000"));
  Tap(popup.ActionButton());
  EXPECT_EQ(popup.QuickCashButton(0)->Caption(), QStringLiteral("7,300"));
  EXPECT_EQ(popup.QuickCashButton(3)->Caption(), QStringLiteral("50,000"));
  EXPECT_FALSE(popup.QuickCashButton(4)->isVisible());
  // In card mode the quick-cash tiles are hidden and disabled.
  Tap(popup.CardButton());
  EXPECT_FALSE(popup.QuickCashButton(0)->isVisible());
  EXPECT_FALSE(popup.QuickCashButton(0)->isEnabled());
  popup.reject();
}

// An 800×600 host gives a 720×520 popup, and the target size is logged.
TEST_F(PaymentPopupTest, SizeFollowsTheHostWindow) {
  QWidget host;
  host.resize(800, 600);
  host.show();
  TfrmPaymentPopup popup(&host, 1000, {}, false, QString());
  popup.show();
  EXPECT_EQ(popup.size(), QSize(720, 520));
  popup.reject();
  EXPECT_TRUE(PopupTest::LogText().contains(QStringLiteral("targetClient=720x520")));
}
