#pragma once

#include "sync/sync_json.h"
#include "sync/sync_service_state.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TWorkerThread;

// The rows of one catalog push, built on the main thread before the worker
// starts: the request body and, per kind, every id sent with the sync_revision it
// had then. The reply is applied only to rows that still carry that revision:
// every change of a catalog row raises it.
struct TCatalogPushBatch {
  QString Json;  // empty: nothing pending, no push
  QStringList CategoryIds;
  QList<std::int64_t> CategoryRevisions;
  QStringList OptionGroupIds;
  QList<std::int64_t> OptionGroupRevisions;
  QStringList OptionItemIds;
  QList<std::int64_t> OptionItemRevisions;
  QStringList MenuIds;
  QList<std::int64_t> MenuRevisions;
  QStringList LinkIds;
  QList<std::int64_t> LinkRevisions;
  int PendingRows = 0;  // categories + option groups + menus sent
};

// One local lookup of a snapshot row.
struct TLocalRowState {
  bool Found = false;
  QString LocalId;
  bool Pending = false;  // "pending_sync" or "sync_error": changed here, not overwritten
};

// Keeps the menu catalog in step with the store server. Each sweep pushes the
// rows changed on the terminal (POST /menuCatalog/sync), writes the server ids
// back, then pulls the server's snapshot (GET /menuCatalog/snapshot, with the
// entity tag of the last applied one) and merges it in one transaction without
// touching rows changed here since. The worker does HTTP only; every database
// step runs on the main thread.
class TMenuCatalogSyncService {
 public:
  using CompletionHandler = std::function<void()>;

  // Push.
  static TCatalogPushBatch BuildPushBatch(const QString& storeProfileId);
  static void ApplyPushMappingsJson(const QString& body, const TCatalogPushBatch& batch);
  static void ApplyTableMappings(const QString& table, const QString& key, const SyncJson::json* mappings,
                                 const QStringList& ids, const QList<std::int64_t>& revisions,
                                 const QString& serverTime);
  static void MarkDeadLetterJson(const QString& body, const TCatalogPushBatch& batch);
  // Marks one sent row "sync_error", unless it changed after the batch was built.
  static void MarkDeadLetterRow(const QString& entityType, const QString& localId, const TCatalogPushBatch& batch);
  static void MarkBatchSyncError(const TCatalogPushBatch& batch);

  // Pull.
  static QString EtagSettingKey(const QString& baseUrl, const QString& serverStoreId, const QString& storeProfileId);
  static QString ReadSetting(const QString& key);
  static void ApplyPullSnapshot(const QString& body, const QString& storeProfileId, const QString& etagKey);

  // The sweep.
  static bool IsRunning();
  static void Start(CompletionHandler handler);
  static QDateTime ComputeCooldownSeconds(int retryAfterSec);

  // Tests.
  static QDateTime CooldownUntil();
  static void ResetState();
};

// The sweep's worker: at most one push and one pull.
class TMenuCatalogSyncThread {
 public:
  TMenuCatalogSyncThread(QString baseUrl, QString token, QString serverStoreId, QString storeProfileId,
                         QString etagKey, QString ifNoneMatch, TCatalogPushBatch batch);

  void Execute(TWorkerThread& worker);

  QString BaseUrl;
  QString Token;
  QString ServerStoreId;
  QString StoreProfileId;
  QString EtagKey;
  QString IfNoneMatch;
  TCatalogPushBatch Batch;
  QString ResponseBody;
  int RetryAfterSec = 0;

 private:
  void Run(TWorkerThread& worker);
  bool IsSessionCurrent() const;
  void RunStep(const char* step, const std::function<void()>& apply);
  void ApplyPushMappings();
  void MarkPushDeadLetter();
  void ApplyPullSnapshotSync();
  void ApplyCooldown();
  void ClearRunningFlag();
};
