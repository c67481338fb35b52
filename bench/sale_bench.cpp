// A counter sale end to end on a year of sales: the draft with its daily number,
// the sale's transactions and the post-commit protocol. Compare with
// BM_BareCommit (one order row committed on a plain connection to the same
// file): on a quiet machine a cash sale should stay within 2.5 bare commits and
// a card sale, which commits twice, within 4. The counters show what the time
// is made of: pages written and CPU split between our code and the kernel.
#include "order_bench_support.h"
#include "support/write_counters.h"

#include "core/app_clock.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/sales_flow_service.h"
#include "payment/van_payment_service.h"
#include "payment/van_provider_registry.h"

#include <benchmark/benchmark.h>

namespace {

void FillCart(TSalesFlowService& flow, int n) {
  flow.Cart().AddLine(QStringLiteral("menu-americano"), QStringLiteral("아메리카노"), TTaxTreatment::ttTaxable,
                      1 + n % 2, {}, 4'500);
  flow.Cart().AddLine(QStringLiteral("menu-latte"), QStringLiteral("카페라떼"), TTaxTreatment::ttTaxable, 1,
                      {{QStringLiteral("g-shot"), QStringLiteral("i-shot"), QStringLiteral("샷"),
                        QStringLiteral("샷 추가"), 500, 1}},
                      5'000);
}

void BM_CashSale(benchmark::State& state) {
  OrderBench::OpenYear();
  TSalesFlowService flow;
  flow.TerminalId = TStoreContextService::CurrentTerminalId();
  const QString store = TStoreContextService::CurrentStoreProfileId();
  int n = 0;
  const WriteCounters counters(Db().GetSqliteHandle());
  for (auto _ : state) {
    FillCart(flow, n++);
    flow.FinalizeLocal(store, QStringLiteral("cash"), {});
    flow.StartNewOrder();
  }
  counters.Report(state);
}
BENCHMARK(BM_CashSale)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The card road: the card service's approval (the manual provider), then the
// two transactions.
void BM_CardSale(benchmark::State& state) {
  OrderBench::OpenYear();
  TVanBootstrap::RegisterProviders();
  TSalesFlowService flow;
  flow.TerminalId = TStoreContextService::CurrentTerminalId();
  const QString store = TStoreContextService::CurrentStoreProfileId();
  int n = 0;
  const WriteCounters counters(Db().GetSqliteHandle());
  for (auto _ : state) {
    FillCart(flow, n++);
    const TCartTotals totals = flow.GetCartTotals();
    const TVanApprovalResponse approval = TVanPaymentService().ApproveCard(totals.Total, totals.TaxAmount);
    if (approval.Result.Code != VanResultCode::Success) state.SkipWithError("card not approved");
    const TPaymentAttemptDraft attempt = flow.BeginExternalPayment(store, QStringLiteral("card"));
    flow.FinalizeExternal(attempt.PaymentAttemptId, QStringLiteral("card"),
                          {{QStringLiteral("card"), totals.Total, approval.ApprovalNo, TAppClock::Now()}});
    flow.StartNewOrder();
  }
  counters.Report(state);
}
BENCHMARK(BM_CardSale)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
