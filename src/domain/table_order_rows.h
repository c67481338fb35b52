#pragma once

#include "data/database.h"
#include "domain/discount_types.h"
#include "domain/tax_types.h"

#include <QString>

#include <cstdint>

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

// Runs a floor operation in the caller's transaction or one of its own: a refusal
// (false) and an exception both roll back what this call owns.
template <typename Body>
bool RunInTransaction(Body&& body) {
  TdmDatabase& db = Db();
  const bool started = db.BeginTransaction();
  try {
    if (!body()) {
      db.RollbackTransaction(started);
      return false;
    }
    db.CommitTransaction(started);
    return true;
  } catch (...) {
    db.RollbackTransaction(started);
    throw;
  }
}

}  // namespace TableOrderRows
