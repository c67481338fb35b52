/*
 * Wraps one SQLite connection. TdmDatabase owns the handle and a shared StatementCache. Each
 * Statement takes an idle prepared statement for its SQL text or prepares one, binds parameters by
 * name, and steps. On destruction it resets the statement and gives it back, or finalises it when
 * the cache is gone or a step failed. Business transactions are a flag over SQLite's own: only the
 * caller whose BeginTransaction returned true commits or rolls back. Commit ends in a post-commit
 * flush that logs problems and never throws.
 */
#include "data/database.h"

#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_paths.h"
#include "core/app_text.h"
#include "data/local_schema_manager.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The process-wide connection, null until set; FreeGlobal deletes it and sets it back to null.
TdmDatabase* dmDatabase = nullptr;

// Throws instead of returning null, so callers never dereference a missing connection.
TdmDatabase& Db() {
  if (!dmDatabase) throw AppError(QStringLiteral("The local database is not open."));
  return *dmDatabase;
}

namespace {

QString ErrorText(sqlite3* handle) {
  return handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("no connection");
}

}  // namespace

// ---------------------------------------------------------------- StatementCache

namespace {

// A SQL text with its hash worked out once. The texts run to kilobytes and are
// looked up on every query: hashing every character cost more than half of what
// the lookup saved, so the hash takes the length and characters sampled along
// the text, which spread them well enough; equal hashes still compare the whole
// texts.
struct SqlKey {
  // Example: a text of 1000 characters gives step 15 (1000/64), samples indices 0, 15, … 990 (67
  // characters), then mixes characters 984 to 999; a text of 10 characters is mixed whole, then
  // its last 10 again.
  explicit SqlKey(const QString& text) : sql(text) {
    const QChar* data = sql.constData();
    const qsizetype size = sql.size();
    constexpr qsizetype kSamples = 64;
    const qsizetype step = size > kSamples ? size / kSamples : 1;
    // Seeding with the size makes texts that differ only in length hash apart even when their
    // samples match.
    std::uint64_t h = 0xcbf29ce484222325ULL ^ static_cast<std::uint64_t>(size);
    const auto mix = [&h](QChar c) {
      h ^= c.unicode();
      h *= 0x100000001b3ULL;
    };
    for (qsizetype i = 0; i < size; i += step) mix(data[i]);
    // The last 16 characters are always mixed, so texts that differ only near the end, where the
    // sampling step may skip, still hash apart.
    for (qsizetype i = std::max<qsizetype>(0, size - 16); i < size; ++i) mix(data[i]);
    hash = static_cast<std::size_t>(h);
  }
  // The cheap hash comparison runs first; a collision still falls through to the full text
  // comparison.
  bool operator==(const SqlKey& other) const { return hash == other.hash && sql == other.sql; }

  QString sql;
  std::size_t hash = 0;
};

struct SqlKeyHash {
  // The hash was worked out once in the SqlKey constructor; the map only reads it back.
  std::size_t operator()(const SqlKey& key) const noexcept { return key.hash; }
};

}  // namespace

// Idle statements of one connection, reset and without bindings, by SQL text.
// A text in use twice at once (a query run inside the loop over its own rows)
// simply has two statements. When more than the capacity are idle, one of the
// text used least recently is finalised.
class StatementCache {
 public:
  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  // Only idle statements are finalised here; a statement still held by a Statement sees the
  // expired weak pointer in Release and finalises itself.
  ~StatementCache() {
    for (auto& [key, entry] : by_sql_)
      for (sqlite3_stmt* stmt : entry.idle) sqlite3_finalize(stmt);
  }

  // Returns nullptr when the text has no idle statement, so the caller prepares a new one; the
  // most recently returned statement is handed out first.
  sqlite3_stmt* Take(const QString& sql) {
    const auto found = by_sql_.find(SqlKey(sql));
    if (found == by_sql_.end() || found->second.idle.empty()) return nullptr;
    sqlite3_stmt* stmt = found->second.idle.back();
    found->second.idle.pop_back();
    --idle_count_;
    return stmt;
  }

  // operator[] creates the entry on first return; used records when this text was last returned,
  // which eviction compares.
  void Give(const QString& sql, sqlite3_stmt* stmt) {
    Entry& entry = by_sql_[SqlKey(sql)];
    entry.idle.push_back(stmt);
    entry.used = ++clock_;
    if (++idle_count_ > static_cast<std::size_t>(TdmDatabase::kStatementCacheCapacity)) EvictOne();
  }

 private:
  struct Entry {
    std::vector<sqlite3_stmt*> idle;
    std::uint64_t used = 0;  // clock_ when a statement of the text was last returned
  };

  // A linear scan that also erases entries with no idle statements. Among the rest it picks the
  // text returned least recently and finalises one of its statements. It runs only when
  // idle_count_ exceeds the capacity, so at least one entry has an idle statement.
  void EvictOne() {
    auto oldest = by_sql_.end();
    for (auto it = by_sql_.begin(); it != by_sql_.end();) {
      if (it->second.idle.empty()) {
        it = by_sql_.erase(it);  // its statements are out, or failed and were finalised
        continue;
      }
      if (oldest == by_sql_.end() || it->second.used < oldest->second.used) oldest = it;
      ++it;
    }
    sqlite3_finalize(oldest->second.idle.back());
    oldest->second.idle.pop_back();
    --idle_count_;
    if (oldest->second.idle.empty()) by_sql_.erase(oldest);
  }

  // A text whose statements are all out keeps its entry (and the vector's room)
  // for their return, until an eviction clears it.
  std::unordered_map<SqlKey, Entry, SqlKeyHash> by_sql_;
  // Total idle statements over all texts, compared with kStatementCacheCapacity.
  std::size_t idle_count_ = 0;
  // A counter bumped on every Give, used as a recency stamp instead of a clock time.
  std::uint64_t clock_ = 0;
};

// ---------------------------------------------------------------- Statement

Statement::Statement(TdmDatabase* db, sqlite3* handle, const QString& sql, const std::shared_ptr<StatementCache>& cache)
    : db_(db), handle_(handle), sql_(sql), cache_(cache) {
  // DbError with SQLITE_MISUSE when the connection is closed, before any cache lookup.
  if (!handle_) throw DbError(QStringLiteral("The local database is not open."), SQLITE_MISUSE);
  if (cache) stmt_ = cache->Take(sql);
  if (stmt_) return;
  const QByteArray utf8 = sql.toUtf8();
  // The persistent flag is only asked for when the statement can go back to a cache and outlive
  // this object.
  const int rc = sqlite3_prepare_v3(handle_, utf8.constData(), static_cast<int>(utf8.size()),
                                    cache ? SQLITE_PREPARE_PERSISTENT : 0, &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    const QString message = QStringLiteral("Failed to prepare \"%1\": %2").arg(sql, ErrorText(handle_));
    // The statement pointer is finalised and cleared before throwing, so the destructor has
    // nothing to release.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw DbError(message, rc);
  }
}

Statement::~Statement() { Release(); }

// The source keeps a null statement pointer, so its destructor releases nothing.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), handle_(other.handle_), stmt_(std::exchange(other.stmt_, nullptr)), sql_(std::move(other.sql_)),
      cache_(std::move(other.cache_)), started_(other.started_), failed_(other.failed_),
      columns_(std::move(other.columns_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    // This object's own statement is returned or finalised first, so it is not lost when replaced.
    Release();
    db_ = other.db_;
    handle_ = other.handle_;
    stmt_ = std::exchange(other.stmt_, nullptr);
    sql_ = std::move(other.sql_);
    cache_ = std::move(other.cache_);
    started_ = other.started_;
    failed_ = other.failed_;
    columns_ = std::move(other.columns_);
  }
  return *this;
}

void Statement::Release() {
  sqlite3_stmt* stmt = std::exchange(stmt_, nullptr);
  if (!stmt) return;
  const std::shared_ptr<StatementCache> cache = cache_.lock();
  // A statement whose step failed is finalised instead of being cached; so is every statement once
  // its connection's cache is gone.
  if (!cache || failed_) {
    sqlite3_finalize(stmt);
    return;
  }
  // Reset ends any read the statement still holds; the next user gets it as
  // if freshly prepared.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  cache->Give(sql_, stmt);
}

void Statement::Check(int rc, const char* what) const {
  // Every bind error carries the SQL text and SQLite's message in the DbError, together with the
  // result code.
  if (rc != SQLITE_OK)
    throw DbError(QStringLiteral("%1 failed for \"%2\": %3").arg(QString::fromLatin1(what), sql_, ErrorText(handle_)),
                  rc);
}

int Statement::ParamIndex(const char* name) const {
  int index = 0;
  // Names that already carry a SQLite prefix are looked up as given; others are looked up as
  // ":name", e.g. "key" as ":key".
  if (name[0] == ':' || name[0] == '@' || name[0] == '$') {
    index = sqlite3_bind_parameter_index(stmt_, name);
  } else {
    // The colon is put in front on the stack: a sale binds a hundred names.
    char withColon[64];
    const std::size_t length = std::strlen(name);
    // The 64-byte buffer holds names of up to 62 characters plus the colon and the terminator;
    // longer names build a heap string.
    if (length + 2 <= sizeof withColon) {
      withColon[0] = ':';
      std::memcpy(withColon + 1, name, length + 1);
      index = sqlite3_bind_parameter_index(stmt_, withColon);
    } else {
      index = sqlite3_bind_parameter_index(stmt_, (std::string(":") + name).c_str());
    }
  }
  // SQLite returns index 0 for an unknown name; this becomes a DbError with SQLITE_RANGE instead
  // of a silent no-op.
  if (index == 0)
    throw DbError(QStringLiteral("Unknown parameter %1 in \"%2\"").arg(QString::fromUtf8(name), sql_), SQLITE_RANGE);
  return index;
}

Statement& Statement::Bind(const char* name, const QString& value) { return Bind(ParamIndex(name), value); }

Statement& Statement::Bind(int index, const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because utf8 is destroyed when the method
  // returns.
  Check(sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT), "bind");
  return *this;
}

Statement& Statement::Bind(const char* name, std::int64_t value) { return Bind(ParamIndex(name), value); }

Statement& Statement::Bind(int index, std::int64_t value) {
  Check(sqlite3_bind_int64(stmt_, index, value), "bind");
  return *this;
}

Statement& Statement::Bind(const char* name, double value) {
  Check(sqlite3_bind_double(stmt_, ParamIndex(name), value), "bind");
  return *this;
}

Statement& Statement::BindBlob(const char* name, const QByteArray& value) {
  Check(sqlite3_bind_blob(stmt_, ParamIndex(name), value.constData(), static_cast<int>(value.size()), SQLITE_TRANSIENT),
        "bind");
  return *this;
}

Statement& Statement::BindNull(const char* name) {
  Check(sqlite3_bind_null(stmt_, ParamIndex(name)), "bind");
  return *this;
}

Statement& Statement::BindTextOrNull(const char* name, const QString& value) {
  // Blank means empty or only whitespace by AppText::IsBlank; such text binds NULL.
  if (AppText::IsBlank(value)) return BindNull(name);
  return Bind(name, value);
}

Statement& Statement::BindInt64OrNull(const char* name, const std::optional<std::int64_t>& value) {
  // An empty optional binds NULL; a value binds as a 64-bit integer.
  if (!value) return BindNull(name);
  return Bind(name, *value);
}

bool Statement::Step() {
  // The fault hook runs once per execution, before the first step, not on every row.
  if (!started_) {
    if (db_) db_->RunFaultHook(sql_);
    started_ = true;
  }
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  const QString message = QStringLiteral("Failed to execute \"%1\": %2").arg(sql_, ErrorText(handle_));
  // On error the statement is reset and marked failed, so Release finalises it instead of handing
  // it to the next user.
  sqlite3_reset(stmt_);
  started_ = false;
  failed_ = true;
  throw DbError(message, rc);
}

int Statement::Exec() {
  // Steps through any rows to completion; an error throws from Step before changes are read.
  while (Step()) {
  }
  // sqlite3_changes counts the rows changed by the connection's most recent write; the reset
  // afterwards keeps the bindings, so the statement can be run again with new values.
  const int changes = sqlite3_changes(handle_);
  Reset();
  return changes;
}

void Statement::Reset() {
  // Bindings survive a reset; ClearBindings removes them separately.
  sqlite3_reset(stmt_);
  started_ = false;
}

void Statement::ClearBindings() { sqlite3_clear_bindings(stmt_); }

int Statement::ColumnCount() const { return sqlite3_column_count(stmt_); }

int Statement::ColumnIndex(const char* name) const {
  // The lower-cased name-to-index map is built on the first lookup and reused; with duplicate
  // column names emplace keeps the first.
  if (columns_.empty()) {
    const int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) {
      std::string column = sqlite3_column_name(stmt_, i);
      for (char& c : column) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      columns_.emplace(column, i);
    }
  }
  std::string key = name;
  // Lookups ignore ASCII case: "Order_ID" finds a column named "order_id". A missing name gives
  // -1.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = columns_.find(key);
  return it == columns_.end() ? -1 : it->second;
}

int Statement::RequireColumn(const char* name) const {
  const int index = ColumnIndex(name);
  // Unlike ColumnIndex, a missing column throws DbError with SQLITE_RANGE.
  if (index < 0)
    throw DbError(QStringLiteral("Unknown column %1 in \"%2\"").arg(QString::fromUtf8(name), sql_), SQLITE_RANGE);
  return index;
}

QString Statement::ColumnName(int index) const { return QString::fromUtf8(sqlite3_column_name(stmt_, index)); }

bool Statement::IsNull(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }
bool Statement::IsNull(const char* name) const { return IsNull(RequireColumn(name)); }

QString Statement::Text(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  // A NULL column gives an empty QString; the byte count is read after the text, so multi-byte
  // UTF-8 is decoded over its full length.
  if (!text) return {};
  return QString::fromUtf8(text, sqlite3_column_bytes(stmt_, index));
}
QString Statement::Text(const char* name) const { return Text(RequireColumn(name)); }

std::int64_t Statement::Int64(int index) const { return sqlite3_column_int64(stmt_, index); }
std::int64_t Statement::Int64(const char* name) const { return Int64(RequireColumn(name)); }

double Statement::Double(int index) const { return sqlite3_column_double(stmt_, index); }
double Statement::Double(const char* name) const { return Double(RequireColumn(name)); }

QByteArray Statement::Blob(int index) const {
  const void* data = sqlite3_column_blob(stmt_, index);
  // A NULL or empty blob gives an empty array, since the byte count is 0.
  return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(stmt_, index));
}

// ---------------------------------------------------------------- TdmDatabase

TdmDatabase::TdmDatabase() = default;

TdmDatabase::~TdmDatabase() {
  if (!handle_) return;
  try {
    // Any open SQLite transaction is rolled back before the final sync and checkpoint; errors are
    // swallowed because a destructor must not throw.
    if (!sqlite3_get_autocommit(handle_)) sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
    in_transaction_ = false;
    TLocalSchemaManager::SyncAndCheckpoint(handle_);
  } catch (...) {
  }
  CloseConnection();
}

// Deleting runs the destructor above, which rolls back, checkpoints and closes the connection.
void TdmDatabase::FreeGlobal() {
  delete dmDatabase;
  dmDatabase = nullptr;
}

// The routines of the raw side that act on the shared connection live with its
// owner, so the raw side never calls back into this module.

QString TLocalSchemaManager::ConnectionDbPath() {
  // Empty when there is no connection object or it is closed.
  if (!dmDatabase || !dmDatabase->IsOpen()) return {};
  return QFileInfo(dmDatabase->DatabaseFile()).absoluteFilePath();
}

void TLocalSchemaManager::ReopenConnection() {
  if (!dmDatabase) return;
  QString path = ConnectionDbPath();
  // A closed connection has no path, so the default database path is used instead.
  if (path.isEmpty()) path = DatabasePath();
  dmDatabase->CloseConnection();
  // The write-ahead files are deleted between close and open, so the new connection starts from
  // the main file alone.
  DeleteWalFiles(path);
  dmDatabase->OpenConnection(path);
}

sqlite3* TLocalSchemaManager::GetOpenHandle() {
  if (!dmDatabase) return nullptr;
  // A closed connection is reopened on demand, so raw callers get a live handle whenever
  // dmDatabase exists.
  if (!dmDatabase->IsOpen()) ReopenConnection();
  return dmDatabase->GetSqliteHandle();
}

bool TLocalSchemaManager::IsAutocommit() {
  sqlite3* handle = GetOpenHandle();
  return handle && sqlite3_get_autocommit(handle) != 0;
}

// Only closes; the connection is opened later by OpenConnection.
void TdmDatabase::CreateConnection() { CloseConnection(); }

void TdmDatabase::OpenConnection(const QString& path) {
  CloseConnection();
  // The file holds the store's API key and session token. A new one exists
  // owner-only before SQLite opens it (SQLite would create it readable to
  // everyone, less the umask); when it cannot be made here, SQLite says why.
  if (!QFileInfo::exists(path)) {
    try {
      // A failure is ignored: sqlite3_open_v2 then tries itself and reports its own error.
      AppPaths::CreateOwnerOnlyFile(path);
    } catch (const AppError&) {
    }
  }
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE, nullptr);
  if (rc != SQLITE_OK) {
    const QString message = QStringLiteral("Failed to open database \"%1\": %2").arg(path, ErrorText(handle));
    // SQLite may allocate a handle even when opening fails; it is closed here so it does not leak.
    sqlite3_close_v2(handle);
    throw DbError(message, rc);
  }
  handle_ = handle;
  // Each connection gets a fresh cache; Statements of the previous one hold only weak pointers to
  // theirs.
  statements_ = std::make_shared<StatementCache>();
  path_ = path;
  // One an older version left readable to others is closed to them (its
  // journal takes the file's mode).
  constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteOther | QFileDevice::ExeOther;
  if (QFile::permissions(path) & kOthers)
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Extended result codes make every DbError code more specific than the primary one.
  sqlite3_extended_result_codes(handle_, 1);
  try {
    TLocalSchemaManager::ApplyConnectionPragmas(handle_, path_);
  } catch (...) {
    CloseConnection();
    throw;
  }
}

void TdmDatabase::CloseConnection() {
  if (!handle_) return;
  // Kept statements go first; one a caller still holds is finalised when it is
  // destroyed (close_v2 waits for it).
  statements_.reset();
  // close_v2 leaves statements still held by callers alive until they are finalised, then
  // completes the close.
  sqlite3_close_v2(handle_);
  handle_ = nullptr;
  in_transaction_ = false;
}

Statement TdmDatabase::NewQuery(const QString& sql) { return Statement(this, handle_, sql, statements_); }

std::int64_t TdmDatabase::ExecScalarInt64(const QString& sql) {
  // Returns 0 when the query yields no row.
  std::int64_t value = 0;
  try {
    Statement q = NewQuery(sql);
    if (q.Step()) value = q.Int64(0);
  } catch (...) {
    // Outside a business transaction any SQLite transaction still open is rolled back, on success
    // and on error alike.
    RollbackIfActive();
    throw;
  }
  RollbackIfActive();
  return value;
}

void TdmDatabase::ExecSql(const QString& sql) {
  // A blank text is a no-op, even on a closed connection.
  if (AppText::IsBlank(sql)) return;
  if (!handle_) throw DbError(QStringLiteral("The local database is not open."), SQLITE_MISUSE);
  RunFaultHook(sql);
  char* error = nullptr;
  // sqlite3_exec runs every statement in the text, so one call may apply several.
  const int rc = sqlite3_exec(handle_, sql.toUtf8().constData(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    // SQLite's own error buffer is preferred; the connection's message is the fallback, and the
    // buffer is freed before throwing.
    const QString message = QStringLiteral("Failed to apply \"%1\": %2")
                                .arg(sql, error ? QString::fromUtf8(error) : ErrorText(handle_));
    sqlite3_free(error);
    throw DbError(message, rc);
  }
}

std::int64_t TdmDatabase::LastInsertRowId() const { return sqlite3_last_insert_rowid(handle_); }
int TdmDatabase::Changes() const { return sqlite3_changes(handle_); }

bool TdmDatabase::IsAutocommit() const { return handle_ && sqlite3_get_autocommit(handle_) != 0; }

void TdmDatabase::ExecSqlScript(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile()) throw AppError(QStringLiteral("SQL script not found: %1").arg(path));
  // A missing file and an unreadable file give different AppError messages.
  if (!file.open(QIODevice::ReadOnly))
    throw AppError(QStringLiteral("Cannot read SQL script %1: %2").arg(path, file.errorString()));
  const QStringList statements = SplitSqlScript(QString::fromUtf8(file.readAll()));
  for (const QString& statement : statements)
    if (!AppText::IsBlank(statement)) ExecSql(statement);
}

QStringList TdmDatabase::SplitSqlScript(const QString& text) {
  QStringList statements;
  QString buffer;
  // A statement is cut at a line that ends with ';', the semicolon dropped; lines are trimmed and
  // joined with single spaces.
  const auto take = [&] {
    QString statement = AppText::Trim(buffer);
    buffer.clear();
    if (statement.isEmpty()) return;
    if (statement.endsWith(QLatin1Char(';'))) statement = AppText::Trim(statement.chopped(1));
    if (!statement.isEmpty()) statements.append(statement);
  };
  QString normalized = text;
  if (normalized.startsWith(QChar(0xFEFF))) normalized.remove(0, 1);  // a BOM written by an editor
  normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  for (const QString& raw : normalized.split(QLatin1Char('\n'))) {
    const QString line = AppText::Trim(raw);
    // Only whole lines starting with "--" are skipped; text after code on the same line is kept.
    if (line.isEmpty() || line.startsWith(QLatin1String("--"))) continue;
    if (!buffer.isEmpty()) buffer += QLatin1Char(' ');
    buffer += line;
    if (line.endsWith(QLatin1Char(';'))) take();
  }
  // A last statement without a closing semicolon is taken too. Example: "CREATE TABLE a (x);\n--
  // note\nINSERT INTO a VALUES (1)" gives "CREATE TABLE a (x)" and "INSERT INTO a VALUES (1)".
  take();
  return statements;
}

void TdmDatabase::StartTransaction() {
  if (!handle_) throw DbError(QStringLiteral("The local database is not open."), SQLITE_MISUSE);
  // IMMEDIATE takes the write lock at once, so a locked database is reported
  // before any work is done rather than at the first write.
  if (sqlite3_get_autocommit(handle_)) ExecSql(QStringLiteral("BEGIN IMMEDIATE"));
  in_transaction_ = true;
}

void TdmDatabase::Commit() {
  // COMMIT runs only when a transaction is open; the fault hook may throw before it.
  if (handle_ && !sqlite3_get_autocommit(handle_)) {
    RunFaultHook(QStringLiteral("COMMIT"));
    char* error = nullptr;
    const int rc = sqlite3_exec(handle_, "COMMIT", nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
      const QString message = QStringLiteral("SQLite COMMIT failed: %1").arg(QString::fromUtf8(error ? error : ""));
      sqlite3_free(error);
      throw DbError(message, rc);
    }
  }
  // A transaction still open after COMMIT is reported as an error rather than left behind.
  if (handle_ && !sqlite3_get_autocommit(handle_))
    throw DbError(QStringLiteral("Database commit did not close the active SQLdb transaction"), SQLITE_ERROR);
  in_transaction_ = false;
  // Reached only after a confirmed commit; the flush does not throw.
  FlushAfterCommit();
}

void TdmDatabase::Rollback() {
  // The flag is cleared first and ROLLBACK errors are ignored, so a rollback never throws and
  // always ends the business transaction.
  in_transaction_ = false;
  if (handle_ && !sqlite3_get_autocommit(handle_)) sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool TdmDatabase::BeginTransaction() {
  // Example: an outer caller gets true and a nested one false; only the outer caller's
  // CommitTransaction or RollbackTransaction acts.
  if (in_transaction_) return false;
  StartTransaction();
  return true;
}

void TdmDatabase::CommitTransaction(bool started) {
  if (started) Commit();
}

void TdmDatabase::RollbackTransaction(bool started) {
  // A rollback already done by a nested Rollback leaves in_transaction_ false, so nothing runs
  // twice.
  if (started && in_transaction_) Rollback();
}

void TdmDatabase::RollbackIfActive() {
  // Inside a business transaction the open SQLite transaction belongs to it, so it is only logged
  // and left alone.
  if (in_transaction_) {
    AppLog::WriteLog(QStringLiteral("DB.RollbackIfActive: ignored inside an open business transaction"));
    return;
  }
  if (handle_ && !sqlite3_get_autocommit(handle_)) sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool TdmDatabase::VacuumIfFragmented() {
  // Never vacuums inside a transaction, since VACUUM cannot run there.
  if (!handle_ || in_transaction_ || !sqlite3_get_autocommit(handle_)) return false;
  // A full VACUUM rewrites the whole file; it is only worth it when a large part
  // of the file is free pages (after big deletes), never as a matter of course.
  const std::int64_t pages = TLocalSchemaManager::QueryRawInt(handle_, QStringLiteral("PRAGMA page_count"));
  const std::int64_t freePages = TLocalSchemaManager::QueryRawInt(handle_, QStringLiteral("PRAGMA freelist_count"));
  // Example: 1000 pages with 250 free is not more than a quarter and is skipped; 251 free pages
  // vacuums.
  if (pages <= 0 || freePages * 4 <= pages) return false;
  TLocalSchemaManager::ExecRaw(handle_, QStringLiteral("VACUUM"));
  ++stats_.vacuums;
  return true;
}

void TdmDatabase::FlushAfterCommit() {
  // The COMMIT has succeeded: from here on nothing may turn the operation into a
  // failure. Problems are logged; an unhealthy connection is reopened.
  ++stats_.flushes;
  try {
    // The order is: force the commit, set full sync, vacuum if needed, then checkpoint, so the
    // checkpoint writes the vacuumed file.
    TLocalSchemaManager::ForceCommitRaw(handle_);
    TLocalSchemaManager::ExecRaw(handle_, QStringLiteral("PRAGMA synchronous = FULL"));
    VacuumIfFragmented();
    TLocalSchemaManager::SyncAndCheckpoint(handle_);
    // A healthy connection gets its write-ahead files deleted; an unhealthy one is reopened, which
    // deletes them as well.
    if (!TLocalSchemaManager::ConnectionHealthy(handle_)) {
      AppLog::WriteLog(QStringLiteral("DB.Flush: connection settings lost, reopening"));
      TLocalSchemaManager::ReopenConnection();
      ++stats_.reopens;
    } else {
      TLocalSchemaManager::DeleteWalFiles(path_);
    }
  } catch (const std::exception& e) {
    // Only std::exception is caught; the error is counted and logged with the committed state
    // kept.
    ++stats_.errors;
    AppLog::WriteLog(QStringLiteral("DB.Flush: post-commit flush failed (data is committed): %1")
                         .arg(ExceptionMessage(e)));
  }
}

// ---------------------------------------------------------------- DbTransaction

DbTransaction::~DbTransaction() {
  if (!done_) {
    try {
      // An unfinished transaction is rolled back on destruction, and the destructor swallows
      // errors.
      db_.RollbackTransaction(started_);
    } catch (...) {
    }
  }
}

void DbTransaction::Commit() {
  db_.CommitTransaction(started_);
  // done_ is set only after the commit returns, so a throwing commit leaves the destructor to roll
  // back.
  done_ = true;
}
