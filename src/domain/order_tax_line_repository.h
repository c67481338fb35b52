#pragma once

#include "domain/tax_types.h"

#include <QString>

#include <vector>

class Statement;

// The tax lines stored with each order. Writes join the caller's transaction.
class TOrderTaxLineRepository {
 public:
  void DeleteForOrder(const QString& orderId) const;
  // Replaces the order's lines with these (an empty list deletes them).
  void SaveForOrder(const QString& orderId, const std::vector<TOrderTaxLine>& lines) const;
  std::vector<TOrderTaxLine> ListForOrder(const QString& orderId) const;
  // A line from a row whose columns are, in order: tax_code, tax_name,
  // calc_mode, rate_bp, base_amount, tax_amount, sort_order.
  static TOrderTaxLine FromRow(const Statement& row);
};
