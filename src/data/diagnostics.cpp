/*
 * Reads the database apart from the main connection, for diagnostics: order counts through a kept
 * read-only handle or through an external sqlite3 shell, the journal mode through a one-off
 * read-only handle, and a log of the file and library paths in use. The shell counts return -1
 * when the shell is missing or fails, and then fall back to the read-only count. The kept count
 * handle is one function-local static shared by both count overloads; it is matched to the file by
 * path, device and inode, and dropped after any failed query so the next call opens a new one.
 */
#include "core/app_log.h"
#include "core/app_paths.h"
#include "core/app_text.h"
#include "data/local_schema_manager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <memory>

namespace {

// A read-only handle that is closed whatever happens.
class ReadOnlyHandle {
 public:
  // If opening throws, no object exists and the destructor never runs, so nothing is closed twice.
  explicit ReadOnlyHandle(const QString& path) : handle_(TLocalSchemaManager::OpenReadOnlyHandle(path)) {}
  ~ReadOnlyHandle() { TLocalSchemaManager::CloseHandle(handle_); }
  ReadOnlyHandle(const ReadOnlyHandle&) = delete;
  ReadOnlyHandle& operator=(const ReadOnlyHandle&) = delete;
  sqlite3* get() const { return handle_; }

 private:
  sqlite3* handle_;
};

// The after-sale count reads through a read-only connection of its own. It stays
// open between sales: opening one and reading the schema again cost about as much
// as the sale's own write on a year of data. Another file (a new path, or a file
// replaced under the same name) gets a new connection.
struct CountConnection {
  QString path;
  dev_t device = 0;
  ino_t inode = 0;
  std::unique_ptr<ReadOnlyHandle> handle;
};

// Created on first use and kept until exit; both CountOrdersReadOnly overloads share this one
// instance.
CountConnection& CachedCountConnection() {
  static CountConnection connection;
  return connection;
}

bool IsProgramFile(const QString& path) {
  const QFileInfo info(path);
  return info.isFile() && info.isExecutable();
}

QString ProgramPath() {
  // Without an application object, the /proc/self/exe link is resolved instead; canonicalFilePath
  // gives an empty string when it cannot be resolved.
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

// The SQLite library the program runs with: the shared object it was loaded from.
QString SqliteLibraryPath() {
  Dl_info info{};
  // dladdr finds the loaded object that holds sqlite3_libversion; when it fails or gives no file
  // name, the library's version text is reported instead.
  if (dladdr(reinterpret_cast<void*>(&sqlite3_libversion), &info) && info.dli_fname)
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
  return QStringLiteral("(linked) sqlite ") + QString::fromLatin1(sqlite3_libversion());
}

}  // namespace

namespace {

// The only business-date text the day counts put into their SQL: eight digits.
bool IsBusinessDate(const QString& text) {
  // The date is pasted into SQL text, so only exactly eight digits pass: "12345678" is accepted,
  // while "1234567" (seven characters) and "1234-567" (a dash) are refused.
  if (text.size() != 8) return false;
  for (const QChar c : text)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

QString DayCountSql(const QString& businessDate) {
  // No parameter binding here: callers must check the text with IsBusinessDate first.
  return QStringLiteral("SELECT COUNT(*) FROM orders WHERE business_date = '%1'").arg(businessDate);
}

// A count on the read-only connection kept between calls (opened again when
// the file was replaced under the database's name).
std::int64_t CountReadOnly(const QString& path, const QString& sql) {
  struct stat file {};
  // A file that cannot be stat'ed counts as 0 and opens nothing.
  if (::stat(QFile::encodeName(path).constData(), &file) != 0) return 0;
  CountConnection& count = CachedCountConnection();
  // A new handle is needed when none is kept, when the path differs, or when the device or inode
  // differs, as after a file is renamed over the old one.
  if (!count.handle || count.path != path || count.device != file.st_dev || count.inode != file.st_ino) {
    // The old handle is closed before the new one opens; if opening throws, the handle stays empty
    // and the next call tries again.
    count.handle.reset();
    count.handle = std::make_unique<ReadOnlyHandle>(path);
    count.path = path;
    count.device = file.st_dev;
    count.inode = file.st_ino;
  }
  try {
    return TLocalSchemaManager::QueryRawInt(count.handle->get(), sql);
  } catch (...) {
    // Any failure drops the handle so the next call reconnects; the error is still raised to the
    // caller.
    count.handle.reset();
    throw;
  }
}

}  // namespace

std::int64_t TLocalSchemaManager::CountOrdersReadOnly() {
  return CountReadOnly(DatabasePath(), QStringLiteral("SELECT COUNT(*) FROM orders"));
}

std::int64_t TLocalSchemaManager::CountOrdersReadOnly(const QString& businessDate) {
  // An invalid date gives 0 here, but -1 from the shell variant.
  if (!IsBusinessDate(businessDate)) return 0;
  return CountReadOnly(DatabasePath(), DayCountSql(businessDate));
}

QString TLocalSchemaManager::JournalModeReadOnly() {
  // Opened for this call only and closed on return or on an exception.
  ReadOnlyHandle handle(DatabasePath());
  return QueryRawText(handle.get(), QStringLiteral("PRAGMA journal_mode"));
}

QString TLocalSchemaManager::FindSqliteCli() {
  // Looks for an executable "sqlite3" beside the program first, then in each PATH folder in order,
  // skipping blank entries; returns an empty string when none is found.
  const QString beside = QFileInfo(QDir(AppPaths::ProgramFolder()).absoluteFilePath(QStringLiteral("sqlite3")))
                             .absoluteFilePath();
  if (IsProgramFile(beside)) return beside;
  for (const QString& part : AppPaths::EnvText("PATH").split(QLatin1Char(':'))) {
    const QString folder = AppText::Trim(part);
    if (folder.isEmpty()) continue;
    const QString candidate = QFileInfo(QDir(folder).absoluteFilePath(QStringLiteral("sqlite3"))).absoluteFilePath();
    if (IsProgramFile(candidate)) return candidate;
  }
  return {};
}

QString TLocalSchemaManager::SqliteCliPath() { return FindSqliteCli(); }

// Returns -1 when the file or the shell is missing, or when the shell fails to start, times out,
// exits abnormally or with a non-zero code, or prints a first non-blank line that is not an
// integer. Standard input is the null device, so the shell never waits for input.
std::int64_t TLocalSchemaManager::RunSqliteCliScalar(const QString& databasePath, const QString& sql, int timeoutMs) {
  if (!QFileInfo::exists(databasePath)) return -1;
  const QString cli = FindSqliteCli();
  if (cli.isEmpty()) return -1;

  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(cli, {QFileInfo(databasePath).absoluteFilePath(), sql});
  if (!process.waitForStarted(timeoutMs)) return -1;
  // The timeout applies to starting and to finishing separately, so a hung shell takes up to twice
  // timeoutMs, plus one second after the kill.
  if (!process.waitForFinished(timeoutMs)) {
    AppLog::WriteLog(QStringLiteral("DB.Diagnostics: sqlite3 shell did not finish within %1 ms, stopped").arg(timeoutMs));
    process.kill();
    process.waitForFinished(1000);
    return -1;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return -1;

  const QString output = QString::fromUtf8(process.readAllStandardOutput());
  // Only the first non-blank line decides: output "\n 42\n" gives 42, and "abc" gives -1.
  for (const QString& raw : output.split(QLatin1Char('\n'))) {
    const QString line = AppText::Trim(raw);
    if (line.isEmpty()) continue;
    bool ok = false;
    const qint64 value = line.toLongLong(&ok);
    return ok ? value : -1;
  }
  return -1;
}

std::int64_t TLocalSchemaManager::CountOrdersCli() {
  const std::int64_t count = RunSqliteCliScalar(DatabasePath(), QStringLiteral("SELECT COUNT(*) FROM orders;"));
  // A negative result means the shell gave no count, so the in-process read-only count is used
  // instead.
  return count < 0 ? CountOrdersReadOnly() : count;
}

std::int64_t TLocalSchemaManager::CountOrdersCli(const QString& businessDate) {
  if (!IsBusinessDate(businessDate)) return -1;
  const std::int64_t count = RunSqliteCliScalar(DatabasePath(), DayCountSql(businessDate) + QLatin1Char(';'));
  return count < 0 ? CountOrdersReadOnly(businessDate) : count;
}

void TLocalSchemaManager::LogPaths(const QString& label) {
  // A std::exception ends the remaining lines; the lines already written stay, and one closing
  // line records the error.
  try {
    const auto line = [&](const char* name, const QString& value) {
      AppLog::WriteLog(QStringLiteral("%1: %2=%3").arg(label, QLatin1String(name), value));
    };
    line("app_exe", ProgramPath());
    line("db_file", DatabasePath());
    line("conn_db", ConnectionDbPath());
    const QString programData = LegacyProgramDataDbPath();
    // Each former-location line is written only when its path could be built.
    if (!programData.isEmpty()) line("legacy_programdata_db", programData);
    const QString virtualStore = LegacyVirtualStoreDbPath();
    if (!virtualStore.isEmpty()) line("legacy_virtualstore_db", virtualStore);
    line("sqlite3_dll", SqliteLibraryPath());
    line("sqlite3_cli", SqliteCliPath());
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("%1: path lines incomplete: %2").arg(label, QString::fromUtf8(e.what())));
  }
}
