/*
 * Converts the tax enums to and from their stored text names, and formats and parses rates held as
 * whole basis points. Every parser trims its input and compares ignoring case. Any text a parser
 * does not recognise falls back to the default value (taxable, tax-included, included), so reading
 * never fails. Rate text is exact in both directions: RateBpToPercentText prints at most two
 * decimals, and TryParsePercentToRateBp reads the digits without floating point.
 */
#include "domain/tax_types.h"

#include "core/app_text.h"

namespace TaxTypes {

QString TaxTreatmentToStr(TTaxTreatment treatment) {
  return treatment == TTaxTreatment::ttExempt ? QStringLiteral("exempt") : QStringLiteral("taxable");
}

// Only "exempt", after trimming and in any case, maps to exempt; blank or misspelt text becomes
// taxable.
TTaxTreatment StrToTaxTreatment(const QString& text) {
  return AppText::SameText(AppText::Trim(text), QStringLiteral("exempt")) ? TTaxTreatment::ttExempt
                                                                          : TTaxTreatment::ttTaxable;
}

// hasValue tells a blank text apart from an explicit "taxable", since both return ttTaxable.
TTaxTreatment ParseOptionalTaxTreatment(const QString& text, bool& hasValue) {
  hasValue = !AppText::IsBlank(text);
  return hasValue ? StrToTaxTreatment(text) : TTaxTreatment::ttTaxable;
}

QString TaxModeToStr(TTaxMode mode) {
  switch (mode) {
    case TTaxMode::tmTaxExcluded:
      return QStringLiteral("tax_excluded");
    case TTaxMode::tmTaxAdditive:
      return QStringLiteral("tax_additive");
    // The included mode and any value outside the enum print as "tax_included".
    default:
      return QStringLiteral("tax_included");
  }
}

TTaxMode StrToTaxMode(const QString& text) {
  const QString t = AppText::Trim(text);
  if (AppText::SameText(t, QStringLiteral("tax_excluded"))) return TTaxMode::tmTaxExcluded;
  if (AppText::SameText(t, QStringLiteral("tax_additive"))) return TTaxMode::tmTaxAdditive;
  return TTaxMode::tmTaxIncluded;
}

QString TaxCalcModeToStr(TTaxCalcMode mode) {
  return mode == TTaxCalcMode::tcmAdditive ? QStringLiteral("additive") : QStringLiteral("included");
}

TTaxCalcMode StrToTaxCalcMode(const QString& text) {
  return AppText::SameText(AppText::Trim(text), QStringLiteral("additive")) ? TTaxCalcMode::tcmAdditive
                                                                            : TTaxCalcMode::tcmIncluded;
}

bool IsTaxIncludedMode(TTaxMode mode) { return mode == TTaxMode::tmTaxIncluded; }

QString KoreaVatTaxCode() { return QStringLiteral("KR_VAT"); }

TStoreTaxSettings DefaultStoreTaxSettings() { return TStoreTaxSettings{}; }

QString RateBpToPercentText(std::int32_t rateBp) {
  // The rate is widened to 64 bits so that negating the 32-bit minimum cannot overflow. Sign and
  // magnitude are printed separately, so -50 gives "-0.5" rather than "0.5".
  const std::int64_t bp = rateBp;
  const std::int64_t magnitude = bp < 0 ? -bp : bp;
  QString text = (bp < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100);
  const std::int64_t fraction = magnitude % 100;
  if (fraction == 0) return text;
  // For 1050 the fraction 50 gives "10.5"; for 725 the fraction 25 keeps two digits as "7.25", and
  // 705 becomes "7.05".
  if (fraction % 10 == 0) return text + QLatin1Char('.') + QString::number(fraction / 10);
  return text + QLatin1Char('.') + QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
}

// Integer division truncates toward zero, so 1050 gives "10" and -150 gives "-1".
QString RateBpToWholePercentText(std::int32_t rateBp) { return QString::number(rateBp / 100); }

QString TaxLineLabel(const QString& name, std::int32_t rateBp) {
  // The rate goes through RateBpToPercentText, so 1050 appears as 10.5 inside the label.
  return AppText::Fill(QStringLiteral("%s(%s%%)"), {name, RateBpToPercentText(rateBp)});
}

bool TryParsePercentToRateBp(const QString& text, std::int32_t& rateBp) {
  // rateBp is set before any check, so every false return leaves it at -1.
  rateBp = -1;
  QString t = text;
  // Commas become points first, so "10,5" reads like "10.5". A second separator stays in the
  // fraction and fails the digit check, as in "1,000.5".
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  t = AppText::Trim(t);
  if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
  const qsizetype point = t.indexOf(QLatin1Char('.'));
  const QString whole = point < 0 ? t : t.left(point);
  const QString fraction = point < 0 ? QString() : t.mid(point + 1);
  // "10", "10." and ".5" are accepted, but empty text or a lone "." is rejected.
  if (whole.isEmpty() && fraction.isEmpty()) return false;
  auto allDigits = [](const QString& s) {
    for (QChar c : s)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
  };
  if (!allDigits(whole) || !allDigits(fraction)) return false;

  // Exact decimal arithmetic: basis points are the whole part times 100 plus the
  // first two fraction digits; the rest only decides the rounding.
  std::int64_t bp = 0;
  for (QChar c : whole) {
    bp = bp * 10 + (c.unicode() - '0');
    // The check runs per digit, so a long digit string is rejected before the 64-bit value can
    // overflow.
    if (bp > 2147483647) return false;
  }
  bp *= 100;
  // Short fractions are padded with zeros: "5" becomes "50", so 10.5 gives 1000 + 50 = 1050.
  const QString firstTwo = (fraction + QStringLiteral("00")).left(2);
  bp += (firstTwo[0].unicode() - '0') * 10 + (firstTwo[1].unicode() - '0');
  const QString rest = fraction.size() > 2 ? fraction.mid(2) : QString();
  if (!rest.isEmpty()) {
    const int first = rest[0].unicode() - '0';
    bool beyondHalf = false;
    for (qsizetype i = 1; i < rest.size(); ++i)
      if (rest[i] != QLatin1Char('0')) beyondHalf = true;
    // Digits past the second only decide rounding: above half rounds up, and exactly half rounds
    // to an even result. For example, 10.125 gives 1012 with rest "5" and stays 1012, while 10.135
    // gives 1013 and becomes 1014.
    if (first > 5 || (first == 5 && beyondHalf) || (first == 5 && !beyondHalf && bp % 2 == 1)) ++bp;
  }
  // The per-digit check bounds only the whole part. Multiplying by 100 and adding the fraction can
  // still pass 32 bits, as 30000000 percent does.
  if (bp > 2147483647) return false;
  rateBp = static_cast<std::int32_t>(bp);
  return true;
}

void ResetCartTaxBreakdown(TCartTaxBreakdown& breakdown) { breakdown = TCartTaxBreakdown{}; }

}  // namespace TaxTypes
