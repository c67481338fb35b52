#pragma once

#include "domain/order_types.h"

#include <QString>

#include <vector>

// A tender with the id of its row.
struct TStoredOrderPayment {
  QString OrderPaymentId;
  TOrderPaymentEntry Payment;
};

// The tenders that paid an order, rewritten as a whole whenever it is paid.
// Runs in the caller's transaction; marks the order for the sales upload.
class TOrderPaymentRepository {
 public:
  void ReplaceForOrder(const QString& orderId, const std::vector<TOrderPaymentEntry>& entries);
  // In the order they were written.
  std::vector<TOrderPaymentEntry> ListByOrder(const QString& orderId);
  std::vector<TStoredOrderPayment> ListStoredByOrder(const QString& orderId);
};
