/*
 * Runs the sales screen's payment commands, from the checks before a popup opens to the receipt
 * after it closes. Each road checks the cart and the table, then hands Run a popup opener, a begin
 * callback for the first card request, and a store callback that returns the receipt step.
 * SaleHooks ties the popup's card events to one attempt id in recordedAttemptId_, so a sale that
 * is refused, fails to store or is closed can void what was approved. StartPrinting parks the
 * receipt state in completion_ until the print job calls FinishCompletion. That call releases
 * inProgress_, which blocks a second payment in the meantime.
 */
#include "ui/sales/sales_payment_roads.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/order_repository.h"
#include "domain/payment_recovery_service.h"
#include "domain/sales_flow_service.h"
#include "printing/receipt_templates.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/vcl_compat.h"
#include "ui/popups/receipt_preview.h"

#include <QWidget>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Shown by RecordApprovals when an approval cannot be written to its attempt; the exception text
// is appended after the blank line.
const QString kCardBeginFailed = QStringLiteral(
    "카드 승인 후 로컬 주문 저장을 시작하지 못했습니다.\r\n같은 결제를 바로 다시 시도하지 말고 승인 내역을 먼저 확인해 "
    "주세요.\r\n\r\n");
// Chosen by StoreSale's failure text only when the sale was completing a recorded card attempt;
// cash-only failures get PaymentError instead.
const QString kCardFinalizeFailed = QStringLiteral(
    "카드 승인은 완료되었지만 로컬 저장 마감 중 오류가 발생했습니다.\r\n복구 필요 상태로 기록되었는지 확인해 "
    "주세요.\r\n\r\n");
const QString kNoItems = QStringLiteral("주문 항목이 없습니다.");
const QString kInvalidMethod = QStringLiteral("결제 수단이 올바르지 않습니다.");
// Stage name for voids made while storing or recording fails; the popup's GiveBack hook passes
// "Payment.Close" instead, so the two void paths carry different stages.
const QString kPaymentComplete = QStringLiteral("Payment.Complete");

QString PaymentError(const QString& message) {
  return QStringLiteral("결제 처리 중 오류가 발생했습니다: %1").arg(message);
}

QString PrintFailed(const QString& error) {
  return QStringLiteral("결제는 완료되었으나 영수증 출력에 실패했습니다.\r\n\r\n%1").arg(error);
}

// Used as Guarded's failure text in RecordCardRequest; the exception text follows whichever
// wording LocalText returns.
QString CardRequestNotRecorded(const QString& error) {
  return LocalText(QStringLiteral("카드 승인 요청을 기록하지 못해 단말기로 보내지 않았습니다.\r\n\r\n"),
                   QStringLiteral("The card request could not be recorded, so it was not sent to the "
                                  "terminal.\r\n\r\n")) +
         error;
}

// Clamps rather than wraps: 3,000,000,000 becomes 2,147,483,647, and anything below the 32-bit
// minimum becomes that minimum.
std::int32_t To32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The popup and the card terminal take 32-bit amounts: a larger one is refused,
// not cut down to one.
bool FitsPopup(std::int64_t amount) {
  // Only the upper bound is checked: 2,147,483,647 passes and 2,147,483,648 is refused; zero and
  // negative amounts pass here.
  if (amount <= std::numeric_limits<std::int32_t>::max()) return true;
  VclCompat::ShowMessage(PaymentError(QStringLiteral("Amount is out of range.")));
  return false;
}

// Any other method makes the store paths call Refuse, which also voids approvals already recorded
// for the popup.
bool ValidMethod(const QString& method) {
  return AppText::SameText(method, QStringLiteral("cash")) || AppText::SameText(method, QStringLiteral("card")) ||
         AppText::SameText(method, QStringLiteral("mixed"));
}

// The card was charged but its approval could not be written to its record: the
// log is then the only trace on this machine of what the terminal approved.
void LogUnrecordedApprovals(const QString& method, const std::vector<TOrderPaymentEntry>& tenders,
                            const QString& error) {
  // One line for the failure, then one per tender with its approval number and time, so each
  // approval can be matched against the terminal's own list.
  AppLog::WriteLog(
      QStringLiteral("[SalesMain] card approved but not recorded: method=%1 error=%2").arg(method, error));
  for (const TOrderPaymentEntry& t : tenders)
    AppLog::WriteLog(QStringLiteral("[SalesMain] card approved but not recorded: tender method=%1 amount=%2 "
                                    "approvalNo=%3 paidAt=%4")
                         .arg(t.PaymentMethod)
                         .arg(t.Amount)
                         .arg(t.ApprovalNo, t.PaidAt.toString(Qt::ISODate)));
}

// Read on every call, so begin callbacks that run later during the popup use the store profile
// current at that moment.
QString StoreId() { return TStoreContextService::CurrentStoreProfileId(); }

}  // namespace

TSalesPaymentRoads::TSalesPaymentRoads(QWidget& screen, TSalesFlowService& salesFlow, ISalesPaymentHost& host)
    : screen_(screen), salesFlow_(salesFlow), host_(host), printJob_(screen) {}

TSalesPaymentRoads::~TSalesPaymentRoads() = default;

// ---------------------------------------------------------------- the shared steps

bool TSalesPaymentRoads::Guarded(const QString& stage, const std::function<void()>& step, const TFailureText& text) {
  // Only std::exception is caught; anything else passes through to the caller.
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    const QString error = ExceptionMessage(e);
    AppLog::WriteLog(QStringLiteral("[SalesMain] %1: %2").arg(stage, error));
    // An empty TFailureText falls back to the generic payment error wording.
    VclCompat::ShowMessage(text ? text(error) : PaymentError(error));
    return false;
  }
}

void TSalesPaymentRoads::Run(const TOpenPopup& open, TApprovalBegin begin, TRoadStore store,
                             std::function<void()> then) {
  // Set before the popup opens, so any road method called meanwhile returns at its inProgress_
  // check.
  inProgress_ = true;
  // The popup has the sale stored before it says the payment is complete; what
  // follows its closing (the receipt) is left in `finish`.
  std::function<void()> finish;
  // Captures store and finish by reference, so this hook belongs to this call of Run; it records
  // the receipt step and tells the popup whether the sale was stored.
  const TPaymentStoreFunction storeSale = [&store, &finish](const std::vector<TOrderPaymentEntry>& tenders,
                                                           const QString& method) {
    finish = store(method, tenders);
    // An empty function, from Refuse or a failed StoreSale, reports the sale as not stored.
    return static_cast<bool>(finish);
  };
  bool paid = false;
  // paid is written only when open returns normally; an exception leaves it false and takes the
  // branch below.
  if (!Guarded(QStringLiteral("payment failed"), [&] { paid = open(SaleHooks(std::move(begin), storeSale)); })) {
    // The guard must not stay on and lock the table's payments.
    inProgress_ = false;
    EndPayment();
    return;
  }
  // finish is set only when the store hook ran and succeeded; requiring both keeps the receipt
  // step off when either the popup or the store said no.
  if (paid && finish) {
    finish();
    if (then) {
      // If finish started printing, then waits in completion_ for FinishCompletion; if finish did
      // not (for example FinishTablePayment found no stored order), then runs at once.
      if (completion_)
        completion_->Then = std::move(then);
      else
        then();
    }
  }
  // A completion that goes on printing keeps the guard until it is done.
  if (!completion_) inProgress_ = false;
  // Runs on every normal exit, so the attempt id never carries over to the next popup.
  EndPayment();
}

bool TSalesPaymentRoads::OpenPopup(std::int32_t amount, const TPaymentPopupOptions& options,
                                   const TDutchPayContext& part, const TPaymentSaleHooks& hooks) {
  // The sale goes to the road's store hook; what it holds is not needed here.
  std::vector<TOrderPaymentEntry> tenders;
  QString method;
  // Non-split roads pass a default TDutchPayContext, so the popup gets the split label and its
  // active flag only for a part.
  return TfrmPaymentPopup::Execute(&screen_, amount, options, part.Active, part.Label, tenders, method, hooks);
}

std::function<void()> TSalesPaymentRoads::Refuse(const QString& message) {
  VclCompat::ShowMessage(message);
  // A counter cash sale has no attempt id, so this void does nothing there.
  VoidRecordedApprovals(kPaymentComplete);
  // The empty function makes the store hook report failure to the popup.
  return {};
}

bool TSalesPaymentRoads::StoreSale(const QString& method, const std::vector<TOrderPaymentEntry>& tenders,
                                   const std::function<TPartialSettlementResult()>& storeCash,
                                   TPartialSettlementResult& result) {
  // Every card the popup approved is on the attempt's record: the sale completes
  // that attempt; a payment without one was taken in cash.
  const bool recorded = !recordedAttemptId_.isEmpty();
  return Guarded(
      QStringLiteral("payment not stored"),
      [&] { result = recorded ? salesFlow_.CompleteRecordedAttempt(recordedAttemptId_, method, tenders) : storeCash(); },
      [recorded](const QString& error) { return recorded ? kCardFinalizeFailed + error : PaymentError(error); });
}

// ---------------------------------------------------------------- the roads

void TSalesPaymentRoads::Pay() {
  // One payment at a time: a tap while the popup, the storing or the printing of
  // the previous one is still under way does nothing.
  if (inProgress_) return;
  if (salesFlow_.Cart().Lines().empty()) {
    VclCompat::ShowMessage(kNoItems);
    return;
  }
  const TSalesPaymentTable table = host_.PaymentTable();
  // The table's order is saved before totals and amounts are read, so they come from the saved
  // order.
  if (table.IsTable && !SaveTableOrderForAction()) return;
  const TCartTotals totals = salesFlow_.GetCartTotals();
  // Checks the cart total rather than the amount due, which is at most this total or the table
  // balance.
  if (!FitsPopup(totals.Total)) return;
  const std::int32_t due = AmountDue();
  const bool settled = table.IsTable && salesFlow_.IsTableSettledByPrePayment(table.TableId);
  // A table settled by pre-payment goes on with due 0: a total of 30,000 pre-paid in full gives
  // balance 0, AmountDue returns 0, and the popup still opens to close the table.
  if (due < 1 && !settled) {
    VclCompat::ShowMessage(QStringLiteral("이미 결제 완료 상태입니다."));
    return;
  }
  // Money already taken for this order (a stored payment, or a card approval
  // whose sale could not be stored) is settled first; a new card approval now
  // would only be refused after the customer was charged.
  if (!Guarded(QStringLiteral("payment refused"), [this] { salesFlow_.EnsureOrderNotPaid(); })) return;
  // Partial routes begin and store to the balance-payment calls, used once anything of the table
  // was already paid.
  const bool partial = table.IsTable && (settled || salesFlow_.GetTablePaidAmount(table.TableId) > 0);
  TPaymentPopupOptions options;
  TfrmPaymentPopup::InitPaymentContext(options);
  // The balance of a table paid in parts states the VAT that part will carry.
  options.VatAmount = partial            ? To32(salesFlow_.PartTaxAmount(table.TableId, due))
                      : totals.Total > 0 ? To32(static_cast<std::int64_t>(due) * totals.TaxAmount / totals.Total)
                                         : 0;
  if (table.IsTable) {
    // Earlier payments and the order total go into the popup only for tables.
    options.PriorPayments = salesFlow_.ListTablePriorPayments(table.TableId);
    options.OrderTotal = To32(totals.Total);
  }
  // Captures options by reference, which stays valid because Run finishes inside Pay.
  const TOpenPopup open = [this, due, &options](const TPaymentSaleHooks& hooks) {
    return OpenPopup(due, options, {}, hooks);
  };
  const TApprovalBegin begin = [this, partial](const std::vector<TOrderPaymentEntry>& t, const QString& m,
                                               const TOrderPaymentEntry& r) {
    // Reads the host's table again when the first card is requested, not the copy taken at the top
    // of Pay.
    const TSalesPaymentTable table = host_.PaymentTable();
    if (partial)
      return salesFlow_.BeginBalancePaymentExternal(StoreId(), table.TableId, t, m, table.GuestCount, r);
    if (table.IsTable)
      return salesFlow_.BeginTableExternalPayment(StoreId(), table.TableId, table.GuestCount, m, t, r);
    return salesFlow_.BeginExternalPayment(StoreId(), m, t, r);
  };
  Run(open, begin, [this, partial](const QString& m, const std::vector<TOrderPaymentEntry>& t) {
    return partial ? StorePartialPayment(false, m, t) : StoreWholePayment(m, t);
  });
}

void TSalesPaymentRoads::PrePay() {
  const TSalesPaymentTable table = host_.PaymentTable();
  // Counter sales are ignored silently; pre-payment exists only for tables.
  if (inProgress_ || !table.IsTable) return;
  if (salesFlow_.Cart().Lines().empty()) {
    VclCompat::ShowMessage(kNoItems);
    return;
  }
  if (!SaveTableOrderForAction()) return;
  // Uses the table's due amount from the service, not AmountDue.
  const std::int64_t due64 = salesFlow_.GetTableDueAmount(table.TableId);
  if (!FitsPopup(due64)) return;
  // FitsPopup has bounded the value above; values below 1 are stopped next.
  const std::int32_t due = static_cast<std::int32_t>(due64);
  if (due < 1) {
    VclCompat::ShowMessage(QStringLiteral("선결제할 금액이 없습니다."));
    return;
  }
  TPaymentPopupOptions options;
  options.PrePayment = true;
  options.VatAmount = To32(salesFlow_.PartTaxAmount(table.TableId, due));
  const TOpenPopup open = [this, due, &options](const TPaymentSaleHooks& hooks) {
    return OpenPopup(due, options, {}, hooks);
  };
  const TApprovalBegin begin = [this](const std::vector<TOrderPaymentEntry>& t, const QString& m,
                                      const TOrderPaymentEntry& r) {
    const TSalesPaymentTable table = host_.PaymentTable();
    return salesFlow_.BeginPrePaymentExternal(StoreId(), table.TableId, t, m, table.GuestCount, r);
  };
  Run(open, begin, [this](const QString& m, const std::vector<TOrderPaymentEntry>& t) {
    return StorePartialPayment(true, m, t);
  });
}

void TSalesPaymentRoads::PayDutchPart(const TDutchPayRequest& request, const TDutchPayQuote& quote,
                                      std::function<void()> follow) {
  // One payment at a time, also while the receipt of the previous part prints.
  if (inProgress_ || !SaveTableOrderForAction()) return;
  if (!FitsPopup(quote.QuotedAmount)) return;
  // request and quote are captured by reference; they outlive the popup because Run returns before
  // PayDutchPart does.
  const TOpenPopup open = [this, &request, &quote](const TPaymentSaleHooks& hooks) {
    const TSalesPaymentTable table = host_.PaymentTable();
    TDutchPayContext context;
    TDutchPayService::BuildContext(request, quote, table.Name, context);
    TPaymentPopupOptions options;
    TfrmPaymentPopup::InitPaymentContext(options);
    // In item mode, the tax is taken over the selected lines; other modes pass no selections.
    options.VatAmount = To32(salesFlow_.PartTaxAmount(
        table.TableId, quote.QuotedAmount,
        request.Mode == DutchPayMode::kItems ? request.Selections : std::vector<TDutchPayLineSelection>{}));
    return OpenPopup(To32(quote.QuotedAmount), options, context, hooks);
  };
  const TApprovalBegin begin = [this, &request, &quote](const std::vector<TOrderPaymentEntry>& t, const QString& m,
                                                       const TOrderPaymentEntry& r) {
    const TSalesPaymentTable table = host_.PaymentTable();
    return salesFlow_.BeginDutchPayExternal(StoreId(), table.TableId, m, table.GuestCount, request, quote,
                                            request.TableOrderId, t, r);
  };
  const TRoadStore store = [this, &request, &quote](const QString& m, const std::vector<TOrderPaymentEntry>& t) {
    return StoreDutchPayment(request, quote, m, t);
  };
  // The panel follows once the table is reloaded, which waits for the receipt.
  Run(open, begin, store, std::move(follow));
}

void TSalesPaymentRoads::StartDutchPay(const std::function<void()>& open) {
  if (inProgress_ || !host_.PaymentTable().IsTable) return;
  if (salesFlow_.Cart().Lines().empty()) {
    VclCompat::ShowMessage(kNoItems);
    return;
  }
  if (!SaveTableOrderForAction()) return;
  // An exception from the panel is logged and shown with the generic payment error text.
  Guarded(QStringLiteral("OpenDutchPay failed"), open);
}

void TSalesPaymentRoads::CompleteTableOrder() {
  if (salesFlow_.Cart().Lines().empty()) {
    VclCompat::ShowMessage(kNoItems);
    return;
  }
  // A table with a card approval waiting for recovery is not sent.
  if (!TablePaymentsSettledOrWarn()) return;
  const TSalesPaymentTable table = host_.PaymentTable();
  if (!Guarded(QStringLiteral("table order not sent"), [&] {
        salesFlow_.SaveCurrentTableOrder(StoreId(), table.TableId, QStringLiteral("pos_table"),
                                         QStringLiteral("table"), table.GuestCount);
      }))
    return;
  // The order is reset before the table is left; both run only after the save succeeded.
  host_.ResetOrder();
  host_.LeaveTable();
}

// ---------------------------------------------------------------- storing

std::function<void()> TSalesPaymentRoads::StoreWholePayment(const QString& method,
                                                            const std::vector<TOrderPaymentEntry>& tenders) {
  // Runs inside the popup's store hook, so the cart is checked again at that moment.
  if (salesFlow_.Cart().Lines().empty()) return Refuse(kNoItems);
  if (!ValidMethod(method)) return Refuse(kInvalidMethod);
  const QString store = StoreId();
  TOrderDraft draft;
  QString previewText;
  QByteArray receipt;
  // The receipt is built before anything is stored, so a receipt that cannot be built refuses the
  // sale with nothing written.
  if (!Guarded(QStringLiteral("receipt not built, payment refused"), [&] {
        draft = salesFlow_.BuildOrderDraft(store);
        draft.PaymentMethod = method;
        TReceiptTemplates::BuildReceipt(draft, ViewOfLines(salesFlow_.Cart().Lines()), tenders,
                                        TStoreContextService::ReceiptBarcodeEnabled(), previewText, 0, {}, receipt);
      })) {
    // Guarded has already told the cashier; the approvals taken for this sale are then voided.
    VoidRecordedApprovals(kPaymentComplete);
    return {};
  }
  const TSalesPaymentTable table = host_.PaymentTable();
  TPartialSettlementResult stored;
  const auto storeCash = [&] {
    if (table.IsTable)
      salesFlow_.FinalizeTableLocal(store, table.TableId, method, tenders);
    else
      salesFlow_.FinalizeLocal(store, method, tenders);
    // The whole-sale path does not use the result, so an empty one is returned.
    return TPartialSettlementResult{};
  };
  if (!StoreSale(method, tenders, storeCash, stored)) return {};
  // Copies the draft and receipt, but reads the cart's lines when finish runs, not when the sale
  // was stored.
  return [this, draft, previewText, receipt] {
    StartPrinting(draft, salesFlow_.Cart().Lines(), previewText, receipt, false);
  };
}

std::function<void()> TSalesPaymentRoads::StorePartialPayment(bool prePayment, const QString& method,
                                                              const std::vector<TOrderPaymentEntry>& tenders) {
  if (!ValidMethod(method)) return Refuse(kInvalidMethod);
  const TSalesPaymentTable table = host_.PaymentTable();
  TPartialSettlementResult result;
  const auto storeCash = [&] {
    return prePayment ? salesFlow_.CommitPrePayment(StoreId(), table.TableId, tenders, method, table.GuestCount)
                      : salesFlow_.CommitBalancePayment(StoreId(), table.TableId, tenders, method, table.GuestCount);
  };
  if (!StoreSale(method, tenders, storeCash, result)) return {};
  // Only a pre-payment prints what the table still owes, taken from the stored result; a balance
  // payment prints 0.
  const std::int32_t remainingAfter = prePayment ? To32(result.RemainingAmount) : 0;
  // Captures by value, since this runs after the popup and these arguments have gone.
  return [this, orderId = result.OrderId, method, tenders, remainingAfter] {
    FinishTablePayment(orderId, method, tenders, remainingAfter);
  };
}

std::function<void()> TSalesPaymentRoads::StoreDutchPayment(const TDutchPayRequest& request,
                                                            const TDutchPayQuote& quote, const QString& method,
                                                            const std::vector<TOrderPaymentEntry>& tenders) {
  if (!ValidMethod(method)) return Refuse(kInvalidMethod);
  const TSalesPaymentTable table = host_.PaymentTable();
  TPartialSettlementResult result;
  const auto storeCash = [&] {
    return salesFlow_.CommitDutchPayLocal(StoreId(), table.TableId, method, tenders, table.GuestCount, request, quote,
                                          request.TableOrderId);
  };
  if (!StoreSale(method, tenders, storeCash, result)) return {};
  // The remainder comes from the quote, not from the stored result.
  const std::int32_t remainingAfter = To32(quote.RemainingAfter);
  return [this, orderId = result.OrderId, method, tenders, remainingAfter] {
    FinishTablePayment(orderId, method, tenders, remainingAfter);
  };
}

// ---------------------------------------------------------------- the table's guards

bool TSalesPaymentRoads::TablePaymentsSettledOrWarn() {
  // A non-empty text is both the message shown and the reason to refuse.
  const QString waits = TSalesFlowService::TableApprovalWaits(host_.PaymentTable().TableId);
  if (!waits.isEmpty()) VclCompat::ShowMessage(waits);
  return waits.isEmpty();
}

bool TSalesPaymentRoads::SaveTableOrderForAction() {
  const TSalesPaymentTable table = host_.PaymentTable();
  // Counter sales and empty carts pass without saving or checking recovery.
  if (!table.IsTable || salesFlow_.Cart().Lines().empty()) return true;
  // A card payment of the table waits for the recovery badge: the table is
  // neither saved nor charged until it is settled.
  if (!TablePaymentsSettledOrWarn()) return false;
  return Guarded(
      QStringLiteral("table order not saved"),
      [&] { salesFlow_.SaveTableOrderIfNotEmpty(StoreId(), table.TableId, table.GuestCount); },
      [](const QString& error) { return QStringLiteral("주문 저장에 실패했습니다.\r\n%1").arg(error); });
}

std::int32_t TSalesPaymentRoads::AmountDue() {
  const TSalesPaymentTable table = host_.PaymentTable();
  const std::int64_t total = salesFlow_.GetCartTotals().Total;
  // A counter sale owes its clamped cart total.
  if (!table.IsTable) return To32(total);
  const std::int64_t balance = salesFlow_.GetTableBalance(table.TableId);
  // An open balance wins: a total of 50,000 with 20,000 already paid gives 30,000.
  if (balance >= 1) return To32(balance);
  // No balance: 0 when pre-payment settled the table, otherwise the whole cart total.
  return salesFlow_.IsTableSettledByPrePayment(table.TableId) ? 0 : To32(total);
}

// ---------------------------------------------------------------- the card record

TPaymentSaleHooks TSalesPaymentRoads::SaleHooks(TApprovalBegin begin, TPaymentStoreFunction store) {
  // Cleared for each popup, so hooks of a new payment never complete an earlier attempt.
  recordedAttemptId_.clear();
  TPaymentSaleHooks hooks(std::move(store));
  // begin is moved into the hook; RecordCardRequest takes it by reference on every request.
  hooks.RecordRequest = [this, begin = std::move(begin)](const std::vector<TOrderPaymentEntry>& t, const QString& m,
                                                         const TOrderPaymentEntry& r) {
    return RecordCardRequest(begin, t, m, r);
  };
  hooks.RecordApproval = [this](const std::vector<TOrderPaymentEntry>& t, const QString& m) {
    return RecordApprovals(t, m);
  };
  // A declined request is closed on its record.
  hooks.RecordDecline = [this] { CloseCardRequest(); };
  // The popup closing without a completed sale voids every recorded approval.
  hooks.GiveBack = [this] { VoidRecordedApprovals(QStringLiteral("Payment.Close")); };
  return hooks;
}

bool TSalesPaymentRoads::RecordCardRequest(const TApprovalBegin& begin, const std::vector<TOrderPaymentEntry>& tenders,
                                           const QString& method, const TOrderPaymentEntry& request) {
  return Guarded(
      QStringLiteral("card request of %1 not recorded, not sent").arg(request.Amount),
      [&] {
        // The first request starts the attempt and keeps its id; a later one, such as a second
        // card, is added to the same attempt.
        if (recordedAttemptId_.isEmpty())
          recordedAttemptId_ = begin(tenders, method, request).PaymentAttemptId;
        else
          salesFlow_.RecordCardRequest(recordedAttemptId_, method, tenders, request);
      },
      CardRequestNotRecorded);
}

bool TSalesPaymentRoads::RecordApprovals(const std::vector<TOrderPaymentEntry>& tenders, const QString& method) {
  try {
    salesFlow_.UpdateApprovalRecord(recordedAttemptId_, method, tenders);
    return true;
  } catch (const std::exception& e) {
    LogUnrecordedApprovals(method, tenders, ExceptionMessage(e));
    // The approval details are logged before the message, so they survive even if the void below
    // fails.
    VclCompat::ShowMessage(kCardBeginFailed + ExceptionMessage(e));
  }
  // The record holds the newest approval only as its request: it is voided as
  // it is, and once the terminal has taken it back the request is closed; the
  // earlier ones go through their record. A void that fails leaves the request
  // on the recovery list, for the owner to read off the terminal.
  QString failure;
  try {
    // Only the newest tender is voided here, so the list must hold at least that approval.
    const TVanApprovalResponse voided = TfrmPaymentPopup::VoidCardTender(tenders.back(), kPaymentComplete);
    if (!SalesFlowTypes::VanResponseSucceeded(voided))
      failure = voided.DisplayMessage.isEmpty() ? voided.Result.Message : voided.DisplayMessage;
  } catch (const std::exception& e) {
    failure = ExceptionMessage(e);
  }
  // After a successful void, the newest request is closed, then the earlier approvals are voided
  // through the attempt.
  if (failure.isEmpty()) {
    CloseCardRequest();
    VoidRecordedApprovals(kPaymentComplete);
  } else {
    AppUIUtils::ShowMessageBox(&screen_, PaymentRecoveryTexts::VoidDeclined(failure),
                               LocalText(QStringLiteral("카드 승인"), QStringLiteral("Card Approval")),
                               MsgFlags::Ok | MsgFlags::IconWarning);
  }
  // Every path that reaches here reports the approval as not recorded.
  return false;
}

void TSalesPaymentRoads::CloseCardRequest() {
  if (recordedAttemptId_.isEmpty()) return;
  try {
    // If the service does not close it, the id stays, so EndPayment clears it and the attempt
    // stays on record.
    if (!salesFlow_.CloseCardRequest(recordedAttemptId_, PaymentRecoveryTexts::kRequestDeclined)) return;
  } catch (const std::exception& e) {
    // The request stays on the recovery list, where the owner settles it.
    AppLog::WriteLog(QStringLiteral("[SalesMain] card request of attempt %1 not closed: %2")
                         .arg(recordedAttemptId_, ExceptionMessage(e)));
    return;
  }
  // Cleared only after the close succeeded.
  recordedAttemptId_.clear();
  // A counter sale's order went with the request; the cart goes on as a new one.
  if (!host_.PaymentTable().IsTable) host_.RenderCart();
}

void TSalesPaymentRoads::VoidRecordedApprovals(const QString& stage) {
  if (recordedAttemptId_.isEmpty()) return;
  // The id is taken before voiding, so a second call, for example GiveBack after Refuse, finds
  // nothing to void.
  const QString attemptId = std::exchange(recordedAttemptId_, QString());
  // Through the popup's card service, as the approvals were taken.
  const TCardVoidFunction voidCard = [stage](const QString&, const TOrderPaymentEntry& tender, const QString&) {
    return TfrmPaymentPopup::VoidCardTender(tender, stage);
  };
  try {
    TPaymentRecoveryService::VoidAttempt(attemptId, voidCard);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("[SalesMain] recorded approvals of attempt %1 not voided: %2")
                         .arg(attemptId, ExceptionMessage(e)));
    AppUIUtils::ShowMessageBox(&screen_, ExceptionMessage(e),
                               LocalText(QStringLiteral("카드 승인"), QStringLiteral("Card Approval")),
                               MsgFlags::Ok | MsgFlags::IconWarning);
    // On failure the counter order is not renewed; the attempt stays for recovery.
    return;
  }
  // A counter sale's order was cancelled with its approvals; the cart goes on
  // as a new order. A table keeps its running order.
  if (!host_.PaymentTable().IsTable) {
    // Renewed only after all voids succeeded.
    salesFlow_.RenewOrderIdentity();
    host_.RenderCart();
  }
}

void TSalesPaymentRoads::EndPayment() {
  recordedAttemptId_.clear();
  host_.PaymentEnded();
}

// ---------------------------------------------------------------- receipts

void TSalesPaymentRoads::FinishTablePayment(const QString& orderId, const QString& method,
                                            const std::vector<TOrderPaymentEntry>& tenders,
                                            std::int32_t remainingAfter) {
  // The payment is stored: whatever goes wrong from here on is a printing
  // problem, and the screen still moves on, so the same money is not taken twice.
  TOrderDraft draft;
  QString previewText;
  QByteArray receipt;
  TCartLineList lines;
  QString buildError;
  bool found = false;
  try {
    TOrderRepository orders;
    // An order that is not found ends without a receipt or message, but the host still moves on
    // below.
    found = orders.LoadOrderDraft(orderId, false, draft);
    if (found) {
      QString parentId;
      // Only a balance payment links to its parent table order.
      if (AppText::SameText(draft.SettlementKind, QStringLiteral("balance_pay"))) parentId = draft.ParentTableOrderId;
      // A balance payment with lines still in the cart prints from the cart; the lines are copied,
      // so the receipt does not share them with the cart.
      const bool fromCart =
          AppText::SameText(draft.SettlementKind, QStringLiteral("balance_pay")) && !salesFlow_.Cart().Lines().empty();
      if (fromCart) {
        draft = salesFlow_.BuildOrderDraft(StoreId());
        draft.PaymentMethod = method;
        draft.SettlementKind = QStringLiteral("balance_pay");
        for (const auto& l : salesFlow_.Cart().Lines()) lines.push_back(std::make_unique<TCartLine>(*l));
      } else {
        // Any other settlement prints the lines stored with the order.
        lines = orders.LoadCartLines(orderId, false);
      }
      // The receipt that closes the table shows the whole table: the units item
      // splits paid (no longer in the cart) and every earlier payment.
      if (fromCart && !AppText::IsBlank(parentId)) salesFlow_.AddPaidItemParts(parentId, draft, lines);
      // Earlier payments of the table session, taken from the parent, other than this order.
      const std::vector<TTablePriorPaymentEntry> prior =
          AppText::IsBlank(parentId) ? std::vector<TTablePriorPaymentEntry>{}
                                     : salesFlow_.ListEarlierSessionPayments(parentId, orderId);
      TReceiptTemplates::BuildReceipt(draft, ViewOfLines(lines), tenders, TStoreContextService::ReceiptBarcodeEnabled(),
                                      previewText, remainingAfter, prior, receipt);
    }
  } catch (const std::exception& e) {
    buildError = ExceptionMessage(e);
    // Forces the path below, which reports the error and still lets the host move on.
    found = false;
  }
  if (!found) {
    if (!buildError.isEmpty()) VclCompat::ShowMessage(PrintFailed(buildError));
    host_.AfterTablePayment();
    return;
  }
  StartPrinting(draft, lines, previewText, receipt, true);
}

void TSalesPaymentRoads::StartPrinting(const TOrderDraft& draft, const TCartLineList& lines,
                                       const QString& previewText, const QByteArray& receipt, bool tablePayment) {
  // Created before Start, so Run sees completion_ and keeps inProgress_ on until the print job
  // reports back.
  completion_ = std::make_unique<Completion>();
  completion_->OrderId = draft.OrderId;
  completion_->PreviewText = previewText;
  completion_->Receipt = receipt;
  completion_->TablePayment = tablePayment;
  // The callback may come later; FinishCompletion then ends the payment.
  printJob_.Start(draft, lines, receipt, [this](TSalePrintJob::TOutcome printed) { FinishCompletion(printed); });
}

void TSalesPaymentRoads::FinishCompletion(const TSalePrintJob::TOutcome& printed) {
  // Taking completion_ out makes a repeated call do nothing.
  std::unique_ptr<Completion> done = std::move(completion_);
  if (!done) return;
  try {
    // The preview opens whether printing succeeded or failed; its own failure is only logged.
    TfrmReceiptPreview::Execute(&screen_, done->PreviewText, done->Receipt);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("[SalesMain] receipt preview failed: ") + ExceptionMessage(e));
  }
  // Read before the host resets or reloads, since that can change the table shown.
  const bool wasTable = host_.PaymentTable().IsTable;
  if (done->TablePayment)
    host_.AfterTablePayment();
  else
    host_.ResetOrder();
  // Released before the print message and Then, so a road started from Then is not blocked.
  inProgress_ = false;
  if (printed.Failed) {
    // The message goes away with a tap; the log keeps what was not printed.
    AppLog::WriteLog(QStringLiteral("[SalesMain] printing failed for order %1: %2")
                         .arg(done->OrderId, QString(printed.Error).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
    VclCompat::ShowMessage(PrintFailed(printed.Error));
  }
  if (done->Then) done->Then();
  // A table paid in one go is finished: the window goes back to the tables.
  if (wasTable && !done->TablePayment && host_.PaymentTable().IsTable) host_.LeaveTable();
}
