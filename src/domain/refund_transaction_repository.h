#pragma once

#include "domain/order_payment_repository.h"

#include <QString>

#include <vector>

using TRefundCardTender = TStoredOrderPayment;

namespace RefundVoidStatus {
// 'pending' is written before the card service is asked to void, so a void
// that the program did not live to record is never taken for one that was not
// sent.
inline const QString kPending = QStringLiteral("pending");
inline const QString kCompleted = QStringLiteral("completed");
inline const QString kFailed = QStringLiteral("failed");
}  // namespace RefundVoidStatus

// The refund rows (`refund_transactions`) that record each card void of a
// refund: one row per void sent, keyed by the order and the approval it voids.
// Runs in the caller's transaction.
class TRefundTransactionRepository {
 public:
  // The order's card tenders in the order they were paid.
  std::vector<TRefundCardTender> ListCardTenders(const QString& orderId);
  // What became of the voids of this approval: 'completed' when one went
  // through, else 'pending' when one was sent and its answer never recorded,
  // else 'failed' when every one was declined; empty when none was sent.
  QString VoidStatus(const QString& orderId, const QString& approvalNo);
  // A new 'pending' row for a void about to be sent; returns its id.
  QString InsertPendingVoid(const QString& orderId, const TRefundCardTender& tender, const QString& paymentAttemptId,
                            const QString& reason);
  // Records the card service's answer on the row.
  void FinishVoid(const QString& refundTransactionId, const QString& status, const QString& responseCode,
                  const QString& responseMessage);
};
