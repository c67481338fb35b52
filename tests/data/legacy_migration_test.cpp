/*
 * Exercises the start-up steps that bring an existing database under the program:
 * TLocalSchemaManager::MigrateLegacy, which copies one of two older database locations to
 * env_.DatabasePath() when no database is there yet, and TLocalMigrationRunner, whose Run and
 * UpgradeSchema must fail without leaving partial changes behind. The legacy tests build small
 * SQLite files holding a one-row origin table, so the source of a copy can be read back by its
 * label. TempAppData supplies a private root, and ScopedEnv points PROGRAMDATA inside it. The
 * later tests inject failures through the database's fault hook and check the restored file, the
 * error message and the transaction state.
 */
#include "core/app_error.h"
#include "core/app_log.h"
#include "data/database.h"
#include "data/local_migration_runner.h"
#include "data/local_schema_manager.h"

#include "support/scoped_env.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// Runs one statement and fails the current helper with the SQL text attached, so a broken setup
// statement is named in the test output.
void Exec(sqlite3* db, const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

// A small database marked with its origin, padded to roughly `padBytes`.
void MakeLegacyDb(const QString& path, const char* origin, int padBytes) {
  // Both legacy folders sit several levels below the root, so the whole chain is created before
  // SQLite opens the file.
  QDir().mkpath(QFileInfo(path).absolutePath());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  Exec(db, "CREATE TABLE origin (name TEXT, pad BLOB)");
  // zeroblob(padBytes) makes the file grow with padBytes, which is what the size comparison in
  // MigrateLegacy sees. The origin label is spliced into the SQL text, so it has to stay a plain
  // literal without quotes.
  const QByteArray sql = "INSERT INTO origin VALUES ('" + QByteArray(origin) + "', zeroblob(" +
                         QByteArray::number(padBytes) + "))";
  Exec(db, sql.constData());
  sqlite3_close(db);
}

// Returns the name stored in the single origin row, which tells which legacy file ended up as the
// database.
QString OriginOf(const QString& path) {
  sqlite3* db = TLocalSchemaManager::OpenReadOnlyHandle(path);
  const QString origin = TLocalSchemaManager::QueryRawText(db, QStringLiteral("SELECT name FROM origin"));
  TLocalSchemaManager::CloseHandle(db);
  return origin;
}

class LegacyMigrationTest : public ::testing::Test {
 protected:
  // Legacy location under the PROGRAMDATA folder that programData_ sets;
  // LegacyPathsFollowTheEnvironment checks that the manager derives the same path.
  QString ProgramDataDb() const { return env_.Root() + QStringLiteral("/pd/RovivIzaLite/roviviza-lite.db"); }
  // The test's copy of the second legacy location, built directly from the temporary root rather
  // than from PROGRAMDATA.
  QString VirtualStoreDb() const {
    return env_.Root() + QStringLiteral("/VirtualStore/ProgramData/RovivIzaLite/roviviza-lite.db");
  }

  TempAppData env_;
  // Declared after env_ so that it is constructed after it: members initialise in declaration
  // order, and this one needs env_.Root().
  ScopedEnv programData_{"PROGRAMDATA", QFile::encodeName(env_.Root() + QStringLiteral("/pd"))};
};

TEST_F(LegacyMigrationTest, LegacyPathsFollowTheEnvironment) {
  EXPECT_EQ(TLocalSchemaManager::LegacyProgramDataDbPath(), ProgramDataDb());
  EXPECT_EQ(TLocalSchemaManager::LegacyVirtualStoreDbPath(), VirtualStoreDb());
  // From here to the end of the test PROGRAMDATA is replaced through ScopedEnv, and the
  // ProgramData legacy path must then come back empty instead of resolving somewhere else.
  ScopedEnv noProgramData("PROGRAMDATA", {}, true);
  EXPECT_TRUE(TLocalSchemaManager::LegacyProgramDataDbPath().isEmpty());
}

TEST_F(LegacyMigrationTest, PicksTheLargerLegacyFileAndProgramDataOnATie) {
  struct Case {
    int programDataPad;  // -1: no such file
    int virtualStorePad;
    const char* copied;  // nullptr: nothing copied
  };
  // Traced: {5000, 90000} copies the VirtualStore file because it is larger. {5000, 5000} is a tie
  // and copies the ProgramData file, as {90000, 5000} does. With neither file present, nothing is
  // copied.
  const Case cases[] = {
      {-1, -1, nullptr},   {5000, -1, "pd"},     {-1, 5000, "vs"},
      {5000, 90000, "vs"}, {5000, 5000, "pd"},   {90000, 5000, "pd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.programDataPad << " / " << c.virtualStorePad);
    // All three files are removed before each case. A database left by the previous case would be
    // kept as it is, as ExistingDatabaseIsNeverReplaced shows, and would hide the choice under
    // test.
    QFile::remove(ProgramDataDb());
    QFile::remove(VirtualStoreDb());
    QFile::remove(env_.DatabasePath());
    if (c.programDataPad >= 0) MakeLegacyDb(ProgramDataDb(), "pd", c.programDataPad);
    if (c.virtualStorePad >= 0) MakeLegacyDb(VirtualStoreDb(), "vs", c.virtualStorePad);

    TLocalSchemaManager::MigrateLegacy();
    if (!c.copied) {
      EXPECT_FALSE(QFileInfo::exists(env_.DatabasePath()));
      continue;
    }
    ASSERT_TRUE(QFileInfo::exists(env_.DatabasePath()));
    EXPECT_EQ(OriginOf(env_.DatabasePath()), QString::fromLatin1(c.copied));
  }
  // The log builds up over every case, so it must hold the copy line for a VirtualStore source,
  // written by the cases where that file won.
  const QString log = ReadTextFile(AppLog::DailyLogFilePath());
  EXPECT_TRUE(log.contains(QStringLiteral("DB.MigrateLegacy: copied %1 -> %2").arg(VirtualStoreDb(), env_.DatabasePath())));
}

TEST_F(LegacyMigrationTest, ExistingDatabaseIsNeverReplaced) {
  // Both files exist with the same pad, and the current database's label must survive
  // MigrateLegacy.
  MakeLegacyDb(ProgramDataDb(), "pd", 100);
  MakeLegacyDb(env_.DatabasePath(), "current", 100);
  TLocalSchemaManager::MigrateLegacy();
  EXPECT_EQ(OriginOf(env_.DatabasePath()), QStringLiteral("current"));
}

TEST_F(LegacyMigrationTest, RowsStillInTheWalFileAreCopied) {
  // The predecessor crashed: its rows sit in the -wal file, never checkpointed.
  const QString live = env_.Root() + QStringLiteral("/live/roviviza-lite.db");
  QDir().mkpath(QFileInfo(live).absolutePath());
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(live).constData(), &writer), SQLITE_OK);
  // WAL mode with automatic checkpoints turned off keeps every committed row in the -wal file
  // rather than in the main file.
  Exec(writer, "PRAGMA journal_mode = WAL");
  Exec(writer, "PRAGMA wal_autocheckpoint = 0");
  Exec(writer, "CREATE TABLE origin (name TEXT, pad BLOB)");
  Exec(writer, "INSERT INTO origin VALUES ('pd', NULL)");
  Exec(writer, "CREATE TABLE sales (id INTEGER PRIMARY KEY, amount INTEGER)");
  // Inserts 500 rows with amounts 100, 200, … 50000.
  Exec(writer, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
               "INSERT INTO sales(amount) SELECT i * 100 FROM n");
  // Guards the premise: an empty -wal file would let the test pass without reading any rows from
  // it.
  ASSERT_GT(QFileInfo(live + QStringLiteral("-wal")).size(), 0);

  QDir().mkpath(QFileInfo(ProgramDataDb()).absolutePath());
  // Both files are copied while the writer is still open. Closing the last connection would
  // checkpoint the rows into the main file and remove the -wal, and the test needs the crash state
  // where that never happened.
  ASSERT_TRUE(QFile::copy(live, ProgramDataDb()));
  ASSERT_TRUE(QFile::copy(live + QStringLiteral("-wal"), ProgramDataDb() + QStringLiteral("-wal")));
  sqlite3_close(writer);

  TLocalSchemaManager::MigrateLegacy();
  sqlite3* copy = TLocalSchemaManager::OpenReadOnlyHandle(env_.DatabasePath());
  EXPECT_EQ(TLocalSchemaManager::QueryRawInt(copy, QStringLiteral("SELECT COUNT(*) FROM sales")), 500);
  // The sum of i * 100 for i = 1..500 is 100 * 500 * 501 / 2 = 12525000, so a copy that missed the
  // -wal fails both checks.
  EXPECT_EQ(TLocalSchemaManager::QueryRawInt(copy, QStringLiteral("SELECT SUM(amount) FROM sales")), 12525000);
  TLocalSchemaManager::CloseHandle(copy);
  // The copy is built under a temporary name next to the database, and that name must be gone
  // after a successful migration.
  EXPECT_FALSE(QFileInfo::exists(env_.DatabasePath() + QStringLiteral(".legacy-tmp")));

  // The copy then opens as the program's database, in journal mode DELETE.
  TdmDatabase::EnsureGlobal();
  // The copied file was in WAL mode; opened as the program's database, it must report DELETE
  // journal mode.
  EXPECT_EQ(TLocalSchemaManager::QueryRawText(Db().GetSqliteHandle(), QStringLiteral("PRAGMA journal_mode")),
            QStringLiteral("delete"));
  TdmDatabase::FreeGlobal();
}

TEST_F(LegacyMigrationTest, AFileThatIsNotADatabaseIsNotCopied) {
  QDir().mkpath(QFileInfo(ProgramDataDb()).absolutePath());
  QFile junk(ProgramDataDb());
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // 8192 bytes of one letter are not a SQLite file, so MigrateLegacy must throw AppError and leave
  // no database behind, not even an empty one.
  junk.write(QByteArray(8192, 'j'));
  junk.close();
  EXPECT_THROW(TLocalSchemaManager::MigrateLegacy(), AppError);
  EXPECT_FALSE(QFileInfo::exists(env_.DatabasePath()));
}

// ------------------------------------------------------------ base migration

QByteArray FileBytes(const QString& path) {
  // An unreadable file yields an empty array; the test asserts that the first read is non-empty,
  // so two failed reads cannot compare equal.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(BaseMigration, ScriptFailingHalfwayRestoresTheFileByteForByte) {
  TempAppData env;
  // A database without schema_meta (say, an old copy) that holds data of its own.
  MakeLegacyDb(env.DatabasePath(), "mine", 3000);
  // The global connection opens a file without schema_meta that holds one origin row, which is the
  // starting point the runner upgrades.
  TdmDatabase::EnsureGlobal();
  const QByteArray before = FileBytes(env.DatabasePath());
  ASSERT_FALSE(before.isEmpty());

  // The fault hook sees each SQL text before it runs. Throwing DbError on the order_items creation
  // makes the failure arrive partway through the script.
  Db().SetFaultHook([](const QString& sql) {
    if (sql.contains(QLatin1String("CREATE TABLE IF NOT EXISTS order_items")))
      throw DbError(QStringLiteral("disk I/O error (injected)"), SQLITE_IOERR);
  });
  try {
    TLocalMigrationRunner::Run();
    FAIL() << "the migration should have failed";
  } catch (const AppError& e) {
    // The message puts a fixed prefix in front of the original DbError text.
    EXPECT_EQ(e.Message(),
              QStringLiteral("Local migration failed and database was restored: disk I/O error (injected)"));
  }
  Db().SetFaultHook({});
  // Comparing whole bytes proves the restore puts back the file itself, not just an equivalent
  // schema.
  EXPECT_EQ(FileBytes(env.DatabasePath()), before);
  // The connection is open again on the restored file.
  EXPECT_FALSE(TLocalMigrationRunner::HasSchemaMeta(Db()));
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM origin")), 1);
  // And the next start migrates it.
  TLocalMigrationRunner::Run();
  EXPECT_TRUE(TLocalMigrationRunner::HasSchemaMeta(Db()));
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM origin")), 1);
  TdmDatabase::FreeGlobal();
}

using SchemaUpgradeFaults = DbTest;

TEST_F(SchemaUpgradeFaults, ColumnIsFoundByItsExactNameOnly) {
  // An old orders table where "payment_status" only appears inside other names
  // and in a default text.
  Db().ExecSql(QStringLiteral("DROP TABLE orders"));
  // The old orders table contains the text payment_status only inside the column name
  // old_payment_status_text and in a DEFAULT literal. A substring search would wrongly find the
  // column, so UpgradeSchema must add it and give new rows the default pending.
  Db().ExecSql(QStringLiteral(
      "CREATE TABLE orders (order_id TEXT PRIMARY KEY, server_id TEXT, order_no TEXT, store_profile_id TEXT, "
      "terminal_id TEXT, order_type TEXT, sales_channel TEXT, order_status TEXT DEFAULT 'payment_status', "
      "total_amount INTEGER NOT NULL DEFAULT 0, placed_at TEXT, old_payment_status_text TEXT)"));
  TLocalMigrationRunner::UpgradeSchema(Db());
  EXPECT_TRUE(TLocalMigrationRunner::ColumnExists(Db(), QStringLiteral("orders"), QStringLiteral("payment_status")));
  Db().ExecSql(QStringLiteral("INSERT INTO orders (order_id) VALUES ('o1')"));
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM orders WHERE payment_status = 'pending'")), 1);
}

TEST_F(SchemaUpgradeFaults, DuplicateDisplayNumbersStopWithTheTableAndValues) {
  Db().ExecSql(QStringLiteral("DROP INDEX uidx_orders_store_display_order_no"));
  // Rows a and b share a store and a number, so rebuilding the dropped unique index must stop.
  // Rows c and d have NULL numbers and row e belongs to another store, and neither may be
  // reported.
  Db().ExecSql(QStringLiteral(
      "INSERT INTO orders (order_id, store_profile_id, display_order_no) VALUES "
      "('a', 'local-default-store', '20250301-0007'), ('b', 'local-default-store', '20250301-0007'), "
      "('c', 'local-default-store', NULL), ('d', 'local-default-store', NULL), ('e', 'other', '20250301-0007')"));
  try {
    TLocalMigrationRunner::UpgradeSchema(Db());
    FAIL() << "duplicates should stop the upgrade";
  } catch (const AppError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("table orders"))) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains(QStringLiteral("'local-default-store', '20250301-0007'")))
        << e.Message().toStdString();
    EXPECT_FALSE(e.Message().contains(QStringLiteral("'other'")));
  }
  // The failed upgrade must not leave its transaction open.
  EXPECT_FALSE(Db().GetInTransaction());
}

}  // namespace
