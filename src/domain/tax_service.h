#pragma once

#include "domain/cart_line_list.h"
#include "domain/discount_types.h"
#include "domain/menu_catalog_types.h"
#include "domain/sales_flow_types.h"
#include "domain/tax_types.h"

#include <QString>

#include <memory>
#include <vector>

class TStoreTaxSettingsRepository;
class TTaxDefinitionRepository;

// Prices the taxes of a cart in the store's mode (Korean included VAT, or stacked
// additive taxes), turns the result into cart totals, and saves the tax settings
// for the settings screen.
class TTaxService {
 public:
  TTaxService();
  virtual ~TTaxService();
  TTaxService(const TTaxService&) = delete;
  TTaxService& operator=(const TTaxService&) = delete;

  // The store's settings. A store in the Korean mode has KR_VAT at its rate as its
  // only active tax; the definitions are brought in line only when they differ, so
  // pricing a cart never rewrites them.
  void LoadStoreTaxSettings(const QString& storeProfileId, TStoreTaxSettings& settings);
  void SaveKoreaVatSettings(const QString& storeProfileId, const TStoreTaxSettings& settings);
  void SaveInternationalSettings(const QString& storeProfileId, const TStoreTaxSettings& settings,
                                 const std::vector<TIntlTaxDraft>& drafts);
  std::vector<TTaxDefinition> ListActiveDefinitions(const QString& storeProfileId);

  virtual void CalculateBreakdown(const TCartLineView& lines, const TOrderDiscountState& orderDiscount,
                                  TCartTaxBreakdown& breakdown, const QString& storeProfileId);
  void CalculateBreakdown(const TCartLineList& lines, const TOrderDiscountState& orderDiscount,
                          TCartTaxBreakdown& breakdown, const QString& storeProfileId) {
    CalculateBreakdown(ViewOfLines(lines), orderDiscount, breakdown, storeProfileId);
  }

  // Each line's NetAmount and TaxAmount from the breakdown entry at its position
  // (0 and 0 for a line without one).
  static void ApplyLineTaxes(const TCartLineList& lines, const TCartTaxBreakdown& breakdown);
  static void BreakdownToTotals(const TCartTaxBreakdown& breakdown, TCartTotals& totals);

  // "부가세(10%)", an additive tax's own name, or "세금" (Korean in every language).
  QString GetTaxLabel(const QString& storeProfileId, const TCartTotals& totals);

  // The menu's own treatment when its text is not blank, else the category's
  // default when that is not blank, else the store's default.
  static TTaxTreatment EffectiveTaxTreatment(const QString& menuText, const QString& categoryText,
                                             const TStoreTaxSettings& settings);
  // The treatment a menu sells with now: a menu that takes the store's default
  // takes it as stored at this moment, like the VAT rate and mode a cart is
  // priced with, not as it was when the menu was read.
  TTaxTreatment MenuTaxTreatment(const TMenuCatalogItem& menu, const QString& storeProfileId) const;

 private:
  std::unique_ptr<TStoreTaxSettingsRepository> settingsRepository_;
  std::unique_ptr<TTaxDefinitionRepository> definitionRepository_;
};
