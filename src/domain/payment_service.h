#pragma once

#include "domain/order_types.h"

#include <QString>

#include <cstdint>

// A new payment attempt, before anything is charged or recorded.
class TPaymentService {
 public:
  // pending / pending / none with a new id. Writes nothing.
  static TPaymentAttemptDraft NewPendingAttempt(const QString& orderId, const QString& terminalId,
                                                const QString& paymentMethod, std::int64_t amount);
};
