/*
 * Checks the pure sales-flow value rules with GoogleTest, mostly through table-driven cases:
 * discount amounts and discount-kind text, cart-line totals, sales-entry contexts and currency
 * helpers. A cart line's discount tests build on one another: CalcDiscountAmount clamps a single
 * discount to its base, and TCartLine feeds its gross amount through both the automatic and the
 * manual discount. The context tests depend on the process-wide AppLocale language, so the
 * per-language test puts it back when it finishes. Arithmetic that would overflow int64 or turn
 * into NaN is expected to throw AppError rather than wrap.
 */
#include "core/app_error.h"
#include "core/app_locale.h"
#include "domain/discount_types.h"
#include "domain/sales_flow_types.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr auto kNone = TDiscountKind::dkNone;
constexpr auto kAmount = TDiscountKind::dkAmount;
constexpr auto kPercent = TDiscountKind::dkPercent;

// Each row gives kind, value, base and the expected result. A percent is truncated (15 % of 999 is
// 149.85, giving 149) and capped at the base. Negative or zero values, kind none, and a base of
// zero or below all give 0. The large rows expect no overflow: 99 % of the largest int64 comes out
// truncated rather than wrapped, and an extreme percent still clamps to 0 or to the base.
TEST(CalcDiscountAmount, Cases) {
  const struct {
    TDiscountKind kind;
    std::int64_t value, base, expected;
  } cases[] = {
      {kPercent, 15, 999, 149},     // truncated toward zero
      {kPercent, 10, 13500, 1350},
      {kPercent, 100, 5000, 5000},
      {kPercent, 150, 5000, 5000},  // above 100 % takes the whole base
      {kPercent, -10, 5000, 0},
      {kPercent, 0, 5000, 0},
      {kAmount, 2000, 13500, 2000},
      {kAmount, 20000, 13500, 13500},  // cut to the base
      {kAmount, -500, 13500, 0},
      {kNone, 500, 13500, 0},
      {kAmount, 500, 0, 0},
      {kAmount, 500, -1000, 0},  // nothing to discount on a negative base
      {kPercent, 50, -1000, 0},
      // A percent from an import that would overflow base * value.
      {kPercent, 99, std::numeric_limits<std::int64_t>::max(), 9131138316486228048LL},
      {kPercent, std::numeric_limits<std::int64_t>::max(), 1000, 1000},
      {kPercent, std::numeric_limits<std::int64_t>::min(), 1000, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CalcDiscountAmount(c.kind, c.value, c.base), c.expected)
        << DiscountKindToStr(c.kind).toStdString() << " " << c.value << " on " << c.base;
}

// Parsing ignores case, so "Percent" and "AMOUNT" are accepted, but it does not trim whitespace.
// Any text it does not recognise, including the empty string, gives kind none.
TEST(DiscountKindText, RoundTripAndParsing) {
  for (TDiscountKind k : {kNone, kAmount, kPercent}) EXPECT_EQ(StrToDiscountKind(DiscountKindToStr(k)), k);
  EXPECT_EQ(StrToDiscountKind("Percent"), kPercent);
  EXPECT_EQ(StrToDiscountKind("AMOUNT"), kAmount);
  EXPECT_EQ(StrToDiscountKind(" percent"), kNone);  // not trimmed
  EXPECT_EQ(StrToDiscountKind(""), kNone);
  // A kind value outside the enum is written as "none", so its text still parses back to kNone.
  EXPECT_EQ(DiscountKindToStr(static_cast<TDiscountKind>(9)), "none");
}

// With quantity 3 the gross is (4000 + 500 × 1) × 3 = 13500. The automatic 10 % applies because 3
// meets MinQuantity 3, and the manual discount is a fixed 2000.
TCartLine WorkedLine(int quantity) {
  TCartLine line;
  line.UnitPrice = 4000;
  line.Quantity = quantity;
  line.AddOption({"g", "i", "Shot", "Extra", 500, 1});
  line.AutoDiscount.Kind = kPercent;
  line.AutoDiscount.Value = 10;
  line.AutoDiscount.MinQuantity = 3;
  line.ManualDiscount.Kind = kAmount;
  line.ManualDiscount.Value = 2000;
  return line;
}

// A default line has quantity 1, no options, no discounts, the automatic and manual sources
// already set, and taxable treatment, so its total equals the unit price.
TEST(CartLine, NewLineDefaults) {
  TCartLine line;
  line.UnitPrice = 3000;
  EXPECT_EQ(line.Quantity, 1);
  EXPECT_TRUE(line.Options.empty());
  EXPECT_EQ(line.GrossAmount(), 3000);
  EXPECT_EQ(line.AutoDiscount.Source, TDiscountSource::dsAutoMenuRule);
  EXPECT_EQ(line.ManualDiscount.Source, TDiscountSource::dsManual);
  EXPECT_EQ(line.AutoDiscount.Kind, kNone);
  EXPECT_EQ(line.ManualDiscount.Kind, kNone);
  EXPECT_FALSE(line.HasManualDiscount());
  EXPECT_EQ(line.TaxTreatment, TTaxTreatment::ttTaxable);
  EXPECT_EQ(line.LineTotal(), 3000);
}

// Discount: 13500 × 10 % = 1350 plus the manual 2000 gives 3350, and 13500 − 3350 = 10150.
TEST(CartLine, WorkedExample) {
  const TCartLine three = WorkedLine(3);
  EXPECT_EQ(three.OptionsTotal(), 500);
  EXPECT_EQ(three.GrossAmount(), 13500);
  EXPECT_EQ(three.AutoDiscountAmount(), 1350);
  EXPECT_EQ(three.ManualDiscountAmount(), 2000);
  EXPECT_EQ(three.TotalDiscount(), 3350);
  EXPECT_EQ(three.LineTotal(), 10150);

  // Gross is 4500 × 2 = 9000. The automatic rule gives 0 because 2 is below 3, so only the manual
  // 2000 is taken off, leaving 7000.
  const TCartLine two = WorkedLine(2);  // below the automatic rule's minimum
  EXPECT_EQ(two.GrossAmount(), 9000);
  EXPECT_EQ(two.AutoDiscountAmount(), 0);
  EXPECT_EQ(two.TotalDiscount(), 2000);
  EXPECT_EQ(two.LineTotal(), 7000);
}

// Rows are minQuantity/quantity/expected on a 1000 line at 10 %. A minimum of 0 behaves like a
// minimum of 1, so a single item still gets 100.
TEST(CartLine, AutomaticRuleMinimumQuantity) {
  const struct {
    int minQuantity, quantity;
    std::int64_t expected;
  } cases[] = {{3, 2, 0}, {3, 3, 300}, {3, 5, 500}, {0, 1, 100}, {1, 1, 100}};
  for (const auto& c : cases) {
    TCartLine line;
    line.UnitPrice = 1000;
    line.Quantity = c.quantity;
    line.AutoDiscount.Kind = kPercent;
    line.AutoDiscount.Value = 10;
    line.AutoDiscount.MinQuantity = c.minQuantity;
    EXPECT_EQ(line.AutoDiscountAmount(), c.expected) << c.minQuantity << "/" << c.quantity;
  }
}

// Each percent is taken of the full 10000 gross (6000 + 5000 = 11000), and the sum is capped at
// the gross, so the line total floors at 0.
TEST(CartLine, DiscountsNeverExceedTheGross) {
  TCartLine line;
  line.UnitPrice = 10000;
  line.AutoDiscount.Kind = kPercent;
  line.AutoDiscount.Value = 60;
  line.ManualDiscount.Kind = kPercent;
  line.ManualDiscount.Value = 50;
  EXPECT_EQ(line.TotalDiscount(), 10000);
  EXPECT_EQ(line.LineTotal(), 0);
}

// Option price times option quantity is added to the unit price before the line quantity
// multiplies: (1000 + 300 × 2) × 2 = 3200.
TEST(CartLine, OptionQuantityMultipliesBeforeLineQuantity) {
  TCartLine line;
  line.UnitPrice = 1000;
  line.Quantity = 2;
  line.AddOption({"g", "i", "G", "I", 300, 2});
  EXPECT_EQ(line.GrossAmount(), 3200);
}

// On a negative gross neither the amount nor the percent discount takes anything off, so the total
// stays at −1000.
TEST(CartLine, NegativeGrossIsNotTurnedPositiveByADiscount) {
  TCartLine line;
  line.UnitPrice = -1000;
  line.ManualDiscount.Kind = kAmount;
  line.ManualDiscount.Value = 500;
  line.AutoDiscount.Kind = kPercent;
  line.AutoDiscount.Value = 10;
  EXPECT_EQ(line.TotalDiscount(), 0);
  EXPECT_EQ(line.LineTotal(), -1000);
}

// Half the largest int64 times 3 overflows the gross. With quantity 1, adding an option priced at
// the int64 maximum overflows the unit-plus-options sum. Both cases must throw AppError.
TEST(CartLine, OverflowIsRefusedNotWrapped) {
  TCartLine line;
  line.UnitPrice = std::numeric_limits<std::int64_t>::max() / 2;
  line.Quantity = 3;
  EXPECT_THROW(line.GrossAmount(), AppError);
  line.Quantity = 1;
  line.AddOption({"g", "i", "G", "I", std::numeric_limits<std::int64_t>::max(), 1});
  EXPECT_THROW(line.GrossAmount(), AppError);
}

// A new counter order starts in mode 0 with kind 1, all text fields empty, no guests, and every
// flag off.
TEST(SalesEntryContext, InitialContext) {
  const TSalesEntryContext c = SalesFlowTypes::InitSalesEntryContext(SalesFlowTypes::kEntryNewCounterOrder);
  EXPECT_EQ(c.Mode, 0);
  EXPECT_EQ(c.Kind, 1);
  EXPECT_TRUE(c.TableId.isEmpty() && c.Title.isEmpty() && c.Subtitle.isEmpty() && c.OrderId.isEmpty());
  EXPECT_EQ(c.GuestCount, 0);
  EXPECT_FALSE(c.HasActiveOrder || c.IsReadOnly || c.IsTableOrder);
}

// Codes are trimmed and case-insensitive. An unknown code such as "XYZ" gets 2 decimals, while an
// empty or blank code is treated as KRW (0 decimals) and counts as supported. "VND" is not
// supported, yet it still reports 0 decimals.
TEST(SalesFlowCurrency, CodesAndSupport) {
  EXPECT_EQ(SalesFlowTypes::CurrencyMinorUnit(" usd "), 2);
  EXPECT_EQ(SalesFlowTypes::CurrencyMinorUnit("krw"), 0);
  EXPECT_EQ(SalesFlowTypes::CurrencyMinorUnit("KWD"), 3);
  EXPECT_EQ(SalesFlowTypes::CurrencyMinorUnit("XYZ"), 2);
  EXPECT_EQ(SalesFlowTypes::CurrencyMinorUnit(""), 0);
  EXPECT_EQ(SalesFlowTypes::ClampedCurrencyMinorUnit("OMR"), 3);
  EXPECT_EQ(SalesFlowTypes::NormalizeCurrencyCode("   "), "KRW");
  EXPECT_EQ(SalesFlowTypes::NormalizeCurrencyCode(" eur "), "EUR");
  EXPECT_TRUE(SalesFlowTypes::IsSupportedCurrency(""));
  EXPECT_TRUE(SalesFlowTypes::IsSupportedCurrency(" gbp"));
  EXPECT_FALSE(SalesFlowTypes::IsSupportedCurrency("VND"));
  EXPECT_EQ(SalesFlowTypes::CurrencyMinorUnit("VND"), 0);
}

// Rounding sends halves to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. With 2 decimals,
// 12.5 becomes 1250 and −12.5 becomes −1250. A result too large for int64 (1e300 with 3 decimals)
// or a NaN input throws.
TEST(SalesFlowCurrency, MajorMinorConversion) {
  EXPECT_EQ(SalesFlowTypes::MajorToMinor(0, 2.5), 2);
  EXPECT_EQ(SalesFlowTypes::MajorToMinor(0, 3.5), 4);
  EXPECT_EQ(SalesFlowTypes::MajorToMinor(2, 12.5), 1250);
  EXPECT_EQ(SalesFlowTypes::MajorToMinor(2, -12.5), -1250);
  EXPECT_DOUBLE_EQ(SalesFlowTypes::MinorToMajor(2, 1250), 12.5);
  EXPECT_DOUBLE_EQ(SalesFlowTypes::MinorToMajor(0, 1250), 1250.0);
  EXPECT_THROW(SalesFlowTypes::MajorToMinor(3, 1e300), AppError);
  EXPECT_THROW(SalesFlowTypes::MajorToMinor(0, std::numeric_limits<double>::quiet_NaN()), AppError);
  // The first argument is clamped into 0..limit. A negative limit leaves the value 2 as it was.
  EXPECT_EQ(SalesFlowTypes::ClampDisplayDecimals(5, 2), 2);
  EXPECT_EQ(SalesFlowTypes::ClampDisplayDecimals(-1, 2), 0);
  EXPECT_EQ(SalesFlowTypes::ClampDisplayDecimals(2, -1), 2);
}

}  // namespace

namespace {

// The title is the table name followed by a fixed suffix. The subtitle depends only on
// HasActiveOrder, and an entry for an existing table is not read-only.
TEST(SalesEntryContext, TableContext) {
  TTableInfo table;
  table.TableId = "t-1";
  table.Name = "A3";
  table.GuestCount = 4;
  table.HasActiveOrder = true;
  TSalesEntryContext c = SalesFlowTypes::MakeTableEntryContext(table);
  EXPECT_EQ(c.Mode, SalesFlowTypes::kModeTable);
  EXPECT_EQ(c.Kind, SalesFlowTypes::kEntryTableOrder);
  EXPECT_EQ(c.TableId, "t-1");
  EXPECT_EQ(c.TableName, "A3");
  EXPECT_EQ(c.GuestCount, 4);
  EXPECT_TRUE(c.HasActiveOrder);
  EXPECT_FALSE(c.IsReadOnly);
  EXPECT_EQ(c.Title, QStringLiteral("A3 테이블"));
  EXPECT_EQ(c.Subtitle, QStringLiteral("기존 주문을 계속 진행합니다."));

  // The same table without an active order, and with no guests, switches to the new-order
  // subtitle.
  table.HasActiveOrder = false;
  table.GuestCount = 0;
  c = SalesFlowTypes::MakeTableEntryContext(table);
  EXPECT_FALSE(c.HasActiveOrder);
  EXPECT_EQ(c.Subtitle, QStringLiteral("새 테이블 주문을 시작합니다."));
}

}  // namespace

namespace {

// Review contexts are always read-only and carry the order id in both OrderId and ReviewOrderId.
// Only a table order gets a localized title. Otherwise the given label is used unchanged in every
// language, while the subtitle follows the current language.
TEST(SalesEntryContext, OrderReviewContextPerLanguage) {
  // Saves the global language on entry and restores it in its destructor, so later tests see the
  // language they started with even if an assertion here fails.
  struct Restore {
    TAppLanguage saved = AppLocale::CurrentLanguage();
    ~Restore() { AppLocale::SetCurrentLanguage(saved); }
  } restore;
  const struct {
    TAppLanguage language;
    bool table;
    const char* title;
    const char* subtitle;
  } cases[] = {
      {TAppLanguage::Korean, true, "테이블 주문", "주문 내역을 확인하는 화면입니다."},
      {TAppLanguage::Korean, false, "주문 0042", "주문 내역을 확인하는 화면입니다."},
      {TAppLanguage::English, true, "Table Order", "Reviewing order details."},
      {TAppLanguage::English, false, "주문 0042", "Reviewing order details."},
  };
  for (const auto& c : cases) {
    AppLocale::SetCurrentLanguage(c.language);
    const TSalesEntryContext ctx =
        SalesFlowTypes::MakeOrderReviewContext("order-7", QStringLiteral("주문 0042"), c.table);
    EXPECT_EQ(ctx.Mode, SalesFlowTypes::kModeOrderReview);
    EXPECT_EQ(ctx.Kind, SalesFlowTypes::kEntryOrderReview);
    EXPECT_EQ(ctx.OrderId, "order-7");
    EXPECT_EQ(ctx.ReviewOrderId, "order-7");
    EXPECT_TRUE(ctx.IsReadOnly);
    EXPECT_EQ(ctx.IsTableOrder, c.table);
    EXPECT_EQ(ctx.Title, QString::fromUtf8(c.title));
    EXPECT_EQ(ctx.Subtitle, QString::fromUtf8(c.subtitle));
  }
}

}  // namespace
