#include "domain/table_refund_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"
#include "domain/dutch_pay_service.h"
#include "domain/order_payment_repository.h"
#include "domain/order_repository.h"
#include "domain/payment_attempt_repository.h"
#include "domain/refund_payment_service.h"
#include "domain/table_order_repository.h"

#include <vector>

namespace {

void Log(const QString& text) { AppLog::WriteLog(QStringLiteral("TableRefundService: ") + text); }

// Sets the settlement's refund status in a transaction of its own, committed at
// once, so the stage a refund reached survives whatever happens next.
void StoreRefundStatus(TTableOrderRepository& tables, const QString& settlementId, const QString& status) {
  DbTransaction tx(Db());
  tables.SetSettlementRefundStatus(settlementId, status);
  tx.Commit();
}

}  // namespace

TTableRefundService::TTableRefundService(TCardVoidFunction voidCard)
    : void_card_(voidCard ? std::move(voidCard) : TCardVoidFunction(&TRefundPaymentService::VoidCard)) {}

bool TTableRefundService::RefundSettlement(const QString& orderId, const QString& reason) {
  TOrderRepository orders;
  TOrderPaymentRepository payments;
  TPaymentAttemptRepository attempts;
  TTableOrderRepository tables;

  QString settlementId;
  QString settlementKind;
  QString tableOrderId;
  QString refundStatus;
  QString metaJson;
  if (!tables.FindRefundableSettlement(orderId, settlementId, settlementKind, tableOrderId, refundStatus, metaJson)) {
    Log(QStringLiteral("order ") + orderId + QStringLiteral(" is not a valid settlement or already refunded."));
    return false;
  }

  QString newest;
  tables.GetLatestOpenSettlementOrderId(tableOrderId, newest);
  if (!AppText::SameText(newest, orderId)) throw AppError(TableRefundTexts::kNotNewest);

  const std::vector<TOrderPaymentEntry> tenders = payments.ListByOrder(orderId);
  bool anyCard = false;
  for (const TOrderPaymentEntry& tender : tenders)
    if (AppText::SameText(tender.PaymentMethod, QStringLiteral("CARD"))) anyCard = true;
  const QString refundMethod = anyCard ? QStringLiteral("CARD") : QStringLiteral("CASH");

  const bool wasPending = AppText::SameText(refundStatus, TableRefundStatus::kPending);
  if (!wasPending) StoreRefundStatus(tables, settlementId, TableRefundStatus::kPending);

  // A refund that stopped after 'pending' runs its voids again only while the
  // order still shows an approved card attempt.
  const bool runVoids = !wasPending || attempts.HasApprovedCardAttempt(orderId);
  if (runVoids) {
    for (const TOrderPaymentEntry& tender : tenders) {
      if (!AppText::SameText(tender.PaymentMethod, QStringLiteral("CARD")) || AppText::IsBlank(tender.ApprovalNo))
        continue;
      const QString attemptId = attempts.FindApprovedAttemptId(orderId);
      if (attemptId.isEmpty()) continue;
      const TVanApprovalResponse response = void_card_(orderId, tender.Amount, attemptId);
      if (SalesFlowTypes::VanResponseSucceeded(response)) continue;
      Log(QStringLiteral("Card void failed for ") + orderId + QStringLiteral(": ") + response.Result.Message);
      try {
        StoreRefundStatus(tables, settlementId, TableRefundStatus::kFailed);
      } catch (const std::exception& e) {
        Log(QStringLiteral("could not mark the refund of ") + orderId + QStringLiteral(" failed: ") +
            ExceptionMessage(e));
      }
      throw AppError(TableRefundTexts::kVoidFailed);
    }
  }

  DbTransaction tx(Db());
  const QString now = TAppClock::NowIsoText();
  orders.UpdateOrderStatus(orderId, OrderStatus::Refunded, reason);
  orders.UpdatePaymentStatus(orderId, OrderStatus::Refunded, refundMethod, PaymentStatus::Refunded);
  tables.MarkSettlementRefunded(settlementId, now);
  if (AppText::SameText(settlementKind, TableSettlementKinds::kBalancePay)) {
    tables.ReopenSession(tableOrderId);
  } else if (AppText::SameText(settlementKind, TableSettlementKinds::kItemSplit)) {
    std::vector<TDutchPayLineSelection> lines;
    if (!TDutchPayService::ParseItemSplitMeta(metaJson, lines)) throw AppError(TableRefundTexts::kItemMetaUnreadable);
    for (const TDutchPayLineSelection& line : lines) tables.SubtractPaidQuantity(line.TableOrderItemId, line.Quantity);
  }
  tx.Commit();
  return true;
}
