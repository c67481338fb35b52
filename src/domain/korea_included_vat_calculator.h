#pragma once

#include "domain/cart_line_list.h"
#include "domain/discount_types.h"
#include "domain/tax_types.h"

#include <cstdint>

// The Korean mode: prices include VAT at the store's one rate, and the order has
// one tax line "KR_VAT" when there is any VAT.
namespace KoreaIncludedVatCalculator {

// The VAT inside a tax-included amount, rounded half up: at 1000 bp 11,000 holds
// 1,000, 1,500 holds 136 and 5,000 holds 455. 0 for amounts or rates of 0 or less.
std::int64_t IncludedVat(std::int64_t amount, std::int32_t rateBp);

void KoreaVat(const TCartLineView& lines, const TOrderDiscountState& orderDiscount, const TStoreTaxSettings& settings,
              TCartTaxBreakdown& breakdown);

}  // namespace KoreaIncludedVatCalculator
