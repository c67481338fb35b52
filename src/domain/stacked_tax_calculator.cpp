/*
 * Computes order-level additive taxes. The line amounts are summed into one taxable base. Each
 * active additive definition is then taxed on its stack group's running base, in the order the
 * definitions are given. A compound tax raises its group's base for the taxes after it, so the
 * order of definitions within a group changes the result.
 */
#include "domain/stacked_tax_calculator.h"

#include "core/money_limits.h"
#include "domain/order_discount_spread.h"

#include <map>

namespace StackedTaxCalculator {

std::int64_t CalcRateTax(std::int64_t base, std::int32_t rateBp) {
  // Rounds half up by adding 5000 before the integer division by 10000, with the product taken in
  // TWideMoney: 999 at 1000 bp gives (999000 + 5000) / 10000 = 100.
  if (base <= 0 || rateBp <= 0) return 0;
  return static_cast<std::int64_t>((static_cast<TWideMoney>(base) * rateBp + 5000) / 10000);
}

void CalcStackedTaxes(const TCartLineView& lines, const TOrderDiscountState& orderDiscount,
                      const std::vector<TTaxDefinition>& definitions, TCartTaxBreakdown& breakdown) {
  TaxTypes::ResetCartTaxBreakdown(breakdown);
  OrderDiscountSpread::Prepare(lines, orderDiscount, breakdown);

  // Taxes are computed per order, not per line: every line carries its amount as net.
  std::int64_t taxableBase = 0;
  for (TCartLineTax& lineTax : breakdown.LineTaxes) {
    lineTax.NetAmount = lineTax.LineAmount;
    lineTax.TaxAmount = 0;
    breakdown.NetAmount += lineTax.LineAmount;
    if (lineTax.TaxTreatment != TTaxTreatment::ttExempt) {
      breakdown.TaxableGross += lineTax.LineAmount;
      taxableBase += lineTax.LineAmount;
    }
  }

  // Running base per stack group; a group starts at the plain taxable base.
  std::map<std::int32_t, std::int64_t> groupBase;
  for (const TTaxDefinition& d : definitions) {
    if (!d.IsActive || d.CalcMode != TTaxCalcMode::tcmAdditive) continue;
    // Negative groups share group 1. Example: on a base of 1,000, a compound 10 % tax and then a 5
    // % tax in the same group give 100, then 55 on a base of 1,100.
    const std::int32_t group = d.StackGroup < 0 ? 1 : d.StackGroup;
    auto it = groupBase.try_emplace(group, taxableBase).first;
    const std::int64_t tax = CalcRateTax(it->second, d.RateBp);
    TOrderTaxLine line;
    line.TaxCode = d.TaxCode;
    line.TaxName = d.DisplayName;
    line.CalcMode = TTaxCalcMode::tcmAdditive;
    line.RateBp = d.RateBp;
    line.BaseAmount = it->second;
    line.TaxAmount = tax;
    line.SortOrder = d.SortOrder;
    breakdown.TaxLines.push_back(line);
    breakdown.TaxAmount = MoneyLimits::CheckedAdd(breakdown.TaxAmount, tax);
    if (d.IsCompound) it->second = MoneyLimits::CheckedAdd(it->second, tax);
  }

  breakdown.Total = MoneyLimits::CheckedAdd(breakdown.NetAmount, breakdown.TaxAmount);
  // A total below zero is reported as 0; the net and the tax lines keep their values.
  if (breakdown.Total < 0) breakdown.Total = 0;
}

}  // namespace StackedTaxCalculator
