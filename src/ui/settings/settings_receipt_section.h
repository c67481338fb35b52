#pragma once

#include "printing/printer_types.h"
#include "ui/settings/settings_common.h"

class QCheckBox;
class QLabel;
class QScrollArea;
class TAppBaseButton;
class TfraPrinterConnectionCard;

// The receipt printer: how it is reached (stored on Save as the profile
// "receipt_main") and whether receipts carry the order number as a barcode
// (stored at once).
class TfraSettingsReceiptSection : public TSettingsSection {
  Q_OBJECT
 public:
  explicit TfraSettingsReceiptSection(QWidget* owner = nullptr);
  void ApplyLanguage() override;
  void ReloadData() override;
  void LayoutSection() override;

  void HandleConnectionCardClick();
  void SavePrinter();
  void HandleBarcodeClick();

  const TPrinterConnectionConfig& EditedConnection() const { return connection_; }
  TfraPrinterConnectionCard* ConnectionCard() const { return fraConnectionCard_; }
  QCheckBox* BarcodeCheck() const { return chkReceiptBarcode_; }
  TAppBaseButton* SaveButton() const { return btnSavePrinter_; }

 private:
  QScrollArea* scrollContent_ = nullptr;
  QWidget* pnlRoot_ = nullptr;
  QLabel* lblPrinterTitle_ = nullptr;
  TfraPrinterConnectionCard* fraConnectionCard_ = nullptr;
  TAppBaseButton* btnSavePrinter_ = nullptr;
  QWidget* pnlBarcode_ = nullptr;
  QLabel* lblBarcodeTitle_ = nullptr;
  QCheckBox* chkReceiptBarcode_ = nullptr;
  TPrinterConnectionConfig connection_;
};
