/*
 * Builds, once per process, a year of synthetic counter orders in a fresh temporary data folder
 * and leaves it open as the global connection. Ensure points LOCALAPPDATA at the folder, opens the
 * global database and runs the migrations. It then fills all five order tables from one SQL script
 * inside a single transaction and refreshes the planner's statistics. StoreId and
 * MiddleBusinessDate return fixed values that match the rows the script writes.
 */
#include "order_bench_db.h"

#include "data/database.h"
#include "data/local_migration_runner.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Order i falls on day i / 274, so the 100,000 orders span 365 days, and the last day gets 264 of
// them. Within a day, each order is placed 180 seconds after the one before, starting at 08:00.
// Every 50th order is refunded and every third is paid by card.
constexpr int kOrders = 100'000;
constexpr int kOrdersPerDay = 274;

// Each row derives from its number: day, time of day, display number, totals.
constexpr const char* kFillSql = R"(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {ORDERS} - 1)
INSERT INTO orders (order_id, order_no, display_order_no, business_date, terminal_daily_sequence,
  terminal_code_snapshot, store_profile_id, terminal_id, order_type, sales_channel, order_status, payment_status,
  payment_method, subtotal_amount, net_amount, tax_amount, total_amount, placed_at, settlement_kind,
  local_revision, sync_status, created_at, updated_at)
SELECT 'o' || i, 'o' || i,
  strftime('%Y%m%d', '2025-03-01', '+' || (i / {PER_DAY}) || ' days') || '-01-' || printf('%04d', i % {PER_DAY} + 1),
  strftime('%Y%m%d', '2025-03-01', '+' || (i / {PER_DAY}) || ' days'), i % {PER_DAY} + 1, '01', 'local-default-store',
  'local-default-terminal', 'store', 'pos', CASE WHEN i % 50 = 0 THEN 'REFUNDED' ELSE 'CONFIRMED' END,
  CASE WHEN i % 50 = 0 THEN 'refunded' ELSE 'paid' END, CASE WHEN i % 3 = 0 THEN 'card' ELSE 'cash' END,
  13500, 12273, 1227, 13500,
  strftime('%Y-%m-%dT%H:%M:%S', '2025-03-01 08:00:00', '+' || (i / {PER_DAY}) || ' days', '+' || ((i % {PER_DAY}) * 180) || ' seconds'),
  'full', 2, 'synced',
  strftime('%Y-%m-%dT%H:%M:%S', '2025-03-01 08:00:00', '+' || (i / {PER_DAY}) || ' days', '+' || ((i % {PER_DAY}) * 180) || ' seconds'),
  strftime('%Y-%m-%dT%H:%M:%S', '2025-03-01 08:00:00', '+' || (i / {PER_DAY}) || ' days', '+' || ((i % {PER_DAY}) * 180) || ' seconds')
FROM n;
INSERT INTO order_items (order_item_id, order_id, menu_id, menu_name_snapshot, base_price_snapshot, quantity,
  line_total_amount, display_sort_order, created_at, updated_at)
SELECT o.order_id || '-' || k.k, o.order_id, 'menu-' || k.k, '아메리카노', 4000, 1, 4500, k.k, o.created_at, o.created_at
FROM orders o, (SELECT 0 AS k UNION ALL SELECT 1 UNION ALL SELECT 2) k;
INSERT INTO order_item_options (order_item_option_id, order_item_id, option_group_id, option_item_id,
  option_group_name_snapshot, option_item_name_snapshot, price_delta_snapshot, quantity, created_at, updated_at)
SELECT order_item_id || '-opt', order_item_id, 'g-shot', 'i-shot', '샷', '샷 추가', 500, 1, created_at, created_at
FROM order_items;
INSERT INTO order_payments (order_payment_id, order_id, payment_method, amount, paid_at, created_at, updated_at)
SELECT order_id || '-pay', order_id, payment_method, total_amount, placed_at, placed_at, placed_at FROM orders;
INSERT INTO payment_attempts (payment_attempt_id, order_id, terminal_id, payment_method, amount, approval_status,
  finalization_status, recovery_status, created_at, updated_at)
SELECT order_id || '-att', order_id, terminal_id, payment_method, total_amount, 'approved', 'finalized', 'none',
  placed_at, placed_at FROM orders;
)";

// Owns the temporary data folder; once it is set, Ensure returns at once, so the fill runs at most
// once per process.
std::unique_ptr<QTemporaryDir> g_dir;

}  // namespace

namespace OrderBenchDb {

void Ensure() {
  if (g_dir) return;
  g_dir = std::make_unique<QTemporaryDir>();
  // Set before EnsureGlobal so that the global database opened next is created in this folder.
  qputenv("LOCALAPPDATA", QFile::encodeName(g_dir->path()));
  TdmDatabase::EnsureGlobal();
  TLocalMigrationRunner::Run();
  DbTransaction tx(Db());
  QString sql = QString::fromUtf8(kFillSql);
  // The script's {ORDERS} and {PER_DAY} placeholders are filled from the constants above, so the
  // SQL and these figures stay in step.
  sql.replace(QStringLiteral("{ORDERS}"), QString::number(kOrders));
  sql.replace(QStringLiteral("{PER_DAY}"), QString::number(kOrdersPerDay));
  Db().ExecSql(sql);
  tx.Commit();
  // ANALYZE runs after the commit so the planner's statistics cover the full data set.
  Db().ExecSql(QStringLiteral("ANALYZE"));
}

QString StoreId() { return QStringLiteral("local-default-store"); }

// A fixed day about half way through the 365 generated days, in the yyyyMMdd form the script
// writes to business_date.
QString MiddleBusinessDate() { return QStringLiteral("20250901"); }

}  // namespace OrderBenchDb
