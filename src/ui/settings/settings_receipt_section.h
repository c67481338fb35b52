#pragma once

#include "printing/printer_types.h"
#include "ui/settings/settings_common.h"

class QCheckBox;
class QLabel;
class QScrollArea;
class TAppBaseButton;
class TfraPrinterConnectionCard;

// The receipt printer: whether it is used and how it is reached (both stored on
// Save as the profile "receipt_main"), and whether receipts carry the order
// number as a barcode (stored at once).
class TfraSettingsReceiptSection : public TSettingsSection {
  Q_OBJECT
 public:
  explicit TfraSettingsReceiptSection(QWidget* owner = nullptr);
  void ApplyLanguage() override;
  void ReloadData() override;
  void LayoutSection() override;
  bool HasUnsavedChanges() override;
  bool SaveChanges() override { return SavePrinter(); }

  void HandleConnectionCardClick();
  // False when nothing was stored (the error is shown).
  bool SavePrinter();
  void HandleBarcodeClick();

  const TPrinterConnectionConfig& EditedConnection() const { return connection_; }
  TfraPrinterConnectionCard* ConnectionCard() const { return fraConnectionCard_; }
  QCheckBox* EnabledCheck() const { return chkReceiptEnabled_; }
  QCheckBox* BarcodeCheck() const { return chkReceiptBarcode_; }
  TAppBaseButton* SaveButton() const { return btnSavePrinter_; }

 private:
  QScrollArea* scrollContent_ = nullptr;
  QWidget* pnlRoot_ = nullptr;
  QLabel* lblPrinterTitle_ = nullptr;
  QCheckBox* chkReceiptEnabled_ = nullptr;
  TfraPrinterConnectionCard* fraConnectionCard_ = nullptr;
  TAppBaseButton* btnSavePrinter_ = nullptr;
  QWidget* pnlBarcode_ = nullptr;
  QLabel* lblBarcodeTitle_ = nullptr;
  QCheckBox* chkReceiptBarcode_ = nullptr;
  TPrinterConnectionConfig connection_;
  // What the last reload or save showed, to tell unsaved edits.
  TPrinterConnectionConfig storedConnection_;
  bool storedEnabled_ = true;
};
