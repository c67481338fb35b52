/*
 * Reads and writes the tax columns of one store_profiles row. An id that is blank after trimming,
 * or one with no row, leaves the TaxTypes defaults in place.
 */
#include "domain/store_tax_settings_repository.h"

#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/database.h"

void TStoreTaxSettingsRepository::Load(const QString& storeProfileId, TStoreTaxSettings& settings) const {
  settings = TaxTypes::DefaultStoreTaxSettings();
  const QString id = AppText::Trim(storeProfileId);
  if (id.isEmpty()) return;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT tax_mode, default_tax_treatment, vat_rate_bp, receipt_show_supply, receipt_show_tax_detail "
      "FROM store_profiles WHERE store_profile_id = :store_profile_id"));
  q.Bind(":store_profile_id", id);
  // With no row, the settings keep the defaults assigned at the start.
  if (!q.Step()) return;
  settings.TaxMode = TaxTypes::StrToTaxMode(q.Text("tax_mode"));
  settings.DefaultTaxTreatment = TaxTypes::StrToTaxTreatment(q.Text("default_tax_treatment"));
  const std::int64_t rate = q.Int64("vat_rate_bp");
  // Any rate outside 1 to the int32 maximum reads as 1000 bp, so the narrowing cast only ever sees
  // values that fit.
  settings.VatRateBp = rate < 1 || rate > 2147483647 ? 1000 : static_cast<std::int32_t>(rate);
  settings.ReceiptShowSupply = q.Int64("receipt_show_supply") != 0;
  settings.ReceiptShowTaxDetail = q.Int64("receipt_show_tax_detail") != 0;
}

void TStoreTaxSettingsRepository::Save(const QString& storeProfileId, const TStoreTaxSettings& settings) const {
  const QString id = AppText::Trim(storeProfileId);
  // A blank id writes nothing. An id with no row matches nothing in the UPDATE.
  if (id.isEmpty()) return;
  Statement q = Db().NewQuery(QStringLiteral(
      "UPDATE store_profiles SET tax_mode = :tax_mode, default_tax_treatment = :default_tax_treatment, "
      "vat_rate_bp = :vat_rate_bp, receipt_show_supply = :receipt_show_supply, "
      "receipt_show_tax_detail = :receipt_show_tax_detail, updated_at = :updated_at "
      "WHERE store_profile_id = :store_profile_id"));
  // updated_at is stamped on every save, and the two receipt flags bind as booleans.
  q.Bind(":tax_mode", TaxTypes::TaxModeToStr(settings.TaxMode))
      .Bind(":default_tax_treatment", TaxTypes::TaxTreatmentToStr(settings.DefaultTaxTreatment))
      .Bind(":vat_rate_bp", settings.VatRateBp < 1 ? 1000 : settings.VatRateBp)
      .Bind(":receipt_show_supply", settings.ReceiptShowSupply)
      .Bind(":receipt_show_tax_detail", settings.ReceiptShowTaxDetail)
      .Bind(":updated_at", TAppClock::NowIsoText())
      .Bind(":store_profile_id", id);
  q.Exec();
}
