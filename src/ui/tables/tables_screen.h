#pragma once

#include "data/table_layout_repository.h"
#include "data/table_layout_types.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QTimer;
class TAppCategoryButton;
class TAppRoundPanel;
class TAppTableCard;
class TAppTileButton;
class TfrmSalesMain;
class TTableMergeService;
class TTableOrderRepository;
class TTableSplitService;
class TTableTransferService;

// The dine-in floor: the store's table groups as tabs and the tables of the chosen
// group as cards, fifteen to a page. Tapping a card hands the table to the owner
// (the main window opens it in the sales screen). Nothing is read before the first
// ReloadData, and every showing reloads, so the cards never show a stale session.
// The Move, Merge and Split modes turn the next two taps into a table operation:
// first the table whose order goes, then where it goes. The screen only checks and
// asks; the table services validate again and write in one transaction each.
class TfrmTablesMain : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCardsPerPage = 15;
  static constexpr int kRepaintIntervalMs = 30000;
  enum TTableMode : std::uint8_t { kModeNone = 0, kModeMove = 1, kModeMerge = 2, kModeSplit = 3 };
  // The sales screen, when the window has one: a table it holds is not moved,
  // merged or split from under it.
  using SalesScreenLookup = std::function<TfrmSalesMain*()>;

  explicit TfrmTablesMain(QWidget* owner = nullptr,
                          ITableLayoutRepositoryPtr repository = TTableLayoutRepository::Create());
  ~TfrmTablesMain() override;

  void SetSalesScreenLookup(SalesScreenLookup lookup) { salesScreenLookup_ = std::move(lookup); }

  void ReloadData();
  void ApplyLanguage();
  bool SelectLayout(int index);
  bool SelectTableById(const QString& tableId);

  // The toolbar's commands.
  void HandleHelpClick();
  void HandleMoveClick();
  void HandleMergeClick();
  void HandleSplitClick();
  void CancelMode();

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
  std::uint8_t Mode() const { return mode_; }
  bool PickingSource() const { return pickingSource_; }
  const QString& SourceTableId() const { return sourceTableId_; }
  const std::vector<TSplitItemInput>& SplitItems() const { return splitItems_; }
  std::int64_t SplitAmount() const { return splitAmount_; }
  TAppTileButton* HelpButton() const { return btnTableHelp_; }
  TAppTileButton* MoveModeButton() const { return btnMoveMode_; }
  TAppTileButton* MergeModeButton() const { return btnMergeMode_; }
  TAppTileButton* SplitModeButton() const { return btnSplitMode_; }
  QWidget* ModeBanner() const { return pnlModeBanner_; }
  QLabel* ModeBannerLabel() const { return lblModeBanner_; }
  TAppTileButton* CancelModeButton() const { return btnCancelMode_; }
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
  void LayoutPanels();
  void BuildToolbar();
  void HandleCardClick(QWidget* sender);
  void OpenTable(int index);
  void StartMode(std::uint8_t mode);
  void ClearModeState();
  void UpdateModeBanner();
  void RefreshModeButtons();
  int CancelButtonWidth() const;
  void MovePickSource(int index);
  void MovePickDestination(int index);
  void MergePickFirst(int index);
  void MergePickSecond(int index);
  void SplitPickSource(int index);
  void SplitPickDestination(int index);
  void PickSource(int index);
  bool PickDestination(int index, TTableInfo& target);
  void RunMove(const TTableInfo& target);
  void RunMerge(const TTableInfo& target);
  void RunSplit(const TTableInfo& target);
  void FinishOperation(const QString& selectTableId, const QString& report);
  bool SalesScreenBlocks(const QString& tableId);
  bool ValidIndex(int index) const { return index >= 0 && index < static_cast<int>(tables_.size()); }
  void Warn(const QString& text);
  bool Ask(const QString& caption, const QString& text);
  void Guarded(const char* where, const std::function<void()>& action);

  ITableLayoutRepositoryPtr repository_;
  std::unique_ptr<TTableOrderRepository> orders_;
  std::unique_ptr<TTableTransferService> transferService_;
  std::unique_ptr<TTableMergeService> mergeService_;
  std::unique_ptr<TTableSplitService> splitService_;
  SalesScreenLookup salesScreenLookup_;
  std::vector<TTableLayoutInfo> layouts_;
  std::vector<TTableInfo> tables_;
  int selectedLayoutIndex_ = 0;
  int selectedTableIndex_ = -1;
  int pageIndex_ = 0;
  bool dataInitialized_ = false;
  bool reloading_ = false;
  std::uint8_t mode_ = kModeNone;
  bool pickingSource_ = false;
  QString sourceTableId_;
  QString sourceTableName_;
  int sourceGuestCount_ = 0;
  std::int64_t sourceTotal_ = 0;
  std::vector<TSplitItemInput> splitItems_;
  std::int64_t splitAmount_ = 0;

  QWidget* pnlTitleBar_ = nullptr;
  QWidget* pnlContent_ = nullptr;
  TAppRoundPanel* pnlTableBoard_ = nullptr;
  QTimer* repaintTimer_ = nullptr;
  std::vector<TAppCategoryButton*> groupButtons_;
  std::array<TAppTableCard*, kCardsPerPage> cards_{};
  TAppTileButton* btnPrevPage_ = nullptr;
  TAppTileButton* btnNextPage_ = nullptr;
  QLabel* lblPageInfo_ = nullptr;
  TAppTileButton* btnTableHelp_ = nullptr;
  TAppTileButton* btnMoveMode_ = nullptr;
  TAppTileButton* btnMergeMode_ = nullptr;
  TAppTileButton* btnSplitMode_ = nullptr;
  QWidget* pnlModeBanner_ = nullptr;
  QLabel* lblModeBanner_ = nullptr;
  TAppTileButton* btnCancelMode_ = nullptr;
};
