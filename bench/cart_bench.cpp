// Pricing a cart runs on every tap of the sales screen and for every what-if
// check: a 30-line cart with options and discounts, priced with the store's tax
// settings read from the year database, the cart log included.
#include "order_bench_support.h"

#include "domain/cart_service.h"
#include "domain/tax_service.h"

#include <benchmark/benchmark.h>

namespace {

void FillThirtyLines(TCartService& cart) {
  for (int i = 0; i < 30; ++i) {
    std::vector<TCartLineOption> options = {
        {QStringLiteral("g-size"), QStringLiteral("i-large"), QStringLiteral("사이즈"), QStringLiteral("라지"), 500, 1}};
    if (i % 3 == 0)
      options.push_back({QStringLiteral("g-shot"), QStringLiteral("i-shot"), QStringLiteral("샷"),
                         QStringLiteral("샷 추가"), 500, 2});
    const TTaxTreatment treatment = i % 7 == 0 ? TTaxTreatment::ttExempt : TTaxTreatment::ttTaxable;
    TCartLine* line = cart.AddLine(QStringLiteral("menu-%1").arg(i), QStringLiteral("메뉴 %1").arg(i), treatment,
                                   1 + i % 4, options, 3'000 + 100 * i);
    line->AutoDiscount = {TDiscountSource::dsAutoMenuRule, TDiscountKind::dkPercent, 10, 3, {}};
    if (i % 5 == 0) line->ManualDiscount = {TDiscountSource::dsManual, TDiscountKind::dkAmount, 300, 0, {}};
  }
  cart.SetOrderDiscount({TDiscountKind::dkPercent, 5, {}});
}

void BM_PriceCart30(benchmark::State& state) {
  OrderBench::OpenYear();
  TTaxService tax;
  TCartService cart(&tax);
  cart.SetStoreProfileId(OrderBench::StoreId());
  FillThirtyLines(cart);
  TCartTotals totals;
  cart.CartTotals(totals);  // the first run may put the store's KR_VAT in place
  for (auto _ : state) {
    cart.CartTotals(totals);
    benchmark::DoNotOptimize(totals.Total);
  }
  state.counters["total"] = static_cast<double>(totals.Total);
}
BENCHMARK(BM_PriceCart30)->Unit(benchmark::kMicrosecond);

}  // namespace
