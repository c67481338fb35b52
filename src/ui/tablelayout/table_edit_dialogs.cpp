/*
 * Small modal form that asks for a name and a sort order. The shared base validates both fields on
 * Save and stays open with a warning until they pass. The two subclasses only set their texts,
 * with the title chosen by whether the record has an id. Their static Execute writes the trimmed
 * name and the sort order back into the caller's record only when the dialog is accepted.
 */
#include "ui/tablelayout/table_edit_dialogs.h"

#include "core/app_locale.h"
#include "core/app_text.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"

#include <QLabel>
#include <QLineEdit>

using AppLocale::LocalText;

namespace {

// Gives both buttons a common look: rounded corners, a bold font and a hand cursor.
void StyleDialogButton(TAppTileButton* b, const QColor& base, const QColor& hover, const QColor& pressed,
                       const Outline& border, const QColor& text) {
  AppTileButton::SetLook(b, base, hover, pressed, border, text);
  b->SetCornerRadius(8);
  QFont font = AppFonts::UiFont(11, true);
  // The pixel size replaces the size that UiFont set, so both buttons render at 15 px.
  font.setPixelSize(15);
  b->setFont(font);
  b->setCursor(Qt::PointingHandCursor);
}

}  // namespace

TNameSortOrderDialog::TNameSortOrderDialog(QWidget* owner) : QDialog(owner) {
  AppFonts::EnsureInstalled();
  setModal(true);
  setFixedSize(420, 212);
  SetPanelColor(this, QColor(0xF8, 0xF8, 0xF8));
  setFont(AppFonts::UiFont(9));
  const QColor ink(0x1F, 0x29, 0x37);
  lblName_ = AppWidgets::MakeLabel(this, 9, true, ink);
  lblName_->setGeometry(24, 20, 372, 18);
  edtName_ = new QLineEdit(this);
  edtName_->setGeometry(24, 42, 372, 25);
  lblSortOrder_ = AppWidgets::MakeLabel(this, 9, true, ink);
  lblSortOrder_->setGeometry(24, 84, 372, 18);
  // The sort order starts at 10 until SetValues replaces it.
  edtSortOrder_ = new QLineEdit(QStringLiteral("10"), this);
  edtSortOrder_->setGeometry(24, 106, 180, 25);
  btnCancel_ = new TAppTileButton(this);
  btnCancel_->setGeometry(24, 156, 180, 40);
  StyleDialogButton(btnCancel_, Qt::white, QColor(0xF3, 0xF4, 0xF6), QColor(0xE5, 0xE7, 0xEB),
                    Outline(QColor(0xDB, 0xDB, 0xDB)), ink);
  btnOk_ = new TAppTileButton(this);
  btnOk_->setGeometry(216, 156, 180, 40);
  StyleDialogButton(btnOk_, QColor(0x1E, 0xAA, 0xE7), QColor(0x4D, 0x7A, 0xCB), QColor(0x84, 0x62, 0xAB),
                    Outline::None(), Qt::white);
  connect(btnOk_, &TAppBaseButton::OnClick, this, [this] { btnOkClick(); });
  connect(btnCancel_, &TAppBaseButton::OnClick, this, [this] { btnCancelClick(); });
}

TNameSortOrderDialog::TInputError TNameSortOrderDialog::CheckInput(const QString& name, const QString& sortOrder,
                                                                   int& sortOrderValue) {
  // The name is checked first, so when both fields are bad only the name error is reported.
  if (AppText::Trim(name).isEmpty()) return TInputError::EmptyName;
  bool ok = false;
  const int value = AppText::Trim(sortOrder).toInt(&ok);
  // " 5 " gives 5, while "-1", "abc" or an empty field give InvalidSortOrder. On any error
  // sortOrderValue is left untouched.
  if (!ok || value < 0) return TInputError::InvalidSortOrder;
  sortOrderValue = value;
  return TInputError::None;
}

void TNameSortOrderDialog::SetTexts(const QString& nameLabel, const QString& emptyNameMessage, const QString& title) {
  lblName_->setText(nameLabel);
  lblSortOrder_->setText(AppLocale::TextSortOrder());
  btnCancel_->SetCaption(AppLocale::TextCancel());
  btnOk_->SetCaption(AppLocale::TextSave());
  emptyNameMessage_ = emptyNameMessage;
  setWindowTitle(title);
}

void TNameSortOrderDialog::SetValues(const QString& name, int sortOrder) {
  edtName_->setText(name);
  edtSortOrder_->setText(QString::number(sortOrder));
}

QString TNameSortOrderDialog::EnteredName() const { return AppText::Trim(edtName_->text()); }

// The text is parsed again without a check; it is valid only after acceptance, which btnOkClick
// grants only once CheckInput has passed.
int TNameSortOrderDialog::EnteredSortOrder() const { return AppText::Trim(edtSortOrder_->text()).toInt(); }

void TNameSortOrderDialog::btnOkClick() {
  int sortOrder = 0;
  // Each error warns and moves focus to the field at fault. Returning early keeps the dialog open.
  switch (CheckInput(edtName_->text(), edtSortOrder_->text(), sortOrder)) {
    case TInputError::EmptyName:
      AppUIUtils::ShowMessageBox(this, emptyNameMessage_, AppLocale::TextNotice(), MsgFlags::Ok | MsgFlags::IconWarning);
      edtName_->setFocus();
      return;
    case TInputError::InvalidSortOrder:
      AppUIUtils::ShowMessageBox(this, AppLocale::TextInvalidSortOrder(), AppLocale::TextNotice(),
                                 MsgFlags::Ok | MsgFlags::IconWarning);
      edtSortOrder_->setFocus();
      return;
    case TInputError::None: break;
  }
  accept();
}

void TNameSortOrderDialog::btnCancelClick() { reject(); }

// ------------------------------------------------------------------ group

TfrmTableLayoutEditDialog::TfrmTableLayoutEditDialog(QWidget* owner) : TNameSortOrderDialog(owner) { ApplyLanguage(); }

void TfrmTableLayoutEditDialog::ApplyLanguage() {
  // The constructor calls this before Load, so until then the title is the add title.
  SetTexts(LocalText(QStringLiteral("그룹명"), QStringLiteral("Group Name")), AppLocale::TextEnterTableGroupName(),
           editing_ ? AppLocale::TextEditTableGroupTitle() : AppLocale::TextAddTableGroupTitle());
}

void TfrmTableLayoutEditDialog::Load(const TTableLayoutInfo& layout) {
  // A blank or whitespace-only id counts as a new record. ApplyLanguage runs again because
  // `editing_` may have changed.
  editing_ = !AppText::Trim(layout.LayoutId).isEmpty();
  ApplyLanguage();
  SetValues(layout.Name, layout.SortOrder);
}

bool TfrmTableLayoutEditDialog::Execute(QWidget* owner, TTableLayoutInfo& layout) {
  TfrmTableLayoutEditDialog dialog(owner);
  dialog.Load(layout);
  // On cancel the record is left unchanged. On save only the name and sort order are overwritten.
  if (dialog.exec() != QDialog::Accepted) return false;
  layout.Name = dialog.EnteredName();
  layout.SortOrder = dialog.EnteredSortOrder();
  return true;
}

// ------------------------------------------------------------------ table

TfrmTableEditDialog::TfrmTableEditDialog(QWidget* owner) : TNameSortOrderDialog(owner) { ApplyLanguage(); }

void TfrmTableEditDialog::ApplyLanguage() {
  SetTexts(LocalText(QStringLiteral("테이블명"), QStringLiteral("Table Name")), AppLocale::TextEnterTableName(),
           editing_ ? AppLocale::TextEditTableTitle() : AppLocale::TextAddTableTitle());
}

void TfrmTableEditDialog::Load(const TTableInfo& table) {
  // Same rule as for groups: a non-blank table id switches the title to edit.
  editing_ = !AppText::Trim(table.TableId).isEmpty();
  ApplyLanguage();
  SetValues(table.Name, table.SortOrder);
}

bool TfrmTableEditDialog::Execute(QWidget* owner, TTableInfo& table) {
  TfrmTableEditDialog dialog(owner);
  dialog.Load(table);
  // Only the name and sort order are copied back, and only when the dialog is accepted.
  if (dialog.exec() != QDialog::Accepted) return false;
  table.Name = dialog.EnteredName();
  table.SortOrder = dialog.EnteredSortOrder();
  return true;
}
