#pragma once

#include "support/fake_http_server.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

// The store server as the terminal sees it, on 127.0.0.1:
//   POST /stores/login       store id and password against StoreId/Password
//   POST /posSales           needs "Authorization: <Token>"; keeps each sale once
//                            by "cartCode" with its highest "localRevision"
//   GET  /posSales/restore   pages of the restore fixture, one business date per
//                            page, cursor (afterBusinessDate, afterId)
//   GET  /api/pos-updates/check  UpdateManifest with an ETag, or 204 when it is null
//   POST /menuCatalog/sync   merges the pushed rows into the server's catalog by
//                            posUid, answers their server ids; a menu's pushed
//                            links replace its links
//   GET  /menuCatalog/snapshot  the whole catalog with its tag; 304 when
//                            "If-None-Match" names the current tag
//   POST /api/ai/chat/completions  needs "Authorization: <Token>"; answered by
//                            ChatProxy (the fake LLM service), 404 without one
// Scripted replies (Script) are answered first, in order, for their path.
// Everything received is recorded. All members are safe from any thread.
class FakeStoreServer {
 public:
  using json = nlohmann::ordered_json;

  FakeStoreServer();
  bool Start(quint16 port = 0);  // restarts on the previous port when 0
  void Stop();
  QString BaseUrl() const { return http_.BaseUrl(); }

  // Login.
  QString StoreId = QStringLiteral("store-77");
  QString Password = QStringLiteral("pw-1234");
  QString Token = QStringLiteral("tok-SECRET-9f8e7d");
  QString StoreName = QStringLiteral("해피 카페");

  void Script(const QString& path, const FakeHttpReply& reply);
  void ClearScripts();

  // Uploads.
  int SchemaVersion = 2;  // "syncSchemaVersion" of an accepted upload
  // Called on the server's thread with the cart code before the upload is
  // answered (a test edits the order meanwhile).
  std::function<void(const QString& cartCode)> OnUpload;
  void RejectCartCode(const QString& cartCode, int status);  // for good; status 0 takes it again
  QMap<QString, std::int64_t> StoredRevisions() const;      // cart code -> revision kept
  int AcceptCount(const QString& cartCode) const;           // accepted uploads of it
  json StoredBody(const QString& cartCode) const;

  // Restore fixture: items as the restore reply carries them; their order's
  // "businessDate" and "orderId" give the paging order.
  void AddRestoreItem(const json& item);
  bool RestoreNeverAdvances = false;  // answer every page with all restore items and no cursor

  // The update API's manifest (null: no release, 204). Set before requests come.
  json UpdateManifest;
  // Catalog. Rows are kept in the snapshot's shape, each with its server "id"
  // and the "posUid" of the terminal that created it.
  json Catalog() const;  // {"categories","optionGroups","menus","menuOptionGroups"}
  void SetCatalog(const json& catalog);  // ids and posUids as given
  QString CatalogTag() const;            // "\"c<version>\""; the version grows with each change
  bool CatalogVersionOnly = false;  // send "catalogVersion" and no "etag"
  bool CatalogNoTag = false;        // send neither
  int CatalogConflicts = 0;         // length of "conflicts" in each push reply
  // A pushed row with this posUid is refused (409 dead letter naming it); the
  // rest of the push is applied.
  void RejectCatalogRow(const QString& posUid, const QString& entityType);
  // Called on the server's thread before a push is applied (a test edits rows
  // on the terminal meanwhile).
  std::function<void()> OnCatalogPush;
  // The LLM proxy's answer once the token is checked; runs on the server's thread.
  std::function<FakeHttpReply(const FakeHttpRequest&)> ChatProxy;

  std::vector<FakeHttpRequest> Requests(const QString& path) const;
  std::vector<FakeHttpRequest> AllRequests() const;

 private:
  FakeHttpReply Handle(const FakeHttpRequest& request);
  FakeHttpReply Login(const FakeHttpRequest& request);
  FakeHttpReply Upload(const FakeHttpRequest& request);
  FakeHttpReply Restore(const FakeHttpRequest& request);
  FakeHttpReply CatalogSync(const FakeHttpRequest& request);
  FakeHttpReply CatalogSnapshot(const FakeHttpRequest& request);
  json CatalogSnapshotLocked() const;
  FakeHttpReply Chat(const FakeHttpRequest& request);

  mutable std::mutex mutex_;
  std::vector<FakeHttpRequest> requests_;
  QMap<QString, std::deque<FakeHttpReply>> scripted_;
  QMap<QString, int> rejected_;
  QMap<QString, std::int64_t> revisions_;
  QMap<QString, int> accepts_;
  QMap<QString, json> bodies_;
  std::vector<json> restoreItems_;
  int nextServerId_ = 1000;
  json catalog_ = json::object();
  int catalogVersion_ = 1;
  std::int64_t nextCatalogId_ = 5000;
  QMap<QString, QString> rejectedCatalogRows_;  // posUid -> entity type
  FakeHttpServer http_;
};
