/*
 * The main window. A header holds the menu button, three buttons for the front screens (sales,
 * tables, orders) and a right-hand info area with the clock and the recovery and update badges.
 * Below it, a workspace hosts the front screens, and a sidebar overlay leads to the back-office
 * screens, which hide both header and workspace. Screens are created through TScreenRegistry on
 * first use and kept in screens_ for the window's life; current_ records what is shown and
 * previous_ where the back button returns. A one-second timer drives the clock, the update
 * services and the sync scheduler. The recovery lists read by RefreshRecoveryBadge feed both the
 * badge and the start-up notice.
 */
#include "ui/main/main_window.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/server_session_service.h"
#include "data/table_layout_types.h"
#include "domain/payment_recovery_service.h"
#include "sync/sales_sync_service.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_nav_button.h"
#include "ui/kit/app_sidebar_item.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/qt_translations.h"
#include "ui/kit/vcl_compat.h"
#include "ui/main/sidebar_menu.h"
#include "ui/popups/payment_recovery_prompt.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

using AppWidgets::MakePanel;

// Indexes into btnNav_ and pnlNav_, used for both the header panels and their buttons.
constexpr int kNavSales = 0, kNavTables = 1, kNavOrders = 2;

void LogElapsed(const QString& text, const QElapsedTimer& timer) {
  AppLog::WriteLog(QStringLiteral("%1 (%2 ms)").arg(text).arg(timer.elapsed()));
}

// Relies on the enum order. Settings (3) and every higher number take the whole window, while
// Sales, Tables and Orders (0–2) sit under the header.
bool IsFullWindow(TScreenIndex index) { return static_cast<int>(index) >= static_cast<int>(TScreenIndex::Settings); }

}  // namespace

// A blank or whitespace-only address opens nothing and returns false, so the caller can report it.
// Otherwise the result is the desktop's answer to the open request.
bool OpenUrlInBrowser(const QString& address) {
  const QString trimmed = AppText::Trim(address);
  if (trimmed.isEmpty()) return false;
  return QDesktopServices::openUrl(QUrl(trimmed));
}

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent) {
  AppLog::WriteLog(QStringLiteral("Main.Create: begin"));
  // Fonts are installed before setFont and the layout below use AppFonts.
  AppFonts::EnsureInstalled();
  AppLog::WriteLog(QStringLiteral("Main.Create: after inherited"));
  // The stored language is loaded before translations are applied and before any caption is set,
  // so the first layout is already in that language.
  LoadAppLangFromDb();
  AppLog::WriteLog(QStringLiteral("Main.Create: after LoadAppLangFromDb lang=") +
                   AppLocale::LanguageCode(AppLocale::CurrentLanguage()));
  AppQtTranslations::Apply();
  setWindowTitle(QStringLiteral("Velto-POS AI"));
  SetPanelColor(this, QColor(0xF8FAFC));
  setFont(AppFonts::UiFont(10));
  // Only a starting size: ApplyWindowSize at the first show either fixes the window at 1024 × 768
  // or maximizes it.
  resize(1024, 768);

  AppLog::WriteLog(QStringLiteral("Main.Create: before InitializeShellLayout"));
  InitializeShellLayout();
  AppLog::WriteLog(QStringLiteral("Main.Create: after InitializeShellLayout"));
  WireEvents();

  // previous_ starts at Sales, so a back button pressed before any front screen was left returns
  // to the sales screen.
  previous_ = TScreenIndex::Sales;
  recoveryNoticeShown_ = false;
  startupNoticePosted_ = false;
  recoveryAttemptIds_.clear();
  recoveryAttempts_.clear();

  AppLog::WriteLog(QStringLiteral("Main.Create: before ShowSalesScreen"));
  ShowSalesScreen();
  AppLog::WriteLog(QStringLiteral("Main.Create: after ShowSalesScreen"));
  // Fills the recovery lists that the queued start-up notice in showEvent reports from.
  RefreshRecoveryBadge();
  AppLog::WriteLog(QStringLiteral("Main.Create: done"));
}

TfrmMain::~TfrmMain() {
  if (tmrClock_) tmrClock_->stop();
  // A screen that is its own widget is deleted with the window's children; only
  // separate adapters are deleted here.
  for (auto& screen : screens_)
    if (screen && dynamic_cast<QWidget*>(screen.get()) == screen->Widget()) (void)screen.release();
}

void TfrmMain::InitializeShellLayout() {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  // pnlRoot_ fills the window. The header sits at its top and the workspace fills the rest. The
  // overlay is not aligned: LayoutSidebarOverlay places it by hand.
  pnlRoot_ = MakePanel(this, QColor(0xF8FAFC));
  AppGeometry::SetAlign(pnlRoot_, AppGeometry::Align::Client);
  pnlHeader_ = MakePanel(pnlRoot_, QColor(0xFFFFFF));
  pnlHeader_->resize(1024, 60);
  AppGeometry::SetAlign(pnlHeader_, AppGeometry::Align::Top);
  pnlHeaderDivider_ = MakePanel(pnlHeader_, QColor(0xE5E7EB));
  pnlHeaderDivider_->resize(1024, 1);
  AppGeometry::SetAlign(pnlHeaderDivider_, AppGeometry::Align::Bottom);

  pnlMenuButton_ = MakePanel(pnlHeader_, QColor(0xFFFFFF));
  pnlMenuButton_->resize(68, 59);
  AppGeometry::SetAlign(pnlMenuButton_, AppGeometry::Align::Left);
  btnMenuButton_ = new TAppTileButton(pnlMenuButton_);
  AppGeometry::SetAlign(btnMenuButton_, AppGeometry::Align::Client);
  // Three header slots, one per front screen. Their widths are set again by LayoutHeader.
  for (int i = 0; i < 3; ++i) {
    pnlNav_[i] = MakePanel(pnlHeader_, QColor(0xFFFFFF));
    pnlNav_[i]->resize(182, 59);
    AppGeometry::SetAlign(pnlNav_[i], AppGeometry::Align::Left);
    btnNav_[i] = new TAppNavButton(pnlNav_[i]);
    AppGeometry::SetAlign(btnNav_[i], AppGeometry::Align::Client);
  }
  pnlRightInfo_ = MakePanel(pnlHeader_, QColor(0xFFFFFF));
  pnlRightInfo_->resize(220, 59);
  AppGeometry::SetAlign(pnlRightInfo_, AppGeometry::Align::Right);

  pnlWorkspace_ = MakePanel(pnlRoot_, QColor(0xF8FAFC));
  AppGeometry::SetAlign(pnlWorkspace_, AppGeometry::Align::Client);
  pnlOverlay_ = MakePanel(pnlRoot_, QColor(0xF8FAFC));
  pnlOverlay_->hide();
  pnlOverlayEdge_ = MakePanel(pnlOverlay_, QColor(0xE5E7EB));
  pnlOverlayEdge_->resize(1, 768);
  AppGeometry::SetAlign(pnlOverlayEdge_, AppGeometry::Align::Right);

  btnMenuButton_->SetCaption(QStringLiteral("☰"));
  QFont symbol(QString::fromLatin1(AppFonts::kSymbolFamily));
  symbol.setPointSize(18);
  symbol.setBold(false);
  btnMenuButton_->setFont(symbol);
  btnMenuButton_->SetTextColor(QColor(0x3B82F6));
  btnMenuButton_->SetBaseColor(QColor(0xFFFFFF));
  btnMenuButton_->SetHoverColor(QColor(0xF3F4F6));
  btnMenuButton_->SetPressedColor(QColor(0xE5E7EB));
  btnMenuButton_->SetBorderColor(QColor(0xFFFFFF));
  btnMenuButton_->SetCornerRadius(18);
  btnMenuButton_->SetCenterText(true);

  // The badges must exist before LayoutHeader, which reads their visibility and the clock tile's
  // font.
  CreateHeaderBadges();
  UpdateClock();
  StyleNavButton(btnNav_[kNavSales], AppLocale::TextSales());
  StyleNavButton(btnNav_[kNavTables], AppLocale::TextTables());
  StyleNavButton(btnNav_[kNavOrders], AppLocale::TextOrders());
  connect(btnNav_[kNavSales], &TAppBaseButton::OnClick, this, [this] { ShowSalesScreen(); });
  connect(btnNav_[kNavTables], &TAppBaseButton::OnClick, this, [this] { HandleTablesNavClick(); });
  connect(btnNav_[kNavOrders], &TAppBaseButton::OnClick, this, [this] { ShowOrdersScreen(); });

  // UpdateScreenAvailability comes after CreateSidebar, so the sidebar entries get their enabled
  // state too; without a sidebar it stops after the nav buttons.
  LayoutHeader();
  LayoutSidebarOverlay();
  CreateSidebar();
  updates_.CreateUpdateGateOverlay();
  UpdateNavButtons();
  UpdateScreenAvailability();
}

void TfrmMain::StyleNavButton(TAppNavButton* button, const QString& caption) {
  button->SetCaption(caption);
  button->SetNormalColor(QColor(0xFFFFFF));
  button->SetActiveColor(QColor(0xFFFFFF));
  button->SetHoverFillColor(QColor(0xF3F4F6));
  button->SetUnderlineColor(QColor(0x3B82F6));
  button->setFont(AppFonts::UiFont(12));
}

void TfrmMain::CreateHeaderBadges() {
  // A tile is created only once and later calls reuse it, so the styling after each call can
  // safely run again on the same tile.
  auto make = [this](TAppTileButton*& tile, int pointSize) {
    if (tile) return;
    tile = new TAppTileButton(pnlRightInfo_);
    tile->setFont(AppFonts::UiFont(pointSize, true));
    tile->SetCornerRadius(18);
  };
  make(btnClockTile_, 12);
  // The clock tile has one colour in every state, an arrow cursor and no focus, so it looks and
  // acts as a label.
  btnClockTile_->SetBaseColor(QColor(0xF3F4F6));
  btnClockTile_->SetHoverColor(QColor(0xF3F4F6));
  btnClockTile_->SetPressedColor(QColor(0xF3F4F6));
  btnClockTile_->SetBorderColor(QColor(0xF3F4F6));
  btnClockTile_->SetTextColor(QColor(0x1F2937));
  btnClockTile_->setCursor(Qt::ArrowCursor);
  btnClockTile_->setFocusPolicy(Qt::NoFocus);

  make(btnRecoveryBadge_, 9);
  btnRecoveryBadge_->SetBaseColor(QColor(0xE4E7FD));
  btnRecoveryBadge_->SetHoverColor(QColor(0xD1D7F8));
  btnRecoveryBadge_->SetPressedColor(QColor(0xBEC7F3));
  btnRecoveryBadge_->SetBorderColor(QColor(0xE4E7FD));
  btnRecoveryBadge_->SetTextColor(QColor(0x2F3BA3));
  btnRecoveryBadge_->hide();
  connect(btnRecoveryBadge_, &TAppBaseButton::OnClick, this, [this] { HandleRecoveryBadgeClick(); });

  make(btnUpdateBadge_, 9);
  btnUpdateBadge_->setCursor(Qt::PointingHandCursor);
  btnUpdateBadge_->hide();
  connect(btnUpdateBadge_, &TAppBaseButton::OnClick, this, [this] { HandleUpdateBadgeClick(); });
  // From here on, updates_ shows, hides and captions the update badge.
  updates_.SetBadge(btnUpdateBadge_);
}

void TfrmMain::CreateSidebar() {
  if (sidebar_) return;
  sidebar_ = new TfraSidebarMenu(pnlOverlay_);
  // A width of 320 matches the overlay width LayoutSidebarOverlay sets: 320 plus the edge panel.
  sidebar_->resize(320, sidebar_->height());
  AppGeometry::SetAlign(sidebar_, AppGeometry::Align::Left);
  sidebar_->InitializeLayout();
  sidebar_->SetStoreInfo(AppLocale::TextMainMenu(), AppLocale::TextOfflineMode());
  connect(sidebar_, &TfraSidebarMenu::OnCloseClick, this, [this] { ToggleSidebar(); });
  // Wraps a Show method so that each sidebar entry closes the overlay before switching screens.
  // HostFullScreen would otherwise raise the still-visible overlay above the new screen.
  auto toScreen = [this](void (TfrmMain::*show)()) {
    return [this, show] {
      HideSidebar();
      (this->*show)();
    };
  };
  connect(sidebar_, &TfraSidebarMenu::OnHistoryClick, this, toScreen(&TfrmMain::ShowSalesHistory));
  connect(sidebar_, &TfraSidebarMenu::OnMenuClick, this, toScreen(&TfrmMain::ShowMenuManagement));
  connect(sidebar_, &TfraSidebarMenu::OnTableManagementClick, this, toScreen(&TfrmMain::ShowTableManagement));
  connect(sidebar_, &TfraSidebarMenu::OnSettingsClick, this, toScreen(&TfrmMain::ShowSettings));
  connect(sidebar_, &TfraSidebarMenu::OnAiAssistantClick, this, toScreen(&TfrmMain::ShowAiAssistant));
  connect(sidebar_, &TfraSidebarMenu::OnLoginLogoutClick, this, [this] { HandleLoginLogoutClick(); });
  connect(sidebar_, &TfraSidebarMenu::OnWebAdminClick, this, [this] { HandleWebAdminClick(); });
  connect(sidebar_, &TfraSidebarMenu::OnLanguageChanged, this, [this] { ApplyLanguage(); });
  connect(sidebar_, &TfraSidebarMenu::OnForceUpdateClick, this, [this] { HandleForceUpdateClick(); });
  connect(sidebar_, &TfraSidebarMenu::OnResendRefusedClick, this, [this] { HandleResendRefusedClick(); });
  // Fills in the store and login state now that the sidebar exists.
  RefreshServerStatus();
}

void TfrmMain::WireEvents() {
  connect(btnMenuButton_, &TAppBaseButton::OnClick, this, [this] { ToggleSidebar(); });
  tmrClock_ = new QTimer(this);
  tmrClock_->setInterval(1000);
  connect(tmrClock_, &QTimer::timeout, this, [this] { HandleTick(); });
  tmrClock_->start();
  // Runs the first tick at once, rather than a second later, so the clock shows from the start.
  HandleTick();
}

void TfrmMain::HandleTick() {
  UpdateClock();
  // While the gate holds the program nothing else moves: no polling, no countdowns.
  if (updates_.UpdateGateActive()) {
    updates_.StepUpdateGate();
    return;
  }
  // Update polling and sync run only while no gate is active, once per second.
  updates_.PollUpdateServices();
  syncScheduler_.Tick();
}

void TfrmMain::HandleUpdateBadgeClick() { updates_.HandleUpdateBadgeClick(); }

void TfrmMain::HandleForceUpdateClick() {
  HideSidebar();
  updates_.HandleForceUpdateClick();
}

void TfrmMain::UpdateClock() {
  if (btnClockTile_) btnClockTile_->SetCaption(AppLocale::ShortDateTimeText(TAppClock::Now()));
}

int TfrmMain::ClockTextWidth() const {
  // The widest the clock gets in this language: a two-digit month and day, and
  // each weekday's name. So the tile keeps its width from day to day and its
  // text is never cut.
  const QFontMetrics metrics(btnClockTile_->font());
  int widest = 0;
  for (int day = 0; day < 7; ++day)
    widest = std::max(widest, metrics.horizontalAdvance(
                                  AppLocale::ShortDateTimeText(QDateTime(QDate(2026, 12, 21 + day), QTime(20, 0)))));
  return widest + 2 * btnClockTile_->Scale(14);  // the tile's text margins
}

void TfrmMain::LayoutHeader() {
  pnlHeader_->resize(pnlHeader_->width(), 60);
  for (QWidget* panel : {pnlRightInfo_, pnlMenuButton_, pnlNav_[0], pnlNav_[1], pnlNav_[2]})
    panel->resize(panel->width(), 59);
  pnlHeaderDivider_->resize(pnlHeaderDivider_->width(), 1);
  pnlMenuButton_->resize(48, 59);
  TAppAlignSpacing::SetSpacing(pnlMenuButton_, 12, 6, 12, 6);
  for (QWidget* panel : pnlNav_) TAppAlignSpacing::SetSpacing(panel, 0, 12, 32, 12);
  TAppAlignSpacing::SetSpacing(pnlRightInfo_, 0, 0, 24, 0);

  const bool r = btnRecoveryBadge_ && !btnRecoveryBadge_->isHidden();
  const bool u = btnUpdateBadge_ && !btnUpdateBadge_->isHidden();
  // The clock tile is at least 140 wide alone and 110 beside a badge, or wider if its text needs
  // it. With both badges and a 120-pixel clock: width = max(220, 120 + 102 + 158) = 380.
  const int clock = std::max((r || u) ? 110 : 140, ClockTextWidth());
  const int width = std::max(220, clock + (r ? 102 : 0) + (u ? 158 : 0));
  pnlRightInfo_->resize(width, pnlRightInfo_->height());
  // On a 1024-pixel window the clock and both badges need more than the
  // navigation buttons leave: the buttons give way rather than lie under them.
  const int navRoom = (pnlHeader_->width() - (48 + 12 + 12) - (width + 24)) / 3 - 32;
  for (QWidget* panel : pnlNav_) panel->resize(std::clamp(navRoom, 96, 182), panel->height());
  // Placed from the info panel's right edge leftwards: the recovery badge first, then the update
  // badge, then the clock, 8 pixels apart. With width 380 and both badges: recovery at 286, update
  // at 128, clock at 0.
  int x = width;
  if (r) {
    x -= 94;
    AppGeometry::SetBounds(btnRecoveryBadge_, x, 12, 94, 36);
    x -= 8;
  }
  if (u) {
    x -= 150;
    AppGeometry::SetBounds(btnUpdateBadge_, x, 12, 150, 36);
    x -= 8;
  }
  AppGeometry::SetBounds(btnClockTile_, x - clock, 12, clock, 36);
  AppGeometry::Realign(pnlHeader_);
}

bool TfrmMain::ShouldMaximize(const QSize& screen, const QSize& available, const QSize& frame) {
  // Screens of 1024 × 768 or smaller in both sizes always maximize.
  if (screen.width() <= 1024 && screen.height() <= 768) return true;
  // Also maximizes when either size alone is too small, e.g. 1280 × 720.
  if (screen.width() < 1024 || screen.height() < 768) return true;
  // A 1024 × 768 client area with its frame must fit beside the desktop's panels,
  // or its bottom would be hidden (1366 × 768, 1280 × 800 screens).
  return available.width() < 1024 + frame.width() || available.height() < 768 + frame.height();
}

void TfrmMain::ApplyWindowSize() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize frame = frameGeometry().size() - geometry().size();
  if (ShouldMaximize(screen->geometry().size(), screen->availableGeometry().size(), frame)) {
    // Clears the limits a previous setFixedSize left, which would otherwise keep the window from
    // maximizing.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setWindowState(Qt::WindowMaximized);
  } else {
    setWindowState(Qt::WindowNoState);
    setFixedSize(1024, 768);
    const QRect area = screen->availableGeometry();
    // Centres the frame, not just the client area, in the available area.
    move(area.left() + (area.width() - 1024 - frame.width()) / 2, area.top() + (area.height() - 768 - frame.height()) / 2);
  }
}

void TfrmMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Restoring from the task bar is a spontaneous show: nothing to place again.
  if (event->spontaneous()) return;
  ApplyWindowSize();
  // Runs on every placing show, not only the first one.
  syncScheduler_.ScheduleSync(0, 120);
  // gateStarted_ keeps the update gate to the first show of this window.
  if (!gateStarted_ && TMainWindowServices::UpdateGateEnabled()) {
    gateStarted_ = true;
    updates_.StartUpdateGate();
  }
  if (!startupNoticePosted_) {
    startupNoticePosted_ = true;
    // After the window is on screen, not from inside its show handling.
    QMetaObject::invokeMethod(this, [this] { ShowRecoveryNotice(); }, Qt::QueuedConnection);
  }
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Header widths, overlay height and the gate overlay all depend on the window size.
  LayoutHeader();
  LayoutSidebarOverlay();
  updates_.LayoutUpdateGateOverlay();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // Edits shown in Settings would be lost with the window: they are asked about
  // first, and staying with them cancels the close.
  if (current_ == TScreenIndex::Settings) {
    IHostedScreen* settings = Screen(TScreenIndex::Settings);
    // A false from ConfirmLeave means the owner chose to stay with the unsaved edits.
    if (settings && !settings->ConfirmLeave()) {
      event->ignore();
      return;
    }
  }
  // Asked on every close, after any settings question, and only a Yes closes the window.
  const int answer = AppUIUtils::ShowMessageBox(this, AppLocale::TextExitConfirm(), AppLocale::TextExitConfirmTitle(),
                                                MsgFlags::YesNo | MsgFlags::IconQuestion);
  if (answer == MsgResult::Yes)
    event->accept();
  else
    event->ignore();
}

void TfrmMain::LayoutSidebarOverlay() {
  if (!pnlOverlay_) return;
  // The overlay's height follows pnlRoot_, so resizeEvent and ShowSidebar both call this.
  AppGeometry::SetBounds(pnlOverlay_, 0, 0, 320 + pnlOverlayEdge_->width(), pnlRoot_->height());
}

void TfrmMain::ShowSidebar() {
  LayoutSidebarOverlay();
  pnlOverlay_->show();
  // The sidebar is raised after the overlay so it stays above the overlay's edge panel.
  pnlOverlay_->raise();
  if (sidebar_) sidebar_->raise();
  SyncSidebarSelection();
  RefreshRefusedSales();
}

void TfrmMain::HideSidebar() { pnlOverlay_->hide(); }

void TfrmMain::ToggleSidebar() {
  if (!pnlOverlay_->isHidden())
    HideSidebar();
  else
    ShowSidebar();
}

// Only the three front screens have header buttons. The default case returns nullptr for the
// others.
TAppNavButton* TfrmMain::NavButton(TScreenIndex index) const {
  switch (index) {
    case TScreenIndex::Sales: return btnNav_[kNavSales];
    case TScreenIndex::Tables: return btnNav_[kNavTables];
    case TScreenIndex::Orders: return btnNav_[kNavOrders];
    default: return nullptr;
  }
}

// Screens without a registered factory keep their header button or sidebar entry disabled.
void TfrmMain::UpdateScreenAvailability() {
  btnNav_[kNavSales]->setEnabled(TScreenRegistry::Has(TScreenIndex::Sales));
  btnNav_[kNavTables]->setEnabled(TScreenRegistry::Has(TScreenIndex::Tables));
  btnNav_[kNavOrders]->setEnabled(TScreenRegistry::Has(TScreenIndex::Orders));
  if (!sidebar_) return;
  sidebar_->Entry(TfraSidebarMenu::ItemHistory)->setEnabled(TScreenRegistry::Has(TScreenIndex::SalesHistory));
  sidebar_->Entry(TfraSidebarMenu::ItemMenu)->setEnabled(TScreenRegistry::Has(TScreenIndex::MenuManagement));
  sidebar_->Entry(TfraSidebarMenu::ItemTableManagement)
      ->setEnabled(TScreenRegistry::Has(TScreenIndex::TableManagement));
  sidebar_->Entry(TfraSidebarMenu::ItemSettings)->setEnabled(TScreenRegistry::Has(TScreenIndex::Settings));
  sidebar_->Entry(TfraSidebarMenu::ItemAi)->setEnabled(TScreenRegistry::Has(TScreenIndex::AiAssistant));
}

IHostedScreen* TfrmMain::EnsureScreen(TScreenIndex index) {
  // The slot stays empty when no factory exists, so a later call asks the registry again.
  auto& slot = screens_[static_cast<size_t>(index)];
  if (!slot) {
    slot.reset(TScreenRegistry::Create(index, *this));
    if (slot && slot->Widget()) {
      slot->Widget()->hide();
      // Hidden before reparenting. Full-window screens go under pnlRoot_ beside the header, and
      // front screens go into the workspace.
      slot->Widget()->setParent(IsFullWindow(index) ? pnlRoot_ : pnlWorkspace_);
    }
  }
  return slot.get();
}

void TfrmMain::HideAllScreens() {
  pnlHeader_->show();
  pnlWorkspace_->show();
  // Only the back-office screens are hidden here; the front screens in the workspace are switched
  // by HostWorkControl.
  for (int i = static_cast<int>(TScreenIndex::Settings); i < kScreenCount; ++i)
    if (auto* screen = screens_[static_cast<size_t>(i)].get(); screen && screen->Widget()) screen->Widget()->hide();
  AppGeometry::Realign(pnlRoot_);
}

void TfrmMain::HostWorkControl(QWidget* screen) {
  if (!screen) return;
  pnlHeader_->show();
  pnlWorkspace_->show();
  for (int i = static_cast<int>(TScreenIndex::Settings); i < kScreenCount; ++i)
    if (auto* s = screens_[static_cast<size_t>(i)].get(); s && s->Widget()) s->Widget()->hide();
  // Every other child of the workspace, including the other front screens, is hidden, so only the
  // hosted screen shows there.
  for (QObject* child : pnlWorkspace_->children())
    if (auto* w = qobject_cast<QWidget*>(child); w && w != screen) w->hide();
  AppGeometry::SetParent(screen, pnlWorkspace_);
  AppGeometry::SetAlign(screen, AppGeometry::Align::Client);
  screen->show();
  screen->raise();
  pnlWorkspace_->unsetCursor();
  AppGeometry::Realign(pnlRoot_);
}

void TfrmMain::HostFullScreen(QWidget* screen) {
  if (!screen) return;
  pnlHeader_->hide();
  pnlWorkspace_->hide();
  AppGeometry::SetParent(screen, pnlRoot_);
  AppGeometry::SetAlign(screen, AppGeometry::Align::Client);
  screen->show();
  screen->raise();
  // If the overlay is still shown, it stays above the newly shown back-office screen.
  if (!pnlOverlay_->isHidden()) pnlOverlay_->raise();
  AppGeometry::Realign(pnlRoot_);
}

void TfrmMain::UpdateNavButtons() {
  btnNav_[kNavSales]->SetActive(current_ == TScreenIndex::Sales);
  btnNav_[kNavTables]->SetActive(current_ == TScreenIndex::Tables);
  btnNav_[kNavOrders]->SetActive(current_ == TScreenIndex::Orders);
}

void TfrmMain::SyncSidebarSelection() {
  if (!sidebar_) return;
  int item = TfraSidebarMenu::ItemNone;
  switch (current_) {
    case TScreenIndex::SalesHistory: item = TfraSidebarMenu::ItemHistory; break;
    case TScreenIndex::MenuManagement: item = TfraSidebarMenu::ItemMenu; break;
    case TScreenIndex::TableManagement: item = TfraSidebarMenu::ItemTableManagement; break;
    case TScreenIndex::Settings: item = TfraSidebarMenu::ItemSettings; break;
    default: break;  // the front screens and the assistant highlight nothing
  }
  sidebar_->SetActiveItem(item);
}

void TfrmMain::EndNavInteraction() {
  // Clears the hover and pressed look left on the nav buttons by the click, releases any mouse
  // grab, and drops keyboard focus.
  for (TAppNavButton* button : btnNav_) button->ResetInteractionState();
  AppUIUtils::ReleaseMouseCapture();
  if (QWidget* focused = focusWidget()) focused->clearFocus();
}

void TfrmMain::ShowSalesScreen() {
  HideAllScreens();
  // Each visit starts a new counter order.
  OpenSalesScreen(SalesFlowTypes::InitSalesEntryContext(SalesFlowTypes::kEntryNewCounterOrder));
}

void TfrmMain::OpenSalesScreen(const TSalesEntryContext& context) {
  HideAllScreens();
  IHostedScreen* sales = EnsureScreen(TScreenIndex::Sales);
  // OpenEntry runs before the screen is hosted and shown.
  if (sales) sales->OpenEntry(context);
  // current_ becomes Sales even when no sales screen is registered.
  current_ = TScreenIndex::Sales;
  if (sales) HostWorkControl(sales->Widget());
  UpdateNavButtons();
  SyncSidebarSelection();
  EndNavInteraction();
}

void TfrmMain::ShowFrontScreen(TScreenIndex index, const char* logName) {
  const QString name = QString::fromLatin1(logName);
  QElapsedTimer timer;
  timer.start();
  AppLog::WriteLog(name + QStringLiteral(": begin"));
  // Errors while creating, hosting or reloading are only logged. After the catch the nav
  // interaction still ends, but the button and sidebar highlight stay as they were.
  try {
    HideAllScreens();
    IHostedScreen* screen = Screen(index);
    if (!screen) {
      AppLog::WriteLog(name + QStringLiteral(": creating frame"));
      screen = EnsureScreen(index);
      LogElapsed(name + QStringLiteral(": frame created"), timer);
    }
    if (screen) {
      HostWorkControl(screen->Widget());
      LogElapsed(name + QStringLiteral(": HostWorkControl"), timer);
      screen->ReloadData();
      LogElapsed(name + QStringLiteral(": ReloadData"), timer);
      // current_ changes only when the screen exists and ReloadData returned normally, so a failed
      // switch leaves the earlier screen recorded.
      current_ = index;
    }
    UpdateNavButtons();
    SyncSidebarSelection();
    AppLog::WriteLog(name + QStringLiteral(": done"));
  } catch (const std::exception& e) {
    // AppError is named by hand; any other exception is named by its implementation-defined type
    // name.
    const char* type = dynamic_cast<const AppError*>(&e) ? "AppError" : typeid(e).name();
    AppLog::WriteLog(name + QStringLiteral(": ERROR ") + QString::fromLatin1(type) + QStringLiteral(": ") +
                     ExceptionMessage(e));
  }
  EndNavInteraction();
  if (index == TScreenIndex::Tables) LogElapsed(name + QStringLiteral(": after EndNavInteraction"), timer);
}

void TfrmMain::HandleTablesNavClick() { ShowFrontScreen(TScreenIndex::Tables, "Main.HandleTablesNavClick"); }

void TfrmMain::ShowOrdersScreen() { ShowFrontScreen(TScreenIndex::Orders, "Main.ShowOrdersScreen"); }

// Returns from the sales screen to the tables screen and reloads it, so the closed table's state
// shows.
void TfrmMain::HandleTableOrderClosed() {
  IHostedScreen* tables = EnsureScreen(TScreenIndex::Tables);
  current_ = TScreenIndex::Tables;
  if (tables) {
    HostWorkControl(tables->Widget());
    tables->ReloadData();
  }
  UpdateNavButtons();
  SyncSidebarSelection();
  EndNavInteraction();
}

void TfrmMain::HandleTableOpenOrder(const TTableInfo& table) { OpenSalesScreen(SalesFlowTypes::MakeTableEntryContext(table)); }

void TfrmMain::HandleOrdersOpenOrder(const QString& uniqueId, const QString& displayId) {
  OpenSalesScreen(SalesFlowTypes::MakeOrderReviewContext(uniqueId, displayId, false));
}

void TfrmMain::ShowBackOffice(TScreenIndex index) {
  // previous_ records only a change of screen. Tables → Settings → Settings keeps Tables, while
  // Tables → Settings → History sets Settings, so back then leads to the sales screen.
  if (current_ != index) previous_ = current_;
  IHostedScreen* screen = EnsureScreen(index);
  current_ = index;
  if (screen) {
    HostFullScreen(screen->Widget());
    switch (index) {
      case TScreenIndex::Settings:
      case TScreenIndex::SalesHistory:
      case TScreenIndex::MenuManagement:
      case TScreenIndex::TableManagement: screen->ReloadData(); break;
      case TScreenIndex::AiAssistant: screen->ActivateAssistant(); break;
      default: break;
    }
  }
  UpdateNavButtons();
  SyncSidebarSelection();
}

void TfrmMain::ShowSettings() { ShowBackOffice(TScreenIndex::Settings); }
void TfrmMain::ShowSalesHistory() { ShowBackOffice(TScreenIndex::SalesHistory); }
void TfrmMain::ShowMenuManagement() { ShowBackOffice(TScreenIndex::MenuManagement); }
void TfrmMain::ShowTableManagement() { ShowBackOffice(TScreenIndex::TableManagement); }
void TfrmMain::ShowAiAssistant() { ShowBackOffice(TScreenIndex::AiAssistant); }

void TfrmMain::ReturnFromBackOffice() {
  // A refund there may have left a void in doubt, or settled one.
  RefreshRecoveryBadge();
  // Only Tables and Orders are returned to as themselves. Any other previous_ leads to the sales
  // screen with a new counter order.
  switch (previous_) {
    case TScreenIndex::Tables: HandleTablesNavClick(); break;
    case TScreenIndex::Orders: ShowOrdersScreen(); break;
    default: ShowSalesScreen(); break;
  }
}

void TfrmMain::HandleSettingsBack() { ReturnFromBackOffice(); }

void TfrmMain::HandleSettingsChanged() {
  RefreshServerStatus();
  if (IHostedScreen* settings = Screen(TScreenIndex::Settings)) settings->RefreshIntegrationSection();
}

void TfrmMain::RefreshServerStatus() {
  if (!sidebar_) return;
  const bool proxy = TServerSessionService::IsAiServerProxyMode();
  if (TServerSessionService::IsLoggedIn()) {
    const QString mode = LocalText(QStringLiteral("서버 연결됨"), QStringLiteral("Server connected"));
    const QString ai = proxy ? LocalText(QStringLiteral("AI: 서버 프록시"), QStringLiteral("AI: server proxy"))
                             : LocalText(QStringLiteral("AI: 직접 Upstage"), QStringLiteral("AI: direct Upstage"));
    const QString storeName = TServerSessionService::GetStoreName();
    sidebar_->SetStoreInfo(storeName.isEmpty() ? AppLocale::TextMainMenu() : storeName, mode);
    const QString loginId = TServerSessionService::GetLoginId();
    sidebar_->SetLoginState(true, loginId.isEmpty() ? TServerSessionService::GetStoreId() : loginId, ai);
  } else {
    const QString ai = proxy ? LocalText(QStringLiteral("AI: 서버 프록시 (로그인 필요)"),
                                         QStringLiteral("AI: server proxy (login required)"))
                             : LocalText(QStringLiteral("AI: 직접 Upstage"), QStringLiteral("AI: direct Upstage"));
    sidebar_->SetStoreInfo(AppLocale::TextMainMenu(), AppLocale::TextOfflineMode());
    sidebar_->SetLoginState(false, AppLocale::TextGuest(), ai);
  }
  // Logging out is always possible; logging in needs the login service.
  sidebar_->LoginLogoutButton()->setEnabled(sidebar_->LoggedIn() ||
                                            static_cast<bool>(TMainWindowServices::GetLoginRunner()));
  RefreshRefusedSales();
}

// The upload marks refused sales in the background: the count is read again
// whenever the sidebar is shown.
void TfrmMain::RefreshRefusedSales() {
  if (!sidebar_) return;
  try {
    sidebar_->SetRefusedSales(TSalesSyncService::CountRefusedOrders());
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("Main.RefreshRefusedSales: ") + ExceptionMessage(e));
  }
}

void TfrmMain::HandleResendRefusedClick() {
  HideSidebar();
  try {
    const int refused = TSalesSyncService::CountRefusedOrders();
    // With nothing to resend, only the sidebar count is refreshed and no dialog opens.
    if (refused == 0) {
      RefreshRefusedSales();
      return;
    }
    const QString question =
        LocalText(QStringLiteral("서버가 거부한 판매 %1건을 다음 업로드 때 다시 보낼까요?"),
                  QStringLiteral("Send the %1 sale(s) the server refused again with the next upload?"))
            .arg(refused);
    if (VclCompat::MessageDlg(question, MsgDlg::Confirmation, MsgDlg::ButtonYes | MsgDlg::ButtonNo) != MsgResult::Yes)
      return;
    const int resent = TSalesSyncService::ResendRefusedOrders();
    // The same sync scheduling as after a successful login.
    syncScheduler_.ScheduleSync(2, 13);
    RefreshRefusedSales();
    VclCompat::ShowMessage(LocalText(QStringLiteral("판매 %1건을 다음 업로드 때 다시 보냅니다."),
                                     QStringLiteral("%1 sale(s) will be sent again with the next upload."))
                               .arg(resent));
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("Main.ResendRefused: ") + ExceptionMessage(e));
    VclCompat::MessageDlg(ExceptionMessage(e), MsgDlg::Error, MsgDlg::ButtonOk);
  }
}

bool TfrmMain::RunServerLogin(QString& errorText) {
  errorText.clear();
  // Already logged in counts as success with an empty errorText. Without a runner the result is
  // false with an empty text, so RunLoginBranch shows nothing.
  if (TServerSessionService::IsLoggedIn()) return true;
  const auto& runner = TMainWindowServices::GetLoginRunner();
  if (!runner) return false;
  return runner(this, errorText);
}

void TfrmMain::RunLoginBranch() {
  QString error;
  if (RunServerLogin(error)) {
    syncScheduler_.ScheduleSync(2, 13);
    RefreshServerStatus();
    if (IHostedScreen* settings = Screen(TScreenIndex::Settings)) settings->RefreshIntegrationSection();
    VclCompat::ShowMessage(LocalText(QStringLiteral("서버 로그인에 성공했습니다."), QStringLiteral("Server login succeeded.")));
  } else if (!error.isEmpty()) {
    VclCompat::ShowMessage(LocalText(QStringLiteral("로그인 실패: "), QStringLiteral("Login failed: ")) + error);
  }
}

void TfrmMain::HandleLoginLogoutClick() {
  HideSidebar();
  if (TServerSessionService::IsLoggedIn()) {
    const int answer = VclCompat::MessageDlg(
        LocalText(QStringLiteral("서버에서 로그아웃하시겠습니까?"), QStringLiteral("Log out from the server?")),
        MsgDlg::Confirmation, MsgDlg::ButtonYes | MsgDlg::ButtonNo);
    if (answer != MsgResult::Yes) return;
    // After the session is cleared, the sidebar and the settings integration section show the
    // logged-out state.
    TServerSessionService::ClearSession();
    RefreshServerStatus();
    if (IHostedScreen* settings = Screen(TScreenIndex::Settings)) settings->RefreshIntegrationSection();
    return;
  }
  RunLoginBranch();
}

// The settings screen's request takes the login path only; it never logs out.
void TfrmMain::HandleSettingsLoginRequest() { RunLoginBranch(); }

void TfrmMain::HandleWebAdminClick() {
  HideSidebar();
  // The back-office page when logged in, the login page otherwise.
  const QString url = TServerSessionService::IsLoggedIn() ? TServerSessionService::GetBackofficeWebUrl()
                                                          : TServerSessionService::GetBackofficeLoginUrl();
  if (!OpenUrlInBrowser(url))
    VclCompat::ShowMessage(LocalText(QStringLiteral("브라우저를 열 수 없습니다."), QStringLiteral("Unable to open the web browser.")));
}

void TfrmMain::ApplyLanguage() {
  AppQtTranslations::Apply();
  btnNav_[kNavSales]->SetCaption(AppLocale::TextSales());
  btnNav_[kNavTables]->SetCaption(AppLocale::TextTables());
  btnNav_[kNavOrders]->SetCaption(AppLocale::TextOrders());
  if (sidebar_) {
    sidebar_->ApplyLanguage();
    // RefreshServerStatus rebuilds the status texts in the new language.
    RefreshServerStatus();
  }
  // Each screen is updated in this fixed order, with Sales last.
  const TScreenIndex order[] = {TScreenIndex::SalesHistory, TScreenIndex::MenuManagement, TScreenIndex::TableManagement,
                                TScreenIndex::Settings,     TScreenIndex::Orders,         TScreenIndex::Tables,
                                TScreenIndex::AiAssistant,  TScreenIndex::Sales};
  for (TScreenIndex index : order)
    if (IHostedScreen* screen = Screen(index)) screen->ApplyLanguage();
  UpdateClock();
  // The update badge's caption is rebuilt in the new language.
  updates_.RefreshUpdateBadge();
}

void TfrmMain::RefreshRecoveryBadge() {
  // The four lists are kept in members for the badge click and the start-up notice.
  recoveryAttemptIds_ = TPaymentRecoveryService::ListUnfinalizedApprovedIds();
  recoveryAttempts_ = TPaymentRecoveryService::ListRecoveryAttempts();
  pendingVoids_ = TPaymentRecoveryService::ListPendingVoids();
  refundsToFinish_ = TPaymentRecoveryService::ListRefundsToFinish();
  const int n = TPaymentRecoveryService::CountOpenItems(recoveryAttempts_, pendingVoids_, refundsToFinish_);
  if (n > 0) {
    btnRecoveryBadge_->SetCaption(AppText::Fill(QStringLiteral("복구 필요 %d"), {QString::number(n)}));
    btnRecoveryBadge_->show();
  } else {
    btnRecoveryBadge_->SetCaption(QString());
    btnRecoveryBadge_->hide();
  }
  // The badge's visibility changes the info panel's width (102 more when shown), so the header is
  // laid out again.
  LayoutHeader();
}

void TfrmMain::HandleRecoveryBadgeClick() {
  // A void in doubt first: until the terminal's list is read, neither its
  // refund nor its approval can be settled.
  if (!pendingVoids_.empty()) {
    PaymentRecoveryPrompt::SettleVoid(this, pendingVoids_.front());
    RefreshRecoveryBadge();
    return;
  }
  // A refund stopped half-way: the terminal gave back card money that the
  // books still show as paid.
  if (!refundsToFinish_.empty()) {
    PaymentRecoveryPrompt::FinishRefund(this, refundsToFinish_.front());
    RefreshRecoveryBadge();
    return;
  }
  // The customer was charged for this attempt: the sale is completed with the
  // approvals already taken, or they are voided.
  const auto attempt = std::find_if(recoveryAttempts_.begin(), recoveryAttempts_.end(), [this](const auto& a) {
    return !TPaymentRecoveryService::HasVoidInDoubt(a, pendingVoids_);
  });
  // Reached when no attempt qualifies, for example when the list is empty.
  if (attempt == recoveryAttempts_.end()) {
    VclCompat::MessageDlg(QStringLiteral("현재 복구가 필요한 결제 시도는 없습니다."), MsgDlg::Information,
                          MsgDlg::ButtonOk);
    return;
  }
  const TRecoveryAttemptSummary chosen = *attempt;
  if (PaymentRecoveryPrompt::SettleAttempt(this, chosen) == PaymentRecoveryPrompt::TAttemptAnswer::ShowOrder) {
    // On this path the badge is not refreshed here.
    OpenRecoveryOrder(chosen.OrderId);
    return;
  }
  RefreshRecoveryBadge();
}

void TfrmMain::OpenRecoveryOrder(const QString& orderId) {
  // ShowOrdersScreen creates and reloads the orders screen first, so the order is looked up in
  // fresh lists.
  ShowOrdersScreen();
  IHostedScreen* orders = Screen(TScreenIndex::Orders);
  if (orders && !orders->SelectOrderById(orderId))
    VclCompat::MessageDlg(QStringLiteral("복구 대상 주문을 주문 화면에서 찾지 못했습니다.\r\n"
                                         "주문이 아직 진행중이거나 목록 갱신이 더 필요할 수 있습니다."),
                          MsgDlg::Warning, MsgDlg::ButtonOk);
}

void TfrmMain::ShowRecoveryNotice() {
  // Runs once per window, even when showEvent posts it again.
  if (recoveryNoticeShown_) return;
  recoveryNoticeShown_ = true;
  // A void whose answer was lost, or a refund stopped half-way, holds money
  // as surely as an unfinished approval: the owner hears of each at start-up.
  QStringList reports;
  // recoveryAttemptIds_, not recoveryAttempts_, decides whether the attempt report is included.
  if (!recoveryAttemptIds_.isEmpty())
    reports << AppText::Trim(TPaymentRecoveryService::BuildRecoveryReport(recoveryAttempts_));
  reports << PaymentRecoveryPrompt::PendingVoidsReport(pendingVoids_);
  reports << PaymentRecoveryPrompt::RefundsToFinishReport(refundsToFinish_);
  // Reports with nothing to say come back empty and are dropped. With none left, no dialog opens.
  reports.removeAll(QString());
  if (!reports.isEmpty()) VclCompat::MessageDlg(reports.join(QStringLiteral("\r\n\r\n")), MsgDlg::Warning, MsgDlg::ButtonOk);
}
