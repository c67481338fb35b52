#pragma once

#include "data/table_layout_repository.h"
#include "data/table_layout_types.h"

#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QTimer;
class TAppCategoryButton;
class TAppRoundPanel;
class TAppTableCard;
class TAppTileButton;

// The dine-in floor: the store's table groups as tabs and the tables of the chosen
// group as cards, fifteen to a page. Tapping a card hands the table to the owner
// (the main window opens it in the sales screen). Nothing is read before the first
// ReloadData, and every showing reloads, so the cards never show a stale session.
class TfrmTablesMain : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCardsPerPage = 15;
  static constexpr int kRepaintIntervalMs = 30000;

  explicit TfrmTablesMain(QWidget* owner = nullptr,
                          ITableLayoutRepositoryPtr repository = TTableLayoutRepository::Create());

  void ReloadData();
  void ApplyLanguage();
  bool SelectLayout(int index);
  bool SelectTableById(const QString& tableId);

  // State and controls the tests read.
  const std::vector<TTableLayoutInfo>& Layouts() const { return layouts_; }
  const std::vector<TTableInfo>& Tables() const { return tables_; }
  int SelectedLayoutIndex() const { return selectedLayoutIndex_; }
  int SelectedTableIndex() const { return selectedTableIndex_; }
  int PageIndex() const { return pageIndex_; }
  int PageCount() const;
  TAppTableCard* Card(int slot) const { return cards_.at(static_cast<std::size_t>(slot)); }
  const std::vector<TAppCategoryButton*>& GroupButtons() const { return groupButtons_; }
  TAppTileButton* PrevPageButton() const { return btnPrevPage_; }
  TAppTileButton* NextPageButton() const { return btnNextPage_; }
  QLabel* PageInfoLabel() const { return lblPageInfo_; }
  QTimer* RepaintTimer() const { return repaintTimer_; }
  // Repaints the shown cards of occupied tables; the timer's handler.
  int RepaintOccupiedCards();

 Q_SIGNALS:
  void OnOpenTableOrder(QWidget* sender, const TTableInfo& table);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void EnsureDataInitialized();
  void LoadTablesFromDatabase();
  void RefreshGroupTabs();
  void LayoutGroupTabs();
  void LayoutToolbar();
  void RefreshPageControls();
  void RefreshTableCards();
  void LayoutCards();
  void HandleCardClick(QWidget* sender);
  void OpenTable(int index);

  ITableLayoutRepositoryPtr repository_;
  std::vector<TTableLayoutInfo> layouts_;
  std::vector<TTableInfo> tables_;
  int selectedLayoutIndex_ = 0;
  int selectedTableIndex_ = -1;
  int pageIndex_ = 0;
  bool dataInitialized_ = false;
  bool reloading_ = false;

  QWidget* pnlTitleBar_ = nullptr;
  QWidget* pnlContent_ = nullptr;
  TAppRoundPanel* pnlTableBoard_ = nullptr;
  QTimer* repaintTimer_ = nullptr;
  std::vector<TAppCategoryButton*> groupButtons_;
  std::array<TAppTableCard*, kCardsPerPage> cards_{};
  TAppTileButton* btnPrevPage_ = nullptr;
  TAppTileButton* btnNextPage_ = nullptr;
  QLabel* lblPageInfo_ = nullptr;
};
