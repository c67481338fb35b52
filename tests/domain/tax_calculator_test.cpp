/*
 * Checks the two pure tax calculators by tracing worked examples of rounding, order-discount
 * spreading and stacked additive taxes. Small helpers build carts, discounts, store settings and
 * tax definitions. `ExpectConsistent` holds the rules every breakdown must meet, whatever the
 * cart. Included-VAT cases call `KoreaVat`, and stacked cases call `CalcStackedTaxes`. Each call
 * fills a fresh `TCartTaxBreakdown`, and the test then compares per-line amounts, totals and tax
 * lines.
 */
#include "domain/korea_included_vat_calculator.h"
#include "domain/stacked_tax_calculator.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One-letter aliases keep each row of the case tables on one line.
constexpr TTaxTreatment T = TTaxTreatment::ttTaxable;
constexpr TTaxTreatment E = TTaxTreatment::ttExempt;

// Each row becomes one cart line with that unit price and treatment. Quantity, options and line
// discounts keep the defaults of `TCartLine`, so for a single piece the line amount before the
// order discount equals the price.
TCartLineList Lines(std::initializer_list<std::pair<std::int64_t, TTaxTreatment>> rows) {
  TCartLineList lines;
  for (const auto& [price, treatment] : rows) {
    auto line = std::make_unique<TCartLine>();
    line->MenuName = "item";
    line->UnitPrice = price;
    line->TaxTreatment = treatment;
    lines.push_back(std::move(line));
  }
  return lines;
}

// Builds order discount states of the two kinds. The third member is left empty in every test.
TOrderDiscountState Amount(std::int64_t v) { return {TDiscountKind::dkAmount, v, {}}; }
TOrderDiscountState Percent(std::int64_t v) { return {TDiscountKind::dkPercent, v, {}}; }

// Default store settings with only the VAT rate replaced. Rates are in basis points, so 1000 is 10
// % and 1050 is 10.5 %.
TStoreTaxSettings Korean(std::int32_t rateBp = 1000) {
  TStoreTaxSettings s = TaxTypes::DefaultStoreTaxSettings();
  s.VatRateBp = rateBp;
  return s;
}

// Builds an active additive definition whose display name is the code plus " tax", for example "S
// tax". The group and compound flag decide which other taxes see this tax's amount in their base.
TTaxDefinition Additive(const char* code, std::int32_t rateBp, std::int32_t group, bool compound, int sort = 0) {
  TTaxDefinition d;
  d.TaxCode = code;
  d.DisplayName = QString::fromUtf8(code) + " tax";
  d.RateBp = rateBp;
  d.CalcMode = TTaxCalcMode::tcmAdditive;
  d.StackGroup = group;
  d.IsCompound = compound;
  d.SortOrder = sort;
  d.IsActive = true;
  return d;
}

std::vector<std::int64_t> LineAmounts(const TCartTaxBreakdown& b) {
  std::vector<std::int64_t> v;
  for (const auto& l : b.LineTaxes) v.push_back(l.LineAmount);
  return v;
}

std::vector<std::int64_t> LineVats(const TCartTaxBreakdown& b) {
  std::vector<std::int64_t> v;
  for (const auto& l : b.LineTaxes) v.push_back(l.TaxAmount);
  return v;
}

// What a breakdown must satisfy whatever the cart: the lines add up to what the
// customer pays, and every line splits into net plus tax.
void ExpectConsistent(const TCartTaxBreakdown& b, bool additive) {
  // Line amounts are after every discount, so together they must equal subtotal minus discount.
  std::int64_t sumLines = 0, sumNet = 0, sumTax = 0;
  for (const auto& l : b.LineTaxes) {
    EXPECT_GE(l.LineAmount, 0);
    sumLines += l.LineAmount;
    sumNet += l.NetAmount;
    sumTax += l.TaxAmount;
  }
  EXPECT_EQ(sumLines, b.Subtotal - b.Discount);
  EXPECT_EQ(sumNet, b.NetAmount);
  // For additive stacks the per-line TaxAmount is not compared with the breakdown's TaxAmount.
  // Only net plus tax must equal the total.
  if (!additive) {
    EXPECT_EQ(sumTax, b.TaxAmount);
    EXPECT_EQ(b.NetAmount + b.TaxAmount, b.Total);
  } else {
    EXPECT_EQ(b.NetAmount + b.TaxAmount, b.Total);
  }
}

TEST(IncludedVatTest, RoundsHalfUp) {
  struct Case {
    std::int64_t amount;
    std::int32_t rate;
    std::int64_t vat;
  };
  // Included VAT is amount × rate / (10000 + rate), rounded half up. For example, 1500 × 1000 /
  // 11000 = 136.36 gives 136, and 5000 / 11 = 454.5 gives 455. A non-positive amount or rate gives
  // 0. The int64 maximum yields 838488366986797800.6 rounded up, so the product must not overflow
  // on the way.
  const Case cases[] = {
      {11000, 1000, 1000}, {1500, 1000, 136}, {5000, 1000, 455}, {0, 1000, 0},    {-1100, 1000, 0},
      {1100, 0, 0},        {1100, -5, 0},     {11, 1000, 1},     {5, 1000, 0},    {6, 1000, 1},
      {10500, 500, 500},   {1050, 1050, 100}, {std::numeric_limits<std::int64_t>::max(), 1000, 838488366986797801},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    EXPECT_EQ(KoreaIncludedVatCalculator::IncludedVat(c.amount, c.rate), c.vat);
  }
}

TEST(RateTaxTest, RoundsHalfUp) {
  struct Case {
    std::int64_t base;
    std::int32_t rate;
    std::int64_t tax;
  };
  // Additive tax is base × rate / 10000, rounded half up. 1005 × 750 / 10000 = 75.375 gives 75,
  // and 1 × 5000 / 10000 = 0.5 gives 1 while 4999 bp gives 0. A negative base gives 0.
  const Case cases[] = {{1000, 1000, 100}, {1005, 750, 75}, {1, 5000, 1}, {1, 4999, 0},
                        {0, 1000, 0},      {-500, 1000, 0}, {500, 0, 0},  {2000, 825, 165}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(StackedTaxCalculator::CalcRateTax(c.base, c.rate), c.tax);
  }
}

TEST(KoreaVatTest, OneTaxableLine) {
  // 11000 already contains the VAT: 11000 × 1000 / 11000 = 1000 tax, which leaves 10000 net.
  const auto lines = Lines({{11000, T}});
  TCartTaxBreakdown b;
  KoreaIncludedVatCalculator::KoreaVat(ViewOfLines(lines), {}, Korean(), b);
  EXPECT_EQ(b.Subtotal, 11000);
  EXPECT_EQ(b.Discount, 0);
  EXPECT_EQ(b.NetAmount, 10000);
  EXPECT_EQ(b.TaxAmount, 1000);
  EXPECT_EQ(b.Total, 11000);
  EXPECT_EQ(b.TaxableGross, 11000);
  ASSERT_EQ(b.TaxLines.size(), 1u);
  const TOrderTaxLine& t = b.TaxLines[0];
  EXPECT_EQ(t.TaxCode, "KR_VAT");
  EXPECT_EQ(t.TaxName, "부가세");
  EXPECT_EQ(t.CalcMode, TTaxCalcMode::tcmIncluded);
  EXPECT_EQ(t.RateBp, 1000);
  EXPECT_EQ(t.BaseAmount, 10000);
  EXPECT_EQ(t.TaxAmount, 1000);
  ExpectConsistent(b, false);
}

// Worked examples of the order discount spread, Korean mode at 10 %.
TEST(KoreaVatTest, OrderDiscountSpreadCases) {
  struct Case {
    const char* name;
    TCartLineList lines;
    TOrderDiscountState discount;
    std::vector<std::int64_t> lineAmounts;
    std::vector<std::int64_t> vats;
    std::int64_t discountTotal;
    std::int64_t net;
    std::int64_t total;
  };
  std::vector<Case> cases;
  // The 1000 discount splits 600/400 in proportion to the prices. VAT on 5400 is 490.9, giving
  // 491, and on 3600 it is 327.3, giving 327. Net is 9000 − 818 = 8182.
  cases.push_back({"two lines share 600/400", Lines({{6000, T}, {4000, T}}), Amount(1000), {5400, 3600}, {491, 327},
                   1000, 8182, 9000});
  // Each proportional share is 333, and the last line takes 1000 − 666 = 334. VAT on 666 is 60.5,
  // which rounds half up to 61, like 667.
  cases.push_back({"last line takes the remainder", Lines({{1000, T}, {1000, T}, {1000, T}}), Amount(1000),
                   {667, 667, 666}, {61, 61, 61}, 1000, 1817, 2000});
  // The 10 % of the whole cart (1000) lands entirely on the taxable line when one exists. VAT on
  // 4000 is 363.6, giving 364.
  cases.push_back({"exempt lines take no share", Lines({{5000, E}, {5000, T}}), Percent(10), {5000, 4000}, {0, 364},
                   1000, 8636, 9000});
  cases.push_back({"exempt only, percent", Lines({{3000, E}, {2000, E}}), Percent(10), {2700, 1800}, {0, 0}, 500,
                   4500, 4500});
  // The taxable line can absorb only 1000 and drops to 0. The remaining 4000 spills onto the
  // exempt line, leaving 6000.
  cases.push_back({"discount larger than the taxable lines", Lines({{10000, E}, {1000, T}}), Amount(5000),
                   {6000, 0}, {0, 0}, 5000, 6000, 6000});
  cases.push_back({"discount larger than the cart", Lines({{1000, T}}), Amount(5000), {0}, {0}, 1000, 0, 0});
  // 150 % of 1500 is 2250, but the discount is capped at the cart's 1500 and no line goes below
  // zero.
  cases.push_back({"percent over 100", Lines({{1000, T}, {500, E}}), Percent(150), {0, 0}, {0, 0}, 1500, 0, 0});
  cases.push_back({"zero-priced line", Lines({{0, T}, {2000, T}}), Amount(200), {0, 1800}, {0, 164}, 200, 1636,
                   1800});
  // Each proportional share of 4 over five one-won lines rounds to 0. The whole discount is still
  // placed, with no line below zero, and the fourth line keeps 1.
  cases.push_back({"tiny lines cannot absorb proportional shares", Lines({{1, T}, {1, T}, {1, T}, {1, T}, {1, T}}),
                   Amount(4), {0, 0, 0, 1, 0}, {0, 0, 0, 0, 0}, 4, 1, 1});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCartTaxBreakdown b;
    KoreaIncludedVatCalculator::KoreaVat(ViewOfLines(c.lines), c.discount, Korean(), b);
    EXPECT_EQ(LineAmounts(b), c.lineAmounts);
    EXPECT_EQ(LineVats(b), c.vats);
    EXPECT_EQ(b.Discount, c.discountTotal);
    EXPECT_EQ(b.NetAmount, c.net);
    EXPECT_EQ(b.Total, c.total);
    ExpectConsistent(b, false);
    // The single VAT line's base equals the breakdown net, which includes exempt lines' net.
    if (b.TaxAmount > 0) {
      ASSERT_EQ(b.TaxLines.size(), 1u);
      EXPECT_EQ(b.TaxLines[0].BaseAmount, b.NetAmount);  // exempt supply included
    } else {
      EXPECT_TRUE(b.TaxLines.empty());
    }
  }
}

TEST(KoreaVatTest, LineDiscountsComeBeforeTheOrderDiscount) {
  // 4,000 + option 500, three pieces, automatic 10 % from 3, manual 2,000: line total 10,150.
  auto lines = Lines({{4000, T}});
  TCartLine& line = *lines[0];
  line.Quantity = 3;
  line.AddOption({"g", "i", "Group", "Shot", 500, 1});
  line.AutoDiscount = {TDiscountSource::dsAutoMenuRule, TDiscountKind::dkPercent, 10, 3, {}};
  line.ManualDiscount = {TDiscountSource::dsManual, TDiscountKind::dkAmount, 2000, 0, {}};
  TCartTaxBreakdown b;
  KoreaIncludedVatCalculator::KoreaVat(ViewOfLines(lines), Percent(10), Korean(), b);
  // (4000 + 500) × 3 = 13500. The automatic 10 % takes 1350 and the manual discount takes 2000,
  // leaving 10150. The order 10 % is then taken from 10150, giving 1015, for a total of 9135. VAT
  // is 9135 / 11 = 830.45, giving 830.
  EXPECT_EQ(b.Subtotal, 13500);
  EXPECT_EQ(b.Discount, 3350 + 1015);
  EXPECT_EQ(b.Total, 9135);
  EXPECT_EQ(b.TaxAmount, 830);
  ExpectConsistent(b, false);
}

TEST(KoreaVatTest, ZeroRateGivesNoTaxLine) {
  const auto lines = Lines({{11000, T}});
  TCartTaxBreakdown b;
  // At rate 0 nothing is split off: net equals total and no tax line is produced.
  KoreaIncludedVatCalculator::KoreaVat(ViewOfLines(lines), {}, Korean(0), b);
  EXPECT_EQ(b.TaxAmount, 0);
  EXPECT_EQ(b.NetAmount, 11000);
  EXPECT_EQ(b.Total, 11000);
  EXPECT_TRUE(b.TaxLines.empty());
}

TEST(KoreaVatTest, EmptyCartIsAllZero) {
  TCartTaxBreakdown b;
  // The breakdown is pre-filled so the test proves that `KoreaVat` resets it before returning
  // zeros for an empty cart.
  b.Total = 99;
  b.TaxLines.push_back({});
  KoreaIncludedVatCalculator::KoreaVat({}, Amount(1000), Korean(), b);
  EXPECT_EQ(b.Subtotal + b.Discount + b.NetAmount + b.TaxAmount + b.Total, 0);
  EXPECT_TRUE(b.TaxLines.empty());
  EXPECT_TRUE(b.LineTaxes.empty());
}

TEST(StackedTaxTest, CompoundTaxesWithinAGroup) {
  struct Case {
    const char* name;
    std::vector<TTaxDefinition> defs;
    std::vector<std::int64_t> bases;
    std::vector<std::int64_t> taxes;
  };
  // A compound tax adds its amount to the base of the taxes after it in the same group. B's base
  // becomes 10000 + 1000 = 11000, and its tax is 550. Being compound does not change a tax's own
  // base, and a negative group acts as group 1.
  const std::vector<Case> cases = {
      {"B compound after A", {Additive("A", 1000, 1, false), Additive("B", 500, 1, true)}, {10000, 10000}, {1000, 500}},
      {"A compound raises B's base", {Additive("A", 1000, 1, true), Additive("B", 500, 1, false)}, {10000, 11000},
       {1000, 550}},
      {"different groups never see each other", {Additive("A", 1000, 1, true), Additive("B", 500, 2, true)},
       {10000, 10000}, {1000, 500}},
      {"negative group counts as group 1", {Additive("A", 1000, -3, true), Additive("B", 500, 1, false)},
       {10000, 11000}, {1000, 550}},
      {"zero rate still gives a line", {Additive("Z", 0, 1, false)}, {10000}, {0}},
      {"huge stack group", {Additive("A", 1000, 2000000000, true), Additive("B", 1000, 2000000000, false)},
       {10000, 11000}, {1000, 1100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lines = Lines({{10000, T}});
    TCartTaxBreakdown b;
    StackedTaxCalculator::CalcStackedTaxes(ViewOfLines(lines), {}, c.defs, b);
    ASSERT_EQ(b.TaxLines.size(), c.bases.size());
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < c.bases.size(); ++i) {
      EXPECT_EQ(b.TaxLines[i].BaseAmount, c.bases[i]);
      EXPECT_EQ(b.TaxLines[i].TaxAmount, c.taxes[i]);
      EXPECT_EQ(b.TaxLines[i].CalcMode, TTaxCalcMode::tcmAdditive);
      sum += c.taxes[i];
    }
    EXPECT_EQ(b.TaxAmount, sum);
    EXPECT_EQ(b.NetAmount, 10000);
    EXPECT_EQ(b.Total, 10000 + sum);
    ExpectConsistent(b, true);
  }
}

TEST(StackedTaxTest, IncludedAndInactiveDefinitionsGiveNothing) {
  const auto lines = Lines({{10000, T}});
  TTaxDefinition vat = Additive("KR_VAT", 1000, 1, false);
  vat.CalcMode = TTaxCalcMode::tcmIncluded;
  TTaxDefinition off = Additive("OFF", 1000, 1, false);
  off.IsActive = false;
  TCartTaxBreakdown b;
  // Included-mode and inactive definitions are skipped. The remaining definition keeps its name
  // and sort order, and 7 % of 10000 adds 700.
  StackedTaxCalculator::CalcStackedTaxes(ViewOfLines(lines), {}, {vat, off, Additive("S", 700, 1, false, 4)}, b);
  ASSERT_EQ(b.TaxLines.size(), 1u);
  EXPECT_EQ(b.TaxLines[0].TaxCode, "S");
  EXPECT_EQ(b.TaxLines[0].TaxName, "S tax");
  EXPECT_EQ(b.TaxLines[0].SortOrder, 4);
  EXPECT_EQ(b.Total, 10700);
}

TEST(StackedTaxTest, ExemptLinesAreNotTaxedAndTheOrderDiscountIsDeducted) {
  struct Case {
    const char* name;
    TCartLineList lines;
    TOrderDiscountState discount;
    std::int64_t base;
    std::int64_t tax;
    std::int64_t total;
  };
  std::vector<Case> cases;
  // The 10 % discount (1000) comes off the taxable line, so the base is 4000 and the tax is 400.
  // The total is 9000 + 400 = 9400.
  cases.push_back({"exempt and taxable", Lines({{5000, E}, {5000, T}}), Percent(10), 4000, 400, 9400});
  cases.push_back({"discount larger than the taxable lines", Lines({{10000, E}, {1000, T}}), Amount(5000), 0, 0,
                   6000});
  cases.push_back({"exempt only", Lines({{3000, E}}), Amount(1000), 0, 0, 2000});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCartTaxBreakdown b;
    StackedTaxCalculator::CalcStackedTaxes(ViewOfLines(c.lines), c.discount, {Additive("S", 1000, 1, false)}, b);
    ASSERT_EQ(b.TaxLines.size(), 1u);
    EXPECT_EQ(b.TaxLines[0].BaseAmount, c.base);
    EXPECT_EQ(b.TaxLines[0].TaxAmount, c.tax);
    EXPECT_EQ(b.Total, c.total);
    EXPECT_EQ(b.Total, b.Subtotal - b.Discount + b.TaxAmount);
    ExpectConsistent(b, true);
  }
}

TEST(StackedTaxTest, EmptyCartGivesOneZeroLinePerTax) {
  TCartTaxBreakdown b;
  // With no lines, each definition still yields one line, all with zero tax.
  StackedTaxCalculator::CalcStackedTaxes({}, {}, {Additive("A", 1000, 1, false), Additive("B", 500, 2, false)}, b);
  ASSERT_EQ(b.TaxLines.size(), 2u);
  EXPECT_EQ(b.TaxLines[0].TaxAmount + b.TaxLines[1].TaxAmount, 0);
  EXPECT_EQ(b.Total, 0);
}

}  // namespace
