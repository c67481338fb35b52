/*
 * Builds the receipt printer page and moves its state between the printer profile repository, the
 * widgets and two snapshots of what is stored. ReloadData loads the receipt profile into
 * connection_ and the snapshots. The connection dialog changes only connection_. SavePrinter
 * writes the checkbox and connection_ into the reloaded profile and then refreshes the snapshots,
 * which HasUnsavedChanges compares against. The barcode checkbox bypasses all of this and is
 * written to the store context service on every click. LayoutSection stacks the widgets at fixed
 * offsets and fits the scroll root to their total height.
 */
#include "ui/settings/settings_receipt_section.h"

#include "core/app_clock.h"
#include "core/app_locale.h"
#include "core/app_text.h"
#include "data/store_context_service.h"
#include "printing/printer_profile_repository.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/vcl_compat.h"
#include "ui/settings/printer_connection_card.h"
#include "ui/settings/printer_connection_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>

#include <algorithm>

// ApplyLanguage runs last because it sets every caption and also performs the first layout. By
// then all the widgets it touches exist.
TfraSettingsReceiptSection::TfraSettingsReceiptSection(QWidget* owner) : TSettingsSection(owner) {
  resize(756, 680);
  scrollContent_ = SettingsStyle::MakeScrollBox(this, pnlRoot_);
  lblPrinterTitle_ = SettingsStyle::MakeLabel(pnlRoot_, 16, true, SettingsStyle::kTextColor);
  chkReceiptEnabled_ = new QCheckBox(pnlRoot_);
  chkReceiptEnabled_->setFont(AppFonts::UiFont(11));
  chkReceiptEnabled_->setChecked(true);
  fraConnectionCard_ = new TfraPrinterConnectionCard(pnlRoot_);
  // The card only reports the click. The dialog runs inside RunGuarded, which is the same wrapper
  // SavePrinter uses.
  connect(fraConnectionCard_, &TfraPrinterConnectionCard::OnConfigureClick, this, [this](QWidget*) {
    SettingsStyle::RunGuarded(QString(), [this] { HandleConnectionCardClick(); });
  });
  btnSavePrinter_ = new TAppBaseButton(pnlRoot_);
  btnSavePrinter_->setFont(AppFonts::UiFont(10, true));
  btnSavePrinter_->setCursor(Qt::PointingHandCursor);
  SettingsStyle::ApplyRole(btnSavePrinter_, TSettingsRole::Primary);
  connect(btnSavePrinter_, &TAppBaseButton::OnClick, this, [this](QWidget*) { SavePrinter(); });
  pnlBarcode_ = AppWidgets::MakePanel(pnlRoot_, QColor(0xFFFFFF));
  lblBarcodeTitle_ = SettingsStyle::MakeLabel(pnlBarcode_, 11, true, SettingsStyle::kTextColor);
  chkReceiptBarcode_ = new QCheckBox(pnlBarcode_);
  chkReceiptBarcode_->setFont(AppFonts::UiFont(11));
  connect(chkReceiptBarcode_, &QCheckBox::clicked, this, [this](bool) { HandleBarcodeClick(); });
  ApplyLanguage();
}

void TfraSettingsReceiptSection::ApplyLanguage() {
  lblPrinterTitle_->setText(LocalText(QStringLiteral("영수증 프린터 설정"), QStringLiteral("Receipt Printer Settings")));
  chkReceiptEnabled_->setText(LocalText(QStringLiteral("프린터 사용"), QStringLiteral("Enabled")));
  btnSavePrinter_->SetCaption(AppLocale::TextSave());
  lblBarcodeTitle_->setText(LocalText(QStringLiteral("바코드 출력"), QStringLiteral("Barcode Printing")));
  chkReceiptBarcode_->setText(
      LocalText(QStringLiteral("영수증에 주문번호 바코드 출력"), QStringLiteral("Print order number barcode on receipts")));
  // Refreshed here too, so the card's summary is rebuilt in the new language.
  fraConnectionCard_->UpdateCard(connection_);
  LayoutSection();
}

void TfraSettingsReceiptSection::ReloadData() {
  TPrinterProfile profile;
  TPrinterProfileRepository().LoadReceiptProfile(profile);
  // connection_ and storedConnection_ start equal, and the checkbox is set from storedEnabled_, so
  // HasUnsavedChanges is false right after a reload.
  connection_ = PrinterTypes::ConfigOf(profile);
  storedConnection_ = connection_;
  // A printer not stored yet is offered as used.
  storedEnabled_ = AppText::IsBlank(profile.PrinterId) || profile.IsEnabled;
  chkReceiptEnabled_->setChecked(storedEnabled_);
  fraConnectionCard_->UpdateCard(connection_);
  chkReceiptBarcode_->setChecked(TStoreContextService::ReceiptBarcodeEnabled());
  LayoutSection();
}

void TfraSettingsReceiptSection::HandleConnectionCardClick() {
  // The dialog edits a copy, so cancelling it leaves connection_ and the card untouched.
  TPrinterConnectionConfig edited = connection_;
  if (!TfrmPrinterConnectionDialog::Execute(this, edited, QString())) return;
  connection_ = edited;
  fraConnectionCard_->UpdateCard(connection_);
  LayoutSection();
}

bool TfraSettingsReceiptSection::HasUnsavedChanges() {
  // The barcode option is not compared because HandleBarcodeClick already stores it.
  return connection_ != storedConnection_ || chkReceiptEnabled_->isChecked() != storedEnabled_;
}

bool TfraSettingsReceiptSection::SavePrinter() {
  const QString errorPrefix =
      LocalText(QStringLiteral("저장 중 오류가 발생하였습니다: "), QStringLiteral("An error occurred while saving: "));
  // Returns RunGuarded's result. The snapshots are updated only after repository.Save returns, so
  // if saving throws they keep their old values and the edits still count as unsaved.
  return SettingsStyle::RunGuarded(errorPrefix, [this] {
    TPrinterProfileRepository repository;
    TPrinterProfile profile;
    // The profile is loaded again instead of building one from the widgets, so fields this page
    // does not edit keep their stored values.
    repository.LoadReceiptProfile(profile);
    const QString now = TAppClock::NowIsoText();
    if (AppText::IsBlank(profile.PrinterId)) {
      // A blank PrinterId means nothing is stored yet. The profile is then rebuilt from defaults
      // with a fresh id and CreatedAt. A stored profile keeps its id and CreatedAt.
      profile = TPrinterProfile{};
      profile.PrinterId = TAppId::NewId();
      profile.PrinterRole = QStringLiteral("receipt");
      profile.ProfileCode = QStringLiteral("receipt_main");
      profile.DisplayName = QStringLiteral("Main Receipt Printer");
      profile.SortOrder = 1;
      profile.CreatedAt = now;
      // The defaults of a new printer; a stored one keeps the width and station
      // the owner does not edit here.
      profile.PaperWidthMm = 80;
      profile.StationCode = QStringLiteral("POS1");
    }
    // Only the enabled flag, the three connection fields and UpdatedAt are overwritten on an
    // existing profile.
    profile.IsEnabled = chkReceiptEnabled_->isChecked();
    profile.ConnectionType = connection_.ConnectionType;
    profile.ConnectionValue1 = connection_.ConnectionValue1;
    profile.ConnectionValue2 = connection_.ConnectionValue2;
    profile.UpdatedAt = now;
    repository.Save(profile);
    storedConnection_ = connection_;
    storedEnabled_ = profile.IsEnabled;
    VclCompat::ShowMessage(
        LocalText(QStringLiteral("프린터 설정이 저장되었습니다."), QStringLiteral("Printer settings have been saved.")));
  });
}

void TfraSettingsReceiptSection::HandleBarcodeClick() {
  // Stored at once and kept out of HasUnsavedChanges, so it never triggers the leave prompt.
  SettingsStyle::RunGuarded(QString(), [this] { TStoreContextService::SetReceiptBarcodeEnabled(chkReceiptBarcode_->isChecked()); });
}

void TfraSettingsReceiptSection::LayoutSection() {
  // ApplyLanguage can call this, so it returns early while pnlRoot_ has not been set.
  if (!pnlRoot_) return;
  const auto place = [this](int rootWidth) {
    // Worked example at width 756: inner is 708. With a card height of 120, the save button sits
    // at 84+120+8=212, the barcode panel at 212+40+24=276, and the returned total is
    // 276+104+12=392.
    const int inner = std::max(0, rootWidth - 48);
    lblPrinterTitle_->setGeometry(24, 12, inner, 28);
    chkReceiptEnabled_->setGeometry(24, 48, inner, 28);
    const int cardHeight = fraConnectionCard_->HeightForWidth(inner);
    fraConnectionCard_->setGeometry(24, 84, inner, cardHeight);
    const int saveTop = 84 + cardHeight + 8;
    btnSavePrinter_->setGeometry(24, saveTop, SettingsStyle::ButtonWidth(btnSavePrinter_, 120), 40);
    const int barcodeTop = saveTop + 40 + 24;
    pnlBarcode_->setGeometry(0, barcodeTop, rootWidth, 104);
    lblBarcodeTitle_->setGeometry(20, 20, std::max(0, rootWidth - 40), 28);
    chkReceiptBarcode_->setGeometry(20, 56, std::max(0, rootWidth - 40), 28);
    return barcodeTop + 104 + 12;
  };
  // The first pass lays out at the section's own width to get the content height. If FitScrollRoot
  // returns a width other than width(), a second pass lays out again at the root's actual width.
  const int total = place(width());
  if (SettingsStyle::FitScrollRoot(this, scrollContent_, pnlRoot_, total) != width()) place(pnlRoot_->width());
}
