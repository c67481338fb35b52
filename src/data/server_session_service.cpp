#include "data/server_session_service.h"

#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"

#include <QHash>

#include <mutex>

namespace {

std::mutex g_endpoint_mutex;
QString g_server_override;
QString g_backoffice_override;

// Runs `work` inside the caller's transaction or one of its own.
template <typename Work>
void InTransaction(Work work) {
  TdmDatabase& db = Db();
  const bool started = db.BeginTransaction();
  try {
    work();
    db.CommitTransaction(started);
  } catch (...) {
    db.RollbackTransaction(started);
    throw;
  }
}

QString Trimmed(const QString& key) { return AppText::Trim(TServerSessionService::ReadSetting(key)); }

}  // namespace

QString TServerSessionService::OfficialServerBaseUrl() {
  std::lock_guard<std::mutex> lock(g_endpoint_mutex);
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
  if (!dmDatabase || !dmDatabase->IsOpen()) return {};
  Statement q = dmDatabase->NewQuery(QStringLiteral("SELECT setting_value FROM app_settings WHERE setting_key = :key"));
  q.Bind("key", key);
  return q.Step() ? q.Text(0) : QString();
}

void TServerSessionService::WriteSetting(const QString& key, const QString& value) {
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

void TServerSessionService::InsertSettingIfMissing(const QString& key, const QString& value) {
  Db().NewQuery(QStringLiteral("INSERT OR IGNORE INTO app_settings (setting_key, setting_value, value_type, updated_at) "
                               "VALUES (:key, :val, 'string', datetime('now'))"))
      .Bind("key", key)
      .Bind("val", value)
      .Exec();
}

void TServerSessionService::CompareAndSetSetting(const QString& key, const QString& oldValue, const QString& newValue) {
  Db().NewQuery(QStringLiteral("UPDATE app_settings SET setting_value = :new_val, updated_at = datetime('now') "
                               "WHERE setting_key = :key AND setting_value = :old_val"))
      .Bind("new_val", newValue)
      .Bind("key", key)
      .Bind("old_val", oldValue)
      .Exec();
}

void TServerSessionService::EnforceOfficialEndpoint() {
  QString stored;
  {
    Statement q =
        Db().NewQuery(QStringLiteral("SELECT setting_value FROM app_settings WHERE setting_key = 'server_base_url'"));
    if (!q.Step()) return;
    stored = q.Text(0);
  }

  QString normalized = AppText::Trim(stored);
  while (normalized.endsWith(QLatin1Char('/'))) normalized.chop(1);
  const QString official = OfficialServerBaseUrl();
  if (!AppText::SameText(normalized, official)) {
    WriteSetting(QStringLiteral("server_base_url"), official);
    for (const char* key : {"server_auth_token", "server_store_id", "server_store_name", "server_login_id"})
      WriteSetting(QLatin1String(key), QString());
    WriteSetting(QStringLiteral("server_enabled"), QStringLiteral("false"));
    AppLog::WriteLog(QStringLiteral("ServerSessionService: reset non-official server endpoint and cleared session"));
  } else if (stored != official) {
    // Letter case, a trailing "/" or blanks around it: the same server, so the
    // session stays, but the row is rewritten like any other variant.
    WriteSetting(QStringLiteral("server_base_url"), official);
  }
}

namespace {

// The rows EnsureDefaults inserts when missing, in its order.
QList<std::pair<QString, QString>> DefaultRows() {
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

}  // namespace

// Read alone: whether EnsureDefaults would change anything. Once the rows are in
// place (at start-up) it finds nothing, and no write transaction is opened.
bool TServerSessionService::DefaultsNeedWriting() {
  QHash<QString, QString> stored;
  Statement q = Db().NewQuery(QStringLiteral("SELECT setting_key, setting_value FROM app_settings"));
  while (q.Step()) stored.insert(q.Text(0), q.Text(1));
  for (const auto& row : DefaultRows())
    if (!stored.contains(row.first)) return true;
  const auto value = [&](const char* key) { return stored.value(QLatin1String(key)); };
  return (AppText::Trim(value("server_last_store_id")).isEmpty() && !AppText::Trim(value("server_store_id")).isEmpty()) ||
         value("upstage_ai_summary_model") == QLatin1String("solar-1-mini-chat") ||
         value("backoffice_web_url") == FormerBackofficeWebUrl() ||
         value("server_base_url") != OfficialServerBaseUrl();
}

void TServerSessionService::EnsureDefaults() {
  if (!dmDatabase || !dmDatabase->IsOpen()) return;
  if (!DefaultsNeedWriting()) return;
  InTransaction([] {
    for (const auto& [key, value] : DefaultRows()) InsertSettingIfMissing(key, value);

    const QString storeId = Trimmed(QStringLiteral("server_store_id"));
    if (Trimmed(QStringLiteral("server_last_store_id")).isEmpty() && !storeId.isEmpty())
      WriteSetting(QStringLiteral("server_last_store_id"), storeId);

    CompareAndSetSetting(QStringLiteral("upstage_ai_summary_model"), QStringLiteral("solar-1-mini-chat"),
                         QStringLiteral("solar-open2"));
    CompareAndSetSetting(QStringLiteral("backoffice_web_url"), FormerBackofficeWebUrl(), OfficialBackofficeWebUrl());
    CompareAndSetSetting(QStringLiteral("server_base_url"), FormerServerBaseUrl(), OfficialServerBaseUrl());

    EnforceOfficialEndpoint();
  });
}

QString TServerSessionService::GetServerBaseUrl() { return OfficialServerBaseUrl(); }

QString TServerSessionService::GetBackofficeWebUrl() {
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
  return last.isEmpty() ? Trimmed(QStringLiteral("server_store_id")) : last;
}

QString TServerSessionService::GetStoreName() { return Trimmed(QStringLiteral("server_store_name")); }

QString TServerSessionService::GetLoginId() {
  const QString id = Trimmed(QStringLiteral("server_login_id"));
  return id.isEmpty() ? DefaultLoginId() : id;
}

bool TServerSessionService::IsLoggedIn() { return !GetAuthToken().isEmpty() && !GetStoreId().isEmpty(); }

bool TServerSessionService::IsAiServerProxyMode() {
  const QString mode = AppText::LowerAscii(Trimmed(QStringLiteral("upstage_ai_connection_mode")));
  return mode == QLatin1String("server_proxy") || mode == QLatin1String("server");
}

void TServerSessionService::SetAiConnectionMode(bool proxy) {
  WriteSetting(QStringLiteral("upstage_ai_connection_mode"),
               proxy ? QStringLiteral("server_proxy") : QStringLiteral("direct"));
}

void TServerSessionService::SetAppSettings(const QStringList& keys, const QStringList& values) {
  if (keys.size() != values.size()) throw AppError(QStringLiteral("SetAppSettings: key/value count mismatch"));
  if (!dmDatabase || !dmDatabase->IsOpen()) return;
  InTransaction([&] {
    for (qsizetype i = 0; i < keys.size(); ++i) WriteSetting(keys[i], values[i]);
  });
}

void TServerSessionService::SaveSession(const QString& token, const QString& storeId, const QString& storeName,
                                        const QString& loginId) {
  InTransaction([&] {
    WriteSetting(QStringLiteral("server_auth_token"), AppText::Trim(token));
    WriteSetting(QStringLiteral("server_store_id"), AppText::Trim(storeId));
    WriteSetting(QStringLiteral("server_last_store_id"), AppText::Trim(storeId));
    WriteSetting(QStringLiteral("server_store_name"), AppText::Trim(storeName));
    WriteSetting(QStringLiteral("server_login_id"), AppText::Trim(loginId));
    WriteSetting(QStringLiteral("server_enabled"), QStringLiteral("true"));
  });
}

void TServerSessionService::ClearSession() {
  InTransaction([] {
    for (const char* key : {"server_auth_token", "server_store_id", "server_store_name", "server_login_id"})
      WriteSetting(QLatin1String(key), QString());
    WriteSetting(QStringLiteral("server_enabled"), QStringLiteral("false"));
  });
}
