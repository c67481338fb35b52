#include "data/app_settings_language_store.h"

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  // The screen benchmarks build widgets; they need no display.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The windows the benchmarks build read their language as the program's do.
  TAppSettingsLanguageStore::Install();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
