/*
 * Tests TPrinterRouteRuleRepository, which keeps one route rule per trimmed route type and key
 * pair, against a database seeded with two kitchen printers. UpsertRule updates the existing row
 * for a pair. FindRule fills a record and reports whether a rule matched. DeleteRule removes a
 * rule by its pair. Stored timestamps come from the pinned clock, not from the record.
 */
#include "domain/printer_route_rule_repository.h"

#include "data/database.h"
#include "support/temp_env.h"

#include "route_rule_fixture.h"

#include <gtest/gtest.h>

namespace {

using RouteRuleFixtures::AddKitchenPrinter;
using RouteRuleFixtures::Rule;

class PrinterRouteRuleRepositoryTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    AddKitchenPrinter("p-1");
    AddKitchenPrinter("p-2");
  }

  // Counts every stored rule directly in SQL, bypassing the repository's trimmed lookups.
  static int RuleCount() {
    return static_cast<int>(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM printer_route_rules")));
  }

  TPrinterRouteRuleRepository repo_;
};

// The second upsert keeps the first row's id and created_at. It takes the printer, priority and
// enabled flag from the new record, with an updated_at one minute later.
TEST_F(PrinterRouteRuleRepositoryTest, SecondUpsertOfAPairUpdatesTheFirstRow) {
  ScopedClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0)));
  repo_.UpsertRule(Rule("category", "cat-1", "p-1"));
  TPrinterRouteRule first;
  ASSERT_TRUE(repo_.FindRule("category", "cat-1", first));

  clock.Get().AdvanceMs(60'000);
  TPrinterRouteRule second = Rule("category", "cat-1", "p-2");
  second.RouteId = "ignored-because-the-pair-exists";
  second.Priority = 20;
  second.IsEnabled = false;
  repo_.UpsertRule(second);

  EXPECT_EQ(RuleCount(), 1);
  TPrinterRouteRule stored;
  ASSERT_TRUE(repo_.FindRule("category", "cat-1", stored));
  EXPECT_EQ(stored.RouteId, first.RouteId);
  EXPECT_EQ(stored.PrinterId, "p-2");
  EXPECT_EQ(stored.Priority, 20);
  EXPECT_FALSE(stored.IsEnabled);
  EXPECT_EQ(stored.CreatedAt, "2026-03-01T09:00:00");
  EXPECT_EQ(stored.UpdatedAt, "2026-03-01T09:01:00");
}

// A given RouteId is kept, and a blank one gets a fresh 36-character id. The CreatedAt and
// UpdatedAt set on the record are replaced by the clock time.
TEST_F(PrinterRouteRuleRepositoryTest, InsertTakesTheGivenIdOrAFreshOneAndIgnoresRecordTimes) {
  ScopedClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0)));
  TPrinterRouteRule withId = Rule("menu", "m-1", "p-1");
  withId.RouteId = "route-given";
  withId.CreatedAt = "1999-01-01T00:00:00";
  withId.UpdatedAt = "1999-01-01T00:00:00";
  repo_.UpsertRule(withId);
  repo_.UpsertRule(Rule("menu", "m-2", "p-1"));

  TPrinterRouteRule a, b;
  ASSERT_TRUE(repo_.FindRule("menu", "m-1", a));
  ASSERT_TRUE(repo_.FindRule("menu", "m-2", b));
  EXPECT_EQ(a.RouteId, "route-given");
  EXPECT_EQ(a.CreatedAt, "2026-03-01T09:00:00");
  EXPECT_EQ(b.RouteId.size(), 36);
  EXPECT_NE(b.RouteId, a.RouteId);
}

// Whitespace around the type and key, tabs included, is stripped when storing, looking up and
// deleting. Deleting a pair that is not stored does nothing.
TEST_F(PrinterRouteRuleRepositoryTest, TypeAndKeyAreTrimmedOnWriteFindAndDelete) {
  repo_.UpsertRule(Rule(" category ", " cat-1\t", "p-1"));
  TPrinterRouteRule found;
  ASSERT_TRUE(repo_.FindRule("category", "cat-1", found));
  EXPECT_EQ(found.RouteType, "category");
  EXPECT_EQ(found.RouteKey, "cat-1");
  ASSERT_TRUE(repo_.FindRule("  category", "cat-1  ", found));

  repo_.DeleteRule(" category", "cat-1 ");
  EXPECT_EQ(RuleCount(), 0);
  repo_.DeleteRule("category", "cat-1");  // a missing rule is not an error
}

// On a miss FindRule clears the output record, so the caller never sees stale fields.
TEST_F(PrinterRouteRuleRepositoryTest, UnknownPairReturnsFalseAndAClearedRecord) {
  TPrinterRouteRule rule = Rule("menu", "x", "p-1");
  rule.RouteId = "stale";
  EXPECT_FALSE(repo_.FindRule("menu", "nope", rule));
  EXPECT_TRUE(rule.RouteId.isEmpty());
  EXPECT_TRUE(rule.PrinterId.isEmpty());
  EXPECT_FALSE(rule.IsEnabled);
}

// A blank key is stored as NULL. Lookups and deletes with an empty key do not match it, so only
// SQL can reach that row.
TEST_F(PrinterRouteRuleRepositoryTest, EmptyKeyIsStoredAsNullAndCannotBeReached) {
  repo_.UpsertRule(Rule("category", "  ", "p-1"));
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM printer_route_rules WHERE route_key IS NULL")), 1);
  TPrinterRouteRule rule;
  EXPECT_FALSE(repo_.FindRule("category", "", rule));
  repo_.DeleteRule("category", "");
  EXPECT_EQ(RuleCount(), 1);
}

// Deleting a printer profile removes its rules, while the other printer's rule stays.
TEST_F(PrinterRouteRuleRepositoryTest, DeletingThePrinterRemovesItsRules) {
  repo_.UpsertRule(Rule("category", "cat-1", "p-1"));
  repo_.UpsertRule(Rule("menu", "m-1", "p-2"));
  Db().ExecSql(QStringLiteral("DELETE FROM printer_profiles WHERE printer_id = 'p-1'"));
  TPrinterRouteRule rule;
  EXPECT_FALSE(repo_.FindRule("category", "cat-1", rule));
  EXPECT_TRUE(repo_.FindRule("menu", "m-1", rule));
}

// Rolling back the caller's transaction discards the upsert, so the repository writes inside that
// transaction rather than committing on its own.
TEST_F(PrinterRouteRuleRepositoryTest, WritesJoinTheCallersTransaction) {
  const bool started = Db().BeginTransaction();
  ASSERT_TRUE(started);
  repo_.UpsertRule(Rule("menu", "m-1", "p-1"));
  Db().RollbackTransaction(started);
  EXPECT_EQ(RuleCount(), 0);
}

}  // namespace
