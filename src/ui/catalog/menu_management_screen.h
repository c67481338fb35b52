#pragma once

#include "domain/menu_catalog_service.h"
#include "domain/menu_catalog_types.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QTableView;
class TAppCategoryButton;
class TAppRoundPanel;
class TAppTileButton;
class TMenuCatalogExportService;
class TMenuCatalogImportService;
class TMenuGridModel;

// The back-office screen on which the owner keeps the menu catalog: category
// tiles with pages, the menu grid with its search, a read-only view of the
// selected menu's option groups, and the CSV package import and export. Every
// change goes through the catalog service in its own transaction and is followed
// by a reload; a refused or failed change is shown and the screen stays as it was.
// On a secondary terminal the add, edit, delete and import buttons are disabled.
class TfrmMenuManagement : public QWidget {
  Q_OBJECT
 public:
  // Where the screen meets the desktop; tests replace them.
  struct THooks {
    // The chosen folder, or empty when cancelled.
    std::function<QString(QWidget* owner, const QString& title, const QString& startFolder)> ChooseFolder;
    std::function<void(const QString& folder)> OpenFolder;
    // 0 cancelled, 1 the whole catalog, 2 the empty template.
    std::function<int(QWidget* owner)> ChooseExportMode;
  };

  explicit TfrmMenuManagement(QWidget* owner = nullptr, THooks hooks = {});
  ~TfrmMenuManagement() override;

  void ApplyLanguage();
  void ReloadCatalog();
  // Each time the screen is shown: the catalog as it is stored now (the catalog
  // sync may have changed it meanwhile). A failure is shown and the screen keeps
  // what it showed.
  void ReloadData();

  void AddCategory();
  void EditCategory();
  void DeleteCategory();
  void AddMenu();
  void EditMenu();
  void DeleteMenu();
  void ShowCsvHelp();
  void ImportCsv();
  void ExportCsv();
  void SelectCategory(const QString& categoryId);
  void SelectMenuRow(int row);
  void ShowPreviousPage();
  void ShowNextPage();

  // True once a change was saved since the last call: the sales screen then
  // reads the catalog again.
  bool TakeCatalogChanged();

  QString SelectedCategoryId() const { return selectedCategoryId_; }
  const std::vector<TMenuCategoryInfo>& Categories() const { return categories_; }
  const std::vector<TMenuCatalogItem>& FilteredMenus() const { return filtered_; }
  int CategoryPage() const { return page_; }
  int CategoryPageCount() const { return static_cast<int>(pageStarts_.size()); }
  const std::vector<TAppCategoryButton*>& CategoryTiles() const { return tiles_; }
  QLineEdit* SearchEdit() const { return edtSearch_; }
  QTableView* MenuGrid() const { return grdMenus_; }
  QLabel* MenuListTitle() const { return lblProductTitle_; }
  QLabel* OptionTitle() const { return lblMenuOptionTitle_; }
  QListWidget* OptionGroupList() const { return lstGroups_; }
  QListWidget* OptionItemList() const { return lstItems_; }
  TAppTileButton* PreviousPageTile() const { return btnPrevPage_; }
  TAppTileButton* NextPageTile() const { return btnNextPage_; }
  // add, edit, delete (category), add, edit, delete (menu), help, export, import
  std::vector<TAppTileButton*> Buttons() const;
  TAppTileButton* BackTile() const { return backTile_; }

 Q_SIGNALS:
  void OnBack(QWidget* sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void LayoutControls();
  void BuildCategoryTiles();
  void LayoutCategoryStrip();
  void ShowCategoryPage(int page);
  void RefreshMenuGrid();
  void ShowMenuOptions();
  void ShowOptionItems();
  void ApplyTerminalRule();
  int SelectedMenuIndex() const;
  bool FindSelectedCategory(TMenuCategoryInfo& category) const;
  // The dialog on a copy of the record, then the save and a reload.
  void EditAndSaveCategory(TMenuCategoryInfo category);
  void EditAndSaveMenu(TMenuCatalogItem menu);
  // Runs one change, import or export; its failure is logged and shown, and the
  // screen stays as it was.
  void RunEdit(const std::function<void()>& work);
  void Notice(const QString& text);

  THooks hooks_;
  std::shared_ptr<TMenuCatalogService> service_;
  std::unique_ptr<TMenuCatalogImportService> importService_;
  std::unique_ptr<TMenuCatalogExportService> exportService_;
  QString storeProfileId_;
  std::vector<TMenuCategoryInfo> categories_;
  std::vector<TMenuCatalogItem> menus_;
  std::vector<TMenuCatalogItem> filtered_;
  std::vector<TMenuOptionGroupLinkInfo> links_;
  QString selectedCategoryId_ = QStringLiteral("all");
  std::vector<int> pageStarts_;
  int page_ = 0;
  bool catalogChanged_ = false;
  // The package folder of the last export: where the next import starts.
  QString lastExportFolder_;

  QWidget* headerBar_ = nullptr;
  QLabel* headerTitle_ = nullptr;
  TAppTileButton* backTile_ = nullptr;
  TAppRoundPanel* pnlCategory_ = nullptr;
  QLabel* lblCategoryTitle_ = nullptr;
  TAppTileButton* btnAddCategory_ = nullptr;
  TAppTileButton* btnEditCategory_ = nullptr;
  TAppTileButton* btnDeleteCategory_ = nullptr;
  QWidget* pnlCategoryDivider_ = nullptr;
  QWidget* sbCategoryList_ = nullptr;
  TAppTileButton* btnPrevPage_ = nullptr;
  TAppTileButton* btnNextPage_ = nullptr;
  std::vector<TAppCategoryButton*> tiles_;
  TAppRoundPanel* pnlProduct_ = nullptr;
  QLabel* lblProductTitle_ = nullptr;
  TAppTileButton* btnAddMenu_ = nullptr;
  TAppTileButton* btnEditMenu_ = nullptr;
  TAppTileButton* btnDeleteMenu_ = nullptr;
  TAppTileButton* btnCatalogHelp_ = nullptr;
  TAppTileButton* btnExportCsv_ = nullptr;
  TAppTileButton* btnImportCsv_ = nullptr;
  QLabel* imgSearch_ = nullptr;
  QLineEdit* edtSearch_ = nullptr;
  QTableView* grdMenus_ = nullptr;
  TMenuGridModel* gridModel_ = nullptr;
  QLabel* lblMenuCount_ = nullptr;
  QLabel* lblMenuOptionTitle_ = nullptr;
  QLabel* lblMenuOptionGroupsTitle_ = nullptr;
  QLabel* lblMenuOptionItemsTitle_ = nullptr;
  QListWidget* lstGroups_ = nullptr;
  QListWidget* lstItems_ = nullptr;
};
