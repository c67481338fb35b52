/*
 * Uploads pending orders in batches. Start selects up to maxCount paid, cancelled or refunded
 * orders that are still local_only, builds each payload and records its local_revision on the main
 * thread, then hands copies to a TSalesSyncThread on a worker. The worker posts orders one at a
 * time. Through Synchronize, it marks each stored order synced, or a refused one sync_error, on
 * the main thread; each mark is guarded by the revision read at build time, so a change made
 * during the upload keeps the order pending. Rate limits, old server schemas, bad replies, 5xx or
 * missing answers, expired tokens and network errors end the rest of the batch.
 */
#include "sync/sales_sync_service.h"

#include "core/app_clock.h"
#include "core/app_log.h"
#include "data/database.h"
#include "data/server_session_service.h"
#include "data/sync_status.h"
#include "sync/server_api_client.h"
#include "sync/worker_thread.h"

#include <memory>

namespace {

// Shared by the service and its worker's main-thread callbacks; it is a separate object from the
// restore service's state, which lives in another file's anonymous namespace.
TSyncServiceState& State() {
  static TSyncServiceState state;
  return state;
}

// The running upload's worker, set by Start and cleared together with the Running flag;
// CurrentWorker returns nullptr for it while not running.
TWorkerThread*& Worker() {
  static TWorkerThread* worker = nullptr;
  return worker;
}

}  // namespace

bool TSalesSyncService::IsRunning() { return State().Running; }
QDateTime TSalesSyncService::CooldownUntil() { return State().CooldownUntil; }
TWorkerThread* TSalesSyncService::CurrentWorker() { return State().Running ? Worker() : nullptr; }

void TSalesSyncService::ResetState() {
  State() = TSyncServiceState{};
  Worker() = nullptr;
}

// Returns the time at which a cooldown of retryAfterSec would end, as computed by
// SyncCooldown::ComputeCooldownUntil.
QDateTime TSalesSyncService::ComputeCooldownSeconds(int retryAfterSec) {
  return SyncCooldown::ComputeCooldownUntil(retryAfterSec);
}

QStringList TSalesSyncService::SelectPendingOrderIds(int maxCount) {
  // Oldest completed first, at most maxCount. Orders in sync_error or already synced are not
  // selected, so a refused order does not hold back newer ones.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT order_id FROM orders WHERE (lower(payment_status) = 'paid'    OR upper(order_status) IN ('CANCELLED', "
      "'REFUNDED'))   AND sync_status = 'local_only' ORDER BY completed_at ASC LIMIT :max_count"));
  q.Bind(":max_count", maxCount);
  QStringList ids;
  while (q.Step()) ids << q.Text(0);
  return ids;
}

// Returns false and writes nothing when the order's local_revision no longer equals the uploaded
// one or the order is no longer local_only. Otherwise the order, its items, their options and its
// payments are marked synced together.
bool TSalesSyncService::MarkOrderSynced(const QString& orderId, const QString& serverId,
                                        std::int64_t expectedRevision) {
  TdmDatabase& db = Db();
  const bool started = db.BeginTransaction();
  try {
    Statement q = db.NewQuery(QStringLiteral(
        "UPDATE orders SET   sync_status = 'synced',   server_id = :server_id,   last_synced_at = :now WHERE "
        "order_id = :order_id AND local_revision = :expected_revision AND sync_status = 'local_only'"));
    q.Bind(":server_id", serverId).Bind(":now", TAppClock::NowIsoText()).Bind(":order_id", orderId);
    q.Bind(":expected_revision", expectedRevision);
    // No row matched: committing ends the transaction this call began, with no changes.
    if (q.Exec() == 0) {
      db.CommitTransaction(started);
      return false;
    }
    // Options are matched through the ids of the order's items.
    const char* children[] = {
        "UPDATE order_items SET sync_status = 'synced', last_synced_at = :now WHERE order_id = :order_id",
        "UPDATE order_item_options SET sync_status = 'synced', last_synced_at = :now WHERE order_item_id IN "
        "(SELECT order_item_id FROM order_items WHERE order_id = :order_id)",
        "UPDATE order_payments SET sync_status = 'synced', last_synced_at = :now WHERE order_id = :order_id"};
    for (const char* sql : children) {
      Statement child = db.NewQuery(QString::fromUtf8(sql));
      // Each child statement takes its own timestamp, so it can differ slightly from the order's
      // last_synced_at.
      child.Bind(":now", TAppClock::NowIsoText()).Bind(":order_id", orderId);
      child.Exec();
    }
    db.CommitTransaction(started);
    return true;
  } catch (...) {
    db.RollbackTransaction(started);
    throw;
  }
}

bool TSalesSyncService::MarkOrderSyncError(const QString& orderId, std::int64_t expectedRevision) {
  TdmDatabase& db = Db();
  const bool started = db.BeginTransaction();
  try {
    Statement q = db.NewQuery(QStringLiteral(
        "UPDATE orders SET sync_status = :error WHERE order_id = :order_id AND local_revision = :expected_revision "
        "AND sync_status = :pending"));
    q.Bind(":error", SyncStatus::SyncError).Bind(":order_id", orderId).Bind(":expected_revision", expectedRevision);
    q.Bind(":pending", SyncStatus::LocalOnly);
    // Exec returns the number of changed rows; 0 means the order changed or left the pending state
    // during the upload.
    const bool changed = q.Exec() > 0;
    db.CommitTransaction(started);
    return changed;
  } catch (...) {
    db.RollbackTransaction(started);
    throw;
  }
}

int TSalesSyncService::CountRefusedOrders() {
  Statement q = Db().NewQuery(QStringLiteral("SELECT COUNT(*) FROM orders WHERE sync_status = :error"));
  q.Bind(":error", SyncStatus::SyncError);
  // Returns 0 when the query yields no row.
  return q.Step() ? q.Int(0) : 0;
}

int TSalesSyncService::ResendRefusedOrders() {
  // Every sync_error order returns to local_only in one transaction. The count is of changed rows,
  // so it is 0 when no order was refused.
  DbTransaction tx(Db());
  Statement q = Db().NewQuery(QStringLiteral("UPDATE orders SET sync_status = :pending WHERE sync_status = :error"));
  q.Bind(":pending", SyncStatus::LocalOnly).Bind(":error", SyncStatus::SyncError);
  const int count = q.Exec();
  tx.Commit();
  AppLog::WriteLog(QStringLiteral("SalesSyncService: %1 refused order(s) returned to the upload queue").arg(count));
  return count;
}

void TSalesSyncService::Start(CompletionHandler handler, int maxCount) {
  TSyncServiceState& state = State();
  // Each of the three skips returns without calling handler.
  if (state.Running) {
    AppLog::WriteLog(QStringLiteral("SalesSyncService: skip, sync already running"));
    return;
  }
  if (state.InCooldown()) {
    AppLog::WriteLog(QStringLiteral("SalesSyncService: skip, rate-limit cooldown active"));
    return;
  }
  if (!TServerSessionService::IsLoggedIn()) {
    AppLog::WriteLog(QStringLiteral("SalesSyncService: skip, not logged in to server"));
    return;
  }
  const QStringList ids = SelectPendingOrderIds(maxCount);
  // Nothing pending: no log line, no worker, and handler is not called.
  if (ids.isEmpty()) return;

  QStringList payloads;
  std::vector<std::int64_t> revisions;
  // Payloads are built here on the main thread, where the database is used; the worker only sends
  // them.
  for (const QString& id : ids) {
    std::int64_t revision = 0;
    try {
      payloads << BuildPayloadJson(id, revision);
    } catch (const std::exception& e) {
      AppLog::WriteLog(QStringLiteral("SalesSyncService: BuildPayloadJson failed for ") + id + QStringLiteral(": ") +
                       QString::fromUtf8(e.what()));
      // A failed build keeps its slot with an empty payload and revision 0, so indexes stay
      // aligned with ids. The worker skips empty payloads, so the order stays local_only for a
      // later batch.
      payloads << QString();
    }
    revisions.push_back(revision);
  }
  AppLog::WriteLog(QStringLiteral("SalesSyncService: starting upload thread for ") + QString::number(ids.size()) +
                   QStringLiteral(" order(s)"));

  // Set before starting so a second Start is refused; the catch resets it if the job or the worker
  // cannot be created.
  state.Running = true;
  try {
    auto job = std::make_shared<TSalesSyncThread>(TServerSessionService::GetServerBaseUrl(),
                                                  TServerSessionService::GetAuthToken(), ids, payloads, revisions);
    // The flag is also cleared when the worker has ended, in case its last
    // main-thread call was dropped because it was cancelled at exit.
    static int generation = 0;
    // A completion from an earlier run sees a larger generation and leaves the newer run's flag
    // and worker pointer alone; its handler is still called.
    const int run = ++generation;
    auto finished = [run, handler = std::move(handler)] {
      if (run == generation) {
        State().Running = false;
        Worker() = nullptr;
      }
      if (handler) handler();
    };
    // The returned worker is kept so CurrentWorker can report it.
    Worker() = TWorkerThread::Start([job](TWorkerThread& worker) { job->Execute(worker); }, std::move(finished));
  } catch (...) {
    state.Running = false;
    throw;
  }
}

TSalesSyncThread::TSalesSyncThread(QString baseUrl, QString token, QStringList orderIds, QStringList payloads,
                                   std::vector<std::int64_t> localRevisions)
    : BaseUrl(std::move(baseUrl)),
      Token(std::move(token)),
      OrderIds(std::move(orderIds)),
      Payloads(std::move(payloads)),
      LocalRevisions(std::move(localRevisions)) {}

// Runs on the main thread through Synchronize. MarkResult passes the outcome back to the worker,
// and it is also false when the update threw.
void TSalesSyncThread::MarkCurrentSynced() {
  MarkResult = false;
  try {
    // CurrentIndex and CurrentServerId are set by Execute before the Synchronize call that runs
    // this method.
    MarkResult = TSalesSyncService::MarkOrderSynced(OrderIds[CurrentIndex], CurrentServerId,
                                                    LocalRevisions[static_cast<size_t>(CurrentIndex)]);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("TSalesSyncThread.MarkCurrentSynced: Exception: ") + QString::fromUtf8(e.what()));
  }
}

// Same pattern as MarkCurrentSynced, guarded by the same revision, so an order edited during the
// upload is not marked refused.
void TSalesSyncThread::MarkCurrentSyncError() {
  MarkResult = false;
  try {
    MarkResult =
        TSalesSyncService::MarkOrderSyncError(OrderIds[CurrentIndex], LocalRevisions[static_cast<size_t>(CurrentIndex)]);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("TSalesSyncThread.MarkCurrentSyncError: Exception: ") +
                     QString::fromUtf8(e.what()));
  }
}

// The cooldown length is whatever RetryAfterSec the worker stored before this call: the server's
// retry-after, or 600 after an old schema reply.
void TSalesSyncThread::ApplyCooldown() { State().ApplyCooldown(RetryAfterSec); }

void TSalesSyncThread::ClearRunningFlag() {
  State().Running = false;
  Worker() = nullptr;
}

void TSalesSyncThread::Execute(TWorkerThread& worker) {
  try {
    AppLog::WriteLog(QStringLiteral("TSalesSyncThread.Execute: Thread started. ") + QString::number(OrderIds.size()) +
                     QStringLiteral(" order(s) pending"));
    // Orders are sent in selection order, and a cancel is checked before each one.
    for (int i = 0; i < OrderIds.size(); ++i) {
      CurrentIndex = i;
      if (worker.CancelRequested()) break;
      // Skips orders whose payload failed to build.
      if (Payloads[i].isEmpty()) continue;
      const QString& id = OrderIds[i];

      TServerUploadResult result;
      try {
        result = TServerApiClient::UploadPosSale(BaseUrl, Token, Payloads[i], worker.CancelFlag());
      } catch (const std::exception& e) {
        AppLog::WriteLog(QStringLiteral("TSalesSyncThread.Execute: network exception for ") + id +
                         QStringLiteral(": ") + QString::fromUtf8(e.what()) + QStringLiteral(" — aborting batch"));
        break;
      }
      // Token expiry ends the batch with no cooldown; the remaining orders stay local_only.
      if (result.TokenExpired) {
        AppLog::WriteLog(QStringLiteral("TSalesSyncThread.Execute: token expired, aborting remaining uploads"));
        break;
      }
      if (result.RateLimited) {
        RetryAfterSec = result.RetryAfterSec;
        worker.Synchronize([this] { ApplyCooldown(); });
        AppLog::WriteLog(QStringLiteral("TSalesSyncThread.Execute: rate limited (429), aborting batch, cooldown set"));
        break;
      }
      if (result.BadReply) {
        // Something between the terminal and the server answered: every further
        // order would land there too.
        AppLog::WriteLog(QStringLiteral("TSalesSyncThread.Execute: network exception for ") + id +
                         QStringLiteral(": ") + result.ErrorMessage + QStringLiteral(" — aborting batch"));
        break;
      }
      // No HTTP status (0) or a 5xx counts as the server being unavailable: the batch ends without
      // a cooldown and without marking the order.
      if (!result.Success && (result.HttpStatus == 0 || result.HttpStatus >= 500)) {
        AppLog::WriteLog(QStringLiteral("TSalesSyncThread.Execute: server unavailable (HTTP ") +
                         QString::number(result.HttpStatus) + QStringLiteral("), aborting batch"));
        break;
      }
      // A success from a server reporting a schema below 2 is not marked synced: the order stays
      // pending, and a 600-second cooldown holds off further tries.
      if (result.Success && result.SyncSchemaVersion < 2) {
        RetryAfterSec = 600;
        worker.Synchronize([this] { ApplyCooldown(); });
        AppLog::WriteLog(
            QStringLiteral("TSalesSyncThread.Execute: server did not acknowledge schema v2; keep pending and abort batch"));
        break;
      }
      if (result.Success) {
        CurrentServerId = result.ServerId;
        // A false return from Synchronize ends the batch without counting or logging this order.
        if (!worker.Synchronize([this] { MarkCurrentSynced(); })) break;
        // MarkResult false means the revision or status changed during the upload; an order still
        // local_only is sent again in a later batch with its new payload.
        if (MarkResult)
          ++SyncedCount;
        else
          AppLog::WriteLog(QStringLiteral("TSalesSyncThread.Execute: local revision changed during upload; keep pending ") +
                           id);
        continue;
      }
      AppLog::WriteLog(QStringLiteral("TSalesSyncThread.Execute: upload failed for ") + id + QStringLiteral(": ") +
                       result.ErrorMessage);
      // Only a failure flagged Refused marks sync_error. Any other remaining failure is logged,
      // and the loop goes on to the next order, leaving this one pending.
      if (result.Refused) {
        if (!worker.Synchronize([this] { MarkCurrentSyncError(); })) break;
        if (MarkResult)
          AppLog::WriteLog(QStringLiteral("TSalesSyncThread.Execute: server refused ") + id + QStringLiteral(" (HTTP ") +
                           QString::number(result.HttpStatus) + QStringLiteral("); marked sync_error"));
      }
    }
    AppLog::WriteLog(QStringLiteral("TSalesSyncThread.Execute: Thread finished. Synced=") +
                     QString::number(SyncedCount) + QStringLiteral("/") + QString::number(OrderIds.size()));
  } catch (...) {
    // Clears the flag and worker pointer on the main thread even when the body throws.
    worker.Synchronize([this] { ClearRunningFlag(); });
    throw;
  }
  worker.Synchronize([this] { ClearRunningFlag(); });
}
