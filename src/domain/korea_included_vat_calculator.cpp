/*
 * Works out tax-included Korean VAT for a cart. KoreaVat resets the breakdown and lets
 * OrderDiscountSpread prepare the per-line amounts. It then takes the VAT out of each non-exempt
 * line and sums net, tax and taxable gross. When the VAT total is positive it adds a single order
 * tax line.
 */
#include "domain/korea_included_vat_calculator.h"

#include "domain/app_cart_log.h"
#include "domain/order_discount_spread.h"

namespace KoreaIncludedVatCalculator {

std::int64_t IncludedVat(std::int64_t amount, std::int32_t rateBp) {
  if (amount <= 0 || rateBp <= 0) return 0;
  const TWideMoney divisor = static_cast<TWideMoney>(rateBp) + 10000;
  // VAT is amount * rate / (10000 + rate), rounded by adding half the divisor before the integer
  // division. At 1000 bp, 2,000 gives (2,000,000 + 5,500) / 11,000 = 182.
  return static_cast<std::int64_t>((static_cast<TWideMoney>(amount) * rateBp + divisor / 2) / divisor);
}

void KoreaVat(const TCartLineView& lines, const TOrderDiscountState& orderDiscount, const TStoreTaxSettings& settings,
              TCartTaxBreakdown& breakdown) {
  TaxTypes::ResetCartTaxBreakdown(breakdown);
  const TOrderDiscountSpread spread = OrderDiscountSpread::Prepare(lines, orderDiscount, breakdown);
  AppCartLog::LogIncludedVat(QStringLiteral("[KoreaVat]"), spread.LineDiscountTotal, spread.NetSubtotal,
                             spread.OrderDiscountApplied, spread.TaxableNet);

  for (TCartLineTax& lineTax : breakdown.LineTaxes) {
    std::int64_t vat = 0;
    if (lineTax.TaxTreatment != TTaxTreatment::ttExempt) {
      vat = IncludedVat(lineTax.LineAmount, settings.VatRateBp);
      breakdown.TaxableGross += lineTax.LineAmount;
    }
    // Exempt lines keep vat 0, so their whole amount counts as net and is not added to
    // TaxableGross.
    lineTax.NetAmount = lineTax.LineAmount - vat;
    lineTax.TaxAmount = vat;
    breakdown.NetAmount += lineTax.NetAmount;
    breakdown.TaxAmount += vat;
  }

  // Total comes from the subtotal, discount and service fields that the spread preparation filled,
  // not from the line sums. It is clamped at zero when the discount exceeds subtotal plus service.
  breakdown.Total = breakdown.Subtotal - breakdown.Discount + breakdown.ServiceAmount;
  if (breakdown.Total < 0) breakdown.Total = 0;

  if (breakdown.TaxAmount > 0) {
    TOrderTaxLine line;
    line.TaxCode = TaxTypes::KoreaVatTaxCode();
    line.TaxName = QStringLiteral("부가세");
    line.CalcMode = TTaxCalcMode::tcmIncluded;
    line.RateBp = settings.VatRateBp;
    // The supply value of the whole cart, exempt lines included, as receipts show it.
    line.BaseAmount = breakdown.NetAmount;
    line.TaxAmount = breakdown.TaxAmount;
    line.SortOrder = 0;
    breakdown.TaxLines.push_back(line);
  }
}

}  // namespace KoreaIncludedVatCalculator
