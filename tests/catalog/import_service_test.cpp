/*
 * Tests the catalog import service end to end against the fixture database. It covers a first
 * import and an in-place second run, the kitchen route rules the import writes and how kitchen
 * tickets follow them, code matching across letter case and hidden rows, rows the package leaves
 * out, and refusals that must write nothing. SetUp adds an enabled KIT1 and a disabled KIT2 before
 * each test. Import runs ImportPackage for kStore, and Counts folds the commit counters into one
 * line so a test checks them all at once.
 */
#include "catalog/menu_catalog_import_service.h"
#include "catalog/printer_route_sync_service.h"

#include "catalog_import_fixture.h"
#include "printing/kitchen_ticket_service.h"
#include "domain/printer_route_rule_repository.h"

#include <gtest/gtest.h>

namespace {

using namespace MenuCatalogImportTypes;

class CatalogImport : public CatalogImportTest {
 protected:
  void SetUp() override {
    CatalogImportTest::SetUp();
    AddKitchenPrinter("p-kit1", "KIT1", true, 1);
    AddKitchenPrinter("p-kit2", "KIT2", false, 2);
  }
  TMenuCatalogImportCommitResult Import(const TMenuCatalogImportPackage& p) { return service_.ImportPackage(p, kStore); }

  TMenuCatalogImportService service_;
};

// "+" counts inserted rows and "~" updated ones, per table, followed by the route rules written.
QString Counts(const TMenuCatalogImportCommitResult& r) {
  return QStringLiteral("cat +%1 ~%2, menu +%3 ~%4, grp +%5 ~%6, item +%7 ~%8, link +%9 ~%10, routes %11")
      .arg(r.CategoriesInserted)
      .arg(r.CategoriesUpdated)
      .arg(r.MenusInserted)
      .arg(r.MenusUpdated)
      .arg(r.OptionGroupsInserted)
      .arg(r.OptionGroupsUpdated)
      .arg(r.OptionItemsInserted)
      .arg(r.OptionItemsUpdated)
      .arg(r.LinksInserted)
      .arg(r.LinksUpdated)
      .arg(r.KitchenRoutesWritten);
}

// A first run inserts every row of the sample. A second run finds them all by code and updates
// each one, and the snapshot shows the second run changed no stored value.
TEST_F(CatalogImport, ImportsThenUpdatesInPlaceOnASecondRun) {
  const auto first = Import(SamplePackage());
  ASSERT_TRUE(first.Success) << first.Message.toStdString();
  EXPECT_EQ(Counts(first), "cat +2 ~0, menu +3 ~0, grp +1 ~0, item +2 ~0, link +2 ~0, routes 2");
  EXPECT_EQ(Text("SELECT base_price FROM menus WHERE menu_code = 'AMERICANO'"), "4500");
  // Every row the import wrote is marked pending_sync.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM menus WHERE sync_status <> 'pending_sync'"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM option_items WHERE sync_status <> 'pending_sync'"), 0);
  const QString afterFirst = Snapshot(true);

  const auto second = Import(SamplePackage());
  ASSERT_TRUE(second.Success) << second.Message.toStdString();
  EXPECT_EQ(Counts(second), "cat +0 ~2, menu +0 ~3, grp +0 ~1, item +0 ~2, link +0 ~2, routes 2");
  EXPECT_EQ(Snapshot(true), afterFirst);
}

TEST_F(CatalogImport, RoutesAreKeyedByRowIdAndDecideWhereTheKitchenTicketGoes) {
  AddKitchenPrinter("p-kit3", "KIT3", true, 3);
  TMenuCatalogImportPackage p = SamplePackage();
  // The lower-case code still resolves to the KIT3 profile.
  p.Menus[2].KitchenPrinterProfileCode = "kit3";  // the cake goes to KIT3 itself
  ASSERT_TRUE(Import(p).Success);
  const QString coffeeId = Text("SELECT category_id FROM menu_categories WHERE category_code = 'COFFEE'");
  const QString cakeId = Text("SELECT menu_id FROM menus WHERE menu_code = 'CAKE'");
  TPrinterRouteRule rule;
  TPrinterRouteRuleRepository rules;
  ASSERT_TRUE(rules.FindRule("category", coffeeId, rule));
  EXPECT_EQ(rule.PrinterId, "p-kit1");
  // Category rules get priority 10 and menu rules 20.
  EXPECT_EQ(rule.Priority, 10);
  ASSERT_TRUE(rules.FindRule("menu", cakeId, rule));
  EXPECT_EQ(rule.PrinterId, "p-kit3");
  EXPECT_EQ(rule.Priority, 20);
  // The latte names a disabled printer: its rule is kept for when KIT2 is
  // switched on again.
  const QString latteId = Text("SELECT menu_id FROM menus WHERE menu_code = 'LATTE'");
  ASSERT_TRUE(rules.FindRule("menu", latteId, rule));
  EXPECT_EQ(rule.PrinterId, "p-kit2");

  // Printing a sale of all three: the coffees follow their category to KIT1 (the
  // latte's own printer is off), the cake its own rule to KIT3.
  TCartLine americano, latte, cake;
  americano.MenuId = Text("SELECT menu_id FROM menus WHERE menu_code = 'AMERICANO'");
  latte.MenuId = Text("SELECT menu_id FROM menus WHERE menu_code = 'LATTE'");
  cake.MenuId = cakeId;
  // PlanTickets gives one plan per printer and keeps the lines in the order they were passed. The
  // latte's own route is to the disabled KIT2, so it falls back to its category's KIT1 and joins
  // the americano.
  const auto plans = TKitchenTicketService().PlanTickets({&cake, &americano, &latte});
  ASSERT_EQ(plans.size(), 2u);
  EXPECT_EQ(plans[0].Printer.PrinterId, "p-kit3");
  EXPECT_EQ(plans[0].Lines, (TCartLineView{&cake}));
  EXPECT_EQ(plans[1].Printer.PrinterId, "p-kit1");
  EXPECT_EQ(plans[1].Lines, (TCartLineView{&americano, &latte}));

  // A later import that clears the cake's printer takes its rule away, and the
  // cake goes to the default kitchen printer.
  p.Menus[2].KitchenPrinterProfileCode = "";
  ASSERT_TRUE(Import(p).Success);
  EXPECT_FALSE(rules.FindRule("menu", cakeId, rule));
  EXPECT_EQ(TKitchenTicketService().RoutedPrinterId(cakeId), "");
  EXPECT_EQ(TKitchenTicketService().PlanTickets({&cake}).front().Printer.PrinterId, "p-kit1");

  // KIT2 switched on again: the latte's kept route takes it there.
  Db().ExecSql("UPDATE printer_profiles SET is_enabled = 1 WHERE printer_id = 'p-kit2'");
  // The kept rule takes effect again once the printer is enabled.
  EXPECT_EQ(TKitchenTicketService().RoutedPrinterId(latteId), "p-kit2");
}

// A code resolves to the printer its route rule is written to, disabled
// printers included, so the one-code look-up and the import never disagree.
TEST_F(CatalogImport, APrinterCodeResolvesToWhereTheImportRoutesIt) {
  // Two profiles share KIT3. The disabled one comes first in sort order, yet the code must resolve
  // to the enabled p-kit3.
  AddKitchenPrinter("p-kit3-off", "KIT3", false, 3);
  AddKitchenPrinter("p-kit3", "KIT3", true, 4);
  const TPrinterRouteSyncService routes(nullptr);
  const struct {
    const char* Code;
    const char* PrinterId;
  } cases[] = {{" kit1 ", "p-kit1"}, {"KIT2", "p-kit2"}, {"kit3", "p-kit3"}, {"NOPE", ""}, {"  ", ""}};
  // Codes are trimmed and matched case-insensitively. The disabled KIT2 still resolves, while an
  // unknown or blank code gives no printer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    EXPECT_EQ(routes.ResolvePrinterId(QString::fromLatin1(c.Code)), QString::fromLatin1(c.PrinterId));
    if (QByteArray(c.Code) == "NOPE") continue;  // the import refuses an unknown code
    TMenuCatalogImportPackage p = SamplePackage();
    p.Menus[2].KitchenPrinterProfileCode = QString::fromLatin1(c.Code).trimmed();
    ASSERT_TRUE(Import(p).Success);
    TPrinterRouteRule rule;
    const bool routed = TPrinterRouteRuleRepository().FindRule(
        "menu", Text("SELECT menu_id FROM menus WHERE menu_code = 'CAKE'"), rule);
    // For the blank code no menu rule exists, so the empty string is compared.
    EXPECT_EQ(routed ? rule.PrinterId : QString(), QString::fromLatin1(c.PrinterId));
  }
}

// A blank category code imports the menu with a null category_id. A code naming no category is a
// validation error, counted once.
TEST_F(CatalogImport, AMenuWithoutACategoryIsImportedWithoutOne) {
  TMenuCatalogImportPackage p = SamplePackage();
  p.Menus[2].CategoryCode = "";
  ASSERT_TRUE(Import(p).Success);
  EXPECT_EQ(Text("SELECT COALESCE(category_id, '') FROM menus WHERE menu_code = 'CAKE'"), "");
  // A code that names no category is still refused.
  p.Menus[2].CategoryCode = "GONE";
  EXPECT_EQ(Import(p).Message, "Import validation failed with 1 error(s).");
}

// The package leaves out the category c-old and the item i-keep; both keep what the fixture gave
// them, and c-old's route rule survives.
TEST_F(CatalogImport, RowsThePackageDoesNotListStayAsTheyWere) {
  AddCategory("c-old", "OLD", 9, {}, false);
  AddGroup("g-shot", "shot", 0, 3);
  AddItem("i-shot", "g-shot", "Stored shot", 1, false, 300);   // item code "i-shot"
  AddItem("i-keep", "g-shot", "Kept item", 2, true, 100);
  TPrinterRouteRule keep;
  keep.PrinterId = "p-kit1";
  keep.RouteType = "category";
  keep.RouteKey = "c-old";
  keep.Priority = 10;
  keep.IsEnabled = true;
  TPrinterRouteRuleRepository().UpsertRule(keep);

  TMenuCatalogImportPackage p = SamplePackage();
  p.OptionItems[0].ItemCode = "I-SHOT";  // the stored item, in other letters
  const auto result = Import(p);
  ASSERT_TRUE(result.Success) << result.Message.toStdString();
  // The package's "SHOT" group matched the stored "shot" regardless of case.
  EXPECT_EQ(result.OptionGroupsUpdated, 1);  // "SHOT" found the stored "shot"
  EXPECT_EQ(result.OptionItemsUpdated, 1);
  EXPECT_EQ(result.OptionItemsInserted, 1);
  // The item matched "i-shot" regardless of case. Its code is rewritten to the package's "I-SHOT",
  // and its name and price delta come from the package.
  EXPECT_EQ(Text("SELECT item_code || ':' || name || ':' || price_delta FROM option_items WHERE option_item_id = "
                 "'i-shot'"),
            "I-SHOT:1샷:500");
  // The three columns are joined with no separator: hidden 1, deleted 0 and price delta 100 read
  // "10100".
  EXPECT_EQ(Text("SELECT is_hidden || is_deleted || price_delta FROM option_items WHERE option_item_id = 'i-keep'"),
            "10100");
  EXPECT_EQ(Text("SELECT name || ':' || is_active FROM menu_categories WHERE category_id = 'c-old'"),
            "Category c-old:0");
  TPrinterRouteRule rule;
  EXPECT_TRUE(TPrinterRouteRuleRepository().FindRule("category", "c-old", rule));
}

// Two menus share the code LATTE. The import updates and links only the visible one and leaves the
// hidden one as it was.
TEST_F(CatalogImport, CodesMatchTheVisibleMenuNotItsHiddenTwin) {
  AddCategory("c-1", "COFFEE", 1);
  AddMenu("m-hidden", "c-1", "Old latte", 1, {}, /*hidden=*/true, false, "LATTE");
  AddMenu("m-live", "c-1", "Latte", 1, {}, false, false, "LATTE");
  const auto result = Import(SamplePackage());
  ASSERT_TRUE(result.Success) << result.Message.toStdString();
  EXPECT_EQ(Text("SELECT name FROM menus WHERE menu_id = 'm-live'"), "카페라떼");
  EXPECT_EQ(Text("SELECT name FROM menus WHERE menu_id = 'm-hidden'"), "Old latte");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM menu_option_groups WHERE menu_id = 'm-hidden'"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM menu_option_groups WHERE menu_id = 'm-live'"), 1);
}

// Each refusal below is checked against the snapshot taken first, so any row written by a refused
// import shows up.
TEST_F(CatalogImport, RefusalsWriteNothing) {
  const QString before = Snapshot();
  TMenuCatalogImportPackage bad = SamplePackage();
  bad.Menus[0].BasePrice = "abc";
  bad.Menus[1].CategoryCode = "NONE";
  bad.Categories[1].Name = "";
  auto result = Import(bad);
  EXPECT_FALSE(result.Success);
  // Three separate faults give three errors: a bad price, an unknown category and a blank category
  // name.
  EXPECT_EQ(result.Message, "Import validation failed with 3 error(s).");
  EXPECT_EQ(Snapshot(), before);

  // A package priced in cents cannot enter a store without minor digits, however
  // it is confirmed.
  TMenuCatalogImportPackage cents = SamplePackage();
  // The sample's store has no minor digits, so a package in cents is refused before anything is
  // written.
  cents.Manifest.CurrencyMinorUnit = 2;
  result = Import(cents);
  EXPECT_EQ(result.Message, "Import validation failed with 1 error(s).");
  EXPECT_EQ(Snapshot(), before);

  // Inside a caller's transaction the import could not keep its own promise.
  {
    // The outer transaction is still open while the import runs, and ends at the closing brace.
    DbTransaction outer(Db());
    result = Import(SamplePackage());
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Message, "The catalog import cannot run inside another open transaction.");
  }
  EXPECT_EQ(Snapshot(), before);

  // After this call the import is refused with its own message.
  MakeSecondaryTerminal();
  result = Import(SamplePackage());
  EXPECT_FALSE(result.Success);
  EXPECT_EQ(result.Message, "상품정보는 메인포스에서만 가져오기할 수 있습니다.");
  EXPECT_EQ(Snapshot().count('\n'), before.count('\n'));
}

// Each pass fails the import at the next statement after its BEGIN, until a pass reaches the end
// and succeeds. Every failed pass must leave the snapshot as it was, and the 500 cap stops a loop
// that never succeeds.
TEST_F(CatalogImport, AFailureAtAnyStatementLeavesTheCatalogUntouched) {
  AddCategory("c-1", "COFFEE", 1);
  AddMenu("m-live", "c-1", "Latte", 1, {}, false, false, "LATTE");
  const QString before = Snapshot();
  int failures = 0;
  for (int failAt = 1;; ++failAt) {
    // statement and armed are new on each pass, and the hook captures them by reference, so
    // counting restarts for every failAt.
    int statement = 0;
    bool armed = false;
    Db().SetFaultHook([&](const QString& sql) {
      // Count only the import's own statements: those after BEGIN.
      if (sql.startsWith("BEGIN")) {
        armed = true;
        return;
      }
      if (armed && ++statement == failAt) throw DbError(QStringLiteral("injected failure at %1").arg(failAt), 1);
    });
    const auto result = Import(SamplePackage());
    // The hook is removed before the checks, so the test's own queries are neither counted nor
    // failed.
    Db().SetFaultHook(nullptr);
    if (result.Success) break;
    ++failures;
    EXPECT_EQ(result.Message, QStringLiteral("injected failure at %1").arg(failAt));
    ASSERT_EQ(Snapshot(), before) << "failure at statement " << failAt;
    ASSERT_LT(failAt, 500);
  }
  // More than twenty passes had to fail before one succeeded, so the import ran through more than
  // twenty statements after BEGIN.
  EXPECT_GT(failures, 20);  // every write of the import was reached once
  // The loop ends on the pass that succeeded, so its import is committed.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM menus"), 3);  // LATTE updated, two added
}

}  // namespace
