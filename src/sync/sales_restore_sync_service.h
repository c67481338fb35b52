#pragma once

#include "sync/sync_json.h"

#include <QDateTime>
#include <QString>

#include <functional>

class TWorkerThread;

// Copies the store's past sales from the server, one page of 25 orders per
// worker, so a new or reinstalled terminal shows the last months of sales. Each
// page is applied on the main thread in one transaction together with its
// cursor checkpoints; restored orders never replace or clash with local ones.
class TSalesRestoreSyncService {
 public:
  using CompletionHandler = std::function<void()>;

  // Main thread.
  static bool IsRunning();
  // Logged in and the current session's restore is not complete yet.
  static bool NeedsRestore();
  static void StartNextPage(CompletionHandler handler);
  static QString CheckpointPrefix(const QString& baseUrl, const QString& serverStoreId, const QString& storeProfileId);
  static QString ReadCheckpoint(const QString& key);
  static void WriteCheckpoint(const QString& key, const QString& value);
  static int GetRestoreMonths();
  // Applies one page in one transaction. False when the page is not complete and
  // does not move the cursor: its orders are imported all the same, the cursor
  // stays, and the caller waits before asking again.
  static bool ApplyRestorePage(const QString& body, const QString& prefix, const QString& fromBusinessDate);

  // Writing one restored order (inside the page's transaction).
  static void ImportRestoredOrder(const SyncJson::json& item, const QString& storeProfileId);
  static bool OrderExists(const QString& orderId);
  static QString UniqueOrderNo(const QString& orderId, const QString& orderNo);
  static QString UniqueDisplayOrderNo(const QString& storeProfileId, const QString& orderId, const QString& displayNo);
  static QString NormalizeTimestamp(const QString& text);
  static QString RestoredPaymentMethod(const SyncJson::json& payment);
  static bool IsAllDigits(const QString& text);

  // Tests.
  static QDateTime CooldownUntil();
  static void ResetState();
};

// One page fetch: the worker only downloads; the page, the checkpoints and the
// cooldown are written on the main thread.
class TSalesRestoreSyncThread {
 public:
  void Execute(TWorkerThread& worker);

  QString BaseUrl;
  QString Token;
  QString StoreId;
  QString TerminalId;
  QString Prefix;
  QString FromBusinessDate;
  QString AfterBusinessDate;
  QString AfterId;
  QString PageBody;
  int CooldownSec = 0;

 private:
  bool IsSessionCurrent() const;
  void ApplyPage();
  void ApplyCooldown();
  void ClearRunningFlag();
};
