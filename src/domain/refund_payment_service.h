#pragma once

#include "domain/order_types.h"
#include "domain/refund_transaction_repository.h"
#include "payment/van_types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// How a refund voids one card tender: the card service by default. Tests put a
// recorder in front of it to see which approvals were voided.
using TCardVoidFunction = std::function<TVanApprovalResponse(const QString& orderId, const TOrderPaymentEntry& tender,
                                                             const QString& paymentAttemptId)>;

// What became of an order's card tenders.
struct TCardVoidRun {
  bool HadCard = false;      // the order was paid (in part) by card
  bool Succeeded = true;     // every approval is voided now
  QString FailureMessage;    // the card service's message for the declined void
};

// Voids card payments through the card service.
class TRefundPaymentService {
 public:
  // Card failures come back inside the response; exceptions of the card service
  // propagate. Writes nothing.
  static TVanApprovalResponse VoidCard(const QString& orderId, std::int64_t amount, const QString& paymentAttemptId);
  // The same for a stored tender: the void names the approval it cancels (its
  // number and date), without which a card agent cannot find the sale.
  static TVanApprovalResponse VoidTender(const QString& orderId, const TOrderPaymentEntry& tender,
                                         const QString& paymentAttemptId);
  // Every void of a card approval, on every road, is built here from the
  // approval as recorded: its number, date, amount and the VAT it stated.
  static TVanApprovalRequest BuildVoidRequest(const QString& orderId, const TOrderPaymentEntry& tender,
                                              const QString& paymentAttemptId);
  // A provider that is registered but cannot void yet answers with a fixed
  // message of its own; every other response is kept as it came.
  static TVanApprovalResponse AdaptVoidResponse(const TVanApprovalResponse& response);

  // Voids each approved card tender of the order that is not voided yet, in the
  // order paid, and stops at the first declined one. Every void is written to a
  // refund row before it is sent and its answer right after, each in a
  // transaction of its own, so a refund tried again after a crash or a decline
  // skips the approvals already voided: an approval is never voided twice. An
  // approval whose void was sent but whose answer was never recorded may or may
  // not be voided; the refund stops with a message that asks to check it at the
  // terminal. Must run outside any transaction.
  static TCardVoidRun VoidOrderCards(const QString& orderId, const QString& reason, const TCardVoidFunction& voidCard);
  // The same for given card tenders of the order (an approval whose sale was
  // never stored has no order payments yet), their voids recorded under the
  // given attempt.
  static TCardVoidRun VoidCardTenders(const QString& orderId, const std::vector<TRefundCardTender>& tenders,
                                      const QString& paymentAttemptId, const QString& reason,
                                      const TCardVoidFunction& voidCard);
  // One void: a 'pending' refund row committed before it is sent, the answer
  // committed on it right after. `replacedRowId` names a pending row whose void
  // the terminal does not show: it is marked failed in the same commit as the
  // new row. Card failures come back in the response. Must run outside any
  // transaction.
  static TVanApprovalResponse SendRecordedVoid(const QString& orderId, const TRefundCardTender& tender,
                                               const QString& paymentAttemptId, const QString& reason,
                                               const TCardVoidFunction& voidCard, const QString& replacedRowId = {});

  // Tests only: called with the approval number once a void's answer is stored,
  // so that a crash test can stop the program exactly there.
  static void SetVoidStoredHookForTests(std::function<void(const QString& approvalNo)> hook);
};

namespace RefundTexts {
QString VoidInDoubt(const QString& approvalNo);
QString InsideTransaction();
}  // namespace RefundTexts
