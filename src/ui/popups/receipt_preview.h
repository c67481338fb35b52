#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class TAppBaseButton;

// Shows a printed document (receipt, bill or kitchen ticket) as text. Opened after
// a sale it only displays; opened for a reprint it prints the document again on
// the printer of its scope and records every attempt in the reprint audit.
class TfrmReceiptPreview : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmReceiptPreview(QWidget* owner);

  static void Execute(QWidget* owner, const QString& previewText, const QByteArray& printBytes);
  // targetType "order" or "table_order"; reprintType "customer", "kitchen" or
  // "bill"; printerScope "receipt", "kitchen" or empty (the receipt printer).
  static void ExecuteReprint(QWidget* owner, const QString& previewText, const QByteArray& printBytes,
                             const QString& targetType, const QString& orderId, const QString& tableOrderId,
                             const QString& reprintType, const QString& printerScope);

  void SetDocument(const QString& previewText, const QByteArray& printBytes);
  void SetAudit(const QString& targetType, const QString& orderId, const QString& tableOrderId,
                const QString& reprintType, const QString& printerScope);

  QPlainTextEdit* Preview() const { return preview_; }
  TAppBaseButton* PrintButton() const { return print_; }
  TAppBaseButton* CloseButton() const { return close_; }

  // The print command.
  void Print();

 private:
  QPlainTextEdit* preview_ = nullptr;
  TAppBaseButton* close_ = nullptr;
  TAppBaseButton* print_ = nullptr;
  QByteArray bytes_;
  bool audit_ = false;
  QString targetType_;
  QString orderId_;
  QString tableOrderId_;
  QString reprintType_;
  QString printerScope_;
};
