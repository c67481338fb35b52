/*
 * Stores table sessions: one active table_orders row per table, together with its items, their
 * options and the settlements that pay parts of it. SaveActiveOrder writes a cart into the session
 * and keeps the units already paid apart. LoadActiveSnapshot reads back only the units still
 * unpaid, so a load followed by a save leaves paid quantities intact. The remaining, paid and
 * split queries derive balances from the session total and its paid orders. Paid quantities move
 * through AddPaidQuantity and SubtractPaidQuantity, and settlements through the insert,
 * refund-status and close or reopen calls.
 */
#include "domain/table_order_repository.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_text.h"
#include "core/money_limits.h"
#include "data/database.h"
#include "domain/table_order_rows.h"

#include <QHash>
#include <QSet>

using AppText::IsBlank;
using AppText::Trim;

namespace TableOrderRows {

// Narrows an amount to the 32-bit range of the session columns through MoneyLimits::RequireInt32;
// what names the amount.
std::int32_t RequireTableAmount(std::int64_t amount, const char* what) {
  return MoneyLimits::RequireInt32(amount, QString::fromLatin1(what));
}

// Fills two discount states and the tax treatment from one item row. The source of each discount
// is fixed by its column, not read from the row.
void ReadItemRules(const Statement& q, TLineDiscountState& autoDiscount, TLineDiscountState& manualDiscount,
                   TTaxTreatment& treatment) {
  autoDiscount.Source = TDiscountSource::dsAutoMenuRule;
  autoDiscount.Kind = StrToDiscountKind(q.Text("auto_discount_kind"));
  autoDiscount.Value = q.Int64("auto_discount_value");
  autoDiscount.MinQuantity = q.Int("auto_discount_min_quantity");
  autoDiscount.Reason = q.Text("auto_discount_reason");
  manualDiscount.Source = TDiscountSource::dsManual;
  manualDiscount.Kind = StrToDiscountKind(q.Text("manual_discount_kind"));
  manualDiscount.Value = q.Int64("manual_discount_value");
  // Manual discounts have no minimum-quantity column, so it is always 0.
  manualDiscount.MinQuantity = 0;
  manualDiscount.Reason = q.Text("manual_discount_reason");
  const QString treatmentText = q.Text("tax_treatment_snapshot");
  // A blank snapshot reads as taxable.
  treatment = IsBlank(treatmentText) ? TTaxTreatment::ttTaxable : TaxTypes::StrToTaxTreatment(treatmentText);
}

// The list must name every column that ReadItemRules and LoadActiveSnapshot read by name.
QString ItemColumns() {
  return QStringLiteral(
      "table_order_item_id, menu_id, menu_name_snapshot, quantity, paid_quantity, price_snapshot, "
      "auto_discount_kind, auto_discount_value, auto_discount_min_quantity, auto_discount_reason, "
      "manual_discount_kind, manual_discount_value, manual_discount_reason, tax_treatment_snapshot");
}

}  // namespace TableOrderRows

using namespace TableOrderRows;

namespace {

// Both messages take the table id as %1.
const QString kMultipleActiveLoad = QStringLiteral(
    "Multiple active table orders were found for table %1. Resolve duplicate active sessions before continuing.");
const QString kMultipleActiveSave = QStringLiteral(
    "Multiple active table orders were found for table %1. Resolve duplicate active sessions before saving.");

// The paid orders of a session whose settlement paid chosen items: what the
// paid item units are worth, exactly as the balance subtracts it.
QString PaidItemValueSql() {
  // Only orders marked paid count. kItemSettlementSql is appended after AND, so it must be a
  // condition on s.
  return QStringLiteral("SELECT COALESCE(SUM(o.total_amount), 0) FROM table_order_settlements s "
                        "INNER JOIN orders o ON o.order_id = s.order_id AND o.payment_status = 'paid' "
                        "WHERE s.table_order_id = :table_order_id AND ") +
         QLatin1String(TableSettlementKinds::kItemSettlementSql);
}

// paidQuantity comes from the stored row. inCart turns true when the saved cart still holds the
// item; rows still false are trimmed after the cart is written.
struct StoredItem {
  int paidQuantity = 0;
  bool inCart = false;
};

void InsertOptions(TdmDatabase& db, const QString& itemId, const TCartLine& line, const QString& now) {
  // Options are written in cart order as display_sort_order 0, 1, 2 and so on, which the load
  // sorts by.
  int position = 0;
  for (const TCartLineOption& option : line.Options) {
    Statement q = db.NewQuery(QStringLiteral(
        "INSERT INTO table_order_item_options (table_order_item_option_id, table_order_item_id, option_group_id, "
        "option_item_id, option_group_name_snapshot, option_item_name_snapshot, price_delta_snapshot, quantity, "
        "display_sort_order, created_at, updated_at) VALUES (:id, :item_id, :group_id, :option_item_id, "
        ":group_name, :item_name, :price_delta, :quantity, :sort, :now, :now)"));
    q.Bind("id", TAppId::NewId());
    q.Bind("item_id", itemId);
    q.BindTextOrNull("group_id", option.OptionGroupId);
    q.BindTextOrNull("option_item_id", option.OptionItemId);
    q.BindTextOrNull("group_name", option.OptionGroupName);
    // An option without its own item name takes the menu name.
    q.Bind("item_name", IsBlank(option.OptionItemName) ? line.MenuName : option.OptionItemName);
    q.Bind("price_delta", static_cast<std::int64_t>(option.PriceDelta));
    q.Bind("quantity", option.Quantity);
    q.Bind("sort", position++);
    q.Bind("now", now);
    q.Exec();
  }
}

// Binds the columns a cart line decides; shared by the insert and the update.
void BindLineColumns(Statement& q, const TCartLine& line, std::int64_t quantity, int paidQuantity) {
  q.BindTextOrNull("menu_id", line.MenuId);
  q.Bind("menu_name", line.MenuName);
  // quantity is the cart quantity plus the units already paid, so the row holds the whole ordered
  // count.
  q.Bind("quantity", quantity);
  q.Bind("paid_quantity", paidQuantity);
  q.Bind("price", line.UnitPrice);
  q.Bind("auto_kind", DiscountKindToStr(line.AutoDiscount.Kind));
  q.Bind("auto_value", line.AutoDiscount.Value);
  q.Bind("auto_min", line.AutoDiscount.MinQuantity);
  q.BindTextOrNull("auto_reason", line.AutoDiscount.Reason);
  q.Bind("manual_kind", DiscountKindToStr(line.ManualDiscount.Kind));
  q.Bind("manual_value", line.ManualDiscount.Value);
  q.BindTextOrNull("manual_reason", line.ManualDiscount.Reason);
  q.Bind("tax", TaxTypes::TaxTreatmentToStr(line.TaxTreatment));
}

// Every amount a cart line puts into the 32-bit session columns, checked before
// anything is written.
void CheckLineRange(const TCartLine& line) {
  RequireTableAmount(line.UnitPrice, "Table order item price");
  RequireTableAmount(line.AutoDiscount.Value, "Table order item discount");
  RequireTableAmount(line.ManualDiscount.Value, "Table order item discount");
  for (const TCartLineOption& option : line.Options) RequireTableAmount(option.PriceDelta, "Table order option price");
}

}  // namespace

// Returns 0 when the query yields no row.
int TTableOrderRepository::CountActiveSessions(const QString& tableId) {
  Statement q = Db().NewQuery(
      QStringLiteral("SELECT COUNT(*) AS cnt FROM table_orders WHERE table_id = :table_id   AND status = 'active'"));
  q.Bind("table_id", tableId);
  return q.Step() ? q.Int("cnt") : 0;
}

bool TTableOrderRepository::HasActiveSession(const QString& tableId) { return CountActiveSessions(tableId) > 0; }

void TTableOrderRepository::LoadActiveSnapshot(const QString& tableId, TActiveTableOrderSnapshot& snapshot) {
  // The reset comes first, so a table with no session returns Found false and no lines.
  snapshot = TActiveTableOrderSnapshot{};
  const int count = CountActiveSessions(tableId);
  // Two or more active sessions stop the load instead of picking one.
  if (count > 1) throw AppError(kMultipleActiveLoad.arg(tableId));
  if (count == 0) return;

  TdmDatabase& db = Db();
  {
    Statement q = db.NewQuery(QStringLiteral(
        "SELECT table_order_id, order_id, guest_count, total_amount, order_discount_kind, order_discount_value, "
        "order_discount_reason FROM table_orders WHERE table_id = :table_id AND status = 'active' "
        "ORDER BY updated_at DESC, created_at DESC, table_order_id DESC LIMIT 1"));
    q.Bind("table_id", tableId);
    // If the count saw a session but the select finds none, the snapshot stays not found.
    if (!q.Step()) return;
    snapshot.Found = true;
    snapshot.TableOrderId = q.Text("table_order_id");
    snapshot.OrderId = q.Text("order_id");
    snapshot.GuestCount = q.Int("guest_count");
    snapshot.TotalAmount = q.Int64("total_amount");
    snapshot.OrderDiscount.Kind = StrToDiscountKind(q.Text("order_discount_kind"));
    snapshot.OrderDiscount.Value = q.Int64("order_discount_value");
    snapshot.OrderDiscount.Reason = q.Text("order_discount_reason");
  }

  // Items in the order they were first ordered; rowid keeps the cart order of
  // items written in the same second.
  Statement items = db.NewQuery(QStringLiteral("SELECT %1 FROM table_order_items WHERE table_order_id = "
                                               ":table_order_id ORDER BY created_at, rowid")
                                    .arg(ItemColumns()));
  items.Bind("table_order_id", snapshot.TableOrderId);
  // Prepared once, then reset and rebound with each item's id.
  Statement options = db.NewQuery(QStringLiteral(
      "SELECT option_group_id, option_item_id, option_group_name_snapshot, option_item_name_snapshot, "
      "price_delta_snapshot, quantity FROM table_order_item_options WHERE table_order_item_id = :item_id "
      "ORDER BY display_sort_order, table_order_item_option_id"));
  while (items.Step()) {
    const int quantity = items.Int("quantity");
    const int paid = items.Int("paid_quantity");
    // Fully paid items are left out, and the rest carry only their unpaid units. Example: ordered
    // 5 and paid 2 gives a line of 3 with PaidQuantity 2.
    if (paid >= quantity) continue;
    TTableOrderLineSnapshot line;
    line.TableOrderItemId = items.Text("table_order_item_id");
    line.MenuId = items.Text("menu_id");
    line.MenuNameSnapshot = items.Text("menu_name_snapshot");
    line.PriceSnapshot = items.Int64("price_snapshot");
    line.Quantity = quantity - paid;
    line.PaidQuantity = paid;
    ReadItemRules(items, line.AutoDiscount, line.ManualDiscount, line.TaxTreatmentSnapshot);

    options.Reset();
    options.Bind("item_id", line.TableOrderItemId);
    while (options.Step()) {
      TTableOrderLineOptionSnapshot option;
      option.OptionGroupId = options.Text("option_group_id");
      option.OptionItemId = options.Text("option_item_id");
      option.OptionGroupNameSnapshot = options.Text("option_group_name_snapshot");
      option.OptionItemNameSnapshot = options.Text("option_item_name_snapshot");
      option.PriceDeltaSnapshot = options.Int64("price_delta_snapshot");
      option.Quantity = options.Int("quantity");
      line.Options.push_back(std::move(option));
    }
    snapshot.Lines.push_back(std::move(line));
  }
}

void TTableOrderRepository::SaveActiveOrder(const QString& storeProfileId, const QString& tableId,
                                            const QString& orderId, int guestCount, std::int64_t totalAmount,
                                            const TOrderDiscountState& orderDiscount, TCartLineList& lines) {
  TdmDatabase& db = Db();
  const QString now = TAppClock::NowIsoText();
  // Checked up front so that duplicate sessions are refused with the saving message before
  // LoadActiveSnapshot can refuse with the loading one.
  if (CountActiveSessions(tableId) >= 2) throw AppError(kMultipleActiveSave.arg(tableId));

  TActiveTableOrderSnapshot snapshot;
  LoadActiveSnapshot(tableId, snapshot);
  // An existing session keeps its id; otherwise a new id is made and inserted below.
  const QString sessionId = snapshot.Found ? snapshot.TableOrderId : TAppId::NewId();

  // What the session holds now: the paid units of each item survive the save.
  QHash<QString, StoredItem> stored;
  std::int64_t paidItemValue = 0;
  if (snapshot.Found) {
    Statement q = db.NewQuery(QStringLiteral(
        "SELECT table_order_item_id, paid_quantity FROM table_order_items WHERE table_order_id = :table_order_id"));
    q.Bind("table_order_id", sessionId);
    while (q.Step()) stored.insert(q.Text("table_order_item_id"), StoredItem{q.Int("paid_quantity"), false});
    // The worth of the session's paid item parts, which is added back to the cart total below.
    paidItemValue = GetPaidItemAmount(sessionId);
  }

  // Everything that goes into 32-bit columns is checked before the first write.
  const std::int64_t sessionTotal =
      RequireTableAmount(MoneyLimits::CheckedAdd(totalAmount, paidItemValue), "Table order total");
  RequireTableAmount(orderDiscount.Value, "Table order discount");
  for (const auto& line : lines) CheckLineRange(*line);

  if (snapshot.Found) {
    Statement q = db.NewQuery(QStringLiteral(
        "UPDATE table_orders SET order_id = :order_id, guest_count = :guest_count, total_amount = :total_amount, "
        "order_discount_kind = :kind, order_discount_value = :value, order_discount_reason = :reason, "
        "updated_at = :updated_at WHERE table_order_id = :table_order_id"));
    q.BindTextOrNull("order_id", orderId);
    q.Bind("guest_count", guestCount);
    q.Bind("total_amount", sessionTotal);
    q.Bind("kind", DiscountKindToStr(orderDiscount.Kind));
    q.Bind("value", orderDiscount.Value);
    q.BindTextOrNull("reason", orderDiscount.Reason);
    q.Bind("updated_at", now);
    q.Bind("table_order_id", sessionId);
    q.Exec();
  } else {
    // An order id that is not there yet is NULL, never '' (it is a foreign key).
    Statement q = db.NewQuery(QStringLiteral(
        "INSERT INTO table_orders (table_order_id, table_id, store_profile_id, order_id, guest_count, status, note, "
        "total_amount, order_discount_kind, order_discount_value, order_discount_reason, synced_at, created_at, "
        "closed_at, updated_at) VALUES (:table_order_id, :table_id, :store_profile_id, :order_id, :guest_count, "
        "'active', NULL, :total_amount, :kind, :value, :reason, NULL, :now, NULL, :now)"));
    q.Bind("table_order_id", sessionId);
    q.Bind("table_id", tableId);
    q.Bind("store_profile_id", storeProfileId);
    q.BindTextOrNull("order_id", orderId);
    q.Bind("guest_count", guestCount);
    q.Bind("total_amount", sessionTotal);
    q.Bind("kind", DiscountKindToStr(orderDiscount.Kind));
    q.Bind("value", orderDiscount.Value);
    q.BindTextOrNull("reason", orderDiscount.Reason);
    q.Bind("now", now);
    q.Exec();
  }

  // Items are updated in place (keeping their first order time, so the lines keep
  // their order) or inserted in cart order.
  Statement update = db.NewQuery(QStringLiteral(
      "UPDATE table_order_items SET menu_id = :menu_id, menu_name_snapshot = :menu_name, quantity = :quantity, "
      "paid_quantity = :paid_quantity, price_snapshot = :price, auto_discount_kind = :auto_kind, "
      "auto_discount_value = :auto_value, auto_discount_min_quantity = :auto_min, auto_discount_reason = "
      ":auto_reason, manual_discount_kind = :manual_kind, manual_discount_value = :manual_value, "
      "manual_discount_reason = :manual_reason, tax_treatment_snapshot = :tax, note = NULL, updated_at = :now "
      "WHERE table_order_item_id = :id"));
  Statement insert = db.NewQuery(QStringLiteral(
      "INSERT INTO table_order_items (table_order_item_id, table_order_id, menu_id, menu_name_snapshot, quantity, "
      "paid_quantity, price_snapshot, auto_discount_kind, auto_discount_value, auto_discount_min_quantity, "
      "auto_discount_reason, manual_discount_kind, manual_discount_value, manual_discount_reason, "
      "tax_treatment_snapshot, note, created_at, updated_at) VALUES (:id, :session_id, :menu_id, :menu_name, "
      ":quantity, :paid_quantity, :price, :auto_kind, :auto_value, :auto_min, :auto_reason, :manual_kind, "
      ":manual_value, :manual_reason, :tax, NULL, :now, :now)"));
  // Used only for ids this session does not hold, to see whether another session's item already
  // has them.
  Statement elsewhere =
      db.NewQuery(QStringLiteral("SELECT 1 FROM table_order_items WHERE table_order_item_id = :id LIMIT 1"));
  Statement dropOptions =
      db.NewQuery(QStringLiteral("DELETE FROM table_order_item_options WHERE table_order_item_id = :id"));

  // Ids already used in this save; a second cart line with the same id gets a new one.
  QSet<QString> written;
  for (auto& line : lines) {
    QString itemId = Trim(line->LineId);
    auto it = stored.find(itemId);
    // How an id is resolved. A blank id, or one already written, gets a new id. An id found in
    // stored updates that row. An id found nowhere is inserted under that id. An id held by
    // another session is replaced by a new one.
    bool fresh = itemId.isEmpty() || written.contains(itemId);
    if (!fresh && it == stored.end()) {
      // An id that another session's item carries cannot be taken over.
      elsewhere.Reset();
      elsewhere.Bind("id", itemId);
      fresh = elsewhere.Step();
    }
    if (fresh) {
      itemId = TAppId::NewId();
      it = stored.end();
    }
    // The id is written back to the cart line so the caller's next save matches this row.
    line->LineId = itemId;
    written.insert(itemId);

    const int paid = it != stored.end() ? it->paidQuantity : 0;
    // Example: 3 in the cart and 2 paid store a quantity of 5, which the next load turns back into
    // 3.
    const std::int64_t quantity = static_cast<std::int64_t>(line->Quantity) + paid;
    if (it != stored.end()) {
      it->inCart = true;
      update.Reset();
      // The stored paid count is rebound unchanged.
      BindLineColumns(update, *line, quantity, paid);
      update.Bind("now", now);
      update.Bind("id", itemId);
      update.Exec();
      dropOptions.Reset();
      dropOptions.Bind("id", itemId);
      // The old options are dropped here, and both branches then rewrite them from the cart line.
      dropOptions.Exec();
    } else {
      insert.Reset();
      // A new row starts with nothing paid.
      BindLineColumns(insert, *line, quantity, 0);
      insert.Bind("id", itemId);
      insert.Bind("session_id", sessionId);
      insert.Bind("now", now);
      insert.Exec();
    }
    InsertOptions(db, itemId, *line, now);
  }

  // Items the cart no longer holds: their unpaid units are gone, their paid units
  // stay (a refund of the item payment gives them back).
  Statement dropItem = db.NewQuery(QStringLiteral("DELETE FROM table_order_items WHERE table_order_item_id = :id"));
  Statement keepPaid = db.NewQuery(
      QStringLiteral("UPDATE table_order_items SET quantity = paid_quantity, updated_at = :now "
                     "WHERE table_order_item_id = :id AND quantity <> paid_quantity"));
  // Walks the rows that no cart line matched.
  for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
    if (it->inCart) continue;
    // Example: an item ordered 4 with 1 paid, then removed from the cart, gets a quantity of 1 and
    // no longer loads. With nothing paid, the row is deleted.
    if (it->paidQuantity > 0) {
      keepPaid.Reset();
      keepPaid.Bind("now", now);
      keepPaid.Bind("id", it.key());
      keepPaid.Exec();
    } else {
      dropItem.Reset();
      dropItem.Bind("id", it.key());
      dropItem.Exec();
    }
  }
}

std::int64_t TTableOrderRepository::GetRemainingAmount(const QString& tableOrderId) {
  const QString id = Trim(tableOrderId);
  // A blank id or a missing session gives 0.
  if (id.isEmpty()) return 0;
  TdmDatabase& db = Db();
  Statement total = db.NewQuery(QStringLiteral("SELECT total_amount FROM table_orders WHERE table_order_id = :table_order_id"));
  total.Bind("table_order_id", id);
  if (!total.Step()) return 0;
  // Read by position: column 0 is total_amount.
  const std::int64_t sessionTotal = total.Int64(0);
  Statement paid = db.NewQuery(QStringLiteral(
      "SELECT COALESCE(SUM(total_amount), 0) AS paid_sum FROM orders WHERE parent_table_order_id = "
      ":table_order_id   AND payment_status = :payment_status"));
  paid.Bind("table_order_id", id);
  paid.Bind("payment_status", QStringLiteral("paid"));
  const std::int64_t paidSum = paid.Step() ? paid.Int64("paid_sum") : 0;
  // Every paid order whose parent is this session is subtracted. Example: a total of 42,000 with
  // 12,000 paid leaves 30,000, and an overpaid session reports 0.
  const std::int64_t remaining = sessionTotal - paidSum;
  return remaining < 0 ? 0 : remaining;
}

std::int64_t TTableOrderRepository::GetTableRemainingAmount(const QString& tableId) {
  TActiveTableOrderSnapshot snapshot;
  LoadActiveSnapshot(tableId, snapshot);
  return snapshot.Found ? GetRemainingAmount(snapshot.TableOrderId) : 0;
}

std::int64_t TTableOrderRepository::GetTablePaidAmount(const QString& tableId) {
  TActiveTableOrderSnapshot snapshot;
  LoadActiveSnapshot(tableId, snapshot);
  if (!snapshot.Found) return 0;
  // Paid is the total less the remainder. Because the remainder is never negative, paid never
  // exceeds the total, and it is clamped at 0.
  const std::int64_t paid = snapshot.TotalAmount - GetRemainingAmount(snapshot.TableOrderId);
  return paid < 0 ? 0 : paid;
}

std::int64_t TTableOrderRepository::GetPaidItemAmount(const QString& tableOrderId) {
  const QString id = Trim(tableOrderId);
  if (id.isEmpty()) return 0;
  // This is the same sum that SaveActiveOrder adds to the session total.
  Statement q = Db().NewQuery(PaidItemValueSql());
  q.Bind("table_order_id", id);
  return q.Step() ? q.Int64(0) : 0;
}

TPaidApartItems TTableOrderRepository::GetPaidApartItems(const QString& tableOrderId) {
  TPaidApartItems paidApart;
  const QString id = Trim(tableOrderId);
  if (id.isEmpty()) return paidApart;
  // An item part's discount is its lines' own discounts plus its share of the
  // order discount; its order items keep their gross and their own discount.
  Statement q = Db().NewQuery(
      QStringLiteral("SELECT COALESCE(SUM(items.gross - items.line_discount), 0), "
                     "COALESCE(SUM(o.discount_amount - items.line_discount), 0) "
                     "FROM table_order_settlements s "
                     "INNER JOIN orders o ON o.order_id = s.order_id AND o.payment_status = 'paid' "
                     "INNER JOIN (SELECT i.order_id, SUM(i.line_total_amount) AS gross, "
                     "SUM(i.line_discount_amount) AS line_discount FROM order_items i "
                     "WHERE i.order_id IN (SELECT order_id FROM table_order_settlements WHERE table_order_id = "
                     ":table_order_id) GROUP BY i.order_id) items ON items.order_id = o.order_id "
                     "WHERE s.table_order_id = :table_order_id AND ") +
      QLatin1String(TableSettlementKinds::kItemSettlementSql));
  // The inner subquery sums order_items only for orders settled from this session, one row per
  // order. Example: an item part with gross 10,000, line discounts of 1,000 and an order
  // discount_amount of 1,500 adds 9,000 to LineTotal and 500 to OrderDiscountTaken.
  q.Bind("table_order_id", id);
  // With no item parts, COALESCE makes both sums 0.
  if (q.Step()) {
    paidApart.LineTotal = q.Int64(0);
    paidApart.OrderDiscountTaken = q.Int64(1);
  }
  return paidApart;
}

int TTableOrderRepository::GetPaidShareCount(const QString& tableOrderId) {
  const QString id = Trim(tableOrderId);
  if (id.isEmpty()) return 0;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT COALESCE(SUM(share_count), 0) AS paid_shares FROM table_order_settlements WHERE table_order_id = "
      ":table_order_id   AND share_count > 0   AND refund_status <> 'completed'"));
  q.Bind("table_order_id", id);
  // Shares of settlements whose refund completed drop out of the count.
  return q.Step() ? q.Int("paid_shares") : 0;
}

int TTableOrderRepository::GetLastEqualSplitGuestCount(const QString& tableOrderId) {
  const QString id = Trim(tableOrderId);
  if (id.isEmpty()) return 0;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT guest_count FROM table_order_settlements WHERE table_order_id = :table_order_id "
      "AND settlement_kind = 'equal_split' ORDER BY created_at DESC, rowid DESC LIMIT 1"));
  q.Bind("table_order_id", id);
  // Returns 0 when the session never had an equal split; the newest wins, with rowid breaking
  // ties.
  return q.Step() ? q.Int(0) : 0;
}

bool TTableOrderRepository::HasSplitSettlement(const QString& tableOrderId) {
  const QString id = Trim(tableOrderId);
  if (id.isEmpty()) return false;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT 1 FROM table_order_settlements WHERE table_order_id = :table_order_id "
      "AND settlement_kind IN ('amount_split', 'equal_split', 'item_split') LIMIT 1"));
  q.Bind("table_order_id", id);
  // Any split kind counts, whatever its refund status.
  return q.Step();
}

bool TTableOrderRepository::HasPrePayment(const QString& tableOrderId) {
  const QString id = Trim(tableOrderId);
  if (id.isEmpty()) return false;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT 1 FROM table_order_settlements WHERE table_order_id = :table_order_id "
      "AND settlement_kind = 'pre_payment' LIMIT 1"));
  q.Bind("table_order_id", id);
  // Any pre-payment row counts, whatever its refund status.
  return q.Step();
}

bool TTableOrderRepository::FindUnsettledCardAttempt(const QString& tableId, QString& orderLabel) {
  orderLabel.clear();
  const QString id = Trim(tableId);
  if (id.isEmpty()) return false;
  // Two indexed lookups from the active session: its parts by parent, its
  // running order by id.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT IFNULL(NULLIF(o.display_order_no, ''), o.order_id) FROM table_orders t "
      "JOIN orders o ON o.parent_table_order_id = t.table_order_id "
      "JOIN payment_attempts p ON p.order_id = o.order_id "
      "WHERE t.table_id = :table_id AND t.status = 'active' AND p.finalization_status NOT IN ('finalized', 'voided') "
      "UNION ALL "
      "SELECT IFNULL(NULLIF(o.display_order_no, ''), o.order_id) FROM table_orders t "
      "JOIN orders o ON o.order_id = t.order_id "
      "JOIN payment_attempts p ON p.order_id = o.order_id "
      "WHERE t.table_id = :table_id AND t.status = 'active' AND p.finalization_status NOT IN ('finalized', 'voided') "
      "LIMIT 1"));
  // The first branch looks at parts paid from the session, the second at the session's own running
  // order. Any attempt that is neither finalized nor voided counts. The label is the display
  // number, or the order id when that number is blank or NULL.
  q.Bind("table_id", id);
  if (!q.Step()) return false;
  orderLabel = q.Text(0);
  return true;
}

bool TTableOrderRepository::IsSessionOrder(const QString& orderId) {
  const QString id = Trim(orderId);
  if (id.isEmpty()) return false;
  Statement q = Db().NewQuery(QStringLiteral("SELECT 1 FROM table_orders WHERE order_id = :order_id LIMIT 1"));
  q.Bind("order_id", id);
  // A session counts whether it is active or closed.
  return q.Step();
}

void TTableOrderRepository::ListPrePaymentOrderIds(const QString& tableOrderId, QStringList& orderIds) {
  orderIds.clear();
  const QString id = Trim(tableOrderId);
  if (id.isEmpty()) return;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT s.order_id FROM table_order_settlements s INNER JOIN orders o ON o.order_id = s.order_id   AND "
      "o.payment_status = :payment_status WHERE s.table_order_id = :table_order_id   AND s.settlement_kind = "
      "'pre_payment' ORDER BY s.created_at, s.rowid"));
  // Only paid orders are listed, oldest first, with rowid breaking ties.
  q.Bind("payment_status", QStringLiteral("paid"));
  q.Bind("table_order_id", id);
  while (q.Step()) orderIds.append(q.Text(0));
}

int TTableOrderRepository::GetUnpaidQuantity(const QString& tableOrderItemId) {
  const QString id = Trim(tableOrderItemId);
  // -1 means no such item, kept apart from 0, which means fully paid.
  if (id.isEmpty()) return -1;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT quantity, paid_quantity FROM table_order_items WHERE table_order_item_id = :table_order_item_id"));
  q.Bind("table_order_item_id", id);
  if (!q.Step()) return -1;
  const std::int64_t unpaid = q.Int64("quantity") - q.Int64("paid_quantity");
  // A paid count above the quantity reads as 0 unpaid.
  return unpaid < 0 ? 0 : static_cast<int>(unpaid);
}

void TTableOrderRepository::AddPaidQuantity(const QString& tableOrderItemId, int delta) {
  const QString id = Trim(tableOrderItemId);
  // A blank id or a delta below 1 does nothing and raises nothing.
  if (id.isEmpty() || delta < 1) return;
  Statement q = Db().NewQuery(QStringLiteral(
      "UPDATE table_order_items SET paid_quantity = paid_quantity + :delta, updated_at = :updated_at WHERE "
      "table_order_item_id = :table_order_item_id   AND paid_quantity + :delta <= quantity"));
  q.Bind("delta", delta);
  q.Bind("updated_at", TAppClock::NowIsoText());
  q.Bind("table_order_item_id", id);
  // The WHERE guard makes the update match no row when it would pay more than was ordered, and
  // that count is turned into a refusal. Example: quantity 5, paid 4 and delta 2 give 6 > 5, so
  // nothing changes and it throws.
  if (q.Exec() != 1) throw AppError(QStringLiteral("선택 수량이 남은 품목 수량을 초과합니다."));
}

void TTableOrderRepository::SubtractPaidQuantity(const QString& tableOrderItemId, int delta) {
  const QString id = Trim(tableOrderItemId);
  if (id.isEmpty() || delta < 1) return;
  Statement q = Db().NewQuery(QStringLiteral(
      "UPDATE table_order_items SET paid_quantity = paid_quantity - :delta, updated_at = :updated_at WHERE "
      "table_order_item_id = :table_order_item_id   AND paid_quantity >= :delta"));
  q.Bind("delta", delta);
  q.Bind("updated_at", TAppClock::NowIsoText());
  q.Bind("table_order_item_id", id);
  // The same guard in reverse keeps paid_quantity from going below 0.
  if (q.Exec() != 1) throw AppError(QStringLiteral("환불 수량이 기결제 품목 수량을 초과합니다."));
}

void TTableOrderRepository::InsertSettlement(const QString& tableOrderId, const QString& orderId,
                                             const QString& settlementKind, int guestCount, int shareCount,
                                             std::int64_t quotedAmount, const QString& paymentAttemptId,
                                             const QString& metaJson) {
  // Checked before the insert, so an amount too large for the column writes nothing.
  const std::int32_t quoted = RequireTableAmount(quotedAmount, "Table payment amount");
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT INTO table_order_settlements (settlement_id, table_order_id, order_id, payment_attempt_id, "
      "settlement_kind, guest_count, share_count, quoted_amount, meta_json, created_at) VALUES (:settlement_id, "
      ":table_order_id, :order_id, :payment_attempt_id, :settlement_kind, :guest_count, :share_count, "
      ":quoted_amount, :meta_json, :created_at)"));
  q.Bind("settlement_id", TAppId::NewId());
  q.Bind("table_order_id", tableOrderId);
  q.Bind("order_id", orderId);
  q.BindTextOrNull("payment_attempt_id", paymentAttemptId);
  q.Bind("settlement_kind", settlementKind);
  q.Bind("guest_count", guestCount);
  q.Bind("share_count", shareCount);
  q.Bind("quoted_amount", quoted);
  q.BindTextOrNull("meta_json", metaJson);
  q.Bind("created_at", TAppClock::NowIsoText());
  q.Exec();
}

bool TTableOrderRepository::FindRefundableSettlement(const QString& orderId, QString& settlementId,
                                                     QString& settlementKind, QString& tableOrderId,
                                                     QString& refundStatus, QString& metaJson) {
  settlementId.clear();
  settlementKind.clear();
  tableOrderId.clear();
  refundStatus.clear();
  metaJson.clear();
  const QString id = Trim(orderId);
  // The outputs are cleared first, so a false return never leaves stale values.
  if (id.isEmpty()) return false;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT settlement_id, settlement_kind, table_order_id, refund_status, meta_json FROM "
      "table_order_settlements WHERE order_id = :order_id LIMIT 1"));
  q.Bind("order_id", id);
  if (!q.Step()) return false;
  settlementId = q.Text("settlement_id");
  settlementKind = q.Text("settlement_kind");
  tableOrderId = q.Text("table_order_id");
  refundStatus = q.Text("refund_status");
  metaJson = q.Text("meta_json");
  // Only the first row for the order is read. A settlement whose refund completed still fills the
  // outputs but returns false.
  return !AppText::SameText(refundStatus, TableRefundStatus::kCompleted);
}

void TTableOrderRepository::GetLatestOpenSettlementOrderId(const QString& tableOrderId, QString& orderId) {
  orderId.clear();
  const QString id = Trim(tableOrderId);
  if (id.isEmpty()) return;
  // rowid breaks ties between payments made in the same second: newest is last written.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT order_id FROM table_order_settlements WHERE table_order_id = :table_order_id   AND refund_status <> "
      "'completed' ORDER BY created_at DESC, rowid DESC LIMIT 1"));
  q.Bind("table_order_id", id);
  // With no open settlement, orderId stays empty.
  if (q.Step()) orderId = q.Text(0);
}

void TTableOrderRepository::SetSettlementRefundStatus(const QString& settlementId, const QString& refundStatus) {
  const QString id = Trim(settlementId);
  // A blank id updates nothing.
  if (id.isEmpty()) return;
  Statement q = Db().NewQuery(QStringLiteral(
      "UPDATE table_order_settlements SET refund_status = :refund_status WHERE settlement_id = :settlement_id"));
  q.Bind("refund_status", refundStatus);
  q.Bind("settlement_id", id);
  q.Exec();
}

void TTableOrderRepository::MarkSettlementRefunded(const QString& settlementId, const QString& refundedAt) {
  const QString id = Trim(settlementId);
  if (id.isEmpty()) return;
  // Sets completed and the refund time in one statement.
  Statement q = Db().NewQuery(QStringLiteral(
      "UPDATE table_order_settlements SET refund_status = 'completed', refunded_at = :refunded_at WHERE "
      "settlement_id = :settlement_id"));
  q.Bind("refunded_at", refundedAt);
  q.Bind("settlement_id", id);
  q.Exec();
}

bool TTableOrderRepository::CloseByOrder(const QString& tableId, const QString& orderId) {
  const QString now = TAppClock::NowIsoText();
  // A session saved before its order existed holds NULL; a blank order id finds it.
  const bool blankOrder = IsBlank(orderId);
  Statement q = Db().NewQuery(
      QStringLiteral("UPDATE table_orders SET status = 'closed', closed_at = :now, updated_at = :now "
                     "WHERE table_id = :table_id AND %1 AND status = 'active'")
          .arg(blankOrder ? QStringLiteral("order_id IS NULL") : QStringLiteral("order_id = :order_id")));
  q.Bind("now", now);
  q.Bind("table_id", tableId);
  // Bound only when used, because the NULL form has no :order_id parameter.
  if (!blankOrder) q.Bind("order_id", orderId);
  // True when at least one active session was closed.
  return q.Exec() > 0;
}

QString TTableOrderRepository::TableBlockingReopen(const QString& tableOrderId) {
  const QString id = Trim(tableOrderId);
  if (id.isEmpty()) return {};
  // Looks for another active session on the same table as the closed one. A session that is not
  // closed, or does not exist, finds nothing.
  Statement other = Db().NewQuery(QStringLiteral(
      "SELECT s.table_id FROM table_orders s INNER JOIN table_orders r ON r.table_id = s.table_id "
      "AND r.status = 'active' AND r.table_order_id <> s.table_order_id WHERE s.table_order_id = :table_order_id "
      "AND s.status = 'closed' LIMIT 1"));
  other.Bind("table_order_id", id);
  return other.Step() ? other.Text(0) : QString();
}

void TTableOrderRepository::ReopenSession(const QString& tableOrderId) {
  const QString id = Trim(tableOrderId);
  if (id.isEmpty()) return;
  const QString blockingTable = TableBlockingReopen(id);
  if (!blockingTable.isEmpty())
    throw AppError(QStringLiteral("Table %1 already has another active table order; the closed table order %2 "
                                  "cannot be reopened.")
                       .arg(blockingTable, id));
  // Only a closed session changes; an active or missing one is left as it is.
  Statement q = Db().NewQuery(QStringLiteral(
      "UPDATE table_orders SET   status = 'active',   closed_at = NULL,   updated_at = :updated_at WHERE "
      "table_order_id = :table_order_id   AND status = 'closed'"));
  q.Bind("updated_at", TAppClock::NowIsoText());
  q.Bind("table_order_id", id);
  q.Exec();
}
