#include "../popups/popup_test_util.h"
#include "data/store_context_service.h"
#include "support/temp_env.h"
#include "ui/sales/sales_main.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

class SalesLayoutTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
  }
};

// The right edge of the total amount, in the coordinates of the order column.
int TotalRightEdge(const TfrmSalesMain& screen) {
  const QLabel* value = screen.TotalValue();
  return value->mapTo(screen.OrderList(), QPoint(value->width(), 0)).x();
}

}  // namespace

TEST_F(SalesLayoutTest, TheTotalsFollowTheOrderColumnWhenTheScreenIsResized) {
  // The main window creates the screen small and sizes it afterwards; the totals
  // must line up with the column's new width at each size, not the previous one.
  TfrmSalesMain screen;
  screen.show();
  for (const QSize size : {QSize(640, 480), QSize(1024, 708), QSize(1280, 760), QSize(800, 600)}) {
    screen.resize(size);
    PopupTest::Drain();
    const int column = screen.OrderList()->width();
    EXPECT_EQ(TotalRightEdge(screen), column - 2 - 16) << size.width();
    EXPECT_EQ(screen.OrderSummary()->width(), column - 4) << size.width();
  }
}
