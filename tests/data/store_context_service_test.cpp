/*
 * Tests the store context service: reading settings with fallbacks, computing the business date
 * around a configurable cutoff hour, writing local defaults so they can be run again, and building
 * the store's currency profile. Helpers write settings straight into app_settings with value_type
 * 'string', so the service's parsing of raw stored text is what gets exercised. The currency cases
 * show how minor unit and display decimals come from the currency code, the stored columns and the
 * legacy currency_decimal_places setting, and when UpdateStoreInfo refuses a change because stored
 * amounts would be read with a different number of minor digits.
 */
#include "core/app_error.h"
#include "core/currency_profile.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Ctx = TStoreContextService;

// Upserts a raw setting and bypasses any validation in the service; bound parameters keep values
// such as " 7 " or "" exactly as given.
void SetSetting(const QString& key, const QString& value) {
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT OR REPLACE INTO app_settings (setting_key, setting_value, value_type) VALUES (:k, :v, 'string')"));
  q.Bind(":k", key).Bind(":v", value);
  q.Exec();
}

std::int64_t Scalar(const QString& sql) { return Db().ExecScalarInt64(sql); }

// Returns "<no row>" when the query yields nothing, so a missing row fails the equality check with
// a readable value.
QString Text(const QString& sql) {
  Statement q = Db().NewQuery(sql);
  return q.Step() ? q.Text(0) : QStringLiteral("<no row>");
}

class StoreContextTest : public DbTest {};

// Only 0 through 23 after trimming are accepted; out-of-range, non-numeric, empty and fractional
// text all fall back to 5, for example " 7 " gives 7 but "7.5" gives 5.
TEST_F(StoreContextTest, CutoffHourFallsBackToFive) {
  const struct {
    const char* stored;
    int expected;
  } cases[] = {{"24", 5}, {"-1", 5}, {"abc", 5}, {"", 5}, {" 7 ", 7}, {"0", 0}, {"23", 23}, {"7.5", 5}};
  // With no stored row at all, the default is also 5.
  EXPECT_EQ(Ctx::BusinessDayCutoffHour(), 5);  // absent
  for (const auto& c : cases) {
    SetSetting("business_day_cutoff_hour", QString::fromUtf8(c.stored));
    EXPECT_EQ(Ctx::BusinessDayCutoffHour(), c.expected) << c.stored;
  }
}

// The business date is the yyyyMMdd of the current time, moved back one day when the hour is
// before the cutoff: 04:59:59 with cutoff 5 belongs to the previous day, 05:00:00 to the same day,
// and with cutoff 0 midnight starts the new day. Further rows check that stepping back a day
// crosses a year end and the end of a leap-year February.
TEST_F(StoreContextTest, BusinessDateAroundCutoffAndMidnight) {
  const struct {
    const char* now;
    const char* cutoff;
    const char* expected;
  } cases[] = {
      {"2026-03-10T04:59:59", "5", "20260309"}, {"2026-03-10T05:00:00", "5", "20260310"},
      {"2026-03-10T23:59:59", "5", "20260310"}, {"2026-03-10T00:00:00", "5", "20260309"},
      {"2026-03-10T00:00:00", "0", "20260310"}, {"2027-01-01T00:30:00", "5", "20261231"},
      {"2028-03-01T02:00:00", "3", "20280229"}, {"2026-03-10T22:59:00", "23", "20260309"},
  };
  for (const auto& c : cases) {
    // Pins the time that CurrentBusinessDate sees for this iteration.
    ScopedClock clock(QDateTime::fromString(QString::fromUtf8(c.now), Qt::ISODate));
    SetSetting("business_day_cutoff_hour", QString::fromUtf8(c.cutoff));
    EXPECT_EQ(Ctx::CurrentBusinessDate(), QString::fromUtf8(c.expected)) << c.now << " cutoff " << c.cutoff;
  }
}

TEST_F(StoreContextTest, LocalDefaultsAreWrittenOnceAndIdentityIsForcedBack) {
  // The first call creates one store profile, the master terminal, the app instance, cutoff 5, the
  // currency model marker, a KRW store and the default layout.
  Ctx::EnsureLocalDefaults();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM store_profiles"), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM terminals WHERE terminal_id = 'local-default-terminal' AND is_master = 1"),
            1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM app_instance WHERE app_instance_id = 'local-default-app'"), 1);
  EXPECT_EQ(Ctx::ReadSetting("business_day_cutoff_hour"), "5");
  EXPECT_EQ(Text("SELECT value FROM schema_meta WHERE key = 'money_currency_model'"), "iso_minor_unit_v1");
  EXPECT_EQ(Text("SELECT currency_code FROM store_profiles"), "KRW");
  EXPECT_GT(Scalar("SELECT COUNT(*) FROM table_layouts WHERE store_profile_id = 'local-default-store'"), 0);

  Db().ExecSql("UPDATE store_profiles SET store_code = '99999', store_name = 'My Cafe'");
  Db().ExecSql("UPDATE terminals SET terminal_code = '07'");
  SetSetting("business_day_cutoff_hour", "3");
  // The second call forces the identity codes back to 00001 and 01 but keeps the user's store name
  // and cutoff of 3.
  Ctx::EnsureLocalDefaults();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM store_profiles"), 1);
  EXPECT_EQ(Text("SELECT store_code FROM store_profiles"), "00001");
  EXPECT_EQ(Text("SELECT store_name FROM store_profiles"), "My Cafe");
  EXPECT_EQ(Text("SELECT terminal_code FROM terminals"), "01");
  EXPECT_EQ(Ctx::ReadSetting("business_day_cutoff_hour"), "3");
}

TEST_F(StoreContextTest, FailingStartupStepRollsBackEverything) {
  // EnsureLocalDefaults accepts extra startup steps; one that throws rolls back the whole run, so
  // no profile, menus or seed flag remain and no transaction is left open.
  EXPECT_THROW(Ctx::EnsureLocalDefaults({[] { throw std::runtime_error("backfill failed"); }}), std::runtime_error);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM store_profiles"), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM menus"), 0);
  EXPECT_TRUE(Ctx::ReadSetting("starter_catalog_seeded").isEmpty());
  EXPECT_FALSE(Db().GetInTransaction());
}

TEST_F(StoreContextTest, MasterTerminalFlag) {
  // With no terminal row the terminal counts as master; only a row with is_master = 0 says
  // otherwise.
  EXPECT_TRUE(Ctx::IsMasterTerminal());  // no row
  Ctx::EnsureLocalDefaults();
  EXPECT_TRUE(Ctx::IsMasterTerminal());
  Db().ExecSql("UPDATE terminals SET is_master = 0");
  EXPECT_FALSE(Ctx::IsMasterTerminal());
  Db().ExecSql("DELETE FROM terminals");
  EXPECT_TRUE(Ctx::IsMasterTerminal());
}

TEST_F(StoreContextTest, ReceiptBarcodeSetting) {
  EXPECT_FALSE(Ctx::ReceiptBarcodeEnabled());
  Ctx::SetReceiptBarcodeEnabled(true);
  EXPECT_TRUE(Ctx::ReceiptBarcodeEnabled());
  EXPECT_EQ(Text("SELECT value_type FROM app_settings WHERE setting_key = 'receipt_barcode_enabled'"), "boolean");
  Ctx::SetReceiptBarcodeEnabled(false);
  EXPECT_FALSE(Ctx::ReceiptBarcodeEnabled());
  // The read is case-sensitive: a stored "TRUE" does not enable the barcode.
  SetSetting("receipt_barcode_enabled", "TRUE");
  EXPECT_FALSE(Ctx::ReceiptBarcodeEnabled());
}

// A stored value the currency accepts wins (USD 2, or EUR 1 over legacy 3); an unusable one falls
// back to a usable legacy setting (USD 7 with legacy 1 gives 1), otherwise to 0 (USD 7 with no
// legacy, or -1 with legacy 9). KRW shows 0 even with 2 stored.
TEST_F(StoreContextTest, DisplayDecimals) {
  const struct {
    const char* code;
    int stored;
    const char* legacy;
    int expected;
  } cases[] = {
      {"KRW", 2, "", 0}, {"USD", 2, "", 2}, {"USD", 7, "1", 1}, {"USD", 7, "", 0}, {"USD", -1, "9", 0},
      {"EUR", 1, "3", 1},
  };
  Ctx::EnsureStoreProfile("2026-01-01T00:00:00");
  for (const auto& c : cases) {
    Statement q = Db().NewQuery(
        "UPDATE store_profiles SET currency_code = :c, currency_minor_unit = -1, currency_display_decimals = :d");
    q.Bind(":c", QString::fromUtf8(c.code)).Bind(":d", c.stored);
    q.Exec();
    SetSetting("currency_decimal_places", QString::fromUtf8(c.legacy));
    EXPECT_EQ(Ctx::CurrencyDisplayDecimals(), c.expected) << c.code << " " << c.stored << " " << c.legacy;
  }
}

// With no store row the profile falls back to KRW with no minor digits.
TEST_F(StoreContextTest, CurrencyWithoutStoreRowIsWon) {
  const TStoreCurrencyProfile p = Ctx::GetCurrencyProfile();
  EXPECT_EQ(p.CurrencyCode, "KRW");
  EXPECT_EQ(p.MinorUnit, 0);
  EXPECT_EQ(p.DisplayDecimals, 0);
}

// An older database may hold the column without a NOT NULL default.
TEST_F(StoreContextTest, NullMinorUnitIsDerivedFromTheCode) {
  // Foreign key enforcement is switched off while store_profiles is dropped and rebuilt without
  // NOT NULL, so that a NULL minor unit can be stored.
  Db().ExecSql("PRAGMA foreign_keys = OFF");
  Db().ExecSql("DROP TABLE store_profiles");
  Db().ExecSql(
      "CREATE TABLE store_profiles (store_profile_id TEXT PRIMARY KEY, store_code TEXT, store_name TEXT, "
      "currency_code TEXT, currency_minor_unit INTEGER, currency_display_decimals INTEGER, updated_at TEXT)");
  Db().ExecSql("PRAGMA foreign_keys = ON");
  Db().ExecSql(
      "INSERT INTO store_profiles (store_profile_id, currency_code, currency_minor_unit, currency_display_decimals) "
      "VALUES ('local-default-store', 'USD', NULL, 2)");
  // A NULL minor unit is derived from the code: USD gives 2; changing the code to KWD gives 3; -1
  // is treated the same way.
  EXPECT_EQ(Ctx::CurrencyMinorUnit(), 2);
  EXPECT_EQ(Ctx::CurrencyDisplayDecimals(), 2);
  Db().ExecSql("UPDATE store_profiles SET currency_code = 'KWD'");
  EXPECT_EQ(Ctx::CurrencyMinorUnit(), 3);
  Db().ExecSql("UPDATE store_profiles SET currency_code = 'USD', currency_minor_unit = -1");
  EXPECT_EQ(Ctx::CurrencyMinorUnit(), 2);
}

TEST_F(StoreContextTest, BuildCurrencyProfile) {
  // The code is trimmed and uppercased; an empty code becomes KRW with 0 decimals whatever is
  // requested; EUR asked for 5 decimals shows 2.
  const TStoreCurrencyProfile usd = Ctx::BuildCurrencyProfile(" usd ", -1);
  EXPECT_EQ(usd.CurrencyCode, "USD");
  EXPECT_EQ(usd.MinorUnit, 2);
  EXPECT_EQ(usd.DisplayDecimals, 2);
  EXPECT_EQ(Ctx::BuildCurrencyProfile("", 2).CurrencyCode, "KRW");
  EXPECT_EQ(Ctx::BuildCurrencyProfile("", 2).DisplayDecimals, 0);
  EXPECT_EQ(Ctx::BuildCurrencyProfile("EUR", 5).DisplayDecimals, 2);
  try {
    Ctx::BuildCurrencyProfile(" vnd ", 0);
    FAIL() << "accepted VND";
  } catch (const AppError& e) {
    // The message quotes the trimmed code as the caller typed it, still in lowercase.
    EXPECT_EQ(e.Message(), "Unsupported store currency: vnd");
  }
  // The comparison is order-sensitive, so the list must keep this order.
  EXPECT_EQ(Ctx::SupportedCurrencies(), QStringList({"KRW", "USD", "AUD", "JPY", "CAD", "EUR", "GBP"}));
}

TEST_F(StoreContextTest, UpdateStoreInfoOnAnEmptyCatalog) {
  Ctx::EnsureStoreProfile("2026-01-01T00:00:00");
  TStoreInfo info{"  Cafe Mori ", "123-45-67890", "Kim", "010", "Seoul"};
  const TStoreCurrencyProfile p = Ctx::UpdateStoreInfo(info, " usd ", 2);
  EXPECT_EQ(p.CurrencyCode, "USD");
  EXPECT_EQ(Text("SELECT currency_code FROM store_profiles"), "USD");
  EXPECT_EQ(Scalar("SELECT currency_minor_unit FROM store_profiles"), 2);
  EXPECT_EQ(Scalar("SELECT currency_display_decimals FROM store_profiles"), 2);
  // The name is stored untrimmed and trimmed only when GetStoreInfo reads it back.
  EXPECT_EQ(Text("SELECT store_name FROM store_profiles"), "  Cafe Mori ");  // stored as typed
  EXPECT_EQ(Ctx::GetStoreInfo().StoreName, "Cafe Mori");                   // read trimmed
  EXPECT_EQ(Ctx::GetStoreInfo().BizNo, "123-45-67890");
}

TEST_F(StoreContextTest, UnsupportedCurrencyWritesNothing) {
  Ctx::EnsureStoreProfile("2026-01-01T00:00:00");
  // The unsupported code throws before anything is written, so the name stays at the default
  // "Local Store".
  EXPECT_THROW(Ctx::UpdateStoreInfo({"New name", "", "", "", ""}, "XYZ", 0), AppError);
  EXPECT_EQ(Text("SELECT store_name FROM store_profiles"), "Local Store");
}

TEST_F(StoreContextTest, MinorUnitChangeIsRefusedWhileAmountsAreStored) {
  Ctx::EnsureLocalDefaults();  // seeds the starter menus, priced in won
  const std::int64_t americano = Scalar("SELECT base_price FROM menus WHERE menu_code = 'AMERICANO'");
  try {
    // KRW to USD would change the minor unit from 0 to 2 while the seeded menus hold won prices,
    // so the call is refused with both codes in the message and nothing is written.
    Ctx::UpdateStoreInfo({"Cafe", "", "", "", ""}, "USD", 2);
    FAIL() << "a KRW catalog was reinterpreted as USD";
  } catch (const AppError& e) {
    EXPECT_TRUE(e.Message().contains("KRW")) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains("USD")) << e.Message().toStdString();
  }
  EXPECT_EQ(Text("SELECT currency_code FROM store_profiles"), "KRW");
  EXPECT_EQ(Text("SELECT store_name FROM store_profiles"), "Local Store");
  EXPECT_EQ(Scalar("SELECT base_price FROM menus WHERE menu_code = 'AMERICANO'"), americano);
  EXPECT_FALSE(Db().GetInTransaction());

  // The same number of digits is fine: nothing is reinterpreted.
  EXPECT_EQ(Ctx::UpdateStoreInfo({"Cafe", "", "", "", ""}, "JPY", 0).CurrencyCode, "JPY");

  // Once the catalog is gone (hidden menus, deleted items) and no order exists, it may change.
  Db().ExecSql("UPDATE menus SET is_hidden = 1");
  Db().ExecSql("UPDATE option_items SET is_deleted = 1");
  EXPECT_EQ(Ctx::UpdateStoreInfo({"Cafe", "", "", "", ""}, "EUR", 2).MinorUnit, 2);
}

TEST_F(StoreContextTest, SavingTheStoreRefreshesTheMoneyProfile) {
  // Clears the global money provider when the test leaves scope, even after a failed assertion, so
  // later tests do not read this store's profile.
  struct Reset {
    ~Reset() { AppMoney::SetCurrencyProfileProvider({}); }
  } reset;
  Ctx::EnsureStoreProfile("2026-01-01T00:00:00");
  Ctx::InstallMoneyProvider();
  EXPECT_EQ(AppMoney::CurrentCurrencyProfile().CurrencyCode, "KRW");
  // Saving the store updates what the installed provider reports, with no need to install it
  // again.
  Ctx::UpdateStoreInfo({"Cafe", "", "", "", ""}, "GBP", 2);
  const TStoreCurrencyProfile p = AppMoney::CurrentCurrencyProfile();
  EXPECT_EQ(p.CurrencyCode, "GBP");
  EXPECT_EQ(p.MinorUnit, 2);
  EXPECT_EQ(p.DisplayDecimals, 2);
}

// The migration derives the minor unit from the code (USD 0 becomes 2), takes display decimals
// from the trimmed legacy setting " 1 ", and writes the marker; once the marker exists, later runs
// leave the columns alone.
TEST_F(StoreContextTest, CurrencyModelMigration) {
  Ctx::EnsureStoreProfile("2026-01-01T00:00:00");
  Db().ExecSql("UPDATE store_profiles SET currency_code = 'USD', currency_minor_unit = 0, "
               "currency_display_decimals = 0");
  SetSetting("currency_decimal_places", " 1 ");
  Ctx::MigrateCurrencyModel();
  EXPECT_EQ(Scalar("SELECT currency_minor_unit FROM store_profiles"), 2);
  EXPECT_EQ(Scalar("SELECT currency_display_decimals FROM store_profiles"), 1);
  EXPECT_EQ(Text("SELECT value FROM schema_meta WHERE key = 'money_currency_model'"), "iso_minor_unit_v1");

  // Marked: later runs leave the store's own values alone.
  Db().ExecSql("UPDATE store_profiles SET currency_display_decimals = 2");
  Ctx::MigrateCurrencyModel();
  EXPECT_EQ(Scalar("SELECT currency_display_decimals FROM store_profiles"), 2);
}

}  // namespace
