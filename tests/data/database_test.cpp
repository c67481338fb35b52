#include "data/database.h"
#include "data/local_schema_manager.h"

#include "support/temp_env.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace {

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

TEST_F(DatabaseTest, RollbackIfActiveNeverDropsAnOwnedTransaction) {
  DbTransaction tx(Db());
  Insert(QStringLiteral("kept"));
  Db().RollbackIfActive();
  EXPECT_TRUE(Db().GetInTransaction());
  tx.Commit();
  EXPECT_EQ(Count(), 1);
}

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

TEST_F(DatabaseTest, ScalarOnEmptyTableIsZeroAndBlankSqlIsNotSent) {
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT name FROM t")), 0);
  EXPECT_TRUE(Db().IsAutocommit());
  int calls = 0;
  Db().SetFaultHook([&](const QString&) { ++calls; });
  Db().ExecSql(QStringLiteral("  \r\n\t "));
  EXPECT_EQ(calls, 0);
}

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

TEST_F(DatabaseTest, EmptyTextIsBoundAsNull) {
  Db().NewQuery(QStringLiteral("INSERT INTO t(name) VALUES (:name)")).BindTextOrNull("name", QStringLiteral(" ")).Exec();
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM t WHERE name IS NULL")), 1);
}

}  // namespace
