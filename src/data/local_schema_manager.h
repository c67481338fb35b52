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

  // Connection.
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

  // Copies a legacy database into place when the database does not exist yet
  // (legacy_migration.cpp).
  static void MigrateLegacy();

  // Diagnostics (diagnostics.cpp): the path lines written under a label.
  static void LogPaths(const QString& label);
};
