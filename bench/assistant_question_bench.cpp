// The assistant's own cost around the tools: the keyword router over the
// fifteen quick questions (goal: under 0.1 ms each), and one question answered
// end to end on the year database against the fake LLM service on loopback,
// which answers at once (goal: under 50 ms).
#include "order_bench_support.h"

#include "assistant/sales_ai_service.h"
#include "assistant/sales_ai_summary_cache.h"
#include "assistant/sales_ai_tool_catalog.h"
#include "assistant/upstage_chat_provider.h"
#include "support/fake_llm_server.h"

#include <benchmark/benchmark.h>

namespace {

const char* const kQuickQuestions[] = {
    "오늘 매출 요약해줘",
    "어제 매출 요약해줘",
    "이번 주 매출 요약해줘",
    "오늘 인기 메뉴 5개 알려줘",
    "최근 6개월 인기 메뉴를 분석해서 새로 추가할 메뉴를 제안해줘",
    "품절이거나 숨김 처리된 메뉴 있어?",
    "오늘 카드와 현금 결제 비율 알려줘",
    "복구가 필요한 카드 결제 있어?",
    "최근 주문 5개 보여줘",
    "오늘 시간대별 매출 보여줘",
    "매장 포장 배달 주문 비율 알려줘",
    "오늘 근무조 현황 알려줘",
    "오늘 현금 서랍 입출금 요약해줘",
    "최근 일마감 내역 보여줘",
    "오늘 운영 브리핑 보여줘",
};

void BM_KeywordRoute(benchmark::State& state) {
  TSalesAiToolCatalog::BusinessDateScope scope(QStringLiteral("20260531"));
  const QString question = QString::fromUtf8(kQuickQuestions[state.range(0)]);
  TAiToolChain chain;
  for (auto _ : state) {
    const bool matched = TSalesAiToolCatalog::TryQuickMatch(question, chain);
    benchmark::DoNotOptimize(matched);
  }
  if (!TSalesAiToolCatalog::TryQuickMatch(question, chain)) state.SkipWithError("question not matched");
}
BENCHMARK(BM_KeywordRoute)->DenseRange(0, 14)->Unit(benchmark::kMicrosecond);

// arg 0: a keyword question with two tools and a summary call;
// arg 1: a typed question routed by the LLM, one tool and a summary call.
void BM_AssistantQuestion(benchmark::State& state) {
  OrderBench::OpenYear();
  FakeLlmServer llm;
  if (!llm.Start()) {
    state.SkipWithError("fake LLM server did not start");
    return;
  }
  TUpstageChatProvider::OverrideApiBaseUrlForTests(llm.BaseUrl());
  TAiRuntimeConfig config;
  config.Enabled = true;
  config.ApiKey = llm.ApiKey;
  config.RoutingModel = QStringLiteral("solar-1-mini-chat");
  config.SummaryModel = QStringLiteral("solar-open2");
  TSalesAiToolCatalog::BusinessDateScope scope(OrderBench::MiddleBusinessDate());
  const bool routed = state.range(0) == 1;
  const QString question =
      routed ? QStringLiteral("요즘 손님들이 뭘로 계산해?") : QStringLiteral("오늘 매출이랑 결제 비율 알려줘");
  QString answer, description, result;
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    TSalesAiSummaryCache::Clear();
    if (routed)
      llm.ScriptCompletion(QStringLiteral("{\"tool\":\"payment_breakdown\",\"args\":{\"period\":\"last_7_days\"}}"));
    state.ResumeTiming();
    ok = TSalesAiService::QueryAnalyst(question, config, {}, answer, description, result) && ok;
  }
  TUpstageChatProvider::OverrideApiBaseUrlForTests({});
  llm.Stop();
  if (!ok || answer != llm.DefaultContent) state.SkipWithError(qPrintable(answer));
}
BENCHMARK(BM_AssistantQuestion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
