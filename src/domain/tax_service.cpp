/*
 * Prices a cart's taxes for a store and keeps the store's tax definitions in line with its tax
 * mode. CalculateBreakdown loads the settings, which in the included mode may first rewrite the
 * definitions to KR_VAT. It then uses the stacked calculator when the store is outside that mode
 * and has active definitions, and the Korean included VAT calculator in every other case.
 * BreakdownToTotals and ApplyLineTaxes copy the result into totals and lines, and GetTaxLabel
 * names the tax for display. Each save writes the settings first, then the definitions.
 */
#include "domain/tax_service.h"

#include "core/app_text.h"
#include "data/database.h"
#include "domain/korea_included_vat_calculator.h"
#include "domain/stacked_tax_calculator.h"
#include "domain/store_tax_settings_repository.h"
#include "domain/tax_definition_repository.h"

namespace {

const QString kKoreaVatName = QStringLiteral("부가세");

// The rate as charged, decimals included: 10.5 % reads "부가세(10.5%)" as on the receipt.
QString KoreaVatLabel(std::int32_t rateBp) {
  return AppText::Fill(QStringLiteral("부가세(%s%%)"), {TaxTypes::RateBpToPercentText(rateBp)});
}

// Whether KR_VAT at this rate is already the store's only active tax.
bool KoreaVatInPlace(const std::vector<TTaxDefinition>& active, std::int32_t rateBp) {
  // No active tax, or more than one, counts as not in place and leads to a rewrite.
  if (active.size() != 1) return false;
  const TTaxDefinition& d = active.front();
  // This uses the same below-1 default as SetKoreaVatForStore, so a stored rate of 0 compares
  // against 1000 and does not trigger a rewrite on every load.
  const std::int32_t rate = rateBp < 1 ? 1000 : rateBp;
  return d.TaxCode == TaxTypes::KoreaVatTaxCode() && d.DisplayName == kKoreaVatName && d.RateBp == rate &&
         d.CalcMode == TTaxCalcMode::tcmIncluded;
}

bool StoreExists(const QString& storeProfileId) {
  Statement q = Db().NewQuery(QStringLiteral("SELECT 1 FROM store_profiles WHERE store_profile_id = :id LIMIT 1"));
  q.Bind("id", storeProfileId);
  return q.Step();
}

}  // namespace

TTaxService::TTaxService()
    : settingsRepository_(std::make_unique<TStoreTaxSettingsRepository>()),
      definitionRepository_(std::make_unique<TTaxDefinitionRepository>()) {}

TTaxService::~TTaxService() = default;

void TTaxService::LoadStoreTaxSettings(const QString& storeProfileId, TStoreTaxSettings& settings) {
  settingsRepository_->Load(storeProfileId, settings);
  // The settings are read first; a blank store, or a store outside the included mode, gets only
  // its settings.
  if (AppText::IsBlank(storeProfileId) || !TaxTypes::IsTaxIncludedMode(settings.TaxMode)) return;
  // A store without its row (not yet set up) prices with the defaults; there is
  // nothing to assign KR_VAT to, and pricing must not fail for it.
  if (!KoreaVatInPlace(definitionRepository_->ListActiveForStore(storeProfileId), settings.VatRateBp) &&
      StoreExists(storeProfileId))
    definitionRepository_->SetKoreaVatForStore(storeProfileId, settings.VatRateBp);
}

void TTaxService::SaveKoreaVatSettings(const QString& storeProfileId, const TStoreTaxSettings& settings) {
  TStoreTaxSettings korean = settings;
  // The copy is forced into the included mode whatever mode the caller passed.
  korean.TaxMode = TTaxMode::tmTaxIncluded;
  settingsRepository_->Save(storeProfileId, korean);
  definitionRepository_->SetKoreaVatForStore(storeProfileId, settings.VatRateBp);
}

void TTaxService::SaveInternationalSettings(const QString& storeProfileId, const TStoreTaxSettings& settings,
                                            const std::vector<TIntlTaxDraft>& drafts) {
  settingsRepository_->Save(storeProfileId, settings);
  definitionRepository_->ReplaceInternationalTaxes(storeProfileId, drafts);
}

std::vector<TTaxDefinition> TTaxService::ListActiveDefinitions(const QString& storeProfileId) {
  return definitionRepository_->ListActiveForStore(storeProfileId);
}

void TTaxService::CalculateBreakdown(const TCartLineView& lines, const TOrderDiscountState& orderDiscount,
                                     TCartTaxBreakdown& breakdown, const QString& storeProfileId) {
  TStoreTaxSettings settings;
  LoadStoreTaxSettings(storeProfileId, settings);
  // An included-mode store goes straight to Korean VAT. An additive store with taxes goes to the
  // stacked calculator, and an additive store without any falls through to Korean VAT.
  if (!TaxTypes::IsTaxIncludedMode(settings.TaxMode)) {
    const std::vector<TTaxDefinition> definitions = ListActiveDefinitions(storeProfileId);
    if (!definitions.empty()) {
      StackedTaxCalculator::CalcStackedTaxes(lines, orderDiscount, definitions, breakdown);
      return;
    }
  }
  // The Korean mode, and an international store without taxes: the store's VAT
  // rate applies as included VAT.
  KoreaIncludedVatCalculator::KoreaVat(lines, orderDiscount, settings, breakdown);
}

void TTaxService::ApplyLineTaxes(const TCartLineList& lines, const TCartTaxBreakdown& breakdown) {
  // Entries map by position; lines beyond the breakdown's entries get 0 and 0.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    TCartLine& line = *lines[i];
    if (i < breakdown.LineTaxes.size()) {
      line.NetAmount = breakdown.LineTaxes[i].NetAmount;
      line.TaxAmount = breakdown.LineTaxes[i].TaxAmount;
    } else {
      line.NetAmount = 0;
      line.TaxAmount = 0;
    }
  }
}

void TTaxService::BreakdownToTotals(const TCartTaxBreakdown& breakdown, TCartTotals& totals) {
  totals = TCartTotals{};
  totals.Subtotal = breakdown.Subtotal;
  totals.Discount = breakdown.Discount;
  totals.ServiceAmount = breakdown.ServiceAmount;
  totals.NetAmount = breakdown.NetAmount;
  totals.TaxAmount = breakdown.TaxAmount;
  totals.DeliveryFee = 0;
  totals.Total = breakdown.Total;
  totals.TaxLines = breakdown.TaxLines;
}

QString TTaxService::GetTaxLabel(const QString& storeProfileId, const TCartTotals& totals) {
  if (totals.TaxLines.size() == 1) {
    const TOrderTaxLine& line = totals.TaxLines.front();
    // A single additive line shows its own name. Any other single line shows the VAT label at that
    // line's rate, such as 1000 giving "부가세(10%)".
    return line.CalcMode == TTaxCalcMode::tcmAdditive ? line.TaxName : KoreaVatLabel(line.RateBp);
  }
  // With no tax lines, only an included-mode store gets a VAT label from its settings; more than
  // one line always falls through to "세금".
  if (totals.TaxLines.empty()) {
    TStoreTaxSettings settings;
    LoadStoreTaxSettings(storeProfileId, settings);
    if (TaxTypes::IsTaxIncludedMode(settings.TaxMode)) return KoreaVatLabel(settings.VatRateBp);
  }
  return QStringLiteral("세금");
}

TTaxTreatment TTaxService::EffectiveTaxTreatment(const QString& menuText, const QString& categoryText,
                                                 const TStoreTaxSettings& settings) {
  if (!AppText::IsBlank(menuText)) return TaxTypes::StrToTaxTreatment(menuText);
  if (!AppText::IsBlank(categoryText)) return TaxTypes::StrToTaxTreatment(categoryText);
  return settings.DefaultTaxTreatment;
}

TTaxTreatment TTaxService::MenuTaxTreatment(const TMenuCatalogItem& menu, const QString& storeProfileId) const {
  // A menu that takes the store's default reads the stored settings again on each call.
  if (!menu.TakesStoreTaxTreatment) return menu.EffectiveTaxTreatment;
  return settingsRepository_->Load(storeProfileId).DefaultTaxTreatment;
}
