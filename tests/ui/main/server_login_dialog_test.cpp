/*
 * Tests the server login dialog on its own and as opened by the main window. Each test queues an
 * action with WhenDialogShows before calling the blocking Execute or a window handler, because the
 * modal loop only starts inside that call. The action then fills the fields and clicks buttons
 * from within the loop. ScriptedMessageBoxes records message boxes instead of showing them, so
 * tests can check them by text. The fixture switches to Korean so those texts match, and TearDown
 * clears the login runner and endpoint overrides set by some tests.
 */
#include "core/app_locale.h"
#include "data/server_session_service.h"
#include "support/fake_store_server.h"
#include "support/message_box_script.h"
#include "support/temp_env.h"
#include "ui/kit/app_tile_button.h"
#include "ui/main/main_window.h"
#include "ui/main/server_login_dialog.h"
#include "ui/main/sidebar_menu.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Acts on the modal dialog once it is shown.
void WhenDialogShows(std::function<void(TfrmServerLoginDialog*)> act) {
  // A zero-delay timer fires on a later turn of the event loop, so the lambda runs once Execute is
  // already inside its modal loop.
  QTimer::singleShot(0, [act] {
    // The cast gives null both when nothing is modal yet and when another widget, such as a
    // message box, is the active modal one; either way the lambda queues itself again for the next
    // turn.
    auto* dialog = qobject_cast<TfrmServerLoginDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      WhenDialogShows(act);  // not shown yet
      return;
    }
    act(dialog);
  });
}

// Replaces each field's whole text with no trimming, so any spaces reach the dialog exactly as
// given.
void Type(TfrmServerLoginDialog* d, const QString& storeId, const QString& password) {
  d->StoreIdBox()->setText(storeId);
  d->PasswordBox()->setText(password);
}

class ServerLoginDialogTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  }
  void TearDown() override {
    // An empty runner and empty endpoints undo what the last two tests set, so later tests neither
    // open the dialog through the window nor reach a stopped fake server.
    TMainWindowServices::SetLoginRunner({});
    TServerSessionService::OverrideOfficialEndpoints({}, {});
    DbTest::TearDown();
  }
};

}  // namespace

TEST_F(ServerLoginDialogTest, LoginReturnsTheTrimmedStoreIdTheDefaultLoginIdAndThePasswordAsTyped) {
  // The session is saved and then cleared, so the store id and login id checked below must survive
  // a logout.
  TServerSessionService::SaveSession(QStringLiteral("t"), QStringLiteral("store-9"), QStringLiteral("n"), QStringLiteral("0001"));
  TServerSessionService::ClearSession();
  TfrmServerLoginDialog dialog;
  EXPECT_EQ(dialog.StoreIdBox()->text(), QStringLiteral("store-9"));  // the last login's store
  EXPECT_EQ(dialog.PasswordBox()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.size(), QSize(420, 250));
  // 420 - 240 puts Login at x 180 and Cancel at x 290, leaving a 10-pixel gap between the 100-wide
  // buttons and 30 pixels at the right edge.
  EXPECT_EQ(dialog.LoginButton()->geometry(), QRect(420 - 240, 134, 100, 36));
  EXPECT_EQ(dialog.CancelButton()->geometry(), QRect(420 - 130, 134, 100, 36));
  EXPECT_EQ(dialog.SignUpButton()->geometry(), QRect(20, 134, 120, 36));

  WhenDialogShows([](TfrmServerLoginDialog* d) {
    Type(d, QStringLiteral("  store-77 "), QStringLiteral("pass "));
    QTest::mouseClick(d->LoginButton(), Qt::LeftButton);
  });
  QString storeId, loginId, password;
  // The store id is trimmed ("  store-77 " becomes "store-77"), the password keeps its trailing
  // space, and the login id comes from the saved session rather than from a field.
  EXPECT_TRUE(dialog.Execute(storeId, loginId, password));
  EXPECT_EQ(storeId, QStringLiteral("store-77"));
  EXPECT_EQ(loginId, QStringLiteral("0001"));
  EXPECT_EQ(password, QStringLiteral("pass "));
}

// A blank store id or password is said beside its field; the dialog stays open
// with what was typed, and no failed login follows it.
TEST_F(ServerLoginDialogTest, ABlankStoreIdOrPasswordIsShownBesideTheFieldAndTheDialogStays) {
  // The window asks this runner to show the dialog, so the real dialog runs under
  // HandleSettingsLoginRequest.
  TMainWindowServices::SetLoginRunner(RunServerLoginDialog);
  ScriptedMessageBoxes boxes;
  QStringList shown;
  bool stayedOpen = true;
  WhenDialogShows([&](TfrmServerLoginDialog* d) {
    EXPECT_TRUE(d->ErrorLabel()->isHidden());
    // Three spaces count as blank, which shows that the check trims the store id.
    Type(d, QStringLiteral("   "), QStringLiteral("secret"));
    QTest::mouseClick(d->LoginButton(), Qt::LeftButton);
    QApplication::processEvents();  // the tile's click arrives queued
    stayedOpen = stayedOpen && d->isVisible();
    shown << d->ErrorLabel()->text();
    EXPECT_FALSE(d->ErrorLabel()->isHidden());
    // Each error moves the one label to its field's caption row: y 20 for the store id and, below,
    // y 74 for the password.
    EXPECT_EQ(d->ErrorLabel()->y(), 20) << "on the store id's caption row";
    EXPECT_EQ(d->PasswordBox()->text(), QStringLiteral("secret"));

    Type(d, QStringLiteral("store-77"), QString());
    QTest::mouseClick(d->LoginButton(), Qt::LeftButton);
    QApplication::processEvents();
    stayedOpen = stayedOpen && d->isVisible();
    shown << d->ErrorLabel()->text();
    EXPECT_EQ(d->ErrorLabel()->y(), 74) << "on the password's caption row";
    QTest::keyClicks(d->PasswordBox(), QStringLiteral("x"));
    EXPECT_TRUE(d->ErrorLabel()->isHidden()) << "typing clears it";
    QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
  });
  // The window is built after the action is queued, and HandleSettingsLoginRequest returns only
  // after the action clicks Cancel.
  auto window = std::make_unique<TfrmMain>();
  window->HandleSettingsLoginRequest();
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(shown, QStringList({QStringLiteral("매장 ID를 입력해 주세요."), QStringLiteral("비밀번호를 입력해 주세요.")}));
  // Neither blank-field error raised a message box; both appeared only in the label.
  EXPECT_TRUE(boxes.Requests().empty()) << "cancelled: no login failure reported";
  window.reset();
}

TEST_F(ServerLoginDialogTest, CloseBoxAndCancelReturnFalseWithEmptyOutputs) {
  // Runs once closing through the window's close box and once through Cancel; both must give the
  // same result.
  for (bool viaCloseBox : {true, false}) {
    TfrmServerLoginDialog dialog;
    WhenDialogShows([viaCloseBox](TfrmServerLoginDialog* d) {
      Type(d, QStringLiteral("s"), QStringLiteral("p"));
      if (viaCloseBox)
        d->close();
      else
        QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
    });
    // The outputs start non-empty so the check below proves Execute clears them, not just that
    // they stayed untouched.
    QString storeId = QStringLiteral("x"), loginId = QStringLiteral("x"), password = QStringLiteral("x");
    EXPECT_FALSE(dialog.Execute(storeId, loginId, password));
    EXPECT_TRUE(storeId.isEmpty() && loginId.isEmpty() && password.isEmpty());
  }
}

TEST_F(ServerLoginDialogTest, SignUpOpensTheBackOfficeLoginPageAndStaysOpenWhenTheBrowserFails) {
  ScriptedMessageBoxes boxes;
  TfrmServerLoginDialog dialog;
  QStringList opened;
  // An opener that records the URL and reports failure stands in for the browser, so no browser
  // starts.
  dialog.SetUrlOpener([&](const QString& url) {
    opened << url;
    return false;
  });
  WhenDialogShows([](TfrmServerLoginDialog* d) {
    QTest::mouseClick(d->SignUpButton(), Qt::LeftButton);
    // The 50 ms delay lets the sign-up click and its error box finish. Using d as the context
    // drops the timer if the dialog is gone first.
    QTimer::singleShot(50, d, [d] {
      EXPECT_TRUE(d->isVisible());
      QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
    });
  });
  QString s, l, p;
  EXPECT_FALSE(dialog.Execute(s, l, p));
  ASSERT_EQ(opened.size(), 1);
  // The sign-up page is the back-office web URL with "/login" appended.
  EXPECT_EQ(opened[0], TServerSessionService::OfficialBackofficeWebUrl() + QStringLiteral("/login"));
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Requests()[0].Text, QStringLiteral("브라우저를 열 수 없습니다."));
  // A URL made only of spaces is refused outright.
  EXPECT_FALSE(OpenUrlInBrowser(QStringLiteral("   ")));
}

// The sidebar's login button and the settings screen's login request reach the
// same dialog and the store server; logout keeps the last store id.
TEST_F(ServerLoginDialogTest, MainWindowLogsInAndOutThroughTheDialog) {
  FakeStoreServer server;
  ASSERT_TRUE(server.Start());
  // The admin URL points at port 1, where nothing is expected to listen.
  TServerSessionService::OverrideOfficialEndpoints(server.BaseUrl(), QStringLiteral("http://127.0.0.1:1/admin"));
  TMainWindowServices::SetLoginRunner(RunServerLoginDialog);
  ScriptedMessageBoxes boxes;
  auto window = std::make_unique<TfrmMain>();
  TfraSidebarMenu* sidebar = window->Sidebar();
  EXPECT_TRUE(sidebar->LoginLogoutButton()->isEnabled());

  // A wrong password from the settings screen's request: the server's message.
  WhenDialogShows([](TfrmServerLoginDialog* d) {
    Type(d, QStringLiteral("store-77"), QStringLiteral("wrong"));
    QTest::mouseClick(d->LoginButton(), Qt::LeftButton);
  });
  window->HandleSettingsLoginRequest();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  // The message box text is the failure prefix followed by the fake server's message for a bad
  // password.
  EXPECT_EQ(boxes.Requests()[0].Text, QStringLiteral("로그인 실패: 매장 ID 또는 비밀번호가 올바르지 않습니다."));
  EXPECT_FALSE(TServerSessionService::IsLoggedIn());

  // Cancelled from the sidebar: nothing shown.
  WhenDialogShows([](TfrmServerLoginDialog* d) { QTest::mouseClick(d->CancelButton(), Qt::LeftButton); });
  // The signal is emitted directly with a null sender, which is enough for the window's handler.
  emit sidebar->OnLoginLogoutClick(nullptr);
  // The count is still 1, so the cancelled login added no box.
  EXPECT_EQ(boxes.Requests().size(), 1u);

  // The right password from the sidebar.
  WhenDialogShows([&](TfrmServerLoginDialog* d) {
    Type(d, QStringLiteral("store-77"), server.Password);
    QTest::mouseClick(d->LoginButton(), Qt::LeftButton);
  });
  emit sidebar->OnLoginLogoutClick(nullptr);
  ASSERT_EQ(boxes.Requests().size(), 2u);
  EXPECT_EQ(boxes.Requests()[1].Text, QStringLiteral("서버 로그인에 성공했습니다."));
  EXPECT_TRUE(TServerSessionService::IsLoggedIn());
  EXPECT_TRUE(sidebar->LoggedIn());

  // Logout after confirming.
  boxes.Answer(MsgResult::Yes);
  emit sidebar->OnLoginLogoutClick(nullptr);
  EXPECT_FALSE(TServerSessionService::IsLoggedIn());
  EXPECT_FALSE(sidebar->LoggedIn());
  // Logging out keeps the last store id, which the dialog later fills in.
  EXPECT_EQ(TServerSessionService::GetLastStoreId(), QStringLiteral("store-77"));
  window.reset();
}
