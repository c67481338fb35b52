#include "domain/payment_recovery_service.h"

#include "core/app_money.h"
#include "core/app_text.h"
#include "domain/sales_flow_service.h"

namespace {

QString MethodLabel(const QString& method) {
  if (AppText::SameText(method, QStringLiteral("card"))) return QStringLiteral("카드");
  if (AppText::SameText(method, QStringLiteral("cash"))) return QStringLiteral("현금");
  if (AppText::SameText(method, QStringLiteral("mixed"))) return QStringLiteral("복합");
  return method;
}

}  // namespace

QStringList TPaymentRecoveryService::ListUnfinalizedApprovedIds() {
  return TPaymentAttemptRepository().ListUnfinalizedApprovedIds();
}

std::vector<TRecoveryAttemptSummary> TPaymentRecoveryService::ListRecoveryAttempts() {
  return TPaymentAttemptRepository().ListRecoveryAttempts();
}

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

void TPaymentRecoveryService::CompleteAttempt(const QString& paymentAttemptId) {
  TSalesFlowService flow;
  flow.RecoverApprovedAttempt(paymentAttemptId);
}
