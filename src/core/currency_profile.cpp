/*
 * Currency rules map an ISO code to its minor-unit digits and convert amounts between minor and
 * major units. AppMoney keeps one process-wide profile cache behind a mutex, filled from an
 * installed provider. SetCurrencyProfileProvider and RefreshCurrencyProfile mark the cache stale
 * and bump a generation counter. CurrentCurrencyProfile calls the provider only on the main
 * thread, outside the lock, then normalises the answer. It keeps that answer only if no change
 * arrived meanwhile; other threads get the last profile read.
 */
#include "core/currency_profile.h"

#include "core/app_error.h"
#include "core/app_text.h"

#include <cmath>

#include <QCoreApplication>
#include <QThread>

#include <mutex>
#include <optional>

namespace CurrencyRules {

// Example: " usd " trims and upper-cases to "USD", is in neither list, and gets 2; "kwd" becomes
// "KWD" and gets 3; a blank code gets 0.
int MinorUnitOfCode(const QString& code) {
  const QString c = AppText::UpperAscii(AppText::Trim(code));
  if (c.isEmpty()) return 0;
  for (const char* zero : {"KRW", "JPY", "VND", "CLP"})
    if (c == QLatin1String(zero)) return 0;
  for (const char* three : {"KWD", "BHD", "JOD", "OMR"})
    if (c == QLatin1String(three)) return 3;
  return 2;
}

// Example: 2 gives 100, 1 gives 10, -1 gives 1, and 5 is treated as 3 and gives 1000.
std::int64_t MinorUnitFactor(int digits) {
  if (digits <= 0) return 1;
  if (digits >= 3) return 1000;
  return digits == 1 ? 10 : 100;
}

// Example: decimals 5 with minorUnit 2 is first capped to 3, then to 2; with minorUnit -1 only the
// 0..3 clamp applies.
int ClampDisplayDecimals(int decimals, int minorUnit) {
  int d = decimals < 0 ? 0 : (decimals > 3 ? 3 : decimals);
  if (minorUnit >= 0 && d > minorUnit) d = minorUnit;
  return d;
}

int ClampedMinorUnitOfCode(const QString& code) {
  const int digits = MinorUnitOfCode(code);
  return digits > 3 ? 3 : digits;
}

QString NormalizeCurrencyCode(const QString& code) {
  const QString c = AppText::UpperAscii(AppText::Trim(code));
  return c.isEmpty() ? QStringLiteral("KRW") : c;
}

QStringList SupportedCurrencies() {
  return {QStringLiteral("KRW"), QStringLiteral("USD"), QStringLiteral("AUD"), QStringLiteral("JPY"),
          QStringLiteral("CAD"), QStringLiteral("EUR"), QStringLiteral("GBP")};
}

bool IsSupportedCurrency(const QString& code) { return SupportedCurrencies().contains(NormalizeCurrencyCode(code)); }

// Example: digits 2 and amount 1234 give 12.34.
double MinorToMajor(int digits, std::int64_t amount) {
  return static_cast<double>(amount) / static_cast<double>(MinorUnitFactor(digits));
}

std::int64_t MajorToMinor(int digits, double value) {
  // Under the default rounding mode nearbyint rounds ties to even: 0.125 with digits 2 scales to
  // exactly 12.5 and becomes 12.
  const double scaled = std::nearbyint(value * static_cast<double>(MinorUnitFactor(digits)));
  // 2^63 is exactly representable; anything at or beyond it would be undefined to convert.
  if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
    throw AppError(QStringLiteral("Amount is out of range."));
  return static_cast<std::int64_t>(scaled);
}

}  // namespace CurrencyRules

namespace AppMoney {
namespace {

// One instance for the process, reached only through Cache(); every field is read or written under
// mutex.
struct ProfileCache {
  std::mutex mutex;
  CurrencyProfileProvider provider;
  std::optional<TStoreCurrencyProfile> current;  // empty when stale
  TStoreCurrencyProfile last;                   // last profile read, for other threads
  std::uint64_t generation = 0;                 // bumped by every change of provider or refresh
};

// A function-local static is initialised once, even when the first callers race on different
// threads.
ProfileCache& Cache() {
  static ProfileCache cache;
  return cache;
}

bool OnMainThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  // Without a QCoreApplication, as in tests and tools, every thread counts as the main thread and
  // may call the provider.
  return app == nullptr || QThread::currentThread() == app->thread();
}

}  // namespace

void SetCurrencyProfileProvider(CurrencyProfileProvider provider) {
  ProfileCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.provider = std::move(provider);
  cache.current.reset();
  ++cache.generation;
  // Dropping the provider also resets the profile other threads see, so they fall back to KRW
  // rather than keep the previous store's currency.
  if (!cache.provider) cache.last = TStoreCurrencyProfile{};
}

void RefreshCurrencyProfile() {
  ProfileCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  // last is left as it is, so other threads keep the previous profile until the main thread reads
  // the new one.
  cache.current.reset();
  ++cache.generation;
}

TStoreCurrencyProfile CurrentCurrencyProfile() {
  ProfileCache& cache = Cache();
  CurrencyProfileProvider provider;
  std::uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (cache.current) return *cache.current;
    if (!cache.provider) {
      cache.current = TStoreCurrencyProfile{};
      cache.last = *cache.current;
      return *cache.current;
    }
    if (!OnMainThread()) return cache.last;
    // The function is copied under the lock so that a concurrent SetCurrencyProfileProvider cannot
    // destroy it while it runs.
    provider = cache.provider;
    generation = cache.generation;
  }
  // The provider reads the database: called without the lock so that it may
  // itself format or log without dead-locking.
  TStoreCurrencyProfile profile = provider();
  // Example: a provider answer of " usd ", MinorUnit -1, DisplayDecimals 4 becomes "USD", 2, 2.
  profile.CurrencyCode = AppText::UpperAscii(AppText::Trim(profile.CurrencyCode));
  if (profile.CurrencyCode.isEmpty()) profile.CurrencyCode = QStringLiteral("KRW");
  // A negative MinorUnit means the provider did not know it, so it is derived from the code.
  if (profile.MinorUnit < 0) profile.MinorUnit = CurrencyRules::MinorUnitOfCode(profile.CurrencyCode);
  profile.DisplayDecimals = CurrencyRules::ClampDisplayDecimals(profile.DisplayDecimals, profile.MinorUnit);
  std::lock_guard<std::mutex> lock(cache.mutex);
  // A refresh while the provider ran means this answer may already be old: hand it
  // out once, but keep the cache stale.
  if (generation == cache.generation) cache.current = profile;
  // last is updated even when the cache stays stale, so other threads see the newest answer.
  cache.last = profile;
  return profile;
}

}  // namespace AppMoney
