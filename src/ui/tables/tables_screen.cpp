#include "ui/tables/tables_screen.h"

#include "core/app_clock.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "data/store_context_service.h"
#include "ui/kit/app_category_button.h"
#include "ui/kit/app_round_panel.h"
#include "ui/kit/app_table_card.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"

#include <QLabel>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

const QColor kBackground(0xF8, 0xFA, 0xFC);
const QColor kBorder(0xE5, 0xE7, 0xEB);
const QColor kHover(0xF3, 0xF4, 0xF6);
const QColor kMuted(0x6B, 0x72, 0x80);

// The cards carry 32-bit amounts; a larger session total shows at the limit
// rather than wrapping into a negative number.
std::int32_t CardAmount(std::int64_t amount) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(amount, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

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

}  // namespace

TfrmTablesMain::TfrmTablesMain(QWidget* owner, ITableLayoutRepositoryPtr repository)
    : QWidget(owner), repository_(std::move(repository)) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kBackground);
  setPalette(pal);
  pnlTitleBar_ = new QWidget(this);
  pnlTitleBar_->setAutoFillBackground(true);
  QPalette white = pnlTitleBar_->palette();
  white.setColor(QPalette::Window, Qt::white);
  pnlTitleBar_->setPalette(white);
  pnlContent_ = new QWidget(this);
  pnlTableBoard_ = new TAppRoundPanel(pnlContent_);
  pnlTableBoard_->SetColor(Qt::white);
  pnlTableBoard_->SetBorderColor(kBorder);
  pnlTableBoard_->SetBorderWidth(1);
  pnlTableBoard_->SetCornerRadius(28);
  pnlTableBoard_->SetShadow(false);
  repaintTimer_ = new QTimer(this);
  repaintTimer_->setInterval(kRepaintIntervalMs);
  connect(repaintTimer_, &QTimer::timeout, this, [this] { RepaintOccupiedCards(); });
  repaintTimer_->start();
  ApplyLanguage();
}

void TfrmTablesMain::ApplyLanguage() {
  for (std::size_t i = 0; i < groupButtons_.size() && i < layouts_.size(); ++i)
    groupButtons_[i]->SetCaption(layouts_[i].Name);
  RefreshTableCards();
}

void TfrmTablesMain::ReloadData() {
  const std::uint64_t start = Clock::Current().TickMs();
  AppLog::WriteLog(QStringLiteral("Tables.ReloadData: begin"));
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

void TfrmTablesMain::EnsureDataInitialized() {
  if (dataInitialized_) return;
  btnPrevPage_ = new TAppTileButton(pnlTitleBar_);
  btnPrevPage_->SetCaption(QStringLiteral("<"));
  StylePagerButton(btnPrevPage_);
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
  for (int s = 0; s < kCardsPerPage; ++s) {
    auto* card = new TAppTableCard(pnlTableBoard_);
    card->SetTag(s);
    card->hide();
    connect(card, &TAppTableCard::OnClick, this, &TfrmTablesMain::HandleCardClick);
    cards_[static_cast<std::size_t>(s)] = card;
  }
  dataInitialized_ = true;
}

void TfrmTablesMain::LoadTablesFromDatabase() {
  if (!repository_) return;
  const std::uint64_t start = Clock::Current().TickMs();
  layouts_.clear();
  repository_->ListLayouts(TStoreContextService::CurrentStoreProfileId(), layouts_);
  AppLog::LogElapsed(QStringLiteral("Tables.LoadTablesFromDatabase: layouts=%1").arg(layouts_.size()), start);
  if (!layouts_.empty()) {
    if (selectedLayoutIndex_ < 0 || selectedLayoutIndex_ >= static_cast<int>(layouts_.size())) selectedLayoutIndex_ = 0;
    SelectLayout(selectedLayoutIndex_);
    return;
  }
  tables_.clear();
  selectedTableIndex_ = -1;
  pageIndex_ = 0;
  RefreshGroupTabs();
  RefreshTableCards();
}

bool TfrmTablesMain::SelectLayout(int index) {
  if (index < 0 || index >= static_cast<int>(layouts_.size())) return false;
  const std::uint64_t start = Clock::Current().TickMs();
  selectedLayoutIndex_ = index;
  selectedTableIndex_ = -1;
  pageIndex_ = 0;
  tables_.clear();
  repository_->ListTables(layouts_[static_cast<std::size_t>(index)].LayoutId, tables_);
  AppLog::LogElapsed(QStringLiteral("Tables.SelectLayout: tables=%1 move=False").arg(tables_.size()), start);
  RefreshGroupTabs();
  RefreshTableCards();
  return true;
}

bool TfrmTablesMain::SelectTableById(const QString& tableId) {
  for (std::size_t i = 0; i < tables_.size(); ++i) {
    if (tables_[i].TableId.compare(tableId, Qt::CaseInsensitive) != 0) continue;
    selectedTableIndex_ = static_cast<int>(i);
    pageIndex_ = selectedTableIndex_ / kCardsPerPage;
    RefreshTableCards();
    return true;
  }
  return false;
}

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
    tab->SetNormalTextColor(QColor(0x1F, 0x29, 0x37));
    tab->SetActive(static_cast<int>(i) == selectedLayoutIndex_);
    tab->show();
  }
  LayoutGroupTabs();
  LayoutToolbar();
}

void TfrmTablesMain::LayoutGroupTabs() {
  int x = 24;
  for (TAppCategoryButton* tab : groupButtons_) {
    if (tab->isHidden()) continue;
    tab->AutoFitWidth(72, 20);
    tab->setGeometry(x, 12, tab->width(), 48);
    x += tab->width() + 8;
  }
}

void TfrmTablesMain::LayoutToolbar() {
  if (!dataInitialized_) return;
  const int a = pnlTitleBar_->width() - 80;
  btnNextPage_->setGeometry(a - 44, 18, 44, 36);
  lblPageInfo_->setGeometry(a - 144, 18, 92, 36);
  btnPrevPage_->setGeometry(a - 196, 18, 44, 36);
}

int TfrmTablesMain::PageCount() const {
  return tables_.empty() ? 1 : (static_cast<int>(tables_.size()) + kCardsPerPage - 1) / kCardsPerPage;
}

void TfrmTablesMain::RefreshPageControls() {
  const int pages = PageCount();
  if (pageIndex_ >= pages) pageIndex_ = std::max(0, pages - 1);
  const int count = static_cast<int>(tables_.size());
  const bool paged = count > kCardsPerPage;
  btnPrevPage_->setVisible(paged);
  btnNextPage_->setVisible(paged);
  lblPageInfo_->setVisible(paged);
  if (paged) {
    btnPrevPage_->setEnabled(pageIndex_ > 0);
    btnNextPage_->setEnabled(pageIndex_ < pages - 1);
    const int first = pageIndex_ * kCardsPerPage + 1;
    const int last = std::min(count, first + kCardsPerPage - 1);
    lblPageInfo_->setText(QStringLiteral("%1-%2 / %3").arg(first).arg(last).arg(count));
  }
  LayoutToolbar();
}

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
    card->SetTag(t);
    card->SetTableId(table.TableId);
    card->SetTableData(table.Name, table.SessionStatus, table.OrderStartedAt, table.ItemSummary, table.GuestCount,
                       CardAmount(table.TotalAmount), table.HasActiveOrder, table.HasPrePayment,
                       table.HasSplitPayment, t == selectedTableIndex_);
    card->show();
    ++visible;
  }
  LayoutCards();
  AppLog::LogElapsed(
      QStringLiteral("Tables.RefreshTableCards: visible=%1 tables=%2").arg(visible).arg(tables_.size()), start);
}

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

void TfrmTablesMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  pnlTitleBar_->setGeometry(0, 0, width(), 72);
  pnlContent_->setGeometry(0, 72, width(), std::max(0, height() - 72));
  pnlTableBoard_->setGeometry(24, 24, std::max(0, pnlContent_->width() - 48), std::max(0, pnlContent_->height() - 48));
  if (reloading_ || !dataInitialized_) return;
  LayoutToolbar();
  LayoutGroupTabs();
  LayoutCards();
}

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

void TfrmTablesMain::HandleCardClick(QWidget* sender) {
  auto* card = qobject_cast<TAppTableCard*>(sender);
  if (!card) return;
  OpenTable(card->Tag());
}

void TfrmTablesMain::OpenTable(int index) {
  if (index < 0 || index >= static_cast<int>(tables_.size())) return;
  selectedTableIndex_ = index;
  pageIndex_ = index / kCardsPerPage;
  RefreshTableCards();
  const TTableInfo table = tables_[static_cast<std::size_t>(index)];
  Q_EMIT OnOpenTableOrder(this, table);
}
