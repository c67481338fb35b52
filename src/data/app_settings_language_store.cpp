#include "data/app_settings_language_store.h"

#include "core/app_clock.h"
#include "core/app_locale.h"
#include "data/database.h"

QString TAppSettingsLanguageStore::ReadLanguageCode() {
  // A plain read of the shared connection: no transaction of its own.
  Statement q = Db().NewQuery(QStringLiteral("SELECT setting_value FROM app_settings WHERE setting_key = :key"));
  q.Bind("key", QStringLiteral("app_language"));
  return q.Step() ? q.Text(0) : QString();
}

void TAppSettingsLanguageStore::SaveLanguageCode(const QString& code) {
  TdmDatabase& db = Db();
  const bool started = db.BeginTransaction();
  try {
    db.NewQuery(QStringLiteral("INSERT OR REPLACE INTO app_settings (setting_key, setting_value, value_type, "
                               "updated_at) VALUES (:key, :val, :vtype, :updated)"))
        .Bind("key", QStringLiteral("app_language"))
        .Bind("val", code)
        .Bind("vtype", QStringLiteral("string"))
        .Bind("updated", TAppClock::NowIsoText())
        .Exec();
    db.CommitTransaction(started);
  } catch (...) {
    db.RollbackTransaction(started);
    throw;
  }
}

void TAppSettingsLanguageStore::Install() {
  // It keeps nothing of its own: every call goes to the connection open then.
  static TAppSettingsLanguageStore store;
  AppLocale::SetLanguageStore(&store);
}
