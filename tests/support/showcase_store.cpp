/*
 * Fills the test database with a fixed showcase store. Seed first lets the store context create
 * its local defaults and starter catalog, then adds two table layouts with eight tables, two open
 * table orders with their items, and six counter orders saved through the order repository, each
 * in a different status. ShowcaseNow is a fixed clock reading on the same business day, later than
 * every seeded time. Seed needs the global database open.
 */
#include "support/showcase_store.h"

#include "core/app_clock.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/order_repository.h"

#include <memory>

namespace ShowcaseStore {
namespace {

void Exec(const QString& sql) { Db().ExecSql(sql); }

// Builds a one-line order whose subtotal and total are price times quantity: o3 at 6500 × 3 comes
// to 19500.
void AddOrder(const QString& id, const QString& number, const QString& status, const QString& type,
              const QString& channel, const QString& payment, const QString& item, std::int64_t price, int quantity) {
  TOrderDraft d;
  d.OrderId = id;
  d.OrderNo = id;
  d.DisplayOrderNo = number;
  // Numbered as the terminal numbers them, so the next sale of the day follows on.
  d.TerminalCodeSnapshot = number.section(QLatin1Char('-'), 1, 1);
  d.TerminalDailySequence = number.section(QLatin1Char('-'), 2, 2).toInt();
  d.BusinessDate = QStringLiteral("20260302");
  d.StoreProfileId = TStoreContextService::CurrentStoreProfileId();
  d.TerminalId = TStoreContextService::CurrentTerminalId();
  d.OrderType = type;
  d.SalesChannel = channel;
  d.OrderStatus = status;
  d.PaymentStatus = payment;
  // Paid at the counter, by card or in cash.
  if (payment == QLatin1String("paid"))
    d.PaymentMethod = id.endsWith('2') ? QStringLiteral("cash") : QStringLiteral("card");
  d.Totals.Subtotal = price * quantity;
  d.Totals.Total = price * quantity;
  // Placed at 12:30 on the business date, before ShowcaseNow's 14:05.
  d.PlacedAt = QDateTime(QDate(2026, 3, 2), QTime(12, 30, 0));
  TCartLineList lines;
  auto line = std::make_unique<TCartLine>();
  line->LineId = id + QStringLiteral("-l");
  line->MenuId = QStringLiteral("menu-") + id;
  line->MenuName = item;
  line->UnitPrice = price;
  line->Quantity = quantity;
  lines.push_back(std::move(line));
  TOrderRepository().SaveOrder(d, lines);
}

}  // namespace

// 14:05 on the showcase day, after the latest seeded time of 13:22.
QDateTime ShowcaseNow() { return QDateTime(QDate(2026, 3, 2), QTime(14, 5, 0)); }

void Seed() {
  // One timestamp from the app clock stamps both the catalog seeding and its seeded mark.
  const QString now = TAppClock::NowIsoText();
  TStoreContextService::EnsureLocalDefaults();
  TStoreContextService::SeedStarterCatalog(now);
  TStoreContextService::MarkStarterCatalogSeeded(now);
  const QString store = TStoreContextService::CurrentStoreProfileId();
  // OR IGNORE keeps a store profile row that already has this id. The table order totals match
  // their items: s-h2 is 2 × 9000 + 6000 + 2 × 1500 = 27000, s-h5 is 4500 + 5000 = 9500, and
  // paid_quantity 0 leaves every item unpaid.
  Exec(QStringLiteral(
           "INSERT OR IGNORE INTO store_profiles (store_profile_id, store_name, created_at, updated_at) VALUES "
           "('%1', 'Store', 'x', 'x');"
           "INSERT INTO table_layouts (layout_id, store_profile_id, name, sort_order, created_at, updated_at) VALUES "
           "('hall', '%1', '1층 홀', 1, 'x', 'x'), ('terrace', '%1', '테라스', 2, 'x', 'x');"
           "INSERT INTO restaurant_tables (table_id, layout_id, name, sort_order, created_at, updated_at) VALUES "
           "('h1', 'hall', '1', 1, 'x', 'x'), ('h2', 'hall', '2', 2, 'x', 'x'), ('h3', 'hall', '3', 3, 'x', 'x'), "
           "('h4', 'hall', '4', 4, 'x', 'x'), ('h5', 'hall', '5', 5, 'x', 'x'), ('h6', 'hall', '창가 6', 6, 'x', 'x'), "
           "('h7', 'hall', '7', 7, 'x', 'x'), ('t1', 'terrace', 'T1', 1, 'x', 'x');"
           "INSERT INTO table_orders (table_order_id, table_id, store_profile_id, guest_count, status, total_amount, "
           "order_discount_kind, created_at, updated_at) VALUES "
           "('s-h2', 'h2', '%1', 3, 'active', 27000, 'none', '2026-03-02T13:20:00', '2026-03-02T13:20:00'), "
           "('s-h5', 'h5', '%1', 2, 'active', 9500, 'none', '2026-03-02T11:40:00', '2026-03-02T11:40:00');"
           "INSERT INTO table_order_items (table_order_item_id, table_order_id, menu_id, menu_name_snapshot, "
           "quantity, paid_quantity, price_snapshot, created_at, updated_at) VALUES "
           "('i1', 's-h2', 'm1', '김치찌개', 2, 0, 9000, '2026-03-02T13:21:00', '2026-03-02T13:21:00'), "
           "('i2', 's-h2', 'm2', '계란말이', 1, 0, 6000, '2026-03-02T13:21:00', '2026-03-02T13:21:00'), "
           "('i3', 's-h2', 'm3', '공기밥', 2, 0, 1500, '2026-03-02T13:22:00', '2026-03-02T13:22:00'), "
           "('i4', 's-h5', 'm4', '아메리카노', 1, 0, 4500, '2026-03-02T11:41:00', '2026-03-02T11:41:00'), "
           "('i5', 's-h5', 'm5', '카페라떼', 1, 0, 5000, '2026-03-02T11:41:00', '2026-03-02T11:41:00');")
           .arg(store));
  // Sequences run 1 to 6 on terminal 01, and the orders spread over sales channels and order
  // types.
  AddOrder("o1", "20260302-01-0001", "PENDING", "TAKEOUT", "pos", "paid", "아메리카노", 4500, 2);
  AddOrder("o2", "20260302-01-0002", "CONFIRMED", "store", "kiosk", "paid", "카페라떼", 5000, 1);
  AddOrder("o3", "20260302-01-0003", "COOKING", "DELIVERY", "online", "paid", "바닐라 빈 크림 프라푸치노 (시즌 한정)",
           6500, 3);
  AddOrder("o4", "20260302-01-0004", "READY", "TAKEOUT", "qr", "paid", "녹차 라떼", 5500, 1);
  AddOrder("o5", "20260302-01-0005", "SERVED", "store", "pos", "paid", "아메리카노", 4500, 1);
  AddOrder("o6", "20260302-01-0006", "CANCELLED", "store", "pos", "pending", "카페라떼", 5000, 2);
}

}  // namespace ShowcaseStore
