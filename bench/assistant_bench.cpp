// Each analytics tool of the assistant, dispatched and rendered as the owner's
// question would run it, over the last month and the last six months of the
// year database. Goal: each under 50 ms.
#include "order_bench_support.h"

#include "assistant/sales_ai_analytics_service.h"
#include "data/database.h"

#include <QDate>

#include <benchmark/benchmark.h>

namespace {

const char* const kTools[] = {"sales_summary",       "top_menus",         "payment_breakdown",
                              "recent_orders",       "order_list",        "menu_status",
                              "store_profile",       "sales_by_hour",     "order_type_breakdown",
                              "refund_summary",      "payment_recovery_status", "shift_summary",
                              "cash_drawer_summary", "daily_closing_summary",   "operations_briefing"};

// The last business day that has orders, and a period of `days` ending there.
TAiPeriodRange PeriodEndingLastDay(int days) {
  static QString last;
  if (last.isEmpty()) {
    OrderBench::OpenYear();
    Statement q = Db().NewQuery(QStringLiteral("SELECT MAX(business_date) FROM orders WHERE store_profile_id = :s"));
    q.Bind("s", OrderBench::StoreId());
    last = q.Step() ? q.Text(0) : QStringLiteral("20260101");
  }
  const QDate end = QDate::fromString(last, QStringLiteral("yyyyMMdd"));
  return {QStringLiteral("기간"), end.addDays(-(days - 1)).toString(QStringLiteral("yyyyMMdd")), last};
}

void RunTool(benchmark::State& state, const char* tool, int days) {
  OrderBench::OpenYear();
  TAiToolCall call;
  call.Name = QString::fromUtf8(tool);
  call.Period = PeriodEndingLastDay(days);
  call.Limit = 10;
  call.SortBy = QStringLiteral("quantity");
  call.Status = QStringLiteral("completed");
  QString text;
  for (auto _ : state) {
    TSalesAiAnalyticsService::ExecuteTool(call, text);
    benchmark::DoNotOptimize(text.data());
  }
  if (text.startsWith(QLatin1Char('('))) state.SkipWithError(qPrintable(text));
}

const int kRegistered = [] {
  for (const char* tool : kTools) {
    benchmark::RegisterBenchmark((std::string("BM_AssistantTool/") + tool + "/month").c_str(),
                                 [tool](benchmark::State& s) { RunTool(s, tool, 30); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_AssistantTool/") + tool + "/six_months").c_str(),
                                 [tool](benchmark::State& s) { RunTool(s, tool, 182); })
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

}  // namespace
