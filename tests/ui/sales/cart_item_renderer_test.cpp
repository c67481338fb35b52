/*
 * Tests the cart line list renderer in a 380×300 scroll area inside a 400×320 host widget. Each
 * test fills the fixture's own line list, renders it, and checks labels, row geometry, the edit
 * tiles and overflow. The renderer's callbacks append to fixture vectors, so a test compares the
 * whole ordered sequence of selections, quantity changes and removals it triggered.
 */
#include "../popups/popup_test_util.h"
#include "support/temp_env.h"
#include "ui/kit/app_tile_button.h"
#include "ui/sales/cart_item_renderer.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>

#include <gtest/gtest.h>

using PopupTest::Drain;
using PopupTest::Tap;

namespace {

class CartRendererTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    area_ = new QScrollArea(&host_);
    area_->setGeometry(0, 0, 380, 300);
    host_.resize(400, 320);
    renderer_ = new TCartItemListRenderer(area_);
    renderer_->OnLineSelected = [this](QObject*, const QString& id) { selected_ << id; };
    renderer_->OnQuantityChange = [this](QObject*, const QString& id, std::int32_t q) {
      quantities_.push_back({id, q});
    };
    renderer_->OnRemove = [this](QObject*, const QString& id) { removed_ << id; };
    // Only menu "m-opt" reports editable options, so the options tile shows for that line alone.
    renderer_->OnCanEditOptions = [](const QString& menuId) { return menuId == QStringLiteral("m-opt"); };
    host_.show();
  }
  // Each line is heap-allocated and owned by lines_, so the returned reference stays valid when
  // later Add calls grow the vector. Callers use it to attach options after adding.
  TCartLine& Add(const QString& id, const QString& menuId, const QString& name, std::int64_t price, int qty) {
    auto line = std::make_unique<TCartLine>();
    line->LineId = id;
    line->MenuId = menuId;
    line->MenuName = name;
    line->UnitPrice = price;
    line->Quantity = qty;
    lines_.push_back(std::move(line));
    return *lines_.back();
  }
  // The click lands at (20,20) inside the row, which is within any row of at least 44 pixels.
  void TapRow(int i) {
    QWidget* row = renderer_->Row(i);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 20));
  }
  // The name line is at least 16 pixels tall, or the bold size-10 font's height if that is taller;
  // the expected row heights below are built on it.
  int NameHeight() { return std::max(16, QFontMetrics(AppFonts::UiFont(10, true)).height()); }

  QWidget host_;
  QScrollArea* area_ = nullptr;
  TCartItemListRenderer* renderer_ = nullptr;
  TCartLineList lines_;
  QStringList selected_;
  std::vector<std::pair<QString, int>> quantities_;
  QStringList removed_;
};

}  // namespace

TEST_F(CartRendererTest, RowsShowNameQuantityAmountAndOptions) {
  TCartLine& latte = Add(QStringLiteral("l1"), QStringLiteral("m-opt"), QStringLiteral("카페라떼"), 4500, 2);
  TCartLineOption shot;
  shot.OptionItemName = QStringLiteral("샷 추가");
  shot.PriceDelta = 500;
  TCartLineOption hot;
  hot.OptionItemName = QStringLiteral("HOT");
  latte.Options = {hot, shot};
  Add(QStringLiteral("l2"), QStringLiteral("m-plain"), QStringLiteral("아메리카노"), 3000, 1);
  renderer_->Render(&lines_);
  ASSERT_EQ(renderer_->RowCount(), 2);
  EXPECT_EQ(renderer_->QuantityLabel(0)->text(), QStringLiteral("x2"));
  EXPECT_EQ(renderer_->AmountLabel(0)->text(), QStringLiteral("9,000"));  // options and discounts not in it
  EXPECT_EQ(renderer_->OptionLabel(0, 0)->text(), QStringLiteral("  + HOT"));
  // The 500 delta is shown multiplied by the line's quantity of 2, giving 1,000. HOT has no delta
  // set and shows no amount.
  EXPECT_EQ(renderer_->OptionLabel(0, 1)->text(), QStringLiteral("  + 샷 추가 (1,000)"));
  // A row with two option lines adds 36 pixels. With a 16-pixel name this gives max(44, 16+24+36)
  // = 76.
  const int h0 = std::max(44, NameHeight() + 24 + 36);
  EXPECT_EQ(renderer_->Row(0)->height(), h0);
  EXPECT_EQ(renderer_->Row(1)->y(), h0);
  // The second line has no options, so its height is max(44, name+24).
  EXPECT_EQ(renderer_->TotalHeight(), h0 + std::max(44, NameHeight() + 24));
  // A host narrower than 308 pixels still lays rows out 300 wide.
  area_->resize(250, 300);
  renderer_->Relayout();
  EXPECT_EQ(renderer_->Row(0)->width(), 300);
}

TEST_F(CartRendererTest, TapsSelectAndTheTilesActOnTheSelectedLine) {
  Add(QStringLiteral("l1"), QStringLiteral("m-plain"), QStringLiteral("아메리카노"), 3000, 1);
  Add(QStringLiteral("l2"), QStringLiteral("m-opt"), QStringLiteral("카페라떼"), 4500, 2);
  renderer_->Render(&lines_);
  QPointer<QWidget> tapped = renderer_->Row(0);
  TapRow(0);
  // The tapped row is rebuilt, but not deleted under its own mouse handler.
  EXPECT_FALSE(tapped.isNull());
  Drain();
  EXPECT_TRUE(tapped.isNull());
  EXPECT_EQ(selected_, QStringList{QStringLiteral("l1")});
  EXPECT_TRUE(renderer_->PlusTile()->isVisible());
  EXPECT_FALSE(renderer_->OptionsTile()->isVisible());  // no option groups: hidden, the others keep their places
  const int w = renderer_->Row(0)->width();
  // The tiles are placed from the row's right edge, so hiding the options tile leaves these x
  // positions unchanged.
  EXPECT_EQ(renderer_->DiscountTile()->x(), w - 84);
  EXPECT_EQ(renderer_->RemoveTile()->x(), w - 46);
  Tap(renderer_->MinusTile());  // quantity 1: nothing
  Tap(renderer_->PlusTile());
  TapRow(0);  // again: stays selected, same id
  Drain();
  TapRow(1);
  Drain();
  EXPECT_TRUE(renderer_->OptionsTile()->isVisible());
  Tap(renderer_->MinusTile());
  Tap(renderer_->RemoveTile());
  // l1 appears twice because tapping a row that is already selected reports it again.
  EXPECT_EQ(selected_, (QStringList{QStringLiteral("l1"), QStringLiteral("l1"), QStringLiteral("l2")}));
  // Plus raises l1 from 1 to 2 and minus lowers l2 from 2 to 1. The earlier minus on l1 at
  // quantity 1 recorded nothing.
  EXPECT_EQ(quantities_, (std::vector<std::pair<QString, int>>{{QStringLiteral("l1"), 2}, {QStringLiteral("l2"), 1}}));
  EXPECT_EQ(removed_, QStringList{QStringLiteral("l2")});
  // A tap on the empty area below the rows clears the selection.
  QTest::mouseClick(area_->viewport(), Qt::LeftButton, {}, QPoint(50, 290));
  Drain();
  // Clearing the selection is reported as an empty id.
  EXPECT_EQ(selected_.back(), QString());
  EXPECT_EQ(renderer_->SelectedLineId(), QString());
  EXPECT_FALSE(renderer_->PlusTile()->isVisible());
}

TEST_F(CartRendererTest, EmptyCartAndOverflow) {
  renderer_->Render(&lines_);
  EXPECT_EQ(renderer_->RowCount(), 0);
  EXPECT_EQ(renderer_->TotalHeight(), 0);
  EXPECT_FALSE(renderer_->HasVerticalOverflow());
  // Ten rows of at least 44 pixels each make at least 440 pixels, more than the 300-pixel
  // viewport, so the list overflows.
  for (int i = 0; i < 10; ++i)
    Add(QStringLiteral("l%1").arg(i), QStringLiteral("m"), QStringLiteral("메뉴 %1").arg(i), 1000, 1);
  renderer_->Render(&lines_);
  EXPECT_TRUE(renderer_->HasVerticalOverflow());
  QWidget* first = renderer_->Row(0);
  // Only the width changes; the rows are repositioned in place rather than rebuilt.
  area_->resize(360, 300);
  renderer_->Relayout();
  EXPECT_EQ(renderer_->Row(0), first);  // moved, not rebuilt
}
