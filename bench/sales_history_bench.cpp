// The sales history over the whole year database: the owner's longest search
// (366 business days, every status, no search text). The first page comes with
// the list's count; the next page is read when the owner scrolls to its end.
// Goal: each under 50 ms.
#include "order_bench_support.h"

#include "data/database.h"
#include "domain/sales_history_service.h"
#include "ui/history/sales_history_format.h"
#include "ui/history/sales_history_model.h"

#include <benchmark/benchmark.h>

namespace {

TSalesHistoryQuery YearQuery() {
  OrderBench::OpenYear();
  Statement q = Db().NewQuery(QStringLiteral("SELECT MAX(business_date) FROM orders WHERE store_profile_id = :store"));
  q.Bind("store", OrderBench::StoreId());
  const QString last = q.Step() ? q.Text(0) : QStringLiteral("20260101");
  return {OrderBench::StoreId(), SalesHistoryFormat::AddDays(last, -365), last, QString(), QStringLiteral("all"), true};
}

void BM_SalesHistoryYear(benchmark::State& state) {
  const TSalesHistoryQuery query = YearQuery();
  TSalesHistoryService service;
  TSalesHistoryModel model;
  model.Reset(service, query);
  const TSaleHistorySummary lastOfFirstPage = model.Sales().back();
  const bool nextPage = state.range(0) == 1;
  std::size_t rows = 0;
  for (auto _ : state) {
    if (nextPage) {
      rows = service.LoadSalesHistoryPage(query, &lastOfFirstPage, TSalesHistoryModel::kPageSize).size();
    } else {
      model.Reset(service, query);
      rows = model.Sales().size();
    }
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["total"] = static_cast<double>(model.TotalCount());
}
BENCHMARK(BM_SalesHistoryYear)->ArgName("next_page")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
