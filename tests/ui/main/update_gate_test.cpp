/*
 * Drives TfrmMain's start-up update gate and its update badge end to end. A FakeStoreServer
 * answers the update check with a manifest and a FakeInstallerServer serves the package. A
 * ManualClock replaced into Clock lets HandleTick see pinned time pass only when a test advances
 * it. The manifest's size and SHA-256 come from the same body_ the file server serves, so serving
 * a different reply makes the download fail. ScriptedMessageBoxes answers dialogs in the order
 * scripted and counts any it was not told to expect. SetUp and TearDown enable and restore the
 * global endpoints, clock, random source and gate flag around each test.
 */
#include "core/app_clock.h"
#include "core/app_locale.h"
#include "data/server_session_service.h"
#include "support/fake_store_server.h"
#include "support/message_box_script.h"
#include "support/temp_env.h"
#include "support/fake_installer_server.h"
#include "sync/app_update_check_service.h"
#include "sync/app_update_download_service.h"
#include "sync/sync_service_state.h"
#include "sync/worker_thread.h"
#include "ui/kit/app_tile_button.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/main/sidebar_menu.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

class UpdateGateTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    TScreenRegistry::Clear();
    ASSERT_TRUE(files_.Start());
    ASSERT_TRUE(server_.Start());
    // The admin endpoint points at loopback port 1, where nothing is served.
    TServerSessionService::OverrideOfficialEndpoints(server_.BaseUrl(), QStringLiteral("http://127.0.0.1:1/admin"));
    TServerSessionService::EnsureDefaults();
    SyncCooldown::SetRandomSource([](int) { return 0; });
    // From here on, time moves only when clock_ is advanced.
    Clock::Replace(&clock_);
    // By default the package URL answers 200 with body_. Tests that want a failing download serve
    // another reply.
    Serve(FakeHttpReply{200, {}, body_});
  }
  void TearDown() override {
    // The window is destroyed first. The update services and workers are then stopped with 5 s
    // limits, and only after that are the gate flag, clock, random source and endpoints restored.
    window_.reset();
    TAppUpdateDownloadService::Shutdown(5000);
    TAppUpdateCheckService::Shutdown(5000);
    TWorkerThread::StopAll(5000);
    QCoreApplication::processEvents();
    TMainWindowServices::SetUpdateGateEnabled(false);
    Clock::Replace(nullptr);
    SyncCooldown::SetRandomSource({});
    TServerSessionService::OverrideOfficialEndpoints({}, {});
    files_.Stop();
    server_.Stop();
    TScreenRegistry::Clear();
    DbTest::TearDown();
  }

  // The release id is always "77" and the download URL is files_'s. The mode is passed as given,
  // and the tests use "Required", "required" and "optional" alike.
  FakeStoreServer::json Manifest(const char* version, const char* mode) const {
    return FakeStoreServer::json{
        {"schemaVersion", 1},
        {"release",
         {{"id", "77"},
          {"version", version},
          {"downloadUrl", files_.Url().toStdString()},
          {"packageSize", body_.size()},
          {"sha256", QCryptographicHash::hash(body_, QCryptographicHash::Sha256).toHex().toStdString()}}},
        {"policy", {{"updateMode", mode}}}};
  }

  void Serve(const FakeHttpReply& reply) { files_.Serve(reply); }

  // Replaces any earlier window. When the gate is enabled, it is already active once this returns.
  TfrmMain& ShowWindow() {
    window_ = std::make_unique<TfrmMain>();
    window_->show();
    return *window_;
  }

  // Ticks the window (100 ms of the pinned clock each) and runs its events
  // until `done`, at most 20 s of real time.
  bool TickUntil(const std::function<bool()>& done, int advanceMs = 100) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > 20000) return false;
      clock_.AdvanceMs(advanceMs);
      window_->HandleTick();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(5);
    }
    return true;
  }

  // The installer writes its .args file after it starts, so this polls up to 10 s for a non-empty
  // file. It returns an empty string if the file cannot be opened.
  QString ArgsOf(const QString& installer) {
    QFile args(installer + QStringLiteral(".args"));
    QElapsedTimer t;
    t.start();
    while (!(args.exists() && args.size() > 0) && t.elapsed() < 10000) QThread::msleep(20);
    if (!args.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(args.readAll());
  }

  ManualClock clock_{QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
  QByteArray body_ = FakeInstallerServer::ScriptInstaller(300000);
  FakeStoreServer server_;
  FakeInstallerServer files_;
  std::unique_ptr<TfrmMain> window_;
};

}  // namespace

TEST_F(UpdateGateTest, ARequiredReleaseIsDownloadedWithProgressAndInstalledBeforeSelling) {
  server_.UpdateManifest = Manifest("0.7.0", "Required");
  // The gate flag must be set before the window is built; ShowWindow asserts the gate straight
  // after.
  TMainWindowServices::SetUpdateGateEnabled(true);
  TfrmMain& w = ShowWindow();
  ASSERT_TRUE(w.UpdateGateActive());
  EXPECT_TRUE(w.UpdateGateOverlay()->isVisible());
  EXPECT_EQ(w.UpdateGateTitle(), QStringLiteral("POS를 준비하고 있습니다"));
  EXPECT_EQ(w.UpdateGateStatus(), QStringLiteral("업데이트 확인 중..."));

  QStringList statuses;
  // Records each status as it changes, since the download status shows only for a while.
  ASSERT_TRUE(TickUntil([&] {
    if (statuses.isEmpty() || statuses.back() != w.UpdateGateStatus()) statuses << w.UpdateGateStatus();
    return w.QuitRequested() || !w.UpdateGateActive();
  }));
  // A quit request is how the gate hands over to the installer.
  EXPECT_TRUE(w.QuitRequested());
  EXPECT_TRUE(statuses.contains(QStringLiteral("버전 0.7.0 다운로드 중...")));
  EXPECT_EQ(w.UpdateGateTitle(), QStringLiteral("업데이트를 설치합니다"));
  EXPECT_EQ(w.UpdateGateProgress(), 100);
  // State 3 is the badge state captioned "설치 준비 완료" in the retry test below.
  EXPECT_EQ(w.UpdateBadgeState(), 3);
  // The installer is launched with three silent flags, written one per line.
  EXPECT_EQ(ArgsOf(w.InstallerPath()), QStringLiteral("/VERYSILENT\n/SUPPRESSMSGBOXES\n/NORESTART\n"));
  // While the gate ran, no synchronisation job was started.
  EXPECT_TRUE(server_.Requests(QStringLiteral("/posSales")).empty());
}

TEST_F(UpdateGateTest, AStalledCheckOpensTheSalesScreenAfterTenSeconds) {
  FakeHttpReply stall;
  stall.Stall = true;
  // The check request never gets an answer.
  server_.Script(QStringLiteral("/api/pos-updates/check"), stall);
  TMainWindowServices::SetUpdateGateEnabled(true);
  TfrmMain& w = ShowWindow();
  ASSERT_TRUE(w.UpdateGateActive());
  // Steps of 1000 ms make the gate's 10 s limit reachable in a few ticks.
  ASSERT_TRUE(TickUntil([&] { return !w.UpdateGateActive(); }, 1000));
  EXPECT_GE(clock_.TickMs(), 10000u);
  EXPECT_LE(clock_.TickMs(), 11000u);
  EXPECT_FALSE(w.UpdateGateOverlay()->isVisible());
  // Once the gate gives up, a kind-2 background check is scheduled 21600 s ahead.
  EXPECT_EQ(w.Scheduler().UpdateCheckCountdown(), 21600);
  EXPECT_EQ(w.Scheduler().NextUpdateCheckKind(), 2);
}

TEST_F(UpdateGateTest, ARequiredDownloadThatFailsTwiceLeavesTheRetryBadge) {
  // A lowercase mode still makes the gate download, as the failure badge below shows.
  server_.UpdateManifest = Manifest("0.7.0", "required");
  // Every package request gets a 404, so each download attempt fails.
  Serve(FakeHttpReply::Json(404, "{}"));
  TMainWindowServices::SetUpdateGateEnabled(true);
  TfrmMain& w = ShowWindow();
  ASSERT_TRUE(TickUntil([&] { return !w.UpdateGateActive(); }));
  // A failed required download does not quit; it leaves state 4 with the retry caption.
  EXPECT_FALSE(w.QuitRequested());
  EXPECT_EQ(w.UpdateBadgeState(), 4);
  EXPECT_TRUE(w.UpdateBadge()->isVisible());
  EXPECT_EQ(w.UpdateBadge()->Caption(), QStringLiteral("업데이트 실패 · 재시도"));

  // The badge offers the download again; this time the file is there.
  Serve(FakeHttpReply{200, {}, body_});
  ScriptedMessageBoxes boxes;
  // Yes accepts the badge's offer to download again.
  boxes.Answer(MsgResult::Yes);
  w.HandleUpdateBadgeClick();
  // State 2 is the download in progress, and the badge is disabled meanwhile.
  EXPECT_EQ(w.UpdateBadgeState(), 2);
  EXPECT_FALSE(w.UpdateBadge()->isEnabled());
  ASSERT_TRUE(TickUntil([&] { return w.UpdateBadgeState() == 3; }));
  EXPECT_EQ(w.UpdateBadge()->Caption(), QStringLiteral("설치 준비 완료"));
  // The second Yes confirms the install, which quits the app.
  boxes.Answer(MsgResult::Yes);
  w.HandleUpdateBadgeClick();
  EXPECT_TRUE(w.QuitRequested());
  EXPECT_EQ(boxes.Unexpected(), 0);
}

TEST_F(UpdateGateTest, BackgroundAndManualChecksReachTheBadgeAndTheDialogs) {
  TfrmMain& w = ShowWindow();
  ScriptedMessageBoxes boxes;
  // Manual check with nothing assigned: a dialog says so.
  boxes.Answer(MsgResult::Ok);
  w.HandleForceUpdateClick();
  ASSERT_TRUE(TickUntil([&] { return !boxes.Requests().empty(); }));
  EXPECT_EQ(boxes.Requests().back().Text, QStringLiteral("서버에 배포 중인 업데이트가 없습니다."));

  // A background check offering a newer optional release shows the badge.
  server_.UpdateManifest = Manifest("0.7.0", "optional");
  // The check is started straight on the service rather than through the scheduler.
  ASSERT_TRUE(TAppUpdateCheckService::Start(server_.BaseUrl(), {}, 2, false));
  ASSERT_TRUE(TickUntil([&] { return w.UpdateBadgeState() == 1; }));
  EXPECT_TRUE(w.UpdateBadge()->isVisible());
  EXPECT_EQ(w.UpdateBadge()->Caption(), QStringLiteral("업데이트 있음"));
  EXPECT_EQ(w.PendingRelease().ReleaseId, QStringLiteral("77"));

  // A manual check of the running version asks about a reinstall.
  server_.UpdateManifest = Manifest("0.6.0-beta", "optional");
  boxes.Answer(MsgResult::No);
  const size_t before = boxes.Requests().size();
  w.HandleForceUpdateClick();
  ASSERT_TRUE(TickUntil([&] { return boxes.Requests().size() > before; }));
  EXPECT_TRUE(boxes.Requests().back().Text.startsWith(QStringLiteral("[같은 버전 강제 재설치]\r\n릴리스 ID: 77\r\n")))
      << boxes.Requests().back().Text.toStdString();
  // Answering No to the reinstall question leaves the badge at the update-available state.
  EXPECT_EQ(w.UpdateBadgeState(), 1);
  EXPECT_EQ(boxes.Unexpected(), 0);
}


