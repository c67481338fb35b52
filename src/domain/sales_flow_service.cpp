/*
 * Drives a counter sale from cart to stored order. It holds the cart and the current order's
 * identity: OrderId, daily display number, business date, terminal code and sequence. A cash sale
 * is stored whole by FinalizeLocal. A card sale first stores the order and an attempt in
 * BeginExternalPayment, and after approval FinalizeExternal completes it, falling back to
 * MarkForRecovery when that write fails. Both paths call EnsureOrderNotPaid first and run their
 * first write through WriteNumberedSale, which takes back a daily number whose transaction rolled
 * back.
 */
#include "domain/sales_flow_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/local_schema_manager.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/order_payment_repository.h"
#include "domain/order_repository.h"
#include "domain/payment_attempt_repository.h"
#include "domain/payment_service.h"
#include "domain/table_order_repository.h"
#include "domain/tax_service.h"

namespace {

// Spells a flag as "True" or "False" for the durability log line.
QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// Message stored on the attempt when a counter sale fails to finalize after its card approval.
const QString kCounterFinalizeFailed = QStringLiteral("Finalize failed after external approval.");

}  // namespace

// The cart holds a raw pointer to the tax service, which this object also owns, so the tax service
// must outlive the cart.
TSalesFlowService::TSalesFlowService()
    : tax_service_(std::make_unique<TTaxService>()),
      cart_(std::make_unique<TCartService>(tax_service_.get())),
      order_repository_(std::make_unique<TOrderRepository>()),
      order_payment_repository_(std::make_unique<TOrderPaymentRepository>()),
      payment_attempt_repository_(std::make_unique<TPaymentAttemptRepository>()),
      table_order_repository_(std::make_unique<TTableOrderRepository>()) {
  cart_->SetStoreProfileId(TStoreContextService::CurrentStoreProfileId());
  // Every new service starts on a fresh order id with an empty cart.
  StartNewOrder();
}

TSalesFlowService::~TSalesFlowService() = default;

void TSalesFlowService::StartNewOrder() {
  RenewOrderIdentity();
  cart_->Clear();
}

// Clearing the number fields makes the next EnsureOrderIdentity take a new daily number.
// TerminalDailySequence 0 stands for none held.
void TSalesFlowService::RenewOrderIdentity() {
  OrderId = TAppId::NewId();
  DisplayOrderNo.clear();
  BusinessDate.clear();
  TerminalCode.clear();
  TerminalDailySequence = 0;
  // The lines stay with the cancelled order that stored them; the cart's lines
  // become new ones, or saving the new order would take them from it.
  for (const auto& line : cart_->Lines()) line->LineId = TAppId::NewId();
}

// ------------------------------------------------------------ pricing and drafts

TCartTotals TSalesFlowService::GetCartTotals() {
  // The store profile is refreshed on each call, so totals follow the current profile.
  cart_->SetStoreProfileId(TStoreContextService::CurrentStoreProfileId());
  TCartTotals totals;
  cart_->CartTotals(totals);
  return totals;
}

QString TSalesFlowService::GetTaxLabel(const TCartTotals& totals) {
  return tax_service_->GetTaxLabel(TStoreContextService::CurrentStoreProfileId(), totals);
}

TTaxTreatment TSalesFlowService::MenuTaxTreatment(const TMenuCatalogItem& menu) const {
  return tax_service_->MenuTaxTreatment(menu, TStoreContextService::CurrentStoreProfileId());
}

// Values already held win over the stored row, and the stored row only fills gaps. Example: a new
// order has no row, so the business date comes from the store context and a number is taken. A
// reloaded order gets every field from its row and takes no new number.
void TSalesFlowService::EnsureOrderIdentity(const QString& storeProfileId) {
  const TOrderNumberingInfo info = order_repository_->ReadOrderNumbering(OrderId);
  if (info.Found) {
    if (DisplayOrderNo.isEmpty()) DisplayOrderNo = info.DisplayOrderNo;
    if (BusinessDate.isEmpty()) BusinessDate = info.BusinessDate;
    if (TerminalDailySequence == 0) TerminalDailySequence = info.TerminalDailySequence;
    if (TerminalCode.isEmpty()) TerminalCode = info.TerminalCodeSnapshot;
  }
  if (BusinessDate.isEmpty()) BusinessDate = TStoreContextService::CurrentBusinessDate();
  if (DisplayOrderNo.isEmpty()) {
    // Cleared so the terminal code always comes from the same call that issued the number.
    TerminalCode.clear();
    const TDailyOrderNumber number = order_repository_->NextDailyOrderNumber(
        storeProfileId, TerminalId, BusinessDate, TStoreContextService::CurrentTerminalCode());
    DisplayOrderNo = number.DisplayOrderNo;
    TerminalCode = number.TerminalCode;
    TerminalDailySequence = number.Sequence;
  }
}

// OrderNo is set to the OrderId. A draft is always a 'store' order from 'pos', pending in both
// order and payment status.
TOrderDraft TSalesFlowService::BuildOrderDraft(const QString& storeProfileId) {
  EnsureOrderIdentity(storeProfileId);
  TOrderDraft draft;
  draft.OrderId = OrderId;
  draft.OrderNo = OrderId;
  draft.DisplayOrderNo = DisplayOrderNo;
  draft.BusinessDate = BusinessDate;
  draft.TerminalDailySequence = TerminalDailySequence;
  draft.TerminalCodeSnapshot = TerminalCode;
  draft.StoreProfileId = storeProfileId;
  draft.TerminalId = TerminalId;
  draft.OrderType = QStringLiteral("store");
  draft.SalesChannel = QStringLiteral("pos");
  draft.OrderStatus = OrderStatus::Pending;
  draft.PaymentStatus = PaymentStatus::Pending;
  draft.Totals = GetCartTotals();
  draft.TaxLines = draft.Totals.TaxLines;
  draft.OrderDiscount = cart_->GetOrderDiscount();
  draft.PlacedAt = TAppClock::Now();
  return draft;
}

// Returns false for a blank id or an order that cannot be loaded, leaving the cart and identity as
// they were.
bool TSalesFlowService::LoadOrderIntoCart(const QString& orderId, bool fromTableSession) {
  if (AppText::IsBlank(orderId)) return false;
  TOrderDraft draft;
  if (!order_repository_->LoadOrderDraft(orderId, fromTableSession, draft)) return false;
  cart_->Clear();
  OrderId = draft.OrderId;
  DisplayOrderNo = draft.DisplayOrderNo;
  BusinessDate = draft.BusinessDate;
  TerminalDailySequence = draft.TerminalDailySequence;
  TerminalCode = draft.TerminalCodeSnapshot;
  const TCartLineList lines = order_repository_->LoadCartLines(orderId, fromTableSession);
  for (const auto& line : lines)
    cart_->AddStoredLine(line->MenuId, line->MenuName, line->TaxTreatment, line->LineId, line->ManualDiscount,
                         line->AutoDiscount, line->Quantity, line->Options, line->UnitPrice);
  // The order discount is applied after the lines are back in the cart.
  cart_->SetOrderDiscount(draft.OrderDiscount);
  return true;
}

// ------------------------------------------------------------ cart edits

void TSalesFlowService::SetLineQuantity(const QString& lineId, std::int32_t quantity) { cart_->SetQuantity(lineId, quantity); }

void TSalesFlowService::RemoveLine(const QString& lineId) { cart_->RemoveLine(lineId); }

void TSalesFlowService::SetOrderDiscount(const TOrderDiscountState& discount) { cart_->SetOrderDiscount(discount); }

// An unknown line id is ignored.
void TSalesFlowService::SetLineManualDiscount(const QString& lineId, const TLineDiscountState& discount) {
  TCartLine* line = nullptr;
  if (cart_->FindLine(lineId, line) && line) line->ManualDiscount = discount;
}

// The old options are dropped, and the new ones go in one by one through AddOption.
void TSalesFlowService::ReplaceLineOptions(const QString& lineId, const std::vector<TCartLineOption>& options) {
  TCartLine* line = nullptr;
  if (!cart_->FindLine(lineId, line) || !line) return;
  line->Options.clear();
  for (const TCartLineOption& option : options) line->AddOption(option);
}

// ------------------------------------------------------------ counter payment

void TSalesFlowService::EnsureOrderNotPaid() {
  // A card approval is recorded as an approved attempt the moment it arrives, so
  // an attempt that never reached "finalized" (and was not voided) stands for
  // money already taken. The cash road leaves none.
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT lower(IFNULL(o.payment_status, '')) = 'paid', "
      "EXISTS (SELECT 1 FROM payment_attempts p WHERE p.order_id = o.order_id "
      "AND p.finalization_status NOT IN ('finalized', 'voided')) "
      "FROM orders o WHERE o.order_id = :order_id"));
  // No order row means the order was never saved, so there is nothing to check.
  q.Bind("order_id", OrderId);
  if (!q.Step()) return;
  const bool paid = q.Int64(0) != 0;
  const bool unfinished = q.Int64(1) != 0;
  q.Reset();
  const QString label = DisplayOrderNo.isEmpty() ? OrderId : DisplayOrderNo;
  // 'paid' is checked before unfinished attempts, so a paid order always reports as paid.
  if (paid) throw AppError(QStringLiteral("Order %1 is already paid; it is not charged again.").arg(label));
  if (unfinished)
    throw AppError(QStringLiteral("Order %1 has a card payment whose sale was not completed; "
                                  "complete it through the \"복구 필요\" payment recovery badge at the top of the "
                                  "screen before charging again.")
                       .arg(label));
}

// Wraps one write callback in a single transaction. Example: no number is held, the callback takes
// sequence 7, and the commit fails. DisplayOrderNo and the other fields go back to their held
// values, so the next try takes a number afresh.
void TSalesFlowService::WriteNumberedSale(const std::function<void()>& write) {
  // One commit for the sale's first write: an order without a daily number yet
  // takes it inside the sale's own transaction. A failed write rolls the counter
  // back with the rest, so the number is forgotten here as well; nothing outside
  // the transaction has seen it (it is printed only once the sale is stored),
  // and the stored orders stay the proof the next number is checked against, so
  // no two orders of a day ever share one. A number already held (a preview took
  // it in a step of its own) is kept.
  const QString heldNumber = DisplayOrderNo;
  const QString heldDate = BusinessDate;
  const QString heldCode = TerminalCode;
  const std::int32_t heldSequence = TerminalDailySequence;
  try {
    DbTransaction tx(Db());
    write();
    tx.Commit();
  } catch (...) {
    DisplayOrderNo = heldNumber;
    BusinessDate = heldDate;
    TerminalCode = heldCode;
    TerminalDailySequence = heldSequence;
    throw;
  }
}

// Everything is one transaction: the order, an attempt written straight as approved and finalized,
// the payment rows, and the order marked paid. Without tenders, a single tender of the draft total
// is used, and a total of 0 stores no payment row.
void TSalesFlowService::FinalizeLocal(const QString& storeProfileId, const QString& paymentMethod,
                                      const std::vector<TOrderPaymentEntry>& tenders) {
  EnsureOrderNotPaid();
  WriteNumberedSale([&] {
    TOrderDraft draft = BuildOrderDraft(storeProfileId);
    draft.PaymentMethod = paymentMethod;
    const TPaymentAttemptDraft attempt = NewOrderAttempt(paymentMethod, draft.Totals.Total);
    const std::vector<TOrderPaymentEntry> payments = ResolvePayments(paymentMethod, tenders, attempt.Amount);
    order_repository_->SaveOrder(draft, cart_->Lines());
    payment_attempt_repository_->Upsert(attempt);
    payment_attempt_repository_->UpdateStatus(attempt.PaymentAttemptId, AttemptState::Approved,
                                              AttemptState::Finalized, AttemptState::RecoveryNone, {}, {}, {});
    order_payment_repository_->ReplaceForOrder(OrderId, payments);
    order_repository_->UpdatePaymentStatus(OrderId, OrderStatus::Confirmed, paymentMethod, PaymentStatus::Paid);
  });
  // The sale is stored. What follows only reports.
  LogDurabilityCheck();
}

// Stores the order as pending together with an attempt. RecordApproval is called with no table and
// no settlement, so the counter road is recorded. The returned attempt's id is what
// FinalizeExternal needs later.
TPaymentAttemptDraft TSalesFlowService::BeginExternalPayment(const QString& storeProfileId,
                                                             const QString& paymentMethod,
                                                             const std::vector<TOrderPaymentEntry>& tenders,
                                                             const std::optional<TOrderPaymentEntry>& request) {
  EnsureOrderNotPaid();
  TPaymentAttemptDraft attempt;
  WriteNumberedSale([&] {
    TOrderDraft draft = BuildOrderDraft(storeProfileId);
    draft.PaymentMethod = paymentMethod;
    attempt = NewOrderAttempt(paymentMethod, draft.Totals.Total);
    order_repository_->SaveOrder(draft, cart_->Lines());
    payment_attempt_repository_->Upsert(attempt);
    RecordApproval(attempt, paymentMethod, tenders, {}, nullptr, request);
  });
  return attempt;
}

void TSalesFlowService::FinalizeExternal(const QString& paymentAttemptId, const QString& paymentMethod,
                                         const std::vector<TOrderPaymentEntry>& tenders) {
  // The amount is the cart's total at this moment, not the attempt's. Payments and the approval
  // number are resolved before the transaction opens.
  const TCartTotals totals = GetCartTotals();
  const std::vector<TOrderPaymentEntry> payments = ResolvePayments(paymentMethod, tenders, totals.Total);
  const QString approvalNo = FirstApprovalNo(payments);
  try {
    DbTransaction tx(Db());
    payment_attempt_repository_->UpdateStatus(paymentAttemptId, AttemptState::Approved, AttemptState::Finalized,
                                              AttemptState::RecoveryNone, approvalNo, {}, {});
    order_payment_repository_->ReplaceForOrder(OrderId, payments);
    order_repository_->UpdatePaymentStatus(OrderId, OrderStatus::Confirmed, paymentMethod, PaymentStatus::Paid);
    payment_attempt_repository_->SetPaymentMethod(paymentAttemptId, paymentMethod);
    tx.Commit();
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("Payment.FinalizeExternal: order=%1 attempt=%2 failed after approval: %3")
                         .arg(OrderId, paymentAttemptId, ExceptionMessage(e)));
    MarkForRecovery(paymentAttemptId, approvalNo, kCounterFinalizeFailed);
    throw;
  }
}

// Tries RecoveryRequired first and falls back to RecoveryManualReview only if that write fails,
// each in its own transaction. The approval status stays Approved while finalization goes back to
// Pending. When both fail, the failure is only logged and nothing is thrown.
void TSalesFlowService::MarkForRecovery(const QString& attemptId, const QString& approvalNo, const QString& message) {
  for (const QString& recovery : {AttemptState::RecoveryRequired, AttemptState::RecoveryManualReview}) {
    try {
      DbTransaction tx(Db());
      payment_attempt_repository_->UpdateStatus(attemptId, AttemptState::Approved, AttemptState::Pending, recovery,
                                                approvalNo, {}, message);
      tx.Commit();
      AppLog::WriteLog(QStringLiteral("Payment.Recovery: attempt=%1 marked %2").arg(attemptId, recovery));
      return;
    } catch (const std::exception& e) {
      AppLog::WriteLog(
          QStringLiteral("Payment.Recovery: attempt=%1 could not be marked %2: %3").arg(attemptId, recovery, ExceptionMessage(e)));
    }
  }
}

// Everything sits inside one try, so a failed check only logs and never touches the committed
// sale.
void TSalesFlowService::LogDurabilityCheck() {
  try {
    TLocalSchemaManager::LogPaths(QStringLiteral("Payment.FinalizeLocal"));
    // The counts are of the sale's business day, which holds the sale: counting
    // every order of the file would make each sale slower as the years pile up.
    Statement count = Db().NewQuery(QStringLiteral("SELECT COUNT(*) FROM orders WHERE business_date = :business_date"));
    count.Bind("business_date", BusinessDate);
    const std::int64_t conn = count.Step() ? count.Int64(0) : 0;
    count.Reset();
    const std::int64_t ro = TLocalSchemaManager::CountOrdersReadOnly(BusinessDate);
    // The sqlite3 shell reads the same file as the read-only handle, at the cost
    // of a process start that would outweigh the sale itself; it is asked only
    // when the two counts in this process already disagree.
    const std::int64_t disk = conn == ro ? ro : TLocalSchemaManager::CountOrdersCli(BusinessDate);
    AppLog::WriteLog(QStringLiteral("Payment.FinalizeLocal: order=%1 display=%2 conn_orders=%3 ro_orders=%4 "
                                    "disk_orders=%5 sql_autocommit=%6 in_txn=%7")
                         .arg(OrderId, DisplayOrderNo)
                         .arg(conn)
                         .arg(ro)
                         .arg(disk)
                         .arg(BoolText(TLocalSchemaManager::IsAutocommit()), BoolText(Db().GetInTransaction())));
    // Another writer of the file (a second program, a restore) can change the
    // count between the reads; the sale itself is committed either way.
    if (conn != ro || ro != disk)
      AppLog::WriteLog(
          QStringLiteral("Payment.FinalizeLocal: Order count mismatch after payment commit (connection=%1, "
                         "read_only=%2, disk=%3); the sale is stored")
              .arg(conn)
              .arg(ro)
              .arg(disk));
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("Payment.FinalizeLocal: durability check skipped: %1").arg(ExceptionMessage(e)));
  }
}

// ------------------------------------------------------------ tender helpers

std::vector<TOrderPaymentEntry> TSalesFlowService::MakeSinglePayment(const QString& method, std::int64_t amount) {
  // A zero or negative amount gives no tender at all.
  if (amount <= 0) return {};
  return {{method, amount, QString(), TAppClock::Now()}};
}

std::vector<TOrderPaymentEntry> TSalesFlowService::ResolvePayments(const QString& method,
                                                                   const std::vector<TOrderPaymentEntry>& tenders,
                                                                   std::int64_t amount) {
  // Given tenders are used as they are, even when their sum differs from the amount.
  if (!tenders.empty()) return tenders;
  return MakeSinglePayment(method, amount);
}

std::int64_t TSalesFlowService::SumPayments(const std::vector<TOrderPaymentEntry>& tenders) {
  std::int64_t sum = 0;
  for (const TOrderPaymentEntry& t : tenders) sum += t.Amount;
  return sum;
}

// Returns the first non-blank approval number, trimmed, or an empty string when there is none.
QString TSalesFlowService::FirstApprovalNo(const std::vector<TOrderPaymentEntry>& tenders) {
  for (const TOrderPaymentEntry& t : tenders)
    if (!AppText::IsBlank(t.ApprovalNo)) return AppText::Trim(t.ApprovalNo);
  return {};
}

// True for method "card" or "mixed", or for any tender paid by card.
bool TSalesFlowService::IncludesCard(const QString& method, const std::vector<TOrderPaymentEntry>& tenders) {
  if (AppText::SameText(method, QStringLiteral("card")) || AppText::SameText(method, QStringLiteral("mixed")))
    return true;
  for (const TOrderPaymentEntry& t : tenders)
    if (AppText::SameText(t.PaymentMethod, QStringLiteral("card"))) return true;
  return false;
}

// Anything other than "pre_payment" counts, an empty kind included.
bool TSalesFlowService::IsNotPrePayment(const QString& settlementKind) {
  return !AppText::SameText(settlementKind, QStringLiteral("pre_payment"));
}

// Priced at the cart's current total.
TPaymentAttemptDraft TSalesFlowService::NewOrderAttempt(const QString& method) {
  return NewOrderAttempt(method, GetCartTotals().Total);
}

// The attempt is tied to the current OrderId and TerminalId.
TPaymentAttemptDraft TSalesFlowService::NewOrderAttempt(const QString& method, std::int64_t amount) {
  return TPaymentService::NewPendingAttempt(OrderId, TerminalId, method, amount);
}
