#pragma once

#include "domain/cart_line_list.h"
#include "domain/discount_types.h"
#include "domain/order_types.h"
#include "domain/sales_flow_types.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TCartService;
class TOrderPaymentRepository;
class TOrderRepository;
class TPaymentAttemptRepository;
class TTaxService;

// Turns the cart of the sales screen into a stored, paid order. It holds the
// identity of the order being entered and owns the cart with its tax service.
//
// The two roads of a counter sale:
//  - cash: one transaction stores the order, its lines, an attempt that is at
//    once approved and finalised, the tenders and the paid status;
//  - card (after the popup's approval): the order and a pending attempt in one
//    transaction, then the approval, tenders and confirmation in a second. When
//    the second fails, the attempt is marked for recovery in a committed step of
//    its own, so the approval is listed again after a restart.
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

  // Pricing and drafts.
  TCartTotals GetCartTotals();
  QString GetTaxLabel(const TCartTotals& totals);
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

  // Counter payment. Cash (no card tender):
  void FinalizeLocal(const QString& storeProfileId, const QString& paymentMethod,
                     const std::vector<TOrderPaymentEntry>& tenders);
  // Card or mixed, after the card was approved:
  TPaymentAttemptDraft BeginExternalPayment(const QString& storeProfileId, const QString& paymentMethod);
  void FinalizeExternal(const QString& paymentAttemptId, const QString& paymentMethod,
                        const std::vector<TOrderPaymentEntry>& tenders);

  // Tender helpers.
  static std::vector<TOrderPaymentEntry> MakeSinglePayment(const QString& method, std::int64_t amount);
  static std::vector<TOrderPaymentEntry> ResolvePayments(const QString& method,
                                                         const std::vector<TOrderPaymentEntry>& tenders,
                                                         std::int64_t amount);
  static std::int64_t SumPayments(const std::vector<TOrderPaymentEntry>& tenders);
  static QString FirstApprovalNo(const std::vector<TOrderPaymentEntry>& tenders);
  static bool IncludesCard(const QString& method, const std::vector<TOrderPaymentEntry>& tenders);
  static bool IsNotPrePayment(const QString& settlementKind);
  TPaymentAttemptDraft NewOrderAttempt(const QString& method);

 private:
  TPaymentAttemptDraft NewOrderAttempt(const QString& method, std::int64_t amount);
  // Marks an approved attempt whose sale could not be committed, in a committed
  // step of its own; "manual_review" when even "required" cannot be written.
  void MarkForRecovery(const QString& attemptId, const QString& approvalNo, const QString& message);
  // The three-way order count after a cash commit; a difference is logged only.
  void LogDurabilityCheck();

  std::unique_ptr<TTaxService> tax_service_;
  std::unique_ptr<TCartService> cart_;
  std::unique_ptr<TOrderRepository> order_repository_;
  std::unique_ptr<TOrderPaymentRepository> order_payment_repository_;
  std::unique_ptr<TPaymentAttemptRepository> payment_attempt_repository_;
};
