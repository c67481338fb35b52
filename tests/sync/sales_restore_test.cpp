/*
 * Tests restoring sales from the server page by page and importing each server order as a restored
 * order beside the local sales. RestoreItem builds one restore item holding an order and one row
 * of each child kind. AddRows, Digest and DatabaseDigest hash query results so a test can prove
 * tables did not change. RunRestore drives StartNextPage and pumps events until each page ends.
 * Other tests call ApplyRestorePage and ImportRestoredOrder directly with hand-built bodies, then
 * check cursor checkpoints, cooldowns, counters and import rules.
 */
#include "sync_fixture.h"

#include "core/app_clock.h"
#include "data/store_context_service.h"

#include <QCryptographicHash>

using json = nlohmann::ordered_json;
using SyncFixtures::Count;
using SyncFixtures::InsertOrder;
using SyncFixtures::Text;

namespace {

// A restore item shaped like the upload's snapshot.
json RestoreItem(const QString& orderId, const QString& businessDate, const QString& displayNo, int sequence = 0) {
  // The id is reused as orderId and orderNo, and each child id is this id plus a suffix ("-i",
  // "-o", "-p", "-a", "-l", "-r"), so tests can look rows up by name, e.g. 'r-0101-000-p'.
  const std::string id = orderId.toStdString();
  json order;
  order["orderId"] = id;
  order["orderNo"] = id;
  order["displayOrderNo"] = displayNo.toStdString();
  order["businessDate"] = businessDate.toStdString();
  // The first test passes i + 1, so the 30 orders of 20260101 carry sequences 1 to 30 and that
  // day's counter must end at 30.
  order["terminalDailySequence"] = sequence;
  order["terminalCodeSnapshot"] = "01";
  order["orderStatus"] = "COMPLETED";
  order["paymentStatus"] = "paid";
  order["paymentMethod"] = "card";
  order["totalAmount"] = 5000;
  // placedAt is the business date followed by HHMMSS, e.g. "20260101101500", which the import
  // stores as "2026-01-01T10:15:00"; it is also where a missing businessDate is taken from.
  order["placedAt"] = (businessDate + QStringLiteral("101500")).toStdString();
  order["completedAt"] = (businessDate + QStringLiteral("101600")).toStdString();
  json item;
  item["orderItemId"] = id + "-i";
  item["menuName"] = "카페라떼";
  item["basePrice"] = 4500;
  item["quantity"] = 1;
  item["lineTotalAmount"] = 5000;
  item["options"] = json::array({json{{"orderItemOptionId", id + "-o"}, {"optionItemName", "샷"}, {"priceDelta", 500}}});
  // The payment has a paymentType but no paymentMethod, so the stored method must be derived from
  // the type; the first test expects "card".
  json payment{{"orderPaymentId", id + "-p"}, {"paymentType", "신용카드"}, {"paymentAmount", 5000}, {"paidAt", "20260101101600"}};
  json attempt{{"paymentAttemptId", id + "-a"}, {"paymentMethod", "card"}, {"amount", 5000}, {"approvalStatus", "approved"}};
  json log{{"orderStatusLogId", id + "-l"}, {"fromStatus", "PENDING"}, {"toStatus", "COMPLETED"}, {"changedAt", "20260101101600"}};
  // The refund points at the payment above through its id.
  json refund{{"refundTransactionId", id + "-r"}, {"orderPaymentId", id + "-p"}, {"refundStatus", "approved"}, {"refundAmount", 1000}};
  json snapshot;
  snapshot["order"] = order;
  snapshot["items"] = json::array({item});
  snapshot["payments"] = json::array({payment});
  snapshot["paymentAttempts"] = json::array({attempt});
  snapshot["statusLogs"] = json::array({log});
  snapshot["refundTransactions"] = json::array({refund});
  // Each item carries serverId "srv-" plus the order id and schemaVersion 2 around the snapshot.
  return json{{"serverId", "srv-" + id}, {"schemaVersion", 2}, {"snapshot", snapshot}};
}

// Each column of each row is hashed as UTF-8 text followed by a 0x1f separator, so ("ab","c") and
// ("a","bc") give different digests. Row order comes from the SQL, so callers must order their
// rows.
void AddRows(QCryptographicHash& hash, const QString& sql) {
  Statement q = Db().NewQuery(sql);
  while (q.Step())
    for (int i = 0; i < q.ColumnCount(); ++i) hash.addData(q.Text(i).toUtf8() + '\x1f');
}

QByteArray Digest(const QString& sql) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  AddRows(hash, sql);
  return hash.result();
}

// Everything a page may write, as one digest.
QByteArray DatabaseDigest() {
  // One SHA-256 over all listed tables in a fixed order; each is sorted by its first column so
  // equal contents always give equal digests.
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (const char* table : {"orders", "order_items", "order_item_options", "order_payments", "order_status_logs",
                            "refund_transactions", "restored_payment_attempt_audits", "order_daily_counters",
                            "sync_checkpoints"})
    AddRows(hash, QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QString::fromLatin1(table)));
  return hash.result();
}

}  // namespace

class SalesRestoreTest : public SyncTest {
 protected:
  // Runs pages until the restore is complete or stops making progress.
  int RunRestore(int maxPages = 50) {
    // Ends when maxPages is reached, nothing is left to restore, or a cooldown is set; if a page
    // never stops running, the loop breaks without counting it. Returns the number of pages run.
    int pages = 0;
    while (pages < maxPages && TSalesRestoreSyncService::NeedsRestore() &&
           !TSalesRestoreSyncService::CooldownUntil().isValid()) {
      TSalesRestoreSyncService::StartNextPage(nullptr);
      if (!PumpUntil([] { return !TSalesRestoreSyncService::IsRunning(); })) break;
      ++pages;
    }
    return pages;
  }
};

TEST_F(SalesRestoreTest, ThreeMonthsRestoreBesideLocalSalesPageByPage) {
  // The clock is fixed at 2026-03-02 12:00, so with the default of three months the window starts
  // at 20251202 and r-old (20251101) falls outside it.
  ScopedClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0)));
  LogIn();
  // Local sales: one shares its id with a server order (must stay as it is),
  // two hold display numbers the server's orders also use.
  InsertOrder({.Id = QStringLiteral("dup"), .DisplayNo = QStringLiteral("L-1"), .Total = 777});
  InsertOrder({.Id = QStringLiteral("local-2"), .DisplayNo = QStringLiteral("D-001")});
  // The server's r-0101-001 uses D-001. Its first suffixed form D-001-R-r-0101-001 is taken too,
  // so "-2" is appended.
  InsertOrder({.Id = QStringLiteral("local-3"), .DisplayNo = QStringLiteral("D-001-R-r-0101-001")});
  const QByteArray localBefore = Digest(QStringLiteral("SELECT * FROM orders ORDER BY 1"));

  // 30 orders on one day (two pages of that date), 10 on two other days, one
  // before the three months, and the local duplicate.
  for (int i = 0; i < 30; ++i)
    server_.AddRestoreItem(RestoreItem(QStringLiteral("r-0101-%1").arg(i, 3, 10, QLatin1Char('0')),
                                       QStringLiteral("20260101"), i == 1 ? QStringLiteral("D-001") : QStringLiteral("S-%1").arg(i), i + 1));
  // Ten orders on each of 20260215 and 20260301, all with sequence 0.
  for (int i = 0; i < 10; ++i) {
    server_.AddRestoreItem(RestoreItem(QStringLiteral("r-0215-%1").arg(i), QStringLiteral("20260215"), QStringLiteral("T-%1").arg(i)));
    server_.AddRestoreItem(RestoreItem(QStringLiteral("r-0301-%1").arg(i), QStringLiteral("20260301"), QStringLiteral("U-%1").arg(i)));
  }
  server_.AddRestoreItem(RestoreItem(QStringLiteral("r-old"), QStringLiteral("20251101"), QStringLiteral("O-1")));
  json dup = RestoreItem(QStringLiteral("dup"), QStringLiteral("20260301"), QStringLiteral("X-9"));
  dup["snapshot"]["order"]["totalAmount"] = 99999;
  server_.AddRestoreItem(dup);

  // Four pages: the first 25 orders of 20260101 (it ends at r-0101-024), the other five of that
  // day, then 20260215 and 20260301.
  EXPECT_EQ(RunRestore(), 4);
  EXPECT_FALSE(TSalesRestoreSyncService::NeedsRestore());

  const auto pages = server_.Requests(QStringLiteral("/posSales/restore"));
  ASSERT_EQ(pages.size(), 4u);
  // 20251202 is 2026-03-02 minus three months.
  EXPECT_EQ(pages[0].QueryValue(QStringLiteral("fromBusinessDate")), QStringLiteral("20251202"));
  EXPECT_EQ(pages[0].QueryValue(QStringLiteral("terminalId")), QStringLiteral("local-default-terminal"));
  EXPECT_FALSE(pages[0].HasQuery(QStringLiteral("afterId")));
  // The second page resumes inside 20260101, after the last id the first page held.
  EXPECT_EQ(pages[1].QueryValue(QStringLiteral("afterBusinessDate")), QStringLiteral("20260101"));
  EXPECT_EQ(pages[1].QueryValue(QStringLiteral("afterId")), QStringLiteral("r-0101-024"));
  // Once a day is complete the next request starts the following date with no afterId.
  EXPECT_FALSE(pages[2].HasQuery(QStringLiteral("afterId")));  // day complete

  // The local sales are untouched.
  EXPECT_EQ(Digest(QStringLiteral("SELECT * FROM orders WHERE is_restored = 0 ORDER BY 1")), localBefore);
  // Count returns a single integer result, here the kept total of the local "dup".
  EXPECT_EQ(Count(QStringLiteral("SELECT total_amount FROM orders WHERE order_id = 'dup'")), 777);

  // 50 restored, complete with every kind of child row, all synced.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE is_restored = 1 AND sync_status = 'synced'")), 50);
  // Each snapshot has exactly one row of each child kind, so every table holds 50 synced rows: 30
  // + 10 + 10, with r-old out of range and dup skipped.
  for (const char* table : {"order_items", "order_item_options", "order_payments", "order_status_logs", "refund_transactions"})
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE sync_status = 'synced'").arg(QString::fromLatin1(table))), 50)
        << table;
  // Payment attempts are kept only as audit rows.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM restored_payment_attempt_audits")), 50);
  // The method is derived from the paymentType of the snapshot payment.
  EXPECT_EQ(Text(QStringLiteral("SELECT payment_method FROM order_payments WHERE order_payment_id = 'r-0101-000-p'")),
            QStringLiteral("card"));
  EXPECT_EQ(Text(QStringLiteral("SELECT placed_at FROM orders WHERE order_id = 'r-0101-000'")),
            QStringLiteral("2026-01-01T10:15:00"));
  // The display number clashed twice: the suffixed form was taken as well.
  EXPECT_EQ(Text(QStringLiteral("SELECT display_order_no FROM orders WHERE order_id = 'r-0101-001'")),
            QStringLiteral("D-001-R-r-0101-001-2"));
  // The number the server sent is kept beside the renamed one.
  EXPECT_EQ(Text(QStringLiteral("SELECT restore_original_display_order_no FROM orders WHERE order_id = 'r-0101-001'")),
            QStringLiteral("D-001"));
  // This terminal's counter continues after the restored numbers.
  EXPECT_EQ(Count(QStringLiteral("SELECT last_sequence FROM order_daily_counters WHERE business_date = '20260101'")), 30);
}

// Injects a failure at the 1st, 2nd, 3rd… write of one page and checks each time that every table
// is byte for byte as before; the loop ends at the first run that is no longer interrupted.
TEST_F(SalesRestoreTest, AFailureAtAnyStatementOfAPageLeavesTheDatabaseAsItWas) {
  LogIn();
  InsertOrder({.Id = QStringLiteral("local"), .DisplayNo = QStringLiteral("P-1")});
  // One complete day, 20260110, with an empty nextAfterId, so the page moves the cursor by date
  // only.
  json page{{"complete", false}, {"dayComplete", true}, {"businessDate", "20260110"}, {"nextAfterId", ""}};
  // p-1 uses display number P-1, which the local order already holds, so the clash path is under
  // test too.
  page["items"] = json::array({RestoreItem(QStringLiteral("p-1"), QStringLiteral("20260110"), QStringLiteral("P-1"), 3),
                               RestoreItem(QStringLiteral("p-2"), QStringLiteral("20260110"), QStringLiteral("P-2"), 4)});
  const QString body = QString::fromStdString(page.dump());
  // The checkpoint key prefix; ":after_business_date" is read from it at the end.
  const QString prefix = QStringLiteral("sales_restore:test|s|local-default-store");
  const QByteArray before = DatabaseDigest();

  bool applied = false;
  int failAt = 1;
  // failAt is incremented after the successful run as well, so at exit it is one past the last
  // failing position.
  for (; failAt < 500 && !applied; ++failAt) {
    int seen = 0;
    Db().SetFaultHook([&](const QString& sql) {
      // Reads are not counted, so only INSERT, UPDATE and DELETE statements can fail.
      if (sql.startsWith(QLatin1String("SELECT"))) return;
      if (++seen == failAt) throw DbError(QStringLiteral("injected failure"), 1);
    });
    try {
      applied = TSalesRestoreSyncService::ApplyRestorePage(body, prefix, QStringLiteral("20251201"));
    } catch (const std::exception&) {
      Db().SetFaultHook({});
      // ASSERT stops the test at the first position whose failure leaves partial rows behind.
      ASSERT_EQ(DatabaseDigest(), before) << "failure at write " << failAt;
    }
    Db().SetFaultHook({});
  }
  EXPECT_TRUE(applied);
  // failAt above 10 means the page issued at least ten writes and each one was made to fail once.
  EXPECT_GT(failAt, 10);  // every write of the page was tried
  // Both orders arrive, including p-1 despite its clashing display number.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE is_restored = 1")), 2);
  EXPECT_EQ(TSalesRestoreSyncService::ReadCheckpoint(prefix + QStringLiteral(":after_business_date")),
            QStringLiteral("20260110"));
}

TEST_F(SalesRestoreTest, OutcomesOfAPageFetch) {
  ScopedClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0)));
  const QDateTime now = clock.Get().Now();
  LogIn();
  struct Case {
    const char* Name;
    FakeHttpReply Reply;
    int CooldownSec;  // -1: none
  };
  // A 429 with Retry-After 45 must give a cooldown of exactly 45 seconds.
  FakeHttpReply rate = FakeHttpReply::Json(429, "{}");
  rate.AddHeader("Retry-After", "45");
  // 401 and a non-object body set no cooldown; 404 waits 600 s, 500 waits 60 s, 429 follows
  // Retry-After.
  const Case cases[] = {
      {"401", FakeHttpReply::Json(401, "{}"), -1},
      {"404", FakeHttpReply::Json(404, "{}"), 600},
      {"500", FakeHttpReply::Json(500, "{}"), 60},
      {"429", rate, 45},
      {"not an object", FakeHttpReply::Json(200, "<html>"), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Without the reset, the previous case's cooldown would keep this case from starting.
    TSalesRestoreSyncService::ResetState();
    server_.Script(QStringLiteral("/posSales/restore"), c.Reply);
    TSalesRestoreSyncService::StartNextPage(nullptr);
    ASSERT_TRUE(PumpUntil([] { return !TSalesRestoreSyncService::IsRunning(); }));
    const QDateTime until = TSalesRestoreSyncService::CooldownUntil();
    if (c.CooldownSec < 0)
      EXPECT_FALSE(until.isValid());
    else
      EXPECT_EQ(now.secsTo(until), c.CooldownSec);
    // No outcome marks the restore as done.
    EXPECT_TRUE(TSalesRestoreSyncService::NeedsRestore());
  }
  EXPECT_TRUE(LogText().contains(QStringLiteral("SalesRestoreSync.ApplyPage: Sales restore response is not an object.")));
  // No failed fetch writes any checkpoint.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sync_checkpoints")), 0);
}

TEST_F(SalesRestoreTest, APageThatNeverAdvancesGetsTheErrorCooldownButItsOrdersAreKept) {
  LogIn();
  // The test server answers without moving the cursor.
  server_.RestoreNeverAdvances = true;
  server_.AddRestoreItem(RestoreItem(QStringLiteral("stuck-1"), QStringLiteral("20260301"), QStringLiteral("S-1")));
  // The error cooldown set after the first page ends RunRestore, so only one request is made.
  EXPECT_EQ(RunRestore(), 1);  // before the mend this asked again forever
  EXPECT_TRUE(TSalesRestoreSyncService::CooldownUntil().isValid());
  EXPECT_TRUE(LogText().contains(QStringLiteral("SalesRestoreSync: page did not advance the cursor")));
  EXPECT_EQ(server_.Requests(QStringLiteral("/posSales/restore")).size(), 1u);
  // The order of the page that did not advance is still imported.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE order_id = 'stuck-1' AND is_restored = 1")), 1);
}

// However the page fails to move the cursor, its orders are imported (the import
// skips orders it already has) and the cursor stays where it was.
TEST_F(SalesRestoreTest, APageThatLeavesTheCursorStillImportsItsOrders) {
  // Checkpoints are written and read directly under this prefix; no login is needed.
  const QString prefix = QStringLiteral("sales_restore:test|s|p");
  struct Case {
    const char* Name;
    QString AfterId;  // stored before the page
    json Page;
  } cases[] = {
      {"no business date", {}, json{{"complete", false}}},
      {"the same day again", {}, json{{"complete", false}, {"dayComplete", true}, {"businessDate", "20260301"}}},
      {"the same id again", QStringLiteral("o-9"),
       json{{"complete", false}, {"dayComplete", false}, {"businessDate", "20260301"}, {"nextAfterId", "o-9"}}},
  };
  int n = 0;
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cursor stands at 20260301 with the case's afterId before the page is applied.
    TSalesRestoreSyncService::WriteCheckpoint(prefix + QStringLiteral(":after_business_date"), QStringLiteral("20260301"));
    TSalesRestoreSyncService::WriteCheckpoint(prefix + QStringLiteral(":after_id"), c.AfterId);
    // A fresh order id per case, so the counts below see only this case's order.
    const QString id = QStringLiteral("same-%1").arg(++n);
    c.Page["items"] = json::array({RestoreItem(id, QStringLiteral("20260301"), QStringLiteral("R-%1").arg(n))});
    const QString body = QString::fromStdString(c.Page.dump());
    // Applied twice: both calls report no progress, and the second finds the order already present
    // and adds nothing.
    EXPECT_FALSE(TSalesRestoreSyncService::ApplyRestorePage(body, prefix, QStringLiteral("20251201")));
    EXPECT_FALSE(TSalesRestoreSyncService::ApplyRestorePage(body, prefix, QStringLiteral("20251201")));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE order_id = '%1'").arg(id)), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE order_id = '%1'").arg(id)), 1);
    EXPECT_EQ(TSalesRestoreSyncService::ReadCheckpoint(prefix + QStringLiteral(":after_business_date")),
              QStringLiteral("20260301"));
    EXPECT_EQ(TSalesRestoreSyncService::ReadCheckpoint(prefix + QStringLiteral(":after_id")), c.AfterId);
    // The ":complete" checkpoint stays empty.
    EXPECT_EQ(TSalesRestoreSyncService::ReadCheckpoint(prefix + QStringLiteral(":complete")), QString());
  }
}

TEST_F(SalesRestoreTest, LoggingOutWhileAPageIsInFlightDiscardsIt) {
  LogIn();
  server_.AddRestoreItem(RestoreItem(QStringLiteral("late"), QStringLiteral("20260301"), QStringLiteral("Z-1")));
  // A complete page holding one order, "late", for 20260301.
  FakeHttpReply slow = FakeHttpReply::Json(
      200, QByteArray::fromStdString(json{{"complete", true}, {"businessDate", "20260301"},
                                          {"items", json::array({RestoreItem(QStringLiteral("late"), QStringLiteral("20260301"), QStringLiteral("Z-1"))})}}
                                         .dump()));
  // The 300 ms delay keeps the request in flight while the session is cleared.
  slow.DelayMs = 300;
  server_.Script(QStringLiteral("/posSales/restore"), slow);
  TSalesRestoreSyncService::StartNextPage(nullptr);
  TServerSessionService::ClearSession();
  ASSERT_TRUE(PumpUntil([] { return !TSalesRestoreSyncService::IsRunning(); }));
  EXPECT_TRUE(LogText().contains(QStringLiteral("SalesRestoreSync: session changed, discard page")));
  // Nothing from the discarded page is imported, and no cooldown follows.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders")), 0);
  EXPECT_FALSE(TSalesRestoreSyncService::CooldownUntil().isValid());
}

TEST_F(SalesRestoreTest, RestoreMonthsSetting) {
  struct Case {
    const char* Stored;
    int Months;
  } cases[] = {{nullptr, 3}, {"24", 12}, {"0", 1}, {" 6 ", 6}, {"six", 3}};
  for (const Case& c : cases) {
    // Deleting the row lets the nullptr case read a missing setting.
    Db().ExecSql(QStringLiteral("DELETE FROM app_settings WHERE setting_key = 'sales_restore_months'"));
    if (c.Stored)
      TServerSessionService::WriteSetting(QStringLiteral("sales_restore_months"), QString::fromUtf8(c.Stored));
    EXPECT_EQ(TSalesRestoreSyncService::GetRestoreMonths(), c.Months) << (c.Stored ? c.Stored : "missing");
  }
}

TEST_F(SalesRestoreTest, ImportRulesForSingleOrders) {
  // A 14-digit timestamp is trimmed and turned into ISO form; a value already in ISO date form is
  // only trimmed.
  EXPECT_EQ(TSalesRestoreSyncService::NormalizeTimestamp(QStringLiteral(" 20260302091500 ")), QStringLiteral("2026-03-02T09:15:00"));
  EXPECT_EQ(TSalesRestoreSyncService::NormalizeTimestamp(QStringLiteral(" 2026-03-02 ")), QStringLiteral("2026-03-02"));
  struct PayCase {
    json Payment;
    // paymentMethod is lowercased; paymentType maps to card, cash or other, and "Cash" shows the
    // match ignores case.
    const char* Method;
  } pays[] = {{json{{"paymentMethod", "CARD"}}, "card"},
              {json{{"paymentType", "신용카드"}}, "card"},
              {json{{"paymentType", "현금"}}, "cash"},
              {json{{"paymentType", "Cash"}}, "cash"},
              {json{{"paymentType", "상품권"}}, "other"}};
  for (const PayCase& p : pays)
    EXPECT_EQ(TSalesRestoreSyncService::RestoredPaymentMethod(p.Payment), QString::fromUtf8(p.Method));

  // A missing business date comes from placedAt's first eight digits.
  json item = RestoreItem(QStringLiteral("nobd"), QStringLiteral("20260115"), QStringLiteral("N-1"), 57);
  // Without businessDate, placedAt "20260115101500" supplies 20260115.
  item["snapshot"]["order"].erase("businessDate");
  // Without an item id the import makes one; 36 characters is the length of a hyphenated UUID.
  item["snapshot"]["items"][0].erase("orderItemId");
  // The counter for 20260115 already stands at 80.
  Db().ExecSql(QStringLiteral(
      "INSERT INTO order_daily_counters (store_profile_id, business_date, terminal_id, terminal_code, last_sequence, "
      "updated_at) VALUES ('local-default-store', '20260115', 'local-default-terminal', '01', 80, 'x')"));
  TSalesRestoreSyncService::ImportRestoredOrder(item, QStringLiteral("local-default-store"));
  EXPECT_EQ(Text(QStringLiteral("SELECT business_date FROM orders WHERE order_id = 'nobd'")), QStringLiteral("20260115"));
  // Sequence 57 is below 80, so the counter is not lowered.
  EXPECT_EQ(Count(QStringLiteral("SELECT last_sequence FROM order_daily_counters WHERE business_date = '20260115'")), 80);
  // The item got a new id and its option is linked to it.
  const QString newItemId = Text(QStringLiteral("SELECT order_item_id FROM order_items WHERE order_id = 'nobd'"));
  EXPECT_EQ(newItemId.size(), 36);
  // The option is re-pointed at the generated item id.
  EXPECT_EQ(Text(QStringLiteral("SELECT order_item_id FROM order_item_options WHERE order_item_option_id = 'nobd-o'")), newItemId);

  // Restored lines link to no local menu; the line with which a part of a
  // split table records its payment keeps its mark, so it is never a menu sold.
  json part = RestoreItem(QStringLiteral("part"), QStringLiteral("20260115"), QStringLiteral("N-3"));
  // A split-table part whose line carries menuId "dutch_pay" keeps that id.
  part["snapshot"]["order"]["parentTableOrderId"] = "session-1";
  part["snapshot"]["items"][0]["menuId"] = "dutch_pay";
  json sold = RestoreItem(QStringLiteral("sold"), QStringLiteral("20260115"), QStringLiteral("N-4"));
  // An ordinary menu id is dropped, so the line links to no local menu.
  sold["snapshot"]["items"][0]["menuId"] = "menu-latte";
  TSalesRestoreSyncService::ImportRestoredOrder(part, QStringLiteral("local-default-store"));
  TSalesRestoreSyncService::ImportRestoredOrder(sold, QStringLiteral("local-default-store"));
  EXPECT_EQ(Text(QStringLiteral("SELECT menu_id FROM order_items WHERE order_id = 'part'")), QStringLiteral("dutch_pay"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE order_id = 'sold' AND menu_id IS NULL")), 1);

  // A sequence above the counter raises it.
  TSalesRestoreSyncService::ImportRestoredOrder(RestoreItem(QStringLiteral("seq"), QStringLiteral("20260116"), QStringLiteral("N-2"), 57),
                                                QStringLiteral("local-default-store"));
  // 20260116 has no counter row yet, so the restored sequence 57 becomes its last_sequence.
  EXPECT_EQ(Count(QStringLiteral("SELECT last_sequence FROM order_daily_counters WHERE business_date = '20260116'")), 57);
}
