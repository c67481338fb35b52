#pragma once

#include "domain/menu_catalog_types.h"

#include <QDialog>
#include <QString>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TAppTileButton;

// The small dialogs of the catalog: each edits one record and writes nothing to
// the database; the caller saves. Every Execute sets its captions in the current
// language, loads the record, runs modally and writes back only on "저장".
// Their limits are the catalog package's, so an edited catalog exports and
// imports again.
class TCatalogDialogBase : public QDialog {
  Q_OBJECT
 public:
  TAppTileButton* OkButton() const { return ok_; }
  TAppTileButton* CancelButton() const { return cancel_; }

 protected:
  TCatalogDialogBase(QWidget* owner, int width, int height);
  QLabel* AddLabel(int x, int y, int width);
  QLineEdit* AddEdit(int x, int y, int width);
  QComboBox* AddCombo(int x, int y, int width);
  // Places "취소" and the confirm button side by side at `y` and ends the dialog 16 below them.
  void PlaceButtons(int y);
  void SetButtonCaptions(const QString& confirm);
  // The notice with the warning icon; the focus goes to `field`. Always false.
  bool Refuse(const QString& text, QWidget* field);
  virtual bool Validate() = 0;

 private:
  void HandleOk();

  TAppTileButton* cancel_ = nullptr;
  TAppTileButton* ok_ = nullptr;
};

class TfrmCategoryEditDialog : public TCatalogDialogBase {
  Q_OBJECT
 public:
  explicit TfrmCategoryEditDialog(QWidget* owner);
  bool Execute(TMenuCategoryInfo& category);

  QLineEdit* NameEdit() const { return edtName_; }
  QLineEdit* SortOrderEdit() const { return edtSortOrder_; }
  QComboBox* TaxCombo() const { return cboTax_; }

 protected:
  bool Validate() override;

 private:
  QLabel* lblName_;
  QLineEdit* edtName_;
  QLabel* lblSortOrder_;
  QLineEdit* edtSortOrder_;
  QLabel* lblTax_;
  QComboBox* cboTax_;
};

class TfrmOptionGroupEditDialog : public TCatalogDialogBase {
  Q_OBJECT
 public:
  explicit TfrmOptionGroupEditDialog(QWidget* owner);
  // Edits the group's name and selection mode and this link's rules. The rules
  // become the group's own defaults only for a group not stored yet: a stored
  // group is shared by other menus, which keep its defaults.
  bool Execute(TMenuOptionGroupLinkInfo& link);

  QLineEdit* NameEdit() const { return edtName_; }
  QComboBox* SelectionCombo() const { return cboSelectionType_; }
  QCheckBox* RequiredCheck() const { return chkRequired_; }
  QLineEdit* MinEdit() const { return edtMinSelect_; }
  QLineEdit* MaxEdit() const { return edtMaxSelect_; }
  QLineEdit* SortOrderEdit() const { return edtSortOrder_; }

 protected:
  bool Validate() override;

 private:
  QLabel* lblName_;
  QLineEdit* edtName_;
  QLabel* lblSelectionType_;
  QComboBox* cboSelectionType_;
  QCheckBox* chkRequired_;
  QLabel* lblMinSelect_;
  QLineEdit* edtMinSelect_;
  QLabel* lblMaxSelect_;
  QLineEdit* edtMaxSelect_;
  QLabel* lblSortOrder_;
  QLineEdit* edtSortOrder_;
};

class TfrmOptionItemEditDialog : public TCatalogDialogBase {
  Q_OBJECT
 public:
  explicit TfrmOptionItemEditDialog(QWidget* owner);
  // `defaultAllowed`: the group is single-selection; otherwise the item is saved
  // as not default.
  bool Execute(TOptionItemInfo& item, bool defaultAllowed);

  QLineEdit* NameEdit() const { return edtName_; }
  QLineEdit* PriceEdit() const { return edtPriceDelta_; }
  QLineEdit* SortOrderEdit() const { return edtSortOrder_; }
  QCheckBox* DefaultCheck() const { return chkDefault_; }

 protected:
  bool Validate() override;

 private:
  QLabel* lblName_;
  QLineEdit* edtName_;
  QLabel* lblPriceDelta_;
  QLineEdit* edtPriceDelta_;
  QLabel* lblSortOrder_;
  QLineEdit* edtSortOrder_;
  QCheckBox* chkDefault_;
};

class TfrmOptionGroupSelectDialog : public TCatalogDialogBase {
  Q_OBJECT
 public:
  TfrmOptionGroupSelectDialog(QWidget* owner, const std::vector<TOptionGroupInfo>& groups);
  bool Execute(TOptionGroupInfo& group);

  QComboBox* GroupCombo() const { return cboGroups_; }

 protected:
  bool Validate() override;

 private:
  std::vector<TOptionGroupInfo> groups_;
  QLabel* lblGroup_;
  QComboBox* cboGroups_;
};

namespace CatalogDialogs {
// The notice for a category or menu name longer than the catalog takes.
QString TextNameTooLong();
// Whole decimal number, trimmed, with an optional sign.
bool ParseWhole(const QString& text, int& value);
}  // namespace CatalogDialogs
