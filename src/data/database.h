#pragma once

#include "data/db_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class TdmDatabase;

class StatementCache;

// One prepared statement. Parameters are bound by name (":name", with or without
// the colon) or by 1-based index; columns are read by name or 0-based index with
// 64-bit integers. Made by TdmDatabase::NewQuery, which hands out a statement of
// the same SQL text kept from an earlier call when there is one: it comes reset,
// with no bindings, exactly as a fresh one. When destroyed it goes back to its
// connection's cache (reset, bindings cleared) or is finalised.
class Statement {
 public:
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(const char* name, const QString& value);
  Statement& Bind(const char* name, const char* value) { return Bind(name, QString::fromUtf8(value)); }
  Statement& Bind(const char* name, std::int64_t value);
  Statement& Bind(const char* name, int value) { return Bind(name, static_cast<std::int64_t>(value)); }
  Statement& Bind(const char* name, bool value) { return Bind(name, static_cast<std::int64_t>(value ? 1 : 0)); }
  Statement& Bind(const char* name, double value);
  Statement& BindBlob(const char* name, const QByteArray& value);
  Statement& BindNull(const char* name);
  // Empty (after trimming) text is stored as NULL: foreign keys and optional codes.
  Statement& BindTextOrNull(const char* name, const QString& value);
  Statement& BindInt64OrNull(const char* name, const std::optional<std::int64_t>& value);
  Statement& Bind(int index, const QString& value);
  Statement& Bind(int index, std::int64_t value);

  // Steps once: true when a row is ready to read, false when done. Throws DbError.
  bool Step();
  // Runs to completion (for statements that return no rows); returns changes().
  int Exec();
  void Reset();  // ready to run again; bindings are kept
  void ClearBindings();

  int ColumnCount() const;
  int ColumnIndex(const char* name) const;  // -1 when absent
  bool HasColumn(const char* name) const { return ColumnIndex(name) >= 0; }
  QString ColumnName(int index) const;
  bool IsNull(int index) const;
  bool IsNull(const char* name) const;
  QString Text(int index) const;
  QString Text(const char* name) const;
  std::int64_t Int64(int index) const;
  std::int64_t Int64(const char* name) const;
  int Int(int index) const { return static_cast<int>(Int64(index)); }
  int Int(const char* name) const { return static_cast<int>(Int64(name)); }
  bool Bool(const char* name) const { return Int64(name) != 0; }
  double Double(int index) const;
  double Double(const char* name) const;
  QByteArray Blob(int index) const;

  const QString& Sql() const { return sql_; }

 private:
  friend class TdmDatabase;
  Statement(TdmDatabase* db, sqlite3* handle, const QString& sql, const std::shared_ptr<StatementCache>& cache);

  int ParamIndex(const char* name) const;
  int RequireColumn(const char* name) const;
  void Check(int rc, const char* what) const;
  void Release();

  TdmDatabase* db_ = nullptr;
  sqlite3* handle_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  QString sql_;
  // The cache of the connection the statement was prepared on; expired once that
  // connection is closed, so a statement outliving it is finalised, never reused.
  std::weak_ptr<StatementCache> cache_;
  bool started_ = false;
  bool failed_ = false;  // a failed step: not handed out again
  mutable std::unordered_map<std::string, int> columns_;
};

// The one connection of the program, owned by the main thread, with the
// transaction protocol every repository follows:
//   bool started = db.BeginTransaction();   // true when this caller owns it
//   try { ...; db.CommitTransaction(started); } catch (...) { db.RollbackTransaction(started); throw; }
// Nested business operations therefore commit once, at the outermost owner.
// After every successful COMMIT a post-commit flush makes sure the file on disk
// holds everything and no -wal/-shm file is left; an error in that flush is
// logged, never raised: the data is committed and the operation has succeeded.
// The module owns the connection; the schema manager's raw side is handed its
// handle and never reaches back for it.
class TdmDatabase {
 public:
  TdmDatabase();
  ~TdmDatabase();
  TdmDatabase(const TdmDatabase&) = delete;
  TdmDatabase& operator=(const TdmDatabase&) = delete;

  // Module life.
  static void EnsureGlobal();  // creates dmDatabase and opens the connection (local_schema_open.cpp)
  static void FreeGlobal();

  void CreateConnection();
  void OpenConnection(const QString& path);  // open with flags, then the connection pragmas
  void CloseConnection();
  bool IsOpen() const { return handle_ != nullptr; }
  sqlite3* GetSqliteHandle() const { return handle_; }
  const QString& DatabaseFile() const { return path_; }

  // Queries. A statement is prepared once per SQL text and connection and kept
  // for the next call: parsing the text again is most of what a small write
  // costs. Kept statements are always reset, so none holds a read, a lock or a
  // transaction open across a COMMIT, ROLLBACK or VACUUM, and they are finalised
  // when the connection closes, so none outlives a reopen. SQLite prepares a kept
  // statement again by itself when the schema has changed under it.
  Statement NewQuery(const QString& sql);
  Statement CreateQuery(const QString& sql) { return NewQuery(sql); }
  // First column of the first row, 0 when there is none. Ends any implicit
  // transaction: for use outside business transactions only.
  std::int64_t ExecScalarInt64(const QString& sql);
  // Runs one or more statements; blank text is not sent to SQLite.
  void ExecSql(const QString& sql);
  // Runs a UTF-8 SQL script file statement by statement (see SplitSqlScript); the
  // first failing statement raises and ends the script.
  void ExecSqlScript(const QString& path);
  // Splits a script into statements: lines are trimmed, blank and "--" lines are
  // skipped, and a statement ends only at a line whose last character is ";".
  static QStringList SplitSqlScript(const QString& text);
  std::int64_t LastInsertRowId() const;
  int Changes() const;

  // Transactions.
  void StartTransaction();
  void Commit();
  void Rollback();
  bool GetInTransaction() const { return in_transaction_; }
  bool BeginTransaction();
  void CommitTransaction(bool started);
  void RollbackTransaction(bool started);
  // Ends an implicit transaction left by reads; never touches a business
  // transaction that a caller owns (it logs the call and does nothing).
  void RollbackIfActive();
  bool IsAutocommit() const;
  // A full VACUUM, only when free pages exceed a quarter of the file and no
  // transaction is open; true when it ran. Raises SQLite's error.
  bool VacuumIfFragmented();

  // Fault injection for tests: called with the SQL text before each statement
  // starts running and with "COMMIT" before each commit; throwing from it makes
  // that statement fail as if SQLite had refused it.
  using FaultHook = std::function<void(const QString& sql)>;
  void SetFaultHook(FaultHook hook) { fault_hook_ = std::move(hook); }
  void RunFaultHook(const QString& sql) const {
    if (fault_hook_) fault_hook_(sql);
  }

  // Counts of post-commit work, for tests and benchmarks.
  struct FlushStats {
    int flushes = 0;
    int vacuums = 0;
    int reopens = 0;
    int errors = 0;
  };
  const FlushStats& Stats() const { return stats_; }

  // The most statements kept for reuse on one connection; the least recently
  // used goes first.
  static constexpr int kStatementCacheCapacity = 128;

 private:
  void FlushAfterCommit();

  sqlite3* handle_ = nullptr;
  std::shared_ptr<StatementCache> statements_;  // lives exactly as long as handle_
  QString path_;
  bool in_transaction_ = false;
  FaultHook fault_hook_;
  FlushStats stats_;
};

// The global module (nullptr before start-up and after exit).
extern TdmDatabase* dmDatabase;

// The module, or an exception when start-up has not opened it.
TdmDatabase& Db();

// RAII form of the ownership protocol: begins (or joins) in the constructor,
// rolls back an owned, uncommitted transaction in the destructor.
class DbTransaction {
 public:
  explicit DbTransaction(TdmDatabase& db) : db_(db), started_(db.BeginTransaction()) {}
  ~DbTransaction();
  DbTransaction(const DbTransaction&) = delete;
  DbTransaction& operator=(const DbTransaction&) = delete;
  void Commit();
  bool Started() const { return started_; }

 private:
  TdmDatabase& db_;
  bool started_;
  bool done_ = false;
};
