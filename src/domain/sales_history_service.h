#pragma once

#include "core/currency_profile.h"
#include "domain/order_repository.h"
#include "domain/refund_payment_service.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Behind the sales history screen and the assistant's order list: lists past
// orders and refunds an order (the reprint is the printing side's,
// TReceiptReprintService). A counter sale has its card payments voided and is marked refunded; a
// payment of a table session is handed to the table refund service.
//
// Refunding is idempotent: an order that is already refunded is reported as
// such and nothing is voided or written again. Each card void is stored as it
// happens, so a refund stopped half-way (a crash, a declined void) is finished
// by trying it again, without voiding any approval twice.
class TSalesHistoryService {
 public:
  explicit TSalesHistoryService(TCardVoidFunction voidCard = {});
  ~TSalesHistoryService();
  TSalesHistoryService(const TSalesHistoryService&) = delete;
  TSalesHistoryService& operator=(const TSalesHistoryService&) = delete;

  // The rows of the order repository's history query, unchanged. Each row carries
  // the currency its order was sold in.
  std::vector<TSaleHistorySummary> LoadSalesHistory(const QString& storeProfileId, const QString& start,
                                                    const QString& end, const QString& keyword,
                                                    const QString& statusFilter, bool byBusinessDate,
                                                    int limit = 0);  // 0: every row

  // The list a page at a time (see TOrderRepository::LoadSalesHistoryPage) and its length.
  std::vector<TSaleHistorySummary> LoadSalesHistoryPage(const TSalesHistoryQuery& query,
                                                        const TSaleHistorySummary* after, int limit);
  std::int64_t CountSalesHistory(const TSalesHistoryQuery& query);

  // True when the order (or the table payment) is refunded. False when a card
  // void was declined (the order is left as it was; the approvals voided before
  // it stay recorded) or when the table refund service finds no refundable
  // payment. Raises with a message for an order that is already refunded, for an
  // order whose card approval was never recorded (it needs the payment recovery
  // first), for a void whose answer was never recorded, and for errors while
  // writing.
  bool RefundOrder(const QString& orderId, const QString& reason);

  // The currency an order was stored in, for showing its amounts; the store's
  // current currency when the order is unknown.
  TStoreCurrencyProfile OrderCurrency(const QString& orderId);
  // A history row's total in its order's own currency, with the currency suffix.
  static QString FormatTotal(const TSaleHistorySummary& row);
  // A card was approved for the order but the sale never recorded the payment
  // (the attempt waits for recovery): the order may be neither refunded nor
  // cancelled until it is recovered.
  static bool HasUnrecordedApproval(const QString& orderId);

 private:
  bool RefundCounterOrder(const QString& orderId, const QString& reason);

  std::unique_ptr<TOrderRepository> orders_;
  TCardVoidFunction void_card_;
};

namespace SalesHistoryTexts {
QString AlreadyRefunded();
QString ApprovalNotRecorded();
}  // namespace SalesHistoryTexts
