#include "domain/refund_payment_service.h"

#include "payment/van_payment_service.h"

TVanApprovalResponse TRefundPaymentService::VoidCard(const QString& orderId, std::int64_t amount,
                                                     const QString& paymentAttemptId) {
  TVanApprovalRequest request;
  request.Operation = TVanTransactionKind::CreditVoid;
  request.Amount = amount;
  request.PaymentAttemptId = paymentAttemptId;
  request.OrderId = orderId;
  TVanPaymentService service;
  return AdaptVoidResponse(service.Execute(request));
}

TVanApprovalResponse TRefundPaymentService::AdaptVoidResponse(const TVanApprovalResponse& response) {
  if (response.Result.Code != VanResultCode::NotImplemented) return response;
  TVanApprovalResponse replaced;
  replaced.Result.Code = VanResultCode::NotImplemented;
  replaced.Result.Message = QStringLiteral("Refund orchestration is not wired to persistence yet.");
  replaced.DisplayMessage = replaced.Result.Message;
  replaced.Operation = TVanTransactionKind::CreditVoid;
  return replaced;
}
