#include "data/local_backup_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/local_schema_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

QString TLocalBackupService::BackupFolder() { return TLocalSchemaManager::DataFolder() + QStringLiteral("/backups"); }

QString TLocalBackupService::TodayBackupPath() {
  return BackupFolder() + QStringLiteral("/ruzezeru-ri-") + TAppClock::Now().toString(QStringLiteral("yyyyMMdd")) +
         QStringLiteral(".db");
}

bool TLocalBackupService::IsIntegrityOk(const QString& path) {
  if (!QFileInfo(path).isFile()) return false;
  sqlite3* handle = TLocalSchemaManager::OpenReadOnlyHandle(path);
  try {
    const QString result = TLocalSchemaManager::QueryRawText(handle, QStringLiteral("PRAGMA integrity_check"));
    TLocalSchemaManager::CloseHandle(handle);
    return AppText::SameText(AppText::Trim(result), QStringLiteral("ok"));
  } catch (...) {
    TLocalSchemaManager::CloseHandle(handle);
    throw;
  }
}

void TLocalBackupService::PruneBackups() {
  static const QRegularExpression kName(QStringLiteral("^ruzezeru-ri-.{8}\\.db$"));
  const QDir folder(BackupFolder());
  QStringList files;
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name))
    if (kName.match(name).hasMatch()) files.append(folder.absoluteFilePath(name));
  std::sort(files.begin(), files.end());
  while (files.size() > kKeptCopies) {
    if (!QFile::remove(files.first())) {
      AppLog::WriteLog(QStringLiteral("LocalBackup: failed to prune ") + files.first());
      return;
    }
    files.removeFirst();
  }
}

void TLocalBackupService::RunDailyBackup() {
  QString tmp;
  try {
    const QString folder = BackupFolder();
    if (!QDir().mkpath(folder)) throw AppError(QStringLiteral("Cannot create the backup folder %1").arg(folder));
    const QString target = TodayBackupPath();

    if (QFileInfo::exists(target)) {
      bool healthy = false;
      try {
        healthy = IsIntegrityOk(target);
      } catch (const std::exception& e) {
        // Something that is not a database under today's name would otherwise
        // block every backup of the day: it is replaced like a damaged copy.
        AppLog::WriteLog(QStringLiteral("LocalBackup: existing copy unreadable, replacing it: ") + ExceptionMessage(e));
      }
      if (healthy) {
        PruneBackups();
        return;
      }
      if (!QFile::remove(target)) throw AppError(QStringLiteral("Cannot replace the damaged backup %1").arg(target));
    }

    tmp = target + QStringLiteral(".tmp");
    if (QFileInfo::exists(tmp) && !QFile::remove(tmp))
      throw AppError(QStringLiteral("Cannot remove the leftover file %1").arg(tmp));

    TdmDatabase& db = Db();
    db.RollbackIfActive();
    TLocalSchemaManager::BackupToFile(TLocalSchemaManager::GetOpenHandle(), tmp);
    QFile::remove(tmp + QStringLiteral("-journal"));
    if (!IsIntegrityOk(tmp)) throw AppError(QStringLiteral("SQLite backup integrity_check failed"));
    if (!QFile::rename(tmp, target)) throw AppError(QStringLiteral("Failed to finalize SQLite backup file"));
    PruneBackups();
    AppLog::WriteLog(QStringLiteral("LocalBackup: completed ") + target);
    // A good moment to give free pages back: the day's copy is safe.
    db.VacuumIfFragmented();
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("LocalBackup: ") + ExceptionMessage(e));
    if (!tmp.isEmpty() && QFileInfo::exists(tmp)) QFile::remove(tmp);
  } catch (...) {
    AppLog::WriteLog(QStringLiteral("LocalBackup: unknown error"));
    if (!tmp.isEmpty() && QFileInfo::exists(tmp)) QFile::remove(tmp);
  }
}
