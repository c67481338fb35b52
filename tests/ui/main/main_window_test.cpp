/*
 * Exercises TfrmMain against a test database. The tests cover which entries are enabled by the
 * screens registered in TScreenRegistry, creating each screen once and reloading it on every
 * showing, the back-office return, the language switch, the close question, the right header
 * panel, and the recovery badge that settles unfinished card payments, voids and refunds.
 * RecordingScreen stands in for real screens and counts the window's calls. ScriptedMessageBoxes
 * records each box and answers from a queue, so each test queues its answers in the order the
 * boxes will ask, before the call that asks them.
 */
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_clock.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/refund_transaction_repository.h"
#include "domain/sales_flow_service.h"
#include "support/message_box_script.h"
#include "../popups/popup_test_util.h"
#include "support/temp_env.h"
#include "ui/kit/app_nav_button.h"
#include "ui/kit/app_sidebar_item.h"
#include "ui/kit/app_tile_button.h"
#include "ui/main/main_window.h"
#include "ui/main/sidebar_menu.h"
#include "ui/popups/approval_number_dialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// A screen that records what the window asks of it.
struct RecordingScreen : IHostedScreen {
  // Created without a parent; the first test checks that the window places it in its workspace.
  QWidget* widget = new QWidget;
  // Counts of ApplyLanguage, ReloadData and ActivateAssistant calls, read by the tests to see how
  // often the window asked.
  int languages = 0, reloads = 0, activations = 0;
  // When set, the next ReloadData still counts the call, then throws AppError("boom").
  bool throwOnReload = false;
  // Each context passed to OpenEntry, in order. The sales screen gets one for a new counter order
  // as soon as the window is built.
  std::vector<TSalesEntryContext> entries;
  QWidget* Widget() override { return widget; }
  void ApplyLanguage() override { ++languages; }
  void ReloadData() override {
    ++reloads;
    if (throwOnReload) throw AppError(QStringLiteral("boom"));
  }
  void ActivateAssistant() override { ++activations; }
  void OpenEntry(const TSalesEntryContext& context) override { entries.push_back(context); }
};

// Three passes, so events posted while an earlier posted event is handled also run before the
// checks.
void Drain() {
  for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
}

class MainWindowTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // The tests compare Korean captions, so each starts in Korean whatever the previous test left.
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    // Cleared so that only the screens a test registers exist. A screen that is not registered
    // leaves its entries disabled.
    TScreenRegistry::Clear();
    TMainWindowServices::SetLoginRunner({});  // a program without a login service
  }
  void TearDown() override {
    // The window goes first, while the registry and database it uses still exist.
    window_.reset();
    TScreenRegistry::Clear();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    DbTest::TearDown();
  }

  // Registers recording screens for the given numbers.
  void Register(std::initializer_list<TScreenIndex> indexes) {
    // The factory runs only when the window creates that screen. It stores the new screen by
    // index, so Created() returns null for any screen never created.
    for (TScreenIndex index : indexes)
      TScreenRegistry::Register(index, [this, index](TfrmMain&) {
        auto* screen = new RecordingScreen;
        created_[static_cast<size_t>(index)] = screen;
        return screen;
      });
  }
  // Null until the window has created the screen at that index.
  RecordingScreen* Created(TScreenIndex index) { return created_[static_cast<size_t>(index)]; }
  TfrmMain& Window() {
    // Built on first use, so a test can register screens or insert rows first. The window reads
    // both when it is built; the badge caption, for example, is checked right after Window().
    if (!window_) window_ = std::make_unique<TfrmMain>();
    return *window_;
  }

  // Value-initialised by {} so every slot starts null.
  std::array<RecordingScreen*, kScreenCount> created_{};
  std::unique_ptr<TfrmMain> window_;
};

// All eight screens, registered by the tests that navigate everywhere.
const std::initializer_list<TScreenIndex> kAllScreens = {
    TScreenIndex::Sales,        TScreenIndex::Tables,         TScreenIndex::Orders,
    TScreenIndex::Settings,     TScreenIndex::SalesHistory,   TScreenIndex::MenuManagement,
    TScreenIndex::TableManagement, TScreenIndex::AiAssistant};

}  // namespace

TEST_F(MainWindowTest, ScreensThatDoNotExistHaveTheirEntriesDisabled) {
  // Only Sales and Settings are registered. Every nav button and sidebar entry for another screen
  // must be disabled.
  Register({TScreenIndex::Sales, TScreenIndex::Settings});
  TfrmMain& w = Window();
  EXPECT_TRUE(w.NavButton(TScreenIndex::Sales)->isEnabled());
  EXPECT_FALSE(w.NavButton(TScreenIndex::Tables)->isEnabled());
  EXPECT_FALSE(w.NavButton(TScreenIndex::Orders)->isEnabled());
  EXPECT_TRUE(w.Sidebar()->Entry(TfraSidebarMenu::ItemSettings)->isEnabled());
  EXPECT_FALSE(w.Sidebar()->Entry(TfraSidebarMenu::ItemHistory)->isEnabled());
  EXPECT_FALSE(w.Sidebar()->Entry(TfraSidebarMenu::ItemAi)->isEnabled());
  // No login service in this program yet: logging in is not offered.
  EXPECT_FALSE(w.Sidebar()->LoginLogoutButton()->isEnabled());
  // The sales screen is created and opened for a new counter order at once.
  ASSERT_NE(Created(TScreenIndex::Sales), nullptr);
  // Exactly one entry: the window opened the sales screen once while it was built.
  ASSERT_EQ(Created(TScreenIndex::Sales)->entries.size(), 1u);
  EXPECT_EQ(Created(TScreenIndex::Sales)->entries[0].Kind, SalesFlowTypes::kEntryNewCounterOrder);
  EXPECT_TRUE(w.NavButton(TScreenIndex::Sales)->Active());
  EXPECT_EQ(Created(TScreenIndex::Sales)->widget->parentWidget(), w.Workspace());
}

// The right panel grows with the visible badges. Where a language's date does
// not fit the clock's 110 or 140 pixels (a two-digit month, "Wed" or "Mié") the
// clock grows instead of cutting it, and the navigation buttons give way so
// nothing lies under the panel on a 1024-pixel window.
TEST_F(MainWindowTest, RightHeaderPanelGrowsWithTheBadgesAndNeverCutsTheClock) {
  // A fixed clock makes the clock tile's text, and so its width, the same on every run.
  ScopedClock clock(QDateTime(QDate(2026, 12, 30), QTime(20, 58)));  // a Wednesday
  struct Case {
    bool recovery, update;
    int minWidth, minClock;
  };
  // Each case is {recovery badge, update badge, minimum panel width, minimum clock width}. Without
  // badges the clock gets at least 140; with any badge, at least 110.
  const Case cases[] = {{false, false, 220, 140}, {true, false, 220, 110}, {false, true, 268, 110}, {true, true, 370, 110}};
  // The window is rebuilt for each language so the header is laid out in that language from
  // construction.
  for (int language = 0; language < AppLocale::LanguageCount(); ++language) {
    AppLocale::SetCurrentLanguage(AppLocale::ClampLanguage(language));
    window_.reset();
    TfrmMain& w = Window();
    for (const Case& c : cases) {
      SCOPED_TRACE(AppLocale::LanguageCode(AppLocale::CurrentLanguage()).toStdString() + (c.recovery ? " recovery" : "") +
                   (c.update ? " update" : ""));
      w.RecoveryBadge()->setVisible(c.recovery);
      w.UpdateBadge()->setVisible(c.update);
      // Changing visibility alone does not move anything in this check, so the header is laid out
      // again directly.
      w.LayoutHeader();
      const int width = w.RightInfo()->width();
      const int clockWidth = w.ClockTile()->width();
      EXPECT_GE(clockWidth, c.minClock);
      // Panel width is max(220, clock plus 102 per recovery badge plus 158 per update badge). For
      // example, a 110 clock with the recovery badge gives 212, so the panel stays 220. With both
      // badges it gives 110+102+158 = 370, matching that case's minimum.
      EXPECT_EQ(width, std::max(220, clockWidth + (c.recovery ? 102 : 0) + (c.update ? 158 : 0)));
      EXPECT_GE(width, c.minWidth);
      // Grabbing paints the tile, which is when it decides whether its text had to be cut. An
      // empty CutTextTip means the whole date was shown.
      w.ClockTile()->grab();
      EXPECT_EQ(w.ClockTile()->CutTextTip(), QString());
      // Placement runs leftwards from the panel's right edge. The recovery badge (94 wide) is
      // rightmost, then the update badge (150), then the clock. Each is 12 down and 36 high, with
      // 8 pixels between, hence the steps of 102 and 158.
      int x = width;
      if (c.recovery) {
        EXPECT_EQ(w.RecoveryBadge()->geometry(), QRect(x - 94, 12, 94, 36));
        x -= 102;
      }
      if (c.update) {
        EXPECT_EQ(w.UpdateBadge()->geometry(), QRect(x - 150, 12, 150, 36));
        x -= 158;
      }
      EXPECT_EQ(w.ClockTile()->geometry(), QRect(x - clockWidth, 12, clockWidth, 36));
      TAppNavButton* orders = w.NavButton(TScreenIndex::Orders);
      // The right edge of the Orders nav button, in header coordinates, must not pass the panel's
      // left edge.
      EXPECT_LE(orders->mapTo(w.Header(), QPoint(orders->width(), 0)).x(), w.RightInfo()->x());
    }
  }
}

TEST_F(MainWindowTest, FrontScreensAreCreatedOnceAndReloadedOnEveryShowing) {
  Register(kAllScreens);
  TfrmMain& w = Window();
  // Tables, Orders, then Tables again: the second Tables showing reuses the same RecordingScreen
  // and only reloads it.
  w.HandleTablesNavClick();
  w.ShowOrdersScreen();
  w.HandleTablesNavClick();
  EXPECT_EQ(w.CurrentScreen(), TScreenIndex::Tables);
  EXPECT_EQ(Created(TScreenIndex::Tables)->reloads, 2);
  EXPECT_EQ(Created(TScreenIndex::Orders)->reloads, 1);
  EXPECT_TRUE(w.NavButton(TScreenIndex::Tables)->Active());
  EXPECT_FALSE(w.NavButton(TScreenIndex::Orders)->Active());
  EXPECT_FALSE(Created(TScreenIndex::Tables)->widget->isHidden());
  // isHidden() reflects an explicit hide, so this holds even though the window is never shown.
  EXPECT_TRUE(Created(TScreenIndex::Orders)->widget->isHidden());
  EXPECT_FALSE(w.Header()->isHidden());
}

TEST_F(MainWindowTest, BackOfficeReturnGoesToTheScreenBeforeTheFirstBackOfficeScreen) {
  Register(kAllScreens);
  TfrmMain& w = Window();
  w.ShowOrdersScreen();
  w.ShowMenuManagement();
  // A back-office screen takes the whole window, so the header is hidden.
  EXPECT_TRUE(w.Header()->isHidden());
  EXPECT_EQ(w.Sidebar()->Entry(TfraSidebarMenu::ItemMenu)->Active(), true);
  w.ShowTableManagement();  // from one back-office screen to another
  EXPECT_EQ(Created(TScreenIndex::TableManagement)->reloads, 1);
  EXPECT_EQ(Created(TScreenIndex::MenuManagement)->reloads, 1);  // it shows what the catalog sync changed
  // Although Orders was shown before the back office, the return lands on Sales and opens it for a
  // new counter order.
  w.ReturnFromBackOffice();
  EXPECT_EQ(w.CurrentScreen(), TScreenIndex::Sales);
  EXPECT_FALSE(w.Header()->isHidden());
  const auto& entries = Created(TScreenIndex::Sales)->entries;
  EXPECT_EQ(entries.back().Kind, SalesFlowTypes::kEntryNewCounterOrder);

  w.HandleTablesNavClick();
  w.ShowSettings();
  // Showing the screen already current still reloads it, so two showings count two reloads.
  w.ShowSettings();
  EXPECT_EQ(Created(TScreenIndex::Settings)->reloads, 2);
  EXPECT_TRUE(w.Sidebar()->Entry(TfraSidebarMenu::ItemSettings)->Active());
  // Settings opened from Tables goes back to Tables.
  w.HandleSettingsBack();
  EXPECT_EQ(w.CurrentScreen(), TScreenIndex::Tables);

  w.ShowAiAssistant();
  EXPECT_EQ(Created(TScreenIndex::AiAssistant)->activations, 1);
  // Entries 1 to 5 of the sidebar are all inactive while the assistant is shown.
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(w.Sidebar()->Entry(i)->Active()) << i;  // the assistant highlights none
}

TEST_F(MainWindowTest, LanguageSwitchReachesEveryCreatedScreenAndCreatesNoOther) {
  // Only Sales (opened at construction), Tables and Settings get created here. The switch must
  // reach those three and must not create Orders or the assistant.
  Register(kAllScreens);
  TfrmMain& w = Window();
  w.HandleTablesNavClick();
  w.ShowSettings();
  // The language is chosen by its enum value as the sidebar's int index, as a tap in the side menu
  // would.
  w.Sidebar()->ChooseLanguage(static_cast<int>(TAppLanguage::English));
  EXPECT_EQ(Created(TScreenIndex::Sales)->languages, 1);
  EXPECT_EQ(Created(TScreenIndex::Tables)->languages, 1);
  EXPECT_EQ(Created(TScreenIndex::Settings)->languages, 1);
  EXPECT_EQ(Created(TScreenIndex::Orders), nullptr);
  EXPECT_EQ(Created(TScreenIndex::AiAssistant), nullptr);
  EXPECT_EQ(w.NavButton(TScreenIndex::Sales)->Caption(), QStringLiteral("Sales"));
  EXPECT_EQ(w.NavButton(TScreenIndex::Orders)->Caption(), QStringLiteral("Orders"));
  EXPECT_EQ(w.Sidebar()->StoreNameLabel()->text(), QStringLiteral("Main Menu"));
  EXPECT_EQ(w.Sidebar()->ModeLabel()->text(), QStringLiteral("Offline Mode"));
}

TEST_F(MainWindowTest, CloseAsksAndClosesOnlyOnYes) {
  ScriptedMessageBoxes boxes;
  TfrmMain& w = Window();
  w.show();
  // Answers are queued one per close. No makes close() return false and leaves the window shown;
  // Yes lets it close.
  boxes.Answer(MsgResult::No);
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  boxes.Answer(MsgResult::Yes);
  EXPECT_TRUE(w.close());
  // At least the two close questions were asked; the first is checked for its text, caption,
  // buttons and owner.
  ASSERT_GE(boxes.Requests().size(), 2u);
  const TMessageRequest& ask = boxes.Requests()[0];
  EXPECT_EQ(ask.Text, QStringLiteral("프로그램을 종료하시겠습니까?"));
  EXPECT_EQ(ask.Caption, QStringLiteral("종료 확인"));
  EXPECT_EQ(ask.Buttons, MsgFlags::YesNo | MsgFlags::IconQuestion);
  EXPECT_EQ(ask.Owner, &w);
}

// Sales the server refused are counted on the login card each time the sidebar
// opens; the owner's resend, once confirmed, returns them to the upload queue.
TEST_F(MainWindowTest, RefusedSalesAreCountedOnTheLoginCardAndSentAgainOnRequest) {
  ScriptedMessageBoxes boxes;
  TfrmMain& w = Window();
  // With no refused sale in the database the resend button stays hidden.
  EXPECT_TRUE(w.Sidebar()->ResendRefusedButton()->isHidden());
  // Two sales marked sync_error and one synced. Only the two sync_error rows are to be counted and
  // resent.
  Db().ExecSql(QStringLiteral(
      "INSERT INTO orders (order_id, order_status, payment_status, sync_status) VALUES "
      "('r1', 'COMPLETED', 'paid', 'sync_error'), ('r2', 'COMPLETED', 'paid', 'sync_error'), "
      "('ok', 'COMPLETED', 'paid', 'synced')"));
  // The count is read when the sidebar opens, so the caption shows 2.
  w.ShowSidebar();
  EXPECT_EQ(w.Sidebar()->ResendRefusedButton()->Caption(), QStringLiteral("서버 거부 2건 · 다시 보내기"));
  EXPECT_FALSE(w.Sidebar()->ResendRefusedButton()->isHidden());

  // Reads one order's sync_status, or an empty string if no row matches.
  const auto status = [](const char* id) {
    Statement q = Db().NewQuery(QStringLiteral("SELECT sync_status FROM orders WHERE order_id = :id"));
    q.Bind(":id", QString::fromLatin1(id));
    return q.Step() ? q.Text(0) : QString();
  };
  boxes.Answer(MsgResult::No);
  // The signal is emitted as the button's click would. Answering No leaves the refused sale as it
  // was.
  emit w.Sidebar()->OnResendRefusedClick(w.Sidebar());
  EXPECT_EQ(status("r1"), QStringLiteral("sync_error"));

  boxes.Answer(MsgResult::Yes);
  emit w.Sidebar()->OnResendRefusedClick(w.Sidebar());
  // After Yes, both sync_error rows become local_only, the synced row is untouched, and the button
  // hides because none are left.
  EXPECT_EQ(status("r1"), QStringLiteral("local_only"));
  EXPECT_EQ(status("r2"), QStringLiteral("local_only"));
  EXPECT_EQ(status("ok"), QStringLiteral("synced"));
  EXPECT_TRUE(w.Sidebar()->ResendRefusedButton()->isHidden());
  // Three boxes at least: the question answered No, the question answered Yes, and the closing
  // notice. The first and the last are checked.
  ASSERT_GE(boxes.Requests().size(), 3u);
  EXPECT_EQ(boxes.Requests()[0].Text, QStringLiteral("서버가 거부한 판매 2건을 다음 업로드 때 다시 보낼까요?"));
  EXPECT_EQ(boxes.Requests().back().Text, QStringLiteral("판매 2건을 다음 업로드 때 다시 보냅니다."));
  EXPECT_EQ(boxes.Unexpected(), 0);
}

TEST_F(MainWindowTest, RecoveryBadgeCountsApprovedUnfinalisedAttemptsAndNoticeRunsOnce) {
  ScriptedMessageBoxes boxes;
  {
    TfrmMain& w = Window();
    EXPECT_TRUE(w.RecoveryBadge()->isHidden());
    // With nothing to recover, a badge click still answers with a box.
    w.HandleRecoveryBadgeClick();
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(boxes.Requests()[0].Text, QStringLiteral("현재 복구가 필요한 결제 시도는 없습니다."));
    w.show();
    Drain();
    EXPECT_EQ(boxes.Requests().size(), 1u);  // nothing to recover: no notice
  }
  // The next Window() builds a new window, which reads the rows inserted below.
  window_.reset();

  // The attempts name order 'o1', which is not in the database, so foreign keys are turned off for
  // the inserts.
  Db().NewQuery(QStringLiteral("PRAGMA foreign_keys = OFF")).Exec();
  for (const char* id : {"a1", "a2"})
    Db().NewQuery(QStringLiteral("INSERT INTO payment_attempts (payment_attempt_id, order_id, payment_method, amount, "
                                 "approval_status, finalization_status, created_at, updated_at) VALUES "
                                 "(:id, 'o1', 'card', 4500, 'approved', 'pending', 'x', 'x')"))
        .Bind("id", QString::fromLatin1(id))
        .Exec();
  TfrmMain& w = Window();
  EXPECT_FALSE(w.RecoveryBadge()->isHidden());
  // Two approved attempts whose finalisation is still pending give the badge the count 2.
  EXPECT_EQ(w.RecoveryBadge()->Caption(), QStringLiteral("복구 필요 2"));
  // The badge keeps the right-edge place and 94-pixel width that the header test checks.
  EXPECT_EQ(w.RecoveryBadge()->geometry(), QRect(w.RightInfo()->width() - 94, 12, 94, 36));
  w.show();
  Drain();
  // Showing the window adds one warning box naming the two attempts.
  ASSERT_EQ(boxes.Requests().size(), 2u);
  EXPECT_EQ(boxes.Requests()[1].DialogType, MsgDlg::Warning);
  EXPECT_TRUE(boxes.Requests()[1].Text.startsWith(QStringLiteral("복구가 필요한 결제 시도 2건이 있습니다.")));
  w.hide();
  w.show();
  Drain();
  // Hiding and showing again asks nothing more: the notice is given once per window.
  EXPECT_EQ(boxes.Requests().size(), 2u);  // once per window
}

// The badge is the recovery road: "판매 완료" completes the sale with the
// approval already taken; an attempt it cannot settle is reported and stays listed.
TEST_F(MainWindowTest, TheRecoveryBadgeCompletesASaleWhoseCardWasApproved) {
  ScriptedMessageBoxes boxes;
  // A local store profile must exist for BeginExternalPayment to take its id.
  TStoreContextService::EnsureLocalDefaults();
  QString orderId;
  {
    TSalesFlowService flow;
    // Two lines at 4,500 make 9,000, the amount of the card tender with approval A-77.
    flow.Cart().AddLine(QStringLiteral("menu-1"), QStringLiteral("라떼"), TTaxTreatment::ttTaxable, 2, {}, 4'500);
    const std::vector<TOrderPaymentEntry> tenders{{QStringLiteral("card"), 9'000, QStringLiteral("A-77"),
                                                   TAppClock::Now()}};
    // The payment starts with its approval recorded but is never finalised. The service goes out
    // of scope, leaving an approved, pending attempt.
    flow.BeginExternalPayment(TStoreContextService::CurrentStoreProfileId(), QStringLiteral("card"), tenders);
    orderId = flow.OrderId;  // the program stopped before the sale was finalised
  }
  TfrmMain& w = Window();
  ASSERT_EQ(w.RecoveryBadge()->Caption(), QStringLiteral("복구 필요 1"));
  // Fourth choice, the last in the list checked below.
  boxes.Answer(MsgResult::FirstChoice + 3);  // 나중에
  w.HandleRecoveryBadgeClick();  // asked, and left as it is
  ASSERT_EQ(boxes.Requests().size(), 1u);
  const TMessageRequest& ask = boxes.Requests()[0];
  EXPECT_TRUE(ask.Text.startsWith(QStringLiteral("1. 주문번호 ")));
  EXPECT_TRUE(ask.Text.contains(QStringLiteral("카드 승인 9,000원 (승인번호 A-77) / 결제 금액 9,000원")))
      << ask.Text.toStdString();
  EXPECT_EQ(ask.Choices, QStringList({QStringLiteral("판매 완료"), QStringLiteral("승인 취소"), QStringLiteral("주문 보기"),
                                      QStringLiteral("나중에")}));
  EXPECT_FALSE(w.RecoveryBadge()->isHidden());

  // First choice. The boxes become three: the two questions and the success notice.
  boxes.Answer(MsgResult::FirstChoice);  // 판매 완료
  w.HandleRecoveryBadgeClick();
  ASSERT_EQ(boxes.Requests().size(), 3u);
  EXPECT_EQ(boxes.Requests()[2].Text, QStringLiteral("결제를 복구했습니다. 주문이 결제 완료로 저장되었습니다."));
  EXPECT_TRUE(w.RecoveryBadge()->isHidden());
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT o.order_status || '/' || o.payment_status || ' ' || p.amount || ' ' || p.approval_no FROM orders o "
      "JOIN order_payments p ON p.order_id = o.order_id WHERE o.order_id = :id"));
  q.Bind("id", orderId);
  ASSERT_TRUE(q.Step());
  // The order is CONFIRMED and paid, with one payment of 9000 carrying approval A-77, taken from
  // the recorded attempt.
  EXPECT_EQ(q.Text(0), QStringLiteral("CONFIRMED/paid 9000 A-77"));
  q.Reset();

  // An attempt without the record of its sale cannot be completed here.
  Db().NewQuery(QStringLiteral("PRAGMA foreign_keys = OFF")).Exec();
  Db().ExecSql(QStringLiteral("INSERT INTO payment_attempts (payment_attempt_id, order_id, payment_method, amount, "
                              "approval_status, finalization_status, created_at, updated_at) VALUES "
                              "('a1', 'o1', 'card', 4500, 'approved', 'pending', 'x', 'x')"));
  // The row was written behind the window's back, so the badge is refreshed to count it.
  w.RefreshRecoveryBadge();
  boxes.Answer(MsgResult::FirstChoice);
  w.HandleRecoveryBadgeClick();
  // Five boxes: the earlier three, the question for the new attempt, and a failure warning. The
  // attempt has no order to complete, so the badge stays.
  ASSERT_EQ(boxes.Requests().size(), 5u);
  EXPECT_EQ(boxes.Requests()[4].DialogType, MsgDlg::Warning);
  EXPECT_TRUE(boxes.Requests()[4].Text.startsWith(QStringLiteral("결제 복구에 실패했습니다.")));
  EXPECT_FALSE(w.RecoveryBadge()->isHidden());
}

// A card request whose answer was lost (the program stopped while the terminal
// worked) is on the badge. The owner reads the terminal's list: "승인됨" with the
// number it shows makes it an approval with the usual choices (here the sale is
// completed with it); "승인 안 됨" closes it with nothing charged.
TEST_F(MainWindowTest, TheRecoveryBadgeAsksWhatTheTerminalShowsForACardRequestWhoseAnswerWasLost) {
  ScriptedMessageBoxes boxes;
  // Scripts the approval-number dialog that the 승인됨 answer opens.
  PopupTest::ScopedModals modals;
  TStoreContextService::EnsureLocalDefaults();
  // Starts a card payment for two lines at the given price. No approval is recorded, only a
  // pending card request for the cart total, so the request's answer is unknown.
  const auto requestCard = [](std::int64_t price) {
    TSalesFlowService flow;
    flow.Cart().AddLine(QStringLiteral("menu-1"), QStringLiteral("라떼"), TTaxTreatment::ttTaxable, 2, {}, price);
    // For a price of 4,500 the total is 9,000, the amount named in the badge question.
    const std::int64_t total = flow.GetCartTotals().Total;
    flow.BeginExternalPayment(TStoreContextService::CurrentStoreProfileId(), QStringLiteral("card"), {},
                              TOrderPaymentEntry{QStringLiteral("card"), total, QString(), TAppClock::Now(), 818});
    return flow.OrderId;
  };
  const QString approvedOrder = requestCard(4'500);
  TfrmMain& w = Window();
  ASSERT_EQ(w.RecoveryBadge()->Caption(), QStringLiteral("복구 필요 1"));

  // Third choice of three: the question is asked and the request left as it is.
  boxes.Answer(MsgResult::FirstChoice + 2);  // 나중에
  w.HandleRecoveryBadgeClick();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_TRUE(boxes.Requests()[0].Text.contains(QStringLiteral("카드 승인 요청 9,000원의 결과가 기록되지 않았습니다.")))
      << boxes.Requests()[0].Text.toStdString();
  EXPECT_EQ(boxes.Requests()[0].Choices,
            QStringList({QStringLiteral("승인됨"), QStringLiteral("승인 안 됨"), QStringLiteral("나중에")}));
  EXPECT_FALSE(w.RecoveryBadge()->isHidden());

  // Approved: a blank number is not taken; the number typed is, then the sale is completed.
  boxes.Answer(MsgResult::FirstChoice);  // 승인됨
  // The dialog's first OK, with a blank number, keeps it open. The number typed with spaces around
  // it is stored as 30001234, so the spaces are trimmed.
  modals.Push<TfrmApprovalNumberDialog>([](TfrmApprovalNumberDialog* d) {
    PopupTest::Tap(d->OkButton());
    EXPECT_TRUE(d->isVisible());
    d->NumberEdit()->setText(QStringLiteral(" 30001234 "));
    PopupTest::Tap(d->OkButton());
  });
  // Queued in the order they are asked: the terminal's answer, then the choice among the
  // approval's choices, then OK on the success notice.
  boxes.Answer(MsgResult::FirstChoice);  // 판매 완료
  boxes.Answer(MsgResult::Ok);
  w.HandleRecoveryBadgeClick();
  // Zero pending means the scripted dialog was shown and its script ran.
  EXPECT_EQ(ModalRunner::Pending(), 0);
  // Four boxes: the question left for later, the question answered 승인됨, the approval's choices
  // naming the typed number, and the success notice.
  ASSERT_EQ(boxes.Requests().size(), 4u);
  EXPECT_TRUE(boxes.Requests()[2].Text.contains(QStringLiteral("카드 승인 9,000원 (승인번호 30001234) / 결제 금액 9,000원")))
      << boxes.Requests()[2].Text.toStdString();
  EXPECT_EQ(boxes.Requests()[3].Text, QStringLiteral("결제를 복구했습니다. 주문이 결제 완료로 저장되었습니다."));
  EXPECT_TRUE(w.RecoveryBadge()->isHidden());
  Statement paid = Db().NewQuery(QStringLiteral(
      "SELECT o.payment_status || ' ' || p.amount || ' ' || p.approval_no FROM orders o JOIN order_payments p ON "
      "p.order_id = o.order_id WHERE o.order_id = :id"));
  paid.Bind("id", approvedOrder);
  ASSERT_TRUE(paid.Step());
  EXPECT_EQ(paid.Text(0), QStringLiteral("paid 9000 30001234"));
  paid.Reset();

  // Not approved: the attempt closes and its order is cancelled, nothing charged.
  const QString declinedOrder = requestCard(5'000);
  w.RefreshRecoveryBadge();
  // Second choice; OK then closes the notice that the request was recorded as not approved.
  boxes.Answer(MsgResult::FirstChoice + 1);  // 승인 안 됨
  boxes.Answer(MsgResult::Ok);
  w.HandleRecoveryBadgeClick();
  ASSERT_EQ(boxes.Requests().size(), 6u);
  EXPECT_EQ(boxes.Requests()[5].Text,
            QStringLiteral("카드 승인 요청을 승인 안 됨으로 기록했습니다. 청구된 금액은 없습니다."));
  EXPECT_TRUE(w.RecoveryBadge()->isHidden());
  // The declined request's order is cancelled.
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM orders WHERE order_status = 'CANCELLED' AND "
                                                "order_id = '%1'")
                                     .arg(declinedOrder)),
            1);
  EXPECT_EQ(boxes.Unexpected(), 0);
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
}

// A refund's card void whose answer was never recorded is on the badge; the
// owner answers from the terminal's list, and the refund is finished.
TEST_F(MainWindowTest, TheRecoveryBadgeSettlesAVoidInDoubtFromWhatTheTerminalShows) {
  ScriptedMessageBoxes boxes;
  TStoreContextService::EnsureLocalDefaults();
  TSalesFlowService flow;
  flow.Cart().AddLine(QStringLiteral("menu-1"), QStringLiteral("라떼"), TTaxTreatment::ttTaxable, 2, {}, 4'500);
  const TOrderPaymentEntry card{QStringLiteral("card"), 9'000, QStringLiteral("B-1"), TAppClock::Now()};
  const TPaymentAttemptDraft attempt =
      flow.BeginExternalPayment(TStoreContextService::CurrentStoreProfileId(), QStringLiteral("card"), {card});
  flow.FinalizeExternal(attempt.PaymentAttemptId, QStringLiteral("card"), {card});
  TfrmMain& w = Window();
  EXPECT_TRUE(w.RecoveryBadge()->isHidden());
  {
    // The refund stopped with its void sent and no answer stored.
    DbTransaction tx(Db());
    // A void is recorded as sent and committed without any answer stored: the void in doubt.
    TRefundTransactionRepository().InsertPendingVoid(flow.OrderId, {QString(), card}, attempt.PaymentAttemptId,
                                                     QStringLiteral("User refund from sales history"));
    tx.Commit();
  }
  // After this call the badge counts the new void.
  w.ReturnFromBackOffice();  // back from the sales history
  ASSERT_EQ(w.RecoveryBadge()->Caption(), QStringLiteral("복구 필요 1"));

  // Third choice of three.
  boxes.Answer(MsgResult::FirstChoice + 2);  // 나중에
  w.HandleRecoveryBadgeClick();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  // The question names the void's approval number and amount.
  EXPECT_TRUE(boxes.Requests()[0].Text.contains(QStringLiteral("승인번호 B-1 / 9,000원"))) << boxes.Requests()[0].Text.toStdString();
  EXPECT_EQ(boxes.Requests()[0].Choices,
            QStringList({QStringLiteral("취소됨"), QStringLiteral("취소 안 됨"), QStringLiteral("나중에")}));
  EXPECT_FALSE(w.RecoveryBadge()->isHidden());

  // First choice, then OK on the completion notice.
  boxes.Answer(MsgResult::FirstChoice);  // 취소됨
  boxes.Answer(MsgResult::Ok);
  w.HandleRecoveryBadgeClick();
  ASSERT_EQ(boxes.Requests().size(), 3u);
  EXPECT_EQ(boxes.Requests()[2].Text, QStringLiteral("환불이 완료되었습니다."));
  EXPECT_TRUE(w.RecoveryBadge()->isHidden());
  // The order becomes refunded and one refund_transactions row is completed.
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM orders WHERE order_status = 'REFUNDED' AND "
                                                "payment_status = 'refunded'")),
            1);
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM refund_transactions WHERE refund_status = "
                                                "'completed'")),
            1);
  EXPECT_EQ(boxes.Unexpected(), 0);
}

// A void whose answer was lost before the program stopped is told at start-up,
// as an unfinished approval is: both hold the customer's money.
TEST_F(MainWindowTest, TheStartUpNoticeNamesAVoidInDoubt) {
  ScriptedMessageBoxes boxes;
  TStoreContextService::EnsureLocalDefaults();
  TSalesFlowService flow;
  flow.Cart().AddLine(QStringLiteral("menu-1"), QStringLiteral("라떼"), TTaxTreatment::ttTaxable, 2, {}, 4'500);
  const TOrderPaymentEntry card{QStringLiteral("card"), 9'000, QStringLiteral("C-9"), TAppClock::Now()};
  const TPaymentAttemptDraft attempt =
      flow.BeginExternalPayment(TStoreContextService::CurrentStoreProfileId(), QStringLiteral("card"), {card});
  flow.FinalizeExternal(attempt.PaymentAttemptId, QStringLiteral("card"), {card});
  {
    // The void in doubt is committed before the window exists, so the window finds it when built.
    DbTransaction tx(Db());
    TRefundTransactionRepository().InsertPendingVoid(flow.OrderId, {QString(), card}, attempt.PaymentAttemptId,
                                                     QStringLiteral("User refund from sales history"));
    tx.Commit();
  }
  TfrmMain& w = Window();
  w.show();
  // The start-up notice appears once the window is shown and the posted events have run.
  Drain();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  const QString text = boxes.Requests()[0].Text;
  EXPECT_EQ(boxes.Requests()[0].DialogType, MsgDlg::Warning);
  EXPECT_TRUE(text.startsWith(QStringLiteral("결과가 기록되지 않은 카드 취소 1건이 있습니다."))) << text.toStdString();
  // Each listed void gives its order number, approval number and amount.
  EXPECT_TRUE(text.contains(QStringLiteral("1. 주문번호 ") + flow.DisplayOrderNo + QStringLiteral(" / 승인번호 C-9 / 9,000원")))
      << text.toStdString();
}

// A refund stopped after the first of its two card voids: the start-up notice
// and the badge name it, and the badge asks to finish it, in Korean and in
// English; "later" leaves it. Once the second void went through as well (only
// the refund's own write failed), finishing it stores the refund and sends
// nothing to the terminal.
TEST_F(MainWindowTest, TheRecoveryBadgeAsksToFinishARefundStoppedHalfWay) {
  ScriptedMessageBoxes boxes;
  TStoreContextService::EnsureLocalDefaults();
  TSalesFlowService flow;
  flow.Cart().AddLine(QStringLiteral("menu-1"), QStringLiteral("라떼"), TTaxTreatment::ttTaxable, 2, {}, 4'500);
  // Two card tenders, 5,000 and 4,000, together pay the 9,000 cart.
  const std::vector<TOrderPaymentEntry> cards{{QStringLiteral("card"), 5'000, QStringLiteral("F-1"), TAppClock::Now()},
                                              {QStringLiteral("card"), 4'000, QStringLiteral("F-2"), TAppClock::Now()}};
  const TPaymentAttemptDraft attempt =
      flow.BeginExternalPayment(TStoreContextService::CurrentStoreProfileId(), QStringLiteral("card"), cards);
  flow.FinalizeExternal(attempt.PaymentAttemptId, QStringLiteral("card"), cards);
  // Records one card void and marks it completed in the same transaction: a void that went
  // through.
  const auto voided = [&](const TOrderPaymentEntry& card) {
    DbTransaction tx(Db());
    TRefundTransactionRepository refunds;
    const QString row = refunds.InsertPendingVoid(flow.OrderId, {QString(), card}, attempt.PaymentAttemptId,
                                                  QStringLiteral("User refund from sales history"));
    refunds.FinishVoid(row, RefundVoidStatus::kCompleted, QStringLiteral("0000"), QStringLiteral("OK"));
    tx.Commit();
  };
  // Only the first void went through, so the refund is half done.
  voided(cards[0]);

  // OK closes the start-up notice.
  boxes.Answer(MsgResult::Ok);
  TfrmMain& w = Window();
  w.show();
  Drain();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_TRUE(boxes.Requests()[0].Text.startsWith(QStringLiteral("끝나지 않은 환불 1건이 있습니다.")))
      << boxes.Requests()[0].Text.toStdString();
  // The same line appears in the notice and the badge question: order number, 9,000 total, and 1
  // of 2 approvals voided.
  const QString line = QStringLiteral("주문번호 ") + flow.DisplayOrderNo + QStringLiteral(" / 9,000원 / 카드 승인 2건 중 1건 취소됨");
  EXPECT_TRUE(boxes.Requests()[0].Text.contains(QStringLiteral("1. ") + line)) << boxes.Requests()[0].Text.toStdString();
  ASSERT_EQ(w.RecoveryBadge()->Caption(), QStringLiteral("복구 필요 1"));

  // Second of the two choices.
  boxes.Answer(MsgResult::FirstChoice + 1);  // 나중에
  w.HandleRecoveryBadgeClick();
  ASSERT_EQ(boxes.Requests().size(), 2u);
  EXPECT_TRUE(boxes.Requests()[1].Text.startsWith(line)) << boxes.Requests()[1].Text.toStdString();
  EXPECT_TRUE(boxes.Requests()[1].Text.contains(QStringLiteral("남은 카드 승인을 취소하고 환불을 마치시겠습니까?")));
  EXPECT_EQ(boxes.Requests()[1].Choices, QStringList({QStringLiteral("환불 마치기"), QStringLiteral("나중에")}));
  EXPECT_FALSE(w.RecoveryBadge()->isHidden());

  // The window is not rebuilt. The question is built in the current language each time it is
  // asked.
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  boxes.Answer(MsgResult::FirstChoice + 1);  // Later
  w.HandleRecoveryBadgeClick();
  ASSERT_EQ(boxes.Requests().size(), 3u);
  EXPECT_TRUE(boxes.Requests()[2].Text.startsWith(QStringLiteral("Order no. ") + flow.DisplayOrderNo))
      << boxes.Requests()[2].Text.toStdString();
  EXPECT_TRUE(boxes.Requests()[2].Text.contains(QStringLiteral("1 of 2 card approvals voided")));
  EXPECT_TRUE(boxes.Requests()[2].Text.contains(QStringLiteral("Void the card approvals left and finish the refund?")));
  EXPECT_EQ(boxes.Requests()[2].Choices, QStringList({QStringLiteral("Finish Refund"), QStringLiteral("Later")}));
  // Back to Korean for the rest, since the checks below compare Korean text.
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);

  // The second void also went through. The return from the back office makes the badge see it.
  voided(cards[1]);
  w.ReturnFromBackOffice();
  boxes.Answer(MsgResult::FirstChoice);  // 환불 마치기
  boxes.Answer(MsgResult::Ok);
  w.HandleRecoveryBadgeClick();
  ASSERT_EQ(boxes.Requests().size(), 5u);
  // With both voids done, the question says nothing is sent to the terminal.
  EXPECT_TRUE(boxes.Requests()[3].Text.contains(QStringLiteral("카드 승인 2건 중 2건 취소됨")));
  EXPECT_TRUE(boxes.Requests()[3].Text.contains(QStringLiteral("카드 단말기에는 아무것도 보내지 않습니다.")));
  EXPECT_EQ(boxes.Requests()[4].Text, QStringLiteral("환불이 완료되었습니다."));
  EXPECT_TRUE(w.RecoveryBadge()->isHidden());
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM orders WHERE order_status = 'REFUNDED' AND "
                                                "payment_status = 'refunded' AND payment_method = 'CARD'")),
            1);
  // Two rows, one per void: finishing the refund added no void.
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM refund_transactions")), 2);
  EXPECT_EQ(boxes.Unexpected(), 0);
}

TEST_F(MainWindowTest, AFailingScreenIsLoggedAndTheNavigationStillEnds) {
  Register(kAllScreens);
  TfrmMain& w = Window();
  w.HandleTablesNavClick();
  // Set only after Tables was first shown, so only the next reload throws.
  Created(TScreenIndex::Tables)->throwOnReload = true;
  w.ShowOrdersScreen();
  // The throw from ReloadData must not leave HandleTablesNavClick.
  EXPECT_NO_THROW(w.HandleTablesNavClick());
  // The Tables button must not stay pressed after the failed navigation.
  EXPECT_FALSE(w.NavButton(TScreenIndex::Tables)->Pressed());
  QFile log(AppLog::CurrentLogFilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  // The log holds the error, a line after EndNavInteraction showing the navigation was ended
  // anyway, and the window's creation line.
  EXPECT_TRUE(text.contains(QStringLiteral("Main.HandleTablesNavClick: ERROR AppError: boom")));
  EXPECT_TRUE(text.contains(QStringLiteral("Main.HandleTablesNavClick: after EndNavInteraction")));
  EXPECT_TRUE(text.contains(QStringLiteral("Main.Create: done")));
}

TEST_F(MainWindowTest, SidebarOpensAndClosesOverTheWindow) {
  TfrmMain& w = Window();
  w.resize(1024, 768);
  EXPECT_TRUE(w.Overlay()->isHidden());
  // The menu button's click signal is emitted as a tap would. The overlay opens 321 pixels wide on
  // a 1024 × 768 window.
  emit w.MenuButton()->OnClick(w.MenuButton());
  EXPECT_FALSE(w.Overlay()->isHidden());
  EXPECT_EQ(w.Overlay()->width(), 321);
  emit w.Sidebar()->OnCloseClick(w.Sidebar());
  EXPECT_TRUE(w.Overlay()->isHidden());
}

TEST(MainWindowPlacement, MaximisedUnlessAFramedWindowFitsTheFreeArea) {
  const QSize frame(2, 30);
  // Each case gives the screen size, the free area and the frame size. The three smaller screens
  // are maximised; only the 1920 × 1080 screen with 1920 × 1050 free keeps a framed window.
  EXPECT_TRUE(TfrmMain::ShouldMaximize({1024, 768}, {1024, 740}, frame));
  EXPECT_TRUE(TfrmMain::ShouldMaximize({1280, 720}, {1280, 690}, frame));
  EXPECT_TRUE(TfrmMain::ShouldMaximize({1366, 768}, {1366, 740}, frame));
  EXPECT_FALSE(TfrmMain::ShouldMaximize({1920, 1080}, {1920, 1050}, frame));
}
