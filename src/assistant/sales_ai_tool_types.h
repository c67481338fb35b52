#pragma once

#include <QString>

#include <cstdint>

// The records a question is turned into before any tool runs: the period it is
// about and one call of an analytics tool.

// A period of business dates, both ends included ("yyyyMMdd"). Label is the
// Korean phrase the answers use for it ("오늘", "최근 7일", ...).
struct TAiPeriodRange {
  QString Label;
  QString StartDate;
  QString EndDate;

  // One day when both ends are the same text.
  bool IsSingleDay() const { return StartDate == EndDate; }
};

// One call of an analytics tool, as routed from a question.
struct TAiToolCall {
  QString Name;  // tool name, lower case
  TAiPeriodRange Period;
  std::int32_t Limit = 0;  // row limit, 1 to 50
  QString Keyword;         // search word of order_list
  QString SortBy;          // top_menus: "quantity" or "amount"
  QString Channel;         // carried, read by no tool
  QString Status;          // order_list: "completed", "refunded" or "all"
  bool IsText = false;     // the reply was plain text: no data tool runs
  QString Message;         // that text
};

// The calls one question runs: at most two, only the first Count are meaningful.
struct TAiToolChain {
  std::int32_t Count = 0;
  TAiToolCall Calls[2];
};
