#pragma once

#include "domain/discount_types.h"
#include "domain/tax_types.h"

#include <QString>

#include <cstdint>

class Statement;

// Row helpers shared by the two halves of the table order repository.
namespace TableOrderRows {

// The session tables keep amounts in 32 bits: a larger amount is refused with a
// message naming it, never cut.
std::int32_t RequireTableAmount(std::int64_t amount, const char* what);

// Both discount rules and the tax treatment of a `table_order_items` row.
void ReadItemRules(const Statement& q, TLineDiscountState& autoDiscount, TLineDiscountState& manualDiscount,
                   TTaxTreatment& treatment);

// The item columns the readers select, in one place.
QString ItemColumns();

}  // namespace TableOrderRows
