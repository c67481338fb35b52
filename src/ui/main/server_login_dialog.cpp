/*
 * Builds the modal store-login dialog, checks its two fields and hands the typed values to the
 * server login. The constructor creates the widgets, places them with LayoutControls and centres
 * the window. Execute runs the dialog and copies the values out only when it was accepted.
 * RunServerLoginDialog destroys the dialog before it calls TServerAuthService::Login, and it turns
 * a thrown std::exception into error text so that no exception leaves the function.
 */
#include "ui/main/server_login_dialog.h"

#include "core/app_locale.h"
#include "core/app_text.h"
#include "data/server_session_service.h"
#include "sync/server_api_client.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/vcl_compat.h"
#include "ui/main/main_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace {

// Sets all five tile colours in one call, so each of the three buttons below is styled in one
// line.
void StyleTile(TAppTileButton* button, QColor base, QColor hover, QColor pressed, QColor border, QColor text) {
  button->SetBaseColor(base);
  button->SetHoverColor(hover);
  button->SetPressedColor(pressed);
  button->SetBorderColor(border);
  button->SetTextColor(text);
}

}  // namespace

// opener_ starts as OpenUrlInBrowser, and SetUrlOpener can replace it later; HandleSignUpClick
// treats an empty opener as a failure to open.
TfrmServerLoginDialog::TfrmServerLoginDialog(QWidget* owner) : QDialog(owner), opener_(OpenUrlInBrowser) {
  setWindowTitle(LocalText(QStringLiteral("Velto-POS 서버 로그인"), QStringLiteral("Velto-POS Server Login")));
  setModal(true);
  // LayoutControls places everything from width(), so the fixed 420 decides where the buttons
  // land.
  setFixedSize(420, 250);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  const QFont font = AppFonts::UiFont(10);
  setFont(font);

  lblStoreId_ = new QLabel(LocalText(QStringLiteral("매장 ID"), QStringLiteral("Store ID")), this);
  edtStoreId_ = new QLineEdit(this);
  // The last store id is filled in, so a returning user only has to type the password.
  edtStoreId_->setText(TServerSessionService::GetLastStoreId());
  lblPassword_ = new QLabel(LocalText(QStringLiteral("비밀번호"), QStringLiteral("Password")), this);
  edtPassword_ = new QLineEdit(this);
  edtPassword_->setEchoMode(QLineEdit::Password);
  lblError_ = new QLabel(this);
  lblError_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblError_->setStyleSheet(QStringLiteral("color:#EF4444;"));
  lblError_->hide();
  // textEdited fires only for user edits, not for setText, so the prefilled store id does not hide
  // anything; any later keystroke in either box clears a shown error.
  for (QLineEdit* field : {edtStoreId_, edtPassword_})
    connect(field, &QLineEdit::textEdited, lblError_, &QLabel::hide);

  btnCancel_ = new TAppTileButton(this);
  btnCancel_->SetCaption(LocalText(QStringLiteral("취소"), QStringLiteral("Cancel")));
  StyleTile(btnCancel_, QColor(0xFFFFFF), QColor(0xF3F4F6), QColor(0xE5E7EB), QColor(0xE5E7EB), QColor(0x1F2937));
  btnSignUp_ = new TAppTileButton(this);
  btnSignUp_->SetCaption(LocalText(QStringLiteral("회원가입"), QStringLiteral("Sign Up")));
  StyleTile(btnSignUp_, QColor(0xFFFFFF), QColor(0xF3F4F6), QColor(0xE5E7EB), QColor(0xE5E7EB), QColor(0x1F2937));
  btnLogin_ = new TAppTileButton(this);
  btnLogin_->SetCaption(LocalText(QStringLiteral("로그인"), QStringLiteral("Login")));
  StyleTile(btnLogin_, QColor(0x3B82F6), QColor(0x2578E9), QColor(0x1261D2), QColor(0x3B82F6), QColor(0xFFFFFF));

  connect(btnLogin_, &TAppBaseButton::OnClick, this, [this] { HandleLoginClick(); });
  connect(btnCancel_, &TAppBaseButton::OnClick, this, [this] { HandleCancelClick(); });
  connect(btnSignUp_, &TAppBaseButton::OnClick, this, [this] { HandleSignUpClick(); });
  // Enter in the password box logs in, as the Login button would.
  connect(edtPassword_, &QLineEdit::returnPressed, this, [this] { HandleLoginClick(); });
  LayoutControls();

  // Without a primary screen the dialog keeps the position Qt gives it.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// With w = 420: Sign Up spans 20 to 140, Login spans 180 to 280 and Cancel spans 290 to 390, which
// leaves the same 30 px margin on the right.
void TfrmServerLoginDialog::LayoutControls() {
  const int w = width();
  lblStoreId_->setGeometry(20, 20, w - 40, 18);
  edtStoreId_->setGeometry(20, 40, w - 40, 24);
  lblPassword_->setGeometry(20, 74, w - 40, 18);
  edtPassword_->setGeometry(20, 94, w - 40, 24);
  btnSignUp_->setGeometry(20, 134, 120, 36);
  btnLogin_->setGeometry(w - 240, 134, 100, 36);
  btnCancel_->setGeometry(w - 130, 134, 100, 36);
}

void TfrmServerLoginDialog::HandleLoginClick() {
  // The server login refuses both; saying it here keeps what was typed.
  if (AppText::IsBlank(edtStoreId_->text())) {
    ShowFieldError(lblStoreId_, edtStoreId_,
                   LocalText(QStringLiteral("매장 ID를 입력해 주세요."), QStringLiteral("Please enter the store ID.")));
    return;
  }
  // Only a zero-length password is refused here, so a password made of spaces is accepted and
  // passed on unchanged.
  if (edtPassword_->text().isEmpty()) {
    ShowFieldError(lblPassword_, edtPassword_,
                   LocalText(QStringLiteral("비밀번호를 입력해 주세요."), QStringLiteral("Please enter the password.")));
    return;
  }
  // Ends exec() with Accepted; Execute then reads the boxes.
  accept();
}

void TfrmServerLoginDialog::ShowFieldError(QLabel* caption, QLineEdit* field, const QString& text) {
  lblError_->setText(text);
  // The error takes the caption's own rectangle and is right-aligned, so it sits on the caption
  // row at the far end from the caption text.
  lblError_->setGeometry(caption->geometry());
  lblError_->show();
  field->setFocus();
}

void TfrmServerLoginDialog::HandleCancelClick() { reject(); }

void TfrmServerLoginDialog::HandleSignUpClick() {
  QString url = TServerSessionService::GetBackofficeLoginUrl();
  if (AppText::IsBlank(url))
    url = TServerApiClient::TrimTrailingSlash(TServerSessionService::OfficialBackofficeWebUrl()) + QStringLiteral("/login");
  if (!opener_ || !opener_(url))
    VclCompat::ShowMessage(LocalText(QStringLiteral("브라우저를 열 수 없습니다."), QStringLiteral("Unable to open the web browser.")));
}

bool TfrmServerLoginDialog::Execute(QString& storeId, QString& loginId, QString& password) {
  // Cleared first, so a cancelled dialog leaves all three empty.
  storeId.clear();
  loginId.clear();
  password.clear();
  if (exec() != QDialog::Accepted) return false;
  storeId = AppText::Trim(edtStoreId_->text());
  // The login id never comes from the dialog; it is always the service's default.
  loginId = TServerSessionService::DefaultLoginId();
  password = edtPassword_->text();
  return true;
}

bool RunServerLoginDialog(QWidget* owner, QString& errorText) {
  errorText.clear();
  QString storeId, loginId, password;
  {
    // The braces destroy the dialog before Login runs, so the window is gone while the login takes
    // place.
    TfrmServerLoginDialog dialog(owner);
    if (!dialog.Execute(storeId, loginId, password)) return false;
  }
  try {
    // Cancel returns false earlier with errorText still empty from the clear above; here the
    // result and the message come from Login.
    return TServerAuthService::Login(storeId, loginId, password, errorText);
  } catch (const std::exception& e) {
    // The session could not be stored: a failure to show, never an escape.
    errorText = QString::fromUtf8(e.what());
    return false;
  }
}
