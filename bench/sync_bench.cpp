// The store server's work on the main thread, on a busy shop's year: building
// one upload body, choosing the pending orders among a year of synced ones, and
// applying one restore page of 25 orders.
#include "order_bench_support.h"

#include "core/app_clock.h"
#include "data/database.h"
#include "sync/sales_restore_sync_service.h"
#include "sync/sales_sync_service.h"

#include <benchmark/benchmark.h>

using json = nlohmann::ordered_json;

namespace {

// One order of three lines with options and two payments.
QString InsertPayloadOrder() {
  // Fixed id, so every run reuses one order. Each %1 in the script below is replaced by this id.
  const QString id = QStringLiteral("bench-payload-order");
  // The DELETE runs first and clears an order left by an earlier run, so the inserts don't collide
  // on the same keys. The lines sum to 5000 + 8000 + 3000 = 16000 and the payments to 6000 + 10000
  // = 16000, both equal to total_amount.
  Db().ExecSql(QStringLiteral(
      "DELETE FROM orders WHERE order_id = '%1';"
      "INSERT INTO orders (order_id, order_no, display_order_no, business_date, store_profile_id, terminal_id, "
      "order_type, sales_channel, order_status, payment_status, total_amount, placed_at, completed_at, created_at, "
      "updated_at) VALUES ('%1', '%1', 'B-1', '20260301', 'local-default-store', 'local-default-terminal', 'STORE', "
      "'pos', 'COMPLETED', 'paid', 16000, '2026-03-01T10:00:00', '2026-03-01T10:01:00', 'c', 'u');"
      "INSERT INTO order_items (order_item_id, order_id, menu_name_snapshot, quantity, line_total_amount, "
      "display_sort_order, created_at, updated_at) VALUES ('%1-i0', '%1', '라떼', 1, 5000, 0, 'c', 'u'), "
      "('%1-i1', '%1', '모카', 2, 8000, 1, 'c', 'u'), ('%1-i2', '%1', '쿠키', 1, 3000, 2, 'c', 'u');"
      "INSERT INTO order_item_options (order_item_option_id, order_item_id, option_item_name_snapshot, "
      "price_delta_snapshot, created_at, updated_at) VALUES ('%1-o0', '%1-i0', '샷', 500, 'c', 'u'), "
      "('%1-o1', '%1-i1', '시럽', 300, 'c', 'u'), ('%1-o2', '%1-i1', '라지', 500, 'c', 'u');"
      "INSERT INTO order_payments (order_payment_id, order_id, payment_method, amount, paid_at, created_at, "
      "updated_at) VALUES ('%1-p0', '%1', 'cash', 6000, '2026-03-01T10:01:00', 'c', 'u'), "
      "('%1-p1', '%1', 'card', 10000, '2026-03-01T10:01:00', 'c', 'u');")
                   .arg(id));
  return id;
}

void BM_BuildUploadPayload(benchmark::State& state) {
  OrderBench::OpenYear();
  // The order is inserted after OpenYear, so it sits among the year's orders, and only building
  // its payload is timed.
  const QString id = InsertPayloadOrder();
  std::int64_t revision = 0;
  // Each iteration builds the whole body for the same order. DoNotOptimize keeps the result from
  // being thrown away.
  for (auto _ : state) benchmark::DoNotOptimize(TSalesSyncService::BuildPayloadJson(id, revision));
}
BENCHMARK(BM_BuildUploadPayload)->Unit(benchmark::kMicrosecond);

void BM_SelectPendingOrders(benchmark::State& state) {
  OrderBench::OpenYear();
  // The year synced, 20 orders pending; rolled back afterwards.
  DbTransaction tx(Db());
  // Marking every order synced first leaves only the chosen ones pending. ORDER BY order_id makes
  // the same paid orders pending on every run.
  Db().ExecSql(QStringLiteral(
      "UPDATE orders SET sync_status = 'synced';"
      "UPDATE orders SET sync_status = 'local_only' WHERE order_id IN (SELECT order_id FROM orders WHERE "
      "payment_status = 'paid' ORDER BY order_id LIMIT 20);"));
  QStringList ids;
  for (auto _ : state) {
    // The limit of 20 matches the number of orders made pending above.
    ids = TSalesSyncService::SelectPendingOrderIds(20);
    benchmark::DoNotOptimize(ids);
  }
  // Reports how many ids the last call returned, as a check that the selection found the pending
  // orders.
  state.counters["pending"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_SelectPendingOrders)->Unit(benchmark::kMicrosecond);

// Builds one restore page as JSON. The page number goes into every id, so two pages never share
// orders.
json PageOf25(int page) {
  json items = json::array();
  for (int i = 0; i < 25; ++i) {
    // For example, page 3 and order 7 give bench-restore-3-7. Item, option, payment and log ids
    // add suffixes to it.
    const std::string id = "bench-restore-" + std::to_string(page) + "-" + std::to_string(i);
    json order{{"orderId", id},          {"orderNo", id},         {"displayOrderNo", "R-" + std::to_string(i)},
               {"businessDate", "20250101"}, {"orderStatus", "COMPLETED"}, {"paymentStatus", "paid"},
               {"totalAmount", 9000},    {"placedAt", "20250101101500"}, {"completedAt", "20250101101600"}};
    json snapshot{{"order", order}};
    snapshot["items"] = json::array();
    // Three items at 3000 each make up the order's totalAmount of 9000, which the single card
    // payment equals.
    for (int k = 0; k < 3; ++k)
      snapshot["items"].push_back(json{{"orderItemId", id + "-i" + std::to_string(k)},
                                       {"menuName", "아메리카노"},
                                       {"quantity", 1},
                                       {"lineTotalAmount", 3000},
                                       {"options", json::array({json{{"orderItemOptionId", id + "-o" + std::to_string(k)},
                                                                      {"optionItemName", "샷"}}})}});
    snapshot["payments"] = json::array({json{{"orderPaymentId", id + "-p"}, {"paymentMethod", "card"}, {"amount", 9000}}});
    snapshot["statusLogs"] =
        json::array({json{{"orderStatusLogId", id + "-l"}, {"toStatus", "COMPLETED"}, {"changedAt", "20250101101600"}}});
    items.push_back(json{{"serverId", "srv-" + id}, {"schemaVersion", 2}, {"snapshot", snapshot}});
  }
  // businessDate follows page % 10 over ten values; for example, page 13 gives 20250103.
  return json{{"complete", false}, {"dayComplete", true}, {"businessDate", "2025010" + std::to_string(page % 10)},
              {"nextAfterId", ""}, {"items", items}};
}

void BM_ApplyRestorePage(benchmark::State& state) {
  OrderBench::OpenYear();
  int page = 0;
  // The prefix starts with sales_restore:bench, which the cleanup's LIKE pattern below matches.
  const QString prefix = QStringLiteral("sales_restore:bench|s|local-default-store");
  for (auto _ : state) {
    // Building and serialising the page stays outside the timing, so only ApplyRestorePage is
    // measured.
    state.PauseTiming();
    // page++ gives every iteration new order ids, so no iteration reapplies orders that an earlier
    // one wrote.
    const QString body = QString::fromStdString(PageOf25(page++).dump());
    state.ResumeTiming();
    TSalesRestoreSyncService::ApplyRestorePage(body, prefix, QStringLiteral("20241201"));
  }
  // Removes the restored orders and their checkpoints afterwards, so later benchmarks in the
  // process don't see them.
  Db().ExecSql(QStringLiteral("DELETE FROM orders WHERE order_id LIKE 'bench-restore-%'; "
                              "DELETE FROM sync_checkpoints WHERE checkpoint_key LIKE 'sales_restore:bench%';"));
}
BENCHMARK(BM_ApplyRestorePage)->Unit(benchmark::kMillisecond);

}  // namespace
