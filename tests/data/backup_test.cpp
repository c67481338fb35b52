/*
 * Tests the daily backup run against the fixture database, with the clock held at a fixed
 * early-morning time so each test knows the name of today's copy. Each test sets up some state
 * (orders, stray files, a blocked temporary path, freed pages), calls RunDailyBackup one or more
 * times, and then checks the copy on disk. It opens the copy read-only, checks its integrity and
 * counts its orders. It also counts "completed" lines in the daily log to tell a run that wrote a
 * copy from one that only checked it. Runs on the same day share one copy, so the order of calls
 * within a test matters.
 */
#include "core/app_log.h"
#include "data/database.h"
#include "data/local_backup_service.h"
#include "data/local_schema_manager.h"

#include "support/scoped_env.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Fixture that adds a fixed clock and file helpers to DbTest; the clock member is constructed with
// the fixture, before SetUp and before any test body runs.
class BackupTest : public DbTest {
 protected:
  // 03:00 on 2 March: before a 05:00 cutoff the business date is still 1 March,
  // but backups go by the calendar date.
  ScopedClock clock_{QDateTime(QDate(2025, 3, 2), QTime(3, 0))};

  // Expected full path of today's copy: the backup folder plus a name built from the calendar date
  // of the fixed clock.
  QString Today() const { return TLocalBackupService::BackupFolder() + QStringLiteral("/ruzezeru-ri-20250302.db"); }
  // Counts every "completed" line in the whole daily log, so the value adds up over all runs in a
  // test: one for each run that actually wrote a copy.
  int CompletedLines() const {
    return static_cast<int>(ReadTextFile(AppLog::DailyLogFilePath()).count(QStringLiteral("LocalBackup: completed ")));
  }
  // Inserts one order for store profile 's' with no transaction open, so the row is committed
  // before a backup reads the file.
  void AddOrder(const QString& id) {
    Db().NewQuery(QStringLiteral("INSERT INTO orders (order_id, store_profile_id) VALUES (:id, 's')"))
        .Bind("id", id)
        .Exec();
  }
  // Counts orders in any file through its own read-only handle, so the result shows what is on
  // disk and not what the program's connection sees; the handle is closed before returning.
  static std::int64_t OrdersIn(const QString& path) {
    sqlite3* handle = TLocalSchemaManager::OpenReadOnlyHandle(path);
    const std::int64_t n = TLocalSchemaManager::QueryRawInt(handle, QStringLiteral("SELECT COUNT(*) FROM orders"));
    TLocalSchemaManager::CloseHandle(handle);
    return n;
  }
  // Creates the parent folder first, then truncates or creates the file; ASSERT_TRUE inside a void
  // helper returns only from the helper, so a failed open lets the test go on.
  static void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
};

// One run writes the copy under today's name. The copy passes the integrity check, holds both
// orders and logs exactly one completed line, and no ".tmp" file is left behind after the run
// succeeds.
TEST_F(BackupTest, FirstStartOfTheDayWritesAVerifiedCopyByCalendarDate) {
  AddOrder(QStringLiteral("o1"));
  AddOrder(QStringLiteral("o2"));
  TLocalBackupService::RunDailyBackup();
  EXPECT_EQ(TLocalBackupService::TodayBackupPath(), Today());
  ASSERT_TRUE(QFileInfo::exists(Today()));
  EXPECT_TRUE(TLocalBackupService::IsIntegrityOk(Today()));
  EXPECT_EQ(OrdersIn(Today()), 2);
  EXPECT_FALSE(QFileInfo::exists(Today() + QStringLiteral(".tmp")));
  EXPECT_EQ(CompletedLines(), 1);
}

// The first run copies an empty orders table. The second run finds today's copy and does not
// rewrite it, so the order added between the runs is missing from the copy and the log still has
// one completed line.
TEST_F(BackupTest, SecondStartTheSameDayOnlyChecksTheCopy) {
  TLocalBackupService::RunDailyBackup();
  AddOrder(QStringLiteral("later"));
  TLocalBackupService::RunDailyBackup();
  EXPECT_EQ(OrdersIn(Today()), 0);
  EXPECT_EQ(CompletedLines(), 1);
}

// The second run on an untouched copy logs the "unchanged" line once. The copy is then overwritten
// with the same number of 'z' bytes and given a modification time one hour back. The third run
// must check it, find it broken and write a new copy holding the one order, which makes two
// completed lines.
TEST_F(BackupTest, ACopyChangedAfterItWasVerifiedIsCheckedAndReplaced) {
  AddOrder(QStringLiteral("o1"));
  TLocalBackupService::RunDailyBackup();
  TLocalBackupService::RunDailyBackup();
  EXPECT_EQ(static_cast<int>(ReadTextFile(AppLog::DailyLogFilePath())
                                 .count(QStringLiteral("LocalBackup: today's copy unchanged since it was verified"))),
            1);

  // Same size, other bytes, other time: the remembered stamp no longer fits.
  const qint64 size = QFileInfo(Today()).size();
  WriteFile(Today(), QByteArray(static_cast<int>(size), 'z'));
  QFile file(Today());
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
  file.close();

  TLocalBackupService::RunDailyBackup();
  EXPECT_TRUE(TLocalBackupService::IsIntegrityOk(Today()));
  EXPECT_EQ(OrdersIn(Today()), 1);
  EXPECT_EQ(CompletedLines(), 2);
}

// A 5000-byte file of 'z' under today's name is not a database, so the run replaces it with a good
// copy and does not treat the day as done.
TEST_F(BackupTest, NonDatabaseFileUnderTodaysNameIsReplaced) {
  WriteFile(Today(), QByteArray(5000, 'z'));
  AddOrder(QStringLiteral("o1"));
  TLocalBackupService::RunDailyBackup();
  EXPECT_TRUE(TLocalBackupService::IsIntegrityOk(Today()));
  EXPECT_EQ(OrdersIn(Today()), 1);
  EXPECT_EQ(CompletedLines(), 1);
}

// A leftover temporary file with unrelated content does not block the run: today's copy is still
// written and checks as intact, and the leftover path is gone afterwards.
TEST_F(BackupTest, LeftoverTemporaryFileIsReplaced) {
  WriteFile(Today() + QStringLiteral(".tmp"), QByteArray("half a copy"));
  TLocalBackupService::RunDailyBackup();
  EXPECT_TRUE(TLocalBackupService::IsIntegrityOk(Today()));
  EXPECT_FALSE(QFileInfo::exists(Today() + QStringLiteral(".tmp")));
}

// With nine matching copies the two oldest are deleted and seven stay. Each stranger differs from
// the copy pattern in one way: a seven-digit date, another prefix, a ".tmp" suffix or an
// upper-case extension. Every stranger must survive, so only exact matches are pruned.
TEST_F(BackupTest, KeepsTheSevenNewestAndLeavesOtherNamesAlone) {
  const QString folder = TLocalBackupService::BackupFolder();
  // Eight older copies; with today's there are nine.
  for (int day = 20; day <= 27; ++day) WriteFile(folder + QStringLiteral("/ruzezeru-ri-202502%1.db").arg(day), "old");
  const QStringList strangers = {QStringLiteral("ruzezeru-ri-2025021.db"), QStringLiteral("other-20250201.db"),
                                 QStringLiteral("ruzezeru-ri-20250201.db.tmp"), QStringLiteral("ruzezeru-ri-20250201.DB")};
  for (const QString& name : strangers) WriteFile(folder + QLatin1Char('/') + name, "keep");

  TLocalBackupService::RunDailyBackup();

  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/ruzezeru-ri-20250220.db")));
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/ruzezeru-ri-20250221.db")));
  for (int day = 22; day <= 27; ++day)
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/ruzezeru-ri-202502%1.db").arg(day))) << day;
  EXPECT_TRUE(QFileInfo::exists(Today()));
  for (const QString& name : strangers) EXPECT_TRUE(QFileInfo::exists(folder + QLatin1Char('/') + name)) << name.toStdString();
}

// Failure shows only in the log: no exception escapes, no copy exists under today's name, a
// "LocalBackup: " line is present with no completed line, and the program's connection still
// accepts a write afterwards.
TEST_F(BackupTest, FailureIsLoggedAndNeverRaised) {
  // A folder where the temporary copy should go: the copy cannot be written.
  QDir().mkpath(Today() + QStringLiteral(".tmp/blocker"));
  EXPECT_NO_THROW(TLocalBackupService::RunDailyBackup());
  EXPECT_FALSE(QFileInfo::exists(Today()));
  EXPECT_TRUE(ReadTextFile(AppLog::DailyLogFilePath()).contains(QStringLiteral("LocalBackup: ")));
  EXPECT_EQ(CompletedLines(), 0);
  // The database is still usable.
  AddOrder(QStringLiteral("after"));
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM orders")), 1);
}

// Four hundred 4000-byte blobs are inserted and then deleted, which leaves free pages in the file.
// The run performs exactly one more vacuum than before, and afterwards the free list holds 0
// pages.
TEST_F(BackupTest, FreePagesAreGivenBackAfterTheBackup) {
  Db().ExecSql(QStringLiteral("CREATE TABLE filler (pad BLOB)"));
  Db().ExecSql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                              "INSERT INTO filler SELECT zeroblob(4000) FROM n"));
  Db().ExecSql(QStringLiteral("DELETE FROM filler"));  // outside the protocol: no flush ran
  const int vacuumsBefore = Db().Stats().vacuums;
  TLocalBackupService::RunDailyBackup();
  EXPECT_EQ(Db().Stats().vacuums, vacuumsBefore + 1);
  EXPECT_EQ(TLocalSchemaManager::QueryRawInt(Db().GetSqliteHandle(), QStringLiteral("PRAGMA freelist_count")), 0);
}

}  // namespace

namespace {

// The database file must have owner read and write and no group or other bits; today's copy must
// also carry no group or other bits.
TEST_F(BackupTest, TheDatabaseAndItsBackupsAreReadableByTheOwnerOnly) {
  const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther;
  const QString database = Db().DatabaseFile();
  EXPECT_EQ(QFile::permissions(database) & others, QFileDevice::Permissions());
  EXPECT_TRUE((QFile::permissions(database) & ownerOnly) == ownerOnly);
  TLocalBackupService::RunDailyBackup();
  ASSERT_TRUE(QFileInfo::exists(Today()));
  EXPECT_EQ(QFile::permissions(Today()) & others, QFileDevice::Permissions());
}

}  // namespace
