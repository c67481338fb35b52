/*
 * Converts 64-bit money to 32 bits and adds or multiplies it, throwing AppError instead of
 * truncating or wrapping.
 */
#include "core/money_limits.h"

#include "core/app_error.h"

namespace MoneyLimits {

// Example: 3,000,000,000 is above kInt32Max and throws, with what and the amount in the message.
std::int32_t RequireInt32(std::int64_t amount, const QString& what) {
  if (!FitsInt32(amount))
    throw AppError(QStringLiteral("%1 is out of range: %2 (allowed -2,147,483,648 to 2,147,483,647).")
                       .arg(what)
                       .arg(amount));
  return static_cast<std::int32_t>(amount);
}

std::int64_t CheckedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  // The builtin computes the exact sum and reports whether it fits: kInt32Max plus itself fits,
  // but INT64_MAX plus 1 throws.
  if (__builtin_add_overflow(a, b, &r)) throw AppError(QStringLiteral("Amount is out of range."));
  return r;
}

std::int64_t CheckedMul(std::int64_t a, std::int64_t b) {
  std::int64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) throw AppError(QStringLiteral("Amount is out of range."));
  return r;
}

}  // namespace MoneyLimits
