#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Tax vocabulary and the records the tax engine reads and fills.
//
// Rates are whole basis points (1000 = 10 %, 1050 = 10.5 %), so a rate read from
// the database is written back exactly as it was.

enum class TTaxTreatment : std::uint8_t { ttTaxable = 0, ttExempt = 1 };

// How a store is taxed: 0 is the Korean mode (VAT inside the prices); 1 and 2 are
// the international mode (a list of taxes added on top) and are treated alike.
enum class TTaxMode : std::uint8_t { tmTaxIncluded = 0, tmTaxExcluded = 1, tmTaxAdditive = 2 };

enum class TTaxCalcMode : std::uint8_t { tcmIncluded = 0, tcmAdditive = 1 };

struct TStoreTaxSettings {
  TTaxMode TaxMode = TTaxMode::tmTaxIncluded;
  TTaxTreatment DefaultTaxTreatment = TTaxTreatment::ttTaxable;
  std::int32_t VatRateBp = 1000;
  bool ReceiptShowSupply = true;
  bool ReceiptShowTaxDetail = true;
};

struct TTaxDefinition {
  QString TaxDefinitionId;
  QString TaxCode;
  QString DisplayName;
  std::int32_t RateBp = 0;
  TTaxCalcMode CalcMode = TTaxCalcMode::tcmIncluded;
  QString JurisdictionLevel;
  QString JurisdictionCode;
  std::int32_t StackGroup = 1;
  std::int32_t SortOrder = 0;
  bool IsCompound = false;
  bool IsActive = true;
};

// One tax of an order, as stored in order_tax_lines.
struct TOrderTaxLine {
  QString TaxCode;
  QString TaxName;
  TTaxCalcMode CalcMode = TTaxCalcMode::tcmIncluded;
  std::int32_t RateBp = 0;
  std::int64_t BaseAmount = 0;
  std::int64_t TaxAmount = 0;
  std::int32_t SortOrder = 0;

  friend bool operator==(const TOrderTaxLine&, const TOrderTaxLine&) = default;
};

// One row the owner edits in the international mode.
struct TIntlTaxDraft {
  QString TaxCode;
  QString DisplayName;
  std::int32_t RateBp = 0;
};

// The tax result of one cart line, matched to the cart lines by position.
struct TCartLineTax {
  TTaxTreatment TaxTreatment = TTaxTreatment::ttTaxable;
  std::int64_t LineAmount = 0;  // after its share of the order discount; tax included in the Korean mode
  std::int64_t NetAmount = 0;   // supply value
  std::int64_t TaxAmount = 0;
};

struct TCartTaxBreakdown {
  std::int64_t Subtotal = 0;
  std::int64_t Discount = 0;
  std::int64_t ServiceAmount = 0;
  std::int64_t TaxableGross = 0;
  std::int64_t ExemptGross = 0;
  std::int64_t NetAmount = 0;
  std::int64_t TaxAmount = 0;
  std::int64_t Total = 0;
  std::vector<TCartLineTax> LineTaxes;
  std::vector<TOrderTaxLine> TaxLines;
};

namespace TaxTypes {

QString TaxTreatmentToStr(TTaxTreatment treatment);
TTaxTreatment StrToTaxTreatment(const QString& text);
TTaxTreatment ParseOptionalTaxTreatment(const QString& text, bool& hasValue);

QString TaxModeToStr(TTaxMode mode);
TTaxMode StrToTaxMode(const QString& text);
QString TaxCalcModeToStr(TTaxCalcMode mode);
TTaxCalcMode StrToTaxCalcMode(const QString& text);
bool IsTaxIncludedMode(TTaxMode mode);

QString KoreaVatTaxCode();  // "KR_VAT"
TStoreTaxSettings DefaultStoreTaxSettings();

// 1000 -> "10", 1050 -> "10.5", 725 -> "7.25" (at most two decimals, no trailing zeros).
QString RateBpToPercentText(std::int32_t rateBp);
// 1050 -> "10", 99 -> "0".
QString RateBpToWholePercentText(std::int32_t rateBp);
// "부가세(10%)".
QString TaxLineLabel(const QString& name, std::int32_t rateBp);

// "10,5" or "10.5" -> 1050. The text is read exactly (no binary float), rounded to
// a whole basis point with ties to even. A negative number, anything that is not a
// plain decimal number, or a rate beyond 32 bits gives false and rateBp = -1.
bool TryParsePercentToRateBp(const QString& text, std::int32_t& rateBp);

void ResetCartTaxBreakdown(TCartTaxBreakdown& breakdown);

}  // namespace TaxTypes
