#pragma once

#include "catalog/menu_catalog_import_types.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QTableWidget;
class TAppTileButton;
class TMenuCatalogImportService;

// Shows what a read and validated package holds before anything is written: the
// row counts, every error and warning in the program's language, and a
// confirmation when the package belongs to another store or currency code.
// "가져오기" runs the import and reports its counts.
class TfrmMenuCatalogImportPreview : public QDialog {
  Q_OBJECT
 public:
  TfrmMenuCatalogImportPreview(QWidget* owner, TMenuCatalogImportService& service,
                               const TMenuCatalogImportValidationResult& validation, const QString& storeProfileId,
                               const TMenuCatalogImportPackage& package);

  // True only when an import was committed.
  static bool Execute(QWidget* owner, TMenuCatalogImportService& service,
                      const TMenuCatalogImportValidationResult& validation, const QString& storeProfileId,
                      const TMenuCatalogImportPackage& package);

  void btnImportClick();
  void btnCancelClick();

  static QString SummaryText(const TMenuCatalogImportPackage& package,
                             const TMenuCatalogImportValidationResult& validation);

  QLabel* Summary() const { return lblSummary_; }
  QLabel* Warning() const { return lblWarning_; }
  QCheckBox* ConfirmMismatch() const { return chkConfirmMismatch_; }
  QTableWidget* IssueGrid() const { return grdIssues_; }
  TAppTileButton* ImportButton() const { return btnImport_; }
  TAppTileButton* CancelButton() const { return btnCancel_; }

 private:
  void FillIssues();

  TMenuCatalogImportService& service_;
  TMenuCatalogImportPackage package_;
  QString store_profile_id_;
  TMenuCatalogImportValidationResult validation_;
  bool mismatch_ = false;

  QLabel* lblImportMode_ = nullptr;
  QLabel* lblSummary_ = nullptr;
  QLabel* lblWarning_ = nullptr;
  QCheckBox* chkConfirmMismatch_ = nullptr;
  QTableWidget* grdIssues_ = nullptr;
  TAppTileButton* btnCancel_ = nullptr;
  TAppTileButton* btnImport_ = nullptr;
};
