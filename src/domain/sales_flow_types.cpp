/*
 * Computes the money of a cart line from its unit price, options, quantity and two discount rules,
 * and builds the contexts the sales screen is opened with. For a line whose units were partly paid
 * apart, each discount is worked out on the line as ordered (AsOrdered), and UnitsShare keeps only
 * this line's slice, so the discount rules always see the full quantity. The currency functions at
 * the end forward their arguments unchanged to CurrencyRules.
 */
#include "domain/sales_flow_types.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/currency_profile.h"
#include "core/money_limits.h"
#include "domain/order_discount_spread.h"

#include <algorithm>
#include <limits>

std::int64_t TCartLine::OptionsTotal() const {
  std::int64_t total = 0;
  for (const TCartLineOption& option : Options)
    total = MoneyLimits::CheckedAdd(total, MoneyLimits::CheckedMul(option.PriceDelta, option.Quantity));
  return total;
}

std::int64_t TCartLine::GrossAmount() const {
  return MoneyLimits::CheckedMul(MoneyLimits::CheckedAdd(UnitPrice, OptionsTotal()), Quantity);
}

std::int64_t TCartLine::AutoDiscountAmount() const {
  if (PaidApartQuantity > 0) {
    const TCartLine ordered = AsOrdered();
    return UnitsShare(ordered.AutoDiscountAmount(), PaidApartQuantity, ordered.Quantity, ordered.Quantity);
  }
  // MinQuantity is compared with Quantity. On the paid-apart path that is the full ordered
  // quantity, so paying units apart never drops a line below the rule's minimum.
  if (AutoDiscount.Kind == TDiscountKind::dkNone || Quantity < AutoDiscount.MinQuantity) return 0;
  return CalcDiscountAmount(AutoDiscount.Kind, AutoDiscount.Value, GrossAmount());
}

std::int64_t TCartLine::ManualDiscountAmount() const {
  if (PaidApartQuantity > 0) {
    const TCartLine ordered = AsOrdered();
    return UnitsShare(ordered.ManualDiscountAmount(), PaidApartQuantity, ordered.Quantity, ordered.Quantity);
  }
  if (ManualDiscount.Kind == TDiscountKind::dkNone) return 0;
  return CalcDiscountAmount(ManualDiscount.Kind, ManualDiscount.Value, GrossAmount());
}

std::int64_t TCartLine::TotalDiscount() const {
  if (PaidApartQuantity > 0) {
    const TCartLine ordered = AsOrdered();
    // The share is taken of the capped total, not of each rule separately, so the shares of all
    // units add up to exactly what the whole line is discounted.
    return UnitsShare(ordered.TotalDiscount(), PaidApartQuantity, ordered.Quantity, ordered.Quantity);
  }
  const std::int64_t gross = GrossAmount();
  // Each rule is within 0..gross, so the sum cannot overflow.
  const std::int64_t sum = AutoDiscountAmount() + ManualDiscountAmount();
  // A negative gross (a negative price from an import) is not discounted: capping
  // at it would turn the discount negative and the line total positive.
  const std::int64_t cap = gross < 0 ? 0 : gross;
  return sum > cap ? cap : sum;
}

std::int64_t TCartLine::LineTotal() const { return GrossAmount() - TotalDiscount(); }

TCartLine TCartLine::AsOrdered() const {
  TCartLine ordered = *this;
  if (PaidApartQuantity > 0) {
    // The check runs before the addition so the int32 sum itself never overflows. A line whose
    // remaining and paid-apart units together exceed the int32 range raises instead of being
    // shared out.
    if (Quantity > std::numeric_limits<std::int32_t>::max() - PaidApartQuantity)
      throw AppError(QStringLiteral("The quantity is out of range."));
    ordered.Quantity = Quantity + PaidApartQuantity;
    ordered.PaidApartQuantity = 0;
  }
  return ordered;
}

std::int64_t TCartLine::UnitsShare(std::int64_t discount, std::int64_t from, std::int64_t to, std::int64_t units) {
  // A zero or negative discount, or a line with no units, gives every span a share of 0.
  if (discount <= 0 || units <= 0) return 0;
  // The clamping keeps 0 <= from <= to <= units, so a reversed or out-of-range span yields 0
  // rather than a negative share.
  from = std::clamp<std::int64_t>(from, 0, units);
  to = std::clamp<std::int64_t>(to, from, units);
  // upTo(n) is the truncated discount of the first n units, with the product formed in TWideMoney
  // before dividing. Differences of it telescope, so consecutive spans add up to the whole
  // discount. Example: 10 over 3 units gives upTo 0, 3, 6, 10, which are shares of 3, 3 and 4.
  const auto upTo = [&](std::int64_t n) {
    return static_cast<std::int64_t>(static_cast<TWideMoney>(discount) * n / units);
  };
  return upTo(to) - upTo(from);
}

namespace SalesFlowTypes {

TSalesEntryContext InitSalesEntryContext(TSalesEntryKind kind) {
  TSalesEntryContext context;
  // Every context starts as a counter sale; the table and review makers overwrite Mode after
  // calling this.
  context.Mode = kModeCounterSale;
  context.Kind = kind;
  return context;
}

TSalesEntryContext MakeTableEntryContext(const TTableInfo& table) {
  TSalesEntryContext context = InitSalesEntryContext(kEntryTableOrder);
  context.Mode = kModeTable;
  context.TableId = table.TableId;
  context.TableName = table.Name;
  context.GuestCount = table.GuestCount;
  context.HasActiveOrder = table.HasActiveOrder;
  context.Title = table.Name + QStringLiteral(" 테이블");
  context.Subtitle = table.HasActiveOrder ? QStringLiteral("기존 주문을 계속 진행합니다.")
                                          : QStringLiteral("새 테이블 주문을 시작합니다.");
  return context;
}

TSalesEntryContext MakeOrderReviewContext(const QString& orderId, const QString& titleText, bool isTableOrder) {
  TSalesEntryContext context = InitSalesEntryContext(kEntryOrderReview);
  context.Mode = kModeOrderReview;
  context.OrderId = orderId;
  context.ReviewOrderId = orderId;
  context.IsTableOrder = isTableOrder;
  context.IsReadOnly = true;
  context.Title = isTableOrder ? AppLocale::LocalText(QStringLiteral("테이블 주문"), QStringLiteral("Table Order"))
                               : titleText;
  context.Subtitle = AppLocale::LocalText(QStringLiteral("주문 내역을 확인하는 화면입니다."),
                                          QStringLiteral("Reviewing order details."));
  return context;
}

int CurrencyMinorUnit(const QString& code) { return CurrencyRules::MinorUnitOfCode(code); }
int ClampedCurrencyMinorUnit(const QString& code) { return CurrencyRules::ClampedMinorUnitOfCode(code); }
QString NormalizeCurrencyCode(const QString& code) { return CurrencyRules::NormalizeCurrencyCode(code); }
bool IsSupportedCurrency(const QString& code) { return CurrencyRules::IsSupportedCurrency(code); }
std::int64_t MinorUnitFactor(int digits) { return CurrencyRules::MinorUnitFactor(digits); }
double MinorToMajor(int digits, std::int64_t amount) { return CurrencyRules::MinorToMajor(digits, amount); }
std::int64_t MajorToMinor(int digits, double value) { return CurrencyRules::MajorToMinor(digits, value); }
int ClampDisplayDecimals(int decimals, int minorUnit) { return CurrencyRules::ClampDisplayDecimals(decimals, minorUnit); }

}  // namespace SalesFlowTypes
