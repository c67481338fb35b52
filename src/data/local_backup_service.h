#pragma once

#include <QString>

// A verified copy of the database for each calendar day, the seven newest kept,
// in the data folder's "backups". Taken with SQLite's online backup from the open
// connection, checked on its own read-only connection, and only then given its
// final name. A backup problem is logged and never stops the program.
class TLocalBackupService {
 public:
  static constexpr int kKeptCopies = 7;

  static void RunDailyBackup();  // never raises
  static QString BackupFolder();
  static QString TodayBackupPath();  // calendar date, not the business date
  // True when the file exists and SQLite's integrity check answers "ok".
  // A file SQLite cannot read as a database raises.
  static bool IsIntegrityOk(const QString& path);
  static void PruneBackups();
};
