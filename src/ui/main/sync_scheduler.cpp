#include "ui/main/sync_scheduler.h"

#include "core/app_log.h"
#include "sync/menu_catalog_sync_service.h"
#include "sync/sales_restore_sync_service.h"
#include "sync/sales_sync_service.h"
#include "sync/sync_service_state.h"

namespace {

constexpr int kRetryBusySec = 7;

int NextRoundSec() { return 540 + SyncCooldown::Random(120); }

}  // namespace

void TSyncScheduler::ScheduleSoon() {
  uploadIn_ = 3;
  restoreIn_ = 5;
}

void TSyncScheduler::Tick() {
  bool uploadStarted = false;
  try {
    TickUpload(uploadStarted);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("SyncScheduler: sales upload start failed: ") + QString::fromUtf8(e.what()));
  }
  try {
    TickRestore(uploadStarted);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("SyncScheduler: sales restore start failed: ") + QString::fromUtf8(e.what()));
  }
}

void TSyncScheduler::TickUpload(bool& startedNow) {
  if (--uploadIn_ > 0) return;
  if (TSalesSyncService::IsRunning()) {
    uploadIn_ = kRetryBusySec;
    return;
  }
  uploadIn_ = NextRoundSec();
  TSalesSyncService::Start(nullptr, 20);
  startedNow = TSalesSyncService::IsRunning();
  // The catalog sync shares the upload's countdown.
  try {
    if (!TMenuCatalogSyncService::IsRunning()) TMenuCatalogSyncService::Start(nullptr);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("SyncScheduler: catalog sync start failed: ") + QString::fromUtf8(e.what()));
  }
  startedNow = startedNow || TMenuCatalogSyncService::IsRunning();
}

void TSyncScheduler::TickRestore(bool uploadStartedNow) {
  if (--restoreIn_ > 0) return;
  if (uploadStartedNow || TSalesSyncService::IsRunning() || TMenuCatalogSyncService::IsRunning() ||
      TSalesRestoreSyncService::IsRunning()) {
    restoreIn_ = kRetryBusySec;
    return;
  }
  if (TSalesRestoreSyncService::NeedsRestore()) {
    TSalesRestoreSyncService::StartNextPage(nullptr);
    restoreIn_ = 4 + SyncCooldown::Random(5);
  } else {
    restoreIn_ = NextRoundSec();
  }
}
