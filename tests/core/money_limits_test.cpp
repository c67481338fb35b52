/*
 * Checks the money bounds. RequireInt32 passes values inside the signed 32-bit range, both ends
 * included, and raises AppError naming the field and the value beyond it. CheckedAdd and
 * CheckedMul raise AppError when a 64-bit result would overflow.
 */
#include "core/app_error.h"
#include "core/money_limits.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(MoneyLimits, Int32Edge) {
  EXPECT_EQ(MoneyLimits::RequireInt32(2147483647, "Amount"), 2147483647);
  EXPECT_EQ(MoneyLimits::RequireInt32(-2147483648LL, "Amount"), -2147483647 - 1);
  try {
    MoneyLimits::RequireInt32(2147483648LL, QStringLiteral("Card amount"));
    FAIL() << "accepted an amount beyond 32 bits";
  } catch (const AppError& e) {
    EXPECT_TRUE(e.Message().startsWith("Card amount is out of range: 2147483648")) << e.Message().toStdString();
  }
  EXPECT_THROW(MoneyLimits::RequireInt32(-2147483649LL, "x"), AppError);
}

TEST(MoneyLimits, CheckedArithmetic) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(MoneyLimits::CheckedAdd(kMax - 1, 1), kMax);
  EXPECT_THROW(MoneyLimits::CheckedAdd(kMax, 1), AppError);
  EXPECT_EQ(MoneyLimits::CheckedMul(-4, 5), -20);
  // kMax / 2 times 3 exceeds kMax, so the call must raise rather than wrap.
  EXPECT_THROW(MoneyLimits::CheckedMul(kMax / 2, 3), AppError);
}

}  // namespace
