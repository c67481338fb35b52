/*
 * Walks the owner through card money left in doubt: a void whose result was never recorded, a
 * refund stopped half-way, or a payment attempt whose sale was never stored. Each item gets its
 * question text, a choice box, a call to TPaymentRecoveryService built from the answer, a log line
 * and a closing message. The start-up reports reuse the same per-item lines (VoidLine, RefundLine)
 * and number them under a header. SettleAttempt can ask two questions in turn: first whether an
 * in-doubt card request was approved, then, after reading the attempt again from the service's
 * current list, whether to complete the sale or void the approval. Any std::exception from the
 * service is logged and shown, and the caller gets false or Failed, which marks the item as not
 * settled.
 */
#include "ui/popups/payment_recovery_prompt.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/vcl_compat.h"
#include "ui/popups/approval_number_dialog.h"

namespace PaymentRecoveryPrompt {

namespace {

// Every amount in these prompts and reports goes through this one formatter, so money looks the
// same in all of them.
QString Money(std::int64_t amount) { return AppMoney::FormatMoney(QString(), amount); }

// This caption is always the last choice of a box, but its index varies (2, 1 or 3). For that
// reason the callers test the indices they act on and treat every other answer, including a closed
// box, as later.
QString Later() { return LocalText(QStringLiteral("나중에"), QStringLiteral("Later")); }

// The same error text goes to the log, tagged with what failed, and to the warning box after a
// blank line. Every caller returns false or Failed straight after, so no success message follows.
void ReportFailure(const QString& what, const std::exception& e) {
  AppLog::WriteLog(QStringLiteral("Main.Recovery: %1 failed: %2").arg(what, ExceptionMessage(e)));
  VclCompat::MessageDlg(LocalText(QStringLiteral("결제 복구에 실패했습니다."), QStringLiteral("Payment recovery failed.")) +
                            QStringLiteral("\r\n\r\n") + ExceptionMessage(e),
                        MsgDlg::Warning, MsgDlg::ButtonOk);
}

// Used for a settled void that is not part of a refund, and for an approval voided from
// SettleAttempt.
void ReportVoided() {
  VclCompat::MessageDlg(LocalText(QStringLiteral("카드 승인을 취소했습니다. 이 승인으로는 판매가 저장되지 않습니다."),
                                  QStringLiteral("The card approval was voided. No sale is stored for it.")),
                        MsgDlg::Information, MsgDlg::ButtonOk);
}

// "Order no. … / approval no. … / amount": how a void in doubt is named to the owner.
QString VoidLine(const TPendingVoidSummary& pendingVoid) {
  // The first arg call fills %1 to %3 with three strings: the order label built from the display
  // number and id, the approval number, and the formatted amount.
  return LocalText(QStringLiteral("%1 / 승인번호 %2 / %3"), QStringLiteral("%1 / approval no. %2 / %3"))
      .arg(PaymentRecoveryTexts::OrderLabel(pendingVoid.DisplayOrderNo, pendingVoid.OrderId), pendingVoid.ApprovalNo,
           Money(pendingVoid.Amount));
}

// "Order no. … / amount / 1 of 2 card approvals voided": how a refund stopped
// half-way is named to the owner.
QString RefundLine(const TRefundToFinish& refund) {
  // The two-string arg fills %1 and %2. The next two integer args fill %3 with CardApprovals and
  // then %4 with VoidedApprovals. The English text puts %4 first, so CardApprovals 2 and
  // VoidedApprovals 1 read "1 of 2 card approvals voided".
  return LocalText(QStringLiteral("%1 / %2 / 카드 승인 %3건 중 %4건 취소됨"),
                   QStringLiteral("%1 / %2 / %4 of %3 card approvals voided"))
      .arg(PaymentRecoveryTexts::OrderLabel(refund.DisplayOrderNo, refund.OrderId), Money(refund.Amount))
      .arg(refund.CardApprovals)
      .arg(refund.VoidedApprovals);
}

// The start-up notice's way of listing: a header, then one numbered paragraph each.
QString NumberedReport(const QString& header, const QStringList& lines) {
  QString report = header;
  int i = 0;
  // Numbering starts at 1, and a blank line comes before every item. Header H with lines A and B
  // gives "H\r\n\r\n1. A\r\n\r\n2. B".
  for (const QString& line : lines) report += QStringLiteral("\r\n\r\n%1. ").arg(++i) + line;
  return report;
}

}  // namespace

QString PendingVoidsReport(const std::vector<TPendingVoidSummary>& pendingVoids) {
  // An empty string for no items lets the start-up notice leave this paragraph out.
  if (pendingVoids.empty()) return QString();
  // The count is cast to qsizetype to pick an integer overload of QString::arg.
  const QString header =
      LocalText(QStringLiteral("결과가 기록되지 않은 카드 취소 %1건이 있습니다. 카드 단말기의 취소 내역을 확인한 뒤 화면 "
                               "위 \"복구 필요\"에서 그 결과를 기록해 주세요."),
                QStringLiteral("There are %1 card voids whose result was not recorded. Check the card terminal's list "
                               "of voids, then record what it shows under \"복구 필요\" at the top of the screen."))
          .arg(static_cast<qsizetype>(pendingVoids.size()));
  QStringList lines;
  for (const TPendingVoidSummary& pendingVoid : pendingVoids) lines << VoidLine(pendingVoid);
  return NumberedReport(header, lines);
}

bool SettleVoid(QWidget* owner, const TPendingVoidSummary& pendingVoid) {
  const QString text =
      VoidLine(pendingVoid) +
      QStringLiteral("\r\n\r\n") +
      LocalText(QStringLiteral("카드 취소를 보냈지만 그 결과가 기록되지 않았습니다.\r\n카드 단말기의 취소 내역에서 이 "
                               "승인이 취소되었는지 확인해 주세요."),
                QStringLiteral("A card void was sent but its result was not recorded.\r\nCheck the card terminal's "
                               "list of voids for this approval."));
  const int answer = AppUIUtils::ShowChoiceBox(
      owner, text, LocalText(QStringLiteral("카드 취소 확인"), QStringLiteral("Card Void Check")), MsgFlags::IconQuestion,
      {LocalText(QStringLiteral("취소됨"), QStringLiteral("Voided")),
       LocalText(QStringLiteral("취소 안 됨"), QStringLiteral("Not Voided")), Later()});
  // Answer 0 is "voided" and 1 is "not voided". Later or a closed box returns false and records
  // nothing.
  if (answer != 0 && answer != 1) return false;
  try {
    // Passes true only when the owner read the void on the terminal's list.
    TPaymentRecoveryService::SettlePendingVoid(pendingVoid.RefundTransactionId, pendingVoid.OrderId, answer == 0);
  } catch (const std::exception& e) {
    ReportFailure(QStringLiteral("void ") + pendingVoid.RefundTransactionId, e);
    return false;
  }
  // The log wording for answer 1 is "sent again".
  AppLog::WriteLog(QStringLiteral("Main.Recovery: void=%1 order=%2 settled (%3)")
                       .arg(pendingVoid.RefundTransactionId, pendingVoid.OrderId,
                            answer == 0 ? QStringLiteral("voided at the terminal") : QStringLiteral("sent again")));
  // The closing message depends only on ForRefund, not on which of the two answers was given.
  if (pendingVoid.ForRefund)
    VclCompat::MessageDlg(LocalText(QStringLiteral("환불이 완료되었습니다."), QStringLiteral("Refund completed.")),
                          MsgDlg::Information, MsgDlg::ButtonOk);
  else
    ReportVoided();
  return true;
}

QString RefundsToFinishReport(const std::vector<TRefundToFinish>& refunds) {
  // Empty in, empty out, the same as PendingVoidsReport.
  if (refunds.empty()) return QString();
  const QString header =
      LocalText(QStringLiteral("끝나지 않은 환불 %1건이 있습니다. 카드 승인 일부가 이미 취소되었습니다. 화면 위 \"복구 "
                               "필요\"에서 환불을 마쳐 주세요."),
                QStringLiteral("There are %1 refunds that were not finished: some of their card approvals are voided "
                               "already. Finish them under \"복구 필요\" at the top of the screen."))
          .arg(static_cast<qsizetype>(refunds.size()));
  QStringList lines;
  for (const TRefundToFinish& refund : refunds) lines << RefundLine(refund);
  return NumberedReport(header, lines);
}

bool FinishRefund(QWidget* owner, const TRefundToFinish& refund) {
  // The wording follows AllVoided. When every approval is already voided, the refund is only
  // stored. Otherwise the remaining approvals are voided as well.
  const QString what =
      refund.AllVoided()
          ? LocalText(QStringLiteral("이 주문의 카드 승인은 모두 취소되었지만 환불이 저장되지 않았습니다.\r\n환불을 "
                                     "저장하시겠습니까? 카드 단말기에는 아무것도 보내지 않습니다."),
                      QStringLiteral("Every card approval of this order is voided, but the refund was not stored."
                                     "\r\nStore the refund? Nothing is sent to the card terminal."))
          : LocalText(QStringLiteral("이 주문의 환불이 끝나기 전에 중단되었습니다. 이미 취소된 카드 승인은 다시 취소하지 "
                                     "않습니다.\r\n남은 카드 승인을 취소하고 환불을 마치시겠습니까?"),
                      QStringLiteral("The refund of this order stopped before it was finished. The card approvals "
                                     "voided already are not voided again.\r\nVoid the card approvals left and finish "
                                     "the refund?"));
  const int answer = AppUIUtils::ShowChoiceBox(
      owner, RefundLine(refund) + QStringLiteral("\r\n\r\n") + what,
      LocalText(QStringLiteral("환불 마치기"), QStringLiteral("Finish Refund")), MsgFlags::IconQuestion,
      {LocalText(QStringLiteral("환불 마치기"), QStringLiteral("Finish Refund")), Later()});
  // Only choice 0 proceeds. "Later" (index 1) or closing the box leaves the refund untouched.
  if (answer != 0) return false;
  try {
    // The service is given only the order id and works out the remaining approvals itself.
    TPaymentRecoveryService::FinishRefund(refund.OrderId);
  } catch (const std::exception& e) {
    ReportFailure(QStringLiteral("refund of order ") + refund.OrderId, e);
    return false;
  }
  AppLog::WriteLog(QStringLiteral("Main.Recovery: order=%1 refund finished").arg(refund.OrderId));
  VclCompat::MessageDlg(LocalText(QStringLiteral("환불이 완료되었습니다."), QStringLiteral("Refund completed.")),
                        MsgDlg::Information, MsgDlg::ButtonOk);
  return true;
}

namespace {

// The report's line of one attempt: order, method, amount and states.
QString AttemptLine(const TRecoveryAttemptSummary& attempt) {
  // Builds the service's full recovery report for a one-item list, trims it and keeps the text
  // after the last blank-line separator, which is that item's own paragraph without the report's
  // header. If the report has no separator, the whole trimmed text is kept.
  return AppText::Trim(TPaymentRecoveryService::BuildRecoveryReport({attempt})).section(QStringLiteral("\r\n\r\n"), -1);
}

// The attempt as listed now; false when it has left the list.
bool Listed(const QString& attemptId, TRecoveryAttemptSummary& attempt) {
  // Reads the whole list from the service again on every call and matches by PaymentAttemptId. The
  // match is copied into attempt, so the caller sees the state left by the step before.
  for (const TRecoveryAttemptSummary& a : TPaymentRecoveryService::ListRecoveryAttempts())
    if (a.PaymentAttemptId == attemptId) {
      attempt = a;
      return true;
    }
  return false;
}

// The request in doubt: what the terminal's list shows. Later when the owner
// does not answer (or types no number).
TAttemptAnswer SettleRequest(QWidget* owner, const TRecoveryAttemptSummary& attempt) {
  const QString text =
      AttemptLine(attempt) + QStringLiteral("\r\n\r\n") +
      LocalText(QStringLiteral("카드 승인 요청 %1의 결과가 기록되지 않았습니다. 단말기가 승인하는 동안 프로그램이 "
                               "종료되었습니다.\r\n카드 단말기의 승인 내역에서 이 금액이 승인되었는지 확인해 주세요."),
                QStringLiteral("The result of a card request of %1 was not recorded: the program stopped while the "
                               "terminal worked.\r\nCheck the card terminal's list of approvals for this amount."))
          .arg(Money(attempt.RequestAmount));
  const int answer = AppUIUtils::ShowChoiceBox(
      owner, text, LocalText(QStringLiteral("카드 승인 확인"), QStringLiteral("Card Approval Check")),
      MsgFlags::IconQuestion,
      {LocalText(QStringLiteral("승인됨"), QStringLiteral("Approved")),
       LocalText(QStringLiteral("승인 안 됨"), QStringLiteral("Not Approved")), Later()});
  // 0 is approved, 1 not approved, and anything else is Later with nothing recorded.
  if (answer != 0 && answer != 1) return TAttemptAnswer::Later;
  QString approvalNo;
  // An approval is recorded only together with a number. Cancelling the number dialog also ends as
  // Later, and approvalNo stays empty for "not approved".
  if (answer == 0 &&
      !TfrmApprovalNumberDialog::Execute(
          owner,
          LocalText(QStringLiteral("카드 단말기의 승인 내역에 있는 %1 승인의 승인번호를 입력해 주세요."),
                    QStringLiteral("Type the approval number of the %1 approval on the card terminal's list."))
              .arg(Money(attempt.RequestAmount)),
          approvalNo))
    return TAttemptAnswer::Later;
  try {
    TPaymentRecoveryService::SettleCardRequest(attempt.PaymentAttemptId, answer == 0, approvalNo);
  } catch (const std::exception& e) {
    ReportFailure(QStringLiteral("request of attempt ") + attempt.PaymentAttemptId, e);
    // Failed, unlike Later, tells SettleAttempt that the service call itself failed.
    return TAttemptAnswer::Failed;
  }
  AppLog::WriteLog(QStringLiteral("Main.Recovery: attempt=%1 order=%2 request %3")
                       .arg(attempt.PaymentAttemptId, attempt.OrderId,
                            answer == 0 ? QStringLiteral("approved as ") + approvalNo : QStringLiteral("not approved")));
  // Completed here only means the request was recorded as approved. SettleAttempt does not return
  // it, because it goes on to the sale question.
  return answer == 0 ? TAttemptAnswer::Completed : TAttemptAnswer::NotCharged;
}

}  // namespace

TAttemptAnswer SettleAttempt(QWidget* owner, const TRecoveryAttemptSummary& listed) {
  // A working copy, so that Listed can replace it with the state after SettleRequest while the
  // listed id stays available.
  TRecoveryAttemptSummary attempt = listed;
  // A request still marked Requested is treated like one flagged in doubt: its outcome has to be
  // settled before the sale can be.
  if (attempt.RequestInDoubt || attempt.ApprovalStatus == AttemptState::Requested) {
    const TAttemptAnswer answer = SettleRequest(owner, attempt);
    // Completed and NotCharged both fall through. A not-approved request whose attempt is still
    // listed goes on to the sale question.
    if (answer == TAttemptAnswer::Later || answer == TAttemptAnswer::Failed) return answer;
    // Not approved and nothing approved before it: the attempt is closed.
    if (!Listed(listed.PaymentAttemptId, attempt)) {
      // Shown when the attempt has dropped out of the list after its request was settled.
      VclCompat::MessageDlg(LocalText(QStringLiteral("카드 승인 요청을 승인 안 됨으로 기록했습니다. 청구된 금액은 없습니다."),
                                      QStringLiteral("The card request was recorded as not approved. Nothing was "
                                                     "charged.")),
                            MsgDlg::Information, MsgDlg::ButtonOk);
      return TAttemptAnswer::NotCharged;
    }
  }
  // Built from the re-read attempt, so approved amount and approval number include what was just
  // recorded.
  const QString line = AttemptLine(attempt);
  const QString text =
      line + QStringLiteral("\r\n\r\n") +
      LocalText(QStringLiteral("카드 승인 %1 (승인번호 %2) / 결제 금액 %3"),
                QStringLiteral("Card approved: %1 (approval no. %2) / payment amount %3"))
          .arg(Money(attempt.ApprovedAmount), AppText::IsBlank(attempt.ApprovalNo) ? QStringLiteral("-") : attempt.ApprovalNo,
               Money(attempt.Amount)) +
      QStringLiteral("\r\n") +
      LocalText(QStringLiteral("카드 승인은 기록되었지만 판매 저장이 끝나지 않았습니다.\r\n나머지 금액을 받았으면 판매를 "
                               "완료하고, 받지 않았으면 승인을 취소해 주세요."),
                QStringLiteral("The card approval was recorded but its sale was not stored.\r\nIf the rest was "
                               "paid, complete the sale; if not, void the approval."));
  const int answer = AppUIUtils::ShowChoiceBox(
      owner, text, LocalText(QStringLiteral("결제 복구"), QStringLiteral("Payment Recovery")), MsgFlags::IconQuestion,
      {LocalText(QStringLiteral("판매 완료"), QStringLiteral("Complete Sale")),
       LocalText(QStringLiteral("승인 취소"), QStringLiteral("Void Approval")),
       LocalText(QStringLiteral("주문 보기"), QStringLiteral("View Order")), Later()});
  // Choice 2 returns before any service call. Nothing is settled, and the caller decides how to
  // show the order.
  if (answer == 2) return TAttemptAnswer::ShowOrder;
  // Choice 3 "Later" or a closed box.
  if (answer != 0 && answer != 1) return TAttemptAnswer::Later;
  try {
    if (answer == 0)
      TPaymentRecoveryService::CompleteAttempt(attempt.PaymentAttemptId);
    else
      TPaymentRecoveryService::VoidAttempt(attempt.PaymentAttemptId);
  } catch (const std::exception& e) {
    ReportFailure(QStringLiteral("attempt ") + attempt.PaymentAttemptId, e);
    return TAttemptAnswer::Failed;
  }
  AppLog::WriteLog(QStringLiteral("Main.Recovery: attempt=%1 order=%2 %3")
                       .arg(attempt.PaymentAttemptId, attempt.OrderId,
                            answer == 0 ? QStringLiteral("completed") : QStringLiteral("voided")));
  // Answer 0 completes the sale. Answer 1 shares the voided message with SettleVoid.
  if (answer == 0)
    VclCompat::MessageDlg(LocalText(QStringLiteral("결제를 복구했습니다. 주문이 결제 완료로 저장되었습니다."),
                                    QStringLiteral("The payment was recovered. The order is stored as paid.")),
                          MsgDlg::Information, MsgDlg::ButtonOk);
  else
    ReportVoided();
  return answer == 0 ? TAttemptAnswer::Completed : TAttemptAnswer::Voided;
}

}  // namespace PaymentRecoveryPrompt
