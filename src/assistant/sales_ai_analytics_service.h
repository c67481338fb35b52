#pragma once

#include "assistant/sales_ai_result_types.h"
#include "assistant/sales_ai_tool_types.h"

#include <QString>

class Statement;

// Answers the assistant's tool calls from the local database. Each query reads
// the current store's rows with bound values only and fills its result record;
// ExecuteTool picks the query and the renderer by tool name and returns the
// Korean answer. Main thread only (it uses the program's one connection); keeps
// no state.
class TSalesAiAnalyticsService {
 public:
  // The tool's answer. Never raises: an unknown tool or a failing query comes
  // back as its marker text.
  static void ExecuteTool(const TAiToolCall& call, QString& text);

  // Sales tools.
  static void QuerySalesSummary(const TAiPeriodRange& period, TAiSalesSummaryResult& result);
  static void QueryTopMenus(const TAiPeriodRange& period, std::int32_t limit, const QString& sortBy,
                            TAiTopMenusResult& result);
  static void QueryPaymentBreakdown(const TAiPeriodRange& period, TAiPaymentBreakdownResult& result);
  static void QueryRecentOrders(const TAiPeriodRange& period, std::int32_t limit, TAiRecentOrdersResult& result);
  static void QueryOrderList(const TAiToolCall& call, TAiOrderListResult& result);
  static void QuerySalesByHour(const TAiPeriodRange& period, TAiSalesByHourResult& result);
  static void QueryOrderTypeBreakdown(const TAiPeriodRange& period, TAiOrderTypeBreakdownResult& result);
  static void QueryRefundSummary(const TAiPeriodRange& period, TAiRefundSummaryResult& result);

  // Store and operations tools.
  static void QueryMenuStatus(TAiMenuStatusResult& result);
  static void QueryStoreProfile(TAiStoreProfileResult& result);
  static void QueryShiftSummary(const TAiPeriodRange& period, std::int32_t limit, TAiShiftSummaryResult& result);
  static void QueryCashDrawerSummary(const TAiPeriodRange& period, TAiCashDrawerSummaryResult& result);
  static void QueryDailyClosingSummary(const TAiPeriodRange& period, TAiDailyClosingSummaryResult& result);
  static void QueryPaymentRecoveryStatus(std::int32_t limit, TAiPaymentRecoveryStatusResult& result);
  // Its shift rows carry no order count or sales: the briefing's answer uses
  // only how many shifts are open and which counted cash differs.
  static void QueryOperationsBriefing(const TAiPeriodRange& period, TAiOperationsBriefingResult& result);

  // The pieces the queries share.
  static void BindStoreProfileParam(Statement& query);
  // " AND o.business_date = :biz_date " for one day, else the inclusive range
  // on :biz_start and :biz_end.
  static QString BusinessDateClause(const TAiPeriodRange& period, const QString& alias);
  static void BindBusinessDateParams(Statement& query, const TAiPeriodRange& period);
  // Shift sessions and drawer events keep local times "yyyy-MM-ddTHH:mm:ss":
  // their day condition is a half-open range of that text, from the first
  // business date's midnight to the midnight after the last, bound as
  // :day_start and :day_end, so the table's index on the column serves it.
  static QString ShiftDateClause(const TAiPeriodRange& period, const QString& alias);
  static QString DateColumnClause(const TAiPeriodRange& period, const QString& column);
  static void BindDayParams(Statement& query, const TAiPeriodRange& period);
  static void AccumulatePaymentMethodRow(TAiPaymentBreakdownResult& result, const TAiPaymentMethodRow& row);

  // The "run and render" wrappers of the dispatcher.
  static void RunSalesSummary(const TAiToolCall& call, QString& text);
  static void RunTopMenus(const TAiToolCall& call, QString& text);
  static void RunPaymentBreakdown(const TAiToolCall& call, QString& text);
  static void RunRecentOrders(const TAiToolCall& call, QString& text);
  static void RunOrderList(const TAiToolCall& call, QString& text);
  static void RunMenuStatus(const TAiToolCall& call, QString& text);
  static void RunStoreProfile(const TAiToolCall& call, QString& text);
  static void RunSalesByHour(const TAiToolCall& call, QString& text);
  static void RunOrderTypeBreakdown(const TAiToolCall& call, QString& text);
  static void RunRefundSummary(const TAiToolCall& call, QString& text);
  static void RunPaymentRecoveryStatus(const TAiToolCall& call, QString& text);
  static void RunShiftSummary(const TAiToolCall& call, QString& text);
  static void RunCashDrawerSummary(const TAiToolCall& call, QString& text);
  static void RunDailyClosingSummary(const TAiToolCall& call, QString& text);
};
