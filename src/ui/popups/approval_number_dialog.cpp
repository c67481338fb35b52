/*
 * Builds a fixed-size modal dialog with a wrapped message, a one-line number box and Cancel/Record
 * tiles, and hands back the typed approval number through the static Execute. Record and Enter
 * both go through HandleOk, which keeps the dialog open on a blank box by putting focus back
 * instead of closing. Execute runs the dialog through ModalRunner and returns the trimmed text
 * only when the dialog was accepted.
 */
#include "ui/popups/approval_number_dialog.h"

#include "core/app_locale.h"
#include "core/app_text.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/popups/modal_runner.h"

#include <QLabel>
#include <QLineEdit>

namespace {

const QColor kDark(0x1F, 0x29, 0x37);

// Shared styling for both tiles: radius, bold font and hand cursor are the same, and only the
// colours passed in differ between Cancel and Record.
void Look(TAppTileButton* b, const QColor& base, const QColor& hover, const QColor& pressed, const QColor& border,
          const QColor& text) {
  AppTileButton::SetLook(b, base, hover, pressed, Outline(border), text);
  b->SetCornerRadius(8);
  b->setFont(AppFonts::UiFont(10, true));
  b->setCursor(Qt::PointingHandCursor);
}

}  // namespace

TfrmApprovalNumberDialog::TfrmApprovalNumberDialog(QWidget* owner, const QString& text)
    : QDialog(owner ? owner->window() : nullptr) {
  AppFonts::EnsureInstalled();
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(472, 300);
  SetPanelColor(this, QColor(0xF8, 0xF8, 0xF8));
  setFont(AppFonts::UiFont(10));
  setWindowTitle(LocalText(QStringLiteral("카드 승인 확인"), QStringLiteral("Card Approval Check")));

  message_ = new QLabel(text, this);
  message_->setGeometry(24, 20, 424, 132);
  message_->setWordWrap(true);
  message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  message_->setFont(AppFonts::UiFont(10));
  message_->setStyleSheet(QStringLiteral("color:#1F2937;"));

  numberTitle_ = new QLabel(LocalText(QStringLiteral("승인번호"), QStringLiteral("Approval No.")), this);
  numberTitle_->setGeometry(24, 160, 424, 22);
  numberTitle_->setFont(AppFonts::UiFont(10, true));
  numberTitle_->setStyleSheet(QStringLiteral("color:#1F2937;"));
  number_ = new QLineEdit(this);
  number_->setGeometry(24, 186, 424, 32);
  // The card agent's wire carries an approval number in 8 places; a few more
  // are let through so that a mistyped blank is not cut silently.
  number_->setMaxLength(12);

  cancel_ = new TAppTileButton(this);
  cancel_->setGeometry(24, 236, 208, 40);
  Look(cancel_, QColor(0xFF, 0xFF, 0xFF), QColor(0xF3, 0xF4, 0xF6), QColor(0xE5, 0xE7, 0xEB), QColor(0xDB, 0xDB, 0xDB),
       kDark);
  cancel_->SetCaption(AppLocale::TextCancel());
  ok_ = new TAppTileButton(this);
  ok_->setGeometry(240, 236, 208, 40);
  Look(ok_, QColor(0x1E, 0xAA, 0xE7), QColor(0x4D, 0x7A, 0xCB), QColor(0x84, 0x62, 0xAB), QColor(0x1E, 0xAA, 0xE7),
       QColor(0xFF, 0xFF, 0xFF));
  ok_->SetCaption(LocalText(QStringLiteral("기록"), QStringLiteral("Record")));
  connect(cancel_, &TAppBaseButton::OnClick, this, [this] { reject(); });
  connect(ok_, &TAppBaseButton::OnClick, this, [this] { HandleOk(); });
  // Enter in the number box takes the same blank check as the Record tile, so a keyboard confirm
  // cannot accept an empty number either.
  connect(number_, &QLineEdit::returnPressed, this, [this] { HandleOk(); });
}

void TfrmApprovalNumberDialog::HandleOk() {
  // A blank entry leaves the dialog open with no message; the only sign is focus going back to the
  // box.
  if (AppText::IsBlank(number_->text())) {
    number_->setFocus();
    return;
  }
  accept();
}

bool TfrmApprovalNumberDialog::Execute(QWidget* owner, const QString& text, QString& approvalNo) {
  TfrmApprovalNumberDialog dialog(owner, text);
  if (ModalRunner::Exec(&dialog) != QDialog::Accepted) return false;
  // The number is trimmed after the loop ends, and an empty result gives false even though the
  // dialog was accepted, so a caller never records an empty number.
  approvalNo = AppText::Trim(dialog.number_->text());
  return !approvalNo.isEmpty();
}
