/*
 * Answers a store owner's sales question on the assistant's worker thread. RunQueryFlow checks the
 * configuration, then picks a tool chain from a preset, a keyword quick match or an LLM routing
 * call. It runs up to two tools through the executor and turns their text into the answer, either
 * locally or by an LLM summary kept in TSalesAiSummaryCache. A tool failure travels as text that
 * begins with a parenthesised error marker, and HasErrorMarker detects it at each stage.
 * LoadConfig, ExecuteTool and the body of MainThreadExecutor's tool run work on the main thread,
 * while the other steps get everything they need as arguments.
 */
#include "assistant/sales_ai_service.h"

#include "assistant/sales_ai_analytics_service.h"
#include "assistant/sales_ai_summary_cache.h"
#include "assistant/sales_ai_tool_catalog.h"
#include "assistant/upstage_chat_provider.h"
#include "core/app_clock.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/server_session_service.h"
#include "sync/worker_thread.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Prefix of every tool-failure answer; the error text without its parentheses follows it directly,
// after the CRLF.
const QString kDataErrorText = QStringLiteral("데이터 조회 중 오류가 발생했습니다.\r\n");
// Appended only to advisory answers, after a blank line, and cached with them, so a cache hit
// already carries it.
const QString kDisclaimer = QStringLiteral("※ 위 내용은 매출 데이터 기반 참고 의견입니다. 실제 판단은 점주님께서 해 주세요.");

QString Bool(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// Log and cache lengths are UTF-8 byte counts.
qsizetype Bytes(const QString& text) { return text.toUtf8().size(); }

void Log(const QString& text) { AppLog::WriteLog(text); }

// System prompt for questions that IsAdvisoryQuestion marks as advisory; the lines are joined with
// CRLF into one message.
QString AdvisoryPrompt() {
  return QStringList{
      QStringLiteral("You are the Velto-POS AI Store Assistant."),
      QStringLiteral("The store owner asked for suggestions or analysis based on sales data."),
      QStringLiteral("Answer in polite, friendly Korean. Base ALL observations strictly on the provided data."),
      QStringLiteral("Do not mention SQL, SQLite, table names, or internal tool names unless asked."),
      QStringLiteral("Format monetary values cleanly with commas (e.g. 5,000원)."),
      QStringLiteral("You MAY suggest directions grounded in the data (e.g. strengthening menus for a strong time "
                     "slot)."),
      QStringLiteral("You must NEVER invent menu names, sales figures, percentages, or any numbers not in the tool "
                     "result."),
      QStringLiteral("Keep suggestions as directions for the owner to decide, not as definite instructions."),
  }.join(kCrLf);
}

// System prompt for report questions; its rule on multiple sections is for the headed two-tool
// result that ExecuteToolChain builds.
QString ReportPrompt() {
  return QStringList{
      QStringLiteral("You are the Velto-POS AI Store Assistant."),
      QStringLiteral("Answer in polite, friendly Korean based strictly on the provided tool result."),
      QStringLiteral("Do not mention SQL, SQLite, table names, or internal tool names unless asked."),
      QStringLiteral("Format monetary values cleanly with commas (e.g. 5,000원)."),
      QStringLiteral("When the tool result includes period, criteria, counts, or sample limits, reflect them "
                     "naturally in your answer so the store owner understands what was queried."),
      QStringLiteral("When comparing periods or showing changes, naturally mention notable increases or decreases."),
      QStringLiteral("When multiple tool sections are provided, synthesize them into one coherent answer without "
                     "repeating every line."),
  }.join(kCrLf);
}

// The error text of a failed tool without its enclosing parentheses; on
// characters, so a Korean text is never cut inside a character.
QString WithoutEnclosingChars(const QString& text) {
  // Example: "(DB 조회 에러: busy)" loses its first and last code points and becomes "DB 조회 에러: busy";
  // a text shorter than two code points gives an empty string.
  QList<uint> codePoints = text.toUcs4();
  if (codePoints.size() < 2) return {};
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()) + 1, codePoints.size() - 2);
}

void LogToolResult(const QString& result) {
  Log(QStringLiteral("TSalesAiService.RunQueryFlow: toolResultHash=") + TSalesAiService::HashHex(result) +
      QStringLiteral(" toolResultChars=") + QString::number(Bytes(result)));
}

}  // namespace

// ------------------------------------------------------------------ main thread

TAiRuntimeConfig TSalesAiService::LoadConfig() {
  TAiRuntimeConfig config;
  // Only the setting text "true", in any letter case, enables the assistant; a missing or any
  // other value leaves it off.
  config.Enabled = TServerSessionService::GetAppSetting(QStringLiteral("upstage_ai_enabled")).toLower() ==
                   QLatin1String("true");
  config.ProxyMode = TServerSessionService::IsAiServerProxyMode();
  // UseProxy starts as a copy of ProxyMode; CreateProvider, the credential checks in RunQueryFlow
  // and the cache key read UseProxy, while LogConfig reports both.
  config.UseProxy = config.ProxyMode;
  config.ApiKey = TServerSessionService::GetAppSetting(QStringLiteral("upstage_api_key"));
  config.ServerBaseUrl = TServerSessionService::GetServerBaseUrl();
  config.Token = TServerSessionService::GetAuthToken();
  // The environment variable wins over the stored setting, which wins over the built-in model
  // name; see ResolveSetting.
  config.RoutingModel =
      ResolveSetting("ROVIVIZA_AI_ROUTING_MODEL",
                     TServerSessionService::GetAppSetting(QStringLiteral("upstage_ai_routing_model")),
                     QStringLiteral("solar-1-mini-chat"));
  config.SummaryModel =
      ResolveSetting("ROVIVIZA_AI_SUMMARY_MODEL",
                     TServerSessionService::GetAppSetting(QStringLiteral("upstage_ai_summary_model")),
                     QStringLiteral("solar-open2"));
  config.AiUnreachableLine =
      LocalText(QStringLiteral("※ AI 서비스에 연결하지 못해 매장 데이터 조회 결과를 그대로 보여드려요."),
                QStringLiteral("※ The AI service could not be reached, so the store data is shown as it is."));
  return config;
}

QString TSalesAiService::ExecuteTool(const TAiToolCall& call) {
  QString text;
  // The analytics service writes its answer, or its own error text, into text; any exception
  // leaves this method unhandled and is caught by MainThreadExecutor's wrapper.
  TSalesAiAnalyticsService::ExecuteTool(call, text);
  return text;
}

TAiToolExecutor TSalesAiService::MainThreadExecutor(TWorkerThread& worker) {
  // The worker is captured by reference, so it must outlive every use of the returned executor.
  return [&worker](const TAiToolCall& call, QString& result) {
    result.clear();
    QString text;
    // A failure inside the tool is the tool's error text, as the service expects.
    const auto run = [&] {
      try {
        text = ExecuteTool(call);
      } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        AppLog::WriteLog(QStringLiteral("TSalesAiService.MainThreadExecutor: Exception: ") + message);
        // Wrapped so that it starts with the "(DB 조회 에러" marker HasErrorMarker looks for and ends
        // with the ")" that WithoutEnclosingChars drops.
        text = QStringLiteral("(DB 조회 에러: ") + message + QStringLiteral(")");
      }
    };
    // When Synchronize reports false, the result is a tool-error text carrying the second marker
    // instead of whatever text holds.
    if (!worker.Synchronize(run)) {
      result = QStringLiteral("(도구 실행 에러: 조회가 중단되었습니다)");
      return;
    }
    result = text;
  };
}

// ------------------------------------------------------------------ steps

QString TSalesAiService::ResolveSetting(const char* variable, const QString& settingValue,
                                        const QString& defaultValue) {
  // Whitespace-only values count as unset at each level. Example: variable "  " and setting "
  // solar-x " give "solar-x"; both blank give defaultValue.
  const QString fromEnvironment = AppText::Trim(qEnvironmentVariable(variable));
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  const QString fromSetting = AppText::Trim(settingValue);
  return fromSetting.isEmpty() ? defaultValue : fromSetting;
}

QString TSalesAiService::HashHex(const QString& text) {
  // Folds each UTF-8 byte in by XOR and then a 64-bit multiply that wraps on overflow; the same
  // text always gives the same value, so hashes in the log and in cache keys can be compared.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text.toUtf8()) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  // Sixteen lowercase hex digits, zero-padded; for example a hash of 0xab gives
  // "00000000000000ab".
  return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

QString TSalesAiService::IntentName(bool advisory) {
  // Part of the summary cache key, so advisory and report answers over the same data never share
  // an entry.
  return advisory ? QStringLiteral("advisory") : QStringLiteral("report");
}

void TSalesAiService::LogAiCall(const QString& purpose, const QString& providerName, const QString& model,
                                const TAiChatResponse& response) {
  // Logs only status, timing and token counts; the response content appears as its byte length.
  Log(QStringLiteral("AI.Call purpose=%1 provider=%2 model=%3 success=%4 http=%5 elapsedMs=%6 promptTokens=%7 "
                     "completionTokens=%8 totalTokens=%9 responseChars=%10")
          .arg(purpose, providerName, model, Bool(response.Success))
          .arg(response.HttpStatus)
          .arg(response.ElapsedMs)
          .arg(response.PromptTokens)
          .arg(response.CompletionTokens)
          .arg(response.TotalTokens)
          .arg(Bytes(response.Content)));
}

void TSalesAiService::LogConfig(const TAiRuntimeConfig& config, const QString& callerName) {
  Log(QStringLiteral("TSalesAiService.%1: aiEnabled=%2 mode=%3 useProxy=%4 hasToken=%5 hasApiKey=%6 server=%7 "
                     "routingModel=%8 summaryModel=%9")
          .arg(callerName, Bool(config.Enabled), TUpstageChatProvider::ModeName(config.ProxyMode),
               Bool(config.UseProxy), Bool(!AppText::IsBlank(config.Token)), Bool(!AppText::IsBlank(config.ApiKey)),
               config.ServerBaseUrl, config.RoutingModel, config.SummaryModel));
}

std::shared_ptr<IAiChatProvider> TSalesAiService::CreateProvider(const TAiRuntimeConfig& config) {
  // Proxy mode goes through the configured server URL with the login token; otherwise the provider
  // is built from the API key alone.
  if (config.UseProxy) return TUpstageChatProvider::CreateProxy(config.ServerBaseUrl, config.Token);
  return TUpstageChatProvider::CreateDirect(config.ApiKey);
}

QString TSalesAiService::RunToolCall(const TAiToolCall& call, const TAiToolExecutor& executor) {
  // An empty executor makes the tool run in the calling thread through ExecuteTool.
  if (executor) {
    QString result;
    executor(call, result);
    return result;
  }
  return ExecuteTool(call);
}

QString TSalesAiService::LocalAnswer(const QString& result) {
  const QString trimmed = AppText::Trim(result);
  // Blank tool text is replaced by the no-result message, so a local answer is never empty.
  return trimmed.isEmpty() ? QStringLiteral("조회 결과가 없습니다.") : trimmed;
}

bool TSalesAiService::HasErrorMarker(const QString& result) {
  // Only the start of the text is checked, so a marker that appears later in a result does not
  // count as a failure.
  return result.startsWith(QStringLiteral("(DB 조회 에러")) || result.startsWith(QStringLiteral("(도구 실행 에러"));
}

QString TSalesAiService::ExecuteToolChain(const TAiToolChain& chain, const TAiToolExecutor& executor,
                                          TAiToolChain& executed, QString* answers) {
  // executed starts as the full chain and drops to one call only when the second tool fails;
  // callers compare its Count with the chain's to detect that.
  executed = chain;
  QString built;
  QStringList texts;
  // At most the first two calls run; any further calls in the chain are ignored.
  for (int i = 0; i < chain.Count && i < 2; ++i) {
    const TAiToolCall& call = chain.Calls[i];
    const QString text = RunToolCall(call, executor);
    if (HasErrorMarker(text)) {
      // A failing first tool ends the chain with its error text as the result and leaves answers
      // untouched.
      if (i == 0) return text;
      Log(QStringLiteral("TSalesAiService.ExecuteToolChain: secondary tool failed, falling back to primary. tool=") +
          call.Name);
      // A failing second tool is dropped, and the first tool's text stands alone as the result.
      executed.Count = 1;
      break;
    }
    // Example with two tools returning "A\r\n" and "B": the result is "--- d1 ---\r\nA\r\n\r\n---
    // d2 ---\r\nB", and answers is "A\r\n\r\nB".
    if (!built.isEmpty()) built += kCrLf;
    // Headings depend on the chain's count, so a single tool's text goes to the LLM bare.
    if (chain.Count == 2)
      built += QStringLiteral("--- ") + TSalesAiToolCatalog::DescribeToolCall(call) + QStringLiteral(" ---") + kCrLf;
    built += text;
    // The trimmed copies become the local fallback answer, joined with a blank line.
    texts << AppText::Trim(text);
  }
  if (answers) *answers = texts.join(kCrLf + kCrLf);
  return built;
}

bool TSalesAiService::RouteToolCall(IAiChatProvider& provider, const QString& question, const QString& routingModel,
                                    TAiToolChain& chain, QString& error) {
  TAiChatRequest request;
  request.Model = routingModel;
  // A low temperature makes the routing reply less varied, which suits the JSON that
  // ParseToolCallJson expects.
  request.Temperature = 0.1;
  request.Messages = {{QStringLiteral("system"), TSalesAiToolCatalog::RoutingPrompt()},
                      {QStringLiteral("user"), question}};
  Log(QStringLiteral("TSalesAiService.RouteToolCall: Requesting tool routing..."));

  // One routing call; false with the error when no reply came or it does not parse.
  TAiChatResponse response;
  QString parseError;
  // The lambda shares response and parseError with the code after it, which reads them to choose
  // between giving up and retrying.
  const auto ask = [&](const QString& purpose, const QString& hashLabel) {
    provider.Chat(request, response);
    LogAiCall(purpose, provider.ProviderName(), routingModel, response);
    if (!response.Success) {
      error = response.ErrorMessage;
      return false;
    }
    Log(QStringLiteral("TSalesAiService.RouteToolCall: ") + hashLabel + QStringLiteral("=") +
        HashHex(response.Content) + QStringLiteral(" responseChars=") + QString::number(Bytes(response.Content)));
    if (TSalesAiToolCatalog::ParseToolCallJson(response.Content, chain, parseError)) return true;
    error = parseError;
    return false;
  };
  if (ask(QStringLiteral("route"), QStringLiteral("responseHash"))) return true;
  // A failed request is not retried; only a reply that does not parse gets a second chance.
  if (!response.Success) return false;

  Log(QStringLiteral("TSalesAiService.RouteToolCall: parse failed, retrying once. err=") + parseError);
  // The retry replays the bad reply as the assistant turn and adds the parse error as a new user
  // turn; the retry's outcome is final.
  request.Messages.append({QStringLiteral("assistant"), response.Content});
  request.Messages.append(
      {QStringLiteral("user"),
       QStringLiteral("Your previous reply was invalid. Return ONE JSON object only. Error: ") + parseError});
  return ask(QStringLiteral("route_retry"), QStringLiteral("retryResponseHash"));
}

QString TSalesAiService::SummarizeToolResult(IAiChatProvider& provider, const QString& cacheProvider,
                                             const QString& question, const QString& toolDescription,
                                             const QString& toolResult, const QString& localAnswer,
                                             const QString& summaryModel, int sectionCount, bool advisory,
                                             const QString& unreachableLine) {
  // The key holds only hashes and byte lengths of the question and tool result, plus the provider
  // mode, model, prompt version and intent; changing any of these, for example the model or the
  // "summary-v1" tag, leads to a fresh entry.
  const QString key = TSalesAiSummaryCache::BuildKey(
      HashHex(question), static_cast<int>(Bytes(question)), HashHex(toolResult), static_cast<int>(Bytes(toolResult)),
      cacheProvider, summaryModel, QStringLiteral("summary-v1"), IntentName(advisory));
  const QString keyHash = HashHex(key);
  QString cached;
  std::uint64_t ageMs = 0;
  // A hit skips the API call and returns the stored answer, disclaimer included for advisory ones.
  if (TSalesAiSummaryCache::TryGet(key, Clock::Current().TickMs(), cached, ageMs)) {
    Log(QStringLiteral("AI.SummaryCache hit=true keyHash=") + keyHash + QStringLiteral(" ageMs=") +
        QString::number(ageMs) + QStringLiteral(" answerChars=") + QString::number(Bytes(cached)));
    return cached;
  }
  Log(QStringLiteral("AI.SummaryCache hit=false keyHash=") + keyHash);

  TAiChatRequest request;
  request.Model = summaryModel;
  request.Temperature = 0.2;
  request.Messages = {
      {QStringLiteral("system"), advisory ? AdvisoryPrompt() : ReportPrompt()},
      {QStringLiteral("user"), QStringLiteral("사용자 질문: ") + question + QStringLiteral("\r\n실행 기능: ") +
                                   toolDescription + QStringLiteral("\r\n조회 섹션 수: ") +
                                   QString::number(sectionCount) + QStringLiteral("\r\n조회 결과:\r\n") + toolResult},
      {QStringLiteral("user"),
       advisory ? QStringLiteral("위 데이터를 근거로 점주에게 도움이 될 만한 방향을 한국어로 정중하게 제안해줘. "
                                 "데이터에 없는 숫자나 메뉴명은 절대 지어내지 마.")
                : QStringLiteral("위 결과를 한국어로 쉽고 정중하게 요약해서 점주에게 설명해줘.")},
  };
  Log(QStringLiteral("TSalesAiService.SummarizeToolResult: Requesting summarization..."));
  TAiChatResponse response;
  provider.Chat(request, response);
  LogAiCall(QStringLiteral("summarize"), provider.ProviderName(), summaryModel, response);
  if (!response.Success) {
    Log(QStringLiteral("TSalesAiService.SummarizeToolResult: API failed, using local answer. ") +
        response.ErrorMessage);
    // A failed summary is not cached, so the next identical question tries the API again;
    // localAnswer is the joined tool texts without headings.
    return LocalAnswer(localAnswer) + kCrLf + kCrLf + unreachableLine;
  }
  QString answer = response.Content;
  // Report answers are stored untrimmed; RunQueryFlow trims whatever comes back, whether cached or
  // not.
  if (advisory) answer = AppText::Trim(response.Content) + kCrLf + kCrLf + kDisclaimer;
  // Put ignores a blank answer, so an empty reply is returned but never cached.
  TSalesAiSummaryCache::Put(key, answer, Clock::Current().TickMs());
  Log(QStringLiteral("AI.SummaryCache stored=true keyHash=") + keyHash + QStringLiteral(" answerChars=") +
      QString::number(Bytes(answer)));
  return answer;
}

// ------------------------------------------------------------------ the flow

bool TSalesAiService::QueryAnalyst(const QString& question, const TAiRuntimeConfig& config,
                                   const TAiToolExecutor& executor, QString& answer, QString& toolDescription,
                                   QString& toolResult) {
  Log(QStringLiteral("TSalesAiService.QueryAnalyst: Begin qHash=") + HashHex(question) + QStringLiteral(" qChars=") +
      QString::number(Bytes(question)));
  // With no preset and localOnly false, the answer comes from the LLM summary unless routing
  // yields text or a tool fails.
  return RunQueryFlow(question, config, executor, false, false, TAiToolCall{}, answer, toolDescription, toolResult);
}

bool TSalesAiService::QueryAnalystWithTool(const QString& question, const TAiToolCall& presetCall,
                                           const TAiRuntimeConfig& config, bool localOnly,
                                           const TAiToolExecutor& executor, QString& answer,
                                           QString& toolDescription, QString& toolResult) {
  Log(QStringLiteral("TSalesAiService.QueryAnalystWithTool: Begin. Tool=") + presetCall.Name);
  return RunQueryFlow(question, config, executor, localOnly, true, presetCall, answer, toolDescription, toolResult);
}

bool TSalesAiService::RunQueryFlow(const QString& question, const TAiRuntimeConfig& config,
                                   const TAiToolExecutor& executor, bool localOnly, bool hasPreset,
                                   const TAiToolCall& presetCall, QString& answer, QString& toolDescription,
                                   QString& toolResult) {
  answer.clear();
  toolDescription.clear();
  toolResult.clear();
  // Advisory questions cancel local-only answering further down; the preset local-only path right
  // below does not consult this flag.
  const bool advisory = TSalesAiToolCatalog::IsAdvisoryQuestion(question);
  const bool localAnswerAllowed = localOnly && !advisory;
  TAiToolChain executed;

  // Quick buttons in local-only mode run before the enable and credential checks, so they work
  // with the assistant disabled and make no API call.
  if (hasPreset && localOnly) {
    const TAiToolChain chain = TSalesAiToolCatalog::SingleCallChain(presetCall);
    toolDescription = TSalesAiToolCatalog::DescribeChain(chain);
    LogConfig(config, QStringLiteral("RunQueryFlow"));
    Log(QStringLiteral("TSalesAiService.RunQueryFlow: path=quick_button_local_only tool=") + toolDescription +
        QStringLiteral(" expectedApiCalls=0"));
    toolResult = ExecuteToolChain(chain, executor, executed);
    LogToolResult(toolResult);
    if (HasErrorMarker(toolResult)) {
      answer = kDataErrorText + WithoutEnclosingChars(toolResult);
      return false;
    }
    answer = AppText::Trim(LocalAnswer(toolResult));
    return true;
  }

  // The checks run in this order, so a disabled assistant reports that even when credentials are
  // also missing.
  if (!config.Enabled) {
    answer = QStringLiteral("AI 비서 기능이 비활성화 상태입니다.\r\n설정 > 연동 탭에서 기능을 활성화해 주세요.");
    return false;
  }
  if (config.UseProxy && AppText::IsBlank(config.Token)) {
    answer = QStringLiteral(
        "AI 연동이 서버 프록시 모드입니다.\r\n사이드바에서 Velto-POS 서버 로그인을 먼저 해 주세요.\r\n"
        "(설정 > 연동에서 연결 방식을 변경할 수 있습니다)");
    return false;
  }
  if (!config.UseProxy && AppText::IsBlank(config.ApiKey)) {
    answer = QStringLiteral("AI 연동이 직접 Upstage 모드입니다.\r\n설정 > 연동 탭에서 Upstage API Key를 입력해 주세요.");
    return false;
  }

  TAiToolChain chain;
  bool quickMatch = false;
  // A preset skips both the quick match and the routing call.
  if (hasPreset) {
    chain = TSalesAiToolCatalog::SingleCallChain(presetCall);
    Log(QStringLiteral("TSalesAiService.RunQueryFlow: Using predefined tool ") + presetCall.Name);
  } else {
    // A keyword quick match avoids the routing API call; when it fails, routing below fills the
    // chain.
    quickMatch = TSalesAiToolCatalog::TryQuickMatch(question, chain);
  }

  // Created on every AI path, quick matches included, because the summary step uses it too.
  const std::shared_ptr<IAiChatProvider> provider = CreateProvider(config);
  LogConfig(config, QStringLiteral("RunQueryFlow"));

  if (!hasPreset && !quickMatch) {
    Log(QStringLiteral("TSalesAiService.RunQueryFlow: path=free_form_route expectedApiCalls=1-2"));
    QString error;
    // On a routing failure, the error is shown together with CapabilityText, so the owner sees
    // what can be asked.
    if (!RouteToolCall(*provider, question, config.RoutingModel, chain, error)) {
      answer = QStringLiteral("질문을 이해하지 못했습니다.\r\n") + error + kCrLf + kCrLf +
               TSalesAiToolCatalog::CapabilityText();
      return false;
    }
  } else if (quickMatch) {
    Log(QStringLiteral("TSalesAiService.RunQueryFlow: path=typed_quick_match tool=") +
        TSalesAiToolCatalog::DescribeChain(chain) + QStringLiteral(" summarize=") + Bool(!localOnly));
  }

  const QString routeHead = QStringLiteral("TSalesAiService.RunQueryFlow: AI.Route qHash=") + HashHex(question) +
                            QStringLiteral(" qChars=") + QString::number(Bytes(question));
  // The router may answer with a text call instead of a tool; its message becomes the answer as it
  // is, with no tool run and no summary.
  if (chain.Count > 0 && chain.Calls[0].IsText) {
    Log(routeHead + QStringLiteral(" tool=text intent=report quickMatch=") + Bool(quickMatch));
    answer = chain.Calls[0].Message;
    toolDescription = QStringLiteral("text");
    return true;
  }

  Log(routeHead + QStringLiteral(" tool=") + TSalesAiToolCatalog::DescribeChain(chain) +
      (advisory ? QStringLiteral(" intent=advisory quickMatch=") : QStringLiteral(" intent=report quickMatch=")) +
      Bool(quickMatch));
  toolDescription = TSalesAiToolCatalog::DescribeChain(chain);
  QString toolAnswers;
  toolResult = ExecuteToolChain(chain, executor, executed, &toolAnswers);
  // When the second tool failed, the description names only the tool that actually ran.
  if (executed.Count < chain.Count) toolDescription = TSalesAiToolCatalog::DescribeChain(executed);
  LogToolResult(toolResult);

  // Only a failing first tool reaches here, because ExecuteToolChain drops a failing second one.
  if (HasErrorMarker(toolResult)) {
    answer = kDataErrorText + WithoutEnclosingChars(toolResult) + kCrLf + QStringLiteral("실행 기능: ") +
             toolDescription;
    return false;
  }
  // With local answering allowed, the trimmed tool text is the answer and no summary call is made.
  if (localAnswerAllowed) {
    Log(QStringLiteral("TSalesAiService.RunQueryFlow: path=local_answer_only expectedApiCalls=0"));
    answer = AppText::Trim(LocalAnswer(toolResult));
    return true;
  }
  Log(advisory ? QStringLiteral("TSalesAiService.RunQueryFlow: path=summarize_tool_result expectedApiCalls=1 "
                                "intent=advisory")
               : QStringLiteral("TSalesAiService.RunQueryFlow: path=summarize_tool_result expectedApiCalls=1 "
                                "intent=report"));
  // The cache is keyed by the mode name of UseProxy, so proxy and direct answers are stored apart;
  // executed.Count, not chain.Count, gives the section count.
  answer = AppText::Trim(SummarizeToolResult(*provider, TUpstageChatProvider::ModeName(config.UseProxy), question,
                                             toolDescription, toolResult, toolAnswers, config.SummaryModel,
                                             executed.Count, advisory, config.AiUnreachableLine));
  Log(QStringLiteral("TSalesAiService.RunQueryFlow: answerHash=") + HashHex(answer) + QStringLiteral(" answerChars=") +
      QString::number(Bytes(answer)));
  // Returns true even when the summary fell back to the local answer, because the tool data was
  // found.
  return true;
}
