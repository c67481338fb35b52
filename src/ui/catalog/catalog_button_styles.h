#pragma once

class TAppTileButton;
class TAppImageList;

// The three looks of the catalog screens' tile buttons: primary (blue, add and
// save), secondary (white, edit and the header buttons) and danger (red text,
// delete and disconnect); 35 high, corner radius `radius`, an optional icon.
namespace CatalogButtonStyles {

void Primary(TAppTileButton* button, int radius, TAppImageList* icons = nullptr, int icon = -1);
void Secondary(TAppTileButton* button, int radius, TAppImageList* icons = nullptr, int icon = -1);
// `dialogBase`: the menu edit dialog's tinted base (#ECEDFD) in place of white.
void Danger(TAppTileButton* button, int radius, TAppImageList* icons = nullptr, int icon = -1, bool dialogBase = false);

}  // namespace CatalogButtonStyles
