#pragma once

#include "assistant/ai_chat_types.h"
#include "assistant/sales_ai_tool_types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TWorkerThread;

// The assistant's connection settings, read on the main thread before a
// question starts.
struct TAiRuntimeConfig {
  bool Enabled = false;
  bool ProxyMode = false;
  bool UseProxy = false;
  QString ApiKey;
  QString ServerBaseUrl;
  QString Token;
  QString RoutingModel;
  QString SummaryModel;
  // Below the tools' own answers when the summary could not be had, in the
  // program's language (the worker thread cannot read the language).
  QString AiUnreachableLine;
};

// Runs one tool call and hands back its result text. The worker's executor
// runs the tool on the main thread.
using TAiToolExecutor = std::function<void(const TAiToolCall& call, QString& result)>;

// Answers one store-owner question: picks the tools (preset, keyword router or
// an LLM routing call), runs at most two through the executor, and turns their
// text into the answer, by an LLM summary (cached) or the local text.
//
// QueryAnalyst and QueryAnalystWithTool run on the assistant's worker thread
// and touch no database: tools go through the executor, the configuration was
// loaded on the main thread, and the business date comes from the worker's
// TSalesAiToolCatalog::BusinessDateScope. Only lengths and hashes of questions
// and answers reach the log.
class TSalesAiService {
 public:
  static bool QueryAnalyst(const QString& question, const TAiRuntimeConfig& config, const TAiToolExecutor& executor,
                           QString& answer, QString& toolDescription, QString& toolResult);
  static bool QueryAnalystWithTool(const QString& question, const TAiToolCall& presetCall,
                                   const TAiRuntimeConfig& config, bool localOnly, const TAiToolExecutor& executor,
                                   QString& answer, QString& toolDescription, QString& toolResult);

  // Main thread only.
  static TAiRuntimeConfig LoadConfig();
  static QString ExecuteTool(const TAiToolCall& call);

  // An executor for a worker: each tool runs on the main thread through the
  // worker's Synchronize. A stopped worker gets a tool-error text instead, so
  // the question ends without waiting for the main thread.
  static TAiToolExecutor MainThreadExecutor(TWorkerThread& worker);

  // Steps of the flow.
  static QString ResolveSetting(const char* variable, const QString& settingValue, const QString& defaultValue);
  static QString HashHex(const QString& text);
  static QString IntentName(bool advisory);
  static void LogAiCall(const QString& purpose, const QString& providerName, const QString& model,
                        const TAiChatResponse& response);
  static void LogConfig(const TAiRuntimeConfig& config, const QString& callerName);
  static std::shared_ptr<IAiChatProvider> CreateProvider(const TAiRuntimeConfig& config);
  static QString RunToolCall(const TAiToolCall& call, const TAiToolExecutor& executor);
  static QString LocalAnswer(const QString& result);
  // The tools' texts, headed by their calls when there are two (for the LLM);
  // `answers` gets the same texts without headings, as an answer reads.
  static QString ExecuteToolChain(const TAiToolChain& chain, const TAiToolExecutor& executor,
                                  TAiToolChain& executed, QString* answers = nullptr);
  static bool RouteToolCall(IAiChatProvider& provider, const QString& question, const QString& routingModel,
                            TAiToolChain& chain, QString& error);
  // The LLM's summary of the tool result; when none can be had, `localAnswer`
  // and `unreachableLine`, which says that the AI service could not be reached.
  static QString SummarizeToolResult(IAiChatProvider& provider, const QString& cacheProvider,
                                     const QString& question, const QString& toolDescription,
                                     const QString& toolResult, const QString& localAnswer,
                                     const QString& summaryModel, int sectionCount, bool advisory,
                                     const QString& unreachableLine);
  static bool RunQueryFlow(const QString& question, const TAiRuntimeConfig& config, const TAiToolExecutor& executor,
                           bool localOnly, bool hasPreset, const TAiToolCall& presetCall, QString& answer,
                           QString& toolDescription, QString& toolResult);

  static bool HasErrorMarker(const QString& result);
};
