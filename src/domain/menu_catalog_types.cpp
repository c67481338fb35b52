/*
 * Converts an option group's selection type to and from its stored text, and builds the automatic
 * discount a menu gives its cart lines.
 */
#include "domain/menu_catalog_types.h"

#include "core/app_text.h"

namespace MenuCatalogTypes {

QString OptionSelectionTypeToStr(TOptionSelectionType type) {
  return type == TOptionSelectionType::ostMultiple ? QStringLiteral("multiple") : QStringLiteral("single");
}

TOptionSelectionType StrToOptionSelectionType(const QString& text) {
  return AppText::SameText(text, QStringLiteral("multiple")) ? TOptionSelectionType::ostMultiple
                                                             : TOptionSelectionType::ostSingle;
}

TLineDiscountState MenuItemAutoDiscountState(const TMenuCatalogItem& item) {
  TLineDiscountState state;
  // The source is fixed to the menu rule and the other fields are copied as they are, so a menu
  // whose kind is dkNone yields a state of kind dkNone.
  state.Source = TDiscountSource::dsAutoMenuRule;
  state.Kind = item.AutoDiscountKind;
  state.Value = item.AutoDiscountValue;
  state.MinQuantity = item.AutoDiscountMinQuantity;
  state.Reason = item.AutoDiscountReason;
  return state;
}

}  // namespace MenuCatalogTypes
