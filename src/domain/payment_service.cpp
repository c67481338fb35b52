/*
 * Builds an unsaved payment attempt for an order, with a fresh id and every status set to its
 * starting value; the caller stores it.
 */
#include "domain/payment_service.h"

#include "core/app_clock.h"

TPaymentAttemptDraft TPaymentService::NewPendingAttempt(const QString& orderId, const QString& terminalId,
                                                        const QString& paymentMethod, std::int64_t amount) {
  TPaymentAttemptDraft attempt;
  attempt.PaymentAttemptId = TAppId::NewId();
  attempt.OrderId = orderId;
  attempt.TerminalId = terminalId;
  attempt.PaymentMethod = paymentMethod;
  attempt.Amount = amount;
  // Approval and finalization both start pending, and recovery at none.
  attempt.ApprovalStatus = AttemptState::Pending;
  attempt.FinalizationStatus = AttemptState::Pending;
  attempt.RecoveryStatus = AttemptState::RecoveryNone;
  return attempt;
}
