/*
 * Pins the text conversions and helpers in `TaxTypes`: parsing and printing of tax treatments,
 * store modes and calculation modes; rate texts and percent parsing in basis points; default store
 * settings; and resetting a breakdown.
 */
#include "domain/tax_types.h"

#include <gtest/gtest.h>

namespace {

TEST(TaxTypes, TreatmentTexts) {
  // Parsing trims and ignores case. Only the exact word gives exempt, and anything else, including
  // empty text, gives taxable.
  EXPECT_EQ(TaxTypes::StrToTaxTreatment(" Exempt "), TTaxTreatment::ttExempt);
  EXPECT_EQ(TaxTypes::StrToTaxTreatment("exempted"), TTaxTreatment::ttTaxable);
  EXPECT_EQ(TaxTypes::StrToTaxTreatment(""), TTaxTreatment::ttTaxable);
  EXPECT_EQ(TaxTypes::TaxTreatmentToStr(TTaxTreatment::ttExempt), "exempt");
  EXPECT_EQ(TaxTypes::TaxTreatmentToStr(TTaxTreatment::ttTaxable), "taxable");
  bool has = true;
  // Blank text reports no value through `has` and returns taxable. Any non-blank text sets `has`.
  EXPECT_EQ(TaxTypes::ParseOptionalTaxTreatment("  ", has), TTaxTreatment::ttTaxable);
  EXPECT_FALSE(has);
  EXPECT_EQ(TaxTypes::ParseOptionalTaxTreatment("EXEMPT", has), TTaxTreatment::ttExempt);
  EXPECT_TRUE(has);
  EXPECT_EQ(TaxTypes::ParseOptionalTaxTreatment("taxable", has), TTaxTreatment::ttTaxable);
  EXPECT_TRUE(has);
}

TEST(TaxTypes, ModeTexts) {
  EXPECT_EQ(TaxTypes::StrToTaxMode("TAX_ADDITIVE"), TTaxMode::tmTaxAdditive);
  EXPECT_EQ(TaxTypes::StrToTaxMode(" tax_excluded "), TTaxMode::tmTaxExcluded);
  // Mode parsing also trims and ignores case, and every mode survives a round trip through its
  // text.
  EXPECT_EQ(TaxTypes::StrToTaxMode("included"), TTaxMode::tmTaxIncluded);
  for (TTaxMode m : {TTaxMode::tmTaxIncluded, TTaxMode::tmTaxExcluded, TTaxMode::tmTaxAdditive})
    EXPECT_EQ(TaxTypes::StrToTaxMode(TaxTypes::TaxModeToStr(m)), m);
  EXPECT_TRUE(TaxTypes::IsTaxIncludedMode(TTaxMode::tmTaxIncluded));
  EXPECT_FALSE(TaxTypes::IsTaxIncludedMode(TTaxMode::tmTaxAdditive));
  EXPECT_EQ(TaxTypes::StrToTaxCalcMode(" Additive"), TTaxCalcMode::tcmAdditive);
  // Any text other than "additive" parses as included.
  EXPECT_EQ(TaxTypes::StrToTaxCalcMode("anything"), TTaxCalcMode::tcmIncluded);
  EXPECT_EQ(TaxTypes::TaxCalcModeToStr(TTaxCalcMode::tcmAdditive), "additive");
  EXPECT_EQ(TaxTypes::TaxCalcModeToStr(TTaxCalcMode::tcmIncluded), "included");
}

TEST(TaxTypes, RateTexts) {
  const struct {
    int bp;
    const char* percent;
    const char* whole;
  } cases[] = {{1000, "10", "10"}, {1050, "10.5", "10"}, {725, "7.25", "7"}, {99, "0.99", "0"},
               {5, "0.05", "0"},   {0, "0", "0"},        {10000, "100", "100"}};
  for (const auto& c : cases) {
    EXPECT_EQ(TaxTypes::RateBpToPercentText(c.bp), QString::fromUtf8(c.percent)) << c.bp;
    EXPECT_EQ(TaxTypes::RateBpToWholePercentText(c.bp), QString::fromUtf8(c.whole)) << c.bp;
  }
  EXPECT_EQ(TaxTypes::TaxLineLabel(QStringLiteral("부가세"), 1000), QStringLiteral("부가세(10%)"));
  EXPECT_EQ(TaxTypes::TaxLineLabel(QStringLiteral("GST"), 1050), QStringLiteral("GST(10.5%)"));
}

TEST(TaxTypes, ParsePercent) {
  // A comma or a dot is accepted as the decimal point. Beyond two decimals the value is rounded
  // half to even: 0.125 % is 12.5 bp, giving 12, while 0.135 % gives 14 and 0.1251 % gives 13.
  // Signs, exponents, extra dots and values too large are rejected.
  const struct {
    const char* text;
    bool ok;
    int bp;
  } cases[] = {
      {"10,5", true, 1050}, {"10.5", true, 1050}, {" 2.5 ", true, 250}, {"0", true, 0},
      {"10", true, 1000},   {"7.25", true, 725},  {".5", true, 50},     {"0.125", true, 12},  // tie to even
      {"0.135", true, 14},  {"0.1251", true, 13}, {"-1", false, -1},    {"abc", false, -1},
      {"", false, -1},      {".", false, -1},     {"1.2.3", false, -1}, {"1e2", false, -1},
      {"99999999999", false, -1},
  };
  for (const auto& c : cases) {
    // `bp` starts at a non-result value so each failing case proves it is overwritten with -1.
    std::int32_t bp = 12345;
    EXPECT_EQ(TaxTypes::TryParsePercentToRateBp(QString::fromUtf8(c.text), bp), c.ok) << c.text;
    EXPECT_EQ(bp, c.bp) << c.text;
  }
}

TEST(TaxTypes, DefaultsAndReset) {
  const TStoreTaxSettings s = TaxTypes::DefaultStoreTaxSettings();
  EXPECT_EQ(s.TaxMode, TTaxMode::tmTaxIncluded);
  EXPECT_EQ(s.DefaultTaxTreatment, TTaxTreatment::ttTaxable);
  EXPECT_EQ(s.VatRateBp, 1000);
  EXPECT_TRUE(s.ReceiptShowSupply && s.ReceiptShowTaxDetail);
  TCartTaxBreakdown b;
  b.Total = 5;
  b.TaxableGross = 3;
  b.LineTaxes.resize(2);
  b.TaxLines.resize(1);
  // Reset zeroes every amount and empties both line lists.
  TaxTypes::ResetCartTaxBreakdown(b);
  EXPECT_EQ(b.Total, 0);
  EXPECT_EQ(b.TaxableGross, 0);
  EXPECT_TRUE(b.LineTaxes.empty() && b.TaxLines.empty());
}

}  // namespace
