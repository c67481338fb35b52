#pragma once

#include <QDialog>
#include <QString>

class TAppTileButton;

// The sales screen's "More" choice for a table order: a pre-payment or a split
// ("dutch pay") payment. The caller acts only on Accepted and compares
// SelectedOption with "pre_payment" and "dutch_pay".
class TfrmSalesMoreOptions : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSalesMoreOptions(QWidget* owner = nullptr);

  QString SelectedOption() const { return selectedOption_; }
  TAppTileButton* PrePaymentButton() const { return prePayment_; }
  TAppTileButton* DutchPayButton() const { return dutchPay_; }
  TAppTileButton* CloseButton() const { return close_; }

  void reject() override;

 private:
  QString selectedOption_;
  TAppTileButton* prePayment_ = nullptr;
  TAppTileButton* dutchPay_ = nullptr;
  TAppTileButton* close_ = nullptr;
};
