#pragma once

#include "domain/tax_types.h"

#include <QString>

#include <vector>

// The tax lines stored with each order. Writes join the caller's transaction.
class TOrderTaxLineRepository {
 public:
  void DeleteForOrder(const QString& orderId) const;
  // Replaces the order's lines with these (an empty list deletes them).
  void SaveForOrder(const QString& orderId, const std::vector<TOrderTaxLine>& lines) const;
  std::vector<TOrderTaxLine> ListForOrder(const QString& orderId) const;
};
