#pragma once

#include "sync/http_client.h"

#include <QString>

#include <cstdint>
#include <optional>

struct TServerLoginRequest {
  QString StoreId;
  QString LoginId;
  QString Password;
};

struct TServerLoginResult {
  bool Success = false;
  int HttpStatus = 0;
  QString Token;
  QString StoreId;
  QString StoreName;
  QString ErrorMessage;
};

struct TServerUploadResult {
  bool Success = false;
  int HttpStatus = 0;
  QString ServerId;
  QString ErrorMessage;
  bool TokenExpired = false;
  bool RateLimited = false;
  int RetryAfterSec = 0;
  int SyncSchemaVersion = 0;
  // A body that is there but is not a JSON object: a captive portal's or a
  // proxy's page, not the server's answer.
  bool BadReply = false;
  // The server itself refused this order for good (400, 404, 409 or 422 with its
  // JSON answer): sending it again unchanged cannot succeed.
  bool Refused = false;
};

// Both catalog calls and the restore page.
struct TServerCatalogResult {
  bool Success = false;
  int HttpStatus = 0;
  QString Body;
  QString ErrorMessage;
  bool TokenExpired = false;
  bool DeadLetter = false;
  bool RateLimited = false;
  int RetryAfterSec = 0;
  bool NotModified = false;
};

// The store server's JSON API: one blocking call per endpoint, each with a fresh
// HTTP client. Safe on any thread; a worker passes its cancel flag. Nothing here
// raises for an HTTP status or a network failure: both come back as data, with
// HttpStatus 0 when no reply arrived. A reply body that is not a JSON object
// where one is needed is a failure result too, never an exception.
class TServerApiClient {
 public:
  static TServerLoginResult Login(const QString& base, const TServerLoginRequest& request,
                                  const TCancelFlagPtr& cancel = nullptr);
  static TServerUploadResult UploadPosSale(const QString& base, const QString& token, const QString& payloadJson,
                                           const TCancelFlagPtr& cancel = nullptr);
  static TServerCatalogResult DownloadMenuCatalogSnapshot(const QString& base, const QString& token,
                                                          const QString& storeId, const QString& etag,
                                                          const TCancelFlagPtr& cancel = nullptr);
  static TServerCatalogResult SyncMenuCatalog(const QString& base, const QString& token, const QString& batchJson,
                                              const TCancelFlagPtr& cancel = nullptr);
  static TServerCatalogResult DownloadSalesRestorePage(const QString& base, const QString& token,
                                                       const QString& storeId, const QString& terminalId,
                                                       const QString& fromBusinessDate,
                                                       const QString& afterBusinessDate, const QString& afterId,
                                                       int pageSize, const TCancelFlagPtr& cancel = nullptr);

  static QString TrimTrailingSlash(const QString& base);
  // Seconds to wait from a Retry-After value: whole seconds or an HTTP date
  // (against the process clock's UTC time); 0 when absent, past or unreadable.
  static int ParseRetryAfter(const QString& value);
  // Whole seconds: digits of any length after an optional sign. Above `cap` they
  // read as `cap`, below 1 as 0; nothing when the text is not a whole number.
  static std::optional<int> ParseWholeSeconds(const QString& value, int cap);
  // Value of a header line "Name: value" (name trimmed, ASCII case ignored).
  static QString FindResponseHeader(const QStringList& headerLines, const QString& name);
  static void MapCatalogResponse(TServerCatalogResult& result, const QString& body, const QString& retryAfter);

  // The text shown when a reply is not the JSON object the call expects.
  static QString BadReplyText();

  // Tests: shorter connect and transfer time-outs for every call (0, 0 restores
  // the endpoints' own values).
  static void SetTimeoutsForTests(int connectMs, int transferMs);
};

// The login on top of the client; keeps the session in TServerSessionService.
// Main thread only.
class TServerAuthService {
 public:
  static bool Login(const QString& storeId, const QString& loginId, const QString& password, QString& errorMessage);
  static void Logout();
  static bool IsLoggedIn();
};
