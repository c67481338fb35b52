#pragma once

#include <QString>

#include <cstdint>

enum class TDiscountKind : std::uint8_t { dkNone = 0, dkAmount = 1, dkPercent = 2 };

// Never stored as text: the database keeps automatic and manual rules in separate columns.
enum class TDiscountSource : std::uint8_t { dsManual = 0, dsAutoMenuRule = 1 };

// A discount rule of one cart line. Value is minor units for dkAmount and a whole
// percent for dkPercent (10 means 10 %).
struct TLineDiscountState {
  TDiscountSource Source = TDiscountSource::dsManual;
  TDiscountKind Kind = TDiscountKind::dkNone;
  std::int64_t Value = 0;
  std::int32_t MinQuantity = 0;  // automatic rules only: applies from this line quantity on
  QString Reason;
};

struct TOrderDiscountState {
  TDiscountKind Kind = TDiscountKind::dkNone;
  std::int64_t Value = 0;
  QString Reason;
};

// The discount a rule gives on a base amount, always within 0..base: a percent is
// truncated toward zero (15 % of 999 is 149), an amount above the base is cut to
// the base, a negative rule gives nothing. A base of zero or less has nothing to
// discount and gives 0.
std::int64_t CalcDiscountAmount(TDiscountKind kind, std::int64_t value, std::int64_t base);

// A fixed amount off a whole line when `moved` of its `quantity` units leave it
// (a table split): the moved units' share, rounded down, so the two parts never
// add up to more than the amount; the rest stays with the line.
std::int64_t MovedAmountShare(std::int64_t amount, std::int64_t moved, std::int64_t quantity);

QString DiscountKindToStr(TDiscountKind kind);
// "amount" / "percent" ignoring ASCII case but not trimmed; anything else is dkNone.
TDiscountKind StrToDiscountKind(const QString& text);
