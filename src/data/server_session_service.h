#pragma once

#include <QString>
#include <QStringList>

// The store server's address and login session and the assistant's connection
// settings, kept as rows of app_settings. Class methods only; every call runs on
// the main thread over the one connection. Rows written here carry value_type
// "string" and SQLite's UTC datetime('now') as updated_at.
class TServerSessionService {
 public:
  // Build configuration: secure addresses without a trailing "/".
  static QString OfficialServerBaseUrl();
  static QString OfficialBackofficeWebUrl();
  static QString FormerServerBaseUrl();
  static QString FormerBackofficeWebUrl();
  // Tests point the "official" addresses at a local fake server; empty texts
  // restore the built-in ones.
  static void OverrideOfficialEndpoints(const QString& serverBaseUrl, const QString& backofficeWebUrl);

  static QString ReadSetting(const QString& key);  // empty without a row or a database
  static void WriteSetting(const QString& key, const QString& value);
  static QString GetAppSetting(const QString& key) { return ReadSetting(key); }

  // Default rows, migration of old values and the endpoint guard. Run at
  // start-up; afterwards it finds nothing to do and only reads. The getters
  // below never write: a missing row reads as its default.
  static void EnsureDefaults();

  static QString GetServerBaseUrl();
  static QString GetBackofficeWebUrl();
  static QString GetBackofficeLoginUrl();
  static QString GetAuthToken();
  static QString GetStoreId();
  static QString GetLastStoreId();
  static QString GetStoreName();
  static QString GetLoginId();
  static QString DefaultLoginId() { return QStringLiteral("0001"); }
  static bool IsLoggedIn();
  static bool IsAiServerProxyMode();
  static void SetAiConnectionMode(bool proxy);
  // All pairs in one transaction; "SetAppSettings: key/value count mismatch"
  // when the lists differ in length, and then nothing is written.
  static void SetAppSettings(const QStringList& keys, const QStringList& values);
  static void SaveSession(const QString& token, const QString& storeId, const QString& storeName,
                          const QString& loginId);
  static void ClearSession();

 private:
  static void CompareAndSetSetting(const QString& key, const QString& oldValue, const QString& newValue);
  static void InsertSettingIfMissing(const QString& key, const QString& value);
};
