/*
 * Tests AppMoney, which formats and parses amounts held as integer counts of a currency's minor
 * unit. The store currency comes from a provider callback, which UseStore replaces with a fixed
 * code, minor unit and display-decimal count. TearDown removes the provider and resets the
 * language and default QLocale, so nothing carries into the next test. Formatting uses comma
 * grouping and a period decimal point whatever the default QLocale is. It rounds half away from
 * zero when fewer decimals are shown than the minor unit holds, and adds a suffix chosen by
 * language and currency. Parsing is strict, and one test feeds formatted text back through the
 * parser.
 */
#include "core/app_locale.h"
#include "core/app_money.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <limits>

namespace {

// The int64 limits test grouping at full width, and overflow by one in parsing.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class MoneyTest : public ::testing::Test {
 protected:
  void TearDown() override {
    AppMoney::SetCurrencyProfileProvider({});
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    QLocale::setDefault(QLocale::c());
  }

  // The profile is captured by value, so the provider returns the same store until it is replaced.
  static void UseStore(const char* code, int minorUnit, int displayDecimals) {
    const TStoreCurrencyProfile profile{QString::fromLatin1(code), minorUnit, displayDecimals};
    AppMoney::SetCurrencyProfileProvider([profile] { return profile; });
  }
};

// With USD in cents shown at 0 decimals, 123456 (1234.56) rounds to 1,235 and 123449 to 1,234. 50
// (0.50) rounds up to 1 and -50 away from zero to -1, while -49 gives 0 with no minus sign. EUR
// 12335 at one decimal is 123.35, which rounds to 123.4.
TEST_F(MoneyTest, FormatsWithFixedSeparatorsAndHalfAwayFromZeroRounding) {
  struct Case {
    const char* code;
    int minor;
    int decimals;
    std::int64_t amount;
    const char* amountText;
    const char* korean;  // FormatMoney with the store's currency, Korean screen
  } cases[] = {
      {"KRW", 0, 0, 1234500, "1,234,500", "1,234,500원"},
      {"KRW", 0, 0, -5000, "-5,000", "-5,000원"},
      {"KRW", 0, 0, 0, "0", "0원"},
      {"KRW", 0, 0, 999, "999", "999원"},
      {"KRW", 0, 0, 1000, "1,000", "1,000원"},
      {"KRW", 0, 0, kMax, "9,223,372,036,854,775,807", "9,223,372,036,854,775,807원"},
      {"KRW", 0, 0, kMin, "-9,223,372,036,854,775,808", "-9,223,372,036,854,775,808원"},
      {"USD", 2, 2, 123456, "1,234.56", "1,234.56 USD"},
      {"USD", 2, 2, 100, "1.00", "1.00 USD"},
      {"USD", 2, 2, -5, "-0.05", "-0.05 USD"},
      {"USD", 2, 0, 123456, "1,235", "1,235 USD"},
      {"USD", 2, 0, 123449, "1,234", "1,234 USD"},
      {"USD", 2, 0, 50, "1", "1 USD"},
      {"USD", 2, 0, -50, "-1", "-1 USD"},
      {"USD", 2, 0, -49, "0", "0 USD"},
      {"EUR", 2, 1, 12335, "123.4", "123.4 EUR"},  // a double would give 123.3
      {"USD", 2, 2, kMin, "-92,233,720,368,547,758.08", "-92,233,720,368,547,758.08 USD"},
      {"KWD", 3, 3, 1234567, "1,234.567", "1,234.567 KWD"},
      {"VND", 0, 0, 25000000, "25,000,000", "25,000,000 VND"},
      {"JPY", 0, 0, 980, "980", "980 JPY"},
  };
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));  // "1.234,56" if the locale leaked in
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amountText);
    UseStore(c.code, c.minor, c.decimals);
    EXPECT_EQ(FormatMoneyAmount(c.amount), QLatin1String(c.amountText));
    // An empty code means the store's currency; on a Korean screen KRW takes 원, while others take
    // a spaced code.
    EXPECT_EQ(FormatMoney(QString(), c.amount), U(c.korean));
    // The 32-bit variants run only for amounts that fit, and must give the same text.
    if (c.amount >= INT32_MIN && c.amount <= INT32_MAX) {
      EXPECT_EQ(AppMoney::FormatMoneyAmountInt(static_cast<std::int32_t>(c.amount)), QLatin1String(c.amountText));
      EXPECT_EQ(AppMoney::FormatMoneyInt(static_cast<std::int32_t>(c.amount)), U(c.korean));
    }
  }
}

TEST_F(MoneyTest, PatternAndStoreValues) {
  UseStore("KRW", 0, 0);
  // A zero-decimal currency has no decimal part in the pattern.
  EXPECT_EQ(AppMoney::MoneyFormatPattern(), QStringLiteral("#,##0"));
  UseStore("USD", 2, 2);
  EXPECT_EQ(AppMoney::MoneyFormatPattern(), QStringLiteral("#,##0.00"));
  EXPECT_EQ(AppMoney::StoreCurrencyCode(), QStringLiteral("USD"));
  EXPECT_EQ(AppMoney::CurrencyMinorUnit(), 2);
  // The pattern follows display decimals, not the minor unit: KWD with three minor digits shown at
  // one gives #,##0.0.
  UseStore("KWD", 3, 1);
  EXPECT_EQ(AppMoney::MoneyFormatPattern(), QStringLiteral("#,##0.0"));
  EXPECT_EQ(AppMoney::DisplayDecimals(), 1);
}

TEST_F(MoneyTest, CurrencySuffixes) {
  struct Case {
    const char* store;
    TAppLanguage language;
    const char* code;
    const char* expected;
  } cases[] = {
      {"KRW", TAppLanguage::Korean, "", "원"},        {"KRW", TAppLanguage::Korean, "KRW", "원"},
      {"KRW", TAppLanguage::English, "krw", " KRW"},  {"KRW", TAppLanguage::Japanese, "KRW", " KRW"},
      {"KRW", TAppLanguage::Spanish, "", " KRW"},     {"USD", TAppLanguage::Korean, "", " USD"},
      {"USD", TAppLanguage::English, "  ", " USD"},   {"KRW", TAppLanguage::Korean, "usd", " USD"},
      {"KRW", TAppLanguage::Chinese, " eur ", " EUR"}, {"KRW", TAppLanguage::Korean, "gbp", " GBP"},
      {"KRW", TAppLanguage::Korean, "chf", " chf"},   {"KRW", TAppLanguage::Vietnamese, "VND", " VND"},
  };
  // Blank or whitespace-only codes mean the store's currency, and codes are trimmed. The Korean 원
  // appears only for KRW on a Korean screen. Lower-case usd, gbp, krw and eur come out
  // upper-cased, while chf keeps its case as given.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.store) + "/" + c.code);
    // The minor unit comes from CurrencyRules for the store code.
    UseStore(c.store, CurrencyRules::MinorUnitOfCode(QLatin1String(c.store)), 0);
    AppLocale::SetCurrentLanguage(c.language);
    EXPECT_EQ(CurrencySuffix(QLatin1String(c.code)), U(c.expected));
  }
}

// Currency marks and spaces are dropped, and commas must split off groups of exactly three digits.
// Plus signs, a minus anywhere but once at the front, exponents, hex and full-width digits are
// refused. A fraction may not be longer than the minor unit, so with minor unit 0 even "1000.0"
// fails, and a point needs digits on both sides. Shorter fractions are padded: "12.3" at two
// digits is 1230. The int64 edges count in minor units, so kMax at two digits reads
// 92233720368547758.07.
TEST_F(MoneyTest, ParsesTypedMoneyStrictly) {
  struct Case {
    int minor;
    const char* text;
    bool ok;
    std::int64_t amount;
  } cases[] = {
      // KRW-like: whole numbers.
      {0, "1,000원", true, 1000},
      {0, "1000 KRW", true, 1000},
      {0, " 1 000 ", true, 1000},
      {0, "krw1000", true, 1000},
      {0, "-5,000원", true, -5000},
      {0, "0", true, 0},
      {0, "1,234,567", true, 1234567},
      {0, "9223372036854775807", true, kMax},
      {0, "-9223372036854775808", true, kMin},
      {0, "9223372036854775808", false, 0},
      {0, "-9223372036854775809", false, 0},
      {0, "1000.5", false, 0},
      {0, "1000.0", false, 0},
      {0, "", false, 0},
      {0, "   ", false, 0},
      {0, "원", false, 0},
      {0, "KRW", false, 0},
      {0, "-", false, 0},
      {0, "1,2,3", false, 0},
      {0, "12,34", false, 0},
      {0, "1,0000", false, 0},
      {0, ",100", false, 0},
      {0, "1000,", false, 0},
      {0, "abc", false, 0},
      {0, "12a", false, 0},
      {0, "+5", false, 0},
      {0, "1e3", false, 0},
      {0, "0x10", false, 0},
      {0, "--5", false, 0},
      {0, "5-", false, 0},
      {0, "１２", false, 0},  // full-width digits
      // USD-like: two decimals.
      {2, "12.34", true, 1234},
      {2, "1,234.50", true, 123450},
      {2, "12.3", true, 1230},
      {2, "12", true, 1200},
      {2, "-0.01", true, -1},
      {2, "USD 7", true, 700},
      {2, "92233720368547758.07", true, kMax},
      {2, "92233720368547758.08", false, 0},
      {2, "12.345", false, 0},
      {2, "12.", false, 0},
      {2, ".5", false, 0},
      {2, "1.2.3", false, 0},
      {2, "12,50", false, 0},  // a decimal comma is not read as thousands
      {2, "1,234.5,6", false, 0},
      {2, "12.-5", false, 0},
      // Three decimals.
      {3, "1.234", true, 1234},
      {3, "1.2345", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.minor) + " '" + c.text + "'");
    // 77 shows that every call writes the result; a failed parse leaves 0.
    std::int64_t amount = 77;
    EXPECT_EQ(AppMoney::TryParseMoneyIn(U(c.text), c.minor, amount), c.ok);
    EXPECT_EQ(amount, c.amount);
  }
}

TEST_F(MoneyTest, ParseUsesTheStoreCurrency) {
  std::int64_t amount = 0;
  UseStore("USD", 2, 0);
  // The store's minor unit decides: 12.34 is 1234 cents in USD, but it is refused for KRW, which
  // also zeroes the output.
  EXPECT_TRUE(TryParseMoney(QStringLiteral("12.34"), amount));
  EXPECT_EQ(amount, 1234);
  UseStore("KRW", 0, 0);
  EXPECT_FALSE(TryParseMoney(QStringLiteral("12.34"), amount));
  EXPECT_EQ(amount, 0);
  // NormalizeMoneyText strips whitespace, currency text and commas without checking grouping, so
  // "eur12,5Usd" becomes 125.
  EXPECT_EQ(NormalizeMoneyText(U(" \t1,000 원 ")), QStringLiteral("1000"));
  EXPECT_EQ(NormalizeMoneyText(QStringLiteral("eur12,5Usd")), QStringLiteral("125"));
}

// Amounts outside the int32 range are refused. The output starts at 5 to show that a failure
// writes 0.
TEST_F(MoneyTest, Int32EdgeIsRefusedBeyondItsRange) {
  UseStore("KRW", 0, 0);
  struct Case {
    const char* text;
    bool ok;
    std::int32_t amount;
  } cases[] = {
      {"2,147,483,647", true, 2147483647},   {"2147483648", false, 0},       {"-2147483648", true, INT32_MIN},
      {"-2,147,483,649", false, 0},          {"3,000,000,000", false, 0},    {"1,000원", true, 1000},
      {"x", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::int32_t amount = 5;
    EXPECT_EQ(TryParseMoneyInt(U(c.text), amount), c.ok);
    EXPECT_EQ(amount, c.amount);
  }
}

TEST_F(MoneyTest, FormattedAmountsReadBackUnchanged) {
  struct Store {
    const char* code;
    int minor;
  } stores[] = {{"KRW", 0}, {"USD", 2}, {"VND", 0}, {"KWD", 3}};
  const std::int64_t amounts[] = {0, 1, -1, 999, 1000, -1000, 123456, -123456, 2147483647LL, -2147483648LL,
                                  987654321012LL, kMax, kMin};
  // In every language and store, including the Korean 원 suffix and both int64 extremes, text must
  // read back to the exact amount. Display decimals equal the minor unit here, so no digit is
  // hidden.
  for (TAppLanguage language : {TAppLanguage::Korean, TAppLanguage::English, TAppLanguage::Spanish}) {
    AppLocale::SetCurrentLanguage(language);
    for (const Store& s : stores) {
      UseStore(s.code, s.minor, s.minor);
      for (std::int64_t a : amounts) {
        SCOPED_TRACE(std::string(s.code) + " " + std::to_string(a));
        std::int64_t back = 0;
        EXPECT_TRUE(TryParseMoney(FormatMoney(QString(), a), back)) << FormatMoney(QString(), a).toStdString();
        EXPECT_EQ(back, a);
      }
    }
  }
}

TEST_F(MoneyTest, EditTextKeepsDigitsTheDisplayHides) {
  UseStore("USD", 2, 0);
  // With cents hidden, 1234 shows as 12. The edit text keeps every minor digit, so parsing returns
  // the amount unchanged.
  EXPECT_EQ(FormatMoneyAmount(1234), QStringLiteral("12"));
  EXPECT_EQ(AppMoney::FormatMoneyEditText(1234), QStringLiteral("12.34"));
  std::int64_t back = 0;
  ASSERT_TRUE(TryParseMoney(AppMoney::FormatMoneyEditText(123456789), back));
  EXPECT_EQ(back, 123456789);
}

TEST_F(MoneyTest, AnotherCurrencyFormatsWithItsOwnDigits) {
  UseStore("KRW", 0, 0);
  // FormatMoneyIn uses the given profile instead of the store's KRW. In FormatMoneyAmountIn the
  // amount still shows two decimals although 5 is passed.
  EXPECT_EQ(AppMoney::FormatMoneyIn(TStoreCurrencyProfile{QStringLiteral("USD"), 2, 2}, 123456),
            QStringLiteral("1,234.56 USD"));
  EXPECT_EQ(AppMoney::FormatMoneyAmountIn(123456, 2, 5), QStringLiteral("1,234.56"));
}

TEST_F(MoneyTest, ASavedCurrencyShowsInTheNextText) {
  TStoreCurrencyProfile profile{QStringLiteral("KRW"), 0, 0};
  int reads = 0;
  // The provider counts its calls to show the profile is read once and then cached.
  AppMoney::SetCurrencyProfileProvider([&] {
    ++reads;
    return profile;
  });
  EXPECT_EQ(FormatMoney(QString(), 1500), U("1,500원"));
  EXPECT_EQ(FormatMoney(QString(), 2500), U("2,500원"));
  // Two formats, one read.
  EXPECT_EQ(reads, 1);
  profile = TStoreCurrencyProfile{QStringLiteral("USD"), 2, 2};
  // The refresh drops the cached profile, so the next text reads USD from the provider and shows
  // the spaced code on a Korean screen.
  AppMoney::RefreshCurrencyProfile();
  EXPECT_EQ(FormatMoney(QString(), 1500), QStringLiteral("15.00 USD"));
}

}  // namespace
