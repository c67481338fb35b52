#include "domain/table_refund_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"
#include "domain/dutch_pay_service.h"
#include "domain/order_repository.h"
#include "domain/refund_payment_service.h"
#include "domain/refund_transaction_repository.h"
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

struct TSettlementRefund {
  QString OrderId;
  QString SettlementId;
  QString Kind;
  QString TableOrderId;
  QString MetaJson;
  QString Reason;
  QString RefundMethod;
};

// A payment that settled everything the table owed closed it: taking the
// payment back leaves money owed, so the table is open again.
bool ClosedTheTable(const TSettlementRefund& refund) {
  return AppText::SameText(refund.Kind, TableSettlementKinds::kBalancePay) ||
         AppText::SameText(refund.Kind, TableSettlementKinds::kFull);
}

// The item units the payment paid for. An item split must name them; a payment
// of the rest ("full") names them when it was made by choosing items.
std::vector<TDutchPayLineSelection> PaidItems(const TSettlementRefund& refund) {
  std::vector<TDutchPayLineSelection> lines;
  const bool read = TDutchPayService::ParseItemSplitMeta(refund.MetaJson, lines);
  if (!read && AppText::SameText(refund.Kind, TableSettlementKinds::kItemSplit))
    throw AppError(TableRefundTexts::kItemMetaUnreadable);
  return lines;
}

// The order, the settlement and the session written back; the caller holds
// the transaction.
void WriteRefund(const TSettlementRefund& refund) {
  TOrderRepository orders;
  TTableOrderRepository tables;
  orders.UpdateOrderStatus(refund.OrderId, OrderStatus::Refunded, refund.Reason);
  orders.UpdatePaymentStatus(refund.OrderId, OrderStatus::Refunded, refund.RefundMethod, PaymentStatus::Refunded);
  tables.MarkSettlementRefunded(refund.SettlementId, TAppClock::NowIsoText());
  if (ClosedTheTable(refund)) {
    if (!tables.TableBlockingReopen(refund.TableOrderId).isEmpty()) throw AppError(TableRefundTexts::TableTaken());
    tables.ReopenSession(refund.TableOrderId);
  }
  for (const TDutchPayLineSelection& line : PaidItems(refund))
    tables.SubtractPaidQuantity(line.TableOrderItemId, line.Quantity);
}

}  // namespace

namespace TableRefundTexts {

QString TableTaken() {
  return AppLocale::LocalText(
      QStringLiteral("이 테이블에 새 주문이 있어 테이블을 다시 열 수 없으므로 이 결제를 취소할 수 없습니다. 새 주문을 "
                     "먼저 결제하거나 다른 테이블로 옮겨 주세요."),
      QStringLiteral("This payment cannot be refunded: the table has a new order, so it cannot be opened again. "
                     "Pay the new order or move it to another table first."));
}

}  // namespace TableRefundTexts

TTableRefundService::TTableRefundService(TCardVoidFunction voidCard)
    : void_card_(voidCard ? std::move(voidCard) : TCardVoidFunction(&TRefundPaymentService::VoidTender)) {}

bool TTableRefundService::RefundSettlement(const QString& orderId, const QString& reason) {
  TTableOrderRepository tables;

  TSettlementRefund refund;
  refund.OrderId = orderId;
  refund.Reason = reason;
  QString refundStatus;
  if (!tables.FindRefundableSettlement(orderId, refund.SettlementId, refund.Kind, refund.TableOrderId, refundStatus,
                                       refund.MetaJson)) {
    Log(QStringLiteral("order ") + orderId + QStringLiteral(" is not a valid settlement or already refunded."));
    return false;
  }

  QString newest;
  tables.GetLatestOpenSettlementOrderId(refund.TableOrderId, newest);
  if (!AppText::SameText(newest, orderId)) throw AppError(TableRefundTexts::kNotNewest);

  const bool anyCard = !TRefundTransactionRepository().ListCardTenders(orderId).empty();
  refund.RefundMethod = anyCard ? QStringLiteral("CARD") : QStringLiteral("CASH");

  // Every check of the final step, before a card is voided: the step is tried
  // and rolled back. The voids commit as they go, so no transaction may be open.
  if (Db().GetInTransaction()) throw AppError(RefundTexts::InsideTransaction());
  {
    DbTransaction trial(Db());
    WriteRefund(refund);
  }

  if (!AppText::SameText(refundStatus, TableRefundStatus::kPending))
    StoreRefundStatus(tables, refund.SettlementId, TableRefundStatus::kPending);

  const TCardVoidRun voids = TRefundPaymentService::VoidOrderCards(orderId, reason, void_card_);
  if (!voids.Succeeded) {
    Log(QStringLiteral("Card void failed for ") + orderId + QStringLiteral(": ") + voids.FailureMessage);
    try {
      StoreRefundStatus(tables, refund.SettlementId, TableRefundStatus::kFailed);
    } catch (const std::exception& e) {
      Log(QStringLiteral("could not mark the refund of ") + orderId + QStringLiteral(" failed: ") +
          ExceptionMessage(e));
    }
    throw AppError(TableRefundTexts::kVoidFailed);
  }

  DbTransaction tx(Db());
  WriteRefund(refund);
  tx.Commit();
  return true;
}
