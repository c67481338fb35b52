/*
 * Gives a tile button one of three colour schemes. Each public style sets the base, hover,
 * pressed, border and text colours and then calls Common for what all three share: corner radius,
 * no shadow, bold font, pointer cursor and icon spacing.
 */
#include "ui/catalog/catalog_button_styles.h"

#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"

namespace {

void Common(TAppTileButton* b, int radius, TAppImageList* icons, int icon) {
  b->SetCornerRadius(radius);
  b->SetShadow(false);
  b->SetIconSpacing(6);
  b->setFont(AppFonts::UiFont(10, true));
  b->setCursor(Qt::PointingHandCursor);
  // The icon list and index are applied only together. A null list or a negative index, such as
  // the header's default of -1, leaves the button's images as they were.
  if (icons && icon >= 0) {
    b->SetImages(icons);
    b->SetImageIndex(icon);
  }
}

}  // namespace

namespace CatalogButtonStyles {

void Primary(TAppTileButton* b, int radius, TAppImageList* icons, int icon) {
  b->SetBaseColor(QColor(0x3B, 0x82, 0xF6));
  b->SetHoverColor(QColor(0x25, 0x78, 0xE9));
  b->SetPressedColor(QColor(0x12, 0x61, 0xD2));
  b->SetBorderColor(QColor(0x3B, 0x82, 0xF6));
  b->SetTextColor(Qt::white);
  Common(b, radius, icons, icon);
}

void Secondary(TAppTileButton* b, int radius, TAppImageList* icons, int icon) {
  b->SetBaseColor(Qt::white);
  b->SetHoverColor(QColor(0xF3, 0xF4, 0xF6));
  b->SetPressedColor(QColor(0xE5, 0xE7, 0xEB));
  b->SetBorderColor(QColor(0xD1, 0xD5, 0xDB));
  b->SetTextColor(QColor(0x1F, 0x29, 0x37));
  Common(b, radius, icons, icon);
}

void Danger(TAppTileButton* b, int radius, TAppImageList* icons, int icon, bool dialogBase) {
  // Each colour here chooses between two values on dialogBase; only the red text colour is the
  // same in both cases.
  b->SetBaseColor(dialogBase ? QColor(0xEC, 0xED, 0xFD) : QColor(Qt::white));
  b->SetHoverColor(dialogBase ? QColor(0xF3, 0xF4, 0xF6) : QColor(0xEC, 0xED, 0xFD));
  b->SetPressedColor(dialogBase ? QColor(0xE5, 0xE7, 0xEB) : QColor(0xEC, 0xED, 0xFD));
  b->SetBorderColor(dialogBase ? QColor(0xE5, 0xE7, 0xEB) : QColor(0xD1, 0xD5, 0xDB));
  b->SetTextColor(QColor(0xEF, 0x44, 0x44));
  Common(b, radius, icons, icon);
}

}  // namespace CatalogButtonStyles
