/*
 * Tests the diagnostic order counts. One count uses a separate read-only connection. The other
 * runs an external sqlite3 program found on PATH and parses its output, giving -1 on any failure.
 * When that program is missing or fails, CountOrdersCli falls back to the read-only count. Fake
 * programs are scripts named sqlite3 written into folders under the test root, and PATH is pointed
 * at them with ScopedEnv for the scope of each test or loop pass. The fixture seeds three orders
 * so every count starts from a known value.
 */
#include "core/app_log.h"
#include "data/database.h"
#include "data/local_schema_manager.h"

#include "support/scoped_env.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class DiagnosticsTest : public DbTest {
 protected:
  // Seeds orders o1, o2 and o3 with no business date, so counts without a day argument start at 3.
  void SetUp() override {
    DbTest::SetUp();
    for (const char* id : {"o1", "o2", "o3"})
      Db().NewQuery(QStringLiteral("INSERT INTO orders (order_id) VALUES (:id)")).Bind("id", QString::fromLatin1(id)).Exec();
  }
  // Folder under the test root; no test here creates "empty", so a PATH naming it finds no
  // program.
  QString Folder(const char* name) const { return env_.Root() + QLatin1Char('/') + QLatin1String(name); }
  // Writes a script named sqlite3 with the given body into the folder and returns its path; the
  // loop in the output test writes a new body into the same folder on each pass.
  QString FakeCli(const char* folder, const QByteArray& body) {
    return WriteScript(Folder(folder), QStringLiteral("sqlite3"), body);
  }
};

// With no program on PATH, FindSqliteCli is empty, CountOrdersCli gives the read-only count of 3,
// and the raw runner gives -1.
TEST_F(DiagnosticsTest, WithoutAShellTheShellCountIsTheReadOnlyCount) {
  ScopedEnv path("PATH", QFile::encodeName(Folder("empty")));
  EXPECT_TRUE(TLocalSchemaManager::FindSqliteCli().isEmpty());
  EXPECT_EQ(TLocalSchemaManager::CountOrdersReadOnly(), 3);
  EXPECT_EQ(TLocalSchemaManager::CountOrdersCli(), 3);
  EXPECT_EQ(TLocalSchemaManager::RunSqliteCliScalar(TLocalSchemaManager::DatabasePath(), QStringLiteral("SELECT 1;")), -1);
}

TEST_F(DiagnosticsTest, TheReadOnlyCountFollowsEachCommitAndAFileReplacedUnderItsName) {
  EXPECT_EQ(TLocalSchemaManager::CountOrdersReadOnly(), 3);
  Db().NewQuery(QStringLiteral("INSERT INTO orders (order_id) VALUES ('o4')")).Exec();
  EXPECT_EQ(TLocalSchemaManager::CountOrdersReadOnly(), 4);  // the same connection sees the new commit
  {
    DbTransaction tx(Db());
    Db().NewQuery(QStringLiteral("INSERT INTO orders (order_id) VALUES ('o5')")).Exec();
    EXPECT_EQ(TLocalSchemaManager::CountOrdersReadOnly(), 4);  // not what is uncommitted
    tx.Commit();
  }
  EXPECT_EQ(TLocalSchemaManager::CountOrdersReadOnly(), 5);

  // Another file put in place under the same name (a restored copy) is counted,
  // not the one the earlier count had open.
  const QString path = TLocalSchemaManager::DatabasePath();
  const QString copy = path + QStringLiteral(".copy");
  ASSERT_TRUE(QFile::copy(path, copy));
  Db().NewQuery(QStringLiteral("DELETE FROM orders WHERE order_id IN ('o4', 'o5')")).Exec();
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::rename(copy, path));
  EXPECT_EQ(TLocalSchemaManager::CountOrdersReadOnly(), 5);
}

// The check after each sale counts the sale's business day only; the shell and
// the read-only connection agree with the connection on it, and nothing but a
// date of eight digits reaches their SQL.
TEST_F(DiagnosticsTest, DayCountsCountOneBusinessDay) {
  Db().ExecSql(QStringLiteral("INSERT INTO orders (order_id, business_date) VALUES ('d1', '20260302'), "
                              "('d2', '20260302'), ('d3', '20260303')"));
  EXPECT_EQ(TLocalSchemaManager::CountOrdersReadOnly(QStringLiteral("20260302")), 2);
  EXPECT_EQ(TLocalSchemaManager::CountOrdersReadOnly(QStringLiteral("20260303")), 1);
  EXPECT_EQ(TLocalSchemaManager::CountOrdersReadOnly(QStringLiteral("20260304")), 0);
  if (!TLocalSchemaManager::FindSqliteCli().isEmpty()) {
    EXPECT_EQ(TLocalSchemaManager::CountOrdersCli(QStringLiteral("20260302")), 2);
  }
  {
    ScopedEnv path("PATH", QFile::encodeName(Folder("empty")));
    EXPECT_EQ(TLocalSchemaManager::CountOrdersCli(QStringLiteral("20260302")), 2);  // the read-only count stands in
  }
  // Each malformed date gives 0 from the read-only count and -1 from the CLI count: empty, seven
  // digits, dashes, a quoted fragment, or a trailing space. So bad input is refused there and does
  // not fall back.
  for (const char* bad : {"", "2026030", "2026-03-02", "1' OR '1'='1", "20260302 "}) {
    EXPECT_EQ(TLocalSchemaManager::CountOrdersReadOnly(QString::fromLatin1(bad)), 0) << bad;
    EXPECT_EQ(TLocalSchemaManager::CountOrdersCli(QString::fromLatin1(bad)), -1) << bad;
  }
}

// PATH with empty entries and entries padded by spaces still finds the script in the later folder.
// The first folder exists but holds no sqlite3, and SqliteCliPath agrees with FindSqliteCli.
TEST_F(DiagnosticsTest, PathWithEmptyPartsAndBlanksFindsALaterFolder) {
  const QString cli = FakeCli("later", "echo 1");
  QDir().mkpath(Folder("first"));
  ScopedEnv path("PATH", QFile::encodeName(QStringLiteral("::  %1 :: %2 :").arg(Folder("first"), Folder("later"))));
  EXPECT_EQ(TLocalSchemaManager::FindSqliteCli(), cli);
  EXPECT_EQ(TLocalSchemaManager::SqliteCliPath(), cli);
}

// Blank lines are skipped and the first non-blank line, trimmed, must be a whole number, so the
// second case gives 17, not 99. Output only on stderr, a non-zero exit even after printing 5, a
// word, no output, or a killed process all give -1.
TEST_F(DiagnosticsTest, ShellOutputIsReadAsTheFirstNonBlankLine) {
  struct Case {
    const char* body;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"echo 42", 42},
      {"printf '\\n  \\n 17 \\n99\\n'", 17},
      {"echo 'Error: no such table: orders' >&2; exit 1", -1},
      {"echo 5; exit 1", -1},
      {"echo many", -1},
      {"exit 0", -1},
      {"kill -9 $$", -1},
  };
  for (const Case& c : cases) {
    FakeCli("fake", c.body);
    ScopedEnv path("PATH", QFile::encodeName(Folder("fake")));
    EXPECT_EQ(TLocalSchemaManager::RunSqliteCliScalar(TLocalSchemaManager::DatabasePath(),
                                                      QStringLiteral("SELECT COUNT(*) FROM orders;")),
              c.expected)
        << c.body;
  }
}

TEST_F(DiagnosticsTest, FailingShellFallsBackToTheReadOnlyCount) {
  FakeCli("broken", "exit 1");
  ScopedEnv path("PATH", QFile::encodeName(Folder("broken")));
  EXPECT_EQ(TLocalSchemaManager::CountOrdersCli(), 3);
}

// The third argument sets a limit of 200; the script would sleep 30 seconds, so a result of -1
// without that wait shows it was stopped.
TEST_F(DiagnosticsTest, HangingShellIsStoppedAtTheTimeLimit) {
  FakeCli("hangs", "exec sleep 30");
  ScopedEnv path("PATH", QFile::encodeName(Folder("hangs")));
  EXPECT_EQ(TLocalSchemaManager::RunSqliteCliScalar(TLocalSchemaManager::DatabasePath(),
                                                    QStringLiteral("SELECT COUNT(*) FROM orders;"), 200),
            -1);
}

// The script writes its argument count and first two arguments and then prints 0. The record shows
// exactly two arguments: the database path, then the SQL with its trailing semicolon.
TEST_F(DiagnosticsTest, ShellGetsTheDatabasePathAndTheSqlAsTwoArguments) {
  const QString record = Folder("args.txt");
  FakeCli("recorder", QByteArray("printf '%s|%s|%s' \"$#\" \"$1\" \"$2\" > '") + QFile::encodeName(record) +
                          "'; echo 0");
  ScopedEnv path("PATH", QFile::encodeName(Folder("recorder")));
  TLocalSchemaManager::CountOrdersCli();
  EXPECT_EQ(ReadTextFile(record),
            QStringLiteral("2|%1|SELECT COUNT(*) FROM orders;").arg(TLocalSchemaManager::DatabasePath()));
}

// Runs only when the real program is at that path. With PATH cut down to its folder, it counts the
// three committed orders, and the read-only journal mode reads "delete".
TEST_F(DiagnosticsTest, RealShellSeesTheCommittedOrders) {
  if (!QFileInfo(QStringLiteral("/usr/bin/sqlite3")).isExecutable()) GTEST_SKIP() << "no sqlite3 shell installed";
  ScopedEnv path("PATH", "/usr/bin");
  EXPECT_EQ(TLocalSchemaManager::RunSqliteCliScalar(TLocalSchemaManager::DatabasePath(),
                                                    QStringLiteral("SELECT COUNT(*) FROM orders;")),
            3);
  EXPECT_EQ(TLocalSchemaManager::JournalModeReadOnly(), QStringLiteral("delete"));
}

// Each expected text is searched from just past the previous match, so the lines must appear in
// this order. The last one ends right after "=" with a line break because PATH holds no sqlite3.
TEST_F(DiagnosticsTest, PathLinesInTheirOrder) {
  ScopedEnv programData("PROGRAMDATA", QFile::encodeName(Folder("pd")));
  ScopedEnv path("PATH", QFile::encodeName(Folder("empty")));
  TLocalSchemaManager::LogPaths(QStringLiteral("Test.label"));
  const QString log = ReadTextFile(AppLog::DailyLogFilePath());
  const QStringList expected = {
      QStringLiteral("Test.label: app_exe="),
      QStringLiteral("Test.label: db_file=") + TLocalSchemaManager::DatabasePath(),
      QStringLiteral("Test.label: conn_db=") + TLocalSchemaManager::DatabasePath(),
      QStringLiteral("Test.label: legacy_programdata_db=") + TLocalSchemaManager::LegacyProgramDataDbPath(),
      QStringLiteral("Test.label: legacy_virtualstore_db=") + TLocalSchemaManager::LegacyVirtualStoreDbPath(),
      QStringLiteral("Test.label: sqlite3_dll="),
      QStringLiteral("Test.label: sqlite3_cli=\r\n"),
  };
  qsizetype at = 0;
  for (const QString& line : expected) {
    const qsizetype found = log.indexOf(line, at);
    ASSERT_GE(found, at) << line.toStdString();
    at = found + 1;
  }
}

// Without DbTest no database exists. The read-only count is 0, the CLI run is -1, and the database
// file still does not exist afterwards.
TEST(DiagnosticsWithoutDatabase, MissingFileCountsZeroReadOnlyAndFailsInTheShell) {
  TempAppData env;
  EXPECT_EQ(TLocalSchemaManager::CountOrdersReadOnly(), 0);
  EXPECT_EQ(TLocalSchemaManager::RunSqliteCliScalar(TLocalSchemaManager::DatabasePath(),
                                                    QStringLiteral("SELECT COUNT(*) FROM orders;")),
            -1);
  EXPECT_FALSE(QFileInfo::exists(TLocalSchemaManager::DatabasePath()));
}

}  // namespace
