/*
 * Tests the store-server client, and the auth service built on it, against the fake server that
 * SyncTest starts and registers as the official address. Each test scripts a reply for a path with
 * server_.Script, calls the client, then checks both the returned result struct and the requests
 * the fake recorded. That pins the wire format and the mapping from status codes, bodies and
 * headers to result flags and messages. Login tests also read the session service to see what was
 * stored or kept. The catalog and Retry-After tests call the mapping and parsing helpers directly,
 * without the network.
 */
#include "sync_fixture.h"

#include "core/app_clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <limits>

using json = nlohmann::ordered_json;

// An empty subclass, so these tests run under their own suite name with SyncTest's per-test
// database, fake server, endpoint override and 3000 ms timeouts.
class ServerApiClientTest : public SyncTest {};

// The store ID goes in padded with blanks and comes out trimmed in the body. The byte-exact
// comparison also pins the key order storeId, storeLoginId, storeLoginPw and the lack of spaces.
TEST_F(ServerApiClientTest, LoginSendsTrimmedIdsInOrderAndStoresTheSession) {
  QString error;
  ASSERT_TRUE(TServerAuthService::Login(QStringLiteral("  store-77 "), QStringLiteral("0001"), QStringLiteral("pw-1234"),
                                        error))
      << error.toStdString();
  const auto logins = server_.Requests(QStringLiteral("/stores/login"));
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].Body, QByteArray(R"({"storeId":"store-77","storeLoginId":"0001","storeLoginPw":"pw-1234"})"));
  EXPECT_EQ(logins[0].Header("Content-Type"), QByteArray("application/json"));
  // SyncTest does not log in, and the login request itself carries no Authorization header.
  EXPECT_TRUE(logins[0].Header("Authorization").isEmpty());
  EXPECT_TRUE(TServerAuthService::IsLoggedIn());
  // A successful login stores the store name and token taken from the fake's reply.
  EXPECT_EQ(TServerSessionService::GetStoreName(), server_.StoreName);
  EXPECT_EQ(TServerSessionService::GetAuthToken(), server_.Token);

  // Logout drops the logged-in state, but the trimmed store ID stays readable through
  // GetLastStoreId.
  TServerAuthService::Logout();
  EXPECT_FALSE(TServerAuthService::IsLoggedIn());
  EXPECT_EQ(TServerSessionService::GetLastStoreId(), QStringLiteral("store-77"));
}

// Each case leaves exactly one field empty: a store or login ID of only blanks counts as empty,
// and so does an empty password. Each gets its own message.
TEST_F(ServerApiClientTest, LoginInputErrorsSendNothing) {
  struct Case {
    QString Store, Login, Password, Message;
  } cases[] = {
      {QStringLiteral("  "), QStringLiteral("0001"), QStringLiteral("x"), QStringLiteral("매장 ID를 입력해 주세요.")},
      {QStringLiteral("s"), QStringLiteral(" "), QStringLiteral("x"), QStringLiteral("로그인 ID를 입력해 주세요.")},
      {QStringLiteral("s"), QStringLiteral("0001"), QString(), QStringLiteral("비밀번호를 입력해 주세요.")},
  };
  for (const Case& c : cases) {
    const TServerLoginResult r =
        TServerApiClient::Login(server_.BaseUrl(), TServerLoginRequest{c.Store, c.Login, c.Password});
    EXPECT_FALSE(r.Success);
    EXPECT_EQ(r.ErrorMessage, c.Message);
  }
  // The checks happen before any request, so none of the three cases reached the fake server.
  EXPECT_TRUE(server_.AllRequests().empty());
  // A password of one blank is sent as it is.
  TServerApiClient::Login(server_.BaseUrl(), TServerLoginRequest{QStringLiteral("s"), QStringLiteral("0001"), QStringLiteral(" ")});
  ASSERT_EQ(server_.Requests(QStringLiteral("/stores/login")).size(), 1u);
  // The password is not trimmed: its lone blank reaches the last member of the body.
  EXPECT_TRUE(server_.Requests(QStringLiteral("/stores/login"))[0].Body.endsWith(R"("storeLoginPw":" "})"));
}

// The cases pin the login message rules: "message" wins over "errorMessage" (401), and
// "errorMessage" is used when alone (403). A JSON object with neither falls back to the status
// text (500). An empty body gives the format text without a status, while a non-empty body that is
// not a JSON object (HTML, an array) gives it with the status appended. A 200 object with a token
// succeeds with no message.
TEST_F(ServerApiClientTest, LoginFailureRepliesAreResultsNeverExceptions) {
  struct Case {
    FakeHttpReply Reply;
    QString Message;
    bool Success;
  } cases[] = {
      {FakeHttpReply::Json(401, R"({"message":"틀림","errorMessage":"other"})"), QStringLiteral("틀림"), false},
      {FakeHttpReply::Json(403, R"({"errorMessage":"막힘"})"), QStringLiteral("막힘"), false},
      {FakeHttpReply::Json(500, R"({})"), QStringLiteral("로그인 실패 (HTTP 500)"), false},
      {FakeHttpReply::Json(200, ""), QStringLiteral("서버 응답 형식이 올바르지 않습니다."), false},
      {FakeHttpReply::Json(502, "<html><body>Bad Gateway</body></html>"),
       QStringLiteral("서버 응답 형식이 올바르지 않습니다. (HTTP 502)"), false},
      {FakeHttpReply::Json(200, "[1,2]"), QStringLiteral("서버 응답 형식이 올바르지 않습니다. (HTTP 200)"), false},
      {FakeHttpReply::Json(200, R"({"token":"t"})"), QString(), true},
  };
  for (const Case& c : cases) {
    // Script replaces the reply for the path, so each iteration sees only its own case.
    server_.Script(QStringLiteral("/stores/login"), c.Reply);
    const TServerLoginResult r = TServerApiClient::Login(
        server_.BaseUrl(), TServerLoginRequest{QStringLiteral("s"), QStringLiteral("0001"), QStringLiteral("p")});
    EXPECT_EQ(r.Success, c.Success) << c.Message.toStdString();
    EXPECT_EQ(r.ErrorMessage, c.Message);
    // HttpStatus repeats the scripted status in success and failure alike.
    EXPECT_EQ(r.HttpStatus, c.Reply.Status);
  }
  // 200 with a token and no "store": stored, but still logged out.
  server_.Script(QStringLiteral("/stores/login"), FakeHttpReply::Json(200, R"({"token":"t"})"));
  QString error;
  EXPECT_TRUE(TServerAuthService::Login(QStringLiteral("s"), QStringLiteral("0001"), QStringLiteral("p"), error));
  EXPECT_FALSE(TServerAuthService::IsLoggedIn());
}

// LogIn stores the fake's token first, so the test can see whether a failed login disturbs it.
TEST_F(ServerApiClientTest, AFailedLoginKeepsTheSessionAndFallsBackToTheGeneralText) {
  LogIn();
  // An empty "message" is treated as absent, so the 401 falls back to the status text checked
  // below.
  server_.Script(QStringLiteral("/stores/login"), FakeHttpReply::Json(401, R"({"message":""})"));
  QString error;
  EXPECT_FALSE(TServerAuthService::Login(QStringLiteral("x"), QStringLiteral("0001"), QStringLiteral("p"), error));
  EXPECT_EQ(error, QStringLiteral("로그인 실패 (HTTP 401)"));
  // The earlier session survives the failed attempt.
  EXPECT_TRUE(TServerAuthService::IsLoggedIn());
  server_.Stop();  // no reply at all
  EXPECT_FALSE(TServerAuthService::Login(QStringLiteral("x"), QStringLiteral("0001"), QStringLiteral("p"), error));
  // With nothing listening, the failure still carries a non-empty message.
  EXPECT_FALSE(error.isEmpty());
  // Even after a transport failure, the stored token is the one LogIn saved.
  EXPECT_EQ(TServerSessionService::GetAuthToken(), server_.Token);
}

// Upload mapping differs from login in places: for a 400 with both members, "errorMessage" wins
// over "message". 401 and 419 both set TokenExpired whatever the body, and 429 sets RateLimited
// and reads Retry-After. Success needs a server ID in data.id, which may be a number (42 becomes
// "42") or text; an empty body, even on 200 or 204, is a missing ID.
TEST_F(ServerApiClientTest, UploadRepliesMapToTheirOutcomes) {
  // Builds a reply with the given status, an empty JSON object as body and the given Retry-After
  // header value.
  auto retry = [](int status, const QByteArray& value) {
    FakeHttpReply r = FakeHttpReply::Json(status, "{}");
    r.AddHeader("Retry-After", value);
    return r;
  };
  // One expected outcome per reply; fields left at 0 or empty mean the result leaves them unset.
  struct Case {
    FakeHttpReply Reply;
    bool Success, TokenExpired, RateLimited;
    int RetryAfter;
    QString ServerId;
    int Version;
    QString Message;
  } cases[] = {
      {FakeHttpReply::Json(201, R"({"data":{"id":42}})"), true, false, false, 0, QStringLiteral("42"), 0, {}},
      {FakeHttpReply::Json(200, R"({"data":{"id":"a1","syncSchemaVersion":2}})"), true, false, false, 0,
       QStringLiteral("a1"), 2, {}},
      // A version no int holds: 1e300 reads as none (0), 2^53 + 1 as the largest int.
      {FakeHttpReply::Json(200, R"({"data":{"id":"b2","syncSchemaVersion":1e300}})"), true, false, false, 0,
       QStringLiteral("b2"), 0, {}},
      {FakeHttpReply::Json(200, R"({"data":{"id":"b3","syncSchemaVersion":9007199254740993}})"), true, false, false,
       0, QStringLiteral("b3"), std::numeric_limits<int>::max(), {}},
      {FakeHttpReply::Json(200, ""), false, false, false, 0, {}, 0, QStringLiteral("매출 업로드 응답에 서버 ID가 없습니다.")},
      {FakeHttpReply::Json(204, ""), false, false, false, 0, {}, 0, QStringLiteral("매출 업로드 응답에 서버 ID가 없습니다.")},
      {FakeHttpReply::Json(200, R"({"data":{}})"), false, false, false, 0, {}, 0,
       QStringLiteral("매출 업로드 응답에 서버 ID가 없습니다.")},
      {FakeHttpReply::Json(401, "<html>"), false, true, false, 0, {}, 0,
       QStringLiteral("서버 로그인이 만료되었습니다. 다시 로그인해 주세요.")},
      {FakeHttpReply::Json(419, ""), false, true, false, 0, {}, 0,
       QStringLiteral("서버 로그인이 만료되었습니다. 다시 로그인해 주세요.")},
      {retry(429, "120"), false, false, true, 120, {}, 0, QStringLiteral("서버가 혼잡합니다 (HTTP 429).")},
      {FakeHttpReply::Json(400, R"({"message":"m","errorMessage":"e"})"), false, false, false, 0, {}, 0,
       QStringLiteral("e")},
      {FakeHttpReply::Json(422, R"({"message":"m"})"), false, false, false, 0, {}, 0, QStringLiteral("m")},
      {FakeHttpReply::Json(409, R"({})"), false, false, false, 0, {}, 0, QStringLiteral("업로드 실패 (HTTP 409)")},
      {FakeHttpReply::Json(502, "<html>proxy</html>"), false, false, false, 0, {}, 0,
       QStringLiteral("서버 응답 형식이 올바르지 않습니다. (HTTP 502)")},
  };
  for (const Case& c : cases) {
    server_.Script(QStringLiteral("/posSales"), c.Reply);
    const TServerUploadResult r = TServerApiClient::UploadPosSale(server_.BaseUrl(), server_.Token, QStringLiteral("{}"));
    SCOPED_TRACE(c.Reply.Status);
    EXPECT_EQ(r.HttpStatus, c.Reply.Status);
    EXPECT_EQ(r.Success, c.Success);
    EXPECT_EQ(r.TokenExpired, c.TokenExpired);
    EXPECT_EQ(r.RateLimited, c.RateLimited);
    EXPECT_EQ(r.RetryAfterSec, c.RetryAfter);
    EXPECT_EQ(r.ServerId, c.ServerId);
    EXPECT_EQ(r.SyncSchemaVersion, c.Version);
    EXPECT_EQ(r.ErrorMessage, c.Message);
  }
  const auto uploads = server_.Requests(QStringLiteral("/posSales"));
  ASSERT_FALSE(uploads.empty());
  // Unlike the login request, the upload sends the session token as the whole Authorization value.
  EXPECT_EQ(uploads[0].Header("Authorization"), server_.Token.toUtf8());  // no scheme word
}

// Four ways the exchange can fail below HTTP: a stall, a body cut short, an oversized body and a
// refused connection. All end as HttpStatus 0 with a message, even where the fake first sent a 200
// status line.
TEST_F(ServerApiClientTest, TransportFaultsComeBackAsStatusZero) {
  FakeHttpReply stall;
  stall.Stall = true;
  // A 4000-byte body that the fake cuts off partway.
  FakeHttpReply cut = FakeHttpReply::Json(200, QByteArray(4000, 'x'));
  cut.CloseMidBody = true;
  // A body of 32 MiB plus 10 bytes of blanks. The test expects the client to give up on it with
  // status 0 although its status line says 200.
  FakeHttpReply huge = FakeHttpReply::Json(200, QByteArray(32 * 1024 * 1024 + 10, ' '));
  // Lowers both timeouts from the fixture's 3000 so the stalled reply fails within the test;
  // TearDown resets them to 0, 0.
  TServerApiClient::SetTimeoutsForTests(2000, 300);
  for (const FakeHttpReply& reply : {stall, cut, huge}) {
    server_.Script(QStringLiteral("/posSales"), reply);
    const TServerUploadResult r = TServerApiClient::UploadPosSale(server_.BaseUrl(), server_.Token, QStringLiteral("{}"));
    EXPECT_EQ(r.HttpStatus, 0);
    EXPECT_FALSE(r.Success);
    EXPECT_FALSE(r.ErrorMessage.isEmpty());
  }
  // With the fake stopped, the connection is refused.
  server_.Stop();
  const TServerUploadResult refused = TServerApiClient::UploadPosSale(server_.BaseUrl(), server_.Token, QStringLiteral("{}"));
  EXPECT_EQ(refused.HttpStatus, 0);
  EXPECT_FALSE(refused.ErrorMessage.isEmpty());
}

// MapCatalogResponse gets a result with HttpStatus preset, a body and an empty third argument
// throughout. 200 succeeds, 304 is NotModified and 419 is TokenExpired. A 409 is a dead letter
// only with a JSON object, taking "err" over "message". A 400 is a dead letter with a JSON object
// or a blank body but not with an array. A 404 takes "message" without dead-lettering. Everything
// else gets the fallback text with the status.
TEST_F(ServerApiClientTest, CatalogMappingFollowsItsOrder) {
  struct Case {
    int Status;
    QString Body;
    bool Success, DeadLetter, NotModified, TokenExpired;
    QString Message;
  } cases[] = {
      {200, QStringLiteral("{}"), true, false, false, false, {}},
      {304, {}, false, false, true, false, {}},
      {419, {}, false, false, false, true, QStringLiteral("서버 로그인이 만료되었습니다. 다시 로그인해 주세요.")},
      {409, QStringLiteral(R"({"err":"dup","message":"m"})"), false, true, false, false, QStringLiteral("dup")},
      {409, QStringLiteral("<html>"), false, false, false, false, QStringLiteral("카탈로그 동기화 실패 (HTTP 409)")},
      {400, QStringLiteral("[\"rows\"]"), false, false, false, false, QStringLiteral("카탈로그 동기화 실패 (HTTP 400)")},
      {400, QStringLiteral(" \r\n"), false, true, false, false, QStringLiteral("카탈로그 동기화 실패 (HTTP 400)")},
      {400, QStringLiteral(R"({"message":"bad"})"), false, true, false, false, QStringLiteral("bad")},
      {404, QStringLiteral(R"({"message":"gone"})"), false, false, false, false, QStringLiteral("gone")},
      {500, QStringLiteral("{}"), false, false, false, false, QStringLiteral("카탈로그 동기화 실패 (HTTP 500)")},
  };
  for (const Case& c : cases) {
    TServerCatalogResult r;
    r.HttpStatus = c.Status;
    TServerApiClient::MapCatalogResponse(r, c.Body, {});
    EXPECT_EQ(r.Success, c.Success) << c.Status;
    EXPECT_EQ(r.DeadLetter, c.DeadLetter) << c.Status;
    EXPECT_EQ(r.NotModified, c.NotModified) << c.Status;
    EXPECT_EQ(r.TokenExpired, c.TokenExpired) << c.Status;
    EXPECT_EQ(r.ErrorMessage, c.Message) << c.Status;
  }
}

// Whole seconds are trimmed and negatives read as 0. An HTTP date gives the seconds from the fixed
// now: 03:01:30 GMT less 03:00 UTC is 90. A past or equal date gives 0, and so do an impossible
// day, an unknown month, a missing seconds field and free text.
TEST_F(ServerApiClientTest, RetryAfterAsSecondsOrHttpDate) {
  // ScopedClock fixes the clock that the HTTP-date cases measure from, so each gives a fixed
  // second count.
  ScopedClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0), QTimeZone("Asia/Seoul")));
  // 12:00 in Seoul is 03:00 UTC.
  struct Case {
    const char* Value;
    int Seconds;
  } cases[] = {{"120", 120},
               {" 5 ", 5},
               {"0", 0},
               {"-3", 0},
               {"", 0},
               {"Mon, 02 Mar 2026 03:01:30 GMT", 90},
               {"mon, 02 mar 2026 03:00:00 GMT", 0},
               {"Mon, 02 Mar 2026 02:00:00 GMT", 0},
               {"Mon, 31 Feb 2026 03:01:30 GMT", 0},
               {"Mon, 02 Foo 2026 03:01:30 GMT", 0},
               {"Mon, 02 Mar 2026 03:01 GMT", 0},
               {"soon", 0}};
  for (const Case& c : cases) EXPECT_EQ(TServerApiClient::ParseRetryAfter(QString::fromUtf8(c.Value)), c.Seconds) << c.Value;
  // FindResponseHeader takes raw "Name: value" lines. A line without a colon ("junk") is passed
  // over, the name matches case-insensitively, and blanks around both name and value are dropped.
  EXPECT_EQ(TServerApiClient::FindResponseHeader({QStringLiteral("X: 1"), QStringLiteral("junk"),
                                                  QStringLiteral(" retry-after :  30 ")},
                                                 QStringLiteral("Retry-After")),
            QStringLiteral("30"));
  // A 429 upload carrying an HTTP date.
  FakeHttpReply r = FakeHttpReply::Json(429, "{}");
  // 03:02:00 GMT is 120 s after the fixed 03:00 UTC, which the upload reports as RetryAfterSec.
  r.AddHeader("Retry-After", "Mon, 02 Mar 2026 03:02:00 GMT");
  server_.Script(QStringLiteral("/posSales"), r);
  EXPECT_EQ(TServerApiClient::UploadPosSale(server_.BaseUrl(), server_.Token, QStringLiteral("{}")).RetryAfterSec, 120);
}

// The first call passes a base URL ending in "//", a store ID full of query-reserved characters, a
// terminal ID with a blank and empty values for the two cursor arguments. The second call passes
// both cursors.
TEST_F(ServerApiClientTest, RestoreQueryValuesArePercentEncodedAndEmptyCursorLeftOut) {
  TServerApiClient::DownloadSalesRestorePage(server_.BaseUrl() + QStringLiteral("//"), server_.Token,
                                             QStringLiteral("a&b=c #+"), QStringLiteral("term 1"),
                                             QStringLiteral("20260101"), {}, {}, 25);
  TServerApiClient::DownloadSalesRestorePage(server_.BaseUrl(), server_.Token, QStringLiteral("s"), QStringLiteral("t"),
                                             QStringLiteral("20260101"), QStringLiteral("20260102"),
                                             QStringLiteral("id+1&x"), 25);
  const auto pages = server_.Requests(QStringLiteral("/posSales/restore"));
  ASSERT_EQ(pages.size(), 2u);  // the doubled "/" of the base became one
  // QueryValue decodes, so equality with the raw input shows each reserved character was encoded,
  // not taken as a separator.
  EXPECT_EQ(pages[0].QueryValue(QStringLiteral("storeId")), QStringLiteral("a&b=c #+"));
  EXPECT_EQ(pages[0].QueryValue(QStringLiteral("terminalId")), QStringLiteral("term 1"));
  EXPECT_EQ(pages[0].QueryValue(QStringLiteral("pageSize")), QStringLiteral("25"));
  // Empty cursors leave their parameters out of the query altogether.
  EXPECT_FALSE(pages[0].HasQuery(QStringLiteral("afterBusinessDate")));
  EXPECT_FALSE(pages[0].HasQuery(QStringLiteral("afterId")));
  EXPECT_EQ(pages[1].QueryValue(QStringLiteral("afterId")), QStringLiteral("id+1&x"));
  // The "+" in afterId is percent-encoded, so it cannot be read back as a blank.
  EXPECT_FALSE(pages[1].RawQuery.contains(QLatin1Char('+')));
}
