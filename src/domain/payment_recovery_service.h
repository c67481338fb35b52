#pragma once

#include "domain/payment_attempt_repository.h"
#include "domain/refund_payment_service.h"
#include "domain/refund_transaction_repository.h"

#include <QString>
#include <QStringList>

#include <cstdint>

#include <vector>

// Money that is stuck until someone settles it, for the main window's recovery
// badge and notice, the sales history and the assistant's recovery tool:
//  - approved attempts whose sale was not committed: the card was charged (in
//    the payment popup, or on the card road before its second transaction) and
//    the program stopped or failed before the sale was stored. The way out is
//    to complete the sale with the approvals already taken, or to void them;
//  - card requests whose answer never came back (the program stopped while the
//    terminal worked): the owner reads the terminal's own list and records the
//    approval it shows, or that there is none;
//  - card voids that were sent but whose answer was never recorded (a refund,
//    or the void of such an approval, killed in flight). Only the card
//    terminal's own list tells whether they went through; the owner reads it
//    and the refund or the void is finished from what it shows.
// Every void is recorded before it is sent and its answer right after, so none
// is ever sent twice without the owner having looked at the terminal.
class TPaymentRecoveryService {
 public:
  static QStringList ListUnfinalizedApprovedIds();
  static std::vector<TRecoveryAttemptSummary> ListRecoveryAttempts();
  // The Korean report of the given attempts, one numbered line each.
  static QString BuildRecoveryReport(const std::vector<TRecoveryAttemptSummary>& attempts);
  // Settles an attempt of the list by completing its sale with the approvals
  // already taken and, for what they leave of the amount due, cash the customer
  // paid (nothing is charged); raises when it cannot, when a void of one of its
  // approvals was sent already, while a card request of it is in doubt, and,
  // changing nothing, for an attempt whose sale is stored (paid or refunded).
  static void CompleteAttempt(const QString& paymentAttemptId);
  // The owner's answer from the card terminal's own list for a card request in
  // doubt: approved, with the approval number the terminal shows (the request
  // becomes an approval of the attempt, to complete or void as any other), or
  // not approved (the request is dropped; an attempt with no approval then
  // closes, and the order that held only it is cancelled). Raises for an
  // approval without a number and, changing nothing, for an attempt with no
  // request in doubt (a paid sale's, one settled already). Must run outside any
  // transaction.
  static void SettleCardRequest(const QString& paymentAttemptId, bool terminalShowsApproved,
                                const QString& approvalNo = {});
  // Settles an attempt of the list the other way: each of its card approvals is
  // voided through the card service (`voidCard`, the payment service by
  // default), recorded as it goes; then the attempt leaves the list and the
  // order that only held this payment (a counter sale, a part of a table) is
  // cancelled. A table's running order stays as it is, payable again. An
  // attempt voided already is left as it is. Raises, leaving the attempt on the
  // list, when a void is declined or one was sent whose answer was never
  // recorded (a pending void to settle first), while a card request of it is in
  // doubt, and for an attempt an older version left without a record unless it
  // was paid by card alone: an attempt is marked voided only once every one of
  // its approvals has a void that was sent and answered. Must run outside any
  // transaction.
  static void VoidAttempt(const QString& paymentAttemptId, const TCardVoidFunction& voidCard = {});

  // Voids in doubt, oldest first.
  static std::vector<TPendingVoidSummary> ListPendingVoids();
  // The owner's answer from the card terminal's own list for a void in doubt
  // of the given order: voided, and the void is recorded as completed; not
  // voided, and it is sent once more (recorded first). Then what the void was
  // for is finished: the refund of the order is stored, or the approval's
  // attempt voided and settled. Raises when the void sent again is declined or
  // the refund cannot be finished, and, changing nothing, for a void that is
  // unknown, of another order or no longer in doubt. Must run outside any
  // transaction.
  static void SettlePendingVoid(const QString& refundTransactionId, const QString& orderId, bool terminalShowsVoided,
                                const TCardVoidFunction& voidCard = {});

  // Refunds that stopped after a card void of theirs went through and before
  // they were stored, oldest first.
  static std::vector<TRefundToFinish> ListRefundsToFinish();
  // The start-up's part: each refund stopped half-way whose every card approval
  // is voided is finished with the writes its own road makes (status, refund
  // rows, settlement and table, the upload mark), sending nothing to the
  // terminal, and logged. The others are left on the list for the owner, as is
  // one that cannot be stored (its error logged). Returns the orders finished;
  // never raises. Must run outside any transaction.
  static QStringList FinishInterruptedRefunds();
  // The owner's answer for a refund to finish: the card approvals of the order
  // not voided yet are voided (each once, recorded as it goes) and the refund
  // is stored by its own road. Raises, leaving it on the list, when a void is
  // declined or the refund cannot be stored, and, changing nothing, for an
  // order with no refund to finish. Must run outside any transaction.
  static void FinishRefund(const QString& orderId, const TCardVoidFunction& voidCard = {});

  // How many things wait for the owner: the pending voids, the refunds to
  // finish, and the approved attempts that have no void in doubt (that one
  // settles them).
  static int CountOpenItems(const std::vector<TRecoveryAttemptSummary>& attempts,
                            const std::vector<TPendingVoidSummary>& voids,
                            const std::vector<TRefundToFinish>& refunds = {});
  static bool HasVoidInDoubt(const TRecoveryAttemptSummary& attempt, const std::vector<TPendingVoidSummary>& voids);
};

namespace PaymentRecoveryTexts {
// The reason on the void rows and the log of an approval voided before its sale was stored.
inline const QString kVoidReason = QStringLiteral("Card approval voided: its sale was not completed");
// How an order is named to the owner: by its number, else by its id.
QString OrderLabel(const QString& displayOrderNo, const QString& orderId);
QString AlreadyStored();
QString VoidSent();
QString VoidDeclined(const QString& message);
QString RequestInDoubt();
QString NoRecord();
QString NotVoided(const QString& approvalNo);
QString OrderChanged(std::int64_t orderTotal, std::int64_t paymentAmount);
QString ApprovalNoMissing();
QString AttemptNotFound(const QString& paymentAttemptId);
QString VoidNotFound(const QString& refundTransactionId);
QString NeverApproved();
QString AttemptVoided();
QString SaleCompleted();
QString SaleRefunded();
QString UnknownRecord(const QString& road);
QString NoRequestInDoubt();
QString VoidSettled(const QString& approvalNo);
QString VoidOfAnotherOrder(const QString& orderLabel);
QString NoRefundToFinish();
QString RefundNotFinished();
// The reasons on an attempt whose card request was declined, or not approved as
// the terminal's list shows.
inline const QString kRequestDeclined = QStringLiteral("Card request declined at the terminal");
inline const QString kRequestNotApproved = QStringLiteral("Card request not approved, as the terminal's list shows");
}  // namespace PaymentRecoveryTexts
