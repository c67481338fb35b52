/*
 * Voids card approvals through the card service and keeps a refund row for each void, so that no
 * approval is voided twice. VoidOrderCards collects the order's card tenders and its approved
 * attempt, then hands them to VoidCardTenders. VoidCardTenders checks each approval's void status
 * and sends only what needs sending, through SendRecordedVoid. SendRecordedVoid commits a pending
 * row, calls the card function, then commits the answer in a transaction of its own. These steps
 * refuse to run inside an open transaction, because each write must be committed before the next
 * card call.
 */
#include "domain/refund_payment_service.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"
#include "domain/payment_attempt_repository.h"
#include "domain/refund_transaction_repository.h"
#include "payment/van_payment_service.h"

namespace {

void Log(const QString& text) { AppLog::WriteLog(QStringLiteral("RefundPaymentService: ") + text); }

// Function-local static, empty until a test sets it; SendRecordedVoid calls it only when it is
// set.
std::function<void(const QString&)>& VoidStoredHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

// The card service's answer, kept on the refund row, in a transaction of its
// own so that it outlives whatever happens next.
void StoreVoidAnswer(TRefundTransactionRepository& refunds, const QString& rowId, const QString& status,
                     const TVanApprovalResponse& response) {
  // This is the outermost transaction, since callers refuse to run inside one, so the answer is on
  // disk before anything else happens.
  DbTransaction tx(Db());
  refunds.FinishVoid(rowId, status, response.ReplyCode, response.Result.Message);
  tx.Commit();
}

}  // namespace

namespace RefundTexts {

QString VoidInDoubt(const QString& approvalNo) {
  return AppLocale::LocalText(
             QStringLiteral("승인번호 %1의 카드 취소 결과가 기록되지 않았습니다. 두 번 취소되지 않도록 자동으로 다시 "
                            "취소하지 않습니다. 카드 단말기의 취소 내역을 확인한 뒤 화면 위 \"복구 필요\"에서 그 결과를 "
                            "기록해 주세요."),
             QStringLiteral("The result of the card void of approval %1 was not recorded. It is not voided again "
                            "automatically, so that it is never voided twice. Check the void on the card terminal, "
                            "then record what it shows under \"복구 필요\" at the top of the screen."))
      .arg(approvalNo);
}

QString InsideTransaction() {
  return QStringLiteral("A refund cannot run inside an open database transaction: each card void must be stored "
                        "as it happens.");
}

}  // namespace RefundTexts

void TRefundPaymentService::SetVoidStoredHookForTests(std::function<void(const QString&)> hook) {
  VoidStoredHook() = std::move(hook);
}

TVanApprovalResponse TRefundPaymentService::VoidCard(const QString& orderId, std::int64_t amount,
                                                     const QString& paymentAttemptId) {
  // The tender has only an amount, so the request carries no original approval number or date.
  TOrderPaymentEntry tender;
  tender.Amount = amount;
  return VoidTender(orderId, tender, paymentAttemptId);
}

TVanApprovalRequest TRefundPaymentService::BuildVoidRequest(const QString& orderId, const TOrderPaymentEntry& tender,
                                                            const QString& paymentAttemptId) {
  TVanApprovalRequest request;
  request.Operation = TVanTransactionKind::CreditVoid;
  request.Amount = tender.Amount;
  request.TaxAmount = tender.VatAmount;
  request.PaymentAttemptId = paymentAttemptId;
  request.OrderId = orderId;
  request.OriginalApprovalNo = AppText::Trim(tender.ApprovalNo);
  // The date is six digits: two-digit year, month, day. An invalid PaidAt leaves the date unset.
  if (tender.PaidAt.isValid()) request.OriginalApprovalDate = tender.PaidAt.toString(QStringLiteral("yyMMdd"));
  return request;
}

TVanApprovalResponse TRefundPaymentService::VoidTender(const QString& orderId, const TOrderPaymentEntry& tender,
                                                       const QString& paymentAttemptId) {
  TVanPaymentService service;
  return AdaptVoidResponse(service.Execute(BuildVoidRequest(orderId, tender, paymentAttemptId)));
}

TVanApprovalResponse TRefundPaymentService::AdaptVoidResponse(const TVanApprovalResponse& response) {
  // Only NotImplemented is rewritten, into a response whose message and display text are the same
  // fixed text and whose operation is a credit void.
  if (response.Result.Code != VanResultCode::NotImplemented) return response;
  TVanApprovalResponse replaced;
  replaced.Result.Code = VanResultCode::NotImplemented;
  replaced.Result.Message = QStringLiteral("Refund orchestration is not wired to persistence yet.");
  replaced.DisplayMessage = replaced.Result.Message;
  replaced.Operation = TVanTransactionKind::CreditVoid;
  return replaced;
}

TVanApprovalResponse TRefundPaymentService::SendRecordedVoid(const QString& orderId, const TRefundCardTender& tender,
                                                              const QString& paymentAttemptId, const QString& reason,
                                                              const TCardVoidFunction& voidCard,
                                                              const QString& replacedRowId) {
  // Checked before any write: the pending row has to be committed before the card call, which a
  // surrounding transaction would prevent.
  if (Db().GetInTransaction()) throw AppError(RefundTexts::InsideTransaction());
  TRefundTransactionRepository refunds;
  QString rowId;
  {
    // Marking the replaced row failed and inserting the new pending row share one commit, so
    // neither can exist without the other.
    DbTransaction tx(Db());
    if (!replacedRowId.isEmpty())
      refunds.FinishVoid(replacedRowId, RefundVoidStatus::kFailed, QString(),
                         QStringLiteral("Not voided at the card terminal; the void is sent again."));
    rowId = refunds.InsertPendingVoid(orderId, tender, paymentAttemptId, reason);
    tx.Commit();
  }
  TVanApprovalResponse response;
  try {
    response = voidCard(orderId, tender.Payment, paymentAttemptId);
  } catch (const std::exception& e) {
    // The card service raises only while it sets up, before anything is sent.
    TVanApprovalResponse failed;
    failed.Result.Message = ExceptionMessage(e);
    // A setup exception is recorded as failed, not left pending, because nothing reached the
    // terminal; the exception is then rethrown to the caller.
    StoreVoidAnswer(refunds, rowId, RefundVoidStatus::kFailed, failed);
    throw;
  }
  if (response.Result.Code == VanResultCode::AnswerLost) {
    // The void reached the terminal whole and its answer did not come back: it
    // may be done. The row stays pending, so it is never sent again unasked and
    // the owner settles it from the terminal's list.
    Log(QStringLiteral("the void of approval ") + AppText::Trim(tender.Payment.ApprovalNo) + QStringLiteral(" of order ") +
        orderId + QStringLiteral(" got no answer: ") + response.Result.Message);
    throw AppError(RefundTexts::VoidInDoubt(AppText::Trim(tender.Payment.ApprovalNo)));
  }
  // Declined and approved answers are both stored; a declined void is marked failed, so a later
  // try sends it again.
  const bool voided = SalesFlowTypes::VanResponseSucceeded(response);
  StoreVoidAnswer(refunds, rowId, voided ? RefundVoidStatus::kCompleted : RefundVoidStatus::kFailed, response);
  // Runs after the answer is committed; on the lost-answer road above it is never reached.
  if (VoidStoredHook()) VoidStoredHook()(AppText::Trim(tender.Payment.ApprovalNo));
  return response;
}

TCardVoidRun TRefundPaymentService::VoidOrderCards(const QString& orderId, const QString& reason,
                                                   const TCardVoidFunction& voidCard) {
  // The voids are recorded under the order's approved attempt, as the attempt repository finds it.
  if (Db().GetInTransaction()) throw AppError(RefundTexts::InsideTransaction());
  return VoidCardTenders(orderId, TRefundTransactionRepository().ListCardTenders(orderId),
                         TPaymentAttemptRepository().FindApprovedAttemptId(orderId), reason, voidCard);
}

TCardVoidRun TRefundPaymentService::VoidCardTenders(const QString& orderId,
                                                    const std::vector<TRefundCardTender>& tenders,
                                                    const QString& paymentAttemptId, const QString& reason,
                                                    const TCardVoidFunction& voidCard) {
  if (Db().GetInTransaction()) throw AppError(RefundTexts::InsideTransaction());
  TRefundTransactionRepository refunds;
  TCardVoidRun run;
  // HadCard is true when any tender is given, even one later skipped for having no approval
  // number.
  run.HadCard = !tenders.empty();
  for (const TRefundCardTender& tender : tenders) {
    const QString approvalNo = AppText::Trim(tender.Payment.ApprovalNo);
    if (approvalNo.isEmpty()) continue;  // nothing the terminal could void
    // Completed means skip, pending means raise, and anything else (failed, or no row yet) is
    // sent. With tenders A completed, B failed before and C new: A is skipped, B is sent again,
    // and C is tried only if B is approved.
    const QString status = refunds.VoidStatus(orderId, approvalNo);
    if (status == RefundVoidStatus::kCompleted) continue;
    if (status == RefundVoidStatus::kPending) {
      Log(QStringLiteral("the void of approval ") + approvalNo + QStringLiteral(" of order ") + orderId +
          QStringLiteral(" was sent but its answer was never recorded; not sending it again."));
      throw AppError(RefundTexts::VoidInDoubt(approvalNo));
    }
    const TVanApprovalResponse response = SendRecordedVoid(orderId, tender, paymentAttemptId, reason, voidCard);
    if (SalesFlowTypes::VanResponseSucceeded(response)) continue;
    // A declined void stops the run; later tenders stay unvoided, and their status lets a retry
    // resume there.
    run.Succeeded = false;
    run.FailureMessage = response.Result.Message;
    return run;
  }
  return run;
}
