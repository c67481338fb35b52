// The card road's record of an approval and the road back from it: what the
// first transaction stores beside the attempt (brought up to date with each
// further request and approval of the same payment), the end of a request the
// terminal declined, the completion of a sale from that record, and the
// completion after the program stopped before it.
#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"
#include "domain/approval_record.h"
#include "domain/order_repository.h"
#include "domain/payment_attempt_repository.h"
#include "domain/payment_recovery_service.h"
#include "domain/sales_flow_service.h"
#include "domain/table_order_repository.h"

namespace {

const QString kCash = QStringLiteral("cash");
const QString kCard = QStringLiteral("card");

// The attempt of a payment whose sale is still to be completed; raises for any
// other. A first card request still unanswered counts only where it is answered.
TStoredPaymentAttempt LoadOpenAttempt(TPaymentAttemptRepository& attempts, const QString& attemptId,
                                      bool requestAnswered) {
  TStoredPaymentAttempt attempt;
  if (!attempts.Load(attemptId, attempt)) throw AppError(PaymentRecoveryTexts::AttemptNotFound(attemptId));
  if (attempt.ApprovalStatus == AttemptState::Voided) throw AppError(PaymentRecoveryTexts::AttemptVoided());
  if (attempt.ApprovalStatus == AttemptState::Requested && !requestAnswered)
    throw AppError(PaymentRecoveryTexts::RequestInDoubt());
  if (attempt.ApprovalStatus != AttemptState::Approved && attempt.ApprovalStatus != AttemptState::Requested)
    throw AppError(PaymentRecoveryTexts::NeverApproved());
  if (attempt.FinalizationStatus == AttemptState::Finalized) throw AppError(PaymentRecoveryTexts::SaleCompleted());
  return attempt;
}

// The road that completes the attempt's sale. An attempt without a record
// (marked for recovery by an older version) is only completed when it is a
// counter sale: a table's part cannot be settled without knowing what it paid for.
QString RoadOf(const TStoredPaymentAttempt& attempt, const TApprovalRecord& record) {
  if (record.Road == ApprovalRoad::kCounter || record.Road == ApprovalRoad::kTable ||
      record.Road == ApprovalRoad::kPartial)
    return record.Road;
  if (!record.Road.isEmpty()) {
    AppLog::WriteLog(QStringLiteral("Payment.Complete: attempt=%1 has an unknown record (%2)")
                         .arg(attempt.PaymentAttemptId, record.Road));
    throw AppError(PaymentRecoveryTexts::UnknownRecord(record.Road));
  }
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT IFNULL(order_type, ''), IFNULL(parent_table_order_id, '') FROM orders WHERE order_id = :order_id"));
  q.Bind("order_id", attempt.OrderId);
  if (!q.Step() || q.Text(0) != QLatin1String("store") || !q.Text(1).isEmpty())
    throw AppError(PaymentRecoveryTexts::NoRecord());
  return ApprovalRoad::kCounter;
}

std::int64_t OrderTotal(const QString& orderId) {
  Statement q = Db().NewQuery(QStringLiteral("SELECT total_amount FROM orders WHERE order_id = :order_id"));
  q.Bind("order_id", orderId);
  return q.Step() ? q.Int64(0) : 0;
}

}  // namespace

QString TSalesFlowService::PaymentMethodOf(const std::vector<TOrderPaymentEntry>& tenders) {
  bool cash = false;
  bool card = false;
  for (const TOrderPaymentEntry& t : tenders) {
    cash = cash || AppText::SameText(t.PaymentMethod, kCash);
    card = card || AppText::SameText(t.PaymentMethod, kCard);
  }
  if (cash && card) return QStringLiteral("mixed");
  return card ? kCard : kCash;
}

void TSalesFlowService::RecordApproval(const TPaymentAttemptDraft& attempt, const QString& paymentMethod,
                                       const std::vector<TOrderPaymentEntry>& tenders, const QString& tableId,
                                       const TPartialSettlementCore* core,
                                       const std::optional<TOrderPaymentEntry>& request) {
  TApprovalRecord record;
  record.Road = core ? ApprovalRoad::kPartial : AppText::IsBlank(tableId) ? ApprovalRoad::kCounter : ApprovalRoad::kTable;
  record.PaymentMethod = paymentMethod;
  record.TableId = tableId;
  record.Tenders = tenders;
  record.HasRequest = request.has_value();
  if (request) record.Request = *request;
  record.HasSettlement = core != nullptr;
  if (core) record.Settlement = *core;
  const bool approved = !request || !record.CardTenders().empty();
  payment_attempt_repository_->RecordCard(attempt.PaymentAttemptId,
                                          approved ? AttemptState::Approved : AttemptState::Requested,
                                          FirstApprovalNo(tenders), paymentMethod, record.ToJson());
}

void TSalesFlowService::RecordCardRequest(const QString& paymentAttemptId, const QString& paymentMethod,
                                          const std::vector<TOrderPaymentEntry>& tenders,
                                          const TOrderPaymentEntry& request) {
  const TStoredPaymentAttempt attempt = LoadOpenAttempt(*payment_attempt_repository_, paymentAttemptId, false);
  TApprovalRecord record = TApprovalRecord::FromJson(attempt.PaymentMetaJson);
  if (record.HasRequest) throw AppError(PaymentRecoveryTexts::RequestInDoubt());
  record.PaymentMethod = paymentMethod;
  record.Tenders = tenders;
  record.HasRequest = true;
  record.Request = request;
  DbTransaction tx(Db());
  payment_attempt_repository_->RecordCard(paymentAttemptId, attempt.ApprovalStatus, FirstApprovalNo(tenders),
                                          paymentMethod, record.ToJson());
  tx.Commit();
}

void TSalesFlowService::UpdateApprovalRecord(const QString& paymentAttemptId, const QString& paymentMethod,
                                             const std::vector<TOrderPaymentEntry>& tenders) {
  const TStoredPaymentAttempt attempt = LoadOpenAttempt(*payment_attempt_repository_, paymentAttemptId, true);
  TApprovalRecord record = TApprovalRecord::FromJson(attempt.PaymentMetaJson);
  record.PaymentMethod = paymentMethod;
  record.Tenders = tenders;
  record.HasRequest = false;
  record.Request = {};
  DbTransaction tx(Db());
  payment_attempt_repository_->RecordCard(paymentAttemptId, AttemptState::Approved, FirstApprovalNo(tenders),
                                          paymentMethod, record.ToJson());
  tx.Commit();
}

bool TSalesFlowService::HoldsOnlyItsPayment(const QString& orderId) {
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT IFNULL(order_type, ''), IFNULL(parent_table_order_id, '') FROM orders WHERE order_id = :order_id"));
  q.Bind("order_id", orderId);
  if (!q.Step()) return false;
  const QString type = q.Text(0);
  const bool part = !AppText::IsBlank(q.Text(1));
  q.Reset();
  if (part) return true;
  return !AppText::SameText(type, QStringLiteral("table")) && !TTableOrderRepository().IsSessionOrder(orderId);
}

bool TSalesFlowService::CloseCardRequest(const QString& paymentAttemptId, const QString& reason) {
  TStoredPaymentAttempt attempt;
  if (!payment_attempt_repository_->Load(paymentAttemptId, attempt))
    throw AppError(PaymentRecoveryTexts::AttemptNotFound(paymentAttemptId));
  TApprovalRecord record = TApprovalRecord::FromJson(attempt.PaymentMetaJson);
  if (attempt.ApprovalStatus == AttemptState::Approved) {
    // The approvals taken before the request stand; only the request goes.
    if (!record.HasRequest) return false;
    record.HasRequest = false;
    record.Request = {};
    DbTransaction tx(Db());
    payment_attempt_repository_->RecordCard(paymentAttemptId, AttemptState::Approved, attempt.ApprovalNo,
                                            attempt.PaymentMethod, record.ToJson());
    tx.Commit();
    AppLog::WriteLog(QStringLiteral("Payment.Request: attempt=%1 request closed (%2); its approvals stand")
                         .arg(paymentAttemptId, reason));
    return false;
  }
  if (attempt.ApprovalStatus != AttemptState::Requested) return attempt.ApprovalStatus == AttemptState::Declined;
  const bool ownOrder = HoldsOnlyItsPayment(attempt.OrderId);
  {
    DbTransaction tx(Db());
    payment_attempt_repository_->MarkDeclined(paymentAttemptId, reason);
    if (ownOrder) order_repository_->UpdateOrderStatus(attempt.OrderId, OrderStatus::Cancelled, reason);
    tx.Commit();
  }
  AppLog::WriteLog(QStringLiteral("Payment.Request: attempt=%1 order=%2 closed, nothing charged (%3)%4")
                       .arg(paymentAttemptId, attempt.OrderId, reason,
                            ownOrder ? QStringLiteral(", order cancelled") : QString()));
  // The cancelled order stays as it is; the cart goes on as a new one.
  if (ownOrder && attempt.OrderId == OrderId) RenewOrderIdentity();
  return true;
}

TPartialSettlementResult TSalesFlowService::CompleteRecordedAttempt(const QString& paymentAttemptId,
                                                                    const QString& paymentMethod,
                                                                    const std::vector<TOrderPaymentEntry>& tenders) {
  const TStoredPaymentAttempt attempt = LoadOpenAttempt(*payment_attempt_repository_, paymentAttemptId, false);
  const TApprovalRecord record = TApprovalRecord::FromJson(attempt.PaymentMetaJson);
  if (record.HasRequest) throw AppError(PaymentRecoveryTexts::RequestInDoubt());
  const QString road = RoadOf(attempt, record);
  // The approvals paid for the order as it was when they were taken; a table
  // changed since would be closed with what was added unpaid.
  const std::int64_t orderTotal = OrderTotal(attempt.OrderId);
  if (orderTotal != attempt.Amount) {
    AppLog::WriteLog(QStringLiteral("Payment.Complete: attempt=%1 order=%2 total=%3 differs from the attempt's %4")
                         .arg(paymentAttemptId, attempt.OrderId)
                         .arg(orderTotal)
                         .arg(attempt.Amount));
    throw AppError(PaymentRecoveryTexts::OrderChanged(orderTotal, attempt.Amount));
  }
  // The finalisation works on the flow's current order: the attempt's own, or
  // for a part of a table the table's running order, which a part that settles
  // the table closes. The order being entered on this screen is kept.
  const QString currentOrderId = OrderId;
  OrderId = attempt.OrderId;
  if (road == ApprovalRoad::kPartial) {
    Statement q = Db().NewQuery(
        QStringLiteral("SELECT IFNULL(order_id, '') FROM table_orders WHERE table_order_id = :table_order_id"));
    q.Bind("table_order_id", record.Settlement.TableOrderId);
    OrderId = q.Step() ? q.Text(0) : QString();
  }
  TPartialSettlementResult result;
  try {
    if (road == ApprovalRoad::kCounter) {
      FinalizeExternal(paymentAttemptId, paymentMethod, tenders);
    } else if (road == ApprovalRoad::kTable) {
      FinalizeTableExternal(paymentAttemptId, record.TableId, paymentMethod, tenders);
      result.Closed = true;
    } else {
      result = FinalizePartialExternal(record.Settlement, attempt.OrderId, paymentAttemptId, paymentMethod, tenders,
                                       record.TableId);
    }
  } catch (...) {
    OrderId = currentOrderId;
    throw;
  }
  OrderId = currentOrderId;
  result.OrderId = attempt.OrderId;
  return result;
}

void TSalesFlowService::RecoverApprovedAttempt(const QString& paymentAttemptId) {
  TStoredPaymentAttempt attempt;
  if (payment_attempt_repository_->Load(paymentAttemptId, attempt) &&
      attempt.FinalizationStatus == AttemptState::Finalized) {
    AppLog::WriteLog(QStringLiteral("Payment.Recover: attempt=%1 is already finalized").arg(paymentAttemptId));
    return;
  }
  attempt = LoadOpenAttempt(*payment_attempt_repository_, paymentAttemptId, false);
  const TApprovalRecord record = TApprovalRecord::FromJson(attempt.PaymentMetaJson);
  const QString road = RoadOf(attempt, record);

  QString method = record.Road.isEmpty() ? attempt.PaymentMethod : record.PaymentMethod;
  std::vector<TOrderPaymentEntry> tenders = record.Road.isEmpty() ? std::vector<TOrderPaymentEntry>{} : record.Tenders;
  if (tenders.empty()) {
    tenders.push_back({attempt.PaymentMethod, attempt.Amount, attempt.ApprovalNo, TAppClock::Now()});
  } else {
    // The program stopped while the rest of the payment was being taken: the
    // owner completes the sale once the rest was paid, in cash. The rest is of
    // what the popup was collecting, the amount the attempt was taken for.
    const std::int64_t rest = attempt.Amount - SumPayments(tenders);
    if (rest > 0) {
      tenders.push_back({kCash, rest, QString(), TAppClock::Now()});
      method = PaymentMethodOf(tenders);
    }
  }
  AppLog::WriteLog(QStringLiteral("Payment.Recover: attempt=%1 order=%2 road=%3 completing the sale")
                       .arg(paymentAttemptId, attempt.OrderId, record.Road.isEmpty() ? QStringLiteral("legacy") : road));
  CompleteRecordedAttempt(paymentAttemptId, method, tenders);
  AppLog::WriteLog(QStringLiteral("Payment.Recover: attempt=%1 finalized").arg(paymentAttemptId));
}
