/*
 * Exercises the tax repositories against a per-test database, with the store profile ensured in
 * `SetUp`. Store settings go through `Load`/`Save`, which trim the store id and fall back to
 * defaults. `TTaxDefinitionRepository` switches a store between a single included VAT and a list
 * of additive taxes by activating rows rather than duplicating them. `TOrderTaxLineRepository`
 * replaces an order's tax lines as a whole. All writes join a transaction the caller opened.
 */
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/order_tax_line_repository.h"
#include "domain/store_tax_settings_repository.h"
#include "domain/tax_definition_repository.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

namespace {

// Store id used with the repositories. The raw UPDATE statements change every row of
// store_profiles, so they reach this store too.
const QString kStore = QStringLiteral("local-default-store");

std::int64_t Scalar(const QString& sql) { return Db().ExecScalarInt64(sql); }

class TaxRepositoryTest : public DbTest {
 protected:
  // The store profile must exist before settings can be saved or read back for `kStore`.
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureStoreProfile(QStringLiteral("2026-01-01T00:00:00"));
  }

  // Codes of the active definitions, in the order `ListActiveForStore` returns them.
  QStringList ActiveCodes() const {
    QStringList codes;
    for (const TTaxDefinition& d : defs_.ListActiveForStore(kStore)) codes << d.TaxCode;
    return codes;
  }

  TStoreTaxSettingsRepository settings_;
  TTaxDefinitionRepository defs_;
};

TEST_F(TaxRepositoryTest, SettingsDefaultsForUnknownOrEmptyStore) {
  // Blank, whitespace-only and unknown ids all yield default settings: included mode, 10 %, and
  // both receipt flags on.
  for (const char* id : {"", "  ", "no-such-store"}) {
    const TStoreTaxSettings s = settings_.Load(QString::fromUtf8(id));
    EXPECT_EQ(s.VatRateBp, 1000) << id;
    EXPECT_EQ(s.TaxMode, TTaxMode::tmTaxIncluded) << id;
    EXPECT_TRUE(s.ReceiptShowSupply && s.ReceiptShowTaxDetail) << id;
  }
}

TEST_F(TaxRepositoryTest, SettingsRoundTripKeepsTheExactRate) {
  TStoreTaxSettings s;
  s.TaxMode = TTaxMode::tmTaxAdditive;
  s.DefaultTaxTreatment = TTaxTreatment::ttExempt;
  s.VatRateBp = 1050;  // 10.5 % must come back as 10.5 %, not 10 %
  s.ReceiptShowSupply = false;
  s.ReceiptShowTaxDetail = true;
  settings_.Save(kStore, s);
  // The id is padded with spaces to show that `Load` trims it.
  const TStoreTaxSettings back = settings_.Load(" " + kStore + " ");
  EXPECT_EQ(back.TaxMode, TTaxMode::tmTaxAdditive);
  EXPECT_EQ(back.DefaultTaxTreatment, TTaxTreatment::ttExempt);
  EXPECT_EQ(back.VatRateBp, 1050);
  EXPECT_FALSE(back.ReceiptShowSupply);
  EXPECT_TRUE(back.ReceiptShowTaxDetail);
}

TEST_F(TaxRepositoryTest, ZeroVatRateReadsAndWritesAsTenPercent) {
  // A stored rate of 0 reads back as 1000. Saving 0 writes 1000, and `SetKoreaVatForStore` with 0
  // also stores 1000.
  Db().ExecSql("UPDATE store_profiles SET vat_rate_bp = 0");
  EXPECT_EQ(settings_.Load(kStore).VatRateBp, 1000);
  TStoreTaxSettings s;
  s.VatRateBp = 0;
  settings_.Save(kStore, s);
  EXPECT_EQ(Scalar("SELECT vat_rate_bp FROM store_profiles"), 1000);
  defs_.SetKoreaVatForStore(kStore, 0);
  EXPECT_EQ(Scalar("SELECT rate_bp FROM tax_definitions WHERE tax_code = 'KR_VAT'"), 1000);
}

TEST_F(TaxRepositoryTest, KoreaVatBecomesTheOnlyActiveTax) {
  defs_.ReplaceInternationalTaxes(kStore, {{"GST", "GST", 500}, {"PST", "PST", 700}});
  EXPECT_EQ(ActiveCodes(), QStringList({"GST", "PST"}));
  defs_.SetKoreaVatForStore(kStore, 1050);
  const auto active = defs_.ListActiveForStore(kStore);
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].TaxCode, "KR_VAT");
  EXPECT_EQ(active[0].DisplayName, QStringLiteral("부가세"));
  EXPECT_EQ(active[0].RateBp, 1050);
  EXPECT_EQ(active[0].CalcMode, TTaxCalcMode::tcmIncluded);
  // Switching back re-activates the same definitions, never duplicates them.
  defs_.ReplaceInternationalTaxes(kStore, {{"GST", "GST", 500}});
  EXPECT_EQ(ActiveCodes(), QStringList({"GST"}));
  // Three definitions (GST, PST, KR_VAT) and three assignments exist after all the switching.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM tax_definitions"), 3);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM store_tax_assignments"), 3);
}

TEST_F(TaxRepositoryTest, InternationalDraftsFillMissingCodeAndName) {
  // A blank code becomes "TAX_" plus the draft's position (here 1), and a blank name becomes
  // "Tax".
  defs_.ReplaceInternationalTaxes(kStore, {{"  ", "  ", 825}, {"CITY", "City tax", 150}});
  auto active = defs_.ListActiveForStore(kStore);
  ASSERT_EQ(active.size(), 2u);
  EXPECT_EQ(active[0].TaxCode, "TAX_1");
  EXPECT_EQ(active[0].DisplayName, "Tax");
  EXPECT_EQ(active[0].RateBp, 825);
  EXPECT_EQ(active[0].CalcMode, TTaxCalcMode::tcmAdditive);
  EXPECT_EQ(active[1].TaxCode, "CITY");
  // A second save with an empty first code updates the same TAX_1 definition.
  defs_.ReplaceInternationalTaxes(kStore, {{"", "State", 900}});
  active = defs_.ListActiveForStore(kStore);
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].TaxCode, "TAX_1");
  EXPECT_EQ(active[0].DisplayName, "State");
  EXPECT_EQ(active[0].RateBp, 900);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM tax_definitions WHERE tax_code = 'TAX_1'"), 1);
  // An empty list keeps what is active.
  defs_.ReplaceInternationalTaxes(kStore, {});
  EXPECT_EQ(ActiveCodes(), QStringList({"TAX_1"}));
}

TEST_F(TaxRepositoryTest, ListOrdersByAssignmentThenDefinition) {
  defs_.ReplaceInternationalTaxes(kStore, {{"B", "b", 100}, {"A", "a", 100}, {"C", "c", 100}});
  EXPECT_EQ(ActiveCodes(), QStringList({"B", "A", "C"}));
  // The assignment's sort order ranks first. With it NULL, the definitions' own order decides.
  Db().ExecSql("UPDATE store_tax_assignments SET sort_order = NULL");  // falls back to the definitions' order
  EXPECT_EQ(ActiveCodes(), QStringList({"A", "B", "C"}));
  Db().ExecSql("UPDATE tax_definitions SET is_active = 0 WHERE tax_code = 'B'");
  EXPECT_EQ(ActiveCodes(), QStringList({"A", "C"}));
  // Inactive definitions are left out, and a blank store id lists nothing.
  EXPECT_TRUE(defs_.ListActiveForStore("  ").empty());
}

TEST_F(TaxRepositoryTest, OrderTaxLinesAreReplacedPerOrder) {
  Db().ExecSql("INSERT INTO orders (order_id) VALUES ('o1')");
  Db().ExecSql("INSERT INTO orders (order_id) VALUES ('o2')");
  TOrderTaxLineRepository repo;
  const TOrderTaxLine vat{"KR_VAT", QStringLiteral("부가세"), TTaxCalcMode::tcmIncluded, 1000, 9091, 909, 0};
  // A base of 3000000000 is beyond the 32-bit range, so the round trip proves 64-bit storage.
  const TOrderTaxLine gst{"GST", "GST", TTaxCalcMode::tcmAdditive, 500, 3000000000LL, 150000000LL, 1};
  repo.SaveForOrder("o1", {gst, vat});
  repo.SaveForOrder("o2", {vat});
  EXPECT_EQ(repo.ListForOrder("o1"), (std::vector<TOrderTaxLine>{vat, gst}));  // by sort order
  // All rows written by one save share a single created_at value.
  EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT created_at) FROM order_tax_lines WHERE order_id = 'o1'"), 1);

  repo.SaveForOrder("o1", {gst});
  EXPECT_EQ(repo.ListForOrder("o1"), std::vector<TOrderTaxLine>{gst});
  // Saving an empty list clears the order's lines, and other orders keep theirs.
  repo.SaveForOrder("o1", {});
  EXPECT_TRUE(repo.ListForOrder("o1").empty());
  EXPECT_EQ(repo.ListForOrder("o2").size(), 1u);  // other orders untouched
  EXPECT_TRUE(repo.ListForOrder(" ").empty());
}

TEST_F(TaxRepositoryTest, WritesBelongToTheCallersTransaction) {
  Db().ExecSql("INSERT INTO orders (order_id) VALUES ('o1')");
  {
    // Both repositories write through the open transaction, so its rollback removes the definition
    // and the tax line together.
    DbTransaction tx(Db());
    defs_.SetKoreaVatForStore(kStore, 1000);
    TOrderTaxLineRepository().SaveForOrder("o1", {{"KR_VAT", "VAT", TTaxCalcMode::tcmIncluded, 1000, 10, 1, 0}});
    // destroyed without commit: rolled back
  }
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM tax_definitions"), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM order_tax_lines"), 0);
}

}  // namespace
