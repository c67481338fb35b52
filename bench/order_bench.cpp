// Orders on a database of a busy shop's year: saving a 5-line order and listing
// one business day of the sales history must not grow with the year.
#include "order_bench_support.h"

#include "core/app_clock.h"
#include "data/database.h"
#include "domain/order_repository.h"

#include <benchmark/benchmark.h>

namespace {

TCartLineList FiveLines(int n) {
  TCartLineList lines;
  for (int i = 0; i < 5; ++i) {
    auto line = std::make_unique<TCartLine>();
    line->LineId = TAppId::NewId();
    line->MenuId = QStringLiteral("menu-%1").arg(i);
    line->MenuName = QStringLiteral("아메리카노 %1").arg(i);
    line->UnitPrice = 4'500 + 500 * i;
    line->Quantity = 1 + (n + i) % 3;
    line->AddOption({QStringLiteral("g-size"), QStringLiteral("i-large"), QStringLiteral("사이즈"),
                     QStringLiteral("라지"), 500, 1});
    lines.push_back(std::move(line));
  }
  return lines;
}

void BM_SaveOrder(benchmark::State& state) {
  OrderBench::OpenYear();
  TOrderRepository repo;
  int n = 0;
  for (auto _ : state) {
    TOrderDraft draft;
    draft.OrderId = TAppId::NewId();
    draft.OrderNo = draft.OrderId;
    draft.StoreProfileId = OrderBench::StoreId();
    draft.TerminalId = QStringLiteral("local-default-terminal");
    draft.OrderType = QStringLiteral("store");
    draft.SalesChannel = QStringLiteral("pos");
    draft.OrderStatus = QStringLiteral("PENDING");
    draft.PaymentStatus = QStringLiteral("pending");
    draft.Totals.Subtotal = draft.Totals.Total = 30'000;
    draft.PlacedAt = TAppClock::Now();
    repo.SaveOrder(draft, FiveLines(n++));
  }
}
BENCHMARK(BM_SaveOrder)->Unit(benchmark::kMillisecond);

void BM_LoadSalesHistoryDay(benchmark::State& state) {
  OrderBench::OpenYear();
  TOrderRepository repo;
  const QString day = OrderBench::MiddleBusinessDate();
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = repo.LoadSalesHistory(OrderBench::StoreId(), day, day, {}, QStringLiteral("all"), true).size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LoadSalesHistoryDay)->Unit(benchmark::kMillisecond);

// The same day chosen by time, as the assistant's tools and the history screen
// filter by default: a range on the stored text, served by the placed_at index.
void BM_LoadSalesHistoryDayByTime(benchmark::State& state) {
  OrderBench::OpenYear();
  TOrderRepository repo;
  const QString day = OrderBench::MiddleBusinessDate();
  const QString date = QStringLiteral("%1-%2-%3").arg(day.left(4), day.mid(4, 2), day.mid(6, 2));
  std::size_t rows = 0;
  for (auto _ : state) {
    rows = repo.LoadSalesHistory(OrderBench::StoreId(), date + QStringLiteral("T00:00:00"),
                                 date + QStringLiteral("T23:59:59"), {}, QStringLiteral("all"), false)
               .size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_LoadSalesHistoryDayByTime)->Unit(benchmark::kMillisecond);

}  // namespace
