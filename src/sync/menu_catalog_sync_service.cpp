/*
 * Runs at most one catalog sweep at a time. Start checks the shared state (running flag,
 * rate-limit cooldown, login) and reads the stored entity tag. It builds a push batch only when
 * that tag exists, then hands everything to a TMenuCatalogSyncThread run on a TWorkerThread. The
 * worker does the HTTP push and pull off the main thread and posts each database step back through
 * Synchronize, where RunStep drops the result if the server, store or profile changed since Start.
 * A generation counter ties the completion callback to the run that set the running flag, so a
 * stale finish cannot clear the flag of a later run or a reset.
 */
#include "sync/menu_catalog_sync_service.h"

#include "core/app_log.h"
#include "data/server_session_service.h"
#include "data/store_context_service.h"
#include "sync/server_api_client.h"
#include "sync/worker_thread.h"

#include <memory>

namespace {

// One state shared by every sweep in the process, holding the running flag and the cooldown
// deadline; both Start and the worker's main-thread steps read and write it.
TSyncServiceState& State() {
  static TSyncServiceState state;
  return state;
}

// Bumped by each Start and each ResetState; a finished callback clears Running only when no later
// Start or reset has bumped it since.
int& Generation() {
  static int generation = 0;
  return generation;
}

// Combines the current server, store and profile into the settings key of the entity tag; the
// worker compares it with the key captured at Start to detect a session switch.
QString CurrentEtagKey() {
  return TMenuCatalogSyncService::EtagSettingKey(TServerSessionService::GetServerBaseUrl(),
                                                 TServerSessionService::GetStoreId(),
                                                 TStoreContextService::CurrentStoreProfileId());
}

}  // namespace

bool TMenuCatalogSyncService::IsRunning() { return State().Running; }
QDateTime TMenuCatalogSyncService::CooldownUntil() { return State().CooldownUntil; }

// Bumping the generation makes the callbacks of runs started before the reset leave the fresh
// state alone.
void TMenuCatalogSyncService::ResetState() {
  State() = TSyncServiceState{};
  ++Generation();
}

QDateTime TMenuCatalogSyncService::ComputeCooldownSeconds(int retryAfterSec) {
  return SyncCooldown::ComputeCooldownUntil(retryAfterSec);
}

void TMenuCatalogSyncService::Start(CompletionHandler handler) {
  TSyncServiceState& state = State();
  if (state.Running) {
    AppLog::WriteLog(QStringLiteral("MenuCatalogSyncService: skip, sync already running"));
    return;
  }
  if (state.InCooldown()) {
    AppLog::WriteLog(QStringLiteral("MenuCatalogSyncService: skip, rate-limit cooldown active"));
    return;
  }
  if (!TServerSessionService::IsLoggedIn()) {
    AppLog::WriteLog(QStringLiteral("MenuCatalogSyncService: skip, not logged in to server"));
    return;
  }
  const QString storeProfileId = TStoreContextService::CurrentStoreProfileId();
  const QString key = CurrentEtagKey();
  const QString etag = ReadSetting(key);
  TCatalogPushBatch batch;
  // Without a stored tag no snapshot has been applied yet, so nothing is pushed and the sweep only
  // pulls.
  if (etag.isEmpty()) {
    AppLog::WriteLog(QStringLiteral("MenuCatalogSyncService: no baseline etag — skip push, pull only"));
  } else {
    // A failed build downgrades the sweep to pull only instead of aborting it: the empty batch has
    // empty Json, so Run skips the push.
    try {
      batch = BuildPushBatch(storeProfileId);
    } catch (const std::exception& e) {
      AppLog::WriteLog(QStringLiteral("MenuCatalogSyncService: BuildPushBatch failed: ") + QString::fromUtf8(e.what()));
      batch = TCatalogPushBatch{};
    }
  }
  // The stored value "legacy" is never sent as If-None-Match; an empty value is sent instead, so
  // that pull is unconditional.
  const QString ifNoneMatch = etag == QLatin1String("legacy") ? QString() : etag;
  AppLog::WriteLog(QStringLiteral("MenuCatalogSyncService: starting sync thread, pending rows=") +
                   QString::number(batch.PendingRows));

  // Set before the job is built so a second Start is refused; if building or starting the worker
  // throws, the catch clears the flag and rethrows.
  state.Running = true;
  try {
    auto job = std::make_shared<TMenuCatalogSyncThread>(
        TServerSessionService::GetServerBaseUrl(), TServerSessionService::GetAuthToken(),
        TServerSessionService::GetStoreId(), storeProfileId, key, ifNoneMatch, std::move(batch));
    // The flag is also cleared when the worker has ended, in case its last
    // main-thread call was dropped because it was cancelled at exit.
    const int run = ++Generation();
    // Runs after the worker ends. If it captured run 3 and Generation is still 3, it clears
    // Running; after a ResetState made Generation 4, it leaves the flag alone and only calls the
    // handler.
    auto finished = [run, handler = std::move(handler)] {
      if (run == Generation()) State().Running = false;
      if (handler) handler();
    };
    TWorkerThread::Start([job](TWorkerThread& worker) { job->Execute(worker); }, std::move(finished));
  } catch (...) {
    state.Running = false;
    throw;
  }
}

TMenuCatalogSyncThread::TMenuCatalogSyncThread(QString baseUrl, QString token, QString serverStoreId,
                                               QString storeProfileId, QString etagKey, QString ifNoneMatch,
                                               TCatalogPushBatch batch)
    : BaseUrl(std::move(baseUrl)),
      Token(std::move(token)),
      ServerStoreId(std::move(serverStoreId)),
      StoreProfileId(std::move(storeProfileId)),
      EtagKey(std::move(etagKey)),
      IfNoneMatch(std::move(ifNoneMatch)),
      Batch(std::move(batch)) {}

// True only while still logged in and the etag key matches the one captured at Start, meaning the
// same server, store and profile.
bool TMenuCatalogSyncThread::IsSessionCurrent() const {
  return TServerSessionService::IsLoggedIn() && CurrentEtagKey() == EtagKey;
}

// A main-thread step of the worker: writes only for the session that started
// the sweep, and logs (never raises) what goes wrong.
void TMenuCatalogSyncThread::RunStep(const char* step, const std::function<void()>& apply) {
  const QString prefix = QStringLiteral("MenuCatalogSyncThread.") + QLatin1String(step) + QStringLiteral(": ");
  try {
    if (!IsSessionCurrent()) {
      AppLog::WriteLog(prefix + QStringLiteral("session changed, discard response"));
      return;
    }
    apply();
  } catch (const std::exception& e) {
    AppLog::WriteLog(prefix + QString::fromUtf8(e.what()));
  }
}

void TMenuCatalogSyncThread::ApplyPushMappings() {
  RunStep("ApplyPushMappings", [this] { TMenuCatalogSyncService::ApplyPushMappingsJson(ResponseBody, Batch); });
}

void TMenuCatalogSyncThread::MarkPushDeadLetter() {
  RunStep("MarkPushDeadLetter", [this] { TMenuCatalogSyncService::MarkDeadLetterJson(ResponseBody, Batch); });
}

void TMenuCatalogSyncThread::ApplyPullSnapshotSync() {
  RunStep("ApplyPullSnapshotSync",
          [this] { TMenuCatalogSyncService::ApplyPullSnapshot(ResponseBody, StoreProfileId, EtagKey); });
}

// A cooldown reported for a session that is no longer current is not applied.
void TMenuCatalogSyncThread::ApplyCooldown() {
  if (IsSessionCurrent()) State().ApplyCooldown(RetryAfterSec);
}

// Clears the flag without the generation check used by Start's finished callback.
void TMenuCatalogSyncThread::ClearRunningFlag() { State().Running = false; }

void TMenuCatalogSyncThread::Execute(TWorkerThread& worker) {
  try {
    Run(worker);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("MenuCatalogSyncThread: ") + QString::fromUtf8(e.what()));
  }
  // Reached whether Run returned normally, returned early or threw, so the flag is cleared on the
  // main thread at each end of the sweep.
  worker.Synchronize([this] { ClearRunningFlag(); });
}

void TMenuCatalogSyncThread::Run(TWorkerThread& worker) {
  // Empty Json means no pending rows or no baseline tag; the sweep goes straight to the pull.
  if (!Batch.Json.isEmpty()) {
    TServerCatalogResult push;
    try {
      push = TServerApiClient::SyncMenuCatalog(BaseUrl, Token, Batch.Json, worker.CancelFlag());
    } catch (const std::exception& e) {
      AppLog::WriteLog(QStringLiteral("MenuCatalogSyncThread: push HTTP exception: ") + QString::fromUtf8(e.what()));
      return;
    }
    // Neither an expired token nor a rate limit goes on to the pull.
    if (push.TokenExpired) {
      AppLog::WriteLog(QStringLiteral("MenuCatalogSyncThread: token expired, aborting"));
      return;
    }
    if (push.RateLimited) {
      RetryAfterSec = push.RetryAfterSec;
      worker.Synchronize([this] { ApplyCooldown(); });
      AppLog::WriteLog(QStringLiteral("MenuCatalogSyncThread: push rate limited (429), cooldown set, skip pull"));
      return;
    }
    if (push.Success) {
      ResponseBody = push.Body;
      // When Synchronize returns false, the sweep ends here before the pull.
      if (!worker.Synchronize([this] { ApplyPushMappings(); })) return;
    } else if (push.DeadLetter) {
      AppLog::WriteLog(QStringLiteral("MenuCatalogSyncThread: push dead-letter (") + push.ErrorMessage +
                       QLatin1Char(')'));
      ResponseBody = push.Body;
      if (!worker.Synchronize([this] { MarkPushDeadLetter(); })) return;
    } else {
      AppLog::WriteLog(QStringLiteral("MenuCatalogSyncThread: push failed (") + push.ErrorMessage +
                       QStringLiteral("), retry next sweep"));
      return;
    }
  }

  TServerCatalogResult pull;
  try {
    pull = TServerApiClient::DownloadMenuCatalogSnapshot(BaseUrl, Token, ServerStoreId, IfNoneMatch,
                                                         worker.CancelFlag());
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("MenuCatalogSyncThread: pull HTTP exception: ") + QString::fromUtf8(e.what()));
    return;
  }
  // The server answered 304 for the tag sent, so there is nothing to merge.
  if (pull.NotModified) {
    AppLog::WriteLog(QStringLiteral("MenuCatalogSyncThread: catalog unchanged (304), skip merge"));
  } else if (pull.RateLimited) {
    RetryAfterSec = pull.RetryAfterSec;
    worker.Synchronize([this] { ApplyCooldown(); });
    AppLog::WriteLog(QStringLiteral("MenuCatalogSyncThread: pull rate limited (429), cooldown set"));
  } else if (pull.Success) {
    ResponseBody = pull.Body;
    worker.Synchronize([this] { ApplyPullSnapshotSync(); });
  } else {
    AppLog::WriteLog(QStringLiteral("MenuCatalogSyncThread: pull failed (") + pull.ErrorMessage + QLatin1Char(')'));
  }
}
