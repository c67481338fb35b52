#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class TAppTileButton;

// The owner types the approval number the card terminal's own list shows for a
// card request whose answer never reached the program. "Record" takes it only
// when it is not blank; "Cancel" leaves the request as it was.
class TfrmApprovalNumberDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmApprovalNumberDialog(QWidget* owner, const QString& text);

  // True with the trimmed number once the owner recorded one.
  static bool Execute(QWidget* owner, const QString& text, QString& approvalNo);

  QLineEdit* NumberEdit() const { return number_; }
  TAppTileButton* OkButton() const { return ok_; }
  TAppTileButton* CancelButton() const { return cancel_; }
  QLabel* MessageLabel() const { return message_; }

 private:
  void HandleOk();

  QLabel* message_ = nullptr;
  QLabel* numberTitle_ = nullptr;
  QLineEdit* number_ = nullptr;
  TAppTileButton* cancel_ = nullptr;
  TAppTileButton* ok_ = nullptr;
};
