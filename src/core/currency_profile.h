#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The store's currency as every money text and every price calculation needs it.
struct TStoreCurrencyProfile {
  QString CurrencyCode = QStringLiteral("KRW");  // ISO 4217, upper case
  int MinorUnit = 0;        // digits of the stored minor unit (0 for KRW, 2 for USD)
  int DisplayDecimals = 0;  // decimals shown on screen and paper, 0..3, never above MinorUnit
};

// The currency rules shared by the store context, the sales domain and the money
// texts, so that a code means the same number of digits everywhere.
namespace CurrencyRules {

// Digits of a currency's minor unit; the code is trimmed and ASCII case is ignored.
// "KRW", "JPY", "VND", "CLP" have 0; "KWD", "BHD", "JOD", "OMR" have 3; any other
// non-empty code has 2; the empty code has 0.
int MinorUnitOfCode(const QString& code);

// 10 to the power of the digits: 1 for digits <= 0, digits capped at 3.
std::int64_t MinorUnitFactor(int digits);

// Decimals forced into 0..3, then no more than the minor unit when that is known (>= 0).
int ClampDisplayDecimals(int decimals, int minorUnit);

// MinorUnitOfCode, at most 3.
int ClampedMinorUnitOfCode(const QString& code);

// The trimmed upper-case code; an empty result becomes "KRW".
QString NormalizeCurrencyCode(const QString& code);

// The codes the store settings accept, in the order the settings screen offers them.
QStringList SupportedCurrencies();

// True when the normalised code is one of SupportedCurrencies (the empty code is KRW).
bool IsSupportedCurrency(const QString& code);

// Minor units to major units as a double, for display and for rates only.
double MinorToMajor(int digits, std::int64_t amount);

// Major units to minor units, rounded to the nearest integer with ties to even.
// Throws AppError when the result does not fit in 64 bits (or is not a number).
std::int64_t MajorToMinor(int digits, double value);

}  // namespace CurrencyRules

// The money texts read the store's currency once and keep it until the store is
// saved: formatting runs in paint handlers and list fills, where a database read
// per amount would be far too slow, and a cached value can be read by the
// assistant's worker thread as well.
namespace AppMoney {

using CurrencyProfileProvider = std::function<TStoreCurrencyProfile()>;

// Installs the source of the store's profile (the store context); an empty
// function goes back to the default, KRW with 0 digits. Marks the cache stale.
void SetCurrencyProfileProvider(CurrencyProfileProvider provider);

// Marks the cached profile stale, e.g. after the store's currency was saved; the
// next money text on the main thread reads it again through the provider.
// Never throws.
void RefreshCurrencyProfile();

// The current profile. A stale cache is re-read through the provider on the main
// thread (a provider error reaches the caller and the cache stays stale); other
// threads never call the provider and get the last profile that was read.
TStoreCurrencyProfile CurrentCurrencyProfile();

}  // namespace AppMoney
