#pragma once

#include <QString>

#include <cstdint>

struct sqlite3;

// The raw side of the database module: paths, the connection's pragmas, and the
// SQLite C interface used directly (read-only handles, raw exec and queries).
class TLocalSchemaManager {
 public:
  // Paths.
  static QString DataFolder();
  static QString DatabasePath();  // creates the data folder; DataFolder()/ruzezeru-ri.db
  static QString ConnectionDbPath();

  // Connection. InitializeConnection (local_schema_open.cpp) is the opening
  // sequence: the legacy copy first, then the connection, then the path lines.
  // ConnectionDbPath, ReopenConnection, GetOpenHandle and IsAutocommit act on
  // the shared connection and live with it (database.cpp).
  static void InitializeConnection();
  static void ApplyConnectionPragmas(sqlite3* handle, const QString& path);
  static void ReopenConnection();
  static sqlite3* GetOpenHandle();
  static bool IsAutocommit();
  // True when journal mode is DELETE and foreign keys are on.
  static bool ConnectionHealthy(sqlite3* handle);

  // Raw handle operations.
  static void ExecRaw(sqlite3* handle, const QString& sql);
  static QString QueryRawText(sqlite3* handle, const QString& sql);
  static std::int64_t QueryRawInt(sqlite3* handle, const QString& sql);
  static void ForceCommitRaw(sqlite3* handle);
  static void CheckpointWal(sqlite3* handle);
  static void SyncAndCheckpoint(sqlite3* handle);
  static sqlite3* OpenReadOnlyHandle(const QString& path);
  static void CloseHandle(sqlite3* handle);
  static void DeleteWalFiles(const QString& databasePath);

  // The linked SQLite library must be at least this version.
  static void CheckSqliteLibrary();

  // Copies the "main" database of an open handle into a new file at targetPath,
  // in one pass, with SQLite's online backup: committed data only, whatever the
  // source's journal mode. The file is created owner-only and must not exist
  // yet. Raises "SQLite backup failed: ..." on failure.
  static void BackupToFile(sqlite3* source, const QString& targetPath);

  // Legacy database (legacy_migration.cpp). Copies a legacy database into place
  // when the database does not exist yet.
  static void MigrateLegacy();
  static QString LegacyProgramDataDbPath();   // empty without $PROGRAMDATA
  static QString LegacyVirtualStoreDbPath();  // empty without $LOCALAPPDATA
  static std::int64_t FileSizeOf(const QString& path);
  // Copies the database at source to target through a read-only connection, so
  // what a legacy -wal file still holds is part of the copy. The target appears
  // only once complete.
  static void CopyFileForced(const QString& source, const QString& target);

  // Diagnostics (diagnostics.cpp); none of it changes the database.
  static std::int64_t CountOrdersReadOnly();
  static std::int64_t CountOrdersCli();
  // The same counts for the orders of one business day ("yyyyMMdd"): an index
  // range, so a check after every sale does not grow with the years of history.
  // A date that is not eight digits counts nothing (0 / -1 from the shell).
  static std::int64_t CountOrdersReadOnly(const QString& businessDate);
  static std::int64_t CountOrdersCli(const QString& businessDate);
  static QString JournalModeReadOnly();
  static QString FindSqliteCli();  // full path of the sqlite3 shell, or empty
  static QString SqliteCliPath();  // the same
  // Runs the shell on the file with one SQL text and reads the first non-blank
  // output line as an integer; -1 on any failure, also when the shell does not
  // finish within timeoutMs (it is then killed).
  static std::int64_t RunSqliteCliScalar(const QString& databasePath, const QString& sql, int timeoutMs = 10000);
  static void LogPaths(const QString& label);  // never raises
};
