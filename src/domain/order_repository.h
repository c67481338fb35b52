#pragma once

#include "core/currency_profile.h"
#include "domain/order_types.h"
#include "domain/sales_flow_types.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TOrderTaxLineRepository;

struct TOrderNumberingInfo {
  bool Found = false;
  QString OrderNo;
  QString DisplayOrderNo;
  QString BusinessDate;
  std::int32_t TerminalDailySequence = 0;
  QString TerminalCodeSnapshot;
  QString CreatedAt;  // as stored
};

struct TOrderNumberBackfillTarget {
  QString OrderId;
  QString TerminalId;
  QString PlacedAt;
};

struct TSaleHistorySummary {
  QString OrderId;
  QString DisplayOrderNo;
  QString BusinessDate;
  QString PlacedAt;
  QString OrderType;
  QString OrderStatus;
  QString PaymentStatus;
  QString PaymentMethod;
  std::int64_t TotalAmount = 0;
  QString RefundStatus;  // empty when the order has no settlement row
  TStoreCurrencyProfile Currency;  // the order's own, as stored with it
  QString SyncStatus;  // "sync_error": the store server refused the sale
};

// What the sales history lists: a store's orders in a range of business days
// ("yyyyMMdd") or of local times, a status filter ("all", "completed",
// "refunded") and a keyword searched for literally in the display number and
// the customer's name and phone (empty: no search).
struct TSalesHistoryQuery {
  QString StoreProfileId;
  QString Start;
  QString End;
  QString Keyword;
  QString StatusFilter;
  bool ByBusinessDate = true;
};

// The daily display number handed out for one order.
struct TDailyOrderNumber {
  QString DisplayOrderNo;  // "yyyyMMdd-CODE-0001"
  QString TerminalCode;
  std::int32_t Sequence = 0;
};

// The only writer of orders, their lines and options, the daily counters, the
// status log and the reprint audit. Every write joins the caller's transaction
// when one is open and otherwise runs in its own, so nothing is ever half-written.
class TOrderRepository {
 public:
  TOrderRepository();
  ~TOrderRepository();
  TOrderRepository(const TOrderRepository&) = delete;
  TOrderRepository& operator=(const TOrderRepository&) = delete;

  // Writing.
  // Stores the header and rewrites the lines, options and tax lines. An order that
  // is already stored is updated in place: its payments, attempts and server id
  // stay, its revision goes up, and its numbering and times are kept where the
  // draft leaves them blank.
  void SaveOrder(const TOrderDraft& draft, const TCartLineList& lines);
  void UpdatePaymentStatus(const QString& orderId, const QString& orderStatus, const QString& paymentMethod,
                           const QString& paymentStatus);
  void UpdateOrderStatus(const QString& orderId, const QString& newStatus, const QString& remark);
  // The money an order carries, set anew: its total, supply value and tax with
  // its tax lines, and the supply value and tax of the given lines (by line id).
  // Everything else of the order, its lines and payments stays.
  void UpdateTaxFigures(const QString& orderId, std::int64_t total, std::int64_t netAmount, std::int64_t taxAmount,
                        const std::vector<TOrderTaxLine>& taxLines, const TCartLineList& lines = {});
  // Next number of the terminal's day. Standing alone it commits at once, so a
  // number once handed out is never handed out again that day.
  TDailyOrderNumber NextDailyOrderNumber(const QString& storeProfileId, const QString& terminalId,
                                         const QString& businessDate, const QString& terminalCode);
  void BackfillOrderNumbers(const QString& storeProfileId, int cutoffHour);
  void InsertReprintAudit(const QString& targetType, const QString& orderId, const QString& tableOrderId,
                          const QString& reprintType, const QString& printResult, const QString& operatorComment);

  // Reading.
  bool LoadOrderDraft(const QString& id, bool fromTableSession, TOrderDraft& draft);
  TCartLineList LoadCartLines(const QString& id, bool fromTableSession);
  TOrderNumberingInfo ReadOrderNumbering(const QString& orderId);
  bool OrderExists(const QString& orderId);
  // The order that stores the first of the ids found; blank when none.
  QString FindOrderOfLine(const QStringList& lineIds);
  // start/end are "yyyyMMdd" business dates when byBusinessDate, else local times
  // ("yyyy-MM-ddTHH:mm:ss"; a date alone means its midnight). Newest first.
  std::vector<TSaleHistorySummary> LoadSalesHistory(const QString& storeProfileId, const QString& start,
                                                    const QString& end, const QString& keyword,
                                                    const QString& statusFilter, bool byBusinessDate,
                                                    int limit = 0);  // 0: every row
  // One page of the same list, newest first, starting below `after` (a row of
  // the previous page; nullptr for the first page).
  std::vector<TSaleHistorySummary> LoadSalesHistoryPage(const TSalesHistoryQuery& query,
                                                        const TSaleHistorySummary* after, int limit);
  std::int64_t CountSalesHistory(const TSalesHistoryQuery& query);
  // " AND ... ": the condition of a paid order (a sale) on the alias, whatever
  // case its statuses were stored in. The sales history's completed list and the
  // assistant's figures count the same orders.
  static QString PaidOrderFilter(const QString& alias);

  // Helpers.
  static QStringList CollectLineIds(const TCartLineList& lines);
  int CountLineIdConflicts(const QString& orderId, const QStringList& lineIds);
  void DeleteOrderLine(const QStringList& lineIds);
  void InsertOrderLines(const QString& orderId, const TCartLineList& lines, const QString& timeText);
  static QString DefaultTerminalCode(const QString& terminalCode, const QString& terminalId);
  QString TerminalCodeOf(const QString& terminalId);
  static bool BusinessDateOf(const QString& placedAt, int cutoffHour, QString& businessDate);
  static QDateTime ParseStoredTime(const QString& text);
  static TLineDiscountState MakeLineDiscountState(TDiscountSource source, const QString& kindText,
                                                  std::int64_t value, std::int32_t minQuantity,
                                                  const QString& reason);

 private:
  std::unique_ptr<TOrderTaxLineRepository> tax_lines_;
};
