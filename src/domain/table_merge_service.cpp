/*
 * Merges a secondary table's active session into the primary's once the repository has validated
 * both, and maps each result code to a Korean or English message. Validation runs once outside a
 * transaction for a quick refusal. It then runs again inside the transaction, because the sessions
 * can change during the card-approval checks in between.
 */
#include "domain/table_merge_service.h"

#include "core/app_locale.h"
#include "core/app_text.h"
#include "domain/sales_flow_service.h"
#include "domain/table_order_rows.h"

using TableOrderRows::RunInTransaction;

// Codes without a case of their own, tmcSaveFailed among them, fall through to the general
// merge-failure text.
QString TTableMergeService::ResultMessage(int code) {
  switch (code) {
    case tmcPrimaryBlank:
      return LocalText(QStringLiteral("첫 번째 테이블을 찾지 못했습니다."), QStringLiteral("Primary table was not found."));
    case tmcSecondaryBlank:
      return LocalText(QStringLiteral("두 번째 테이블을 찾지 못했습니다."),
                       QStringLiteral("Secondary table was not found."));
    case tmcSameTable:
      return LocalText(QStringLiteral("같은 테이블은 합석할 수 없습니다."),
                       QStringLiteral("Cannot merge a table with itself."));
    case tmcPrimaryNotActive:
      return LocalText(QStringLiteral("첫 번째 테이블에 활성 주문이 없습니다."),
                       QStringLiteral("The primary table has no active order."));
    case tmcSecondaryNotActive:
      return LocalText(QStringLiteral("두 번째 테이블에 활성 주문이 없습니다. 사용 중인 테이블을 선택해 주세요."),
                       QStringLiteral("The second table has no active order. Select an occupied table."));
    case tmcLoadFailed:
      return LocalText(QStringLiteral("테이블 주문 정보를 불러오지 못했습니다."),
                       QStringLiteral("Failed to load table order data."));
    case tmcOrderDiscount:
      return LocalText(QStringLiteral("주문 할인이 적용된 테이블은 합석할 수 없습니다. 할인을 해제한 뒤 다시 시도해 주세요."),
                       QStringLiteral("Tables with order-level discounts cannot be merged. Remove the discount and try "
                                      "again."));
    default:
      return LocalText(QStringLiteral("테이블 합석에 실패했습니다."), QStringLiteral("Table merge failed."));
  }
}

TTableMergeResult TTableMergeService::Merge(const QString& primaryTableId, const QString& secondaryTableId) {
  TTableMergeResult result;
  TActiveTableOrderSnapshot primary, secondary;
  QString primaryId, secondaryId;
  // primaryId and secondaryId are filled by the repository. MergeSessions and the result use
  // these, not the table ids passed in.
  int code = repository_.ValidateMerge(primaryTableId, secondaryTableId, primary, secondary, primaryId, secondaryId);
  if (code != tmcOk) {
    result.Message = ResultMessage(code);
    return result;
  }
  // A card payment waiting for recovery completes the order and items it was
  // taken for; a merge would renumber them.
  for (const QString& tableId : {primaryTableId, secondaryTableId}) {
    // The first non-empty message wins, and the primary table is checked before the secondary.
    result.Message = TSalesFlowService::TableApprovalWaits(tableId);
    if (!result.Message.isEmpty()) return result;
  }
  // code is captured by reference, so a failure inside the transaction reaches the message built
  // below.
  const bool done = RunInTransaction([&] {
    code = repository_.ValidateMerge(primaryTableId, secondaryTableId, primary, secondary, primaryId, secondaryId);
    if (code != tmcOk) return false;
    // Added in 64 bits; the repository refuses a sum its 32-bit column cannot hold.
    const int guests = primary.GuestCount + secondary.GuestCount;
    // Example: session totals of 25,000 and 18,000 become one total of 43,000 on the primary.
    const std::int64_t total = primary.TotalAmount + secondary.TotalAmount;
    if (!repository_.MergeSessions(primaryId, secondaryId, total, guests)) {
      code = tmcSaveFailed;
      return false;
    }
    return true;
  });
  // A false return leaves code holding the reason that was set inside the lambda.
  if (!done) {
    result.Message = ResultMessage(code);
    return result;
  }
  result.Success = true;
  result.TableOrderId = primaryId;
  return result;
}

