#include "sales_screen_fixture.h"

#include "domain/cart_service.h"
#include "domain/sales_flow_service.h"
#include "ui/kit/app_category_button.h"
#include "ui/sales/menu_option_selector.h"

#include <QLabel>

// The product side of the sales screen on a catalog larger than one page: five
// categories (two pages of the category bar) and thirteen desserts (two pages
// of cards), one of them sold out and one hidden.
class SalesCatalogPagesTest : public SalesScreenTest {
 protected:
  void SetUp() override {
    SalesScreenTest::SetUp();
    const QString now = TAppClock::NowIsoText();
    const char* categories[][2] = {{"c-tea", "차"}, {"c-juice", "주스"}, {"c-dessert", "디저트"}, {"c-bakery", "베이커리"}};
    int sort = 20;
    for (const auto& c : categories) {
      TStoreContextService::SeedCategory(QString::fromUtf8(c[0]), QString::fromUtf8(c[0]).toUpper(),
                                         QString::fromUtf8(c[1]), now, sort);
      sort += 10;
    }
    for (int i = 1; i <= 14; ++i)
      TStoreContextService::SeedMenu(QStringLiteral("m-d%1").arg(i), QStringLiteral("c-dessert"),
                                     QStringLiteral("D%1").arg(i), QStringLiteral("디저트 %1").arg(i), 1000 * i, i,
                                     false, now);
    TStoreContextService::SeedMenu(QStringLiteral("m-bread"), QStringLiteral("c-bakery"), QStringLiteral("B1"),
                                   QStringLiteral("식빵"), 3000, 1, false, now);
    Db().ExecSql(QStringLiteral("UPDATE menus SET is_sold_out = 1 WHERE menu_id = 'm-d2'"));
    Db().ExecSql(QStringLiteral("UPDATE menus SET is_hidden = 1 WHERE menu_id = 'm-d14'"));
  }

  // Categories in bar order: "all" first.
  std::vector<QWidget*> Slots() {
    std::vector<QWidget*> bar{Screen().AllCategoryButton()};
    for (TAppCategoryButton* b : Screen().CategoryButtons()) bar.push_back(b);
    return bar;
  }
  int Origin() { return std::max(0, (Screen().CategoryPrevButton()->parentWidget()->width() - 544) / 2); }
  QStringList CardNames() {
    QStringList names;
    for (TAppProductCard* c : Screen().ProductCards()) names << c->MenuName();
    return names;
  }
};

TEST_F(SalesCatalogPagesTest, TheCategoryBarPagesByFourWithItsArrows) {
  const std::vector<QWidget*> bar = Slots();
  ASSERT_EQ(bar.size(), 6u);  // all + five categories
  const int origin = Origin();
  struct Expect {
    int slot;
    bool visible;
    int left;
    int width;
  };
  // First page: all and three categories, the fourth slot leaves room for the arrow.
  const Expect page0[] = {{0, true, origin, 130},
                          {1, true, origin + 138, 130},
                          {2, true, origin + 276, 130},
                          {3, true, origin + 414, 86},
                          {4, false, 0, 0},
                          {5, false, 0, 0}};
  for (const Expect& e : page0) {
    EXPECT_EQ(bar[e.slot]->isVisible(), e.visible) << e.slot;
    if (!e.visible) continue;
    EXPECT_EQ(bar[e.slot]->x(), e.left) << e.slot;
    EXPECT_EQ(bar[e.slot]->width(), e.width) << e.slot;
  }
  EXPECT_FALSE(Screen().CategoryPrevButton()->isVisible());
  ASSERT_TRUE(Screen().CategoryNextButton()->isVisible());
  EXPECT_EQ(Screen().CategoryNextButton()->pos(), QPoint(origin + 506, 13));

  Tap(Screen().CategoryNextButton());
  const Expect page1[] = {{0, false, 0, 0}, {3, false, 0, 0}, {4, true, origin + 44, 86}, {5, true, origin + 138, 130}};
  for (const Expect& e : page1) {
    EXPECT_EQ(bar[e.slot]->isVisible(), e.visible) << e.slot;
    if (!e.visible) continue;
    EXPECT_EQ(bar[e.slot]->x(), e.left) << e.slot;
    EXPECT_EQ(bar[e.slot]->width(), e.width) << e.slot;
  }
  EXPECT_TRUE(Screen().CategoryPrevButton()->isVisible());
  EXPECT_FALSE(Screen().CategoryNextButton()->isVisible());
  // The products stay those of the selected category.
  EXPECT_EQ(Screen().ProductCards().size(), 12u);

  Tap(Screen().CategoryPrevButton());
  EXPECT_TRUE(bar[0]->isVisible());
  EXPECT_FALSE(bar[4]->isVisible());
}

TEST_F(SalesCatalogPagesTest, ProductsPageByTwelveAndShowSoldOutButNotHiddenMenus) {
  // "All": two coffees and thirteen visible desserts and the bread.
  EXPECT_EQ(Screen().PageInfo()->text(), QStringLiteral("1/2"));
  EXPECT_TRUE(Screen().Pager()->isVisible());

  Tap(Slots()[4]);  // the desserts, on the bar's second page
  EXPECT_EQ(Screen().PageInfo()->text(), QStringLiteral("1/2"));
  ASSERT_EQ(Screen().ProductCards().size(), 12u);
  EXPECT_FALSE(Screen().PrevPageButton()->isEnabled());
  EXPECT_TRUE(Screen().NextPageButton()->isEnabled());
  EXPECT_TRUE(Screen().ProductCards()[1]->SoldOut());
  EXPECT_FALSE(CardNames().contains(QStringLiteral("디저트 14")));
  const int origin = Origin();
  EXPECT_EQ(Screen().ProductCards()[5]->geometry(), QRect(origin + 138, 12 + 172, 130, 164));  // column 1, row 1

  Tap(Screen().NextPageButton());
  EXPECT_EQ(Screen().PageInfo()->text(), QStringLiteral("2/2"));
  ASSERT_EQ(CardNames(), QStringList{QStringLiteral("디저트 13")});
  EXPECT_EQ(Screen().ProductCards()[0]->geometry(), QRect(origin, 12, 130, 164));
  EXPECT_TRUE(Screen().PrevPageButton()->isEnabled());
  EXPECT_FALSE(Screen().NextPageButton()->isEnabled());

  // A sold-out card is shown but sells nothing.
  Tap(Screen().PrevPageButton());
  Tap(Screen().ProductCards()[1]);
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Text, QStringLiteral("품절된 상품입니다."));
  EXPECT_TRUE(Screen().SalesFlow().Cart().Lines().empty());

  // An empty category: one page, no pager, no cards.
  Tap(Screen().CategoryPrevButton());
  Tap(Slots()[2]);
  EXPECT_TRUE(Screen().ProductCards().empty());
  EXPECT_FALSE(Screen().Pager()->isVisible());
  EXPECT_EQ(Screen().PageInfo()->text(), QStringLiteral("1/1"));
}

TEST_F(SalesCatalogPagesTest, SelectingACategoryMovesTheBarToItsPageAndTheGridToItsFirstPage) {
  Tap(Slots()[4]);
  Tap(Screen().NextPageButton());
  ASSERT_EQ(Screen().PageInfo()->text(), QStringLiteral("2/2"));
  Tap(Slots()[5]);  // the bakery, same bar page
  EXPECT_EQ(CardNames(), QStringList{QStringLiteral("식빵")});
  EXPECT_TRUE(Slots()[5]->isVisible());
  EXPECT_FALSE(Slots()[0]->isVisible());
  EXPECT_TRUE(static_cast<TAppCategoryButton*>(Slots()[5])->Active());
  EXPECT_FALSE(static_cast<TAppCategoryButton*>(Slots()[4])->Active());
  Tap(Screen().CategoryPrevButton());
  Tap(Slots()[0]);
  EXPECT_EQ(Screen().PageInfo()->text(), QStringLiteral("1/2"));
  EXPECT_TRUE(Screen().AllCategoryButton()->Active());
}

TEST_F(SalesCatalogPagesTest, WhileTheOptionChooserIsOpenTheProductSideIgnoresTaps) {
  Tap(Screen().NextPageButton());  // the latte is on the second page of "all"
  ASSERT_EQ(Screen().PageInfo()->text(), QStringLiteral("2/2"));
  Tap(Card(QStringLiteral("카페라떼")));
  ASSERT_EQ(Screen().Mode(), 1);
  // The buttons under the chooser are called directly: a queued tap would reach
  // them if the chooser did not cover them.
  emit Screen().PrevPageButton()->OnClick(Screen().PrevPageButton());
  emit Screen().CategoryNextButton()->OnClick(Screen().CategoryNextButton());
  emit static_cast<TAppCategoryButton*>(Slots()[2])->OnClick(Slots()[2]);
  Drain();
  EXPECT_EQ(Screen().PageInfo()->text(), QStringLiteral("2/2"));
  EXPECT_TRUE(Screen().AllCategoryButton()->Active());
  EXPECT_TRUE(Screen().CategoryPrevButton()->isHidden());  // the bar stayed on its first page
  Tap(Screen().OptionSelector()->CancelButton());
  EXPECT_EQ(Screen().Mode(), 0);
  EXPECT_TRUE(Screen().SalesFlow().Cart().Lines().empty());
  Tap(Screen().PrevPageButton());
  EXPECT_EQ(Screen().PageInfo()->text(), QStringLiteral("1/2"));
}
