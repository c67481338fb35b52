#pragma once

#include "domain/cart_line_list.h"
#include "domain/discount_types.h"
#include "domain/tax_types.h"

#include <cstdint>
#include <vector>

// The international mode: every active additive tax of the store is added on top
// of the taxable net. Taxes of one stack group see the compound taxes before them;
// taxes of different groups never see each other.
namespace StackedTaxCalculator {

// The tax on top of a net, rounded half up: 1,000 at 1000 bp gives 100, 1,005 at
// 750 bp gives 75. 0 for bases or rates of 0 or less.
std::int64_t CalcRateTax(std::int64_t base, std::int32_t rateBp);

void CalcStackedTaxes(const TCartLineView& lines, const TOrderDiscountState& orderDiscount,
                      const std::vector<TTaxDefinition>& definitions, TCartTaxBreakdown& breakdown);

}  // namespace StackedTaxCalculator
