#pragma once

#include "data/table_layout_types.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class TAppTileButton;

// The small modal form of the table layout editor that asks for a name and a
// sort order. It checks its own input and never touches the database; the two
// dialogs below only fill it with their texts and their record.
class TNameSortOrderDialog : public QDialog {
  Q_OBJECT
 public:
  enum class TInputError { None, EmptyName, InvalidSortOrder };
  // The trimmed name must not be empty; the trimmed sort order must be a whole
  // number of 0 or more.
  static TInputError CheckInput(const QString& name, const QString& sortOrder, int& sortOrderValue);

  void SetValues(const QString& name, int sortOrder);
  QString EnteredName() const;
  int EnteredSortOrder() const;

  QLineEdit* NameEdit() const { return edtName_; }
  QLineEdit* SortOrderEdit() const { return edtSortOrder_; }
  QLabel* NameLabel() const { return lblName_; }
  TAppTileButton* OkButton() const { return btnOk_; }
  TAppTileButton* CancelButton() const { return btnCancel_; }
  // The Save press: closes with OK, or warns and keeps the dialog open.
  void btnOkClick();
  void btnCancelClick();

 protected:
  explicit TNameSortOrderDialog(QWidget* owner);
  // The texts of the concrete dialog.
  void SetTexts(const QString& nameLabel, const QString& emptyNameMessage, const QString& title);

 private:
  QLabel* lblName_ = nullptr;
  QLineEdit* edtName_ = nullptr;
  QLabel* lblSortOrder_ = nullptr;
  QLineEdit* edtSortOrder_ = nullptr;
  TAppTileButton* btnCancel_ = nullptr;
  TAppTileButton* btnOk_ = nullptr;
  QString emptyNameMessage_;
};

// Adds or renames a table group.
class TfrmTableLayoutEditDialog : public TNameSortOrderDialog {
  Q_OBJECT
 public:
  explicit TfrmTableLayoutEditDialog(QWidget* owner = nullptr);
  // Fills the form from the record (title by whether it has an id).
  void Load(const TTableLayoutInfo& layout);
  void ApplyLanguage();
  // True when saved; the record then holds the trimmed name and the sort order.
  static bool Execute(QWidget* owner, TTableLayoutInfo& layout);

 private:
  bool editing_ = false;
};

// Adds or renames a table; every other field of the record passes through.
class TfrmTableEditDialog : public TNameSortOrderDialog {
  Q_OBJECT
 public:
  explicit TfrmTableEditDialog(QWidget* owner = nullptr);
  void Load(const TTableInfo& table);
  void ApplyLanguage();
  static bool Execute(QWidget* owner, TTableInfo& table);

 private:
  bool editing_ = false;
};
