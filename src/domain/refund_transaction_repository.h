#pragma once

#include "domain/order_payment_repository.h"

#include <QString>

#include <cstdint>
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

// A card void that was sent but whose answer was never recorded: only the
// card terminal's own list tells whether it went through.
struct TPendingVoidSummary {
  QString RefundTransactionId;
  QString OrderId;
  QString DisplayOrderNo;  // empty when the order is unknown
  QString ApprovalNo;
  std::int64_t Amount = 0;
  QString SentAt;  // when the row was written, just before the void was sent
  QString PaymentAttemptId;
  // True for a refund of a stored sale; false for the void of an approval whose
  // sale was never completed.
  bool ForRefund = true;
  QString Reason;
};

// A refund that stopped after one or more of its card voids went through and
// before the refund itself was stored (the program was killed, or the last
// write failed): the order is still paid while the terminal gave that card
// money back. Only a refund voids the card tender of a stored sale; the void
// of an approval whose sale was never stored names no tender of a paid order.
struct TRefundToFinish {
  QString OrderId;
  QString DisplayOrderNo;  // empty when the order has none
  std::int64_t Amount = 0;  // the order's total
  int CardApprovals = 0;    // the order's card approvals
  int VoidedApprovals = 0;  // of them, voided
  QString Reason;           // the refund's reason, as its voids recorded it
  // Every card approval of the order is voided: the refund only needs storing.
  bool AllVoided() const { return VoidedApprovals == CardApprovals; }
};

// The refund rows (`refund_transactions`) that record each card void of a
// refund: one row per void sent, keyed by the order and the approval it voids.
// Runs in the caller's transaction. Every write marks the order for the sales
// upload, which carries the refund rows.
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
  // Voids in doubt, oldest first.
  std::vector<TPendingVoidSummary> ListPendingVoids();
  // Refunds stopped half-way, oldest order first. An order with a void in
  // doubt is not among them: that void is settled first, and finishes it.
  std::vector<TRefundToFinish> ListRefundsToFinish();
  // One row as a pending-void summary (whatever its status, in `status`); false
  // when there is none.
  bool LoadVoid(const QString& refundTransactionId, TPendingVoidSummary& row, QString& status);
  // Whether any void of the attempt's approvals went through or may have.
  bool HasVoidsOfAttempt(const QString& paymentAttemptId);
  // Records the card service's answer on the row.
  void FinishVoid(const QString& refundTransactionId, const QString& status, const QString& responseCode,
                  const QString& responseMessage);
};
