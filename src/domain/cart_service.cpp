/*
 * Holds the cart's lines and order discount, and prices them through the tax service. Lines are
 * owned pointers in lines_, kept in cart order. AddLine merges a tap into a matching line;
 * AddStoredLine reloads a line exactly as stored. CartTotals logs the cart, works out the
 * effective order discount, gets a breakdown from the tax service, writes each line's net and tax
 * back onto it and folds the breakdown into totals. Each TotalWith method is a what-if: it changes
 * one thing, prices the cart, and restores both the change and the line results on exit, even when
 * pricing throws.
 */
#include "domain/cart_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "core/money_limits.h"
#include "data/store_context_service.h"
#include "domain/app_cart_log.h"
#include "domain/tax_service.h"

#include <algorithm>
#include <limits>

namespace {

// Shared by every log line of a pricing run, so the run can be picked out of the daily log.
const QString kLogPrefix = QStringLiteral("[CartTotals]");

// Options must match position by position. The same options in another order count as different,
// so they form a separate line.
bool SameOptions(const std::vector<TCartLineOption>& a, const std::vector<TCartLineOption>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!AppText::SameText(a[i].OptionGroupId, b[i].OptionGroupId) ||
        !AppText::SameText(a[i].OptionItemId, b[i].OptionItemId) || a[i].Quantity != b[i].Quantity ||
        a[i].PriceDelta != b[i].PriceDelta)
      return false;
  }
  return true;
}

// Restores what a what-if may change: the lines' per-line results, and whatever the
// change itself undoes.
class LineResultsGuard {
 public:
  // Keeps raw pointers to the lines, so the same line objects must still exist when the guard
  // ends; TotalWithoutLine relies on this by putting the very object back.
  explicit LineResultsGuard(const TCartLineList& lines) {
    for (const auto& line : lines) saved_.push_back({line.get(), line->NetAmount, line->TaxAmount});
  }
  ~LineResultsGuard() {
    for (const Saved& s : saved_) {
      s.line->NetAmount = s.net;
      s.line->TaxAmount = s.tax;
    }
  }
  LineResultsGuard(const LineResultsGuard&) = delete;
  LineResultsGuard& operator=(const LineResultsGuard&) = delete;

 private:
  struct Saved {
    TCartLine* line;
    std::int64_t net;
    std::int64_t tax;
  };
  std::vector<Saved> saved_;
};

// The undo runs in the destructor, so the restore happens both on a normal return and when
// PricedTotal throws. Because destructors are noexcept, the undo must not throw.
template <typename Undo>
class ScopeExit {
 public:
  explicit ScopeExit(Undo undo) : undo_(std::move(undo)) {}
  ~ScopeExit() { undo_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Undo undo_;
};

}  // namespace

TCartService::TCartService(TTaxService* taxService) : taxService_(taxService) {}

// Forgetting the paid-apart items as well means the next cart's order discount applies in full.
void TCartService::Clear() {
  lines_.clear();
  orderDiscount_ = TOrderDiscountState{};
  paidApart_ = TPaidApartItems{};
}

// With no discount, or nothing paid apart, the stored discount is used as it is. Otherwise the
// discount is earned over the remaining lines plus the paid-apart total, and what the paid-apart
// part already took is subtracted. The remainder becomes a fixed amount: if the rule earns 5000
// and 2000 was taken, the remaining lines get an amount discount of 3000, never below zero.
TOrderDiscountState TCartService::EffectiveOrderDiscount() const {
  if (orderDiscount_.Kind == TDiscountKind::dkNone || (paidApart_.LineTotal == 0 && paidApart_.OrderDiscountTaken == 0))
    return orderDiscount_;
  std::int64_t netSubtotal = paidApart_.LineTotal;
  for (const auto& line : lines_) netSubtotal = MoneyLimits::CheckedAdd(netSubtotal, line->LineTotal());
  const std::int64_t earned = CalcDiscountAmount(orderDiscount_.Kind, orderDiscount_.Value, netSubtotal);
  TOrderDiscountState left = orderDiscount_;
  left.Kind = TDiscountKind::dkAmount;
  left.Value = std::max<std::int64_t>(earned - paidApart_.OrderDiscountTaken, 0);
  return left;
}

// Uses the SameText comparison and returns the first match, or -1 when there is none.
int TCartService::IndexOf(const QString& lineId) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (AppText::SameText(lines_[i]->LineId, lineId)) return static_cast<int>(i);
  return -1;
}

TCartLine* TCartService::AddLine(const QString& menuId, const QString& menuName, TTaxTreatment taxTreatment,
                                 int quantity, const std::vector<TCartLineOption>& options, std::int64_t unitPrice) {
  // Each line with a manual discount is passed over when merging, so that discount stays with the
  // units it was given to.
  if (quantity < 1) throw AppError(QStringLiteral("The quantity to add must be at least 1."));
  for (const auto& line : lines_) {
    // A line at another price is another sale: a stored order loaded at an old
    // price must not take newly tapped units at that price.
    if (AppText::SameText(line->MenuId, menuId) && !line->HasManualDiscount() && line->TaxTreatment == taxTreatment &&
        line->UnitPrice == unitPrice && SameOptions(line->Options, options)) {
      // Room is checked before adding: a line at 2147483647 units plus 1 throws instead of
      // overflowing.
      if (line->Quantity > std::numeric_limits<std::int32_t>::max() - quantity)
        throw AppError(QStringLiteral("The quantity is out of range."));
      line->Quantity += quantity;
      return line.get();
    }
  }
  auto line = std::make_unique<TCartLine>();
  line->LineId = TAppId::NewId();
  line->MenuId = menuId;
  line->MenuName = menuName;
  line->UnitPrice = unitPrice;
  line->Quantity = quantity;
  line->TaxTreatment = taxTreatment;
  for (const TCartLineOption& option : options) line->AddOption(option);
  lines_.push_back(std::move(line));
  return lines_.back().get();
}

TCartLine* TCartService::AddStoredLine(const QString& menuId, const QString& menuName, TTaxTreatment taxTreatment,
                                       const QString& lineId, const TLineDiscountState& manualDiscount,
                                       const TLineDiscountState& autoDiscount, int quantity,
                                       const std::vector<TCartLineOption>& options, std::int64_t unitPrice) {
  auto line = std::make_unique<TCartLine>();
  // A blank stored id is replaced with a new one. Unlike AddLine, the quantity is not checked and
  // nothing is merged, so two stored lines for the same menu stay separate.
  line->LineId = AppText::IsBlank(lineId) ? TAppId::NewId() : lineId;
  line->MenuId = menuId;
  line->MenuName = menuName;
  line->UnitPrice = unitPrice;
  line->Quantity = quantity;
  line->TaxTreatment = taxTreatment;
  line->ManualDiscount = manualDiscount;
  line->AutoDiscount = autoDiscount;
  for (const TCartLineOption& option : options) line->AddOption(option);
  lines_.push_back(std::move(line));
  return lines_.back().get();
}

// Sets line to null when the id is not found. The pointer stays valid until that line is removed
// or the cart is cleared.
bool TCartService::FindLine(const QString& lineId, TCartLine*& line) const {
  const int i = IndexOf(lineId);
  line = i < 0 ? nullptr : lines_[static_cast<std::size_t>(i)].get();
  return line != nullptr;
}

void TCartService::SetQuantity(const QString& lineId, int quantity) {
  const int i = IndexOf(lineId);
  if (i < 0) return;
  // A quantity below 1 removes the line; an unknown id is ignored.
  if (quantity < 1)
    lines_.erase(lines_.begin() + i);
  else
    lines_[static_cast<std::size_t>(i)]->Quantity = quantity;
}

void TCartService::RemoveLine(const QString& lineId) {
  const int i = IndexOf(lineId);
  if (i >= 0) lines_.erase(lines_.begin() + i);
}

// The sum is taken in 64 bits and capped at the int32 maximum for the return.
int TCartService::TotalQuantity() const {
  std::int64_t total = 0;
  for (const auto& line : lines_) total += line->Quantity;
  return static_cast<int>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

// Totals are reset first, so with no tax service the caller gets all zeros. When this cart has no
// store id of its own, the current store profile is used.
void TCartService::CartTotals(TCartTotals& totals) {
  totals = TCartTotals{};
  if (!taxService_) return;
  const QString storeId =
      AppText::IsBlank(storeProfileId_) ? TStoreContextService::CurrentStoreProfileId() : storeProfileId_;

  AppLog::WriteLog(kLogPrefix + QStringLiteral(" begin itemCount=") + QString::number(lines_.size()));
  AppCartLog::LogCart(kLogPrefix, &lines_);
  std::int64_t netSubtotal = 0;
  // This subtotal feeds only the log line; the tax service works out its own from the lines and
  // the effective discount.
  for (const auto& line : lines_) netSubtotal += line->LineTotal();
  const TOrderDiscountState orderDiscount = EffectiveOrderDiscount();
  AppCartLog::LogOrderDiscount(kLogPrefix, orderDiscount, netSubtotal);

  TCartTaxBreakdown breakdown;
  taxService_->CalculateBreakdown(lines_, orderDiscount, breakdown, storeId);
  AppCartLog::LogTaxBreakdown(kLogPrefix, breakdown);
  // Results are written onto the lines by position, which is why the order of lines_ must match
  // what was passed to CalculateBreakdown.
  TTaxService::ApplyLineTaxes(lines_, breakdown);
  TTaxService::BreakdownToTotals(breakdown, totals);
  AppCartLog::LogCartTotals(kLogPrefix, totals);
}

std::int64_t TCartService::PricedTotal() {
  TCartTotals totals;
  CartTotals(totals);
  return totals.Total;
}

// Unlike PricedTotal, which leaves the new net and tax on each line, this puts the previous values
// back.
std::int64_t TCartService::CurrentTotal() {
  LineResultsGuard keep(lines_);
  return PricedTotal();
}

// An unknown id gives the current total.
std::int64_t TCartService::TotalWithoutLine(const QString& lineId) {
  const int i = IndexOf(lineId);
  if (i < 0) return CurrentTotal();
  LineResultsGuard keep(lines_);
  // The same line object goes back to its place: callers may hold it. Erasing
  // keeps the capacity, so putting it back cannot fail.
  std::unique_ptr<TCartLine> taken = std::move(lines_[static_cast<std::size_t>(i)]);
  lines_.erase(lines_.begin() + i);
  // putBack is declared after keep, so it runs first on exit: it reinserts the line at index i
  // before keep restores the saved results.
  ScopeExit putBack([&] { lines_.insert(lines_.begin() + i, std::move(taken)); });
  return PricedTotal();
}

// A quantity below 1 is priced as if the line were removed; an unchanged quantity goes straight to
// the current total.
std::int64_t TCartService::TotalWithQuantity(const QString& lineId, int quantity) {
  TCartLine* line = nullptr;
  if (!FindLine(lineId, line)) return CurrentTotal();
  if (quantity < 1) return TotalWithoutLine(lineId);
  if (quantity == line->Quantity) return CurrentTotal();
  LineResultsGuard keep(lines_);
  const int saved = line->Quantity;
  ScopeExit restore([&] { line->Quantity = saved; });
  line->Quantity = quantity;
  return PricedTotal();
}

// EffectiveOrderDiscount still adjusts this trial discount for the paid-apart items, exactly as it
// does for the stored one.
std::int64_t TCartService::TotalWithOrderDiscount(const TOrderDiscountState& discount) {
  LineResultsGuard keep(lines_);
  const TOrderDiscountState saved = orderDiscount_;
  ScopeExit restore([&] { orderDiscount_ = saved; });
  orderDiscount_ = discount;
  return PricedTotal();
}

// Only the manual discount is replaced for the trial; the line's auto discount is priced as it is.
std::int64_t TCartService::TotalWithLineDiscount(const QString& lineId, const TLineDiscountState& manualDiscount) {
  TCartLine* line = nullptr;
  if (!FindLine(lineId, line)) return CurrentTotal();
  LineResultsGuard keep(lines_);
  const TLineDiscountState saved = line->ManualDiscount;
  ScopeExit restore([&] { line->ManualDiscount = saved; });
  line->ManualDiscount = manualDiscount;
  return PricedTotal();
}

std::int64_t TCartService::TotalWithLineOptions(const QString& lineId, const std::vector<TCartLineOption>& options) {
  TCartLine* line = nullptr;
  if (!FindLine(lineId, line)) return CurrentTotal();
  LineResultsGuard keep(lines_);
  // Copying first leaves the caller's vector untouched, and the swap puts the trial options on the
  // line without copying the old ones.
  std::vector<TCartLineOption> saved = options;
  saved.swap(line->Options);  // the line now has the new options, saved the old ones
  ScopeExit restore([&] { line->Options.swap(saved); });
  return PricedTotal();
}
