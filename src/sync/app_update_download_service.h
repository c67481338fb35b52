#pragma once

#include "sync/app_update_check_service.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

struct TAppUpdateDownloadResult {
  bool Success = false;
  QString InstallerPath;  // the verified installer
  QString ReleaseId;
  QString Version;
  std::uint8_t Kind = 0;  // the kind of the check whose release this is
  QString ErrorMessage;
};

// Downloads the installer a manifest names over https into the data folder's
// "updates" folder under a temporary name, never more bytes than the manifest
// announces, verifies its size and SHA-256, and only then gives it its final
// name and marks it executable. One download at a time, on a worker; progress
// and result reach the main thread under a lock. Main thread only.
class TAppUpdateDownloadService {
 public:
  // False when a download runs or its result has not been taken yet.
  static bool Start(const TAppUpdateCheckResult& release);
  static bool TryTakeResult(TAppUpdateDownloadResult& result);
  // 0..100 while a download runs and data has come; -1 otherwise.
  static int GetProgressPercent();
  static bool IsRunning();
  // Starts the installer detached with the installer arguments; true when the
  // process was started.
  static bool LaunchInstaller(const QString& installerPath);
  // At exit: aborts the transfer and waits at most `waitMs`; a worker that
  // does not end in time is left alone.
  static void Shutdown(int waitMs = 3000);

  static QString GetUpdatesFolder();
  static QString InstallerFileName(const QString& releaseId);
  static QStringList InstallerArguments();

  // Tests: shorter time-outs (0 restores the defaults).
  static void SetTimeoutsForTest(int connectMs, int transferMs);
};
