/*
 * Keeps the store server's address, the login session and the assistant's connection settings as
 * rows of app_settings, read and written through static methods. Reads go through ReadSetting,
 * which gives empty text without an open database or a row, and the getters then fall back to
 * their defaults. Single writes go through WriteSetting, each in its own transaction unless the
 * caller holds one. EnsureDefaults reads every row once, lets PlanDefaults work out the writes on
 * that copy, and applies them in one transaction only when there are any.
 */
#include "data/server_session_service.h"

#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"

#include <QHash>

#include <mutex>

namespace {

// Guards both overrides; OverrideOfficialEndpoints replaces the pair under one lock.
std::mutex g_endpoint_mutex;
QString g_server_override;
QString g_backoffice_override;

// Runs `work` inside the caller's transaction or one of its own.
template <typename Work>
void InTransaction(Work work) {
  TdmDatabase& db = Db();
  // Tells commit and rollback whether this call began the transaction, so nested calls share the
  // caller's one.
  const bool started = db.BeginTransaction();
  try {
    work();
    db.CommitTransaction(started);
  } catch (...) {
    // Undoes the writes and rethrows, so the caller still sees the original error.
    db.RollbackTransaction(started);
    throw;
  }
}

// Empty when there is no open database or no row; callers take the empty result as the cue for
// their default.
QString Trimmed(const QString& key) { return AppText::Trim(TServerSessionService::ReadSetting(key)); }

}  // namespace

QString TServerSessionService::OfficialServerBaseUrl() {
  std::lock_guard<std::mutex> lock(g_endpoint_mutex);
  // An empty override means none is set, so the built-in address is used.
  return g_server_override.isEmpty() ? QStringLiteral("https://api.velto-pos.com") : g_server_override;
}

QString TServerSessionService::OfficialBackofficeWebUrl() {
  std::lock_guard<std::mutex> lock(g_endpoint_mutex);
  return g_backoffice_override.isEmpty() ? QStringLiteral("https://admin.velto-pos.com") : g_backoffice_override;
}

QString TServerSessionService::FormerServerBaseUrl() { return QStringLiteral("https://api.roviviza.com"); }

QString TServerSessionService::FormerBackofficeWebUrl() { return QStringLiteral("https://admin.roviviza.com"); }

void TServerSessionService::OverrideOfficialEndpoints(const QString& serverBaseUrl, const QString& backofficeWebUrl) {
  std::lock_guard<std::mutex> lock(g_endpoint_mutex);
  g_server_override = serverBaseUrl;
  g_backoffice_override = backofficeWebUrl;
}

QString TServerSessionService::ReadSetting(const QString& key) {
  // Without an open database this reads like a missing row, so getters return their defaults
  // instead of failing.
  if (!dmDatabase || !dmDatabase->IsOpen()) return {};
  Statement q = dmDatabase->NewQuery(QStringLiteral("SELECT setting_value FROM app_settings WHERE setting_key = :key"));
  q.Bind("key", key);
  return q.Step() ? q.Text(0) : QString();
}

void TServerSessionService::WriteSetting(const QString& key, const QString& value) {
  // Returns without writing when the database is closed, so SaveSession and ClearSession then
  // change nothing.
  if (!dmDatabase || !dmDatabase->IsOpen()) return;
  InTransaction([&] {
    dmDatabase
        ->NewQuery(QStringLiteral("INSERT OR REPLACE INTO app_settings (setting_key, setting_value, value_type, "
                                  "updated_at) VALUES (:key, :val, 'string', datetime('now'))"))
        .Bind("key", key)
        .Bind("val", value)
        .Exec();
  });
}

// Used only from EnsureDefaults, inside its transaction and after its open-database check.
void TServerSessionService::InsertSettingIfMissing(const QString& key, const QString& value) {
  // OR IGNORE leaves a row that already has this key as it is, so a value written after the plan
  // was read survives.
  Db().NewQuery(QStringLiteral("INSERT OR IGNORE INTO app_settings (setting_key, setting_value, value_type, updated_at) "
                               "VALUES (:key, :val, 'string', datetime('now'))"))
      .Bind("key", key)
      .Bind("val", value)
      .Exec();
}

void TServerSessionService::CompareAndSetSetting(const QString& key, const QString& oldValue, const QString& newValue) {
  // Matching on the old value makes this a no-op when the row is gone or was changed after the
  // plan was read.
  Db().NewQuery(QStringLiteral("UPDATE app_settings SET setting_value = :new_val, updated_at = datetime('now') "
                               "WHERE setting_key = :key AND setting_value = :old_val"))
      .Bind("new_val", newValue)
      .Bind("key", key)
      .Bind("old_val", oldValue)
      .Exec();
}

namespace {

using TSettingRows = QHash<QString, QString>;

// One write of EnsureDefaults, made with its step's statement.
struct TSettingWrite {
  enum class Kind { InsertIfMissing, CompareAndSet, Set };
  Kind How;
  QString Key;
  QString Value;
  QString OldValue;  // CompareAndSet: the exact value it replaces
};

struct TDefaultsPlan {
  QList<TSettingWrite> Writes;
  bool EndpointReset = false;  // a foreign address: the session is cleared
};

// The rows inserted when missing, in their order.
QList<std::pair<QString, QString>> DefaultRows() {
  // The official addresses are read at call time, so an override in effect is what gets stored as
  // the default.
  const QString empty;
  return {{QStringLiteral("server_base_url"), TServerSessionService::OfficialServerBaseUrl()},
          {QStringLiteral("backoffice_web_url"), TServerSessionService::OfficialBackofficeWebUrl()},
          {QStringLiteral("server_auth_token"), empty},
          {QStringLiteral("server_store_id"), empty},
          {QStringLiteral("server_last_store_id"), empty},
          {QStringLiteral("server_store_name"), empty},
          {QStringLiteral("server_login_id"), empty},
          {QStringLiteral("upstage_ai_connection_mode"), QStringLiteral("direct")},
          {QStringLiteral("upstage_ai_routing_model"), QStringLiteral("solar-1-mini-chat")},
          {QStringLiteral("upstage_ai_summary_model"), QStringLiteral("solar-open2")}};
}

// Old values moved to new ones, each only when the row holds exactly the old
// value, in their order (before the endpoint guard, so a terminal on the former
// server address moves to the official one and keeps its session).
struct TMigration {
  QString Key, OldValue, NewValue;
};
QList<TMigration> Migrations() {
  return {{QStringLiteral("upstage_ai_summary_model"), QStringLiteral("solar-1-mini-chat"), QStringLiteral("solar-open2")},
          {QStringLiteral("backoffice_web_url"), TServerSessionService::FormerBackofficeWebUrl(),
           TServerSessionService::OfficialBackofficeWebUrl()},
          {QStringLiteral("server_base_url"), TServerSessionService::FormerServerBaseUrl(),
           TServerSessionService::OfficialServerBaseUrl()}};
}

// Records an unconditional write and updates the working copy, so later steps of the plan see the
// new value.
void Set(TDefaultsPlan& plan, TSettingRows& rows, const QString& key, const QString& value) {
  plan.Writes.push_back({TSettingWrite::Kind::Set, key, value, {}});
  rows.insert(key, value);
}

// The stored address brought back to the official one: a foreign server also
// ends the session; the same server written differently (letter case, blanks,
// a trailing "/") only has its row rewritten.
void EnforceOfficialEndpoint(TDefaultsPlan& plan, TSettingRows& rows) {
  if (!rows.contains(QStringLiteral("server_base_url"))) return;
  const QString stored = rows.value(QStringLiteral("server_base_url"));
  // Example: "  <official>// " trims to "<official>//" and loses every trailing "/", not just one,
  // and then matches.
  QString normalized = AppText::Trim(stored);
  while (normalized.endsWith(QLatin1Char('/'))) normalized.chop(1);
  const QString official = TServerSessionService::OfficialServerBaseUrl();
  // Anything SameText does not match counts as a foreign server, an empty row included.
  if (!AppText::SameText(normalized, official)) {
    Set(plan, rows, QStringLiteral("server_base_url"), official);
    // server_last_store_id is not among the cleared keys, so the terminal's last store is still
    // known after the reset.
    for (const char* key : {"server_auth_token", "server_store_id", "server_store_name", "server_login_id"})
      Set(plan, rows, QLatin1String(key), QString());
    Set(plan, rows, QStringLiteral("server_enabled"), QStringLiteral("false"));
    plan.EndpointReset = true;
  } else if (stored != official) {
    Set(plan, rows, QStringLiteral("server_base_url"), official);
  }
}

// Every step of EnsureDefaults worked out on the stored rows, each step seeing
// what the ones before it leave. The same plan decides whether to write at all
// and what to write, so a step can never be added to one and missed by the other.
TDefaultsPlan PlanDefaults(TSettingRows rows) {
  // Rows arrive by value, so the plan changes its own copy and the caller's map stays as read.
  TDefaultsPlan plan;
  // Defaults come first, so each later step finds every default key present.
  for (const auto& [key, value] : DefaultRows())
    if (!rows.contains(key)) {
      plan.Writes.push_back({TSettingWrite::Kind::InsertIfMissing, key, value, {}});
      rows.insert(key, value);
    }

  // Example: store id " 42 " with an empty last store id plans writing "42" as the last store id.
  const QString storeId = AppText::Trim(rows.value(QStringLiteral("server_store_id")));
  if (AppText::Trim(rows.value(QStringLiteral("server_last_store_id"))).isEmpty() && !storeId.isEmpty())
    Set(plan, rows, QStringLiteral("server_last_store_id"), storeId);

  for (const TMigration& m : Migrations()) {
    const auto stored = rows.find(m.Key);
    // A missing row or any value but the exact old one is left alone; a row just inserted as a
    // default already holds the new value and is skipped.
    if (stored == rows.end() || *stored != m.OldValue) continue;
    plan.Writes.push_back({TSettingWrite::Kind::CompareAndSet, m.Key, m.NewValue, m.OldValue});
    *stored = m.NewValue;
  }

  EnforceOfficialEndpoint(plan, rows);
  return plan;
}

TSettingRows ReadAllSettings() {
  TSettingRows rows;
  Statement q = Db().NewQuery(QStringLiteral("SELECT setting_key, setting_value FROM app_settings"));
  while (q.Step()) rows.insert(q.Text(0), q.Text(1));
  return rows;
}

}  // namespace

// Reads first and opens a write transaction only when a row is missing or old:
// after start-up it finds nothing and writes nothing.
void TServerSessionService::EnsureDefaults() {
  if (!dmDatabase || !dmDatabase->IsOpen()) return;
  // The plan comes from a read made before any transaction; the conditional statements keep its
  // inserts and compare-and-sets from overwriting rows changed in between.
  const TDefaultsPlan plan = PlanDefaults(ReadAllSettings());
  // Nothing missing or old: no transaction is opened at all.
  if (plan.Writes.isEmpty()) return;
  InTransaction([&plan] {
    // Writes run in plan order, so a Set from the endpoint guard lands after any earlier write to
    // the same key.
    for (const TSettingWrite& w : plan.Writes) {
      switch (w.How) {
        case TSettingWrite::Kind::InsertIfMissing: InsertSettingIfMissing(w.Key, w.Value); break;
        case TSettingWrite::Kind::CompareAndSet: CompareAndSetSetting(w.Key, w.OldValue, w.Value); break;
        case TSettingWrite::Kind::Set: WriteSetting(w.Key, w.Value); break;
      }
    }
    if (plan.EndpointReset)
      AppLog::WriteLog(QStringLiteral("ServerSessionService: reset non-official server endpoint and cleared session"));
  });
}

// Always the official address; the stored server_base_url row is not read here.
QString TServerSessionService::GetServerBaseUrl() { return OfficialServerBaseUrl(); }

QString TServerSessionService::GetBackofficeWebUrl() {
  // Unlike the server address, a stored back-office address wins over the official one; an empty
  // or missing row falls back to it.
  QString url = Trimmed(QStringLiteral("backoffice_web_url"));
  if (url.isEmpty()) url = OfficialBackofficeWebUrl();
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}

QString TServerSessionService::GetBackofficeLoginUrl() { return GetBackofficeWebUrl() + QStringLiteral("/login"); }

QString TServerSessionService::GetAuthToken() {
  return Trimmed(QStringLiteral("server_auth_token"));
}

QString TServerSessionService::GetStoreId() { return Trimmed(QStringLiteral("server_store_id")); }

QString TServerSessionService::GetLastStoreId() {
  const QString last = Trimmed(QStringLiteral("server_last_store_id"));
  // Falls back to the current store id when no last id is stored.
  return last.isEmpty() ? Trimmed(QStringLiteral("server_store_id")) : last;
}

QString TServerSessionService::GetStoreName() { return Trimmed(QStringLiteral("server_store_name")); }

QString TServerSessionService::GetLoginId() {
  const QString id = Trimmed(QStringLiteral("server_login_id"));
  // An empty or missing login id reads as DefaultLoginId.
  return id.isEmpty() ? DefaultLoginId() : id;
}

// Both the token and the store id must be non-empty after trimming; ClearSession empties both.
bool TServerSessionService::IsLoggedIn() { return !GetAuthToken().isEmpty() && !GetStoreId().isEmpty(); }

bool TServerSessionService::IsAiServerProxyMode() {
  const QString mode = AppText::LowerAscii(Trimmed(QStringLiteral("upstage_ai_connection_mode")));
  // Compared after trimming and lowering ASCII letters, so "Server" counts as proxy mode; anything
  // else, a missing row included, means direct.
  return mode == QLatin1String("server_proxy") || mode == QLatin1String("server");
}

void TServerSessionService::SetAiConnectionMode(bool proxy) {
  WriteSetting(QStringLiteral("upstage_ai_connection_mode"),
               proxy ? QStringLiteral("server_proxy") : QStringLiteral("direct"));
}

void TServerSessionService::SetAppSettings(const QStringList& keys, const QStringList& values) {
  // Checked before the database check, so a length mismatch throws even with no open database.
  if (keys.size() != values.size()) throw AppError(QStringLiteral("SetAppSettings: key/value count mismatch"));
  if (!dmDatabase || !dmDatabase->IsOpen()) return;
  InTransaction([&] {
    // Each WriteSetting joins this transaction, so one failing pair rolls back every pair written
    // before it.
    for (qsizetype i = 0; i < keys.size(); ++i) WriteSetting(keys[i], values[i]);
  });
}

void TServerSessionService::SaveSession(const QString& token, const QString& storeId, const QString& storeName,
                                        const QString& loginId) {
  InTransaction([&] {
    WriteSetting(QStringLiteral("server_auth_token"), AppText::Trim(token));
    WriteSetting(QStringLiteral("server_store_id"), AppText::Trim(storeId));
    // The store id is saved as both current and last, keeping GetLastStoreId in step with the
    // newest login.
    WriteSetting(QStringLiteral("server_last_store_id"), AppText::Trim(storeId));
    WriteSetting(QStringLiteral("server_store_name"), AppText::Trim(storeName));
    WriteSetting(QStringLiteral("server_login_id"), AppText::Trim(loginId));
    WriteSetting(QStringLiteral("server_enabled"), QStringLiteral("true"));
  });
}

void TServerSessionService::ClearSession() {
  InTransaction([] {
    // Clears the same four keys as the endpoint guard and keeps server_last_store_id, which
    // GetLastStoreId still returns after logout.
    for (const char* key : {"server_auth_token", "server_store_id", "server_store_name", "server_login_id"})
      WriteSetting(QLatin1String(key), QString());
    WriteSetting(QStringLiteral("server_enabled"), QStringLiteral("false"));
  });
}
