/*
 * Turns the update-check and download services' results into what the main window shows: prompts,
 * a header badge with five states and a start-up gate overlay that covers the window while a
 * required update is looked for and applied. The badge path and the gate path share the badge
 * state, the pending release and the installer path. RefreshUpdateBadge forces the state back to
 * hidden when no release is pending, then calls the window's callback so the header can lay itself
 * out again. The gate needs CreateUpdateGateOverlay before StartUpdateGate, then repeated
 * StepUpdateGate calls until FinishUpdateGate hides it and asks the scheduler for a background
 * check. Every way out of the gate except a launched installer leaves the window usable.
 */
#include "ui/main/main_window_update.h"

#include "core/app_clock.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "core/app_version.h"
#include "data/server_session_service.h"
#include "sync/app_update_download_service.h"
#include "ui/kit/app_round_panel.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/vcl_compat.h"
#include "ui/main/sync_scheduler.h"

#include <QCoreApplication>
#include <QLabel>

#include <algorithm>

namespace {

// Each check and download carries one of these kinds, and its result comes back with the same
// kind. 1 is the start-up gate, 2 is a background check that only moves the badge, and 3 is the
// sidebar's manual check, which always answers with a message box.
constexpr std::uint8_t kKindGate = 1;
constexpr std::uint8_t kKindBackground = 2;
constexpr std::uint8_t kKindForced = 3;

QString RunningVersion() { return AppUpdateInfo::RunningVersion(); }

std::uint64_t NowMs() { return Clock::Current().TickMs(); }

// The mode is compared without regard to case. Any mode other than "required" is treated as
// optional.
bool IsRequired(const TAppUpdateCheckResult& r) { return AppText::SameText(r.UpdateMode, QStringLiteral("required")); }

// The colour goes through the palette's WindowText role, so the label keeps it on any style that
// honours the palette.
QLabel* MakeLabel(QWidget* parent, int pointSize, bool bold, const QColor& colour, Qt::Alignment align) {
  auto* label = new QLabel(parent);
  label->setFont(AppFonts::UiFont(pointSize, bold));
  label->setAlignment(align);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

// Without autoFillBackground the palette's Window colour is never painted, and the panel would
// stay transparent.
void Fill(QWidget* panel, const QColor& colour) {
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, colour);
  panel->setPalette(palette);
}

}  // namespace

TMainWindowUpdates::TMainWindowUpdates(QWidget* window, TSyncScheduler& scheduler, std::function<void()> badgeChanged)
    : window_(window), scheduler_(scheduler), badgeChanged_(std::move(badgeChanged)) {}

void TMainWindowUpdates::SetBadge(TAppTileButton* badge) { btnUpdateBadge_ = badge; }

// Takes a finished download before a check result, one of each at most per poll. Exceptions are
// logged and swallowed so a failing update step never escapes to the caller.
void TMainWindowUpdates::PollUpdateServices() {
  try {
    PollUpdateDownload();
    TAppUpdateCheckResult result;
    if (TAppUpdateCheckService::TryTakeResult(result)) HandleUpdateCheckResult(result);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("Main: update step failed: ") + QString::fromUtf8(e.what()));
  }
}

// Read back from the labels; empty until CreateUpdateGateOverlay has built them.
QString TMainWindowUpdates::UpdateGateTitle() const { return lblUpdateGateTitle_ ? lblUpdateGateTitle_->text() : QString(); }

QString TMainWindowUpdates::UpdateGateStatus() const { return lblUpdateGateStatus_ ? lblUpdateGateStatus_->text() : QString(); }

// ---- results of the update services -------------------------------------------------

void TMainWindowUpdates::HandleUpdateCheckResult(const TAppUpdateCheckResult& result) {
  // Failed and empty answers are silent except for the manual check, whose user gets a message
  // either way.
  if (!result.Success) {
    if (result.Kind == kKindForced)
      VclCompat::MessageDlg(LocalText(QStringLiteral("업데이트 확인에 실패했습니다."), QStringLiteral("Failed to check for updates.")) +
                                QStringLiteral("\r\n") + result.ErrorMessage,
                            MsgDlg::Error, MsgDlg::ButtonOk);
    return;
  }
  if (result.NoRelease || result.NotModified) {
    if (result.Kind == kKindForced)
      VclCompat::MessageDlg(LocalText(QStringLiteral("서버에 배포 중인 업데이트가 없습니다."),
                                      QStringLiteral("No update release is currently assigned by the server.")),
                            MsgDlg::Information, MsgDlg::ButtonOk);
    return;
  }
  // Background results never prompt; they only move the badge through HandleUpdateAvailable.
  if (result.Kind == kKindBackground) {
    HandleUpdateAvailable(result);
    return;
  }
  // A required release found through the gate kind downloads without asking.
  if (result.Kind == kKindGate && IsRequired(result)) {
    StartUpdateDownload(result);
    return;
  }
  // Every other result asks first. The two %s slots are filled in order: offered version, then
  // running version.
  QString text =
      result.Forced
          ? LocalText(QStringLiteral("서버 지정 POS 릴리스 %s을(를) 수동으로 설치합니다.\r\n현재 버전: %s\r\n\r\n지금 "
                                     "다운로드하시겠습니까? 다운로드 중에도 판매는 계속할 수 있습니다."),
                      QStringLiteral("The server-assigned POS release %s will be installed manually.\r\nCurrent version: "
                                     "%s\r\n\r\nDownload it now? Sales can continue during the download."))
          : LocalText(QStringLiteral("새 POS 버전 %s을(를) 사용할 수 있습니다.\r\n현재 버전: %s\r\n\r\n지금 다운로드하시겠습니까? "
                                     "다운로드 중에도 판매는 계속할 수 있습니다."),
                      QStringLiteral("A new POS version %s is available.\r\nCurrent version: %s\r\n\r\nDownload it now? "
                                     "Sales can continue during the download."));
  text = AppText::Fill(text, {result.Version, RunningVersion()});
  if (result.Forced) {
    // For a server-forced release, an equal version gets a reinstall prefix and an older one gets
    // a rollback prefix, both with the release id. For example, offering 1.2.0 while running 1.3.0
    // compares below zero and is marked as a rollback.
    const int order = AppVersion::CompareVersions(result.Version, RunningVersion());
    if (order <= 0) {
      const QString prefix = order == 0 ? LocalText(QStringLiteral("[같은 버전 강제 재설치]"),
                                                    QStringLiteral("[Force reinstall of the same version]"))
                                        : LocalText(QStringLiteral("[낮은 버전으로 강제 롤백]"),
                                                    QStringLiteral("[Force rollback to an older version]"));
      text = prefix + QStringLiteral("\r\n") +
             AppText::Fill(LocalText(QStringLiteral("릴리스 ID: %s"), QStringLiteral("Release ID: %s")), {result.ReleaseId}) +
             QStringLiteral("\r\n") + text;
    }
  }
  // Added last, so the required tag sits above any forced prefix.
  if (IsRequired(result)) text = QStringLiteral("[필수 업데이트]\r\n") + text;
  if (VclCompat::MessageDlg(text, MsgDlg::Confirmation, MsgDlg::ButtonYes | MsgDlg::ButtonNo) != MsgResult::Yes) return;
  // Manual-check downloads bypass the badge entirely. Their result is routed by kind in
  // PollUpdateDownload, and a refused start only explains why.
  if (result.Kind == kKindForced) {
    if (!TAppUpdateDownloadService::Start(result))
      VclCompat::MessageDlg(LocalText(QStringLiteral("다른 업데이트 다운로드가 진행 중이거나 완료 처리 중입니다."),
                                      QStringLiteral("Another update download is in progress or being completed.")),
                            MsgDlg::Information, MsgDlg::ButtonOk);
    return;
  }
  StartUpdateDownload(result);
}

// Ignored while a download runs (state 2), and when the same release id is already downloaded and
// ready (state 3), so a repeated background check does not discard the installer path. For
// example, state 3 holding release A plus a result for release B resets to state 1 with no
// installer path.
void TMainWindowUpdates::HandleUpdateAvailable(const TAppUpdateCheckResult& result) {
  if (updateBadgeState_ == 2) return;
  if (releasePending_ && updateBadgeState_ == 3 && AppText::SameText(pendingRelease_.ReleaseId, result.ReleaseId)) return;
  pendingRelease_ = result;
  releasePending_ = true;
  updateBadgeState_ = 1;
  installerPath_.clear();
  RefreshUpdateBadge();
}

// The badge shows "Downloading" before the service is asked. If the service refuses to start, the
// badge falls back to "available" so the user can click again.
void TMainWindowUpdates::StartUpdateDownload(const TAppUpdateCheckResult& result) {
  pendingRelease_ = result;
  releasePending_ = true;
  installerPath_.clear();
  updateBadgeState_ = 2;
  RefreshUpdateBadge();
  if (!TAppUpdateDownloadService::Start(result)) {
    updateBadgeState_ = 1;
    RefreshUpdateBadge();
  }
}

// There are four outcomes. A manual-check success asks to install now, and any other success makes
// the badge "ready" with the installer path. A manual-check failure shows an error only, and any
// other failure sets the "failed" badge, whose click retries.
void TMainWindowUpdates::PollUpdateDownload() {
  TAppUpdateDownloadResult result;
  if (!TAppUpdateDownloadService::TryTakeResult(result)) return;
  if (result.Success && result.Kind == kKindForced) {
    ConfirmAndInstallUpdate(result.Version, result.InstallerPath);
  } else if (result.Success) {
    releasePending_ = true;
    installerPath_ = result.InstallerPath;
    updateBadgeState_ = 3;
    RefreshUpdateBadge();
  } else if (result.Kind == kKindForced) {
    VclCompat::MessageDlg(QStringLiteral("업데이트 다운로드 또는 검증에 실패했습니다.\r\n") + result.ErrorMessage, MsgDlg::Error,
                          MsgDlg::ButtonOk);
  } else {
    releasePending_ = true;
    updateBadgeState_ = 4;
    installerPath_.clear();
    RefreshUpdateBadge();
  }
}

// Only Yes launches the installer. A failed launch shows an error and leaves the badge state as it
// was.
void TMainWindowUpdates::ConfirmAndInstallUpdate(const QString& version, const QString& installerPath) {
  const QString text = AppText::Fill(QStringLiteral("버전 %s 설치파일 검증이 완료되었습니다.\r\n지금 POS를 종료하고 업데이트를 "
                                                    "설치하시겠습니까?\r\n진행 중인 판매가 없는지 확인해주세요."),
                                     {version});
  if (VclCompat::MessageDlg(text, MsgDlg::Confirmation, MsgDlg::ButtonYes | MsgDlg::ButtonNo) != MsgResult::Yes) return;
  if (TAppUpdateDownloadService::LaunchInstaller(installerPath))
    InstallAndQuit();
  else
    VclCompat::MessageDlg(QStringLiteral("업데이트 설치기를 실행하지 못했습니다."), MsgDlg::Error, MsgDlg::ButtonOk);
}

// quitRequested_ is set before quitting so the close path can see it. The queued quit runs from
// the event loop after the current handler, such as a message box or gate step, has returned.
void TMainWindowUpdates::InstallAndQuit() {
  AppLog::WriteLog(QStringLiteral("Main: installer started, closing the application"));
  quitRequested_ = true;
  // Past the close confirmation: the installer is already running.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

// ---- the badge and the sidebar's manual check -----------------------------------------

void TMainWindowUpdates::RefreshUpdateBadge() {
  // Invariant: without a pending release the state is 0. It is enforced even when no badge widget
  // is attached, so the stored state stays consistent.
  if (!releasePending_) updateBadgeState_ = 0;
  if (!btnUpdateBadge_) return;
  struct Look {
    const char* English;
    const char* Korean;
    unsigned Base, Hover, Pressed, Border, Text;
  };
  // Rows are indexed by badge state: 0 hidden, 1 available, 2 downloading, 3 ready to install, 4
  // failed. Row 0 is never shown.
  static const Look kLooks[] = {
      {"", "", 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
      {"Update available", "업데이트 있음", 0xEFF6FF, 0xDCEEFC, 0xC1E2F9, 0x3B82F6, 0x3B82F6},
      {"Downloading", "다운로드 중", 0xFAFAFA, 0xFAFAFA, 0xFAFAFA, 0xE5E7EB, 0x6B7280},
      {"Ready to install", "설치 준비 완료", 0xEBF4E8, 0xD9EAD7, 0xC7DEC3, 0x2F6B55, 0x2F6B55},
      {"Update failed · Retry", "업데이트 실패 · 재시도", 0xECEDFD, 0xECEDFD, 0xECEDFD, 0xEF4444, 0xEF4444},
  };
  // The clamp keeps the lookup inside the table; a state of 7 would use row 4.
  const Look& look = kLooks[std::clamp(updateBadgeState_, 0, 4)];
  btnUpdateBadge_->setVisible(updateBadgeState_ != 0);
  // Disabled while downloading, so a click cannot start a second download of the same release.
  btnUpdateBadge_->setEnabled(updateBadgeState_ != 2);
  btnUpdateBadge_->setCursor(updateBadgeState_ == 2 ? Qt::ArrowCursor : Qt::PointingHandCursor);
  btnUpdateBadge_->SetCaption(LocalText(QString::fromUtf8(look.Korean), QString::fromUtf8(look.English)));
  btnUpdateBadge_->SetBaseColor(QColor(look.Base));
  btnUpdateBadge_->SetHoverColor(QColor(look.Hover));
  btnUpdateBadge_->SetPressedColor(QColor(look.Pressed));
  btnUpdateBadge_->SetBorderColor(QColor(look.Border));
  btnUpdateBadge_->SetTextColor(QColor(look.Text));
  // The caption width changes with the state, so the owner is told it should lay out its header
  // again.
  if (badgeChanged_) badgeChanged_();
}

// States 1 and 4 offer to download the pending release (4 is the retry after a failure). State 3
// offers to install, and states 0 and 2 ignore the click.
void TMainWindowUpdates::HandleUpdateBadgeClick() {
  if (updateBadgeState_ == 1 || updateBadgeState_ == 4) {
    const QString text = AppText::Fill(
        LocalText(QStringLiteral("버전 %s 업데이트를 다운로드하시겠습니까?\r\n다운로드 중에도 판매는 계속할 수 있습니다."),
                  QStringLiteral("Download update version %s?\r\nSales can continue during the download.")),
        {pendingRelease_.Version});
    if (VclCompat::MessageDlg(text, MsgDlg::Confirmation, MsgDlg::ButtonYes | MsgDlg::ButtonNo) == MsgResult::Yes)
      StartUpdateDownload(pendingRelease_);
  } else if (updateBadgeState_ == 3) {
    ConfirmAndInstallUpdate(pendingRelease_.Version, installerPath_);
  }
}

// A refused start is reported as a check already running. The result later arrives with the
// manual-check kind through PollUpdateServices.
void TMainWindowUpdates::HandleForceUpdateClick() {
  if (!TAppUpdateCheckService::Start(TServerSessionService::GetServerBaseUrl(), TServerSessionService::GetStoreId(),
                                     kKindForced, true))
    VclCompat::MessageDlg(LocalText(QStringLiteral("이미 업데이트를 확인하고 있습니다."),
                                    QStringLiteral("An update check is already running.")),
                          MsgDlg::Information, MsgDlg::ButtonOk);
}

// ---- the start-up gate -----------------------------------------------------------------

void TMainWindowUpdates::CreateUpdateGateOverlay() {
  // Built once; later calls do nothing. The overlay is a child of the window and stays hidden
  // until StartUpdateGate shows it.
  if (pnlUpdateGate_) return;
  pnlUpdateGate_ = new QWidget(window_);
  Fill(pnlUpdateGate_, QColor(0xF8FAFC));
  pnlUpdateGate_->hide();
  pnlUpdateGateCard_ = new TAppRoundPanel(pnlUpdateGate_);
  pnlUpdateGateCard_->SetColor(QColor(0xFFFFFF));
  pnlUpdateGateCard_->SetBorderColor(QColor(0xE5E7EB));
  pnlUpdateGateCard_->SetBorderWidth(1);
  pnlUpdateGateCard_->SetCornerRadius(20);
  pnlUpdateGateCard_->SetShadow(false);
  lblUpdateGateProduct_ = MakeLabel(pnlUpdateGateCard_, 10, true, QColor(0x3B82F6), Qt::AlignHCenter | Qt::AlignTop);
  lblUpdateGateProduct_->setText(QStringLiteral("Velto-POS AI"));
  lblUpdateGateTitle_ = MakeLabel(pnlUpdateGateCard_, 18, true, QColor(0x1F2937), Qt::AlignCenter);
  lblUpdateGateStatus_ = MakeLabel(pnlUpdateGateCard_, 12, true, QColor(0x1F2937), Qt::AlignCenter);
  lblUpdateGateStatus_->setWordWrap(true);
  pnlUpdateGateTrack_ = new QWidget(pnlUpdateGateCard_);
  Fill(pnlUpdateGateTrack_, QColor(0xE5E7EB));
  pnlUpdateGateFill_ = new QWidget(pnlUpdateGateTrack_);
  Fill(pnlUpdateGateFill_, QColor(0x3B82F6));
  lblUpdateGateDetail_ = MakeLabel(pnlUpdateGateCard_, 9, false, QColor(0x6B7280), Qt::AlignHCenter | Qt::AlignTop);
  lblUpdateGateDetail_->setWordWrap(true);
  LayoutUpdateGateOverlay();
}

// The card is 250 pixels high and centred. Its width is the window width minus 48, clamped to
// 320..460. A 1024-wide window gives 460. A 300-wide window gives 320, wider than the window, so x
// clamps to 0. Children sit 36 pixels in from each side, so inner is the card width minus 72.
void TMainWindowUpdates::LayoutUpdateGateOverlay() {
  if (!pnlUpdateGate_ || !pnlUpdateGateCard_) return;
  pnlUpdateGate_->setGeometry(window_->rect());
  const int w = pnlUpdateGate_->width();
  const int h = pnlUpdateGate_->height();
  const int card = std::clamp(w - 48, 320, 460);
  pnlUpdateGateCard_->setGeometry(std::max(0, (w - card) / 2), std::max(0, (h - 250) / 2), card, 250);
  const int inner = std::max(1, card - 72);
  lblUpdateGateProduct_->setGeometry(36, 24, inner, 20);
  lblUpdateGateTitle_->setGeometry(36, 50, inner, 38);
  // The title is refitted after each resize because its width has just changed.
  AppUIUtils::FitLabelFont(lblUpdateGateTitle_, 18, 12);
  lblUpdateGateStatus_->setGeometry(36, 94, inner, 54);
  pnlUpdateGateTrack_->setGeometry(36, 164, inner, 8);
  lblUpdateGateDetail_->setGeometry(36, 190, inner, 42);
  // Re-applied because the bar's fill width depends on the track width that was just set.
  SetUpdateGateProgress(gateProgress_);
}

// The title font is refitted between sizes 18 and 12 because the title text changes with the
// gate's stage and language.
void TMainWindowUpdates::SetUpdateGateTexts(const QString& title, const QString& status, const QString& detail) {
  if (lblUpdateGateTitle_) {
    lblUpdateGateTitle_->setText(title);
    AppUIUtils::FitLabelFont(lblUpdateGateTitle_, 18, 12);
  }
  if (lblUpdateGateStatus_) lblUpdateGateStatus_->setText(status);
  if (lblUpdateGateDetail_) lblUpdateGateDetail_->setText(detail);
}

void TMainWindowUpdates::SetUpdateGateStatus(const QString& status) {
  if (lblUpdateGateStatus_) lblUpdateGateStatus_->setText(status);
}

// The value is stored even before the widgets exist, so a later layout can redraw it.
void TMainWindowUpdates::SetUpdateGateProgress(int value) {
  gateProgress_ = value;
  if (!pnlUpdateGateTrack_ || !pnlUpdateGateFill_) return;
  const int track = pnlUpdateGateTrack_->width();
  if (track <= 0) return;
  const int height = pnlUpdateGateTrack_->height();
  // A negative value means the wait has no known length. Each call advances the segment one of
  // five positions: x = (step % 5) × (track − segment) / 4. A 388-wide track gives a 97-wide
  // segment at x = 0, 72, 145, 218, 291.
  if (value < 0) {
    // A walking segment while the length of the wait is unknown.
    const int segment = std::max(track / 4, 48);
    ++gateMarqueeStep_;
    pnlUpdateGateFill_->setGeometry(((gateMarqueeStep_ % 5) * std::max(track - segment, 1)) / 4, 0, segment, height);
    pnlUpdateGateFill_->show();
    return;
  }
  // Values above 100 draw a full bar. For example, 50 on a 388-wide track fills 194 pixels, and 0
  // hides the fill.
  const int width = track * std::min(value, 100) / 100;
  pnlUpdateGateFill_->setGeometry(0, 0, width, height);
  pnlUpdateGateFill_->setVisible(width > 0);
}

// Does nothing until the overlay exists. The 10-second deadline for the check's answer counts from
// here. A check the service refuses to start is retried 500 ms later by StepUpdateGate.
void TMainWindowUpdates::StartUpdateGate() {
  if (!pnlUpdateGate_) return;
  gateActive_ = true;
  gateCheckStarted_ = gateDownloading_ = gateRetried_ = false;
  gateDeadline_ = NowMs() + 10000;
  gateNextAttemptAt_ = NowMs();
  SetUpdateGateTexts(LocalText(QStringLiteral("POS를 준비하고 있습니다"), QStringLiteral("Preparing your POS")),
                     LocalText(QStringLiteral("업데이트 확인 중..."), QStringLiteral("Checking for updates...")),
                     LocalText(QStringLiteral("필수 업데이트가 있는지 확인하고 있습니다."),
                               QStringLiteral("Checking whether a required update is available.")));
  gateMarqueeStep_ = 0;
  gateProgress_ = -1;
  LayoutUpdateGateOverlay();
  pnlUpdateGate_->show();
  pnlUpdateGate_->raise();
  AppLog::WriteLog(QStringLiteral("UpdateGate: started"));
  if (TAppUpdateCheckService::Start(TServerSessionService::GetServerBaseUrl(), TServerSessionService::GetStoreId(),
                                    kKindGate, false))
    gateCheckStarted_ = true;
  else
    gateNextAttemptAt_ = NowMs() + 500;
}

// Works in two phases. While gateDownloading_ is set it tracks the download; otherwise it starts
// or waits for the gate's check.
void TMainWindowUpdates::StepUpdateGate() {
  try {
    if (gateDownloading_) {
      const int percent = TAppUpdateDownloadService::GetProgressPercent();
      // A negative percent from the service means progress is unknown, so the bar switches to the
      // walking segment.
      if (percent >= 0) {
        SetUpdateGateStatus(AppText::Fill(
            LocalText(QStringLiteral("버전 %s 다운로드 중... %d%%"), QStringLiteral("Downloading version %s... %d%%")),
            {pendingRelease_.Version, QString::number(percent)}));
        SetUpdateGateProgress(percent);
      } else {
        SetUpdateGateStatus(AppText::Fill(LocalText(QStringLiteral("버전 %s 다운로드 중..."), QStringLiteral("Downloading version %s...")),
                                          {pendingRelease_.Version}));
        SetUpdateGateProgress(-1);
      }
      TAppUpdateDownloadResult result;
      if (!TAppUpdateDownloadService::TryTakeResult(result)) return;
      // The installer starts straight away. If it cannot be launched, the gate closes and leaves a
      // "failed" badge to retry from.
      if (result.Success) {
        installerPath_ = result.InstallerPath;
        updateBadgeState_ = 3;
        SetUpdateGateTexts(LocalText(QStringLiteral("업데이트를 설치합니다"), QStringLiteral("Installing the update")),
                           LocalText(QStringLiteral("설치 프로그램을 시작하는 중..."), QStringLiteral("Starting the installer...")),
                           LocalText(QStringLiteral("POS가 잠시 후 자동으로 종료됩니다."),
                                     QStringLiteral("The POS will close automatically in a moment.")));
        SetUpdateGateProgress(100);
        if (TAppUpdateDownloadService::LaunchInstaller(installerPath_)) {
          InstallAndQuit();
        } else {
          AppLog::WriteLog(QStringLiteral("UpdateGate: installer launch failed, falling back to badge"));
          updateBadgeState_ = 4;
          RefreshUpdateBadge();
          FinishUpdateGate();
        }
      } else if (!gateRetried_) {
        AppLog::WriteLog(QStringLiteral("UpdateGate: download failed, retrying once — ") + result.ErrorMessage);
        gateRetried_ = true;
        SetUpdateGateTexts(
            LocalText(QStringLiteral("필수 업데이트를 적용하고 있습니다"), QStringLiteral("Applying a required update")),
            LocalText(QStringLiteral("다운로드를 다시 시도하고 있습니다..."), QStringLiteral("Retrying the download...")),
            LocalText(QStringLiteral("네트워크 연결을 확인하고 한 번 더 시도합니다."),
                      QStringLiteral("Checking the network connection and trying once more.")));
        SetUpdateGateProgress(-1);
        StartUpdateDownload(pendingRelease_);
      } else {
        AppLog::WriteLog(QStringLiteral("UpdateGate: download failed after retry, falling back to badge — ") +
                         result.ErrorMessage);
        releasePending_ = true;
        updateBadgeState_ = 4;
        RefreshUpdateBadge();
        FinishUpdateGate();
      }
      return;
    }

    // The check's start is retried every 500 ms until the service accepts it.
    SetUpdateGateProgress(-1);
    if (!gateCheckStarted_) {
      if (NowMs() >= gateNextAttemptAt_) {
        if (TAppUpdateCheckService::Start(TServerSessionService::GetServerBaseUrl(),
                                          TServerSessionService::GetStoreId(), kKindGate, false))
          gateCheckStarted_ = true;
        else
          gateNextAttemptAt_ = NowMs() + 500;
      }
      return;
    }
    TAppUpdateCheckResult result;
    bool ready = false;
    // A false return means no answer yet. Once the deadline set in StartUpdateGate passes, the
    // gate gives up and lets the window be used.
    if (!TAppUpdateCheckService::PollResult(result, ready)) {
      if (NowMs() >= gateDeadline_) {
        AppLog::WriteLog(QStringLiteral("UpdateGate: check timed out, fail-open into sales screen"));
        FinishUpdateGate();
      }
      return;
    }
    // A poll that finishes without a result ends the gate with nothing to act on.
    if (!ready) {
      AppLog::WriteLog(QStringLiteral("UpdateGate: check finished with nothing to report, entering sales screen"));
      FinishUpdateGate();
      return;
    }
    // Only a required release that is strictly newer blocks start-up. A required 2.0.0 while
    // running 2.0.0 falls through and enters the window.
    if (result.Success && !result.NoRelease && !result.NotModified && IsRequired(result) &&
        AppVersion::CompareVersions(result.Version, RunningVersion()) > 0) {
      AppLog::WriteLog(QStringLiteral("UpdateGate: required update found version=") + result.Version);
      gateDownloading_ = true;
      SetUpdateGateTexts(
          LocalText(QStringLiteral("필수 업데이트를 적용하고 있습니다"), QStringLiteral("Applying a required update")),
          AppText::Fill(LocalText(QStringLiteral("버전 %s 다운로드 중..."), QStringLiteral("Downloading version %s...")),
                        {result.Version}),
          LocalText(QStringLiteral("완료되면 설치 프로그램이 자동으로 시작됩니다."),
                    QStringLiteral("The installer will start automatically when the download finishes.")));
      SetUpdateGateProgress(0);
      StartUpdateDownload(result);
      return;
    }
    // The gate is hidden before the result is handled, because HandleUpdateCheckResult may open a
    // message box or set the badge.
    AppLog::WriteLog(QStringLiteral("UpdateGate: no required update, entering sales screen"));
    FinishUpdateGate();
    HandleUpdateCheckResult(result);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("UpdateGate: step failed, entering sales screen: ") + QString::fromUtf8(e.what()));
    FinishUpdateGate();
  }
}

// Clearing gateActive_ and asking the scheduler for a background check hands later checks over to
// the badge path.
void TMainWindowUpdates::FinishUpdateGate() {
  gateActive_ = false;
  if (pnlUpdateGate_) pnlUpdateGate_->hide();
  scheduler_.ScheduleBackgroundUpdateCheck();
}
