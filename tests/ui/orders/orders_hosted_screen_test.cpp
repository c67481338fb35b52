/*
 * Checks that TfrmMain, once RegisterAppScreens has filled TScreenRegistry, opens the orders
 * screen through ShowOrdersScreen with the one saved order selected. The registry is cleared
 * before registering and again at the end, so other tests start without registered screens.
 */
#include "core/app_locale.h"
#include "domain/order_fixtures.h"
#include "domain/order_repository.h"
#include "domain/table_fixture.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/orders/orders_hosted_screen.h"
#include "ui/orders/orders_screen.h"

#include <gtest/gtest.h>

void RegisterAppScreens();

TEST_F(TableDbTest, TheMainWindowOpensTheRegisteredOrdersScreenOnTheOrderItWasAskedFor) {
  ScopedClock clock(QDateTime(QDate(2026, 3, 2), QTime(14, 0, 0)));
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  TOrderDraft d = OrderFixtures::MakeDraft("o-1", 4500);
  d.DisplayOrderNo = "20260302-01-0001";
  d.BusinessDate = "20260302";
  TOrderRepository().SaveOrder(d, OrderFixtures::Lines({OrderFixtures::MakeLine("l-1", "라떼", 4500, 1)}));
  TScreenRegistry::Clear();
  RegisterAppScreens();
  ASSERT_TRUE(TScreenRegistry::Has(TScreenIndex::Orders));
  {
    TfrmMain window;
    // The screen is found among the window's children, which shows it was hosted inside the
    // window.
    window.ShowOrdersScreen();
    auto* screen = window.findChild<TfrmOrdersMain*>();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->isHidden());
    ASSERT_NE(screen->SelectedRow(), nullptr);
    EXPECT_EQ(screen->SelectedRow()->UniqueId, "o-1");
  }
  TScreenRegistry::Clear();
}
