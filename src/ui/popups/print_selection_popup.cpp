/*
 * Shows a fixed-size modal dialog of stacked tiles asking which document to print again. Each tile
 * stores its tag in choice_ when clicked and closes the dialog: accepted for a document, rejected
 * for Close. Execute runs the dialog through ModalRunner and turns anything but acceptance into
 * kNone. The receipt and interim-bill tiles share one position, and isTableSession shows exactly
 * one of them.
 */
#include "ui/popups/print_selection_popup.h"

#include "core/app_locale.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/popups/modal_runner.h"

#include <QLabel>

TfrmPrintSelectionPopup::TfrmPrintSelectionPopup(QWidget* owner, bool isTableSession)
    : QDialog(owner ? owner->window() : nullptr) {
  AppFonts::EnsureInstalled();
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(380, 300);
  setFont(AppFonts::UiFont(10));
  SetPanelColor(this, QColor(0xFF, 0xFF, 0xFF));
  setWindowTitle(AppLocale::TextPrintSelectionTitle());

  auto* title = new QLabel(AppLocale::TextSelectPrintType(), this);
  title->setGeometry(30, 24, 320, 28);
  title->setFont(AppFonts::UiFont(14, true));
  title->setStyleSheet(QStringLiteral("color:#1F2937;"));

  // The receipt and bill tiles both sit at top 74, and the visibility set below leaves only one of
  // them on screen.
  receipt_ = MakeTile(kCustomerReceipt, 74);
  receipt_->SetCaption(AppLocale::TextCustomerReceipt());
  bill_ = MakeTile(kInterimBill, 74);
  bill_->SetCaption(AppLocale::TextInterimBill());
  kitchen_ = MakeTile(kKitchenTicket, 138);
  kitchen_->SetCaption(AppLocale::TextKitchenOrderTicket());
  close_ = MakeTile(kNone, 202);
  close_->SetCaption(AppLocale::TextClose());
  close_->SetBaseColor(QColor(0xFF, 0xFF, 0xFF));
  close_->SetBorderColor(QColor(0xE5, 0xE7, 0xEB));
  close_->SetTextColor(QColor(0x1F, 0x29, 0x37));
  receipt_->setVisible(!isTableSession);
  bill_->setVisible(isTableSession);
}

TAppTileButton* TfrmPrintSelectionPopup::MakeTile(int tag, int top) {
  auto* tile = new TAppTileButton(this);
  tile->setGeometry(30, top, 320, 52);
  AppTileButton::ApplyChoiceLook(tile);
  tile->SetTag(tag);
  // Close also writes kNone to choice_, but it rejects, so Execute returns kNone without reading
  // Choice.
  connect(tile, &TAppBaseButton::OnClick, this, [this, tag] {
    choice_ = static_cast<std::uint8_t>(tag);
    if (tag == kNone)
      reject();
    else
      accept();
  });
  return tile;
}

std::uint8_t TfrmPrintSelectionPopup::Execute(QWidget* owner, bool isTableSession) {
  TfrmPrintSelectionPopup popup(owner, isTableSession);
  // The window's own close button also gives a non-accepted result, and with it kNone.
  if (ModalRunner::Exec(&popup) != QDialog::Accepted) return kNone;
  return popup.Choice();
}
