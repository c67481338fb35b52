#pragma once

#include <QString>

#include <cstdint>

// Money is 64-bit everywhere inside the program; a few edges (table-session
// columns, screens, the card request, receipts) carry it in 32 bits. Those edges
// check the amount here and refuse it instead of truncating it.
namespace MoneyLimits {

constexpr std::int64_t kInt32Max = 2147483647;
constexpr std::int64_t kInt32Min = -2147483647 - 1;

inline bool FitsInt32(std::int64_t amount) { return amount >= kInt32Min && amount <= kInt32Max; }

// The amount as a 32-bit value; throws AppError "<what> is out of range: <amount>
// (allowed -2,147,483,648 to 2,147,483,647)." when it does not fit.
std::int32_t RequireInt32(std::int64_t amount, const QString& what);

// Overflow-checked 64-bit arithmetic for money; throws AppError "Amount is out of
// range." instead of wrapping around.
std::int64_t CheckedAdd(std::int64_t a, std::int64_t b);
std::int64_t CheckedMul(std::int64_t a, std::int64_t b);

}  // namespace MoneyLimits
