#pragma once

#include "domain/discount_types.h"
#include "domain/tax_types.h"

#include <QString>

#include <cstdint>
#include <vector>

enum class TOptionSelectionType : std::uint8_t { ostSingle = 0, ostMultiple = 1 };

struct TMenuCategoryInfo {
  QString CategoryId;
  QString CategoryCode;
  QString Name;
  std::int32_t SortOrder = 0;
  bool IsActive = false;
  bool HasDefaultTaxTreatment = false;  // default_tax_treatment is not NULL
  TTaxTreatment DefaultTaxTreatment = TTaxTreatment::ttTaxable;
  QString KitchenPrinterProfileCode;
};

// A menu (product) as the cashier sells it.
struct TMenuCatalogItem {
  QString MenuId;
  QString MenuCode;
  QString CategoryId;
  QString Name;
  QString Description;
  std::int64_t BasePrice = 0;  // minor units
  std::int32_t SortOrder = 0;
  bool IsSoldOut = false;
  bool IsHidden = false;
  bool IsRecommended = false;
  bool HasTaxTreatment = false;  // tax_treatment is not NULL
  TTaxTreatment TaxTreatment = TTaxTreatment::ttTaxable;
  // The menu's own treatment, else its category's default, else the store's;
  // computed when the row is read.
  TTaxTreatment EffectiveTaxTreatment = TTaxTreatment::ttTaxable;
  // Neither the menu nor its category names a treatment: the store's default
  // decides, as it stands when the menu is sold (TTaxService::MenuTaxTreatment).
  bool TakesStoreTaxTreatment = false;
  TDiscountKind AutoDiscountKind = TDiscountKind::dkNone;
  std::int64_t AutoDiscountValue = 0;
  std::int32_t AutoDiscountMinQuantity = 0;
  QString AutoDiscountReason;
  QString KitchenPrinterProfileCode;
};

struct TOptionItemInfo {
  QString OptionItemId;
  QString OptionGroupId;
  QString ItemCode;
  QString Name;
  std::int64_t PriceDelta = 0;
  bool IsDefault = false;
  bool IsHidden = false;
  std::int32_t SortOrder = 0;
};

struct TOptionGroupInfo {
  QString OptionGroupId;
  QString StoreProfileId;
  QString GroupCode;
  QString Name;
  TOptionSelectionType SelectionType = TOptionSelectionType::ostSingle;
  std::int32_t MinSelectCount = 0;
  std::int32_t MaxSelectCount = 0;
  bool AllowDuplicate = false;
  std::int32_t SortOrder = 0;
  bool IsActive = false;
  std::vector<TOptionItemInfo> Items;
};

// An option group attached to a menu, with the menu's own overrides of the
// group's rules. Without an override the value fields carry the group's rule when
// the link comes from the menu's link list.
struct TMenuOptionGroupLinkInfo {
  QString MenuOptionGroupId;
  QString MenuId;
  QString OptionGroupId;
  std::int32_t SortOrder = 0;
  bool HasRequiredOverride = false;
  bool IsRequiredOverride = false;
  bool HasMinSelectOverride = false;
  std::int32_t MinSelectOverride = 0;
  bool HasMaxSelectOverride = false;
  std::int32_t MaxSelectOverride = 0;
  TOptionGroupInfo Group;
};

namespace MenuCatalogTypes {

// "multiple" for ostMultiple, "single" otherwise.
QString OptionSelectionTypeToStr(TOptionSelectionType type);
// "multiple" (ASCII case ignored, not trimmed) is ostMultiple; anything else ostSingle.
TOptionSelectionType StrToOptionSelectionType(const QString& text);

// The automatic discount rule a new cart line of this menu starts with.
TLineDiscountState MenuItemAutoDiscountState(const TMenuCatalogItem& item);

}  // namespace MenuCatalogTypes
