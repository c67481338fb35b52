/*
 * Drives the sales restore one page at a time. StartNextPage reads the cursor checkpoints for the
 * current server, store and profile, and copies them with the session credentials into a
 * TSalesRestoreSyncThread. It then starts a worker that only downloads. The worker hands the page
 * back to the main thread through Synchronize, where ApplyRestorePage imports its orders and moves
 * the checkpoints in one transaction; on a failed download a cooldown is set instead. A file-local
 * TSyncServiceState holds the Running flag and cooldown shared by the service and its worker, and
 * the caller must call StartNextPage again for each further page until the complete checkpoint
 * reads "1".
 */
#include "sync/sales_restore_sync_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/server_session_service.h"
#include "data/store_context_service.h"
#include "sync/server_api_client.h"
#include "sync/sync_service_state.h"
#include "sync/worker_thread.h"

#include <memory>

using json = SyncJson::json;

namespace {

// One state object per process, created on first use; the service's static calls and the worker's
// main-thread callbacks all read and write this same object.
TSyncServiceState& State() {
  static TSyncServiceState state;
  return state;
}

// Counts the runs that reached the worker start. A completion clears Running only if no newer run
// has started since, so a late finish from an earlier run cannot clear the flag of the current
// one.
int& Generation() {
  static int generation = 0;
  return generation;
}

// Suffixes appended to CurrentPrefix() to form the four checkpoint keys of one session's restore.
const QString kComplete = QStringLiteral(":complete");
const QString kFrom = QStringLiteral(":from_business_date");
const QString kAfterDate = QStringLiteral(":after_business_date");
const QString kAfterId = QStringLiteral(":after_id");

// Key prefix of the signed-in session. When the server, store or store profile changes, the prefix
// changes and the earlier restore's checkpoints are no longer read.
QString CurrentPrefix() {
  return TSalesRestoreSyncService::CheckpointPrefix(TServerSessionService::GetServerBaseUrl(),
                                                    TServerSessionService::GetStoreId(),
                                                    TStoreContextService::CurrentStoreProfileId());
}

}  // namespace

bool TSalesRestoreSyncService::IsRunning() { return State().Running; }
QDateTime TSalesRestoreSyncService::CooldownUntil() { return State().CooldownUntil; }
// Replaces the shared state with a default one; the generation counter is not reset.
void TSalesRestoreSyncService::ResetState() { State() = TSyncServiceState{}; }

QString TSalesRestoreSyncService::CheckpointPrefix(const QString& baseUrl, const QString& serverStoreId,
                                                   const QString& storeProfileId) {
  return QStringLiteral("sales_restore:") + AppText::LowerAscii(TServerApiClient::TrimTrailingSlash(baseUrl)) +
         QLatin1Char('|') + AppText::Trim(serverStoreId) + QLatin1Char('|') + AppText::Trim(storeProfileId);
}

QString TSalesRestoreSyncService::ReadCheckpoint(const QString& key) {
  Statement q = Db().NewQuery(QStringLiteral("SELECT checkpoint_value FROM sync_checkpoints WHERE checkpoint_key = :key"));
  q.Bind(":key", key);
  // A missing key yields an empty string, which callers treat as "not set".
  return q.Step() ? q.Text(0) : QString();
}

void TSalesRestoreSyncService::WriteCheckpoint(const QString& key, const QString& value) {
  // INSERT OR REPLACE keeps one row per key: writing an existing key overwrites its value and
  // updated_at.
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT OR REPLACE INTO sync_checkpoints (checkpoint_key, checkpoint_value, updated_at) VALUES (:key, :value, "
      ":updated_at)"));
  q.Bind(":key", key).Bind(":value", value).Bind(":updated_at", TAppClock::NowIsoText());
  q.Exec();
}

int TSalesRestoreSyncService::GetRestoreMonths() {
  Statement q = Db().NewQuery(
      QStringLiteral("SELECT setting_value FROM app_settings WHERE setting_key = 'sales_restore_months'"));
  bool ok = false;
  // A missing row, empty text or non-numeric text all leave ok false and give the default of 3
  // months. A number is held to 1..12, so "0" gives 1 and "24" gives 12.
  const int months = q.Step() ? AppText::Trim(q.Text(0)).toInt(&ok) : 0;
  if (!ok) return 3;
  return std::clamp(months, 1, 12);
}

bool TSalesRestoreSyncService::NeedsRestore() {
  if (!TServerSessionService::IsLoggedIn()) return false;
  // Only the complete checkpoint is read; any value other than "1", including none, means work
  // remains.
  return ReadCheckpoint(CurrentPrefix() + kComplete) != QLatin1String("1");
}

void TSalesRestoreSyncService::StartNextPage(CompletionHandler handler) {
  TSyncServiceState& state = State();
  // Returns silently while a page is in flight, in cooldown or logged out; in that case the
  // handler is dropped without being called.
  if (state.Running || state.InCooldown() || !TServerSessionService::IsLoggedIn()) return;
  const QString prefix = CurrentPrefix();
  // A finished restore for this session starts no worker.
  if (ReadCheckpoint(prefix + kComplete) == QLatin1String("1")) return;
  QString from = ReadCheckpoint(prefix + kFrom);
  // First page of a session: the window starts at today's date minus GetRestoreMonths() months,
  // written as yyyyMMdd. Once stored, the saved from date is reused, so later pages keep the same
  // window.
  if (from.isEmpty()) from = TAppClock::Now().date().addMonths(-GetRestoreMonths()).toString(QStringLiteral("yyyyMMdd"));

  // All inputs are copied here on the main thread, so the worker never reads the session or the
  // database itself.
  auto job = std::make_shared<TSalesRestoreSyncThread>();
  job->BaseUrl = TServerSessionService::GetServerBaseUrl();
  job->Token = TServerSessionService::GetAuthToken();
  job->StoreId = TServerSessionService::GetStoreId();
  job->TerminalId = TStoreContextService::CurrentTerminalId();
  job->Prefix = prefix;
  job->FromBusinessDate = from;
  // Both cursor parts are empty on the first page, which asks the server from the start of the
  // window.
  job->AfterBusinessDate = ReadCheckpoint(prefix + kAfterDate);
  job->AfterId = ReadCheckpoint(prefix + kAfterId);

  // Set before the start so a second StartNextPage is refused; the catch clears it again if the
  // worker cannot be started.
  state.Running = true;
  try {
    const int run = ++Generation();
    // Completion: clears Running only for the latest run, then calls the caller's handler if one
    // was given.
    auto finished = [run, handler = std::move(handler)] {
      // Also when the worker's own last call was dropped at exit.
      if (run == Generation()) State().Running = false;
      if (handler) handler();
    };
    // The lambda holds the shared_ptr, keeping the job alive for as long as the worker keeps its
    // function.
    TWorkerThread::Start([job](TWorkerThread& worker) { job->Execute(worker); }, std::move(finished));
  } catch (...) {
    state.Running = false;
    throw;
  }
}

// Throws AppError for a blank or non-object body before anything is written.
bool TSalesRestoreSyncService::ApplyRestorePage(const QString& body, const QString& prefix,
                                                const QString& fromBusinessDate) {
  json page;
  if (AppText::IsBlank(body)) throw AppError(QStringLiteral("Sales restore response is not an object."));
  if (!SyncJson::ParseObject(body.toUtf8(), page)) throw AppError(QStringLiteral("Sales restore response is not an object."));
  const bool complete = SyncJson::BoolField(page, "complete", false);
  // dayComplete defaults to true, so a page without it is taken as ending its business date and
  // the id cursor is cleared.
  const bool dayComplete = SyncJson::BoolField(page, "dayComplete", true);
  const QString businessDate = SyncJson::StringField(page, "businessDate");
  const QString nextAfterId = SyncJson::StringField(page, "nextAfterId");
  // Example: complete false, dayComplete false and nextAfterId "A9" keep "A9", so the next page
  // continues within businessDate. With dayComplete true, the id cursor becomes empty and the next
  // page starts after that whole date.
  const QString newAfterId = complete || dayComplete ? QString() : nextAfterId;

  // A page that leaves the cursor where it was (no business date, or the same
  // checkpoint) would be asked for again at once, forever: its orders are still
  // imported, but the cursor stays and the caller waits before the next page.
  const bool moved = complete || (!AppText::IsBlank(businessDate) &&
                                  (businessDate != ReadCheckpoint(prefix + kAfterDate) ||
                                   newAfterId != ReadCheckpoint(prefix + kAfterId)));

  TdmDatabase& db = Db();
  // Orders and checkpoints share one transaction. If any import or write throws, the rollback
  // keeps neither, so the same page is fetched again with the old cursor.
  const bool started = db.BeginTransaction();
  try {
    // A missing items array imports nothing, and non-object entries are skipped.
    if (const json* items = SyncJson::Array(page, "items")) {
      const QString storeProfileId = TStoreContextService::CurrentStoreProfileId();
      for (const json& item : *items)
        if (item.is_object()) ImportRestoredOrder(item, storeProfileId);
    }
    // The from date is stored on every applied page, so the window chosen for the first page stays
    // fixed even when the cursor does not move.
    WriteCheckpoint(prefix + kFrom, fromBusinessDate);
    if (moved) {
      // Written together with the last cursor; from then on NeedsRestore is false and
      // StartNextPage stops for this session.
      if (complete) WriteCheckpoint(prefix + kComplete, QStringLiteral("1"));
      WriteCheckpoint(prefix + kAfterDate, businessDate);
      WriteCheckpoint(prefix + kAfterId, newAfterId);
    }
    db.CommitTransaction(started);
    return moved;
  } catch (...) {
    db.RollbackTransaction(started);
    throw;
  }
}

// The page belongs to the session whose prefix was copied at start; a logout or a switch of
// server, store or profile makes it stale.
bool TSalesRestoreSyncThread::IsSessionCurrent() const {
  return TServerSessionService::IsLoggedIn() && CurrentPrefix() == Prefix;
}

void TSalesRestoreSyncThread::ApplyPage() {
  // Checked at apply time on the main thread, because the session may have changed while the
  // download ran.
  if (!IsSessionCurrent()) {
    AppLog::WriteLog(QStringLiteral("SalesRestoreSync: session changed, discard page"));
    return;
  }
  try {
    if (!TSalesRestoreSyncService::ApplyRestorePage(PageBody, Prefix, FromBusinessDate)) {
      AppLog::WriteLog(QStringLiteral("SalesRestoreSync: page did not advance the cursor; waiting before asking again"));
      // A page that does not move the cursor sets a 60-second cooldown, so the next StartNextPage
      // does not fetch the same page at once.
      CooldownSec = 60;
      ApplyCooldown();
    }
  } catch (const std::exception& e) {
    // Import or checkpoint errors are only logged. The transaction was rolled back and no cooldown
    // is set, so the next start asks for the same page.
    AppLog::WriteLog(QStringLiteral("SalesRestoreSync.ApplyPage: ") + QString::fromUtf8(e.what()));
  }
}

void TSalesRestoreSyncThread::ApplyCooldown() {
  // A cooldown from a stale session is dropped, so it cannot delay the new session's restore.
  if (IsSessionCurrent()) State().ApplyCooldown(CooldownSec);
}

// Runs through Synchronize at the end of Execute; the generation-checked completion handler clears
// the flag if this call does not run.
void TSalesRestoreSyncThread::ClearRunningFlag() { State().Running = false; }

void TSalesRestoreSyncThread::Execute(TWorkerThread& worker) {
  try {
    TServerCatalogResult result;
    bool raised = false;
    try {
      // 25 orders per page; the cancel flag lets the download stop when the worker is cancelled.
      result = TServerApiClient::DownloadSalesRestorePage(BaseUrl, Token, StoreId, TerminalId, FromBusinessDate,
                                                          AfterBusinessDate, AfterId, 25, worker.CancelFlag());
    } catch (const std::exception& e) {
      AppLog::WriteLog(QStringLiteral("SalesRestoreSync HTTP exception: ") + QString::fromUtf8(e.what()));
      CooldownSec = 60;
      worker.Synchronize([this] { ApplyCooldown(); });
      raised = true;
    }
    // After an exception or a cancel, nothing more is applied; the Running flag is still cleared
    // at the end.
    if (!raised && !worker.CancelRequested()) {
      if (result.RateLimited) {
        // The server's retry-after seconds become the cooldown.
        CooldownSec = result.RetryAfterSec;
        worker.Synchronize([this] { ApplyCooldown(); });
      } else if (result.TokenExpired) {
        // Nothing written, no cooldown: the next countdown asks again.
      } else if (result.Success) {
        PageBody = result.Body;
        worker.Synchronize([this] { ApplyPage(); });
      } else {
        AppLog::WriteLog(QStringLiteral("SalesRestoreSync failed: ") + result.ErrorMessage);
        // A 404 waits 600 seconds; any other failure waits 60.
        CooldownSec = result.HttpStatus == 404 ? 600 : 60;
        worker.Synchronize([this] { ApplyCooldown(); });
      }
    }
  } catch (...) {
    // Clears Running even when the worker body throws, then rethrows.
    worker.Synchronize([this] { ClearRunningFlag(); });
    throw;
  }
  worker.Synchronize([this] { ClearRunningFlag(); });
}
