/*
 * Answers the sales history screen's list queries by passing them to the order repository, and
 * refunds an order after two guards. A refund first rejects an order already marked refunded, then
 * one whose card approval was never finalized. A found order with a parent table order goes to the
 * table refund service; any other order, including one the repository did not find, takes the
 * counter path. The counter path voids the cards through the injected void function, and only then
 * writes the refunded order and payment status together in one transaction.
 */
#include "domain/sales_history_service.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/payment_attempt_repository.h"
#include "domain/refund_payment_service.h"
#include "domain/table_refund_service.h"

namespace {

// Written as the payment's refund method: CARD when any card tender was voided, otherwise CASH.
const QString kRefundCard = QStringLiteral("CARD");
const QString kRefundCash = QStringLiteral("CASH");

void Log(const QString& text) { AppLog::WriteLog(QStringLiteral("SalesHistoryService.") + text); }

// Either status alone is enough, so an order with only one of the two set to refunded still counts
// as refunded.
bool IsRefunded(const TOrderDraft& draft) {
  return AppText::SameText(draft.OrderStatus, OrderStatus::Refunded) ||
         AppText::SameText(draft.PaymentStatus, PaymentStatus::Refunded);
}

}  // namespace

namespace SalesHistoryTexts {

QString AlreadyRefunded() {
  return AppLocale::LocalText(QStringLiteral("이미 환불된 주문입니다."),
                              QStringLiteral("This order has already been refunded."));
}

QString ApprovalNotRecorded() {
  return AppLocale::LocalText(
      QStringLiteral("이 주문의 카드 승인이 저장되지 않았습니다. 결제 복구를 먼저 진행해 주세요."),
      QStringLiteral("A card approval of this order was not recorded. Recover the payment before refunding."));
}

}  // namespace SalesHistoryTexts

// A null void function falls back to TRefundPaymentService::VoidTender. The same function is
// handed to the table refund service, so both refund paths void cards through it.
TSalesHistoryService::TSalesHistoryService(TCardVoidFunction voidCard)
    : orders_(std::make_unique<TOrderRepository>()),
      void_card_(voidCard ? std::move(voidCard) : TCardVoidFunction(&TRefundPaymentService::VoidTender)) {}

TSalesHistoryService::~TSalesHistoryService() = default;

std::vector<TSaleHistorySummary> TSalesHistoryService::LoadSalesHistory(const QString& storeProfileId,
                                                                        const QString& start, const QString& end,
                                                                        const QString& keyword,
                                                                        const QString& statusFilter,
                                                                        bool byBusinessDate, int limit) {
  return orders_->LoadSalesHistory(storeProfileId, start, end, keyword, statusFilter, byBusinessDate, limit);
}

std::vector<TSaleHistorySummary> TSalesHistoryService::LoadSalesHistoryPage(const TSalesHistoryQuery& query,
                                                                            const TSaleHistorySummary* after,
                                                                            int limit) {
  return orders_->LoadSalesHistoryPage(query, after, limit);
}

std::int64_t TSalesHistoryService::CountSalesHistory(const TSalesHistoryQuery& query) {
  return orders_->CountSalesHistory(query);
}

bool TSalesHistoryService::RefundOrder(const QString& orderId, const QString& reason) {
  TOrderDraft draft;
  // When the order is not found, both guards and the table route are skipped and the counter path
  // is taken.
  const bool found = orders_->LoadOrderDraft(orderId, false, draft);
  if (found && IsRefunded(draft)) {
    Log(QStringLiteral("RefundOrder: order ") + orderId + QStringLiteral(" is already refunded"));
    throw AppError(SalesHistoryTexts::AlreadyRefunded());
  }
  // The customer was charged but the sale never recorded the payment: marking it
  // refunded here would leave the charge standing behind a refunded order.
  if (found && HasUnrecordedApproval(orderId)) {
    Log(QStringLiteral("RefundOrder: order ") + orderId + QStringLiteral(" has an approval waiting for recovery"));
    throw AppError(SalesHistoryTexts::ApprovalNotRecorded());
  }
  // A non-blank ParentTableOrderId marks a payment of a table session. Its whole refund, card
  // voids included, is done by TTableRefundService.
  if (found && !AppText::IsBlank(draft.ParentTableOrderId)) {
    TTableRefundService tableRefund(void_card_);
    return tableRefund.RefundSettlement(orderId, reason);
  }
  return RefundCounterOrder(orderId, reason);
}

bool TSalesHistoryService::RefundCounterOrder(const QString& orderId, const QString& reason) {
  // The voids run before any status is written, so a declined void returns false with the order
  // and payment statuses unchanged.
  const TCardVoidRun voids = TRefundPaymentService::VoidOrderCards(orderId, reason, void_card_);
  if (!voids.Succeeded) {
    Log(QStringLiteral("RefundOrder: Card void failed for order ") + orderId + QStringLiteral(": ") +
        voids.FailureMessage);
    return false;
  }

  // Both status updates sit in one transaction and are committed together, only after every void
  // has succeeded.
  DbTransaction tx(Db());
  orders_->UpdateOrderStatus(orderId, OrderStatus::Refunded, reason);
  orders_->UpdatePaymentStatus(orderId, OrderStatus::Refunded, voids.HadCard ? kRefundCard : kRefundCash,
                               PaymentStatus::Refunded);
  tx.Commit();
  return true;
}

bool TSalesHistoryService::HasUnrecordedApproval(const QString& orderId) {
  // An attempt counts when it is approved and its finalization status is anything other than
  // finalized; COALESCE makes a NULL status count as not finalized. LIMIT 1 suffices because only
  // existence matters, and Step returns true when a row came back.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT 1 FROM payment_attempts WHERE order_id = :order_id AND approval_status = :approved "
      "AND COALESCE(finalization_status, '') <> :finalized LIMIT 1"));
  q.Bind("order_id", orderId).Bind("approved", AttemptState::Approved).Bind("finalized", AttemptState::Finalized);
  return q.Step();
}

TStoreCurrencyProfile TSalesHistoryService::OrderCurrency(const QString& orderId) {
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT currency_code_snapshot, currency_minor_unit_snapshot, currency_display_decimals_snapshot "
      "FROM orders WHERE order_id = :order_id"));
  q.Bind("order_id", orderId);
  // An unknown order id falls back to the store's current currency profile.
  if (!q.Step()) return TStoreContextService::GetCurrencyProfile();
  TStoreCurrencyProfile currency;
  // The snapshot columns hold the currency the order was stored with, so a later change of the
  // store currency does not alter how an old order's amounts are shown.
  currency.CurrencyCode = q.Text(0);
  currency.MinorUnit = q.Int(1);
  currency.DisplayDecimals = q.Int(2);
  return currency;
}

QString TSalesHistoryService::FormatTotal(const TSaleHistorySummary& row) {
  return AppMoney::FormatMoneyIn(row.Currency, row.TotalAmount);
}
