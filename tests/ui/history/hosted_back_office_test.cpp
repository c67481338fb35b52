/*
 * Checks that the main window hosts the sales history and table management screens. Showing either
 * screen makes it current, showing sales history again searches again, a language change re-texts
 * both screens, and each screen's OnBack returns the window to Orders. The screen registry and the
 * language are global, so SetUp and TearDown reset them around each test.
 */
#include "core/app_locale.h"
#include "data/store_context_service.h"
#include "domain/order_fixtures.h"
#include "domain/order_repository.h"
#include "support/temp_env.h"
#include "ui/history/sales_history_model.h"
#include "ui/history/sales_history_screen.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/tablelayout/table_management_screen.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

class HostedBackOfficeTest : public DbTest {
 protected:
  // The registry is cleared before RegisterAppScreens, so the screens registered here are the only
  // ones the window can find.
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    TScreenRegistry::Clear();
    RegisterAppScreens();
  }
  void TearDown() override {
    TScreenRegistry::Clear();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    DbTest::TearDown();
  }

  // The sale uses the current store and business date, and placed-at is the fixed clock's time, so
  // the history's search counts it.
  static void AddSale(const QString& id) {
    TOrderDraft d = OrderFixtures::MakeDraft(id, 4500);
    d.StoreProfileId = TStoreContextService::CurrentStoreProfileId();
    d.DisplayOrderNo = id;
    d.BusinessDate = TStoreContextService::CurrentBusinessDate();
    d.PlacedAt = TAppClock::Now();
    d.OrderStatus = QStringLiteral("COMPLETED");
    d.PaymentStatus = QStringLiteral("paid");
    TOrderRepository().SaveOrder(d, OrderFixtures::Lines({OrderFixtures::MakeLine(id + "-l", "라떼", 4500, 1)}));
  }

  ScopedClock clock_{QDateTime(QDate(2026, 3, 2), QTime(14, 0, 0))};
};

TEST_F(HostedBackOfficeTest, TheWindowShowsReloadsRetextsAndReturnsFromBothScreens) {
  ASSERT_TRUE(TScreenRegistry::Has(TScreenIndex::SalesHistory));
  ASSERT_TRUE(TScreenRegistry::Has(TScreenIndex::TableManagement));
  TfrmMain window;
  window.ShowOrdersScreen();

  window.ShowSalesHistory();
  EXPECT_EQ(window.CurrentScreen(), TScreenIndex::SalesHistory);
  auto* history = window.findChild<TfrmSalesHistory*>();
  ASSERT_NE(history, nullptr);
  EXPECT_FALSE(history->isHidden());
  EXPECT_TRUE(history->Model().Sales().empty());

  // Every showing searches again.
  AddSale("o-1");
  // Leaving and showing sales history again picks up the sale added while it was open: the results
  // grow from 0 to 1.
  window.ReturnFromBackOffice();
  EXPECT_EQ(window.CurrentScreen(), TScreenIndex::Orders);
  window.ShowSalesHistory();
  EXPECT_EQ(history->Model().Sales().size(), 1u);

  // The back tile returns to the screen before the back office.
  window.ReturnFromBackOffice();
  window.ShowTableManagement();
  auto* tables = window.findChild<TfrmTableManagement*>();
  ASSERT_NE(tables, nullptr);
  EXPECT_FALSE(tables->isHidden());
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  // After the switch to English, both hosted screens show English text: the result count label and
  // the table screen's title.
  window.ApplyLanguage();
  EXPECT_EQ(history->ResultsLabel()->text(), QStringLiteral("Results (1 total)"));
  EXPECT_EQ(tables->windowTitle(), QStringLiteral("Table Management"));
  // Emitting OnBack directly stands in for the back tile. The window must return to Orders, the
  // screen shown before the back office.
  Q_EMIT tables->OnBack(tables);
  EXPECT_EQ(window.CurrentScreen(), TScreenIndex::Orders);
  window.ShowSalesHistory();
  Q_EMIT history->OnBack(history);
  EXPECT_EQ(window.CurrentScreen(), TScreenIndex::Orders);
}

}  // namespace
