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
  std::int64_t Amount = 0;  // what the payment is for
  QString ApprovalStatus;
  QString FinalizationStatus;
  QString RecoveryStatus;
  QString ApprovalNo;  // the first card approval's
  // What the cards approved so far charged: less than Amount while the rest of
  // the payment was still being taken.
  std::int64_t ApprovedAmount = 0;
  // A card request whose answer never came back (the program stopped while the
  // terminal worked): only the terminal's own list tells whether it charged.
  bool RequestInDoubt = false;
  std::int64_t RequestAmount = 0;
};

struct TStoredPaymentAttempt {
  QString PaymentAttemptId;
  QString OrderId;
  QString PaymentMethod;
  std::int64_t Amount = 0;
  QString ApprovalStatus;
  QString FinalizationStatus;
  QString ApprovalNo;
  QString PaymentMetaJson;
};

// The durable record of every payment: written before the money is recorded as
// a sale, so that an approval the sale never got is found again. Runs in the
// caller's transaction. Every write marks the attempt's order for the sales
// upload, which carries the attempts.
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
  // The card road's record on the attempt (`metaJson`): "requested" before the
  // first card's request goes to the terminal, "approved" (not yet finalised)
  // with the approval number once a card was approved, so that from the request
  // on the attempt is listed for recovery whatever happens to the rest of the
  // sale. Called again with each further request and approval of the payment.
  void RecordCard(const QString& attemptId, const QString& approvalStatus, const QString& approvalNo,
                  const QString& paymentMethod, const QString& metaJson);
  // The method the whole payment was made by (a first card approval was
  // recorded as "card" before the rest came in cash).
  void SetPaymentMethod(const QString& attemptId, const QString& paymentMethod);
  // The approval was taken back at the terminal: the attempt leaves the recovery
  // list and holds no money.
  void MarkVoided(const QString& attemptId, const QString& message);
  // The terminal declined (or failed) the request of an attempt that holds no
  // approval: it leaves the recovery list, nothing charged.
  void MarkDeclined(const QString& attemptId, const QString& message);
  // One attempt's stored record; false when there is none.
  bool Load(const QString& attemptId, TStoredPaymentAttempt& attempt);
  // Attempts whose money was (or, for a request in doubt, may have been) taken
  // but whose sale was not committed.
  QStringList ListUnfinalizedApprovedIds();
  std::vector<TRecoveryAttemptSummary> ListRecoveryAttempts();  // newest first
  QString FindApprovedAttemptId(const QString& orderId);       // the oldest approved one
  bool HasApprovedCardAttempt(const QString& orderId);
};
