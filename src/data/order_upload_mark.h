#pragma once

#include <QString>

// The sales upload sends an order with its lines, options, payments, payment
// attempts, refunds and status log (selected while "local_only", marked sent
// only while its revision is the one that went up). So every write to a column
// the upload carries, in any of those tables, marks the order again: its
// revision goes up, which also keeps an upload already in flight from marking
// the older state as sent, and it goes back to "local_only".
namespace OrderUploadMark {

// The SET terms for a statement that updates `orders` rows itself.
inline constexpr const char* kSetTerms = "local_revision = local_revision + 1, sync_status = 'local_only'";

// For writers of the order's own child rows; in the caller's transaction.
void Order(const QString& orderId);
void OrderOfAttempt(const QString& paymentAttemptId);
void OrderOfRefund(const QString& refundTransactionId);

}  // namespace OrderUploadMark
