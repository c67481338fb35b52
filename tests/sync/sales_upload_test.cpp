/*
 * Tests uploading sales: pending orders are picked oldest first, and an upload thread posts each
 * one to /posSales, marking it and its child rows synced when the reply is accepted and the local
 * revision still matches. RunBatch starts one batch and pumps events until the thread stops. The
 * cases cover selection, replies that end a batch or set a cooldown, orders refused for good,
 * pages that are not the server's JSON, a server restart with an edit in flight, resending refused
 * orders, revision-guarded marking and cooldown arithmetic.
 */
#include "sync_fixture.h"

#include "data/sync_status.h"

#include <QMetaObject>

using json = nlohmann::ordered_json;
using SyncFixtures::Count;
using SyncFixtures::InsertOrder;
using SyncFixtures::Text;

class SalesUploadTest : public SyncTest {
 protected:
  // Runs one upload batch to its end.
  void RunBatch(int maxCount = 20) {
    // maxCount caps how many orders one batch takes.
    TSalesSyncService::Start(nullptr, maxCount);
    ASSERT_TRUE(PumpUntil([] { return !TSalesSyncService::IsRunning(); }));
  }

  static QString Status(const QString& orderId) {
    return Text(QStringLiteral("SELECT sync_status FROM orders WHERE order_id = '%1'").arg(orderId));
  }
};

TEST_F(SalesUploadTest, SelectsPaidCancelledAndRefundedOrdersOldestFirst) {
  for (int i = 0; i < 25; ++i) {
    SyncFixtures::OrderSpec o;
    o.Id = QStringLiteral("o-%1").arg(i, 2, 10, QLatin1Char('0'));
    // 59 - i makes higher indexes older: o-24 at 12:35 is the oldest, o-00 at 12:59 the newest.
    o.CompletedAt = QStringLiteral("2026-03-02T12:%1:00").arg(59 - i, 2, 10, QLatin1Char('0'));
    InsertOrder(o);
  }
  // Cancelled with a pending payment is still selected, and its 2026-03-01 date puts it first.
  InsertOrder({.Id = QStringLiteral("cancelled"), .Status = QStringLiteral("cancelled"),
               .PaymentStatus = QStringLiteral("pending"), .CompletedAt = QStringLiteral("2026-03-01T00:00:00")});
  InsertOrder({.Id = QStringLiteral("unpaid"), .Status = QStringLiteral("PENDING"),
               .PaymentStatus = QStringLiteral("pending"), .CompletedAt = QStringLiteral("2026-03-01T00:00:00")});
  // Restored or migrated with the status in capitals: paid all the same.
  InsertOrder({.Id = QStringLiteral("PAID-caps"), .PaymentStatus = QStringLiteral("PAID"),
               .CompletedAt = QStringLiteral("2026-03-01T00:00:01")});
  // Twenty slots: cancelled, PAID-caps, then o-24 down to o-07, which leaves o-00 to o-06 out.
  const QStringList ids = TSalesSyncService::SelectPendingOrderIds(20);
  ASSERT_EQ(ids.size(), 20);
  EXPECT_EQ(ids.first(), QStringLiteral("cancelled"));
  EXPECT_EQ(ids[1], QStringLiteral("PAID-caps"));
  EXPECT_EQ(ids[2], QStringLiteral("o-24"));  // the oldest completed_at
  EXPECT_FALSE(ids.contains(QStringLiteral("unpaid")));
  EXPECT_FALSE(ids.contains(QStringLiteral("o-00")));
  EXPECT_FALSE(ids.contains(QStringLiteral("o-01")));
}

// Before login Start only logs its skip; after login nothing is pending, so no thread starts and
// no request is made.
TEST_F(SalesUploadTest, StartSkipsWithItsLogLinesAndStaysQuietWithNothingPending) {
  TSalesSyncService::Start(nullptr, 20);
  EXPECT_TRUE(LogText().contains(QStringLiteral("SalesSyncService: skip, not logged in to server")));
  LogIn();
  TSalesSyncService::Start(nullptr, 20);
  EXPECT_FALSE(TSalesSyncService::IsRunning());
  EXPECT_FALSE(LogText().contains(QStringLiteral("SalesSyncService: starting upload thread")));
  EXPECT_TRUE(server_.AllRequests().empty());
}

// 1,000 sales go up in batches while the server is stopped and restarted in the
// middle and one order is edited while its upload is in flight.
TEST_F(SalesUploadTest, ThousandOrdersAcrossAServerRestartAreStoredOnceAndNoneIsLost) {
  LogIn();
  for (int i = 0; i < 1000; ++i) {
    SyncFixtures::OrderSpec o;
    o.Id = QStringLiteral("ord-%1").arg(i, 4, 10, QLatin1Char('0'));
    // Hour 10 + i / 60 and minute i % 60 give each order a distinct completed_at that rises with
    // its index, so batches run in id order.
    o.CompletedAt = QStringLiteral("2026-03-02T%1:%2:00").arg(10 + i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
    InsertOrder(o);
  }
  const QString edited = QStringLiteral("ord-0105");
  std::atomic<bool> editedOnce{false};
  // Fires once, for ord-0105 only; exchange makes every later call return at once.
  server_.OnUpload = [&](const QString& cartCode) {
    if (cartCode != edited || editedOnce.exchange(true)) return;
    // The cashier changes the order on the main thread while the server is busy with it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
          // Run on the main thread and waited for, so the revision rises while the server still
          // holds the upload; the thread must then keep the order pending and send it again in a
          // later batch.
          Db().ExecSql(QStringLiteral("UPDATE orders SET local_revision = local_revision + 1, total_amount = 9000 "
                                      "WHERE order_id = '%1'").arg(edited));
        },
        Qt::BlockingQueuedConnection);
  };

  int batches = 0;
  // Runs batches until nothing is pending; the cap of 200 stops a batch loop that never drains.
  for (; batches < 200 && !TSalesSyncService::SelectPendingOrderIds(1).isEmpty(); ++batches) {
    // The ninth batch meets a stopped server (HTTP 0) and aborts; the tenth runs after the
    // restart.
    if (batches == 8) server_.Stop();
    if (batches == 9) {
      ASSERT_TRUE(server_.Start());
    }
    RunBatch();
  }
  EXPECT_LT(batches, 200);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE sync_status = 'synced'")), 1000);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE sync_status <> 'synced'")), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM order_payments WHERE sync_status <> 'synced'")), 0);

  const auto stored = server_.StoredRevisions();
  EXPECT_EQ(stored.size(), 1000);
  for (int i = 0; i < 1000; ++i) {
    const QString id = QStringLiteral("ord-%1").arg(i, 4, 10, QLatin1Char('0'));
    // Every order is accepted once, except the edited one, which is accepted twice: once per
    // revision.
    EXPECT_EQ(server_.AcceptCount(id), id == edited ? 2 : 1) << id.toStdString();
  }
  EXPECT_EQ(stored.value(edited), 2);
  EXPECT_EQ(server_.StoredBody(edited)["totalAmount"].get<std::int64_t>(), 9000);
  const QString log = LogText();
  EXPECT_TRUE(log.contains(QStringLiteral("TSalesSyncThread.Execute: local revision changed during upload; keep pending ") + edited));
  EXPECT_TRUE(log.contains(QStringLiteral("TSalesSyncThread.Execute: server unavailable (HTTP 0), aborting batch")));
  // The session token must appear nowhere in the log.
  EXPECT_FALSE(log.contains(server_.Token)) << "the session token must never reach the log";
}

TEST_F(SalesUploadTest, RepliesDecideWhatHappensToTheBatch) {
  struct Case {
    const char* Name;
    FakeHttpReply Reply;
    int SyncedAfter;  // of the three orders
    bool Cooldown;
    const char* LogLine;
  };
  FakeHttpReply rate = FakeHttpReply::Json(429, "{}");
  rate.AddHeader("Retry-After", "5");
  // Only the first request gets the scripted reply. A v1 acknowledgement and 429 set a cooldown;
  // 401 and 503 end the batch without one; a 403 with a JSON errorMessage fails only "a", so "b"
  // and "c" are synced.
  const Case cases[] = {
      {"schema v1", FakeHttpReply::Json(200, R"({"data":{"id":"x","syncSchemaVersion":1}})"), 0, true,
       "TSalesSyncThread.Execute: server did not acknowledge schema v2; keep pending and abort batch"},
      {"429", rate, 0, true, "TSalesSyncThread.Execute: rate limited (429), aborting batch, cooldown set"},
      {"401", FakeHttpReply::Json(401, "{}"), 0, false,
       "TSalesSyncThread.Execute: token expired, aborting remaining uploads"},
      {"503", FakeHttpReply::Json(503, "{}"), 0, false,
       "TSalesSyncThread.Execute: server unavailable (HTTP 503), aborting batch"},
      {"403", FakeHttpReply::Json(403, R"({"errorMessage":"막힘"})"), 2, false,
       "TSalesSyncThread.Execute: upload failed for a: 막힘"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Orders, service state and login are reset so each case starts from three pending orders.
    Db().ExecSql(QStringLiteral("DELETE FROM orders"));
    TSalesSyncService::ResetState();
    LogIn();
    InsertOrder({.Id = QStringLiteral("a"), .CompletedAt = QStringLiteral("2026-03-02T10:00:00")});
    InsertOrder({.Id = QStringLiteral("b"), .CompletedAt = QStringLiteral("2026-03-02T10:00:01")});
    InsertOrder({.Id = QStringLiteral("c"), .CompletedAt = QStringLiteral("2026-03-02T10:00:02")});
    server_.Script(QStringLiteral("/posSales"), c.Reply);
    RunBatch();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE sync_status = 'synced'")), c.SyncedAfter);
    EXPECT_EQ(TSalesSyncService::CooldownUntil().isValid(), c.Cooldown);
    EXPECT_TRUE(LogText().contains(QString::fromUtf8(c.LogLine)));
    if (c.Cooldown) {
      // In cooldown the next start only logs its skip line.
      TSalesSyncService::Start(nullptr, 20);
      EXPECT_FALSE(TSalesSyncService::IsRunning());
      EXPECT_TRUE(LogText().contains(QStringLiteral("SalesSyncService: skip, rate-limit cooldown active")));
    }
  }
}

TEST_F(SalesUploadTest, AnOrderRefusedForGoodIsMarkedSyncErrorAndNoLongerBlocksTheQueue) {
  LogIn();
  for (int i = 0; i < 25; ++i) {
    SyncFixtures::OrderSpec o;
    o.Id = QStringLiteral("q-%1").arg(i, 2, 10, QLatin1Char('0'));
    o.CompletedAt = QStringLiteral("2026-03-02T11:%1:00").arg(i, 2, 10, QLatin1Char('0'));
    InsertOrder(o);
  }
  // The 20 oldest are refused for good: before, they blocked the newer five forever.
  const int statuses[] = {400, 404, 409, 422};
  for (int i = 0; i < 20; ++i)
    server_.RejectCartCode(QStringLiteral("q-%1").arg(i, 2, 10, QLatin1Char('0')), statuses[i % 4]);
  // The first batch of 20 marks q-00 to q-19 sync_error; the second reaches the newer five.
  RunBatch();
  RunBatch();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE sync_status = 'sync_error'")), 20);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE sync_status = 'synced'")), 5);
  EXPECT_TRUE(LogText().contains(QStringLiteral("TSalesSyncThread.Execute: server refused q-00 (HTTP 400); marked sync_error")));
  // sync_error orders are no longer selected as pending.
  EXPECT_TRUE(TSalesSyncService::SelectPendingOrderIds(20).isEmpty());
}

// Only the server's own JSON answer can refuse an order. A page from whatever
// sits in between (a captive portal, a proxy) ends the batch: every further order
// would go to it too.
TEST_F(SalesUploadTest, APageThatIsNotTheServersAnswerEndsTheBatchAndRefusesNothing) {
  struct Case {
    const char* Name;
    FakeHttpReply Reply;
    int Requests;  // of the three orders
    int Refused;
    const char* LogLine;
  } cases[] = {
      {"portal 200", FakeHttpReply::Json(200, "<html><body>Wi-Fi login</body></html>"), 1, 0,
       "TSalesSyncThread.Execute: network exception for a: 서버 응답 형식이 올바르지 않습니다. (HTTP 200) — aborting batch"},
      {"proxy 404", FakeHttpReply::Json(404, "<html>Not Found</html>"), 1, 0,
       "TSalesSyncThread.Execute: network exception for a: 서버 응답 형식이 올바르지 않습니다. (HTTP 404) — aborting batch"},
      {"JSON array 409", FakeHttpReply::Json(409, "[]"), 1, 0, "— aborting batch"},
      {"empty 400", FakeHttpReply::Json(400, ""), 3, 0, "TSalesSyncThread.Execute: upload failed for c: "},
      {"server refuses", FakeHttpReply::Json(409, R"({"message":"duplicate sale"})"), 3, 3,
       "TSalesSyncThread.Execute: server refused c (HTTP 409); marked sync_error"},
  };
  LogIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Db().ExecSql(QStringLiteral("DELETE FROM orders"));
    server_.ClearScripts();
    for (const char* id : {"a", "b", "c"}) {
      InsertOrder({.Id = QString::fromLatin1(id), .CompletedAt = QStringLiteral("2026-03-02T10:00:0") + QLatin1String(id)});
      // One scripted reply is queued per order, so every request of a batch meets the case's
      // reply.
      server_.Script(QStringLiteral("/posSales"), c.Reply);
    }
    // Requests accumulate across cases, so only the increase is compared.
    const size_t before = server_.Requests(QStringLiteral("/posSales")).size();
    RunBatch();
    EXPECT_EQ(server_.Requests(QStringLiteral("/posSales")).size() - before, static_cast<size_t>(c.Requests));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE sync_status = 'sync_error'")), c.Refused);
    // Orders that were not refused stay local_only.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE sync_status = 'local_only'")), 3 - c.Refused);
    EXPECT_TRUE(LogText().contains(QString::fromUtf8(c.LogLine)));
  }
}

TEST_F(SalesUploadTest, TheOwnersResendReturnsRefusedOrdersToTheQueue) {
  LogIn();
  for (const char* id : {"r1", "r2"}) {
    InsertOrder({.Id = QString::fromLatin1(id)});
    server_.RejectCartCode(QString::fromLatin1(id), 400);
  }
  RunBatch();
  // CountRefusedOrders counts orders marked sync_error.
  ASSERT_EQ(TSalesSyncService::CountRefusedOrders(), 2);
  EXPECT_TRUE(TSalesSyncService::SelectPendingOrderIds(20).isEmpty());

  // The server now takes them (its operator mended what it refused).
  server_.RejectCartCode(QStringLiteral("r1"), 0);
  server_.RejectCartCode(QStringLiteral("r2"), 0);
  // Resend returns the number of orders put back in the queue.
  EXPECT_EQ(TSalesSyncService::ResendRefusedOrders(), 2);
  EXPECT_EQ(TSalesSyncService::CountRefusedOrders(), 0);
  EXPECT_EQ(TSalesSyncService::SelectPendingOrderIds(20).size(), 2);
  RunBatch();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE sync_status = 'synced'")), 2);
  EXPECT_EQ(TSalesSyncService::ResendRefusedOrders(), 0);
}

TEST_F(SalesUploadTest, MarkingIsGuardedByTheRevisionAndMarksTheChildren) {
  // Revision 3 with two lines; the option below hangs off the line "m-i0".
  InsertOrder({.Id = QStringLiteral("m"), .Revision = 3, .Lines = 2});
  Db().ExecSql(QStringLiteral(
      "INSERT INTO order_item_options (order_item_option_id, order_item_id, option_item_name_snapshot, created_at, "
      "updated_at) VALUES ('opt-1', 'm-i0', 'Shot', 'x', 'x')"));
  // Revision 2 is stale against 3, so nothing is marked and the order stays local_only.
  EXPECT_FALSE(TSalesSyncService::MarkOrderSynced(QStringLiteral("m"), QStringLiteral("srv-1"), 2));
  EXPECT_EQ(Status(QStringLiteral("m")), SyncStatus::LocalOnly);
  // The matching revision marks the order with its server id and marks the items, their options
  // and the payments.
  EXPECT_TRUE(TSalesSyncService::MarkOrderSynced(QStringLiteral("m"), QStringLiteral("srv-1"), 3));
  EXPECT_EQ(Text(QStringLiteral("SELECT server_id FROM orders WHERE order_id = 'm'")), QStringLiteral("srv-1"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM order_items WHERE order_id = 'm' AND sync_status = 'synced'")), 2);
  EXPECT_EQ(Text(QStringLiteral("SELECT sync_status FROM order_item_options WHERE order_item_option_id = 'opt-1'")),
            SyncStatus::Synced);
  EXPECT_EQ(Text(QStringLiteral("SELECT sync_status FROM order_payments WHERE order_id = 'm'")), SyncStatus::Synced);
  // Already synced: a second mark changes nothing.
  EXPECT_FALSE(TSalesSyncService::MarkOrderSynced(QStringLiteral("m"), QStringLiteral("srv-2"), 3));
}

TEST_F(SalesUploadTest, CooldownFollowsRetryAfterWithJitterAndCaps) {
  ScopedClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0)));
  const QDateTime now = clock.Get().Now();
  struct Case {
    int RetryAfter, Low, High;
  } cases[] = {{0, 30, 60}, {5, 5, 10}, {2000, 600, 900}, {450, 450, 900}};
  for (const Case& c : cases) {
    // A random source returning 0 gives the low bound; returning its max gives the high bound.
    SyncCooldown::SetRandomSource([](int) { return 0; });
    EXPECT_EQ(now.secsTo(TSalesSyncService::ComputeCooldownSeconds(c.RetryAfter)), c.Low) << c.RetryAfter;
    SyncCooldown::SetRandomSource([](int max) { return max; });
    EXPECT_EQ(now.secsTo(TSalesSyncService::ComputeCooldownSeconds(c.RetryAfter)), c.High) << c.RetryAfter;
  }
}
