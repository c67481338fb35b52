/*
 * Keeps sales orders in the local database. SaveOrder upserts the header and then replaces the
 * order's lines, their options and its tax lines in one transaction. The update methods change
 * parts of a header and append OrderUploadMark's set terms so the change is uploaded again. Daily
 * numbers come from a per-terminal counter checked against stored orders, and BackfillOrderNumbers
 * gives them to old orders that lack one. Reads rebuild drafts and cart lines either from orders
 * or from table sessions, and list the sales history whole, by pages, or as a count.
 */
#include "domain/order_repository.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/local_schema_manager.h"
#include "data/order_upload_mark.h"
#include "data/store_context_service.h"
#include "domain/discount_types.h"
#include "domain/order_tax_line_repository.h"
#include "domain/tax_types.h"

#include <QTimeZone>

#include <algorithm>

namespace {

// Each writing method calls this once and reuses the text, so the rows one call writes share a
// single stamp.
QString NowText() { return TAppClock::NowIsoText(); }

// Used only to format the history log line.
QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// A draft's text wins when it is not blank, else what is stored.
QString KeepStored(const QString& fromDraft, const QString& stored) {
  // Lets a re-save whose draft leaves the numbering fields blank keep the number an earlier save
  // stored, instead of writing NULL over it.
  return AppText::IsBlank(fromDraft) ? stored : fromDraft;
}

// A time bound of the sales history as the stored text form, so the comparison
// is a range on the raw column (and uses the store/placed_at index). A date
// alone means its midnight; text that does not parse is compared as given.
QString HistoryTimeBound(const QString& text) {
  QDateTime parsed;
  // Re-written through ToIsoText, the form SaveOrder uses for placed_at, so the bound and the
  // column compare as text of the same shape.
  if (TAppClock::TryParseIsoText(text, parsed)) return TAppClock::ToIsoText(parsed);
  return AppText::Trim(text);
}

// A new row starts at local_revision 1 with NULL server id and stamps. A conflict updates every
// draft field and leaves server_id, created_at, the currency snapshots and the confirmed,
// completed and cancelled stamps alone, so the currency stays as at the first save. Each update
// adds one to local_revision and sets sync_status back to local_only.
constexpr const char* kUpsertOrderSql = R"(INSERT INTO orders (
  order_id, server_id, order_no, display_order_no, business_date, terminal_daily_sequence, terminal_code_snapshot,
  store_profile_id, terminal_id, customer_id, customer_name, customer_phone, delivery_address, request_note,
  internal_note, order_type, sales_channel, order_status, payment_status, payment_method,
  subtotal_amount, discount_amount, service_amount, net_amount, tax_amount, delivery_fee, total_amount,
  order_discount_kind, order_discount_value, order_discount_reason, placed_at, parent_table_order_id,
  settlement_kind, currency_code_snapshot, currency_minor_unit_snapshot, currency_display_decimals_snapshot,
  confirmed_at, completed_at, cancelled_at, local_revision, sync_status, last_synced_at, created_at, updated_at
) VALUES (
  :order_id, NULL, :order_no, :display_order_no, :business_date, :terminal_daily_sequence, :terminal_code_snapshot,
  :store_profile_id, :terminal_id, :customer_id, :customer_name, :customer_phone, :delivery_address, :request_note,
  :internal_note, :order_type, :sales_channel, :order_status, :payment_status, :payment_method,
  :subtotal_amount, :discount_amount, :service_amount, :net_amount, :tax_amount, :delivery_fee, :total_amount,
  :order_discount_kind, :order_discount_value, :order_discount_reason, :placed_at, :parent_table_order_id,
  :settlement_kind, :currency_code_snapshot, :currency_minor_unit_snapshot, :currency_display_decimals_snapshot,
  NULL, NULL, NULL, 1, 'local_only', NULL, :created_at, :updated_at
)
ON CONFLICT(order_id) DO UPDATE SET
  order_no = excluded.order_no,
  display_order_no = excluded.display_order_no,
  business_date = excluded.business_date,
  terminal_daily_sequence = excluded.terminal_daily_sequence,
  terminal_code_snapshot = excluded.terminal_code_snapshot,
  store_profile_id = excluded.store_profile_id,
  terminal_id = excluded.terminal_id,
  customer_id = excluded.customer_id,
  customer_name = excluded.customer_name,
  customer_phone = excluded.customer_phone,
  delivery_address = excluded.delivery_address,
  request_note = excluded.request_note,
  internal_note = excluded.internal_note,
  order_type = excluded.order_type,
  sales_channel = excluded.sales_channel,
  order_status = excluded.order_status,
  payment_status = excluded.payment_status,
  payment_method = excluded.payment_method,
  subtotal_amount = excluded.subtotal_amount,
  discount_amount = excluded.discount_amount,
  service_amount = excluded.service_amount,
  net_amount = excluded.net_amount,
  tax_amount = excluded.tax_amount,
  delivery_fee = excluded.delivery_fee,
  total_amount = excluded.total_amount,
  order_discount_kind = excluded.order_discount_kind,
  order_discount_value = excluded.order_discount_value,
  order_discount_reason = excluded.order_discount_reason,
  placed_at = excluded.placed_at,
  parent_table_order_id = excluded.parent_table_order_id,
  settlement_kind = excluded.settlement_kind,
  local_revision = orders.local_revision + 1,
  sync_status = 'local_only',
  updated_at = excluded.updated_at)";

// line_total_amount is bound to the gross amount and line_discount_amount to the line's total
// discount, so the net total of a line is their difference.
constexpr const char* kInsertItemSql = R"(INSERT INTO order_items (
  order_item_id, server_id, order_id, menu_id, menu_server_id, menu_name_snapshot, base_price_snapshot, quantity,
  line_discount_amount, auto_discount_kind, auto_discount_value, auto_discount_min_quantity, auto_discount_reason,
  manual_discount_kind, manual_discount_value, manual_discount_reason, line_total_amount, tax_treatment_snapshot,
  net_amount, tax_amount, display_sort_order, sync_status, last_synced_at, created_at, updated_at
) VALUES (
  :order_item_id, NULL, :order_id, :menu_id, NULL, :menu_name_snapshot, :base_price_snapshot, :quantity,
  :line_discount_amount, :auto_discount_kind, :auto_discount_value, :auto_discount_min_quantity, :auto_discount_reason,
  :manual_discount_kind, :manual_discount_value, :manual_discount_reason, :line_total_amount, :tax_treatment_snapshot,
  :net_amount, :tax_amount, :display_sort_order, 'local_only', NULL, :created_at, :updated_at
))";

// Server ids start NULL; a blank group or item id is stored as NULL.
constexpr const char* kInsertOptionSql = R"(INSERT INTO order_item_options (
  order_item_option_id, server_id, order_item_id, option_group_id, option_item_id, option_group_server_id,
  option_item_server_id, option_group_name_snapshot, option_item_name_snapshot, price_delta_snapshot, quantity,
  display_sort_order, sync_status, last_synced_at, created_at, updated_at
) VALUES (
  :order_item_option_id, NULL, :order_item_id, :option_group_id, :option_item_id, NULL,
  NULL, :option_group_name_snapshot, :option_item_name_snapshot, :price_delta_snapshot, :quantity,
  :display_sort_order, 'local_only', NULL, :created_at, :updated_at
))";

}  // namespace

// The order owns its tax line repository; SaveOrder, UpdateTaxFigures and LoadOrderDraft go
// through it.
TOrderRepository::TOrderRepository() : tax_lines_(std::make_unique<TOrderTaxLineRepository>()) {}

// Defined here, where TOrderTaxLineRepository's header is included, so the unique_ptr member can
// destroy it.
TOrderRepository::~TOrderRepository() = default;

// ------------------------------------------------------------------ writing

void TOrderRepository::SaveOrder(const TOrderDraft& draft, const TCartLineList& lines) {
  // One stamp serves the header's updated_at and every line and option row.
  const QString now = NowText();
  // Everything below commits together at the end; an exception before Commit leaves none of it
  // committed.
  DbTransaction tx(Db());
  // Read before the upsert so blank numbering fields of the draft can fall back to what is stored.
  const TOrderNumberingInfo stored = ReadOrderNumbering(draft.OrderId);

  QString orderNo = draft.OrderNo;
  // A draft without an order number keeps the stored one; a new order with none is numbered by its
  // own id.
  if (AppText::IsBlank(orderNo)) orderNo = stored.Found && !AppText::IsBlank(stored.OrderNo) ? stored.OrderNo : draft.OrderId;
  std::int32_t sequence = draft.TerminalDailySequence;
  // A sequence below 1 keeps the stored one, or 0 for a new order; 0 marks the order as unnumbered
  // for BackfillOrderNumbers.
  if (sequence < 1) sequence = stored.Found ? stored.TerminalDailySequence : 0;
  // The first save's creation time survives every later save.
  const QString createdAt = stored.Found && !AppText::IsBlank(stored.CreatedAt) ? stored.CreatedAt : now;
  const QDateTime placedAt = draft.PlacedAt.isValid() ? draft.PlacedAt : TAppClock::Now();
  // Read on every save, but the upsert writes the currency only when the row is inserted.
  const TStoreCurrencyProfile currency = TStoreContextService::GetCurrencyProfile();
  // A draft without a settlement kind is stored as "full".
  const QString settlementKind =
      AppText::IsBlank(draft.SettlementKind) ? QStringLiteral("full") : draft.SettlementKind;

  Statement q = Db().NewQuery(QString::fromLatin1(kUpsertOrderSql));
  q.Bind("order_id", draft.OrderId)
      .Bind("order_no", orderNo)
      .BindTextOrNull("display_order_no", KeepStored(draft.DisplayOrderNo, stored.DisplayOrderNo))
      .BindTextOrNull("business_date", KeepStored(draft.BusinessDate, stored.BusinessDate))
      .Bind("terminal_daily_sequence", sequence)
      .BindTextOrNull("terminal_code_snapshot", KeepStored(draft.TerminalCodeSnapshot, stored.TerminalCodeSnapshot))
      .Bind("store_profile_id", draft.StoreProfileId)
      .BindTextOrNull("terminal_id", draft.TerminalId)
      .BindTextOrNull("customer_id", draft.CustomerId)
      .BindTextOrNull("customer_name", draft.CustomerName)
      .BindTextOrNull("customer_phone", draft.CustomerPhone)
      .BindTextOrNull("delivery_address", draft.DeliveryAddress)
      .BindTextOrNull("request_note", draft.RequestNote)
      .BindTextOrNull("internal_note", draft.InternalNote)
      .Bind("order_type", draft.OrderType)
      .Bind("sales_channel", draft.SalesChannel)
      .Bind("order_status", draft.OrderStatus)
      .Bind("payment_status", draft.PaymentStatus)
      .BindTextOrNull("payment_method", draft.PaymentMethod)
      .Bind("subtotal_amount", draft.Totals.Subtotal)
      .Bind("discount_amount", draft.Totals.Discount)
      .Bind("service_amount", draft.Totals.ServiceAmount)
      .Bind("net_amount", draft.Totals.NetAmount)
      .Bind("tax_amount", draft.Totals.TaxAmount)
      .Bind("delivery_fee", draft.Totals.DeliveryFee)
      .Bind("total_amount", draft.Totals.Total)
      .Bind("order_discount_kind", DiscountKindToStr(draft.OrderDiscount.Kind))
      .Bind("order_discount_value", draft.OrderDiscount.Value)
      .BindTextOrNull("order_discount_reason", draft.OrderDiscount.Reason)
      .Bind("placed_at", TAppClock::ToIsoText(placedAt))
      .BindTextOrNull("parent_table_order_id", draft.ParentTableOrderId)
      .Bind("settlement_kind", settlementKind)
      .Bind("currency_code_snapshot", currency.CurrencyCode)
      .Bind("currency_minor_unit_snapshot", currency.MinorUnit)
      .Bind("currency_display_decimals_snapshot", currency.DisplayDecimals)
      .Bind("created_at", createdAt)
      .Bind("updated_at", now);
  q.Exec();

  // Trimmed ids with blanks dropped; these are the ids the rewrite will insert again.
  const QStringList ids = CollectLineIds(lines);
  // Counts rows that already carry one of these ids under another order; the number is only
  // logged.
  const int conflicts = CountLineIdConflicts(draft.OrderId, ids);
  AppLog::WriteLog(QStringLiteral("[SaveOrder] order_id=%1 item_count=%2 cross_order_line_conflicts=%3")
                       .arg(draft.OrderId)
                       .arg(static_cast<qsizetype>(lines.size()))
                       .arg(conflicts));
  if (conflicts >= 1)
    AppLog::WriteLog(
        QStringLiteral("[SaveOrder] clearing %1 line id(s) already stored under a different order_id before rewrite")
            .arg(conflicts));
  // Deletes the rows of these ids wherever they are, with their options, so after the rewrite each
  // id is stored only under this order.
  DeleteOrderLine(ids);
  // Options go first because this delete finds them through the order's item rows, which the next
  // statement removes.
  Db().NewQuery(QStringLiteral("DELETE FROM order_item_options WHERE order_item_id IN ("
                               "SELECT order_item_id FROM order_items WHERE order_id = :order_id)"))
      .Bind("order_id", draft.OrderId)
      .Exec();
  Db().NewQuery(QStringLiteral("DELETE FROM order_items WHERE order_id = :order_id")).Bind("order_id", draft.OrderId).Exec();
  // Lines are written with their cart ids and their position in the list as display order.
  InsertOrderLines(draft.OrderId, lines, now);
  // The tax lines are replaced together with the lines, inside the same transaction.
  tax_lines_->SaveForOrder(draft.OrderId, draft.TaxLines);
  tx.Commit();
}

void TOrderRepository::UpdatePaymentStatus(const QString& orderId, const QString& orderStatus,
                                           const QString& paymentMethod, const QString& paymentStatus) {
  const QString now = NowText();
  DbTransaction tx(Db());
  // completed_at takes the current time on every call with payment status "paid", compared
  // case-sensitively; other calls keep the stored value. An unknown order id updates no row and
  // raises nothing.
  Db().NewQuery(QStringLiteral(
                    "UPDATE orders SET order_status = :order_status, payment_status = :payment_status, "
                    "payment_method = :payment_method, "
                    "completed_at = CASE WHEN :payment_status = 'paid' THEN :completed_at ELSE completed_at END, "
                    "updated_at = :updated_at, ") +
                QLatin1String(OrderUploadMark::kSetTerms) + QStringLiteral(" WHERE order_id = :order_id"))
      .Bind("order_status", orderStatus)
      .Bind("payment_status", paymentStatus)
      .BindTextOrNull("payment_method", paymentMethod)
      .Bind("completed_at", now)
      .Bind("updated_at", now)
      .Bind("order_id", orderId)
      .Exec();
  tx.Commit();
}

void TOrderRepository::UpdateTaxFigures(const QString& orderId, std::int64_t total, std::int64_t netAmount,
                                        std::int64_t taxAmount, const std::vector<TOrderTaxLine>& taxLines,
                                        const TCartLineList& lines) {
  const QString now = NowText();
  DbTransaction tx(Db());
  Db().NewQuery(QStringLiteral("UPDATE orders SET total_amount = :total, net_amount = :net, tax_amount = :tax, "
                               "updated_at = :now, ") +
                QLatin1String(OrderUploadMark::kSetTerms) + QStringLiteral(" WHERE order_id = :order_id"))
      .Bind("total", total)
      .Bind("net", netAmount)
      .Bind("tax", taxAmount)
      .Bind("now", now)
      .Bind("order_id", orderId)
      .Exec();
  // The order_id condition makes a line id stored under another order update nothing; lines with
  // no row are skipped silently.
  Statement line = Db().NewQuery(QStringLiteral(
      "UPDATE order_items SET net_amount = :net, tax_amount = :tax, updated_at = :now WHERE order_item_id = :id "
      "AND order_id = :order_id"));
  for (const auto& l : lines) {
    // Reset before each rebinding so the statement runs once per line.
    line.Reset();
    line.Bind("net", l->NetAmount).Bind("tax", l->TaxAmount).Bind("now", now).Bind("id", l->LineId);
    line.Bind("order_id", orderId);
    line.Exec();
  }
  // Replaced in the same transaction as the figures, so the header and tax lines stay consistent.
  tax_lines_->SaveForOrder(orderId, taxLines);
  tx.Commit();
}

void TOrderRepository::UpdateOrderStatus(const QString& orderId, const QString& newStatus, const QString& remark) {
  // Both checks throw before the transaction starts, so nothing is written for a blank or unknown
  // id.
  if (AppText::IsBlank(orderId)) throw AppError(QStringLiteral("Order id is required to update order status."));
  if (!OrderExists(orderId)) throw AppError(QStringLiteral("Order was not found: %1").arg(orderId));

  QString oldStatus;
  bool hadStatus = false;
  QString orderType;
  {
    Statement q = Db().NewQuery(QStringLiteral("SELECT order_status, order_type FROM orders WHERE order_id = :order_id"));
    q.Bind("order_id", orderId);
    if (q.Step()) {
      hadStatus = !q.IsNull(0);
      oldStatus = q.Text(0);
      orderType = q.Text(1);
    }
  }

  const QString now = NowText();
  DbTransaction tx(Db());
  // The status is written even when it equals the old one, and a log row is still added.
  Db().NewQuery(QStringLiteral("UPDATE orders SET order_status = :order_status, updated_at = :now_text, ") +
                QLatin1String(OrderUploadMark::kSetTerms) + QStringLiteral(" WHERE order_id = :order_id"))
      .Bind("order_status", newStatus)
      .Bind("now_text", now)
      .Bind("order_id", orderId)
      .Exec();
  {
    // Read back inside the transaction and compared exactly, case included; a mismatch throws
    // before Commit, so the change is not committed.
    Statement q = Db().NewQuery(QStringLiteral("SELECT order_status FROM orders WHERE order_id = :order_id"));
    q.Bind("order_id", orderId);
    if (!q.Step()) throw AppError(QStringLiteral("Order status was not updated for order %1").arg(orderId));
    const QString storedStatus = q.Text(0);
    if (storedStatus != newStatus)
      throw AppError(
          QStringLiteral("Order status mismatch after update (expected %1, got %2)").arg(newStatus, storedStatus));
  }

  // The new status picks the column to stamp. PickedUp counts as completion only for a TAKEOUT
  // order, type compared ignoring case; any other order picked up gets no stamp.
  const char* stampColumn = nullptr;
  if (newStatus == OrderStatus::Confirmed)
    stampColumn = "confirmed_at";
  else if (newStatus == OrderStatus::Cancelled)
    stampColumn = "cancelled_at";
  else if (newStatus == OrderStatus::Served || newStatus == OrderStatus::Delivered)
    stampColumn = "completed_at";
  else if (newStatus == OrderStatus::PickedUp && AppText::SameText(orderType, QStringLiteral("TAKEOUT")))
    stampColumn = "completed_at";
  // The column name comes only from the fixed literals above; "IS NULL" keeps the first time a
  // stamp was set, so entering a status again does not move it.
  if (stampColumn) {
    const QString column = QString::fromLatin1(stampColumn);
    Db().NewQuery(QStringLiteral("UPDATE orders SET %1 = :now_text WHERE order_id = :order_id AND %1 IS NULL").arg(column))
        .Bind("now_text", now)
        .Bind("order_id", orderId)
        .Exec();
  }

  Statement log = Db().NewQuery(QStringLiteral(
      "INSERT INTO order_status_logs (order_status_log_id, order_id, from_status, to_status, remark, changed_at, "
      "sync_status, created_at, updated_at) VALUES (:id, :order_id, :from_status, :to_status, :remark, :changed_at, "
      "'local_only', :changed_at, :changed_at)"));
  // remark is stored as NULL when blank.
  log.Bind("id", TAppId::NewId()).Bind("order_id", orderId).Bind("to_status", newStatus).BindTextOrNull("remark", remark)
      .Bind("changed_at", now);
  // An old status that was NULL is logged as NULL rather than as empty text.
  if (hadStatus)
    log.Bind("from_status", oldStatus);
  else
    log.BindNull("from_status");
  log.Exec();
  tx.Commit();
}

TDailyOrderNumber TOrderRepository::NextDailyOrderNumber(const QString& storeProfileId, const QString& terminalId,
                                                          const QString& businessDate, const QString& terminalCode) {
  TDailyOrderNumber result;
  // Trimmed terminal code, else trimmed terminal id, else "POS"; the stored orders are checked and
  // the number formatted under this code.
  result.TerminalCode = DefaultTerminalCode(terminalCode, terminalId);

  // The counter is read and written inside one transaction.
  DbTransaction tx(Db());
  std::int64_t last = 0;
  {
    // The counter is kept per store, business date and terminal id; no row means none handed out
    // yet.
    Statement q = Db().NewQuery(QStringLiteral(
        "SELECT last_sequence FROM order_daily_counters WHERE store_profile_id = :store_profile_id "
        "AND business_date = :business_date AND terminal_id = :terminal_id"));
    q.Bind("store_profile_id", storeProfileId).Bind("business_date", businessDate).Bind("terminal_id", terminalId);
    if (q.Step()) last = q.Int64(0);
  }
  // The counter is the record of what was handed out, but a stored order is the
  // proof: an order saved under a number the counter no longer shows (a counter
  // rolled back with its caller's transaction, a row restored from elsewhere)
  // must not get a twin. The index on (business_date, code, sequence) makes
  // this a single lookup.
  {
    Statement q = Db().NewQuery(QStringLiteral(
        "SELECT MAX(terminal_daily_sequence) FROM orders WHERE business_date = :business_date "
        "AND terminal_code_snapshot = :terminal_code AND store_profile_id = :store_profile_id"));
    q.Bind("business_date", businessDate).Bind("terminal_code", result.TerminalCode).Bind("store_profile_id", storeProfileId);
    // The higher of the counter and the stored maximum wins. Example: counter 5 and a stored order
    // numbered 8 give 9.
    if (q.Step() && !q.IsNull(0)) last = std::max(last, q.Int64(0));
  }
  const std::int64_t sequence = last + 1;
  // Four digits per terminal and business day; number 10000 throws before any write, leaving the
  // counter at 9999.
  if (sequence > 9999)
    throw AppError(QStringLiteral("Daily order sequence exceeded 9999 for terminal %1 on business date %2.")
                       .arg(result.TerminalCode, businessDate));

  const QString now = NowText();
  // The number of changed rows tells whether a counter row exists; the terminal code is refreshed
  // along with the sequence.
  const int changed =
      Db().NewQuery(QStringLiteral("UPDATE order_daily_counters SET terminal_code = :terminal_code, "
                                   "last_sequence = :last_sequence, updated_at = :updated_at "
                                   "WHERE store_profile_id = :store_profile_id AND business_date = :business_date "
                                   "AND terminal_id = :terminal_id"))
          .Bind("terminal_code", result.TerminalCode)
          .Bind("last_sequence", sequence)
          .Bind("updated_at", now)
          .Bind("store_profile_id", storeProfileId)
          .Bind("business_date", businessDate)
          .Bind("terminal_id", terminalId)
          .Exec();
  // The first number of a terminal's day creates its counter row.
  if (changed == 0) {
    Db().NewQuery(QStringLiteral("INSERT INTO order_daily_counters (store_profile_id, business_date, terminal_id, "
                                 "terminal_code, last_sequence, updated_at) VALUES (:store_profile_id, "
                                 ":business_date, :terminal_id, :terminal_code, :last_sequence, :updated_at)"))
        .Bind("store_profile_id", storeProfileId)
        .Bind("business_date", businessDate)
        .Bind("terminal_id", terminalId)
        .Bind("terminal_code", result.TerminalCode)
        .Bind("last_sequence", sequence)
        .Bind("updated_at", now)
        .Exec();
  }
  // Committed before returning, so the number stays taken even if the caller never saves an order
  // with it.
  tx.Commit();

  result.Sequence = static_cast<std::int32_t>(sequence);
  // Business date, code and sequence padded to four digits. Example: code "POS" and sequence 7
  // give the business date followed by "-POS-0007".
  result.DisplayOrderNo = QStringLiteral("%1-%2-%3")
                              .arg(businessDate, result.TerminalCode)
                              .arg(result.Sequence, 4, 10, QLatin1Char('0'));
  return result;
}

void TOrderRepository::BackfillOrderNumbers(const QString& storeProfileId, int cutoffHour) {
  // Runs at every start-up; almost every order is numbered, so a partial index of
  // the unnumbered ones keeps this from reading a year of orders each time. Its
  // condition is the query's, word for word, which is what lets SQLite use it.
  static const QString kUnnumbered = QStringLiteral(
      "(IFNULL(display_order_no, '') = '' OR IFNULL(business_date, '') = '' "
      "OR IFNULL(terminal_code_snapshot, '') = '' OR IFNULL(terminal_daily_sequence, 0) = 0)");
  // The index, every number drawn and every update commit together.
  DbTransaction tx(Db());
  Db().ExecSql(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_orders_unnumbered ON orders "
                              "(store_profile_id, created_at, order_id) WHERE ") +
               kUnnumbered);
  // All targets are read and the statement released before any of those rows is changed.
  std::vector<TOrderNumberBackfillTarget> targets;
  {
    Statement q = Db().NewQuery(
        QStringLiteral("SELECT order_id, terminal_id, placed_at FROM orders WHERE store_profile_id = :store_profile_id "
                       "AND ") +
        kUnnumbered + QStringLiteral(" ORDER BY created_at, order_id"));
    // Created_at order makes older orders of one terminal and day take lower numbers. Example:
    // with 3 already used, the next two unnumbered orders get 4 and 5 in creation order.
    q.Bind("store_profile_id", storeProfileId);
    while (q.Step()) targets.push_back({q.Text(0), q.Text(1), q.Text(2)});
  }
  for (const TOrderNumberBackfillTarget& target : targets) {
    QString businessDate;
    // An order whose placed time does not parse stays unnumbered and is tried again at the next
    // start.
    if (!BusinessDateOf(target.PlacedAt, cutoffHour, businessDate)) continue;
    // The code comes from the terminals table when the terminal is known, otherwise from
    // DefaultTerminalCode's fallbacks.
    const QString code = DefaultTerminalCode(TerminalCodeOf(target.TerminalId), target.TerminalId);
    const TDailyOrderNumber number = NextDailyOrderNumber(storeProfileId, target.TerminalId, businessDate, code);
    // The number is part of what the server keeps of a sale: an order sent
    // without one is sent again with it.
    Db().NewQuery(QStringLiteral("UPDATE orders SET display_order_no = :display_order_no, business_date = :business_date, "
                                 "terminal_daily_sequence = :terminal_daily_sequence, "
                                 "terminal_code_snapshot = :terminal_code_snapshot, updated_at = :updated_at, ") +
                  QLatin1String(OrderUploadMark::kSetTerms) + QStringLiteral(" WHERE order_id = :order_id"))
        .BindTextOrNull("display_order_no", number.DisplayOrderNo)
        .BindTextOrNull("business_date", businessDate)
        .Bind("terminal_daily_sequence", number.Sequence)
        .BindTextOrNull("terminal_code_snapshot", number.TerminalCode)
        .Bind("updated_at", NowText())
        .Bind("order_id", target.OrderId)
        .Exec();
  }
  tx.Commit();
}

void TOrderRepository::InsertReprintAudit(const QString& targetType, const QString& orderId,
                                          const QString& tableOrderId, const QString& reprintType,
                                          const QString& printResult, const QString& operatorComment) {
  const QString now = NowText();
  DbTransaction tx(Db());
  // One audit row per reprint; blank order, table order and comment are stored as NULL.
  Db().NewQuery(QStringLiteral(
                    "INSERT INTO order_reprints (reprint_id, target_type, order_id, table_order_id, reprint_type, "
                    "print_result, reprinted_at, operator_comment, sync_status, created_at, updated_at) VALUES "
                    "(:reprint_id, :target_type, :order_id, :table_order_id, :reprint_type, :print_result, :now, "
                    ":operator_comment, 'local_only', :now, :now)"))
      .Bind("reprint_id", TAppId::NewId())
      .Bind("target_type", targetType)
      .BindTextOrNull("order_id", orderId)
      .BindTextOrNull("table_order_id", tableOrderId)
      .Bind("reprint_type", reprintType)
      .Bind("print_result", printResult)
      .Bind("now", now)
      .BindTextOrNull("operator_comment", operatorComment)
      .Exec();
  tx.Commit();
}

// ------------------------------------------------------------------ reading

bool TOrderRepository::LoadOrderDraft(const QString& id, bool fromTableSession, TOrderDraft& draft) {
  // Built in a local value and moved out only on success, so on false the caller's draft is left
  // as it was.
  TOrderDraft result;
  if (!fromTableSession) {
    // Reads the order row itself; the tax lines are read afterwards for both branches.
    Statement q = Db().NewQuery(QStringLiteral(
        "SELECT order_id, order_no, display_order_no, business_date, terminal_daily_sequence, terminal_code_snapshot, "
        "store_profile_id, terminal_id, customer_id, customer_name, customer_phone, delivery_address, request_note, "
        "internal_note, order_type, sales_channel, order_status, payment_status, payment_method, "
        "subtotal_amount, discount_amount, service_amount, net_amount, tax_amount, delivery_fee, total_amount, "
        "placed_at, order_discount_kind, order_discount_value, order_discount_reason, "
        "COALESCE(parent_table_order_id, '') AS parent_table_order_id, "
        "COALESCE(settlement_kind, '') AS settlement_kind FROM orders WHERE order_id = :order_id LIMIT 1"));
    q.Bind("order_id", id);
    // An unknown order id returns false.
    if (!q.Step()) return false;
    result.OrderId = q.Text("order_id");
    result.OrderNo = q.Text("order_no");
    result.DisplayOrderNo = q.Text("display_order_no");
    result.BusinessDate = q.Text("business_date");
    result.TerminalDailySequence = q.Int("terminal_daily_sequence");
    result.TerminalCodeSnapshot = q.Text("terminal_code_snapshot");
    result.StoreProfileId = q.Text("store_profile_id");
    result.TerminalId = q.Text("terminal_id");
    result.CustomerId = q.Text("customer_id");
    result.CustomerName = q.Text("customer_name");
    result.CustomerPhone = q.Text("customer_phone");
    result.DeliveryAddress = q.Text("delivery_address");
    result.RequestNote = q.Text("request_note");
    result.InternalNote = q.Text("internal_note");
    result.OrderType = q.Text("order_type");
    result.SalesChannel = q.Text("sales_channel");
    result.OrderStatus = q.Text("order_status");
    result.PaymentStatus = q.Text("payment_status");
    result.PaymentMethod = q.Text("payment_method");
    result.Totals.Subtotal = q.Int64("subtotal_amount");
    result.Totals.Discount = q.Int64("discount_amount");
    result.Totals.ServiceAmount = q.Int64("service_amount");
    // The supply value is read back too: a reprint shows it.
    result.Totals.NetAmount = q.Int64("net_amount");
    result.Totals.TaxAmount = q.Int64("tax_amount");
    result.Totals.DeliveryFee = q.Int64("delivery_fee");
    result.Totals.Total = q.Int64("total_amount");
    result.PlacedAt = ParseStoredTime(q.Text("placed_at"));
    result.OrderDiscount.Kind = StrToDiscountKind(q.Text("order_discount_kind"));
    result.OrderDiscount.Value = q.Int64("order_discount_value");
    result.OrderDiscount.Reason = q.Text("order_discount_reason");
    result.ParentTableOrderId = q.Text("parent_table_order_id");
    result.SettlementKind = q.Text("settlement_kind");
  } else {
    // A table session reads its table_orders row with the linked order, if any, joined on; order
    // fields of a session with no order row come back NULL and take the defaults below.
    Statement q = Db().NewQuery(QStringLiteral(
        "SELECT t.table_order_id, t.order_id, t.store_profile_id, t.guest_count, t.note, t.total_amount, t.created_at, "
        "o.order_no, o.display_order_no, o.business_date, o.terminal_daily_sequence, o.terminal_code_snapshot, "
        "o.terminal_id, o.customer_id, o.customer_name, o.customer_phone, o.delivery_address, o.request_note, "
        "o.internal_note, o.order_type, o.sales_channel, o.order_status, o.payment_status, o.payment_method, "
        "o.subtotal_amount, o.discount_amount, o.service_amount, o.net_amount, o.tax_amount, o.delivery_fee, "
        "o.order_discount_kind, o.order_discount_value, o.order_discount_reason "
        "FROM table_orders t LEFT JOIN orders o ON o.order_id = t.order_id "
        "WHERE t.table_order_id = :order_id LIMIT 1"));
    q.Bind("order_id", id);
    if (!q.Step()) return false;
    // Blank text takes the given default.
    const auto orDefault = [](const QString& value, const char* fallback) {
      return AppText::IsBlank(value) ? QString::fromUtf8(fallback) : value;
    };
    // A session without an order row is treated under its table order id, which is also the id its
    // tax lines are looked up by.
    result.OrderId = AppText::IsBlank(q.Text("order_id")) ? q.Text("table_order_id") : q.Text("order_id");
    result.OrderNo = q.Text("order_no");
    result.DisplayOrderNo = q.Text("display_order_no");
    result.BusinessDate = q.Text("business_date");
    result.TerminalDailySequence = q.Int("terminal_daily_sequence");
    result.TerminalCodeSnapshot = q.Text("terminal_code_snapshot");
    result.StoreProfileId = q.Text("store_profile_id");
    result.TerminalId = q.Text("terminal_id");
    result.CustomerId = q.Text("customer_id");
    result.CustomerName = q.Text("customer_name");
    result.CustomerPhone = q.Text("customer_phone");
    result.DeliveryAddress = q.Text("delivery_address");
    // The order's request note, else the session's note.
    result.RequestNote = AppText::IsBlank(q.Text("request_note")) ? q.Text("note") : q.Text("request_note");
    result.InternalNote = q.Text("internal_note");
    result.OrderType = orDefault(q.Text("order_type"), "TABLE");
    result.SalesChannel = orDefault(q.Text("sales_channel"), "table_order");
    result.OrderStatus = orDefault(q.Text("order_status"), "CONFIRMED");
    result.PaymentStatus = orDefault(q.Text("payment_status"), "pending");
    result.PaymentMethod = q.Text("payment_method");
    const std::int64_t tableTotal = q.Int64("total_amount");
    // The session's total is always the total. The subtotal is the order's unless it is 0, then
    // the session total. Example: no order row and total 12000 give subtotal 12000 and total
    // 12000.
    result.Totals.Subtotal = q.Int64("subtotal_amount") != 0 ? q.Int64("subtotal_amount") : tableTotal;
    result.Totals.Discount = q.Int64("discount_amount");
    result.Totals.ServiceAmount = q.Int64("service_amount");
    result.Totals.NetAmount = q.Int64("net_amount");
    result.Totals.TaxAmount = q.Int64("tax_amount");
    result.Totals.DeliveryFee = q.Int64("delivery_fee");
    result.Totals.Total = tableTotal;
    // A session's placed time is when the session was created.
    result.PlacedAt = ParseStoredTime(q.Text("created_at"));
    result.OrderDiscount.Kind = StrToDiscountKind(q.Text("order_discount_kind"));
    result.OrderDiscount.Value = q.Int64("order_discount_value");
    result.OrderDiscount.Reason = q.Text("order_discount_reason");
  }
  // The tax lines are kept both on the draft and in its totals.
  result.TaxLines = tax_lines_->ListForOrder(result.OrderId);
  result.Totals.TaxLines = result.TaxLines;
  draft = std::move(result);
  return true;
}

TCartLineList TOrderRepository::LoadCartLines(const QString& id, bool fromTableSession) {
  TCartLineList lines;
  // Both sources use the same column aliases so one reader serves either. Session lines come in
  // creation order; order lines come in the display order InsertOrderLines wrote.
  const QString linesSql = fromTableSession
      ? QStringLiteral(
            "SELECT table_order_item_id AS line_id, menu_id, menu_name_snapshot, quantity, price_snapshot AS unit_price, "
            "tax_treatment_snapshot, auto_discount_kind, auto_discount_value, auto_discount_min_quantity, "
            "auto_discount_reason, manual_discount_kind, manual_discount_value, manual_discount_reason "
            "FROM table_order_items WHERE table_order_id = :order_id ORDER BY created_at, table_order_item_id")
      : QStringLiteral(
            "SELECT order_item_id AS line_id, menu_id, menu_name_snapshot, quantity, base_price_snapshot AS unit_price, "
            "tax_treatment_snapshot, auto_discount_kind, auto_discount_value, auto_discount_min_quantity, "
            "auto_discount_reason, manual_discount_kind, manual_discount_value, manual_discount_reason "
            "FROM order_items WHERE order_id = :order_id ORDER BY display_sort_order, order_item_id");
  const QString optionsSql = fromTableSession
      ? QStringLiteral("SELECT option_group_id, option_item_id, option_group_name_snapshot, option_item_name_snapshot, "
                       "price_delta_snapshot, quantity FROM table_order_item_options WHERE table_order_item_id = :line_id "
                       "ORDER BY display_sort_order, table_order_item_option_id")
      : QStringLiteral("SELECT option_group_id, option_item_id, option_group_name_snapshot, option_item_name_snapshot, "
                       "price_delta_snapshot, quantity FROM order_item_options WHERE order_item_id = :line_id "
                       "ORDER BY display_sort_order, order_item_option_id");

  Statement q = Db().NewQuery(linesSql);
  q.Bind("order_id", id);
  // Prepared once and reset per line, so options are read line by line under the line's own id.
  Statement options = Db().NewQuery(optionsSql);
  while (q.Step()) {
    auto line = std::make_unique<TCartLine>();
    line->LineId = q.Text("line_id");
    line->MenuId = q.Text("menu_id");
    line->MenuName = q.Text("menu_name_snapshot");
    line->UnitPrice = q.Int64("unit_price");
    line->Quantity = q.Int("quantity");
    // Read back so that an exempt item does not turn taxable when the order is
    // priced again (reloaded into the cart, split, refunded).
    line->TaxTreatment = TaxTypes::StrToTaxTreatment(q.Text("tax_treatment_snapshot"));
    // The automatic rule keeps its stored minimum quantity; the manual discount is rebuilt with 0.
    line->AutoDiscount = MakeLineDiscountState(TDiscountSource::dsAutoMenuRule, q.Text("auto_discount_kind"),
                                               q.Int64("auto_discount_value"), q.Int("auto_discount_min_quantity"),
                                               q.Text("auto_discount_reason"));
    line->ManualDiscount = MakeLineDiscountState(TDiscountSource::dsManual, q.Text("manual_discount_kind"),
                                                 q.Int64("manual_discount_value"), 0, q.Text("manual_discount_reason"));
    options.Reset();
    options.Bind("line_id", line->LineId);
    while (options.Step()) {
      TCartLineOption option;
      option.OptionGroupId = options.Text(0);
      option.OptionItemId = options.Text(1);
      option.OptionGroupName = options.Text(2);
      option.OptionItemName = options.Text(3);
      option.PriceDelta = options.Int64(4);
      option.Quantity = options.Int(5);
      line->AddOption(option);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// Found stays false when the order has no row, and every field stays empty or 0.
TOrderNumberingInfo TOrderRepository::ReadOrderNumbering(const QString& orderId) {
  TOrderNumberingInfo info;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT order_no, display_order_no, business_date, terminal_daily_sequence, terminal_code_snapshot, created_at "
      "FROM orders WHERE order_id = :order_id"));
  q.Bind("order_id", orderId);
  if (q.Step()) {
    info.Found = true;
    info.OrderNo = q.Text(0);
    info.DisplayOrderNo = q.Text(1);
    info.BusinessDate = q.Text(2);
    info.TerminalDailySequence = q.Int(3);
    info.TerminalCodeSnapshot = q.Text(4);
    info.CreatedAt = q.Text(5);
  }
  return info;
}

bool TOrderRepository::OrderExists(const QString& orderId) {
  Statement q = Db().NewQuery(QStringLiteral("SELECT COUNT(*) AS cnt FROM orders WHERE order_id = :order_id"));
  q.Bind("order_id", orderId);
  // True only when the count query returns a row with a count above 0.
  return q.Step() && q.Int64(0) > 0;
}

// Ids are trimmed and blanks skipped; the first id with a stored row gives the answer, and none
// gives an empty string.
QString TOrderRepository::FindOrderOfLine(const QStringList& lineIds) {
  Statement q = Db().NewQuery(QStringLiteral("SELECT order_id FROM order_items WHERE order_item_id = :order_item_id LIMIT 1"));
  for (const QString& raw : lineIds) {
    const QString id = AppText::Trim(raw);
    if (id.isEmpty()) continue;
    q.Reset();
    q.Bind("order_item_id", id);
    if (q.Step()) return q.Text(0);
  }
  return {};
}

namespace {

// "%" and "_" typed by the owner are searched for as themselves.
QString LikeContains(const QString& keyword) {
  // The escape character is itself escaped, matching ESCAPE '\' in HistoryWhere. Example: "10%"
  // becomes "%10\%%" and matches only text containing "10%".
  QString escaped;
  escaped.reserve(keyword.size() + 4);
  for (const QChar c : keyword) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
    escaped += c;
  }
  return QStringLiteral("%") + escaped + QStringLiteral("%");
}

// The statuses of an order that went through: with payment "paid", a sale.
constexpr const char* kSaleStatuses = "'COMPLETED', 'CONFIRMED', 'SERVED', 'DELIVERED', 'PICKED_UP'";

// The filter of the history query, shared by the whole list, its pages and its count.
QString HistoryWhere(const TSalesHistoryQuery& query) {
  // Every placeholder added here must be bound in BindHistoryWhere under the same name, or the
  // statement runs with it unbound.
  QString sql = QStringLiteral("WHERE o.store_profile_id = :store_profile_id ");
  // An empty bound leaves that side open. Business dates compare as given; placed times go through
  // HistoryTimeBound when bound.
  if (!query.Start.isEmpty())
    sql += query.ByBusinessDate ? QStringLiteral("AND o.business_date >= :biz_start ")
                                : QStringLiteral("AND o.placed_at >= :start_date ");
  if (!query.End.isEmpty())
    sql += query.ByBusinessDate ? QStringLiteral("AND o.business_date <= :biz_end ")
                                : QStringLiteral("AND o.placed_at <= :end_date ");
  // "completed" means paid sales, "refunded" means cancelled or refunded orders, and any other
  // filter means both; statuses compare upper-cased.
  if (query.StatusFilter == QLatin1String("completed"))
    sql += TOrderRepository::PaidOrderFilter(QStringLiteral("o"));
  else if (query.StatusFilter == QLatin1String("refunded"))
    sql += QStringLiteral("AND upper(o.order_status) IN ('CANCELLED', 'REFUNDED') ");
  else
    sql += QStringLiteral("AND upper(o.order_status) IN (%1, 'CANCELLED', 'REFUNDED') ")
               .arg(QLatin1String(kSaleStatuses));
  // One keyword is searched in the display number, the customer name and the phone.
  if (!query.Keyword.isEmpty())
    sql += QStringLiteral("AND (o.display_order_no LIKE :keyword ESCAPE '\\' OR o.customer_name LIKE :keyword ESCAPE '\\' "
                          "OR o.customer_phone LIKE :keyword ESCAPE '\\') ");
  return sql;
}

// Binds exactly the placeholders HistoryWhere wrote for the same query, so the two must change
// together.
void BindHistoryWhere(Statement& q, const TSalesHistoryQuery& query) {
  q.Bind("store_profile_id", query.StoreProfileId);
  if (!query.Start.isEmpty()) {
    if (query.ByBusinessDate)
      q.Bind("biz_start", query.Start);
    else
      q.Bind("start_date", HistoryTimeBound(query.Start));
  }
  if (!query.End.isEmpty()) {
    if (query.ByBusinessDate)
      q.Bind("biz_end", query.End);
    else
      q.Bind("end_date", HistoryTimeBound(query.End));
  }
  if (!query.Keyword.isEmpty()) q.Bind("keyword", LikeContains(query.Keyword));
}

// One row per order: the refund state comes from the order's latest settlement
// (a table order settled in several parts has several).
const QString kHistoryColumns = QStringLiteral(
    "SELECT o.order_id, o.display_order_no, o.business_date, o.placed_at, o.order_type, o.order_status, "
    "o.payment_status, o.payment_method, o.total_amount, "
    "COALESCE((SELECT s.refund_status FROM table_order_settlements s WHERE s.order_id = o.order_id "
    "ORDER BY s.created_at DESC, s.rowid DESC LIMIT 1), '') AS refund_status, "
    "o.currency_code_snapshot, o.currency_minor_unit_snapshot, o.currency_display_decimals_snapshot, o.sync_status "
    "FROM orders o ");

// Columns are read by position in kHistoryColumns; refund_status is empty for an order with no
// settlement.
std::vector<TSaleHistorySummary> ReadHistoryRows(Statement& q) {
  std::vector<TSaleHistorySummary> rows;
  while (q.Step()) {
    TSaleHistorySummary row;
    row.OrderId = q.Text(0);
    row.DisplayOrderNo = q.Text(1);
    row.BusinessDate = q.Text(2);
    row.PlacedAt = q.Text(3);
    row.OrderType = q.Text(4);
    row.OrderStatus = q.Text(5);
    row.PaymentStatus = q.Text(6);
    row.PaymentMethod = q.Text(7);
    row.TotalAmount = q.Int64(8);
    row.RefundStatus = q.Text(9);
    row.Currency.CurrencyCode = q.Text(10);
    row.Currency.MinorUnit = q.Int(11);
    row.Currency.DisplayDecimals = q.Int(12);
    row.SyncStatus = q.Text(13);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

std::vector<TSaleHistorySummary> TOrderRepository::LoadSalesHistory(const QString& storeProfileId, const QString& start,
                                                                    const QString& end, const QString& keyword,
                                                                    const QString& statusFilter, bool byBusinessDate,
                                                                    int limit) {
  // Logs the query's arguments before running it.
  AppLog::WriteLog(QStringLiteral("SalesHistory.LoadSalesHistory: store=%1 start=%2 end=%3 keyword=%4 status=%5 bizDate=%6")
                       .arg(storeProfileId, start, end, keyword, statusFilter, BoolText(byBusinessDate)));
  TLocalSchemaManager::LogPaths(QStringLiteral("SalesHistory.LoadSalesHistory"));

  const TSalesHistoryQuery query{storeProfileId, start, end, keyword, statusFilter, byBusinessDate};
  // Time bounds compare the stored text directly so the (store, placed_at) index
  // serves the range.
  QString sql = kHistoryColumns + HistoryWhere(query) + QStringLiteral("ORDER BY o.placed_at DESC");
  // A limit of 0 or less returns every matching row; the order is by placed time even when
  // filtering by business day.
  if (limit > 0) sql += QStringLiteral(" LIMIT :row_limit");
  AppLog::WriteLog(QStringLiteral("SalesHistory.LoadSalesHistory.SQL: ") + sql);
  Statement q = Db().NewQuery(sql);
  BindHistoryWhere(q, query);
  if (limit > 0) q.Bind("row_limit", limit);
  std::vector<TSaleHistorySummary> rows = ReadHistoryRows(q);
  AppLog::WriteLog(QStringLiteral("SalesHistory.LoadSalesHistory: rows=%1").arg(static_cast<qsizetype>(rows.size())));
  return rows;
}

std::vector<TSaleHistorySummary> TOrderRepository::LoadSalesHistoryPage(const TSalesHistoryQuery& query,
                                                                        const TSaleHistorySummary* after, int limit) {
  // Newest first by business day, then time and id, which is a total order the
  // (store, business day, time, id) index walks directly: the page after a row
  // starts right below that row however far down the list it is.
  const bool byDay = query.ByBusinessDate;
  QString sql = kHistoryColumns + HistoryWhere(query);
  // With no row given, the first page is returned. Otherwise the tuple compare starts strictly
  // below the given row, and order id breaks ties in time, so no row repeats or is skipped between
  // pages.
  if (after)
    sql += byDay ? QStringLiteral("AND (o.business_date, o.placed_at, o.order_id) < (:after_day, :after_at, :after_id) ")
                 : QStringLiteral("AND (o.placed_at, o.order_id) < (:after_at, :after_id) ");
  sql += byDay ? QStringLiteral("ORDER BY o.business_date DESC, o.placed_at DESC, o.order_id DESC ")
               : QStringLiteral("ORDER BY o.placed_at DESC, o.order_id DESC ");
  sql += QStringLiteral("LIMIT :limit");
  Statement q = Db().NewQuery(sql);
  BindHistoryWhere(q, query);
  if (after) {
    // The day placeholder exists only in the business-day form, so it is bound only then.
    if (byDay) q.Bind("after_day", after->BusinessDate);
    q.Bind("after_at", after->PlacedAt);
    q.Bind("after_id", after->OrderId);
  }
  // A limit below 1 is raised to 1.
  q.Bind("limit", static_cast<std::int64_t>(std::max(1, limit)));
  return ReadHistoryRows(q);
}

std::int64_t TOrderRepository::CountSalesHistory(const TSalesHistoryQuery& query) {
  // Same filter without order or limit, so the count matches the rows all pages of the same query
  // return together.
  Statement q = Db().NewQuery(QStringLiteral("SELECT COUNT(*) FROM orders o ") + HistoryWhere(query));
  BindHistoryWhere(q, query);
  // 0 when the count query gives no row.
  return q.Step() ? q.Int64(0) : 0;
}

QString TOrderRepository::PaidOrderFilter(const QString& alias) {
  // Starts with AND and ends with a space, so it can only follow an existing WHERE. Order status
  // is upper-cased and payment status lower-cased, so case is ignored in both.
  return QStringLiteral(" AND upper(%1.order_status) IN (%2) AND lower(%1.payment_status) = 'paid' ")
      .arg(alias, QLatin1String(kSaleStatuses));
}

// ------------------------------------------------------------------ helpers

QStringList TOrderRepository::CollectLineIds(const TCartLineList& lines) {
  // Trimmed, blanks left out.
  QStringList ids;
  for (const auto& line : lines) {
    const QString id = AppText::Trim(line->LineId);
    if (!id.isEmpty()) ids << id;
  }
  return ids;
}

int TOrderRepository::CountLineIdConflicts(const QString& orderId, const QStringList& lineIds) {
  // An empty list counts 0 without touching the database; otherwise one lookup runs per id.
  if (lineIds.isEmpty()) return 0;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT COUNT(*) AS cnt FROM order_items WHERE order_item_id = :order_item_id AND order_id <> :order_id"));
  int total = 0;
  for (const QString& id : lineIds) {
    q.Reset();
    q.Bind("order_item_id", id).Bind("order_id", orderId);
    if (q.Step()) total += q.Int(0);
  }
  return total;
}

void TOrderRepository::DeleteOrderLine(const QStringList& lineIds) {
  // Options are deleted before their items, id by id, whichever order each row belongs to.
  if (lineIds.isEmpty()) return;
  Statement options = Db().NewQuery(QStringLiteral("DELETE FROM order_item_options WHERE order_item_id = :order_item_id"));
  for (const QString& id : lineIds) options.Bind("order_item_id", id).Exec();
  Statement items = Db().NewQuery(QStringLiteral("DELETE FROM order_items WHERE order_item_id = :order_item_id"));
  for (const QString& id : lineIds) items.Bind("order_item_id", id).Exec();
}

void TOrderRepository::InsertOrderLines(const QString& orderId, const TCartLineList& lines, const QString& timeText) {
  // An empty cart writes nothing, so the order is stored without lines.
  if (lines.empty()) return;
  Statement item = Db().NewQuery(QString::fromLatin1(kInsertItemSql));
  Statement option = Db().NewQuery(QString::fromLatin1(kInsertOptionSql));
  // Zero-based list position becomes display_sort_order, the order LoadCartLines reads lines back
  // in.
  int position = 0;
  for (const auto& linePtr : lines) {
    const TCartLine& line = *linePtr;
    item.Bind("order_item_id", line.LineId)
        .Bind("order_id", orderId)
        .Bind("menu_id", line.MenuId)
        .Bind("menu_name_snapshot", line.MenuName)
        .Bind("base_price_snapshot", line.UnitPrice)
        .Bind("quantity", line.Quantity)
        .Bind("line_discount_amount", line.TotalDiscount())
        .Bind("auto_discount_kind", DiscountKindToStr(line.AutoDiscount.Kind))
        .Bind("auto_discount_value", line.AutoDiscount.Value)
        .Bind("auto_discount_min_quantity", line.AutoDiscount.MinQuantity)
        .BindTextOrNull("auto_discount_reason", line.AutoDiscount.Reason)
        .Bind("manual_discount_kind", DiscountKindToStr(line.ManualDiscount.Kind))
        .Bind("manual_discount_value", line.ManualDiscount.Value)
        .BindTextOrNull("manual_discount_reason", line.ManualDiscount.Reason)
        .Bind("line_total_amount", line.GrossAmount())
        .Bind("tax_treatment_snapshot", TaxTypes::TaxTreatmentToStr(line.TaxTreatment))
        .Bind("net_amount", line.NetAmount)
        .Bind("tax_amount", line.TaxAmount)
        .Bind("display_sort_order", position)
        .Bind("created_at", timeText)
        .Bind("updated_at", timeText)
        .Exec();
    // Options get their own zero-based position within the line.
    int optionPosition = 0;
    for (const TCartLineOption& o : line.Options) {
      // A blank group name is stored as "manual".
      const QString groupName = AppText::IsBlank(o.OptionGroupName) ? QStringLiteral("manual") : o.OptionGroupName;
      // Each option gets a new id on every save, while line ids come from the cart and survive
      // re-saves.
      option.Bind("order_item_option_id", TAppId::NewId())
          .Bind("order_item_id", line.LineId)
          .BindTextOrNull("option_group_id", o.OptionGroupId)
          .BindTextOrNull("option_item_id", o.OptionItemId)
          .Bind("option_group_name_snapshot", groupName)
          .Bind("option_item_name_snapshot", o.OptionItemName)
          .Bind("price_delta_snapshot", o.PriceDelta)
          .Bind("quantity", o.Quantity)
          .Bind("display_sort_order", optionPosition)
          .Bind("created_at", timeText)
          .Bind("updated_at", timeText)
          .Exec();
      ++optionPosition;
    }
    ++position;
  }
}

// Example: code "  " and id "T1" give "T1"; both blank give "POS".
QString TOrderRepository::DefaultTerminalCode(const QString& terminalCode, const QString& terminalId) {
  QString code = AppText::Trim(terminalCode);
  if (code.isEmpty()) code = AppText::Trim(terminalId);
  if (code.isEmpty()) code = QStringLiteral("POS");
  return code;
}

QString TOrderRepository::TerminalCodeOf(const QString& terminalId) {
  // A blank id returns empty without a query; an unknown terminal also returns empty.
  if (AppText::IsBlank(terminalId)) return {};
  Statement q = Db().NewQuery(QStringLiteral("SELECT terminal_code FROM terminals WHERE terminal_id = :terminal_id"));
  q.Bind("terminal_id", terminalId);
  return q.Step() ? q.Text(0) : QString();
}

bool TOrderRepository::BusinessDateOf(const QString& placedAt, int cutoffHour, QString& businessDate) {
  const QString text = AppText::Trim(placedAt);
  QDateTime when = QDateTime::fromString(text, Qt::ISODate);
  // False when neither parser accepts the text; the caller then leaves the order unnumbered.
  if (!when.isValid() && !TAppClock::TryParseIsoText(text, when)) return false;
  // Converted to local time first, so the cutoff applies to the local clock.
  if (when.timeSpec() != Qt::LocalTime) when = when.toLocalTime();
  QDate date = when.date();
  // Times before the cutoff hour belong to the previous day. Example: cutoff 4 puts 02:30 on the
  // day before, and 04:00 on its own day.
  if (when.time() < QTime(cutoffHour, 0, 0)) date = date.addDays(-1);
  businessDate = date.toString(QStringLiteral("yyyyMMdd"));
  return true;
}

QDateTime TOrderRepository::ParseStoredTime(const QString& text) {
  const QString trimmed = AppText::Trim(text);
  QDateTime when = QDateTime::fromString(trimmed, Qt::ISODate);
  // Qt's ISO result is turned into local time unless it already is.
  if (when.isValid()) return when.timeSpec() == Qt::LocalTime ? when : when.toLocalTime();
  // TAppClock's parse is returned without conversion; text that fails both reads as the current
  // time.
  if (TAppClock::TryParseIsoText(trimmed, when)) return when;
  return TAppClock::Now();
}

TLineDiscountState TOrderRepository::MakeLineDiscountState(TDiscountSource source, const QString& kindText,
                                                           std::int64_t value, std::int32_t minQuantity,
                                                           const QString& reason) {
  TLineDiscountState state;
  state.Source = source;
  // Kind text goes through StrToDiscountKind; the other values are stored as given.
  state.Kind = StrToDiscountKind(kindText);
  state.Value = value;
  state.MinQuantity = minQuantity;
  state.Reason = reason;
  return state;
}
