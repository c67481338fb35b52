/*
 * Splits a table's running session: the chosen items move to an empty destination table as a new
 * session with its own freshly numbered pending order, and the source order is priced again with
 * what stayed. Split validates once outside a transaction so a refusal returns before any write.
 * It then refuses while a card approval waits for recovery at the source, and validates again and
 * writes inside one transaction. RebuildSessionOrder prices each session's order through the tax
 * service and writes the priced total back onto the session. ResultMessage turns each refusal code
 * into a Korean or English text.
 */
#include "domain/table_split_service.h"

#include "core/app_clock.h"
#include "core/app_locale.h"
#include "core/app_text.h"
#include "data/store_context_service.h"
#include "domain/order_repository.h"
#include "domain/sales_flow_service.h"
#include "domain/table_order_rows.h"
#include "domain/tax_service.h"

using TableOrderRows::RunInTransaction;

TTableSplitService::TTableSplitService()
    : orders_(std::make_unique<TOrderRepository>()), tax_(std::make_unique<TTaxService>()) {}

TTableSplitService::~TTableSplitService() = default;

// A code without its own case, such as tscSaveFailed from Split, falls to the generic failure
// text.
QString TTableSplitService::ResultMessage(int code) {
  switch (code) {
    case tscSourceBlank:
      return LocalText(QStringLiteral("분리할 테이블이 올바르지 않습니다."), QStringLiteral("Source table is invalid."));
    case tscDestinationBlank:
      return LocalText(QStringLiteral("대상 테이블이 올바르지 않습니다."),
                       QStringLiteral("Destination table is invalid."));
    case tscSameTable:
      return LocalText(QStringLiteral("같은 테이블로는 분리할 수 없습니다."),
                       QStringLiteral("Cannot split onto the same table."));
    case tscSourceNotActive:
      return LocalText(QStringLiteral("진행 중인 주문이 있는 테이블을 선택해 주세요."),
                       QStringLiteral("Select a table with an active order."));
    case tscDestinationBusy:
      return LocalText(QStringLiteral("비어 있는 테이블로만 분리할 수 있습니다."),
                       QStringLiteral("Split only onto an empty table."));
    case tscLoadFailed:
      return LocalText(QStringLiteral("테이블 주문을 불러오지 못했습니다."), QStringLiteral("Failed to load the table order."));
    case tscOrderDiscount:
      return LocalText(QStringLiteral("주문 할인이 적용된 테이블은 분리할 수 없습니다. 할인을 해제한 뒤 다시 시도하세요."),
                       QStringLiteral("Cannot split a table with an order discount. Remove the discount and try "
                                      "again."));
    case tscDutchPayHistory:
      return LocalText(QStringLiteral("더치페이가 진행된 테이블은 분리할 수 없습니다."),
                       QStringLiteral("Cannot split a table with Dutch pay history."));
    case tscPrePayment:
      return LocalText(QStringLiteral("선결제가 있는 테이블은 분리할 수 없습니다."),
                       QStringLiteral("Cannot split a table with prepayment."));
    case tscPartialPayment:
      return LocalText(QStringLiteral("부분 결제가 있는 테이블은 분리할 수 없습니다."),
                       QStringLiteral("Cannot split a table with partial payments."));
    case tscNothingSelected:
      return LocalText(QStringLiteral("옮길 품목을 하나 이상 선택해 주세요."),
                       QStringLiteral("Select at least one item to move."));
    case tscInvalidSelection:
      return LocalText(QStringLiteral("선택한 품목 수량이 올바르지 않습니다."),
                       QStringLiteral("Selected item quantity is invalid."));
    default:
      return LocalText(QStringLiteral("테이블 분리에 실패했습니다. 다시 시도해 주세요."),
                       QStringLiteral("Table split failed. Please try again."));
  }
}

TTableSplitResult TTableSplitService::Split(const QString& sourceTableId, const QString& destinationTableId,
                                            const std::vector<TSplitItemInput>& selection) {
  TTableSplitResult result;
  TActiveTableOrderSnapshot source;
  QString sourceSessionId, storeProfileId, newSessionId;
  // This first check fills source, sourceSessionId and storeProfileId; a refusal here leaves the
  // database untouched.
  int code = repository_.ValidateSplit(sourceTableId, destinationTableId, selection, source, sourceSessionId,
                                       storeProfileId);
  if (code != tscOk) {
    result.Message = ResultMessage(code);
    return result;
  }
  // A card payment waiting for recovery completes the order it was taken for.
  result.Message = TSalesFlowService::TableApprovalWaits(sourceTableId);
  if (!result.Message.isEmpty()) return result;
  const bool done = RunInTransaction([&] {
    // Checked again inside the transaction so the writes rest on the tables as they are now, not
    // as they were before the approval check.
    code = repository_.ValidateSplit(sourceTableId, destinationTableId, selection, source, sourceSessionId,
                                     storeProfileId);
    if (code != tscOk) return false;
    // From here on every false is a save failure; a validation refusal above returns first and
    // keeps its own code.
    code = tscSaveFailed;
    if (!repository_.SplitSession(sourceSessionId, AppText::Trim(sourceTableId), AppText::Trim(destinationTableId),
                                  storeProfileId, selection, newSessionId))
      return false;
    // A source without an order of its own gives the new session none either.
    if (!AppText::IsBlank(source.OrderId)) {
      // The new session gets a newly created order, while the source reloads and reprices its
      // existing one.
      if (!RebuildSessionOrder(newSessionId, storeProfileId, true)) return false;
      if (!RebuildSessionOrder(sourceSessionId, storeProfileId, false)) return false;
    }
    return true;
  });
  if (!done) {
    // The message comes from the code left by whichever step returned false.
    result.Message = ResultMessage(code);
    return result;
  }
  result.Success = true;
  // Both ids are table session ids, not order ids.
  result.SourceTableOrderId = sourceSessionId;
  result.NewTableOrderId = newSessionId;
  return result;
}

// With createNewOrder the draft is built fresh from the current terminal, business date and next
// daily number; otherwise it is loaded from the session's order, and the rebuild fails when none
// loads.
bool TTableSplitService::RebuildSessionOrder(const QString& tableOrderId, const QString& storeProfileId,
                                             bool createNewOrder) {
  TOrderDraft draft;
  if (createNewOrder) {
    draft.OrderId = TAppId::NewId();
    draft.StoreProfileId = storeProfileId;
    draft.TerminalId = TStoreContextService::CurrentTerminalId();
    draft.BusinessDate = TStoreContextService::CurrentBusinessDate();
    const TDailyOrderNumber number = orders_->NextDailyOrderNumber(
        storeProfileId, draft.TerminalId, draft.BusinessDate, TStoreContextService::CurrentTerminalCode());
    // OrderNo reuses the generated id; the number people see is DisplayOrderNo from the terminal's
    // daily sequence.
    draft.OrderNo = draft.OrderId;
    draft.DisplayOrderNo = number.DisplayOrderNo;
    draft.TerminalDailySequence = number.Sequence;
    draft.TerminalCodeSnapshot = number.TerminalCode;
    draft.OrderType = QStringLiteral("table");
    draft.SalesChannel = QStringLiteral("pos_table");
    draft.OrderStatus = OrderStatus::Pending;
    draft.PaymentStatus = PaymentStatus::Pending;
    draft.PlacedAt = TAppClock::Now();
  } else if (!orders_->LoadOrderDraft(tableOrderId, true, draft)) {
    return false;
  }
  // The table's running order is not a payment of the session: it stays without
  // a parent session, or the balance and the refunds would count it as one.
  draft.ParentTableOrderId.clear();

  // Lines are read by session, so after SplitSession each session prices only the items it now
  // holds.
  TCartLineList lines = orders_->LoadCartLines(tableOrderId, true);
  TCartTaxBreakdown breakdown;
  tax_->CalculateBreakdown(lines, draft.OrderDiscount, breakdown, storeProfileId);
  // BreakdownToTotals replaces all of the loaded draft's totals, so an old total never survives,
  // and it sets the delivery fee to 0.
  TTaxService::BreakdownToTotals(breakdown, draft.Totals);
  draft.TaxLines = draft.Totals.TaxLines;
  orders_->SaveOrder(draft, lines);

  // The session carries the order's priced total (taxes added on top included),
  // as a cart save would have written it; a closed source keeps its 0.
  repository_.SetSessionTotal(tableOrderId, draft.Totals.Total);
  // Only the new session needs linking to its order; the source already points at its own, and
  // this return decides whether the transaction commits.
  if (createNewOrder) return repository_.SetSessionOrderId(tableOrderId, draft.OrderId);
  return true;
}
