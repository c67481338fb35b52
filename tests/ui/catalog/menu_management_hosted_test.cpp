/*
 * Tests the menu management screen while it is hosted in the main window next to the sales screen.
 * SetUp leaves the screen registry holding only the sales and menu management factories, so the
 * window builds just those two. The tests switch screens through TfrmMain and read the screen
 * widget back with qobject_cast. They check that catalog changes made on the management screen, or
 * written straight to the database while it is hidden, show up the next time a screen is shown.
 * TearDown destroys the window before clearing the registry.
 */
#include "ui/catalog/menu_management_hosted_screen.h"

#include "menu_management_fixture.h"
#include "ui/catalog/menu_edit_dialog.h"
#include "ui/catalog/menu_management_screen.h"
#include "ui/kit/app_product_card.h"
#include "ui/kit/app_tile_button.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/sales/sales_main.h"
#include "ui/sales/sales_screen_host.h"

#include <QLabel>
#include <QLineEdit>

#include <memory>

using PopupTest::Drain;
using PopupTest::Tap;

namespace {

class MenuManagementHostedTest : public MenuManagementDbTest {
 protected:
  void SetUp() override {
    MenuManagementDbTest::SetUp();
    // Cleared first so that factories registered by other tests cannot supply a screen here.
    TScreenRegistry::Clear();
    TScreenRegistry::Register(TScreenIndex::Sales, SalesScreenHost::Create);
    TScreenRegistry::Register(TScreenIndex::MenuManagement, CreateMenuManagementHostedScreen);
  }
  void TearDown() override {
    // The window goes before the registry is cleared and before the base fixture tears down the
    // database it reads.
    window_.reset();
    TScreenRegistry::Clear();
    MenuManagementDbTest::TearDown();
  }
  // A menu counts as sold when the sales screen shows a product card with exactly that name.
  static bool SellsMenu(TfrmMain& window, const QString& name) {
    auto* sales = qobject_cast<TfrmSalesMain*>(window.Screen(TScreenIndex::Sales)->Widget());
    for (TAppProductCard* card : sales->ProductCards())
      if (card->MenuName() == name) return true;
    return false;
  }
  std::unique_ptr<TfrmMain> window_;
};

// The owner adds a menu and goes back: the counter sells it without a restart.
TEST_F(MenuManagementHostedTest, TheSalesScreenShowsTheChangedCatalogOnReturn) {
  window_ = std::make_unique<TfrmMain>();
  TfrmMain& w = *window_;
  w.resize(1024, 768);
  w.show();
  w.ShowSalesScreen();
  Drain();
  // Confirms the new menu is absent before it is added, so the later check shows a refresh rather
  // than a seeded menu.
  ASSERT_FALSE(SellsMenu(w, QStringLiteral("바닐라 라떼")));
  w.ShowMenuManagement();
  Drain();
  auto* screen = qobject_cast<TfrmMenuManagement*>(w.Screen(TScreenIndex::MenuManagement)->Widget());
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->isVisible());
  modals_.Push<TfrmMenuEditDialog>([](TfrmMenuEditDialog* d) {
    d->NameEdit()->setText(QStringLiteral("바닐라 라떼"));
    d->PriceEdit()->setText(QStringLiteral("5500"));
    Tap(d->OkButton());
  });
  // The queued handler fills only name and price and presses OK. Going back then must hide the
  // screen, and the sales screen must list the new menu without the window being rebuilt.
  screen->AddMenu();
  Tap(screen->BackTile());
  EXPECT_FALSE(screen->isVisible());
  EXPECT_TRUE(SellsMenu(w, QStringLiteral("바닐라 라떼")));
  // The same screen is shown again, and a language switch re-reads its texts.
  w.ShowMenuManagement();
  // Showing the screen again must reuse the same widget. Switching the language with ApplyLanguage
  // then updates the title, the list title and the search placeholder on that widget.
  EXPECT_EQ(w.Screen(TScreenIndex::MenuManagement)->Widget(), screen);
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  w.ApplyLanguage();
  EXPECT_EQ(screen->windowTitle(), QStringLiteral("Menu Management"));
  EXPECT_TRUE(screen->MenuListTitle()->text().startsWith(QStringLiteral("All · ")));
  EXPECT_EQ(screen->SearchEdit()->placeholderText(), QStringLiteral("Search..."));
}

// What the catalog sync writes while the owner is elsewhere shows the next time
// the screen is shown, without an edit first; a category it took away while
// selected leaves the screen on "All".
TEST_F(MenuManagementHostedTest, ShowingTheScreenAgainReadsWhatTheSyncChanged) {
  window_ = std::make_unique<TfrmMain>();
  TfrmMain& w = *window_;
  w.resize(1024, 768);
  w.show();
  w.ShowMenuManagement();
  Drain();
  auto* screen = qobject_cast<TfrmMenuManagement*>(w.Screen(TScreenIndex::MenuManagement)->Widget());
  ASSERT_NE(screen, nullptr);
  // Tea is selected before leaving, so that deactivating it behind the screen's back tests the
  // fallback to "all".
  screen->SelectCategory(QStringLiteral("c-tea"));
  Tap(screen->BackTile());

  const QString now = TAppClock::NowIsoText();
  TStoreContextService::SeedMenu(QStringLiteral("m-mocha"), QStringLiteral("c-coffee"), QStringLiteral("MOC"),
                                 QStringLiteral("모카"), 5500, 30, false, now);
  // The mocha menu and the tea deactivation are written directly, with no edit on the screen, so
  // only showing the screen again can reveal them.
  Db().ExecSql(QStringLiteral("UPDATE menu_categories SET is_active = 0 WHERE category_id = 'c-tea'"));
  w.ShowMenuManagement();
  EXPECT_EQ(screen->SelectedCategoryId(), QStringLiteral("all"));
  QStringList names;
  for (const TMenuCatalogItem& m : screen->FilteredMenus()) names << m.Name;
  EXPECT_TRUE(names.contains(QStringLiteral("모카")));
  // Two tiles are expected: "All" plus coffee, the one category still active. No notice may be
  // raised along the way.
  EXPECT_EQ(screen->CategoryTiles().size(), 2u) << "All and the one active category";
  EXPECT_TRUE(boxes_.Requests().empty());
}

}  // namespace
