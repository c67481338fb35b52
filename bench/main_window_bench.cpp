// The main window's one-second tick on the main thread (clock caption, update
// polls, countdowns; no job due, so no network), and start-up to the first shown
// main window on a year of sales.
#include "order_bench_support.h"

#include "assistant/sales_ai_daily_figures.h"
#include "ui/kit/message_boxes.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

class SilentBoxes : public MessageBoxes {
 public:
  int Show(const TMessageRequest&) override { return MsgResult::Ok; }
};

void BM_MainWindowTick(benchmark::State& state) {
  OrderBench::OpenYear();
  TMainWindowServices::SetUpdateGateEnabled(false);
  RegisterAppScreens();
  // The steady state: the assistant's figures are kept, no slice waits.
  while (TSalesAiDailyFigures::KeepNextSlice()) {
  }
  TfrmMain window;
  for (auto _ : state) {
    state.PauseTiming();
    // Keeps every job a round away, so the tick starts none.
    window.Scheduler().ScheduleSync(600, 0);
    state.ResumeTiming();
    window.HandleTick();
  }
}
BENCHMARK(BM_MainWindowTick)->Unit(benchmark::kMicrosecond);

void BM_StartupToWindow(benchmark::State& state) {
  OrderBench::OpenYear();
  SilentBoxes boxes;
  MessageBoxes::Install(&boxes);
  TMainWindowServices::SetUpdateGateEnabled(false);
  RegisterAppScreens();
  for (auto _ : state) {
    TfrmMain window;
    window.show();
    QCoreApplication::processEvents();
    if (!window.isVisible()) state.SkipWithError("the window did not show");
  }
  MessageBoxes::Install(nullptr);
}
BENCHMARK(BM_StartupToWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
