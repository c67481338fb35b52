// Numbers from the store server and the LLM service are outside input: whatever
// their size, reading them must neither overflow nor wrap.
#include "sync/server_api_client.h"
#include "sync/sync_json.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using SyncJson::json;

// Parses a literal; malformed text makes nlohmann throw.
json Parse(const char* text) { return json::parse(text); }

// -77 marks each case where Int64Field falls back to its default. Integers within signed 64 bits
// are kept exactly; values past them fall back, including unsigned ones and out-of-range doubles.
// Fractions are cut toward zero (2.9 to 2, -2.9 to -2). Numeric text is read and true reads as 1,
// while null, arrays and bad text fall back.
TEST(SyncJsonTest, IntegerMembersAtTheBoundariesOf64Bits) {
  constexpr std::int64_t kDefault = -77;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* Value;
    std::int64_t Expected;
  } cases[] = {
      {"9007199254740992", 9007199254740992},    // 2^53
      {"9007199254740993", 9007199254740993},    // 2^53 + 1, kept exactly
      {"9007199254740993.0", 9007199254740992},  // as a double it is already 2^53
      {"9223372036854775807", kMax},             // 2^63 - 1
      {"-9223372036854775808", kMin},
      {"9223372036854775808", kDefault},   // 2^63: beyond a signed 64-bit number
      {"18446744073709551615", kDefault},  // 2^64 - 1
      {"18446744073709551616", kDefault},  // 2^64, read as a double
      {"9.3e18", kDefault},
      {"-9.3e18", kDefault},
      {"1e300", kDefault},
      {"-1e300", kDefault},
      {"-5", -5},
      {"2.9", 2},
      {"-2.9", -2},
      {"\"123\"", 123},
      {"\"99999999999999999999\"", kDefault},
      {"\"12a\"", kDefault},
      {"true", 1},
      {"null", kDefault},
      {"[1]", kDefault},
  };
  for (const Case& c : cases) {
    // Each value becomes the member "n" of a one-member object.
    const json object = json::parse(std::string("{\"n\":") + c.Value + "}");
    EXPECT_EQ(SyncJson::Int64Field(object, "n", kDefault), c.Expected) << c.Value;
  }
  // A missing member also gives the default.
  EXPECT_EQ(SyncJson::Int64Field(Parse("{}"), "n", kDefault), kDefault);
}

// StringField writes numbers as text. Integers keep every digit even past 64 bits, a whole double
// drops its ".0", and large doubles use exponent form.
TEST(SyncJsonTest, NumbersReadAsTextKeepTheirDigits) {
  struct Case {
    const char* Value;
    const char* Expected;
  } cases[] = {
      {"9007199254740993", "9007199254740993"},
      {"18446744073709551615", "18446744073709551615"},
      {"4500.0", "4500"},
      {"1e300", "1e+300"},
      {"-1e300", "-1e+300"},
      {"9.3e18", "9.3e+18"},
      {"2.5", "2.5"},
  };
  for (const Case& c : cases) {
    const json object = json::parse(std::string("{\"n\":") + c.Value + "}");
    EXPECT_EQ(SyncJson::StringField(object, "n").toStdString(), c.Expected) << c.Value;
  }
}

// ParseRetryAfter clamps to a cap of 1,000,000,000 s whatever the digit count, so 1000000001 and a
// 23-digit value both read as the cap. Leading zeros and a leading plus are accepted, any negative
// reads 0, and decimals or exponents read 0.
TEST(SyncJsonTest, RetryAfterOfAnyLengthReadsAsTheCap) {
  const int cap = 1'000'000'000;
  struct Case {
    const char* Value;
    int Seconds;
  } cases[] = {
      {"30", 30},
      {"+30", 30},
      {"0", 0},
      {"-30", 0},
      {"-99999999999999999999", 0},
      {"000000000000000000000042", 42},
      {"999999999", 999'999'999},
      {"1000000001", cap},
      {"9007199254740992", cap},     // 2^53
      {"9223372036854775807", cap},  // 2^63 - 1
      {"9223372036854775808", cap},  // 2^63
      {"18446744073709551616", cap},  // 2^64
      {"80000000000000000000000", cap},
      {"1e300", 0},  // not a whole number, nor an HTTP date
      {"3.5", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TServerApiClient::ParseRetryAfter(QString::fromLatin1(c.Value)), c.Seconds) << c.Value;
  // With the cap raised to the int maximum, an over-long number clamps to that instead.
  EXPECT_EQ(TServerApiClient::ParseWholeSeconds(QStringLiteral("80000000000000000000000"),
                                                std::numeric_limits<int>::max()),
            std::numeric_limits<int>::max());
  // Text that is not a number gives nullopt here, whereas ParseRetryAfter turns it into 0.
  EXPECT_EQ(TServerApiClient::ParseWholeSeconds(QStringLiteral("soon"), 600), std::nullopt);
}

}  // namespace
