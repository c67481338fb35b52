/*
 * Talks to the store server's JSON API and turns every outcome into a result struct instead of
 * failing. Each public call builds a request with JsonRequest and sends it through THttpClient
 * with per-endpoint time-outs. Upload and the three catalog-style calls share SendLogged, which
 * applies the endpoint's time-outs, logs the request and status, and logs statuses outside the
 * Accepted list as errors. Catalog-style replies then go through MapCatalogResponse; Login sends
 * and logs inline. Retry-After values on 429 go through ParseRetryAfter, which tries whole seconds
 * and then an HTTP date. TServerAuthService wraps Login and keeps the session in
 * TServerSessionService.
 */
#include "sync/server_api_client.h"

#include "core/app_clock.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "core/app_url_utils.h"
#include "data/server_session_service.h"
#include "sync/sync_json.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

using json = nlohmann::ordered_json;

namespace {

// UploadPosSale and MapCatalogResponse both use this text for 401 and 419, next to TokenExpired.
const QString kTokenExpiredText = QStringLiteral("서버 로그인이 만료되었습니다. 다시 로그인해 주세요.");
// Both the upload and catalog paths set this text together with RateLimited on a 429.
const QString kRateLimitedText = QStringLiteral("서버가 혼잡합니다 (HTTP 429).");
// Longer than any cooldown; keeps the seconds inside an int.
constexpr int kRetryAfterCapSec = 1'000'000'000;
// Used both when a 2xx upload body is blank and when a parsed 2xx body yields no data.id.
const QString kNoServerIdText = QStringLiteral("매출 업로드 응답에 서버 ID가 없습니다.");

// Per-endpoint settings read by SendLogged: log prefixes, default connect and transfer time-outs
// in ms, and the statuses that are not logged as errors.
struct Endpoint {
  const char* RequestLine;
  const char* ErrorLine;   // nullptr: not logged
  const char* StatusLine;  // nullptr: not logged
  int ConnectMs;
  int TransferMs;
  // A status outside this list still makes SendLogged return true so the caller maps it; the list
  // only decides whether the error line is logged.
  std::initializer_list<int> Accepted;
};

// 422 is not listed, so it is logged as an HTTP error even though UploadPosSale treats it as
// Refused.
const Endpoint kUpload{"ServerApiClient.UploadPosSale: POST ", "ServerApiClient.UploadPosSale: HTTP error ",
                       "ServerApiClient.UploadPosSale: HTTP ", 10000, 25000,
                       {200, 201, 204, 400, 401, 403, 404, 409, 419, 429, 500, 502, 503}};
// Only this list holds 304, the answer to If-None-Match that MapCatalogResponse turns into
// NotModified.
const Endpoint kSnapshot{"ServerApiClient.DownloadMenuCatalogSnapshot: GET ",
                         "ServerApiClient.DownloadMenuCatalogSnapshot: HTTP error ",
                         "ServerApiClient.DownloadMenuCatalogSnapshot: HTTP ", 10000, 25000,
                         {200, 201, 204, 304, 400, 401, 403, 404, 409, 419, 429, 500, 502, 503}};
// The transfer time-out is 60 s here, against 25 s for snapshot and upload.
const Endpoint kCatalogPush{"ServerApiClient.SyncMenuCatalog: POST ", "ServerApiClient.SyncMenuCatalog: HTTP error ",
                            "ServerApiClient.SyncMenuCatalog: HTTP ", 10000, 60000,
                            {200, 201, 204, 400, 401, 403, 404, 409, 419, 429, 500, 502, 503}};
// Both log prefixes are null, so only the request line is written for restore pages; 201, 204 and
// 409 are not accepted.
const Endpoint kRestore{"ServerApiClient.DownloadSalesRestorePage: GET ", nullptr, nullptr, 10000, 30000,
                        {200, 400, 401, 403, 404, 419, 429, 500, 502, 503}};

// Process-wide overrides set by SetTimeoutsForTests and read on every call from any thread; 0
// means the endpoint's own value.
std::atomic<int> g_testConnectMs{0};
std::atomic<int> g_testTransferMs{0};

// A positive override wins: connect override 500 with endpoint 10000 gives 500, override 0 gives
// 10000.
void ApplyTimeouts(THttpRequest& request, int connectMs, int transferMs) {
  request.ConnectTimeoutMs = g_testConnectMs.load() > 0 ? g_testConnectMs.load() : connectMs;
  request.TransferTimeoutMs = g_testTransferMs.load() > 0 ? g_testTransferMs.load() : transferMs;
}

// Every call, GET included, sends Content-Type application/json. The token goes into Authorization
// unchanged, with no scheme added here; Login passes withAuth false.
THttpRequest JsonRequest(const QByteArray& method, const QString& url, const QString& token, bool withAuth) {
  THttpRequest request;
  request.Method = method;
  request.Url = url;
  request.Headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
  if (withAuth) request.Headers.append(std::pair<QByteArray, QByteArray>("Authorization", token.toUtf8()));
  return request;
}

// Common steps 3-5: log, send, treat a status outside the list as an error that
// is logged but then mapped like any other status. Returns false when no reply
// arrived (HttpStatus 0, message in `error`).
bool SendLogged(const Endpoint& ep, THttpRequest request, const TCancelFlagPtr& cancel, THttpResponse& response,
                QString& error) {
  // The request is taken by value, so these time-outs do not change the caller's copy.
  ApplyTimeouts(request, ep.ConnectMs, ep.TransferMs);
  AppLog::WriteLog(QString::fromUtf8(ep.RequestLine) + request.Url);
  response = THttpClient::Send(request, cancel);
  bool accepted = false;
  // No list holds 0, so a missing reply is never accepted.
  for (int status : ep.Accepted) accepted = accepted || status == response.Status;
  // Status 0 takes the client's error text; any other unlisted status, e.g. 422, becomes "HTTP
  // 422" but, not being 0, falls through and returns true.
  if (response.Status == 0 || !accepted) {
    error = response.Status == 0 ? response.Error : QStringLiteral("HTTP %1").arg(response.Status);
    if (ep.ErrorLine) AppLog::WriteLog(QString::fromUtf8(ep.ErrorLine) + error);
    if (response.Status == 0) return false;
  }
  // Written for every reply that arrived, listed or not, when the endpoint has a prefix.
  if (ep.StatusLine)
    AppLog::WriteLog(QString::fromUtf8(ep.StatusLine) + QString::number(response.Status) +
                     QStringLiteral(" body len=") + QString::number(response.Body.size()));
  return true;
}

}  // namespace

// Affects only requests sent after this call.
void TServerApiClient::SetTimeoutsForTests(int connectMs, int transferMs) {
  g_testConnectMs = connectMs;
  g_testTransferMs = transferMs;
}

QString TServerApiClient::BadReplyText() { return QStringLiteral("서버 응답 형식이 올바르지 않습니다."); }

QString TServerApiClient::TrimTrailingSlash(const QString& base) {
  QString s = AppText::Trim(base);
  while (s.endsWith(QLatin1Char('/'))) s.chop(1);
  return s;
}

// Checks input before any network call: StoreId and LoginId must be non-blank, Password only
// non-empty. The IDs are trimmed into the body; the password is sent unchanged.
TServerLoginResult TServerApiClient::Login(const QString& base, const TServerLoginRequest& request,
                                           const TCancelFlagPtr& cancel) {
  TServerLoginResult result;
  if (AppText::IsBlank(request.StoreId)) {
    result.ErrorMessage = QStringLiteral("매장 ID를 입력해 주세요.");
    return result;
  }
  if (AppText::IsBlank(request.LoginId)) {
    result.ErrorMessage = QStringLiteral("로그인 ID를 입력해 주세요.");
    return result;
  }
  if (request.Password.isEmpty()) {
    result.ErrorMessage = QStringLiteral("비밀번호를 입력해 주세요.");
    return result;
  }
  json body;
  body["storeId"] = AppText::Trim(request.StoreId).toStdString();
  body["storeLoginId"] = AppText::Trim(request.LoginId).toStdString();
  body["storeLoginPw"] = request.Password.toStdString();

  // No Authorization header, fixed 10 s/25 s time-outs and no accepted list, so every status that
  // arrives is logged and parsed.
  THttpRequest http = JsonRequest("POST", TrimTrailingSlash(base) + QStringLiteral("/stores/login"), {}, false);
  http.Body = QByteArray::fromStdString(body.dump());
  ApplyTimeouts(http, 10000, 25000);
  AppLog::WriteLog(QStringLiteral("ServerApiClient.Login: POST ") + http.Url);
  const THttpResponse response = THttpClient::Send(http, cancel);
  // No reply: HttpStatus stays 0 and the client's error text is returned.
  if (response.Status == 0) {
    result.ErrorMessage = response.Error;
    AppLog::WriteLog(QStringLiteral("ServerApiClient.Login: HTTP error ") + response.Error);
    return result;
  }
  result.HttpStatus = response.Status;
  AppLog::WriteLog(QStringLiteral("ServerApiClient.Login: HTTP ") + QString::number(response.Status) +
                   QStringLiteral(" body len=") + QString::number(response.Body.size()));

  json reply;
  if (!SyncJson::ParseObject(response.Body, reply)) {
    // An empty body, or an HTML page of a proxy in front of the server.
    result.ErrorMessage = AppText::IsBlank(QString::fromUtf8(response.Body))
                              ? BadReplyText()
                              : BadReplyText() + QStringLiteral(" (HTTP %1)").arg(response.Status);
    return result;
  }
  result.Token = SyncJson::StringField(reply, "token");
  const json* store = SyncJson::Object(reply, "store");
  if (store) {
    result.StoreId = SyncJson::StringField(*store, "storeId");
    result.StoreName = SyncJson::StringField(*store, "storeName");
  }
  // Success needs exactly 200 and a non-empty token; a 200 without a token falls through to the
  // message lookups, ending in the generic text with the status.
  result.Success = response.Status == 200 && !result.Token.isEmpty();
  if (!result.Success) {
    // Reads "message" before "errorMessage", the reverse of UploadPosSale.
    result.ErrorMessage = SyncJson::StringField(reply, "message");
    if (result.ErrorMessage.isEmpty()) result.ErrorMessage = SyncJson::StringField(reply, "errorMessage");
    if (result.ErrorMessage.isEmpty()) result.ErrorMessage = QStringLiteral("로그인 실패 (HTTP %1)").arg(response.Status);
  }
  return result;
}

// Sends the payload as given and classifies the reply in this order: no reply, token expired, rate
// limited, blank 2xx, non-JSON body, non-2xx JSON, then 2xx JSON that must carry data.id.
// 401/419/429 are decided before the body is read, so a 429 with an HTML body is still
// RateLimited.
TServerUploadResult TServerApiClient::UploadPosSale(const QString& base, const QString& token,
                                                    const QString& payloadJson, const TCancelFlagPtr& cancel) {
  TServerUploadResult result;
  THttpRequest http = JsonRequest("POST", TrimTrailingSlash(base) + QStringLiteral("/posSales"), token, true);
  http.Body = payloadJson.toUtf8();
  THttpResponse response;
  QString error;
  if (!SendLogged(kUpload, http, cancel, response, error)) {
    result.ErrorMessage = error;
    return result;
  }
  result.HttpStatus = response.Status;
  const int status = response.Status;
  if (status == 401 || status == 419) {
    result.TokenExpired = true;
    result.ErrorMessage = kTokenExpiredText;
    return result;
  }
  if (status == 429) {
    result.RateLimited = true;
    result.RetryAfterSec = ParseRetryAfter(response.Header("Retry-After"));
    result.ErrorMessage = kRateLimitedText;
    return result;
  }
  const bool ok2xx = status >= 200 && status <= 299;
  // A 204 or a blank 200 has no ServerId, so it fails with kNoServerIdText rather than the
  // bad-reply text.
  if (ok2xx && AppText::IsBlank(QString::fromUtf8(response.Body))) {
    result.ErrorMessage = kNoServerIdText;
    return result;
  }
  json reply;
  if (!SyncJson::ParseObject(response.Body, reply)) {
    // A blank non-2xx body, e.g. a bare 500, gets here with BadReply false and the text without a
    // status.
    result.BadReply = !AppText::IsBlank(QString::fromUtf8(response.Body));
    result.ErrorMessage = result.BadReply ? BadReplyText() + QStringLiteral(" (HTTP %1)").arg(status) : BadReplyText();
    return result;
  }
  if (!ok2xx) {
    // 422 counts as Refused although kUpload does not list it; 500, 502 or 503 leave Refused
    // false.
    result.Refused = status == 400 || status == 404 || status == 409 || status == 422;
    result.ErrorMessage = SyncJson::StringField(reply, "errorMessage");
    if (result.ErrorMessage.isEmpty()) result.ErrorMessage = SyncJson::StringField(reply, "message");
    if (result.ErrorMessage.isEmpty()) result.ErrorMessage = QStringLiteral("업로드 실패 (HTTP %1)").arg(status);
    return result;
  }
  // Without a "data" object ServerId stays empty and the call fails below.
  if (const json* data = SyncJson::Object(reply, "data")) {
    result.ServerId = SyncJson::StringField(*data, "id");
    const auto version = data->find("syncSchemaVersion");
    // Read only when the key holds a number, clamped into int range so 2^40 becomes INT_MAX
    // instead of wrapping; otherwise it stays 0.
    if (version != data->end() && version->is_number())
      result.SyncSchemaVersion = static_cast<int>(
          std::clamp<std::int64_t>(SyncJson::Int64Field(*data, "syncSchemaVersion", 0),
                                   std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  }
  result.Success = !result.ServerId.isEmpty();
  if (!result.Success) result.ErrorMessage = kNoServerIdText;
  return result;
}

namespace {

// Shared tail of the three catalog-style calls: no reply gives HttpStatus 0 and the client's
// error; any other reply is mapped from status, body and Retry-After.
TServerCatalogResult CatalogCall(const Endpoint& ep, const THttpRequest& http, const TCancelFlagPtr& cancel) {
  TServerCatalogResult result;
  THttpResponse response;
  QString error;
  if (!SendLogged(ep, http, cancel, response, error)) {
    result.ErrorMessage = error;
    return result;
  }
  result.HttpStatus = response.Status;
  TServerApiClient::MapCatalogResponse(result, QString::fromUtf8(response.Body), response.Header("Retry-After"));
  return result;
}

}  // namespace

TServerCatalogResult TServerApiClient::DownloadMenuCatalogSnapshot(const QString& base, const QString& token,
                                                                   const QString& storeId, const QString& etag,
                                                                   const TCancelFlagPtr& cancel) {
  const QString url = AppUrlUtils::WithQuery(TrimTrailingSlash(base) + QStringLiteral("/menuCatalog/snapshot"),
                                             {{QStringLiteral("storeId"), AppText::Trim(storeId)}});
  THttpRequest http = JsonRequest("GET", url, token, true);
  // A non-blank ETag lets the server answer 304, which becomes NotModified with Success still
  // false.
  if (!AppText::IsBlank(etag)) http.Headers.append(std::pair<QByteArray, QByteArray>("If-None-Match", AppText::Trim(etag).toUtf8()));
  return CatalogCall(kSnapshot, http, cancel);
}

TServerCatalogResult TServerApiClient::SyncMenuCatalog(const QString& base, const QString& token,
                                                       const QString& batchJson, const TCancelFlagPtr& cancel) {
  THttpRequest http = JsonRequest("POST", TrimTrailingSlash(base) + QStringLiteral("/menuCatalog/sync"), token, true);
  http.Body = batchJson.toUtf8();
  return CatalogCall(kCatalogPush, http, cancel);
}

// afterBusinessDate and afterId are appended only when non-blank, so a call without them sends
// just storeId, terminalId, fromBusinessDate and pageSize; pageSize is sent unchecked.
TServerCatalogResult TServerApiClient::DownloadSalesRestorePage(const QString& base, const QString& token,
                                                                const QString& storeId, const QString& terminalId,
                                                                const QString& fromBusinessDate,
                                                                const QString& afterBusinessDate,
                                                                const QString& afterId, int pageSize,
                                                                const TCancelFlagPtr& cancel) {
  AppUrlUtils::QueryParams params{{QStringLiteral("storeId"), AppText::Trim(storeId)},
                                  {QStringLiteral("terminalId"), AppText::Trim(terminalId)},
                                  {QStringLiteral("fromBusinessDate"), AppText::Trim(fromBusinessDate)},
                                  {QStringLiteral("pageSize"), QString::number(pageSize)}};
  if (!AppText::IsBlank(afterBusinessDate))
    params.append({QStringLiteral("afterBusinessDate"), AppText::Trim(afterBusinessDate)});
  if (!AppText::IsBlank(afterId)) params.append({QStringLiteral("afterId"), AppText::Trim(afterId)});
  const QString url = AppUrlUtils::WithQuery(TrimTrailingSlash(base) + QStringLiteral("/posSales/restore"), params);
  return CatalogCall(kRestore, JsonRequest("GET", url, token, true), cancel);
}

// Body is stored on every path, success or not. Branches are tried in order 401/419, 304, 429,
// 2xx, then failure, so each reply sets the flags of one branch only.
void TServerApiClient::MapCatalogResponse(TServerCatalogResult& result, const QString& body,
                                          const QString& retryAfter) {
  result.Body = body;
  const int status = result.HttpStatus;
  if (status == 401 || status == 419) {
    result.TokenExpired = true;
    result.ErrorMessage = kTokenExpiredText;
  } else if (status == 304) {
    result.NotModified = true;
  } else if (status == 429) {
    result.RateLimited = true;
    result.RetryAfterSec = ParseRetryAfter(retryAfter);
    result.ErrorMessage = kRateLimitedText;
  } else if (status >= 200 && status <= 299) {
    result.Success = true;
  } else {
    // Default text, replaced below by the server JSON's "err", or else its "message", when
    // present.
    result.ErrorMessage = QStringLiteral("카탈로그 동기화 실패 (HTTP %1)").arg(status);
    json reply;
    const bool serverReply = SyncJson::ParseObject(body.toUtf8(), reply);
    // Only the server's own JSON refuses rows; an HTML page from a proxy in
    // between says nothing about them, and taking it as a refusal would shut every
    // pending edit out of the push for good. A blank 400/409 stays the server's
    // refusal of the whole batch.
    result.DeadLetter = (status == 400 || status == 409) && (serverReply || AppText::IsBlank(body));
    if (serverReply) {
      const QString err = SyncJson::StringField(reply, "err");
      const QString message = SyncJson::StringField(reply, "message");
      if (!err.isEmpty())
        result.ErrorMessage = err;
      else if (!message.isEmpty())
        result.ErrorMessage = message;
    }
  }
}

// Splits at the first colon only, so "Retry-After: Wed, 21 Oct 10:00:00" keeps the time's colons
// in the value. Lines without a colon are skipped, the first match wins, and no match gives an
// empty string.
QString TServerApiClient::FindResponseHeader(const QStringList& headerLines, const QString& name) {
  for (const QString& line : headerLines) {
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0) continue;
    if (AppText::SameText(AppText::Trim(line.left(colon)), AppText::Trim(name)))
      return AppText::Trim(line.mid(colon + 1));
  }
  return {};
}

// Traces: " +007 " gives 7, "-5" gives 0, "0" gives 0, an 11-digit number gives cap, while "1.5",
// "-" and "-x" give nothing.
std::optional<int> TServerApiClient::ParseWholeSeconds(const QString& value, int cap) {
  QString digits = AppText::Trim(value);
  const bool negative = digits.startsWith(QLatin1Char('-'));
  if (negative || digits.startsWith(QLatin1Char('+'))) digits.remove(0, 1);
  if (digits.isEmpty()) return std::nullopt;
  for (const QChar c : digits)
    if (c < u'0' || c > u'9') return std::nullopt;
  // The sign check comes after the digit scan, so "-x" still yields nothing while any negative
  // number reads as 0.
  if (negative) return 0;
  while (digits.size() > 1 && digits.front() == u'0') digits.remove(0, 1);
  // However many digits: more than ten are beyond any cap an int can hold.
  if (digits.size() > 10) return cap;
  // At most ten digits fit in qlonglong, so toLongLong cannot overflow; e.g. 9999999999 with cap
  // 1000000000 gives the cap.
  const qlonglong seconds = digits.toLongLong();
  return seconds < 1 ? 0 : static_cast<int>(std::min<qlonglong>(seconds, cap));
}

// Whole seconds are tried first; any other text is read as a date of the form "Day, DD Mon YYYY
// HH:MM:SS GMT".
int TServerApiClient::ParseRetryAfter(const QString& value) {
  const QString v = AppText::Trim(value);
  if (v.isEmpty()) return 0;
  if (const std::optional<int> seconds = ParseWholeSeconds(v, kRetryAfterCapSec)) return *seconds;

  // Without a comma indexOf gives -1 and mid(0) keeps the whole value, so a date without a weekday
  // parses too.
  const qsizetype comma = v.indexOf(QLatin1Char(','));
  const QStringList parts = v.mid(comma + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // Needs day, month, year and time; any zone token after them is ignored and the time is taken as
  // UTC.
  if (parts.size() < 4) return 0;
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int month = 0;
  // Month names match case-insensitively; no match leaves 0 and the value is rejected.
  for (int i = 0; i < 12; ++i)
    if (AppText::SameText(parts[1], QString::fromLatin1(kMonths[i]))) month = i + 1;
  bool dayOk = false, yearOk = false;
  const int day = parts[0].toInt(&dayOk);
  const int year = parts[2].toInt(&yearOk);
  const QStringList hms = parts[3].split(QLatin1Char(':'));
  if (!dayOk || !yearOk || month == 0 || hms.size() != 3) return 0;
  int t[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    t[i] = hms[i].toInt(&ok);
    if (!ok) return 0;
  }
  // Validity checks reject e.g. 31 Feb or 25:00:00; a two-digit year is taken literally.
  const QDate date(year, month, day);
  const QTime time(t[0], t[1], t[2]);
  if (!date.isValid() || !time.isValid()) return 0;
  const QDateTime at(date, time, Qt::UTC);
  // Compared with Clock::Current() in UTC: a date 1.4 s ahead rounds to 1, 0.4 s ahead rounds to
  // 0, and a past date gives 0.
  const qint64 diffMs = Clock::Current().Now().toUTC().msecsTo(at);
  const auto rounded = static_cast<qint64>(std::llround(static_cast<double>(diffMs) / 1000.0));
  return rounded >= 1 ? static_cast<int>(std::min<qint64>(rounded, kRetryAfterCapSec)) : 0;
}

// Blocking call to the stored base URL without a cancel flag; errorMessage is cleared so it is
// empty after success.
bool TServerAuthService::Login(const QString& storeId, const QString& loginId, const QString& password,
                               QString& errorMessage) {
  errorMessage.clear();
  TServerLoginRequest request{AppText::Trim(storeId), AppText::Trim(loginId), password};
  const TServerLoginResult result = TServerApiClient::Login(TServerSessionService::GetServerBaseUrl(), request);
  if (result.Success) {
    // Falls back to the returned StoreId when the server sent no name; the session keeps loginId
    // as passed, untrimmed.
    const QString storeName = result.StoreName.isEmpty() ? result.StoreId : result.StoreName;
    TServerSessionService::SaveSession(result.Token, result.StoreId, storeName, loginId);
    return true;
  }
  // Generic text only when the client gave no message.
  errorMessage = result.ErrorMessage.isEmpty() ? QStringLiteral("서버 로그인에 실패했습니다.") : result.ErrorMessage;
  return false;
}

void TServerAuthService::Logout() { TServerSessionService::ClearSession(); }

bool TServerAuthService::IsLoggedIn() { return TServerSessionService::IsLoggedIn(); }
