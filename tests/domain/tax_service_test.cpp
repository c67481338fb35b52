/*
 * Drives `TTaxService` against a catalog database fixture, with store mode and rate set by direct
 * SQL. `CalculateBreakdown` reads the store's settings, ensures the matching active definitions,
 * and prices the cart. `ApplyLineTaxes` and `BreakdownToTotals` copy the result onto cart lines
 * and totals. The save methods switch a store between included VAT and stacked additive taxes, and
 * `GetTaxLabel` picks the receipt label from settings and tax lines.
 */
#include "domain/tax_service.h"

#include "domain/catalog_fixture.h"
#include "domain/tax_definition_repository.h"

#include <gtest/gtest.h>

namespace {

class TaxServiceTest : public CatalogDbTest {
 protected:
  // Same as the calculator tests' builder but without a menu name, since pricing does not need
  // one.
  static TCartLineList Lines(std::initializer_list<std::pair<std::int64_t, TTaxTreatment>> rows) {
    TCartLineList lines;
    for (const auto& [price, treatment] : rows) {
      auto line = std::make_unique<TCartLine>();
      line->UnitPrice = price;
      line->TaxTreatment = treatment;
      lines.push_back(std::move(line));
    }
    return lines;
  }

  // Active taxes as "CODE@rate" joined by commas, so one string comparison checks codes, rates and
  // order.
  static std::string ActiveTaxes(const QString& store) {
    QStringList codes;
    for (const TTaxDefinition& d : TTaxDefinitionRepository().ListActiveForStore(store))
      codes << QStringLiteral("%1@%2").arg(d.TaxCode).arg(d.RateBp);
    return codes.join(',').toStdString();
  }

  // Writes straight to every store_profiles row, bypassing the service, to simulate a profile
  // changed elsewhere.
  static void SetStore(const QString& mode, int rateBp) {
    Db().ExecSql(QStringLiteral("UPDATE store_profiles SET tax_mode = '%1', vat_rate_bp = %2").arg(mode).arg(rateBp));
  }

  TTaxService tax_;
};

TEST_F(TaxServiceTest, KoreanStorePricesWithIncludedVatAtItsRate) {
  SetStore("tax_included", 1000);
  const auto lines = Lines({{11000, TTaxTreatment::ttTaxable}, {5000, TTaxTreatment::ttExempt}});
  TCartTaxBreakdown b;
  // Only the 11000 taxable line carries VAT: 11000 / 11 = 1000. The 5000 exempt line adds to net,
  // giving 15000.
  tax_.CalculateBreakdown(lines, {}, b, "store-1");
  EXPECT_EQ(b.TaxAmount, 1000);
  EXPECT_EQ(b.NetAmount, 15000);
  EXPECT_EQ(b.Total, 16000);
  ASSERT_EQ(b.TaxLines.size(), 1u);
  EXPECT_EQ(b.TaxLines[0].TaxCode, "KR_VAT");

  // Copies each breakdown line's net and tax onto the matching cart line by position.
  TTaxService::ApplyLineTaxes(lines, b);
  EXPECT_EQ(lines[0]->NetAmount, 10000);
  EXPECT_EQ(lines[0]->TaxAmount, 1000);
  EXPECT_EQ(lines[1]->NetAmount, 5000);
  EXPECT_EQ(lines[1]->TaxAmount, 0);

  TCartTotals totals;
  TTaxService::BreakdownToTotals(b, totals);
  EXPECT_EQ(totals.Subtotal, 16000);
  EXPECT_EQ(totals.Total, 16000);
  EXPECT_EQ(totals.TaxLines, b.TaxLines);
}

TEST_F(TaxServiceTest, InternationalStoreStacksItsTaxesOrFallsBackToIncludedVat) {
  SetStore("tax_excluded", 1000);
  const auto lines = Lines({{10000, TTaxTreatment::ttTaxable}});
  TCartTaxBreakdown b;
  // With excluded mode but no definitions, the store rate is applied as included VAT: 10000 × 1000
  // / 11000 = 909.09, giving 909, and the total stays 10000.
  tax_.CalculateBreakdown(lines, {}, b, "store-1");  // no taxes yet: the store's rate as included VAT
  EXPECT_EQ(b.TaxAmount, 909);
  EXPECT_EQ(b.Total, 10000);

  TStoreTaxSettings settings = TaxTypes::DefaultStoreTaxSettings();
  settings.TaxMode = TTaxMode::tmTaxExcluded;
  // Additive taxes are 6 % and 2.5 % of 10000, so 600 + 250 are added. The blank second draft is
  // named by its position, TAX_2.
  tax_.SaveInternationalSettings("store-1", settings, {{"ST", "State", 600}, {"", "", 250}});
  tax_.CalculateBreakdown(lines, {}, b, "store-1");
  ASSERT_EQ(b.TaxLines.size(), 2u);
  EXPECT_EQ(b.TaxLines[0].TaxCode, "ST");
  EXPECT_EQ(b.TaxLines[0].TaxAmount, 600);
  EXPECT_EQ(b.TaxLines[1].TaxCode, "TAX_2");
  EXPECT_EQ(b.TaxLines[1].TaxName, "Tax");
  EXPECT_EQ(b.TaxLines[1].TaxAmount, 250);
  EXPECT_EQ(b.Total, 10850);
}

TEST_F(TaxServiceTest, KoreanModeLeavesKoreaVatAtTheStoreRateAsTheOnlyTax) {
  TStoreTaxSettings intl = TaxTypes::DefaultStoreTaxSettings();
  intl.TaxMode = TTaxMode::tmTaxAdditive;
  tax_.SaveInternationalSettings("store-1", intl, {{"ST", "State", 600}});
  ASSERT_EQ(ActiveTaxes("store-1"), "ST@600");

  SetStore("tax_included", 1050);  // switched back, e.g. by a synchronised store profile
  TStoreTaxSettings loaded;
  // Loading settings in included mode puts KR_VAT at the stored rate in place and leaves it as the
  // only active tax.
  tax_.LoadStoreTaxSettings("store-1", loaded);
  EXPECT_EQ(loaded.VatRateBp, 1050);
  EXPECT_EQ(ActiveTaxes("store-1"), "KR_VAT@1050");

  TStoreTaxSettings korean = loaded;
  korean.TaxMode = TTaxMode::tmTaxExcluded;  // the Korean save always stores the Korean mode
  korean.VatRateBp = 800;
  // The excluded mode set on `korean` is ignored. The profile gets included mode and the new rate,
  // and KR_VAT follows the rate.
  tax_.SaveKoreaVatSettings("store-1", korean);
  EXPECT_EQ(Text("SELECT tax_mode || vat_rate_bp FROM store_profiles"), "tax_included800");
  EXPECT_EQ(ActiveTaxes("store-1"), "KR_VAT@800");
}

// Pricing runs on every tap and every what-if: it reads the settings and writes
// nothing once KR_VAT is in place.
TEST_F(TaxServiceTest, PricingDoesNotWriteTaxSettingsOnEveryCall) {
  SetStore("tax_included", 1000);
  QStringList writes;
  // The hook sees every SQL statement, and anything not starting with SELECT counts as a write.
  Db().SetFaultHook([&](const QString& sql) {
    if (!sql.startsWith(QLatin1String("SELECT"))) writes << sql;
  });
  const auto lines = Lines({{11000, TTaxTreatment::ttTaxable}});
  TCartTaxBreakdown b;
  tax_.CalculateBreakdown(lines, {}, b, "store-1");
  // Only the first pricing call writes. Later calls find KR_VAT already active and only read.
  EXPECT_FALSE(writes.isEmpty());  // the first run puts KR_VAT in place
  writes.clear();
  for (int i = 0; i < 3; ++i) tax_.CalculateBreakdown(lines, {}, b, "store-1");
  EXPECT_TRUE(writes.isEmpty()) << writes.join('\n').toStdString();
  Db().SetFaultHook(nullptr);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM store_tax_assignments"), 1);
  EXPECT_EQ(ActiveTaxes("store-1"), "KR_VAT@1000");
}

TEST_F(TaxServiceTest, AStoreWithoutItsRowPricesWithTheDefaults) {
  const auto lines = Lines({{11000, TTaxTreatment::ttTaxable}});
  TCartTaxBreakdown b;
  // An unknown store prices at the default 10 % and no assignment row is created for it.
  tax_.CalculateBreakdown(lines, {}, b, "no-such-store");
  EXPECT_EQ(b.TaxAmount, 1000);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM store_tax_assignments"), 0);
}

TEST_F(TaxServiceTest, TaxLabels) {
  // The rate as charged, as the receipt prints it: 10.5 % is not shown as 10 %.
  SetStore("tax_included", 1050);
  // With no tax lines, included mode labels the tax with the store rate. Excluded mode gives the
  // generic label.
  TCartTotals none;
  EXPECT_EQ(tax_.GetTaxLabel("store-1", none), "부가세(10.5%)");

  TCartTotals included;
  included.TaxLines.push_back({"KR_VAT", "부가세", TTaxCalcMode::tcmIncluded, 1050, 0, 100, 0});
  EXPECT_EQ(tax_.GetTaxLabel("store-1", included), "부가세(10.5%)");
  included.TaxLines[0].RateBp = 1000;
  EXPECT_EQ(tax_.GetTaxLabel("store-1", included), "부가세(10%)");

  TCartTotals additive;
  additive.TaxLines.push_back({"ST", "State tax", TTaxCalcMode::tcmAdditive, 600, 0, 60, 0});
  // A single additive line is labelled by its name alone. A single included line gets its own rate
  // appended.
  EXPECT_EQ(tax_.GetTaxLabel("store-1", additive), "State tax");

  TCartTotals two = additive;
  two.TaxLines.push_back(additive.TaxLines[0]);
  // More than one tax line falls back to the generic label.
  EXPECT_EQ(tax_.GetTaxLabel("store-1", two), "세금");

  SetStore("tax_excluded", 1000);
  EXPECT_EQ(tax_.GetTaxLabel("store-1", none), "세금");
}

}  // namespace
