// The orders screen's lists for a busy day of the year database: the whole day's
// orders and running table sessions with their item summaries, and the row texts
// the list paints from. Goal: well under 50 ms.
#include "order_bench_support.h"

#include "ui/kit/order_list_row_renderer.h"
#include "ui/orders/orders_screen_data.h"

#include <benchmark/benchmark.h>

namespace {

void BM_OrdersScreenLists(benchmark::State& state) {
  OrderBench::OpenYear();
  const QString day = OrderBench::MiddleBusinessDate();
  std::size_t rows = 0;
  for (auto _ : state) {
    const std::vector<TOrderListItem> items = OrdersScreenData::LoadOrderRows(day);
    std::vector<TOrderListRowView> views(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      OrderListRowRenderer::BuildRowView({items[i].DisplayId, items[i].OrderTime, items[i].TotalAmount,
                                          items[i].ItemSummary, items[i].OrderStatus, items[i].OrderType,
                                          items[i].SalesChannel},
                                         views[i]);
    rows = items.size();
    benchmark::DoNotOptimize(views.data());
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_OrdersScreenLists)->Unit(benchmark::kMillisecond);

}  // namespace
