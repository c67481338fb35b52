#pragma once

#include "core/currency_profile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

struct TStoreInfo {
  QString StoreName;
  QString BizNo;
  QString OwnerName;
  QString Phone;
  QString AddressLine1;
};

// The one place that knows which store, terminal, business date and currency
// apply. It keeps no state: every answer is read from the database when asked,
// on the main thread. The money texts keep their own cached copy of the currency
// profile (AppMoney), which is refreshed whenever the store is saved here.
class TStoreContextService {
 public:
  // Fixed local identity.
  static QString CurrentStoreProfileId();  // "local-default-store"
  static QString CurrentTerminalId();      // "local-default-terminal"
  static QString CurrentTerminalCode();    // "01"
  static QString GetDeviceName();          // the computer name, or "LOCAL-DEVICE"
  static bool IsMasterTerminal();

  // Business date "yyyyMMdd": before the cutoff hour it is still yesterday.
  static int BusinessDayCutoffHour();
  static QString CurrentBusinessDate();
  static QString BusinessDateAt(const QDateTime& localTime, int cutoffHour);

  // Store.
  static TStoreInfo GetStoreInfo();
  // Saves the store's details and currency in one transaction and returns the
  // profile written. Refuses an unsupported code, and a currency whose minor-unit
  // digits differ from the current ones while menus, option items or orders exist
  // (their stored amounts would be read 10^n times off); nothing is written then.
  static TStoreCurrencyProfile UpdateStoreInfo(const TStoreInfo& info, const QString& currencyCode,
                                               int displayDecimals);

  // Currency.
  static QString CurrencyCode();
  static int CurrencyMinorUnit();
  static int CurrencyDisplayDecimals();
  static TStoreCurrencyProfile GetCurrencyProfile();
  static TStoreCurrencyProfile BuildCurrencyProfile(const QString& code, int displayDecimals);
  static QStringList SupportedCurrencies();
  // Makes the money texts read the store's profile from here (and re-read it after
  // every save of the store).
  static void InstallMoneyProvider();

  // Settings.
  static QString ReadSetting(const QString& key);
  static void EnsureSettingDefault(const QString& key, const QString& value, const QString& valueType,
                                   const QString& now);
  static bool ReceiptBarcodeEnabled();
  static void SetReceiptBarcodeEnabled(bool enabled);

  // Start-up: identity rows, default settings, currency model, starter catalog,
  // then the given further steps (owned by higher subsystems, such as the order
  // number backfill), then the table-service schema and the default hall, all in
  // one transaction that is rolled back as a whole on any error.
  using StartupStep = std::function<void()>;
  static void EnsureLocalDefaults(const std::vector<StartupStep>& furtherSteps = {});
  static void EnsureAppInstance(const QString& deviceName, const QString& now);
  static void EnsureStoreProfile(const QString& now);
  static void EnsureTerminal(const QString& deviceName, const QString& now);
  static void MigrateCurrencyModel();

  // Starter catalog, once per database.
  static void SeedStarterCatalog(const QString& now);
  static void SeedCategory(const QString& id, const QString& code, const QString& name, const QString& now,
                           int sortOrder);
  static void SeedMenu(const QString& id, const QString& categoryId, const QString& code, const QString& name,
                       std::int64_t price, int sortOrder, bool recommended, const QString& now);
  static void SeedOptionGroup(const QString& id, const QString& code, const QString& name,
                              const QString& selectionType, int minSelect, int maxSelect, int sortOrder,
                              const QString& now);
  static void SeedOptionItem(const QString& id, const QString& groupId, const QString& code, const QString& name,
                             std::int64_t priceDelta, int sortOrder, bool isDefault, const QString& now);
  static void SeedMenuOptionLink(const QString& id, const QString& menuId, const QString& groupId, int sortOrder,
                                 const QString& now);
  static void MarkStarterCatalogSeeded(const QString& now);
};
