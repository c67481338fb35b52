#pragma once

#include "domain/payment_attempt_repository.h"
#include "domain/refund_transaction_repository.h"
#include "domain/sales_flow_types.h"
#include "sync/app_update_check_service.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window_update.h"
#include "ui/main/sync_scheduler.h"

#include <QSize>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QTimer;
class TAppNavButton;
class TAppTileButton;
class TfraSidebarMenu;
struct TTableInfo;

// The single top-level window: a 60-pixel header (menu button, the Sales, Tables
// and Orders tabs, clock and badges) above a workspace that hosts the front
// screens; the back-office screens take the whole window. A slide-out sidebar
// leads to them, to the server login, the back-office web page and the language.
// Screens are created on first use and kept for the life of the window.
class TfrmMain : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Front screens.
  void ShowSalesScreen();
  void OpenSalesScreen(const TSalesEntryContext& context);
  void HandleTablesNavClick();
  void ShowOrdersScreen();
  // Back-office screens.
  void ShowSettings();
  void ShowSalesHistory();
  void ShowMenuManagement();
  void ShowTableManagement();
  void ShowAiAssistant();
  // What the hosted screens call back.
  void ReturnFromBackOffice();
  void HandleSettingsBack();
  void HandleSettingsChanged();
  void HandleSettingsLoginRequest();
  void HandleTableOpenOrder(const TTableInfo& table);
  void HandleOrdersOpenOrder(const QString& uniqueId, const QString& displayId);
  void HandleTableOrderClosed();

  void RefreshRecoveryBadge();
  void ApplyLanguage();
  void RefreshServerStatus();
  void ToggleSidebar();
  void ShowSidebar();
  void HideSidebar();

  // Window placement for a screen of `screen` pixels whose free area (without
  // panels) is `available`, with `frame` the size the window's frame adds.
  static bool ShouldMaximize(const QSize& screen, const QSize& available, const QSize& frame);

  // What the window shows (for the screens and tests).
  TScreenIndex CurrentScreen() const { return current_; }
  TScreenIndex PreviousScreen() const { return previous_; }
  IHostedScreen* Screen(TScreenIndex index) const { return screens_[static_cast<size_t>(index)].get(); }
  TfraSidebarMenu* Sidebar() const { return sidebar_; }
  QWidget* Overlay() const { return pnlOverlay_; }
  QWidget* Header() const { return pnlHeader_; }
  QWidget* Workspace() const { return pnlWorkspace_; }
  QWidget* RightInfo() const { return pnlRightInfo_; }
  TAppNavButton* NavButton(TScreenIndex index) const;
  TAppTileButton* MenuButton() const { return btnMenuButton_; }
  TAppTileButton* ClockTile() const { return btnClockTile_; }
  TAppTileButton* RecoveryBadge() const { return btnRecoveryBadge_; }
  TAppTileButton* UpdateBadge() const { return btnUpdateBadge_; }
  void LayoutHeader();
  void HandleRecoveryBadgeClick();

  // The one-second tick (the timer calls it; tests call it to step time).
  void HandleTick();
  TSyncScheduler& Scheduler() { return syncScheduler_; }
  // Program updates: the badge, the manual check and the start-up gate.
  void HandleUpdateBadgeClick();
  void HandleForceUpdateClick();
  int UpdateBadgeState() const { return updates_.UpdateBadgeState(); }
  bool UpdateGateActive() const { return updates_.UpdateGateActive(); }
  QWidget* UpdateGateOverlay() const { return updates_.UpdateGateOverlay(); }
  QString UpdateGateTitle() const { return updates_.UpdateGateTitle(); }
  QString UpdateGateStatus() const { return updates_.UpdateGateStatus(); }
  int UpdateGateProgress() const { return updates_.UpdateGateProgress(); }
  const TAppUpdateCheckResult& PendingRelease() const { return updates_.PendingRelease(); }
  QString InstallerPath() const { return updates_.InstallerPath(); }
  bool QuitRequested() const { return updates_.QuitRequested(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void InitializeShellLayout();
  void CreateHeaderBadges();
  void CreateSidebar();
  void StyleNavButton(TAppNavButton* button, const QString& caption);
  void WireEvents();
  void UpdateClock();
  int ClockTextWidth() const;
  void ApplyWindowSize();
  void ShowRecoveryNotice();
  void OpenRecoveryOrder(const QString& orderId);
  void LayoutSidebarOverlay();
  void HideAllScreens();
  void HostWorkControl(QWidget* screen);
  void HostFullScreen(QWidget* screen);
  void UpdateNavButtons();
  void SyncSidebarSelection();
  void EndNavInteraction();
  void UpdateScreenAvailability();
  IHostedScreen* EnsureScreen(TScreenIndex index);
  void ShowBackOffice(TScreenIndex index);
  void ShowFrontScreen(TScreenIndex index, const char* logName);
  bool RunServerLogin(QString& errorText);
  void RunLoginBranch();
  void HandleLoginLogoutClick();
  void HandleWebAdminClick();
  void HandleResendRefusedClick();
  void RefreshRefusedSales();

  QWidget* pnlRoot_ = nullptr;
  QWidget* pnlHeader_ = nullptr;
  QWidget* pnlMenuButton_ = nullptr;
  TAppTileButton* btnMenuButton_ = nullptr;
  std::array<QWidget*, 3> pnlNav_{};
  std::array<TAppNavButton*, 3> btnNav_{};
  QWidget* pnlRightInfo_ = nullptr;
  QWidget* pnlHeaderDivider_ = nullptr;
  QWidget* pnlWorkspace_ = nullptr;
  QWidget* pnlOverlay_ = nullptr;
  QWidget* pnlOverlayEdge_ = nullptr;
  QTimer* tmrClock_ = nullptr;
  TSyncScheduler syncScheduler_;
  TMainWindowUpdates updates_{this, syncScheduler_, [this] { LayoutHeader(); }};
  TfraSidebarMenu* sidebar_ = nullptr;
  TAppTileButton* btnClockTile_ = nullptr;
  TAppTileButton* btnRecoveryBadge_ = nullptr;
  TAppTileButton* btnUpdateBadge_ = nullptr;

  TScreenIndex current_ = TScreenIndex::Sales;
  TScreenIndex previous_ = TScreenIndex::Sales;
  std::array<std::unique_ptr<IHostedScreen>, kScreenCount> screens_;
  QStringList recoveryAttemptIds_;
  std::vector<TRecoveryAttemptSummary> recoveryAttempts_;
  std::vector<TPendingVoidSummary> pendingVoids_;
  std::vector<TRefundToFinish> refundsToFinish_;
  bool recoveryNoticeShown_ = false;
  bool startupNoticePosted_ = false;

  bool gateStarted_ = false;
};

// Opens an address in the desktop's web browser; false for an empty address or
// when no browser could be started.
bool OpenUrlInBrowser(const QString& address);
