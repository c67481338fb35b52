/*
 * Tests TServerSessionService, which keeps the server connection settings and the login session in
 * app_settings rows. EnsureDefaults adds missing default rows and mends known old, variant or
 * foreign values. The getters only read and answer defaults when a row is missing. The tests count
 * flushes from Db().Stats() and record SQL through the fault hook to show exactly when writes
 * happen, and they use the same hook to fail one INSERT in the middle of SetAppSettings. A last
 * test runs with no database at all.
 */
#include "core/app_error.h"
#include "core/app_log.h"
#include "data/database.h"
#include "data/server_session_service.h"

#include "support/scoped_env.h"
#include "support/temp_env.h"

#include <functional>

namespace {

using Session = TServerSessionService;

class ServerSessionTest : public DbTest {
 protected:
  // Shortcuts to the raw setting row, bypassing the typed getters.
  static QString Read(const char* key) { return Session::ReadSetting(QLatin1String(key)); }
  static void Put(const char* key, const QString& value) { Session::WriteSetting(QLatin1String(key), value); }
  static std::int64_t Rows() { return Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM app_settings")); }
  // Every field is padded with blanks so the tests can see that SaveSession stores them trimmed.
  static void LogIn() {
    Session::SaveSession(QStringLiteral(" tok "), QStringLiteral(" S-7 "), QStringLiteral(" 본점 "),
                         QStringLiteral(" 0001 "));
  }
};

TEST_F(ServerSessionTest, FreshDatabaseGetsTheTenDefaults) {
  const std::int64_t before = Rows();
  // The getters only read: without the rows they answer the defaults.
  EXPECT_EQ(Session::GetServerBaseUrl(), Session::OfficialServerBaseUrl());
  EXPECT_EQ(Session::GetBackofficeWebUrl(), Session::OfficialBackofficeWebUrl());
  EXPECT_FALSE(Session::IsAiServerProxyMode());
  EXPECT_EQ(Rows(), before);
  Session::EnsureDefaults();
  // Exactly ten rows are added, and the login id answers 0001 while no session exists.
  EXPECT_EQ(Rows() - before, 10);
  EXPECT_FALSE(Session::IsLoggedIn());
  EXPECT_EQ(Session::GetLoginId(), QStringLiteral("0001"));
  EXPECT_EQ(Read("upstage_ai_connection_mode"), QStringLiteral("direct"));
  EXPECT_EQ(Read("upstage_ai_routing_model"), QStringLiteral("solar-1-mini-chat"));
  EXPECT_EQ(Read("upstage_ai_summary_model"), QStringLiteral("solar-open2"));
  // Each underscore in LIKE matches one character, so updated_at must have the 19-character shape
  // of a date, a space and a time.
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral(
                "SELECT COUNT(*) FROM app_settings WHERE setting_key = 'server_base_url' AND value_type = 'string' "
                "AND updated_at LIKE '____-__-__ __:__:__'")),
            1);
  // Running again changes nothing.
  Session::EnsureDefaults();
  EXPECT_EQ(Rows() - before, 10);
}

// Once start-up has ensured the defaults, reading settings writes nothing: no
// statement that changes a row, no transaction, no commit and its flush.
TEST_F(ServerSessionTest, AfterStartUpReadingSettingsNeverWrites) {
  Session::EnsureDefaults();
  LogIn();
  QStringList sent;
  // Here the hook only records each SQL text and throws nothing.
  Db().SetFaultHook([&](const QString& sql) { sent << sql; });
  // The flush count is the sign of a committed write; it must not move during the reads.
  const int flushes = Db().Stats().flushes;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Session::GetServerBaseUrl(), Session::OfficialServerBaseUrl());
    EXPECT_EQ(Session::GetBackofficeLoginUrl(), Session::OfficialBackofficeWebUrl() + QStringLiteral("/login"));
    EXPECT_EQ(Session::GetAuthToken(), QStringLiteral("tok"));
    EXPECT_EQ(Session::GetLastStoreId(), QStringLiteral("S-7"));
    EXPECT_TRUE(Session::IsLoggedIn());
    EXPECT_FALSE(Session::IsAiServerProxyMode());
    Session::EnsureDefaults();  // nothing left to do: reads only
  }
  Db().SetFaultHook({});
  EXPECT_EQ(Db().Stats().flushes, flushes);
  // Guards against a hook that saw nothing, which would make the SELECT check pass without
  // checking anything.
  ASSERT_FALSE(sent.isEmpty());
  for (const QString& sql : sent) EXPECT_TRUE(sql.startsWith(QLatin1String("SELECT"))) << sql.toStdString();

  // Something to mend again: then it writes, once.
  Put("upstage_ai_summary_model", QStringLiteral("solar-1-mini-chat"));
  const int before = Db().Stats().flushes;
  Session::EnsureDefaults();
  Session::EnsureDefaults();
  EXPECT_EQ(Db().Stats().flushes, before + 1);
  EXPECT_EQ(Read("upstage_ai_summary_model"), QStringLiteral("solar-open2"));
}

// Each thing EnsureDefaults mends makes it write once, and what it writes leaves
// nothing for the next run: the check and the writes never disagree.
TEST_F(ServerSessionTest, EachMendIsWrittenOnceAndThenLeavesNothingToDo) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"a default row missing",
       [] { Db().ExecSql(QStringLiteral("DELETE FROM app_settings WHERE setting_key = 'upstage_ai_routing_model'")); }},
      {"last store id empty", [] { Put("server_last_store_id", QString()); }},
      {"old summary model", [] { Put("upstage_ai_summary_model", QStringLiteral("solar-1-mini-chat")); }},
      {"former back office", [] { Put("backoffice_web_url", Session::FormerBackofficeWebUrl()); }},
      {"former server", [] { Put("server_base_url", Session::FormerServerBaseUrl()); }},
      {"official server in capitals", [] { Put("server_base_url", Session::OfficialServerBaseUrl().toUpper()); }},
      {"foreign server", [] { Put("server_base_url", QStringLiteral("https://evil.example")); }},
  };
  // Each case starts from mended defaults and a fresh login, so the spoil from one case cannot
  // carry into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session::EnsureDefaults();
    LogIn();
    c.spoil();
    const int before = Db().Stats().flushes;
    Session::EnsureDefaults();
    // The mend costs one flush; another flush on the second run would mean the check and the write
    // disagree.
    EXPECT_EQ(Db().Stats().flushes, before + 1);
    Session::EnsureDefaults();
    EXPECT_EQ(Db().Stats().flushes, before + 1);
    // Every case, the foreign server included, ends with the official address and with the last
    // store id S-7 kept.
    EXPECT_EQ(Read("server_base_url"), Session::OfficialServerBaseUrl());
    EXPECT_EQ(Read("server_last_store_id"), QStringLiteral("S-7"));
  }
}

TEST_F(ServerSessionTest, OfficialAddressWrittenDifferentlyIsRewrittenAndTheSessionStays) {
  // A trailing slash, capitals, blanks with a doubled slash, and tab padding all count as the
  // official address: the value is rewritten and the session is kept.
  for (const QString& stored : {Session::OfficialServerBaseUrl() + QStringLiteral("/"),
                                Session::OfficialServerBaseUrl().toUpper(),
                                QStringLiteral("  ") + Session::OfficialServerBaseUrl() + QStringLiteral("// "),
                                // Blanks alone around the official address: rewritten too.
                                QStringLiteral(" ") + Session::OfficialServerBaseUrl() + QStringLiteral("\t")}) {
    LogIn();
    Put("server_base_url", stored);
    Session::EnsureDefaults();
    EXPECT_EQ(Read("server_base_url"), Session::OfficialServerBaseUrl()) << stored.toStdString();
    EXPECT_TRUE(Session::IsLoggedIn()) << stored.toStdString();
  }
}

TEST_F(ServerSessionTest, ForeignAddressIsResetAndTheSessionCleared) {
  LogIn();
  Put("server_base_url", QStringLiteral("https://evil.example"));
  // Unlike the variants above, an unknown address resets the endpoint, empties the token, store
  // id, store name and login id, turns the server off and logs the reset, while the last store id
  // survives.
  Session::EnsureDefaults();
  EXPECT_EQ(Read("server_base_url"), Session::OfficialServerBaseUrl());
  for (const char* key : {"server_auth_token", "server_store_id", "server_store_name", "server_login_id"})
    EXPECT_EQ(Read(key), QString()) << key;
  EXPECT_EQ(Read("server_enabled"), QStringLiteral("false"));
  EXPECT_EQ(Read("server_last_store_id"), QStringLiteral("S-7"));
  EXPECT_FALSE(Session::IsLoggedIn());
  EXPECT_TRUE(ReadTextFile(AppLog::DailyLogFilePath())
                  .contains(QStringLiteral("ServerSessionService: reset non-official server endpoint and cleared session")));
}

TEST_F(ServerSessionTest, FormerAddressesMoveToTheOfficialOnesKeepingTheSession) {
  LogIn();
  Put("server_base_url", Session::FormerServerBaseUrl());
  Put("backoffice_web_url", Session::FormerBackofficeWebUrl());
  Session::EnsureDefaults();
  EXPECT_EQ(Read("server_base_url"), Session::OfficialServerBaseUrl());
  EXPECT_EQ(Session::GetBackofficeWebUrl(), Session::OfficialBackofficeWebUrl());
  EXPECT_EQ(Session::GetBackofficeLoginUrl(), Session::OfficialBackofficeWebUrl() + QStringLiteral("/login"));
  EXPECT_TRUE(Session::IsLoggedIn());
}

TEST_F(ServerSessionTest, OnlyTheExactOldSummaryModelIsMigrated) {
  struct Case {
    const char* stored;
    const char* after;
  };
  // Only the exact lowercase old value is replaced; a different capitalisation or another model
  // stays as stored.
  for (const Case& c : {Case{"solar-1-mini-chat", "solar-open2"}, Case{"Solar-1-mini-chat", "Solar-1-mini-chat"},
                        Case{"solar-pro", "solar-pro"}}) {
    Put("upstage_ai_summary_model", QString::fromLatin1(c.stored));
    Session::EnsureDefaults();
    EXPECT_EQ(Read("upstage_ai_summary_model"), QString::fromLatin1(c.after)) << c.stored;
  }
}

TEST_F(ServerSessionTest, LastStoreIdIsFilledFromTheTrimmedStoreId) {
  Session::EnsureDefaults();
  Put("server_store_id", QStringLiteral("  S-9 "));
  // EnsureDefaults fills server_last_store_id from server_store_id after trimming it, so '  S-9 '
  // becomes S-9.
  Session::EnsureDefaults();
  EXPECT_EQ(Read("server_last_store_id"), QStringLiteral("S-9"));
}

TEST_F(ServerSessionTest, ConnectionModeWords) {
  struct Case {
    const char* mode;
    bool proxy;
  };
  // The mode is trimmed and compared without regard to case: server_proxy and server mean proxy,
  // while proxy, direct and an empty value do not.
  for (const Case& c : {Case{"server_proxy", true}, Case{"  SERVER ", true}, Case{"Server_Proxy", true},
                        Case{"proxy", false}, Case{"direct", false}, Case{"", false}}) {
    Put("upstage_ai_connection_mode", QString::fromLatin1(c.mode));
    EXPECT_EQ(Session::IsAiServerProxyMode(), c.proxy) << c.mode;
  }
  // The setter writes only the two canonical words.
  Session::SetAiConnectionMode(true);
  EXPECT_EQ(Read("upstage_ai_connection_mode"), QStringLiteral("server_proxy"));
  Session::SetAiConnectionMode(false);
  EXPECT_EQ(Read("upstage_ai_connection_mode"), QStringLiteral("direct"));
}

TEST_F(ServerSessionTest, SetAppSettingsWritesAllPairsOrNothing) {
  try {
    // Three keys with two values are refused before anything is written.
    Session::SetAppSettings({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
                            {QStringLiteral("1"), QStringLiteral("2")});
    FAIL();
  } catch (const AppError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("SetAppSettings: key/value count mismatch"));
  }
  EXPECT_EQ(Read("a"), QString());

  // A failure in the middle leaves none of the pairs written.
  Db().SetFaultHook([](const QString& sql) {
    // The static counter lets the first INSERT through and fails the second, so the first pair's
    // absence afterwards shows that both pairs are written as one unit.
    static int calls = 0;
    if (sql.startsWith(QLatin1String("INSERT OR REPLACE INTO app_settings")) && ++calls == 2)
      throw DbError(QStringLiteral("disk full (injected)"), 13);
  });
  EXPECT_THROW(Session::SetAppSettings({QStringLiteral("upstage_ai_enabled"), QStringLiteral("upstage_api_key")},
                                       {QStringLiteral("true"), QStringLiteral("key")}),
               DbError);
  Db().SetFaultHook({});
  EXPECT_EQ(Read("upstage_ai_enabled"), QString());
  // The failed batch must not leave its transaction open.
  EXPECT_FALSE(Db().GetInTransaction());
}

TEST_F(ServerSessionTest, SessionIsSavedTrimmedAndClearedKeepingTheLastStore) {
  LogIn();
  EXPECT_TRUE(Session::IsLoggedIn());
  EXPECT_EQ(Session::GetAuthToken(), QStringLiteral("tok"));
  EXPECT_EQ(Session::GetStoreId(), QStringLiteral("S-7"));
  EXPECT_EQ(Session::GetStoreName(), QStringLiteral("본점"));
  // SaveSession also turns server_enabled on.
  EXPECT_EQ(Read("server_enabled"), QStringLiteral("true"));

  // ClearSession ends the login and turns server_enabled off, but keeps the last store id and the
  // login id.
  Session::ClearSession();
  EXPECT_FALSE(Session::IsLoggedIn());
  EXPECT_EQ(Session::GetLastStoreId(), QStringLiteral("S-7"));
  EXPECT_EQ(Session::GetLoginId(), QStringLiteral("0001"));
  EXPECT_EQ(Read("server_enabled"), QStringLiteral("false"));
}

TEST(ServerSessionWithoutDatabase, ReadsAreEmptyAndWritesDoNothing) {
  // This test has no fixture, so no global database exists: reads return empty strings, and
  // EnsureDefaults, WriteSetting and SetAppSettings return without throwing.
  ASSERT_EQ(dmDatabase, nullptr);
  EXPECT_EQ(Session::ReadSetting(QStringLiteral("server_base_url")), QString());
  EXPECT_NO_THROW(Session::EnsureDefaults());
  EXPECT_NO_THROW(Session::WriteSetting(QStringLiteral("k"), QStringLiteral("v")));
  EXPECT_NO_THROW(Session::SetAppSettings({QStringLiteral("k")}, {QStringLiteral("v")}));
}

}  // namespace
