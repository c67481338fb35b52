/*
 * Builds the catalog screens' modal edit dialogs on a shared base that owns the Cancel and confirm
 * buttons. Each constructor places its fields at fixed pixel positions and then calls PlaceButtons
 * to move the buttons under them. Execute sets the captions, loads a record into the fields and
 * runs the dialog modally; only on acceptance does it parse the fields back into the caller's
 * record. The confirm button goes through HandleOk, which closes the dialog only when the
 * subclass's Validate passes, so Execute can parse without checking again.
 */
#include "ui/catalog/catalog_edit_dialogs.h"

#include "core/app_locale.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "ui/catalog/menu_management_logic.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/popups/modal_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using MenuManagementLogic::kMaxMinSelectCount;

namespace {

// Sort orders are whole numbers from 0 up, as the catalog package takes them.
bool ParseSortOrder(const QString& text, int& value) { return CatalogDialogs::ParseWhole(text, value) && value >= 0; }

}  // namespace

namespace CatalogDialogs {

QString TextNameTooLong() {
  return LocalText(QStringLiteral("이름은 80자 이내로 입력해 주세요."), QStringLiteral("Names must be 80 characters or fewer."));
}

// Trims before parsing, so " 12 " gives 12 and true. Text that is not a base-10 integer gives
// false, and toInt then leaves 0 in value. A minus sign is accepted, so callers that need 0 or
// more check the range themselves.
bool ParseWhole(const QString& text, int& value) {
  bool ok = false;
  value = AppText::Trim(text).toInt(&ok, 10);
  return ok;
}

}  // namespace CatalogDialogs

// ------------------------------------------------------------------ base

TCatalogDialogBase::TCatalogDialogBase(QWidget* owner, int width, int height)
    : QDialog(owner ? owner->window() : nullptr) {
  AppFonts::EnsureInstalled();
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // This size is only a starting point: PlaceButtons sets the fixed height again from where the
  // buttons land.
  setFixedSize(width, height);
  setFont(AppFonts::UiFont(10));
  SetPanelColor(this, QColor(0xF8, 0xF8, 0xF8));
  setStyleSheet(QStringLiteral("QLabel{color:#1F2937;} QCheckBox{color:#1F2937;}"));
  cancel_ = new TAppTileButton(this);
  cancel_->SetBaseColor(Qt::white);
  cancel_->SetHoverColor(QColor(0xF3, 0xF4, 0xF6));
  cancel_->SetPressedColor(QColor(0xE5, 0xE7, 0xEB));
  cancel_->SetBorderColor(QColor(0xDB, 0xDB, 0xDB));
  cancel_->SetTextColor(QColor(0x1F, 0x29, 0x37));
  ok_ = new TAppTileButton(this);
  ok_->SetBaseColor(QColor(0x1E, 0xAA, 0xE7));
  ok_->SetHoverColor(QColor(0x4D, 0x7A, 0xCB));
  ok_->SetPressedColor(QColor(0x84, 0x62, 0xAB));
  ok_->SetBorderColor(Outline::None());
  ok_->SetTextColor(Qt::white);
  for (TAppTileButton* b : {cancel_, ok_}) {
    b->SetCornerRadius(8);
    b->setFont(AppFonts::UiFont(10, true));
    b->setCursor(Qt::PointingHandCursor);
  }
  // Cancel rejects at once, while the confirm button goes through HandleOk, so a failed Validate
  // keeps the dialog open.
  connect(cancel_, &TAppBaseButton::OnClick, this, [this] { reject(); });
  connect(ok_, &TAppBaseButton::OnClick, this, [this] { HandleOk(); });
  // Puts the buttons 56 pixels above the bottom, so PlaceButtons' recomputed height (y + 40 + 16)
  // equals the height passed in.
  PlaceButtons(height - 56);
}

QLabel* TCatalogDialogBase::AddLabel(int x, int y, int width) {
  auto* l = new QLabel(this);
  l->setGeometry(x, y, width, 20);
  l->setFont(AppFonts::UiFont(10, true));
  return l;
}

QLineEdit* TCatalogDialogBase::AddEdit(int x, int y, int width) {
  auto* e = new QLineEdit(this);
  e->setGeometry(x, y, width, 28);
  e->setFont(AppFonts::UiFont(10));
  return e;
}

QComboBox* TCatalogDialogBase::AddCombo(int x, int y, int width) {
  auto* c = new QComboBox(this);
  c->setGeometry(x, y, width, 28);
  c->setFont(AppFonts::UiFont(10));
  return c;
}

void TCatalogDialogBase::PlaceButtons(int y) {
  // Splits the width into two equal buttons, leaving a 20-pixel margin on each side and an 8-pixel
  // gap. For a 360-wide dialog, w is 156, Cancel spans 20 to 176 and the confirm button spans 184
  // to 340.
  const int w = (width() - 48) / 2;
  cancel_->setGeometry(20, y, w, 40);
  ok_->setGeometry(28 + w, y, w, 40);
  // Ends the dialog 16 pixels under the 40-high buttons. A subclass that calls this again after
  // adding its fields therefore replaces the height given to the base constructor.
  setFixedHeight(y + 40 + 16);
}

void TCatalogDialogBase::SetButtonCaptions(const QString& confirm) {
  cancel_->SetCaption(AppLocale::TextCancel());
  ok_->SetCaption(confirm);
}

// Always returns false, so a Validate can end with return Refuse(...). When field is null, focus
// stays where it is.
bool TCatalogDialogBase::Refuse(const QString& text, QWidget* field) {
  AppUIUtils::ShowMessageBox(this, text, AppLocale::TextNotice(), MsgFlags::Ok | MsgFlags::IconWarning);
  if (field) field->setFocus();
  return false;
}

void TCatalogDialogBase::HandleOk() {
  if (Validate()) accept();
}

// ------------------------------------------------------------------ category

TfrmCategoryEditDialog::TfrmCategoryEditDialog(QWidget* owner) : TCatalogDialogBase(owner, 360, 260) {
  lblName_ = AddLabel(20, 16, 320);
  edtName_ = AddEdit(20, 38, 320);
  lblSortOrder_ = AddLabel(20, 76, 320);
  edtSortOrder_ = AddEdit(20, 98, 320);
  lblTax_ = AddLabel(20, 136, 320);
  cboTax_ = AddCombo(20, 158, 320);
  // The buttons go 20 pixels under the tax combo, at y = 206, so the dialog ends up 206 + 40 + 16
  // = 262 high rather than the 260 passed above.
  PlaceButtons(158 + 28 + 20);
}

bool TfrmCategoryEditDialog::Execute(TMenuCategoryInfo& category) {
  // A blank CategoryId marks a new category and selects the add title instead of the edit title.
  setWindowTitle(AppText::IsBlank(category.CategoryId) ? AppLocale::TextAddCategoryTitle()
                                                       : AppLocale::TextEditCategoryTitle());
  lblName_->setText(AppLocale::TextCategoryName());
  lblSortOrder_->setText(AppLocale::TextSortOrder());
  lblTax_->setText(AppLocale::TextTaxTreatment());
  // Captions and combo items are set on every Execute. Clearing first keeps repeated calls from
  // stacking the three tax choices twice.
  cboTax_->clear();
  cboTax_->addItems({AppLocale::TextStoreDefault(),
                     AppLocale::TextTaxable(),
                     AppLocale::TextTaxExempt()});
  SetButtonCaptions(AppLocale::TextSave());
  edtName_->setText(category.Name);
  edtSortOrder_->setText(QString::number(category.SortOrder));
  // Index 0 means no category default (store default), 1 means taxable and 2 means exempt. The
  // read-back below maps the same indices the other way.
  cboTax_->setCurrentIndex(!category.HasDefaultTaxTreatment                              ? 0
                           : category.DefaultTaxTreatment == TTaxTreatment::ttExempt ? 2
                                                                                         : 1);
  if (ModalRunner::Exec(this) != QDialog::Accepted) return false;
  category.Name = AppText::Trim(edtName_->text());
  // The result is not checked, because Validate has already refused anything that is not a whole
  // number of 0 or more.
  CatalogDialogs::ParseWhole(edtSortOrder_->text(), category.SortOrder);
  // Any choice other than the store default sets HasDefaultTaxTreatment. With index 0,
  // DefaultTaxTreatment keeps its previous value.
  category.HasDefaultTaxTreatment = cboTax_->currentIndex() > 0;
  if (category.HasDefaultTaxTreatment)
    category.DefaultTaxTreatment = cboTax_->currentIndex() == 2 ? TTaxTreatment::ttExempt : TTaxTreatment::ttTaxable;
  return true;
}

bool TfrmCategoryEditDialog::Validate() {
  const QString name = AppText::Trim(edtName_->text());
  // Checks run in order (empty name, name too long, then sort order), and only the first fault is
  // reported and focused.
  if (name.isEmpty())
    return Refuse(AppLocale::TextEnterCategoryName(), edtName_);
  if (MenuManagementLogic::NameTooLong(name)) return Refuse(CatalogDialogs::TextNameTooLong(), edtName_);
  int sort = 0;
  if (!ParseSortOrder(edtSortOrder_->text(), sort)) return Refuse(AppLocale::TextInvalidSortOrder(), edtSortOrder_);
  return true;
}

// ------------------------------------------------------------------ option group

TfrmOptionGroupEditDialog::TfrmOptionGroupEditDialog(QWidget* owner) : TCatalogDialogBase(owner, 420, 350) {
  lblName_ = AddLabel(20, 16, 380);
  edtName_ = AddEdit(20, 38, 380);
  lblSelectionType_ = AddLabel(20, 76, 180);
  cboSelectionType_ = AddCombo(20, 98, 180);
  chkRequired_ = new QCheckBox(this);
  chkRequired_->setGeometry(220, 98, 180, 28);
  chkRequired_->setFont(AppFonts::UiFont(10, true));
  lblMinSelect_ = AddLabel(20, 136, 180);
  edtMinSelect_ = AddEdit(20, 158, 180);
  lblMaxSelect_ = AddLabel(220, 136, 180);
  edtMaxSelect_ = AddEdit(220, 158, 180);
  lblSortOrder_ = AddLabel(20, 196, 180);
  edtSortOrder_ = AddEdit(20, 218, 180);
  // The buttons sit 24 pixels below the sort-order field, at y = 270, which gives a fixed height
  // of 326.
  PlaceButtons(218 + 28 + 24);
}

bool TfrmOptionGroupEditDialog::Execute(TMenuOptionGroupLinkInfo& link) {
  setWindowTitle(LocalText(QStringLiteral("옵션 그룹 편집"), QStringLiteral("Edit Option Group")));
  lblName_->setText(AppLocale::TextGroupName());
  lblSelectionType_->setText(LocalText(QStringLiteral("선택 방식"), QStringLiteral("Selection Mode")));
  cboSelectionType_->clear();
  cboSelectionType_->addItems({LocalText(QStringLiteral("단일 선택"), QStringLiteral("Single Selection")),
                               LocalText(QStringLiteral("복수 선택"), QStringLiteral("Multiple Selection"))});
  chkRequired_->setText(LocalText(QStringLiteral("필수 선택"), QStringLiteral("Required")));
  lblMinSelect_->setText(LocalText(QStringLiteral("최소 선택 수"), QStringLiteral("Min Selections")));
  lblMaxSelect_->setText(LocalText(QStringLiteral("최대 선택 수"), QStringLiteral("Max Selections")));
  lblSortOrder_->setText(AppLocale::TextSortOrder());
  SetButtonCaptions(AppLocale::TextSave());
  edtName_->setText(link.Group.Name);
  cboSelectionType_->setCurrentIndex(link.Group.SelectionType == TOptionSelectionType::ostMultiple ? 1 : 0);
  // The required, min and max fields show the link's override values, not the group's own counts.
  chkRequired_->setChecked(link.IsRequiredOverride);
  edtMinSelect_->setText(QString::number(link.MinSelectOverride));
  edtMaxSelect_->setText(QString::number(link.MaxSelectOverride));
  edtSortOrder_->setText(QString::number(link.SortOrder));
  if (ModalRunner::Exec(this) != QDialog::Accepted) return false;
  int minSelect = 0;
  int maxSelect = 0;
  int sort = 0;
  CatalogDialogs::ParseWhole(edtMinSelect_->text(), minSelect);
  CatalogDialogs::ParseWhole(edtMaxSelect_->text(), maxSelect);
  CatalogDialogs::ParseWhole(edtSortOrder_->text(), sort);
  link.Group.Name = AppText::Trim(edtName_->text());
  link.Group.SelectionType =
      cboSelectionType_->currentIndex() == 1 ? TOptionSelectionType::ostMultiple : TOptionSelectionType::ostSingle;
  // Every accepted edit turns all three overrides on, even when the values equal the group's.
  link.HasRequiredOverride = true;
  link.IsRequiredOverride = chkRequired_->isChecked();
  link.HasMinSelectOverride = true;
  link.MinSelectOverride = minSelect;
  link.HasMaxSelectOverride = true;
  link.MaxSelectOverride = maxSelect;
  link.SortOrder = sort;
  // A blank OptionGroupId means the group is being created together with this link. The entered
  // counts and sort order also become the group's own, and the group starts active. An existing
  // group keeps its stored counts.
  if (AppText::IsBlank(link.Group.OptionGroupId)) {
    link.Group.MinSelectCount = minSelect;
    link.Group.MaxSelectCount = maxSelect;
    link.Group.SortOrder = sort;
    link.Group.IsActive = true;
  }
  return true;
}

bool TfrmOptionGroupEditDialog::Validate() {
  const QString name = AppText::Trim(edtName_->text());
  if (name.isEmpty())
    return Refuse(AppLocale::TextEnterOptionGroupName(),
                  edtName_);
  if (cboSelectionType_->currentIndex() < 0)
    return Refuse(AppLocale::TextChooseSelectionMode(),
                  cboSelectionType_);
  int minSelect = 0;
  int maxSelect = 0;
  int sort = 0;
  // Min must be from 0 to kMaxMinSelectCount and max must be at least 1. A min above max, such as
  // min 3 with max 2, is then refused on the min field.
  if (!CatalogDialogs::ParseWhole(edtMinSelect_->text(), minSelect) || minSelect < 0 || minSelect > kMaxMinSelectCount)
    return Refuse(AppLocale::TextInvalidMinSelection(),
                  edtMinSelect_);
  if (!CatalogDialogs::ParseWhole(edtMaxSelect_->text(), maxSelect) || maxSelect <= 0)
    return Refuse(AppLocale::TextInvalidMaxSelection(),
                  edtMaxSelect_);
  if (maxSelect < minSelect)
    return Refuse(AppLocale::TextMinSelectionExceedsMax(),
                  edtMinSelect_);
  if (!ParseSortOrder(edtSortOrder_->text(), sort)) return Refuse(AppLocale::TextInvalidSortOrder(), edtSortOrder_);
  return true;
}

// ------------------------------------------------------------------ option item

TfrmOptionItemEditDialog::TfrmOptionItemEditDialog(QWidget* owner) : TCatalogDialogBase(owner, 380, 280) {
  lblName_ = AddLabel(20, 16, 340);
  edtName_ = AddEdit(20, 38, 340);
  lblPriceDelta_ = AddLabel(20, 76, 160);
  edtPriceDelta_ = AddEdit(20, 98, 160);
  lblSortOrder_ = AddLabel(200, 76, 160);
  edtSortOrder_ = AddEdit(200, 98, 160);
  chkDefault_ = new QCheckBox(this);
  chkDefault_->setGeometry(20, 140, 340, 28);
  chkDefault_->setFont(AppFonts::UiFont(10, true));
  // The buttons go 24 pixels under the checkbox, at y = 192, so the dialog is 248 high.
  PlaceButtons(140 + 28 + 24);
}

bool TfrmOptionItemEditDialog::Execute(TOptionItemInfo& item, bool defaultAllowed) {
  setWindowTitle(AppLocale::TextEditOptionItemTitle());
  lblName_->setText(AppLocale::TextItemName());
  lblPriceDelta_->setText(AppLocale::TextAdditionalPrice());
  lblSortOrder_->setText(AppLocale::TextSortOrder());
  chkDefault_->setText(AppLocale::TextDefault());
  SetButtonCaptions(AppLocale::TextSave());
  edtName_->setText(item.Name);
  edtPriceDelta_->setText(AppMoney::FormatMoneyAmount(item.PriceDelta));
  edtSortOrder_->setText(QString::number(item.SortOrder));
  chkDefault_->setChecked(item.IsDefault);
  // When defaults are not allowed, the checkbox is disabled but still shows the stored state. The
  // read-back below then stores false regardless of the box.
  chkDefault_->setEnabled(defaultAllowed);
  if (ModalRunner::Exec(this) != QDialog::Accepted) return false;
  std::int32_t price = 0;
  // This is the same parser that Validate has already accepted, so its result flag is not needed
  // here.
  AppMoney::TryParseMoneyInt(AppText::Trim(edtPriceDelta_->text()), price);
  item.Name = AppText::Trim(edtName_->text());
  item.PriceDelta = price;
  CatalogDialogs::ParseWhole(edtSortOrder_->text(), item.SortOrder);
  item.IsDefault = defaultAllowed && chkDefault_->isChecked();
  return true;
}

bool TfrmOptionItemEditDialog::Validate() {
  if (AppText::Trim(edtName_->text()).isEmpty())
    return Refuse(AppLocale::TextEnterOptionItemName(),
                  edtName_);
  std::int32_t price = 0;
  // The extra price must parse as money and be 0 or more, so a negative delta is refused.
  if (!AppMoney::TryParseMoneyInt(AppText::Trim(edtPriceDelta_->text()), price) || price < 0)
    return Refuse(AppLocale::TextInvalidAdditionalPrice(),
                  edtPriceDelta_);
  int sort = 0;
  if (!ParseSortOrder(edtSortOrder_->text(), sort)) return Refuse(AppLocale::TextInvalidSortOrder(), edtSortOrder_);
  return true;
}

// ------------------------------------------------------------------ group select

TfrmOptionGroupSelectDialog::TfrmOptionGroupSelectDialog(QWidget* owner, const std::vector<TOptionGroupInfo>& groups)
    : TCatalogDialogBase(owner, 380, 180), groups_(groups) {
  lblGroup_ = AddLabel(20, 20, 340);
  cboGroups_ = AddCombo(20, 44, 340);
  // Rows are added in the order of groups_, so a combo row index is also an index into groups_.
  for (const TOptionGroupInfo& g : groups_) cboGroups_->addItem(g.Name);
  // No row is selected at first, so the user must pick one before Validate lets the dialog close.
  cboGroups_->setCurrentIndex(-1);
  // The buttons sit 40 pixels under the combo, at y = 112, so the dialog is 168 high rather than
  // 180.
  PlaceButtons(44 + 28 + 40);
}

bool TfrmOptionGroupSelectDialog::Execute(TOptionGroupInfo& group) {
  setWindowTitle(LocalText(QStringLiteral("기존 옵션 그룹 연결"), QStringLiteral("Connect Existing Group")));
  lblGroup_->setText(AppLocale::TextGroupName());
  SetButtonCaptions(LocalText(QStringLiteral("연결"), QStringLiteral("Connect")));
  if (ModalRunner::Exec(this) != QDialog::Accepted) return false;
  // The index is in range because the dialog was accepted only after Validate checked it against
  // groups_.
  group = groups_[static_cast<std::size_t>(cboGroups_->currentIndex())];
  return true;
}

bool TfrmOptionGroupSelectDialog::Validate() {
  const int index = cboGroups_->currentIndex();
  if (index < 0 || index >= static_cast<int>(groups_.size()))
    return Refuse(AppLocale::TextSelectOptionGroupToLink(),
                  cboGroups_);
  return true;
}
