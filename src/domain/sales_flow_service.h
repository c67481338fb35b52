#pragma once

#include "domain/cart_line_list.h"
#include "domain/discount_types.h"
#include "domain/dutch_pay_service.h"
#include "domain/menu_catalog_types.h"
#include "domain/order_types.h"
#include "domain/sales_flow_types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TCartService;
class TTableOrderRepository;
class TOrderPaymentRepository;
class TOrderRepository;
class TPaymentAttemptRepository;
class TTaxService;

// What one partial payment of a table settles.
struct TPartialSettlementCore {
  QString TableOrderId;
  QString SettlementKind;
  std::int64_t QuotedAmount = 0;  // the partial order's total
  std::int64_t SubtotalAmount = 0;
  std::int64_t DiscountAmount = 0;
  std::int64_t ServiceAmount = 0;
  std::int64_t TaxAmount = 0;
  QString MetaJson;
  std::int32_t GuestCount = 0;
  std::int32_t ShareCount = 0;
  std::vector<TDutchPayLineSelection> Items;  // item splits only
};

struct TPartialSettlementResult {
  bool Closed = false;  // the session was closed
  std::int64_t RemainingAmount = 0;
  QString OrderId;  // the partial order
};

// Turns the cart of the sales screen into a stored, paid order. It holds the
// identity of the order being entered and owns the cart with its tax service.
//
// The two roads of a counter sale:
//  - cash: one transaction stores the order, its lines, an attempt that is at
//    once approved and finalised, the tenders and the paid status;
//  - card: the order and its attempt in one transaction, "requested" when the
//    payment popup runs it before the first card's request goes to the
//    terminal (RecordCardRequest before each further one), approved with the
//    approval number and the tenders by UpdateApprovalRecord when the answer
//    comes (CloseCardRequest when it is a decline); then the tenders and
//    confirmation in a second (CompleteRecordedAttempt once the popup has the
//    whole payment). From the first commit on the attempt is on the recovery
//    list until the sale is finalised, the approval voided or the request
//    declined, so a crash at any later point, the terminal's own work included,
//    leaves an attempt that the recovery road settles. When the second fails,
//    the attempt is also marked "required" in a committed step of its own.
// Once a COMMIT has succeeded the sale is stored: nothing after it reports a
// failure. An order whose money was already taken is never charged again.
class TSalesFlowService {
 public:
  TSalesFlowService();
  ~TSalesFlowService();
  TSalesFlowService(const TSalesFlowService&) = delete;
  TSalesFlowService& operator=(const TSalesFlowService&) = delete;

  // Identity of the current order; the numbers are empty/0 until a draft is built.
  QString OrderId;
  QString DisplayOrderNo;
  QString BusinessDate;  // "yyyyMMdd"
  std::int32_t TerminalDailySequence = 0;
  QString TerminalCode;
  QString TerminalId;  // set by the owner; kept across orders

  TCartService& Cart() { return *cart_; }
  TTaxService& TaxService() { return *tax_service_; }
  TOrderRepository& OrderRepository() { return *order_repository_; }
  TOrderPaymentRepository& OrderPaymentRepository() { return *order_payment_repository_; }
  TPaymentAttemptRepository& PaymentAttemptRepository() { return *payment_attempt_repository_; }

  // A fresh order id without numbers, and an empty cart.
  void StartNewOrder();
  // A fresh order id without numbers for the cart as it is, its lines with new
  // ids: the order that held it was cancelled.
  void RenewOrderIdentity();

  // Pricing and drafts.
  TCartTotals GetCartTotals();
  QString GetTaxLabel(const TCartTotals& totals);
  // The treatment a menu added now is sold with, from the store's settings as stored.
  TTaxTreatment MenuTaxTreatment(const TMenuCatalogItem& menu) const;
  void EnsureOrderIdentity(const QString& storeProfileId);
  TOrderDraft BuildOrderDraft(const QString& storeProfileId);
  bool LoadOrderIntoCart(const QString& orderId, bool fromTableSession);

  // Cart edits.
  void SetLineQuantity(const QString& lineId, std::int32_t quantity);
  void RemoveLine(const QString& lineId);
  void SetOrderDiscount(const TOrderDiscountState& discount);
  void SetLineManualDiscount(const QString& lineId, const TLineDiscountState& discount);
  void ReplaceLineOptions(const QString& lineId, const std::vector<TCartLineOption>& options);

  // Refuses (AppError) when the current order's money was already taken: it is
  // stored as paid, or it has a card attempt whose sale was never completed. The
  // screen asks before it charges a card; both payment roads ask again before
  // they write.
  void EnsureOrderNotPaid();
  // The same for a table: refuses (AppError) while its running order or one of
  // its parts has a card attempt whose sale was never completed. Until the
  // recovery badge has settled it the table is neither charged again nor
  // changed (lines, discount, a move, a merge or a split), or the approval would
  // complete a sale other than the one it paid for.
  void EnsureTablePaymentsSettled(const QString& tableId);
  // The message of that refusal, naming the recovery badge; empty when the
  // table has no such attempt.
  static QString TableApprovalWaits(const QString& tableId);

  // Counter payment. Cash (no card tender):
  void FinalizeLocal(const QString& storeProfileId, const QString& paymentMethod,
                     const std::vector<TOrderPaymentEntry>& tenders);
  // Card or mixed, after the card was approved (`tenders` as approved; the
  // approval number is the first card tender's), or with the `request` of the
  // first card before it goes to the terminal (the tenders taken before it):
  TPaymentAttemptDraft BeginExternalPayment(const QString& storeProfileId, const QString& paymentMethod,
                                            const std::vector<TOrderPaymentEntry>& tenders = {},
                                            const std::optional<TOrderPaymentEntry>& request = std::nullopt);
  void FinalizeExternal(const QString& paymentAttemptId, const QString& paymentMethod,
                        const std::vector<TOrderPaymentEntry>& tenders);

  // Tender helpers.
  static std::vector<TOrderPaymentEntry> MakeSinglePayment(const QString& method, std::int64_t amount);
  static std::vector<TOrderPaymentEntry> ResolvePayments(const QString& method,
                                                         const std::vector<TOrderPaymentEntry>& tenders,
                                                         std::int64_t amount);
  static std::int64_t SumPayments(const std::vector<TOrderPaymentEntry>& tenders);
  static QString FirstApprovalNo(const std::vector<TOrderPaymentEntry>& tenders);
  // "mixed" with cash and card tenders, "card" with card tenders only, else "cash".
  static QString PaymentMethodOf(const std::vector<TOrderPaymentEntry>& tenders);
  static bool IncludesCard(const QString& method, const std::vector<TOrderPaymentEntry>& tenders);
  static bool IsNotPrePayment(const QString& settlementKind);
  TPaymentAttemptDraft NewOrderAttempt(const QString& method);

 // ---- table orders: the table's running order, whole-table and partial payments.
  // A partial payment is a small paid order of its own (type "table", channel
  // "pos_table") whose parent is the table session, with a settlement row.
  void SaveCurrentTableOrder(const QString& storeProfileId, const QString& tableId, const QString& salesChannel,
                             const QString& orderType, int guestCount);
  void SaveTableOrderIfNotEmpty(const QString& storeProfileId, const QString& tableId, int guestCount);
  bool RestoreActiveTableOrder(const QString& tableId, int& guestCount);
  QString GetActiveTableOrderId(const QString& tableId);
  std::int64_t GetTableBalance(const QString& tableId);
  std::int64_t GetTablePaidAmount(const QString& tableId);
  std::int64_t GetTableDueAmount(const QString& tableId);
  bool IsTableSettledByPrePayment(const QString& tableId);
  bool HasSplitSettlement(const QString& tableId);

  void FinalizeTableLocal(const QString& storeProfileId, const QString& tableId, const QString& paymentMethod,
                          const std::vector<TOrderPaymentEntry>& tenders);
  TPaymentAttemptDraft BeginTableExternalPayment(const QString& storeProfileId, const QString& tableId,
                                                 int guestCount, const QString& paymentMethod,
                                                 const std::vector<TOrderPaymentEntry>& tenders = {},
                                                 const std::optional<TOrderPaymentEntry>& request = std::nullopt);
  void FinalizeTableExternal(const QString& paymentAttemptId, const QString& tableId, const QString& paymentMethod,
                             const std::vector<TOrderPaymentEntry>& tenders);

  std::vector<TTablePriorPaymentEntry> ListPriorPayments(const QString& tableOrderId);
  std::vector<TTablePriorPaymentEntry> ListTablePriorPayments(const QString& tableId);
  // For the receipt that closes a table: every payment of the session other
  // than `finalOrderId` (pre-payments and each part of a split), oldest first.
  std::vector<TTablePriorPaymentEntry> ListEarlierSessionPayments(const QString& tableOrderId,
                                                                  const QString& finalOrderId);
  // Units paid by an item split leave the cart. These give them back to a view
  // of the whole table: the figures the session's item splits paid (subtotal,
  // discount, tax, net, total) with their unit count, and their lines added to
  // a draft and lines made from the cart.
  TCartTotals GetPaidItemParts(const QString& tableOrderId, std::int32_t& quantity);
  void AddPaidItemParts(const QString& tableOrderId, TOrderDraft& draft, TCartLineList& lines);

  // The VAT that a part of the table paying `amount` (for `items` when it pays
  // chosen items) would carry: what its card request states.
  std::int64_t PartTaxAmount(const QString& tableId, std::int64_t amount,
                             const std::vector<TDutchPayLineSelection>& items = {});

  TPartialSettlementResult CommitPrePayment(const QString& storeProfileId, const QString& tableId,
                                            const std::vector<TOrderPaymentEntry>& tenders,
                                            const QString& paymentMethod, int guestCount);
  TPartialSettlementResult CommitBalancePayment(const QString& storeProfileId, const QString& tableId,
                                                const std::vector<TOrderPaymentEntry>& tenders,
                                                const QString& paymentMethod, int guestCount);
  // The first transaction of a card pre-payment or balance payment alone: the
  // part order and its attempt with the approval; CompleteRecordedAttempt ends it.
  TPaymentAttemptDraft BeginPrePaymentExternal(const QString& storeProfileId, const QString& tableId,
                                               const std::vector<TOrderPaymentEntry>& tenders,
                                               const QString& paymentMethod, int guestCount,
                                               const std::optional<TOrderPaymentEntry>& request = std::nullopt);
  TPaymentAttemptDraft BeginBalancePaymentExternal(const QString& storeProfileId, const QString& tableId,
                                                   const std::vector<TOrderPaymentEntry>& tenders,
                                                   const QString& paymentMethod, int guestCount,
                                                   const std::optional<TOrderPaymentEntry>& request = std::nullopt);
  TPartialSettlementResult CommitDutchPayLocal(const QString& storeProfileId, const QString& tableId,
                                               const QString& paymentMethod,
                                               const std::vector<TOrderPaymentEntry>& tenders, int guestCount,
                                               const TDutchPayRequest& request, const TDutchPayQuote& quote,
                                               const QString& tableOrderId);
  TPaymentAttemptDraft BeginDutchPayExternal(const QString& storeProfileId, const QString& tableId,
                                             const QString& paymentMethod, int guestCount,
                                             const TDutchPayRequest& request, const TDutchPayQuote& quote,
                                             const QString& tableOrderId,
                                             const std::vector<TOrderPaymentEntry>& tenders = {},
                                             const std::optional<TOrderPaymentEntry>& cardRequest = std::nullopt);
  TPartialSettlementResult FinalizeDutchPayExternal(const TDutchPayRequest& request, const TDutchPayQuote& quote,
                                                    const QString& partialOrderId, const QString& paymentAttemptId,
                                                    const QString& paymentMethod,
                                                    const std::vector<TOrderPaymentEntry>& tenders,
                                                    const QString& tableId, const QString& tableOrderId,
                                                    int guestCount);

  // The partial-settlement engine.
  static TPartialSettlementCore BuildPartialCore(const QString& tableOrderId, const TDutchPayRequest& request,
                                                 const TDutchPayQuote& quote, int guestCount);
  TCartLineList BuildPartialLines(const TDutchPayRequest& request, const TDutchPayQuote& quote);
  static QString PartialLineLabel(const TDutchPayRequest& request, const TDutchPayQuote& quote);
  TOrderDraft BuildPartialOrderDraft(const QString& storeProfileId, const QString& partialOrderId,
                                     const TPartialSettlementCore& core);
  void AssignPartialOrderNumber(TOrderDraft& draft);
  TPaymentAttemptDraft NewPartialAttempt(const QString& partialOrderId, const QString& method, std::int64_t amount);
  void ApplyPaidQuantities(const std::vector<TDutchPayLineSelection>& items);
  TPartialSettlementResult CommitPartialLocal(const QString& storeProfileId, const QString& tableId,
                                              const TPartialSettlementCore& core, const TCartLineList& lines,
                                              const QString& paymentMethod,
                                              const std::vector<TOrderPaymentEntry>& tenders, int guestCount);
  TPaymentAttemptDraft BeginPartialExternal(const QString& storeProfileId, const QString& tableId,
                                            const TPartialSettlementCore& core, const TCartLineList& lines,
                                            const QString& paymentMethod, int guestCount,
                                            const std::vector<TOrderPaymentEntry>& tenders = {},
                                            const std::optional<TOrderPaymentEntry>& request = std::nullopt);
  TPartialSettlementResult FinalizePartialExternal(const TPartialSettlementCore& core, const QString& partialOrderId,
                                                   const QString& paymentAttemptId, const QString& paymentMethod,
                                                   const std::vector<TOrderPaymentEntry>& tenders,
                                                   const QString& tableId);

  // A further card request of a payment whose attempt a Begin... step recorded,
  // committed before the request goes to the terminal: the same attempt
  // records it beside every tender taken so far. Refuses (AppError) an attempt
  // that is not waiting for its sale or already has a request unanswered.
  void RecordCardRequest(const QString& paymentAttemptId, const QString& paymentMethod,
                         const std::vector<TOrderPaymentEntry>& tenders, const TOrderPaymentEntry& request);
  // A card approved for a payment whose attempt a Begin... step recorded: the
  // attempt becomes (or stays) approved with every tender taken so far, and
  // the request it answers is no longer in doubt. Refuses (AppError) an attempt
  // that is not waiting for its sale.
  void UpdateApprovalRecord(const QString& paymentAttemptId, const QString& paymentMethod,
                            const std::vector<TOrderPaymentEntry>& tenders);
  // The terminal declined (or failed) the recorded request: with approvals
  // taken before it the attempt only forgets the request; without, it is closed
  // (off the recovery list, nothing charged) and the order that held only this
  // payment (a counter sale's, a table's part) is cancelled, a counter sale's
  // cart going on as a new order. True when the attempt closed.
  bool CloseCardRequest(const QString& paymentAttemptId, const QString& reason);
  // Whether the order held only the payment of its attempt (a counter sale, a
  // part of a table), so that settling the attempt without a sale cancels it;
  // a table's running order never.
  static bool HoldsOnlyItsPayment(const QString& orderId);
  // The second transaction for a recorded attempt, whatever its road: the sale
  // is completed with `tenders` through the finalisation the record names (the
  // counter's, the whole table's, or a part's with what the part pays for). The
  // result names the order that holds the payment and, for a part, the balance
  // left and whether the table closed. Refuses (AppError) while a card request
  // of the attempt is in doubt, and when the order's total is no longer the
  // amount the attempt was taken for (the order changed after it). On failure
  // the attempt is marked for recovery and the error raised.
  TPartialSettlementResult CompleteRecordedAttempt(const QString& paymentAttemptId, const QString& paymentMethod,
                                                   const std::vector<TOrderPaymentEntry>& tenders);

  // The recovery road: completes the sale of an approved attempt that was never
  // finalised (the program stopped between the two transactions, or the second
  // one failed) from what its first transaction recorded, through the same
  // finalisation as the card road. The order becomes paid with the approved
  // tenders, and what they leave of the amount the attempt was taken for (what
  // the payment popup collected) in cash (the program stopped
  // while the rest was being taken; the owner completes it once the rest was
  // paid); a table's part is settled and its table payable again. Nothing is
  // charged. Refuses (AppError) an attempt that is unknown, not approved (or
  // voided), or whose record does not say how to complete it; an attempt
  // already finalised is left as it is.
  void RecoverApprovedAttempt(const QString& paymentAttemptId);

  // Cart edit guards of a table: true when the edit may go ahead, else false
  // with the message for the screen.
  bool EnsureCartEditable(bool dutchPayOpen, QString& message);
  // The same for a table's cart (`tableId` blank: a counter sale's), also
  // refused while the table's card payment waits for the recovery badge.
  bool EnsureTableEditable(const QString& tableId, bool dutchPayOpen, QString& message);
  bool CheckPrePaidFloor(const QString& tableId, std::int64_t newTotal, QString& message);
  bool CanRemoveLine(const QString& tableId, bool dutchPayOpen, const QString& lineId, QString& message);
  bool CanChangeQuantity(const QString& tableId, bool dutchPayOpen, const QString& lineId, int newQuantity,
                         QString& message);
  bool CanApplyOrderDiscount(const QString& tableId, bool dutchPayOpen, const TOrderDiscountState& discount,
                             QString& message);
  bool CanApplyLineDiscount(const QString& tableId, bool dutchPayOpen, const QString& lineId,
                            const TLineDiscountState& manualDiscount, QString& message);
  bool CanReplaceLineOptions(const QString& tableId, bool dutchPayOpen, const QString& lineId,
                             const std::vector<TCartLineOption>& options, QString& message);
  bool IsCartEditBlocked(bool dutchPayOpen, QString& message);
  bool CanAddItem(const QString& tableId, bool dutchPayOpen, QString& message);
  bool ValidatePrePayment(const QString& tableId, std::int64_t amount, QString& message);

 private:
  // What a pre-payment or balance payment settles and the line its order holds.
  struct TPartialPlan {
    TPartialSettlementCore Core;
    TCartLineList Lines;
  };
  // The pre-payment pays what the tenders and the card request beside them come to.
  TPartialPlan PlanPrePayment(const QString& tableId, const std::vector<TOrderPaymentEntry>& tenders, int guestCount,
                              const std::optional<TOrderPaymentEntry>& request = std::nullopt);
  TPartialPlan PlanBalancePayment(const QString& tableId, int guestCount);
  // The card road's two transactions when a card was used, else the local one.
  TPartialSettlementResult CommitPlan(const QString& storeProfileId, const QString& tableId, const TPartialPlan& plan,
                                      const QString& paymentMethod, const std::vector<TOrderPaymentEntry>& tenders,
                                      int guestCount);
  TPaymentAttemptDraft NewOrderAttempt(const QString& method, std::int64_t amount);
  // In the first transaction of the card road: the attempt (already upserted)
  // becomes approved, or "requested" with the request of its first card, with
  // what the recovery road needs to finish the sale.
  void RecordApproval(const TPaymentAttemptDraft& attempt, const QString& paymentMethod,
                      const std::vector<TOrderPaymentEntry>& tenders, const QString& tableId,
                      const TPartialSettlementCore* core, const std::optional<TOrderPaymentEntry>& request);
  // Closes the session of a table whose balance reached 0, its running order then
  // holding the sum of the parts; logs when no session closed.
  bool CloseTableSession(const QString& tableId, const QString& tableOrderId);
  // A part's share of the table's tax and supply value, in its draft and lines.
  void PricePartTaxes(TOrderDraft& draft, const TPartialSettlementCore& core, const TCartLineList& lines);
  void LogItemDrift(const TPartialSettlementCore& core, bool cardRoad);
  // Marks an approved attempt whose sale could not be committed, in a committed
  // step of its own; "manual_review" when even "required" cannot be written.
  void MarkForRecovery(const QString& attemptId, const QString& approvalNo, const QString& message);
  // Runs the first write of a counter sale in one transaction that also takes the
  // order's daily number when it holds none; a failure forgets that number.
  void WriteNumberedSale(const std::function<void()>& write);
  // The three-way order count after a cash commit; a difference is logged only.
  void LogDurabilityCheck();

  std::unique_ptr<TTaxService> tax_service_;
  std::unique_ptr<TCartService> cart_;
  std::unique_ptr<TOrderRepository> order_repository_;
  std::unique_ptr<TOrderPaymentRepository> order_payment_repository_;
  std::unique_ptr<TPaymentAttemptRepository> payment_attempt_repository_;
  std::unique_ptr<TTableOrderRepository> table_order_repository_;
};
