#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// One entry of the orders screen: an order of the business day, or a table's
// running session.
struct TOrderListItem {
  bool IsTableSession = false;
  QString UniqueId;       // the session id for a table session, else the order id
  QString LinkedOrderId;  // the order row; empty for a session without one yet
  QString DisplayId;
  QString TableId;
  QString TableName;  // the table's name, or the words "Table" / "Takeout"
  QString OrderTime;
  std::int32_t TotalAmount = 0;
  std::int32_t DiscountAmount = 0;
  QString ItemSummary;
  QString OrderStatus;
  std::int32_t GuestCount = 0;
  QString OrderType;
  QString SalesChannel;
  QString CustomerName;
  QString CustomerPhone;
  QString RequestNote;
  QString PaymentStatus;  // of the linked order, as stored
};

struct TOrderDetailOption {
  QString Name;
  std::int32_t PriceDelta = 0;
};

struct TOrderDetailItem {
  QString MenuName;
  std::int32_t Quantity = 0;
  std::int32_t UnitPrice = 0;  // without options
  std::vector<TOrderDetailOption> Options;
};

// The screen's reads and its status vocabulary, apart from the widgets.
namespace OrdersScreenData {

// Every active table session and every listed order of the business day,
// newest number first. The whole day is read: a busy day has more than a hundred
// entries, and a cut would hide running orders that are still to be served.
std::vector<TOrderListItem> LoadOrderRows(const QString& businessDate);
std::vector<TOrderDetailItem> LoadDetailItems(const QString& id, bool isTableSession);

// Table sessions and orders still on their way to the guest.
bool IsWorkingRow(const TOrderListItem& row);
// The status the next step sets, empty when there is none.
QString NextStatus(const QString& status, const QString& orderType);
// Cancel is offered for an order that is not yet handed over.
bool IsCancellableStatus(const QString& status);
// "#" and the order number short enough for the list.
QString ShortOrderNumber(const QString& displayId);
// The time of a stored "yyyy-MM-ddTHH:mm:ss" text, the whole text when shorter.
QString TimeOfDay(const QString& orderTime);
// Money that is still held for the order: paid tenders not refunded. A cancel
// must not drop it silently.
bool HasUnrefundedPayments(const QString& orderId);

}  // namespace OrdersScreenData
