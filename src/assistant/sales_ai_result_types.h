/*
 * Plain records that each analytics query fills and TSalesAiResultRenderer turns into text: one
 * result struct per tool, most holding a vector of row structs. Every result begins with ErrorKind
 * and ErrorText, and those tied to dates carry the Period they cover. The operations briefing
 * nests six of the other results and adds its own alert counts. Order-list rows reuse the
 * recent-order row through an alias.
 */
#pragma once

#include "assistant/sales_ai_tool_types.h"

#include <QString>

#include <cstdint>
#include <vector>

// What each analytics tool reads from the database, before it is written as an
// answer. Every record starts zero-filled. ErrorKind: 0 no failure, 1 no database
// (nothing was queried), 2 part of the operations briefing could not be read.

struct TAiSalesSummaryResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  TAiPeriodRange Period;
  QString Basis;
  // Zero makes the renderer answer with the no-orders sentence, whatever the amounts.
  std::int32_t OrderCount = 0;
  // Shown as the pre-discount amount, and only when DiscountAmount is positive.
  std::int64_t SubtotalAmount = 0;
  std::int64_t DiscountAmount = 0;
  std::int64_t TotalAmount = 0;
  std::int64_t TaxAmount = 0;  // the VAT and other taxes the paid orders carry
};

struct TAiTopMenuRow {
  // Printed as given; the renderer does not renumber rows.
  std::int32_t Rank = 0;
  QString MenuName;
  std::int32_t Quantity = 0;
  std::int64_t Amount = 0;
};

struct TAiTopMenusResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  TAiPeriodRange Period;
  QString Basis;
  // amount means ranked by amount; any other value is written as by quantity.
  QString SortBy;
  std::int32_t Limit = 0;
  std::vector<TAiTopMenuRow> Rows;
};

struct TAiPaymentMethodRow {
  QString Method;
  std::int32_t OrderCount = 0;
  std::int64_t Amount = 0;
};

struct TAiPaymentBreakdownResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  TAiPeriodRange Period;
  QString Basis;
  std::vector<TAiPaymentMethodRow> Rows;
  // The denominator for the card and cash percentages, which are printed only when it is positive.
  std::int64_t TotalAmount = 0;
  // Card and cash totals are held apart from Rows and feed only the percentage line.
  std::int64_t CardAmount = 0;
  std::int64_t CashAmount = 0;
  std::int32_t CardCount = 0;
  std::int32_t CashCount = 0;
};

struct TAiRecentOrderRow {
  // Printed as the leading number of the order line.
  std::int32_t RowNo = 0;
  QString DisplayOrderNo;
  QString PlacedAt;
  QString OrderType;
  QString PaymentMethod;
  std::int64_t TotalAmount = 0;
};

struct TAiRecentOrdersResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  TAiPeriodRange Period;
  QString Basis;
  std::int32_t Limit = 0;
  std::vector<TAiRecentOrderRow> Rows;
};

using TAiOrderListRow = TAiRecentOrderRow;

struct TAiOrderListResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  TAiPeriodRange Period;
  QString Basis;
  QString Status;  // "completed", "refunded" or empty for all
  QString Keyword;
  std::int32_t Limit = 0;
  std::vector<TAiOrderListRow> Rows;
};

struct TAiHourlySalesRow {
  // Start hour; the line runs to (Hour + 1) % 24, so 23 ends at 00.
  std::int32_t Hour = 0;
  std::int32_t OrderCount = 0;
  std::int64_t Amount = 0;
};

struct TAiSalesByHourResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  TAiPeriodRange Period;
  QString Basis;
  std::vector<TAiHourlySalesRow> Rows;
};

struct TAiOrderTypeRow {
  QString OrderType;
  std::int32_t OrderCount = 0;
  std::int64_t Amount = 0;
};

struct TAiOrderTypeBreakdownResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  TAiPeriodRange Period;
  QString Basis;
  std::vector<TAiOrderTypeRow> Rows;
  // The renderer takes the amount total from here but sums the order count from Rows.
  std::int64_t TotalAmount = 0;
};

struct TAiRefundPeakDay {
  // Gates the peak-day line; the other fields are not read when it is false.
  bool Found = false;
  QString BusinessDate;
  std::int32_t RefundCount = 0;
  std::int64_t RefundAmount = 0;
};

struct TAiRefundSummaryResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  TAiPeriodRange Period;
  QString Basis;
  // Zero makes the renderer give the no-refunds sentence; the split below prints only its positive
  // parts.
  std::int32_t RefundCount = 0;
  std::int64_t RefundAmount = 0;
  std::int32_t RefundedCount = 0;
  std::int32_t CancelledCount = 0;
  std::int64_t RefundedAmount = 0;
  std::int64_t CancelledAmount = 0;
  std::vector<TAiPaymentMethodRow> MethodRows;
  TAiRefundPeakDay PeakDay;
};

struct TAiMenuStatusRow {
  QString MenuName;
  // With both flags set the row is written as 품절·숨김.
  bool IsSoldOut = false;
  bool IsHidden = false;
};

struct TAiMenuStatusResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  QString Basis;
  std::vector<TAiMenuStatusRow> Rows;
};

struct TAiStoreProfileResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  QString StoreName;
  QString OwnerName;
  QString Phone;
  QString Address;
  QString CurrencyCode;
};

struct TAiShiftSessionRow {
  QString ShiftStatus;
  QString OpenedAt;
  QString ClosedAt;
  std::int64_t OpeningCashAmount = 0;
  std::int64_t ExpectedCashAmount = 0;
  std::int64_t ActualCashAmount = 0;
  // When false the renderer shows - and does not read ActualCashAmount.
  bool HasActualCash = false;
  std::int32_t OrderCount = 0;
  std::int64_t SalesAmount = 0;
};

struct TAiShiftSummaryResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  TAiPeriodRange Period;
  QString Basis;
  std::int32_t Limit = 0;
  std::int32_t OpenCount = 0;
  std::int32_t ClosedCount = 0;
  std::vector<TAiShiftSessionRow> Rows;
};

struct TAiCashDrawerEventRow {
  QString EventType;
  std::int32_t EventCount = 0;
};

struct TAiCashDrawerSummaryResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  TAiPeriodRange Period;
  QString Basis;
  // The headline count, independent of how many event rows there are.
  std::int32_t TotalEventCount = 0;
  std::vector<TAiCashDrawerEventRow> Rows;
};

struct TAiDailyClosingRow {
  QString BusinessDate;
  std::int64_t TotalSalesAmount = 0;
  std::int64_t TotalRefundAmount = 0;
  std::int32_t OrderCount = 0;
  QString ClosedAt;
};

struct TAiDailyClosingSummaryResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  TAiPeriodRange Period;
  QString Basis;
  std::vector<TAiDailyClosingRow> Rows;
};

struct TAiRecoveryAttemptRow {
  QString PaymentAttemptId;
  QString OrderId;
  QString DisplayOrderNo;
  QString PaymentMethod;
  std::int64_t Amount = 0;
  QString ApprovalStatus;
  QString FinalizationStatus;
};

struct TAiPaymentRecoveryStatusResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  QString Basis;
  // All attempts needing recovery; zero gives the nothing-to-recover sentence, and a Limit below
  // it adds a footnote.
  std::int32_t TotalCount = 0;
  std::int32_t Limit = 0;
  std::vector<TAiRecoveryAttemptRow> Rows;
};

struct TAiOperationsBriefingResult {
  std::uint8_t ErrorKind = 0;
  QString ErrorText;
  TAiPeriodRange Period;
  TAiSalesSummaryResult SalesSummary;
  TAiRefundSummaryResult RefundSummary;
  TAiPaymentRecoveryStatusResult PaymentRecovery;
  TAiMenuStatusResult MenuStatus;
  TAiShiftSummaryResult ShiftSummary;
  TAiDailyClosingSummaryResult DailyClosing;
  // A positive value adds an alert line to the briefing; zero adds nothing.
  std::int32_t CashMismatchCount = 0;
  std::int32_t SoldOutVisibleCount = 0;
  bool BaselineRequested = false;
  std::int32_t BaselineDayCount = 0;
  std::int32_t BaselineMedian = 0;
  // Printed beside the refund count only when RefundAlert is set.
  std::int32_t RefundAlertThreshold = 0;
  bool RefundAlert = false;
};
