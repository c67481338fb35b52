/*
 * Marks an order for upload again by applying kSetTerms to its orders row, found by its own id or
 * through one of its payment attempts or refund transactions.
 */
#include "data/order_upload_mark.h"

#include "data/database.h"

namespace {

// A subquery that finds no row yields NULL, so no order is updated.
void MarkWhere(const QString& condition, const QString& id) {
  Db().NewQuery(QStringLiteral("UPDATE orders SET %1 WHERE order_id = %2")
                    .arg(QString::fromLatin1(OrderUploadMark::kSetTerms), condition))
      .Bind("id", id)
      .Exec();
}

}  // namespace

namespace OrderUploadMark {

void Order(const QString& orderId) { MarkWhere(QStringLiteral(":id"), orderId); }

void OrderOfAttempt(const QString& paymentAttemptId) {
  MarkWhere(QStringLiteral("(SELECT order_id FROM payment_attempts WHERE payment_attempt_id = :id)"), paymentAttemptId);
}

void OrderOfRefund(const QString& refundTransactionId) {
  MarkWhere(QStringLiteral("(SELECT order_id FROM refund_transactions WHERE refund_transaction_id = :id)"),
            refundTransactionId);
}

}  // namespace OrderUploadMark
