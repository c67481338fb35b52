// Parts of tables paid before parts carried their tax: their figures are filled
// once from what they paid, as close to what the sale would have stored as the
// stored rows allow.
#include "core/app_log.h"
#include "data/database.h"
#include "domain/order_repository.h"
#include "domain/order_tax_line_repository.h"
#include "domain/table_order_repository.h"
#include "domain/table_part_taxes.h"
#include "domain/tax_service.h"

namespace TablePartTaxes {

namespace {

const QString kMarkerKey = QStringLiteral("table_part_tax_model");

struct StoredPart {
  QString OrderId;
  QString StoreProfileId;
  bool Paid = false;
  bool PaidItems = false;
  bool Unfilled = false;  // stored without tax, supply value or tax lines
  TPartTaxFigures Figures;
};

bool TablesExist() {
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('orders', 'order_tax_lines', "
      "'table_orders', 'table_order_settlements')"));
  return q.Step() && q.Int64(0) == 4;
}

bool MarkerWritten() {
  Statement q = Db().NewQuery(QStringLiteral("SELECT 1 FROM schema_meta WHERE key = :key"));
  q.Bind("key", kMarkerKey);
  return q.Step();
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

// The session's parts that were paid (refunded ones included), in the order paid.
std::vector<StoredPart> PartsOf(const QString& sessionId, const TOrderTaxLineRepository& taxLines) {
  std::vector<StoredPart> parts;
  Statement q = Db().NewQuery(
      QStringLiteral(
          "SELECT o.order_id, o.store_profile_id, o.payment_status, o.total_amount, o.net_amount, o.tax_amount, "
          "EXISTS (SELECT 1 FROM table_order_settlements s WHERE s.order_id = o.order_id AND %1) "
          "FROM orders o LEFT JOIN table_order_settlements paid ON paid.order_id = o.order_id "
          "WHERE o.parent_table_order_id = :session_id AND o.payment_status IN ('paid', 'refunded') "
          "ORDER BY COALESCE(paid.created_at, o.placed_at), paid.rowid, o.rowid")
          .arg(QLatin1String(TableSettlementKinds::kItemSettlementSql)));
  q.Bind("session_id", sessionId);
  while (q.Step()) {
    StoredPart part;
    part.OrderId = q.Text(0);
    part.StoreProfileId = q.Text(1);
    part.Paid = q.Text(2) == PaymentStatus::Paid;
    part.Figures = {q.Int64(3), q.Int64(4), q.Int64(5), taxLines.ListForOrder(part.OrderId)};
    part.PaidItems = q.Int64(6) != 0;
    part.Unfilled = part.Figures.Total != 0 && part.Figures.NetAmount == 0 && part.Figures.TaxAmount == 0 &&
                    part.Figures.TaxLines.empty();
    parts.push_back(std::move(part));
  }
  return parts;
}

void FillSession(const QString& sessionId, TOrderRepository& orders, TTaxService& tax,
                 const TOrderTaxLineRepository& taxLines) {
  QString status;
  QString runningOrderId;
  {
    Statement q = Db().NewQuery(QStringLiteral(
        "SELECT status, IFNULL(order_id, '') FROM table_orders WHERE table_order_id = :session_id"));
    q.Bind("session_id", sessionId);
    if (q.Step()) {
      status = q.Text(0);
      runningOrderId = q.Text(1);
    }
  }
  // The running order holds the table as it was last saved, before its last
  // part was paid: the figures the parts that paid amounts shared.
  TPartTaxFigures table;
  TOrderDraft running;
  if (!runningOrderId.isEmpty() && orders.LoadOrderDraft(runningOrderId, false, running) &&
      running.PaymentStatus != PaymentStatus::Paid)
    table = FromTotals(running.Totals);
  const bool hasTable = table.Total > 0;

  std::vector<StoredPart> parts = PartsOf(sessionId, taxLines);
  int closing = -1;
  if (status == QLatin1String("closed"))
    for (int i = static_cast<int>(parts.size()) - 1; i >= 0 && closing < 0; --i)
      if (parts[i].Paid) closing = i;

  TPartTaxFigures paidAmounts;  // what the parts that paid amounts carry so far
  for (int i = 0; i < static_cast<int>(parts.size()); ++i) {
    StoredPart& part = parts[i];
    if (part.Unfilled) {
      const std::int64_t paid = part.Figures.Total;
      const TCartLineList lines = orders.LoadCartLines(part.OrderId, false);
      // Stored tables are not always what their parts paid for; whatever they
      // hold, no part is given a negative tax or more tax than it paid.
      const TPartTaxFigures left = Difference(table, paidAmounts);
      if (i == closing && hasTable) {
        const TPartTaxFigures rest = RestOf(left, paid);
        part.Figures = Bounded(rest, rest);
      } else if (part.PaidItems || !hasTable) {
        const TPartTaxFigures priced = PriceLines(tax, lines, paid, part.StoreProfileId);
        part.Figures = Bounded(priced, priced);
      } else {
        part.Figures = Bounded(Proportion(table, paid, table.Total), left);
      }
      SpreadOverLines(part.Figures, lines);
      orders.UpdateTaxFigures(part.OrderId, paid, part.Figures.NetAmount, part.Figures.TaxAmount,
                              part.Figures.TaxLines, lines);
    }
    if (part.Paid && !part.PaidItems) Add(paidAmounts, part.Figures);
  }
  if (closing >= 0) SettleRunningOrder(orders, sessionId, runningOrderId);
}

}  // namespace

void FillStoredParts() {
  if (MarkerWritten()) return;
  // A database without the table service's tables has no parts to fill.
  const QStringList sessions = TablesExist() ? SessionsWithUnfilledParts() : QStringList();
  if (!sessions.isEmpty()) {
    TOrderRepository orders;
    TTaxService tax;
    const TOrderTaxLineRepository taxLines;
    for (const QString& session : sessions) FillSession(session, orders, tax, taxLines);
    AppLog::WriteLog(QStringLiteral("TablePartTaxes: filled the tax of the paid parts of %1 table order(s)")
                         .arg(sessions.size()));
  }
  Statement marker = Db().NewQuery(QStringLiteral(
      "INSERT OR REPLACE INTO schema_meta (key, value, updated_at) VALUES (:key, 'part_share_v1', datetime('now'))"));
  marker.Bind("key", kMarkerKey);
  marker.Exec();
}

}  // namespace TablePartTaxes
