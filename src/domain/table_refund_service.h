#pragma once

#include "domain/sales_history_service.h"

#include <QString>

// Refunds one payment of a table session (a pre-payment, a dutch pay part or the
// balance), newest first. Everything that could stop the refund from being
// stored (an older payment, a table taken by new guests, item units no longer
// paid, an unreadable item list) is found before any card is voided. The
// settlement's refund status records how far a refund got: 'pending' before the
// card voids, 'failed' after a declined void, 'completed' once the order, the
// settlement and the session are written back in one transaction; each void is
// recorded as it happens, so a retry never voids an approval twice. A refunded
// payment that settled everything owed reopens the table; a refunded item
// payment gives its units back to the unpaid part of the table.
class TTableRefundService {
 public:
  explicit TTableRefundService(TCardVoidFunction voidCard = {});

  // True when the refund is stored; false (and a log line) when the order is no
  // settlement or its settlement is already refunded. Other refusals raise.
  bool RefundSettlement(const QString& orderId, const QString& reason);

 private:
  TCardVoidFunction void_card_;
};

namespace TableRefundTexts {
// Fixed Korean texts, shown in every language like the rest of the split payments.
inline const QString kNotNewest = QStringLiteral("부분 결제 취소는 가장 최근 결제건부터 순차적으로 취소해야 합니다.");
inline const QString kVoidFailed = QStringLiteral("카드 결제 취소에 실패했습니다. 승인 내역을 확인하세요.");
inline const QString kItemMetaUnreadable = QStringLiteral("품목형 결제 환불 정보(meta_json)를 읽을 수 없습니다.");
// The table of a closing payment has new guests: reopening it would put two
// sessions on one table.
QString TableTaken();
}  // namespace TableRefundTexts
