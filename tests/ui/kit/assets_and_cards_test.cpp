/*
 * Tests the shared icon lists and the product card. The icon lists are loaded once and hold fixed
 * counts of tinted 24-pixel images. The card's fill follows idle, hover, press and sold-out
 * states, with sold-out winning. Its placeholder stretches with height while the insets stay
 * fixed, its click fires on a release inside, and its name wraps only at spaces.
 */
#include "core/app_money.h"
#include "kit_test_util.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_product_card.h"
#include "ui/kit/ui_assets.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using KitTest::At;
using KitTest::Grab;

namespace {

// True when the image has a (nearly) opaque pixel of `colour`: the tint scales a
// channel by 256 rather than 257, and thin strokes of the icons are anti-aliased.
bool HasOpaquePixel(const QImage& image, const QColor& colour) {
  // Converting first makes pixel() return unpremultiplied ARGB whatever format the source image
  // had.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  // A difference of up to 2 per channel is still a match, and alpha must be at least 0xF0.
  auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb p = argb.pixel(x, y);
      if (qAlpha(p) >= 0xF0 && near(qRed(p), colour.red()) && near(qGreen(p), colour.green()) &&
          near(qBlue(p), colour.blue()))
        return true;
    }
  return false;
}

}  // namespace

TEST(UiAssets, OneInstanceWithTheListsInTheirFixedSizes) {
  // A second call returns the same instance and does not raise the load count, so the files are
  // read only once.
  TdmUiAssets* first = dmUiAssets::UiAssets();
  const int loaded = TdmUiAssets::LoadCountForTesting();
  EXPECT_EQ(dmUiAssets::UiAssets(), first);
  EXPECT_EQ(TdmUiAssets::LoadCountForTesting(), loaded);  // the files are read once
  struct List {
    const char* name;
    TAppImageList* list;
    int count;
    QColor tint;
  };
  // Each list's expected image count and tint. Any icon added to or removed from a list has to
  // change its count here.
  const List lists[] = {
      {"AccentIcons", first->AccentIcons, 4, QColor(0x3B82F6)},
      {"AccentAddIcons", first->AccentAddIcons, 1, QColor(0x3B82F6)},
      {"DangerIcons", first->DangerIcons, 2, QColor(0xEF4444)},
      {"WhiteIcons", first->WhiteIcons, 7, QColor(0xFFFFFF)},
      {"DarkIcons", first->DarkIcons, 17, QColor(0x1F2937)},
      {"WhiteChevronIcons", first->WhiteChevronIcons, 2, QColor(0xFFFFFF)},
      {"MutedIcons", first->MutedIcons, 3, QColor(0x6B7280)},
  };
  for (const List& l : lists) {
    ASSERT_EQ(l.list->Count(), l.count) << l.name;
    EXPECT_EQ(l.list->Width(), 24);
    // Every icon file of the program is found and tinted in the list's colour.
    for (int i = 0; i < l.count; ++i)
      EXPECT_TRUE(HasOpaquePixel(l.list->Image(i), l.tint)) << l.name << "[" << i << "]";
  }
  // The duplicated back arrow keeps both places.
  EXPECT_EQ(first->DarkIcons->Image(8), first->DarkIcons->Image(14));
}

TEST(ProductCard, SoldOutLookWinsOverHoverAndPress) {
  QWidget host;
  SetPanelColor(&host, QColor(0xF8FAFC));
  TAppProductCard card(&host);
  card.SetMenuName(QStringLiteral("아메리카노"));
  card.SetPrice(4500);
  // The same body pixel is sampled through idle, hover and press, each with its own fill.
  EXPECT_EQ(At(Grab(card), 65, 190), QColor(0xFFFFFF));
  KitTest::Enter(card);
  EXPECT_EQ(At(Grab(card), 65, 190), QColor(0xF4F7FA));
  QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(50, 100));
  EXPECT_EQ(At(Grab(card), 65, 190), QColor(0xE4E8EE));
  // Turning sold-out on while the card is still pressed gives the sold-out fill, not the pressed
  // one.
  card.SetSoldOut(true);
  const QImage soldOut = Grab(card);
  EXPECT_EQ(At(soldOut, 65, 190), QColor(0xEDEFF1));
  EXPECT_EQ(At(soldOut, 100, 11), QColor(0xB3B8BF));  // the badge
}

TEST(ProductCard, PlaceholderStretchesWithTheHeightAndInsetsStayFixed) {
  QWidget host;
  SetPanelColor(&host, QColor(0xF8FAFC));
  TAppProductCard card(&host);
  // At 130 × 400 the placeholder covers rows 24 to 167 and columns 12 to 117. That leaves a
  // 12-pixel body margin on each side and 24 pixels above.
  card.resize(130, 400);
  const QImage image = Grab(card);
  const QColor placeholder(0xF1F2F4), body(0xFFFFFF);
  EXPECT_EQ(At(image, 40, 23), body);
  EXPECT_EQ(At(image, 40, 24), placeholder);
  EXPECT_EQ(At(image, 40, 167), placeholder);
  EXPECT_EQ(At(image, 40, 168), body);
  EXPECT_EQ(At(image, 11, 96), body);
  EXPECT_EQ(At(image, 12, 96), placeholder);
  EXPECT_EQ(At(image, 117, 96), placeholder);
  EXPECT_EQ(At(image, 118, 96), body);
}

TEST(ProductCard, ClickIsRaisedOnTheReleaseInsideWithTheCard) {
  TAppProductCard card;
  QSignalSpy spy(&card, &TAppProductCard::OnClick);
  // The card's click is counted straight after the release with no event draining, and it carries
  // the card itself.
  QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(60, 60));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<QWidget*>(), &card);
  QTest::mousePress(&card, Qt::LeftButton, {}, QPoint(60, 60));
  // Releasing outside the card clears the pressed state without a second click.
  QTest::mouseRelease(&card, Qt::LeftButton, {}, QPoint(500, 60));
  EXPECT_EQ(spy.count(), 1);
  EXPECT_FALSE(card.Pressed());
}

TEST(ProductCard, NameWrapsAtSpacesOnlyAndPriceIsShownWithoutSuffix) {
  const QFontMetrics fm(AppFonts::UiFont(10, true));
  // Two pixels wider than "아이스 카페", so the first two words fit on one line and "라떼" moves to the
  // second.
  const int width = fm.horizontalAdvance(QStringLiteral("아이스 카페")) + 2;
  EXPECT_EQ(TAppProductCard::WrapAtSpaces(fm, QStringLiteral("아이스 카페 라떼"), width),
            (QStringList{QStringLiteral("아이스 카페"), QStringLiteral("라떼")}));
  // No space to break at: one line, clipped by the card.
  EXPECT_EQ(TAppProductCard::WrapAtSpaces(fm, QStringLiteral("바닐라빈크림프라푸치노"), 40),
            QStringList{QStringLiteral("바닐라빈크림프라푸치노")});
  EXPECT_EQ(AppMoney::FormatMoneyAmountInt(4500), QStringLiteral("4,500"));
}
