/*
 * Reads and writes the `refund_transactions` rows, one per card void sent, keyed by order and
 * trimmed approval number. A void begins as a 'pending' row from InsertPendingVoid, and FinishVoid
 * later writes the card service's answer onto it; both then mark the order for the sales upload.
 * VoidStatus folds every row of one order and approval into a single state. ListRefundsToFinish
 * combines that with ListCardTenders to count how many card approvals of a half-stored refund are
 * already voided. ListPendingVoids and LoadVoid share kVoidColumns and ReadVoid, so the column
 * positions in both must stay in step.
 */
#include "domain/refund_transaction_repository.h"

#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/order_upload_mark.h"
#include "domain/approval_record.h"

std::vector<TRefundCardTender> TRefundTransactionRepository::ListCardTenders(const QString& orderId) {
  std::vector<TRefundCardTender> cards;
  // Keeps the stored tenders whose method matches "CARD" under AppText::SameText, in the order
  // ListStoredByOrder returns them.
  for (TStoredOrderPayment& stored : TOrderPaymentRepository().ListStoredByOrder(orderId))
    if (AppText::SameText(stored.Payment.PaymentMethod, QStringLiteral("CARD"))) cards.push_back(std::move(stored));
  // An order without a card tender skips the attempts query entirely.
  if (cards.empty()) return cards;
  // The VAT each approval stated is kept in the record of the attempt that took
  // it; its void states the same.
  std::vector<TApprovalRecord> records;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT payment_meta_json FROM payment_attempts WHERE order_id = :order_id AND payment_meta_json IS NOT NULL"));
  q.Bind("order_id", orderId);
  while (q.Step()) records.push_back(TApprovalRecord::FromJson(q.Text(0)));
  // Each tender takes the VAT of the first record whose card entry has the same approval number,
  // the same amount and a non-empty approval number. Example: tender A1 of 12000 against a record
  // listing A1 at 12000 with VAT 1090 gets 1090, while a record listing A1 at 6000 is passed over.
  // With no match, VatAmount stays as stored.
  for (TRefundCardTender& card : cards)
    for (const TApprovalRecord& record : records) {
      const TOrderPaymentEntry approved = record.FindCard(card.Payment.ApprovalNo);
      if (approved.Amount == card.Payment.Amount && !approved.ApprovalNo.isEmpty()) {
        card.Payment.VatAmount = approved.VatAmount;
        break;
      }
    }
  return cards;
}

// MAX over a comparison is 1 when any matching row has that status, and COUNT(*) = 0 means no row
// at all. Completed wins over pending, and pending wins over everything else. Rows 'failed' and
// 'pending' give 'pending'. Rows that are only 'failed' give 'failed'. The approval number is
// trimmed to match the trimmed value InsertPendingVoid stores.
QString TRefundTransactionRepository::VoidStatus(const QString& orderId, const QString& approvalNo) {
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT MAX(refund_status = :completed), MAX(refund_status = :pending), COUNT(*) FROM refund_transactions "
      "WHERE order_id = :order_id AND approval_no = :approval_no AND upper(refund_method) = 'CARD'"));
  q.Bind("completed", RefundVoidStatus::kCompleted)
      .Bind("pending", RefundVoidStatus::kPending)
      .Bind("order_id", orderId)
      .Bind("approval_no", AppText::Trim(approvalNo));
  if (!q.Step() || q.Int64(2) == 0) return {};
  if (q.Int64(0) == 1) return RefundVoidStatus::kCompleted;
  if (q.Int64(1) == 1) return RefundVoidStatus::kPending;
  // Rows exist but none is completed or pending, so every status left counts as failed.
  return RefundVoidStatus::kFailed;
}

// Writes a fresh id with status 'pending', method 'CARD' and sync_status 'local_only'. created_at
// and updated_at get the same timestamp. The payment id, attempt id and reason go through
// BindTextOrNull, and the approval number is trimmed so VoidStatus can find it.
QString TRefundTransactionRepository::InsertPendingVoid(const QString& orderId, const TRefundCardTender& tender,
                                                        const QString& paymentAttemptId, const QString& reason) {
  const QString id = TAppId::NewId();
  const QString now = TAppClock::NowIsoText();
  Db().NewQuery(QStringLiteral(
                    "INSERT INTO refund_transactions (refund_transaction_id, order_id, order_payment_id, "
                    "payment_attempt_id, refund_status, refund_method, refund_amount, refund_reason, approval_no, "
                    "sync_status, created_at, updated_at) VALUES (:id, :order_id, :order_payment_id, "
                    ":payment_attempt_id, :status, 'CARD', :amount, :reason, :approval_no, 'local_only', :now, :now)"))
      .Bind("id", id)
      .Bind("order_id", orderId)
      .BindTextOrNull("order_payment_id", tender.OrderPaymentId)
      .BindTextOrNull("payment_attempt_id", paymentAttemptId)
      .Bind("status", RefundVoidStatus::kPending)
      .Bind("amount", tender.Payment.Amount)
      .BindTextOrNull("reason", reason)
      .Bind("approval_no", AppText::Trim(tender.Payment.ApprovalNo))
      .Bind("now", now)
      .Exec();
  OrderUploadMark::Order(orderId);
  return id;
}

// refunded_at is set only when the new status equals 'completed', and any earlier value is kept
// otherwise. updated_at is always refreshed.
void TRefundTransactionRepository::FinishVoid(const QString& refundTransactionId, const QString& status,
                                              const QString& responseCode, const QString& responseMessage) {
  const QString now = TAppClock::NowIsoText();
  Db().NewQuery(QStringLiteral(
                    "UPDATE refund_transactions SET refund_status = :status, response_code = :code, "
                    "response_message = :message, refunded_at = CASE WHEN :status = :completed THEN :now "
                    "ELSE refunded_at END, updated_at = :now WHERE refund_transaction_id = :id"))
      .Bind("status", status)
      .Bind("completed", RefundVoidStatus::kCompleted)
      .BindTextOrNull("code", responseCode)
      .BindTextOrNull("message", responseMessage)
      .Bind("now", now)
      .Bind("id", refundTransactionId)
      .Exec();
  // The order is marked by way of the refund id, since no order id is passed in.
  OrderUploadMark::OrderOfRefund(refundTransactionId);
}

namespace {

// A void belongs to a refund unless its attempt is an approval still waiting
// for its sale (approved, not finalised).
const char* const kVoidColumns =
    "SELECT r.refund_transaction_id, r.order_id, IFNULL(o.display_order_no, ''), IFNULL(r.approval_no, ''), "
    "r.refund_amount, IFNULL(r.created_at, ''), IFNULL(r.payment_attempt_id, ''), "
    "NOT (IFNULL(p.approval_status, '') = 'approved' AND IFNULL(p.finalization_status, '') <> 'finalized'), "
    "IFNULL(r.refund_reason, ''), IFNULL(r.refund_status, '') "
    "FROM refund_transactions r LEFT JOIN orders o ON o.order_id = r.order_id "
    "LEFT JOIN payment_attempts p ON p.payment_attempt_id = r.payment_attempt_id ";

// Column indexes 0 to 8 follow kVoidColumns. Column 9, the status, is left to LoadVoid. SentAt is
// the row's created_at, and ForRefund is column 7 read as non-zero.
TPendingVoidSummary ReadVoid(const Statement& q) {
  TPendingVoidSummary row;
  row.RefundTransactionId = q.Text(0);
  row.OrderId = q.Text(1);
  row.DisplayOrderNo = q.Text(2);
  row.ApprovalNo = q.Text(3);
  row.Amount = q.Int64(4);
  row.SentAt = q.Text(5);
  row.PaymentAttemptId = q.Text(6);
  row.ForRefund = q.Int64(7) != 0;
  row.Reason = q.Text(8);
  return row;
}

}  // namespace

std::vector<TPendingVoidSummary> TRefundTransactionRepository::ListPendingVoids() {
  // Only 'pending' card rows are listed. The id breaks ties between rows created at the same
  // instant, so the order is stable.
  Statement q = Db().NewQuery(QString::fromLatin1(kVoidColumns) +
                              QStringLiteral("WHERE r.refund_status = :pending AND upper(r.refund_method) = 'CARD' "
                                             "ORDER BY r.created_at, r.refund_transaction_id"));
  q.Bind("pending", RefundVoidStatus::kPending);
  std::vector<TPendingVoidSummary> rows;
  while (q.Step()) rows.push_back(ReadVoid(q));
  return rows;
}

// An order qualifies when it has a completed card void whose approval matches the trimmed approval
// of one of its card payments, is still 'paid' and not REFUNDED or CANCELLED, and has no pending
// card void. The reason comes from its latest completed void, with rowid breaking timestamp ties.
std::vector<TRefundToFinish> TRefundTransactionRepository::ListRefundsToFinish() {
  // Driven by the refund rows, which only refunds and voids write: a few per
  // day, whatever the number of orders.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT o.order_id, IFNULL(o.display_order_no, ''), o.total_amount, "
      "(SELECT IFNULL(v.refund_reason, '') FROM refund_transactions v WHERE v.order_id = o.order_id AND "
      "v.refund_status = :completed ORDER BY v.created_at DESC, v.rowid DESC LIMIT 1) "
      "FROM orders o WHERE o.order_id IN (SELECT r.order_id FROM refund_transactions r INNER JOIN order_payments p "
      "ON p.order_id = r.order_id AND TRIM(p.approval_no) = r.approval_no AND upper(p.payment_method) = 'CARD' "
      "WHERE r.refund_status = :completed AND upper(r.refund_method) = 'CARD') "
      "AND o.payment_status = 'paid' AND upper(IFNULL(o.order_status, '')) NOT IN ('REFUNDED', 'CANCELLED') "
      "AND NOT EXISTS (SELECT 1 FROM refund_transactions d WHERE d.order_id = o.order_id AND "
      "d.refund_status = :pending AND upper(d.refund_method) = 'CARD') "
      "ORDER BY o.created_at, o.order_id"));
  q.Bind("completed", RefundVoidStatus::kCompleted).Bind("pending", RefundVoidStatus::kPending);
  std::vector<TRefundToFinish> refunds;
  while (q.Step()) {
    TRefundToFinish refund;
    refund.OrderId = q.Text(0);
    refund.DisplayOrderNo = q.Text(1);
    refund.Amount = q.Int64(2);
    refund.Reason = q.Text(3);
    refunds.push_back(std::move(refund));
  }
  // Counted as the refund itself counts them when it goes on.
  for (TRefundToFinish& refund : refunds)
    for (const TRefundCardTender& card : ListCardTenders(refund.OrderId)) {
      const QString approvalNo = AppText::Trim(card.Payment.ApprovalNo);
      if (approvalNo.isEmpty()) continue;
      ++refund.CardApprovals;
      if (VoidStatus(refund.OrderId, approvalNo) == RefundVoidStatus::kCompleted) ++refund.VoidedApprovals;
    }
  return refunds;
}

// The row is read whatever its status. On false, row and status are left untouched.
bool TRefundTransactionRepository::LoadVoid(const QString& refundTransactionId, TPendingVoidSummary& row,
                                            QString& status) {
  Statement q = Db().NewQuery(QString::fromLatin1(kVoidColumns) +
                              QStringLiteral("WHERE r.refund_transaction_id = :id"));
  q.Bind("id", refundTransactionId);
  if (!q.Step()) return false;
  row = ReadVoid(q);
  status = q.Text(9);
  return true;
}

// Completed and pending rows count, while failed ones do not.
bool TRefundTransactionRepository::HasVoidsOfAttempt(const QString& paymentAttemptId) {
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT 1 FROM refund_transactions WHERE payment_attempt_id = :id AND refund_status IN (:completed, :pending) "
      "LIMIT 1"));
  q.Bind("id", paymentAttemptId).Bind("completed", RefundVoidStatus::kCompleted).Bind("pending", RefundVoidStatus::kPending);
  return q.Step();
}
