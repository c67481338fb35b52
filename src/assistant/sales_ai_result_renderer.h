#pragma once

#include "assistant/sales_ai_result_types.h"

#include <QString>

// Writes the record of one analytics tool as the short Korean answer the owner
// reads (and the LLM summarises). Only formats: no query, no state. Lines end in
// CR LF; money goes through the shared formatter in the store's currency.
class TSalesAiResultRenderer {
 public:
  static void RenderSalesSummary(const TAiSalesSummaryResult& r, QString& text);
  static void RenderTopMenus(const TAiTopMenusResult& r, QString& text);
  static void RenderPaymentBreakdown(const TAiPaymentBreakdownResult& r, QString& text);
  static void RenderRecentOrders(const TAiRecentOrdersResult& r, QString& text);
  static void RenderOrderList(const TAiOrderListResult& r, QString& text);
  static void RenderMenuStatus(const TAiMenuStatusResult& r, QString& text);
  static void RenderStoreProfile(const TAiStoreProfileResult& r, QString& text);
  static void RenderSalesByHour(const TAiSalesByHourResult& r, QString& text);
  static void RenderOrderTypeBreakdown(const TAiOrderTypeBreakdownResult& r, QString& text);
  static void RenderRefundSummary(const TAiRefundSummaryResult& r, QString& text);
  static void RenderPaymentRecoveryStatus(const TAiPaymentRecoveryStatusResult& r, QString& text);
  static void RenderShiftSummary(const TAiShiftSummaryResult& r, QString& text);
  static void RenderCashDrawerSummary(const TAiCashDrawerSummaryResult& r, QString& text);
  static void RenderDailyClosingSummary(const TAiDailyClosingSummaryResult& r, QString& text);
  static void RenderOperationsBriefing(const TAiOperationsBriefingResult& r, QString& text);

  static QString FailureText(std::uint8_t errorKind);

  static QString PaymentMethodLabel(const QString& code);
  static QString OrderTypeLabel(const QString& code);
  static QString ShiftStatusLabel(const QString& code);
  static QString CashDrawerEventLabel(const QString& code);
  static QString OrderListStatusLabel(const QString& code);
  static QString OrderReference(const QString& displayOrderNo, const QString& orderId);
};
