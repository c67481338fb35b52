/*
 * Moves the running session of one table onto an empty table, leaving its order as it is. Transfer
 * validates outside a transaction, refuses while a card approval waits for recovery at the source,
 * then validates again and moves the session inside one transaction. ResultMessage turns each
 * refusal code into a Korean or English text, and the default text covers a failed save.
 */
#include "domain/table_transfer_service.h"

#include "core/app_locale.h"
#include "core/app_text.h"
#include "domain/sales_flow_service.h"
#include "domain/table_order_rows.h"

using TableOrderRows::RunInTransaction;

QString TTableTransferService::ResultMessage(int code) {
  switch (code) {
    case ttcSourceBlank:
      return LocalText(QStringLiteral("이동할 테이블을 찾지 못했습니다."), QStringLiteral("Source table was not found."));
    case ttcDestinationBlank:
      return LocalText(QStringLiteral("대상 테이블을 찾지 못했습니다."),
                       QStringLiteral("Destination table was not found."));
    case ttcSameTable:
      return LocalText(QStringLiteral("같은 테이블로는 이동할 수 없습니다."),
                       QStringLiteral("Cannot move to the same table."));
    case ttcSourceNotActive:
      return LocalText(QStringLiteral("진행 중인 주문이 있는 테이블을 먼저 선택해 주세요."),
                       QStringLiteral("Select a table with an active order first."));
    case ttcDestinationBusy:
      return LocalText(QStringLiteral("이미 사용 중인 테이블입니다. 빈 테이블을 선택해 주세요."),
                       QStringLiteral("That table is already in use. Pick an empty table."));
    case ttcLoadFailed:
      return LocalText(QStringLiteral("진행 중인 테이블 주문을 불러오지 못했습니다."),
                       QStringLiteral("Failed to load the active table order."));
    default:
      return LocalText(QStringLiteral("테이블 주문 이동을 저장하지 못했습니다."),
                       QStringLiteral("Failed to save the table transfer."));
  }
}

TTableTransferResult TTableTransferService::Transfer(const QString& sourceTableId, const QString& destinationTableId) {
  TTableTransferResult result;
  QString sessionId;
  // Validation fills sessionId, and the move and the result use that id.
  int code = repository_.ValidateTransfer(sourceTableId, destinationTableId, sessionId);
  if (code != ttcOk) {
    result.Message = ResultMessage(code);
    return result;
  }
  // A card payment waiting for recovery completes the table it was taken at.
  result.Message = TSalesFlowService::TableApprovalWaits(sourceTableId);
  if (!result.Message.isEmpty()) return result;
  const bool done = RunInTransaction([&] {
    // Checked again inside the transaction so the move rests on the tables as they are now, not as
    // they were before the approval check.
    code = repository_.ValidateTransfer(sourceTableId, destinationTableId, sessionId);
    if (code != ttcOk) return false;
    if (!repository_.MoveSession(sessionId, AppText::Trim(destinationTableId))) {
      // Only a failed move sets the save code; a validation refusal keeps the code it returned.
      code = ttcSaveFailed;
      return false;
    }
    return true;
  });
  if (!done) {
    result.Message = ResultMessage(code);
    return result;
  }
  result.Success = true;
  result.TableOrderId = sessionId;
  return result;
}

