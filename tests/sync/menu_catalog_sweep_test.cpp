/*
 * Drives the menu catalog sync service through whole sweeps against the fake store server of
 * CatalogSyncTest. Each test checks the requests sent, the sync_status of local rows, the stored
 * catalog tag and the log lines. A sweep pushes pending rows to /menuCatalog/sync and then pulls
 * /menuCatalog/snapshot, sending the stored tag in If-None-Match; without a stored tag it only
 * pulls. Every test except the logged-out one logs in first, seeds rows or settings straight into
 * the database, scripts server replies or hooks, and then calls Sweep. Later sweeps see the tag
 * and statuses that earlier sweeps left behind.
 */
#include "catalog_sync_fixture.h"

#include "core/app_clock.h"
#include "data/sync_status.h"
#include "domain/menu_catalog_repository.h"

#include <QMetaObject>

using json = nlohmann::ordered_json;

class MenuCatalogSweepTest : public CatalogSyncTest {
 protected:
  // Reads sync_status of the menu_categories row with this category_id. The result is compared
  // both with SyncStatus constants and with the plain status strings of the ReplyOutcomes table.
  static QString CategoryStatus(const QString& id) {
    return Field(QStringLiteral("menu_categories"), QStringLiteral("category_id"), id, QStringLiteral("sync_status"));
  }
};

// With a null argument and no login, Start must stop before any work: the service reports not
// running, logs the skip line and the fake server records no request.
TEST_F(MenuCatalogSweepTest, SkipsWithItsLinesWhenLoggedOut) {
  TMenuCatalogSyncService::Start(nullptr);
  EXPECT_FALSE(TMenuCatalogSyncService::IsRunning());
  EXPECT_TRUE(LogText().contains(QStringLiteral("MenuCatalogSyncService: skip, not logged in to server")));
  EXPECT_TRUE(server_.AllRequests().empty());
}

// Three sweeps in turn. The first has no stored tag, so it only pulls: the local pending row stays
// pending and the server's category arrives as synced. The second pushes the row, writes the
// server's id mapping and pulls again. The third has nothing to push, and the server answers its
// tagged pull with 304.
TEST_F(MenuCatalogSweepTest, FirstSweepPullsOnlyThenPushesAndPullsWithTheTag) {
  LogIn();
  InsertCategory(QStringLiteral("c1"), QStringLiteral("C1"), SyncStatus::PendingSync);
  server_.SetCatalog({{"categories", {{{"id", 1}, {"posUid", "srv-cat"}, {"categoryCode", "S"}, {"name", "서버"}}}}});

  Sweep();
  EXPECT_TRUE(LogText().contains(QStringLiteral("MenuCatalogSyncService: no baseline etag — skip push, pull only")));
  EXPECT_TRUE(server_.Requests(QStringLiteral("/menuCatalog/sync")).empty());
  ASSERT_EQ(server_.Requests(QStringLiteral("/menuCatalog/snapshot")).size(), 1u);
  const FakeHttpRequest first = server_.Requests(QStringLiteral("/menuCatalog/snapshot"))[0];
  // No tag is stored before the first sweep, so the first pull carries no If-None-Match header.
  EXPECT_TRUE(first.Header("If-None-Match").isEmpty());
  EXPECT_EQ(first.QueryValue(QStringLiteral("storeId")), server_.StoreId);
  // The tag from the snapshot reply is stored under EtagKey and becomes the baseline that lets the
  // next sweep push.
  EXPECT_EQ(TMenuCatalogSyncService::ReadSetting(EtagKey()), server_.CatalogTag());
  EXPECT_EQ(CategoryStatus(QStringLiteral("c1")), SyncStatus::PendingSync);
  EXPECT_EQ(CategoryStatus(QStringLiteral("srv-cat")), SyncStatus::Synced);

  Sweep();  // push, mappings, then the pull of the catalog the push changed
  EXPECT_TRUE(LogText().contains(QStringLiteral("MenuCatalogSyncService: starting sync thread, pending rows=1")));
  ASSERT_EQ(server_.Requests(QStringLiteral("/menuCatalog/sync")).size(), 1u);
  const auto pulls = server_.Requests(QStringLiteral("/menuCatalog/snapshot"));
  ASSERT_EQ(pulls.size(), 2u);
  // The second pull is conditional: it sends the tag stored by the first sweep.
  EXPECT_FALSE(pulls[1].Header("If-None-Match").isEmpty());
  EXPECT_EQ(CategoryStatus(QStringLiteral("c1")), SyncStatus::Synced);
  // The push reply's mapping must have filled server_id; this check treats the text <null> as an
  // unset id.
  EXPECT_NE(Field(QStringLiteral("menu_categories"), QStringLiteral("category_id"), QStringLiteral("c1"),
                  QStringLiteral("server_id")),
            QStringLiteral("<null>"));

  Sweep();  // nothing pending, catalog unchanged
  EXPECT_TRUE(LogText().contains(QStringLiteral("MenuCatalogSyncService: starting sync thread, pending rows=0")));
  // With no pending rows the sweep sends no push, so the count stays at one.
  EXPECT_EQ(server_.Requests(QStringLiteral("/menuCatalog/sync")).size(), 1u);
  EXPECT_TRUE(LogText().contains(QStringLiteral("MenuCatalogSyncThread: catalog unchanged (304), skip merge")));
}

// CatalogNoTag makes the stored tag the marker legacy. That marker still counts as a baseline, so
// the next sweep pushes, yet its pull goes out without If-None-Match.
TEST_F(MenuCatalogSweepTest, LegacyTagPushesButPullsUnconditionally) {
  LogIn();
  server_.CatalogNoTag = true;
  Sweep();
  EXPECT_EQ(TMenuCatalogSyncService::ReadSetting(EtagKey()), QStringLiteral("legacy"));
  InsertCategory(QStringLiteral("c1"), {}, SyncStatus::PendingSync);
  Sweep();
  EXPECT_EQ(server_.Requests(QStringLiteral("/menuCatalog/sync")).size(), 1u);
  EXPECT_TRUE(server_.Requests(QStringLiteral("/menuCatalog/snapshot")).back().Header("If-None-Match").isEmpty());
}

// What each reply does to the sweep: rows left pending or marked, whether the
// pull runs, the cooldown, the log line.
TEST_F(MenuCatalogSweepTest, ReplyOutcomes) {
  // Path selects the endpoint that gets the scripted Reply. Status is the text form of the column.
  // Pulls asks whether a new snapshot request appeared, and Line is matched with contains, so a
  // prefix is enough.
  struct Case {
    const char* Name;
    const char* Path;
    FakeHttpReply Reply;
    const char* Status;  // of the pending category afterwards
    bool Pulls;
    bool Cooldown;
    const char* Line;
  };
  // A 429 carrying Retry-After 40; the table expects it to set a cooldown both when it answers the
  // push and when it answers the pull.
  FakeHttpReply limited = FakeHttpReply::Json(429, "{}");
  limited.AddHeader("Retry-After", "40");
  // A stalled reply never answers, so the push fails on the short client timeouts set below.
  FakeHttpReply stalled;
  stalled.Stall = true;
  // Push replies of 500, an HTML 409, or none at all keep the row pending and skip the pull. A 401
  // aborts, and a 429 sets the cooldown and skips the pull. A blank 400 is a dead letter: the row
  // becomes sync_error and the pull still runs. A 200 whose body is not JSON leaves the row
  // pending but still pulls. Failures on the pull leave the pushed row synced.
  const Case cases[] = {
      {"push 500", "/menuCatalog/sync", FakeHttpReply::Json(500, "{}"), "pending_sync", false, false,
       "MenuCatalogSyncThread: push failed (카탈로그 동기화 실패 (HTTP 500)), retry next sweep"},
      {"push 401", "/menuCatalog/sync", FakeHttpReply::Json(401, "{}"), "pending_sync", false, false,
       "MenuCatalogSyncThread: token expired, aborting"},
      {"push 429", "/menuCatalog/sync", limited, "pending_sync", false, true,
       "MenuCatalogSyncThread: push rate limited (429), cooldown set, skip pull"},
      {"push no reply", "/menuCatalog/sync", stalled, "pending_sync", false, false, "MenuCatalogSyncThread: push failed"},
      {"push 409 html", "/menuCatalog/sync", FakeHttpReply::Json(409, "<html>x</html>"), "pending_sync", false, false,
       "MenuCatalogSyncThread: push failed (카탈로그 동기화 실패 (HTTP 409)), retry next sweep"},
      {"push 400 blank", "/menuCatalog/sync", FakeHttpReply::Json(400, ""), "sync_error", true, false,
       "MenuCatalogSyncThread: push dead-letter (카탈로그 동기화 실패 (HTTP 400))"},
      {"push 200 not json", "/menuCatalog/sync", FakeHttpReply::Json(200, "ok"), "pending_sync", true, false,
       "MenuCatalogSyncService: starting sync thread"},
      {"pull 429", "/menuCatalog/snapshot", limited, "synced", true, true,
       "MenuCatalogSyncThread: pull rate limited (429), cooldown set"},
      {"pull 503", "/menuCatalog/snapshot", FakeHttpReply::Json(503, "{}"), "synced", true, false,
       "MenuCatalogSyncThread: pull failed (카탈로그 동기화 실패 (HTTP 503))"},
      {"pull not json", "/menuCatalog/snapshot", FakeHttpReply::Json(200, "<html>"), "synced", true, false,
       "MenuCatalogSyncThread.ApplyPullSnapshotSync: "},
  };
  LogIn();
  // Short timeouts keep the stalled case from holding up the loop.
  TServerApiClient::SetTimeoutsForTests(1000, 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from an empty catalog and a reset service state, so a cooldown or row from
    // the previous case does not leak into the next one.
    ClearCatalog();
    TMenuCatalogSyncService::ResetState();
    // Seeds a stored tag so the push is not skipped for lack of a baseline; the check below can
    // then tell whether a pull replaced it.
    Db().ExecSql(QStringLiteral("INSERT OR REPLACE INTO app_settings (setting_key, setting_value, value_type, "
                                "updated_at) VALUES ('%1', '\"old\"', 'string', 'x')").arg(EtagKey()));
    InsertCategory(QStringLiteral("c1"), {}, SyncStatus::PendingSync);
    // Requests pile up across cases, so only a count above this one means the current sweep
    // pulled.
    const size_t pullsBefore = server_.Requests(QStringLiteral("/menuCatalog/snapshot")).size();
    server_.Script(QString::fromUtf8(c.Path), c.Reply);
    Sweep();
    EXPECT_EQ(CategoryStatus(QStringLiteral("c1")), QString::fromUtf8(c.Status));
    EXPECT_EQ(server_.Requests(QStringLiteral("/menuCatalog/snapshot")).size() > pullsBefore, c.Pulls);
    EXPECT_EQ(TMenuCatalogSyncService::CooldownUntil().isValid(), c.Cooldown);
    EXPECT_TRUE(LogText().contains(QString::fromUtf8(c.Line)));
    // When the failure was on the pull, or no pull ran, no new tag was accepted and the seeded one
    // must remain. The two cases whose pull succeeds may replace it, so they are not checked here.
    if (QByteArray(c.Path) == "/menuCatalog/snapshot" || !c.Pulls) {
      EXPECT_EQ(TMenuCatalogSyncService::ReadSetting(EtagKey()), QStringLiteral("\"old\""));
    }
  }
  // In cooldown the next start is skipped.
  TMenuCatalogSyncService::ResetState();
  // A pull answered 429 sets the cooldown, and the Start that follows must refuse to begin.
  server_.Script(QStringLiteral("/menuCatalog/snapshot"), limited);
  Sweep();
  TMenuCatalogSyncService::Start(nullptr);
  EXPECT_TRUE(LogText().contains(QStringLiteral("MenuCatalogSyncService: skip, rate-limit cooldown active")));
}

// The owner logs out while the push is away: its reply is not written.
TEST_F(MenuCatalogSweepTest, ReplyOfAnOldSessionIsDiscarded) {
  LogIn();
  Db().ExecSql(QStringLiteral("INSERT OR REPLACE INTO app_settings (setting_key, setting_value, value_type, "
                              "updated_at) VALUES ('%1', '\"old\"', 'string', 'x')").arg(EtagKey()));
  InsertCategory(QStringLiteral("c1"), {}, SyncStatus::PendingSync);
  // The hook runs while the push waits for its reply. It clears the session on the application
  // object's thread and blocks until that is done, so the logout is complete before the reply is
  // handled.
  server_.OnCatalogPush = [] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { TServerSessionService::ClearSession(); }, Qt::BlockingQueuedConnection);
  };
  Sweep();
  EXPECT_EQ(CategoryStatus(QStringLiteral("c1")), SyncStatus::PendingSync);
  EXPECT_TRUE(
      LogText().contains(QStringLiteral("MenuCatalogSyncThread.ApplyPushMappings: session changed, discard response")));
}

// The server refuses one menu of a push; the sweep still pulls, and the refused
// menu keeps its local values until the owner edits it.
TEST_F(MenuCatalogSweepTest, ANamedDeadLetterMarksOnlyThatRowAndThePullRuns) {
  LogIn();
  Sweep();  // baseline
  InsertMenu(QStringLiteral("m-ok"), QStringLiteral("OK"), {}, SyncStatus::PendingSync);
  InsertMenu(QStringLiteral("m-bad"), QStringLiteral("BAD"), {}, SyncStatus::PendingSync);
  // The fake server refuses m-bad, by id and kind, and accepts the rest of the push.
  server_.RejectCatalogRow(QStringLiteral("m-bad"), QStringLiteral("menu"));
  Sweep();
  EXPECT_TRUE(LogText().contains(QStringLiteral("MenuCatalogSyncThread: push dead-letter (rows refused)")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("MenuCatalogSyncService: dead-letter marked 1 row(s)")));
  EXPECT_EQ(Field(QStringLiteral("menus"), QStringLiteral("menu_id"), QStringLiteral("m-bad"),
                  QStringLiteral("sync_status")),
            SyncStatus::SyncError);
  // One pull for the baseline sweep and one after the dead-letter push: a refusal that names rows
  // does not stop the pull.
  EXPECT_EQ(server_.Requests(QStringLiteral("/menuCatalog/snapshot")).size(), 2u);
  // A dead-letter reply maps nothing: the accepted menu goes out again, the
  // refused one not until it changes here.
  EXPECT_EQ(Field(QStringLiteral("menus"), QStringLiteral("menu_id"), QStringLiteral("m-ok"),
                  QStringLiteral("sync_status")),
            SyncStatus::PendingSync);
  // The third sweep resends m-ok and leaves out m-bad, whose status is sync_error rather than
  // pending.
  Sweep();
  const auto pushes = server_.Requests(QStringLiteral("/menuCatalog/sync"));
  ASSERT_EQ(pushes.size(), 2u);
  EXPECT_TRUE(pushes[1].Body.contains("m-ok"));
  EXPECT_FALSE(pushes[1].Body.contains("m-bad"));
  EXPECT_EQ(Field(QStringLiteral("menus"), QStringLiteral("menu_id"), QStringLiteral("m-ok"),
                  QStringLiteral("sync_status")),
            SyncStatus::Synced);
  EXPECT_EQ(Field(QStringLiteral("menus"), QStringLiteral("menu_id"), QStringLiteral("m-bad"),
                  QStringLiteral("sync_status")),
            SyncStatus::SyncError);
}

// CatalogVersionOnly yields a stored tag that starts with a quote and v, and the next pull must
// send it back unchanged, quotes included. CatalogConflicts makes the push reply report two
// conflicts, which the service logs as a count.
TEST_F(MenuCatalogSweepTest, AVersionTagIsSentBackQuotesIncludedAndConflictsAreLogged) {
  LogIn();
  server_.CatalogVersionOnly = true;
  server_.CatalogConflicts = 2;
  Sweep();
  const QString tag = TMenuCatalogSyncService::ReadSetting(EtagKey());
  ASSERT_TRUE(tag.startsWith(QStringLiteral("\"v")));
  InsertCategory(QStringLiteral("c1"), {}, SyncStatus::PendingSync);
  Sweep();
  EXPECT_EQ(QString::fromUtf8(server_.Requests(QStringLiteral("/menuCatalog/snapshot")).back().Header("If-None-Match")),
            tag);
  EXPECT_TRUE(LogText().contains(
      QStringLiteral("MenuCatalogSyncService: server resolved 2 conflict(s), see server conflict log")));
}

// The owner changes a menu while its push is away, within the same second: a
// guard on updated_at (whole seconds) took that edit for sent and it never left.
TEST_F(MenuCatalogSweepTest, AnEditWhileThePushIsAwayInTheSameSecondIsSentNext) {
  // Pins the app clock to one instant, so the first save and the edit made during the push share
  // the same whole second of updated_at.
  ScopedClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0)));
  LogIn();
  Sweep();  // baseline
  TMenuCatalogRepository catalog;
  TMenuCatalogItem menu;
  menu.MenuId = QStringLiteral("m1");
  menu.MenuCode = QStringLiteral("AMR");
  menu.Name = QStringLiteral("아메리카노");
  menu.BasePrice = 4500;
  // Saved at 4500 and pending, so the next sweep pushes this price.
  catalog.SaveMenu(menu, Store());
  // While the push carrying 4500 is in flight, the hook raises the price to 5000 on the
  // application thread and blocks until that save finishes.
  server_.OnCatalogPush = [&] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
          menu.BasePrice = 5000;
          catalog.SaveMenu(menu, Store());
        },
        Qt::BlockingQueuedConnection);
  };
  Sweep();
  // Finds m1 in the server's catalog by posUid and returns its basePrice, or -1 when the menu is
  // absent.
  const auto serverPrice = [&] {
    const json catalog = server_.Catalog();
    for (const json& m : catalog["menus"])
      if (m.value("posUid", std::string()) == "m1") return m.value("basePrice", std::int64_t{-1});
    return std::int64_t{-1};
  };
  const auto local = [](const char* column) {
    return Field(QStringLiteral("menus"), QStringLiteral("menu_id"), QStringLiteral("m1"), QString::fromLatin1(column));
  };
  // The server holds the 4500 that was pushed, while the local row stays pending because it
  // changed after being read for the push.
  EXPECT_EQ(serverPrice(), 4500);
  EXPECT_EQ(local("sync_status"), SyncStatus::PendingSync);

  // Without the hook the next sweep sends 5000, and the row ends synced with the local price
  // intact.
  server_.OnCatalogPush = nullptr;
  Sweep();
  EXPECT_EQ(serverPrice(), 5000);
  EXPECT_EQ(local("sync_status"), SyncStatus::Synced);
  EXPECT_EQ(local("base_price"), QStringLiteral("5000"));
}

// A page from something between the terminal and the server (a proxy's HTML
// 400) is not the server's dead letter: the pending rows stay pending and go out
// with the next sweep, as an order's upload treats the same page.
TEST_F(MenuCatalogSweepTest, AProxysHtmlRefusalIsNoDeadLetter) {
  LogIn();
  Db().ExecSql(QStringLiteral("INSERT OR REPLACE INTO app_settings (setting_key, setting_value, value_type, "
                              "updated_at) VALUES ('%1', '\"old\"', 'string', 'x')").arg(EtagKey()));
  InsertCategory(QStringLiteral("c1"), {}, SyncStatus::PendingSync);
  // An HTML page with status 400, unlike the blank 400 of ReplyOutcomes, which becomes a dead
  // letter.
  server_.Script(QStringLiteral("/menuCatalog/sync"),
                 FakeHttpReply::Json(400, "<html><h1>400 Bad Request</h1>nginx</html>"));
  Sweep();
  EXPECT_EQ(CategoryStatus(QStringLiteral("c1")), SyncStatus::PendingSync);
  Sweep();
  // The first push met the page, and the second resent the same still-pending row.
  EXPECT_EQ(server_.Requests(QStringLiteral("/menuCatalog/sync")).size(), 2u);
}
