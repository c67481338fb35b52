/*
 * Downloads one release installer at a time on a TWorkerThread and shares progress and outcome
 * with the main thread through a process-wide DownloadState guarded by its mutex. Start marks the
 * state running and launches a worker that runs RunDownload. RunDownload calls Download, turns a
 * thrown Failure or std::exception into a failed result, then stores the result and clears
 * Running. Download checks the release metadata, streams the body into a ".tmp" file capped at the
 * announced size, verifies size and SHA-256, and only then renames the file to the installer name.
 * The main thread polls GetProgressPercent or IsRunning and takes the result once with
 * TryTakeResult, and Start refuses until that result has been taken.
 */
#include "sync/app_update_download_service.h"

#include "core/app_file_utils.h"
#include "core/app_log.h"
#include "core/app_paths.h"
#include "core/app_text.h"
#include "sync/worker_thread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// Shared with the worker; never freed, so a worker abandoned at exit can still
// take the lock safely.
struct DownloadState {
  // Guards every other field. The worker takes it in SetProgress and RunDownload, and the main
  // thread takes it in Start, TryTakeResult, GetProgressPercent, IsRunning and Shutdown.
  std::mutex Lock;
  // Set by Start before the worker exists. Cleared by RunDownload when it stores a result, by
  // Start when the worker could not be launched, or by Shutdown once the worker has finished.
  bool Running = false;
  // While true, Start refuses a new download. TryTakeResult or Shutdown clears it.
  bool ResultReady = false;
  TAppUpdateDownloadResult LastResult;
  // -1 until the first chunk arrives, then 0..100 as set by SetProgress.
  int Progress = -1;
};

DownloadState& State() {
  // Allocated on the heap and never deleted, so no static destructor runs at exit while an
  // abandoned worker may still lock it.
  static DownloadState* state = new DownloadState;
  return *state;
}

// A QPointer reads as null once the worker object is destroyed, which lets Shutdown tell whether
// there is anything to cancel.
QPointer<TWorkerThread>& CurrentWorker() {
  static QPointer<TWorkerThread> worker;
  return worker;
}

// Zero (or any non-positive value) makes Download use its defaults of 15000 ms to connect and
// 120000 ms for the transfer. These are atomic because a test thread writes them and the worker
// reads them.
std::atomic<int> gConnectMs{0};
std::atomic<int> gTransferMs{0};

// Carries the message for the result. It is thrown only inside Download and caught in RunDownload,
// separately from std::exception.
struct Failure {
  QString Text;
};

// Rounds to the nearest whole percent and clamps it to 0..100. For example, 1 of 3 bytes is 33.33,
// giving 33, and 2 of 3 is 66.67, giving 67. When total is non-positive, the stored progress is
// left as it was.
void SetProgress(std::int64_t received, std::int64_t total) {
  if (total <= 0) return;
  const double exact = static_cast<double>(received) * 100.0 / static_cast<double>(total);
  const int percent = std::clamp(static_cast<int>(std::lround(exact)), 0, 100);
  DownloadState& state = State();
  std::lock_guard lock(state.Lock);
  state.Progress = percent;
}

void Download(TWorkerThread& self, const TAppUpdateCheckResult& release, TAppUpdateDownloadResult& r) {
  if (!AppText::LowerAscii(AppText::Trim(release.DownloadUrl)).startsWith(QStringLiteral("https://")))
    throw Failure{QStringLiteral("Update download URL must use HTTPS")};
  // PackageSize is both the byte cap during transfer and the final size check, so it must be
  // positive. Only the hash length is checked here; its content is compared after the download.
  if (release.PackageSize <= 0 || release.Sha256.size() != 64)
    throw Failure{QStringLiteral("Update integrity metadata is incomplete")};
  if (!AppUpdateInfo::IsReleaseId(release.ReleaseId)) throw Failure{QStringLiteral("Incomplete update manifest")};

  // mkpath also returns true when the folder already exists.
  const QString folder = TAppUpdateDownloadService::GetUpdatesFolder();
  if (!QDir().mkpath(folder)) throw Failure{QStringLiteral("Cannot create the folder ") + folder};
  const QString installer = folder + QLatin1Char('/') + TAppUpdateDownloadService::InstallerFileName(release.ReleaseId);
  const QString temp = installer + QStringLiteral(".tmp");
  // Clears a temp file left by an earlier run. Opening with Truncate below would empty it anyway.
  QFile::remove(temp);

  // Any exception from here on removes the partial temp file and is rethrown, so only a fully
  // verified installer survives under the final name.
  try {
    QFile file(temp);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw Failure{QStringLiteral("Cannot create ") + temp + QStringLiteral(": ") + file.errorString()};
    std::int64_t received = 0;
    THttpRequest request;
    request.Url = AppText::Trim(release.DownloadUrl);
    request.ConnectTimeoutMs = gConnectMs.load() > 0 ? gConnectMs.load() : 15000;
    request.TransferTimeoutMs = gTransferMs.load() > 0 ? gTransferMs.load() : 120000;
    // The manifest's size is the limit: a server that sends more is cut off at
    // once instead of filling the disk.
    request.OnData = [&](const QByteArray& chunk, QString& error) {
      // The check runs before the write, so a chunk that would cross the limit is rejected whole
      // and the temp file never grows past PackageSize. For example, with a limit of 1000, 900
      // received and a 200-byte chunk, 1100 > 1000 aborts the transfer.
      if (received + chunk.size() > release.PackageSize) {
        error = QStringLiteral("Installer size verification failed");
        return false;
      }
      if (file.write(chunk) != chunk.size()) {
        error = QStringLiteral("Cannot write ") + temp + QStringLiteral(": ") + file.errorString();
        return false;
      }
      received += chunk.size();
      // Progress is measured against the manifest size, not against any size the server reports.
      SetProgress(received, release.PackageSize);
      return true;
    };
    // Blocks this worker until the transfer ends. OnData runs on this thread during the call, and
    // the worker's cancel flag lets Shutdown abort it.
    const THttpResponse response = THttpClient::Send(request, self.CancelFlag());
    // Flushes and closes before the checks so that the size and hash below read exactly what was
    // written.
    const bool flushed = file.flush();
    file.close();
    // Status 0 means no complete reply arrived. Error then carries the reason, including the text
    // set by OnData.
    if (response.Status == 0) throw Failure{response.Error};
    if (response.Status != 200) throw Failure{QStringLiteral("Installer download failed (HTTP %1)").arg(response.Status)};
    if (!flushed) throw Failure{QStringLiteral("Cannot write ") + temp};
    // Catches a body that ended short of the announced size.
    if (QFileInfo(temp).size() != release.PackageSize) throw Failure{QStringLiteral("Installer size verification failed")};
    if (!AppText::SameText(AppFileUtils::FileSha256Hex(temp), release.Sha256))
      throw Failure{QStringLiteral("Installer SHA-256 verification failed")};
    // Past this point the file would stay: an exit that asked to stop keeps nothing.
    if (self.CancelRequested()) throw Failure{QStringLiteral("Request cancelled")};
    // Removes the old file first because QFile::rename does not overwrite an existing target.
    QFile::remove(installer);
    if (!QFile::rename(temp, installer)) throw Failure{QStringLiteral("Failed to finalize installer download")};
    // Read, write and execute for the owner only.
    QFile::setPermissions(installer, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  } catch (...) {
    QFile::remove(temp);
    throw;
  }
  r.Success = true;
  r.InstallerPath = installer;
  AppLog::WriteLog(QStringLiteral("AppUpdateDownload: verified ") + release.Version);
}

// Runs as the worker body. The release identity fields are copied first, so a failed result still
// names the release it was for.
void RunDownload(TWorkerThread& self, const TAppUpdateCheckResult& release) {
  TAppUpdateDownloadResult r;
  r.ReleaseId = release.ReleaseId;
  r.Version = release.Version;
  r.Kind = release.Kind;
  try {
    Download(self, release, r);
  } catch (const Failure& f) {
    r.Success = false;
    r.InstallerPath.clear();
    r.ErrorMessage = f.Text;
  } catch (const std::exception& e) {
    r.Success = false;
    r.InstallerPath.clear();
    r.ErrorMessage = QString::fromUtf8(e.what());
  }
  if (!r.Success) AppLog::WriteLog(QStringLiteral("AppUpdateDownload: ") + r.ErrorMessage);
  DownloadState& state = State();
  std::lock_guard lock(state.Lock);
  // Storing the result and clearing Running under one lock means the main thread never sees
  // Running false without the result being ready.
  state.LastResult = r;
  state.ResultReady = true;
  state.Running = false;
}

}  // namespace

QString TAppUpdateDownloadService::GetUpdatesFolder() { return AppPaths::DataFolder() + QStringLiteral("/updates"); }

QString TAppUpdateDownloadService::InstallerFileName(const QString& releaseId) {
  // For example, release id "abc" becomes "ruzezeru-ri-release-abc.run" inside GetUpdatesFolder().
  return QStringLiteral("ruzezeru-ri-release-") + releaseId + QStringLiteral(".run");
}

QStringList TAppUpdateDownloadService::InstallerArguments() {
  return {QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"), QStringLiteral("/NORESTART")};
}

// Passing 0 restores the defaults because Download treats non-positive values as unset.
void TAppUpdateDownloadService::SetTimeoutsForTest(int connectMs, int transferMs) {
  gConnectMs = connectMs;
  gTransferMs = transferMs;
}

bool TAppUpdateDownloadService::Start(const TAppUpdateCheckResult& release) {
  DownloadState& state = State();
  {
    std::lock_guard lock(state.Lock);
    // The test and the set happen in one critical section, so two callers cannot both start a
    // download.
    if (state.Running || state.ResultReady) return false;
    state.Running = true;
    state.Progress = -1;
  }
  try {
    // The release is captured by value, so the worker keeps its own copy after Start returns.
    CurrentWorker() = TWorkerThread::Start([release](TWorkerThread& self) { RunDownload(self, release); });
  } catch (...) {
    std::lock_guard lock(state.Lock);
    state.Running = false;
    throw;
  }
  return true;
}

bool TAppUpdateDownloadService::TryTakeResult(TAppUpdateDownloadResult& result) {
  DownloadState& state = State();
  std::lock_guard lock(state.Lock);
  // The result is handed out once. Clearing ResultReady lets the next Start through.
  if (!state.ResultReady) return false;
  result = state.LastResult;
  state.ResultReady = false;
  return true;
}

int TAppUpdateDownloadService::GetProgressPercent() {
  DownloadState& state = State();
  std::lock_guard lock(state.Lock);
  // Returns -1 whenever no download is running, even if Progress still holds the last percentage.
  return state.Running ? state.Progress : -1;
}

bool TAppUpdateDownloadService::IsRunning() {
  DownloadState& state = State();
  std::lock_guard lock(state.Lock);
  return state.Running;
}

bool TAppUpdateDownloadService::LaunchInstaller(const QString& installerPath) {
  const QFileInfo info(installerPath);
  // Rejects an empty path or one that is not a regular file. The process is started with the
  // absolute path and an empty working-directory argument.
  if (installerPath.isEmpty() || !info.isFile()) return false;
  const bool started = QProcess::startDetached(info.absoluteFilePath(), InstallerArguments(), QString());
  if (!started) AppLog::WriteLog(QStringLiteral("AppUpdateDownload: installer did not start ") + installerPath);
  return started;
}

void TAppUpdateDownloadService::Shutdown(int waitMs) {
  // The global pointer is cleared first, so a second Shutdown call does not wait on the same
  // worker again.
  QPointer<TWorkerThread> worker = CurrentWorker();
  CurrentWorker().clear();
  bool finished = true;
  if (worker) {
    worker->RequestCancel();
    // On a timeout the worker is left running and Running stays true, so Start keeps refusing new
    // downloads.
    finished = worker->WaitFor(waitMs);
    if (!finished)
      AppLog::WriteLog(QStringLiteral("AppUpdateDownload: shutdown wait timed out, abandoning download thread"));
  }
  DownloadState& state = State();
  std::lock_guard lock(state.Lock);
  if (finished) state.Running = false;
  // Any result that was not taken is discarded.
  state.ResultReady = false;
}
