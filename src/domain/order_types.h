#pragma once

#include "domain/cart_line_list.h"
#include "domain/sales_flow_types.h"
#include "domain/tax_types.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

// Records that carry a stored order and its money between the sales flow, the
// repositories and the screens.

// Order status texts. Table payments write the lower-case "completed"; the sales
// history compares upper-cased, the status changes compare exactly.
namespace OrderStatus {
inline const QString Pending = QStringLiteral("PENDING");
inline const QString Confirmed = QStringLiteral("CONFIRMED");
inline const QString TableCompleted = QStringLiteral("completed");
inline const QString Cooking = QStringLiteral("COOKING");
inline const QString Ready = QStringLiteral("READY");
inline const QString Served = QStringLiteral("SERVED");
inline const QString PickedUp = QStringLiteral("PICKED_UP");
inline const QString Dispatched = QStringLiteral("DISPATCHED");
inline const QString Delivered = QStringLiteral("DELIVERED");
inline const QString Cancelled = QStringLiteral("CANCELLED");
inline const QString Completed = QStringLiteral("COMPLETED");
inline const QString Refunded = QStringLiteral("REFUNDED");
}  // namespace OrderStatus

namespace PaymentStatus {
inline const QString Pending = QStringLiteral("pending");
inline const QString Paid = QStringLiteral("paid");
inline const QString Refunded = QStringLiteral("refunded");
}  // namespace PaymentStatus

// States of a payment attempt: whether the money was taken, whether the local
// sale was committed, and whether someone has to look at it.
namespace AttemptState {
inline const QString Pending = QStringLiteral("pending");
// A card request was recorded before its bytes went to the terminal, and no
// approval has come back yet: the customer may or may not be charged.
inline const QString Requested = QStringLiteral("requested");
inline const QString Approved = QStringLiteral("approved");
// The terminal declined or failed the request of an attempt that had no
// approval: nothing is held (its finalisation is "voided": no sale follows).
inline const QString Declined = QStringLiteral("declined");
inline const QString Finalized = QStringLiteral("finalized");
// Both states of an approval that was taken back at the terminal before its
// sale was completed: no money is held and no sale follows.
inline const QString Voided = QStringLiteral("voided");
inline const QString RecoveryNone = QStringLiteral("none");
inline const QString RecoveryRequired = QStringLiteral("required");
inline const QString RecoveryManualReview = QStringLiteral("manual_review");
}  // namespace AttemptState

// One order header as saved and loaded.
struct TOrderDraft {
  QString OrderId;
  QString OrderNo;
  QString DisplayOrderNo;
  QString BusinessDate;  // "yyyyMMdd"
  std::int32_t TerminalDailySequence = 0;
  QString TerminalCodeSnapshot;
  QString StoreProfileId;
  QString TerminalId;
  QString CustomerId;
  QString CustomerName;
  QString CustomerPhone;
  QString DeliveryAddress;
  QString RequestNote;
  QString InternalNote;
  QString OrderType;     // "store", "table"
  QString SalesChannel;  // "pos", "pos_table"
  QString OrderStatus;
  QString PaymentStatus;
  QString PaymentMethod;  // "cash", "card", "mixed" or blank
  TCartTotals Totals;
  std::vector<TOrderTaxLine> TaxLines;
  TOrderDiscountState OrderDiscount;
  QDateTime PlacedAt;
  QString ParentTableOrderId;
  QString SettlementKind;
};

// One tender of an order.
struct TOrderPaymentEntry {
  QString PaymentMethod;  // "cash" or "card"
  std::int64_t Amount = 0;
  QString ApprovalNo;
  QDateTime PaidAt;
  // A card's: the VAT its approval stated, which a void of it states again.
  std::int64_t VatAmount = 0;
};

// One payment attempt as written.
struct TPaymentAttemptDraft {
  QString PaymentAttemptId;
  QString OrderId;
  QString TerminalId;
  QString PaymentMethod;
  std::int64_t Amount = 0;
  QString ApprovalStatus;
  QString FinalizationStatus;
  QString RecoveryStatus;
};

// A payment already made on a table order, as listed when the table is paid.
struct TTablePriorPaymentEntry {
  QString Kind;   // "pre_payment"
  QString Label;  // "선결제"
  QString PaymentMethod;
  std::int64_t Amount = 0;
  QString ApprovalNo;
  QDateTime PaidAt;
  QString OrderId;
};
