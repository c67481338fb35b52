#pragma once

#include "sync/http_client.h"

#include <QString>

#include <cstdint>

// What the update API says about the release assigned to this installation.
struct TAppUpdateCheckResult {
  bool Success = false;      // the check completed (also without a release and on 304)
  bool NoRelease = false;    // 204
  bool NotModified = false;  // 304
  int HttpStatus = 0;
  QString ETag;
  QString ReleaseId;  // digits only
  QString Version;
  QString DownloadUrl;
  std::int64_t PackageSize = 0;
  QString Sha256;               // lower case
  QString PublisherThumbprint;  // upper case; carried along only
  QString UpdateMode;           // "required" or "optional"
  QString MinimumSupportedVersion;
  bool Forced = false;
  std::uint8_t Kind = 0;
  QString ErrorMessage;
};

// This build as the update API knows it.
namespace AppUpdateInfo {
QString RunningVersion();  // the build's version without its leading "v"
inline QString Channel() { return QStringLiteral("beta"); }
inline QString Platform() { return QStringLiteral("linux-x86_64"); }
inline QString AppCode() { return QStringLiteral("ruzezeru-ri"); }
// A release id goes into file names: only a non-empty run of ASCII digits is one.
bool IsReleaseId(const QString& text);
}  // namespace AppUpdateInfo

class TAppUpdateClient {
 public:
  // GET /api/pos-updates/check. Never throws: a reply that is not a JSON object
  // is a failed result like any other.
  static TAppUpdateCheckResult CheckForUpdate(const QString& baseUrl, const QString& storeId, const QString& etag,
                                              const TCancelFlagPtr& cancel = nullptr);
  // Byte-wise percent-encoding of the update API's query values.
  static QString EncodeQueryValue(const QString& value);
};

// One update check at a time on a worker; the result is handed to the main
// thread under a lock, exactly once. Without force, failures, empty replies and
// releases that are not newer than this build are only logged.
// Main thread only.
class TAppUpdateCheckService {
 public:
  // False when a check is running.
  static bool Start(const QString& baseUrl, const QString& storeId, std::uint8_t kind, bool force);
  static bool TryTakeResult(TAppUpdateCheckResult& result);
  // False while a check runs; else true, with `ready` telling whether a result
  // was waiting (it is then taken).
  static bool PollResult(TAppUpdateCheckResult& result, bool& ready);
  static bool IsRunning();
  // At exit: aborts the running request and waits for the worker, at most
  // `waitMs`; a worker that does not end in time is left alone (it shares only
  // state that lives as long as the process).
  static void Shutdown(int waitMs = 3000);
};
