/*
 * Tests the currency rules and the cached store currency profile. CurrencyRules turns a currency
 * code into its minor-unit digits and clamps factors and display decimals. AppMoney reads the
 * profile through a provider that each test sets, cleans the result, and keeps it until
 * RefreshCurrencyProfile. A worker thread is only given the last profile read on the main thread.
 * ProviderReset clears the provider at the end of each test.
 */
#include "core/currency_profile.h"

#include <gtest/gtest.h>

#include <QThread>

#include <stdexcept>

namespace {

// Clearing in the destructor runs even when an assertion ends the test early, so a provider that
// captures local variables is not left behind.
struct ProviderReset {
  ~ProviderReset() { AppMoney::SetCurrencyProfileProvider({}); }
};

// Codes are trimmed and matched without case. The listed zero- and three-digit codes keep their
// digits, other non-empty codes such as XYZ get 2, and an empty or blank code gets 0.
TEST(CurrencyRules, MinorUnitOfCode) {
  const struct {
    const char* code;
    int digits;
  } cases[] = {
      {"KRW", 0}, {"krw", 0}, {" usd ", 2}, {"JPY", 0}, {"VND", 0}, {"CLP", 0}, {"KWD", 3},
      {"bhd", 3}, {"JOD", 3}, {"OMR", 3}, {"EUR", 2}, {"XYZ", 2}, {"", 0}, {"   ", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CurrencyRules::MinorUnitOfCode(QString::fromUtf8(c.code)), c.digits) << c.code;
}

// The factor is 10 to the power of the digits, with the digits held to 0..3, so -1 gives 1 and 7
// gives 1000. Display decimals are held between 0 and the minor unit, except that a minor unit of
// -1 leaves 2 as it is.
TEST(CurrencyRules, FactorAndDisplayClamp) {
  EXPECT_EQ(CurrencyRules::MinorUnitFactor(-1), 1);
  EXPECT_EQ(CurrencyRules::MinorUnitFactor(0), 1);
  EXPECT_EQ(CurrencyRules::MinorUnitFactor(2), 100);
  EXPECT_EQ(CurrencyRules::MinorUnitFactor(3), 1000);
  EXPECT_EQ(CurrencyRules::MinorUnitFactor(7), 1000);
  EXPECT_EQ(CurrencyRules::ClampDisplayDecimals(5, 2), 2);
  EXPECT_EQ(CurrencyRules::ClampDisplayDecimals(-1, 2), 0);
  EXPECT_EQ(CurrencyRules::ClampDisplayDecimals(2, -1), 2);
  EXPECT_EQ(CurrencyRules::ClampDisplayDecimals(2, 0), 0);
}

// Without a provider the profile is KRW with no decimals.
TEST(CurrencyProfileCache, DefaultsToWonWithoutProvider) {
  ProviderReset reset;
  AppMoney::SetCurrencyProfileProvider({});
  const TStoreCurrencyProfile p = AppMoney::CurrentCurrencyProfile();
  EXPECT_EQ(p.CurrencyCode, "KRW");
  EXPECT_EQ(p.MinorUnit, 0);
  EXPECT_EQ(p.DisplayDecimals, 0);
}

// stored is captured by reference, so changing it shows what a new read would return; reads counts
// provider calls.
TEST(CurrencyProfileCache, ReadsOnceUntilRefreshed) {
  ProviderReset reset;
  int reads = 0;
  TStoreCurrencyProfile stored{QStringLiteral("USD"), 2, 2};
  AppMoney::SetCurrencyProfileProvider([&] {
    ++reads;
    return stored;
  });
  EXPECT_EQ(AppMoney::CurrentCurrencyProfile().CurrencyCode, "USD");
  EXPECT_EQ(AppMoney::CurrentCurrencyProfile().MinorUnit, 2);
  EXPECT_EQ(reads, 1);

  stored = TStoreCurrencyProfile{QStringLiteral("JPY"), 0, 0};
  EXPECT_EQ(AppMoney::CurrentCurrencyProfile().CurrencyCode, "USD");  // not saved through the store yet
  // Only the refresh makes the next call read through the provider again.
  AppMoney::RefreshCurrencyProfile();
  EXPECT_EQ(AppMoney::CurrentCurrencyProfile().CurrencyCode, "JPY");
  EXPECT_EQ(reads, 2);
}

// The code " usd " is trimmed and upper-cased. MinorUnit -1 is derived from USD as 2, and
// DisplayDecimals 7 is clamped down to that 2.
TEST(CurrencyProfileCache, CleansWhatTheProviderGives) {
  ProviderReset reset;
  AppMoney::SetCurrencyProfileProvider([] { return TStoreCurrencyProfile{QStringLiteral(" usd "), -1, 7}; });
  const TStoreCurrencyProfile p = AppMoney::CurrentCurrencyProfile();
  EXPECT_EQ(p.CurrencyCode, "USD");
  EXPECT_EQ(p.MinorUnit, 2);  // unknown digits derive from the code, never read as 0
  EXPECT_EQ(p.DisplayDecimals, 2);
}

// The provider's exception passes through and nothing is cached, so the next call asks the
// provider again and gets EUR.
TEST(CurrencyProfileCache, ProviderErrorReachesCallerAndIsRetried) {
  ProviderReset reset;
  bool fail = true;
  AppMoney::SetCurrencyProfileProvider([&] {
    if (fail) throw std::runtime_error("disk I/O error");
    return TStoreCurrencyProfile{QStringLiteral("EUR"), 2, 2};
  });
  EXPECT_THROW(AppMoney::CurrentCurrencyProfile(), std::runtime_error);
  fail = false;
  EXPECT_EQ(AppMoney::CurrentCurrencyProfile().CurrencyCode, "EUR");
}

// After a refresh on the main thread, the worker's call neither calls the provider nor fails. It
// gets USD from the last main-thread read, and reads stays 1.
TEST(CurrencyProfileCache, WorkerThreadNeverCallsTheProvider) {
  ProviderReset reset;
  int reads = 0;
  AppMoney::SetCurrencyProfileProvider([&] {
    ++reads;
    return TStoreCurrencyProfile{QStringLiteral("USD"), 2, 2};
  });
  ASSERT_EQ(AppMoney::CurrentCurrencyProfile().CurrencyCode, "USD");
  AppMoney::RefreshCurrencyProfile();

  QString seen;
  QThread* worker = QThread::create([&] { seen = AppMoney::CurrentCurrencyProfile().CurrencyCode; });
  worker->start();
  worker->wait();
  delete worker;
  EXPECT_EQ(seen, "USD");  // the last profile read on the main thread
  EXPECT_EQ(reads, 1);
}

}  // namespace
