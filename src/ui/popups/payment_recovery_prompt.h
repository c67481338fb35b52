#pragma once

#include "domain/payment_recovery_service.h"

class QWidget;

// The owner's questions on money stuck for recovery, shared by the main
// window's recovery badge and the sales history's refund tile. Each asks,
// settles through the payment recovery service from the answer and reports.
namespace PaymentRecoveryPrompt {

// A card void whose answer was never recorded: the owner reads the card
// terminal's own list and answers "voided" or "not voided" (or later). True
// when it was settled.
bool SettleVoid(QWidget* owner, const TPendingVoidSummary& pendingVoid);

// The start-up notice's paragraph on card voids whose answer was lost; empty
// when there are none.
QString PendingVoidsReport(const std::vector<TPendingVoidSummary>& pendingVoids);

// A refund stopped after a card void of it went through: the owner finishes
// it (the card approvals not voided yet are voided, each once, and the refund
// is stored) or leaves it for later. True when it was finished.
bool FinishRefund(QWidget* owner, const TRefundToFinish& refund);

// The start-up notice's paragraph on refunds stopped half-way; empty when there
// are none.
QString RefundsToFinishReport(const std::vector<TRefundToFinish>& refunds);

enum class TAttemptAnswer { Completed, Voided, ShowOrder, Later, Failed, NotCharged };
// An approval whose sale was never stored: complete the sale (the rest was
// paid), void the approval, or look at the order first. A card request whose
// answer was lost comes first: the owner reads the terminal's own list and
// answers "approved" (typing the approval number it shows; then the usual
// choices follow) or "not approved" (nothing charged: with no approval before
// it the attempt closes).
TAttemptAnswer SettleAttempt(QWidget* owner, const TRecoveryAttemptSummary& attempt);

}  // namespace PaymentRecoveryPrompt
