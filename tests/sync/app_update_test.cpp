/*
 * Tests the update check and the installer download against local fake servers. The check half
 * drives TAppUpdateCheckService and TAppUpdateClient through a scripted HTTP server and checks the
 * request sent, how replies and manifests become results, and that only one check runs and its
 * result is taken once. The download half serves an installer body through FakeInstallerServer and
 * checks verification, file naming, launching, refusal while a result waits, progress and
 * shutdown. Both services keep state between calls, so each fixture's TearDown shuts its service
 * down before the next test.
 */
#include "support/fake_http_server.h"
#include "support/fake_installer_server.h"
#include "sync/app_update_check_service.h"
#include "sync/app_update_download_service.h"
#include "sync_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>

namespace {

using json = FakeStoreServer::json;

// A manifest the check accepts: schema 1, an id of digits, a 64-character digest and a short
// thumbprint, with the update mode given; tests copy it and break one field.
json Manifest(const QString& version, const QString& mode = QStringLiteral("optional")) {
  return json{{"schemaVersion", 1},
              {"release",
               {{"id", "42"},
                {"version", version.toStdString()},
                {"downloadUrl", "https://127.0.0.1:1/installer"},
                {"packageSize", 10},
                {"sha256", std::string(64, 'A')},
                {"publisherThumbprint", "ab12"}}},
              {"policy", {{"updateMode", mode.toStdString()}, {"minimumSupportedVersion", "0.5.0"}}}};
}

class UpdateCheckTest : public SyncTest {
 protected:
  // Shutting down and then draining every waiting result keeps one test's check from leaving a
  // result for the next test.
  void TearDown() override {
    TAppUpdateCheckService::Shutdown(5000);
    TAppUpdateCheckResult drop;
    while (TAppUpdateCheckService::TryTakeResult(drop)) {
    }
    SyncTest::TearDown();
  }
  // Runs one check and returns whether a result was handed over.
  bool RunCheck(std::uint8_t kind, bool force, TAppUpdateCheckResult& result) {
    // PollResult returns true once the check has finished and sets ready only when a result was
    // handed over; RunCheck returns that ready flag.
    EXPECT_TRUE(TAppUpdateCheckService::Start(server_.BaseUrl(), QStringLiteral("store 7&x"), kind, force));
    bool ready = false;
    EXPECT_TRUE(PumpUntil([&] { return TAppUpdateCheckService::PollResult(result, ready); }));
    return ready;
  }
};

}  // namespace

TEST_F(UpdateCheckTest, TheRequestNamesThisBuildAndEncodesItsValues) {
  TAppUpdateCheckResult r;
  EXPECT_FALSE(RunCheck(2, false, r));  // 204 without force: nothing handed over
  const auto requests = server_.Requests(QStringLiteral("/api/pos-updates/check"));
  ASSERT_EQ(requests.size(), 1u);
  // The query carries the program's fixed identity, this build's platform, channel and version,
  // and the store id with its space and ampersand percent-encoded as %20 and %26.
  EXPECT_EQ(requests[0].RawQuery,
            QStringLiteral("appCode=ruzezeru-ri&platform=linux-x86_64&channel=beta&currentVersion=0.6.0-beta&storeId=store%207%26x"));
  EXPECT_EQ(requests[0].Header("Accept"), "application/json");
  EXPECT_TRUE(requests[0].Header("Authorization").isEmpty());

  // A base URL with extra trailing slashes still reaches the check path, and a store id of only
  // spaces is left out of the query rather than sent.
  r = TAppUpdateClient::CheckForUpdate(server_.BaseUrl() + QStringLiteral("//"), QStringLiteral("  "), {});
  EXPECT_TRUE(r.Success);
  EXPECT_TRUE(r.NoRelease);
  EXPECT_FALSE(server_.Requests(QStringLiteral("/api/pos-updates/check")).back().HasQuery(QStringLiteral("storeId")));
  // Here '.', '-' and '!' pass unchanged, '_' and '~' become %5F and %7E, and é is sent as its two
  // UTF-8 bytes, %C3%A9.
  EXPECT_EQ(TAppUpdateClient::EncodeQueryValue(QStringLiteral("a_b~c.d-e!é")), QStringLiteral("a%5Fb%7Ec.d-e!%C3%A9"));
}

TEST_F(UpdateCheckTest, RepliesBecomeResults) {
  struct Case {
    const char* name;
    FakeHttpReply reply;
    bool success;
    const char* message;
  };
  // Each broken manifest is a copy of a valid one with one thing changed: schema version 2, an id
  // containing a letter, or no policy object.
  json v2 = Manifest(QStringLiteral("0.7.0"));
  v2["schemaVersion"] = 2;
  json badId = Manifest(QStringLiteral("0.7.0"));
  badId["release"]["id"] = "4a2";
  json noPolicy = Manifest(QStringLiteral("0.7.0"));
  noPolicy.erase("policy");
  const Case cases[] = {
      {"no release", FakeHttpReply{204, {}, {}}, true, ""},
      {"not modified", FakeHttpReply{304, {}, {}}, true, ""},
      {"schema 2", FakeHttpReply::Json(200, QByteArray::fromStdString(v2.dump())), false,
       "Unsupported update manifest schema"},
      {"id not digits", FakeHttpReply::Json(200, QByteArray::fromStdString(badId.dump())), false,
       "Incomplete update manifest"},
      {"no policy", FakeHttpReply::Json(200, QByteArray::fromStdString(noPolicy.dump())), false, "Invalid update manifest"},
      {"not an object", FakeHttpReply::Json(200, "[1,2]"), false, "Invalid update manifest"},
      {"rate limited", FakeHttpReply::Json(429, "{}"), false, "Update check failed (HTTP 429)"},
  };
  // Script replaces the reply for the path each time, so each case sees only its own; 204 and 304
  // succeed with no message, while schema, shape and HTTP errors each have a fixed text.
  for (const Case& c : cases) {
    server_.Script(QStringLiteral("/api/pos-updates/check"), c.reply);
    const TAppUpdateCheckResult r = TAppUpdateClient::CheckForUpdate(server_.BaseUrl(), {}, {});
    EXPECT_EQ(r.Success, c.success) << c.name;
    EXPECT_EQ(r.ErrorMessage, QString::fromUtf8(c.message)) << c.name;
  }
  // For 404 only the failure and the status are pinned; the message is just required to exist.
  server_.Script(QStringLiteral("/api/pos-updates/check"), FakeHttpReply::Json(404, "{}"));
  const TAppUpdateCheckResult notFound = TAppUpdateClient::CheckForUpdate(server_.BaseUrl(), {}, {});
  EXPECT_FALSE(notFound.Success);
  EXPECT_EQ(notFound.HttpStatus, 404);
  EXPECT_FALSE(notFound.ErrorMessage.isEmpty());
}

TEST_F(UpdateCheckTest, AManifestIsReadAndOnlyNewerReleasesReachTheWindowUnlessForced) {
  // This build is 0.6.0-beta, as the query in the first test shows, so a 0.6.0 release counts as
  // newer even without force.
  json m = Manifest(QStringLiteral("0.6.0"), QStringLiteral("REQUIRED"));
  server_.UpdateManifest = m;
  TAppUpdateCheckResult r;
  ASSERT_TRUE(RunCheck(1, false, r));  // a release ranks above its own pre-release
  EXPECT_TRUE(r.Success);
  EXPECT_EQ(r.ReleaseId, QStringLiteral("42"));
  // Values are normalised on the way in: the mode and the digest are lowered, the thumbprint
  // raised to "AB12"; the ETag comes from the fake server's reply.
  EXPECT_EQ(r.UpdateMode, QStringLiteral("required"));
  EXPECT_EQ(r.Sha256, QString(64, QLatin1Char('a')));
  EXPECT_EQ(r.PublisherThumbprint, QStringLiteral("AB12"));
  EXPECT_EQ(r.PackageSize, 10);
  EXPECT_EQ(r.ETag, QStringLiteral("\"release-etag\""));
  EXPECT_EQ(r.Kind, 1);

  // A release equal to this build: a plain check (kind 2) hands nothing over, a forced one (kind
  // 3) does, and the unknown mode "whatever" is read as "optional".
  server_.UpdateManifest = Manifest(QStringLiteral("0.6.0-beta"), QStringLiteral("whatever"));
  EXPECT_FALSE(RunCheck(2, false, r));
  ASSERT_TRUE(RunCheck(3, true, r));
  EXPECT_TRUE(r.Forced);
  EXPECT_EQ(r.UpdateMode, QStringLiteral("optional"));
  EXPECT_EQ(r.Version, QStringLiteral("0.6.0-beta"));

  // With no manifest served, even a forced check hands over a result, marked NoRelease.
  server_.UpdateManifest = nullptr;
  ASSERT_TRUE(RunCheck(3, true, r));
  EXPECT_TRUE(r.NoRelease);
}

TEST_F(UpdateCheckTest, ASecondStartWhileOneRunsIsRefused) {
  // The 500 ms delay keeps the first check running while the second Start and the first PollResult
  // are tried.
  FakeHttpReply slow{204, {}, {}};
  slow.DelayMs = 500;
  server_.Script(QStringLiteral("/api/pos-updates/check"), slow);
  ASSERT_TRUE(TAppUpdateCheckService::Start(server_.BaseUrl(), {}, 3, true));
  EXPECT_FALSE(TAppUpdateCheckService::Start(server_.BaseUrl(), {}, 3, true));
  TAppUpdateCheckResult r;
  bool ready = false;
  // False because the first check is still waiting on the delayed reply.
  EXPECT_FALSE(TAppUpdateCheckService::PollResult(r, ready));
  ASSERT_TRUE(PumpUntil([&] { return TAppUpdateCheckService::PollResult(r, ready); }));
  EXPECT_TRUE(ready);
  EXPECT_TRUE(r.NoRelease);
  // PollResult already took the result, so nothing is left; the single recorded request shows the
  // refused Start sent none.
  EXPECT_FALSE(TAppUpdateCheckService::TryTakeResult(r));  // taken once
  EXPECT_EQ(server_.Requests(QStringLiteral("/api/pos-updates/check")).size(), 1u);
}

// ---- download --------------------------------------------------------------------------

namespace {

class UpdateDownloadTest : public SyncTest {
 protected:
  // files_ must be listening before any test builds a release pointing at its URL; the download
  // service's two time-outs are set to test values.
  void SetUp() override {
    SyncTest::SetUp();
    ASSERT_TRUE(files_.Start());
    TAppUpdateDownloadService::SetTimeoutsForTest(3000, 1500);
  }
  // Shutdown comes first so no transfer is still reading from files_ when it stops; the time-outs
  // are then set to 0 so the values above do not carry into later tests.
  void TearDown() override {
    TAppUpdateDownloadService::Shutdown(5000);
    files_.Stop();
    TAppUpdateDownloadService::SetTimeoutsForTest(0, 0);
    SyncTest::TearDown();
  }

  // A release whose size and lowercase hex SHA-256 match body exactly, served from files_; tests
  // change one field to make one check fail.
  TAppUpdateCheckResult Release(const QByteArray& body) {
    TAppUpdateCheckResult r;
    r.Success = true;
    r.ReleaseId = QStringLiteral("42");
    r.Version = QStringLiteral("0.7.0");
    r.DownloadUrl = files_.Url();
    r.PackageSize = body.size();
    r.Sha256 = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    r.Kind = 2;
    return r;
  }

  TAppUpdateDownloadResult Download(const TAppUpdateCheckResult& release) {
    EXPECT_TRUE(TAppUpdateDownloadService::Start(release));
    TAppUpdateDownloadResult result;
    // Waits until a finished download's result has been taken out of the service.
    EXPECT_TRUE(PumpUntil([&] { return TAppUpdateDownloadService::TryTakeResult(result); }));
    return result;
  }

  QStringList UpdateFiles() const {
    // Hidden files are listed too, so a leftover temporary file would also show.
    return QDir(TAppUpdateDownloadService::GetUpdatesFolder()).entryList(QDir::Files | QDir::Hidden);
  }

  void Serve(const FakeHttpReply& reply) { files_.Serve(reply); }

  FakeInstallerServer files_;
};

QByteArray InstallerBody() { return FakeInstallerServer::ScriptInstaller(200000); }

}  // namespace

TEST_F(UpdateDownloadTest, AVerifiedInstallerIsKeptExecutableAndStartsWithItsArguments) {
  const QByteArray body = InstallerBody();
  Serve(FakeHttpReply{200, {}, body});
  TAppUpdateCheckResult release = Release(body);
  release.Sha256 = release.Sha256.toUpper();  // the manifest's case does not matter
  const TAppUpdateDownloadResult r = Download(release);
  ASSERT_TRUE(r.Success) << r.ErrorMessage.toStdString();
  EXPECT_EQ(r.Kind, 2);
  const QString expected =
      TAppUpdateDownloadService::GetUpdatesFolder() + QStringLiteral("/ruzezeru-ri-release-42.run");
  EXPECT_EQ(r.InstallerPath, expected);
  // The installer is named after the release id, and it is the only file left in the updates
  // folder.
  EXPECT_EQ(UpdateFiles(), QStringList{QStringLiteral("ruzezeru-ri-release-42.run")});
  EXPECT_TRUE(QFileInfo(expected).isExecutable());
  // -1 once no download is running.
  EXPECT_EQ(TAppUpdateDownloadService::GetProgressPercent(), -1);

  ASSERT_TRUE(TAppUpdateDownloadService::LaunchInstaller(expected));
  QFile args(expected + QStringLiteral(".args"));
  // The served installer writes its arguments, one per line, to a .args file beside itself; the
  // wait covers the time it takes to start and write.
  ASSERT_TRUE(PumpUntil([&] { return args.exists() && args.size() > 0; }));
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  EXPECT_EQ(args.readAll(), "/VERYSILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n");
  // A path with no file behind it is refused.
  EXPECT_FALSE(TAppUpdateDownloadService::LaunchInstaller(expected + QStringLiteral(".gone")));
}

TEST_F(UpdateDownloadTest, EveryBadDownloadLeavesNoFileAndSaysWhy) {
  const QByteArray body = InstallerBody();
  struct Case {
    const char* name;
    std::function<void(TAppUpdateCheckResult&, FakeHttpReply&)> change;
    const char* message;  // empty: any transport message
  };
  // Every case starts from a matching release and a plain 200 reply of the same body and changes
  // one thing; the release id goes into the installer's file name (see the test above), so an id
  // with anything but digits is refused.
  const Case cases[] = {
      {"plain http", [](auto& r, auto&) { r.DownloadUrl.replace(QStringLiteral("https:"), QStringLiteral("http:")); },
       "Update download URL must use HTTPS"},
      {"size missing", [](auto& r, auto&) { r.PackageSize = 0; }, "Update integrity metadata is incomplete"},
      {"digest missing", [](auto& r, auto&) { r.Sha256.clear(); }, "Update integrity metadata is incomplete"},
      {"digest of 63", [](auto& r, auto&) { r.Sha256.chop(1); }, "Update integrity metadata is incomplete"},
      {"id not digits", [](auto& r, auto&) { r.ReleaseId = QStringLiteral("../42"); }, "Incomplete update manifest"},
      {"size too small", [](auto& r, auto&) { r.PackageSize -= 1; }, "Installer size verification failed"},
      {"size too large", [](auto& r, auto&) { r.PackageSize += 1; }, "Installer size verification failed"},
      {"wrong digest", [](auto& r, auto&) { r.Sha256[0] = r.Sha256[0] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0'); },
       "Installer SHA-256 verification failed"},
      {"body far longer than announced",
       [](auto& r, auto& reply) {
         // A 4 MiB body against an announced 1000 bytes must fail on size, not run on until the
         // body ends.
         reply.Body = QByteArray(4 * 1024 * 1024, 'x');
         r.PackageSize = 1000;
       },
       "Installer size verification failed"},
      {"404", [](auto&, auto& reply) { reply.Status = 404; }, "Installer download failed (HTTP 404)"},
      {"stalled body", [](auto&, auto& reply) { reply.StallAfterBytes = 1000; }, ""},
      {"cut off", [](auto&, auto& reply) { reply.CloseMidBody = true; }, ""},
  };
  for (const Case& c : cases) {
    TAppUpdateCheckResult release = Release(body);
    FakeHttpReply reply{200, {}, body};
    c.change(release, reply);
    Serve(reply);
    const TAppUpdateDownloadResult r = Download(release);
    EXPECT_FALSE(r.Success) << c.name;
    // An empty expected message leaves the transport failure's text open; it only has to exist.
    if (*c.message)
      EXPECT_EQ(r.ErrorMessage, QString::fromUtf8(c.message)) << c.name;
    else
      EXPECT_FALSE(r.ErrorMessage.isEmpty()) << c.name;
    EXPECT_TRUE(r.InstallerPath.isEmpty()) << c.name;
    // After every failure the updates folder is empty: no installer and no temporary file.
    EXPECT_EQ(UpdateFiles(), QStringList()) << c.name;
  }
}

TEST_F(UpdateDownloadTest, AStartIsRefusedWhileAResultWaitsAndProgressFollowsTheManifestSize) {
  const QByteArray body = InstallerBody();
  FakeHttpReply stall{200, {}, body};
  // Stalling after half the body holds progress at 50, as progress is counted against the
  // manifest's PackageSize, which Release sets to the body's full size.
  stall.StallAfterBytes = body.size() / 2;
  Serve(stall);
  TAppUpdateDownloadService::SetTimeoutsForTest(3000, 60000);
  ASSERT_TRUE(TAppUpdateDownloadService::Start(Release(body)));
  EXPECT_FALSE(TAppUpdateDownloadService::Start(Release(body)));
  ASSERT_TRUE(PumpUntil([] { return TAppUpdateDownloadService::GetProgressPercent() == 50; }));

  // Exit during the transfer: bounded, and neither the installer nor its
  // temporary file stays behind.
  QElapsedTimer t;
  t.start();
  // Shutdown during the stalled transfer must return within its 3000 ms bound, with 500 ms of
  // slack, and leave the updates folder empty.
  TAppUpdateDownloadService::Shutdown(3000);
  EXPECT_LT(t.elapsed(), 3500);
  EXPECT_FALSE(TAppUpdateDownloadService::IsRunning());
  EXPECT_EQ(UpdateFiles(), QStringList());

  Serve(FakeHttpReply{200, {}, body});
  ASSERT_TRUE(TAppUpdateDownloadService::Start(Release(body)));
  ASSERT_TRUE(PumpUntil([] { return !TAppUpdateDownloadService::IsRunning(); }));
  // A finished download's result blocks a new Start until TryTakeResult takes it; a second take
  // then finds nothing.
  EXPECT_FALSE(TAppUpdateDownloadService::Start(Release(body)));  // the result is not taken yet
  TAppUpdateDownloadResult r;
  ASSERT_TRUE(TAppUpdateDownloadService::TryTakeResult(r));
  EXPECT_TRUE(r.Success);
  EXPECT_FALSE(TAppUpdateDownloadService::TryTakeResult(r));
}
