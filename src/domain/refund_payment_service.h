#pragma once

#include "payment/van_types.h"

#include <QString>

#include <cstdint>

// Voids a card payment through the card service. Writes nothing: the callers
// record the refund.
class TRefundPaymentService {
 public:
  // Card failures come back inside the response; exceptions of the card service
  // propagate.
  static TVanApprovalResponse VoidCard(const QString& orderId, std::int64_t amount, const QString& paymentAttemptId);
  // A provider that is registered but cannot void yet answers with a fixed
  // message of its own; every other response is kept as it came.
  static TVanApprovalResponse AdaptVoidResponse(const TVanApprovalResponse& response);
};
