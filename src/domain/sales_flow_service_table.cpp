// The table side of the sales flow: the table's running order, whole-table
// payments, the partial-settlement engine (pre-payment, dutch pay, balance) and
// the guards that keep a partly paid table's cart consistent.
#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/dutch_pay_service.h"
#include "domain/order_payment_repository.h"
#include "domain/order_repository.h"
#include "domain/payment_attempt_repository.h"
#include "domain/payment_service.h"
#include "domain/sales_flow_service.h"
#include "domain/table_order_repository.h"
#include "domain/table_part_taxes.h"
#include "domain/tax_service.h"

#include <cstdlib>

namespace {

// Reason stored by MarkForRecovery when the whole-table finalize transaction throws after the card
// was already approved. The partial path uses the next constant, so recovery can tell the two
// cases apart.
const QString kTableFinalizeFailed = QStringLiteral("Table finalize failed after external approval.");
const QString kPartialFinalizeFailed = QStringLiteral("Partial table finalize failed after external approval.");
// Order type and sales channel stamped on every table running order and on every settlement part
// built below. SaveTableOrderIfNotEmpty also passes them as its defaults.
const QString kTableType = QStringLiteral("table");
const QString kTableChannel = QStringLiteral("pos_table");

// Formats amounts for the limits quoted in the pre-payment validation messages.
QString Money(std::int64_t amount) { return AppMoney::FormatMoney(QString(), amount); }

// The kitchen step the orders screen has set on a table's running order
// ("CONFIRMED", "COOKING", "READY" or "SERVED" as stored), or "PENDING" when it
// has none (a new order, or any other status).
QString KitchenStepOf(const QString& orderId) {
  // Reads the status stored on the running order. When there is no row, the next line gives
  // Pending, so a table's first save starts the order as waiting.
  Statement q = Db().NewQuery(QStringLiteral("SELECT order_status FROM orders WHERE order_id = :order_id"));
  q.Bind("order_id", orderId);
  if (!q.Step()) return OrderStatus::Pending;
  const QString stored = q.Text(0);
  q.Reset();
  // The match is trimmed and case-insensitive, but the stored text is what gets returned. For
  // example, " cooking " matches COOKING and is kept as " cooking ", so saving never rewrites the
  // kitchen step.
  const QString step = AppText::Trim(stored).toUpper();
  for (const char* kitchen : {"CONFIRMED", "COOKING", "READY", "SERVED"})
    if (step == QLatin1String(kitchen)) return stored;
  return OrderStatus::Pending;
}

}  // namespace

// ------------------------------------------------------------ the table's running order

void TSalesFlowService::SaveCurrentTableOrder(const QString& storeProfileId, const QString& tableId,
                                              const QString& salesChannel, const QString& orderType,
                                              int guestCount) {
  // An approval waiting for the recovery badge completes the order it was
  // taken for; a changed order would have it complete another.
  EnsureTablePaymentsSettled(tableId);
  // BuildOrderDraft supplies the cart's totals and the order's identity. The fields set below turn
  // that draft into an unpaid running order.
  TOrderDraft draft = BuildOrderDraft(storeProfileId);
  draft.OrderType = orderType;
  draft.SalesChannel = salesChannel;
  // A running order carries no payment method and stays pending. Only the finalize paths below
  // mark it paid.
  draft.PaymentMethod.clear();
  draft.PaymentStatus = PaymentStatus::Pending;
  // Saving the table again (a guest orders one more drink) keeps the kitchen
  // step the orders screen has set; it does not send the order back to waiting.
  draft.OrderStatus = KitchenStepOf(OrderId);
  AppLog::WriteLog(QStringLiteral("[SaveCurrentTableOrder] table=%1 active_order_id=%2 cart_items=%3")
                       .arg(tableId, OrderId)
                       .arg(cart_->LineCount()));

  // The session writes its item ids back into the lines it had to renumber.
  TCartLineList lines;
  // A deep copy of the cart lines goes to SaveActiveOrder, which may renumber item ids. The cart's
  // own lines go to SaveOrder unchanged.
  for (const auto& line : cart_->Lines()) lines.push_back(std::make_unique<TCartLine>(*line));
  {
    // The order and the table's running order are written together. The commit is reached only
    // when both writes succeed.
    DbTransaction tx(Db());
    order_repository_->SaveOrder(draft, cart_->Lines());
    table_order_repository_->SaveActiveOrder(storeProfileId, tableId, OrderId, guestCount, draft.Totals.Total,
                                             draft.OrderDiscount, lines);
    tx.Commit();
  }
  // The renumbered ids are copied back by position, after the commit. Both lists were built in the
  // same order, and the loop stops at the shorter one. If the save throws, the cart keeps its old
  // ids.
  for (std::size_t i = 0; i < lines.size() && i < cart_->Lines().size(); ++i) {
    TCartLine* line = cart_->Lines()[i].get();
    if (line->LineId != lines[i]->LineId) line->LineId = lines[i]->LineId;
  }
}

void TSalesFlowService::SaveTableOrderIfNotEmpty(const QString& storeProfileId, const QString& tableId,
                                                 int guestCount) {
  // An empty cart saves nothing, so an emptied table does not get an empty running order.
  if (cart_->LineCount() > 0) SaveCurrentTableOrder(storeProfileId, tableId, kTableChannel, kTableType, guestCount);
}

bool TSalesFlowService::RestoreActiveTableOrder(const QString& tableId, int& guestCount) {
  TActiveTableOrderSnapshot snapshot;
  table_order_repository_->LoadActiveSnapshot(tableId, snapshot);
  // With no active snapshot, nothing is changed: OrderId, the cart and guestCount stay as they
  // were.
  if (!snapshot.Found) return false;
  guestCount = snapshot.GuestCount;
  OrderId = snapshot.OrderId;
  // A snapshot with no order id is tied back to its order through the order that holds any of its
  // line ids. If that also fails, a new id is issued.
  if (AppText::IsBlank(OrderId)) {
    QStringList itemIds;
    for (const TTableOrderLineSnapshot& line : snapshot.Lines) itemIds << line.TableOrderItemId;
    OrderId = order_repository_->FindOrderOfLine(itemIds);
  }
  if (AppText::IsBlank(OrderId)) OrderId = TAppId::NewId();
  AppLog::WriteLog(QStringLiteral("[RestoreActiveTableOrder] table=%1 snapshot_order_id=%2 active_order_id=%3 items=%4")
                       .arg(tableId, snapshot.OrderId, OrderId)
                       .arg(snapshot.Lines.size()));

  // The numbering fields are cleared so EnsureOrderIdentity works for the restored OrderId, rather
  // than keeping the numbers of whatever order was open before.
  DisplayOrderNo.clear();
  BusinessDate.clear();
  TerminalCode.clear();
  TerminalDailySequence = 0;
  EnsureOrderIdentity(TStoreContextService::CurrentStoreProfileId());

  // The cart is rebuilt from the snapshot. Each line keeps its stored table item id, so later
  // saves and item splits can refer to the same rows.
  cart_->Clear();
  for (const TTableOrderLineSnapshot& item : snapshot.Lines) {
    std::vector<TCartLineOption> options;
    for (const TTableOrderLineOptionSnapshot& o : item.Options)
      options.push_back(TCartLineOption{o.OptionGroupId, o.OptionItemId, o.OptionGroupNameSnapshot,
                                        o.OptionItemNameSnapshot, o.PriceDeltaSnapshot, o.Quantity});
    TCartLine* line =
        cart_->AddStoredLine(item.MenuId, item.MenuNameSnapshot, item.TaxTreatmentSnapshot, item.TableOrderItemId,
                             item.ManualDiscount, item.AutoDiscount, item.Quantity, options, item.PriceSnapshot);
    // Units already paid by an item split are recorded on the line, so the cart can exclude them
    // from what is still due.
    line->PaidApartQuantity = item.PaidQuantity;
  }
  cart_->SetOrderDiscount(snapshot.OrderDiscount);
  // Units paid by items took their share of the discounts with them; the cart
  // carries what is left, as the table's stored parts tell.
  cart_->SetPaidApart(table_order_repository_->GetPaidApartItems(snapshot.TableOrderId));
  return true;
}

QString TSalesFlowService::GetActiveTableOrderId(const QString& tableId) {
  TActiveTableOrderSnapshot snapshot;
  table_order_repository_->LoadActiveSnapshot(tableId, snapshot);
  // An empty id means the table has no active session. Callers pass it on to repositories
  // unchanged, for example through GetActiveTableOrderId in the guards below.
  return snapshot.Found ? snapshot.TableOrderId : QString();
}

QString TSalesFlowService::TableApprovalWaits(const QString& tableId) {
  QString label;
  // An empty result means no card payment on this table is waiting. Otherwise the message names
  // the waiting order by the label the repository returns.
  if (!TTableOrderRepository().FindUnsettledCardAttempt(tableId, label)) return {};
  return LocalText(QStringLiteral("이 테이블의 주문 %1에 판매가 완료되지 않은 카드 결제가 있습니다. 화면 위 \"복구 필요\"에서 "
                                  "먼저 정리해 주세요. 그 전에는 이 테이블을 결제하거나 바꾸거나 옮길 수 없습니다."),
                   QStringLiteral("Order %1 of this table has a card payment whose sale was not completed. Settle it "
                                  "under \"복구 필요\" at the top of the screen first; until then the table cannot be "
                                  "paid, changed or moved."))
      .arg(label);
}

void TSalesFlowService::EnsureTablePaymentsSettled(const QString& tableId) {
  const QString waits = TableApprovalWaits(tableId);
  // Used before any write that would change a table whose card approval is still unsettled. The
  // same text is thrown as an AppError.
  if (!waits.isEmpty()) throw AppError(waits);
}

std::int64_t TSalesFlowService::GetTableBalance(const QString& tableId) {
  return TDutchPayService::GetTableBalance(tableId);
}

std::int64_t TSalesFlowService::GetTablePaidAmount(const QString& tableId) {
  return table_order_repository_->GetTablePaidAmount(tableId);
}

std::int64_t TSalesFlowService::GetTableDueAmount(const QString& tableId) {
  // The due amount is the smaller of the cart total and the table balance, never below zero. For
  // example, with a cart of 50000 and a balance of 30000 after a 20000 pre-payment, it is 30000;
  // with a balance of -1000 it is 0.
  const std::int64_t cartTotal = GetCartTotals().Total;
  if (cartTotal <= 0) return 0;
  const std::int64_t due = std::min(cartTotal, GetTableBalance(tableId));
  return due < 0 ? 0 : due;
}

bool TSalesFlowService::IsTableSettledByPrePayment(const QString& tableId) {
  // True only when the table has an active session, its balance is zero or below, and that session
  // holds a pre-payment. A table with nothing paid ahead is never reported as settled here.
  if (AppText::IsBlank(tableId) || !table_order_repository_->HasActiveSession(tableId)) return false;
  if (GetTableBalance(tableId) > 0) return false;
  return table_order_repository_->HasPrePayment(GetActiveTableOrderId(tableId));
}

bool TSalesFlowService::HasSplitSettlement(const QString& tableId) {
  return table_order_repository_->HasSplitSettlement(GetActiveTableOrderId(tableId));
}

// ------------------------------------------------------------ whole-table payment

void TSalesFlowService::FinalizeTableLocal(const QString& storeProfileId, const QString& tableId,
                                           const QString& paymentMethod,
                                           const std::vector<TOrderPaymentEntry>& tenders) {
  // Refuses to finalize an order that is already paid, before anything is written.
  EnsureOrderNotPaid();
  TOrderDraft draft = BuildOrderDraft(storeProfileId);
  draft.OrderType = kTableType;
  draft.SalesChannel = kTableChannel;
  draft.PaymentMethod = paymentMethod;
  // With no external terminal, the attempt amount is the draft total, and the tenders are resolved
  // against that same amount.
  const TPaymentAttemptDraft attempt = NewOrderAttempt(paymentMethod, draft.Totals.Total);
  const std::vector<TOrderPaymentEntry> payments = ResolvePayments(paymentMethod, tenders, attempt.Amount);

  DbTransaction tx(Db());
  order_repository_->SaveOrder(draft, cart_->Lines());
  payment_attempt_repository_->Upsert(attempt);
  // The attempt is created and moved straight to approved and finalized inside the same
  // transaction, because a local tender has no outside approval to wait for.
  payment_attempt_repository_->UpdateStatus(attempt.PaymentAttemptId, AttemptState::Approved,
                                            AttemptState::Finalized, AttemptState::RecoveryNone, {}, {}, {});
  order_payment_repository_->ReplaceForOrder(OrderId, payments);
  order_repository_->UpdatePaymentStatus(OrderId, OrderStatus::TableCompleted, paymentMethod, PaymentStatus::Paid);
  // Closing the session in the same transaction means the table is never left open with a paid
  // order, or closed with an unpaid one.
  table_order_repository_->CloseByOrder(tableId, OrderId);
  tx.Commit();
}

TPaymentAttemptDraft TSalesFlowService::BeginTableExternalPayment(const QString& storeProfileId,
                                                                  const QString& tableId, int guestCount,
                                                                  const QString& paymentMethod,
                                                                  const std::vector<TOrderPaymentEntry>& tenders,
                                                                  const std::optional<TOrderPaymentEntry>& request) {
  EnsureOrderNotPaid();
  TOrderDraft draft = BuildOrderDraft(storeProfileId);
  draft.OrderType = kTableType;
  draft.SalesChannel = kTableChannel;
  draft.PaymentMethod = paymentMethod;
  const TPaymentAttemptDraft attempt = NewOrderAttempt(paymentMethod, draft.Totals.Total);
  // The lines are copied for the same reason as in SaveCurrentTableOrder: SaveActiveOrder may
  // rewrite item ids on its own list.
  TCartLineList lines;
  for (const auto& line : cart_->Lines()) lines.push_back(std::make_unique<TCartLine>(*line));
  DbTransaction tx(Db());
  order_repository_->SaveOrder(draft, cart_->Lines());
  table_order_repository_->SaveActiveOrder(storeProfileId, tableId, OrderId, guestCount, draft.Totals.Total,
                                           draft.OrderDiscount, lines);
  payment_attempt_repository_->Upsert(attempt);
  // The approval is recorded together with the saved order and running order. The null core marks
  // a whole-table attempt; BeginPartialExternal passes its core instead.
  RecordApproval(attempt, paymentMethod, tenders, tableId, nullptr, request);
  tx.Commit();
  // The caller hands this attempt's id to FinalizeTableExternal once the terminal approves.
  return attempt;
}

void TSalesFlowService::FinalizeTableExternal(const QString& paymentAttemptId, const QString& tableId,
                                              const QString& paymentMethod,
                                              const std::vector<TOrderPaymentEntry>& tenders) {
  // Payments are resolved against the current cart total. The cart must therefore still hold the
  // order the card was approved for, which is why SaveCurrentTableOrder refuses to change a table
  // with a waiting approval.
  const std::vector<TOrderPaymentEntry> payments = ResolvePayments(paymentMethod, tenders, GetCartTotals().Total);
  const QString approvalNo = FirstApprovalNo(payments);
  // If any write fails after the card was approved, the attempt is marked for recovery with its
  // approval number. The exception is then rethrown, so the caller still sees the failure.
  try {
    DbTransaction tx(Db());
    payment_attempt_repository_->UpdateStatus(paymentAttemptId, AttemptState::Approved, AttemptState::Finalized,
                                              AttemptState::RecoveryNone, approvalNo, {}, {});
    order_payment_repository_->ReplaceForOrder(OrderId, payments);
    order_repository_->UpdatePaymentStatus(OrderId, OrderStatus::TableCompleted, paymentMethod, PaymentStatus::Paid);
    table_order_repository_->CloseByOrder(tableId, OrderId);
    payment_attempt_repository_->SetPaymentMethod(paymentAttemptId, paymentMethod);
    tx.Commit();
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("Payment.FinalizeTableExternal: order=%1 attempt=%2 failed after approval: %3")
                         .arg(OrderId, paymentAttemptId, ExceptionMessage(e)));
    MarkForRecovery(paymentAttemptId, approvalNo, kTableFinalizeFailed);
    throw;
  }
}

// ------------------------------------------------------------ payments made so far

std::vector<TTablePriorPaymentEntry> TSalesFlowService::ListPriorPayments(const QString& tableOrderId) {
  std::vector<TTablePriorPaymentEntry> result;
  // A blank session id yields an empty list.
  if (AppText::IsBlank(tableOrderId)) return result;
  QStringList orderIds;
  table_order_repository_->ListPrePaymentOrderIds(tableOrderId, orderIds);
  for (const QString& orderId : orderIds) {
    const std::vector<TOrderPaymentEntry> tenders = order_payment_repository_->ListByOrder(orderId);
    // Each tender of a pre-payment order becomes its own entry. An order with no tender rows falls
    // back to a single entry built from its draft, without an approval number. An order whose
    // draft cannot be loaded adds nothing.
    if (!tenders.empty()) {
      for (const TOrderPaymentEntry& tender : tenders)
        result.push_back({QStringLiteral("pre_payment"), QStringLiteral("선결제"), tender.PaymentMethod,
                          tender.Amount, tender.ApprovalNo, tender.PaidAt, orderId});
      continue;
    }
    TOrderDraft draft;
    if (order_repository_->LoadOrderDraft(orderId, false, draft))
      result.push_back({QStringLiteral("pre_payment"), QStringLiteral("선결제"), draft.PaymentMethod,
                        draft.Totals.Total, QString(), draft.PlacedAt, orderId});
  }
  return result;
}

std::vector<TTablePriorPaymentEntry> TSalesFlowService::ListTablePriorPayments(const QString& tableId) {
  return ListPriorPayments(GetActiveTableOrderId(tableId));
}

namespace {

QString SettlementLabel(const QString& kind, const QString& metaJson) {
  // Checks run in order, with kind compared case-insensitively. An item split can also be
  // recognised by the item mode in its meta. For example, kind "full" with that meta gets the item
  // label. Every other kind, such as "balance_pay", falls through to the balance label.
  if (AppText::SameText(kind, QStringLiteral("pre_payment"))) return QStringLiteral("선결제");
  if (AppText::SameText(kind, QStringLiteral("amount_split"))) return QStringLiteral("더치페이(금액)");
  if (AppText::SameText(kind, QStringLiteral("equal_split"))) return QStringLiteral("더치페이(N분의1)");
  if (AppText::SameText(kind, QStringLiteral("item_split")) || metaJson.contains(QStringLiteral("\"mode\":\"item\"")))
    return QStringLiteral("더치페이(품목)");
  return QStringLiteral("잔액 결제");
}

// The paid item-split orders of a session, oldest first; an item split that
// settled the rest is stored as "full" and known by its meta.
QStringList PaidItemSplitOrderIds(const QString& tableOrderId) {
  QStringList ids;
  // Only settlement parts whose order is paid are listed. Ties in created_at are ordered by rowid,
  // so parts made in the same instant keep their insert order.
  Statement q = Db().NewQuery(
      QStringLiteral("SELECT s.order_id FROM table_order_settlements s JOIN orders o ON o.order_id = s.order_id "
                     "AND o.payment_status = 'paid' WHERE s.table_order_id = :table_order_id AND %1 "
                     "ORDER BY s.created_at, s.rowid")
          .arg(QLatin1String(TableSettlementKinds::kItemSettlementSql)));
  q.Bind("table_order_id", tableOrderId);
  while (q.Step()) ids << q.Text(0);
  return ids;
}

// Adds a paid part's figures to a whole-table view, tax lines by their code.
void AddPartFigures(const TOrderDraft& part, TCartTotals& totals) {
  // Subtotal and discount are simply summed. Total, net, tax and tax lines are rebuilt through
  // TablePartTaxes, which merges tax lines that share a code instead of appending duplicates.
  totals.Subtotal += part.Totals.Subtotal;
  totals.Discount += part.Totals.Discount;
  TPartTaxFigures figures = TablePartTaxes::FromTotals(totals);
  TablePartTaxes::Add(figures, TablePartTaxes::FromTotals(part.Totals));
  totals.Total = figures.Total;
  totals.NetAmount = figures.NetAmount;
  totals.TaxAmount = figures.TaxAmount;
  totals.TaxLines = figures.TaxLines;
}

}  // namespace

std::vector<TTablePriorPaymentEntry> TSalesFlowService::ListEarlierSessionPayments(const QString& tableOrderId,
                                                                                   const QString& finalOrderId) {
  std::vector<TTablePriorPaymentEntry> result;
  if (AppText::IsBlank(tableOrderId)) return result;
  struct Part {
    QString orderId, kind, meta;
  };
  std::vector<Part> parts;
  {
    // Lists every paid settlement part of the session except finalOrderId, oldest first. Rows are
    // collected, and the statement's scope closed, before the repositories load each part.
    Statement q = Db().NewQuery(QStringLiteral(
        "SELECT s.order_id, s.settlement_kind, IFNULL(s.meta_json, '') FROM table_order_settlements s "
        "JOIN orders o ON o.order_id = s.order_id AND o.payment_status = 'paid' "
        "WHERE s.table_order_id = :table_order_id AND s.order_id <> :final_order_id ORDER BY s.created_at, s.rowid"));
    q.Bind("table_order_id", AppText::Trim(tableOrderId)).Bind("final_order_id", finalOrderId);
    while (q.Step()) parts.push_back({q.Text(0), q.Text(1), q.Text(2)});
  }
  for (const Part& part : parts) {
    const QString label = SettlementLabel(part.kind, part.meta);
    // As in ListPriorPayments, each tender becomes one entry, and a part with no tender rows falls
    // back to one entry from its draft. Each entry carries its settlement kind and a label from
    // SettlementLabel.
    const std::vector<TOrderPaymentEntry> tenders = order_payment_repository_->ListByOrder(part.orderId);
    for (const TOrderPaymentEntry& tender : tenders)
      result.push_back({part.kind, label, tender.PaymentMethod, tender.Amount, tender.ApprovalNo, tender.PaidAt,
                        part.orderId});
    TOrderDraft draft;
    if (tenders.empty() && order_repository_->LoadOrderDraft(part.orderId, false, draft))
      result.push_back({part.kind, label, draft.PaymentMethod, draft.Totals.Total, QString(), draft.PlacedAt,
                        part.orderId});
  }
  return result;
}

TCartTotals TSalesFlowService::GetPaidItemParts(const QString& tableOrderId, std::int32_t& quantity) {
  TCartTotals totals;
  // quantity is reset even for a blank id, so callers always read a value that belongs to this
  // call. Parts whose draft fails to load add neither figures nor units.
  quantity = 0;
  if (AppText::IsBlank(tableOrderId)) return totals;
  for (const QString& orderId : PaidItemSplitOrderIds(AppText::Trim(tableOrderId))) {
    TOrderDraft draft;
    if (!order_repository_->LoadOrderDraft(orderId, false, draft)) continue;
    AddPartFigures(draft, totals);
    for (const auto& line : order_repository_->LoadCartLines(orderId, false)) quantity += line->Quantity;
  }
  return totals;
}

void TSalesFlowService::AddPaidItemParts(const QString& tableOrderId, TOrderDraft& draft, TCartLineList& lines) {
  if (AppText::IsBlank(tableOrderId)) return;
  const QStringList partIds = PaidItemSplitOrderIds(AppText::Trim(tableOrderId));
  // With no paid item parts, the draft and lines are left untouched.
  if (partIds.isEmpty()) return;
  // Each item part carries what its units carried in the table, so the cart's
  // figures and theirs add up to the whole table's.
  for (const QString& orderId : partIds) {
    TOrderDraft part;
    if (!order_repository_->LoadOrderDraft(orderId, false, part)) continue;
    AddPartFigures(part, draft.Totals);
    // The loaded part lines are moved into the caller's list, after the cart's own lines.
    for (auto& line : order_repository_->LoadCartLines(orderId, false)) lines.push_back(std::move(line));
  }
  // The draft's tax lines are kept in step with the summed totals, which AddPartFigures rebuilt by
  // tax code.
  draft.TaxLines = draft.Totals.TaxLines;
}

// ------------------------------------------------------------ partial-settlement engine

TPartialSettlementCore TSalesFlowService::BuildPartialCore(const QString& tableOrderId,
                                                           const TDutchPayRequest& request,
                                                           const TDutchPayQuote& quote, int guestCount) {
  TPartialSettlementCore core;
  core.TableOrderId = tableOrderId;
  core.SettlementKind = quote.SettlementKind;
  core.QuotedAmount = quote.QuotedAmount;
  // In item mode, the part's subtotal is the selected units' amount and its discount is the line
  // discounts plus the order discount share. For example, 30000 with 2000 line and 1000 order
  // discount gives subtotal 30000 and discount 3000. Other modes treat the quoted amount as the
  // subtotal and carry no items.
  if (request.Mode == DutchPayMode::kItems) {
    core.SubtotalAmount = quote.Amount;
    core.DiscountAmount = quote.LineDiscountAmount + quote.OrderDiscountShare;
    core.Items = request.Selections;
  } else {
    core.SubtotalAmount = quote.QuotedAmount;
  }
  core.ServiceAmount = quote.ServiceAmount;
  core.TaxAmount = quote.TaxAmount;
  core.MetaJson = quote.MetaJson;
  // Only an equal-shares split records its own guest and share counts. Other modes take the
  // table's guest count and leave ShareCount at its default.
  if (request.Mode == DutchPayMode::kEqualShares) {
    core.GuestCount = request.GuestCount;
    core.ShareCount = request.ShareCount;
  } else {
    core.GuestCount = guestCount;
  }
  return core;
}

QString TSalesFlowService::PartialLineLabel(const TDutchPayRequest& request, const TDutchPayQuote& quote) {
  const bool full = AppText::SameText(quote.SettlementKind, QStringLiteral("full"));
  switch (request.Mode) {
    case DutchPayMode::kEqualShares:
      // For example, paying 2 of 4 shares gives a label with 2/4. An item or amount split that the
      // quote marks as "full", settling the rest, gets the balance wording instead.
      return QStringLiteral("더치페이 (%1/%2인분)").arg(request.ShareCount).arg(request.GuestCount);
    case DutchPayMode::kItems:
      return full ? QStringLiteral("더치페이 (품목·잔액)") : QStringLiteral("더치페이 (품목)");
    default:
      return full ? QStringLiteral("더치페이 (잔액)") : QStringLiteral("더치페이 (금액)");
  }
}

TCartLineList TSalesFlowService::BuildPartialLines(const TDutchPayRequest& request, const TDutchPayQuote& quote) {
  // Item mode copies the selected units out of the cart's lines. Every other mode sells one line
  // for the quoted amount.
  if (request.Mode == DutchPayMode::kItems) return TDutchPayService::BuildItemSplitLines(cart_->Lines(), request.Selections);
  return TDutchPayService::BuildAmountLine(PartialLineLabel(request, quote), quote.QuotedAmount);
}

TOrderDraft TSalesFlowService::BuildPartialOrderDraft(const QString& storeProfileId, const QString& partialOrderId,
                                                      const TPartialSettlementCore& core) {
  TOrderDraft draft;
  draft.OrderId = partialOrderId;
  draft.StoreProfileId = storeProfileId;
  draft.TerminalId = TerminalId;
  draft.OrderType = kTableType;
  draft.SalesChannel = kTableChannel;
  // A new part starts pending, with its parent session recorded. The finalize paths mark it paid.
  draft.OrderStatus = OrderStatus::Pending;
  draft.PaymentStatus = PaymentStatus::Pending;
  draft.ParentTableOrderId = core.TableOrderId;
  draft.SettlementKind = core.SettlementKind;
  draft.Totals.Subtotal = core.SubtotalAmount;
  draft.Totals.Discount = core.DiscountAmount;
  draft.Totals.ServiceAmount = core.ServiceAmount;
  draft.Totals.TaxAmount = core.TaxAmount;
  draft.Totals.NetAmount = 0;
  draft.Totals.DeliveryFee = 0;
  // Total is the quoted amount. Tax, net and tax lines are then overwritten by PricePartTaxes,
  // which every caller runs after this.
  draft.Totals.Total = core.QuotedAmount;
  draft.PlacedAt = TAppClock::Now();
  AssignPartialOrderNumber(draft);
  return draft;
}

void TSalesFlowService::AssignPartialOrderNumber(TOrderDraft& draft) {
  // An order id that already has numbering keeps it. A new id takes the next daily number for this
  // terminal and business date, and its OrderNo is its own id.
  const TOrderNumberingInfo info = order_repository_->ReadOrderNumbering(draft.OrderId);
  if (info.Found) {
    draft.OrderNo = info.OrderNo;
    draft.DisplayOrderNo = info.DisplayOrderNo;
    draft.BusinessDate = info.BusinessDate;
    draft.TerminalDailySequence = info.TerminalDailySequence;
    draft.TerminalCodeSnapshot = info.TerminalCodeSnapshot;
    return;
  }
  draft.BusinessDate = TStoreContextService::CurrentBusinessDate();
  const TDailyOrderNumber number = order_repository_->NextDailyOrderNumber(
      draft.StoreProfileId, TerminalId, draft.BusinessDate, TStoreContextService::CurrentTerminalCode());
  draft.DisplayOrderNo = number.DisplayOrderNo;
  draft.TerminalCodeSnapshot = number.TerminalCode;
  draft.TerminalDailySequence = number.Sequence;
  draft.OrderNo = draft.OrderId;
}

void TSalesFlowService::PricePartTaxes(TOrderDraft& draft, const TPartialSettlementCore& core,
                                       const TCartLineList& lines) {
  const QString store = draft.StoreProfileId;
  // The pool is the tax still left to carry on the session. The part takes its share of that pool
  // for the quoted amount, using the current cart's lines and discount. This depends on cart_
  // holding this table's order.
  const TPartTaxFigures pool =
      TablePartTaxes::LeftToCarry(*tax_service_, core.TableOrderId, cart_->GetOrderDiscount(), store);
  const TPartTaxFigures part = TablePartTaxes::PartOf(*tax_service_, pool, core.QuotedAmount, cart_->Lines(),
                                                      cart_->EffectiveOrderDiscount(), core.Items, store);
  // The part's figures are spread over the part's own lines, with item mode chosen when units were
  // selected. They are then copied onto the draft.
  TablePartTaxes::FitLines(*tax_service_, part, lines, !core.Items.empty(), store);
  TablePartTaxes::ApplyToDraft(part, draft);
}

std::int64_t TSalesFlowService::PartTaxAmount(const QString& tableId, std::int64_t amount,
                                              const std::vector<TDutchPayLineSelection>& items) {
  TPartialSettlementCore core;
  core.TableOrderId = GetActiveTableOrderId(tableId);
  core.QuotedAmount = amount;
  core.Items = items;
  // Builds the same lines a real part would have, so the previewed tax matches what a commit with
  // the same amount and items would record. Nothing is saved.
  const TCartLineList lines = items.empty() ? TDutchPayService::BuildAmountLine(QString(), amount)
                                            : TDutchPayService::BuildItemSplitLines(cart_->Lines(), items);
  TOrderDraft draft;
  draft.StoreProfileId = TStoreContextService::CurrentStoreProfileId();
  PricePartTaxes(draft, core, lines);
  return draft.Totals.TaxAmount;
}

TPaymentAttemptDraft TSalesFlowService::NewPartialAttempt(const QString& partialOrderId, const QString& method,
                                                          std::int64_t amount) {
  // The attempt belongs to the part's order id, not to the table's running order.
  return TPaymentService::NewPendingAttempt(partialOrderId, TerminalId, method, amount);
}

void TSalesFlowService::ApplyPaidQuantities(const std::vector<TDutchPayLineSelection>& items) {
  for (const TDutchPayLineSelection& item : items)
    if (item.Quantity > 0) table_order_repository_->AddPaidQuantity(item.TableOrderItemId, item.Quantity);
}

void TSalesFlowService::LogItemDrift(const TPartialSettlementCore& core, bool cardRoad) {
  // Without the table's cart (the recovery road completes a part with none)
  // there is nothing to compare.
  if (core.Items.empty() || cart_->Lines().empty()) return;
  // The remaining amount is read before this part is written, so it is compared with the cart as
  // it stands.
  const std::int64_t remaining = table_order_repository_->GetRemainingAmount(core.TableOrderId);
  const std::int64_t cartTotal = GetCartTotals().Total;
  // The cart holds every unit not paid by an item split; amount, share and
  // pre-payments were paid against it without taking units out. Only what is
  // left beyond those is drift.
  std::int64_t sessionTotal = 0;
  {
    // If the session row is missing, its total counts as zero.
    Statement q = Db().NewQuery(QStringLiteral("SELECT total_amount FROM table_orders WHERE table_order_id = :id"));
    q.Bind("id", core.TableOrderId);
    if (q.Step()) sessionTotal = q.Int64(0);
  }
  // Paid apart from items means session total minus remaining minus item-paid amount, floored at
  // zero. For example, a total of 60000, items paid 20000 and an amount split of 10000 leave
  // remaining 30000. Paid apart is then 10000, and a cart of 40000 gives a diff of 0.
  const std::int64_t paidApartFromItems =
      std::max<std::int64_t>(0, sessionTotal - remaining - table_order_repository_->GetPaidItemAmount(core.TableOrderId));
  const std::int64_t diff = std::llabs(remaining + paidApartFromItems - cartTotal);
  // A difference of 0 or 1 is tolerated. Larger ones only produce a warning in the log and do not
  // stop the payment.
  if (diff < 2) return;
  AppLog::WriteLog(QStringLiteral("WARN [Dutch §2.2B] item drift%1: settlement_remaining=%2 paid_apart_from_items=%3 "
                                  "cart_total=%4 diff=%5")
                       .arg(cardRoad ? QStringLiteral(" (attempt)") : QString())
                       .arg(remaining)
                       .arg(paidApartFromItems)
                       .arg(cartTotal)
                       .arg(diff));
}

bool TSalesFlowService::CloseTableSession(const QString& tableId, const QString& tableOrderId) {
  // Closes only when the active session holds this service's OrderId. In that case the running
  // order is settled against the session as well.
  if (table_order_repository_->CloseByOrder(tableId, OrderId)) {
    TablePartTaxes::SettleRunningOrder(*order_repository_, tableOrderId, OrderId);
    return true;
  }
  // When no session matches, it only logs and returns false; the table keeps its open session.
  AppLog::WriteLog(QStringLiteral("[TableSettlement] table=%1 order=%2: balance is 0 but no active session carries "
                                  "this order; the session stays open")
                       .arg(tableId, OrderId));
  return false;
}

TPartialSettlementResult TSalesFlowService::CommitPartialLocal(const QString& storeProfileId, const QString& tableId,
                                                               const TPartialSettlementCore& core,
                                                               const TCartLineList& lines,
                                                               const QString& paymentMethod,
                                                               const std::vector<TOrderPaymentEntry>& tenders,
                                                               int /*guestCount*/) {
  const QString partialId = TAppId::NewId();
  TOrderDraft draft = BuildPartialOrderDraft(storeProfileId, partialId, core);
  draft.PaymentMethod = paymentMethod;
  // Taxes are priced, and drift logged, before the transaction, from the cart as it stands.
  PricePartTaxes(draft, core, lines);
  LogItemDrift(core, false);
  const TPaymentAttemptDraft attempt = NewPartialAttempt(partialId, paymentMethod, core.QuotedAmount);
  const std::vector<TOrderPaymentEntry> payments = ResolvePayments(paymentMethod, tenders, core.QuotedAmount);

  TPartialSettlementResult result;
  DbTransaction tx(Db());
  order_repository_->SaveOrder(draft, lines);
  payment_attempt_repository_->Upsert(attempt);
  // A local part has no outside approval, so its attempt is created and finalized in one step.
  payment_attempt_repository_->UpdateStatus(attempt.PaymentAttemptId, AttemptState::Approved,
                                            AttemptState::Finalized, AttemptState::RecoveryNone, {}, {}, {});
  order_payment_repository_->ReplaceForOrder(partialId, payments);
  order_repository_->UpdatePaymentStatus(partialId, OrderStatus::TableCompleted, paymentMethod, PaymentStatus::Paid);
  // Paid units are added before the settlement row, so the remaining amount read next already
  // reflects both.
  if (!core.Items.empty()) ApplyPaidQuantities(core.Items);
  table_order_repository_->InsertSettlement(core.TableOrderId, partialId, core.SettlementKind, core.GuestCount,
                                            core.ShareCount, core.QuotedAmount, attempt.PaymentAttemptId,
                                            core.MetaJson);
  result.OrderId = partialId;
  result.RemainingAmount = table_order_repository_->GetRemainingAmount(core.TableOrderId);
  // The remaining amount is read inside the transaction and includes this part. A pre-payment
  // never closes the session, even at zero. For example, a 10000 amount split against a 10000
  // balance leaves 0 and closes the table.
  if (result.RemainingAmount == 0 && IsNotPrePayment(core.SettlementKind))
    result.Closed = CloseTableSession(tableId, core.TableOrderId);
  tx.Commit();
  return result;
}

TPaymentAttemptDraft TSalesFlowService::BeginPartialExternal(const QString& storeProfileId,
                                                             const QString& tableId,
                                                             const TPartialSettlementCore& core,
                                                             const TCartLineList& lines,
                                                             const QString& paymentMethod, int /*guestCount*/,
                                                             const std::vector<TOrderPaymentEntry>& tenders,
                                                             const std::optional<TOrderPaymentEntry>& request) {
  // The part is saved as a pending order with its attempt and recorded approval. No settlement row
  // and no paid quantities are written until FinalizePartialExternal runs with the same core.
  const QString partialId = TAppId::NewId();
  TOrderDraft draft = BuildPartialOrderDraft(storeProfileId, partialId, core);
  draft.PaymentMethod = paymentMethod;
  PricePartTaxes(draft, core, lines);
  const TPaymentAttemptDraft attempt = NewPartialAttempt(partialId, paymentMethod, core.QuotedAmount);
  DbTransaction tx(Db());
  order_repository_->SaveOrder(draft, lines);
  payment_attempt_repository_->Upsert(attempt);
  RecordApproval(attempt, paymentMethod, tenders, tableId, &core, request);
  tx.Commit();
  return attempt;
}

TPartialSettlementResult TSalesFlowService::FinalizePartialExternal(const TPartialSettlementCore& core,
                                                                    const QString& partialOrderId,
                                                                    const QString& paymentAttemptId,
                                                                    const QString& paymentMethod,
                                                                    const std::vector<TOrderPaymentEntry>& tenders,
                                                                    const QString& tableId) {
  // The write sequence matches CommitPartialLocal except for saving the order, which
  // BeginPartialExternal already did.
  const std::vector<TOrderPaymentEntry> payments = ResolvePayments(paymentMethod, tenders, core.QuotedAmount);
  const QString approvalNo = FirstApprovalNo(payments);
  LogItemDrift(core, true);
  TPartialSettlementResult result;
  try {
    DbTransaction tx(Db());
    payment_attempt_repository_->UpdateStatus(paymentAttemptId, AttemptState::Approved, AttemptState::Finalized,
                                              AttemptState::RecoveryNone, approvalNo, {}, {});
    order_payment_repository_->ReplaceForOrder(partialOrderId, payments);
    order_repository_->UpdatePaymentStatus(partialOrderId, OrderStatus::TableCompleted, paymentMethod,
                                           PaymentStatus::Paid);
    if (!core.Items.empty()) ApplyPaidQuantities(core.Items);
    table_order_repository_->InsertSettlement(core.TableOrderId, partialOrderId, core.SettlementKind,
                                              core.GuestCount, core.ShareCount, core.QuotedAmount, paymentAttemptId,
                                              core.MetaJson);
    result.OrderId = partialOrderId;
    result.RemainingAmount = table_order_repository_->GetRemainingAmount(core.TableOrderId);
    if (result.RemainingAmount == 0 && IsNotPrePayment(core.SettlementKind))
      result.Closed = CloseTableSession(tableId, core.TableOrderId);
    payment_attempt_repository_->SetPaymentMethod(paymentAttemptId, paymentMethod);
    tx.Commit();
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("Payment.FinalizePartialExternal: order=%1 attempt=%2 failed after approval: %3")
                         .arg(partialOrderId, paymentAttemptId, ExceptionMessage(e)));
    MarkForRecovery(paymentAttemptId, approvalNo, kPartialFinalizeFailed);
    throw;
  }
  return result;
}

// ------------------------------------------------------------ entry points

bool TSalesFlowService::ValidatePrePayment(const QString& tableId, std::int64_t amount, QString& message) {
  message.clear();
  // Checks run in order: an order exists, the amount is positive, it is within the cart total,
  // something is due, and it is within what is due. For example, a cart of 50000 with 20000
  // pre-paid gives due 30000, so 35000 passes the cart check but fails the due check.
  const std::int64_t cartTotal = GetCartTotals().Total;
  if (cartTotal <= 0) {
    message = QStringLiteral("선결제할 주문이 없습니다.");
    return false;
  }
  if (amount <= 0) {
    message = QStringLiteral("선결제 금액을 입력해 주세요.");
    return false;
  }
  if (amount > cartTotal) {
    message = LocalText(QStringLiteral("선결제 금액은 주문 금액(%1)을 초과할 수 없습니다."),
                        QStringLiteral("Pre-payment cannot exceed order total (%1)."))
                  .arg(Money(cartTotal));
    return false;
  }
  const std::int64_t due = GetTableDueAmount(tableId);
  if (due <= 0) {
    message = QStringLiteral("선결제할 금액이 없습니다.");
    return false;
  }
  if (amount > due) {
    message = LocalText(QStringLiteral("선결제 금액은 남은 잔액(%1)을 초과할 수 없습니다."),
                        QStringLiteral("Pre-payment cannot exceed remaining balance (%1)."))
                  .arg(Money(due));
    return false;
  }
  return true;
}

TSalesFlowService::TPartialPlan TSalesFlowService::PlanPrePayment(const QString& tableId,
                                                                 const std::vector<TOrderPaymentEntry>& tenders,
                                                                 int guestCount,
                                                                 const std::optional<TOrderPaymentEntry>& request) {
  // The amount is every tender plus the card request still to be sent. For example, 10000 cash and
  // a 5000 card request make 15000.
  const std::int64_t amount = SumPayments(tenders) + (request ? request->Amount : 0);
  QString message;
  if (!ValidatePrePayment(tableId, amount, message)) throw AppError(message);
  // Floored at zero, for the meta only. With a balance of 40000 and an amount of 15000,
  // remaining_after is 25000.
  const std::int64_t remainingAfter = std::max<std::int64_t>(GetTableBalance(tableId) - amount, 0);

  TPartialPlan plan;
  TPartialSettlementCore& core = plan.Core;
  core.TableOrderId = GetActiveTableOrderId(tableId);
  core.SettlementKind = QStringLiteral("pre_payment");
  core.QuotedAmount = amount;
  core.SubtotalAmount = amount;
  core.MetaJson = QStringLiteral("{\"pre_payment_amount\":%1,\"remaining_after\":%2}")
                      .arg(QString::number(amount), QString::number(remainingAfter));
  core.GuestCount = guestCount;
  plan.Lines = TDutchPayService::BuildAmountLine(QStringLiteral("선결제"), amount);
  return plan;
}

TSalesFlowService::TPartialPlan TSalesFlowService::PlanBalancePayment(const QString& tableId, int guestCount) {
  const std::int64_t balance = GetTableBalance(tableId);
  const bool hadPrior = GetTablePaidAmount(tableId) > 0;
  const QString sessionId = GetActiveTableOrderId(tableId);
  // A balance at or below zero may still be closed with a zero-amount part, but only when
  // something was paid and the session holds a pre-payment. Otherwise it is refused as already
  // paid.
  const bool zeroClose = balance <= 0 && hadPrior && table_order_repository_->HasPrePayment(sessionId);
  if (balance <= 0 && !zeroClose) throw AppError(QStringLiteral("이미 결제가 완료된 테이블입니다."));

  TPartialPlan plan;
  TPartialSettlementCore& core = plan.Core;
  core.TableOrderId = sessionId;
  // The kind is "full" when nothing was paid before, and balance_pay after any earlier payment.
  core.SettlementKind = hadPrior ? QStringLiteral("balance_pay") : QStringLiteral("full");
  QString label;
  if (zeroClose) {
    core.QuotedAmount = 0;
    label = QStringLiteral("결제완료");
    core.MetaJson = QStringLiteral("{\"balance_amount\":0,\"zero_balance_close\":true,\"had_prior_partial\":true}");
  } else {
    core.QuotedAmount = balance;
    label = QStringLiteral("잔액 결제");
    core.MetaJson = QStringLiteral("{\"balance_amount\":%1,\"had_prior_partial\":%2}")
                        .arg(QString::number(balance), hadPrior ? QStringLiteral("true") : QStringLiteral("false"));
  }
  core.SubtotalAmount = core.QuotedAmount;
  core.GuestCount = guestCount;
  plan.Lines = TDutchPayService::BuildAmountLine(label, core.QuotedAmount);
  return plan;
}

TPartialSettlementResult TSalesFlowService::CommitPlan(const QString& storeProfileId, const QString& tableId,
                                                       const TPartialPlan& plan, const QString& paymentMethod,
                                                       const std::vector<TOrderPaymentEntry>& tenders, int guestCount) {
  // Without a card, the plan is committed locally in one transaction. With a card, it is begun and
  // finalized at once with the same tenders, without a separate card request.
  if (!IncludesCard(paymentMethod, tenders))
    return CommitPartialLocal(storeProfileId, tableId, plan.Core, plan.Lines, paymentMethod, tenders, guestCount);
  const TPaymentAttemptDraft attempt =
      BeginPartialExternal(storeProfileId, tableId, plan.Core, plan.Lines, paymentMethod, guestCount, tenders);
  // The outcome as stored: closed only when the session really closed.
  return FinalizePartialExternal(plan.Core, attempt.OrderId, attempt.PaymentAttemptId, paymentMethod, tenders,
                                 tableId);
}

TPartialSettlementResult TSalesFlowService::CommitPrePayment(const QString& storeProfileId, const QString& tableId,
                                                             const std::vector<TOrderPaymentEntry>& tenders,
                                                             const QString& paymentMethod, int guestCount) {
  TPartialSettlementResult result = CommitPlan(storeProfileId, tableId, PlanPrePayment(tableId, tenders, guestCount),
                                               paymentMethod, tenders, guestCount);
  // A pre-payment is always reported as leaving the table open.
  result.Closed = false;
  return result;
}

TPaymentAttemptDraft TSalesFlowService::BeginPrePaymentExternal(const QString& storeProfileId, const QString& tableId,
                                                                const std::vector<TOrderPaymentEntry>& tenders,
                                                                const QString& paymentMethod, int guestCount,
                                                                const std::optional<TOrderPaymentEntry>& request) {
  const TPartialPlan plan = PlanPrePayment(tableId, tenders, guestCount, request);
  // The card request is counted in the planned amount and passed on with the approval.
  return BeginPartialExternal(storeProfileId, tableId, plan.Core, plan.Lines, paymentMethod, guestCount, tenders,
                              request);
}

TPartialSettlementResult TSalesFlowService::CommitBalancePayment(const QString& storeProfileId,
                                                                 const QString& tableId,
                                                                 const std::vector<TOrderPaymentEntry>& tenders,
                                                                 const QString& paymentMethod, int guestCount) {
  return CommitPlan(storeProfileId, tableId, PlanBalancePayment(tableId, guestCount), paymentMethod, tenders,
                    guestCount);
}

TPaymentAttemptDraft TSalesFlowService::BeginBalancePaymentExternal(const QString& storeProfileId,
                                                                    const QString& tableId,
                                                                    const std::vector<TOrderPaymentEntry>& tenders,
                                                                    const QString& paymentMethod, int guestCount,
                                                                    const std::optional<TOrderPaymentEntry>& request) {
  const TPartialPlan plan = PlanBalancePayment(tableId, guestCount);
  return BeginPartialExternal(storeProfileId, tableId, plan.Core, plan.Lines, paymentMethod, guestCount, tenders,
                              request);
}

TPartialSettlementResult TSalesFlowService::CommitDutchPayLocal(const QString& storeProfileId, const QString& tableId,
                                                                const QString& paymentMethod,
                                                                const std::vector<TOrderPaymentEntry>& tenders,
                                                                int guestCount, const TDutchPayRequest& request,
                                                                const TDutchPayQuote& quote,
                                                                const QString& tableOrderId) {
  // The core and lines are derived from the request and quote. FinalizeDutchPayExternal rebuilds
  // the core the same way, so it must get the same request and quote that were used when the
  // payment began.
  const TPartialSettlementCore core = BuildPartialCore(tableOrderId, request, quote, guestCount);
  const TCartLineList lines = BuildPartialLines(request, quote);
  return CommitPartialLocal(storeProfileId, tableId, core, lines, paymentMethod, tenders, guestCount);
}

TPaymentAttemptDraft TSalesFlowService::BeginDutchPayExternal(const QString& storeProfileId, const QString& tableId,
                                                              const QString& paymentMethod, int guestCount,
                                                              const TDutchPayRequest& request,
                                                              const TDutchPayQuote& quote,
                                                              const QString& tableOrderId,
                                                              const std::vector<TOrderPaymentEntry>& tenders,
                                                              const std::optional<TOrderPaymentEntry>& cardRequest) {
  const TPartialSettlementCore core = BuildPartialCore(tableOrderId, request, quote, guestCount);
  const TCartLineList lines = BuildPartialLines(request, quote);
  return BeginPartialExternal(storeProfileId, tableId, core, lines, paymentMethod, guestCount, tenders, cardRequest);
}

TPartialSettlementResult TSalesFlowService::FinalizeDutchPayExternal(
    const TDutchPayRequest& request, const TDutchPayQuote& quote, const QString& partialOrderId,
    const QString& paymentAttemptId, const QString& paymentMethod, const std::vector<TOrderPaymentEntry>& tenders,
    const QString& tableId, const QString& tableOrderId, int guestCount) {
  // The items in the rebuilt core decide which paid quantities are applied, so a different request
  // would mark different units as paid.
  const TPartialSettlementCore core = BuildPartialCore(tableOrderId, request, quote, guestCount);
  return FinalizePartialExternal(core, partialOrderId, paymentAttemptId, paymentMethod, tenders, tableId);
}

// ------------------------------------------------------------ cart edit guards

bool TSalesFlowService::EnsureCartEditable(bool dutchPayOpen, QString& message) {
  message.clear();
  // While the dutch-pay screen is open, every cart edit is refused.
  if (!dutchPayOpen) return true;
  message = QStringLiteral("더치페이 진행 중에는 장바구니를 수정할 수 없습니다.");
  return false;
}

bool TSalesFlowService::EnsureTableEditable(const QString& tableId, bool dutchPayOpen, QString& message) {
  if (!EnsureCartEditable(dutchPayOpen, message)) return false;
  // Orders without a table skip the pending-approval check.
  if (AppText::IsBlank(tableId)) return true;
  message = TableApprovalWaits(tableId);
  return message.isEmpty();
}

bool TSalesFlowService::CheckPrePaidFloor(const QString& tableId, std::int64_t newTotal, QString& message) {
  message.clear();
  if (AppText::IsBlank(tableId)) return true;
  const std::int64_t paid = GetTablePaidAmount(tableId);
  // Units paid by an item split are no longer in the cart, so what they carry is
  // not part of the floor the cart must stay above.
  const std::int64_t floor = paid - table_order_repository_->GetPaidItemAmount(GetActiveTableOrderId(tableId));
  // With nothing paid, the floor is not applied.
  if (paid > 0 && newTotal < floor) {
    message = QStringLiteral("미리 결제한 금액 이하로 주문 금액을 변경할 수 없습니다.");
    return false;
  }
  return true;
}

bool TSalesFlowService::CanRemoveLine(const QString& tableId, bool dutchPayOpen, const QString& lineId,
                                      QString& message) {
  if (!EnsureTableEditable(tableId, dutchPayOpen, message)) return false;
  return CheckPrePaidFloor(tableId, cart_->TotalWithoutLine(lineId), message);
}

bool TSalesFlowService::CanChangeQuantity(const QString& tableId, bool dutchPayOpen, const QString& lineId,
                                          int newQuantity, QString& message) {
  if (!EnsureTableEditable(tableId, dutchPayOpen, message)) return false;
  TCartLine* line = nullptr;
  // Only lowering a quantity is checked against the floor. Raising it, or naming a line that is
  // not found, is allowed.
  if (cart_->FindLine(lineId, line) && line && newQuantity < line->Quantity)
    return CheckPrePaidFloor(tableId, cart_->TotalWithQuantity(lineId, newQuantity), message);
  return true;
}

bool TSalesFlowService::CanApplyOrderDiscount(const QString& tableId, bool dutchPayOpen,
                                              const TOrderDiscountState& discount, QString& message) {
  if (!EnsureTableEditable(tableId, dutchPayOpen, message)) return false;
  return CheckPrePaidFloor(tableId, cart_->TotalWithOrderDiscount(discount), message);
}

bool TSalesFlowService::CanApplyLineDiscount(const QString& tableId, bool dutchPayOpen, const QString& lineId,
                                             const TLineDiscountState& manualDiscount, QString& message) {
  if (!EnsureTableEditable(tableId, dutchPayOpen, message)) return false;
  return CheckPrePaidFloor(tableId, cart_->TotalWithLineDiscount(lineId, manualDiscount), message);
}

bool TSalesFlowService::CanReplaceLineOptions(const QString& tableId, bool dutchPayOpen, const QString& lineId,
                                              const std::vector<TCartLineOption>& options, QString& message) {
  if (!EnsureTableEditable(tableId, dutchPayOpen, message)) return false;
  return CheckPrePaidFloor(tableId, cart_->TotalWithLineOptions(lineId, options), message);
}

bool TSalesFlowService::IsCartEditBlocked(bool dutchPayOpen, QString& message) {
  return !EnsureCartEditable(dutchPayOpen, message);
}

bool TSalesFlowService::CanAddItem(const QString& tableId, bool dutchPayOpen, QString& message) {
  if (!EnsureTableEditable(tableId, dutchPayOpen, message)) return false;
  if (AppText::IsBlank(tableId)) return true;
  // Once any split settlement exists on the session, no new items may be added to the table.
  if (HasSplitSettlement(tableId)) {
    message = QStringLiteral("더치페이 진행 중에는 품목을 추가할 수 없습니다.");
    return false;
  }
  return true;
}
