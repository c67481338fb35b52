#pragma once

#include "domain/payment_attempt_repository.h"

#include <QString>
#include <QStringList>

#include <vector>

// The attempts whose money was taken but whose sale was not committed, for the
// main window's recovery badge and notice and the assistant's recovery tool.
class TPaymentRecoveryService {
 public:
  static QStringList ListUnfinalizedApprovedIds();
  static std::vector<TRecoveryAttemptSummary> ListRecoveryAttempts();
  // The Korean report of the given attempts, one numbered line each.
  static QString BuildRecoveryReport(const std::vector<TRecoveryAttemptSummary>& attempts);
  // Settles an attempt of the list by completing its sale with the approval
  // already taken (nothing is charged); raises when it cannot.
  static void CompleteAttempt(const QString& paymentAttemptId);
};
