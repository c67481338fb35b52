#pragma once

#include "domain/menu_catalog_service.h"
#include "domain/menu_catalog_types.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class TAppTileButton;

// Adds or edits one menu: name, category, price, sold-out state, automatic
// discount, tax treatment and the option groups linked to it with their items.
// All option work happens on a working copy of the links; the dialog writes
// nothing, the caller saves the menu with the links it returns.
class TfrmMenuEditDialog : public QDialog {
  Q_OBJECT
 public:
  // Reads the store's option groups (the pool for connecting an existing one);
  // a database error passes to the caller.
  TfrmMenuEditDialog(QWidget* owner, const QString& storeProfileId, const std::vector<TMenuCategoryInfo>& categories,
                     std::shared_ptr<TMenuCatalogService> service = nullptr);

  // True on "저장" with the menu and `links` filled; false with the menu as it
  // was and no links.
  bool Execute(TMenuCatalogItem& menu, std::vector<TMenuOptionGroupLinkInfo>& links);
  void ApplyLanguage();

  // The option work, as the buttons, the popup entries and double clicks run it.
  void CreateNewGroup();
  void LinkExistingGroup();
  void EditOptionGroup();
  void UnlinkOptionGroup();
  void AddOptionItem();
  void EditOptionItem();
  void DeleteOptionItem();

  const std::vector<TMenuOptionGroupLinkInfo>& WorkingLinks() const { return links_; }
  QLineEdit* NameEdit() const { return edtName_; }
  QComboBox* CategoryCombo() const { return cboCategory_; }
  QLineEdit* PriceEdit() const { return edtPrice_; }
  QCheckBox* SoldOutCheck() const { return chkSoldOut_; }
  QComboBox* DiscountKindCombo() const { return cboAutoDiscountKind_; }
  QLineEdit* DiscountValueEdit() const { return edtAutoDiscountValue_; }
  QLineEdit* DiscountMinQuantityEdit() const { return edtAutoDiscountMinQuantity_; }
  QLineEdit* DiscountReasonEdit() const { return edtAutoDiscountReason_; }
  QComboBox* TaxCombo() const { return cboTax_; }
  QListWidget* GroupList() const { return lstOptionGroups_; }
  QListWidget* ItemList() const { return lstOptionItems_; }
  QLabel* SummaryLabel() const { return lblOptionSummary_; }
  TAppTileButton* OkButton() const { return btnOk_; }
  TAppTileButton* CancelButton() const { return btnCancel_; }

 private:
  void BuildControls();
  void LoadMenu(const TMenuCatalogItem& menu);
  void ApplyAutoDiscountRule();
  bool Validate();
  void HandleOk();
  void RefreshGroupList();
  void RefreshItemList();
  void SelectLink(int index);
  int SelectedLink() const;
  int SelectedItem() const;
  bool Notice(const QString& text, int icon);

  QString storeProfileId_;
  std::vector<TMenuCategoryInfo> categories_;
  std::shared_ptr<TMenuCatalogService> service_;
  std::vector<TMenuOptionGroupLinkInfo> links_;
  std::vector<TOptionGroupInfo> pool_;
  std::vector<int> itemIndexes_;
  bool newMenu_ = true;

  QLabel* lblName_;
  QLineEdit* edtName_;
  QLabel* lblCategory_;
  QComboBox* cboCategory_;
  QLabel* lblPrice_;
  QLineEdit* edtPrice_;
  QCheckBox* chkSoldOut_;
  QLabel* lblAutoDiscountTitle_;
  QLabel* lblAutoDiscountKind_;
  QComboBox* cboAutoDiscountKind_;
  QLabel* lblAutoDiscountValue_;
  QLineEdit* edtAutoDiscountValue_;
  QLabel* lblAutoDiscountMinQuantity_;
  QLineEdit* edtAutoDiscountMinQuantity_;
  QLabel* lblAutoDiscountReason_;
  QLineEdit* edtAutoDiscountReason_;
  QLabel* lblTax_;
  QComboBox* cboTax_;
  QLabel* lblOptionConfigTitle_;
  QLabel* lblOptionGroups_;
  TAppTileButton* btnAddOptionGroup_;
  TAppTileButton* btnEditOptionGroup_;
  TAppTileButton* btnUnlinkOptionGroup_;
  QListWidget* lstOptionGroups_;
  QLabel* lblOptionSummary_;
  TAppTileButton* btnAddOptionItem_;
  TAppTileButton* btnEditOptionItem_;
  TAppTileButton* btnDeleteOptionItem_;
  QListWidget* lstOptionItems_;
  TAppTileButton* btnCancel_;
  TAppTileButton* btnOk_;
  QMenu* addGroupMenu_;
  QAction* miAddNewGroup_;
  QAction* miLinkExistingGroup_;
};
