#include "support/message_box_script.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/vcl_compat.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Writes a PNG of the given size: opaque black where (x + y) is even, transparent
// elsewhere, so a nearest-neighbour scale by 2 keeps only opaque pixels.
void WriteCheckerPng(const QString& path, int size) {
  // Creates the nested icon folders first, so the save into them does not fail.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QImage image(size, size, QImage::Format_ARGB32);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) image.setPixel(x, y, ((x + y) % 2 == 0) ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 0));
  ASSERT_TRUE(image.save(path, "PNG"));
}

// Each test gets a fresh temporary tree. TearDown resets the search start, so tests outside this
// fixture use the normal lookup.
class IconFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    bin_ = dir_.path() + QStringLiteral("/app/bin");
    QDir().mkpath(bin_);
    AppUIUtils::SetIconSearchStartForTesting(bin_);
  }
  void TearDown() override { AppUIUtils::SetIconSearchStartForTesting(QString()); }
  QTemporaryDir dir_;
  QString bin_;
};

}  // namespace

TEST_F(IconFolder, FindsTheNearestAncestorsIconAndReplacesTheExtension) {
  WriteCheckerPng(dir_.path() + QStringLiteral("/assets/icons/png/cart.png"), 4);
  // Only the copy two levels above bin exists, so the search has to climb to the temporary root.
  EXPECT_EQ(AppUIUtils::FindIconFile(QStringLiteral("cart")), dir_.path() + QStringLiteral("/assets/icons/png/cart.png"));
  // A nearer folder wins over the farther one; ".svg" names find the ".png" file.
  WriteCheckerPng(dir_.path() + QStringLiteral("/app/assets/icons/png/cart.png"), 4);
  // The copy under app is one level nearer bin than the root one and is now returned. The ".svg"
  // suffix is swapped for ".png".
  EXPECT_EQ(AppUIUtils::FindIconFile(QStringLiteral("cart.svg")),
            dir_.path() + QStringLiteral("/app/assets/icons/png/cart.png"));
  // No file anywhere up the chain gives an empty string, not an error.
  EXPECT_EQ(AppUIUtils::FindIconFile(QStringLiteral("missing_icon_24dp")), QString());
}

TEST_F(IconFolder, TintKeepsAlphaScalesByNearestNeighbourAndPremultiplies) {
  WriteCheckerPng(dir_.path() + QStringLiteral("/assets/icons/png/dots.png"), 48);
  // Each output pixel (x, y) samples source (2x, 2y), and 2x + 2y is always even, so every pixel
  // is opaque.
  const QImage icon = AppUIUtils::CreateTintedIcon(QStringLiteral("dots"), 24, 24, QColor(255, 0, 0));
  ASSERT_EQ(icon.size(), QSize(24, 24));
  // 48 → 24 takes source pixel (2x, 2y): always an opaque one of the checkerboard.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const QRgba64 p = icon.pixelColor(x, y).rgba64();
      ASSERT_EQ(p.alpha(), 65535) << x << "," << y;
      ASSERT_EQ(p.red(), 65280);
      ASSERT_EQ(p.green(), 0);
      ASSERT_EQ(p.blue(), 0);
    }
  // At full size every transparent pixel stays 0 in all four channels.
  const QImage full = AppUIUtils::CreateTintedIcon(QStringLiteral("dots"), 48, 48, QColor(255, 0, 0));
  // (1, 0) has an odd sum and is transparent in the source; all four channels are zero, so the
  // colour is premultiplied away.
  EXPECT_EQ(full.pixelColor(1, 0).rgba64(), QRgba64::fromRgba64(0, 0, 0, 0));
  EXPECT_EQ(full.pixelColor(0, 0).rgba64().red(), 65280);
}

TEST_F(IconFolder, MissingOrBrokenIconGivesATransparentImageOfTheSize) {
  // A file under the right name whose bytes are not a PNG, to test a decode failure and not only a
  // missing file.
  QFile broken(dir_.path() + QStringLiteral("/assets/icons/png/broken.png"));
  QDir().mkpath(dir_.path() + QStringLiteral("/assets/icons/png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a png");
  broken.close();
  // Both a missing and an undecodable icon give a fully transparent image of the requested 24 by
  // 24.
  for (const char* name : {"nothing_here", "broken"}) {
    const QImage icon = AppUIUtils::CreateTintedIcon(QString::fromLatin1(name), 24, 24, Qt::red);
    ASSERT_EQ(icon.size(), QSize(24, 24)) << name;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) ASSERT_EQ(qAlpha(icon.pixel(x, y)), 0) << name;
  }
  // The list still gains an entry, so later indexes do not shift.
  TAppImageList list;
  AppUIUtils::SetupImageList(&list, 24, 24);
  AppUIUtils::AddTintedIcon(&list, QStringLiteral("nothing_here"), Qt::red);
  AppUIUtils::AddTintedIcon(&list, QStringLiteral("broken"), Qt::red);
  // Each failed icon still adds one entry, so an index taken from the order of the calls stays
  // right.
  EXPECT_EQ(list.Count(), 2);
  // A width of 0 and a height of -3 both give a 1 by 1 image, not an empty one.
  EXPECT_EQ(AppUIUtils::PrepareBitmap(0, -3).size(), QSize(1, 1));
}

TEST(UiUtils, SetImageFromListIgnoresAnIndexOutsideTheList) {
  TAppImageList list;
  AppUIUtils::SetupImageList(&list, 24, 24);
  QImage red(24, 24, QImage::Format_ARGB32_Premultiplied);
  red.fill(Qt::red);
  list.Add(red);
  QLabel label;
  label.resize(24, 24);
  // With one entry, index 1 is past the end and leaves the label with no pixmap at all.
  AppUIUtils::SetImageFromList(&label, &list, 1);
  EXPECT_TRUE(label.pixmap().isNull());
  AppUIUtils::SetImageFromList(&label, &list, -1);
  EXPECT_TRUE(label.pixmap().isNull());
  AppUIUtils::SetImageFromList(&label, &list, 0);
  ASSERT_FALSE(label.pixmap().isNull());
  EXPECT_EQ(label.pixmap().toImage().pixelColor(12, 12), QColor(Qt::red));
}

TEST(UiUtils, DrawTextFlagsMeasuresOneLineEvenWithWordBreak) {
  QImage canvas(200, 100, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&canvas);
  painter.setFont(AppFonts::UiFont(10));
  const QString text = QStringLiteral("아메리카노 아이스 라지 사이즈 추가 샷");
  QRect rect(5, 7, 10, 10);
  // The rect passed in is only 10 wide; the call writes back the size of the whole text as one
  // line, keeping its top-left corner.
  AppUIUtils::DrawTextFlags(painter, text, rect, 0x2C10);
  EXPECT_EQ(rect.left(), 5);
  EXPECT_EQ(rect.top(), 7);
  EXPECT_EQ(rect.width(), painter.fontMetrics().horizontalAdvance(text));
  EXPECT_EQ(rect.height(), painter.fontMetrics().height());
}

// Captions are data: "Fish & Chips" must not lose its ampersand to a mnemonic.
TEST(UiUtils, DrawTextFlagsDrawsAnAmpersandAsItself) {
  auto render = [](auto draw) {
    QImage canvas(160, 30, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(AppFonts::UiFont(10));
    painter.setPen(Qt::black);
    draw(painter);
    return canvas;
  };
  const QString caption = QStringLiteral("Fish & Chips");
  const QImage ours = render([&](QPainter& p) {
    QRect r(0, 0, 160, 30);
    // It is compared with Qt drawing the same text with and without mnemonic handling; matching
    // the first shows the "&" is drawn, not hidden as an underline mark.
    AppUIUtils::DrawTextFlags(p, caption, r, AppUIUtils::DT_SINGLELINE | AppUIUtils::DT_VCENTER);
  });
  const QImage literal = render([&](QPainter& p) { p.drawText(QRect(0, 0, 160, 30), Qt::AlignVCenter | Qt::TextSingleLine, caption); });
  const QImage mnemonic = render([&](QPainter& p) {
    p.drawText(QRect(0, 0, 160, 30), Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, caption);
  });
  EXPECT_EQ(ours, literal);
  EXPECT_NE(ours, mnemonic);
}

TEST(UiUtils, EllipsisUsesThreeDotsAndWholeCharacters) {
  const QFontMetrics fm(AppFonts::UiFont(10));
  const QString text = QStringLiteral("테이블 관리 화면입니다");
  // Room for the whole text returns it unchanged.
  EXPECT_EQ(AppUIUtils::ElideEnd(fm, text, 10000), text);
  // A width of exactly "테이블..." cuts after whole characters and appends three dots, not a single
  // ellipsis character.
  const QString cut = AppUIUtils::ElideEnd(fm, text, fm.horizontalAdvance(QStringLiteral("테이블...")));
  EXPECT_EQ(cut, QStringLiteral("테이블..."));
  // At any width the result is never wider than the limit given.
  EXPECT_LE(fm.horizontalAdvance(AppUIUtils::ElideEnd(fm, text, 60)), 60);
}

TEST(UiUtils, MessageBoxGoesThroughTheInstalledBoxes) {
  // Installing the script routes every box to it; one queued answer covers the first call only.
  ScriptedMessageBoxes script;
  script.Answer(MsgResult::Yes);
  QWidget owner;
  const int answer = AppUIUtils::ShowMessageBox(&owner, QStringLiteral("프로그램을 종료하시겠습니까?"),
                                                QStringLiteral("종료 확인"), MsgFlags::YesNo | MsgFlags::IconQuestion);
  // The scripted answer comes back as the box's result.
  EXPECT_EQ(answer, MsgResult::Yes);
  ASSERT_EQ(script.Requests().size(), 1u);
  EXPECT_EQ(script.Requests()[0].MessageKind, TMessageRequest::Kind::Box);
  EXPECT_EQ(script.Requests()[0].Owner, &owner);
  EXPECT_EQ(script.Requests()[0].Caption, QStringLiteral("종료 확인"));
  EXPECT_EQ(script.Requests()[0].Buttons, MsgFlags::YesNo | MsgFlags::IconQuestion);

  // The plain message takes no answer; the confirmation finds none left, gets None and is counted
  // as unexpected.
  VclCompat::ShowMessage(QStringLiteral("서버 로그인에 성공했습니다."));
  EXPECT_EQ(VclCompat::MessageDlg(QStringLiteral("?"), MsgDlg::Confirmation, MsgDlg::ButtonYes | MsgDlg::ButtonNo),
            MsgResult::None);
  EXPECT_EQ(script.Unexpected(), 1);
  // Each call is recorded in order: index 0 the box, 1 the plain message, 2 the dialog.
  EXPECT_EQ(script.Requests()[1].MessageKind, TMessageRequest::Kind::Plain);
  EXPECT_EQ(script.Requests()[2].DialogType, MsgDlg::Confirmation);
}

TEST(VclCompat, MulDivRoundsHalfAwayFromZeroAndRefusesZeroDivisor) {
  struct Case { int a, b, c, expected; };
  // 12 * 144 / 96 = 18 exactly. 5 * 1 / 2 = 2.5 becomes 3, and -2.5 becomes -3. 3 * 120 / 96 =
  // 3.75 becomes 4. A zero divisor gives -1, and so does 0x7FFFFFFF * 4, whose result cannot fit
  // in an int.
  const Case cases[] = {{12, 144, 96, 18}, {14, 144, 96, 21}, {5, 1, 2, 3},  {-5, 1, 2, -3},
                        {7, 96, 96, 7},    {1, 1, 0, -1},     {0x7FFFFFFF, 4, 1, -1}, {3, 120, 96, 4}};
  for (const Case& c : cases) EXPECT_EQ(VclCompat::MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(VclCompat, PathCombineJoinsNormalisesAndDropsOneLeadingDelimiter) {
  // Backslashes become slashes, and the leading delimiter of the second part is dropped, so no
  // doubled slash appears.
  EXPECT_EQ(VclCompat::PathCombine(QStringLiteral("/data"), QStringLiteral("\\assets\\icons")),
            QStringLiteral("/data/assets/icons"));
  EXPECT_EQ(VclCompat::PathCombine(QStringLiteral("/data/"), QStringLiteral("assets/x")), QStringLiteral("/data/assets/x"));
  // The ".." is resolved against bin, and the second part's leading "/" does not make it absolute.
  EXPECT_EQ(VclCompat::PathCombine(QStringLiteral("/data/bin/.."), QStringLiteral("/a")), QStringLiteral("/data/a"));
}

TEST(VclCompat, RoundRectCornerIsTheRadiusAtMostHalfTheShorterSideAtLeastOne) {
  // Radius 12 on a 10-wide rect is cut to 5, half the shorter side. Radius 0 is raised to 1.
  EXPECT_EQ(VclCompat::RoundRectCornerSize(QRect(0, 0, 10, 40), 12), 5);
  EXPECT_EQ(VclCompat::RoundRectCornerSize(QRect(0, 0, 10, 40), 0), 1);
  EXPECT_EQ(VclCompat::RoundRectCornerSize(QRect(0, 0, 100, 100), 8), 8);

  QImage canvas(40, 20, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    VclCompat::DrawRoundRect(p, QRect(0, 0, 40, 20), 4, QColor(0x3B82F6), Outline::None());
    // A zero-width rect draws nothing, not even its outline, so (5, 10) keeps the first fill.
    VclCompat::DrawRoundRect(p, QRect(5, 5, 0, 10), 4, Qt::red, Outline(Qt::red));  // empty: nothing
  }
  // With Outline::None the fill itself covers row 0.
  EXPECT_EQ(canvas.pixelColor(20, 0), QColor(0x3B82F6));  // no outline: the fill reaches the edge
  EXPECT_EQ(canvas.pixelColor(5, 10), QColor(0x3B82F6));
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    VclCompat::DrawRoundRect(p, QRect(0, 0, 40, 20), 4, QColor(0x3B82F6), Outline(QColor(0xE5E7EB)));
  }
  // With an outline, the top and bottom rows take the outline colour while the middle row keeps
  // the fill.
  EXPECT_EQ(canvas.pixelColor(20, 0), QColor(0xE5E7EB));
  EXPECT_EQ(canvas.pixelColor(20, 19), QColor(0xE5E7EB));
  EXPECT_EQ(canvas.pixelColor(20, 10), QColor(0x3B82F6));
}

TEST(PanelLayout, ContentWidthAndPlacementsFollowTheMargins) {
  QWidget narrow;
  narrow.resize(40, 100);
  QWidget control;
  TAppPanelContentLayout::PlaceFullWidth(&control, &narrow, 10, 30);
  // 40 minus the two 24 margins is negative; the width is clamped to 0.
  EXPECT_EQ(TAppPanelContentLayout::ContentWidth(&narrow), 0);
  // The control still lands at the left margin, at the given top and height, just with no width.
  EXPECT_EQ(control.geometry(), QRect(24, 10, 0, 30));
  EXPECT_EQ(TAppPanelContentLayout::ContentWidth(nullptr), 0);

  QWidget panel;
  panel.resize(500, 300);
  QWidget a(&panel), b(&panel), bar(&panel);
  TAppPanelContentLayout::PlacePair(&a, &b, &panel, 64);
  // Content is 500 - 48 = 452 wide, split into 220 + 12 + 220. The pair sits 24 above the bottom.
  EXPECT_EQ(a.geometry(), QRect(24, 300 - 24 - 64, 220, 64));
  EXPECT_EQ(b.geometry(), QRect(256, 300 - 24 - 64, 220, 64));
  TAppPanelContentLayout::PlaceBottomBar(&bar, &panel, 40);
  // The bottom bar spans the full 452 and keeps 21, not 24, below it.
  EXPECT_EQ(bar.geometry(), QRect(24, 300 - 21 - 40, 452, 40));
  // A null first control is skipped, and the second still gets its half at 300 - 24 - 10 = 266.
  TAppPanelContentLayout::PlacePair(nullptr, &b, &panel, 10);  // a missing control is skipped
  EXPECT_EQ(b.geometry(), QRect(256, 266, 220, 10));
}

TEST(PanelLayout, AnchorsFollowTheParentWhenItIsResized) {
  // A shown parent, as on screen: a hidden one gets its resize only when shown.
  QWidget panel;
  panel.resize(500, 300);
  panel.show();
  QWidget label, value, bar(&panel);
  // The widgets have no parent yet, so this call does not move them in a way that lasts; the same
  // call is repeated once they are children of the panel.
  TAppPanelContentLayout::PlaceLabelAndValue(&label, &value, &panel, 40);  // no parents set by this one
  label.setParent(&panel);
  value.setParent(&panel);
  TAppPanelContentLayout::PlaceLabelAndValue(&label, &value, &panel, 40);
  // The label gets the content width minus 172; the value, 160 wide, ends at 476, the right
  // margin.
  EXPECT_EQ(label.geometry(), QRect(24, 40, 452 - 172, 17));
  EXPECT_EQ(value.geometry(), QRect(452 - 136, 40, 160, 20));
  TAppPanelContentLayout::PlaceBottomBar(&bar, &panel, 40);

  // The panel is shown, so this resize reaches the anchored children at once.
  panel.resize(600, 400);  // 100 wider, 100 taller
  EXPECT_EQ(label.geometry(), QRect(24, 40, 452 - 172, 17));       // top-left: stays
  // Anchored to the right, the value moves by the full 100 the panel grew.
  EXPECT_EQ(value.geometry(), QRect(452 - 136 + 100, 40, 160, 20));  // top-right: moves with the right edge
  // The bar keeps both side margins, so it stretches to 600 - 48, and it keeps 21 above the new
  // bottom.
  EXPECT_EQ(bar.geometry(), QRect(24, 400 - 21 - 40, 552, 40));    // left-right-bottom: stretches and moves
}

TEST(AlignSpacing, DockedControlsShareTheParentInOrder) {
  QWidget parent;
  parent.resize(400, 300);
  parent.show();
  QWidget top1(&parent), top2(&parent), fill(&parent);
  // The height comes first, then left, top, right and bottom spacing: x 10, y 5, and width 400 -
  // 20.
  TAppAlignSpacing::DockTop(&top1, 50, 10, 5, 10, 5);
  TAppAlignSpacing::DockTop(&top2, 30, 0, 0, 0, 0);
  AppGeometry::SetAlign(&fill, AppGeometry::Align::Client);
  EXPECT_EQ(top1.geometry(), QRect(10, 5, 380, 50));
  // Docked below top1 and its bottom spacing: 5 + 50 + 5 = 60.
  EXPECT_EQ(top2.geometry(), QRect(0, 60, 400, 30));
  // The client control takes what the top docks leave: 300 - 90 = 210.
  EXPECT_EQ(fill.geometry(), QRect(0, 90, 400, 210));
  parent.resize(500, 400);
  EXPECT_EQ(top1.geometry(), QRect(10, 5, 480, 50));
  EXPECT_EQ(fill.geometry(), QRect(0, 90, 500, 310));
  top1.hide();
  // A hidden docked control gives up its room, and top2 moves to the top.
  EXPECT_EQ(top2.geometry(), QRect(0, 0, 500, 30));
  TAppAlignSpacing::ResetAlign(&fill);
  parent.resize(300, 300);
  // After ResetAlign it no longer follows the parent and keeps the 500 by 370 it had after the
  // hide.
  EXPECT_EQ(fill.geometry(), QRect(0, 30, 500, 370));  // no longer docked: left where it was
}

TEST(FlexLayout, RowFromTheRightWithAFiller) {
  QWidget parent, narrow;
  parent.resize(400, 60);
  QWidget a, b, filler;
  a.resize(100, 10);
  b.resize(50, 10);
  const std::vector<QWidget*> row{&a, nullptr, &b};
  EXPECT_EQ(TAppFlexLayout::RowWidth(row, 10, 8, 2, 4), 10 + 100 + 8 + 4 + 50 + 10);
  // a, the first entry, is placed rightmost: 400 - 10 - 100 = 290, and (60 - 40) / 2 = 10 down. b
  // goes 8 to its left, at 232.
  TAppFlexLayout::PlaceRightToLeft(&parent, row, 40, 10, 8, 0, -1, 0);
  EXPECT_EQ(a.geometry(), QRect(290, 10, 100, 40));  // first entry rightmost, centred vertically
  EXPECT_EQ(b.geometry(), QRect(290 - 8 - 50, 10, 50, 40));
  // Placing a widget also makes the given parent its parent.
  EXPECT_EQ(a.parentWidget(), &parent);

  narrow.resize(120, 0);
  // On a 120-wide parent the filler is given 40 by 20 and starts at the left margin of 12.
  TAppFlexLayout::LayoutRowWithFiller(&narrow, &filler, row, 12, 8, 0, 10, 8, 0, -1, 0);
  EXPECT_EQ(filler.width(), 40);
  EXPECT_EQ(filler.height(), 20);
  EXPECT_EQ(filler.x(), 12);
}
