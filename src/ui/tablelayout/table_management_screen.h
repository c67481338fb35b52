#pragma once

#include "core/app_text.h"
#include "data/table_layout_types.h"
#include "ui/kit/app_category_button.h"
#include "ui/kit/app_table_card.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QScrollArea;
class TAppRoundPanel;
class TAppTileButton;
class TTableManagementService;

// A group button and a table card of the layout editor: the kit's controls,
// which the editor lets the owner drag onto one another.
class TDraggableCategoryButton : public TAppCategoryButton {
  Q_OBJECT
 public:
  using TAppCategoryButton::TAppCategoryButton;
};

class TDraggableTableCard : public TAppTableCard {
  Q_OBJECT
 public:
  using TAppTableCard::TAppTableCard;
};

// The rules of the editor that need no widgets.
namespace TableLayoutEdit {

// Moves the item at `from` to `to` (the items between shift one place towards
// `from`) and numbers every item 10, 20, 30, ... in the new order. False, and
// nothing changed, for a move onto itself or an index outside the list.
template <typename T>
bool MoveAndRenumber(std::vector<T>& items, int from, int to) {
  const int n = static_cast<int>(items.size());
  if (from == to || from < 0 || to < 0 || from >= n || to >= n) return false;
  T moved = items[static_cast<std::size_t>(from)];
  items.erase(items.begin() + from);
  items.insert(items.begin() + to, std::move(moved));
  for (int i = 0; i < n; ++i) items[static_cast<std::size_t>(i)].SortOrder = (i + 1) * 10;
  return true;
}

struct TBoardGrid {
  int Columns = 1;
  int CardWidth = 170;
};
// Card columns and width for a board of this client width.
TBoardGrid BoardGrid(int boardWidth);

// The index of the item whose id equals `id` ignoring ASCII case; a blank id
// matches nothing. 0 when nothing matches and there are items, -1 without items.
template <typename T, typename IdOf>
int IndexToKeep(const std::vector<T>& items, const QString& id, IdOf idOf) {
  if (items.empty()) return -1;
  if (!AppText::Trim(id).isEmpty())
    for (std::size_t i = 0; i < items.size(); ++i)
      if (AppText::SameText(idOf(items[i]), id)) return static_cast<int>(i);
  return 0;
}

}  // namespace TableLayoutEdit

// The back-office editor of the store's table groups and their tables: add,
// rename, re-number and delete them, and put them in order by dragging one onto
// another. Every change goes through the table management service and the
// lists are read again after it; a refusal or a failure is shown, never thrown.
class TfrmTableManagement : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmTableManagement(QWidget* owner = nullptr);
  ~TfrmTableManagement() override;

  void ReloadData();
  void ApplyLanguage();

  // The dialogs and the help the actions open; the program's own unless a test
  // replaces them.
  struct THooks {
    std::function<bool(QWidget* owner, TTableLayoutInfo& layout)> EditLayout;
    std::function<bool(QWidget* owner, TTableInfo& table)> EditTable;
    std::function<void(QWidget* owner, int page)> ShowHelp;
  };
  THooks& Hooks() { return hooks_; }

  // The actions of the buttons; a refusal or failure is shown, never raised.
  void btnAddLayoutClick();
  void btnEditLayoutClick();
  void btnDeleteLayoutClick();
  void btnAddTableClick();
  void btnEditTableClick();
  void btnDeleteTableClick();
  void SelectLayout(int index);
  void SelectTable(int index);
  // A dragged group (table) dropped on another one: moves and stores the order.
  void DropLayout(int from, int to);
  void DropTable(int from, int to);
  void ScrollGroups(int direction);

  // State and controls the tests read.
  const std::vector<TTableLayoutInfo>& Layouts() const { return layouts_; }
  const std::vector<TTableInfo>& Tables() const { return tables_; }
  int SelectedLayoutIndex() const { return selectedLayout_; }
  int SelectedTableIndex() const { return selectedTable_; }
  const std::vector<TDraggableCategoryButton*>& GroupButtons() const { return groupButtons_; }
  const std::vector<TDraggableTableCard*>& TableCards() const { return tableCards_; }
  TAppTileButton* AddLayoutButton() const { return btnAddLayout_; }
  TAppTileButton* EditLayoutButton() const { return btnEditLayout_; }
  TAppTileButton* DeleteLayoutButton() const { return btnDeleteLayout_; }
  TAppTileButton* AddTableButton() const { return btnAddTable_; }
  TAppTileButton* EditTableButton() const { return btnEditTable_; }
  TAppTileButton* DeleteTableButton() const { return btnDeleteTable_; }
  TAppTileButton* PrevGroupsButton() const { return btnPrevGroups_; }
  TAppTileButton* NextGroupsButton() const { return btnNextGroups_; }
  QLabel* BoardCaption() const { return lblTables_; }
  QLabel* EmptyLabel() const { return lblEmpty_; }
  QWidget* Board() const { return boardContent_; }
  int GroupScrollOffset() const { return groupOffset_; }
  int GroupContentWidth() const { return groupContentWidth_; }
  // The widget a drag is over, with its highlight shown; null when none.
  QWidget* DropTarget() const { return dropTarget_; }

 Q_SIGNALS:
  void OnBack(QWidget* sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void RunAddLayout();
  void RunEditLayout();
  void RunDeleteLayout();
  void RunAddTable();
  void RunEditTable();
  void RunDeleteTable();
  void StyleActions(TAppTileButton* add, TAppTileButton* edit, TAppTileButton* remove);
  void ReloadLayouts(const QString& preferredId);
  void ReloadTables(const QString& preferredId);
  void RefreshGroupButtons();
  void LayoutGroupStrip();
  void SetGroupOffset(int offset);
  void RefreshTableCards();
  void LayoutBoard();
  void UpdateBoardCaption();
  void UpdateActionButtons();
  void LayoutScreen();
  void Warn(const QString& text);
  void Guarded(const char* where, const std::function<void()>& action);
  // Dragging: a press on a button or card, a move past the drag distance, and
  // the release over another one of the same kind.
  QWidget* DropTargetAt(QWidget* source, const QPoint& globalPos) const;
  void EndDrag();

  std::unique_ptr<TTableManagementService> service_;
  THooks hooks_;
  std::vector<TTableLayoutInfo> layouts_;
  std::vector<TTableInfo> tables_;
  int selectedLayout_ = -1;
  int selectedTable_ = -1;
  std::vector<TDraggableCategoryButton*> groupButtons_;
  std::vector<TDraggableTableCard*> tableCards_;
  int groupContentWidth_ = 0;
  int groupOffset_ = 0;

  QPointer<QWidget> dragSource_;
  QPoint dragStart_;
  bool dragging_ = false;
  bool suppressClick_ = false;
  QWidget* dropTarget_ = nullptr;
  QLabel* dragGhost_ = nullptr;
  QWidget* dropMarker_ = nullptr;

  QWidget* pnlRoot_ = nullptr;
  QWidget* bar_ = nullptr;
  TAppTileButton* btnBack_ = nullptr;
  QLabel* lblTitle_ = nullptr;
  TAppTileButton* btnHelp_ = nullptr;
  QWidget* contentHost_ = nullptr;
  TAppRoundPanel* groupCard_ = nullptr;
  QLabel* lblLayouts_ = nullptr;
  QLabel* lblLayoutHint_ = nullptr;
  TAppTileButton* btnAddLayout_ = nullptr;
  TAppTileButton* btnEditLayout_ = nullptr;
  TAppTileButton* btnDeleteLayout_ = nullptr;
  QWidget* groupDivider_ = nullptr;
  QWidget* strip_ = nullptr;
  QWidget* stripContent_ = nullptr;
  TAppTileButton* btnPrevGroups_ = nullptr;
  TAppTileButton* btnNextGroups_ = nullptr;
  TAppRoundPanel* boardCard_ = nullptr;
  QLabel* lblTables_ = nullptr;
  QLabel* lblTableHint_ = nullptr;
  TAppTileButton* btnAddTable_ = nullptr;
  TAppTileButton* btnEditTable_ = nullptr;
  TAppTileButton* btnDeleteTable_ = nullptr;
  QScrollArea* board_ = nullptr;
  QWidget* boardContent_ = nullptr;
  QLabel* lblEmpty_ = nullptr;
};
