#include "data/local_backup_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_paths.h"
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

namespace {

// A full integrity check of a year-sized copy takes seconds, and every start of
// the day would pay it again for a file nobody touched. The copy's size and time
// are remembered once it passed; a copy that changed in any way is checked again.
QString VerifiedMarkPath() { return TLocalBackupService::BackupFolder() + QStringLiteral("/last-verified"); }

QString FileStamp(const QString& path) {
  const QFileInfo info(path);
  return QStringLiteral("%1 %2 %3")
      .arg(info.fileName())
      .arg(info.size())
      .arg(info.lastModified().toMSecsSinceEpoch());
}

bool IsKnownVerified(const QString& path) {
  QFile mark(VerifiedMarkPath());
  if (!mark.open(QIODevice::ReadOnly)) return false;
  return QString::fromUtf8(mark.readAll()).trimmed() == FileStamp(path);
}

void RememberVerified(const QString& path) {
  QFile mark(VerifiedMarkPath());
  if (!mark.open(QIODevice::WriteOnly | QIODevice::Truncate) || mark.write(FileStamp(path).toUtf8()) < 0)
    AppLog::WriteLog(QStringLiteral("LocalBackup: cannot write ") + VerifiedMarkPath());
}

}  // namespace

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
    if (!AppPaths::EnsurePrivateFolder(folder))
      throw AppError(QStringLiteral("Cannot create the backup folder %1").arg(folder));
    const QString target = TodayBackupPath();

    if (QFileInfo::exists(target)) {
      if (IsKnownVerified(target)) {
        AppLog::WriteLog(QStringLiteral("LocalBackup: today's copy unchanged since it was verified"));
        PruneBackups();
        return;
      }
      bool healthy = false;
      try {
        healthy = IsIntegrityOk(target);
        if (healthy) RememberVerified(target);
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
    // A copy of the database, secrets included: created owner-only, like the database.
    TLocalSchemaManager::BackupToFile(TLocalSchemaManager::GetOpenHandle(), tmp);
    QFile::remove(tmp + QStringLiteral("-journal"));
    if (!IsIntegrityOk(tmp)) throw AppError(QStringLiteral("SQLite backup integrity_check failed"));
    if (!QFile::rename(tmp, target)) throw AppError(QStringLiteral("Failed to finalize SQLite backup file"));
    RememberVerified(target);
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
