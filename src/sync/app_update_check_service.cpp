/*
 * Asks the update API whether a newer release is assigned to this installation and hands the
 * answer to the main thread. TAppUpdateClient builds the GET URL and headers, sends them through
 * THttpClient and turns the reply into a TAppUpdateCheckResult. TAppUpdateCheckService runs that
 * check on one worker at a time. The worker and the main thread share one CheckState under its
 * mutex: Start sets Running, the worker stores a result and clears Running, and TryTakeResult or
 * PollResult takes a stored result once. Shutdown cancels the request and drops any result not yet
 * taken.
 */
#include "sync/app_update_check_service.h"

#include "core/app_log.h"
#include "core/app_text.h"
#include "core/app_version.h"
#include "sync/server_api_client.h"
#include "sync/sync_json.h"
#include "sync/worker_thread.h"

#include <QPointer>

#include <mutex>

namespace AppUpdateInfo {

// Drops one leading "v" or "V", so "v1.4.2" is sent and compared as "1.4.2".
QString RunningVersion() {
  QString v = AppVersion::CurrentAppVersion();
  if (v.startsWith(QLatin1Char('v')) || v.startsWith(QLatin1Char('V'))) v.remove(0, 1);
  return v;
}

bool IsReleaseId(const QString& text) {
  if (text.isEmpty()) return false;
  // Compares UTF-16 units, so only ASCII '0' to '9' pass; digits of other scripts fail.
  for (QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

}  // namespace AppUpdateInfo

QString TAppUpdateClient::EncodeQueryValue(const QString& value) {
  // Besides these, every byte below 33 or above 126 is escaped, so spaces and all non-ASCII UTF-8
  // bytes become %XX.
  static const QByteArray kReserved = QByteArrayLiteral("\"#%&+/:;<=>?@[\\]^_`{|}~");
  QString out;
  for (unsigned char b : value.toUtf8()) {
    if (b < 33 || b > 126 || kReserved.contains(static_cast<char>(b)))
      out += QLatin1Char('%') + QString::number(b, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    else
      out += QLatin1Char(static_cast<char>(b));
  }
  return out;
}

TAppUpdateCheckResult TAppUpdateClient::CheckForUpdate(const QString& baseUrl, const QString& storeId,
                                                       const QString& etag, const TCancelFlagPtr& cancel) {
  using SyncJson::json;
  TAppUpdateCheckResult r;
  // App code and platform go in unencoded; channel, version and store id pass through
  // EncodeQueryValue.
  QString url = TServerApiClient::TrimTrailingSlash(baseUrl) + QStringLiteral("/api/pos-updates/check") +
                QStringLiteral("?appCode=") + AppUpdateInfo::AppCode() + QStringLiteral("&platform=") +
                AppUpdateInfo::Platform() + QStringLiteral("&channel=") + EncodeQueryValue(AppUpdateInfo::Channel()) +
                QStringLiteral("&currentVersion=") + EncodeQueryValue(AppUpdateInfo::RunningVersion());
  const QString store = AppText::Trim(storeId);
  // A blank store id leaves the parameter out.
  if (!store.isEmpty()) url += QStringLiteral("&storeId=") + EncodeQueryValue(store);

  THttpRequest request;
  request.Url = url;
  request.ConnectTimeoutMs = 10000;
  request.TransferTimeoutMs = 25000;
  request.Headers.append(std::make_pair(QByteArray("Accept"), QByteArray("application/json")));
  const QString tag = AppText::Trim(etag);
  // The ETag is sent as If-None-Match only when it is not blank; RunCheck always passes an empty
  // one.
  if (!tag.isEmpty()) request.Headers.append(std::make_pair(QByteArray("If-None-Match"), tag.toUtf8()));

  const THttpResponse response = THttpClient::Send(request, cancel);
  // A status outside this list reports the client's error text, or failing that a generic status
  // line.
  static const int kAccepted[] = {200, 204, 304, 400, 429, 500, 502, 503};
  const bool accepted = std::find(std::begin(kAccepted), std::end(kAccepted), response.Status) != std::end(kAccepted);
  r.HttpStatus = response.Status;
  if (!accepted) {
    r.ErrorMessage = !response.Error.isEmpty()
                         ? response.Error
                         : QStringLiteral("HTTP/1.1 %1 Unexpected status").arg(response.Status);
    return r;
  }
  // The ETag is kept for every listed status, before the 204 and 304 returns.
  r.ETag = response.Header("ETag");
  if (response.Status == 204) {
    r.Success = r.NoRelease = true;
    return r;
  }
  if (response.Status == 304) {
    r.Success = r.NotModified = true;
    return r;
  }
  // 400, 429, 500, 502 and 503 end here as failures with the status in the message.
  if (response.Status != 200) {
    r.ErrorMessage = QStringLiteral("Update check failed (HTTP %1)").arg(response.Status);
    return r;
  }
  json root;
  if (!SyncJson::ParseObject(response.Body, root)) {
    r.ErrorMessage = QStringLiteral("Invalid update manifest");
    return r;
  }
  // A missing schemaVersion reads as 0 and is refused, like every value other than 1.
  if (SyncJson::Int64Field(root, "schemaVersion", 0) != 1) {
    r.ErrorMessage = QStringLiteral("Unsupported update manifest schema");
    return r;
  }
  const json* release = SyncJson::Object(root, "release");
  const json* policy = SyncJson::Object(root, "policy");
  if (!release || !policy) {
    r.ErrorMessage = QStringLiteral("Invalid update manifest");
    return r;
  }
  r.ReleaseId = SyncJson::StringField(*release, "id");
  r.Version = SyncJson::StringField(*release, "version");
  r.DownloadUrl = SyncJson::StringField(*release, "downloadUrl");
  r.PackageSize = SyncJson::Int64Field(*release, "packageSize", 0);
  // Hash and thumbprint are stored in one case whatever case the manifest used.
  r.Sha256 = AppText::LowerAscii(SyncJson::StringField(*release, "sha256"));
  r.PublisherThumbprint = AppText::UpperAscii(SyncJson::StringField(*release, "publisherThumbprint"));
  // Any updateMode other than "required", blank or unknown, becomes "optional".
  r.UpdateMode = AppText::SameText(AppText::Trim(SyncJson::StringField(*policy, "updateMode")), QStringLiteral("required"))
                     ? QStringLiteral("required")
                     : QStringLiteral("optional");
  r.MinimumSupportedVersion = SyncJson::StringField(*policy, "minimumSupportedVersion");
  // Success needs an all-digit release id, a version and a download URL; size, hash and thumbprint
  // are not checked here.
  if (AppUpdateInfo::IsReleaseId(r.ReleaseId) && !r.Version.isEmpty() && !r.DownloadUrl.isEmpty())
    r.Success = true;
  else
    r.ErrorMessage = QStringLiteral("Incomplete update manifest");
  return r;
}

namespace {

// Shared with the worker. It is never freed, so a worker abandoned at exit can
// still take the lock safely.
struct CheckState {
  std::mutex Lock;
  bool Running = false;
  bool ResultReady = false;
  TAppUpdateCheckResult LastResult;
};

CheckState& State() {
  // A function-local static is initialised once even under concurrent first calls, and a leaked
  // pointer has no destructor run at exit.
  static CheckState* state = new CheckState;
  return *state;
}

// Main thread only.
QPointer<TWorkerThread>& CurrentWorker() {
  // The QPointer turns null by itself once the worker object is destroyed.
  static QPointer<TWorkerThread> worker;
  return worker;
}

QString YesNo(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

void RunCheck(TWorkerThread& self, const QString& baseUrl, const QString& storeId, std::uint8_t kind, bool force) {
  CheckState& state = State();
  AppLog::WriteLog(QStringLiteral("AppUpdateCheck: started kind=%1 force=%2").arg(kind).arg(YesNo(force)));
  TAppUpdateCheckResult r;
  try {
    r = TAppUpdateClient::CheckForUpdate(baseUrl, storeId, QString(), self.CancelFlag());
  } catch (const std::exception& e) {
    r = TAppUpdateCheckResult{};
    r.ErrorMessage = QString::fromUtf8(e.what());
    AppLog::WriteLog(QStringLiteral("AppUpdateCheck: exception ") + r.ErrorMessage);
  }
  // Forced and Kind are set on every result, failures included, so the main thread can tell which
  // request it answers.
  r.Forced = force;
  r.Kind = kind;
  const QString current = AppUpdateInfo::RunningVersion();
  // Without force, only a successful check with a strictly newer version reaches the main thread.
  // With force, every outcome does, a release that is not newer included.
  bool handOver = true;
  if (!r.Success) {
    AppLog::WriteLog(QStringLiteral("AppUpdateCheck: failed HTTP=%1 message=%2").arg(r.HttpStatus).arg(r.ErrorMessage));
    handOver = force;
  } else if (r.NoRelease) {
    AppLog::WriteLog(QStringLiteral("AppUpdateCheck: no published release"));
    handOver = force;
  } else if (r.NotModified) {
    AppLog::WriteLog(QStringLiteral("AppUpdateCheck: not modified"));
    handOver = force;
  } else if (!force && AppVersion::CompareVersions(r.Version, current) <= 0) {
    AppLog::WriteLog(QStringLiteral("AppUpdateCheck: assigned version is not newer assigned=%1 current=%2")
                         .arg(r.Version, current));
    handOver = false;
  } else {
    AppLog::WriteLog(QStringLiteral("AppUpdateCheck: release=%1 assigned=%2 current=%3 mode=%4")
                         .arg(r.ReleaseId, r.Version, current, r.UpdateMode));
  }
  // Result and Running change together under the lock, so a poller never sees Running cleared
  // before the result is stored.
  std::lock_guard lock(state.Lock);
  if (handOver) {
    state.LastResult = r;
    state.ResultReady = true;
  }
  state.Running = false;
}

}  // namespace

bool TAppUpdateCheckService::Start(const QString& baseUrl, const QString& storeId, std::uint8_t kind, bool force) {
  CheckState& state = State();
  {
    std::lock_guard lock(state.Lock);
    // Running is claimed before the worker exists, so a second Start in between is refused.
    if (state.Running) return false;
    state.Running = true;
  }
  try {
    CurrentWorker() = TWorkerThread::Start(
        [baseUrl, storeId, kind, force](TWorkerThread& self) { RunCheck(self, baseUrl, storeId, kind, force); });
  } catch (...) {
    std::lock_guard lock(state.Lock);
    state.Running = false;
    throw;
  }
  return true;
}

bool TAppUpdateCheckService::TryTakeResult(TAppUpdateCheckResult& result) {
  CheckState& state = State();
  std::lock_guard lock(state.Lock);
  // Unlike PollResult, this takes a waiting result even while another check runs.
  if (!state.ResultReady) return false;
  result = state.LastResult;
  state.ResultReady = false;
  return true;
}

bool TAppUpdateCheckService::PollResult(TAppUpdateCheckResult& result, bool& ready) {
  CheckState& state = State();
  std::lock_guard lock(state.Lock);
  ready = false;
  // While a check runs, nothing is taken and ready stays false.
  if (state.Running) return false;
  ready = state.ResultReady;
  if (ready) {
    result = state.LastResult;
    state.ResultReady = false;
  }
  return true;
}

bool TAppUpdateCheckService::IsRunning() {
  CheckState& state = State();
  std::lock_guard lock(state.Lock);
  return state.Running;
}

void TAppUpdateCheckService::Shutdown(int waitMs) {
  // The slot is cleared first, so it is empty whether or not the wait succeeds.
  QPointer<TWorkerThread> worker = CurrentWorker();
  CurrentWorker().clear();
  if (worker) {
    worker->RequestCancel();
    if (!worker->WaitFor(waitMs)) AppLog::WriteLog(QStringLiteral("AppUpdateCheck: shutdown wait timed out"));
  }
  CheckState& state = State();
  std::lock_guard lock(state.Lock);
  state.ResultReady = false;
  // A worker still running after the wait keeps Running set, so Start keeps refusing until that
  // worker clears it itself.
  if (!worker || worker->isFinished()) state.Running = false;
}
