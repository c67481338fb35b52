/*
 * Pixel and signal tests for the kit buttons, tabs, sidebar entries and round panels. They check
 * that base button clicks are queued until after the release and that a handler may delete
 * buttons. They also cover the fill for each state, radius clamping, the shadow offset, DPI
 * scaling and a deleted image list. The rest check tile caption measurement and icon centring,
 * category caption truncation and fitting, and the active and disabled looks of tabs, sidebar
 * items and panels. Host gives every widget a parent in a known colour, so pixels outside a
 * rounded or shadowed body can be compared with it.
 */
#include "kit_test_util.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/app_category_button.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_nav_button.h"
#include "ui/kit/app_round_panel.h"
#include "ui/kit/app_sidebar_item.h"
#include "ui/kit/app_tile_button.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using KitTest::At;
using KitTest::Grab;

namespace {

const QColor kParent(0xF8FAFC);

// A host panel in a known colour, so the corners can be checked against it.
struct Host {
  Host() {
    SetPanelColor(&panel, kParent);
    panel.resize(400, 200);
  }
  QWidget panel;
};

// Each state gets its own distinct colour, so one sampled pixel tells which state is drawn.
TAppBaseButton* MakeButton(QWidget* parent) {
  auto* b = new TAppBaseButton(parent);
  b->SetBaseColor(QColor(0x10, 0x20, 0x30));
  b->SetHoverColor(QColor(0x40, 0x50, 0x60));
  b->SetPressedColor(QColor(0x70, 0x80, 0x90));
  b->SetBorderColor(QColor(0xAA, 0x00, 0x00));
  return b;
}

}  // namespace

TEST(BaseButton, ClickArrivesAfterTheReleaseHasBeenHandled) {
  Host host;
  auto* button = MakeButton(&host.panel);
  QSignalSpy spy(button, &TAppBaseButton::OnClick);
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_TRUE(button->Pressed());
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 20));
  // The click is queued, not raised inside the mouse handler. The pressed state is already cleared
  // when it arrives after Drain.
  EXPECT_EQ(spy.count(), 0);  // not inside the mouse handling
  EXPECT_FALSE(button->Pressed());
  KitTest::Drain();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).value<QWidget*>(), button);
}

TEST(BaseButton, AHandlerMayDeleteItsOwnButtonAndQueuedClicksOfDeletedButtonsAreDropped) {
  Host host;
  QPointer<TAppBaseButton> self = MakeButton(&host.panel);
  QPointer<TAppBaseButton> other = MakeButton(&host.panel);
  int selfClicks = 0, otherClicks = 0;
  // The handler deletes its own button later and its sibling at once. The sibling's queued click
  // must then be dropped rather than sent from a destroyed object.
  QObject::connect(self, &TAppBaseButton::OnClick, [&](QWidget* sender) {
    ++selfClicks;
    sender->deleteLater();  // the handler removes the very button it was raised by
    delete other.data();    // and a sibling whose click is still queued
  });
  QObject::connect(other, &TAppBaseButton::OnClick, [&](QWidget*) { ++otherClicks; });
  QTest::mouseClick(self, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(10, 10));
  KitTest::Drain();
  EXPECT_EQ(selfClicks, 1);
  EXPECT_EQ(otherClicks, 0);
  EXPECT_TRUE(self.isNull());
  EXPECT_TRUE(other.isNull());
}

TEST(BaseButton, ReleaseOutsideRightButtonAndDisabledDoNotClick) {
  Host host;
  auto* button = MakeButton(&host.panel);
  QSignalSpy spy(button, &TAppBaseButton::OnClick);
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
  // Releasing 300 px away, outside the button, clears both pressed and hover without a click.
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(300, 20));  // dragged out
  EXPECT_FALSE(button->Pressed());
  EXPECT_FALSE(button->Hover());
  // A right-button press never enters the pressed state.
  QTest::mousePress(button, Qt::RightButton, {}, QPoint(20, 20));
  EXPECT_FALSE(button->Pressed());
  QTest::mouseRelease(button, Qt::RightButton, {}, QPoint(20, 20));
  button->setEnabled(false);
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_FALSE(button->Pressed());
  KitTest::Drain();
  EXPECT_EQ(spy.count(), 0);
}

TEST(BaseButton, FireClickOnPressClicksOnceOnThePress) {
  Host host;
  auto* button = MakeButton(&host.panel);
  button->SetFireClickOnPress(true);
  QSignalSpy spy(button, &TAppBaseButton::OnClick);
  // With fire-on-press the click is raised synchronously on the press, and the release adds none.
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(spy.count(), 1);
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 20));
  KitTest::Drain();
  EXPECT_EQ(spy.count(), 1);
}

TEST(BaseButton, FillFollowsDisabledPressedHoverIdleAndCornersShowTheParent) {
  Host host;
  auto* button = MakeButton(&host.panel);
  struct Step {
    const char* name;
    std::function<void()> act;
    QColor fill;
  };
  // The steps run in order on one button, each building on the last. Disabling while pressed shows
  // the base fill, and re-enabling after leaving stays on it.
  const Step steps[] = {
      {"idle", [] {}, QColor(0x10, 0x20, 0x30)},
      {"hover", [&] { KitTest::Enter(*button); }, QColor(0x40, 0x50, 0x60)},
      {"pressed", [&] { QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20)); }, QColor(0x70, 0x80, 0x90)},
      {"disabled while pressed", [&] { button->setEnabled(false); }, QColor(0x10, 0x20, 0x30)},
      {"enabled, left", [&] { button->setEnabled(true); KitTest::Leave(*button); }, QColor(0x10, 0x20, 0x30)},
  };
  for (const Step& step : steps) {
    step.act();
    const QImage image = Grab(*button);
    EXPECT_EQ(At(image, 80, 20), step.fill) << step.name;
    EXPECT_EQ(At(image, 0, 0), kParent) << step.name;  // outside the rounded body
    EXPECT_EQ(At(image, 80, 1), QColor(0xAA, 0x00, 0x00)) << step.name;  // outline on the body's edge
  }
}

TEST(BaseButton, RadiusIsClampedToAPillAndShadowLiftsTheBody) {
  Host host;
  auto* button = MakeButton(&host.panel);
  button->resize(160, 40);
  // A 100-pixel radius on a 40-pixel-high button is clamped to 20, a pill, so the pixel at (3, 3)
  // lies outside the body.
  button->SetCornerRadius(100);  // at most half the height: a pill
  QImage pill = Grab(*button);
  EXPECT_EQ(At(pill, 3, 3), kParent);
  // A negative radius gives square corners, so (1, 1) is on the outline. It is compared loosely
  // because of anti-aliasing.
  button->SetCornerRadius(-5);  // square corners
  QImage square = Grab(*button);
  const QColor corner = At(square, 1, 1);  // the outline, up to anti-aliasing
  EXPECT_GT(corner.red(), 0x90);
  EXPECT_LT(corner.green(), 0x40);
  EXPECT_EQ(At(square, 0, 0), kParent);

  // The body runs from pixel 1 to pixel H − 1 (pixel-centred), the top row and
  // left column show the parent.
  button->SetCornerRadius(0);
  EXPECT_EQ(At(Grab(*button), 80, 39), QColor(0xAA, 0x00, 0x00));  // no shadow: outline on the last row
  button->SetShadow(true);
  // An offset of 4 lifts the body's bottom outline from row 39 to row 35, and row 37 shows a
  // shadow darker than the parent.
  button->SetShadowOffset(4);
  const QImage shadowed = Grab(*button);
  EXPECT_EQ(At(shadowed, 80, 35), QColor(0xAA, 0x00, 0x00));  // the body ends 4 px higher
  EXPECT_EQ(At(shadowed, 80, 34), QColor(0x10, 0x20, 0x30));
  const QColor below = At(shadowed, 80, 37);                   // the soft shadow: darker than the parent
  EXPECT_LT(below.lightness(), kParent.lightness());
  EXPECT_NE(below, QColor(0xAA, 0x00, 0x00));
}

TEST(BaseButton, SizesScaleWithTheDotsPerInch) {
  TAppBaseButton button;
  // Scale multiplies by dpi / 96. At 144 dpi, 12 becomes 18 and 14 becomes 21; at 96, values are
  // unchanged.
  button.SetPpiForTesting(144);
  EXPECT_EQ(button.Scale(12), 18);
  EXPECT_EQ(button.Scale(14), 21);
  button.SetPpiForTesting(96);
  EXPECT_EQ(button.Scale(12), 12);
}

TEST(BaseButton, AForgottenImageListDrawsNoImage) {
  TAppBaseButton button;
  auto* list = new TAppImageList;
  list->SetSize(24, 24);
  list->Add(QImage(24, 24, QImage::Format_ARGB32_Premultiplied));
  button.SetImages(list);
  button.SetImageIndex(0);
  EXPECT_TRUE(button.HasValidImage());
  // An index past the list's single image is not a valid image.
  button.SetImageIndex(1);
  EXPECT_FALSE(button.HasValidImage());
  button.SetImageIndex(0);
  // Deleting the list clears the button's pointer to it, so painting afterwards draws no image and
  // does not touch the deleted list.
  delete list;
  EXPECT_EQ(button.Images(), nullptr);
  EXPECT_FALSE(button.HasValidImage());
  button.grab();  // paints without the list
}

TEST(Fonts, SegoeUiIsDrawnInAKoreanFont) {
  TAppTileButton tile;
  const QFontInfo info(tile.font());
  // The tile's font has to resolve to a CJK family able to draw Hangul.
  EXPECT_TRUE(info.family().contains(QStringLiteral("Noto Sans CJK"))) << info.family().toStdString();
  const QFontMetrics fm(tile.font());
  EXPECT_TRUE(fm.inFont(QChar(0xD310)));  // 판
}

// Makes the protected GetTextColor public so the test can read it.
struct TileProbe : TAppTileButton {
  using TAppTileButton::GetTextColor;
};

TEST(TileButton, DisabledCaptionIsGreyAndTheWidthMeasureCountsTheImage) {
  TileProbe tile;
  tile.SetTextColor(QColor(0x123456));
  EXPECT_EQ(tile.GetTextColor(), QColor(0x123456));
  tile.setEnabled(false);
  // When disabled the tile reports its fixed grey, whatever text colour was set.
  EXPECT_EQ(tile.GetTextColor(), QColor(0x6B7280));

  tile.SetCaption(QStringLiteral("테이블 관리"));
  const int text = QFontMetrics(tile.font()).horizontalAdvance(QStringLiteral("테이블 관리"));
  // The width is the text plus the padding on both sides (2 × 16), unless the minimum passed in is
  // larger.
  EXPECT_EQ(AppTileButton::MeasureCaptionWidth(&tile, 10, 16), text + 32);
  EXPECT_EQ(AppTileButton::MeasureCaptionWidth(&tile, 1000, 16), 1000);
  TAppImageList list;
  list.SetSize(24, 24);
  list.Add(QImage(24, 24, QImage::Format_ARGB32_Premultiplied));
  tile.SetImages(&list);
  tile.SetImageIndex(0);
  tile.SetIconSpacing(8);
  // An image adds its 24 px and the 8 px icon spacing to the measured width.
  EXPECT_EQ(AppTileButton::MeasureCaptionWidth(&tile, 10, 16), text + 24 + 8 + 32);
}

TEST(TileButton, ImageWithoutCaptionIsCentredAlone) {
  Host host;
  TAppTileButton tile(&host.panel);
  tile.resize(100, 40);
  tile.SetBorderColor(Outline::None());
  TAppImageList list;
  list.SetSize(24, 24);
  QImage red(24, 24, QImage::Format_ARGB32_Premultiplied);
  red.fill(Qt::red);
  list.Add(red);
  tile.SetImages(&list);
  tile.SetImageIndex(0);
  const QImage image = Grab(tile);
  // (100 − 24) / 2 = 38 .. 61 across, (40 − 24) / 2 = 8 .. 31 down.
  EXPECT_EQ(At(image, 38, 8), QColor(Qt::red));
  EXPECT_EQ(At(image, 61, 31), QColor(Qt::red));
  EXPECT_NE(At(image, 37, 20), QColor(Qt::red));
  EXPECT_NE(At(image, 62, 20), QColor(Qt::red));
}

TEST(CategoryButton, TruncateCaptionBreaksAtTheLastCharacterThatFits) {
  // Each code point counts 10 px, so the expected splits can be worked out by hand.
  auto tenPerChar = [](const QString& s) { return 10 * static_cast<int>(s.toUcs4().size()); };
  struct Case {
    QString text;
    int maxWidth;
    QString line1, line2;
    int lines;
    bool truncated;
  };
  const QString thirty = QStringLiteral("가나다라마바사아자차카타파하거너더러머버서어저처커터퍼허고노");
  const Case cases[] = {
      {QString(), 80, {}, {}, 0, false},
      {QStringLiteral("아메리카노"), 0, {}, {}, 0, false},
      {QStringLiteral("아메리카노"), 80, QStringLiteral("아메리카노"), {}, 1, false},
      {QStringLiteral("카페라떼아이스큰것"), 80, QStringLiteral("카페라떼아이스큰"), QStringLiteral("것"), 2, false},
      // 8 characters, then as many as fit before "..." (5 at 10 px each).
      {thirty, 80, thirty.left(8), thirty.mid(8, 5) + QStringLiteral("..."), 2, true},
      // Narrower than one character: that character alone, clipped; dots shrink to one.
      {QStringLiteral("가나다"), 5, QStringLiteral("가"), QStringLiteral("."), 2, true},
  };
  for (const Case& c : cases) {
    const auto split = TAppCategoryButton::TruncateCaption(tenPerChar, c.text, c.maxWidth);
    EXPECT_EQ(split.Line1, c.line1) << c.text.toStdString() << " @" << c.maxWidth;
    EXPECT_EQ(split.Line2, c.line2) << c.text.toStdString() << " @" << c.maxWidth;
    EXPECT_EQ(split.LineCount, c.lines) << c.text.toStdString();
    EXPECT_EQ(split.Truncated, c.truncated) << c.text.toStdString();
  }
}

TEST(CategoryButton, KoreanCaptionKeepsItsSizeWhenItFitsAndShrinksWhenTwoLinesAreTooTall) {
  TAppCategoryButton chip;
  chip.resize(120, 44);
  chip.SetCaption(QStringLiteral("커피"));
  auto fit = chip.FitCaption();
  // A short caption in a 44-pixel chip keeps the starting 11 pt on one line.
  EXPECT_EQ(fit.PointSize, 11);
  EXPECT_EQ(fit.Split.LineCount, 1);

  // Two lines at 11 pt fit in a tall chip: the size stays.
  chip.resize(120, 80);
  chip.SetCaption(QStringLiteral("시즌 한정 디저트 세트 메뉴"));
  fit = chip.FitCaption();
  EXPECT_EQ(fit.Split.LineCount, 2);
  EXPECT_EQ(fit.PointSize, 11);

  // In a 44-pixel chip two lines of 11 pt are too tall: it shrinks, never below 8.
  chip.resize(120, 44);
  // The shrunk size must fit two lines within the height less 12 px and the first line within the
  // width less 24 px.
  fit = chip.FitCaption();
  EXPECT_LT(fit.PointSize, 11);
  EXPECT_GE(fit.PointSize, 8);
  QFont f = chip.font();
  f.setPointSize(fit.PointSize);
  const QFontMetrics fm(f);
  if (fit.Split.LineCount == 2) {
    EXPECT_LE(2 * fm.height(), 44 - 12);
  }
  EXPECT_LE(fm.horizontalAdvance(fit.Split.Line1), 120 - 24);
}

TEST(CategoryButton, ActiveCastsABlueShadowAndKeepsItsTextColours) {
  TAppCategoryButton chip;
  chip.SetActive(true);
  // Activation turns on a blue shadow. Deactivation turns it off but keeps the 3-pixel offset.
  EXPECT_TRUE(chip.Shadow());
  EXPECT_EQ(chip.ShadowColor(), QColor(0x3B82F6));
  EXPECT_EQ(chip.ShadowOffset(), 3);
  EXPECT_EQ(chip.ShadowAlpha(), 76);
  chip.SetActive(false);
  EXPECT_FALSE(chip.Shadow());
  EXPECT_EQ(chip.ShadowOffset(), 3);

  Host host;
  TAppCategoryButton active(&host.panel);
  active.resize(100, 44);
  active.SetActive(true);
  EXPECT_EQ(At(Grab(active), 50, 10), QColor(0x3B82F6));
}

TEST(CategoryButton, AutoFitWidthTakesTheCaptionOrTheMinimum) {
  TAppCategoryButton chip;
  chip.SetCaption(QStringLiteral("홀 1층"));
  // A width of 40 is below caption + 2 × 18, so the caption's width wins; a 500 minimum wins over
  // the caption.
  chip.AutoFitWidth(40, 18);
  EXPECT_EQ(chip.width(), QFontMetrics(chip.font()).horizontalAdvance(QStringLiteral("홀 1층")) + 36);
  chip.AutoFitWidth(500, 18);
  EXPECT_EQ(chip.width(), 500);
}

TEST(NavButton, ActiveTabHasAnUnderlineAndIgnoresHover) {
  Host host;
  TAppNavButton tab(&host.panel);
  tab.resize(182, 59);
  tab.SetCaption(QStringLiteral("판매"));
  KitTest::Enter(tab);
  // An inactive tab shows the hover fill; once active, hovering keeps it white.
  EXPECT_EQ(At(Grab(tab), 5, 5), QColor(0xF3F4F6));  // hovered, not active
  tab.SetActive(true);
  const QImage image = Grab(tab);
  EXPECT_EQ(At(image, 5, 5), QColor(0xFFFFFF));  // active: hover changes nothing
  // The underline fills the bottom three rows of the 59-pixel tab, and the row above stays white.
  for (int y = 56; y <= 58; ++y) EXPECT_EQ(At(image, 90, y), QColor(0x3B82F6)) << y;
  EXPECT_EQ(At(image, 90, 55), QColor(0xFFFFFF));
}

TEST(SidebarItem, ActiveEntryShowsTheAccentBar) {
  Host host;
  TAppSidebarItem item(&host.panel);
  item.resize(300, 80);
  item.SetCaption(QStringLiteral("판매내역"));
  EXPECT_NE(At(Grab(item), 1, 40), QColor(0x3B82F6));
  item.SetActive(true);
  const QImage image = Grab(item);
  // An active entry draws the accent bar at its left edge over a light blue fill.
  EXPECT_EQ(At(image, 1, 40), QColor(0x3B82F6));
  EXPECT_EQ(At(image, 150, 70), QColor(0xEFF6FF));
}

TEST(RoundPanel, CornerBorderInsetAndShadowStrip) {
  Host host;
  TAppRoundPanel panel(&host.panel);
  panel.resize(100, 60);
  panel.SetColor(QColor(0x00FF00));
  panel.SetBorderColor(QColor(0x0000FF));
  panel.SetCornerRadius(0);
  QImage image = Grab(panel);
  // With radius 0 the corner pixel is already border.
  EXPECT_EQ(At(image, 0, 0), QColor(0x0000FF));  // corner size 1: square
  // A 3-pixel border is inset by 3 / 2 = 1: row 0 shows the parent, row 1 the border and row 2 the
  // fill.
  panel.SetBorderWidth(3);                        // outline inset by 3 / 2 = 1
  image = Grab(panel);
  EXPECT_EQ(At(image, 50, 0), kParent);
  EXPECT_EQ(At(image, 50, 1), QColor(0x0000FF));
  EXPECT_EQ(At(image, 50, 2), QColor(0x00FF00));
  panel.SetBorderWidth(1);
  // The shadow only reserves the bottom 4 rows in the parent's colour, and the body's border moves
  // up to row 55.
  panel.SetShadow(true);  // a 4-pixel strip of the parent's colour, no shadow drawn
  image = Grab(panel);
  for (int y = 56; y < 60; ++y) EXPECT_EQ(At(image, 50, y), kParent) << y;
  EXPECT_EQ(At(image, 50, 55), QColor(0x0000FF));
  panel.SetCornerRadius(-3);
  // A negative radius is stored as 0.
  EXPECT_EQ(panel.CornerRadius(), 0);
}

// Entries whose screen is absent are disabled: their captions are drawn greyed.
TEST(NavAndSidebar, DisabledCaptionsAreGreyed) {
  // Exact colour match anywhere in the image. Each caption colour is tested both present and
  // absent, so the greyed colour is shown to replace the normal one.
  auto hasColour = [](const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (QColor(image.pixel(x, y)) == colour) return true;
    return false;
  };
  Host host;
  TAppNavButton tab(&host.panel);
  tab.resize(182, 59);
  tab.SetCaption(QStringLiteral("테이블"));
  EXPECT_TRUE(hasColour(Grab(tab), QColor(0x6B7280)));
  tab.setEnabled(false);
  EXPECT_FALSE(hasColour(Grab(tab), QColor(0x6B7280)));
  EXPECT_TRUE(hasColour(Grab(tab), QColor(0xC0C4CC)));

  TAppSidebarItem item(&host.panel);
  item.resize(300, 80);
  item.SetCaption(QStringLiteral("판매내역"));
  EXPECT_TRUE(hasColour(Grab(item), QColor(0x1F2937)));
  item.setEnabled(false);
  EXPECT_FALSE(hasColour(Grab(item), QColor(0x1F2937)));
  EXPECT_TRUE(hasColour(Grab(item), QColor(0xB0B5BD)));
}
