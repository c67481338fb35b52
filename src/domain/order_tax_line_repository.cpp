/*
 * Keeps the tax lines of each order in the order_tax_lines table. SaveForOrder replaces an order's
 * lines by deleting them and inserting the new list, each with a fresh id and one shared creation
 * time. ListForOrder reads them back sorted by sort_order, then tax_code, through FromRow, whose
 * column positions must match its SELECT. A blank or whitespace-only order id makes every method
 * do nothing.
 */
#include "domain/order_tax_line_repository.h"

#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/database.h"

void TOrderTaxLineRepository::DeleteForOrder(const QString& orderId) const {
  const QString id = AppText::Trim(orderId);
  if (id.isEmpty()) return;
  Statement q = Db().NewQuery(QStringLiteral("DELETE FROM order_tax_lines WHERE order_id = :order_id"));
  q.Bind(":order_id", id);
  q.Exec();
}

void TOrderTaxLineRepository::SaveForOrder(const QString& orderId, const std::vector<TOrderTaxLine>& lines) const {
  const QString id = AppText::Trim(orderId);
  if (id.isEmpty()) return;
  // Deleting first makes a save a replacement, not an addition. An empty list therefore leaves the
  // order with no tax lines.
  DeleteForOrder(id);
  if (lines.empty()) return;
  // Every row of one save shares this timestamp.
  const QString now = TAppClock::NowIsoText();
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT INTO order_tax_lines (order_tax_line_id, order_id, tax_code, tax_name, calc_mode, rate_bp, "
      "base_amount, tax_amount, sort_order, created_at) VALUES (:order_tax_line_id, :order_id, :tax_code, "
      ":tax_name, :calc_mode, :rate_bp, :base_amount, :tax_amount, :sort_order, :created_at)"));
  for (const TOrderTaxLine& line : lines) {
    // One prepared statement is reused, so each line resets it before binding its own values.
    q.Reset();
    q.Bind(":order_tax_line_id", TAppId::NewId())
        .Bind(":order_id", id)
        .Bind(":tax_code", line.TaxCode)
        .Bind(":tax_name", line.TaxName)
        .Bind(":calc_mode", TaxTypes::TaxCalcModeToStr(line.CalcMode))
        .Bind(":rate_bp", line.RateBp)
        .Bind(":base_amount", line.BaseAmount)
        .Bind(":tax_amount", line.TaxAmount)
        .Bind(":sort_order", line.SortOrder)
        .Bind(":created_at", now);
    q.Exec();
  }
}

std::vector<TOrderTaxLine> TOrderTaxLineRepository::ListForOrder(const QString& orderId) const {
  std::vector<TOrderTaxLine> result;
  const QString id = AppText::Trim(orderId);
  if (id.isEmpty()) return result;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT tax_code, tax_name, calc_mode, rate_bp, base_amount, tax_amount, sort_order FROM order_tax_lines "
      "WHERE order_id = :order_id ORDER BY sort_order, tax_code"));
  q.Bind(":order_id", id);
  while (q.Step()) result.push_back(FromRow(q));
  return result;
}

TOrderTaxLine TOrderTaxLineRepository::FromRow(const Statement& row) {
  TOrderTaxLine line;
  line.TaxCode = row.Text(0);
  line.TaxName = row.Text(1);
  // calc_mode is stored as text by TaxCalcModeToStr and mapped back here.
  line.CalcMode = TaxTypes::StrToTaxCalcMode(row.Text(2));
  // rate_bp is read as a 64-bit integer and narrowed to the 32-bit field.
  line.RateBp = static_cast<std::int32_t>(row.Int64(3));
  line.BaseAmount = row.Int64(4);
  line.TaxAmount = row.Int64(5);
  line.SortOrder = row.Int(6);
  return line;
}
