/*
 * Tests the table-split dialog, where the cashier picks items and quantities from a table's unpaid
 * lines to move them. Run queues a callback on ScopedModals that gets the live dialog, taps its
 * steppers, checkboxes and buttons, then closes it; Execute returns only after that. Results come
 * back through the fixture's amount_ and items_. These start as -1 and a stale entry, so a test
 * can see that Execute overwrites them even on cancel or an empty list. LineAmount is also tested
 * on its own for option prices, discounts and partial shares.
 */
#include "../popups/popup_test_util.h"
#include "core/app_locale.h"
#include "support/message_box_script.h"
#include "support/temp_env.h"
#include "ui/kit/app_tile_button.h"
#include "ui/tables/table_split_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>

#include <gtest/gtest.h>

using PopupTest::Drain;
using PopupTest::Tap;

namespace {

// Builds a plain line with no options or discounts. MenuId is derived from the id so that each
// line has its own menu.
TTableOrderLineSnapshot Line(const QString& id, const QString& name, std::int64_t price, int quantity) {
  TTableOrderLineSnapshot line;
  line.TableOrderItemId = id;
  line.MenuId = "menu-" + id;
  line.MenuNameSnapshot = name;
  line.PriceSnapshot = price;
  line.Quantity = quantity;
  return line;
}

// A steak with a sauce (+500) and two extra sides (+300 each), 10 % off by hand and
// 1,000 off from the menu's rule once two are ordered.
TTableOrderLineSnapshot DressedLine() {
  // Three unpaid units at 5,000 each.
  TTableOrderLineSnapshot line = Line("steak", "스테이크", 5000, 3);
  // The last two values are the option's price and its count per unit, as the worked amounts below
  // use them: 500 × 1 here and 300 × 2 for the sides.
  line.Options.push_back({"g-sauce", "i-pepper", "소스", "후추", 500, 1});
  line.Options.push_back({"g-side", "i-fries", "사이드", "감자", 300, 2});
  line.ManualDiscount = {TDiscountSource::dsManual, TDiscountKind::dkPercent, 10, 0, {}};
  // The 2 is the quantity the menu rule needs before its 1,000 applies, as the worked cases show.
  line.AutoDiscount = {TDiscountSource::dsAutoMenuRule, TDiscountKind::dkAmount, 1000, 2, {}};
  return line;
}

// The dialog needs a store for its money texts, so a real database file.
class TableSplitDialogTest : public DbTest {
 protected:
  // Korean is set after the database is up because every expected text below is Korean.
  void SetUp() override {
    DbTest::SetUp();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  }

  // Runs the dialog over `lines` with `inDialog` doing what the cashier does.
  bool Run(const std::vector<TTableOrderLineSnapshot>& lines, std::function<void(TfrmTableSplitDialog*)> inDialog) {
    // The callback is queued before Execute so that it runs once the dialog is shown modally.
    modals_.Push<TfrmTableSplitDialog>(std::move(inDialog));
    TfrmTableSplitDialog dialog;
    // "3" is the table name that appears at the start of the header text.
    return dialog.Execute(nullptr, QStringLiteral("3"), amount_, items_, lines);
  }

  ScriptedMessageBoxes boxes_;
  PopupTest::ScopedModals modals_;
  // Seeded with values Execute must replace, so any leftover shows up as a failure.
  std::int64_t amount_ = -1;
  std::vector<TSplitItemInput> items_{{"stale", 9}};
};

TEST_F(TableSplitDialogTest, TheStepperStaysWithinTheUnpaidQuantity) {
  const bool ok = Run({Line("pasta", "파스타", 5000, 3), Line("beer", "맥주", 4000, 2)}, [](TfrmTableSplitDialog* d) {
    ASSERT_EQ(d->RowCount(), 2);
    EXPECT_EQ(d->RowNameLabel(0)->text(), QStringLiteral("파스타 (x3)"));
    EXPECT_EQ(d->RowQuantityLabel(0)->text(), "0");
    EXPECT_EQ(d->AmountLabel()->text(), QStringLiteral("이동 금액: 0"));
    // Each tap paired with the quantity, checkbox state and row amount it should leave. The fourth
    // plus stays at 3 and the last minus stays at 0, so the stepper is held between 0 and the
    // unpaid quantity.
    struct Step {
      TAppTileButton* button;
      int quantity;
      bool checked;
      QString amount;
    } steps[] = {
        {d->RowPlusButton(0), 1, true, "5,000"},  {d->RowPlusButton(0), 2, true, "10,000"},
        {d->RowPlusButton(0), 3, true, "15,000"}, {d->RowPlusButton(0), 3, true, "15,000"},
        {d->RowMinusButton(0), 2, true, "10,000"}, {d->RowMinusButton(0), 1, true, "5,000"},
        {d->RowMinusButton(0), 0, false, "0"},    {d->RowMinusButton(0), 0, false, "0"},
    };
    for (const Step& s : steps) {
      Tap(s.button);
      EXPECT_EQ(d->RowQuantity(0), s.quantity);
      EXPECT_EQ(d->RowQuantityLabel(0)->text(), QString::number(s.quantity));
      EXPECT_EQ(d->RowCheckBox(0)->isChecked(), s.checked);
      EXPECT_EQ(d->RowAmountLabel(0)->text(), s.amount);
    }
    // Checking takes the whole unpaid quantity; unchecking drops it.
    Tap(d->RowCheckBox(1));
    // Checking the beer row takes both unpaid units, 2 × 4,000 = 8,000.
    EXPECT_EQ(d->RowQuantity(1), 2);
    EXPECT_EQ(d->AmountLabel()->text(), QStringLiteral("이동 금액: 8,000"));
    Tap(d->RowCheckBox(1));
    EXPECT_EQ(d->RowQuantity(1), 0);
    Tap(d->RowPlusButton(1));
    Tap(d->RowPlusButton(0));
    Tap(d->RowPlusButton(0));
    // Pasta was stepped back to 0 earlier, so this is beer 1 × 4,000 plus pasta 2 × 5,000 =
    // 14,000.
    EXPECT_EQ(d->AmountLabel()->text(), QStringLiteral("이동 금액: 14,000"));
    Tap(d->OkButton());
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(amount_, 14000);
  ASSERT_EQ(items_.size(), 2u);  // in line order, whatever order they were chosen in
  EXPECT_EQ(items_[0].TableOrderItemId, "pasta");
  EXPECT_EQ(items_[0].Quantity, 2);
  EXPECT_EQ(items_[1].TableOrderItemId, "beer");
  EXPECT_EQ(items_[1].Quantity, 1);
  // Every queued dialog callback was used.
  EXPECT_EQ(ModalRunner::Pending(), 0);
}

TEST_F(TableSplitDialogTest, OkWithNothingChosenWarnsAndStaysOpenCancelGivesNothing) {
  bool stillOpen = false;
  const bool ok = Run({Line("pasta", "파스타", 5000, 3)}, [&](TfrmTableSplitDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("테이블 분리"));
    EXPECT_EQ(d->HeaderLabel()->text(), QStringLiteral("3 — 옮길 품목과 수량을 선택하세요."));
    EXPECT_EQ(d->OkButton()->Caption(), QStringLiteral("확인"));
    EXPECT_EQ(d->CancelButton()->Caption(), QStringLiteral("취소"));
    Tap(d->OkButton());
    // Read inside the callback because the warning should leave the dialog up.
    stillOpen = d->isVisible();
    Tap(d->RowPlusButton(0));  // chosen, then cancelled all the same
    Tap(d->CancelButton());
  });
  EXPECT_TRUE(stillOpen);
  // Exactly one warning box, raised by the empty OK.
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Text, QStringLiteral("옮길 품목을 하나 이상 선택해 주세요."));
  EXPECT_EQ(boxes_.Requests()[0].Caption, QStringLiteral("알림"));
  EXPECT_EQ(boxes_.Requests()[0].Buttons, MsgFlags::Ok | MsgFlags::IconWarning);
  // Cancel returns false and still clears the seeded outputs to empty and 0, even though a unit
  // had been chosen.
  EXPECT_FALSE(ok);
  EXPECT_TRUE(items_.empty());
  EXPECT_EQ(amount_, 0);
}

// With no lines, Execute returns false at once without running a dialog, so nothing is queued and
// no modal may appear.
TEST_F(TableSplitDialogTest, WithoutLinesNothingIsShown) {
  TfrmTableSplitDialog dialog;
  EXPECT_FALSE(dialog.Execute(nullptr, QStringLiteral("3"), amount_, items_, {}));
  EXPECT_TRUE(items_.empty());
  EXPECT_EQ(amount_, 0);
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
}

TEST_F(TableSplitDialogTest, ALineMovesWhatItsCartLineWouldTotalOptionsAndDiscountsIncluded) {
  const TTableOrderLineSnapshot line = DressedLine();
  // One unit: (5,000 + 500 + 2 × 300) = 6,100, 10 % off = 5,490; the menu's rule
  // starts at two units.
  // Two units: 12,200 − 1,220 − 1,000 = 9,980.
  struct Case {
    int quantity;
    std::int64_t amount;
  } cases[] = {{0, 0}, {1, 5490}, {2, 9980}, {3, 15470}};
  for (const Case& c : cases)
    EXPECT_EQ(TfrmTableSplitDialog::LineAmount(line, c.quantity), c.amount) << c.quantity;

  // Two plus taps move two units, so the row label and amount_ show the same 9,980 that LineAmount
  // gives.
  const bool ok = Run({line}, [](TfrmTableSplitDialog* d) {
    Tap(d->RowPlusButton(0));
    Tap(d->RowPlusButton(0));
    EXPECT_EQ(d->RowAmountLabel(0)->text(), "9,980");
    Tap(d->OkButton());
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(amount_, 9980);
}

TEST(TableSplitDialogAmount, PartOfALineTakesItsShareOfAFixedAmountOff) {
  // 3 × 5,000 with 1,000 off by hand: the split shares the 1,000 by units.
  TTableOrderLineSnapshot line = Line("pasta", "파스타", 5000, 3);
  line.ManualDiscount = {TDiscountSource::dsManual, TDiscountKind::dkAmount, 1000, 0, {}};
  // One unit takes 1,000 × 1 / 3 = 333 of the amount off, truncated. Two units take 666. All three
  // take the whole 1,000: 15,000 − 1,000 = 14,000.
  EXPECT_EQ(TfrmTableSplitDialog::LineAmount(line, 1), 5000 - 333);
  EXPECT_EQ(TfrmTableSplitDialog::LineAmount(line, 2), 10000 - 666);
  EXPECT_EQ(TfrmTableSplitDialog::LineAmount(line, 3), 14000);
}

TEST_F(TableSplitDialogTest, RowsFollowTheListWidthAndANarrowListKeepsThemFourHundredWide) {
  Run({Line("pasta", "파스타", 5000, 3), Line("beer", "맥주", 4000, 2)}, [](TfrmTableSplitDialog* d) {
    const int w = d->LinesBox()->viewport()->width();
    // At its default size the viewport is at least 424 wide. Rows are then w − 24 wide and 52
    // tall, with an 8 gap, which puts the second row at y 60.
    ASSERT_GE(w, 424);
    EXPECT_EQ(d->RowPanel(0)->geometry(), QRect(0, 0, w - 24, 52));
    EXPECT_EQ(d->RowPanel(1)->geometry(), QRect(0, 60, w - 24, 52));
    // The amount ends inside its row.
    EXPECT_LE(d->RowAmountLabel(0)->geometry().right(), d->RowPanel(0)->width());
    // Drain lets the resize be processed before geometry is read again.
    d->setFixedSize(440, 480);
    Drain();
    ASSERT_LT(d->LinesBox()->viewport()->width(), 424);
    // Once the viewport is narrower than 424, rows keep a width of 400 (424 − 24) instead of
    // shrinking with it.
    EXPECT_EQ(d->RowPanel(1)->geometry(), QRect(0, 60, 400, 52));
    // Closes the dialog; Run's result is not checked in this test.
    d->reject();
  });
}

}  // namespace
