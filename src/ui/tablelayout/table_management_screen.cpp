/*
 * Edits the table groups and the tables of the selected group, each list a copy of what the
 * service last returned. Every add, edit, delete and reorder writes through the service and then
 * re-reads or replaces the lists, keeping the selection by id. Group buttons and table cards are
 * pooled widgets redrawn from those lists, each Tag holding its list index. Button actions run
 * inside Guarded, which logs a thrown std::exception and shows it as a warning. Dragging is
 * handled by the event filter on every pooled control, and fixed pixel geometry is recomputed on
 * each resize.
 */
#include "ui/tablelayout/table_management_screen.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "domain/table_management_service.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/back_office_palette.h"
#include "ui/kit/app_round_panel.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/popup_layout.h"
#include "ui/kit/ui_assets.h"
#include "ui/tablelayout/table_edit_dialogs.h"
#include "ui/tables/table_order_help.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

using AppLocale::LocalText;
using AppWidgets::MakeLabel;

using namespace BackOfficePalette;

namespace {

// Help page the help hook opens from the header's question-mark button.
constexpr int kHelpPageTableLayout = 1;
// Pixels the group strip moves per arrow click; ScrollGroups multiplies it by the direction, -1 or
// 1.
constexpr int kStripStep = 160;

enum class TActionStyle { Primary, Secondary, Danger };

// Gives an action button one of three looks, plus the shared bold 10-point font, 10 px corners and
// no shadow. UpdateActionButtons calls it again each time, which undoes the grey that ApplyEnabled
// leaves on a button that is enabled again.
void StyleAction(TAppTileButton* b, TActionStyle style) {
  switch (style) {
    case TActionStyle::Primary:
      AppTileButton::SetLook(b, kAccent, QColor(0x25, 0x78, 0xE9), QColor(0x12, 0x61, 0xD2), Outline(kAccent),
                             Qt::white);
      break;
    case TActionStyle::Secondary:
      AppTileButton::SetLook(b, Qt::white, QColor(0xF3, 0xF4, 0xF6), kLine, Outline(kLine), kInk);
      break;
    case TActionStyle::Danger:
      AppTileButton::SetLook(b, Qt::white, QColor(0xEC, 0xED, 0xFD), QColor(0xEC, 0xED, 0xFD), Outline(kLine),
                             QColor(0xEF, 0x44, 0x44));
      break;
  }
  b->setFont(AppFonts::UiFont(10, true));
  b->SetCornerRadius(10);
  b->SetShadow(false);
}

// Greys a disabled action; the add-table button also loses its blue.
void ApplyEnabled(TAppTileButton* b, bool enabled, bool flattenWhenDisabled) {
  b->setEnabled(enabled);
  // Enabling changes no colors, so a button greyed earlier stays grey until StyleAction restores
  // its look.
  if (enabled) return;
  b->SetTextColor(kGrey);
  if (flattenWhenDisabled) {
    b->SetBaseColor(QColor(0xFA, 0xFA, 0xFA));
    b->SetBorderColor(kLine);
  }
}

}  // namespace

namespace TableLayoutEdit {

// Fits as many 182 px slots as the width allows after a 28 px margin, at least one, then spreads
// the width over them with 12 px gaps, never under 170 px. Example: width 600 gives 572 / 182 = 3
// columns and (600 - 36 - 28) / 3 = 178 px cards; width 150 gives 1 column of 170 px.
TBoardGrid BoardGrid(int boardWidth) {
  TBoardGrid grid;
  grid.Columns = std::max(1, (boardWidth - 28) / 182);
  grid.CardWidth = std::max(170, (boardWidth - 12 * grid.Columns - 28) / grid.Columns);
  return grid;
}

}  // namespace TableLayoutEdit

TfrmTableManagement::TfrmTableManagement(QWidget* owner)
    : QWidget(owner), service_(std::make_unique<TTableManagementService>()) {
  AppFonts::EnsureInstalled();
  // ReloadData below uses none of the hooks, so a test can still replace them through Hooks()
  // after construction.
  hooks_.EditLayout = [](QWidget* o, TTableLayoutInfo& layout) { return TfrmTableLayoutEditDialog::Execute(o, layout); };
  hooks_.EditTable = [](QWidget* o, TTableInfo& table) { return TfrmTableEditDialog::Execute(o, table); };
  hooks_.ShowHelp = [](QWidget* o, int page) { TfrmTableOrderHelp::Execute(o, page); };
  // Texts are applied before the first layout so controls are placed with their captions set; data
  // is loaded last, once every control it fills exists, and a failed load is only shown as a
  // warning.
  BuildControls();
  ApplyLanguage();
  resize(1024, 720);
  LayoutScreen();
  ReloadData();
}

TfrmTableManagement::~TfrmTableManagement() = default;

// Restores the three looks of an add/edit/delete row; UpdateActionButtons calls it before
// ApplyEnabled on every update.
void TfrmTableManagement::StyleActions(TAppTileButton* add, TAppTileButton* edit, TAppTileButton* remove) {
  StyleAction(add, TActionStyle::Primary);
  StyleAction(edit, TActionStyle::Secondary);
  StyleAction(remove, TActionStyle::Danger);
}

void TfrmTableManagement::BuildControls() {
  SetPanelColor(this, kFrame);
  pnlRoot_ = AppWidgets::MakePanel(this, kFrame);
  // The back button's callback only emits OnBack; the host decides where to go.
  PopupLayout::CreateHeaderBar(this, pnlRoot_, AppLocale::TextTableManagementTitle(), [this] { Q_EMIT OnBack(this); },
                               lblTitle_, btnBack_, bar_);
  btnHelp_ = new TAppTileButton(bar_);
  StyleAction(btnHelp_, TActionStyle::Secondary);
  btnHelp_->resize(36, 36);
  btnHelp_->SetCaption(QStringLiteral("?"));
  // ShowHelp is checked before the call, so an empty hook turns the button into a no-op.
  connect(btnHelp_, &TAppBaseButton::OnClick, this,
          [this] { Guarded("Help", [this] { if (hooks_.ShowHelp) hooks_.ShowHelp(window(), kHelpPageTableLayout); }); });

  contentHost_ = AppWidgets::MakePanel(pnlRoot_, kFrame);
  groupCard_ = new TAppRoundPanel(contentHost_);
  groupCard_->SetCornerRadius(16);
  groupCard_->SetBorderColor(kLine);
  lblLayouts_ = MakeLabel(groupCard_, 14, true, kInk);
  lblLayoutHint_ = MakeLabel(groupCard_, 9, false, kGrey);
  lblLayoutHint_->hide();
  // Builds a left-aligned tile button wired to a member handler through a pointer to member, so
  // the six add/edit/delete buttons share one setup; their looks and icons come later from
  // UpdateActionButtons.
  const auto action = [this](QWidget* parent, void (TfrmTableManagement::*handler)()) {
    auto* b = new TAppTileButton(parent);
    b->SetIconSpacing(6);
    b->SetCenterText(false);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &TAppBaseButton::OnClick, this, [this, handler] { (this->*handler)(); });
    return b;
  };
  btnAddLayout_ = action(groupCard_, &TfrmTableManagement::btnAddLayoutClick);
  btnEditLayout_ = action(groupCard_, &TfrmTableManagement::btnEditLayoutClick);
  btnDeleteLayout_ = action(groupCard_, &TfrmTableManagement::btnDeleteLayoutClick);
  groupDivider_ = AppWidgets::MakePanel(groupCard_, kLine);
  strip_ = AppWidgets::MakePanel(groupCard_, Qt::white);
  stripContent_ = AppWidgets::MakePanel(strip_, Qt::white);
  // Builds a strip scroll arrow that starts hidden; SetGroupOffset shows it only when there is
  // more to scroll in its direction.
  const auto arrow = [this](int icon, int direction) {
    auto* b = new TAppTileButton(groupCard_);
    StyleAction(b, TActionStyle::Secondary);
    b->SetImages(dmUiAssets::UiAssets()->MutedIcons);
    b->SetImageIndex(icon);
    b->SetIconSpacing(0);
    b->hide();
    connect(b, &TAppBaseButton::OnClick, this, [this, direction] { ScrollGroups(direction); });
    return b;
  };
  // The previous arrow gets icon 0 and direction -1, the next arrow icon 1 and direction 1.
  btnPrevGroups_ = arrow(0, -1);
  btnNextGroups_ = arrow(1, 1);

  boardCard_ = new TAppRoundPanel(contentHost_);
  boardCard_->SetCornerRadius(16);
  boardCard_->SetBorderColor(kLine);
  lblTables_ = MakeLabel(boardCard_, 14, true, kInk);
  lblTableHint_ = MakeLabel(boardCard_, 9, false, kGrey);
  btnAddTable_ = action(boardCard_, &TfrmTableManagement::btnAddTableClick);
  btnEditTable_ = action(boardCard_, &TfrmTableManagement::btnEditTableClick);
  btnDeleteTable_ = action(boardCard_, &TfrmTableManagement::btnDeleteTableClick);
  // Horizontal scrolling is off and the area does not resize its content; LayoutBoard sizes
  // boardContent_ itself to the viewport width and the card rows.
  board_ = new QScrollArea(boardCard_);
  board_->setFrameShape(QFrame::NoFrame);
  board_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  board_->setWidgetResizable(false);
  boardContent_ = AppWidgets::MakePanel(nullptr, Qt::white);
  board_->setWidget(boardContent_);
  SetPanelColor(board_->viewport(), Qt::white);
  lblEmpty_ = MakeLabel(boardContent_, 11, false, kGrey, Qt::AlignCenter);
  lblEmpty_->setWordWrap(true);

  // Ghost and marker are children of the screen so they can float above both cards, and they
  // ignore the mouse so presses, moves and releases still reach the controls beneath.
  dragGhost_ = new QLabel(this);
  dragGhost_->setAttribute(Qt::WA_TransparentForMouseEvents);
  dragGhost_->hide();
  dropMarker_ = new QWidget(this);
  dropMarker_->setAttribute(Qt::WA_TransparentForMouseEvents);
  dropMarker_->setStyleSheet(QStringLiteral("border: 3px solid #3B82F6; border-radius: 12px; background: transparent;"));
  dropMarker_->hide();
  // Puts the action buttons in their no-selection state before any data is loaded.
  UpdateActionButtons();
}

// ------------------------------------------------------------------ texts

void TfrmTableManagement::ApplyLanguage() {
  setWindowTitle(AppLocale::TextTableManagementTitle());
  lblTitle_->setText(AppLocale::TextTableManagementTitle());
  lblLayouts_->setText(LocalText(QStringLiteral("테이블 그룹"), QStringLiteral("Table Groups")));
  lblLayoutHint_->setText(AppLocale::TextDragToReorderGroups());
  lblTableHint_->setText(AppLocale::TextDragToReorderTables());
  for (TAppTileButton* b : {btnAddLayout_, btnAddTable_}) b->SetCaption(AppLocale::TextAdd());
  for (TAppTileButton* b : {btnEditLayout_, btnEditTable_}) b->SetCaption(AppLocale::TextEdit());
  for (TAppTileButton* b : {btnDeleteLayout_, btnDeleteTable_}) b->SetCaption(AppLocale::TextDelete());
  btnHelp_->setToolTip(AppLocale::TextHelp());
  btnPrevGroups_->setToolTip(LocalText(QStringLiteral("이전 테이블 그룹"), QStringLiteral("Previous table groups")));
  btnNextGroups_->setToolTip(LocalText(QStringLiteral("다음 테이블 그룹"), QStringLiteral("Next table groups")));
  lblEmpty_->setText(LocalText(QStringLiteral("등록된 테이블이 없습니다. 상단의 추가 버튼으로 테이블을 등록하세요."),
                               QStringLiteral("No tables have been added. Use the Add button above to create one.")));
  // Pooled buttons and cards get their tooltip again, since they were created with the previous
  // language's text.
  for (TDraggableCategoryButton* b : groupButtons_) b->setToolTip(AppLocale::TextDragToReorderGroups());
  for (TDraggableTableCard* c : tableCards_) c->setToolTip(AppLocale::TextDragToReorderTables());
  // Caption, buttons and geometry are redone last because new texts can change widths.
  UpdateBoardCaption();
  UpdateActionButtons();
  LayoutScreen();
}

// Shows the selected group's name with the count of tables loaded now, or a plain title with no
// group; called after every rebuild of buttons or cards so the count follows tables_.
void TfrmTableManagement::UpdateBoardCaption() {
  if (selectedLayout_ >= 0 && selectedLayout_ < static_cast<int>(layouts_.size()))
    lblTables_->setText(LocalText(QStringLiteral("%1 · %2개 테이블"), QStringLiteral("%1 · %2 tables"))
                            .arg(layouts_[static_cast<std::size_t>(selectedLayout_)].Name)
                            .arg(tables_.size()));
  else
    lblTables_->setText(LocalText(QStringLiteral("테이블"), QStringLiteral("Tables")));
}

// ------------------------------------------------------------------ loading

void TfrmTableManagement::Guarded(const char* where, const std::function<void()>& action) {
  // Refusals and failures are the owner's to read, never a reason to end the program.
  try {
    // Only std::exception and types derived from it are caught; the log line names the action
    // passed as `where`, e.g. TableManagement.AddLayout.
    action();
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("TableManagement.%1: ERROR %2").arg(QLatin1String(where), ExceptionMessage(e)));
    Warn(ExceptionMessage(e));
  }
}

// Warnings use the screen's top-level window as owner and offer only OK.
void TfrmTableManagement::Warn(const QString& text) {
  AppUIUtils::ShowMessageBox(window(), text, AppLocale::TextNotice(), MsgFlags::Ok | MsgFlags::IconWarning);
}

void TfrmTableManagement::ReloadData() {
  // An empty preferred id makes ReloadLayouts keep whatever group is selected now, by id.
  Guarded("ReloadData", [this] { ReloadLayouts(QString()); });
}

void TfrmTableManagement::ReloadLayouts(const QString& preferredId) {
  // An explicit id wins; otherwise the id of the group selected now is kept, so the selection
  // survives a change of order.
  QString keep = preferredId;
  if (keep.isEmpty() && selectedLayout_ >= 0 && selectedLayout_ < static_cast<int>(layouts_.size()))
    keep = layouts_[static_cast<std::size_t>(selectedLayout_)].LayoutId;
  std::vector<TTableLayoutInfo> loaded;
  // Read into a local so a failed read leaves layouts_ untouched until the catch clears it.
  try {
    service_->ListLayouts(loaded);
  } catch (...) {
    // Nothing of what was shown is known to be current any more.
    layouts_.clear();
    tables_.clear();
    selectedLayout_ = selectedTable_ = -1;
    RefreshGroupButtons();
    RefreshTableCards();
    UpdateActionButtons();
    // Rethrown so the caller's Guarded logs and shows the failure after the screen has been
    // emptied.
    throw;
  }
  layouts_ = std::move(loaded);
  // A vanished id falls back to the first group, index 0; an empty list gives -1.
  selectedLayout_ = TableLayoutEdit::IndexToKeep(layouts_, keep, [](const TTableLayoutInfo& l) { return l.LayoutId; });
  RefreshGroupButtons();
  // No groups means no layout id to list tables for, so the board is emptied here.
  if (selectedLayout_ < 0) {
    tables_.clear();
    selectedTable_ = -1;
    RefreshTableCards();
    UpdateActionButtons();
    return;
  }
  // Tables are always re-read after the groups, even when the same group stays selected.
  ReloadTables(QString());
}

void TfrmTableManagement::ReloadTables(const QString& preferredId) {
  // With no valid group selected the board is emptied instead of asking the service.
  if (selectedLayout_ < 0 || selectedLayout_ >= static_cast<int>(layouts_.size())) {
    tables_.clear();
    selectedTable_ = -1;
    RefreshTableCards();
    UpdateActionButtons();
    return;
  }
  // Same keep-by-id rule as ReloadLayouts; an id left from another group's tables matches nothing,
  // so the first table of the new list is selected.
  QString keep = preferredId;
  if (keep.isEmpty() && selectedTable_ >= 0 && selectedTable_ < static_cast<int>(tables_.size()))
    keep = tables_[static_cast<std::size_t>(selectedTable_)].TableId;
  std::vector<TTableInfo> loaded;
  try {
    service_->ListTables(layouts_[static_cast<std::size_t>(selectedLayout_)].LayoutId, loaded);
  } catch (...) {
    tables_.clear();
    selectedTable_ = -1;
    RefreshTableCards();
    UpdateActionButtons();
    // On failure only the board is emptied before rethrowing; the group list stays as loaded.
    throw;
  }
  tables_ = std::move(loaded);
  selectedTable_ = TableLayoutEdit::IndexToKeep(tables_, keep, [](const TTableInfo& t) { return t.TableId; });
  RefreshTableCards();
  UpdateActionButtons();
}

void TfrmTableManagement::SelectLayout(int index) {
  if (index < 0 || index >= static_cast<int>(layouts_.size())) return;
  selectedLayout_ = index;
  // Clearing tables_ and selectedTable_ first leaves ReloadTables nothing to keep, so the new
  // group opens with its first table selected, or none when it has no tables.
  selectedTable_ = -1;
  tables_.clear();
  RefreshGroupButtons();
  ReloadTables(QString());
}

void TfrmTableManagement::SelectTable(int index) {
  if (index < 0 || index >= static_cast<int>(tables_.size())) return;
  // Only the selection mark and button states change; nothing is read from the service.
  selectedTable_ = index;
  RefreshTableCards();
  UpdateActionButtons();
}

// ------------------------------------------------------------------ actions

void TfrmTableManagement::UpdateActionButtons() {
  // Edit and delete need a selection in their own list, and adding a table needs a group.
  const bool group = selectedLayout_ >= 0 && selectedLayout_ < static_cast<int>(layouts_.size());
  const bool table = selectedTable_ >= 0 && selectedTable_ < static_cast<int>(tables_.size());
  // Looks and icons are reset on each call because ApplyEnabled greys disabled buttons and never
  // ungreys them.
  StyleActions(btnAddLayout_, btnEditLayout_, btnDeleteLayout_);
  StyleActions(btnAddTable_, btnEditTable_, btnDeleteTable_);
  btnAddLayout_->SetImages(dmUiAssets::UiAssets()->WhiteIcons);
  btnAddTable_->SetImages(dmUiAssets::UiAssets()->WhiteIcons);
  btnAddLayout_->SetImageIndex(0);
  btnAddTable_->SetImageIndex(0);
  for (TAppTileButton* b : {btnEditLayout_, btnEditTable_}) {
    b->SetImages(dmUiAssets::UiAssets()->DarkIcons);
    b->SetImageIndex(1);
  }
  for (TAppTileButton* b : {btnDeleteLayout_, btnDeleteTable_}) {
    b->SetImages(dmUiAssets::UiAssets()->DangerIcons);
    b->SetImageIndex(1);
  }
  ApplyEnabled(btnAddLayout_, true, false);
  ApplyEnabled(btnEditLayout_, group, false);
  ApplyEnabled(btnDeleteLayout_, group, false);
  // Only the add-table button is flattened when disabled; the add-group button is always enabled.
  ApplyEnabled(btnAddTable_, group, true);
  ApplyEnabled(btnEditTable_, table, false);
  ApplyEnabled(btnDeleteTable_, table, false);
}

void TfrmTableManagement::btnAddLayoutClick() {
  Guarded("AddLayout", [this] { RunAddLayout(); });
}

void TfrmTableManagement::RunAddLayout() {
  TTableLayoutInfo layout;
  // The dialog gets a new group pre-numbered by the service; whatever name and number it leaves
  // are what AddLayout stores.
  layout.SortOrder = service_->NextLayoutSortOrder();
  // On false nothing is written or reloaded.
  if (!hooks_.EditLayout(window(), layout)) return;
  TTableLayoutInfo added;
  service_->AddLayout(layout.Name, layout.SortOrder, added);
  // The reload selects the group just added, by the id the service returned in `added`.
  ReloadLayouts(added.LayoutId);
}

void TfrmTableManagement::btnEditLayoutClick() {
  Guarded("EditLayout", [this] { RunEditLayout(); });
}

void TfrmTableManagement::RunEditLayout() {
  if (selectedLayout_ < 0 || selectedLayout_ >= static_cast<int>(layouts_.size())) {
    Warn(AppLocale::TextSelectTableGroupToEdit());
    return;
  }
  // A copy is edited, so a dismissed dialog leaves layouts_ as it was; the stored change is only
  // seen after the reload.
  TTableLayoutInfo layout = layouts_[static_cast<std::size_t>(selectedLayout_)];
  if (!hooks_.EditLayout(window(), layout)) return;
  service_->UpdateLayout(layout);
  ReloadLayouts(layout.LayoutId);
}

void TfrmTableManagement::btnDeleteLayoutClick() {
  Guarded("DeleteLayout", [this] { RunDeleteLayout(); });
}

void TfrmTableManagement::RunDeleteLayout() {
  if (selectedLayout_ < 0 || selectedLayout_ >= static_cast<int>(layouts_.size())) {
    Warn(AppLocale::TextSelectTableGroupToDelete());
    return;
  }
  const TTableLayoutInfo layout = layouts_[static_cast<std::size_t>(selectedLayout_)];
  // Any answer but Yes cancels the delete.
  if (AppUIUtils::ShowMessageBox(window(), AppLocale::TextDeleteTableGroupConfirm(layout.Name),
                                 AppLocale::TextDeleteTableGroupTitle(),
                                 MsgFlags::YesNo | MsgFlags::IconQuestion) != MsgResult::Yes)
    return;
  service_->DeleteLayout(layout.LayoutId);
  // With no selection to keep, the reload lands on the first remaining group, or none.
  selectedLayout_ = -1;
  selectedTable_ = -1;
  ReloadLayouts(QString());
}

void TfrmTableManagement::btnAddTableClick() {
  Guarded("AddTable", [this] { RunAddTable(); });
}

void TfrmTableManagement::RunAddTable() {
  if (selectedLayout_ < 0 || selectedLayout_ >= static_cast<int>(layouts_.size())) {
    Warn(AppLocale::TextSelectGroupToAddTable());
    return;
  }
  // The id is taken before the dialog opens, so the new table goes to the group selected when Add
  // was pressed.
  const QString layoutId = layouts_[static_cast<std::size_t>(selectedLayout_)].LayoutId;
  TTableInfo table;
  table.LayoutId = layoutId;
  table.SortOrder = service_->NextTableSortOrder(layoutId);
  if (!hooks_.EditTable(window(), table)) return;
  TTableInfo added;
  service_->AddTable(layoutId, table.Name, added, table.SortOrder);
  // Only the tables are re-read, selecting the new one; the group list and its buttons stay as
  // they are.
  ReloadTables(added.TableId);
}

void TfrmTableManagement::btnEditTableClick() {
  Guarded("EditTable", [this] { RunEditTable(); });
}

void TfrmTableManagement::RunEditTable() {
  if (selectedTable_ < 0 || selectedTable_ >= static_cast<int>(tables_.size())) {
    Warn(AppLocale::TextSelectTableToEdit());
    return;
  }
  // Edited as a copy, like RunEditLayout; the reload keeps the edited table selected by its id.
  TTableInfo table = tables_[static_cast<std::size_t>(selectedTable_)];
  if (!hooks_.EditTable(window(), table)) return;
  service_->UpdateTable(table);
  ReloadTables(table.TableId);
}

void TfrmTableManagement::btnDeleteTableClick() {
  Guarded("DeleteTable", [this] { RunDeleteTable(); });
}

void TfrmTableManagement::RunDeleteTable() {
  if (selectedTable_ < 0 || selectedTable_ >= static_cast<int>(tables_.size())) {
    Warn(AppLocale::TextSelectTableToDelete());
    return;
  }
  const TTableInfo table = tables_[static_cast<std::size_t>(selectedTable_)];
  if (AppUIUtils::ShowMessageBox(window(), AppLocale::TextDeleteTableConfirm(table.Name),
                                 AppLocale::TextDeleteTableTitle(),
                                 MsgFlags::YesNo | MsgFlags::IconQuestion) != MsgResult::Yes)
    return;
  service_->DeleteTable(table.TableId);
  // The reload then selects the first remaining table of the group, or none.
  selectedTable_ = -1;
  ReloadTables(QString());
}

void TfrmTableManagement::DropLayout(int from, int to) {
  // The move is tried on a copy so layouts_ only changes once the service has stored the new
  // order. Example: moving index 3 to 0 in four groups puts the old fourth first and numbers all
  // four 10, 20, 30, 40.
  std::vector<TTableLayoutInfo> reordered = layouts_;
  // A drop on itself or an index out of range changes nothing and calls no service.
  if (!TableLayoutEdit::MoveAndRenumber(reordered, from, to)) return;
  // The selection is kept by id so it follows the moved group: a selected group dragged from 0 to
  // 2 stays selected at index 2.
  const QString selectedId =
      selectedLayout_ >= 0 ? layouts_[static_cast<std::size_t>(selectedLayout_)].LayoutId : QString();
  try {
    service_->ReorderLayouts(reordered);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("TableManagement.DropLayout: ERROR ") + ExceptionMessage(e));
    // The reload runs in its own Guarded, so if it fails too its error is shown first, then the
    // store error.
    Guarded("DropLayout.Reload", [this, selectedId] { ReloadLayouts(selectedId); });
    Warn(ExceptionMessage(e));
    return;
  }
  // Stored order accepted: the local list takes it without another read.
  layouts_ = std::move(reordered);
  selectedLayout_ = TableLayoutEdit::IndexToKeep(layouts_, selectedId, [](const TTableLayoutInfo& l) { return l.LayoutId; });
  RefreshGroupButtons();
  UpdateActionButtons();
}

void TfrmTableManagement::DropTable(int from, int to) {
  std::vector<TTableInfo> reordered = tables_;
  // Same flow as DropLayout, for the selected group's tables; only the cards and action buttons
  // are refreshed.
  if (!TableLayoutEdit::MoveAndRenumber(reordered, from, to)) return;
  const QString selectedId = selectedTable_ >= 0 ? tables_[static_cast<std::size_t>(selectedTable_)].TableId : QString();
  try {
    service_->ReorderTables(reordered);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("TableManagement.DropTable: ERROR ") + ExceptionMessage(e));
    Guarded("DropTable.Reload", [this, selectedId] { ReloadTables(selectedId); });
    Warn(ExceptionMessage(e));
    return;
  }
  tables_ = std::move(reordered);
  selectedTable_ = TableLayoutEdit::IndexToKeep(tables_, selectedId, [](const TTableInfo& t) { return t.TableId; });
  RefreshTableCards();
  UpdateActionButtons();
}

// ------------------------------------------------------------------ group strip

void TfrmTableManagement::RefreshGroupButtons() {
  // Buttons are pooled: new ones are created only when there are more groups than buttons, and
  // surplus ones are hidden below, not deleted.
  while (groupButtons_.size() < layouts_.size()) {
    auto* b = new TDraggableCategoryButton(stripContent_);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(AppFonts::UiFont(11, true));
    AppTileButton::SetLook(b, Qt::white, QColor(0xF3, 0xF4, 0xF6), kLine, Outline(kLine), kInk);
    b->SetActiveColor(kAccent);
    b->SetActiveTextColor(Qt::white);
    b->SetNormalTextColor(kInk);
    b->SetCornerRadius(10);
    b->SetShadow(false);
    b->setToolTip(AppLocale::TextDragToReorderGroups());
    // The filter lets the screen see presses, moves and releases for dragging before the button
    // handles them.
    b->installEventFilter(this);
    connect(b, &TAppBaseButton::OnClick, this, [this, b] {
      // A click that ends a drag is ignored; eventFilter sets the flag on that release and clears
      // it on the next press.
      if (suppressClick_) return;
      // Tag is read at click time, so a reused button selects its current index.
      Guarded("SelectLayout", [this, b] { SelectLayout(b->Tag()); });
    });
    groupButtons_.push_back(b);
  }
  for (std::size_t i = 0; i < groupButtons_.size(); ++i) {
    TDraggableCategoryButton* b = groupButtons_[i];
    if (i >= layouts_.size()) {
      b->hide();
      continue;
    }
    // Tag is the index into layouts_, read by clicks and drops.
    b->SetTag(static_cast<int>(i));
    b->SetCaption(layouts_[i].Name);
    b->SetActive(static_cast<int>(i) == selectedLayout_);
    b->show();
  }
  LayoutGroupStrip();
  UpdateBoardCaption();
}

void TfrmTableManagement::LayoutGroupStrip() {
  // Buttons go left to right, 40 px tall at y 4 and 8 px apart; groupContentWidth_ ends at the
  // last button's right edge, without the trailing gap.
  int x = 0;
  groupContentWidth_ = 0;
  for (std::size_t i = 0; i < layouts_.size() && i < groupButtons_.size(); ++i) {
    TDraggableCategoryButton* b = groupButtons_[i];
    b->resize(b->width(), 40);
    b->AutoFitWidth(88, 22);
    b->setGeometry(x, 4, b->width(), 40);
    groupContentWidth_ = x + b->width();
    x += b->width() + 8;
  }
  // Without overflow the strip spans the card less 16 px each side; with overflow it shrinks to
  // leave room for the 36 px arrows. Example: a 700 px card gives area 668; on overflow the strip
  // runs 60 to 640, the arrows at 16–52 and 648–684, 8 px clear of it.
  const int area = std::max(0, groupCard_->width() - 32);
  const bool fits = groupContentWidth_ <= area;
  if (fits)
    strip_->setGeometry(16, 62, area, 48);
  else
    strip_->setGeometry(60, 62, std::max(0, area - 88), 48);
  // The content is at least as wide as the strip so its white background fills it.
  stripContent_->resize(std::max(groupContentWidth_, strip_->width()), 48);
  btnPrevGroups_->setGeometry(16, 68, 36, 36);
  btnNextGroups_->setGeometry(groupCard_->width() - 52, 68, 36, 36);
  // Scrolled so the selected group's button is wholly visible, moving no more than needed.
  int offset = fits ? 0 : groupOffset_;
  if (!fits && selectedLayout_ >= 0 && selectedLayout_ < static_cast<int>(groupButtons_.size())) {
    const QRect r = groupButtons_[static_cast<std::size_t>(selectedLayout_)]->geometry();
    // Example: strip 400 px wide, offset 0, selected button spanning 420–519: its right edge 520
    // passes 400, so the offset becomes 120.
    if (r.left() < offset) offset = r.left();
    if (r.right() + 1 > offset + strip_->width()) offset = r.right() + 1 - strip_->width();
  }
  SetGroupOffset(offset);
}

void TfrmTableManagement::SetGroupOffset(int offset) {
  // The offset is clamped to 0 up to content width minus strip width, and the content is shifted
  // left by it; each arrow shows only when there is more to see on its side.
  const int maxOffset = std::max(0, groupContentWidth_ - strip_->width());
  groupOffset_ = std::clamp(offset, 0, maxOffset);
  stripContent_->move(-groupOffset_, 0);
  const bool scrolls = maxOffset > 0;
  btnPrevGroups_->setVisible(scrolls && groupOffset_ > 0);
  btnNextGroups_->setVisible(scrolls && groupOffset_ < maxOffset);
}

// A step past either end is clamped: offset 100 with a maximum of 200 stepping forward stops at
// 200.
void TfrmTableManagement::ScrollGroups(int direction) { SetGroupOffset(groupOffset_ + direction * kStripStep); }

// ------------------------------------------------------------------ board

void TfrmTableManagement::RefreshTableCards() {
  // Cards are pooled like the group buttons; a new card starts hidden and appears only when the
  // loop below gives it a table.
  while (tableCards_.size() < tables_.size()) {
    auto* c = new TDraggableTableCard(boardContent_);
    c->hide();
    c->HideStatus = true;
    c->setCursor(Qt::PointingHandCursor);
    c->setToolTip(AppLocale::TextDragToReorderTables());
    c->installEventFilter(this);
    connect(c, &TAppTableCard::OnClick, this, [this, c] {
      // Same drag-click rule and click-time Tag lookup as the group buttons.
      if (suppressClick_) return;
      Guarded("SelectTable", [this, c] { SelectTable(c->Tag()); });
    });
    tableCards_.push_back(c);
  }
  for (std::size_t i = 0; i < tableCards_.size(); ++i) {
    TDraggableTableCard* c = tableCards_[i];
    if (i >= tables_.size()) {
      c->hide();
      continue;
    }
    c->SetTag(static_cast<int>(i));
    c->SetTableId(tables_[i].TableId);
    c->SetTableName(tables_[i].Name);
    c->SetSelected(static_cast<int>(i) == selectedTable_);
    c->show();
  }
  LayoutBoard();
  UpdateBoardCaption();
}

void TfrmTableManagement::LayoutBoard() {
  // The grid depends on the viewport width, so this runs again from LayoutScreen on every resize.
  const int w = board_->viewport()->width();
  // At 40 px or less nothing is placed and cards keep their previous geometry.
  if (w <= 40) return;
  const TableLayoutEdit::TBoardGrid grid = TableLayoutEdit::BoardGrid(w);
  for (std::size_t i = 0; i < tables_.size() && i < tableCards_.size(); ++i) {
    const int col = static_cast<int>(i) % grid.Columns;
    const int row = static_cast<int>(i) / grid.Columns;
    // Each card is 138 px tall in a 150 px row, starting 20 px in from the content's top-left;
    // columns step by card width plus 12.
    tableCards_[i]->setGeometry(20 + col * (grid.CardWidth + 12), 20 + row * 150, grid.CardWidth, 138);
  }
  // Rows are rounded up: 7 tables in 3 columns give 3 rows and a content height of 3 × 150 + 28 =
  // 478 px.
  const int rows = (static_cast<int>(tables_.size()) + grid.Columns - 1) / grid.Columns;
  const int contentHeight = rows * 150 + 28;
  const int viewHeight = board_->viewport()->height();
  // A scrollbar is allowed only when the rows are taller than the viewport; otherwise the content
  // is exactly the viewport's height, so the empty-state label can center in it.
  const bool scrolls = !tables_.empty() && contentHeight > viewHeight;
  board_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  boardContent_->resize(w, scrolls ? contentHeight : viewHeight);
  lblEmpty_->setVisible(tables_.empty());
  // Centered vertically in the viewport but never above y 20.
  lblEmpty_->setGeometry(20, std::max(20, (viewHeight - 44) / 2), w - 40, 44);
}

// ------------------------------------------------------------------ dragging

QWidget* TfrmTableManagement::DropTargetAt(QWidget* source, const QPoint& globalPos) const {
  // A candidate is a visible widget of the list, other than the dragged one, whose rectangle holds
  // the point.
  const auto hit = [&](const auto& widgets) -> QWidget* {
    for (QWidget* w : widgets)
      if (w != source && w->isVisible() && w->rect().contains(w->mapFromGlobal(globalPos))) return w;
    return nullptr;
  };
  // Only a widget of the dragged one's kind takes the drop.
  if (qobject_cast<TDraggableCategoryButton*>(source)) {
    // A button scrolled out of the strip is not under the mouse.
    if (!strip_->rect().contains(strip_->mapFromGlobal(globalPos))) return nullptr;
    return hit(groupButtons_);
  }
  // Table cards count only while the point is inside the board's viewport, so a card scrolled out
  // of view does not take the drop.
  if (!board_->viewport()->rect().contains(board_->viewport()->mapFromGlobal(globalPos))) return nullptr;
  return hit(tableCards_);
}

// Clears the whole drag state; with dropTarget_ null, DropTarget() reports no highlight.
void TfrmTableManagement::EndDrag() {
  dragging_ = false;
  dragSource_ = nullptr;
  dropTarget_ = nullptr;
  dragGhost_->hide();
  dropMarker_->hide();
}

bool TfrmTableManagement::eventFilter(QObject* watched, QEvent* event) {
  // Only the pooled buttons and cards are handled; anything else goes to QWidget's default filter.
  auto* widget = qobject_cast<QWidget*>(watched);
  const bool draggable = qobject_cast<TDraggableCategoryButton*>(watched) || qobject_cast<TDraggableTableCard*>(watched);
  if (!widget || !draggable) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Each press clears the flag left by a previous drag, so the next real click works.
      suppressClick_ = false;
      if (e->button() == Qt::LeftButton) {
        // Only a left press can start a drag; the press itself still passes on to the control.
        dragSource_ = widget;
        dragStart_ = e->globalPosition().toPoint();
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Moves of another widget, or with the left button up, are ignored.
      if (!dragSource_ || dragSource_ != widget || !(e->buttons() & Qt::LeftButton)) break;
      const QPoint global = e->globalPosition().toPoint();
      if (!dragging_) {
        // The drag starts only once the mouse has moved the application's drag distance, as a
        // Manhattan length, so a small jitter during a click stays a click.
        if ((global - dragStart_).manhattanLength() < QApplication::startDragDistance()) break;
        dragging_ = true;
        // The ghost is a snapshot of the control, shown at the control's size.
        dragGhost_->setPixmap(widget->grab());
        dragGhost_->resize(widget->size());
        dragGhost_->setWindowOpacity(0.8);
        dragGhost_->raise();
        dragGhost_->show();
      }
      // Centers the ghost on the cursor, mapped into the screen's coordinates.
      dragGhost_->move(mapFromGlobal(global) - QPoint(widget->width() / 2, widget->height() / 2));
      // The marker is laid over the target in the screen's own coordinates, 3 px larger on each
      // side, with the ghost kept on top of it.
      dropTarget_ = DropTargetAt(widget, global);
      if (dropTarget_) {
        dropMarker_->setGeometry(QRect(mapFromGlobal(dropTarget_->mapToGlobal(QPoint(0, 0))), dropTarget_->size())
                                     .adjusted(-3, -3, 3, 3));
        dropMarker_->show();
        dropMarker_->raise();
        dragGhost_->raise();
      } else {
        dropMarker_->hide();
      }
      // Once dragging, moves are consumed so the control underneath does not react to them.
      return true;
    }
    case QEvent::MouseButtonRelease: {
      // A release that ends no drag is passed on and forms a normal click.
      if (!dragging_ || dragSource_ != widget) {
        dragSource_ = nullptr;
        break;
      }
      const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      QWidget* target = DropTargetAt(widget, global);
      const bool group = qobject_cast<TDraggableCategoryButton*>(widget) != nullptr;
      // The source index is read before EndDrag clears the drag state.
      const int from = group ? static_cast<TDraggableCategoryButton*>(widget)->Tag()
                             : static_cast<TDraggableTableCard*>(widget)->Tag();
      EndDrag();
      // The release still reaches the control, which would take it as a click.
      suppressClick_ = true;
      if (target) {
        const int to = group ? static_cast<TDraggableCategoryButton*>(target)->Tag()
                             : static_cast<TDraggableTableCard*>(target)->Tag();
        // Tags are list indices, so `from` and `to` go straight to MoveAndRenumber; a release over
        // no target only ends the drag.
        Guarded("Drop", [this, group, from, to] { group ? DropLayout(from, to) : DropTable(from, to); });
      }
      break;
    }
    case QEvent::MouseButtonDblClick:
      // A double-click on a card selects it and opens its edit dialog; SelectTable ignores a bad
      // Tag, and the edit runs only when the selection landed on that index. Group buttons get
      // their default handling.
      if (auto* card = qobject_cast<TDraggableTableCard*>(watched)) {
        const int index = card->Tag();
        SelectTable(index);
        if (selectedTable_ == index) btnEditTableClick();
        return true;
      }
      break;
    default: break;
  }
  return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------------ layout

void TfrmTableManagement::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutScreen();
}

void TfrmTableManagement::LayoutScreen() {
  PopupLayout::LayoutScreenFrame(this, pnlRoot_, bar_, btnBack_, lblTitle_, {btnHelp_}, contentHost_);
  const int cw = contentHost_->width();
  // The group card is a fixed 126 px band at the top; the board card starts 12 px below it at 138
  // and takes the rest of the height.
  groupCard_->setGeometry(0, 0, cw, 126);
  // Three 102 px buttons right-aligned with 8 px gaps: add at width − 338, edit at − 228, delete
  // at − 118, ending 16 px from the card's right edge.
  const auto placeActions = [](QWidget* card, TAppTileButton* add, TAppTileButton* edit, TAppTileButton* remove, int top) {
    add->setGeometry(card->width() - 338, top, 102, 35);
    edit->setGeometry(card->width() - 228, top, 102, 35);
    remove->setGeometry(card->width() - 118, top, 102, 35);
  };
  placeActions(groupCard_, btnAddLayout_, btnEditLayout_, btnDeleteLayout_, 10);
  // The title runs up to 16 px before the add button and is never narrower than 80 px.
  lblLayouts_->setGeometry(16, 15, std::max(80, btnAddLayout_->x() - 16 - 16), 22);
  groupDivider_->setGeometry(16, 54, std::max(0, cw - 32), 1);
  // The strip is placed after the card has its new width, since its fit test reads
  // groupCard_->width().
  LayoutGroupStrip();

  boardCard_->setGeometry(0, 138, cw, std::max(0, contentHost_->height() - 138));
  placeActions(boardCard_, btnAddTable_, btnEditTable_, btnDeleteTable_, 24);
  const int titleWidth = std::max(80, btnAddTable_->x() - 40);
  lblTables_->setGeometry(24, 20, titleWidth, 22);
  lblTableHint_->setGeometry(24, 44, titleWidth, 16);
  // The board fills the card below the hint with 16 px margins: it starts at y 77 and ends 16 px
  // above the card's bottom.
  board_->setGeometry(16, 77, std::max(0, cw - 32), std::max(0, boardCard_->height() - 93));
  LayoutBoard();
}
