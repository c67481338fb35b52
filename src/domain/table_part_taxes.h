#pragma once

#include "domain/cart_line_list.h"
#include "domain/dutch_pay_service.h"
#include "domain/order_types.h"
#include "domain/sales_flow_types.h"
#include "domain/tax_types.h"

#include <QString>

#include <cstdint>
#include <vector>

class TOrderRepository;
class TTaxService;

// The money figures of a table, or of one paid part of it: what was paid, its
// supply value and its tax with the tax lines that make it up.
struct TPartTaxFigures {
  std::int64_t Total = 0;
  std::int64_t NetAmount = 0;
  std::int64_t TaxAmount = 0;
  std::vector<TOrderTaxLine> TaxLines;
};

// A table paid in parts (a pre-payment, dutch pay by an amount, by shares or by
// items, the balance) stores each part as an order of its own. Each part carries
// its share of the table's tax and supply value, so that adding up the paid
// orders gives the table's VAT:
//  - a part that pays chosen items carries what those items carry in the table,
//    as far as the table has that much of each tax left;
//  - a part that pays an amount carries that fraction of what the table still
//    carries beyond the parts paid before;
//  - the part that pays the rest carries all the rest, so the parts add up to
//    the table's figures to the minor unit.
// No part carries a tax below zero, more of a tax than the table has left, or
// more tax than it pays. Once the parts have paid the table, its running order
// holds their sum.
namespace TablePartTaxes {

TPartTaxFigures FromTotals(const TCartTotals& totals);
// Tax lines are matched by tax code.
void Add(TPartTaxFigures& into, const TPartTaxFigures& part);
TPartTaxFigures Difference(const TPartTaxFigures& from, const TPartTaxFigures& minus);
// The same money: total, supply value, tax, and each tax line's base and tax by
// its code.
bool SameFigures(const TPartTaxFigures& a, const TPartTaxFigures& b);

// `figures` scaled by amount / whole, each rounded half away from zero; the
// supply value is what the share of the tax-inclusive figure holds beyond the
// tax, so a share of a consistent table adds up with its amount.
TPartTaxFigures Proportion(const TPartTaxFigures& figures, std::int64_t amount, std::int64_t whole);
// What a part paying `amount` carries of `pool` (the figures not yet carried by
// earlier parts): all of it when it pays the pool's total or more, else its
// proportion.
TPartTaxFigures ShareOf(const TPartTaxFigures& pool, std::int64_t amount);
// All of `pool`, paid with `amount`.
TPartTaxFigures RestOf(const TPartTaxFigures& pool, std::int64_t amount);
// `proposed` held within `pool` (what the table has left to carry): each tax
// line between zero and what is left of its code (tax kept off an included tax
// stays in the supply value), the tax at most what the part pays and at least
// what the rest of the pool could not carry with what it pays. The tax is the
// sum of the lines, the supply value what the part pays beyond it.
TPartTaxFigures Bounded(const TPartTaxFigures& proposed, const TPartTaxFigures& pool);

// What chosen units carry in a table whose unpaid units are `lines`, priced
// with `orderDiscount` (what is left of the order discount): the table priced
// with them less the table priced without them. The units take their share of
// their lines' discounts and their proportional share of the order discount;
// the units left behind keep the rest of both. Its subtotal is the units'
// gross, its discount what they take of the line and order discounts, its
// total what they pay, added taxes included; whatever units are paid first, the
// parts add up to the table's total.
TCartTotals ItemsCarried(TTaxService& tax, const TCartLineList& lines, const TOrderDiscountState& orderDiscount,
                         const std::vector<TDutchPayLineSelection>& items, const QString& storeProfileId);

// What `lines` carry priced on their own when they are paid with `amount` (the
// rest of their totals is their share of an order discount). Each line's own
// supply value and tax are set too.
TPartTaxFigures PriceLines(TTaxService& tax, const TCartLineList& lines, std::int64_t amount,
                           const QString& storeProfileId);

// The figures of a session's paid parts added up.
TPartTaxFigures PaidParts(const QString& tableOrderId);
// The table as it was ordered: every unit of the session (`ordered`, paid apart
// or not), priced with its order discount.
TPartTaxFigures TableAsOrdered(TTaxService& tax, const TCartLineList& ordered, const TOrderDiscountState& orderDiscount,
                               const QString& storeProfileId);
// What a table has left to carry: `table` less what its paid parts carry, for
// the `owed` that the next parts pay, held within its bounds.
TPartTaxFigures LeftOf(const TPartTaxFigures& table, const TPartTaxFigures& paid, std::int64_t owed);
// What the session has left to carry: the table as it was ordered less its
// paid parts, for what it still owes.
TPartTaxFigures LeftToCarry(TTaxService& tax, const QString& tableOrderId, const TOrderDiscountState& orderDiscount,
                            const QString& storeProfileId);

// What a part paying `amount` carries of `pool` (what the table has left to
// carry): chosen `items` of the table's unpaid `lines`, priced with
// `orderDiscount` (what is left of the order discount), carry what they carry
// in the table, as their quote said; an amount, or items that pay all that is
// left, their share of the pool. Held within the pool.
TPartTaxFigures PartOf(TTaxService& tax, const TPartTaxFigures& pool, std::int64_t amount, const TCartLineList& lines,
                       const TOrderDiscountState& orderDiscount, const std::vector<TDutchPayLineSelection>& items,
                       const QString& storeProfileId);
// The part's figures on the lines of its order: lines of chosen units priced on
// their own first, a line that stands for an amount from nothing; then spread
// as SpreadOverLines does.
void FitLines(TTaxService& tax, const TPartTaxFigures& part, const TCartLineList& lines, bool chosenUnits,
              const QString& storeProfileId);

// The part's figures in its draft, and spread over its lines: each line keeps
// what it carries and the last one takes what is left, so the lines add up;
// what the lines carry beyond the part comes off the last lines first, none
// going below zero.
void ApplyToDraft(const TPartTaxFigures& part, TOrderDraft& draft);
void SpreadOverLines(const TPartTaxFigures& part, const TCartLineList& lines);

// The session's running order takes the sum of its paid parts (in the caller's
// transaction); nothing when the order is blank, itself paid, or holds that sum
// already.
void SettleRunningOrder(TOrderRepository& orders, const QString& tableOrderId, const QString& runningOrderId);

// For databases written before parts carried their tax: fills, once, the figures
// of every stored part as the table's roads would have given them when it was
// paid, replaying its table's payments (and refunds) in the order they were
// made, on the table as ordered priced at the VAT rate it was sold at; settles
// the running orders of closed tables. Then, once, mends the tables an earlier
// fill left with parts whose VAT does not add up to their table's: their parts
// are filled again the same way. Every row whose figures change is raised for
// the next upload. Runs in the caller's transaction; markers in schema_meta
// keep each step from running twice.
void FillStoredParts();

}  // namespace TablePartTaxes
