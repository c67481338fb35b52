/*
 * Tests the sidebar frame: which entry is highlighted, the force-update toggle and the layout
 * shift it causes, choosing and saving the language, the login card, a repeated layout build,
 * signal forwarding, and the refused-sales tile. Each fixture test gets a fresh sidebar on a test
 * database, with its layout built in SetUp. AppLocale is process-wide, so TearDown restores Korean
 * after tests that switch to English. The last test runs without the database fixture to check
 * that a language that cannot be saved is not applied.
 */
#include "core/app_locale.h"
#include "data/server_session_service.h"
#include "support/message_box_script.h"
#include "support/temp_env.h"
#include "ui/kit/app_sidebar_item.h"
#include "ui/kit/app_tile_button.h"
#include "ui/main/sidebar_menu.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class SidebarTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    // Every accessor used by the tests reads widgets that InitializeLayout creates, so it must run
    // first.
    sidebar_.InitializeLayout();
  }
  void TearDown() override {
    // Two tests leave the language set to English, so Korean is restored before the next test.
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    DbTest::TearDown();
  }
  TfraSidebarMenu sidebar_;
};

}  // namespace

TEST_F(SidebarTest, ExactlyTheChosenEntryIsActive) {
  sidebar_.SetActiveItem(TfraSidebarMenu::ItemAi);
  // Entries are numbered 1 to 5; the checks show ItemAi is entry 5 and ItemSettings is entry 4.
  // Passing 0 below clears every entry.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(sidebar_.Entry(i)->Active(), i == 5) << i;
  sidebar_.SetActiveItem(TfraSidebarMenu::ItemSettings);
  EXPECT_TRUE(sidebar_.Entry(4)->Active());
  EXPECT_FALSE(sidebar_.Entry(5)->Active());
  sidebar_.SetActiveItem(0);
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(sidebar_.Entry(i)->Active()) << i;
  // The table management entry shows the table icon of the accent list.
  EXPECT_EQ(sidebar_.Entry(TfraSidebarMenu::ItemTableManagement)->ImageIndex(), 3);
}

// Showing the force-update button adds 32 pixels, its own height, to the version panel (100 to
// 132) and moves the language button down by the same 32 pixels (50 to 82).
TEST_F(SidebarTest, VersionTextTogglesTheForceUpdateButton) {
  EXPECT_TRUE(sidebar_.ForceUpdateButton()->isHidden());
  EXPECT_EQ(sidebar_.VersionPanel()->height(), 100);
  EXPECT_EQ(sidebar_.LanguageButton()->y(), 50);
  sidebar_.ToggleForceUpdate();
  EXPECT_FALSE(sidebar_.ForceUpdateButton()->isHidden());
  EXPECT_EQ(sidebar_.VersionPanel()->height(), 132);
  EXPECT_EQ(sidebar_.ForceUpdateButton()->geometry(), QRect(24, 34, 272, 32));
  EXPECT_EQ(sidebar_.LanguageButton()->y(), 82);
  EXPECT_EQ(sidebar_.ForceUpdateButton()->Caption(), QStringLiteral("강제 업데이트"));
  sidebar_.ToggleForceUpdate();
  EXPECT_TRUE(sidebar_.ForceUpdateButton()->isHidden());
  EXPECT_EQ(sidebar_.VersionPanel()->height(), 100);
}

TEST_F(SidebarTest, ChoosingTheCurrentLanguageDoesNothing) {
  QSignalSpy spy(&sidebar_, &TfraSidebarMenu::OnLanguageChanged);
  // Re-choosing the current language neither emits the signal nor writes a setting; an empty
  // read-back means no app_language value was stored.
  sidebar_.ChooseLanguage(static_cast<int>(TAppLanguage::Korean));
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(TServerSessionService::ReadSetting(QStringLiteral("app_language")), QString());
}

TEST_F(SidebarTest, ChoosingEnglishSavesItRetextsTheFrameAndTellsTheWindowOnce) {
  QSignalSpy spy(&sidebar_, &TfraSidebarMenu::OnLanguageChanged);
  // A change saves "en" under app_language, switches AppLocale, re-captions the frame's tiles and
  // entries, and emits the signal exactly once.
  sidebar_.ChooseLanguage(static_cast<int>(TAppLanguage::English));
  EXPECT_EQ(spy.count(), 1);
  EXPECT_EQ(AppLocale::CurrentLanguage(), TAppLanguage::English);
  EXPECT_EQ(TServerSessionService::ReadSetting(QStringLiteral("app_language")), QStringLiteral("en"));
  EXPECT_EQ(sidebar_.LanguageButton()->Caption(), QStringLiteral("Language: English"));
  EXPECT_EQ(sidebar_.Entry(TfraSidebarMenu::ItemHistory)->Caption(), QStringLiteral("Sales History"));
  EXPECT_EQ(sidebar_.Entry(TfraSidebarMenu::ItemHistory)->Description(), QStringLiteral("Reports"));
  EXPECT_EQ(sidebar_.Entry(TfraSidebarMenu::ItemAi)->Caption(), QStringLiteral("AI Assistant"));
  EXPECT_EQ(sidebar_.WebAdminButton()->Caption(), QStringLiteral("Web Admin"));
  EXPECT_EQ(sidebar_.LoginLogoutButton()->Caption(), QStringLiteral("Login"));
  // The menu opened next marks English.
  QMenu* menu = sidebar_.RebuildLanguageMenu();
  // Index 0 is the Korean item and index 1 is English; after the switch only English is checked.
  ASSERT_EQ(menu->actions().size(), 6);
  EXPECT_TRUE(menu->actions().at(1)->isChecked());
  EXPECT_FALSE(menu->actions().at(0)->isChecked());
  EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("한국어"));
}

TEST_F(SidebarTest, LoggedInCardShowsTheFixedAdminTextsAndARedLogoutButton) {
  // The login id and AI text passed in do not change the name label, which shows a fixed text.
  sidebar_.SetLoginState(true, QStringLiteral("0001"), QStringLiteral("AI: 서버 프록시"));
  EXPECT_EQ(sidebar_.UserNameLabel()->text(), QStringLiteral("관리자"));
  EXPECT_EQ(sidebar_.UserStatusLabel()->text(), QStringLiteral("로그인됨"));
  EXPECT_EQ(sidebar_.LoginLogoutButton()->Caption(), QStringLiteral("로그아웃"));
  // Logged in, the button is red (0xEF4444) with image 3; logged out, it is blue (0x3B82F6) with
  // image 2.
  EXPECT_EQ(sidebar_.LoginLogoutButton()->BaseColor(), QColor(0xEF4444));
  EXPECT_EQ(sidebar_.LoginLogoutButton()->ImageIndex(), 3);
  sidebar_.SetLoginState(false, QString(), QString());
  EXPECT_EQ(sidebar_.UserNameLabel()->text(), QStringLiteral("게스트"));
  EXPECT_EQ(sidebar_.UserStatusLabel()->text(), QStringLiteral("로그인 필요"));
  EXPECT_EQ(sidebar_.LoginLogoutButton()->BaseColor(), QColor(0x3B82F6));
  EXPECT_EQ(sidebar_.LoginLogoutButton()->ImageIndex(), 2);
}

TEST_F(SidebarTest, InitializingTwiceCreatesNothingTwice) {
  // The counts are taken after SetUp's first build, so a second InitializeLayout must leave both
  // counts unchanged.
  const auto tiles = sidebar_.findChildren<TAppTileButton*>().size();
  const auto entries = sidebar_.findChildren<TAppSidebarItem*>().size();
  sidebar_.InitializeLayout();
  EXPECT_EQ(sidebar_.findChildren<TAppTileButton*>().size(), tiles);
  EXPECT_EQ(sidebar_.findChildren<TAppSidebarItem*>().size(), entries);
  EXPECT_EQ(entries, 5);
}

TEST_F(SidebarTest, EntriesRaiseTheirEvents) {
  QSignalSpy history(&sidebar_, &TfraSidebarMenu::OnHistoryClick);
  QSignalSpy ai(&sidebar_, &TfraSidebarMenu::OnAiAssistantClick);
  QSignalSpy close(&sidebar_, &TfraSidebarMenu::OnCloseClick);
  // Emitting each child's own OnClick checks that the sidebar passes it on as its own signal.
  emit sidebar_.Entry(TfraSidebarMenu::ItemHistory)->OnClick(sidebar_.Entry(TfraSidebarMenu::ItemHistory));
  emit sidebar_.Entry(TfraSidebarMenu::ItemAi)->OnClick(sidebar_.Entry(TfraSidebarMenu::ItemAi));
  emit sidebar_.CloseButton()->OnClick(sidebar_.CloseButton());
  EXPECT_EQ(history.count(), 1);
  EXPECT_EQ(ai.count(), 1);
  EXPECT_EQ(close.count(), 1);
}

TEST_F(SidebarTest, RefusedSalesShowTheirCountOnATileThatOffersToSendThemAgain) {
  EXPECT_TRUE(sidebar_.ResendRefusedButton()->isHidden());
  // The card holding the Web Admin button grows by 40 pixels while the resend tile is shown and
  // returns to this height when the count is 0.
  const int card = sidebar_.WebAdminButton()->parentWidget()->height();
  sidebar_.SetRefusedSales(3);
  EXPECT_FALSE(sidebar_.ResendRefusedButton()->isHidden());
  // The count appears in the caption and is kept when ApplyLanguage re-captions the tile in
  // English below.
  EXPECT_EQ(sidebar_.ResendRefusedButton()->Caption(), QStringLiteral("서버 거부 3건 · 다시 보내기"));
  EXPECT_EQ(sidebar_.ResendRefusedButton()->geometry(), QRect(24, 168, 272, 32));
  EXPECT_EQ(sidebar_.WebAdminButton()->parentWidget()->height(), card + 40);
  QSignalSpy resend(&sidebar_, &TfraSidebarMenu::OnResendRefusedClick);
  emit sidebar_.ResendRefusedButton()->OnClick(sidebar_.ResendRefusedButton());
  EXPECT_EQ(resend.count(), 1);

  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  sidebar_.ApplyLanguage();
  EXPECT_EQ(sidebar_.ResendRefusedButton()->Caption(), QStringLiteral("Refused: 3 · Send again"));
  sidebar_.SetRefusedSales(0);
  EXPECT_TRUE(sidebar_.ResendRefusedButton()->isHidden());
  EXPECT_EQ(sidebar_.WebAdminButton()->parentWidget()->height(), card);
}

// Without a database the choice cannot be saved: the program keeps the language
// every screen is showing and says why, rather than switching half the window.
TEST(SidebarWithoutDatabase, AnUnsavedLanguageIsNotApplied) {
  // A plain TEST, so there is no database and saving the choice fails; the scripted boxes capture
  // the error box.
  ScriptedMessageBoxes boxes;
  // There is no fixture to set the language here, so Korean is set explicitly.
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  TfraSidebarMenu sidebar;
  sidebar.InitializeLayout();
  QSignalSpy spy(&sidebar, &TfraSidebarMenu::OnLanguageChanged);
  sidebar.ChooseLanguage(static_cast<int>(TAppLanguage::English));
  // After the failed save, no signal is emitted, AppLocale stays Korean, captions stay Korean, and
  // exactly one Error box is raised.
  EXPECT_EQ(spy.count(), 0);
  EXPECT_EQ(AppLocale::CurrentLanguage(), TAppLanguage::Korean);
  EXPECT_EQ(sidebar.Entry(TfraSidebarMenu::ItemHistory)->Caption(), QStringLiteral("판매내역"));
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Requests()[0].DialogType, MsgDlg::Error);
}
