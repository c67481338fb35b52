// The LLM client against the fake chat-completions service and the store
// server's proxy: request shape, every status and failure mapped to its code,
// and the expired proxy session ended on the main thread.
#include "assistant/upstage_chat_provider.h"
#include "data/server_session_service.h"
#include "support/fake_llm_server.h"
#include "support/fake_store_server.h"
#include "support/temp_env.h"
#include "sync/worker_thread.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Fixed two-message request whose model, temperature, roles and contents the direct-request test
// reads back, in order, from the fake server.
TAiChatRequest SimpleRequest() {
  TAiChatRequest request;
  request.Model = QStringLiteral("solar-1-mini-chat");
  request.Temperature = 0.1;
  request.Messages = {{QStringLiteral("system"), QStringLiteral("라우팅 규칙")},
                      {QStringLiteral("user"), QStringLiteral("오늘 매출 알려줘")}};
  return request;
}

// Builds a JSON reply with the given status. The Retry-After header is only added when a value is
// passed, so most cases send none.
FakeHttpReply Reply(int status, const QByteArray& body, const QByteArray& retryAfter = {}) {
  FakeHttpReply reply = FakeHttpReply::Json(status, body);
  if (!retryAfter.isEmpty()) reply.AddHeader("Retry-After", retryAfter);
  return reply;
}

QString Repeat(const QString& piece, int times) {
  QString s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

// Every test talks to a freshly started fake chat service. SetUp points the provider's base URL at
// it with both timeouts at 3000 ms. TearDown stops worker threads before stopping the server and
// clearing both overrides, so no worker still calls the server or touches the session afterwards.
class UpstageChatProviderTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(llm_.Start());
    TUpstageChatProvider::OverrideApiBaseUrlForTests(llm_.BaseUrl());
    TUpstageChatProvider::SetTimeoutsForTests(3000, 3000);
  }
  void TearDown() override {
    TWorkerThread::StopAll(5000);
    // Processing events after the workers stop lets any calls they queued for the main thread run
    // before the fake server and database are torn down.
    QCoreApplication::processEvents();
    llm_.Stop();
    TUpstageChatProvider::OverrideApiBaseUrlForTests({});
    TUpstageChatProvider::SetTimeoutsForTests(0, 0);
    DbTest::TearDown();
  }

  // Sends one request through a new direct-mode provider holding the fake service's key.
  TAiChatResponse ChatDirect(const TAiChatRequest& request = SimpleRequest()) {
    TAiChatResponse response;
    TUpstageChatProvider::CreateDirect(llm_.ApiKey)->Chat(request, response);
    return response;
  }

  FakeLlmServer llm_;
};

// The content is kept exactly as sent, code fences included. The token counts 120, 30 and 150 are
// copied from the usage block of the scripted completion.
TEST_F(UpstageChatProviderTest, DirectRequestCarriesKeyModelTemperatureAndMessagesInOrder) {
  llm_.ScriptCompletion(QStringLiteral("```json\n{\"tool\":\"sales_summary\"}\n```"));
  const TAiChatResponse response = ChatDirect();

  ASSERT_TRUE(response.Success) << response.ErrorMessage.toStdString();
  EXPECT_EQ(response.ErrorCode, 0);
  EXPECT_EQ(response.HttpStatus, 200);
  EXPECT_EQ(response.Content, QStringLiteral("```json\n{\"tool\":\"sales_summary\"}\n```"));  // not trimmed
  EXPECT_EQ(response.FinishReason, QStringLiteral("stop"));
  EXPECT_TRUE(response.ResponseId.startsWith(QStringLiteral("chatcmpl-")));
  EXPECT_EQ(response.PromptTokens, 120);
  EXPECT_EQ(response.CompletionTokens, 30);
  EXPECT_EQ(response.TotalTokens, 150);

  const auto requests = llm_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.Http.Header("Authorization"), "Bearer " + llm_.ApiKey.toUtf8());
  EXPECT_EQ(r.Http.Header("Content-Type"), "application/json");
  EXPECT_EQ(r.Model(), QStringLiteral("solar-1-mini-chat"));
  EXPECT_DOUBLE_EQ(r.Temperature(), 0.1);
  ASSERT_EQ(r.MessageCount(), 2);
  EXPECT_EQ(r.Role(0), QStringLiteral("system"));
  EXPECT_EQ(r.Content(0), QStringLiteral("라우팅 규칙"));
  EXPECT_EQ(r.Role(1), QStringLiteral("user"));
  EXPECT_EQ(r.Content(1), QStringLiteral("오늘 매출 알려줘"));
  // Members in the order written.
  const std::string body = r.Http.Body.toStdString();
  EXPECT_LT(body.find("\"model\""), body.find("\"temperature\""));
  EXPECT_LT(body.find("\"temperature\""), body.find("\"messages\""));
}

// Statuses 400, 404, 409, 413 and 422 map to code 4; 401 and 403 to 2; 408 and 418 to 8, with the
// 418 body left out; 429 to 3; and 500 and 504 to 5. Error bodies are cut to 240 characters, with
// a surrogate-pair emoji counting as one, so 300 repeated characters leave 240. A 200 whose
// content is blank, missing, not a string, or not inside a JSON object gives code 7.
TEST_F(UpstageChatProviderTest, EveryStatusAndReplyShapeMapsToItsCode) {
  const QString long404 = Repeat(QStringLiteral("가"), 300);
  const QString emoji = Repeat(QString::fromUtf8("😀"), 300);  // surrogate pairs in UTF-16
  struct Case {
    FakeHttpReply reply;
    int code;
    QString message;
    int retryAfter;
    bool success;
  };
  const QString bad = QStringLiteral("올바르지 않은 API 응답 형식입니다.");
  // A 419 maps to code 2 with the fixed session-expired text instead of the body. A Retry-After
  // given in seconds becomes RetryAfterSeconds, while an HTTP date leaves it 0.
  const Case cases[] = {
      {Reply(400, R"({"error":"bad"})"), 4, QStringLiteral("HTTP 400: {\"error\":\"bad\"}"), 0, false},
      {Reply(401, R"({"error":"key"})"), 2, QStringLiteral("HTTP 401: {\"error\":\"key\"}"), 0, false},
      {Reply(403, "no"), 2, QStringLiteral("HTTP 403: no"), 0, false},
      {Reply(404, long404.toUtf8()), 4, QStringLiteral("HTTP 404: ") + Repeat(QStringLiteral("가"), 240), 0, false},
      {Reply(404, emoji.toUtf8()), 4, QStringLiteral("HTTP 404: ") + Repeat(QString::fromUtf8("😀"), 240), 0, false},
      {Reply(408, "slow"), 8, QStringLiteral("HTTP 408: slow"), 0, false},
      {Reply(409, "c"), 4, QStringLiteral("HTTP 409: c"), 0, false},
      {Reply(413, "big"), 4, QStringLiteral("HTTP 413: big"), 0, false},
      {Reply(418, "teapot body is not read"), 8, QStringLiteral("HTTP 418: "), 0, false},
      {Reply(419, "expired"), 2, QStringLiteral("서버 세션이 만료되었습니다. 다시 로그인해 주세요."), 0, false},
      {Reply(422, "u"), 4, QStringLiteral("HTTP 422: u"), 0, false},
      {Reply(429, "slow down", "30"), 3, QStringLiteral("HTTP 429: slow down"), 30, false},
      {Reply(429, "later", "Wed, 21 Oct 2026 07:28:00 GMT"), 3, QStringLiteral("HTTP 429: later"), 0, false},
      {Reply(500, "oops"), 5, QStringLiteral("HTTP 500: oops"), 0, false},
      {Reply(504, "gw"), 5, QStringLiteral("HTTP 504: gw"), 0, false},
      {FakeLlmServer::Completion(QStringLiteral("  \r\n ")), 7, bad, 0, false},
      {Reply(200, R"({"id":"x","choices":[]})"), 7, bad, 0, false},
      {Reply(200, R"({"choices":[{"message":{"content":5}}]})"), 7, bad, 0, false},
      {Reply(200, R"([1,2])"), 7, bad, 0, false},
      {Reply(200, "<html>proxy error</html>"), 7, bad, 0, false},
      {Reply(200, ""), 7, bad, 0, false},
      {FakeLlmServer::Completion(QStringLiteral("답변"), false), 0, QString(), 0, true},
  };
  // The server is rescripted for each row, and HttpStatus must echo the scripted status, including
  // 200 for the rows whose body fails to parse.
  for (const Case& c : cases) {
    llm_.Script(c.reply);
    const TAiChatResponse response = ChatDirect();
    SCOPED_TRACE(c.reply.Status);
    SCOPED_TRACE(c.reply.Body.left(60).toStdString());
    EXPECT_EQ(response.ErrorCode, c.code);
    EXPECT_EQ(response.ErrorMessage, c.message);
    EXPECT_EQ(response.Success, c.success);
    EXPECT_EQ(response.HttpStatus, c.reply.Status);
    EXPECT_EQ(response.RetryAfterSeconds, c.retryAfter);
    // Only the success row checks tokens: its completion is built with false and its total must be
    // 0. Every failure must leave Content empty, even when a body was received.
    if (c.success) {
      EXPECT_EQ(response.Content, QStringLiteral("답변"));
      EXPECT_EQ(response.TotalTokens, 0);
    } else {
      EXPECT_TRUE(response.Content.isEmpty());
    }
  }
}

// Usage is read separately from the choice, so token counts survive a reply that is rejected with
// code 7 for lacking content.
TEST_F(UpstageChatProviderTest, UsageIsReadEvenWhenTheChoiceIsUnusable) {
  llm_.Script(Reply(200, R"({"choices":[{"message":{}}],"usage":{"prompt_tokens":7,"completion_tokens":0,"total_tokens":7}})"));
  const TAiChatResponse response = ChatDirect();
  EXPECT_EQ(response.ErrorCode, 7);
  EXPECT_EQ(response.PromptTokens, 7);
  EXPECT_EQ(response.TotalTokens, 7);
}

// Blank credentials are detected after trimming and fail before any connection: code 1 for a
// direct key, code 2 for a proxy token, with no status and no elapsed time. The proxy provider
// here also targets the fake service, so a request count of zero covers both calls.
TEST_F(UpstageChatProviderTest, MissingCredentialsSendNothing) {
  TAiChatResponse response;
  TUpstageChatProvider::CreateDirect(QStringLiteral("   "))->Chat(SimpleRequest(), response);
  EXPECT_EQ(response.ErrorCode, 1);
  EXPECT_EQ(response.ErrorMessage, QStringLiteral("Upstage API Key가 설정되지 않았습니다."));
  EXPECT_EQ(response.HttpStatus, 0);
  EXPECT_EQ(response.ElapsedMs, 0);

  TUpstageChatProvider::CreateProxy(llm_.BaseUrl(), QStringLiteral(" \t "))->Chat(SimpleRequest(), response);
  EXPECT_EQ(response.ErrorCode, 2);
  EXPECT_EQ(response.ErrorMessage, QStringLiteral("서버 로그인이 필요합니다."));
  EXPECT_EQ(response.HttpStatus, 0);
  EXPECT_EQ(llm_.RequestCount(), 0);
}

// Timeouts are lowered to 1000 and 300 ms so the stalled reply fails quickly. They stay lowered
// for the refused call below until TearDown clears them.
TEST_F(UpstageChatProviderTest, TransportFailuresAreCodeSixWithoutStatus) {
  struct Case {
    const char* name;
    FakeHttpReply reply;
  };
  FakeHttpReply stall;
  stall.Stall = true;
  FakeHttpReply closed = FakeLlmServer::Completion(QStringLiteral("잘린 답변"));
  closed.CloseMidBody = true;
  TUpstageChatProvider::SetTimeoutsForTests(1000, 300);
  for (const Case& c : {Case{"stall", stall}, Case{"closed", closed}}) {
    llm_.Script(c.reply);
    const TAiChatResponse response = ChatDirect();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(response.ErrorCode, 6);
    EXPECT_EQ(response.HttpStatus, 0);
    EXPECT_FALSE(response.ErrorMessage.isEmpty());
    EXPECT_TRUE(response.Content.isEmpty());
    // The wait is part of the call's time.
    if (c.reply.Stall) {
      EXPECT_GT(response.ElapsedMs, 0);
    }
  }

  // The port is kept so the server can restart on it after the refused call, because the base URL
  // set in SetUp still names that port.
  const quint16 port = llm_.Port();
  llm_.Stop();
  const TAiChatResponse refused = ChatDirect();
  EXPECT_EQ(refused.ErrorCode, 6);
  EXPECT_EQ(refused.HttpStatus, 0);
  EXPECT_TRUE(llm_.Start(port));
}

// The proxy address is trimmed and stripped of trailing slashes before the endpoint path is
// appended. The proxy token is trimmed and sent without a Bearer prefix. A direct key follows
// Bearer and a space exactly as given, inner spaces included.
TEST_F(UpstageChatProviderTest, ProxyAddressAndTokenAreTrimmedAndSentRaw) {
  auto provider = TUpstageChatProvider::CreateProxy(QStringLiteral("  https://srv.example//  "),
                                                    QStringLiteral("  tok-1  "));
  EXPECT_EQ(provider->ServerBaseUrl(), QStringLiteral("https://srv.example"));
  EXPECT_EQ(provider->EndpointUrl(), QStringLiteral("https://srv.example/api/ai/chat/completions"));
  EXPECT_EQ(provider->AuthorizationValue(), QStringLiteral("tok-1"));
  EXPECT_EQ(provider->ProviderName(), QStringLiteral("radariza-vivova"));
  EXPECT_EQ(TUpstageChatProvider::ModeName(true), QStringLiteral("server_proxy"));

  auto direct = TUpstageChatProvider::CreateDirect(QStringLiteral(" k "));
  EXPECT_EQ(direct->AuthorizationValue(), QStringLiteral("Bearer  k "));  // the key is kept unchanged
  EXPECT_EQ(direct->ProviderName(), QStringLiteral("upstage"));
  EXPECT_EQ(TUpstageChatProvider::ModeName(false), QStringLiteral("direct_upstage"));

  FakeStoreServer store;
  // The fake store forwards its chat endpoint to the fake chat service, so the proxy call gets the
  // scripted completion and the store records the header it received.
  store.ChatProxy = [this](const FakeHttpRequest& r) { return llm_.Respond(r); };
  ASSERT_TRUE(store.Start());
  llm_.ScriptCompletion(QStringLiteral("프록시 답변"));
  TAiChatResponse response;
  TUpstageChatProvider::CreateProxy(QStringLiteral(" ") + store.BaseUrl() + QStringLiteral("//"),
                                    QStringLiteral(" ") + store.Token + QStringLiteral(" "))
      ->Chat(SimpleRequest(), response);
  EXPECT_TRUE(response.Success);
  EXPECT_EQ(response.Content, QStringLiteral("프록시 답변"));
  const auto seen = store.Requests(QStringLiteral("/api/ai/chat/completions"));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Header("Authorization"), store.Token.toUtf8());
  store.Stop();
}

// In direct mode, a 419 still yields code 2 but leaves the saved store-server session untouched,
// unlike the proxy case in the next test.
TEST_F(UpstageChatProviderTest, DirectModeLeavesTheServerSessionAloneOn419) {
  TServerSessionService::SaveSession(QStringLiteral("tok-1"), QStringLiteral("s1"), QStringLiteral("카페"),
                                     QStringLiteral("0001"));
  llm_.Script(Reply(419, "expired"));
  const TAiChatResponse response = ChatDirect();
  EXPECT_EQ(response.ErrorCode, 2);
  EXPECT_EQ(TServerSessionService::GetAuthToken(), QStringLiteral("tok-1"));
}

// The worker meets a 419 while the main thread is blocked waiting for it: the
// logout still runs, on the main thread, before Chat returns.
TEST_F(UpstageChatProviderTest, ExpiredProxySessionEndsOnTheMainThreadWithoutDeadlock) {
  // The session service is pointed at the fake store and given a saved session, and the store's
  // chat endpoint is scripted to answer 419 so that the proxy call expires it.
  FakeStoreServer store;
  ASSERT_TRUE(store.Start());
  TServerSessionService::OverrideOfficialEndpoints(store.BaseUrl(), QStringLiteral("http://127.0.0.1:1/admin"));
  TServerSessionService::EnsureDefaults();
  TServerSessionService::SaveSession(store.Token, store.StoreId, store.StoreName, QStringLiteral("0001"));
  store.Script(QStringLiteral("/api/ai/chat/completions"), Reply(419, R"({"message":"expired"})"));

  // Base URL and token are read here, on the main thread, and captured by the worker.
  const QString base = TServerSessionService::GetServerBaseUrl();
  const QString token = TServerSessionService::GetAuthToken();
  // The main thread writes these inside Synchronize while the worker is still running, so they are
  // atomic; they are only read after WaitFor.
  std::atomic<bool> loggedOutBeforeReturn{false};
  std::atomic<QThread*> logoutThread{nullptr};
  TAiChatResponse response;
  TWorkerThread* worker = TWorkerThread::Start([&](TWorkerThread& self) {
    TUpstageChatProvider::CreateProxy(base, token)->Chat(SimpleRequest(), response);
    // Read on the main thread, where the session lives.
    self.Synchronize([&] {
      loggedOutBeforeReturn = TServerSessionService::GetAuthToken().isEmpty();
      logoutThread = QThread::currentThread();
    });
  });
  // The main thread blocks here while the worker's call needs it for the logout and for
  // Synchronize. Returning within 20 seconds shows that work still ran, and loggedOutBeforeReturn
  // shows the logout had finished when Chat returned.
  ASSERT_TRUE(worker->WaitFor(20000));
  EXPECT_EQ(response.ErrorCode, 2);
  EXPECT_EQ(response.HttpStatus, 419);
  EXPECT_EQ(response.ErrorMessage, QStringLiteral("서버 세션이 만료되었습니다. 다시 로그인해 주세요."));
  EXPECT_TRUE(loggedOutBeforeReturn.load());
  EXPECT_EQ(logoutThread.load(), QCoreApplication::instance()->thread());
  // The logout clears the whole session, store id included, not only the token.
  EXPECT_FALSE(TServerSessionService::IsLoggedIn());
  EXPECT_EQ(TServerSessionService::GetStoreId(), QString());
  // Pending main-thread events are drained before the store stops, and the endpoint override is
  // cleared so later tests don't reach this store.
  QCoreApplication::processEvents();
  store.Stop();
  TServerSessionService::OverrideOfficialEndpoints({}, {});
}

}  // namespace
