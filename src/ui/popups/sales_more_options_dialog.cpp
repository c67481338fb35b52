/*
 * Offers a choice through a fixed-size modal dialog with three stacked full-width tiles. Two of
 * them store an option key in selectedOption_ and accept; the third rejects. The caller reads
 * SelectedOption after the dialog returns. reject clears it, so every way of dismissing leaves it
 * empty.
 */
#include "ui/popups/sales_more_options_dialog.h"

#include "core/app_locale.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"

namespace {

// Each tile is 472 wide at x 24, centred in the 520-wide dialog. Callers stack them 88 apart: 72
// high plus a 16-pixel gap.
TAppTileButton* MakeTile(QWidget* parent, int top, const QColor& text, const QColor& border) {
  auto* tile = new TAppTileButton(parent);
  tile->setGeometry(24, top, 472, 72);
  tile->SetCenterText(true);
  tile->SetCornerRadius(16);
  tile->SetBaseColor(QColor(0xFF, 0xFF, 0xFF));
  tile->SetHoverColor(QColor(0xF3, 0xF4, 0xF6));
  tile->SetPressedColor(QColor(0xE5, 0xE7, 0xEB));
  tile->SetTextColor(text);
  tile->SetBorderColor(border);
  QFont font = AppFonts::UiFont(12, true);
  // A pixel size replaces the point size UiFont set, so the captions have a fixed pixel height.
  font.setPixelSize(16);
  tile->setFont(font);
  tile->setCursor(Qt::PointingHandCursor);
  return tile;
}

}  // namespace

TfrmSalesMoreOptions::TfrmSalesMoreOptions(QWidget* owner) : QDialog(owner ? owner->window() : nullptr) {
  AppFonts::EnsureInstalled();
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(520, 308);
  SetPanelColor(this, QColor(0xFF, 0xFF, 0xFF));
  setWindowTitle(LocalText(QStringLiteral("추가 옵션"), QStringLiteral("More Options")));
  const QColor blue(0x3B, 0x82, 0xF6);
  prePayment_ = MakeTile(this, 24, blue, blue);
  prePayment_->SetCaption(LocalText(QStringLiteral("선결제"), QStringLiteral("Prepayment")));
  dutchPay_ = MakeTile(this, 112, blue, blue);
  dutchPay_->SetCaption(LocalText(QStringLiteral("더치페이"), QStringLiteral("Dutch Pay")));
  close_ = MakeTile(this, 200, QColor(0x1F, 0x29, 0x37), QColor(0xE5, 0xE7, 0xEB));
  close_->SetCaption(AppLocale::TextClose());
  connect(prePayment_, &TAppBaseButton::OnClick, this, [this] {
    selectedOption_ = QStringLiteral("pre_payment");
    accept();
  });
  connect(dutchPay_, &TAppBaseButton::OnClick, this, [this] {
    selectedOption_ = QStringLiteral("dutch_pay");
    accept();
  });
  connect(close_, &TAppBaseButton::OnClick, this, [this] { reject(); });
}

// Clearing here covers the Close tile, Escape and the title-bar close alike, since QDialog routes
// all three to reject.
void TfrmSalesMoreOptions::reject() {
  selectedOption_.clear();
  QDialog::reject();
}
