/*
 * Turns a stored order's fields into the texts and colours of one list row, then paints that row
 * onto a QPainter. BuildRowView fills the view and PaintRow only reads it, so BuildRowView must
 * run first. The card and chip shapes are drawn once into bitmaps keyed by their size and colours.
 * Those bitmaps are kept in a function-static list shared by every call, so rows that look alike
 * reuse one image. Nothing guards that list against use from more than one thread.
 */
#include "ui/kit/order_list_row_renderer.h"

#include "core/app_money.h"
#include "core/app_text.h"
#include "domain/order_status_text.h"
#include "ui/kit/app_ui_utils.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace OrderListRowRenderer {
namespace {

// Once this many bitmaps are held, the next Insert empties the whole list rather than evicting one
// entry. Lookups are a linear scan over the list.
constexpr int kCacheCapacity = 32;
constexpr int kChipHeight = 22;

struct TRowCacheEntry {
  QString Key;
  QImage Bitmap;
};

// A function-local static, so the list is built on first use and every caller in the program sees
// the same one.
std::vector<TRowCacheEntry>& Cache() {
  static std::vector<TRowCacheEntry> cache;
  return cache;
}

const QImage* Lookup(const QString& key) {
  for (const TRowCacheEntry& entry : Cache())
    if (entry.Key == key) return &entry.Bitmap;
  return nullptr;
}

// The returned reference points into the vector and stays valid only until the next Insert, which
// may clear or reallocate it, so callers draw the image at once. For example, with 32 entries
// held, inserting one more leaves a list of one.
const QImage& Insert(const QString& key, QImage bitmap) {
  auto& cache = Cache();
  if (static_cast<int>(cache.size()) >= kCacheCapacity) cache.clear();
  cache.push_back({key, std::move(bitmap)});
  return cache.back().Bitmap;
}

QPainterPath RoundedPath(double left, double top, double right, double bottom, double radius) {
  QPainterPath path;
  path.addRoundedRect(QRectF(QPointF(left, top), QPointF(right, bottom)), radius, radius);
  return path;
}

const QImage& CardBitmap(int width, int height, const QColor& fill, const QColor& border, const QColor& strip,
                         int stripWidth, int borderWidth) {
  // The key is built from each argument, so cards with the same size, colours, strip width and
  // border width share one bitmap.
  const QString key = QStringLiteral("card|%1|%2|%3|%4|%5|%6|%7")
                          .arg(width)
                          .arg(height)
                          .arg(fill.rgb() & 0xFFFFFF)
                          .arg(border.rgb() & 0xFFFFFF)
                          .arg(strip.rgb() & 0xFFFFFF)
                          .arg(stripWidth)
                          .arg(borderWidth);
  if (const QImage* found = Lookup(key)) return *found;
  QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
  // The corners outside the rounded shape keep this colour, the same one PaintRow fills the row
  // with, so the square bitmap shows no corners against the row.
  image.fill(QColor(0xF8, 0xFA, 0xFC));
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Insets the shape by half the extra stroke so a thick border stays inside the image. Border 1
    // gives r 0 and radius 10; border 2 gives r 0.5 and radius 9.5, and a 100-pixel-wide card's
    // shape then spans 1.0 to 99.0.
    const double r = (borderWidth - 1) * 0.5;
    const double radius = 10 - r;
    // Pixel centres: the shape spans from the first to the last pixel's centre.
    const QPainterPath shape = RoundedPath(r + 0.5, r + 0.5, width - 1 - r + 0.5, height - 1 - r + 0.5, radius);
    p.fillPath(shape, fill);
    p.save();
    // The strip is the card shape clipped to its left columns, so it follows the rounded left
    // corners. The border is stroked last so it covers the strip's edge.
    p.setClipRect(QRect(0, 0, stripWidth + borderWidth, height));
    p.fillPath(shape, strip);
    p.restore();
    QPen pen(border);
    pen.setWidthF(borderWidth);
    p.strokePath(shape, pen);
  }
  return Insert(key, std::move(image));
}

const QImage& ChipBitmap(int width, int height, const QColor& colour) {
  const QString key =
      QStringLiteral("chip|%1|%2|%3").arg(width).arg(height).arg(colour.rgb() & 0xFFFFFF);
  if (const QImage* found = Lookup(key)) return *found;
  QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
  // Transparent around the pill, because chips are drawn over the card fill, which changes with
  // selection.
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A radius of half the height makes both ends fully round.
    const double radius = height * 0.5;
    p.fillPath(RoundedPath(0, 0, width, height, radius), colour);
  }
  return Insert(key, std::move(image));
}

int PaintChip(QPainter& painter, int x, int y, const QString& text, const QColor& colour) {
  // The text box keeps 8 pixels clear at each end, matching the 16 pixels ChipWidth adds; text
  // wider than that is cut with an ellipsis.
  const int w = ChipWidth(text);
  painter.drawImage(x, y, ChipBitmap(w, kChipHeight, colour));
  painter.setFont(AppFonts::UiFont(9, true));
  painter.setPen(Qt::white);
  QRect r(QPoint(x + 8, y), QPoint(x + w - 8 - 1, y + kChipHeight - 1));
  AppUIUtils::DrawTextFlags(painter, text, r,
                            AppUIUtils::DT_CENTER | AppUIUtils::DT_VCENTER | AppUIUtils::DT_SINGLELINE |
                                AppUIUtils::DT_END_ELLIPSIS);
  return w;
}

// The status colour carries only red, green and blue, so the alpha byte is forced to opaque.
QColor FromRgb(OrderStatusText::TStatusColor rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb | 0xFF000000u)); }

}  // namespace

// A first part of eight digits is dropped, as in 12345678-07-0042, which gives #07-0042. A-12 has
// two parts and at most 16 characters, so it gives #A-12. A single part longer than 12 characters,
// or two parts over 16, gives #-.
QString ShortOrderNumber(const QString& displayOrderNo) {
  const QString t = AppText::Trim(displayOrderNo);
  if (t.isEmpty()) return QStringLiteral("#-");
  const QStringList parts = t.split(QLatin1Char('-'));
  if (parts.size() > 2) {
    const QString& first = parts[0];
    bool digits = first.size() == 8;
    for (const QChar c : first)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) digits = false;
    if (digits) return QStringLiteral("#") + parts[1] + QStringLiteral("-") + parts[2];
  }
  if (parts.size() == 2 && t.size() <= 16) return QStringLiteral("#") + t;
  if (t.size() > 12) return QStringLiteral("#-");
  return QStringLiteral("#") + t;
}

QString CutSummary(const QString& summary) {
  // Counts Unicode code points rather than UTF-16 units, so a character outside the basic plane is
  // never split. For example, 53 code points become the first 51 plus an ellipsis, 52 in all.
  const QList<uint> codePoints = summary.toUcs4();
  if (codePoints.size() <= 52) return summary;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()), 51) + QChar(0x2026);
}

int ChipWidth(const QString& text) {
  const int textWidth = QFontMetrics(AppFonts::UiFont(9, true)).horizontalAdvance(text);
  // Text narrower than 28 pixels gets a fixed 44-pixel chip, so short labels share one width.
  // Wider text gets 8 pixels on each side, so 30 pixels of text makes a 46-pixel chip.
  return textWidth >= 28 ? textWidth + 16 : 44;
}

void BuildRowView(const TOrderListRowSource& source, TOrderListRowView& view) {
  // The same variable receives the status colour and then the channel colour; each is read right
  // after its call.
  OrderStatusText::TStatusColor colour = 0;
  view.StatusText = OrderStatusText::StatusLabel(source.OrderStatus, source.OrderType, colour);
  view.StatusColor = FromRgb(colour);
  view.ChannelText = OrderStatusText::ChannelLabel(source.SalesChannel, colour);
  view.ChannelColor = FromRgb(colour);
  view.OrderNoText = ShortOrderNumber(source.DisplayOrderNo);
  // Text of 16 or more characters gives the five characters from index 11, so XXXX-XX-XX 14:05:33
  // gives 14:05. Shorter text is shown whole.
  view.TimeText = source.OrderedAt.size() < 16 ? source.OrderedAt : source.OrderedAt.mid(11, 5);
  view.AmountText = AppMoney::FormatMoneyAmountInt(source.TotalAmount);
  view.SummaryText = CutSummary(source.ItemSummary);
  view.IsCancelled = OrderStatusText::IsCancelledStatus(source.OrderStatus);
}

void PaintRow(QPainter& painter, const QRect& rect, bool selected, const TOrderListRowView& view) {
  using namespace AppUIUtils;
  // Saved and restored around the whole row, so the fonts and pens set here do not reach the
  // caller.
  painter.save();
  painter.fillRect(rect, QColor(0xF8, 0xFA, 0xFC));
  QRect card = rect;
  // The card stops 10 pixels above the row's bottom, leaving a strip of background between rows.
  card.setBottom(rect.bottom() - 10);
  const QColor fill = selected ? QColor(0xC1, 0xE2, 0xF9) : QColor(0xFF, 0xFF, 0xFF);
  const QColor border = selected ? QColor(0x3B, 0x82, 0xF6) : QColor(0xBA, 0xC0, 0xC9);
  const QColor strip = selected ? QColor(0x3B, 0x82, 0xF6) : view.StatusColor;
  const int stripWidth = selected ? 7 : 5;
  const int borderWidth = selected ? 2 : 1;
  if (card.width() > 0 && card.height() > 0)
    painter.drawImage(card.topLeft(),
                      CardBitmap(card.width(), card.height(), fill, border, strip, stripWidth, borderWidth));

  const QColor red(0xDD, 0x77, 0x77);
  // Content starts after the border, the strip and 12 pixels of padding. The selected card's wider
  // strip and border move its text 3 pixels further right.
  const int x0 = card.left() + borderWidth + stripWidth + 12;
  const int y0 = card.top() + 12;
  int x = x0;
  x += PaintChip(painter, x, y0, view.StatusText, view.StatusColor) + 6;
  x += PaintChip(painter, x, y0, view.ChannelText, view.ChannelColor) + 10;

  // The right-hand columns count from one past the card's right edge. The number ends 150 pixels
  // in, the time takes the 44 pixels before 106, and the amount runs from 102 to 14 pixels in.
  const int right = card.right() + 1;
  painter.setFont(AppFonts::UiFont(10, true));
  painter.setPen(view.IsCancelled ? red : QColor(0x1F, 0x29, 0x37));
  QRect number(QPoint(x, y0), QPoint(right - 150 - 1, y0 + 22 - 1));
  DrawTextFlags(painter, view.OrderNoText, number, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);

  painter.setFont(AppFonts::UiFont(9, true));
  painter.setPen(QColor(0x6B, 0x72, 0x80));
  QRect time(QPoint(right - 150, y0), QPoint(right - 106 - 1, y0 + 22 - 1));
  DrawTextFlags(painter, view.TimeText, time, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);

  QFont amountFont = AppFonts::UiFont(9, true);
  amountFont.setStrikeOut(view.IsCancelled);
  painter.setFont(amountFont);
  painter.setPen(view.IsCancelled ? red : QColor(0x1F, 0x29, 0x37));
  QRect amount(QPoint(right - 102, y0), QPoint(right - 14 - 1, y0 + 22 - 1));
  DrawTextFlags(painter, view.AmountText, amount, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);

  QFont summaryFont = AppFonts::UiFont(10);
  summaryFont.setStrikeOut(view.IsCancelled);
  painter.setFont(summaryFont);
  painter.setPen(view.IsCancelled ? red : QColor(0x48, 0x50, 0x5C));
  // The summary line starts 32 pixels below the top line and stops 10 pixels above the card's
  // bottom.
  QRect summary(QPoint(x0, y0 + 32), QPoint(right - 14 - 1, card.bottom() + 1 - 10 - 1));
  DrawTextFlags(painter, view.SummaryText, summary, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  painter.restore();
}

int CacheCount() { return static_cast<int>(Cache().size()); }
// Emptying the list only costs redrawing the shapes on the next paint.
void ClearCache() { Cache().clear(); }

}  // namespace OrderListRowRenderer
