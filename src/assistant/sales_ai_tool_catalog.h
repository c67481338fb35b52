#pragma once

#include "assistant/sales_ai_tool_types.h"

#include <QDate>
#include <QString>

#include <optional>


// The assistant's vocabulary: the tool names, the periods and their business
// dates, the routing prompt and the parser of the LLM's routing reply, the
// one-line descriptions of calls, and the Korean keyword router that answers
// the usual questions without the LLM. No state, no database access apart from
// the business date (see BusinessDateScope).
class TSalesAiToolCatalog {
 public:
  // The business date the periods count from. On the main thread it is read
  // from the store context; a worker thread cannot touch the database, so the
  // question's thread holds the date taken on the main thread in this scope.
  class BusinessDateScope {
   public:
    explicit BusinessDateScope(const QString& businessDate);
    ~BusinessDateScope();
    BusinessDateScope(const BusinessDateScope&) = delete;
    BusinessDateScope& operator=(const BusinessDateScope&) = delete;

   private:
    std::optional<QString> previous_;
  };

  static QString BusinessDate();
  // "yyyyMMdd" to a date; raises "Invalid business date: ..." when the text is
  // not 8 characters long.
  static QDate ParseBusinessDate(const QString& text);
  static QString FormatBusinessDate(const QDate& date);
  static QString NormalizeText(const QString& text);  // trimmed, ASCII lower case

  // A period key ("today", "last_7_days", "custom", ...) to its dates. A custom
  // period must be two real dates in order; anything else is today.
  static TAiPeriodRange ResolvePeriod(const QString& key, const QString& startDate = {},
                                      const QString& endDate = {});
  static bool IsKnownTool(const QString& name);
  static bool IsChainableTool(const QString& name);
  static TAiToolCall MakeToolCall(const QString& name, const TAiPeriodRange& period, std::int32_t limit);
  static TAiToolChain SingleCallChain(const TAiToolCall& call);
  static TAiToolChain MakeTwoToolChain(const QString& first, const QString& second, const TAiPeriodRange& period,
                                       std::int32_t limit);

  static QString RoutingPrompt();
  static QString CapabilityText();

  // The routing reply: the first balanced JSON object of the text, then the
  // chain it names. False with a Korean error text when it names none.
  static QString StripCodeFences(const QString& reply);
  static bool ParseToolCallJson(const QString& reply, TAiToolChain& chain, QString& error);

  static QString DescribeToolCall(const TAiToolCall& call);
  static QString DescribeChain(const TAiToolChain& chain);

  // ---- the keyword router (questions already normalised where so named)
  static bool HasAdvisoryWords(const QString& q);
  static bool IsAdvisoryQuestion(const QString& question);
  static bool IsRefundQuestion(const QString& q);
  static bool IsPaymentRecoveryQuestion(const QString& q);
  static bool IsShiftQuestion(const QString& q);
  static bool IsCashDrawerQuestion(const QString& q);
  static bool IsDailyClosingQuestion(const QString& q);
  static bool IsMenuAnalysisQuestion(const QString& q);
  static bool HasConjunction(const QString& q);
  static bool IsSalesWithPaymentQuestion(const QString& q);
  static bool IsSalesWithTopMenusQuestion(const QString& q);
  static bool IsSalesChangeQuestion(const QString& q);
  static bool IsHourlyWithOrderTypeQuestion(const QString& q);

  // The number written in ASCII digits directly before the first occurrence of
  // the unit word; 0 when there is none, or when it has more than four digits.
  static int NumberBefore(const QString& text, const QString& unit);
  static TAiPeriodRange PeriodForMonths(int months);
  static TAiPeriodRange DetectPeriodFromText(const QString& q);
  static std::int32_t ExtractLimitFromText(const QString& q, std::int32_t defaultLimit);
  static bool RouteByKeywords(const QString& question, TAiToolCall& call);
  static bool TryQuickMatch(const QString& question, TAiToolChain& chain);
};
