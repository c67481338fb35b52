// Every file that holds a copy of the database (the database itself, the
// upgrade's ".bak", the file put back from it, the legacy takeover copy, the
// daily backups and the temporary files on the way to each) holds the store's
// API key and session token. Each must be owner-only from the moment it exists:
// a file made readable to others and narrowed afterwards can already have been
// opened by another process, which keeps reading it.
//
// The test runs with the common umask 022 and watches the folders with inotify:
// a file that appears and is never chmod-ed afterwards (no IN_ATTRIB) has the
// mode it was created with, which is then checked. SQLite's own files (the
// journals, which SQLite may chown when running as root) are seen through
// SQLite's "open" system call, where their mode is read right after creation.
#include "core/app_error.h"
#include "data/database.h"
#include "data/local_backup_service.h"
#include "data/local_migration_runner.h"
#include "data/local_schema_manager.h"

#include "support/scoped_env.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <vector>

namespace {

int ModeOf(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

std::string Octal(int mode) { return mode < 0 ? std::string("gone") : QString::number(mode, 8).toStdString(); }

// ------------------------------------------------------------ SQLite's files

// Files SQLite created itself, with their mode right after creation.
std::map<QString, int>& SqliteCreated() {
  static std::map<QString, int> created;
  return created;
}

sqlite3_syscall_ptr gRealOpen = nullptr;

int RecordingOpen(const char* path, int flags, int mode) {
  struct stat before {};
  const bool existed = ::stat(path, &before) == 0;
  const int fd = reinterpret_cast<int (*)(const char*, int, int)>(gRealOpen)(path, flags, mode);
  struct stat after {};
  if (fd >= 0 && !existed && (flags & O_CREAT) && ::fstat(fd, &after) == 0)
    SqliteCreated()[QFileInfo(QFile::decodeName(path)).absoluteFilePath()] = static_cast<int>(after.st_mode & 0777);
  return fd;
}

class SqliteOpenRecorder {
 public:
  SqliteOpenRecorder() : vfs_(sqlite3_vfs_find(nullptr)) {
    SqliteCreated().clear();
    gRealOpen = vfs_->xGetSystemCall(vfs_, "open");
    vfs_->xSetSystemCall(vfs_, "open", reinterpret_cast<sqlite3_syscall_ptr>(&RecordingOpen));
  }
  ~SqliteOpenRecorder() { vfs_->xSetSystemCall(vfs_, "open", nullptr); }
  SqliteOpenRecorder(const SqliteOpenRecorder&) = delete;
  SqliteOpenRecorder& operator=(const SqliteOpenRecorder&) = delete;

 private:
  sqlite3_vfs* vfs_;
};

// ------------------------------------------------------------ folder watch

// One life of a name in a watched folder: from its appearance (created, or
// moved there) to its removal or move away.
struct Appearance {
  QString Path;
  bool Dir = false;
  bool Changed = false;  // its mode or owner was changed while it lived (IN_ATTRIB)
  bool MovedAway = false;
  bool Removed = false;
};

class FolderWatch {
 public:
  // What SQLite created before the watch began is none of its business.
  FolderWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) { SqliteCreated().clear(); }
  ~FolderWatch() { ::close(fd_); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  void Add(const QString& folder) {
    const int wd = inotify_add_watch(fd_, QFile::encodeName(folder).constData(),
                                     IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB);
    ASSERT_GE(wd, 0) << folder.toStdString();
    folders_[wd] = QDir(folder).absolutePath();
  }

  // Everything seen so far, in order.
  const std::vector<Appearance>& Appearances() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + i);
        i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->len == 0 || !folders_.contains(e->wd)) continue;
        const QString path = folders_[e->wd] + QLatin1Char('/') + QFile::decodeName(e->name);
        if (e->mask & (IN_CREATE | IN_MOVED_TO)) {
          Appearance a;
          a.Path = path;
          a.Dir = (e->mask & IN_ISDIR) != 0;
          current_[path] = seen_.size();
          seen_.push_back(a);
          continue;
        }
        auto it = current_.find(path);
        if (it == current_.end()) continue;  // it was there before the watch began
        Appearance& a = seen_[it->second];
        if (e->mask & IN_ATTRIB) a.Changed = true;
        if (e->mask & (IN_MOVED_FROM | IN_DELETE)) {
          (e->mask & IN_MOVED_FROM ? a.MovedAway : a.Removed) = true;
          current_.erase(it);
        }
      }
    }
    return seen_;
  }

 private:
  int fd_;
  QMap<int, QString> folders_;
  std::map<QString, std::size_t> current_;
  std::vector<Appearance> seen_;
};

// Every file that appeared: created owner-only (0600) and never changed since.
// Returns the paths checked, for the caller to see the copies it expects among them.
QStringList ExpectOwnerOnlyFromTheStart(FolderWatch& watch, const QStringList& notCopies = {}) {
  QStringList checked;
  for (const Appearance& a : watch.Appearances()) {
    if (a.Dir || notCopies.contains(QFileInfo(a.Path).fileName())) continue;
    SCOPED_TRACE(a.Path.toStdString());
    checked << a.Path;
    const auto bySqlite = SqliteCreated().find(a.Path);
    if (bySqlite != SqliteCreated().end()) {
      EXPECT_EQ(Octal(bySqlite->second), "600") << "as SQLite created it";
      continue;
    }
    EXPECT_FALSE(a.Changed) << "its mode was changed after it was created";
    if (a.MovedAway) continue;  // checked under the name it was moved to
    EXPECT_FALSE(a.Removed) << "created and removed again without its mode being seen";
    if (a.Removed) continue;
    EXPECT_EQ(Octal(ModeOf(a.Path)), "600");
  }
  return checked;
}

void ExpectPrivateFolderFromTheStart(FolderWatch& watch, const QString& folder) {
  bool seen = false;
  for (const Appearance& a : watch.Appearances())
    if (a.Dir && a.Path == QDir(folder).absolutePath()) {
      seen = true;
      EXPECT_FALSE(a.Changed) << folder.toStdString() << ": its mode was changed after it was made";
    }
  EXPECT_TRUE(seen) << folder.toStdString() << " was not made while watched";
  EXPECT_EQ(Octal(ModeOf(folder)), "700") << folder.toStdString();
}

void Exec(sqlite3* db, const char* sql) {
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
}

// A database an older program left, without schema_meta, readable to all as it
// was made.
void MakeUnversionedDb(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
  Exec(db, "CREATE TABLE app_settings (setting_key TEXT PRIMARY KEY, setting_value TEXT)");
  Exec(db, "INSERT INTO app_settings VALUES ('server_auth_token', 'tok-SECRET')");
  sqlite3_close(db);
  ASSERT_TRUE(QFile::setPermissions(
      path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

class OwnerOnlyCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override { oldUmask_ = ::umask(022); }
  void TearDown() override {
    if (dmDatabase) TdmDatabase::FreeGlobal();
    ::umask(oldUmask_);
  }

  QString DatabasePath() const { return env_.DatabasePath(); }

  TempAppData env_;
  SqliteOpenRecorder sqlite_;
  mode_t oldUmask_ = 022;
};

TEST_F(OwnerOnlyCopiesTest, ANewDatabaseAndItsFolderAreOwnerOnlyFromTheStart) {
  {
    FolderWatch root;
    root.Add(env_.Root());
    TdmDatabase::EnsureGlobal();
    ExpectPrivateFolderFromTheStart(root, env_.DataFolder());
    TdmDatabase::FreeGlobal();
  }
  ASSERT_TRUE(QFile::remove(DatabasePath()));

  FolderWatch data;
  data.Add(env_.DataFolder());
  TdmDatabase::EnsureGlobal();
  TLocalMigrationRunner::Run();
  const QStringList files = ExpectOwnerOnlyFromTheStart(data);
  EXPECT_TRUE(files.contains(DatabasePath()));
  EXPECT_TRUE(files.contains(DatabasePath() + QStringLiteral("-journal"))) << files.join(' ').toStdString();
  EXPECT_EQ(Octal(ModeOf(DatabasePath())), "600");
}

TEST_F(OwnerOnlyCopiesTest, TheUpgradesCopyOfADatabaseWithoutAVersion) {
  MakeUnversionedDb(DatabasePath());
  FolderWatch data;
  data.Add(env_.DataFolder());
  TdmDatabase::EnsureGlobal();
  TLocalMigrationRunner::Run();
  const QStringList files = ExpectOwnerOnlyFromTheStart(data);
  const QString bak = DatabasePath() + QStringLiteral(".bak");
  EXPECT_TRUE(files.contains(bak)) << files.join(' ').toStdString();
  EXPECT_EQ(Octal(ModeOf(bak)), "600");
  // The file an older program left readable to all is closed to others too.
  EXPECT_EQ(Octal(ModeOf(DatabasePath())), "600");
}

TEST_F(OwnerOnlyCopiesTest, TheDatabasePutBackAfterAFailedUpgrade) {
  MakeUnversionedDb(DatabasePath());
  TdmDatabase::EnsureGlobal();
  FolderWatch data;
  data.Add(env_.DataFolder());
  Db().SetFaultHook([](const QString& sql) {
    if (sql.contains(QLatin1String("CREATE TABLE IF NOT EXISTS order_items")))
      throw DbError(QStringLiteral("disk I/O error (injected)"), SQLITE_IOERR);
  });
  EXPECT_THROW(TLocalMigrationRunner::Run(), AppError);
  Db().SetFaultHook({});
  const QStringList files = ExpectOwnerOnlyFromTheStart(data);
  // The .bak, and the database written again from it under a temporary name.
  EXPECT_TRUE(files.contains(DatabasePath() + QStringLiteral(".bak"))) << files.join(' ').toStdString();
  EXPECT_TRUE(files.contains(DatabasePath())) << files.join(' ').toStdString();
  EXPECT_EQ(Octal(ModeOf(DatabasePath())), "600");
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM app_settings")), 1);
}

TEST_F(OwnerOnlyCopiesTest, TheLegacyTakeoverCopy) {
  const QString legacy = env_.Root() + QStringLiteral("/pd/RovivIzaLite/roviviza-lite.db");
  MakeUnversionedDb(legacy);
  ScopedEnv programData("PROGRAMDATA", QFile::encodeName(env_.Root() + QStringLiteral("/pd")));
  ASSERT_TRUE(QDir().mkpath(env_.DataFolder()));
  FolderWatch data;
  data.Add(env_.DataFolder());
  TdmDatabase::EnsureGlobal();
  const QStringList files = ExpectOwnerOnlyFromTheStart(data);
  EXPECT_TRUE(files.contains(DatabasePath() + QStringLiteral(".legacy-tmp"))) << files.join(' ').toStdString();
  EXPECT_TRUE(files.contains(DatabasePath())) << files.join(' ').toStdString();
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM app_settings")), 1);
}

TEST_F(OwnerOnlyCopiesTest, DailyBackupsAndTheirTemporaryFiles) {
  ScopedClock clock(QDateTime(QDate(2025, 3, 2), QTime(9, 0)));
  TdmDatabase::EnsureGlobal();
  TLocalMigrationRunner::Run();
  const QString folder = TLocalBackupService::BackupFolder();
  // The backup folder's note of the copy last verified holds a name, a size and a time.
  const QStringList notCopies{QStringLiteral("last-verified")};
  {
    FolderWatch data;
    data.Add(env_.DataFolder());
    TLocalBackupService::RunDailyBackup();
    ExpectPrivateFolderFromTheStart(data, folder);
    EXPECT_EQ(Octal(ModeOf(folder + QStringLiteral("/ruzezeru-ri-20250302.db"))), "600");
  }

  clock.Get().Set(QDateTime(QDate(2025, 3, 3), QTime(9, 0)));
  FolderWatch backups;
  backups.Add(folder);
  TLocalBackupService::RunDailyBackup();
  const QString today = folder + QStringLiteral("/ruzezeru-ri-20250303.db");
  const QStringList files = ExpectOwnerOnlyFromTheStart(backups, notCopies);
  EXPECT_TRUE(files.contains(today + QStringLiteral(".tmp"))) << files.join(' ').toStdString();
  EXPECT_TRUE(files.contains(today)) << files.join(' ').toStdString();
  EXPECT_TRUE(TLocalBackupService::IsIntegrityOk(today));
}

}  // namespace
