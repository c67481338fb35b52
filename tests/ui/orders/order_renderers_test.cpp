/*
 * Tests the pieces the order screens draw with, without building a screen. OrderListRowRenderer
 * turns a TOrderListRowSource into a TOrderListRowView of texts and colours with BuildRowView.
 * PaintRow then paints that view into a rectangle, caching the card and chips it draws.
 * TOrderItemViewRenderer builds one widget row of labels per order line inside a host widget. The
 * Korean guard pins the language for a scope, because status and channel texts depend on it.
 */
#include "core/app_locale.h"
#include "ui/kit/order_item_renderer.h"
#include "ui/kit/order_list_row_renderer.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Sets Korean for the scope and restores the earlier language on destruction.
struct Korean {
  Korean() : old(AppLocale::CurrentLanguage()) { AppLocale::SetCurrentLanguage(TAppLanguage::Korean); }
  ~Korean() { AppLocale::SetCurrentLanguage(old); }
  TAppLanguage old;
};

}  // namespace

TEST(OrderListRow, ShortNumbersTimesAndSummaries) {
  using OrderListRowRenderer::ShortOrderNumber;
  struct Case {
    QString in, out;
  } cases[] = {
      {"20250101-01-0001", "#01-0001"}, {"20250101-01-0001-9", "#01-0001"}, {"01-0001", "#01-0001"},
      {"A-12", "#A-12"},                {"T1", "#T1"},                      {"", "#-"},
      {"   ", "#-"},                    {"123456789012", "#123456789012"},  {"1234567890123", "#-"},
      {"12345678-1234567", "#12345678-1234567"},                             {"12345678-12345678", "#-"},
      {"X-0007-03", "#X-0007-03"},      {"abcdefghijklmnopqrst", "#-"},
  };
  // As the cases show, a leading date part and a trailing single-character part are dropped, and
  // blank input gives "#-". One 12-digit part is kept but 13 digits give "#-", and over-long input
  // gives "#-" rather than being cut.
  for (const Case& c : cases) EXPECT_EQ(ShortOrderNumber(c.in), c.out) << c.in.toStdString();

  Korean ko;
  TOrderListRowView view;
  // A 60-character item summary, and an empty channel.
  TOrderListRowSource source{"20250101-01-0003", "2025-01-01T12:34:56", 12000, QString(60, QChar(u'가')),
                             "CANCELLED", "TAKEOUT", ""};
  OrderListRowRenderer::BuildRowView(source, view);
  // The time is taken from an ISO timestamp as HH:mm; a bare "12:34" later is kept as it is.
  EXPECT_EQ(view.TimeText, "12:34");
  EXPECT_EQ(view.OrderNoText, "#01-0003");
  EXPECT_EQ(view.AmountText, "12,000");
  // A summary over 52 characters is cut to 51 plus an ellipsis, 52 in all. A summary of exactly 52
  // characters is kept whole.
  EXPECT_EQ(view.SummaryText, QString(51, QChar(u'가')) + QChar(0x2026));
  EXPECT_TRUE(view.IsCancelled);
  EXPECT_EQ(view.StatusText, "취소");
  EXPECT_EQ(view.StatusColor, QColor(0xEF4444));
  // An empty channel is shown as POS.
  EXPECT_EQ(view.ChannelText, "POS");
  source.OrderedAt = "12:34";
  source.ItemSummary = QString(52, QChar(u'가'));
  OrderListRowRenderer::BuildRowView(source, view);
  EXPECT_EQ(view.TimeText, "12:34");
  EXPECT_EQ(view.SummaryText, source.ItemSummary);
}

TEST(OrderListRow, StripTakesTheStatusColourOrBlueWhenSelected) {
  Korean ko;
  TOrderListRowView view;
  OrderListRowRenderer::BuildRowView({"A-1", "2025-01-01T09:00:00", 4500, "라떼", "COOKING", "", "kiosk"}, view);
  QImage image(400, 82, QImage::Format_RGB32);
  {
    QPainter p(&image);
    // Unselected, the strip at the card's left edge (x 3) takes the status colour.
    OrderListRowRenderer::PaintRow(p, QRect(0, 0, 400, 82), false, view);
  }
  EXPECT_EQ(QColor(image.pixel(3, 36)), QColor(0x3B82F6));  // "COOKING" colour
  // Near the bottom of the 82 px row, the gap under the card shows the background.
  EXPECT_EQ(QColor(image.pixel(200, 77)), QColor(0xF8FAFC));  // the gap under the card
  OrderListRowRenderer::BuildRowView({"A-1", "", 4500, "라떼", "READY", "", ""}, view);
  {
    QPainter p(&image);
    OrderListRowRenderer::PaintRow(p, QRect(0, 0, 400, 82), false, view);
  }
  EXPECT_EQ(QColor(image.pixel(3, 36)), QColor(0x2F6B55));
  {
    QPainter p(&image);
    OrderListRowRenderer::PaintRow(p, QRect(0, 0, 400, 82), true, view);
  }
  // Selected, the strip turns blue whatever the status, and the card body gets a light blue fill.
  EXPECT_EQ(QColor(image.pixel(4, 36)), QColor(0x3B82F6));
  EXPECT_EQ(QColor(image.pixel(200, 60)), QColor(0xC1E2F9));
}

TEST(OrderListRow, NarrowChipsAreFortyFourWideAndAFullCacheIsWipedWhole) {
  // Narrow texts get a 44 px chip; longer ones grow past it.
  EXPECT_EQ(OrderListRowRenderer::ChipWidth("QR"), 44);
  EXPECT_GT(OrderListRowRenderer::ChipWidth("Delivering now"), 44);
  OrderListRowRenderer::ClearCache();
  TOrderListRowView view;
  view.StatusText = "x";
  view.ChannelText = "y";
  view.StatusColor = view.ChannelColor = QColor(0x6B7280);
  QImage image(500, 200, QImage::Format_RGB32);
  QPainter p(&image);
  OrderListRowRenderer::PaintRow(p, QRect(0, 0, 300, 82), false, view);
  // Both chips are 44 wide in the same grey, so they share one cached entry.
  EXPECT_EQ(OrderListRowRenderer::CacheCount(), 2);  // one card, one chip shared by both chips
  // Each new row width adds one card: 2 + 30 = 32 entries.
  for (int i = 1; i <= 30; ++i) OrderListRowRenderer::PaintRow(p, QRect(0, 0, 300 + i, 82), false, view);
  EXPECT_EQ(OrderListRowRenderer::CacheCount(), 32);
  // With 32 entries held, the next new card wipes the whole cache instead of evicting one entry.
  OrderListRowRenderer::PaintRow(p, QRect(0, 0, 400, 82), false, view);
  EXPECT_EQ(OrderListRowRenderer::CacheCount(), 2);  // wiped, then the new card and the chip again
}

TEST(OrderItemView, RowsShowQuantityAmountAndOptionsTimesQuantity) {
  QWidget host;
  host.resize(500, 400);
  TOrderItemViewRenderer renderer(&host);
  // The 500 option price is multiplied by the quantity of 3, giving 1,500. The zero-price option
  // shows no amount.
  renderer.Render({{"0", "아메리카노", 3, 13500, {{"샷 추가", 500}, {"얼음 적게", 0}}}, {"1", "라떼", 1, 5000, {}}});
  ASSERT_EQ(renderer.Rows().size(), 2u);
  const auto& row = renderer.Rows()[0];
  EXPECT_EQ(row.Quantity->text(), "x3");
  EXPECT_EQ(row.Amount->text(), "13,500");
  ASSERT_EQ(row.Options.size(), 2u);
  EXPECT_EQ(row.Options[0]->text(), "  + 샷 추가 (1,500)");
  EXPECT_EQ(row.Options[1]->text(), "  + 얼음 적게");
  // Rows are inset 24 px on each side of the 500 px host: 500 − 2 × 24 = 452.
  EXPECT_EQ(row.Row->geometry().left(), 24);
  EXPECT_EQ(row.Row->width(), 452);
  // The second row starts right where the first ends, with no gap.
  EXPECT_EQ(renderer.Rows()[1].Row->y(), row.Row->height());
  EXPECT_EQ(row.StrikeName, nullptr);
  EXPECT_FALSE(row.Name->font().strikeOut());
  EXPECT_EQ(row.Name->palette().color(QPalette::WindowText), QColor(0x1F2937));
}

TEST(OrderItemView, StruckRowsAreRedExceptTheQuantity) {
  QWidget host;
  host.resize(200, 400);
  TOrderItemViewRenderer renderer(&host);
  renderer.Render({{"0", "라떼", 2, 9000, {}}});
  // The flag is read only while rendering, so it takes effect at the next Render.
  renderer.SetStrikeRefunded(true);
  EXPECT_EQ(renderer.Rows()[0].StrikeName, nullptr);  // nothing changes until the next render
  renderer.Render({{"0", "라떼", 2, 9000, {}}});
  const auto& row = renderer.Rows()[0];
  EXPECT_TRUE(row.Name->font().strikeOut());
  EXPECT_TRUE(row.Amount->font().strikeOut());
  EXPECT_FALSE(row.Quantity->font().strikeOut());
  EXPECT_EQ(row.Quantity->palette().color(QPalette::WindowText), QColor(0x475469));
  EXPECT_EQ(row.Amount->palette().color(QPalette::WindowText), QColor(0xDD7777));
  ASSERT_NE(row.StrikeName, nullptr);
  // The host is only 200 wide, so the row and the strike label are held at their floors instead of
  // shrinking with the host.
  EXPECT_EQ(row.StrikeName->width(), 160);  // floors: content 200, name 160
  EXPECT_EQ(row.Row->width(), 200);
  // An empty render removes every label from the host as well as the rows.
  renderer.Render({});
  EXPECT_TRUE(renderer.Rows().empty());
  EXPECT_TRUE(host.findChildren<QLabel*>().isEmpty());
}
