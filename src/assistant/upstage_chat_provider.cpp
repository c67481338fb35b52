/*
 * Sends a chat completion request either straight to the Upstage API with a key, or through a
 * store server proxy with a session token, and turns the HTTP reply into a TAiChatResponse. Chat
 * checks the credentials, builds the JSON body, and sends it with timeouts and the worker's cancel
 * flag. It then hands the body to ParseResponse, which maps error statuses to TAiChatError codes
 * and pulls out the first choice's content and the token counts. The base URL override and the
 * timeouts are process-wide test hooks shared by every instance. A 419 in proxy mode ends the
 * server session on the main thread.
 */
#include "assistant/upstage_chat_provider.h"

#include "core/app_clock.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "sync/http_client.h"
#include "sync/server_api_client.h"
#include "sync/sync_json.h"
#include "sync/worker_thread.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <limits>
#include <mutex>

using json = nlohmann::ordered_json;

namespace {

const QString kBadReplyText = QStringLiteral("올바르지 않은 API 응답 형식입니다.");
const QString kSessionExpiredText = QStringLiteral("서버 세션이 만료되었습니다. 다시 로그인해 주세요.");

// Default limits in milliseconds: 10 s to connect, 60 s for the transfer.
constexpr int kConnectTimeoutMs = 10000;
constexpr int kTransferTimeoutMs = 60000;
// Written by SetTimeoutsForTests and read in Chat on any thread, hence atomic; a value of 0 or
// less keeps the defaults.
std::atomic<int> g_testConnectMs{0};
std::atomic<int> g_testTransferMs{0};

// Guards the override string, which, unlike the atomics, needs a lock to be read and written from
// several threads.
std::mutex g_baseUrlMutex;
QString g_baseUrlOverride;

// Statuses whose body Chat reads and parses; any other positive status is handled without its
// body.
bool IsAcceptedStatus(int status) {
  switch (status) {
    case 200: case 201: case 202: case 204: case 400: case 401: case 403: case 404: case 408:
    case 409: case 413: case 419: case 422: case 429: case 500: case 502: case 503: case 504:
      return true;
    default:
      return false;
  }
}

// 422 gives RequestRefused, 419 gives NotAuthorised, 503 gives ServerError, and 418 falls through
// to OtherHttp.
std::uint8_t CodeForStatus(int status) {
  switch (status) {
    case 400: case 404: case 409: case 413: case 422:
      return TAiChatError::RequestRefused;
    case 401: case 403: case 419:
      return TAiChatError::NotAuthorised;
    case 429:
      return TAiChatError::RateLimited;
    default:
      return status >= 500 && status <= 599 ? TAiChatError::ServerError : TAiChatError::OtherHttp;
  }
}

// Whole seconds only; an HTTP date or anything else is 0.
std::int32_t RetryAfterSeconds(const QString& header) {
  // The upper bound passed is the int32 maximum, so any parsed value fits the return type; nothing
  // parseable gives 0.
  return TServerApiClient::ParseWholeSeconds(header, std::numeric_limits<std::int32_t>::max()).value_or(0);
}

// Negative counts, or counts above the int32 range, become 0 rather than being truncated.
std::int32_t TokenCount(const json& usage, const char* name) {
  const std::int64_t value = SyncJson::Int64Field(usage, name, 0);
  if (value < 0 || value > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(value);
}

// Clears Content so a blank or partial reply never reaches the caller alongside the error; token
// counts already read are left in place.
void Unusable(TAiChatResponse& response) {
  response.Success = false;
  response.Content.clear();
  response.ErrorCode = TAiChatError::ReplyUnusable;
  response.ErrorMessage = kBadReplyText;
}

// The session end writes the database, which only the main thread may do. A
// worker hands it over and waits; a worker that is being stopped drops it.
void EndServerSessionOnMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  // With no application object, or on the main thread, Logout runs directly.
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    TServerAuthService::Logout();
    return;
  }
  if (auto* worker = dynamic_cast<TWorkerThread*>(QThread::currentThread())) {
    // A false return means Logout did not run; that is only logged.
    if (!worker->Synchronize([] { TServerAuthService::Logout(); }))
      AppLog::WriteLog(QStringLiteral("UpstageApiClient: session end skipped, the query was stopped"));
    return;
  }
  // Any other thread blocks until the main thread has run Logout, which needs the main thread's
  // event loop to be running.
  QMetaObject::invokeMethod(app, [] { TServerAuthService::Logout(); }, Qt::BlockingQueuedConnection);
}

// Only worker threads can cancel a running request; on any other thread null is passed.
TCancelFlagPtr CurrentCancelFlag() {
  if (auto* worker = dynamic_cast<TWorkerThread*>(QThread::currentThread())) return worker->CancelFlag();
  return nullptr;
}

}  // namespace

QString TUpstageChatProvider::UpstageApiBaseUrl() {
  std::lock_guard lock(g_baseUrlMutex);
  // An empty override means the public default host.
  return g_baseUrlOverride.isEmpty() ? QStringLiteral("https://api.upstage.ai") : g_baseUrlOverride;
}

// EndpointUrl reads the override on every request, so this also affects direct providers that
// already exist.
void TUpstageChatProvider::OverrideApiBaseUrlForTests(const QString& baseUrl) {
  std::lock_guard lock(g_baseUrlMutex);
  g_baseUrlOverride = baseUrl;
}

void TUpstageChatProvider::SetTimeoutsForTests(int connectMs, int transferMs) {
  g_testConnectMs = connectMs;
  g_testTransferMs = transferMs;
}

std::shared_ptr<TUpstageChatProvider> TUpstageChatProvider::CreateDirect(const QString& apiKey) {
  std::shared_ptr<TUpstageChatProvider> provider(new TUpstageChatProvider());
  provider->useProxy_ = false;
  provider->apiKey_ = apiKey;
  return provider;
}

std::shared_ptr<TUpstageChatProvider> TUpstageChatProvider::CreateProxy(const QString& serverBaseUrl,
                                                                        const QString& token) {
  std::shared_ptr<TUpstageChatProvider> provider(new TUpstageChatProvider());
  provider->useProxy_ = true;
  QString base = AppText::Trim(serverBaseUrl);
  while (base.endsWith(u'/')) base.chop(1);
  provider->serverBaseUrl_ = base;
  provider->token_ = AppText::Trim(token);
  return provider;
}

QString TUpstageChatProvider::ProviderName() const {
  return useProxy_ ? QStringLiteral("radariza-vivova") : QStringLiteral("upstage");
}

QString TUpstageChatProvider::ModeName(bool useProxy) {
  return useProxy ? QStringLiteral("server_proxy") : QStringLiteral("direct_upstage");
}

QString TUpstageChatProvider::EndpointUrl() const {
  return useProxy_ ? serverBaseUrl_ + QStringLiteral("/api/ai/chat/completions")
                   : UpstageApiBaseUrl() + QStringLiteral("/v1/chat/completions");
}

QString TUpstageChatProvider::AuthorizationValue() const {
  // The proxy token is sent as the whole Authorization value with no Bearer prefix, unlike the
  // direct API key.
  return useProxy_ ? token_ : QStringLiteral("Bearer ") + apiKey_;
}

QString TUpstageChatProvider::FormatHttpError(int status, const QString& body) {
  // 419 gets the fixed session-expired text instead of the body.
  if (status == 419) return kSessionExpiredText;
  // Characters, not UTF-16 units: a Korean or emoji body is never cut inside one.
  const QList<uint> codePoints = body.toUcs4();
  const QString excerpt = codePoints.size() <= 240
                              ? body
                              : QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), 240);
  return QStringLiteral("HTTP %1: %2").arg(status).arg(excerpt);
}

QString TUpstageChatProvider::ReadResponseText(const QByteArray* stream) {
  if (stream == nullptr || stream->isEmpty()) return {};
  // Invalid UTF-8 sequences become replacement characters rather than failing.
  return QString::fromUtf8(*stream);
}

// Only model, temperature and the role/content pairs are sent, in message order; ordered_json
// keeps the keys in insertion order.
QByteArray TUpstageChatProvider::BuildRequestBody(const TAiChatRequest& request) {
  json body;
  body["model"] = request.Model.toStdString();
  body["temperature"] = request.Temperature;
  json messages = json::array();
  for (const TAiChatMessage& m : request.Messages)
    messages.push_back(json{{"role", m.Role.toStdString()}, {"content", m.Content.toStdString()}});
  body["messages"] = std::move(messages);
  return QByteArray::fromStdString(body.dump());
}

void TUpstageChatProvider::ParseResponse(const QString& body, int status, TAiChatResponse& response) {
  // Starts from a default response, so Success is false on every early return.
  response = TAiChatResponse{};
  response.HttpStatus = status;
  // Any status of 400 or more is an error whatever the body says; the body only feeds the message.
  if (status >= 400) {
    response.ErrorCode = CodeForStatus(status);
    response.ErrorMessage = FormatHttpError(status, body);
    return;
  }
  json reply;
  // Below 400, each of these is ReplyUnusable: a body that is not a JSON object, missing or empty
  // choices, or a first choice without string content.
  if (!SyncJson::ParseObject(body.toUtf8(), reply)) return Unusable(response);
  if (const auto id = reply.find("id"); id != reply.end() && id->is_string())
    response.ResponseId = QString::fromStdString(id->get<std::string>());
  const json* choices = SyncJson::Array(reply, "choices");
  if (choices == nullptr || choices->empty()) return Unusable(response);

  // Token counts are read before the content checks, and Unusable leaves them set, so they survive
  // a bad reply.
  if (const json* usage = SyncJson::Object(reply, "usage")) {
    response.PromptTokens = TokenCount(*usage, "prompt_tokens");
    response.CompletionTokens = TokenCount(*usage, "completion_tokens");
    response.TotalTokens = TokenCount(*usage, "total_tokens");
  }
  const json& first = (*choices)[0];
  if (!first.is_object()) return Unusable(response);
  if (const auto reason = first.find("finish_reason"); reason != first.end() && reason->is_string())
    response.FinishReason = QString::fromStdString(reason->get<std::string>());
  const json* message = SyncJson::Object(first, "message");
  if (message == nullptr) return Unusable(response);
  const auto content = message->find("content");
  if (content == message->end() || !content->is_string()) return Unusable(response);
  response.Content = QString::fromStdString(content->get<std::string>());
  // Content that is only whitespace counts as unusable too.
  response.Success = !AppText::IsBlank(response.Content);
  if (!response.Success) Unusable(response);
}

void TUpstageChatProvider::Chat(const TAiChatRequest& request, TAiChatResponse& response) {
  response = TAiChatResponse{};
  // Credentials are checked before any network use; these early returns leave HttpStatus and
  // ElapsedMs at their defaults.
  if (useProxy_ && AppText::IsBlank(token_)) {
    response.ErrorCode = TAiChatError::NotAuthorised;
    response.ErrorMessage = QStringLiteral("서버 로그인이 필요합니다.");
    return;
  }
  if (!useProxy_ && AppText::IsBlank(apiKey_)) {
    response.ErrorCode = TAiChatError::ApiKeyMissing;
    response.ErrorMessage = QStringLiteral("Upstage API Key가 설정되지 않았습니다.");
    return;
  }
  const std::uint64_t startTick = Clock::Current().TickMs();

  THttpRequest http;
  http.Method = "POST";
  http.Url = EndpointUrl();
  http.Headers = {{"Authorization", AuthorizationValue().toUtf8()}, {"Content-Type", "application/json"}};
  http.ConnectTimeoutMs = g_testConnectMs > 0 ? g_testConnectMs.load() : kConnectTimeoutMs;
  http.TransferTimeoutMs = g_testTransferMs > 0 ? g_testTransferMs.load() : kTransferTimeoutMs;
  http.Body = BuildRequestBody(request);
  AppLog::WriteLog(QStringLiteral("UpstageApiClient: POST ") + http.Url + QStringLiteral(" mode=") +
                   ModeName(useProxy_) + QStringLiteral(" payload=") + QString::number(http.Body.size()) +
                   QStringLiteral(" bytes"));

  // A status of 0 or less means no HTTP reply arrived; reply.Error then holds the reason, as the
  // last branch below uses.
  const THttpResponse reply = THttpClient::Send(http, CurrentCancelFlag());
  const int status = reply.Status;
  if (status > 0 && IsAcceptedStatus(status)) {
    const QString text = ReadResponseText(&reply.Body);
    AppLog::WriteLog(QStringLiteral("UpstageApiClient: HTTP ") + QString::number(status) +
                     QStringLiteral(" response len=") + QString::number(reply.Body.size()) + QStringLiteral(" bytes"));
    ParseResponse(text, status, response);
  } else if (status > 0) {
    // A status the exchange does not accept: its body is not read.
    ParseResponse(QString(), status, response);
    AppLog::WriteLog(QStringLiteral("UpstageApiClient: HTTP POST Exception: unexpected HTTP status ") +
                     QString::number(status));
  } else {
    response.Success = false;
    response.ErrorCode = TAiChatError::Transport;
    response.ErrorMessage = reply.Error;
    AppLog::WriteLog(QStringLiteral("UpstageApiClient: HTTP POST Exception: ") + reply.Error);
  }
  // Retry-After is read on any 429, whichever branch ran; it is 0 when the header is missing or
  // not in whole seconds.
  if (status == 429) response.RetryAfterSeconds = RetryAfterSeconds(reply.Header("Retry-After"));
  // Only proxy mode ends the session, and only after the response has been filled.
  if (status == 419 && useProxy_) EndServerSessionOnMainThread();

  // Set again here because the transport branch never calls ParseResponse; in that branch it holds
  // 0 or a negative value.
  response.HttpStatus = status;
  // Measured from before the request was built until now, so it includes sending and parsing.
  response.ElapsedMs = static_cast<std::int64_t>(Clock::Current().TickMs() - startTick);
}
