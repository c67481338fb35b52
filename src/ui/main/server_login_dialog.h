#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class TAppTileButton;

// The small modal window in which the user enters the server store id and the
// password; the login id is always the default one. "Sign Up" opens the back
// office's login page in the browser and keeps the dialog open. Login with a
// blank store id or password keeps the dialog open and says so beside the field.
class TfrmServerLoginDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmServerLoginDialog(QWidget* owner = nullptr);

  // Modal. True with the trimmed store id, the default login id and the password
  // exactly as typed; false (all three empty) for Cancel or the close box.
  bool Execute(QString& storeId, QString& loginId, QString& password);

  // Opens a web address; the program's default is OpenUrlInBrowser.
  using UrlOpener = std::function<bool(const QString& url)>;
  void SetUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

  void LayoutControls();

  QLineEdit* StoreIdBox() const { return edtStoreId_; }
  QLineEdit* PasswordBox() const { return edtPassword_; }
  TAppTileButton* LoginButton() const { return btnLogin_; }
  TAppTileButton* CancelButton() const { return btnCancel_; }
  TAppTileButton* SignUpButton() const { return btnSignUp_; }
  // What is missing, on the caption row of the field; hidden when nothing is.
  QLabel* ErrorLabel() const { return lblError_; }

 private:
  void HandleLoginClick();
  void HandleCancelClick();
  void HandleSignUpClick();
  void ShowFieldError(QLabel* caption, QLineEdit* field, const QString& text);

  QLabel* lblStoreId_ = nullptr;
  QLineEdit* edtStoreId_ = nullptr;
  QLabel* lblPassword_ = nullptr;
  QLineEdit* edtPassword_ = nullptr;
  QLabel* lblError_ = nullptr;
  TAppTileButton* btnCancel_ = nullptr;
  TAppTileButton* btnSignUp_ = nullptr;
  TAppTileButton* btnLogin_ = nullptr;
  UrlOpener opener_;
};

// The main window's login: shows the dialog owned by `owner`, then logs in
// with the store server. False with the message to show, or with an empty text
// when the user cancelled.
bool RunServerLoginDialog(QWidget* owner, QString& errorText);
