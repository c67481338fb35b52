/*
 * Tests the header bar that PopupLayout docks on a screen: where the back tile, the title and any
 * right-hand controls land. Also checks that the back tile calls the given handler, and where
 * content below the bar starts.
 */
#include "ui/kit/app_tile_button.h"
#include "ui/kit/popup_layout.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

struct Bar {
  // Shown and 1000 wide, so the bar docked across the top is 1000 by 52.
  Bar() {
    screen.resize(1000, 700);
    screen.show();  // a shown screen, whose resizes reach the docked bar
    PopupLayout::CreateHeaderBar(&screen, &screen, QStringLiteral("판매내역"), [this] { ++backs; }, title, back, bar);
  }
  QWidget screen;
  QLabel* title = nullptr;
  TAppTileButton* back = nullptr;
  QWidget* bar = nullptr;
  int backs = 0;
};

}  // namespace

TEST(HeaderBar, TitleTakesTheRoomTheRightControlsLeave) {
  Bar b;
  EXPECT_EQ(b.bar->geometry(), QRect(0, 0, 1000, 52));
  // The tile sits 24 from the left and is centred in 52: (52 - 40) / 2 = 6.
  EXPECT_EQ(b.back->geometry(), QRect(24, 6, 40, 40));
  // 76 = 24 + 40 + 12, and it ends at 964, 36 short of the right edge.
  EXPECT_EQ(b.title->geometry(), QRect(76, 0, 888, 52));

  QWidget first, second, hidden;
  first.resize(100, 10);
  second.resize(80, 10);
  hidden.resize(300, 10);
  hidden.hide();
  // The hidden widget and the nullptr get no place; the rest go right to left from 976, 8 apart.
  PopupLayout::LayoutHeaderBar(b.bar, b.back, b.title, {&first, &hidden, nullptr, &second});
  EXPECT_EQ(second.geometry(), QRect(896, 8, 80, 36));
  EXPECT_EQ(first.geometry(), QRect(788, 8, 100, 36));
  EXPECT_EQ(first.parentWidget(), b.bar);
  EXPECT_EQ(b.title->geometry(), QRect(76, 0, 692, 52));

  b.screen.resize(300, 700);  // narrower than the controls: no room for the title
  PopupLayout::LayoutHeaderBar(b.bar, b.back, b.title, {&first, &second});
  EXPECT_EQ(b.title->width(), 0);
}

TEST(HeaderBar, BackTileRunsTheHandlerAndContentStartsBelowTheBar) {
  Bar b;
  EXPECT_EQ(b.back->Images()->Count(), 17);  // the dark icons, back arrow
  EXPECT_EQ(b.back->ImageIndex(), 8);
  emit b.back->OnClick(b.back);
  EXPECT_EQ(b.backs, 1);
  // 52 for the bar plus 12; a hidden or null bar leaves only the 12.
  EXPECT_EQ(PopupLayout::HeaderBottom(b.bar), 64);
  b.bar->hide();
  EXPECT_EQ(PopupLayout::HeaderBottom(b.bar), 12);
  EXPECT_EQ(PopupLayout::HeaderBottom(nullptr), 12);
}
