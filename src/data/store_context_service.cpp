/*
 * Answers which store and terminal this installation is, which business day it is, and which
 * currency and settings the store uses, all tied to one fixed store profile and one terminal row.
 * Start-up runs through EnsureLocalDefaults, which in one transaction creates the app instance,
 * store profile and terminal rows, the cutoff setting, the currency model, the starter catalog,
 * the caller's steps and the table layout, in that order. Currency reads fall back to KRW and to
 * the minor unit of the stored code. UpdateStoreInfo refuses a minor-unit change once priced rows
 * exist, then refreshes the money profile through AppMoney.
 */
#include "data/store_context_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_paths.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/table_layout_repository.h"

namespace {

// Fixed ids of the only store profile and terminal, created by EnsureStoreProfile and
// EnsureTerminal.
const QString kStoreId = QStringLiteral("local-default-store");
const QString kTerminalId = QStringLiteral("local-default-terminal");

// A whole number within lo..hi after trimming, or fallback.
int ReadWholeNumber(const QString& text, int lo, int hi, int fallback) {
  bool ok = false;
  const int value = AppText::Trim(text).toInt(&ok);
  return ok && value >= lo && value <= hi ? value : fallback;
}

// Begins a transaction or joins the caller's, commits on success, and on any exception rolls back
// and rethrows.
template <typename Fn>
void InTransaction(Fn&& fn) {
  TdmDatabase& db = Db();
  const bool started = db.BeginTransaction();
  try {
    fn();
    db.CommitTransaction(started);
  } catch (...) {
    db.RollbackTransaction(started);
    throw;
  }
}

// Rows whose stored amounts depend on the currency's minor unit.
std::int64_t CountRowsPricedInMinorUnits() {
  // Hidden menus and deleted option items are not counted; every order is, whatever its state.
  QString sql = QStringLiteral(
      "SELECT (SELECT COUNT(*) FROM menus WHERE is_hidden = 0) + "
      "(SELECT COUNT(*) FROM option_items WHERE is_deleted = 0) + "
      "(SELECT COUNT(*) FROM orders)");
  // table_orders joins the sum only when that table exists, so the query cannot fail on a schema
  // without it.
  Statement hasTableOrders = Db().NewQuery(
      QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'table_orders'"));
  if (hasTableOrders.Step()) sql += QStringLiteral(" + (SELECT COUNT(*) FROM table_orders)");
  Statement q = Db().NewQuery(sql);
  return q.Step() ? q.Int64(0) : 0;
}

}  // namespace

// ------------------------------------------------------------------ identity

QString TStoreContextService::CurrentStoreProfileId() { return kStoreId; }
QString TStoreContextService::CurrentTerminalId() { return kTerminalId; }
QString TStoreContextService::CurrentTerminalCode() { return QStringLiteral("01"); }

QString TStoreContextService::GetDeviceName() {
  // A blank computer name becomes "LOCAL-DEVICE", so the start-up rows get a non-empty device
  // name.
  const QString name = AppText::Trim(AppPaths::ComputerName());
  return name.isEmpty() ? QStringLiteral("LOCAL-DEVICE") : name;
}

bool TStoreContextService::IsMasterTerminal() {
  Statement q = Db().NewQuery(QStringLiteral("SELECT is_master FROM terminals WHERE terminal_id = :terminal_id"));
  q.Bind(":terminal_id", kTerminalId);
  // A missing terminal row counts as master; a NULL or any value other than 1 does not.
  if (!q.Step()) return true;
  return !q.IsNull(0) && q.Int64(0) == 1;
}

// ------------------------------------------------------------- business date

int TStoreContextService::BusinessDayCutoffHour() {
  // Hours 0..23 only; a missing, non-numeric or out-of-range setting gives 5.
  return ReadWholeNumber(ReadSetting(QStringLiteral("business_day_cutoff_hour")), 0, 23, 5);
}

QString TStoreContextService::BusinessDateAt(const QDateTime& localTime, int cutoffHour) {
  QDate date = localTime.date();
  // With cutoff 5, 03:30 still belongs to the previous day and 05:00 to the current one, since the
  // test is strict.
  if (localTime.time() < QTime(cutoffHour, 0)) date = date.addDays(-1);
  return date.toString(QStringLiteral("yyyyMMdd"));
}

QString TStoreContextService::CurrentBusinessDate() {
  return BusinessDateAt(TAppClock::Now(), BusinessDayCutoffHour());
}

// --------------------------------------------------------------------- store

TStoreInfo TStoreContextService::GetStoreInfo() {
  // Fields stay empty when the store row is missing; each one is trimmed.
  TStoreInfo info;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT store_name, biz_no, owner_name, phone, address_line1 FROM store_profiles "
      "WHERE store_profile_id = :id"));
  q.Bind(":id", kStoreId);
  if (q.Step()) {
    info.StoreName = AppText::Trim(q.Text(0));
    info.BizNo = AppText::Trim(q.Text(1));
    info.OwnerName = AppText::Trim(q.Text(2));
    info.Phone = AppText::Trim(q.Text(3));
    info.AddressLine1 = AppText::Trim(q.Text(4));
  }
  return info;
}

TStoreCurrencyProfile TStoreContextService::UpdateStoreInfo(const TStoreInfo& info, const QString& currencyCode,
                                                            int displayDecimals) {
  // Built and checked before the transaction, so an unsupported code throws without opening one.
  const TStoreCurrencyProfile profile = BuildCurrencyProfile(currencyCode, displayDecimals);
  InTransaction([&] {
    const int currentMinor = CurrencyMinorUnit();
    // Only a change of minor unit is refused, so switching between two codes with the same minor
    // unit passes even with priced rows; the count runs in the same transaction as the update.
    if (profile.MinorUnit != currentMinor && CountRowsPricedInMinorUnits() > 0)
      throw AppError(AppText::Fill(
          QStringLiteral("The store currency cannot be changed from %s to %s while menus, option items or orders "
                         "exist: their amounts are stored with %d decimal places and would be read with %d."),
          {CurrencyCode(), profile.CurrencyCode, QString::number(currentMinor), QString::number(profile.MinorUnit)}));
    Statement q = Db().NewQuery(QStringLiteral(
        "UPDATE store_profiles SET store_name = :store_name, biz_no = :biz_no, owner_name = :owner_name, "
        "phone = :phone, address_line1 = :address_line1, currency_code = :currency_code, "
        "currency_minor_unit = :currency_minor_unit, currency_display_decimals = :currency_display_decimals, "
        "updated_at = :updated_at WHERE store_profile_id = :store_profile_id"));
    q.Bind(":store_name", info.StoreName)
        .Bind(":biz_no", info.BizNo)
        .Bind(":owner_name", info.OwnerName)
        .Bind(":phone", info.Phone)
        .Bind(":address_line1", info.AddressLine1)
        .Bind(":currency_code", profile.CurrencyCode)
        .Bind(":currency_minor_unit", profile.MinorUnit)
        .Bind(":currency_display_decimals", profile.DisplayDecimals)
        .Bind(":updated_at", TAppClock::NowIsoText())
        .Bind(":store_profile_id", kStoreId);
    q.Exec();
  });
  // Refreshed only after the transaction has finished without error, so the money profile never
  // reflects a rolled-back change.
  AppMoney::RefreshCurrencyProfile();
  return profile;
}

// ------------------------------------------------------------------ currency

QString TStoreContextService::CurrencyCode() {
  Statement q =
      Db().NewQuery(QStringLiteral("SELECT currency_code FROM store_profiles WHERE store_profile_id = :id"));
  q.Bind(":id", kStoreId);
  const QString code = q.Step() ? AppText::Trim(q.Text(0)) : QString();
  // A missing row or a blank code reads as KRW.
  return code.isEmpty() ? QStringLiteral("KRW") : code;
}

int TStoreContextService::CurrencyMinorUnit() {
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT currency_code, currency_minor_unit FROM store_profiles WHERE store_profile_id = :id"));
  q.Bind(":id", kStoreId);
  // Without a store row the minor unit of KRW is used, matching the fallback of CurrencyCode.
  if (!q.Step()) return CurrencyRules::MinorUnitOfCode(QStringLiteral("KRW"));
  QString code = AppText::Trim(q.Text(0));
  if (code.isEmpty()) code = QStringLiteral("KRW");
  // A missing value must not be taken for "no decimals": a USD store would show
  // and charge every price a hundred times too high.
  if (q.IsNull(1)) return CurrencyRules::MinorUnitOfCode(code);
  const std::int64_t minor = q.Int64(1);
  // A negative stored value is treated like NULL; 0 and above are taken as stored.
  return minor < 0 ? CurrencyRules::MinorUnitOfCode(code) : static_cast<int>(minor);
}

int TStoreContextService::CurrencyDisplayDecimals() {
  Statement q = Db().NewQuery(
      QStringLiteral("SELECT currency_display_decimals FROM store_profiles WHERE store_profile_id = :id"));
  q.Bind(":id", kStoreId);
  if (q.Step() && !q.IsNull(0)) {
    const std::int64_t stored = q.Int64(0);
    // Stored values outside 0..3 fall through to the legacy setting; accepted ones are still
    // clamped against the minor unit.
    if (stored >= 0 && stored <= 3)
      return CurrencyRules::ClampDisplayDecimals(static_cast<int>(stored), CurrencyMinorUnit());
  }
  // -1 marks an absent or invalid legacy value, since 0 is a valid count of places.
  const int legacy = ReadWholeNumber(ReadSetting(QStringLiteral("currency_decimal_places")), 0, 3, -1);
  if (legacy >= 0) return CurrencyRules::ClampDisplayDecimals(legacy, CurrencyMinorUnit());
  return 0;
}

TStoreCurrencyProfile TStoreContextService::GetCurrencyProfile() {
  TStoreCurrencyProfile profile;
  profile.CurrencyCode = CurrencyCode();
  profile.MinorUnit = CurrencyMinorUnit();
  profile.DisplayDecimals = CurrencyDisplayDecimals();
  return profile;
}

TStoreCurrencyProfile TStoreContextService::BuildCurrencyProfile(const QString& code, int displayDecimals) {
  TStoreCurrencyProfile profile;
  profile.CurrencyCode = CurrencyRules::NormalizeCurrencyCode(code);
  if (!CurrencyRules::IsSupportedCurrency(profile.CurrencyCode))
    throw AppError(AppText::Fill(QStringLiteral("Unsupported store currency: %s"), {AppText::Trim(code)}));
  profile.MinorUnit = CurrencyRules::MinorUnitOfCode(profile.CurrencyCode);
  // A negative request means the currency's own places; any other request is clamped to the minor
  // unit.
  profile.DisplayDecimals = displayDecimals < 0
                                ? CurrencyRules::ClampedMinorUnitOfCode(profile.CurrencyCode)
                                : CurrencyRules::ClampDisplayDecimals(displayDecimals, profile.MinorUnit);
  return profile;
}

QStringList TStoreContextService::SupportedCurrencies() { return CurrencyRules::SupportedCurrencies(); }

void TStoreContextService::InstallMoneyProvider() {
  // The provider runs whenever money needs the profile, so it checks the database on every call.
  AppMoney::SetCurrencyProfileProvider([] {
    // Before start-up and after exit there is no database: the default profile.
    if (dmDatabase == nullptr || !dmDatabase->IsOpen()) return TStoreCurrencyProfile{};
    return GetCurrencyProfile();
  });
}

// ------------------------------------------------------------------ settings

QString TStoreContextService::ReadSetting(const QString& key) {
  Statement q = Db().NewQuery(QStringLiteral("SELECT setting_value FROM app_settings WHERE setting_key = :key"));
  q.Bind(":key", key);
  // A missing row reads as empty text, which ReceiptBarcodeEnabled takes as off and
  // SeedStarterCatalog as not yet seeded.
  return q.Step() ? q.Text(0) : QString();
}

void TStoreContextService::EnsureSettingDefault(const QString& key, const QString& value, const QString& valueType,
                                                const QString& now) {
  // OR IGNORE keeps a value the store already set; only a missing key gets the default.
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT OR IGNORE INTO app_settings (setting_key, setting_value, value_type, updated_at) "
      "VALUES (:key, :value, :value_type, :updated_at)"));
  q.Bind(":key", key).Bind(":value", value).Bind(":value_type", valueType).Bind(":updated_at", now);
  q.Exec();
}

bool TStoreContextService::ReceiptBarcodeEnabled() {
  // Only the exact text "true" turns it on; a missing row or any other value means off.
  return ReadSetting(QStringLiteral("receipt_barcode_enabled")) == QLatin1String("true");
}

void TStoreContextService::SetReceiptBarcodeEnabled(bool enabled) {
  InTransaction([&] {
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT OR REPLACE INTO app_settings (setting_key, setting_value, value_type, updated_at) "
        "VALUES ('receipt_barcode_enabled', :value, 'boolean', :updated_at)"));
    q.Bind(":value", enabled ? QStringLiteral("true") : QStringLiteral("false"))
        .Bind(":updated_at", TAppClock::NowIsoText());
    q.Exec();
  });
}

// ------------------------------------------------------------------ start-up

void TStoreContextService::EnsureLocalDefaults(const std::vector<StartupStep>& furtherSteps) {
  // One timestamp for every row written during this start-up, and the device name read once before
  // the transaction.
  const QString now = TAppClock::NowIsoText();
  const QString device = GetDeviceName();
  // All steps share one transaction, so a failure in any of them leaves none of their rows behind.
  InTransaction([&] {
    EnsureAppInstance(device, now);
    EnsureStoreProfile(now);
    EnsureTerminal(device, now);
    EnsureSettingDefault(QStringLiteral("business_day_cutoff_hour"), QStringLiteral("5"), QStringLiteral("integer"),
                         now);
    // Runs after EnsureStoreProfile, which makes sure the row it updates exists.
    MigrateCurrencyModel();
    SeedStarterCatalog(now);
    for (const StartupStep& step : furtherSteps)
      if (step) step();
    const ITableLayoutRepositoryPtr tables = TTableLayoutRepository::Create();
    // The schema is ensured before the default layout is seeded into it.
    tables->EnsureSchema();
    tables->SeedDefaultLayout(kStoreId);
  });
}

void TStoreContextService::EnsureAppInstance(const QString& deviceName, const QString& now) {
  // Once the instance row exists, later starts leave it alone, last_started_at included.
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT OR IGNORE INTO app_instance (app_instance_id, device_id, device_name, installed_at, "
      "last_started_at, created_at, updated_at) VALUES ('local-default-app', :device, :device, :now, :now, :now, "
      ":now)"));
  q.Bind(":device", deviceName).Bind(":now", now);
  q.Exec();
}

void TStoreContextService::EnsureStoreProfile(const QString& now) {
  Statement insert = Db().NewQuery(QStringLiteral(
      "INSERT OR IGNORE INTO store_profiles (store_profile_id, store_code, store_name, tax_mode, currency_code, "
      "locale_code, is_guest_mode, sync_status, created_at, updated_at) VALUES (:id, '00001', 'Local Store', "
      "'tax_included', 'KRW', 'ko-KR', 1, 'local_only', :now, :now)"));
  insert.Bind(":id", kStoreId).Bind(":now", now);
  insert.Exec();
  // Runs even when the insert was ignored, setting store_code back to "00001" and touching
  // updated_at on every start.
  Statement update = Db().NewQuery(QStringLiteral(
      "UPDATE store_profiles SET store_code = '00001', updated_at = :now WHERE store_profile_id = :id"));
  update.Bind(":id", kStoreId).Bind(":now", now);
  update.Exec();
}

void TStoreContextService::EnsureTerminal(const QString& deviceName, const QString& now) {
  Statement insert = Db().NewQuery(QStringLiteral(
      "INSERT OR IGNORE INTO terminals (terminal_id, terminal_code, terminal_name, terminal_role, is_master, "
      "device_id, is_active, sync_status, created_at, updated_at) VALUES (:id, '01', 'Main POS', 'pos', 1, "
      ":device, 1, 'local_only', :now, :now)"));
  insert.Bind(":id", kTerminalId).Bind(":device", deviceName).Bind(":now", now);
  insert.Exec();
  // Likewise resets terminal_code to "01" each start; is_master is left as stored.
  Statement update = Db().NewQuery(
      QStringLiteral("UPDATE terminals SET terminal_code = '01', updated_at = :now WHERE terminal_id = :id"));
  update.Bind(":id", kTerminalId).Bind(":now", now);
  update.Exec();
}

void TStoreContextService::MigrateCurrencyModel() {
  // Inside the start-up transaction this joins it, so the update and its marker commit together.
  InTransaction([] {
    Statement marker = Db().NewQuery(QStringLiteral("SELECT value FROM schema_meta WHERE key = 'money_currency_model'"));
    // Already on the minor-unit model: nothing to do; the marker is compared ignoring case and
    // surrounding blanks.
    if (marker.Step() && AppText::SameText(AppText::Trim(marker.Text(0)), QStringLiteral("iso_minor_unit_v1")))
      return;
    // An absent or invalid legacy value counts as 0 places here, unlike CurrencyDisplayDecimals,
    // which then falls back further.
    const int legacy = ReadWholeNumber(ReadSetting(QStringLiteral("currency_decimal_places")), 0, 3, 0);
    // The minor unit is derived from the stored code and replaces whatever the column held.
    const int minor = CurrencyRules::MinorUnitOfCode(CurrencyCode());
    const QString now = TAppClock::NowIsoText();
    Statement update = Db().NewQuery(QStringLiteral(
        "UPDATE store_profiles SET currency_minor_unit = :minor, currency_display_decimals = :decimals, "
        "updated_at = :now WHERE store_profile_id = :id"));
    update.Bind(":minor", minor)
        .Bind(":decimals", CurrencyRules::ClampDisplayDecimals(legacy, minor))
        .Bind(":now", now)
        .Bind(":id", kStoreId);
    update.Exec();
    Statement mark = Db().NewQuery(QStringLiteral(
        "INSERT OR REPLACE INTO schema_meta (key, value, updated_at) VALUES ('money_currency_model', "
        "'iso_minor_unit_v1', :now)"));
    mark.Bind(":now", now);
    mark.Exec();
  });
}
