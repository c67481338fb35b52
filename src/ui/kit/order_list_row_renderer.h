#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <cstdint>

class QPainter;

// One row of the orders list, as the orders screen fills it.
struct TOrderListRowSource {
  QString DisplayOrderNo;
  QString OrderedAt;
  std::int32_t TotalAmount = 0;
  QString ItemSummary;
  QString OrderStatus;
  QString OrderType;
  QString SalesChannel;
};

// The texts and colours one row paints.
struct TOrderListRowView {
  QString StatusText;
  QColor StatusColor;
  QString ChannelText;
  QColor ChannelColor;
  QString OrderNoText;
  QString TimeText;
  QString AmountText;
  QString SummaryText;
  bool IsCancelled = false;
};

// Paints one row of the orders list: a rounded card with a status-coloured strip
// on its left edge, status and channel chips, the short order number, the time,
// the amount and a one-line item summary; cancelled orders in red, struck out.
// The rounded shapes come from a small cache of anti-aliased bitmaps so that a
// list of alike cards is not redrawn shape by shape. Main thread only.
namespace OrderListRowRenderer {

void BuildRowView(const TOrderListRowSource& source, TOrderListRowView& view);
void PaintRow(QPainter& painter, const QRect& rect, bool selected, const TOrderListRowView& view);

// "#01-0001" for "20250101-01-0001", "#A-12", "#-" for what cannot be shortened.
QString ShortOrderNumber(const QString& displayOrderNo);
// The summary cut to 52 characters with an ellipsis.
QString CutSummary(const QString& summary);
// The width a chip of this text takes.
int ChipWidth(const QString& text);

// The bitmap cache: at most 32 shapes, emptied as a whole when full.
int CacheCount();
void ClearCache();

}  // namespace OrderListRowRenderer
