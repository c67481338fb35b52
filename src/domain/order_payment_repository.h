#pragma once

#include "domain/order_types.h"

#include <QString>

#include <vector>

// The tenders that paid an order, rewritten as a whole whenever it is paid.
// Runs in the caller's transaction.
class TOrderPaymentRepository {
 public:
  void ReplaceForOrder(const QString& orderId, const std::vector<TOrderPaymentEntry>& entries);
  // In the order they were written.
  std::vector<TOrderPaymentEntry> ListByOrder(const QString& orderId);
};
