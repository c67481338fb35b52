#include "data/local_schema_manager.h"

#include "core/app_log.h"
#include "core/app_paths.h"
#include "core/app_text.h"
#include "data/db_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// A null handle has no error state to read, so a fixed text stands in for the SQLite message.
QString ErrorText(sqlite3* handle) {
  return handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("no connection");
}

// SQLite numbers versions as major*1000000 + minor*1000 + patch, so 3035000 is 3.35.0, the version
// the error text names.
constexpr int kMinimumSqliteVersion = 3035000;  // RETURNING, DROP COLUMN, math in pragmas

}  // namespace

QString TLocalSchemaManager::DataFolder() { return AppPaths::DataFolder(); }

// Each call creates the data folder if it is missing, so callers can open the returned path at
// once.
QString TLocalSchemaManager::DatabasePath() {
  const QString folder = DataFolder();
  QDir().mkpath(folder);
  return folder + QStringLiteral("/ruzezeru-ri.db");
}

void TLocalSchemaManager::CheckSqliteLibrary() {
  if (sqlite3_libversion_number() < kMinimumSqliteVersion)
    throw AppError(QStringLiteral("The SQLite library is too old (%1); version 3.35 or later is needed.")
                       .arg(QString::fromLatin1(sqlite3_libversion())));
}

void TLocalSchemaManager::ApplyConnectionPragmas(sqlite3* handle, const QString& path) {
  ExecRaw(handle, QStringLiteral("PRAGMA foreign_keys = ON"));
  const QString mode = QueryRawText(handle, QStringLiteral("PRAGMA journal_mode = DELETE"));
  if (AppText::LowerAscii(AppText::Trim(mode)) != QLatin1String("delete"))
    throw AppError(QStringLiteral("Failed to switch journal_mode to DELETE (SQLite returned %1)").arg(mode));
  ExecRaw(handle, QStringLiteral("PRAGMA synchronous = FULL"));
  ExecRaw(handle, QStringLiteral("PRAGMA temp_store = MEMORY"));
  ExecRaw(handle, QStringLiteral("PRAGMA busy_timeout = 5000"));
  // This runs after the switch to DELETE, so any -wal and -shm files beside the database are
  // leftovers that SQLite no longer uses.
  DeleteWalFiles(path);
}

bool TLocalSchemaManager::ConnectionHealthy(sqlite3* handle) {
  if (!handle) return false;
  // Unlike the check after setting the mode, the journal_mode text is not trimmed here.
  return AppText::LowerAscii(QueryRawText(handle, QStringLiteral("PRAGMA journal_mode"))) == QLatin1String("delete") &&
         QueryRawInt(handle, QStringLiteral("PRAGMA foreign_keys")) == 1;
}

void TLocalSchemaManager::ExecRaw(sqlite3* handle, const QString& sql) {
  char* error = nullptr;
  // sqlite3_exec runs every statement in the text in turn; SQLite allocates the error text, so it
  // is freed before throwing.
  const int rc = sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    const QString text = error ? QString::fromUtf8(error) : ErrorText(handle);
    sqlite3_free(error);
    throw DbError(QStringLiteral("Failed to apply \"%1\": %2").arg(sql, text), rc);
  }
}

namespace {

// Steps a one-row query; returns false when it produced no row.
template <typename Read>
bool QueryRawRow(sqlite3* handle, const QString& sql, Read read) {
  sqlite3_stmt* stmt = nullptr;
  const QByteArray utf8 = sql.toUtf8();
  // Passing the byte length spares SQLite a scan for the terminator; only the first statement is
  // prepared and any text after it is ignored.
  int rc = sqlite3_prepare_v2(handle, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    const QString message = QStringLiteral("Failed to prepare \"%1\": %2").arg(sql, ErrorText(handle));
    sqlite3_finalize(stmt);
    throw DbError(message, rc);
  }
  // Only the first row is read; further rows are dropped when the statement is finalized.
  rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    read(stmt);
    sqlite3_finalize(stmt);
    return true;
  }
  if (rc == SQLITE_DONE) {
    sqlite3_finalize(stmt);
    return false;
  }
  const QString message = QStringLiteral("Failed to execute \"%1\": %2").arg(sql, ErrorText(handle));
  sqlite3_finalize(stmt);
  throw DbError(message, rc);
}

}  // namespace

QString TLocalSchemaManager::QueryRawText(sqlite3* handle, const QString& sql) {
  QString value;
  // A query that returns no row and a NULL column both give an empty string.
  QueryRawRow(handle, sql, [&](sqlite3_stmt* stmt) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    if (text) value = QString::fromUtf8(text);
  });
  return value;
}

std::int64_t TLocalSchemaManager::QueryRawInt(sqlite3* handle, const QString& sql) {
  std::int64_t value = 0;
  // A query that returns no row and a NULL column both give 0.
  QueryRawRow(handle, sql, [&](sqlite3_stmt* stmt) { value = sqlite3_column_int64(stmt, 0); });
  return value;
}

void TLocalSchemaManager::ForceCommitRaw(sqlite3* handle) {
  if (!handle) return;
  // COMMIT is retried while the connection reports an open transaction, at most 16 times; a "no
  // transaction" or "cannot commit" error stops the loop, and the check below then decides. For
  // example, "cannot commit - SQL statements in progress" breaks out and leaves a transaction
  // open, so the method throws.
  for (int attempt = 0; attempt < 16 && !sqlite3_get_autocommit(handle); ++attempt) {
    char* error = nullptr;
    const int rc = sqlite3_exec(handle, "COMMIT", nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
      const QString text = AppText::LowerAscii(QString::fromUtf8(error ? error : ""));
      sqlite3_free(error);
      if (text.contains(QLatin1String("no transaction")) || text.contains(QLatin1String("cannot commit"))) break;
      throw DbError(QStringLiteral("SQLite COMMIT failed: %1").arg(text), rc);
    }
  }
  if (!sqlite3_get_autocommit(handle))
    throw DbError(QStringLiteral("SQLite connection is still inside a transaction after commit"), SQLITE_ERROR);
}

void TLocalSchemaManager::CheckpointWal(sqlite3* handle) {
  if (!handle) return;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(handle, "PRAGMA wal_checkpoint(FULL)", -1, &stmt, nullptr) != SQLITE_OK) {
    const QString message = QStringLiteral("Failed to prepare wal_checkpoint: %1").arg(ErrorText(handle));
    sqlite3_finalize(stmt);
    throw DbError(message, SQLITE_ERROR);
  }
  if (sqlite3_step(stmt) != SQLITE_ROW) {
    const QString message = QStringLiteral("wal_checkpoint returned no row: %1").arg(ErrorText(handle));
    sqlite3_finalize(stmt);
    throw DbError(message, SQLITE_ERROR);
  }
  // FULL checkpoint yields one row: a busy flag, the frames in the log and the frames copied back.
  // Outside WAL mode the frame counts are -1, so no check fails.
  const std::int64_t busy = sqlite3_column_int64(stmt, 0);
  const std::int64_t logFrames = sqlite3_column_int64(stmt, 1);
  const std::int64_t checkpointed = sqlite3_column_int64(stmt, 2);
  sqlite3_finalize(stmt);
  if (busy != 0) throw DbError(QStringLiteral("wal_checkpoint blocked by an active reader or writer"), SQLITE_BUSY);
  // Example: with 120 frames in the log and 100 checkpointed, the method throws "100 of 120
  // frames".
  if (logFrames > 0 && checkpointed < logFrames)
    throw DbError(QStringLiteral("wal_checkpoint incomplete (%1 of %2 frames)").arg(checkpointed).arg(logFrames),
                  SQLITE_BUSY);
}

void TLocalSchemaManager::SyncAndCheckpoint(sqlite3* handle) {
  if (!handle) return;
  ForceCommitRaw(handle);
  ExecRaw(handle, QStringLiteral("PRAGMA synchronous = FULL"));
  CheckpointWal(handle);
}

sqlite3* TLocalSchemaManager::OpenReadOnlyHandle(const QString& path) {
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_PRIVATECACHE, nullptr);
  if (rc != SQLITE_OK) {
    const QString message = QStringLiteral("Failed to open read-only database \"%1\": %2").arg(path, ErrorText(handle));
    // SQLite usually returns a handle even when opening fails, and that handle must still be
    // closed.
    sqlite3_close_v2(handle);
    throw DbError(message, rc);
  }
  sqlite3_busy_timeout(handle, 5000);
  return handle;
}

void TLocalSchemaManager::CloseHandle(sqlite3* handle) {
  if (handle) sqlite3_close_v2(handle);
}

void TLocalSchemaManager::BackupToFile(sqlite3* source, const QString& targetPath) {
  // SQLite would create the file readable to everyone (less the umask); the copy
  // holds the store's secrets, so it exists owner-only before SQLite opens it,
  // and its journal takes the same mode.
  AppPaths::CreateOwnerOnlyFile(targetPath);
  sqlite3* target = nullptr;
  int rc = sqlite3_open_v2(QFile::encodeName(targetPath).constData(), &target,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE, nullptr);
  if (rc != SQLITE_OK) {
    // With no handle at all, only the result code can describe the failure.
    const QString message = QString::fromUtf8(target ? sqlite3_errmsg(target) : sqlite3_errstr(rc));
    sqlite3_close_v2(target);
    throw DbError(QStringLiteral("SQLite backup failed: ") + message, rc);
  }
  sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
  if (!backup) {
    const QString message = QString::fromUtf8(sqlite3_errmsg(target));
    rc = sqlite3_errcode(target);
    sqlite3_close_v2(target);
    throw DbError(QStringLiteral("SQLite backup failed: ") + message, rc);
  }
  // One step over every page: the source stays read-locked until the copy is
  // whole, so the copy is one consistent state of the database.
  rc = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  // After a complete step, the target's error code carries any failure that backup_finish
  // reported, so a failing finish still throws; a BUSY or LOCKED step result is kept as it is.
  if (rc == SQLITE_DONE) rc = sqlite3_errcode(target);
  const QString message = QString::fromUtf8(sqlite3_errmsg(target));
  sqlite3_close_v2(target);
  if (rc != SQLITE_OK && rc != SQLITE_DONE) throw DbError(QStringLiteral("SQLite backup failed: ") + message, rc);
}

void TLocalSchemaManager::DeleteWalFiles(const QString& databasePath) {
  if (databasePath.isEmpty()) return;
  // A missing file only makes QFile::remove return false, which is ignored.
  QFile::remove(databasePath + QStringLiteral("-wal"));
  QFile::remove(databasePath + QStringLiteral("-shm"));
}
