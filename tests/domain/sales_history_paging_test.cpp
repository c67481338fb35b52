/*
 * Checks sales-history paging and counting against a real database through TOrderRepository. The
 * fixture stores completed, paid single-line sales for the current store profile. Its AllPages
 * helper reads a query page by page, passing the previous page's last row as the cursor for the
 * next request. The tests check that the pages together return each order once, newest first, and
 * that CountSalesHistory and the whole-list LoadSalesHistory agree with the pages. They also cover
 * literal LIKE characters in search keywords, orders settled in several parts, and status filters.
 */
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/order_repository.h"
#include "domain/sales_history_service.h"

#include "order_fixtures.h"
#include "support/temp_env.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Every sale and every query uses the current store profile id, so they all fall within the same
// store.
QString Store() { return TStoreContextService::CurrentStoreProfileId(); }

// Sales stored through the order repository, all in one transaction.
class SalesHistoryPagingTest : public DbTest {
 protected:
  // Local defaults must exist before Store() or BusinessDateAt are used by any test body.
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
  }

  // Each sale is a 4500 order with one line of the same price, so tests differ only in id, display
  // number, time and status.
  static void AddSale(TOrderRepository& orders, const QString& id, const QString& number, const QDateTime& placedAt,
                      const QString& status = QStringLiteral("COMPLETED")) {
    TOrderDraft d = OrderFixtures::MakeDraft(id, 4500);
    d.StoreProfileId = Store();
    d.DisplayOrderNo = number;
    d.PlacedAt = placedAt;
    // With the second argument used here, a sale at 02:00 belongs to the previous business date,
    // which the first paging test relies on.
    d.BusinessDate = TStoreContextService::BusinessDateAt(placedAt, 5);
    d.OrderStatus = status;
    d.PaymentStatus = QStringLiteral("paid");
    orders.SaveOrder(d, OrderFixtures::Lines({OrderFixtures::MakeLine(id + "-l", "아메리카노", 4500, 1)}));
  }

  // Builds a query over the business-date range start..end (yyyyMMdd strings). The status defaults
  // to "all", and the keyword defaults to empty.
  static TSalesHistoryQuery Query(const QString& start, const QString& end, const QString& keyword = {},
                                  const QString& status = QStringLiteral("all")) {
    return {Store(), start, end, keyword, status, true};
  }

  // Every row of the query, read page by page.
  static std::vector<TSaleHistorySummary> AllPages(const TSalesHistoryQuery& query, int pageSize, int& pages) {
    TOrderRepository orders;
    std::vector<TSaleHistorySummary> all;
    pages = 0;
    // The first request passes a null cursor. A page shorter than pageSize ends the loop without
    // another request. A page size that divides the total exactly costs one extra empty request,
    // which is not counted in pages.
    for (;;) {
      const auto page = orders.LoadSalesHistoryPage(query, all.empty() ? nullptr : &all.back(), pageSize);
      if (page.empty()) break;
      ++pages;
      all.insert(all.end(), page.begin(), page.end());
      if (static_cast<int>(page.size()) < pageSize) break;
    }
    return all;
  }
};

TEST_F(SalesHistoryPagingTest, PagesTogetherGiveEveryOrderOnceNewestFirst) {
  TOrderRepository orders;
  {
    // Inserting inside one committed transaction keeps the 97 inserts in a single write.
    DbTransaction tx(Db());
    // Three days; many orders share a second, so the order id must break ties,
    // and the small hours belong to the day before.
    const QDateTime base(QDate(2026, 3, 1), QTime(6, 0, 0));
    // Every four consecutive orders share a timestamp (i / 4 half-hours after 06:00), so the order
    // id is the only tie-breaker within a timestamp.
    for (int i = 0; i < 95; ++i)
      AddSale(orders, QStringLiteral("o-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("N%1").arg(i),
              base.addSecs((i / 4) * 1800));
    AddSale(orders, QStringLiteral("o-late"), QStringLiteral("LATE"), QDateTime(QDate(2026, 3, 4), QTime(2, 0, 0)));
    AddSale(orders, QStringLiteral("o-out"), QStringLiteral("OUT"), QDateTime(QDate(2026, 3, 5), QTime(9, 0, 0)));
    tx.Commit();
  }
  const TSalesHistoryQuery query = Query(QStringLiteral("20260301"), QStringLiteral("20260303"));
  int pages = 0;
  const auto all = AllPages(query, 7, pages);

  ASSERT_EQ(all.size(), 96u);
  // 96 rows in pages of 7 gives 13 full pages (91 rows) plus one page of 5, for 14.
  EXPECT_EQ(pages, 14);
  EXPECT_EQ(TOrderRepository().CountSalesHistory(query), 96);
  QSet<QString> ids;
  for (const auto& row : all) ids.insert(row.OrderId);
  EXPECT_EQ(ids.size(), 96);
  EXPECT_FALSE(ids.contains(QStringLiteral("o-out")));
  // 02:00 on the 4th is still the 3rd's business day, and its newest sale.
  EXPECT_EQ(all.front().OrderId, QStringLiteral("o-late"));
  // The concatenated business date, placement time and order id must strictly decrease. This
  // proves both the newest-first order and that no row repeats across page boundaries.
  for (std::size_t i = 1; i < all.size(); ++i) {
    const auto key = [](const TSaleHistorySummary& r) { return r.BusinessDate + r.PlacedAt + r.OrderId; };
    EXPECT_GT(key(all[i - 1]), key(all[i])) << i;
  }
}

// The display numbers contain %, _ and a backslash. Search must treat these as plain characters
// rather than as LIKE wildcards or escapes.
TEST_F(SalesHistoryPagingTest, PercentAndUnderscoreInTheSearchAreLiteral) {
  TOrderRepository orders;
  const QDateTime at(QDate(2026, 3, 2), QTime(12, 0, 0));
  AddSale(orders, QStringLiteral("o-pct"), QStringLiteral("A%1"), at);
  AddSale(orders, QStringLiteral("o-und"), QStringLiteral("A_1"), at.addSecs(60));
  AddSale(orders, QStringLiteral("o-plain"), QStringLiteral("AB1"), at.addSecs(120));
  AddSale(orders, QStringLiteral("o-slash"), QStringLiteral("A\\1"), at.addSecs(180));

  struct Case {
    const char* keyword;
    QStringList expected;
  };
  // "A_" matches only "A_1", not "AB1", because the underscore is literal. "1" matches all four
  // sales, newest first: the sales were added a minute apart, so the slash sale comes first.
  const Case cases[] = {
      {"%", {"o-pct"}},
      {"_", {"o-und"}},
      {"A_", {"o-und"}},
      {"\\", {"o-slash"}},
      {"B1", {"o-plain"}},
      {"1", {"o-slash", "o-plain", "o-und", "o-pct"}},
  };
  for (const Case& c : cases) {
    const TSalesHistoryQuery query = Query(QStringLiteral("20260302"), QStringLiteral("20260302"),
                                           QString::fromUtf8(c.keyword));
    QStringList found;
    for (const auto& row : orders.LoadSalesHistoryPage(query, nullptr, 50)) found << row.OrderId;
    EXPECT_EQ(found, c.expected) << c.keyword;
    EXPECT_EQ(orders.CountSalesHistory(query), c.expected.size()) << c.keyword;
    // The whole-list query of the assistant searches the same way.
    QStringList whole;
    // The unpaged LoadSalesHistory must return the same ids in the same order for the same
    // keyword.
    for (const auto& row : orders.LoadSalesHistory(Store(), query.Start, query.End, query.Keyword, "all", true))
      whole << row.OrderId;
    EXPECT_EQ(whole, c.expected) << c.keyword;
  }
}

// Two settlement rows point at one order, yet the history still shows it once. The refund state
// shown is taken from the settlement with the later created_at.
TEST_F(SalesHistoryPagingTest, AnOrderSettledInSeveralPartsIsOneRowWithItsLatestRefundState) {
  TOrderRepository orders;
  const QDateTime at(QDate(2026, 3, 2), QTime(12, 0, 0));
  AddSale(orders, QStringLiteral("o-split"), QStringLiteral("S1"), at);
  AddSale(orders, QStringLiteral("o-other"), QStringLiteral("S2"), at.addSecs(60));
  // Foreign keys are switched off so settlements can reference the table order 'to-1', which is
  // never created. They are switched back on straight after the inserts.
  Db().ExecSql(QStringLiteral("PRAGMA foreign_keys = OFF"));
  for (const auto& [id, state, created] : {std::tuple{"st-1", "none", "2026-03-02T12:00:00"},
                                           std::tuple{"st-2", "pending", "2026-03-02T12:05:00"}}) {
    Db().NewQuery(QStringLiteral("INSERT INTO table_order_settlements (settlement_id, table_order_id, order_id, "
                                 "settlement_kind, refund_status, created_at) VALUES (:id, 'to-1', 'o-split', 'full', :state, :created)"))
        .Bind("id", QString::fromLatin1(id))
        .Bind("state", QString::fromLatin1(state))
        .Bind("created", QString::fromLatin1(created))
        .Exec();
  }
  Db().ExecSql(QStringLiteral("PRAGMA foreign_keys = ON"));

  const TSalesHistoryQuery query = Query(QStringLiteral("20260302"), QStringLiteral("20260302"));
  const auto rows = orders.LoadSalesHistoryPage(query, nullptr, 50);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(orders.CountSalesHistory(query), 2);
  // o-other was placed a minute later, so it comes first and o-split is the second row.
  EXPECT_EQ(rows[1].OrderId, QStringLiteral("o-split"));
  EXPECT_EQ(rows[1].RefundStatus, QStringLiteral("pending"));
}

TEST_F(SalesHistoryPagingTest, StatusFiltersPageAndCountAlike) {
  TOrderRepository orders;
  const QDateTime at(QDate(2026, 3, 2), QTime(12, 0, 0));
  {
    DbTransaction tx(Db());
    // i % 3 splits the twelve sales into four REFUNDED, four lowercase cancelled and four
    // COMPLETED.
    for (int i = 0; i < 12; ++i)
      AddSale(orders, QStringLiteral("o-%1").arg(i), QStringLiteral("N%1").arg(i), at.addSecs(i * 60),
              i % 3 == 0 ? QStringLiteral("REFUNDED") : (i % 3 == 1 ? QStringLiteral("cancelled")
                                                                    : QStringLiteral("COMPLETED")));
    AddSale(orders, QStringLiteral("o-open"), QStringLiteral("OPEN"), at, QStringLiteral("PENDING"));
    tx.Commit();
  }
  struct Case {
    const char* status;
    std::size_t expected;
  };
  // "all" gives 12, so the PENDING order is not counted. "refunded" gives 8, covering both
  // REFUNDED and cancelled. Status matching ignores case. A page size of 3 forces several pages,
  // and the count must equal the number of paged rows.
  for (const Case c : {Case{"all", 12}, Case{"completed", 4}, Case{"refunded", 8}}) {
    const TSalesHistoryQuery query =
        Query(QStringLiteral("20260302"), QStringLiteral("20260302"), QString(), QString::fromLatin1(c.status));
    int pages = 0;
    EXPECT_EQ(AllPages(query, 3, pages).size(), c.expected) << c.status;
    EXPECT_EQ(orders.CountSalesHistory(query), static_cast<std::int64_t>(c.expected)) << c.status;
  }
}

}  // namespace
