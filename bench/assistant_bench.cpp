// Each analytics tool of the assistant, dispatched and rendered as the owner's
// question would run it, over the last month, six months and the whole year of
// the year database. Goal: each under 50 ms once the closed days' figures are
// kept. The first question when none are kept (after an upgrade), and one
// slice of the keeping that the clock tick then does, are measured on their own.
#include "order_bench_support.h"

#include "assistant/sales_ai_analytics_service.h"
#include "assistant/sales_ai_daily_figures.h"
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
  // The steady state: the closed days are already kept.
  while (TSalesAiDailyFigures::KeepNextSlice()) {
  }
  TSalesAiAnalyticsService::ExecuteTool(call, text);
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
    benchmark::RegisterBenchmark((std::string("BM_AssistantTool/") + tool + "/year").c_str(),
                                 [tool](benchmark::State& s) { RunTool(s, tool, 365); })
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

// The first question over a year once nothing is kept (a database upgraded to
// this version, or every day changed): it is answered from the orders.
TAiToolCall TopMenusOfTheYear() {
  OrderBench::OpenYear();
  TAiToolCall call;
  call.Name = QStringLiteral("top_menus");
  call.Period = PeriodEndingLastDay(365);
  call.Limit = 10;
  return call;
}

void ForgetEveryDay() { Db().ExecSql(QStringLiteral("DELETE FROM daily_sales_days")); }

void BM_AssistantFirstQuestionOfTheYear(benchmark::State& state) {
  const TAiToolCall call = TopMenusOfTheYear();
  QString text;
  for (auto _ : state) {
    state.PauseTiming();
    ForgetEveryDay();
    state.ResumeTiming();
    TSalesAiAnalyticsService::ExecuteTool(call, text);
  }
}
BENCHMARK(BM_AssistantFirstQuestionOfTheYear)->Unit(benchmark::kMillisecond)->Iterations(3);

// One slice of the days then kept on the clock tick: the newest month.
void BM_AssistantKeepFiguresSlice(benchmark::State& state) {
  TopMenusOfTheYear();
  for (auto _ : state) {
    state.PauseTiming();
    ForgetEveryDay();
    state.ResumeTiming();
    TSalesAiDailyFigures::KeepNextSlice();
  }
}
BENCHMARK(BM_AssistantKeepFiguresSlice)->Unit(benchmark::kMillisecond)->Iterations(5);

// A refund of a sale months ago: the next question rebuilds that one day.
void BM_AssistantAfterAnOldRefund(benchmark::State& state) {
  const TAiToolCall call = TopMenusOfTheYear();
  QString text;
  while (TSalesAiDailyFigures::KeepNextSlice()) {
  }
  TSalesAiAnalyticsService::ExecuteTool(call, text);
  const QString oldDay = OrderBench::MiddleBusinessDate();
  for (auto _ : state) {
    state.PauseTiming();
    Statement q = Db().NewQuery(QStringLiteral(
        "UPDATE orders SET order_status = CASE order_status WHEN 'REFUNDED' THEN 'PICKED_UP' ELSE 'REFUNDED' END "
        "WHERE order_id = (SELECT order_id FROM orders WHERE business_date = :day LIMIT 1)"));
    q.Bind("day", oldDay).Exec();
    state.ResumeTiming();
    TSalesAiAnalyticsService::ExecuteTool(call, text);
  }
}
BENCHMARK(BM_AssistantAfterAnOldRefund)->Unit(benchmark::kMillisecond);

}  // namespace
