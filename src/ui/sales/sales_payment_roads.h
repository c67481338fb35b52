#pragma once

#include "domain/cart_line_list.h"
#include "domain/dutch_pay_service.h"
#include "domain/order_types.h"
#include "ui/popups/payment_popup.h"
#include "ui/sales/sale_print_job.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TSalesFlowService;
struct TPartialSettlementResult;

// The sale a payment is for: a counter sale, or a table with its guests.
struct TSalesPaymentTable {
  bool IsTable = false;
  QString TableId;
  QString Name;  // as the split payment shows and prints it
  int GuestCount = 0;
};

// What the payment roads need of the sales screen: the sale it holds, and the
// steps by which it moves on once the money is taken.
class ISalesPaymentHost {
 public:
  virtual ~ISalesPaymentHost() = default;
  virtual TSalesPaymentTable PaymentTable() const = 0;
  // The cart's order went with a card payment that was given back; the cart
  // goes on as a new order.
  virtual void RenderCart() = 0;
  // A counter sale (or a table paid in one go) is done: a new empty order.
  virtual void ResetOrder() = 0;
  // A table paid in part or in full: reloaded while it owes, else left.
  virtual void AfterTablePayment() = 0;
  // The table is finished: the window goes back to the tables.
  virtual void LeaveTable() = 0;
  // A payment has ended, whatever became of it: an approval or a void may be
  // waiting for recovery now, or no longer.
  virtual void PaymentEnded() = 0;
};

// How the sales screen takes money: Pay (a counter sale, a whole table, a
// table's balance), a table's pre-payment, a part of a split bill, and a table
// order sent unpaid. Each road opens the payment popup with hooks that record
// every card request before it goes to the terminal and every approval as it
// arrives, has the sale stored before the popup says it is complete, and then
// prints and previews the receipt. A failure is reported to the cashier and
// logged by one shared step; a recorded card approval is either voided or left
// on the recovery list, never lost. One payment at a time.
class TSalesPaymentRoads {
 public:
  TSalesPaymentRoads(QWidget& screen, TSalesFlowService& salesFlow, ISalesPaymentHost& host);
  ~TSalesPaymentRoads();

  // From the moment a popup is about to open until its receipt is done with.
  bool InProgress() const { return inProgress_; }

  void Pay();
  void PrePay();
  // One part of a split bill; `follow` refreshes the panel once the table is
  // reloaded after the receipt.
  void PayDutchPart(const TDutchPayRequest& request, const TDutchPayQuote& quote, std::function<void()> follow);
  // The split panel opens (`open`) over a table whose order is saved.
  void StartDutchPay(const std::function<void()>& open);
  // The table's order is sent without payment and the table left.
  void CompleteTableOrder();

 private:
  // The road's first card transaction, run before the popup's first card
  // request goes to the terminal.
  using TApprovalBegin = std::function<TPaymentAttemptDraft(const std::vector<TOrderPaymentEntry>& tenders,
                                                            const QString& method, const TOrderPaymentEntry& request)>;
  // Stores the sale of the tenders that cover the amount: what follows the
  // popup's closing (the receipt), or nothing when the sale was not stored
  // (the cashier was told).
  using TRoadStore =
      std::function<std::function<void()>(const QString& method, const std::vector<TOrderPaymentEntry>& tenders)>;
  // Opens the popup with the road's hooks; true when the sale was stored.
  using TOpenPopup = std::function<bool(const TPaymentSaleHooks& hooks)>;
  // The message the cashier gets for an error text.
  using TFailureText = std::function<QString(const QString& error)>;

  // The step every road shares: runs `step`; an exception is logged under
  // `stage` and shown to the cashier (as a payment error unless `text` says
  // otherwise). False then.
  bool Guarded(const QString& stage, const std::function<void()>& step, const TFailureText& text = {});
  // The payment popup for `amount` (with a split part's context) and the hooks.
  bool OpenPopup(std::int32_t amount, const TPaymentPopupOptions& options, const TDutchPayContext& part,
                 const TPaymentSaleHooks& hooks);
  // One payment, from the popup to the receipt.
  void Run(const TOpenPopup& open, TApprovalBegin begin, TRoadStore store, std::function<void()> then = {});
  // A sale refused before anything was stored: the cashier is told and the
  // approvals taken for it are voided.
  std::function<void()> Refuse(const QString& message);
  // Completes the card attempt the popup recorded, or without one stores the
  // sale taken in cash with `storeCash`. On failure the cashier is told; a
  // recorded attempt is then on the recovery list.
  bool StoreSale(const QString& method, const std::vector<TOrderPaymentEntry>& tenders,
                 const std::function<TPartialSettlementResult()>& storeCash, TPartialSettlementResult& result);
  std::function<void()> StoreWholePayment(const QString& method, const std::vector<TOrderPaymentEntry>& tenders);
  std::function<void()> StorePartialPayment(bool prePayment, const QString& method,
                                            const std::vector<TOrderPaymentEntry>& tenders);
  std::function<void()> StoreDutchPayment(const TDutchPayRequest& request, const TDutchPayQuote& quote,
                                          const QString& method, const std::vector<TOrderPaymentEntry>& tenders);

  // False, after telling the cashier, when this table (its running order or a
  // part) took a card payment whose sale was never stored: that is recovered
  // before more is charged.
  bool TablePaymentsSettledOrWarn();
  bool SaveTableOrderForAction();
  std::int32_t AmountDue();

  // The popup's hooks for one payment: each card request is recorded before it
  // is sent (`begin` the first, on the same attempt each further one) and its
  // answer as it arrives, `store` stores the sale, and closing without
  // completing voids what was approved.
  TPaymentSaleHooks SaleHooks(TApprovalBegin begin, TPaymentStoreFunction store);
  bool RecordCardRequest(const TApprovalBegin& begin, const std::vector<TOrderPaymentEntry>& tenders,
                         const QString& method, const TOrderPaymentEntry& request);
  bool RecordApprovals(const std::vector<TOrderPaymentEntry>& tenders, const QString& method);
  // The terminal declined the request recorded for the popup now open.
  void CloseCardRequest();
  // Voids the approvals recorded for the popup now open (each void recorded as
  // it goes); when one cannot be voided the cashier is told and the attempt
  // stays on the recovery list.
  void VoidRecordedApprovals(const QString& stage);
  // The end of a payment command: the record is done with, the screen told.
  void EndPayment();

  // The receipt of a table's part or balance, from the stored order.
  void FinishTablePayment(const QString& orderId, const QString& method, const std::vector<TOrderPaymentEntry>& tenders,
                          std::int32_t remainingAfter);
  void StartPrinting(const TOrderDraft& draft, const TCartLineList& lines, const QString& previewText,
                     const QByteArray& receipt, bool tablePayment);
  void FinishCompletion(const TSalePrintJob::TOutcome& printed);

  QWidget& screen_;
  TSalesFlowService& salesFlow_;
  ISalesPaymentHost& host_;
  bool inProgress_ = false;
  // The attempt recording the card requests and approvals of the popup now
  // open; empty until its first card is requested, and again once a request
  // without an approval before it was declined.
  QString recordedAttemptId_;

  // A completion in flight: the receipt printing, then the preview.
  struct Completion {
    QString OrderId;
    QString PreviewText;
    QByteArray Receipt;
    bool TablePayment = false;  // a table payment: reload or close the table afterwards
    std::function<void()> Then;  // what the screen does once the table is reloaded or closed
  };
  std::unique_ptr<Completion> completion_;
  TSalePrintJob printJob_;
};
