/*
 * Works out what share of a table's total, supply value and tax each separately paid part carries,
 * and keeps that share within what the table has left. The table as ordered is priced, the sums of
 * its paid parts are read from the database, and LeftOf builds the pool from the two. PartOf takes
 * a share of the pool by amount (ShareOf, Proportion) or by chosen items (ItemsCarried), and
 * Bounded then holds it within the pool. FitLines and SpreadOverLines put a part's figures on its
 * order lines, ApplyToDraft writes them to a draft, and SettleRunningOrder stores the sum of the
 * paid parts on the running order. Tax lines are matched by tax code, and a line with zero base
 * and zero tax is dropped.
 */
#include "domain/table_part_taxes.h"

#include "core/app_text.h"
#include "core/money_limits.h"
#include "data/database.h"
#include "domain/order_discount_spread.h"
#include "domain/order_repository.h"
#include "domain/order_tax_line_repository.h"
#include "domain/table_order_repository.h"
#include "domain/tax_service.h"

#include <algorithm>

namespace TablePartTaxes {

namespace {

// Returns a pointer into `lines`, so it is valid only until the vector grows. Callers must use it
// before any push_back.
TOrderTaxLine* FindLine(std::vector<TOrderTaxLine>& lines, const QString& taxCode) {
  for (TOrderTaxLine& line : lines)
    if (line.TaxCode == taxCode) return &line;
  return nullptr;
}

// value × amount / whole, rounded half away from zero.
std::int64_t Scale(std::int64_t value, std::int64_t amount, std::int64_t whole) {
  // A zero `whole` gives zero rather than a division by zero.
  if (whole == 0 || value == 0) return 0;
  const TWideMoney product = static_cast<TWideMoney>(value) * amount;
  const TWideMoney magnitude = product < 0 ? -product : product;
  const TWideMoney divisor = whole < 0 ? -static_cast<TWideMoney>(whole) : static_cast<TWideMoney>(whole);
  // Rounds the magnitude half up. For example, value 5, amount 1 and whole 2 give (10 + 2) / 4 =
  // 3, so 2.5 becomes 3, and -5 gives -3.
  const auto rounded = static_cast<std::int64_t>((2 * magnitude + divisor) / (2 * divisor));
  // The sign is negative when exactly one of the product and `whole` is negative.
  return (product < 0) != (whole < 0) ? -rounded : rounded;
}

// A line that carries nothing is not kept.
void DropEmptyLines(std::vector<TOrderTaxLine>& lines) {
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const TOrderTaxLine& l) { return l.BaseAmount == 0 && l.TaxAmount == 0; }),
              lines.end());
}

}  // namespace

TPartTaxFigures FromTotals(const TCartTotals& totals) {
  return {totals.Total, totals.NetAmount, totals.TaxAmount, totals.TaxLines};
}

void Add(TPartTaxFigures& into, const TPartTaxFigures& part) {
  into.Total += part.Total;
  into.NetAmount += part.NetAmount;
  into.TaxAmount += part.TaxAmount;
  for (const TOrderTaxLine& line : part.TaxLines) {
    // A code already in `into` keeps that line's name, mode and rate and only sums base and tax. A
    // new code is appended after the existing lines.
    if (TOrderTaxLine* same = FindLine(into.TaxLines, line.TaxCode)) {
      same->BaseAmount += line.BaseAmount;
      same->TaxAmount += line.TaxAmount;
    } else {
      into.TaxLines.push_back(line);
    }
  }
}

TPartTaxFigures Difference(const TPartTaxFigures& from, const TPartTaxFigures& minus) {
  // Starts from a copy of `minus` so that codes found only in `minus` still appear, with negative
  // amounts, after the Add.
  TPartTaxFigures negated = minus;
  negated.Total = -minus.Total;
  negated.NetAmount = -minus.NetAmount;
  negated.TaxAmount = -minus.TaxAmount;
  for (TOrderTaxLine& line : negated.TaxLines) {
    line.BaseAmount = -line.BaseAmount;
    line.TaxAmount = -line.TaxAmount;
  }
  TPartTaxFigures result = from;
  Add(result, negated);
  return result;
}

bool SameFigures(const TPartTaxFigures& a, const TPartTaxFigures& b) {
  // Comparing through Difference makes the order of the lines irrelevant. A code present on one
  // side only counts as equal only when its amounts are zero.
  const TPartTaxFigures d = Difference(a, b);
  if (d.Total != 0 || d.NetAmount != 0 || d.TaxAmount != 0) return false;
  return std::all_of(d.TaxLines.begin(), d.TaxLines.end(),
                     [](const TOrderTaxLine& l) { return l.BaseAmount == 0 && l.TaxAmount == 0; });
}

TPartTaxFigures Proportion(const TPartTaxFigures& figures, std::int64_t amount, std::int64_t whole) {
  TPartTaxFigures part;
  // The total is the amount itself, not a scaled figure, so the part pays exactly what was asked.
  part.Total = amount;
  for (const TOrderTaxLine& line : figures.TaxLines) {
    TOrderTaxLine share = line;
    share.BaseAmount = Scale(line.BaseAmount, amount, whole);
    share.TaxAmount = Scale(line.TaxAmount, amount, whole);
    part.TaxLines.push_back(share);
  }
  // Lines that scale to nothing are dropped before the tax is summed from them.
  DropEmptyLines(part.TaxLines);
  // The tax is the sum of its lines, so a report by tax line and one by order agree.
  if (figures.TaxLines.empty()) {
    part.TaxAmount = Scale(figures.TaxAmount, amount, whole);
  } else {
    for (const TOrderTaxLine& line : part.TaxLines) part.TaxAmount += line.TaxAmount;
  }
  // Net is the scaled gross less the tax, so Net + Tax equals the rounded share of the gross. For
  // example, net 909, tax 91 and a share of 1/3 give gross 333 and tax 30, so net is 303.
  part.NetAmount = Scale(figures.NetAmount + figures.TaxAmount, amount, whole) - part.TaxAmount;
  return part;
}

TPartTaxFigures ShareOf(const TPartTaxFigures& pool, std::int64_t amount) {
  // An amount at or above the pool's total, including a zero pool paid with zero, takes the whole
  // pool.
  return amount < pool.Total ? Proportion(pool, amount, pool.Total) : RestOf(pool, amount);
}

TPartTaxFigures RestOf(const TPartTaxFigures& pool, std::int64_t amount) {
  // Only the total is replaced. Net and tax stay the pool's, so they need not add up to `amount`
  // until Bounded runs.
  TPartTaxFigures rest = pool;
  rest.Total = amount;
  DropEmptyLines(rest.TaxLines);
  return rest;
}

namespace {

// One tax of a part being fitted: what it may carry at most of its code.
struct FittedLine {
  TOrderTaxLine Line;
  // Ceiling on this line's tax: the pool line's tax, never below zero.
  std::int64_t MaxTax = 0;
  // Ceiling on this line's base: the pool line's base, never below zero.
  std::int64_t MaxBase = 0;
  // For an included tax, tax moved off the line goes into its base, and tax added comes out of it.
  bool Included = false;

  // Moves tax of an included tax into the supply value, or back, as the price
  // that holds both stays what it is.
  void SetTax(std::int64_t tax) {
    // For example, an included line with base 1000 and tax 100, given SetTax(60), gets base 1040,
    // which is then clamped to MaxBase.
    if (Included) Line.BaseAmount += Line.TaxAmount - tax;
    Line.TaxAmount = tax;
    Line.BaseAmount = std::clamp<std::int64_t>(Line.BaseAmount, 0, MaxBase);
  }
};

}  // namespace

TPartTaxFigures Bounded(const TPartTaxFigures& proposed, const TPartTaxFigures& pool) {
  TPartTaxFigures part;
  part.Total = proposed.Total;
  // The part cannot carry more tax than it pays, and never a negative ceiling.
  const std::int64_t most = std::max<std::int64_t>(part.Total, 0);
  // What stays must fit in what the rest of the table pays.
  const std::int64_t restTotal = std::max<std::int64_t>(pool.Total - part.Total, 0);

  if (pool.TaxLines.empty()) {
    // Figures stored without tax lines: their tax alone is held to the bounds.
    const std::int64_t left = std::max<std::int64_t>(pool.TaxAmount, 0);
    // For example, pool tax 100, pool total 1000 and part total 950 leave the rest 50 to pay, so
    // the part must carry at least 50 of the tax. Because least is at most min(left, most), the
    // clamp below has ordered bounds.
    const std::int64_t least = std::min(std::max<std::int64_t>(left - restTotal, 0), most);
    part.TaxAmount = std::clamp<std::int64_t>(proposed.TaxAmount, least, std::min(left, most));
    part.NetAmount = part.Total - part.TaxAmount;
    return part;
  }

  std::vector<FittedLine> lines;
  std::int64_t poolTax = 0;
  // Walks the pool's lines in the pool's order, so proposed codes that the pool lacks are dropped.
  for (const TOrderTaxLine& poolLine : pool.TaxLines) {
    FittedLine fitted;
    fitted.MaxTax = std::max<std::int64_t>(poolLine.TaxAmount, 0);
    fitted.MaxBase = std::max<std::int64_t>(poolLine.BaseAmount, 0);
    fitted.Included = poolLine.CalcMode == TTaxCalcMode::tcmIncluded;
    poolTax += fitted.MaxTax;
    const TOrderTaxLine* carried = nullptr;
    for (const TOrderTaxLine& line : proposed.TaxLines)
      if (line.TaxCode == poolLine.TaxCode) carried = &line;
    if (carried != nullptr) {
      fitted.Line = *carried;
    } else {
      // A code the proposal lacks starts at zero, so the raising pass below can still put tax on
      // it.
      fitted.Line = poolLine;
      fitted.Line.BaseAmount = 0;
      fitted.Line.TaxAmount = 0;
    }
    // Every line first starts within zero and its code's remaining tax.
    fitted.SetTax(std::clamp<std::int64_t>(fitted.Line.TaxAmount, 0, fitted.MaxTax));
    lines.push_back(fitted);
  }

  std::int64_t tax = 0;
  for (const FittedLine& fitted : lines) tax += fitted.Line.TaxAmount;
  // The part's tax within what it pays, taken off its last taxes first.
  for (auto it = lines.rbegin(); it != lines.rend() && tax > most; ++it) {
    const std::int64_t cut = std::min(it->Line.TaxAmount, tax - most);
    it->SetTax(it->Line.TaxAmount - cut);
    tax -= cut;
  }
  // The tax the part leaves within what the rest of the table pays, added to its
  // first taxes first.
  const std::int64_t least = std::min(std::max<std::int64_t>(poolTax - restTotal, 0), most);
  // Raises the first lines first, each up to its own MaxTax.
  for (auto it = lines.begin(); it != lines.end() && tax < least; ++it) {
    const std::int64_t add = std::min(it->MaxTax - it->Line.TaxAmount, least - tax);
    it->SetTax(it->Line.TaxAmount + add);
    tax += add;
  }

  for (const FittedLine& fitted : lines) part.TaxLines.push_back(fitted.Line);
  DropEmptyLines(part.TaxLines);
  // The tax equals the sum of the kept lines, and net is whatever the total holds beyond it.
  part.TaxAmount = tax;
  part.NetAmount = part.Total - tax;
  return part;
}

namespace {

TCartTotals Priced(TTaxService& tax, const TCartLineList& lines, const TOrderDiscountState& orderDiscount,
                   const QString& storeProfileId) {
  TCartTaxBreakdown breakdown;
  // The service fills the breakdown, which is then folded into cart totals.
  tax.CalculateBreakdown(lines, orderDiscount, breakdown, storeProfileId);
  TCartTotals totals;
  TTaxService::BreakdownToTotals(breakdown, totals);
  return totals;
}

}  // namespace

TCartTotals ItemsCarried(TTaxService& tax, const TCartLineList& lines, const TOrderDiscountState& orderDiscount,
                         const std::vector<TDutchPayLineSelection>& items, const QString& storeProfileId) {
  // The units left behind: fewer units on their lines, and those lines know the
  // chosen units are paid apart, so they keep only the rest of their discounts.
  TCartLineList without;
  for (const auto& line : lines) {
    // Every selection naming this line by id, compared with SameText, subtracts its units.
    // Selections with no positive quantity are ignored.
    std::int64_t quantity = line->Quantity;
    for (const TDutchPayLineSelection& item : items)
      if (item.Quantity > 0 && AppText::SameText(item.TableOrderItemId, line->LineId)) quantity -= item.Quantity;
    // A line whose units are all chosen is left out of the remaining cart.
    if (quantity < 1) continue;
    without.push_back(std::make_unique<TCartLine>(*line));
    // For example, a line of 5 units with 2 chosen keeps 3 units and adds 2 to PaidApartQuantity.
    without.back()->PaidApartQuantity += line->Quantity - static_cast<std::int32_t>(quantity);
    without.back()->Quantity = static_cast<std::int32_t>(quantity);
  }
  // The chosen units take their proportional share of the order discount (of
  // what is left of it); the units left behind keep the rest of it.
  std::int64_t cartNet = 0;
  for (const auto& line : lines) cartNet = MoneyLimits::CheckedAdd(cartNet, line->LineTotal());
  std::int64_t chosenNet = 0;
  // The clones built for the chosen units give their net before the order discount.
  for (const auto& clone : TDutchPayService::BuildItemSplitLines(lines, items))
    chosenNet = MoneyLimits::CheckedAdd(chosenNet, clone->LineTotal());
  const std::int64_t orderDiscountApplied = CalcDiscountAmount(orderDiscount.Kind, orderDiscount.Value, cartNet);
  // For example, a discount of 1000 with chosen 3000 of a 10000 cart gives a share of 300,
  // truncated toward zero. The units left behind then keep 700 as a fixed amount.
  const std::int64_t share =
      cartNet > 0 ? static_cast<std::int64_t>(static_cast<TWideMoney>(orderDiscountApplied) * chosenNet / cartNet) : 0;
  TOrderDiscountState leftBehind = orderDiscount;
  leftBehind.Kind = TDiscountKind::dkAmount;
  leftBehind.Value = orderDiscountApplied - share;

  // The units' figures are the cart priced with them less the cart priced without them. This makes
  // the parts add up to the table whatever is paid first.
  const TCartTotals with = Priced(tax, lines, orderDiscount, storeProfileId);
  const TCartTotals rest = Priced(tax, without, leftBehind, storeProfileId);
  TPartTaxFigures figures = Difference(FromTotals(with), FromTotals(rest));
  DropEmptyLines(figures.TaxLines);
  TCartTotals carried;
  carried.Subtotal = with.Subtotal - rest.Subtotal;
  carried.Discount = with.Discount - rest.Discount;
  carried.ServiceAmount = with.ServiceAmount - rest.ServiceAmount;
  carried.Total = figures.Total;
  carried.NetAmount = figures.NetAmount;
  carried.TaxAmount = figures.TaxAmount;
  carried.TaxLines = figures.TaxLines;
  return carried;
}

TPartTaxFigures PriceLines(TTaxService& tax, const TCartLineList& lines, std::int64_t amount,
                           const QString& storeProfileId) {
  std::int64_t lineTotals = 0;
  for (const auto& line : lines) lineTotals += line->LineTotal();
  TOrderDiscountState discount;
  // Only an amount below the line totals becomes a fixed discount. A larger amount prices the
  // lines undiscounted, yet the total is still set to `amount`.
  if (lineTotals > amount) {
    discount.Kind = TDiscountKind::dkAmount;
    discount.Value = lineTotals - amount;
  }
  TCartTaxBreakdown breakdown;
  tax.CalculateBreakdown(lines, discount, breakdown, storeProfileId);
  // Writes each line's own supply value and tax onto the lines.
  TTaxService::ApplyLineTaxes(lines, breakdown);
  TCartTotals totals;
  TTaxService::BreakdownToTotals(breakdown, totals);
  TPartTaxFigures figures = FromTotals(totals);
  figures.Total = amount;
  return figures;
}

TPartTaxFigures PaidParts(const QString& tableOrderId) {
  TPartTaxFigures sum;
  const QString id = AppText::Trim(tableOrderId);
  // A blank id returns zero figures without querying.
  if (id.isEmpty()) return sum;
  // Parts are known by their parent, as the balance counts them.
  const QString parts = QStringLiteral(
      "SELECT o.order_id FROM orders o WHERE o.parent_table_order_id = :id AND o.payment_status = 'paid'");
  {
    // The subquery text is inserted into both statements, so `:id` is bound in each. COALESCE
    // gives zeros when no paid part exists.
    Statement q = Db().NewQuery(QStringLiteral("SELECT COALESCE(SUM(total_amount), 0), COALESCE(SUM(net_amount), 0), "
                                               "COALESCE(SUM(tax_amount), 0) FROM orders WHERE order_id IN (%1)")
                                    .arg(parts));
    q.Bind("id", id);
    if (q.Step()) {
      sum.Total = q.Int64(0);
      sum.NetAmount = q.Int64(1);
      sum.TaxAmount = q.Int64(2);
    }
  }
  // Groups lines by tax code, in the order of each code's earliest sort_order.
  Statement lines = Db().NewQuery(
      QStringLiteral("SELECT tax_code, MAX(tax_name), MAX(calc_mode), MAX(rate_bp), SUM(base_amount), SUM(tax_amount), "
                     "MIN(sort_order) FROM order_tax_lines WHERE order_id IN (%1) GROUP BY tax_code "
                     "ORDER BY MIN(sort_order), tax_code")
          .arg(parts));
  lines.Bind("id", id);
  while (lines.Step()) sum.TaxLines.push_back(TOrderTaxLineRepository::FromRow(lines));
  return sum;
}

TPartTaxFigures TableAsOrdered(TTaxService& tax, const TCartLineList& ordered, const TOrderDiscountState& orderDiscount,
                               const QString& storeProfileId) {
  return FromTotals(Priced(tax, ordered, orderDiscount, storeProfileId));
}

TPartTaxFigures LeftOf(const TPartTaxFigures& table, const TPartTaxFigures& paid, std::int64_t owed) {
  TPartTaxFigures left = Difference(table, paid);
  // What the table still owes is what the next parts pay, whatever was changed
  // at the table since the parts before were priced.
  left.Total = owed;
  // With the pool equal to the part, restTotal is zero. Bounded therefore raises the tax toward
  // all of the left tax, at most `owed`, and clamps negative lines to zero.
  return Bounded(left, left);
}

TPartTaxFigures LeftToCarry(TTaxService& tax, const QString& tableOrderId, const TOrderDiscountState& orderDiscount,
                            const QString& storeProfileId) {
  TTableOrderRepository tables;
  // Prices the whole session as ordered, subtracts what is paid, and uses the stored remaining
  // amount as the total.
  return LeftOf(TableAsOrdered(tax, tables.LoadSessionLines(tableOrderId), orderDiscount, storeProfileId),
                PaidParts(tableOrderId), tables.GetRemainingAmount(tableOrderId));
}

TPartTaxFigures PartOf(TTaxService& tax, const TPartTaxFigures& pool, std::int64_t amount, const TCartLineList& lines,
                       const TOrderDiscountState& orderDiscount, const std::vector<TDutchPayLineSelection>& items,
                       const QString& storeProfileId) {
  TPartTaxFigures part;
  // Items that pay all that is left take the rest of the pool. They are not priced apart.
  if (items.empty() || amount >= pool.Total) {
    part = ShareOf(pool, amount);
  } else {
    part = FromTotals(ItemsCarried(tax, lines, orderDiscount, items, storeProfileId));
    // The priced units keep their tax, but the total is what the part actually pays.
    part.Total = amount;
  }
  return Bounded(part, pool);
}

void FitLines(TTaxService& tax, const TPartTaxFigures& part, const TCartLineList& lines, bool chosenUnits,
              const QString& storeProfileId) {
  // For chosen units, PriceLines sets each line's own figures and its returned totals are not
  // used. Lines for an amount start at zero, so SpreadOverLines puts everything on the last line.
  if (chosenUnits) {
    PriceLines(tax, lines, part.Total, storeProfileId);
  } else {
    for (const auto& line : lines) {
      line->NetAmount = 0;
      line->TaxAmount = 0;
    }
  }
  SpreadOverLines(part, lines);
}

void ApplyToDraft(const TPartTaxFigures& part, TOrderDraft& draft) {
  draft.Totals.Total = part.Total;
  draft.Totals.NetAmount = part.NetAmount;
  draft.Totals.TaxAmount = part.TaxAmount;
  draft.Totals.TaxLines = part.TaxLines;
  // The tax lines go both into the draft's totals and onto the draft itself.
  draft.TaxLines = part.TaxLines;
}

void SpreadOverLines(const TPartTaxFigures& part, const TCartLineList& lines) {
  // With no lines there is nowhere to place the figures.
  if (lines.empty()) return;
  std::int64_t tax = 0;
  for (const auto& line : lines) tax += line->TaxAmount;
  // Tax the lines carry beyond the part's comes off the last lines first, into
  // their supply value, never below zero; tax they lack goes to the last line.
  if (tax > part.TaxAmount) {
    std::int64_t over = tax - part.TaxAmount;
    for (auto it = lines.rbegin(); it != lines.rend() && over > 0; ++it) {
      // A line with negative tax gives up nothing.
      const std::int64_t cut = std::clamp<std::int64_t>((*it)->TaxAmount, 0, over);
      (*it)->TaxAmount -= cut;
      (*it)->NetAmount += cut;
      over -= cut;
    }
  } else {
    // Any shortfall, possibly zero, goes to the last line.
    lines.back()->TaxAmount += part.TaxAmount - tax;
  }
  std::int64_t net = 0;
  for (const auto& line : lines) net += line->NetAmount;
  // A net shortfall goes to the last line. An excess is cut from the last lines, each only down to
  // zero.
  if (net <= part.NetAmount) {
    lines.back()->NetAmount += part.NetAmount - net;
    return;
  }
  std::int64_t over = net - part.NetAmount;
  for (auto it = lines.rbegin(); it != lines.rend() && over > 0; ++it) {
    const std::int64_t cut = std::clamp<std::int64_t>((*it)->NetAmount, 0, over);
    (*it)->NetAmount -= cut;
    over -= cut;
  }
}

void SettleRunningOrder(TOrderRepository& orders, const QString& tableOrderId, const QString& runningOrderId) {
  const QString orderId = AppText::Trim(runningOrderId);
  // A blank running order id means there is nothing to settle.
  if (orderId.isEmpty()) return;
  {
    Statement q = Db().NewQuery(QStringLiteral("SELECT payment_status FROM orders WHERE order_id = :order_id"));
    q.Bind("order_id", orderId);
    // An order that is missing or already paid is not rewritten.
    if (!q.Step() || q.Text(0) == PaymentStatus::Paid) return;
  }
  const TPartTaxFigures parts = PaidParts(tableOrderId);
  TOrderDraft running;
  // The update is skipped only when the draft loads and already holds the parts' sum, so it is not
  // raised again needlessly.
  if (orders.LoadOrderDraft(orderId, false, running) && SameFigures(FromTotals(running.Totals), parts)) return;
  orders.UpdateTaxFigures(orderId, parts.Total, parts.NetAmount, parts.TaxAmount, parts.TaxLines);
}

}  // namespace TablePartTaxes
