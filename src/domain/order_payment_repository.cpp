/*
 * Keeps the tenders of each order in order_payments. A write deletes all of the order's rows and
 * inserts the given list as new rows, each under a new id. A read returns them by payment time and
 * insertion order. Neither method opens a transaction, so the delete and the inserts are atomic
 * only inside one the caller holds.
 */
#include "domain/order_payment_repository.h"

#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/order_upload_mark.h"

void TOrderPaymentRepository::ReplaceForOrder(const QString& orderId, const std::vector<TOrderPaymentEntry>& entries) {
  // Runs before the empty check, so an empty list clears every tender and still marks the order
  // through OrderUploadMark.
  Db().NewQuery(QStringLiteral("DELETE FROM order_payments WHERE order_id = :order_id")).Bind("order_id", orderId).Exec();
  OrderUploadMark::Order(orderId);
  if (entries.empty()) return;
  // Prepared once and rebound per tender; created_at and updated_at both take the tender's paid
  // time.
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT INTO order_payments (order_payment_id, server_id, order_id, payment_method, amount, paid_at, "
      "is_delivery_payment, approval_no, card_bin, card_last4, payment_meta_json, sync_status, last_synced_at, "
      "created_at, updated_at) VALUES (:order_payment_id, NULL, :order_id, :payment_method, :amount, :paid_at, 0, "
      ":approval_no, NULL, NULL, NULL, 'local_only', NULL, :paid_at, :paid_at)"));
  for (const TOrderPaymentEntry& entry : entries) {
    // A tender without a valid time is stamped with the current time.
    const QDateTime paidAt = entry.PaidAt.isValid() ? entry.PaidAt : TAppClock::Now();
    q.Bind("order_payment_id", TAppId::NewId())
        .Bind("order_id", orderId)
        .Bind("payment_method", entry.PaymentMethod)
        .Bind("amount", entry.Amount)
        .Bind("paid_at", TAppClock::ToIsoText(paidAt))
        .BindTextOrNull("approval_no", entry.ApprovalNo)
        .Exec();
  }
}

std::vector<TOrderPaymentEntry> TOrderPaymentRepository::ListByOrder(const QString& orderId) {
  std::vector<TOrderPaymentEntry> result;
  // Drops the row ids of ListStoredByOrder and keeps its order.
  for (TStoredOrderPayment& stored : ListStoredByOrder(orderId)) result.push_back(std::move(stored.Payment));
  return result;
}

std::vector<TStoredOrderPayment> TOrderPaymentRepository::ListStoredByOrder(const QString& orderId) {
  // Tenders of one sale share their second; the row order keeps them as written.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT payment_method, amount, approval_no, paid_at, order_payment_id FROM order_payments "
      "WHERE order_id = :order_id ORDER BY paid_at, rowid"));
  q.Bind("order_id", orderId);
  std::vector<TStoredOrderPayment> result;
  while (q.Step()) {
    TStoredOrderPayment stored;
    TOrderPaymentEntry& entry = stored.Payment;
    entry.PaymentMethod = q.Text(0);
    entry.Amount = q.Int64(1);
    entry.ApprovalNo = q.Text(2);
    // Qt's ISO parse runs on trimmed text first, then TAppClock's parser on the raw text; text
    // neither accepts reads back as the current time.
    QDateTime paidAt = QDateTime::fromString(AppText::Trim(q.Text(3)), Qt::ISODate);
    if (!paidAt.isValid() && !TAppClock::TryParseIsoText(q.Text(3), paidAt)) paidAt = TAppClock::Now();
    entry.PaidAt = paidAt;
    stored.OrderPaymentId = q.Text(4);
    result.push_back(std::move(stored));
  }
  return result;
}
