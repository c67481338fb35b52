#pragma once

#include "data/table_layout_types.h"
#include "domain/cart_line_list.h"
#include "domain/discount_types.h"
#include "domain/sales_flow_types.h"
#include "domain/tax_types.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// One chosen option of an unpaid session line.
struct TTableOrderLineOptionSnapshot {
  QString OptionGroupId;
  QString OptionItemId;
  QString OptionGroupNameSnapshot;
  QString OptionItemNameSnapshot;
  std::int64_t PriceDeltaSnapshot = 0;
  std::int32_t Quantity = 0;
};

// One session line as far as it is not paid yet: Quantity counts the unpaid units.
struct TTableOrderLineSnapshot {
  QString TableOrderItemId;
  QString MenuId;
  QString MenuNameSnapshot;
  std::int64_t PriceSnapshot = 0;
  std::int32_t Quantity = 0;
  std::int32_t PaidQuantity = 0;
  std::vector<TTableOrderLineOptionSnapshot> Options;
  TLineDiscountState AutoDiscount{TDiscountSource::dsAutoMenuRule, TDiscountKind::dkNone, 0, 0, {}};
  TLineDiscountState ManualDiscount{TDiscountSource::dsManual, TDiscountKind::dkNone, 0, 0, {}};
  TTaxTreatment TaxTreatmentSnapshot = TTaxTreatment::ttTaxable;
};

// The active session of a table; Found is false when the table is free.
struct TActiveTableOrderSnapshot {
  bool Found = false;
  QString TableOrderId;
  QString OrderId;
  std::int32_t GuestCount = 0;
  std::int64_t TotalAmount = 0;
  TOrderDiscountState OrderDiscount;
  std::vector<TTableOrderLineSnapshot> Lines;  // unpaid lines only
};

// Validation results of the floor operations; 0 is valid. The services add one
// code each for a change that failed (7, 8 and 13).
enum TTableTransferCode : std::uint8_t {
  ttcOk = 0,
  ttcSourceBlank = 1,
  ttcDestinationBlank = 2,  // blank, or no such table
  ttcSameTable = 3,
  ttcSourceNotActive = 4,
  ttcDestinationBusy = 5,
  ttcLoadFailed = 6,
  ttcSaveFailed = 7,
};

enum TTableMergeCode : std::uint8_t {
  tmcOk = 0,
  tmcPrimaryBlank = 1,
  tmcSecondaryBlank = 2,
  tmcSameTable = 3,
  tmcPrimaryNotActive = 4,
  tmcSecondaryNotActive = 5,
  tmcLoadFailed = 6,
  tmcOrderDiscount = 7,
  tmcSaveFailed = 8,
};

enum TTableSplitCode : std::uint8_t {
  tscOk = 0,
  tscSourceBlank = 1,
  tscDestinationBlank = 2,  // blank, or no such table
  tscSameTable = 3,
  tscSourceNotActive = 4,
  tscDestinationBusy = 5,
  tscLoadFailed = 6,
  tscOrderDiscount = 7,
  tscDutchPayHistory = 8,
  tscPrePayment = 9,
  tscPartialPayment = 10,
  tscNothingSelected = 11,
  tscInvalidSelection = 12,
  tscSaveFailed = 13,
};

namespace TableSettlementKinds {
inline const QString kFull = QStringLiteral("full");
inline const QString kAmountSplit = QStringLiteral("amount_split");
inline const QString kEqualSplit = QStringLiteral("equal_split");
inline const QString kItemSplit = QStringLiteral("item_split");
inline const QString kPrePayment = QStringLiteral("pre_payment");
inline const QString kBalancePay = QStringLiteral("balance_pay");
// SQL condition on a settlement row "s" that paid chosen items; one that settled
// the rest is stored as "full" and known by its meta.
inline constexpr const char* kItemSettlementSql =
    "(s.settlement_kind = 'item_split' OR s.meta_json LIKE '%\"mode\":\"item\"%')";
}  // namespace TableSettlementKinds

namespace TableRefundStatus {
inline const QString kNone = QStringLiteral("none");
inline const QString kPending = QStringLiteral("pending");
inline const QString kFailed = QStringLiteral("failed");
inline const QString kCompleted = QStringLiteral("completed");
}  // namespace TableRefundStatus

// The rows of the table service: sessions (`table_orders`), their items and
// options, and the settlements of the payments made against them. Stateless; it
// never opens a transaction, its callers hold one around every write.
//
// The session total (`total_amount`) is the value of everything ordered at the
// table, paid item units included, so the balance is always the total minus
// what the paid child orders carry.
class TTableOrderRepository {
 public:
  // ---- sessions, payments and settlements
  int CountActiveSessions(const QString& tableId);
  bool HasActiveSession(const QString& tableId);
  void LoadActiveSnapshot(const QString& tableId, TActiveTableOrderSnapshot& snapshot);
  // Writes the cart (its unpaid units) into the table's session, creating the
  // session when the table has none. Paid units of each item are kept, and so are
  // items whose units are all paid. `totalAmount` is the cart's total; the value
  // already paid for item units is added to it for the stored session total.
  // A line without an id gets a new one, written back into the line.
  void SaveActiveOrder(const QString& storeProfileId, const QString& tableId, const QString& orderId,
                       int guestCount, std::int64_t totalAmount, const TOrderDiscountState& orderDiscount,
                       TCartLineList& lines);
  std::int64_t GetRemainingAmount(const QString& tableOrderId);
  std::int64_t GetTableRemainingAmount(const QString& tableId);
  std::int64_t GetTablePaidAmount(const QString& tableId);
  // What the paid item splits of the session carry: the paid units that a cart
  // restored from the session no longer holds.
  std::int64_t GetPaidItemAmount(const QString& tableOrderId);
  // What the paid item splits of the session took out of its cart, read from
  // their orders: the line value of their units and the order discount they
  // carried beyond their lines' own discounts.
  TPaidApartItems GetPaidApartItems(const QString& tableOrderId);
  int GetPaidShareCount(const QString& tableOrderId);
  int GetLastEqualSplitGuestCount(const QString& tableOrderId);
  bool HasSplitSettlement(const QString& tableOrderId);
  bool HasPrePayment(const QString& tableOrderId);
  // An order of the table's running session (its running order or one of its
  // parts) with a card attempt whose sale is neither completed nor settled: a
  // card requested or approved that the recovery badge has yet to settle. False
  // when there is none; else its display number (or id) in `orderLabel`.
  bool FindUnsettledCardAttempt(const QString& tableId, QString& orderLabel);
  // Whether the order is the running order of a table session (active or closed).
  bool IsSessionOrder(const QString& orderId);
  void ListPrePaymentOrderIds(const QString& tableOrderId, QStringList& orderIds);
  int GetUnpaidQuantity(const QString& tableOrderItemId);
  void AddPaidQuantity(const QString& tableOrderItemId, int delta);
  void SubtractPaidQuantity(const QString& tableOrderItemId, int delta);
  void InsertSettlement(const QString& tableOrderId, const QString& orderId, const QString& settlementKind,
                        int guestCount, int shareCount, std::int64_t quotedAmount, const QString& paymentAttemptId,
                        const QString& metaJson);
  bool FindRefundableSettlement(const QString& orderId, QString& settlementId, QString& settlementKind,
                                QString& tableOrderId, QString& refundStatus, QString& metaJson);
  void GetLatestOpenSettlementOrderId(const QString& tableOrderId, QString& orderId);
  void SetSettlementRefundStatus(const QString& settlementId, const QString& refundStatus);
  void MarkSettlementRefunded(const QString& settlementId, const QString& refundedAt);
  // Closes the table's active session that carries this order (a blank order id
  // matches a session without one); true when a session was closed.
  bool CloseByOrder(const QString& tableId, const QString& orderId);
  // Brings a closed session back. Refused with an error while its table has
  // another active session: a table never holds two.
  void ReopenSession(const QString& tableOrderId);
  // The table of a closed session when that table has another active session
  // (new guests sat down after it closed); empty otherwise.
  QString TableBlockingReopen(const QString& tableOrderId);

  // ---- moving, merging and splitting sessions
  TTableTransferCode ValidateTransfer(const QString& sourceTableId, const QString& destinationTableId,
                                      QString& tableOrderId);
  bool MoveSession(const QString& tableOrderId, const QString& destinationTableId);
  TTableMergeCode ValidateMerge(const QString& primaryTableId, const QString& secondaryTableId,
                                TActiveTableOrderSnapshot& primary, TActiveTableOrderSnapshot& secondary,
                                QString& primarySessionId, QString& secondarySessionId);
  bool MergeSessions(const QString& primarySessionId, const QString& secondarySessionId, std::int64_t totalAmount,
                     int guestCount);
  // Gives every item of the session a new id (options copied along) and points
  // the session's settlements at the new ids.
  void RekeySessionItems(const QString& tableOrderId);
  TTableSplitCode ValidateSplit(const QString& sourceTableId, const QString& destinationTableId,
                                const std::vector<TSplitItemInput>& selection, TActiveTableOrderSnapshot& source,
                                QString& sourceSessionId, QString& storeProfileId);
  bool SplitSession(const QString& sourceSessionId, const QString& sourceTableId, const QString& destinationTableId,
                    const QString& storeProfileId, const std::vector<TSplitItemInput>& selection,
                    QString& newSessionId);
  bool CopyItemToSession(const QString& tableOrderItemId, const QString& destinationSessionId, int quantity,
                         QString* newItemId = nullptr);
  // Every item of the session as a cart line of all its units, paid ones included:
  // the table as it was ordered.
  TCartLineList LoadSessionLines(const QString& tableOrderId);
  std::int64_t ComputeSessionTotal(const QString& tableOrderId);
  void GetSessionStoreProfileId(const QString& tableOrderId, QString& storeProfileId);
  bool HasPaidItems(const QString& tableOrderId);
  bool SetSessionOrderId(const QString& tableOrderId, const QString& orderId);
  // Rewrites the stored session total (range-checked); true when one active session changed.
  bool SetSessionTotal(const QString& tableOrderId, std::int64_t totalAmount);
};
