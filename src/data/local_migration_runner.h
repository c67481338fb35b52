#pragma once

#include <QString>
#include <QStringList>

class TdmDatabase;

// Brings the local database to the current schema at every start.
//
// A file without the table schema_meta (new, or copied from the predecessor
// product) gets the base script and the upgrade in one transaction, guarded by a
// ".bak" copy that is put back byte for byte when anything fails. A file with
// schema_meta gets the upgrade alone, which is idempotent: it only ever adds
// tables, columns and indexes.
class TLocalMigrationRunner {
 public:
  // The start-up step: the shared connection must be open (TdmDatabase::EnsureGlobal).
  static void Run();

  static QString FindInitialMigrationFile();
  static bool HasSchemaMeta(TdmDatabase& db);

  static void MakeBackup(const QString& databasePath, const QString& backupPath);
  static void RestoreBackup(const QString& backupPath, const QString& databasePath);
  // Replaces target with a complete copy of source, or leaves it untouched.
  static void CopyFile(const QString& source, const QString& target);
  static void ForceFileFolder(const QString& filePath);

  // The upgrade, in its own transaction (joined when the caller owns one).
  static void UpgradeSchema(TdmDatabase& db);

  static bool TableExists(TdmDatabase& db, const QString& table);
  static bool ColumnExists(TdmDatabase& db, const QString& table, const QString& column);
  static bool IndexExists(TdmDatabase& db, const QString& index);
  // Adds the column when the table exists and has no column of exactly that name.
  static void EnsureColumn(TdmDatabase& db, const QString& table, const QString& column, const QString& declaration);
  static void EnsureIndex(TdmDatabase& db, const QString& index, const QString& table, const QString& columns);
  // Creates a unique index; when existing rows break it, raises a message that
  // names the table and the duplicate values instead of SQLite's bare error.
  // `where` is the partial index's condition, empty for a full index.
  // The indexes the repositories, screens and assistant tools rely on beyond the
  // upgrade's own; safe to call again after creating more tables (the table
  // layout schema does, for the tables it creates).
  static void EnsureQueryIndexes(TdmDatabase& db);
  static void EnsureUniqueIndex(TdmDatabase& db, const QString& index, const QString& table, const QStringList& columns,
                                const QString& where = {});
};
