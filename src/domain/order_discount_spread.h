#pragma once

#include "domain/cart_line_list.h"
#include "domain/discount_types.h"
#include "domain/tax_types.h"

#include <cstdint>

// Products of two amounts, or of an amount and a rate, are formed in 128 bits so
// they cannot overflow before the division brings them back into range.
__extension__ typedef __int128 TWideMoney;

// The first part of both tax calculators: gross and discount sums, and the order
// discount spread over the lines. Fills Subtotal, Discount and ExemptGross and, per
// line, TaxTreatment and LineAmount of a breakdown that has been reset.
struct TOrderDiscountSpread {
  std::int64_t LineDiscountTotal = 0;
  std::int64_t NetSubtotal = 0;   // subtotal less the line discounts
  std::int64_t OrderDiscountApplied = 0;
  std::int64_t TaxableNet = 0;    // sum of the taxable lines' totals before the order discount
};

namespace OrderDiscountSpread {

TOrderDiscountSpread Prepare(const TCartLineView& lines, const TOrderDiscountState& orderDiscount,
                             TCartTaxBreakdown& breakdown);

}  // namespace OrderDiscountSpread
