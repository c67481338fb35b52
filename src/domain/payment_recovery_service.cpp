/*
 * Settles payments left half-done: attempts approved or requested but never finalised, card voids
 * whose answer never came back, and refunds stopped partway through their voids. It reads these
 * lists from the attempt and refund repositories and hands the actual work to TSalesFlowService,
 * TRefundPaymentService and TSalesHistoryService. Each refusal becomes an AppError carrying a
 * two-language text from PaymentRecoveryTexts. VoidAttempt, SettleCardRequest, SettlePendingVoid
 * and the refund-finishing methods refuse to start inside an open transaction. VoidAttempt and
 * SettlePendingVoid open one only around the marks they write after the terminal has answered. A
 * pending void settled here then continues into VoidAttempt or into the order's refund.
 */
#include "domain/payment_recovery_service.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "data/database.h"
#include "domain/approval_record.h"
#include "domain/order_repository.h"
#include "domain/sales_flow_service.h"
#include "domain/sales_history_service.h"
#include "domain/table_refund_service.h"

#include <algorithm>

namespace {

// The match is case-insensitive and gives the report's label for card, cash and mixed; any other
// method is shown as stored.
QString MethodLabel(const QString& method) {
  if (AppText::SameText(method, QStringLiteral("card"))) return QStringLiteral("카드");
  if (AppText::SameText(method, QStringLiteral("cash"))) return QStringLiteral("현금");
  if (AppText::SameText(method, QStringLiteral("mixed"))) return QStringLiteral("복합");
  return method;
}

void Log(const QString& text) { AppLog::WriteLog(QStringLiteral("PaymentRecovery: ") + text); }

// An empty function falls back to TRefundPaymentService::VoidTender, so callers may pass none and
// still reach the terminal.
TCardVoidFunction OrDefault(const TCardVoidFunction& voidCard) {
  return voidCard ? voidCard : TCardVoidFunction(&TRefundPaymentService::VoidTender);
}

// The card tenders an attempt's approvals charged, as the void of each needs them.
std::vector<TRefundCardTender> CardTendersOf(const TStoredPaymentAttempt& attempt) {
  // Each card tender of the attempt's record is paired with an empty first member. A record that
  // holds tenders but no card ones gives an empty list.
  const TApprovalRecord record = TApprovalRecord::FromJson(attempt.PaymentMetaJson);
  std::vector<TRefundCardTender> cards;
  for (const TOrderPaymentEntry& t : record.CardTenders()) cards.push_back({QString(), t});
  // Recorded without tenders (an older version marked it for recovery): a card
  // attempt alone names the approval.
  if (record.Tenders.empty() && AppText::SameText(attempt.PaymentMethod, QStringLiteral("card")))
    cards.push_back({QString(), {attempt.PaymentMethod, attempt.Amount, attempt.ApprovalNo, QDateTime()}});
  return cards;
}

// The tender a void in doubt was sent for, to send it again: among the order's
// payments for a refund, among the attempt's approvals for an approval voided
// before its sale was stored.
TRefundCardTender TenderOf(const TPendingVoidSummary& row) {
  // Approval numbers are compared after trimming both sides, first against the order's refundable
  // card tenders and then against the attempt's own approvals. When neither holds the number, a
  // tender is built from the row. Example: a void of 15000 for ' 778 ' with no match becomes
  // method card, amount 15000, number '778' and no date.
  const QString approvalNo = AppText::Trim(row.ApprovalNo);
  for (const TRefundCardTender& t : TRefundTransactionRepository().ListCardTenders(row.OrderId))
    if (AppText::Trim(t.Payment.ApprovalNo) == approvalNo) return t;
  TStoredPaymentAttempt attempt;
  if (TPaymentAttemptRepository().Load(row.PaymentAttemptId, attempt))
    for (const TRefundCardTender& t : CardTendersOf(attempt))
      if (AppText::Trim(t.Payment.ApprovalNo) == approvalNo) return t;
  return {QString(), {QStringLiteral("card"), row.Amount, approvalNo, QDateTime()}};
}

// Returns true when order_status reads refunded in any letter case, or when payment_status is
// exactly 'refunded'. An order id with no row gives false because Step finds nothing.
bool OrderRefunded(const QString& orderId) {
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT upper(IFNULL(order_status, '')) = 'REFUNDED' OR payment_status = 'refunded' FROM orders "
      "WHERE order_id = :order_id"));
  q.Bind("order_id", orderId);
  return q.Step() && q.Int64(0) != 0;
}

}  // namespace

namespace PaymentRecoveryTexts {

// Uses the display number when there is one; a blank display number falls back to the raw order
// id.
QString OrderLabel(const QString& displayOrderNo, const QString& orderId) {
  return AppText::IsBlank(displayOrderNo)
             ? AppLocale::LocalText(QStringLiteral("주문 ID %1"), QStringLiteral("Order ID %1")).arg(orderId)
             : AppLocale::LocalText(QStringLiteral("주문번호 %1"), QStringLiteral("Order no. %1")).arg(displayOrderNo);
}

QString AlreadyStored() {
  return AppLocale::LocalText(QStringLiteral("이 승인의 판매는 이미 저장되었습니다. 판매 내역에서 환불해 주세요."),
                              QStringLiteral("The sale of this approval is already stored. Refund it from the sales "
                                             "history."));
}

QString VoidSent() {
  return AppLocale::LocalText(
      QStringLiteral("이 승인은 카드 취소가 이미 진행되었으므로 판매를 완료할 수 없습니다. 승인 취소를 마쳐 주세요."),
      QStringLiteral("A void of this approval was already sent, so its sale cannot be completed. Finish voiding "
                     "it."));
}

// The terminal's message is added after a blank line, below the fixed text.
QString VoidDeclined(const QString& message) {
  return AppLocale::LocalText(QStringLiteral("카드 승인 취소에 실패했습니다. 승인은 복구 목록에 남아 있습니다."),
                              QStringLiteral("The card approval could not be voided; it stays on the recovery list.")) +
         QStringLiteral("\r\n\r\n") + message;
}

QString RequestInDoubt() {
  return AppLocale::LocalText(
      QStringLiteral("이 결제에는 결과가 기록되지 않은 카드 승인 요청이 있습니다. 카드 단말기의 승인 내역을 확인한 뒤 화면 위 "
                     "\"복구 필요\"에서 그 결과를 먼저 기록해 주세요."),
      QStringLiteral("This payment has a card request whose result was not recorded. Check the card terminal's list "
                     "of approvals, then record what it shows under \"복구 필요\" at the top of the screen first."));
}

QString NoRecord() {
  return AppLocale::LocalText(
      QStringLiteral("이 결제는 이전 버전이 카드 결제 내역 없이 기록하여 여기서 정리할 수 없습니다. 카드 단말기와 판매 "
                     "내역에서 직접 정리해 주세요."),
      QStringLiteral("An older version recorded this payment without its card payments, so it cannot be settled here. "
                     "Settle it on the card terminal and in the sales history by hand."));
}

QString NotVoided(const QString& approvalNo) {
  return AppLocale::LocalText(QStringLiteral("승인번호 %1의 카드 취소가 완료되지 않아 승인을 취소됨으로 기록하지 않았습니다."),
                              QStringLiteral("The card void of approval %1 was not completed, so the approval is not "
                                             "recorded as voided."))
      .arg(approvalNo);
}

// Both amounts go through FormatMoney with an empty first argument: the order total first, then
// the payment amount.
QString OrderChanged(std::int64_t orderTotal, std::int64_t paymentAmount) {
  return AppLocale::LocalText(
             QStringLiteral("주문 금액(%1)이 이 결제의 금액(%2)과 다릅니다. 결제 뒤에 주문이 바뀌어 판매를 완료할 수 "
                            "없습니다. 승인을 취소한 뒤 다시 결제해 주세요."),
             QStringLiteral("The order's amount (%1) is not this payment's amount (%2): the order changed after the "
                            "payment, so the sale cannot be completed. Void the approval and take the payment again."))
      .arg(FormatMoney(QString(), orderTotal), FormatMoney(QString(), paymentAmount));
}

QString ApprovalNoMissing() {
  return AppLocale::LocalText(QStringLiteral("카드 단말기에 표시된 승인번호를 입력해 주세요."),
                              QStringLiteral("Enter the approval number the card terminal shows."));
}

QString AttemptNotFound(const QString& paymentAttemptId) {
  return AppLocale::LocalText(QStringLiteral("결제 시도 %1을(를) 찾을 수 없습니다."),
                              QStringLiteral("Payment attempt %1 was not found."))
      .arg(paymentAttemptId);
}

QString VoidNotFound(const QString& refundTransactionId) {
  return AppLocale::LocalText(QStringLiteral("카드 취소 %1을(를) 찾을 수 없습니다."),
                              QStringLiteral("Card void %1 was not found."))
      .arg(refundTransactionId);
}

QString NeverApproved() {
  return AppLocale::LocalText(QStringLiteral("이 결제는 승인된 적이 없어 취소하거나 완료할 승인이 없습니다."),
                              QStringLiteral("This payment was never approved: there is no approval to void or "
                                             "complete."));
}

QString AttemptVoided() {
  return AppLocale::LocalText(QStringLiteral("이 결제의 승인은 취소되었으므로 완료할 판매가 없습니다."),
                              QStringLiteral("The approval of this payment was voided: there is no sale to complete."));
}

QString SaleCompleted() {
  return AppLocale::LocalText(QStringLiteral("이 결제의 판매는 이미 완료되었습니다. 다시 완료하거나 기록할 것이 없습니다."),
                              QStringLiteral("The sale of this payment is already completed: there is nothing to "
                                             "complete or record again."));
}

QString SaleRefunded() {
  return AppLocale::LocalText(QStringLiteral("이 결제의 판매는 이미 환불되었으므로 완료할 수 없습니다."),
                              QStringLiteral("The sale of this payment is already refunded, so it cannot be "
                                             "completed."));
}

QString UnknownRecord(const QString& road) {
  return AppLocale::LocalText(QStringLiteral("이 결제의 기록(%1)을 알 수 없어 여기서 정리할 수 없습니다."),
                              QStringLiteral("The record of this payment (%1) is unknown, so it cannot be settled "
                                             "here."))
      .arg(road);
}

QString NoRequestInDoubt() {
  return AppLocale::LocalText(QStringLiteral("이 결제에는 결과를 기록할 카드 승인 요청이 없습니다."),
                              QStringLiteral("This payment has no card request whose result is to be recorded."));
}

QString VoidSettled(const QString& approvalNo) {
  return AppLocale::LocalText(QStringLiteral("승인번호 %1의 카드 취소는 이미 정리되었습니다. 다시 기록할 것이 없습니다."),
                              QStringLiteral("The card void of approval %1 is already settled: there is nothing to "
                                             "record again."))
      .arg(approvalNo);
}

QString VoidOfAnotherOrder(const QString& orderLabel) {
  return AppLocale::LocalText(QStringLiteral("이 카드 취소는 선택한 주문의 것이 아닙니다(%1의 취소입니다). 아무것도 "
                                             "바꾸지 않았습니다."),
                              QStringLiteral("This card void is not of the chosen order (it is of %1). Nothing was "
                                             "changed."))
      .arg(orderLabel);
}

QString NoRefundToFinish() {
  return AppLocale::LocalText(QStringLiteral("이 주문에는 마칠 환불이 없습니다."),
                              QStringLiteral("This order has no refund to finish."));
}

QString RefundNotFinished() {
  return AppLocale::LocalText(
      QStringLiteral("남은 카드 승인을 취소하지 못해 환불을 마치지 못했습니다. 환불은 복구 목록에 남아 있습니다."),
      QStringLiteral("A card approval left could not be voided, so the refund is not finished; it stays on the "
                     "recovery list."));
}

}  // namespace PaymentRecoveryTexts

QStringList TPaymentRecoveryService::ListUnfinalizedApprovedIds() {
  return TPaymentAttemptRepository().ListUnfinalizedApprovedIds();
}

std::vector<TRecoveryAttemptSummary> TPaymentRecoveryService::ListRecoveryAttempts() {
  return TPaymentAttemptRepository().ListRecoveryAttempts();
}

// An empty list gives one fixed sentence. Otherwise a header carries the count, and each attempt
// follows after a blank line of CRLF pairs, numbered from 1 by the pre-incremented counter.
// Example: two attempts give a header with 2, then items 1 and 2, each showing the order label,
// method label, amount and the raw approval and finalization states. These texts are fixed and not
// chosen through AppLocale.
QString TPaymentRecoveryService::BuildRecoveryReport(const std::vector<TRecoveryAttemptSummary>& attempts) {
  if (attempts.empty()) return QStringLiteral("현재 복구가 필요한 결제 시도는 없습니다.");
  const QString crlf = QStringLiteral("\r\n");
  QString report = QStringLiteral("복구가 필요한 결제 시도 %1건이 있습니다.").arg(static_cast<qsizetype>(attempts.size())) +
                   crlf + crlf + QStringLiteral("아래 내역을 확인한 뒤 후속 조치를 진행해 주세요.");
  int i = 0;
  for (const TRecoveryAttemptSummary& a : attempts) {
    const QString order = AppText::IsBlank(a.DisplayOrderNo) ? QStringLiteral("주문 ID ") + a.OrderId
                                                             : QStringLiteral("주문번호 ") + a.DisplayOrderNo;
    report += crlf + crlf +
              AppText::Fill(QStringLiteral("%d. %s / %s / %s / 승인=%s / 마감=%s"),
                            {QString::number(++i), order, MethodLabel(a.PaymentMethod), FormatMoney(QString(), a.Amount),
                             a.ApprovalStatus, a.FinalizationStatus});
  }
  return report;
}

// Each refusal throws AppError, in this order: a missing attempt, then an already finalised one,
// then any void recorded against the attempt. A finalised attempt is reported as refunded or
// completed according to the order row. Only after all three checks does TSalesFlowService store
// the sale. Unlike the other settling methods, this one does not refuse to run inside an open
// transaction.
void TPaymentRecoveryService::CompleteAttempt(const QString& paymentAttemptId) {
  TStoredPaymentAttempt attempt;
  if (!TPaymentAttemptRepository().Load(paymentAttemptId, attempt))
    throw AppError(PaymentRecoveryTexts::AttemptNotFound(paymentAttemptId));
  if (attempt.FinalizationStatus == AttemptState::Finalized) {
    const bool refunded = OrderRefunded(attempt.OrderId);
    Log(QStringLiteral("attempt=%1 order=%2 is %3 already: not completed again")
            .arg(paymentAttemptId, attempt.OrderId, refunded ? QStringLiteral("refunded") : QStringLiteral("completed")));
    throw AppError(refunded ? PaymentRecoveryTexts::SaleRefunded() : PaymentRecoveryTexts::SaleCompleted());
  }
  // The customer may have that money back already: completing the sale would
  // record a payment the card no longer holds.
  if (TRefundTransactionRepository().HasVoidsOfAttempt(paymentAttemptId)) throw AppError(PaymentRecoveryTexts::VoidSent());
  TSalesFlowService flow;
  flow.RecoverApprovedAttempt(paymentAttemptId);
}

// The order of checks matters. An attempt already voided returns quietly, so a repeated call
// changes nothing. A finalised attempt must be refunded from sales history, a request in doubt
// blocks the void, and an attempt never approved has nothing to void. The terminal is called with
// no transaction open, and the attempt is marked only after every approval shows a completed void,
// so any failure leaves it on the recovery list.
void TPaymentRecoveryService::VoidAttempt(const QString& paymentAttemptId, const TCardVoidFunction& voidCard) {
  if (Db().GetInTransaction()) throw AppError(RefundTexts::InsideTransaction());
  TPaymentAttemptRepository attempts;
  TStoredPaymentAttempt attempt;
  if (!attempts.Load(paymentAttemptId, attempt))
    throw AppError(PaymentRecoveryTexts::AttemptNotFound(paymentAttemptId));
  if (attempt.ApprovalStatus == AttemptState::Voided) {
    Log(QStringLiteral("attempt=%1 is voided already").arg(paymentAttemptId));
    return;
  }
  if (attempt.FinalizationStatus == AttemptState::Finalized) throw AppError(PaymentRecoveryTexts::AlreadyStored());
  const TApprovalRecord record = TApprovalRecord::FromJson(attempt.PaymentMetaJson);
  // The request may have charged the card too: voiding the others alone would
  // close the attempt with that charge on no list.
  if (attempt.ApprovalStatus == AttemptState::Requested || record.HasRequest)
    throw AppError(PaymentRecoveryTexts::RequestInDoubt());
  if (attempt.ApprovalStatus != AttemptState::Approved) {
    Log(QStringLiteral("attempt=%1 was never approved (%2): nothing to void").arg(paymentAttemptId, attempt.ApprovalStatus));
    throw AppError(PaymentRecoveryTexts::NeverApproved());
  }
  // Without a record the attempt names one approval; a payment that was not
  // paid by card alone may have had others nothing here knows of.
  if (record.Road.isEmpty() && !AppText::SameText(attempt.PaymentMethod, QStringLiteral("card"))) {
    Log(QStringLiteral("attempt=%1 has no record and was paid %2: not voided here")
            .arg(paymentAttemptId, attempt.PaymentMethod));
    throw AppError(PaymentRecoveryTexts::NoRecord());
  }

  const std::vector<TRefundCardTender> cards = CardTendersOf(attempt);
  // A void is sent for each card tender under the recovery reason. If the run fails, the attempt
  // stays unmarked and the terminal's message goes to the owner.
  const TCardVoidRun run = TRefundPaymentService::VoidCardTenders(attempt.OrderId, cards, paymentAttemptId,
                                                                  PaymentRecoveryTexts::kVoidReason, OrDefault(voidCard));
  if (!run.Succeeded) {
    Log(QStringLiteral("attempt=%1 void declined: %2").arg(paymentAttemptId, run.FailureMessage));
    throw AppError(PaymentRecoveryTexts::VoidDeclined(run.FailureMessage));
  }
  // Voided means every approval of the attempt has a void the terminal answered.
  QStringList approvals;
  // The numbers come from the tenders plus the attempt's own number, trimmed, with blanks and
  // duplicates removed. For example, tenders '12' and '12 ' plus an attempt number '12' give one
  // check. Each number must show a completed void in this order's refund records; the run's
  // success alone is not enough.
  for (const TRefundCardTender& card : cards) approvals << AppText::Trim(card.Payment.ApprovalNo);
  approvals << AppText::Trim(attempt.ApprovalNo);
  approvals.removeAll(QString());
  approvals.removeDuplicates();
  TRefundTransactionRepository refunds;
  for (const QString& approvalNo : approvals)
    if (refunds.VoidStatus(attempt.OrderId, approvalNo) != RefundVoidStatus::kCompleted) {
      Log(QStringLiteral("attempt=%1 approval=%2 has no completed void: not marked voided")
              .arg(paymentAttemptId, approvalNo));
      throw AppError(PaymentRecoveryTexts::NotVoided(approvalNo));
    }

  // A table's running order carries the table; every other order held only this payment.
  const bool ownOrder = TSalesFlowService::HoldsOnlyItsPayment(attempt.OrderId);
  DbTransaction tx(Db());
  attempts.MarkVoided(paymentAttemptId, PaymentRecoveryTexts::kVoidReason);
  if (ownOrder) TOrderRepository().UpdateOrderStatus(attempt.OrderId, OrderStatus::Cancelled, PaymentRecoveryTexts::kVoidReason);
  tx.Commit();
  Log(QStringLiteral("attempt=%1 order=%2 voided%3")
          .arg(paymentAttemptId, attempt.OrderId, ownOrder ? QStringLiteral(", order cancelled") : QString()));
}

// An attempt is in doubt only when it is unfinalised and either still requested, or approved with
// a request on record. A 'not approved' answer needs no approval number and closes the request
// through CloseCardRequest. An 'approved' answer must come with the trimmed number the terminal
// shows. The request's tender, renamed card with that number, joins the recorded tenders, and
// PaymentMethodOf derives the method from all of them. Example: a cash tender of 10000 plus a
// request of 20000 become two tenders.
void TPaymentRecoveryService::SettleCardRequest(const QString& paymentAttemptId, bool terminalShowsApproved,
                                                const QString& approvalNo) {
  if (Db().GetInTransaction()) throw AppError(RefundTexts::InsideTransaction());
  TStoredPaymentAttempt attempt;
  if (!TPaymentAttemptRepository().Load(paymentAttemptId, attempt))
    throw AppError(PaymentRecoveryTexts::AttemptNotFound(paymentAttemptId));
  const TApprovalRecord record = TApprovalRecord::FromJson(attempt.PaymentMetaJson);
  const bool inDoubt = attempt.FinalizationStatus != AttemptState::Finalized &&
                       (attempt.ApprovalStatus == AttemptState::Requested ||
                        (attempt.ApprovalStatus == AttemptState::Approved && record.HasRequest));
  if (!inDoubt) {
    Log(QStringLiteral("attempt=%1 has no card request in doubt; left as it is").arg(paymentAttemptId));
    throw AppError(PaymentRecoveryTexts::NoRequestInDoubt());
  }
  TSalesFlowService flow;
  if (!terminalShowsApproved) {
    flow.CloseCardRequest(paymentAttemptId, PaymentRecoveryTexts::kRequestNotApproved);
    Log(QStringLiteral("attempt=%1 request of %2 not approved, as the terminal's list shows")
            .arg(paymentAttemptId)
            .arg(record.Request.Amount));
    return;
  }
  const QString number = AppText::Trim(approvalNo);
  if (number.isEmpty()) throw AppError(PaymentRecoveryTexts::ApprovalNoMissing());
  // The approval is dated as the request was sent: a void of it names that day.
  TOrderPaymentEntry card = record.Request;
  card.PaymentMethod = QStringLiteral("card");
  card.ApprovalNo = number;
  std::vector<TOrderPaymentEntry> tenders = record.Tenders;
  tenders.push_back(card);
  flow.UpdateApprovalRecord(paymentAttemptId, TSalesFlowService::PaymentMethodOf(tenders), tenders);
  Log(QStringLiteral("attempt=%1 request of %2 approved as %3, as the terminal's list shows")
          .arg(paymentAttemptId)
          .arg(card.Amount)
          .arg(number));
}

std::vector<TPendingVoidSummary> TPaymentRecoveryService::ListPendingVoids() {
  return TRefundTransactionRepository().ListPendingVoids();
}

// The method first refuses a void that belongs to another order than the one shown, comparing
// trimmed ids case-insensitively, and then a void that is no longer pending. If the terminal's
// list shows the void, it is finished as completed in its own transaction and nothing is sent.
// Otherwise it is sent again for the tender TenderOf finds, and a declined answer throws before
// anything further happens.
void TPaymentRecoveryService::SettlePendingVoid(const QString& refundTransactionId, const QString& orderId,
                                                bool terminalShowsVoided, const TCardVoidFunction& voidCard) {
  if (Db().GetInTransaction()) throw AppError(RefundTexts::InsideTransaction());
  TRefundTransactionRepository refunds;
  TPendingVoidSummary row;
  QString status;
  if (!refunds.LoadVoid(refundTransactionId, row, status))
    throw AppError(PaymentRecoveryTexts::VoidNotFound(refundTransactionId));
  // The owner answered for the void of the order in front of him: what the
  // terminal shows for it says nothing of another order's.
  if (!AppText::SameText(AppText::Trim(row.OrderId), AppText::Trim(orderId))) {
    Log(QStringLiteral("void=%1 is of order %2, not of order %3; left as it is")
            .arg(refundTransactionId, row.OrderId, orderId));
    throw AppError(
        PaymentRecoveryTexts::VoidOfAnotherOrder(PaymentRecoveryTexts::OrderLabel(row.DisplayOrderNo, row.OrderId)));
  }
  if (status != RefundVoidStatus::kPending) {
    Log(QStringLiteral("void=%1 is not in doubt (%2); left as it is").arg(refundTransactionId, status));
    throw AppError(PaymentRecoveryTexts::VoidSettled(row.ApprovalNo));
  }
  // The function is resolved once, so the resend and the VoidAttempt or refund that follows use
  // the same terminal function.
  const TCardVoidFunction send = OrDefault(voidCard);
  if (terminalShowsVoided) {
    DbTransaction tx(Db());
    refunds.FinishVoid(refundTransactionId, RefundVoidStatus::kCompleted, QString(),
                       QStringLiteral("Voided: the card terminal's list shows it, as the owner checked."));
    tx.Commit();
    Log(QStringLiteral("void=%1 approval=%2 recorded as voided from the terminal's list")
            .arg(refundTransactionId, row.ApprovalNo));
  } else {
    Log(QStringLiteral("void=%1 approval=%2 not on the terminal's list; sending it again")
            .arg(refundTransactionId, row.ApprovalNo));
    const TVanApprovalResponse response =
        TRefundPaymentService::SendRecordedVoid(row.OrderId, TenderOf(row), row.PaymentAttemptId, row.Reason, send,
                                                refundTransactionId);
    if (!SalesFlowTypes::VanResponseSucceeded(response))
      throw AppError(PaymentRecoveryTexts::VoidDeclined(response.Result.Message));
  }

  // What the void was for goes on from where it stopped; the voids recorded
  // as completed are not sent again.
  if (!row.ForRefund) {
    // A void for an attempt continues into VoidAttempt, which checks every approval's void status
    // again before marking the attempt.
    VoidAttempt(row.PaymentAttemptId, send);
    return;
  }
  TSalesHistoryService history(send);
  // A void for a refund continues into the order's refund with the same send function. A false
  // result is reported with the void-failed refund text.
  if (!history.RefundOrder(row.OrderId, row.Reason)) throw AppError(TableRefundTexts::kVoidFailed);
}

std::vector<TRefundToFinish> TPaymentRecoveryService::ListRefundsToFinish() {
  return TRefundTransactionRepository().ListRefundsToFinish();
}

// Runs at start-up and never lets a std::exception out. An open transaction, or a list that cannot
// be read, is logged and gives an empty result. Each refund's own failure is logged while the loop
// goes on. Only refunds whose card approvals were all voided are stored, and the ids returned are
// the orders finished.
QStringList TPaymentRecoveryService::FinishInterruptedRefunds() {
  QStringList finished;
  try {
    if (Db().GetInTransaction()) throw AppError(RefundTexts::InsideTransaction());
    for (const TRefundToFinish& refund : ListRefundsToFinish()) {
      if (!refund.AllVoided()) {
        // Going on would void the rest at the terminal: the owner decides when.
        Log(QStringLiteral("order=%1 refund stopped with %2 of %3 card approvals voided: left for the owner")
                .arg(refund.OrderId)
                .arg(refund.VoidedApprovals)
                .arg(refund.CardApprovals));
        continue;
      }
      try {
        // Every void is done: the refund's own road stores it and finds
        // nothing left to send. Should it ever try, nothing is sent.
        TSalesHistoryService history([](const QString&, const TOrderPaymentEntry&, const QString&) -> TVanApprovalResponse {
          throw AppError(QStringLiteral("No card void is sent while the program starts."));
        });
        if (!history.RefundOrder(refund.OrderId, refund.Reason))
          throw AppError(QStringLiteral("the refund was not stored"));
        finished << refund.OrderId;
        Log(QStringLiteral("order=%1 refund finished at start-up: all %2 card approvals of it were voided before the "
                           "program stopped (reason: %3)")
                .arg(refund.OrderId)
                .arg(refund.CardApprovals)
                .arg(refund.Reason));
      } catch (const std::exception& e) {
        Log(QStringLiteral("order=%1 refund could not be finished at start-up, left for the owner: %2")
                .arg(refund.OrderId, ExceptionMessage(e)));
      }
    }
  } catch (const std::exception& e) {
    Log(QStringLiteral("refunds stopped half-way could not be read at start-up: ") + ExceptionMessage(e));
  }
  return finished;
}

// Picks the refund whose order id matches the trimmed argument, case-insensitively, and refuses
// when there is none. Unlike at start-up, the real void function is used, so approvals not yet
// voided are voided at the terminal here.
void TPaymentRecoveryService::FinishRefund(const QString& orderId, const TCardVoidFunction& voidCard) {
  if (Db().GetInTransaction()) throw AppError(RefundTexts::InsideTransaction());
  const std::vector<TRefundToFinish> refunds = ListRefundsToFinish();
  const auto refund = std::find_if(refunds.begin(), refunds.end(),
                                   [&](const TRefundToFinish& r) { return AppText::SameText(r.OrderId, AppText::Trim(orderId)); });
  if (refund == refunds.end()) {
    Log(QStringLiteral("order=%1 has no refund to finish; left as it is").arg(orderId));
    throw AppError(PaymentRecoveryTexts::NoRefundToFinish());
  }
  Log(QStringLiteral("order=%1 finishing its refund: %2 of %3 card approvals voided before")
          .arg(refund->OrderId)
          .arg(refund->VoidedApprovals)
          .arg(refund->CardApprovals));
  TSalesHistoryService history(OrDefault(voidCard));
  bool stored = false;
  try {
    stored = history.RefundOrder(refund->OrderId, refund->Reason);
  } catch (const std::exception& e) {
    // A failure carrying the void-failed text becomes RefundNotFinished. Any other error passes
    // through unchanged.
    if (AppText::SameText(ExceptionMessage(e), TableRefundTexts::kVoidFailed))
      throw AppError(PaymentRecoveryTexts::RefundNotFinished());
    throw;
  }
  if (!stored) throw AppError(PaymentRecoveryTexts::RefundNotFinished());
  Log(QStringLiteral("order=%1 refund finished by the owner").arg(refund->OrderId));
}

bool TPaymentRecoveryService::HasVoidInDoubt(const TRecoveryAttemptSummary& attempt,
                                             const std::vector<TPendingVoidSummary>& voids) {
  // Only voids made for an attempt count, matched by exact attempt id; voids made for a refund
  // never do.
  return std::any_of(voids.begin(), voids.end(), [&](const TPendingVoidSummary& v) {
    return !v.ForRefund && v.PaymentAttemptId == attempt.PaymentAttemptId;
  });
}

int TPaymentRecoveryService::CountOpenItems(const std::vector<TRecoveryAttemptSummary>& attempts,
                                            const std::vector<TPendingVoidSummary>& voids,
                                            const std::vector<TRefundToFinish>& refunds) {
  // An attempt with a void in doubt is counted through that void alone, so it is not counted
  // twice. Example: three attempts with one pending void among them, two pending voids in all and
  // one refund to finish give 2 + 2 + 1 = 5.
  const auto open = std::count_if(attempts.begin(), attempts.end(),
                                  [&](const TRecoveryAttemptSummary& a) { return !HasVoidInDoubt(a, voids); });
  return static_cast<int>(open + static_cast<std::ptrdiff_t>(voids.size()) +
                          static_cast<std::ptrdiff_t>(refunds.size()));
}
