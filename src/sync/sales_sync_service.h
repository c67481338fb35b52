#pragma once

#include "sync/sync_service_state.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class TWorkerThread;

// Uploads completed, cancelled and refunded orders that are still "local_only",
// one POST /posSales per order, from a self-freeing worker; marks each order
// "synced" on the main thread when the server has stored it and its
// local_revision is still the one that was sent. An order the server refuses
// for good (400, 404, 409, 422 with its JSON answer) is marked "sync_error" so it
// no longer blocks the newer ones; a local change, or the owner's resend, sets
// it back to "local_only". A reply that is not the server's JSON (a captive
// portal's page) ends the batch and refuses nothing.
class TSalesSyncService {
 public:
  using CompletionHandler = std::function<void()>;

  // Main thread. Skips (with a log line) while running, in cooldown or logged
  // out; returns silently when nothing is pending.
  static void Start(CompletionHandler handler, int maxCount);
  static bool IsRunning();
  static QStringList SelectPendingOrderIds(int maxCount);
  static bool MarkOrderSynced(const QString& orderId, const QString& serverId, std::int64_t expectedRevision);
  // Guarded like MarkOrderSynced: only an unchanged, still pending order.
  static bool MarkOrderSyncError(const QString& orderId, std::int64_t expectedRevision);
  // The orders the server refused, and the owner's resend of all of them: back
  // to "local_only", so the next upload sends them again. Returns how many.
  static int CountRefusedOrders();
  static int ResendRefusedOrders();
  static QDateTime ComputeCooldownSeconds(int retryAfterSec);

  // The upload body of one order (its summary for the server's ledger and a
  // snapshot of its rows); raises "BuildPayloadJson: order %s not found".
  static QString BuildPayloadJson(const QString& orderId, std::int64_t& localRevision);
  static QString PaymentTypeText(const QString& paymentMethod);
  static QString DigitsOnly(const QString& text);

  // Tests: the cooldown, and the worker of the running upload (nullptr when idle).
  static QDateTime CooldownUntil();
  static void ResetState();
  static TWorkerThread* CurrentWorker();
};

// The upload worker's state: everything it sends, copied on the main thread
// before it starts.
class TSalesSyncThread {
 public:
  TSalesSyncThread(QString baseUrl, QString token, QStringList orderIds, QStringList payloads,
                   std::vector<std::int64_t> localRevisions);

  void Execute(TWorkerThread& worker);

  QString BaseUrl;
  QString Token;
  QStringList OrderIds;
  QStringList Payloads;
  std::vector<std::int64_t> LocalRevisions;
  int SyncedCount = 0;
  int CurrentIndex = 0;
  QString CurrentServerId;
  int RetryAfterSec = 0;
  bool MarkResult = false;

 private:
  void MarkCurrentSynced();
  void MarkCurrentSyncError();
  void ApplyCooldown();
  void ClearRunningFlag();
};
