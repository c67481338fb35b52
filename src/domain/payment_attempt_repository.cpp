/*
 * Tracks each payment attempt in the payment_attempts table through plain SQL on the shared
 * database, from the first draft through card records and status moves to a close as voided or
 * declined, and reads the attempts back for loading and for the recovery lists. Each write stamps
 * its times from TAppClock and then calls OrderUploadMark, so the attempt's order goes out with
 * the next sales upload. Upsert marks the order by its id, and the other writes mark it through
 * the attempt id. Reads return NULL approval numbers and meta JSON as empty text.
 */
#include "domain/payment_attempt_repository.h"

#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/order_upload_mark.h"
#include "domain/approval_record.h"

// INSERT OR REPLACE deletes a row with the same id before inserting. A second call therefore
// resets the approval number, the response fields, every timestamp and the meta JSON to NULL, sets
// sync_status back to 'local_only' and sets created_at to now. server_id is always written as NULL
// here. Both created_at and updated_at take the one :now, so a fresh row has them equal.
void TPaymentAttemptRepository::Upsert(const TPaymentAttemptDraft& attempt) {
  const QString now = TAppClock::NowIsoText();
  Db().NewQuery(QStringLiteral(
                    "INSERT OR REPLACE INTO payment_attempts (payment_attempt_id, order_id, terminal_id, server_id, "
                    "payment_method, amount, approval_status, finalization_status, recovery_status, approval_no, "
                    "van_transaction_no, response_code, response_message, approved_at, finalized_at, "
                    "recovery_checked_at, payment_meta_json, last_synced_at, sync_status, created_at, updated_at) "
                    "VALUES (:payment_attempt_id, :order_id, :terminal_id, NULL, :payment_method, :amount, "
                    ":approval_status, :finalization_status, :recovery_status, NULL, NULL, NULL, NULL, NULL, NULL, "
                    "NULL, NULL, NULL, 'local_only', :now, :now)"))
      .Bind("payment_attempt_id", attempt.PaymentAttemptId)
      .Bind("order_id", attempt.OrderId)
      .BindTextOrNull("terminal_id", attempt.TerminalId)
      .Bind("payment_method", attempt.PaymentMethod)
      .Bind("amount", attempt.Amount)
      .Bind("approval_status", attempt.ApprovalStatus)
      .Bind("finalization_status", attempt.FinalizationStatus)
      .Bind("recovery_status", attempt.RecoveryStatus)
      .Bind("now", now)
      .Exec();
  // The order is marked by the draft's own order id, because the row just written carries it.
  OrderUploadMark::Order(attempt.OrderId);
}

// Each call overwrites all three states and the three response fields, and sets
// recovery_checked_at and updated_at to now whatever changed. The CASE arms compare against the
// literals 'approved' and 'finalized'. Example: approved at 10:00 sets approved_at to 10:00, and
// approved again at 10:05 keeps 10:00 through COALESCE. Finalized at 10:07 writes finalized_at as
// 10:07, and finalized again at 10:09 moves it to 10:09.
void TPaymentAttemptRepository::UpdateStatus(const QString& attemptId, const QString& approvalStatus,
                                             const QString& finalizationStatus, const QString& recoveryStatus,
                                             const QString& approvalNo, const QString& responseCode,
                                             const QString& responseMessage) {
  const QString now = TAppClock::NowIsoText();
  // A later mark on an approved attempt (for recovery) must not move the time
  // the money was taken.
  Db().NewQuery(QStringLiteral(
                    "UPDATE payment_attempts SET approval_status = :approval_status, "
                    "finalization_status = :finalization_status, recovery_status = :recovery_status, "
                    "approval_no = :approval_no, response_code = :response_code, "
                    "response_message = :response_message, "
                    "approved_at = CASE WHEN :approval_status = 'approved' THEN COALESCE(approved_at, :now) "
                    "ELSE approved_at END, "
                    "finalized_at = CASE WHEN :finalization_status = 'finalized' THEN :now ELSE finalized_at END, "
                    "recovery_checked_at = :now, updated_at = :now WHERE payment_attempt_id = :payment_attempt_id"))
      .Bind("approval_status", approvalStatus)
      .Bind("finalization_status", finalizationStatus)
      .Bind("recovery_status", recoveryStatus)
      .BindTextOrNull("approval_no", approvalNo)
      .BindTextOrNull("response_code", responseCode)
      .BindTextOrNull("response_message", responseMessage)
      .Bind("now", now)
      .Bind("payment_attempt_id", attemptId)
      .Exec();
  // The order is marked through the attempt id, because this method is not given the order id.
  OrderUploadMark::OrderOfAttempt(attemptId);
}

void TPaymentAttemptRepository::RecordCard(const QString& attemptId, const QString& approvalStatus,
                                           const QString& approvalNo, const QString& paymentMethod,
                                           const QString& metaJson) {
  const QString now = TAppClock::NowIsoText();
  // Only the approval status, number, method, meta JSON, approved_at and updated_at change. The
  // finalization and recovery states stay as they were, so a 'requested' or 'approved' attempt
  // remains unfinalised and listed until UpdateStatus or CloseAttempt moves it. :approved is bound
  // to AttemptState::Approved, and COALESCE keeps only the first approval's time.
  Db().NewQuery(QStringLiteral(
                    "UPDATE payment_attempts SET approval_status = :status, approval_no = :approval_no, "
                    "payment_method = :payment_method, approved_at = CASE WHEN :status = :approved THEN "
                    "COALESCE(approved_at, :now) ELSE approved_at END, "
                    "payment_meta_json = :meta, updated_at = :now WHERE payment_attempt_id = :payment_attempt_id"))
      .Bind("status", approvalStatus)
      .Bind("approved", AttemptState::Approved)
      .BindTextOrNull("approval_no", AppText::Trim(approvalNo))
      .Bind("payment_method", paymentMethod)
      .BindTextOrNull("meta", metaJson)
      .Bind("now", now)
      .Bind("payment_attempt_id", attemptId)
      .Exec();
  OrderUploadMark::OrderOfAttempt(attemptId);
}

void TPaymentAttemptRepository::SetPaymentMethod(const QString& attemptId, const QString& paymentMethod) {
  // Only payment_method is written, not updated_at, so the attempt keeps its place in the
  // newest-first recovery listing.
  Db().NewQuery(QStringLiteral(
                    "UPDATE payment_attempts SET payment_method = :payment_method WHERE payment_attempt_id = :id"))
      .Bind("payment_method", paymentMethod)
      .Bind("id", attemptId)
      .Exec();
  OrderUploadMark::OrderOfAttempt(attemptId);
}

namespace {

// The attempt leaves the recovery list holding no money, its approval status
// telling how.
void CloseAttempt(const QString& attemptId, const QString& approvalStatus, const QString& message) {
  const QString now = TAppClock::NowIsoText();
  // Both closes set finalization to the voided state and recovery to none. The approval status
  // then becomes voided or declined, so neither ListUnfinalizedApprovedIds nor
  // ListRecoveryAttempts, which select approved or requested only, returns the attempt again.
  // approved_at and the approval number are left as they were.
  Db().NewQuery(QStringLiteral(
                    "UPDATE payment_attempts SET approval_status = :approval_status, finalization_status = :voided, "
                    "recovery_status = :none, response_message = :message, recovery_checked_at = :now, "
                    "updated_at = :now WHERE payment_attempt_id = :payment_attempt_id"))
      .Bind("approval_status", approvalStatus)
      .Bind("voided", AttemptState::Voided)
      .Bind("none", AttemptState::RecoveryNone)
      .BindTextOrNull("message", message)
      .Bind("now", now)
      .Bind("payment_attempt_id", attemptId)
      .Exec();
  OrderUploadMark::OrderOfAttempt(attemptId);
}

}  // namespace

void TPaymentAttemptRepository::MarkVoided(const QString& attemptId, const QString& message) {
  CloseAttempt(attemptId, AttemptState::Voided, message);
}

void TPaymentAttemptRepository::MarkDeclined(const QString& attemptId, const QString& message) {
  CloseAttempt(attemptId, AttemptState::Declined, message);
}

bool TPaymentAttemptRepository::Load(const QString& attemptId, TStoredPaymentAttempt& attempt) {
  // Columns are read by position, so the SELECT order and the indexes below must change together.
  // When no row matches, the method returns false and leaves the caller's struct as it was.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT payment_attempt_id, order_id, payment_method, amount, approval_status, finalization_status, "
      "IFNULL(approval_no, ''), IFNULL(payment_meta_json, '') FROM payment_attempts "
      "WHERE payment_attempt_id = :payment_attempt_id"));
  q.Bind("payment_attempt_id", attemptId);
  if (!q.Step()) return false;
  attempt.PaymentAttemptId = q.Text(0);
  attempt.OrderId = q.Text(1);
  attempt.PaymentMethod = q.Text(2);
  attempt.Amount = q.Int64(3);
  attempt.ApprovalStatus = q.Text(4);
  attempt.FinalizationStatus = q.Text(5);
  attempt.ApprovalNo = q.Text(6);
  attempt.PaymentMetaJson = q.Text(7);
  return true;
}

QStringList TPaymentAttemptRepository::ListUnfinalizedApprovedIds() {
  // Requested attempts are selected as well as approved ones, because a request whose answer was
  // lost may have charged the card.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT payment_attempt_id FROM payment_attempts WHERE approval_status IN (:approved, :requested) "
      "AND finalization_status <> :finalization_status"));
  q.Bind("approved", AttemptState::Approved)
      .Bind("requested", AttemptState::Requested)
      .Bind("finalization_status", AttemptState::Finalized);
  QStringList ids;
  while (q.Step()) ids << q.Text(0);
  return ids;
}

std::vector<TRecoveryAttemptSummary> TPaymentAttemptRepository::ListRecoveryAttempts() {
  // Attempts with equal updated_at are ordered by created_at, both descending.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT p.payment_attempt_id, p.order_id, p.payment_method, p.amount, p.approval_status, "
      "p.finalization_status, p.recovery_status, IFNULL(o.display_order_no, '') AS display_order_no, "
      "IFNULL(p.approval_no, ''), IFNULL(p.payment_meta_json, '') "
      "FROM payment_attempts p LEFT JOIN orders o ON o.order_id = p.order_id "
      // Not finalised, written as two ranges so the (approval, finalisation)
      // index finds the few open attempts among a year of finalised ones.
      "WHERE p.approval_status IN (:approved, :requested) AND (p.finalization_status < :finalization_status OR "
      "p.finalization_status > :finalization_status) ORDER BY p.updated_at DESC, p.created_at DESC"));
  q.Bind("approved", AttemptState::Approved)
      .Bind("requested", AttemptState::Requested)
      .Bind("finalization_status", AttemptState::Finalized);
  std::vector<TRecoveryAttemptSummary> result;
  while (q.Step()) {
    TRecoveryAttemptSummary s;
    s.PaymentAttemptId = q.Text(0);
    s.OrderId = q.Text(1);
    s.PaymentMethod = q.Text(2);
    s.Amount = q.Int64(3);
    s.ApprovalStatus = q.Text(4);
    s.FinalizationStatus = q.Text(5);
    s.RecoveryStatus = q.Text(6);
    s.DisplayOrderNo = q.Text(7);
    s.ApprovalNo = q.Text(8);
    // Example: an approved attempt of 30000 whose record holds no tenders gets ApprovedAmount
    // 30000. An attempt whose record holds tenders takes record.CardAmount() instead, even when it
    // is approved.
    const TApprovalRecord record = TApprovalRecord::FromJson(q.Text(9));
    // Approved without tenders on record (an older version marked it for
    // recovery without a record): the attempt itself was the approval.
    s.ApprovedAmount =
        record.Tenders.empty() && s.ApprovalStatus == AttemptState::Approved ? s.Amount : record.CardAmount();
    s.RequestInDoubt = record.HasRequest;
    // RequestAmount stays 0 unless the record holds a request.
    s.RequestAmount = record.HasRequest ? record.Request.Amount : 0;
    result.push_back(std::move(s));
  }
  return result;
}

QString TPaymentAttemptRepository::FindApprovedAttemptId(const QString& orderId) {
  // A blank order id returns an empty string without a query, which is the same value as finding
  // no approved attempt.
  if (AppText::IsBlank(orderId)) return {};
  // Ties on created_at are broken by attempt id, so repeated calls return the same row.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT payment_attempt_id FROM payment_attempts WHERE order_id = :order_id "
      "AND approval_status = :approval_status ORDER BY created_at, payment_attempt_id LIMIT 1"));
  q.Bind("order_id", orderId).Bind("approval_status", AttemptState::Approved);
  return q.Step() ? q.Text(0) : QString();
}

bool TPaymentAttemptRepository::HasApprovedCardAttempt(const QString& orderId) {
  if (AppText::IsBlank(orderId)) return false;
  // The method is compared upper-cased, so 'card' and 'Card' both count, while an approved attempt
  // stored as cash or mixed does not.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT 1 FROM payment_attempts WHERE order_id = :order_id AND approval_status = :approval_status "
      "AND upper(payment_method) = 'CARD' LIMIT 1"));
  q.Bind("order_id", orderId).Bind("approval_status", AttemptState::Approved);
  return q.Step();
}
