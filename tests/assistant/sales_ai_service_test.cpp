// The assistant's question flow against the fake LLM service on loopback and a
// real database: guards, keyword and LLM routing with its one retry, the tool
// chain, the cached summary and the local fallback, and the worker thread.
#include "assistant/sales_ai_service.h"
#include "assistant/sales_ai_summary_cache.h"
#include "assistant/sales_ai_tool_catalog.h"
#include "assistant/upstage_chat_provider.h"
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "data/database.h"
#include "data/server_session_service.h"
#include "data/store_context_service.h"
#include "support/fake_llm_server.h"
#include "support/fake_store_server.h"
#include "support/scoped_env.h"
#include "support/temp_env.h"
#include "sync/worker_thread.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The closing user message of every summary request; the keyword test compares the third message
// of the request with it exactly.
const QString kReportInstruction = QStringLiteral("위 결과를 한국어로 쉽고 정중하게 요약해서 점주에게 설명해줘.");
// Appended to an advisory answer after the trimmed LLM text, joined by a blank CRLF line.
const QString kDisclaimer =
    QStringLiteral("\r\n\r\n※ 위 내용은 매출 데이터 기반 참고 의견입니다. 실제 판단은 점주님께서 해 주세요.");

// Each test starts from the same state: a pinned clock, the Korean locale, both loopback servers
// running, the assistant enabled in direct mode with the server's key, an empty summary cache, and
// two completed orders for the current store totalling 20,000.
class SalesAiServiceTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // The clock is pinned so that "today" resolves to the business date of the orders inserted
    // below, and "yesterday" resolves to the day before it.
    clock_ = std::make_unique<ScopedClock>(QDateTime(QDate(2026, 12, 10), QTime(15, 0)));
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    TStoreContextService::EnsureLocalDefaults();
    ASSERT_TRUE(llm_.Start());
    ASSERT_TRUE(store_.Start());
    // The store server answers its chat proxy path from the LLM server's script, so proxy-mode
    // questions share one script and one request count with direct mode.
    store_.ChatProxy = [this](const FakeHttpRequest& r) { return llm_.Respond(r); };
    // The short timeouts keep failing calls quick; TearDown puts both overrides back to their
    // defaults.
    TUpstageChatProvider::OverrideApiBaseUrlForTests(llm_.BaseUrl());
    TUpstageChatProvider::SetTimeoutsForTests(3000, 3000);
    // Session calls go to the store server, which the proxy-mode and session tests rely on.
    TServerSessionService::OverrideOfficialEndpoints(store_.BaseUrl(), QStringLiteral("http://127.0.0.1:1/admin"));
    TServerSessionService::EnsureDefaults();
    // The cache is process-wide, so it is cleared here and in TearDown to keep an answer from an
    // earlier test from being served.
    TSalesAiSummaryCache::Clear();
    TServerSessionService::WriteSetting(QStringLiteral("upstage_ai_enabled"), QStringLiteral("true"));
    TServerSessionService::WriteSetting(QStringLiteral("upstage_api_key"), llm_.ApiKey);
    // false selects direct mode, where requests go straight to the LLM server with the stored key;
    // the guard test uses true for the proxy mode.
    TServerSessionService::SetAiConnectionMode(false);

    const QString store = TStoreContextService::CurrentStoreProfileId();
    // One card order of 12,000 and one cash order of 8,000, both COMPLETED and paid, on the same
    // business date as "today".
    Db().ExecSql(QStringLiteral(
        "INSERT INTO orders (order_id, order_no, display_order_no, store_profile_id, business_date, order_status, "
        "payment_status, payment_method, order_type, placed_at, subtotal_amount, discount_amount, total_amount) "
        "VALUES ('o1', 'o1', '20261210-01-0001', '%1', '20261210', 'COMPLETED', 'paid', 'card', 'store', "
        "'2026-12-10T09:00:00', 12000, 0, 12000), "
        "('o2', 'o2', '20261210-01-0002', '%1', '20261210', 'COMPLETED', 'paid', 'cash', 'table', "
        "'2026-12-10T11:00:00', 8000, 0, 8000)")
                     .arg(store));
    // Three americanos for 12,000 and two lattes for 8,000, so top_menus ranks the americano
    // first.
    Db().ExecSql(QStringLiteral(
        "INSERT INTO order_items (order_item_id, order_id, menu_name_snapshot, quantity, line_total_amount) VALUES "
        "('i1', 'o1', '아메리카노', 3, 12000), ('i2', 'o2', '카페라떼', 2, 8000)"));
  }

  void TearDown() override {
    // Workers are stopped first, with up to 5 s, so that none still uses the servers, settings or
    // database torn down below; processEvents then runs what is still queued on the main thread.
    TWorkerThread::StopAll(5000);
    QCoreApplication::processEvents();
    llm_.Stop();
    store_.Stop();
    TUpstageChatProvider::OverrideApiBaseUrlForTests({});
    TUpstageChatProvider::SetTimeoutsForTests(0, 0);
    TServerSessionService::OverrideOfficialEndpoints({}, {});
    TSalesAiSummaryCache::Clear();
    // The clock goes last, before the database, in the reverse of the order SetUp used.
    clock_.reset();
    DbTest::TearDown();
  }

  // The four outputs of one query: the success flag, the text shown to the owner, the description
  // of the tool calls that ran, and the raw tool result text.
  struct Outcome {
    bool ok = false;
    QString answer;
    QString description;
    QString result;
  };

  // On the main thread, tools run directly.
  Outcome Ask(const QString& question, const TAiToolExecutor& executor = {}) {
    Outcome o;
    // The configuration is reloaded on every call, so settings a test changes between questions
    // take effect; an empty executor is passed when none is given.
    o.ok = TSalesAiService::QueryAnalyst(question, TSalesAiService::LoadConfig(), executor, o.answer, o.description,
                                         o.result);
    return o;
  }

  // Runs one tool directly with a limit of 5 for the given period; tests compare the service's
  // result with it to show that the same tool ran with the same arguments.
  static QString Tool(const QString& name, const QString& period = QStringLiteral("today")) {
    return TSalesAiService::ExecuteTool(
        TSalesAiToolCatalog::MakeToolCall(name, TSalesAiToolCatalog::ResolvePeriod(period), 5));
  }

  // Reads the whole current log file. If it cannot be opened the text is empty, so "contains"
  // checks fail and "does not contain" checks pass.
  static QString LogText() {
    QFile f(AppLog::CurrentLogFilePath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  std::unique_ptr<ScopedClock> clock_;
  FakeLlmServer llm_;
  FakeStoreServer store_;
};

// Each case restores a working direct configuration and then breaks one thing. A value of " true"
// with a leading space reads as disabled while "TRUE" is accepted, and a key of only spaces counts
// as missing.
TEST_F(SalesAiServiceTest, GuardsAnswerWithTheirTextAndSendNothing) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    QString answer;
  };
  const Case cases[] = {
      {"disabled", [] { TServerSessionService::WriteSetting(QStringLiteral("upstage_ai_enabled"), QStringLiteral(" true")); },
       QStringLiteral("AI 비서 기능이 비활성화 상태입니다.\r\n설정 > 연동 탭에서 기능을 활성화해 주세요.")},
      {"proxy without login", [] { TServerSessionService::SetAiConnectionMode(true); },
       QStringLiteral("AI 연동이 서버 프록시 모드입니다.\r\n사이드바에서 Velto-POS 서버 로그인을 먼저 해 주세요.\r\n"
                      "(설정 > 연동에서 연결 방식을 변경할 수 있습니다)")},
      {"direct without key",
       [] { TServerSessionService::WriteSetting(QStringLiteral("upstage_api_key"), QStringLiteral("  ")); },
       QStringLiteral("AI 연동이 직접 Upstage 모드입니다.\r\n설정 > 연동 탭에서 Upstage API Key를 입력해 주세요.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TServerSessionService::WriteSetting(QStringLiteral("upstage_ai_enabled"), QStringLiteral("TRUE"));
    TServerSessionService::WriteSetting(QStringLiteral("upstage_api_key"), llm_.ApiKey);
    TServerSessionService::SetAiConnectionMode(false);
    c.setup();
    const Outcome o = Ask(QStringLiteral("오늘 매출 요약해줘"));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.answer, c.answer);
    EXPECT_TRUE(o.description.isEmpty());
  }
  // Checked once after all three cases: no guard sent anything to the LLM server or to the proxy
  // path.
  EXPECT_EQ(llm_.RequestCount(), 0);
  EXPECT_TRUE(store_.Requests(QStringLiteral("/api/ai/chat/completions")).empty());
}

// Settings and environment are both trimmed. A blank environment value is ignored, so " route-set
// " gives "route-set". A non-blank environment value wins over the setting, so " solar-pro2 "
// gives "solar-pro2". When both are empty, the built-in defaults apply.
TEST_F(SalesAiServiceTest, ConfigurationComesFromSettingsAndTheEnvironment) {
  TServerSessionService::WriteSetting(QStringLiteral("upstage_ai_routing_model"), QStringLiteral(" route-set "));
  TServerSessionService::WriteSetting(QStringLiteral("upstage_ai_summary_model"), QStringLiteral(""));
  {
    ScopedEnv blank("ROVIVIZA_AI_ROUTING_MODEL", "   ");
    ScopedEnv unset("ROVIVIZA_AI_SUMMARY_MODEL", {}, true);
    const TAiRuntimeConfig c = TSalesAiService::LoadConfig();
    EXPECT_EQ(c.RoutingModel, QStringLiteral("route-set"));
    EXPECT_EQ(c.SummaryModel, QStringLiteral("solar-open2"));
    EXPECT_TRUE(c.Enabled);
    EXPECT_FALSE(c.UseProxy);
    EXPECT_EQ(c.ServerBaseUrl, store_.BaseUrl());
  }
  {
    ScopedEnv routing("ROVIVIZA_AI_ROUTING_MODEL", " solar-pro2 ");
    ScopedEnv summary("ROVIVIZA_AI_SUMMARY_MODEL", "sum-env");
    const TAiRuntimeConfig c = TSalesAiService::LoadConfig();
    EXPECT_EQ(c.RoutingModel, QStringLiteral("solar-pro2"));
    EXPECT_EQ(c.SummaryModel, QStringLiteral("sum-env"));
  }
  TServerSessionService::WriteSetting(QStringLiteral("upstage_ai_routing_model"), QString());
  ScopedEnv unset("ROVIVIZA_AI_ROUTING_MODEL", {}, true);
  EXPECT_EQ(TSalesAiService::LoadConfig().RoutingModel, QStringLiteral("solar-1-mini-chat"));

  // HashHex gives 16 lowercase hex digits. These fixed values pin the exact hash, including the
  // one for an empty string, which the log's qHash field uses.
  EXPECT_EQ(TSalesAiService::HashHex(QString()), QStringLiteral("cbf29ce484222325"));
  EXPECT_EQ(TSalesAiService::HashHex(QStringLiteral("a")), QStringLiteral("af63dc4c8601ec8c"));
  EXPECT_EQ(TSalesAiService::HashHex(QStringLiteral("foobar")), QStringLiteral("85944171f73967e8"));
}

// With the assistant disabled and no key, a preset tool call still runs top_menus and builds its
// answer from that result, without any request to the LLM server.
TEST_F(SalesAiServiceTest, QuickButtonAnswersLocallyWithTheAssistantOff) {
  TServerSessionService::WriteSetting(QStringLiteral("upstage_ai_enabled"), QStringLiteral("false"));
  TServerSessionService::WriteSetting(QStringLiteral("upstage_api_key"), QString());
  const TAiToolCall preset = TSalesAiToolCatalog::MakeToolCall(
      QStringLiteral("top_menus"), TSalesAiToolCatalog::ResolvePeriod(QStringLiteral("today")), 5);
  Outcome o;
  o.ok = TSalesAiService::QueryAnalystWithTool(QStringLiteral("오늘 인기 메뉴"), preset, TSalesAiService::LoadConfig(),
                                               true, {}, o.answer, o.description, o.result);
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.result, Tool(QStringLiteral("top_menus")));
  EXPECT_TRUE(o.answer.contains(QStringLiteral("아메리카노"))) << o.answer.toStdString();
  EXPECT_EQ(o.description, TSalesAiToolCatalog::DescribeToolCall(preset));
  EXPECT_EQ(llm_.RequestCount(), 0);
}

// "매출 요약" matches the keywords, so sales_summary runs with no routing call. The summary reply's
// surrounding spaces are trimmed before it becomes the answer.
TEST_F(SalesAiServiceTest, KeywordQuestionIsSummarisedOnceAndThenServedFromTheCache) {
  llm_.ScriptCompletion(QStringLiteral("  오늘 매출은 20,000원입니다.  "));
  const QString question = QStringLiteral("오늘 매출 요약해줘");
  const Outcome first = Ask(question);
  ASSERT_TRUE(first.ok) << first.answer.toStdString();
  EXPECT_EQ(first.answer, QStringLiteral("오늘 매출은 20,000원입니다."));
  EXPECT_EQ(first.result, Tool(QStringLiteral("sales_summary")));

  auto requests = llm_.Requests();
  ASSERT_EQ(requests.size(), 1u);  // no routing call for a keyword match
  const auto& summary = requests[0];
  EXPECT_EQ(summary.Model(), QStringLiteral("solar-open2"));
  EXPECT_DOUBLE_EQ(summary.Temperature(), 0.2);
  ASSERT_EQ(summary.MessageCount(), 3);
  // The user message joins these lines with CRLF: the question, the description, the section count
  // (1), and the result.
  EXPECT_TRUE(summary.Content(0).startsWith(QStringLiteral("You are the Velto-POS AI Store Assistant.\r\nAnswer in")));
  EXPECT_EQ(summary.Content(1), QStringLiteral("사용자 질문: ") + question + QStringLiteral("\r\n실행 기능: ") +
                                    first.description + QStringLiteral("\r\n조회 섹션 수: 1\r\n조회 결과:\r\n") +
                                    first.result);
  EXPECT_EQ(summary.Content(2), kReportInstruction);

  // The same question in the same mode is served from the cache: no new request is sent and a hit
  // is logged.
  const Outcome second = Ask(question);
  EXPECT_EQ(second.answer, first.answer);
  EXPECT_EQ(llm_.RequestCount(), 1);
  EXPECT_TRUE(LogText().contains(QStringLiteral("AI.SummaryCache hit=true")));

  // The other connection mode is another cache entry.
  TServerSessionService::SetAiConnectionMode(true);
  // Proxy mode with a saved session builds a different cache key, so the question is summarised
  // again. This time it goes through the store server's proxy path, which forwards it to the LLM
  // server, bringing the count to 2.
  TServerSessionService::SaveSession(store_.Token, store_.StoreId, store_.StoreName, QStringLiteral("0001"));
  const Outcome viaProxy = Ask(question);
  EXPECT_TRUE(viaProxy.ok);
  EXPECT_EQ(llm_.RequestCount(), 2);
  EXPECT_EQ(store_.Requests(QStringLiteral("/api/ai/chat/completions")).size(), 1u);
}

// Appended after the local tool text whenever no summary could be obtained.
const QString kUnreachable = QStringLiteral("※ AI 서비스에 연결하지 못해 매장 데이터 조회 결과를 그대로 보여드려요.");

// A 503 still gives ok with the local text: the trimmed result, a blank line, then kUnreachable.
// Nothing is cached, so the second ask sends a new request and gets the summary.
TEST_F(SalesAiServiceTest, FailedSummaryFallsBackToTheLocalTextAndIsNotCached) {
  llm_.Script(FakeHttpReply::Json(503, "busy"));
  const Outcome first = Ask(QStringLiteral("오늘 매출 요약해줘"));
  EXPECT_TRUE(first.ok);
  EXPECT_EQ(first.answer, first.result.trimmed() + QStringLiteral("\r\n\r\n") + kUnreachable);
  llm_.ScriptCompletion(QStringLiteral("요약된 답변"));
  const Outcome second = Ask(QStringLiteral("오늘 매출 요약해줘"));
  EXPECT_EQ(second.answer, QStringLiteral("요약된 답변"));
  EXPECT_EQ(llm_.RequestCount(), 2);
}

// No AI service at the address: a typed question that the keywords route is
// answered at once with the tools' own texts, as an answer reads (no headings
// of the calls), and one line says the AI could not be reached.
TEST_F(SalesAiServiceTest, WithoutTheAiServiceATypedQuestionReadsAsAnAnswer) {
  // The port is kept while its server stops, so the connection itself fails instead of returning
  // an HTTP error.
  const std::uint16_t port = llm_.Port();
  llm_.Stop();
  TUpstageChatProvider::OverrideApiBaseUrlForTests(QStringLiteral("http://127.0.0.1:%1").arg(port));
  const Outcome o = Ask(QStringLiteral("오늘 매출이랑 결제 비율 알려줘"));
  ASSERT_TRUE(o.ok) << o.answer.toStdString();
  // The result keeps a "--- name(" heading for each section. The answer joins the first tool's
  // text as it stands with the second's trimmed text, without those headings.
  EXPECT_TRUE(o.result.startsWith(QStringLiteral("--- sales_summary(")));
  EXPECT_EQ(o.answer, Tool(QStringLiteral("sales_summary")) + QStringLiteral("\r\n\r\n") +
                          Tool(QStringLiteral("payment_breakdown")).trimmed() + QStringLiteral("\r\n\r\n") +
                          kUnreachable);
  EXPECT_FALSE(o.answer.contains(QStringLiteral("---")));
}

// In an English program the line that the AI could not be reached is English
// too: the owner must be able to read why the answer is the plain data.
TEST_F(SalesAiServiceTest, TheLineThatTheAiCouldNotBeReachedIsInTheProgramsLanguage) {
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  const std::uint16_t port = llm_.Port();
  llm_.Stop();
  TUpstageChatProvider::OverrideApiBaseUrlForTests(QStringLiteral("http://127.0.0.1:%1").arg(port));
  const Outcome o = Ask(QStringLiteral("오늘 매출 요약해줘"));
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  ASSERT_TRUE(o.ok) << o.answer.toStdString();
  // Only the last CRLF line is checked, for Hangul syllables (U+AC00 to U+D7A3). The locale is
  // restored before any assertion can return early.
  const QString last = o.answer.split(QStringLiteral("\r\n")).last();
  bool hangul = false;
  for (QChar c : last) hangul = hangul || (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3);
  EXPECT_FALSE(hangul) << last.toStdString();
}

// A question that asks for suggestions gets the suggestions clause in the system prompt. The
// reply's trailing newline is trimmed and kDisclaimer is appended.
TEST_F(SalesAiServiceTest, AdvisoryAnswerCarriesTheDisclaimer) {
  llm_.ScriptCompletion(QStringLiteral("아메리카노를 아침 세트로 강화해 보세요.\n"));
  const Outcome o = Ask(QStringLiteral("오늘 인기 메뉴 보고 신메뉴 방향 제안해줘"));
  ASSERT_TRUE(o.ok) << o.answer.toStdString();
  EXPECT_EQ(o.answer, QStringLiteral("아메리카노를 아침 세트로 강화해 보세요.") + kDisclaimer);
  const auto requests = llm_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].Content(0).contains(QStringLiteral("The store owner asked for suggestions")));
}

// With no keyword match, the first request routes the question: the routing model at 0.1,
// RoutingPrompt as the system message, and the bare question. The tool call is found in a fenced
// JSON block after some prose; the second request summarises.
TEST_F(SalesAiServiceTest, FreeQuestionIsRoutedByTheLlmThenSummarised) {
  llm_.ScriptCompletion(
      QStringLiteral("네, 이렇게 조회할게요:\n```json\n{\"tool\":\"payment_breakdown\",\"args\":{\"period\":\"today\"}}\n```"));
  llm_.ScriptCompletion(QStringLiteral("카드가 60%입니다."));
  const QString question = QStringLiteral("손님들이 뭘로 많이 계산했지?");
  const Outcome o = Ask(question);
  ASSERT_TRUE(o.ok) << o.answer.toStdString();
  EXPECT_EQ(o.answer, QStringLiteral("카드가 60%입니다."));
  EXPECT_TRUE(o.description.startsWith(QStringLiteral("payment_breakdown(오늘")));
  EXPECT_EQ(o.result, Tool(QStringLiteral("payment_breakdown")));
  const auto requests = llm_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Model(), QStringLiteral("solar-1-mini-chat"));
  EXPECT_DOUBLE_EQ(requests[0].Temperature(), 0.1);
  ASSERT_EQ(requests[0].MessageCount(), 2);
  EXPECT_EQ(requests[0].Content(0), TSalesAiToolCatalog::RoutingPrompt());
  EXPECT_EQ(requests[0].Content(1), question);
}

// The first reply has no JSON. The second request repeats both original messages, then adds that
// reply as the assistant and a correction carrying the parse error as the user. A "text" tool
// answers with its message and is not summarised.
TEST_F(SalesAiServiceTest, RoutingRetriesOnceWithTheCorrection) {
  const QString question = QStringLiteral("가게 상황 좀 봐줘");
  // Invalid, then valid.
  llm_.ScriptCompletion(QStringLiteral("잘 모르겠어요"));
  llm_.ScriptCompletion(QStringLiteral("{\"tool\":\"text\",\"args\":{\"message\":\"무엇을 도와드릴까요?\"}}"));
  Outcome o = Ask(question);
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.answer, QStringLiteral("무엇을 도와드릴까요?"));
  EXPECT_EQ(o.description, QStringLiteral("text"));
  auto requests = llm_.Requests();
  ASSERT_EQ(requests.size(), 2u);  // a text reply is not summarised
  ASSERT_EQ(requests[1].MessageCount(), 4);
  EXPECT_EQ(requests[1].Role(2), QStringLiteral("assistant"));
  EXPECT_EQ(requests[1].Content(2), QStringLiteral("잘 모르겠어요"));
  EXPECT_EQ(requests[1].Role(3), QStringLiteral("user"));
  EXPECT_EQ(requests[1].Content(3),
            QStringLiteral("Your previous reply was invalid. Return ONE JSON object only. Error: LLM 응답에서 JSON 도구 "
                           "호출을 찾지 못했습니다."));

  // Invalid twice: no third call.
  llm_.ClearRequests();
  // A second invalid reply, here an unknown tool, ends the question with the error and the
  // capability text; no third request is made.
  llm_.ScriptCompletion(QStringLiteral("잘 모르겠어요"));
  llm_.ScriptCompletion(QStringLiteral("{\"tool\":\"weather\"}"));
  o = Ask(question);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.answer, QStringLiteral("질문을 이해하지 못했습니다.\r\n지원하지 않는 도구입니다: weather\r\n\r\n") +
                          TSalesAiToolCatalog::CapabilityText());
  EXPECT_EQ(llm_.RequestCount(), 2);

  // A routing call that fails outright is not retried.
  llm_.ClearRequests();
  // An HTTP error on the routing call is reported as "HTTP 429: slow" and sent only once.
  llm_.Script(FakeHttpReply::Json(429, "slow"));
  o = Ask(question);
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.answer.startsWith(QStringLiteral("질문을 이해하지 못했습니다.\r\nHTTP 429: slow\r\n\r\n")));
  EXPECT_EQ(llm_.RequestCount(), 1);
}

// A tool whose result is an error text in parentheses is dropped from the chain. If it is not the
// first, the rest still runs and is summarised; if it is the first, the question fails without an
// LLM call.
TEST_F(SalesAiServiceTest, FailingToolsShortenOrEndTheChain) {
  // "매출이랑 결제" routes to sales_summary + payment_breakdown.
  auto failSecond = [](const TAiToolCall& call, QString& result) {
    result = call.Name == QLatin1String("payment_breakdown") ? QStringLiteral("(DB 조회 에러: 디스크 오류)")
                                                             : TSalesAiService::ExecuteTool(call);
  };
  llm_.ScriptCompletion(QStringLiteral("매출 요약입니다."));
  Outcome o = Ask(QStringLiteral("오늘 매출이랑 결제 비율 알려줘"), failSecond);
  ASSERT_TRUE(o.ok) << o.answer.toStdString();
  EXPECT_TRUE(o.description.startsWith(QStringLiteral("sales_summary(")));
  EXPECT_FALSE(o.description.contains(QStringLiteral("payment_breakdown")));
  EXPECT_TRUE(o.result.startsWith(QStringLiteral("--- sales_summary(")));
  auto requests = llm_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The dropped payment_breakdown is not counted, so the summary request reports one section.
  EXPECT_TRUE(requests[0].Content(1).contains(QStringLiteral("\r\n조회 섹션 수: 1\r\n")));

  // Both tools fine: two headed sections.
  llm_.ClearRequests();
  // Cleared so that this ask cannot be answered from the entry the first ask stored.
  TSalesAiSummaryCache::Clear();
  o = Ask(QStringLiteral("오늘 매출이랑 결제 비율 알려줘"));
  EXPECT_TRUE(o.result.contains(QStringLiteral("\r\n--- payment_breakdown(")));
  EXPECT_TRUE(o.description.contains(QStringLiteral(" + payment_breakdown(")));

  // The first tool failing ends the question.
  llm_.ClearRequests();
  auto failAll = [](const TAiToolCall&, QString& result) { result = QStringLiteral("(DB 조회 에러: 디스크 오류)"); };
  o = Ask(QStringLiteral("오늘 매출 요약해줘"), failAll);
  EXPECT_FALSE(o.ok);
  // The error line is the tool's result without its parentheses: "(DB 조회 에러: 디스크 오류)" becomes "DB
  // 조회 에러: 디스크 오류".
  EXPECT_EQ(o.answer, QStringLiteral("데이터 조회 중 오류가 발생했습니다.\r\nDB 조회 에러: 디스크 오류\r\n실행 기능: ") +
                          o.description);
  EXPECT_EQ(llm_.RequestCount(), 0);
}

// The whole question on a worker: tools run on the main thread, the business
// date is the one taken there, and the log holds no question, answer or secret.
TEST_F(SalesAiServiceTest, WorkerThreadAnswersWithToolsOnTheMainThread) {
  const QString question = QStringLiteral("비밀질문 오늘 매출 요약해줘");
  const QString secretAnswer = QStringLiteral("비밀답변 오늘은 20,000원을 파셨어요.");
  llm_.ScriptCompletion(secretAnswer);
  // The config and the business date are read on the main thread before the worker starts. The
  // worker gets the date through BusinessDateScope, and MainThreadExecutor runs the tools back on
  // the main thread.
  const TAiRuntimeConfig config = TSalesAiService::LoadConfig();
  const QString businessDate = TStoreContextService::CurrentBusinessDate();
  Outcome o;
  std::atomic<bool> done{false};
  TWorkerThread* worker = TWorkerThread::Start([&](TWorkerThread& self) {
    TSalesAiToolCatalog::BusinessDateScope scope(businessDate);
    o.ok = TSalesAiService::QueryAnalyst(question, config, TSalesAiService::MainThreadExecutor(self), o.answer,
                                         o.description, o.result);
    done = true;
  });
  ASSERT_TRUE(worker->WaitFor(20000));
  ASSERT_TRUE(done.load());
  EXPECT_TRUE(o.ok) << o.answer.toStdString();
  EXPECT_EQ(o.answer, secretAnswer);
  EXPECT_EQ(o.result, Tool(QStringLiteral("sales_summary")));

  const QString log = LogText();
  // The log carries only the question's hash; the question, the answer, the API key and the
  // session token must not appear.
  EXPECT_TRUE(log.contains(QStringLiteral("qHash=") + TSalesAiService::HashHex(question)));
  EXPECT_FALSE(log.contains(QStringLiteral("비밀질문")));
  EXPECT_FALSE(log.contains(QStringLiteral("비밀답변")));
  EXPECT_FALSE(log.contains(llm_.ApiKey));
  EXPECT_FALSE(log.contains(store_.Token));
}

// Stopping the program while the LLM takes its time: the request is aborted and
// the worker ends without waiting for the 60 s time-out.
TEST_F(SalesAiServiceTest, ShutdownAbortsARunningQuestion) {
  // The real timeouts, with a reply that never comes, make only StopAll able to end the request
  // quickly.
  TUpstageChatProvider::SetTimeoutsForTests(0, 0);  // the real 60 s
  FakeHttpReply stall;
  stall.Stall = true;
  llm_.Script(stall);
  const TAiRuntimeConfig config = TSalesAiService::LoadConfig();
  const QString businessDate = TStoreContextService::CurrentBusinessDate();
  std::atomic<bool> done{false};
  TWorkerThread::Start([&](TWorkerThread& self) {
    TSalesAiToolCatalog::BusinessDateScope scope(businessDate);
    QString answer, description, result;
    TSalesAiService::QueryAnalyst(QStringLiteral("오늘 매출 요약해줘"), config, TSalesAiService::MainThreadExecutor(self),
                                  answer, description, result);
    done = true;
  });
  // Serve the tool call until the summary request reaches the stalling server.
  for (int i = 0; i < 2000 && llm_.RequestCount() == 0; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(5);
  }
  ASSERT_EQ(llm_.RequestCount(), 1);
  // StopAll must abort the stalled request and see the worker end within 5 s.
  EXPECT_TRUE(TWorkerThread::StopAll(5000));
  EXPECT_TRUE(done.load());
  EXPECT_EQ(TWorkerThread::LiveCount(), 0);
}

}  // namespace

namespace {

// A question whose worker is being stopped runs no tool on the main thread any more.
TEST_F(SalesAiServiceTest, StoppedWorkerRunsNoTool) {
  // Cancellation is requested before the query runs, so MainThreadExecutor declines the tool. The
  // result then starts with "(도구 실행 에러" and the question fails before any LLM call.
  const TAiRuntimeConfig config = TSalesAiService::LoadConfig();
  Outcome o;
  TWorkerThread* worker = TWorkerThread::Start([&](TWorkerThread& self) {
    TSalesAiToolCatalog::BusinessDateScope scope(QStringLiteral("20261210"));
    self.RequestCancel();
    o.ok = TSalesAiService::QueryAnalyst(QStringLiteral("오늘 매출 요약해줘"), config,
                                         TSalesAiService::MainThreadExecutor(self), o.answer, o.description, o.result);
  });
  ASSERT_TRUE(worker->WaitFor(20000));
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.result.startsWith(QStringLiteral("(도구 실행 에러")));
  EXPECT_TRUE(o.answer.startsWith(QStringLiteral("데이터 조회 중 오류가 발생했습니다.\r\n도구 실행 에러")));
  EXPECT_EQ(llm_.RequestCount(), 0);
}

}  // namespace

namespace {

// The periods count from the business date; off the main thread it is never
// read from the database by that thread.
TEST_F(SalesAiServiceTest, BusinessDateOffTheMainThread) {
  // A TWorkerThread resolves "yesterday" without a BusinessDateScope, giving the day before the
  // pinned business date. A plain std::thread asking for BusinessDate gets an AppError instead.
  QString fromWorker;
  TWorkerThread* worker = TWorkerThread::Start([&](TWorkerThread&) {
    fromWorker = TSalesAiToolCatalog::ResolvePeriod(QStringLiteral("yesterday")).StartDate;
  });
  ASSERT_TRUE(worker->WaitFor(20000));
  EXPECT_EQ(fromWorker, QStringLiteral("20261209"));

  bool raised = false;
  std::thread plain([&] {
    try {
      TSalesAiToolCatalog::BusinessDate();
    } catch (const AppError&) {
      raised = true;
    }
  });
  plain.join();
  EXPECT_TRUE(raised);
}

}  // namespace

namespace {

// Through the store server: the summary meets an expired session. The owner
// still gets the local answer, and the session is ended on the main thread.
TEST_F(SalesAiServiceTest, ExpiredProxySessionDuringAQuestionEndsTheSession) {
  // The proxy path answers 419, so nothing reaches the LLM server. The owner still gets the local
  // text with kUnreachable and ok set to true, and the session is ended.
  TServerSessionService::SetAiConnectionMode(true);
  TServerSessionService::SaveSession(store_.Token, store_.StoreId, store_.StoreName, QStringLiteral("0001"));
  store_.Script(QStringLiteral("/api/ai/chat/completions"), FakeHttpReply::Json(419, R"({"message":"expired"})"));
  const TAiRuntimeConfig config = TSalesAiService::LoadConfig();
  ASSERT_TRUE(config.UseProxy);
  Outcome o;
  TWorkerThread* worker = TWorkerThread::Start([&](TWorkerThread& self) {
    TSalesAiToolCatalog::BusinessDateScope scope(QStringLiteral("20261210"));
    o.ok = TSalesAiService::QueryAnalyst(QStringLiteral("오늘 매출 요약해줘"), config,
                                         TSalesAiService::MainThreadExecutor(self), o.answer, o.description, o.result);
  });
  ASSERT_TRUE(worker->WaitFor(20000));
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.answer, o.result.trimmed() + QStringLiteral("\r\n\r\n") + kUnreachable);
  EXPECT_FALSE(TServerSessionService::IsLoggedIn());
  EXPECT_EQ(llm_.RequestCount(), 0);
}

}  // namespace
