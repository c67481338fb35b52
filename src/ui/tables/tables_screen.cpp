/*
 * Drives the dine-in tables screen. It reads the store's table groups and the chosen group's
 * tables from the layout repository, shows them as tabs and a fixed set of reused cards, and hands
 * a tapped table to its owner through OnOpenTableOrder. Everything past the panels is built lazily
 * on the first ReloadData, so the refresh and layout methods first test dataInitialized_ or a null
 * pointer. Move, Merge and Split share one state machine in mode_, pickingSource_ and the source
 * fields: one tap picks the source, the next the destination, then a Run method confirms, calls a
 * table service and FinishOperation reloads.
 */
#include "ui/tables/tables_screen.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "data/store_context_service.h"
#include "domain/table_merge_service.h"
#include "domain/table_order_repository.h"
#include "domain/table_split_service.h"
#include "domain/table_transfer_service.h"
#include "ui/kit/app_category_button.h"
#include "ui/kit/app_round_panel.h"
#include "ui/kit/app_table_card.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/ui_assets.h"
#include "ui/kit/vcl_compat.h"
#include "ui/sales/sales_main.h"
#include "ui/tables/table_order_help.h"
#include "ui/tables/table_split_dialog.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// Shared palette for the screen's panels, tabs and buttons.
const QColor kBackground(0xF8, 0xFA, 0xFC);
const QColor kBorder(0xE5, 0xE7, 0xEB);
const QColor kHover(0xF3, 0xF4, 0xF6);
const QColor kMuted(0x6B, 0x72, 0x80);
const QColor kText(0x1F, 0x29, 0x37);
const QColor kModeActive(0x12, 0x61, 0xD2);
const QColor kModeIdle(0xFA, 0xFA, 0xFA);
// Heights that LayoutPanels stacks: the title bar always, then the mode banner only while a mode
// is on, with the content filling what remains.
constexpr int kTitleBarHeight = 72;
constexpr int kBannerHeight = 44;

// The cards carry 32-bit amounts; a larger session total shows at the limit
// rather than wrapping into a negative number.
std::int32_t CardAmount(std::int64_t amount) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(amount, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Gives both pager buttons one look. They start hidden, and RefreshPageControls shows them only
// when a group holds more tables than one page.
void StylePagerButton(TAppTileButton* b) {
  b->setFont(AppFonts::UiFont(12, true));
  b->SetBaseColor(Qt::white);
  b->SetHoverColor(kHover);
  b->SetPressedColor(kBorder);
  b->SetBorderColor(kBorder);
  b->SetTextColor(kMuted);
  b->SetCornerRadius(12);
  b->hide();
}

// Base, hover and pressed all get the same fill, so a mode button keeps its active or idle colour
// while it is pressed. Only the border and text set the two states apart.
void StyleModeButton(TAppTileButton* b, bool active) {
  const QColor fill = active ? kModeActive : kModeIdle;
  b->SetBaseColor(fill);
  b->SetHoverColor(fill);
  b->SetPressedColor(fill);
  b->SetBorderColor(active ? kModeActive : kBorder);
  b->SetTextColor(active ? QColor(Qt::white) : kMuted);
}

}  // namespace

// Builds only the panels and the repaint timer. Tabs, cards and toolbar buttons wait for
// EnsureDataInitialized, so no repository read happens before the first ReloadData.
TfrmTablesMain::TfrmTablesMain(QWidget* owner, ITableLayoutRepositoryPtr repository)
    : QWidget(owner),
      repository_(std::move(repository)),
      orders_(std::make_unique<TTableOrderRepository>()),
      transferService_(std::make_unique<TTableTransferService>()),
      mergeService_(std::make_unique<TTableMergeService>()),
      splitService_(std::make_unique<TTableSplitService>()) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);
  pnlTitleBar_ = new QWidget(this);
  pnlTitleBar_->setAutoFillBackground(true);
  QPalette white = pnlTitleBar_->palette();
  white.setColor(QPalette::Window, Qt::white);
  pnlTitleBar_->setPalette(white);
  pnlModeBanner_ = new QWidget(this);
  pnlModeBanner_->setAutoFillBackground(true);
  QPalette banner = pnlModeBanner_->palette();
  banner.setColor(QPalette::Window, QColor(0xEF, 0xF6, 0xFF));
  pnlModeBanner_->setPalette(banner);
  pnlModeBanner_->hide();
  pnlContent_ = new QWidget(this);
  pnlTableBoard_ = new TAppRoundPanel(pnlContent_);
  pnlTableBoard_->SetColor(Qt::white);
  pnlTableBoard_->SetBorderColor(kBorder);
  pnlTableBoard_->SetBorderWidth(1);
  pnlTableBoard_->SetCornerRadius(28);
  pnlTableBoard_->SetShadow(false);
  // The timer runs from construction, but RepaintOccupiedCards returns 0 until the screen is
  // visible and its data is initialized.
  repaintTimer_ = new QTimer(this);
  repaintTimer_->setInterval(kRepaintIntervalMs);
  connect(repaintTimer_, &QTimer::timeout, this, [this] { RepaintOccupiedCards(); });
  repaintTimer_->start();
  // Called here while btnMoveMode_ and lblModeBanner_ are still null. ApplyLanguage and
  // UpdateModeBanner both test for that and do nothing.
  ApplyLanguage();
}

TfrmTablesMain::~TfrmTablesMain() = default;

// Re-captions the toolbar and banner for the current language. Tabs and cards are refreshed only
// once they exist.
void TfrmTablesMain::ApplyLanguage() {
  if (btnMoveMode_) {
    btnMoveMode_->SetCaption(AppLocale::TextMove());
    btnMergeMode_->SetCaption(AppLocale::TextMerge());
    btnSplitMode_->SetCaption(AppLocale::TextSplitTable());
    btnTableHelp_->setToolTip(AppLocale::TextHelp());
  }
  UpdateModeBanner();
  if (!dataInitialized_) return;
  RefreshGroupTabs();
  RefreshTableCards();
}

// Any running mode is cancelled first, so a reload never leaves a source id pointing into a table
// list it no longer belongs to.
void TfrmTablesMain::ReloadData() {
  const std::uint64_t start = Clock::Current().TickMs();
  AppLog::WriteLog(QStringLiteral("Tables.ReloadData: begin"));
  if (mode_ != kModeNone) CancelMode();
  // While reloading_ is set, resizeEvent lays out only the panels, not the toolbar, tabs or cards
  // the reload is rebuilding.
  reloading_ = true;
  try {
    EnsureDataInitialized();
    AppLog::LogElapsed(QStringLiteral("Tables.ReloadData: EnsureDataInitialized"), start);
    LoadTablesFromDatabase();
    AppLog::LogElapsed(QStringLiteral("Tables.ReloadData: LoadTablesFromDatabase"), start);
  } catch (...) {
    reloading_ = false;
    throw;
  }
  reloading_ = false;
  AppLog::LogElapsed(QStringLiteral("Tables.ReloadData: done"), start);
}

// Runs once: every widget below is created a single time and reused. The cards are parented to the
// board and tagged by slot here; RefreshTableCards later retags each with its table's index in
// tables_.
void TfrmTablesMain::EnsureDataInitialized() {
  if (dataInitialized_) return;
  btnPrevPage_ = new TAppTileButton(pnlTitleBar_);
  btnPrevPage_->SetCaption(QStringLiteral("<"));
  StylePagerButton(btnPrevPage_);
  // Prev stops at page 0 and Next at PageCount() - 1, so pageIndex_ stays in range.
  connect(btnPrevPage_, &TAppTileButton::OnClick, this, [this](QWidget*) {
    if (pageIndex_ <= 0) return;
    --pageIndex_;
    RefreshTableCards();
  });
  btnNextPage_ = new TAppTileButton(pnlTitleBar_);
  btnNextPage_->SetCaption(QStringLiteral(">"));
  StylePagerButton(btnNextPage_);
  connect(btnNextPage_, &TAppTileButton::OnClick, this, [this](QWidget*) {
    if (pageIndex_ >= PageCount() - 1) return;
    ++pageIndex_;
    RefreshTableCards();
  });
  lblPageInfo_ = new QLabel(pnlTitleBar_);
  lblPageInfo_->setFont(AppFonts::UiFont(10, true));
  lblPageInfo_->setAlignment(Qt::AlignCenter);
  QPalette pal = lblPageInfo_->palette();
  pal.setColor(QPalette::WindowText, kMuted);
  lblPageInfo_->setPalette(pal);
  lblPageInfo_->hide();
  BuildToolbar();
  // Creates exactly kCardsPerPage cards. Paging reuses them: a slot shows table pageIndex_ *
  // kCardsPerPage + slot.
  for (int s = 0; s < kCardsPerPage; ++s) {
    auto* card = new TAppTableCard(pnlTableBoard_);
    card->SetTag(s);
    card->hide();
    connect(card, &TAppTableCard::OnClick, this, &TfrmTablesMain::HandleCardClick);
    cards_[static_cast<std::size_t>(s)] = card;
  }
  dataInitialized_ = true;
  UpdateModeBanner();
  RefreshModeButtons();
}

// Creates the help button, the three mode buttons and the banner's label and cancel button.
// Positions come later from LayoutToolbar and LayoutPanels.
void TfrmTablesMain::BuildToolbar() {
  btnTableHelp_ = new TAppTileButton(pnlTitleBar_);
  btnTableHelp_->SetBaseColor(Qt::white);
  btnTableHelp_->SetHoverColor(kHover);
  btnTableHelp_->SetPressedColor(kBorder);
  btnTableHelp_->SetBorderColor(kBorder);
  btnTableHelp_->SetTextColor(kMuted);
  btnTableHelp_->SetCornerRadius(12);
  btnTableHelp_->SetIconSpacing(0);
  btnTableHelp_->SetImages(dmUiAssets::UiAssets()->AccentIcons);
  btnTableHelp_->SetImageIndex(0);
  btnTableHelp_->setToolTip(AppLocale::TextHelp());
  btnTableHelp_->resize(40, 48);
  connect(btnTableHelp_, &TAppTileButton::OnClick, this, [this] { HandleHelpClick(); });
  btnTableHelp_->show();

  // Each mode button calls its handler through a member-function pointer, wrapped in Guarded so a
  // thrown error becomes a message instead of leaving the click.
  const auto makeModeButton = [this](const QString& caption, void (TfrmTablesMain::*handler)()) {
    auto* b = new TAppTileButton(pnlTitleBar_);
    b->SetCaption(caption);
    b->setFont(AppFonts::UiFont(11, true));
    b->SetCornerRadius(12);
    b->setCursor(Qt::PointingHandCursor);
    StyleModeButton(b, false);
    b->show();
    connect(b, &TAppTileButton::OnClick, this,
            [this, handler] { Guarded("ModeClick", [this, handler] { (this->*handler)(); }); });
    return b;
  };
  btnMoveMode_ = makeModeButton(AppLocale::TextMove(), &TfrmTablesMain::HandleMoveClick);
  btnMergeMode_ = makeModeButton(AppLocale::TextMerge(), &TfrmTablesMain::HandleMergeClick);
  btnSplitMode_ = makeModeButton(AppLocale::TextSplitTable(), &TfrmTablesMain::HandleSplitClick);

  lblModeBanner_ = new QLabel(pnlModeBanner_);
  lblModeBanner_->setFont(AppFonts::UiFont(11, true));
  lblModeBanner_->setAlignment(Qt::AlignCenter);
  QPalette pal = lblModeBanner_->palette();
  pal.setColor(QPalette::WindowText, QColor(0x3B, 0x82, 0xF6));
  lblModeBanner_->setPalette(pal);
  btnCancelMode_ = new TAppTileButton(pnlModeBanner_);
  btnCancelMode_->setFont(AppFonts::UiFont(11, true));
  btnCancelMode_->SetBaseColor(Qt::white);
  btnCancelMode_->SetHoverColor(kHover);
  btnCancelMode_->SetPressedColor(kBorder);
  btnCancelMode_->SetBorderColor(kBorder);
  btnCancelMode_->SetTextColor(kText);
  btnCancelMode_->SetCornerRadius(10);
  btnCancelMode_->SetCaption(AppLocale::TextCancelMove());
  btnCancelMode_->setCursor(Qt::PointingHandCursor);
  connect(btnCancelMode_, &TAppTileButton::OnClick, this, [this] { Guarded("CancelMode", [this] { CancelMode(); }); });
}

// With no repository nothing is read and the shown state stays as it was.
void TfrmTablesMain::LoadTablesFromDatabase() {
  if (!repository_) return;
  const std::uint64_t start = Clock::Current().TickMs();
  layouts_.clear();
  repository_->ListLayouts(TStoreContextService::CurrentStoreProfileId(), layouts_);
  AppLog::LogElapsed(QStringLiteral("Tables.LoadTablesFromDatabase: layouts=%1").arg(layouts_.size()), start);
  if (!layouts_.empty()) {
    // The previously chosen group is kept when it still exists. Example: index 4 after the store
    // drops to 3 groups falls back to group 0.
    if (selectedLayoutIndex_ < 0 || selectedLayoutIndex_ >= static_cast<int>(layouts_.size())) selectedLayoutIndex_ = 0;
    SelectLayout(selectedLayoutIndex_);
    return;
  }
  // No groups: the table list, highlight and page are reset so no card from an earlier load
  // remains.
  tables_.clear();
  selectedTableIndex_ = -1;
  pageIndex_ = 0;
  RefreshGroupTabs();
  RefreshTableCards();
}

// Returns false for an out-of-range index without touching any state. The repository read comes
// before any field changes.
bool TfrmTablesMain::SelectLayout(int index) {
  if (index < 0 || index >= static_cast<int>(layouts_.size())) return false;
  const std::uint64_t start = Clock::Current().TickMs();
  // Read first: a read that fails leaves the shown group, its cards and the
  // highlighted table as they were.
  std::vector<TTableInfo> tables;
  repository_->ListTables(layouts_[static_cast<std::size_t>(index)].LayoutId, tables);
  selectedLayoutIndex_ = index;
  // In a mode the highlighted table is kept, by its id: the same index in the new
  // group's list is another table.
  QString keptTableId;
  if (mode_ != kModeNone && ValidIndex(selectedTableIndex_))
    keptTableId = tables_[static_cast<std::size_t>(selectedTableIndex_)].TableId;
  selectedTableIndex_ = -1;
  pageIndex_ = 0;
  tables_ = std::move(tables);
  // The loop runs only when an id was kept. It compares ids without regard to case, so a match
  // sets the highlight and no match leaves it at -1.
  for (std::size_t i = 0; i < tables_.size() && !keptTableId.isEmpty(); ++i)
    if (AppText::SameText(tables_[i].TableId, keptTableId)) selectedTableIndex_ = static_cast<int>(i);
  AppLog::LogElapsed(QStringLiteral("Tables.SelectLayout: tables=%1 move=%2")
                         .arg(tables_.size())
                         .arg(mode_ != kModeNone ? QStringLiteral("True") : QStringLiteral("False")),
                     start);
  RefreshGroupTabs();
  RefreshTableCards();
  // The source picked in another group stays the source.
  if (mode_ != kModeNone) UpdateModeBanner();
  return true;
}

// Searches every group of the current store for the id, case-insensitively, and shows the first
// group holding it. The page is set so the table's card is visible. Example: index 17 gives page
// 17 / 15 = 1.
bool TfrmTablesMain::SelectTableById(const QString& tableId) {
  if (AppText::Trim(tableId).isEmpty() || !repository_) return false;
  EnsureDataInitialized();
  // The group list is re-read here as well, so the search sees groups added since the last load.
  layouts_.clear();
  repository_->ListLayouts(TStoreContextService::CurrentStoreProfileId(), layouts_);
  for (std::size_t g = 0; g < layouts_.size(); ++g) {
    std::vector<TTableInfo> tables;
    repository_->ListTables(layouts_[g].LayoutId, tables);
    for (std::size_t i = 0; i < tables.size(); ++i) {
      if (tables[i].TableId.compare(tableId, Qt::CaseInsensitive) != 0) continue;
      selectedLayoutIndex_ = static_cast<int>(g);
      tables_ = std::move(tables);
      selectedTableIndex_ = static_cast<int>(i);
      pageIndex_ = selectedTableIndex_ / kCardsPerPage;
      RefreshGroupTabs();
      RefreshTableCards();
      return true;
    }
  }
  // On false, layouts_ has been re-read but the shown tables, group and highlight keep their
  // previous values.
  return false;
}

// Tab buttons are only ever added, never deleted. When a store has fewer groups than before, the
// extra tabs are hidden, and each shown tab's tag is its group index, which the click handler
// passes to SelectLayout.
void TfrmTablesMain::RefreshGroupTabs() {
  while (groupButtons_.size() < layouts_.size()) {
    auto* tab = new TAppCategoryButton(pnlTitleBar_);
    tab->setCursor(Qt::PointingHandCursor);
    connect(tab, &TAppCategoryButton::OnClick, this, [this](QWidget* sender) {
      auto* button = qobject_cast<TAppCategoryButton*>(sender);
      if (button) SelectLayout(button->Tag());
    });
    groupButtons_.push_back(tab);
  }
  for (std::size_t i = 0; i < groupButtons_.size(); ++i) {
    TAppCategoryButton* tab = groupButtons_[i];
    if (i >= layouts_.size()) {
      tab->hide();
      continue;
    }
    tab->SetTag(static_cast<int>(i));
    tab->SetCaption(layouts_[i].Name);
    tab->setFont(AppFonts::UiFont(12, true));
    tab->SetBaseColor(Qt::white);
    tab->SetHoverColor(kHover);
    tab->SetPressedColor(kBorder);
    tab->SetBorderColor(kBorder);
    tab->SetActiveColor(QColor(0x3B, 0x82, 0xF6));
    tab->SetActiveTextColor(Qt::white);
    tab->SetNormalTextColor(kText);
    tab->SetActive(static_cast<int>(i) == selectedLayoutIndex_);
    tab->show();
  }
  LayoutGroupTabs();
  LayoutToolbar();
}

// Packs the visible tabs left to right from x = 24 with 8 pixels between them, each sized to its
// caption with AutoFitWidth.
void TfrmTablesMain::LayoutGroupTabs() {
  int x = 24;
  for (TAppCategoryButton* tab : groupButtons_) {
    if (tab->isHidden()) continue;
    tab->AutoFitWidth(72, 20);
    tab->setGeometry(x, 12, tab->width(), 48);
    x += tab->width() + 8;
  }
}

// Right-aligns the toolbar to the title bar width. Example with width 1280: help at 1216, Next at
// 1156, the page label at 1056 and Prev at 1004.
void TfrmTablesMain::LayoutToolbar() {
  if (!dataInitialized_) return;
  const int w = pnlTitleBar_->width();
  btnTableHelp_->setGeometry(w - 64, 12, 40, 48);
  const int a = w - 80;
  btnNextPage_->setGeometry(a - 44, 18, 44, 36);
  lblPageInfo_->setGeometry(a - 144, 18, 92, 36);
  btnPrevPage_->setGeometry(a - 196, 18, 44, 36);
  // The mode buttons end 16 pixels left of Prev when the pager shows (988 in the example),
  // otherwise 16 pixels left of the help button. Split is placed first, so it ends up rightmost,
  // with Merge and then Move to its left.
  int right = (btnNextPage_->isHidden() ? btnTableHelp_->x() : btnPrevPage_->x()) - 16;
  for (TAppTileButton* b : {btnSplitMode_, btnMergeMode_, btnMoveMode_}) {
    const int width = AppTileButton::MeasureCaptionWidth(b, 56, 12);
    b->setGeometry(right - width, 12, width, 48);
    right -= width + 8;
  }
  btnCancelMode_->resize(CancelButtonWidth(), kBannerHeight);
  LayoutPanels();
}

// Sizes the cancel button for the widest of its three captions plus 20 pixels each side, with 72
// as the least. The button therefore keeps one width when the mode, and so its caption, changes.
int TfrmTablesMain::CancelButtonWidth() const {
  const QFontMetrics fm(btnCancelMode_->font());
  int width = 72;
  for (const QString& caption :
       {AppLocale::TextCancelMove(), AppLocale::TextCancelMerge(), AppLocale::TextCancelSplit()})
    width = std::max(width, fm.horizontalAdvance(caption) + 2 * 20);
  return width;
}

// The cancel button sits 12 pixels from the banner's right edge, and the label fills the space to
// its left less 8 pixels. The max(0, …) calls keep sizes from going negative in a window smaller
// than the panels' margins.
void TfrmTablesMain::LayoutPanels() {
  pnlTitleBar_->setGeometry(0, 0, width(), kTitleBarHeight);
  int top = kTitleBarHeight;
  if (!pnlModeBanner_->isHidden()) {
    pnlModeBanner_->setGeometry(0, top, width(), kBannerHeight);
    top += kBannerHeight;
    if (btnCancelMode_) {
      const int buttonWidth = btnCancelMode_->width();
      btnCancelMode_->setGeometry(width() - 12 - buttonWidth, 0, buttonWidth, kBannerHeight);
      lblModeBanner_->setGeometry(0, 0, std::max(0, btnCancelMode_->x() - 8), kBannerHeight);
    }
  }
  pnlContent_->setGeometry(0, top, width(), std::max(0, height() - top));
  pnlTableBoard_->setGeometry(24, 24, std::max(0, pnlContent_->width() - 48), std::max(0, pnlContent_->height() - 48));
}

// Always at least 1, so an empty group still has one page. Example: 31 tables give (31 + 14) / 15
// = 3 pages.
int TfrmTablesMain::PageCount() const {
  return tables_.empty() ? 1 : (static_cast<int>(tables_.size()) + kCardsPerPage - 1) / kCardsPerPage;
}

void TfrmTablesMain::RefreshPageControls() {
  const int pages = PageCount();
  // Pulls pageIndex_ back when the list has shrunk below the current page, as after a reload.
  if (pageIndex_ >= pages) pageIndex_ = std::max(0, pages - 1);
  const int count = static_cast<int>(tables_.size());
  const bool paged = count > kCardsPerPage;
  btnPrevPage_->setVisible(paged);
  btnNextPage_->setVisible(paged);
  lblPageInfo_->setVisible(paged);
  if (paged) {
    btnPrevPage_->setEnabled(pageIndex_ > 0);
    btnNextPage_->setEnabled(pageIndex_ < pages - 1);
    // Example with 31 tables on page index 1: first = 16 and last = min(31, 30) = 30, shown as
    // "16-30 / 31". The last page shows "31-31 / 31".
    const int first = pageIndex_ * kCardsPerPage + 1;
    const int last = std::min(count, first + kCardsPerPage - 1);
    lblPageInfo_->setText(QStringLiteral("%1-%2 / %3").arg(first).arg(last).arg(count));
  }
  LayoutToolbar();
}

// Fills each card slot from the current page and hides the slots past the end of the list. It then
// lays out the cards and refreshes the mode buttons, which re-reads the busy-table count.
void TfrmTablesMain::RefreshTableCards() {
  if (!dataInitialized_) return;
  const std::uint64_t start = Clock::Current().TickMs();
  RefreshPageControls();
  int visible = 0;
  for (int s = 0; s < kCardsPerPage; ++s) {
    TAppTableCard* card = cards_[static_cast<std::size_t>(s)];
    const int t = pageIndex_ * kCardsPerPage + s;
    if (t >= static_cast<int>(tables_.size())) {
      card->hide();
      continue;
    }
    const TTableInfo& table = tables_[static_cast<std::size_t>(t)];
    // In a mode, the highlight follows the source table's id, so it stays on the source across
    // groups and pages. The trim check keeps an empty source id from matching a table whose id is
    // also empty. Outside a mode, the highlight is by index.
    const bool selected = mode_ != kModeNone ? AppText::SameText(table.TableId, sourceTableId_) &&
                                                   !AppText::Trim(sourceTableId_).isEmpty()
                                             : t == selectedTableIndex_;
    // The tag becomes the table's index in tables_, not the slot number. HandleCardClick relies on
    // this.
    card->SetTag(t);
    card->SetTableId(table.TableId);
    card->SetTableData(table.Name, table.SessionStatus, table.OrderStartedAt, table.ItemSummary, table.GuestCount,
                       CardAmount(table.TotalAmount), table.HasActiveOrder, table.HasPrePayment,
                       table.HasSplitPayment, selected);
    card->show();
    ++visible;
  }
  LayoutCards();
  RefreshModeButtons();
  AppLog::LogElapsed(
      QStringLiteral("Tables.RefreshTableCards: visible=%1 tables=%2").arg(visible).arg(tables_.size()), start);
}

// Lays the cards out in a 5 by 3 grid with 12-pixel gaps. Example: a board 1084 wide gives w =
// 1000, cards 200 wide, and slot 7 sits in column 2, row 1, at x = 2 * 212 + 18 = 442. Heights
// never fall below 96, and nothing moves when the board is too small.
void TfrmTablesMain::LayoutCards() {
  const int w = pnlTableBoard_->width() - 84;
  const int h = pnlTableBoard_->height() - 60;
  if (w <= 0 || h <= 0) return;
  const int cardWidth = w / 5;
  const int cardHeight = std::max(96, h / 3);
  for (int s = 0; s < kCardsPerPage; ++s) {
    cards_[static_cast<std::size_t>(s)]->setGeometry((s % 5) * (cardWidth + 12) + 18,
                                                     (s / 5) * (cardHeight + 12) + 18, cardWidth, cardHeight);
  }
}

// The panels are laid out on every resize. The rest waits until the widgets exist and no reload is
// running.
void TfrmTablesMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutPanels();
  if (reloading_ || !dataInitialized_) return;
  LayoutToolbar();
  LayoutGroupTabs();
  LayoutCards();
}

// Repaints only the visible cards whose table has an active order, and returns how many it
// repainted.
int TfrmTablesMain::RepaintOccupiedCards() {
  if (!isVisible() || !dataInitialized_) return 0;
  int repainted = 0;
  for (TAppTableCard* card : cards_) {
    if (card->isHidden() || !card->HasActiveOrder()) continue;
    card->update();
    ++repainted;
  }
  return repainted;
}

// The card's tag is a table index, and the current mode and step choose which pick method receives
// it. Outside any mode the tap opens the table.
void TfrmTablesMain::HandleCardClick(QWidget* sender) {
  auto* card = qobject_cast<TAppTableCard*>(sender);
  if (!card) return;
  const int t = card->Tag();
  Guarded("CardClick", [this, t] {
    switch (mode_) {
      case kModeMove: pickingSource_ ? MovePickSource(t) : MovePickDestination(t); break;
      case kModeMerge: pickingSource_ ? MergePickFirst(t) : MergePickSecond(t); break;
      case kModeSplit: pickingSource_ ? SplitPickSource(t) : SplitPickDestination(t); break;
      default: OpenTable(t); break;
    }
  });
}

// Refused during a mode, so a tap meant as a pick never opens an order.
void TfrmTablesMain::OpenTable(int index) {
  if (mode_ != kModeNone || !ValidIndex(index)) return;
  selectedTableIndex_ = index;
  pageIndex_ = index / kCardsPerPage;
  RefreshTableCards();
  // The signal carries a copy, which does not depend on tables_ staying unchanged while the
  // receiver runs.
  const TTableInfo table = tables_[static_cast<std::size_t>(index)];
  Q_EMIT OnOpenTableOrder(this, table);
}

// Only std::exception types are caught here; the error text is written to the log and shown to the
// cashier.
void TfrmTablesMain::Guarded(const char* where, const std::function<void()>& action) {
  // No exception may leave a click handler: the screen logs it and tells the cashier.
  try {
    action();
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("Tables.%1: ERROR %2").arg(QLatin1String(where), ExceptionMessage(e)));
    VclCompat::ShowMessage(ExceptionMessage(e));
  }
}

void TfrmTablesMain::Warn(const QString& text) {
  AppUIUtils::ShowMessageBox(window(), text, AppLocale::TextNotice(), MsgFlags::Ok | MsgFlags::IconWarning);
}

bool TfrmTablesMain::Ask(const QString& caption, const QString& text) {
  return AppUIUtils::ShowMessageBox(window(), text, caption, MsgFlags::YesNo | MsgFlags::IconQuestion) ==
         MsgResult::Yes;
}

void TfrmTablesMain::HandleHelpClick() { TfrmTableOrderHelp::Execute(window(), 0); }

void TfrmTablesMain::HandleMoveClick() { StartMode(kModeMove); }
void TfrmTablesMain::HandleMergeClick() { StartMode(kModeMerge); }
void TfrmTablesMain::HandleSplitClick() { StartMode(kModeSplit); }

// Pressing the active mode's button again turns that mode off. Pressing another mode's button
// cancels the current mode before starting the new one.
void TfrmTablesMain::StartMode(std::uint8_t mode) {
  if (mode_ == mode) {
    CancelMode();
    return;
  }
  if (mode_ != kModeNone) CancelMode();
  const int busy = repository_ ? repository_->CountBusyTables(TStoreContextService::CurrentStoreProfileId()) : 0;
  // Merge needs at least two busy tables in the store; Move and Split need one. Otherwise the
  // matching notice is shown and no mode starts.
  if (busy < (mode == kModeMerge ? 2 : 1)) {
    Warn(mode == kModeMove    ? AppLocale::TextSelectActiveTableFirst()
         : mode == kModeMerge ? AppLocale::TextMergeNeedsTwoTables()
                              : AppLocale::TextSelectTableWithActiveOrder());
    return;
  }
  ClearModeState();
  mode_ = mode;
  pickingSource_ = true;
  UpdateModeBanner();
  RefreshTableCards();
}

// Resets every field the mode state machine uses, including the split items the dialog chose, so
// nothing carries over into the next mode.
void TfrmTablesMain::ClearModeState() {
  mode_ = kModeNone;
  pickingSource_ = false;
  sourceTableId_.clear();
  sourceTableName_.clear();
  sourceGuestCount_ = 0;
  sourceTotal_ = 0;
  splitItems_.clear();
  splitAmount_ = 0;
}

void TfrmTablesMain::CancelMode() {
  if (mode_ == kModeNone) return;
  ClearModeState();
  UpdateModeBanner();
  RefreshTableCards();
}

// Shows the banner only in a mode. Its text asks for the source until one is chosen, then names
// the source and asks for the destination. The help button is disabled for as long as the banner
// shows.
void TfrmTablesMain::UpdateModeBanner() {
  if (!pnlModeBanner_ || !lblModeBanner_) return;
  const bool inMode = mode_ != kModeNone;
  pnlModeBanner_->setVisible(inMode);
  btnTableHelp_->setEnabled(!inMode);
  const bool chosen = !AppText::Trim(sourceTableId_).isEmpty();
  QString text;
  switch (mode_) {
    case kModeMove:
      text = chosen ? AppLocale::TextMoveSelectDestination(sourceTableName_) : AppLocale::TextSelectTableToMove();
      break;
    case kModeMerge:
      text = chosen ? AppLocale::TextMergeSelectSecond(sourceTableName_) : AppLocale::TextMergeSelectFirst();
      break;
    case kModeSplit:
      text = chosen ? AppLocale::TextSplitSelectDestination(sourceTableName_) : AppLocale::TextSelectTableToSplit();
      break;
    default: break;
  }
  lblModeBanner_->setText(text);
  btnCancelMode_->SetCaption(mode_ == kModeMerge   ? AppLocale::TextCancelMerge()
                             : mode_ == kModeSplit ? AppLocale::TextCancelSplit()
                                                   : AppLocale::TextCancelMove());
  btnCancelMode_->resize(CancelButtonWidth(), kBannerHeight);
  // The mode buttons are refreshed with the cards, which every caller refreshes as
  // well: reading the busy tables here too would only read them twice.
  LayoutPanels();
  LayoutCards();
}

// A mode's own button stays enabled while that mode runs, so it can always be pressed to end the
// mode, even if the busy count has dropped.
void TfrmTablesMain::RefreshModeButtons() {
  if (!btnMoveMode_ || !repository_) return;
  const int busy = repository_->CountBusyTables(TStoreContextService::CurrentStoreProfileId());
  btnMoveMode_->setEnabled(mode_ == kModeMove || busy >= 1);
  btnMergeMode_->setEnabled(mode_ == kModeMerge || busy >= 2);
  btnSplitMode_->setEnabled(mode_ == kModeSplit || busy >= 1);
  StyleModeButton(btnMoveMode_, mode_ == kModeMove);
  StyleModeButton(btnMergeMode_, mode_ == kModeMerge);
  StyleModeButton(btnSplitMode_, mode_ == kModeSplit);
}

// These three pickers act only in their own mode and only while the source is still being picked;
// any other case is ignored.
void TfrmTablesMain::MovePickSource(int index) {
  if (mode_ == kModeMove && pickingSource_) PickSource(index);
}

void TfrmTablesMain::MergePickFirst(int index) {
  if (mode_ == kModeMerge && pickingSource_) PickSource(index);
}

void TfrmTablesMain::SplitPickSource(int index) {
  if (mode_ == kModeSplit && pickingSource_) PickSource(index);
}

// Returns false when no lookup is set or it finds no sales screen. When the sales screen refuses
// the table, its message is shown as a warning and true is returned.
bool TfrmTablesMain::SalesScreenBlocks(const QString& tableId) {
  TfrmSalesMain* sales = salesScreenLookup_ ? salesScreenLookup_() : nullptr;
  if (!sales) return false;
  QString message;
  if (!sales->BlocksTableMoveOrMerge(tableId, message)) return false;
  Warn(message);
  return true;
}

// The checks run in order: the table must have an active order; for Split it must have no split
// payment or prepayment; then the sales screen must not block it. Any failure warns and keeps the
// screen waiting for a source.
void TfrmTablesMain::PickSource(int index) {
  if (!ValidIndex(index)) return;
  const TTableInfo table = tables_[static_cast<std::size_t>(index)];
  if (!table.HasActiveOrder) {
    Warn(mode_ == kModeMove    ? AppLocale::TextSelectActiveTableFirst()
         : mode_ == kModeMerge ? AppLocale::TextPrimaryTableNoActiveOrder()
                               : AppLocale::TextSelectTableWithActiveOrder());
    return;
  }
  if (mode_ == kModeSplit && table.HasSplitPayment) {
    Warn(AppLocale::TextCannotSplitWithDutchPay());
    return;
  }
  if (mode_ == kModeSplit && table.HasPrePayment) {
    Warn(AppLocale::TextCannotSplitWithPrepayment());
    return;
  }
  if (SalesScreenBlocks(table.TableId)) return;
  // For Split, the items and amount to move are chosen in the dialog before the source is
  // accepted. A missing or empty order, or a cancelled dialog, leaves the mode still picking its
  // source.
  if (mode_ == kModeSplit) {
    TActiveTableOrderSnapshot snapshot;
    orders_->LoadActiveSnapshot(table.TableId, snapshot);
    if (!snapshot.Found || snapshot.Lines.empty()) {
      Warn(AppLocale::TextLoadTableOrderFailed());
      return;
    }
    std::int64_t amount = 0;
    std::vector<TSplitItemInput> items;
    {
      TfrmTableSplitDialog dialog(this);
      if (!dialog.Execute(this, table.Name, amount, items, snapshot.Lines)) return;
    }
    splitItems_ = std::move(items);
    splitAmount_ = amount;
  }
  // Only after every check passes does the state move to picking the destination. The source's
  // name, guests and total are kept for the confirmation text.
  pickingSource_ = false;
  sourceTableId_ = table.TableId;
  sourceTableName_ = table.Name;
  sourceGuestCount_ = table.GuestCount;
  sourceTotal_ = table.TotalAmount;
  selectedTableIndex_ = index;
  UpdateModeBanner();
  RefreshTableCards();
}

// Refuses while the source is still being picked, for an index out of range, and when no source id
// is set. Otherwise it copies the table at the index into target.
bool TfrmTablesMain::PickDestination(int index, TTableInfo& target) {
  if (pickingSource_ || !ValidIndex(index) || AppText::Trim(sourceTableId_).isEmpty()) return false;
  target = tables_[static_cast<std::size_t>(index)];
  return true;
}

void TfrmTablesMain::MovePickDestination(int index) {
  TTableInfo target;
  if (mode_ != kModeMove || !PickDestination(index, target)) return;
  // Tapping the source again during Move is silently ignored, whereas Merge and Split warn about
  // it.
  if (AppText::SameText(target.TableId, sourceTableId_)) return;
  RunMove(target);
}

void TfrmTablesMain::MergePickSecond(int index) {
  TTableInfo target;
  if (mode_ != kModeMerge || !PickDestination(index, target)) return;
  if (AppText::SameText(target.TableId, sourceTableId_)) {
    Warn(AppLocale::TextCannotMergeSameTable());
    return;
  }
  RunMerge(target);
}

void TfrmTablesMain::SplitPickDestination(int index) {
  TTableInfo target;
  if (mode_ != kModeSplit || !PickDestination(index, target)) return;
  if (AppText::SameText(target.TableId, sourceTableId_)) {
    Warn(AppLocale::TextCannotSplitSameTable());
    return;
  }
  RunSplit(target);
}

// A move needs a free destination. The sales screen must not hold the source, and the cashier must
// confirm before the transfer service runs. The destination table is then selected.
void TfrmTablesMain::RunMove(const TTableInfo& target) {
  if (target.HasActiveOrder) {
    Warn(AppLocale::TextTableAlreadyInUse());
    return;
  }
  if (SalesScreenBlocks(sourceTableId_)) return;
  if (!Ask(AppLocale::TextMoveTableTitle(),
           AppLocale::TextMoveOrderConfirm(sourceTableName_, target.Name, sourceGuestCount_,
                                           AppMoney::FormatMoneyAmount(sourceTotal_))))
    return;
  const TTableTransferResult result = transferService_->Transfer(sourceTableId_, target.TableId);
  if (!result.Success) {
    Warn(result.Message);
    return;
  }
  FinishOperation(target.TableId, AppLocale::TextTableMoved(target.Name));
}

void TfrmTablesMain::RunMerge(const TTableInfo& target) {
  if (!target.HasActiveOrder) {
    Warn(AppLocale::TextSecondTableNoActiveOrder());
    return;
  }
  if (SalesScreenBlocks(sourceTableId_) || SalesScreenBlocks(target.TableId)) return;
  // The confirmation shows the combined guests and total. Example: 2 and 3 guests are shown as 5.
  if (!Ask(AppLocale::TextMergeTablesTitle(),
           AppLocale::TextMergeTablesConfirm(sourceTableName_, target.Name, sourceGuestCount_ + target.GuestCount,
                                             AppMoney::FormatMoneyAmount(sourceTotal_ + target.TotalAmount))))
    return;
  // Copies are taken because FinishOperation cancels the mode, which clears sourceTableId_.
  // Passing that field by reference would make it select an emptied id.
  const QString sourceId = sourceTableId_;
  const QString sourceName = sourceTableName_;
  const TTableMergeResult result = mergeService_->Merge(sourceId, target.TableId);
  if (!result.Success) {
    Warn(result.Message);
    return;
  }
  // After a merge the source table is selected, since the merge is sent from the source to the
  // target.
  FinishOperation(sourceId, AppLocale::TextTablesMerged(sourceName));
}

void TfrmTablesMain::RunSplit(const TTableInfo& target) {
  // With no items chosen in the split dialog, the destination tap does nothing.
  if (splitItems_.empty()) return;
  if (target.HasActiveOrder) {
    Warn(AppLocale::TextSplitOnlyToEmptyTable());
    return;
  }
  if (SalesScreenBlocks(sourceTableId_)) return;
  if (!Ask(AppLocale::TextSplitTableTitle(),
           AppLocale::TextSplitOrderConfirm(sourceTableName_, target.Name, static_cast<int>(splitItems_.size()),
                                            AppMoney::FormatMoneyAmount(splitAmount_))))
    return;
  const QString sourceName = sourceTableName_;
  const TTableSplitResult result = splitService_->Split(sourceTableId_, target.TableId, splitItems_);
  if (!result.Success) {
    Warn(result.Message);
    return;
  }
  FinishOperation(target.TableId, AppLocale::TextSplitOrderDone(sourceName, target.Name));
}

// Cancels the mode, reloads, then selects the table named by the operation so the cashier sees its
// new state. The report is shown last, over the refreshed board.
void TfrmTablesMain::FinishOperation(const QString& selectTableId, const QString& report) {
  CancelMode();
  ReloadData();
  SelectTableById(selectTableId);
  AppUIUtils::ShowMessageBox(window(), report, AppLocale::TextNotice(), MsgFlags::Ok | MsgFlags::IconInformation);
}
