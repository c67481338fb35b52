// From Pay to the new empty order on the sales screen, on a year of sales: the
// payment popup opens and takes the amount in cash, the receipt is built, the
// sale stored, the preview opened and closed at once, the next order started.
// No printer is configured, so the printers' own time is not in it.
#include "order_bench_support.h"

#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/sales_flow_service.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/app_tile_button.h"
#include "ui/popups/modal_runner.h"
#include "ui/popups/payment_popup.h"
#include "ui/sales/sales_main.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// Answers every box at once: the benchmark has nobody to read them.
class SilentBoxes : public MessageBoxes {
 public:
  int Show(const TMessageRequest&) override { return MsgResult::Ok; }
};

void BM_CompleteCounterSale(benchmark::State& state) {
  OrderBench::OpenYear();
  SilentBoxes boxes;
  MessageBoxes::Install(&boxes);
  ModalRunner::Arm();  // the preview closes as soon as it opens
  {
    TfrmSalesMain screen;
    screen.resize(1024, 708);
    int n = 0;
    for (auto _ : state) {
      state.PauseTiming();
      TSalesFlowService& flow = screen.SalesFlow();
      flow.Cart().AddLine(QStringLiteral("menu-americano"), QStringLiteral("아메리카노"), TTaxTreatment::ttTaxable,
                          1 + n++ % 2, {}, 4'500);
      // The cashier confirms the amount due in cash, then the completion.
      ModalRunner::Push([](QDialog* dialog) {
        auto* popup = static_cast<TfrmPaymentPopup*>(dialog);
        emit popup->ActionButton()->OnClick(popup->ActionButton());
        emit popup->CompleteConfirmButton()->OnClick(popup->CompleteConfirmButton());
      });
      state.ResumeTiming();
      screen.HandlePayClick();
      if (!flow.Cart().Lines().empty()) state.SkipWithError("the sale did not complete");
    }
  }
  ModalRunner::Disarm();
  MessageBoxes::Install(nullptr);
}
BENCHMARK(BM_CompleteCounterSale)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
