#pragma once

#include "data/table_layout_types.h"
#include "domain/discount_types.h"
#include "domain/tax_types.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// One chosen option of a cart line.
struct TCartLineOption {
  QString OptionGroupId;
  QString OptionItemId;
  QString OptionGroupName;  // names as they were when chosen
  QString OptionItemName;
  std::int64_t PriceDelta = 0;  // added per unit of the option
  std::int32_t Quantity = 1;    // options per unit of the line

  friend bool operator==(const TCartLineOption&, const TCartLineOption&) = default;
};

// One line of the cart. The cart edits its lines in place; a line owns its options.
// All arithmetic is 64-bit and refuses to overflow (AppError "Amount is out of
// range.") rather than wrap around into a wrong price.
class TCartLine {
 public:
  QString LineId;
  QString MenuId;
  QString MenuName;
  std::int64_t UnitPrice = 0;  // one unit without options
  std::int32_t Quantity = 1;
  std::vector<TCartLineOption> Options;  // in the order of choice
  TLineDiscountState AutoDiscount{TDiscountSource::dsAutoMenuRule, TDiscountKind::dkNone, 0, 0, {}};
  TLineDiscountState ManualDiscount{TDiscountSource::dsManual, TDiscountKind::dkNone, 0, 0, {}};
  TTaxTreatment TaxTreatment = TTaxTreatment::ttTaxable;
  // Written by the cart totals; meaningful only right after a totals run.
  std::int64_t NetAmount = 0;
  std::int64_t TaxAmount = 0;
  // Units of the same table item that guests already paid apart (an item split);
  // they are not in Quantity. The line's discounts are earned by the line as it
  // was ordered, all its units together, and every unit carries its share: the
  // units paid apart took theirs with them, this line carries the rest.
  std::int32_t PaidApartQuantity = 0;

  void AddOption(const TCartLineOption& option) { Options.push_back(option); }
  std::int64_t OptionsTotal() const;  // sum of PriceDelta x Quantity
  std::int64_t GrossAmount() const;   // (UnitPrice + OptionsTotal) x Quantity
  std::int64_t AutoDiscountAmount() const;
  std::int64_t ManualDiscountAmount() const;
  bool HasManualDiscount() const { return ManualDiscount.Kind != TDiscountKind::dkNone; }
  // Both rules are computed on the full gross and only their sum is capped, at the
  // gross (and never below 0).
  std::int64_t TotalDiscount() const;
  std::int64_t LineTotal() const;  // GrossAmount - TotalDiscount; the stored line total

  // The line as it was ordered: its units paid apart back on it.
  TCartLine AsOrdered() const;
  // What units from..to (counted from 0, in the order they are paid) of a line of
  // `units` carry of a discount the whole line earns: each unit its share, the
  // truncation carried forward, so the shares of all units add up to it exactly.
  static std::int64_t UnitsShare(std::int64_t discount, std::int64_t from, std::int64_t to, std::int64_t units);
};

struct TCartTotals {
  std::int64_t Subtotal = 0;       // sum of gross amounts
  std::int64_t Discount = 0;       // line discounts plus the order discount applied
  std::int64_t ServiceAmount = 0;  // the cart always yields 0
  std::int64_t NetAmount = 0;      // supply value
  std::int64_t TaxAmount = 0;
  std::int64_t DeliveryFee = 0;    // the cart always yields 0
  std::int64_t Total = 0;          // amount to pay
  std::vector<TOrderTaxLine> TaxLines;
};

// What the item splits of a table have taken out of its cart: the line value of
// the units paid apart and the part of the order discount they carried away.
struct TPaidApartItems {
  std::int64_t LineTotal = 0;
  std::int64_t OrderDiscountTaken = 0;
};

using TSalesEntryKind = std::uint8_t;

// What the main window hands the sales screen.
struct TSalesEntryContext {
  std::uint8_t Mode = 0;  // SalesFlowTypes::kMode...
  TSalesEntryKind Kind = 0;  // SalesFlowTypes::kEntry...
  QString TableId;
  QString TableName;
  QString OrderId;
  QString ReviewOrderId;
  std::int32_t GuestCount = 0;
  bool HasActiveOrder = false;
  bool IsReadOnly = false;
  bool IsTableOrder = false;
  QString Title;
  QString Subtitle;
};

namespace SalesFlowTypes {

// Modes: what the sales screen does with a context.
constexpr std::uint8_t kModeCounterSale = 0;
constexpr std::uint8_t kModeTable = 1;
constexpr std::uint8_t kModeOrderReview = 3;
// Kinds of entry.
constexpr TSalesEntryKind kEntryNewCounterOrder = 1;
constexpr TSalesEntryKind kEntryTableOrder = 2;
constexpr TSalesEntryKind kEntryOrderReview = 3;

// Mode 0, the given kind, every text empty, no guests, all flags false.
TSalesEntryContext InitSalesEntryContext(TSalesEntryKind kind);

// Opens a table: its id, name, guests and whether it already has an open order.
// Title and subtitle are Korean in every language.
TSalesEntryContext MakeTableEntryContext(const TTableInfo& table);

// Opens a stored order read-only; a table order gets the "Table Order" title,
// any other order the given title.
TSalesEntryContext MakeOrderReviewContext(const QString& orderId, const QString& titleText, bool isTableOrder);

// Currency rules; every code is trimmed and its ASCII letters upper-cased first.
int CurrencyMinorUnit(const QString& code);
int ClampedCurrencyMinorUnit(const QString& code);
QString NormalizeCurrencyCode(const QString& code);
bool IsSupportedCurrency(const QString& code);
std::int64_t MinorUnitFactor(int digits);
double MinorToMajor(int digits, std::int64_t amount);
std::int64_t MajorToMinor(int digits, double value);
int ClampDisplayDecimals(int decimals, int minorUnit);

}  // namespace SalesFlowTypes
