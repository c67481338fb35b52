#include "ui/kit/app_sidebar_item.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QToolTip>

#include <gtest/gtest.h>

#include <numeric>

namespace {

// A caption that does not fit is cut with "..." and offered whole as the
// tooltip; one that fits leaves the tooltip alone.
TEST(TextFitTest, ACutCaptionIsTheTooltipAndAFittingOneIsNot) {
  TAppTileButton button;
  button.SetCaption(QStringLiteral("Phiếu giảm giá"));
  button.resize(60, 40);
  button.grab();
  EXPECT_EQ(button.CutTextTip(), QStringLiteral("Phiếu giảm giá"));
  button.resize(300, 40);
  button.grab();
  EXPECT_TRUE(button.CutTextTip().isEmpty());

  // Shown through Qt's tooltip event, unless the button has its own tooltip.
  button.resize(60, 40);
  button.show();
  button.grab();
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&button, &help);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Phiếu giảm giá"));
  QToolTip::hideText();
  button.setToolTip(QStringLiteral("own"));
  QHelpEvent again(QEvent::ToolTip, QPoint(5, 5), button.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&button, &again);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("own"));
  QToolTip::hideText();
}

// A side-menu description too long for its line takes a second one where the
// entry is tall enough, and is cut (offered as the tooltip) where it is not.
TEST(TextFitTest, ASideMenuDescriptionWrapsOrIsOfferedWhole) {
  const QString text = QStringLiteral("Ask questions about sales and POS in natural language");
  TAppSidebarItem item;
  item.SetCaption(QStringLiteral("AI Assistant"));
  item.SetDescription(text);
  item.resize(272, 64);
  const QImage wrapped = item.grab().toImage();
  EXPECT_TRUE(item.CutTextTip().isEmpty());
  item.resize(272, 44);
  item.grab();
  EXPECT_EQ(item.CutTextTip(), text);
  item.resize(900, 64);
  const QImage oneLine = item.grab().toImage();
  EXPECT_TRUE(item.CutTextTip().isEmpty());
  // Wrapped, the second line has ink below where the single line ends.
  const auto inkBelow = [](const QImage& image, int fromY) {
    for (int y = fromY; y < image.height() - 2; ++y)
      for (int x = 60; x < 260; ++x)
        if (qGray(image.pixel(x, y)) < 200) return true;
    return false;
  };
  EXPECT_TRUE(inkBelow(wrapped, 50));
  EXPECT_FALSE(inkBelow(oneLine, 50));
}

TEST(TextFitTest, ARowOfButtonsIsSharedByCaptionLength) {
  TAppTileButton a, b, c;
  a.SetCaption(QStringLiteral("OK"));
  b.SetCaption(QStringLiteral("A much longer caption"));
  c.SetCaption(QStringLiteral("Cancel"));
  const std::vector<TAppBaseButton*> row = {&a, &b, &c};
  const int wantA = AppTileButton::MeasureCaptionWidth(&a, 40, 12);
  const int wantB = AppTileButton::MeasureCaptionWidth(&b, 40, 12);
  const int wantC = AppTileButton::MeasureCaptionWidth(&c, 40, 12);
  struct Case {
    int available;
  } cases[] = {{wantA + wantB + wantC + 90}, {wantA + wantB + wantC}, {(wantA + wantB + wantC) * 3 / 4}, {100}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.available);
    const std::vector<int> widths = AppTileButton::ShareRowWidths(row, k.available, 40, 12);
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), k.available);
    if (k.available >= wantA + wantB + wantC) {
      // Every caption whole.
      EXPECT_GE(widths[0], wantA);
      EXPECT_GE(widths[1], wantB);
      EXPECT_GE(widths[2], wantC);
    } else if (k.available >= 3 * 40) {
      EXPECT_GT(widths[1], widths[0]);  // the long caption keeps the most room
      for (int w : widths) EXPECT_GE(w, 40);
    }
  }
}

// A label's font shrinks a point at a time until its text fits the width, never
// below the floor, and grows back when the text gets short again.
TEST(TextFitTest, ALabelFontShrinksToFitItsWidthDownToTheFloor) {
  QLabel label;
  label.setFont(AppFonts::UiFont(14, true));
  label.resize(100, 24);
  const auto fits = [&label] { return label.fontMetrics().horizontalAdvance(label.text()) <= label.width(); };

  label.setText(QStringLiteral("8,600"));
  AppUIUtils::FitLabelFont(&label, 14, 9);
  EXPECT_EQ(label.font().pointSize(), 14);

  label.setText(QStringLiteral("금액 8,600 KRW"));
  AppUIUtils::FitLabelFont(&label, 14, 9);
  EXPECT_LT(label.font().pointSize(), 14);
  EXPECT_GE(label.font().pointSize(), 9);
  EXPECT_TRUE(fits());
  EXPECT_TRUE(label.font().bold());
  QFont larger = label.font();
  larger.setPointSize(label.font().pointSize() + 1);
  EXPECT_GT(QFontMetrics(larger).horizontalAdvance(label.text()), label.width());  // the largest that fits

  label.setText(QStringLiteral("A figure far too long for a hundred pixels at any size"));
  AppUIUtils::FitLabelFont(&label, 14, 9);
  EXPECT_EQ(label.font().pointSize(), 9);

  label.setText(QStringLiteral("0"));
  AppUIUtils::FitLabelFont(&label, 14, 9);
  EXPECT_EQ(label.font().pointSize(), 14);
}

}  // namespace
