#include "data/database.h"
#include "data/local_schema_manager.h"

#include "support/temp_env.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// Fixture that adds table t (id, name) to the DbTest database in SetUp, so every test starts with
// it empty.
class DatabaseTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Db().ExecSql(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"));
  }
  std::int64_t Count() { return Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM t")); }
  void Insert(const QString& name) {
    Db().NewQuery(QStringLiteral("INSERT INTO t(name) VALUES (:name)")).Bind("name", name).Exec();
  }
};

// The first BeginTransaction returns true and owns the transaction; the nested call returns false
// and joins it. Committing with false leaves the transaction open, so a separate read-only
// connection still counts 0 rows, and after the owner's commit it counts 1.
TEST_F(DatabaseTest, NestedBeginJoinsAndOnlyTheOwnerCommits) {
  const bool outer = Db().BeginTransaction();
  ASSERT_TRUE(outer);
  const bool inner = Db().BeginTransaction();
  EXPECT_FALSE(inner);
  Insert(QStringLiteral("a"));
  Db().CommitTransaction(inner);
  EXPECT_TRUE(Db().GetInTransaction());
  EXPECT_FALSE(Db().IsAutocommit());

  // A second connection does not see the row before the owner commits.
  sqlite3* other = TLocalSchemaManager::OpenReadOnlyHandle(env_.DatabasePath());
  EXPECT_EQ(TLocalSchemaManager::QueryRawInt(other, QStringLiteral("SELECT COUNT(*) FROM t")), 0);
  Db().CommitTransaction(outer);
  EXPECT_EQ(TLocalSchemaManager::QueryRawInt(other, QStringLiteral("SELECT COUNT(*) FROM t")), 1);
  TLocalSchemaManager::CloseHandle(other);
}

// Both inserts run inside the outer transaction. The inner rollback, passed false, leaves the
// transaction open and rethrows; the owner's rollback then ends it and discards rows a and b, so
// the count is 0.
TEST_F(DatabaseTest, InnerFailureIsRolledBackOnceByTheOwner) {
  const bool outer = Db().BeginTransaction();
  Insert(QStringLiteral("a"));
  try {
    const bool inner = Db().BeginTransaction();
    try {
      Insert(QStringLiteral("b"));
      throw AppError(QStringLiteral("inner failure"));
    } catch (...) {
      Db().RollbackTransaction(inner);  // joined: must not roll back
      EXPECT_TRUE(Db().GetInTransaction());
      throw;
    }
  } catch (const AppError&) {
    Db().RollbackTransaction(outer);
  }
  EXPECT_FALSE(Db().GetInTransaction());
  EXPECT_EQ(Count(), 0);
}

// DbTransaction owns the transaction here, so RollbackIfActive leaves it open and the later Commit
// still stores the row.
TEST_F(DatabaseTest, RollbackIfActiveNeverDropsAnOwnedTransaction) {
  DbTransaction tx(Db());
  Insert(QStringLiteral("kept"));
  Db().RollbackIfActive();
  EXPECT_TRUE(Db().GetInTransaction());
  tx.Commit();
  EXPECT_EQ(Count(), 1);
}

// After a committed write in delete journal mode no -wal, -shm or -journal file remains beside the
// database; foreign_keys stays 1 and synchronous stays 2 after the commit.
TEST_F(DatabaseTest, CommitLeavesNoSideFilesAndKeepsThePragmas) {
  DbTransaction tx(Db());
  Insert(QStringLiteral("x"));
  tx.Commit();
  EXPECT_FALSE(QFileInfo::exists(env_.DatabasePath() + QStringLiteral("-wal")));
  EXPECT_FALSE(QFileInfo::exists(env_.DatabasePath() + QStringLiteral("-shm")));
  EXPECT_FALSE(QFileInfo::exists(env_.DatabasePath() + QStringLiteral("-journal")));
  sqlite3* h = Db().GetSqliteHandle();
  EXPECT_EQ(TLocalSchemaManager::QueryRawText(h, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
  EXPECT_EQ(TLocalSchemaManager::QueryRawInt(h, QStringLiteral("PRAGMA foreign_keys")), 1);
  EXPECT_EQ(TLocalSchemaManager::QueryRawInt(h, QStringLiteral("PRAGMA synchronous")), 2);  // FULL
}

// Two thousand 200-character rows, and then one more row, commit without any vacuum. Deleting
// every row past id 10 frees most pages, so that commit triggers exactly one vacuum, and the free
// list is 0 afterwards.
TEST_F(DatabaseTest, VacuumOnlyWhenFreePagesExceedAQuarter) {
  {
    DbTransaction tx(Db());
    for (int i = 0; i < 2000; ++i) Insert(QString(200, QLatin1Char('x')));
    tx.Commit();
  }
  EXPECT_EQ(Db().Stats().vacuums, 0);
  {
    DbTransaction tx(Db());
    Insert(QStringLiteral("one more"));
    tx.Commit();
  }
  EXPECT_EQ(Db().Stats().vacuums, 0);
  {
    DbTransaction tx(Db());
    Db().ExecSql(QStringLiteral("DELETE FROM t WHERE id > 10"));
    tx.Commit();
  }
  EXPECT_EQ(Db().Stats().vacuums, 1);
  EXPECT_EQ(TLocalSchemaManager::QueryRawInt(Db().GetSqliteHandle(), QStringLiteral("PRAGMA freelist_count")), 0);
}

// Five hundred rows are committed, then the reader is stepped once and left busy. Deleting ids
// above 5 commits, the vacuum after it fails, and the errors counter goes from 0 to 1. After the
// reader is reset the count of 5 shows the delete was kept.
TEST_F(DatabaseTest, FlushErrorAfterCommitIsLoggedNotRaised) {
  // A statement left running makes VACUUM (and a reopen) impossible; the commit
  // before it has succeeded and must be reported as such.
  {
    DbTransaction tx(Db());
    for (int i = 0; i < 500; ++i) Insert(QString(200, QLatin1Char('y')));
    tx.Commit();
  }
  Statement reader = Db().NewQuery(QStringLiteral("SELECT id FROM t"));
  ASSERT_TRUE(reader.Step());
  DbTransaction tx(Db());
  Db().ExecSql(QStringLiteral("DELETE FROM t WHERE id > 5"));
  EXPECT_NO_THROW(tx.Commit());
  EXPECT_EQ(Db().Stats().errors, 1);
  reader.Reset();
  EXPECT_EQ(Count(), 5);
}

// A query that returns no row gives 0 and leaves the connection in autocommit. SQL made only of
// spaces, tabs and line breaks never reaches the fault hook, so it is not sent.
TEST_F(DatabaseTest, ScalarOnEmptyTableIsZeroAndBlankSqlIsNotSent) {
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT name FROM t")), 0);
  EXPECT_TRUE(Db().IsAutocommit());
  int calls = 0;
  Db().SetFaultHook([&](const QString&) { ++calls; });
  Db().ExecSql(QStringLiteral("  \r\n\t "));
  EXPECT_EQ(calls, 0);
}

// The hook sees each SQL text before it runs. Throwing DbError for the 'bad' insert leaves the
// block before Commit, the DbTransaction is destroyed uncommitted, and the earlier 'good' row is
// gone too.
TEST_F(DatabaseTest, FaultHookFailsTheStatementAndTheOwnerRollsBack) {
  Db().SetFaultHook([](const QString& sql) {
    if (sql.contains(QLatin1String("'bad'"))) throw DbError(QStringLiteral("injected"), SQLITE_IOERR);
  });
  EXPECT_THROW(
      {
        DbTransaction tx(Db());
        Insert(QStringLiteral("good"));
        Db().ExecSql(QStringLiteral("INSERT INTO t(name) VALUES ('bad')"));
        tx.Commit();
      },
      DbError);
  EXPECT_EQ(Count(), 0);
}

// ---------------------------------------------------------------- kept statements

// The statements SQLite holds on the program's connection whose text is `sql`
// (all of them when it is empty).
int Prepared(const QString& sql = {}) {
  int count = 0;
  // Compared as UTF-8 bytes because sqlite3_sql gives the statement's text in UTF-8; the match is
  // exact, so any difference in spacing counts as another text.
  const QByteArray utf8 = sql.toUtf8();
  for (sqlite3_stmt* s = sqlite3_next_stmt(Db().GetSqliteHandle(), nullptr); s;
       s = sqlite3_next_stmt(Db().GetSqliteHandle(), s))
    if (sql.isEmpty() || utf8 == sqlite3_sql(s)) ++count;
  return count;
}

// Counts statements that sqlite3_stmt_busy reports as stepped and not yet reset or finished; 0
// means no statement on the connection holds a read.
int Running() {
  int count = 0;
  for (sqlite3_stmt* s = sqlite3_next_stmt(Db().GetSqliteHandle(), nullptr); s;
       s = sqlite3_next_stmt(Db().GetSqliteHandle(), s))
    if (sqlite3_stmt_busy(s)) ++count;
  return count;
}

// Five inserts with one text leave exactly one prepared statement. Running that text once more
// with nothing bound stores a NULL name, which shows the kept statement comes back with its
// earlier binding cleared; there is still only one statement.
TEST_F(DatabaseTest, AStatementIsPreparedOnceAndHandedOutAgainWithoutItsBindings) {
  const QString insert = QStringLiteral("INSERT INTO t(name) VALUES (:name)");
  for (int i = 0; i < 5; ++i) Insert(QStringLiteral("row %1").arg(i));
  EXPECT_EQ(Prepared(insert), 1);
  // The statement kept from the last insert comes back with nothing bound.
  Db().NewQuery(insert).Exec();
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM t WHERE name IS NULL")), 1);
  EXPECT_EQ(Prepared(insert), 1);
}

// While the outer statement is part way through its rows, the same text gets a second statement.
// Three rows by three rows gives 9 pairs, and both statements stay in SQLite's list afterwards.
TEST_F(DatabaseTest, TheSameTextRunInsideItsOwnLoopGetsAStatementOfItsOwn) {
  for (int i = 0; i < 3; ++i) Insert(QStringLiteral("n%1").arg(i));
  const QString all = QStringLiteral("SELECT id FROM t ORDER BY id");
  int pairs = 0;
  Statement outer = Db().NewQuery(all);
  while (outer.Step()) {
    Statement inner = Db().NewQuery(all);
    while (inner.Step()) ++pairs;
    EXPECT_GT(outer.Int64(0), 0);  // the outer row is still there
  }
  EXPECT_EQ(pairs, 9);
  EXPECT_EQ(Prepared(all), 2);
}

// A kept statement is reset: it holds no read, no lock and no transaction, so
// COMMIT, ROLLBACK, VACUUM, a writer on another connection and a reopen all go
// ahead whether statements are kept or still held by a caller.
TEST_F(DatabaseTest, KeptStatementsHoldNothingAcrossCommitRollbackVacuumAndReopen) {
  for (int i = 0; i < 50; ++i) Insert(QStringLiteral("row %1").arg(i));
  {
    Statement firstRowOnly = Db().NewQuery(QStringLiteral("SELECT name FROM t ORDER BY id"));
    ASSERT_TRUE(firstRowOnly.Step());  // left in the middle of its rows
  }
  // Bound but never stepped; the statement stepped once above was reset when it went out of scope,
  // which is why no statement counts as running.
  Statement held = Db().NewQuery(QStringLiteral("SELECT COUNT(*) FROM t WHERE name <> :name"));
  held.Bind("name", QStringLiteral("row 1"));
  EXPECT_EQ(Running(), 0);
  EXPECT_TRUE(Db().IsAutocommit());

  // Another connection writes at once: nothing here holds the file.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(env_.DatabasePath()).constData(), &other, SQLITE_OPEN_READWRITE,
                            nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(other, "INSERT INTO t(name) VALUES ('other')", nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(other);
  sqlite3_close(other);

  {
    DbTransaction tx(Db());
    Insert(QStringLiteral("committed"));
    tx.Commit();
  }
  {
    DbTransaction tx(Db());
    Insert(QStringLiteral("rolled back"));
  }
  EXPECT_NO_THROW(TLocalSchemaManager::ExecRaw(Db().GetSqliteHandle(), QStringLiteral("VACUUM")));
  EXPECT_EQ(Db().Stats().errors, 0);
  // Stepped only after all writes: 50 rows plus 'other' plus 'committed' makes 52, the 'rolled
  // back' row was discarded when its DbTransaction ended without Commit, and leaving out 'row 1'
  // gives 51.
  ASSERT_TRUE(held.Step());
  EXPECT_EQ(held.Int64(0), 51);
  held.Reset();
  EXPECT_EQ(Count(), 52);

  // A reopen finalises the kept statements; the held one, prepared on the old
  // connection, is finalised when dropped, never handed out on the new one.
  ASSERT_GT(Prepared(), 0);
  TLocalSchemaManager::ReopenConnection();
  EXPECT_EQ(Prepared(), 0);
  { Statement gone = std::move(held); }
  EXPECT_EQ(Prepared(), 0);
  EXPECT_EQ(Count(), 52);
}

// A result from SELECT * was read through the kept statement before ALTER TABLE. The same text
// afterwards returns three columns, with the new column's default and the old row's name.
TEST_F(DatabaseTest, AKeptStatementFollowsASchemaChange) {
  Insert(QStringLiteral("before"));
  const QString star = QStringLiteral("SELECT * FROM t");
  {
    Statement q = Db().NewQuery(star);
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.ColumnCount(), 2);
  }
  Db().ExecSql(QStringLiteral("ALTER TABLE t ADD COLUMN note TEXT DEFAULT 'added'"));
  Statement q = Db().NewQuery(star);
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(q.ColumnCount(), 3);
  EXPECT_EQ(q.Text("note"), QStringLiteral("added"));
  EXPECT_EQ(q.Text("name"), QStringLiteral("before"));
}

// Each of capacity + 40 distinct texts returns its own number. Afterwards at most capacity
// statements remain: the last text is among them and the first text, "SELECT 0", is gone.
TEST_F(DatabaseTest, KeptStatementsAreBounded) {
  const int texts = TdmDatabase::kStatementCacheCapacity + 40;
  for (int i = 0; i < texts; ++i) EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT %1").arg(i)), i);
  EXPECT_LE(Prepared(), TdmDatabase::kStatementCacheCapacity);
  // The most recent texts are the ones kept.
  EXPECT_EQ(Prepared(QStringLiteral("SELECT %1").arg(texts - 1)), 1);
  EXPECT_EQ(Prepared(QStringLiteral("SELECT 0")), 0);
}

// A name of a single space counts as blank, so BindTextOrNull stores NULL.
TEST_F(DatabaseTest, EmptyTextIsBoundAsNull) {
  Db().NewQuery(QStringLiteral("INSERT INTO t(name) VALUES (:name)")).BindTextOrNull("name", QStringLiteral(" ")).Exec();
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM t WHERE name IS NULL")), 1);
}

}  // namespace
