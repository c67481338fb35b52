/*
 * Copies the database from one of two former locations to the current path, only when no file
 * exists at that path yet. Candidate paths are built from environment variables; when both
 * candidates exist, the larger file wins. The copy is made with SQLite's backup from a read-only
 * handle into a temporary name and then renamed, so the target path only ever holds a complete
 * copy.
 */
#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_paths.h"
#include "core/app_text.h"
#include "data/local_schema_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Joins with '/' and makes the result absolute: root "/r" with parts {"a","b"} gives "/r/a/b".
QString JoinExpanded(const QString& root, const QStringList& parts) {
  QString path = root;
  for (const QString& part : parts) path += QLatin1Char('/') + part;
  return QFileInfo(path).absoluteFilePath();
}

}  // namespace

QString TLocalSchemaManager::LegacyProgramDataDbPath() {
  const QString root = AppPaths::EnvText("PROGRAMDATA");
  // An unset variable gives an empty path, which MigrateLegacy treats as no candidate.
  if (root.isEmpty()) return {};
  return JoinExpanded(root, {QStringLiteral("RovivIzaLite"), QStringLiteral("roviviza-lite.db")});
}

QString TLocalSchemaManager::LegacyVirtualStoreDbPath() {
  const QString root = AppPaths::EnvText("LOCALAPPDATA");
  if (root.isEmpty()) return {};
  return JoinExpanded(root, {QStringLiteral("VirtualStore"), QStringLiteral("ProgramData"),
                             QStringLiteral("RovivIzaLite"), QStringLiteral("roviviza-lite.db")});
}

std::int64_t TLocalSchemaManager::FileSizeOf(const QString& path) {
  QFile file(path);
  // A file that cannot be opened raises an error rather than counting as size 0.
  if (!file.open(QIODevice::ReadOnly))
    throw AppError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  return file.size();
}

void TLocalSchemaManager::CopyFileForced(const QString& source, const QString& target) {
  const QString folder = QFileInfo(target).absolutePath();
  if (!QDir().mkpath(folder)) throw AppError(QStringLiteral("Cannot create the folder %1").arg(folder));

  // Until the copy is complete it lives under another name: a database file at
  // the target path is what stops the legacy copy from ever running again.
  const QString partial = target + QStringLiteral(".legacy-tmp");
  // Clears a partial copy left by an earlier failed attempt.
  QFile::remove(partial);
  sqlite3* handle = OpenReadOnlyHandle(source);
  try {
    BackupToFile(handle, partial);
  } catch (...) {
    CloseHandle(handle);
    QFile::remove(partial);
    throw;
  }
  CloseHandle(handle);
  // Deletes any journal file the backup left beside the partial copy, because the rename below
  // moves only the database file.
  QFile::remove(partial + QStringLiteral("-journal"));
  // Any existing target is deleted first, because QFile::rename does not overwrite.
  if (QFileInfo::exists(target) && !QFile::remove(target)) {
    QFile::remove(partial);
    throw AppError(QStringLiteral("Cannot replace %1").arg(target));
  }
  if (!QFile::rename(partial, target)) {
    QFile::remove(partial);
    throw AppError(QStringLiteral("Cannot move the copied database into place: %1").arg(target));
  }
}

void TLocalSchemaManager::MigrateLegacy() {
  const QString databasePath = DatabasePath();
  // An existing database is never overwritten, so the migration runs at most until a file exists
  // at this path.
  if (QFileInfo::exists(databasePath)) return;

  const QString programData = LegacyProgramDataDbPath();
  const QString virtualStore = LegacyVirtualStoreDbPath();
  const bool hasProgramData = !programData.isEmpty() && QFileInfo(programData).isFile();
  const bool hasVirtualStore = !virtualStore.isEmpty() && QFileInfo(virtualStore).isFile();
  if (!hasProgramData && !hasVirtualStore) return;

  QString source;
  if (hasProgramData && hasVirtualStore)
    source = FileSizeOf(programData) < FileSizeOf(virtualStore) ? virtualStore : programData;
  else
    source = hasProgramData ? programData : virtualStore;

  CopyFileForced(source, databasePath);
  AppLog::WriteLog(AppText::Fill(QStringLiteral("DB.MigrateLegacy: copied %s -> %s"), {source, databasePath}));
}
