#pragma once

#include <QDialog>

#include <cstdint>

class TAppTileButton;

// Asks which document to print again: the customer receipt (or, for a table
// session, the interim bill) or the kitchen ticket.
class TfrmPrintSelectionPopup : public QDialog {
  Q_OBJECT
 public:
  static constexpr std::uint8_t kNone = 0;
  static constexpr std::uint8_t kCustomerReceipt = 1;
  static constexpr std::uint8_t kKitchenTicket = 2;
  static constexpr std::uint8_t kInterimBill = 3;

  TfrmPrintSelectionPopup(QWidget* owner, bool isTableSession);

  // The pressed choice, or kNone when the popup was closed.
  static std::uint8_t Execute(QWidget* owner, bool isTableSession);

  std::uint8_t Choice() const { return choice_; }
  TAppTileButton* ReceiptButton() const { return receipt_; }
  TAppTileButton* BillButton() const { return bill_; }
  TAppTileButton* KitchenButton() const { return kitchen_; }
  TAppTileButton* CloseButton() const { return close_; }

 private:
  TAppTileButton* MakeTile(int tag, int top);

  std::uint8_t choice_ = kNone;
  TAppTileButton* receipt_ = nullptr;
  TAppTileButton* bill_ = nullptr;
  TAppTileButton* kitchen_ = nullptr;
  TAppTileButton* close_ = nullptr;
};
