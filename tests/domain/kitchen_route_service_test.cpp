/*
 * Tests of TKitchenRouteService against a catalog database seeded with three kitchen printers, two
 * categories, four menus and a set of route rules. One test checks, case by case, which printer id
 * RoutedPrinterId picks for a single menu given the printers that may be used. The other checks
 * how RouteLines groups cart lines by printer.
 */
#include "domain/kitchen_route_service.h"

#include "catalog_fixture.h"
#include "route_rule_fixture.h"

#include <gtest/gtest.h>

namespace {

using RouteRuleFixtures::AddKitchenPrinter;
using RouteRuleFixtures::Rule;

// The coffees' category routes to p-1 (priority 10). The cake has its own rule
// to p-2 (priority 20), the latte a disabled one to p-3, the scone a weaker one
// (priority 5) to p-2; the tea's category has no rule.
class KitchenRouteServiceTest : public CatalogDbTest {
 protected:
  void SetUp() override {
    CatalogDbTest::SetUp();
    for (const char* id : {"p-1", "p-2", "p-3"}) AddKitchenPrinter(id);
    AddCategory("cat-coffee", "COFFEE", 0);
    AddCategory("cat-tea", "TEA", 1);
    AddMenu("m-cake", "cat-coffee", "Cake", 0);
    AddMenu("m-latte", "cat-coffee", "Latte", 1);
    AddMenu("m-scone", "cat-coffee", "Scone", 2);
    AddMenu("m-tea", "cat-tea", "Tea", 0);
    TPrinterRouteRuleRepository rules;
    rules.UpsertRule(Rule("category", "cat-coffee", "p-1", 10));
    rules.UpsertRule(Rule("menu", "m-cake", "p-2", 20));
    rules.UpsertRule(Rule("menu", "m-latte", "p-3", 20, false));
    rules.UpsertRule(Rule("menu", "m-scone", "p-2", 5));
  }

  TKitchenRouteService routes_;
};

TEST_F(KitchenRouteServiceTest, TheStrongestUsableEnabledRuleNamesThePrinter) {
  const QStringList all{"p-1", "p-2", "p-3"};
  const struct {
    const char* name;
    QString menuId;
    QStringList usable;
    QString expected;
  } cases[] = {
      {"menu rule over category rule", "m-cake", all, "p-2"},
      {"menu rule's printer not usable", "m-cake", {"p-1", "p-3"}, "p-1"},
      {"disabled menu rule", "m-latte", all, "p-1"},
      {"category rule of higher priority", "m-scone", all, "p-1"},
      {"no rule at all", "m-tea", all, ""},
      {"no usable printer", "m-cake", {}, ""},
      {"a line without a menu", "", all, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(routes_.RoutedPrinterId(c.menuId, c.usable), c.expected) << c.name;
}

TEST_F(KitchenRouteServiceTest, LinesAreGroupedByPrinterUnroutedOnesToTheFirstUsable) {
  TCartLine tea, cake, latte, cake2;
  tea.MenuId = "m-tea";
  cake.MenuId = cake2.MenuId = "m-cake";
  latte.MenuId = "m-latte";

  // Trace: tea has no rule, so it goes to p-3, the first usable printer. Cake goes to p-2 through
  // its own rule. Latte's rule is disabled, so it falls back to its category's p-1. The expected
  // groups follow the order in which the lines first reach each printer, and both cakes share one
  // group.
  const auto routes = routes_.RouteLines({&tea, &cake, &latte, &cake2}, {"p-3", "p-1", "p-2"});
  ASSERT_EQ(routes.size(), 3u);
  EXPECT_EQ(routes[0].PrinterId, "p-3");
  EXPECT_EQ(routes[0].Lines, (TCartLineView{&tea}));
  EXPECT_EQ(routes[1].PrinterId, "p-2");
  EXPECT_EQ(routes[1].Lines, (TCartLineView{&cake, &cake2}));
  EXPECT_EQ(routes[2].PrinterId, "p-1");
  EXPECT_EQ(routes[2].Lines, (TCartLineView{&latte}));

  // With no usable printer there are no groups at all, even for lines that have rules.
  EXPECT_TRUE(routes_.RouteLines({&tea, &cake}, {}).empty());
}

}  // namespace
