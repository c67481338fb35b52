#pragma once

#include "domain/order_types.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct TRecoveryAttemptSummary {
  QString PaymentAttemptId;
  QString OrderId;
  QString DisplayOrderNo;  // empty when the order is unknown
  QString PaymentMethod;
  std::int64_t Amount = 0;
  QString ApprovalStatus;
  QString FinalizationStatus;
  QString RecoveryStatus;
};

// The durable record of every payment: written before the money is recorded as
// a sale, so that an approval the sale never got is found again. Runs in the
// caller's transaction.
class TPaymentAttemptRepository {
 public:
  // Inserts the attempt, or replaces an attempt with the same id whole.
  void Upsert(const TPaymentAttemptDraft& attempt);
  // Moves an attempt to the given states. A blank approval number clears the
  // stored one. The approval time is the first approval's; the finalisation time
  // is set whenever it becomes finalized.
  void UpdateStatus(const QString& attemptId, const QString& approvalStatus, const QString& finalizationStatus,
                    const QString& recoveryStatus, const QString& approvalNo, const QString& responseCode,
                    const QString& responseMessage);
  // Attempts whose money was taken but whose sale was not committed.
  QStringList ListUnfinalizedApprovedIds();
  std::vector<TRecoveryAttemptSummary> ListRecoveryAttempts();  // newest first
  QString FindApprovedAttemptId(const QString& orderId);       // the oldest approved one
  bool HasApprovedCardAttempt(const QString& orderId);
};
