#pragma once

#include "printing/kitchen_ticket_service.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <vector>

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
  // The kitchen scope prints `kitchenTickets`, each on its routed printer; with
  // none (no usable kitchen printer) the whole document goes to the receipt
  // printer. When some of them fail, the next Print sends only those.
  static void ExecuteReprint(QWidget* owner, const QString& previewText, const QByteArray& printBytes,
                             const QString& targetType, const QString& orderId, const QString& tableOrderId,
                             const QString& reprintType, const QString& printerScope,
                             const std::vector<TKitchenTicket>& kitchenTickets);

  void SetDocument(const QString& previewText, const QByteArray& printBytes);
  void SetAudit(const QString& targetType, const QString& orderId, const QString& tableOrderId,
                const QString& reprintType, const QString& printerScope,
                const std::vector<TKitchenTicket>& kitchenTickets);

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
  bool kitchenScope_ = false;
  std::vector<TKitchenTicket> kitchenTickets_;
  // What the next Print sends of them: all, or the ones the last press failed on.
  std::vector<TKitchenTicket> pendingTickets_;
};
