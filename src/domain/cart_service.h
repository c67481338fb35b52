#pragma once

#include "domain/cart_line_list.h"
#include "domain/discount_types.h"
#include "domain/sales_flow_types.h"
#include "domain/tax_types.h"

#include <QString>

#include <cstdint>
#include <vector>

class TTaxService;

// The cart of the order being entered: lines in the order they were added and one
// order-level discount, priced through the tax service. Lines are identified by
// LineId, compared ignoring ASCII case.
class TCartService {
 public:
  // The tax service is not owned; without one the cart prices to all zeros.
  explicit TCartService(TTaxService* taxService);
  TCartService(const TCartService&) = delete;
  TCartService& operator=(const TCartService&) = delete;

  const TCartLineList& Lines() const { return lines_; }
  void Clear();
  void SetStoreProfileId(const QString& storeProfileId) { storeProfileId_ = storeProfileId; }
  const QString& StoreProfileId() const { return storeProfileId_; }

  // Merges into the first line of the same menu, price, tax treatment and options
  // that has no manual discount, or appends a new line; returns the line that now
  // holds the product. A quantity below 1 is refused.
  TCartLine* AddLine(const QString& menuId, const QString& menuName, TTaxTreatment taxTreatment, int quantity,
                     const std::vector<TCartLineOption>& options, std::int64_t unitPrice);
  // Appends a line exactly as stored, never merging; a blank id gets a new one.
  TCartLine* AddStoredLine(const QString& menuId, const QString& menuName, TTaxTreatment taxTreatment,
                           const QString& lineId, const TLineDiscountState& manualDiscount,
                           const TLineDiscountState& autoDiscount, int quantity,
                           const std::vector<TCartLineOption>& options, std::int64_t unitPrice);
  bool FindLine(const QString& lineId, TCartLine*& line) const;
  // 1 or more replaces the quantity, below 1 removes the line; unknown ids do nothing.
  void SetQuantity(const QString& lineId, int quantity);
  void RemoveLine(const QString& lineId);

  void SetOrderDiscount(const TOrderDiscountState& discount) { orderDiscount_ = discount; }
  TOrderDiscountState GetOrderDiscount() const { return orderDiscount_; }
  // A table's cart holds the units not paid apart yet; the ones paid apart took
  // their share of the order discount with them. Cleared with the cart.
  void SetPaidApart(const TPaidApartItems& paidApart) { paidApart_ = paidApart; }
  // The order discount the lines are priced with: the order discount itself, or,
  // once units were paid apart, what is left of it (what the table as ordered
  // earns less what those units took) as a fixed amount.
  TOrderDiscountState EffectiveOrderDiscount() const;

  int LineCount() const { return static_cast<int>(lines_.size()); }
  int TotalQuantity() const;  // options not counted

  // Prices the cart and writes each line's NetAmount and TaxAmount.
  void CartTotals(TCartTotals& totals);

  // The Total that CartTotals would give after a change; the cart is left exactly
  // as it was, per-line net and tax included, even when pricing raises.
  std::int64_t TotalWithoutLine(const QString& lineId);
  std::int64_t TotalWithQuantity(const QString& lineId, int quantity);
  std::int64_t TotalWithOrderDiscount(const TOrderDiscountState& discount);
  std::int64_t TotalWithLineDiscount(const QString& lineId, const TLineDiscountState& manualDiscount);
  std::int64_t TotalWithLineOptions(const QString& lineId, const std::vector<TCartLineOption>& options);

 private:
  int IndexOf(const QString& lineId) const;
  std::int64_t PricedTotal();
  std::int64_t CurrentTotal();

  TCartLineList lines_;
  TOrderDiscountState orderDiscount_;
  TPaidApartItems paidApart_;
  TTaxService* taxService_ = nullptr;
  QString storeProfileId_;
};
