// Parts of tables paid before parts carried their tax: their figures are filled
// once, as the table's roads would have given them when the part was paid. The
// table's payments are replayed in the order they were made, on the table as it
// was ordered, so each part takes its share of what was left of the table then,
// with the same functions a payment made today uses.
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"
#include "domain/cart_service.h"
#include "domain/dutch_pay_service.h"
#include "domain/korea_included_vat_calculator.h"
#include "domain/order_repository.h"
#include "domain/order_tax_line_repository.h"
#include "domain/table_order_repository.h"
#include "domain/table_part_taxes.h"
#include "domain/tax_service.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace TablePartTaxes {

namespace {

// The first fill, and the mend of the tables that fill left unbalanced.
const QString kFillKey = QStringLiteral("table_part_tax_model");
const QString kMendKey = QStringLiteral("table_part_tax_mend");

// Prices a stored table at the VAT rate it was sold at (the owner may have
// changed the rate since); with no rate, as the store prices today.
class TSoldTaxes : public TTaxService {
 public:
  explicit TSoldTaxes(std::int32_t vatRateBp) : vatRateBp_(vatRateBp) {}

  using TTaxService::CalculateBreakdown;
  void CalculateBreakdown(const TCartLineView& lines, const TOrderDiscountState& orderDiscount,
                          TCartTaxBreakdown& breakdown, const QString& storeProfileId) override {
    if (vatRateBp_ <= 0) {
      TTaxService::CalculateBreakdown(lines, orderDiscount, breakdown, storeProfileId);
      return;
    }
    TStoreTaxSettings settings;
    settings.TaxMode = TTaxMode::tmTaxIncluded;
    settings.VatRateBp = vatRateBp_;
    KoreaIncludedVatCalculator::KoreaVat(lines, orderDiscount, settings, breakdown);
  }

 private:
  std::int32_t vatRateBp_ = 0;
};

struct StoredTable {
  QString SessionId;
  QString StoreProfileId;
  bool Closed = false;
  std::int64_t Total = 0;  // what the table was to pay, as its balance counted it
  TOrderDiscountState OrderDiscount;
  QString RunningOrderId;
  bool RunningPaid = false;  // paid whole: its parts are none of the table's shares
  std::int32_t SoldVatRateBp = 0;  // 0: taxes added on top, or nothing tells
};

struct StoredPart {
  QString OrderId;
  bool Paid = false;  // still paid; a refunded part left the table when its refund completed
  QString PaidAt;
  QString RefundedAt;
  bool PaidItems = false;
  std::vector<TDutchPayLineSelection> Items;  // the units it paid, as its settlement names them
  TPaidApartItems PaidApart;                  // what those units took of their discounts
  bool Unfilled = false;                      // stored without tax, supply value or tax lines
  TPartTaxFigures Stored;
  TPartTaxFigures Figures;
};

bool TablesExist() {
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('orders', 'order_tax_lines', "
      "'table_orders', 'table_order_items', 'table_order_settlements')"));
  return q.Step() && q.Int64(0) == 5;
}

bool Marked(const QString& key) {
  Statement q = Db().NewQuery(QStringLiteral("SELECT 1 FROM schema_meta WHERE key = :key"));
  q.Bind("key", key);
  return q.Step();
}

void Mark(const QString& key, const QString& value) {
  Statement marker = Db().NewQuery(QStringLiteral(
      "INSERT OR REPLACE INTO schema_meta (key, value, updated_at) VALUES (:key, :value, datetime('now'))"));
  marker.Bind("key", key).Bind("value", value);
  marker.Exec();
}

QStringList SessionsWithUnfilledParts() {
  QStringList sessions;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT DISTINCT o.parent_table_order_id FROM orders o WHERE o.parent_table_order_id IS NOT NULL "
      "AND o.payment_status IN ('paid', 'refunded') AND o.total_amount <> 0 AND o.net_amount = 0 "
      "AND o.tax_amount = 0 AND NOT EXISTS (SELECT 1 FROM order_tax_lines l WHERE l.order_id = o.order_id)"));
  while (q.Step()) sessions << q.Text(0);
  return sessions;
}

QStringList SessionsWithPaidParts() {
  QStringList sessions;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT DISTINCT parent_table_order_id FROM orders WHERE parent_table_order_id IS NOT NULL "
      "AND payment_status = 'paid'"));
  while (q.Step()) sessions << q.Text(0);
  return sessions;
}

// Whether each taxable line of the order holds the VAT included in its amount
// at this rate, as the tax engine rounds it per line; false for an order
// without such a line.
bool LinesHoldRate(const QString& orderId, std::int32_t rateBp) {
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT net_amount, tax_amount FROM order_items WHERE order_id = :order_id AND "
      "tax_treatment_snapshot <> 'exempt' AND net_amount + tax_amount > 0"));
  q.Bind("order_id", orderId);
  bool any = false;
  while (q.Step()) {
    if (KoreaIncludedVatCalculator::IncludedVat(q.Int64(0) + q.Int64(1), rateBp) != q.Int64(1)) return false;
    any = true;
  }
  return any;
}

// The VAT rate the table was sold at. Its running order recorded it, but a fill
// of an earlier version rewrote that order's figures from its parts (some
// priced at the rate of the day of the fill); never the order's lines, which
// still hold the VAT they were priced with. So: among the rates the session's
// orders and the store name, the one the running order's lines hold; else the
// rate its tax line records; 0 for taxes added on top.
std::int32_t SoldVatRate(const StoredTable& table, const TOrderTaxLineRepository& taxLines) {
  const std::vector<TOrderTaxLine> recorded = taxLines.ListForOrder(table.RunningOrderId);
  if (std::any_of(recorded.begin(), recorded.end(),
                  [](const TOrderTaxLine& l) { return l.CalcMode != TTaxCalcMode::tcmIncluded; }))
    return 0;
  std::vector<std::int32_t> rates;
  for (const TOrderTaxLine& line : recorded) rates.push_back(line.RateBp);
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT DISTINCT l.rate_bp FROM order_tax_lines l JOIN orders o ON o.order_id = l.order_id WHERE "
      "o.parent_table_order_id = :session_id AND l.calc_mode = 'included' UNION SELECT vat_rate_bp FROM "
      "store_profiles WHERE store_profile_id = :store_profile_id"));
  q.Bind("session_id", table.SessionId).Bind("store_profile_id", table.StoreProfileId);
  while (q.Step()) rates.push_back(q.Int(0));
  for (const std::int32_t rate : rates)
    if (rate > 0 && LinesHoldRate(table.RunningOrderId, rate)) return rate;
  return recorded.empty() ? 0 : recorded.front().RateBp;
}

bool LoadTable(const QString& sessionId, const TOrderTaxLineRepository& taxLines, StoredTable& table) {
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT t.store_profile_id, t.status, t.total_amount, t.order_discount_kind, t.order_discount_value, "
      "IFNULL(t.order_discount_reason, ''), IFNULL(t.order_id, ''), IFNULL(o.payment_status, '') "
      "FROM table_orders t LEFT JOIN orders o ON o.order_id = t.order_id WHERE t.table_order_id = :session_id"));
  q.Bind("session_id", sessionId);
  if (!q.Step()) return false;
  table.SessionId = sessionId;
  table.StoreProfileId = q.Text(0);
  table.Closed = q.Text(1) == QLatin1String("closed");
  table.Total = q.Int64(2);
  table.OrderDiscount = {StrToDiscountKind(q.Text(3)), q.Int64(4), q.Text(5)};
  table.RunningOrderId = q.Text(6);
  table.RunningPaid = q.Text(7) == PaymentStatus::Paid;
  table.SoldVatRateBp = SoldVatRate(table, taxLines);
  return true;
}

// The session's parts that were paid (refunded ones included), in the order paid.
std::vector<StoredPart> PartsOf(const QString& sessionId, const TOrderTaxLineRepository& taxLines) {
  std::vector<StoredPart> parts;
  Statement q = Db().NewQuery(
      QStringLiteral(
          "SELECT o.order_id, o.payment_status, o.total_amount, o.net_amount, o.tax_amount, "
          "COALESCE(s.created_at, o.placed_at), COALESCE(s.refunded_at, o.updated_at), IFNULL(s.meta_json, ''), "
          "s.settlement_id IS NOT NULL AND %1, "
          "o.discount_amount, (SELECT COALESCE(SUM(i.line_total_amount), 0) FROM order_items i WHERE i.order_id = "
          "o.order_id), (SELECT COALESCE(SUM(i.line_discount_amount), 0) FROM order_items i WHERE i.order_id = "
          "o.order_id) "
          "FROM orders o LEFT JOIN table_order_settlements s ON s.order_id = o.order_id "
          "WHERE o.parent_table_order_id = :session_id AND o.payment_status IN ('paid', 'refunded') "
          "ORDER BY COALESCE(s.created_at, o.placed_at), s.rowid, o.rowid")
          .arg(QLatin1String(TableSettlementKinds::kItemSettlementSql)));
  q.Bind("session_id", sessionId);
  while (q.Step()) {
    StoredPart part;
    part.OrderId = q.Text(0);
    part.Paid = q.Text(1) == PaymentStatus::Paid;
    part.Stored = {q.Int64(2), q.Int64(3), q.Int64(4), taxLines.ListForOrder(part.OrderId)};
    part.PaidAt = q.Text(5);
    part.RefundedAt = q.Text(6);
    part.PaidItems = q.Int64(8) != 0;
    if (part.PaidItems) TDutchPayService::ParseItemSplitMeta(q.Text(7), part.Items);
    // As the table's cart counts them: the units' own total after their line
    // discounts, and what they took of the order discount.
    part.PaidApart.LineTotal = q.Int64(10) - q.Int64(11);
    part.PaidApart.OrderDiscountTaken = q.Int64(9) - q.Int64(11);
    part.Unfilled = part.Stored.Total != 0 && part.Stored.NetAmount == 0 && part.Stored.TaxAmount == 0 &&
                    part.Stored.TaxLines.empty();
    part.Figures = part.Stored;
    parts.push_back(std::move(part));
  }
  return parts;
}

// A payment or a refund of one of the parts, in the order they happened. Times
// are whole seconds: within one second, payments in the order paid, each
// refund right after its own payment.
struct Event {
  QString At;
  int Order = 0;
  int Part = 0;
  bool Refund = false;
};

std::vector<Event> EventsOf(const std::vector<StoredPart>& parts) {
  std::vector<Event> events;
  for (int i = 0; i < static_cast<int>(parts.size()); ++i) {
    events.push_back({parts[i].PaidAt, 2 * i, i, false});
    // A refund comes after its own payment, whatever the stored times say.
    if (!parts[i].Paid) events.push_back({std::max(parts[i].RefundedAt, parts[i].PaidAt), 2 * i + 1, i, true});
  }
  std::sort(events.begin(), events.end(),
            [](const Event& a, const Event& b) { return std::tie(a.At, a.Order) < std::tie(b.At, b.Order); });
  return events;
}

QString UnitKey(const QString& itemId) { return AppText::Trim(itemId).toLower(); }

// What the table owed and carried while its parts were paid, as its cart and
// balance had it then.
class TTableReplay {
 public:
  TTableReplay(TTaxService& tax, const StoredTable& table) : tax_(tax), table_(table) {
    ordered_ = TTableOrderRepository().LoadSessionLines(table.SessionId);
    whole_ = TableAsOrdered(tax, ordered_, table.OrderDiscount, table.StoreProfileId);
  }

  bool HasTable() const { return !ordered_.empty() && !table_.RunningPaid; }
  const TPartTaxFigures& Whole() const { return whole_; }

  // What the part carries of what the table had left to carry when it was paid.
  TPartTaxFigures Share(const StoredPart& part) {
    const TPartTaxFigures pool =
        LeftOf(whole_, carried_, std::max<std::int64_t>(table_.Total - carried_.Total, 0));
    // The table's cart at that moment: the units not paid apart yet, which know
    // how many of theirs were.
    TCartService cart(&tax_);
    cart.SetStoreProfileId(table_.StoreProfileId);
    for (const auto& line : ordered_) {
      const auto paid = paidUnits_.find(UnitKey(line->LineId));
      const int paidUnits = paid == paidUnits_.end() ? 0 : paid->second;
      if (line->Quantity - paidUnits < 1) continue;
      TCartLine* unpaid =
          cart.AddStoredLine(line->MenuId, line->MenuName, line->TaxTreatment, line->LineId, line->ManualDiscount,
                             line->AutoDiscount, line->Quantity - paidUnits, line->Options, line->UnitPrice);
      unpaid->PaidApartQuantity = paidUnits;
    }
    cart.SetOrderDiscount(table_.OrderDiscount);
    cart.SetPaidApart(paidApart_);
    return PartOf(tax_, pool, part.Stored.Total, cart.Lines(), cart.EffectiveOrderDiscount(), part.Items,
                  table_.StoreProfileId);
  }

  void Paid(const StoredPart& part) { Follow(part, 1); }
  void Refunded(const StoredPart& part) { Follow(part, -1); }

 private:
  void Follow(const StoredPart& part, int sign) {
    if (sign > 0) {
      Add(carried_, part.Figures);
    } else {
      carried_ = Difference(carried_, part.Figures);
    }
    for (const TDutchPayLineSelection& item : part.Items)
      paidUnits_[UnitKey(item.TableOrderItemId)] += sign * item.Quantity;
    if (part.PaidItems) {
      paidApart_.LineTotal += sign * part.PaidApart.LineTotal;
      paidApart_.OrderDiscountTaken += sign * part.PaidApart.OrderDiscountTaken;
    }
  }

  TTaxService& tax_;
  const StoredTable& table_;
  TCartLineList ordered_;
  TPartTaxFigures whole_;
  TPartTaxFigures carried_;
  std::map<QString, int> paidUnits_;
  TPaidApartItems paidApart_;
};

// The supply value and tax of each line of the order, as stored.
std::map<QString, std::pair<std::int64_t, std::int64_t>> StoredLineFigures(const QString& orderId) {
  std::map<QString, std::pair<std::int64_t, std::int64_t>> figures;
  Statement q = Db().NewQuery(
      QStringLiteral("SELECT order_item_id, net_amount, tax_amount FROM order_items WHERE order_id = :order_id"));
  q.Bind("order_id", orderId);
  while (q.Step()) figures[q.Text(0)] = {q.Int64(1), q.Int64(2)};
  return figures;
}

// Writes the part's figures and those of its lines, only where they change:
// each row written is raised for the next upload, and one that stays as it is
// is not sent again.
void StorePart(TOrderRepository& orders, TTaxService& tax, const QString& storeProfileId, const StoredPart& part) {
  const TCartLineList lines = orders.LoadCartLines(part.OrderId, false);
  FitLines(tax, part.Figures, lines, part.PaidItems, storeProfileId);
  bool same = SameFigures(part.Stored, part.Figures);
  const auto stored = StoredLineFigures(part.OrderId);
  for (const auto& line : lines) {
    const auto it = stored.find(line->LineId);
    same = same && it != stored.end() && it->second == std::make_pair(line->NetAmount, line->TaxAmount);
  }
  if (same) return;
  orders.UpdateTaxFigures(part.OrderId, part.Figures.Total, part.Figures.NetAmount, part.Figures.TaxAmount,
                          part.Figures.TaxLines, lines);
}

// Fills the session's parts: every part when `all`, else those stored without
// figures (the others keep theirs and count as they are).
void FillSession(const QString& sessionId, bool all, TOrderRepository& orders,
                 const TOrderTaxLineRepository& taxLines) {
  StoredTable table;
  if (!LoadTable(sessionId, taxLines, table)) return;
  TSoldTaxes tax(table.SoldVatRateBp);
  std::vector<StoredPart> parts = PartsOf(sessionId, taxLines);
  TTableReplay replay(tax, table);
  for (const Event& event : EventsOf(parts)) {
    StoredPart& part = parts[event.Part];
    if (event.Refund) {
      replay.Refunded(part);
      continue;
    }
    if (all || part.Unfilled) {
      if (replay.HasTable()) {
        part.Figures = replay.Share(part);
      } else {
        // Without the table's own lines there is nothing to share: the part
        // carries what its own lines carry.
        const TCartLineList lines = orders.LoadCartLines(part.OrderId, false);
        const TPartTaxFigures priced = PriceLines(tax, lines, part.Stored.Total, table.StoreProfileId);
        part.Figures = Bounded(priced, priced);
      }
    }
    replay.Paid(part);
  }
  for (const StoredPart& part : parts)
    if (all || part.Unfilled) StorePart(orders, tax, table.StoreProfileId, part);
  if (table.Closed && !table.RunningPaid) SettleRunningOrder(orders, sessionId, table.RunningOrderId);
}

// Whether the session's paid parts carry VAT that cannot be its table's: a
// closed table whose parts' VAT is not the table's, code by code, or an open
// one whose parts already carry more than the table has.
bool PartsOutOfBalance(const QString& sessionId, const TOrderTaxLineRepository& taxLines) {
  StoredTable table;
  if (!LoadTable(sessionId, taxLines, table)) return false;
  TSoldTaxes tax(table.SoldVatRateBp);
  const TTableReplay replay(tax, table);
  if (!replay.HasTable()) return false;
  const TPartTaxFigures left = Difference(replay.Whole(), PaidParts(sessionId));
  const auto out = [&](std::int64_t vat) { return table.Closed ? vat != 0 : vat < 0; };
  return out(left.TaxAmount) || std::any_of(left.TaxLines.begin(), left.TaxLines.end(),
                                            [&](const TOrderTaxLine& l) { return out(l.TaxAmount); });
}

}  // namespace

void FillStoredParts() {
  // A database without the table service's tables has no parts to fill.
  const bool tables = TablesExist();
  TOrderRepository orders;
  const TOrderTaxLineRepository taxLines;
  if (!Marked(kFillKey)) {
    const QStringList sessions = tables ? SessionsWithUnfilledParts() : QStringList();
    for (const QString& session : sessions) FillSession(session, false, orders, taxLines);
    if (!sessions.isEmpty())
      AppLog::WriteLog(QStringLiteral("TablePartTaxes: filled the tax of the paid parts of %1 table order(s)")
                           .arg(sessions.size()));
    Mark(kFillKey, QStringLiteral("part_share_v1"));
  }
  if (!Marked(kMendKey)) {
    QStringList mended;
    if (tables)
      for (const QString& session : SessionsWithPaidParts())
        if (PartsOutOfBalance(session, taxLines)) mended << session;
    for (const QString& session : mended) FillSession(session, true, orders, taxLines);
    if (!mended.isEmpty())
      AppLog::WriteLog(QStringLiteral("TablePartTaxes: filled again the tax of the paid parts of %1 table order(s) "
                                      "whose parts did not add up to their table")
                           .arg(mended.size()));
    Mark(kMendKey, QStringLiteral("1"));
  }
}

}  // namespace TablePartTaxes
