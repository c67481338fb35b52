#include "domain/order_discount_spread.h"

#include "core/money_limits.h"

#include <algorithm>

namespace {

// Spreads amount over the given lines in proportion to their totals: every line but
// the last takes its truncated share, the last takes what is left, and each share is
// kept within 0..the line's room. Returns what the lines actually took.
std::int64_t SpreadProportionally(std::int64_t amount, const std::vector<std::size_t>& lineIndexes,
                                  const std::vector<std::int64_t>& lineTotals, std::int64_t pool,
                                  std::vector<std::int64_t>& shares) {
  if (amount <= 0 || pool <= 0 || lineIndexes.empty()) return 0;
  std::int64_t allocated = 0;  // counts shares before they are cut, so the last line takes the exact rest
  std::int64_t taken = 0;
  for (std::size_t k = 0; k < lineIndexes.size(); ++k) {
    const std::size_t i = lineIndexes[k];
    std::int64_t share = 0;
    if (k + 1 < lineIndexes.size()) {
      share = static_cast<std::int64_t>(static_cast<TWideMoney>(amount) * lineTotals[i] / pool);
      allocated += share;
    } else {
      share = amount - allocated;
    }
    const std::int64_t room = std::max<std::int64_t>(lineTotals[i] - shares[i], 0);
    share = std::clamp<std::int64_t>(share, 0, room);
    shares[i] += share;
    taken += share;
  }
  return taken;
}

}  // namespace

namespace OrderDiscountSpread {

TOrderDiscountSpread Prepare(const TCartLineView& lines, const TOrderDiscountState& orderDiscount,
                             TCartTaxBreakdown& breakdown) {
  using MoneyLimits::CheckedAdd;
  TOrderDiscountSpread spread;
  const std::size_t n = lines.size();
  breakdown.LineTaxes.assign(n, TCartLineTax{});
  std::vector<std::int64_t> lineTotals(n, 0);
  std::vector<std::int64_t> shares(n, 0);
  std::vector<std::size_t> taxable;
  std::vector<std::size_t> exempt;

  for (std::size_t i = 0; i < n; ++i) {
    const TCartLine& line = *lines[i];
    breakdown.LineTaxes[i].TaxTreatment = line.TaxTreatment;
    breakdown.Subtotal = CheckedAdd(breakdown.Subtotal, line.GrossAmount());
    spread.LineDiscountTotal = CheckedAdd(spread.LineDiscountTotal, line.TotalDiscount());
    lineTotals[i] = line.LineTotal();
    if (line.TaxTreatment == TTaxTreatment::ttExempt) {
      breakdown.ExemptGross = CheckedAdd(breakdown.ExemptGross, lineTotals[i]);
      exempt.push_back(i);
    } else {
      spread.TaxableNet = CheckedAdd(spread.TaxableNet, lineTotals[i]);
      taxable.push_back(i);
    }
  }

  spread.NetSubtotal = breakdown.Subtotal - spread.LineDiscountTotal;
  spread.OrderDiscountApplied = CalcDiscountAmount(orderDiscount.Kind, orderDiscount.Value, spread.NetSubtotal);
  breakdown.Discount = CheckedAdd(spread.LineDiscountTotal, spread.OrderDiscountApplied);

  // The order discount lands on the taxable lines first. What they cannot take
  // goes to the exempt lines, and any rounding rest to the first lines with room,
  // so the line amounts always add up to what the customer pays; left on no line,
  // the rest would show as a discount that is never deducted.
  std::int64_t left = spread.OrderDiscountApplied;
  left -= SpreadProportionally(left, taxable, lineTotals, spread.TaxableNet, shares);
  if (left > 0) left -= SpreadProportionally(left, exempt, lineTotals, breakdown.ExemptGross, shares);
  std::vector<std::size_t> order = taxable;
  order.insert(order.end(), exempt.begin(), exempt.end());
  for (std::size_t i : order) {
    if (left <= 0) break;
    const std::int64_t room = std::max<std::int64_t>(lineTotals[i] - shares[i], 0);
    const std::int64_t take = std::min(room, left);
    shares[i] += take;
    left -= take;
  }

  for (std::size_t i = 0; i < n; ++i)
    breakdown.LineTaxes[i].LineAmount = std::max<std::int64_t>(lineTotals[i] - shares[i], 0);
  return spread;
}

}  // namespace OrderDiscountSpread
