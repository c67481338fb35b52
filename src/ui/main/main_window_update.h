#pragma once

#include "sync/app_update_check_service.h"

#include <QString>

#include <cstdint>
#include <functional>

class QLabel;
class QWidget;
class TAppRoundPanel;
class TAppTileButton;
class TSyncScheduler;

// The main window's share of program updates: the update badge in the header,
// the sidebar's manual check, the results the update services hand over on the
// tick, and the start-up gate that applies a required update before the cashier
// can sell. Of the window it knows the widget its overlay covers, the badge it
// is given, the sync scheduler (a finished gate lets the background check run)
// and a call that lays the header out again when the badge changes.
class TMainWindowUpdates {
 public:
  TMainWindowUpdates(QWidget* window, TSyncScheduler& scheduler, std::function<void()> badgeChanged);
  TMainWindowUpdates(const TMainWindowUpdates&) = delete;
  TMainWindowUpdates& operator=(const TMainWindowUpdates&) = delete;

  void SetBadge(TAppTileButton* badge);

  // The tick's update step outside the gate: a finished download, then a
  // finished check. A failure is logged, never raised.
  void PollUpdateServices();

  void HandleUpdateBadgeClick();
  void HandleForceUpdateClick();
  void RefreshUpdateBadge();

  void CreateUpdateGateOverlay();
  void LayoutUpdateGateOverlay();
  void StartUpdateGate();
  void StepUpdateGate();

  int UpdateBadgeState() const { return updateBadgeState_; }
  bool UpdateGateActive() const { return gateActive_; }
  QWidget* UpdateGateOverlay() const { return pnlUpdateGate_; }
  QString UpdateGateTitle() const;
  QString UpdateGateStatus() const;
  int UpdateGateProgress() const { return gateProgress_; }
  const TAppUpdateCheckResult& PendingRelease() const { return pendingRelease_; }
  QString InstallerPath() const { return installerPath_; }
  bool QuitRequested() const { return quitRequested_; }

 private:
  void HandleUpdateCheckResult(const TAppUpdateCheckResult& result);
  void HandleUpdateAvailable(const TAppUpdateCheckResult& result);
  void StartUpdateDownload(const TAppUpdateCheckResult& result);
  void PollUpdateDownload();
  void ConfirmAndInstallUpdate(const QString& version, const QString& installerPath);
  void InstallAndQuit();
  void FinishUpdateGate();
  void SetUpdateGateTexts(const QString& title, const QString& status, const QString& detail);
  void SetUpdateGateStatus(const QString& status);
  void SetUpdateGateProgress(int value);

  QWidget* window_;
  TSyncScheduler& scheduler_;
  std::function<void()> badgeChanged_;
  TAppTileButton* btnUpdateBadge_ = nullptr;

  bool quitRequested_ = false;
  bool releasePending_ = false;
  TAppUpdateCheckResult pendingRelease_;
  int updateBadgeState_ = 0;
  QString installerPath_;
  bool gateActive_ = false;
  bool gateCheckStarted_ = false;
  bool gateDownloading_ = false;
  bool gateRetried_ = false;
  std::uint64_t gateNextAttemptAt_ = 0;
  std::uint64_t gateDeadline_ = 0;
  int gateProgress_ = -1;
  int gateMarqueeStep_ = 0;
  QWidget* pnlUpdateGate_ = nullptr;
  TAppRoundPanel* pnlUpdateGateCard_ = nullptr;
  QLabel* lblUpdateGateProduct_ = nullptr;
  QLabel* lblUpdateGateTitle_ = nullptr;
  QLabel* lblUpdateGateStatus_ = nullptr;
  QWidget* pnlUpdateGateTrack_ = nullptr;
  QWidget* pnlUpdateGateFill_ = nullptr;
  QLabel* lblUpdateGateDetail_ = nullptr;
};
