/*
 * Runs the add-or-edit dialog for one menu and keeps its option groups in a working copy that is
 * only handed back to the caller. The constructor builds every control at fixed pixel positions,
 * then reads the store's option groups into pool_. ApplyLanguage fills captions and combo entries.
 * Execute loads the menu, runs the dialog modally and, only after Validate has let HandleOk
 * accept, copies the fields and links_ back. Every option action edits links_, and itemIndexes_ in
 * step with it, then rebuilds both lists through SelectLink or RefreshGroupList so the right group
 * and item stay selected.
 */
#include "ui/catalog/menu_edit_dialog.h"

#include "core/app_locale.h"
#include "core/app_money.h"
#include "core/app_text.h"
#include "ui/catalog/catalog_button_styles.h"
#include "ui/catalog/catalog_edit_dialogs.h"
#include "ui/catalog/menu_management_logic.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/ui_assets.h"
#include "ui/popups/modal_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

namespace Logic = MenuManagementLogic;

namespace {

// Group rows store their rule text under this role; item rows never set it, so the delegate reads
// a null string for them and draws a single line.
constexpr int kSecondLineRole = Qt::UserRole + 1;

// Rows of the two option lists: a rounded card per row, peach when selected; the
// group rows carry their rule text on a second, grey line.
class TOptionRowDelegate : public QStyledItemDelegate {
 public:
  // rowHeight_ fixes every row's height: MakeList passes 56 for group rows, which have two lines,
  // and 42 for item rows, which have one.
  TOptionRowDelegate(QObject* parent, int rowHeight) : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), rowHeight_);
  }

  // The card is inset 2 px at top and bottom, so gaps show between rows, and the text is inset 12
  // px on each side. A non-null second line selects the two-line layout with a bold first line;
  // otherwise one regular line is centred vertically.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillRect(option.rect, QColor(0xF8, 0xFA, 0xFC));
    const QRect card = option.rect.adjusted(0, 2, 0, -2);
    const bool selected = option.state & QStyle::State_Selected;
    p->setPen(Qt::NoPen);
    p->setBrush(selected ? QColor(0xFF, 0xF1, 0xEA) : QColor(0xF7, 0xF8, 0xFA));
    p->drawRoundedRect(card, 6, 6);
    const QRect text = card.adjusted(12, 0, -12, 0);
    const QString second = index.data(kSecondLineRole).toString();
    QFont font = AppFonts::UiFont(9, !second.isNull());
    p->setFont(font);
    p->setPen(QColor(0x1F, 0x29, 0x37));
    const QString first = index.data(Qt::DisplayRole).toString();
    if (second.isNull()) {
      p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(first, Qt::ElideRight, text.width()));
    } else {
      // In a 56 px group row the first line spans top+8 to top+26 and the second spans top+28 to
      // top+46, which leaves a 10 px margin below the card's text.
      p->drawText(QRect(text.left(), option.rect.top() + 8, text.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(font).elidedText(first, Qt::ElideRight, text.width()));
      const QFont regular = AppFonts::UiFont(9);
      p->setFont(regular);
      p->setPen(QColor(0x6B, 0x72, 0x80));
      p->drawText(QRect(text.left(), option.rect.top() + 28, text.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(regular).elidedText(second, Qt::ElideRight, text.width()));
    }
    // Restoring undoes the pen, brush, font and antialiasing set above, so the next row starts
    // from the list's own painter state.
    p->restore();
  }

 private:
  int rowHeight_;
};

QListWidget* MakeList(QWidget* parent, int rowHeight) {
  auto* list = new QListWidget(parent);
  list->setFrameShape(QFrame::NoFrame);
  list->setStyleSheet(QStringLiteral("QListWidget{background:#F8FAFC;}"));
  // The delegate is parented to the list, so it is destroyed along with it.
  list->setItemDelegate(new TOptionRowDelegate(list, rowHeight));
  list->setCursor(Qt::PointingHandCursor);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

// These captions also appear inside the summary hints in RefreshItemList, so each hint names its
// button by the exact same text.
QString TextGroupButton() { return LocalText(QStringLiteral("그룹"), QStringLiteral("Group")); }
QString TextItemButton() { return LocalText(QStringLiteral("항목"), QStringLiteral("Item")); }

}  // namespace

// Parenting to the owner's top-level window rather than the owner widget ties the dialog to that
// window. A null service is replaced by a default TMenuCatalogService.
TfrmMenuEditDialog::TfrmMenuEditDialog(QWidget* owner, const QString& storeProfileId,
                                       const std::vector<TMenuCategoryInfo>& categories,
                                       std::shared_ptr<TMenuCatalogService> service)
    : QDialog(owner ? owner->window() : nullptr),
      storeProfileId_(storeProfileId),
      categories_(categories),
      service_(service ? std::move(service) : std::make_shared<TMenuCatalogService>()) {
  AppFonts::EnsureInstalled();
  // The order matters: the controls must exist before ApplyLanguage sets their captions. pool_ is
  // read once per dialog, so groups created in another dialog later are not seen here.
  BuildControls();
  pool_ = service_->ListOptionGroups(storeProfileId_);
  ApplyLanguage();
}

void TfrmMenuEditDialog::BuildControls() {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(860, 680);
  setFont(AppFonts::UiFont(10));
  SetPanelColor(this, Qt::white);
  setStyleSheet(QStringLiteral("QLabel{color:#1F2937;} QCheckBox{color:#1F2937;}"));
  const auto label = [this](int x, int y, int w, bool bold = true) {
    auto* l = new QLabel(this);
    l->setGeometry(x, y, w, 20);
    l->setFont(AppFonts::UiFont(10, bold));
    return l;
  };
  const auto edit = [this](int x, int y, int w) {
    auto* e = new QLineEdit(this);
    e->setGeometry(x, y, w, 28);
    return e;
  };
  const auto combo = [this](int x, int y, int w) {
    auto* c = new QComboBox(this);
    c->setGeometry(x, y, w, 28);
    return c;
  };
  lblName_ = label(20, 14, 400);
  edtName_ = edit(20, 36, 820);
  lblCategory_ = label(20, 72, 400);
  cboCategory_ = combo(20, 94, 400);
  lblPrice_ = label(440, 72, 400);
  edtPrice_ = edit(440, 94, 400);
  chkSoldOut_ = new QCheckBox(this);
  chkSoldOut_->setGeometry(20, 130, 400, 24);
  lblAutoDiscountTitle_ = label(20, 160, 400);
  lblAutoDiscountTitle_->setFont(AppFonts::UiFont(11, true));
  lblAutoDiscountKind_ = label(20, 186, 190, false);
  cboAutoDiscountKind_ = combo(20, 208, 190);
  lblAutoDiscountValue_ = label(220, 186, 190, false);
  edtAutoDiscountValue_ = edit(220, 208, 190);
  lblAutoDiscountMinQuantity_ = label(420, 186, 190, false);
  edtAutoDiscountMinQuantity_ = edit(420, 208, 190);
  lblAutoDiscountReason_ = label(620, 186, 220, false);
  edtAutoDiscountReason_ = edit(620, 208, 220);
  lblTax_ = label(620, 242, 220);
  cboTax_ = combo(620, 262, 220);
  cboTax_->setFixedHeight(24);
  // activated fires only on user choices; LoadMenu calls ApplyAutoDiscountRule itself after
  // setting the index from code.
  connect(cboAutoDiscountKind_, &QComboBox::activated, this, [this] { ApplyAutoDiscountRule(); });

  // Option area: groups on the left, the selected group's items on the right.
  auto* optionArea = new QWidget(this);
  optionArea->setGeometry(0, 298, 860, 326);
  SetPanelColor(optionArea, QColor(0xF8, 0xFA, 0xFC));
  // lower() puts this panel beneath every sibling, so the labels, buttons and lists placed over
  // its area stay visible.
  optionArea->lower();
  lblOptionConfigTitle_ = label(20, 304, 400);
  lblOptionConfigTitle_->setFont(AppFonts::UiFont(11, true));
  lblOptionGroups_ = label(20, 332, 364);
  // The summary names the group and its rules, or says what to do next; in most
  // languages that takes a second line, which the item pane has room for above
  // its buttons (the group pane's title is on the left only).
  lblOptionSummary_ = label(440, 320, 400, false);
  lblOptionSummary_->setFont(AppFonts::UiFont(9));
  lblOptionSummary_->setFixedHeight(36);
  lblOptionSummary_->setWordWrap(true);
  lblOptionSummary_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  const auto tile = [this](int x, int w) {
    auto* b = new TAppTileButton(this);
    b->setGeometry(x, 358, w, 35);
    return b;
  };
  TdmUiAssets* assets = dmUiAssets::UiAssets();
  btnAddOptionGroup_ = tile(20, 100);
  CatalogButtonStyles::Primary(btnAddOptionGroup_, 8, assets->WhiteIcons, 0);
  btnEditOptionGroup_ = tile(128, 100);
  CatalogButtonStyles::Secondary(btnEditOptionGroup_, 8, assets->DarkIcons, 1);
  btnUnlinkOptionGroup_ = tile(236, 148);
  CatalogButtonStyles::Danger(btnUnlinkOptionGroup_, 8, assets->DangerIcons, 0, true);
  btnAddOptionItem_ = tile(440, 100);
  CatalogButtonStyles::Primary(btnAddOptionItem_, 8, assets->WhiteIcons, 0);
  btnEditOptionItem_ = tile(548, 100);
  CatalogButtonStyles::Secondary(btnEditOptionItem_, 8, assets->DarkIcons, 1);
  btnDeleteOptionItem_ = tile(656, 100);
  CatalogButtonStyles::Danger(btnDeleteOptionItem_, 8, assets->DangerIcons, 1, true);
  lstOptionGroups_ = MakeList(this, 56);
  lstOptionGroups_->setGeometry(20, 401, 364, 215);
  lstOptionItems_ = MakeList(this, 42);
  lstOptionItems_->setGeometry(440, 401, 400, 215);

  addGroupMenu_ = new QMenu(this);
  miAddNewGroup_ = addGroupMenu_->addAction(QString());
  miLinkExistingGroup_ = addGroupMenu_->addAction(QString());
  connect(miAddNewGroup_, &QAction::triggered, this, [this] { CreateNewGroup(); });
  connect(miLinkExistingGroup_, &QAction::triggered, this, [this] { LinkExistingGroup(); });
  // The "Group" tile does no work itself: it opens the menu at its bottom-left corner, mapped to
  // global coordinates, and the two menu entries do the work.
  connect(btnAddOptionGroup_, &TAppBaseButton::OnClick, this, [this] {
    addGroupMenu_->popup(btnAddOptionGroup_->mapToGlobal(QPoint(0, btnAddOptionGroup_->height())));
  });
  connect(btnEditOptionGroup_, &TAppBaseButton::OnClick, this, [this] { EditOptionGroup(); });
  connect(btnUnlinkOptionGroup_, &TAppBaseButton::OnClick, this, [this] { UnlinkOptionGroup(); });
  connect(btnAddOptionItem_, &TAppBaseButton::OnClick, this, [this] { AddOptionItem(); });
  connect(btnEditOptionItem_, &TAppBaseButton::OnClick, this, [this] { EditOptionItem(); });
  connect(btnDeleteOptionItem_, &TAppBaseButton::OnClick, this, [this] { DeleteOptionItem(); });
  connect(lstOptionGroups_, &QListWidget::itemClicked, this, [this] { RefreshItemList(); });
  connect(lstOptionGroups_, &QListWidget::itemDoubleClicked, this, [this] { EditOptionGroup(); });
  // Remembers the clicked item row for the current group, so returning to that group in
  // RefreshItemList selects the same item again.
  connect(lstOptionItems_, &QListWidget::itemClicked, this, [this] {
    const int link = SelectedLink();
    if (link >= 0) itemIndexes_[static_cast<std::size_t>(link)] = lstOptionItems_->currentRow();
  });
  connect(lstOptionItems_, &QListWidget::itemDoubleClicked, this, [this] { EditOptionItem(); });

  auto* bottom = new QWidget(this);
  bottom->setGeometry(0, 624, 860, 56);
  SetPanelColor(bottom, QColor(0xF8, 0xFA, 0xFC));
  btnCancel_ = new TAppTileButton(bottom);
  // The buttons are right-aligned with a 20 px margin and an 8 px gap: Cancel's x is
  // 860-20-130-8-130 = 572 and OK's is 860-20-130 = 710.
  btnCancel_->setGeometry(860 - 20 - 130 - 8 - 130, 8, 130, 40);
  CatalogButtonStyles::Secondary(btnCancel_, 8, assets->DarkIcons, 7);
  btnCancel_->SetBorderColor(QColor(0xE5, 0xE7, 0xEB));
  btnOk_ = new TAppTileButton(bottom);
  btnOk_->setGeometry(860 - 20 - 130, 8, 130, 40);
  CatalogButtonStyles::Primary(btnOk_, 8);
  connect(btnCancel_, &TAppBaseButton::OnClick, this, [this] { reject(); });
  // OK does not accept directly; HandleOk accepts only if Validate passes.
  connect(btnOk_, &TAppBaseButton::OnClick, this, [this] { HandleOk(); });
}

void TfrmMenuEditDialog::ApplyLanguage() {
  // newMenu_ is set by LoadMenu, so this title is right only once LoadMenu has run; the
  // constructor's call shows the "add" title first.
  setWindowTitle(newMenu_ ? AppLocale::TextAddMenuTitle()
                          : AppLocale::TextEditMenuTitle());
  lblName_->setText(LocalText(QStringLiteral("메뉴명"), QStringLiteral("Menu Name")));
  lblCategory_->setText(LocalText(QStringLiteral("분류"), QStringLiteral("Category")));
  lblPrice_->setText(LocalText(QStringLiteral("가격"), QStringLiteral("Price")));
  chkSoldOut_->setText(LocalText(QStringLiteral("품절 상태 (주문 불가)"), QStringLiteral("Out of Stock")));
  lblAutoDiscountTitle_->setText(LocalText(QStringLiteral("자동 할인 설정"), QStringLiteral("Auto Discount")));
  lblAutoDiscountKind_->setText(LocalText(QStringLiteral("할인 방식"), QStringLiteral("Discount Type")));
  lblAutoDiscountValue_->setText(LocalText(QStringLiteral("할인 값"), QStringLiteral("Discount Value")));
  lblAutoDiscountMinQuantity_->setText(LocalText(QStringLiteral("최소 수량"), QStringLiteral("Min Quantity")));
  lblAutoDiscountReason_->setText(LocalText(QStringLiteral("할인 사유"), QStringLiteral("Discount Reason")));
  lblTax_->setText(AppLocale::TextTaxTreatment());
  lblOptionConfigTitle_->setText(LocalText(QStringLiteral("옵션 설정"), QStringLiteral("Option Setup")));
  lblOptionGroups_->setText(LocalText(QStringLiteral("옵션 그룹"), QStringLiteral("Option Groups")));
  // Refilling the entries would reset the selection, so the old index is put back; this keeps a
  // language switch from losing the chosen discount kind, tax treatment or category.
  const auto refill = [](QComboBox* box, const QStringList& entries) {
    const int selected = box->currentIndex();
    box->clear();
    box->addItems(entries);
    box->setCurrentIndex(selected);
  };
  // The position of each entry matters: index 0 is none, 1 is a fixed amount and 2 is a
  // percentage, and LoadMenu, Execute, Validate and ApplyAutoDiscountRule all rely on these
  // numbers.
  refill(cboAutoDiscountKind_, {LocalText(QStringLiteral("없음"), QStringLiteral("None")),
                                LocalText(QStringLiteral("정액 할인 (원)"), QStringLiteral("Fixed Discount")),
                                LocalText(QStringLiteral("정률 할인 (%)"), QStringLiteral("Percentage Discount"))});
  // Index 0 means no tax treatment of its own (HasTaxTreatment false), 1 means taxable and 2 means
  // exempt.
  refill(cboTax_, {AppLocale::TextCategoryDefault(),
                   AppLocale::TextTaxable(),
                   AppLocale::TextTaxExempt()});
  QStringList names;
  for (const TMenuCategoryInfo& c : categories_) names << c.Name;
  refill(cboCategory_, names);
  btnAddOptionGroup_->SetCaption(TextGroupButton());
  btnEditOptionGroup_->SetCaption(AppLocale::TextEdit());
  btnUnlinkOptionGroup_->SetCaption(LocalText(QStringLiteral("연결 해제"), QStringLiteral("Disconnect")));
  btnAddOptionItem_->SetCaption(TextItemButton());
  btnEditOptionItem_->SetCaption(AppLocale::TextEdit());
  btnDeleteOptionItem_->SetCaption(AppLocale::TextDelete());
  miAddNewGroup_->setText(LocalText(QStringLiteral("새 그룹 만들기"), QStringLiteral("Create New Group")));
  miLinkExistingGroup_->setText(LocalText(QStringLiteral("기존 그룹 연결"), QStringLiteral("Connect Existing Group")));
  btnCancel_->SetCaption(AppLocale::TextCancel());
  btnOk_->SetCaption(AppLocale::TextSave());
}

void TfrmMenuEditDialog::LoadMenu(const TMenuCatalogItem& menu) {
  // A blank MenuId marks a new menu; ApplyLanguage runs again so the title matches.
  newMenu_ = AppText::IsBlank(menu.MenuId);
  ApplyLanguage();
  edtName_->setText(menu.Name);
  edtPrice_->setText(AppMoney::FormatMoneyAmount(menu.BasePrice));
  chkSoldOut_->setChecked(menu.IsSoldOut);
  const int kind = menu.AutoDiscountKind == TDiscountKind::dkAmount    ? 1
                   : menu.AutoDiscountKind == TDiscountKind::dkPercent ? 2
                                                                       : 0;
  cboAutoDiscountKind_->setCurrentIndex(kind);
  // Only the fixed-amount value is formatted as money; a percentage such as 15 is shown as plain
  // "15".
  edtAutoDiscountValue_->setText(kind == 1 ? AppMoney::FormatMoneyAmount(menu.AutoDiscountValue)
                                           : QString::number(menu.AutoDiscountValue));
  edtAutoDiscountMinQuantity_->setText(QString::number(menu.AutoDiscountMinQuantity));
  edtAutoDiscountReason_->setText(menu.AutoDiscountReason);
  // For kind 0 this disables the discount fields and overwrites the values just loaded with "0",
  // "0" and an empty reason.
  ApplyAutoDiscountRule();
  cboTax_->setCurrentIndex(!menu.HasTaxTreatment                              ? 0
                           : menu.TaxTreatment == TTaxTreatment::ttExempt ? 2
                                                                          : 1);
  // If no category id matches, the index stays -1 and the combo shows no selection; Validate then
  // refuses until one is chosen.
  int category = -1;
  for (int i = 0; i < static_cast<int>(categories_.size()); ++i)
    if (categories_[static_cast<std::size_t>(i)].CategoryId == menu.CategoryId) category = i;
  cboCategory_->setCurrentIndex(category);
  const QString menuId = AppText::Trim(menu.MenuId);
  // A new menu starts with no links; an existing menu loads its saved links from the service.
  // itemIndexes_ gets one -1 per link, because the two vectors are indexed together everywhere.
  links_ = menuId.isEmpty() ? std::vector<TMenuOptionGroupLinkInfo>() : service_->ListMenuOptionGroupLinks(menuId);
  itemIndexes_.assign(links_.size(), -1);
  lstOptionGroups_->clear();
  RefreshGroupList();
}

bool TfrmMenuEditDialog::Execute(TMenuCatalogItem& menu, std::vector<TMenuOptionGroupLinkInfo>& links) {
  // Clearing first means that a cancelled dialog hands back no links, and the menu itself is left
  // untouched.
  links.clear();
  LoadMenu(menu);
  if (ModalRunner::Exec(this) != QDialog::Accepted) return false;
  menu.Name = AppText::Trim(edtName_->text());
  // This indexing relies on Validate having checked that the category index is within categories_
  // before accept().
  menu.CategoryId = categories_[static_cast<std::size_t>(cboCategory_->currentIndex())].CategoryId;
  std::int32_t price = 0;
  // The parse result is not checked again because the dialog was accepted only after Validate
  // parsed this text; a parse failure would leave the value at 0.
  AppMoney::TryParseMoneyInt(AppText::Trim(edtPrice_->text()), price);
  menu.BasePrice = price;
  menu.IsSoldOut = chkSoldOut_->isChecked();
  const int kind = cboAutoDiscountKind_->currentIndex();
  menu.AutoDiscountKind = kind == 1 ? TDiscountKind::dkAmount : kind == 2 ? TDiscountKind::dkPercent : TDiscountKind::dkNone;
  if (kind == 1 || kind == 2) {
    std::int32_t value = 0;
    int whole = 0;
    if (kind == 1)
      AppMoney::TryParseMoneyInt(AppText::Trim(edtAutoDiscountValue_->text()), value);
    else if (CatalogDialogs::ParseWhole(edtAutoDiscountValue_->text(), whole))
      value = whole;
    menu.AutoDiscountValue = value;
    int minQuantity = 0;
    CatalogDialogs::ParseWhole(edtAutoDiscountMinQuantity_->text(), minQuantity);
    menu.AutoDiscountMinQuantity = minQuantity;
    menu.AutoDiscountReason = AppText::Trim(edtAutoDiscountReason_->text());
  } else {
    menu.AutoDiscountValue = 0;
    menu.AutoDiscountMinQuantity = 0;
    menu.AutoDiscountReason.clear();
  }
  // TaxTreatment is written only when a treatment is chosen; with index 0 the menu's earlier
  // TaxTreatment value is kept but HasTaxTreatment is false.
  menu.HasTaxTreatment = cboTax_->currentIndex() > 0;
  if (menu.HasTaxTreatment)
    menu.TaxTreatment = cboTax_->currentIndex() == 2 ? TTaxTreatment::ttExempt : TTaxTreatment::ttTaxable;
  links = links_;
  return true;
}

void TfrmMenuEditDialog::ApplyAutoDiscountRule() {
  // <= 0 also covers -1 (no selection), so an unset combo disables the fields just as "none" does.
  const bool none = cboAutoDiscountKind_->currentIndex() <= 0;
  for (QLineEdit* e : {edtAutoDiscountValue_, edtAutoDiscountMinQuantity_, edtAutoDiscountReason_}) e->setEnabled(!none);
  if (!none) return;
  edtAutoDiscountValue_->setText(QStringLiteral("0"));
  edtAutoDiscountMinQuantity_->setText(QStringLiteral("0"));
  edtAutoDiscountReason_->clear();
}

// Returns false so a caller can return the result as a refusal.
bool TfrmMenuEditDialog::Notice(const QString& text, int icon) {
  AppUIUtils::ShowMessageBox(this, text, AppLocale::TextNotice(), MsgFlags::Ok | icon);
  return false;
}

// Checks run in a fixed order and stop at the first failure, which is shown as a warning with
// focus put on that field. The discount fields are checked only for kinds 1 and 2. For example, a
// percentage of "150" parses, but 150 > 100 is refused.
bool TfrmMenuEditDialog::Validate() {
  const auto refuse = [this](const QString& text, QWidget* field) {
    Notice(text, MsgFlags::IconWarning);
    field->setFocus();
    return false;
  };
  const QString name = AppText::Trim(edtName_->text());
  if (name.isEmpty())
    return refuse(AppLocale::TextEnterMenuName(), edtName_);
  if (Logic::NameTooLong(name)) return refuse(CatalogDialogs::TextNameTooLong(), edtName_);
  const int category = cboCategory_->currentIndex();
  if (category < 0 || category >= static_cast<int>(categories_.size()))
    return refuse(AppLocale::TextSelectCategory(), cboCategory_);
  std::int32_t price = 0;
  if (!AppMoney::TryParseMoneyInt(AppText::Trim(edtPrice_->text()), price) || price < 0)
    return refuse(AppLocale::TextInvalidPrice(), edtPrice_);
  const int kind = cboAutoDiscountKind_->currentIndex();
  if (kind != 1 && kind != 2) return true;
  const QString valueText = AppText::Trim(edtAutoDiscountValue_->text());
  std::int32_t amount = 0;
  int whole = 0;
  const bool valueOk = kind == 1 ? AppMoney::TryParseMoneyInt(valueText, amount) && amount >= 0
                                 : CatalogDialogs::ParseWhole(valueText, whole) && whole >= 0;
  if (!valueOk)
    return refuse(AppLocale::TextInvalidAutoDiscountValue(),
                  edtAutoDiscountValue_);
  if (kind == 2 && whole > 100)
    return refuse(AppLocale::TextInvalidPercentDiscount(),
                  edtAutoDiscountValue_);
  int minQuantity = 0;
  if (!CatalogDialogs::ParseWhole(edtAutoDiscountMinQuantity_->text(), minQuantity) || minQuantity < 0)
    return refuse(AppLocale::TextInvalidAutoDiscountMinQty(),
                  edtAutoDiscountMinQuantity_);
  return true;
}

void TfrmMenuEditDialog::HandleOk() {
  if (Validate()) accept();
}

// The row is clamped against links_, so a list row without a matching link reads as no selection.
int TfrmMenuEditDialog::SelectedLink() const {
  const int row = lstOptionGroups_->currentRow();
  return row >= 0 && row < static_cast<int>(links_.size()) ? row : -1;
}

// -1 when no group is selected or the item row is outside that group's items. A valid result
// therefore also means that SelectedLink is valid.
int TfrmMenuEditDialog::SelectedItem() const {
  const int link = SelectedLink();
  if (link < 0) return -1;
  const int row = lstOptionItems_->currentRow();
  return row >= 0 && row < static_cast<int>(links_[static_cast<std::size_t>(link)].Group.Items.size()) ? row : -1;
}

void TfrmMenuEditDialog::RefreshGroupList() {
  const int previous = lstOptionGroups_->currentRow();
  lstOptionGroups_->clear();
  for (const TMenuOptionGroupLinkInfo& link : links_) {
    auto* row = new QListWidgetItem(link.Group.Name, lstOptionGroups_);
    // The second line reads "<rule> · N items", with N counted from the group's current items.
    row->setData(kSecondLineRole, Logic::LinkRuleText(link, false) + QStringLiteral(" · ") +
                                      LocalText(QStringLiteral("%1개 항목"), QStringLiteral("%1 items"))
                                          .arg(link.Group.Items.size()));
  }
  const int count = static_cast<int>(links_.size());
  // The earlier row is kept and clamped to the new length. For example, with 3 links and row 2
  // selected, unlinking row 2 leaves 2 links and selects min(2, 1) = 1. An empty list selects
  // nothing; with no earlier row the first row is chosen.
  lstOptionGroups_->setCurrentRow(count == 0 ? -1 : previous < 0 ? 0 : std::min(previous, count - 1));
  RefreshItemList();
}

void TfrmMenuEditDialog::RefreshItemList() {
  lstOptionItems_->clear();
  const int link = SelectedLink();
  if (link < 0) {
    // With no selection the summary either explains how to create a first group or asks the user
    // to pick one, depending on whether any links exist.
    lblOptionSummary_->setText(
        links_.empty()
            ? LocalText(QStringLiteral("연결된 옵션 그룹이 없습니다. [%1]으로 그룹을 만드세요."),
                        QStringLiteral("No option groups are connected. Use [%1] to create one."))
                  .arg(TextGroupButton())
            : LocalText(QStringLiteral("옵션 그룹을 선택하면 항목 구성이 표시됩니다. 그룹은 더블클릭으로 수정할 수 있습니다."),
                        QStringLiteral("Select an option group to view its items. Double-click a group to edit it.")));
    return;
  }
  const TMenuOptionGroupLinkInfo& info = links_[static_cast<std::size_t>(link)];
  QString summary = info.Group.Name + QStringLiteral(": ") + Logic::LinkRuleText(info, true);
  for (const TOptionItemInfo& item : info.Group.Items) new QListWidgetItem(Logic::OptionItemText(item), lstOptionItems_);
  // The reference points into itemIndexes_, so the reset below writes straight into the per-group
  // memory.
  int& remembered = itemIndexes_[static_cast<std::size_t>(link)];
  if (info.Group.Items.empty()) {
    remembered = -1;
    summary += QStringLiteral(": ") + LocalText(QStringLiteral("항목이 없습니다. [%1]으로 항목을 추가하세요."),
                                                 QStringLiteral("No items yet. Use [%1] to add one."))
                                          .arg(TextItemButton());
  } else if (remembered >= 0 && remembered < static_cast<int>(info.Group.Items.size())) {
    lstOptionItems_->setCurrentRow(remembered);
  }
  lblOptionSummary_->setText(summary);
  // The label is 36 px high and word-wrapped, so a long summary may be cut off; the tooltip shows
  // it in full.
  lblOptionSummary_->setToolTip(summary);
}

// Setting the row before the rebuild makes RefreshGroupList take it as the previous row and
// restore it after clearing the list.
void TfrmMenuEditDialog::SelectLink(int index) {
  lstOptionGroups_->setCurrentRow(index);
  RefreshGroupList();
}

void TfrmMenuEditDialog::CreateNewGroup() {
  // The new link is built with its position, links_.size(), as its argument, and it is only added
  // if the group dialog is confirmed.
  TMenuOptionGroupLinkInfo link = Logic::NewGroupLink(static_cast<int>(links_.size()));
  TfrmOptionGroupEditDialog dialog(this);
  if (!dialog.Execute(link)) return;
  links_.push_back(link);
  // The new group also goes into pool_, the list LinkExistingGroup passes to ConnectCandidates.
  pool_.push_back(link.Group);
  // Each push or erase on links_ is matched on itemIndexes_, so both vectors always have the same
  // length.
  itemIndexes_.push_back(-1);
  RefreshGroupList();
  SelectLink(static_cast<int>(links_.size()) - 1);
}

void TfrmMenuEditDialog::LinkExistingGroup() {
  const std::vector<TOptionGroupInfo> candidates = Logic::ConnectCandidates(pool_, links_);
  if (candidates.empty()) {
    Notice(AppLocale::TextNoOptionGroupToLink(),
           MsgFlags::IconInformation);
    return;
  }
  TfrmOptionGroupSelectDialog dialog(this, candidates);
  TOptionGroupInfo chosen;
  if (!dialog.Execute(chosen)) return;
  links_.push_back(Logic::LinkToExistingGroup(chosen, static_cast<int>(links_.size())));
  itemIndexes_.push_back(-1);
  RefreshGroupList();
  SelectLink(static_cast<int>(links_.size()) - 1);
}

void TfrmMenuEditDialog::EditOptionGroup() {
  const int link = SelectedLink();
  if (link < 0) {
    Notice(AppLocale::TextSelectOptionGroupToEdit(),
           MsgFlags::IconWarning);
    return;
  }
  // The dialog edits a copy, so cancelling leaves the link exactly as it was.
  TMenuOptionGroupLinkInfo copy = links_[static_cast<std::size_t>(link)];
  TfrmOptionGroupEditDialog dialog(this);
  if (!dialog.Execute(copy)) return;
  links_[static_cast<std::size_t>(link)] = copy;
  SelectLink(link);
}

void TfrmMenuEditDialog::UnlinkOptionGroup() {
  const int link = SelectedLink();
  if (link < 0) {
    Notice(AppLocale::TextSelectOptionGroupToUnlink(),
           MsgFlags::IconWarning);
    return;
  }
  // Only the link is removed from the working copy. The group stays in pool_, and nothing is
  // written until the caller saves.
  links_.erase(links_.begin() + link);
  itemIndexes_.erase(itemIndexes_.begin() + link);
  RefreshGroupList();
}

void TfrmMenuEditDialog::AddOptionItem() {
  const int link = SelectedLink();
  if (link < 0) {
    Notice(AppLocale::TextSelectOptionGroupToAddItems(),
           MsgFlags::IconWarning);
    return;
  }
  TOptionGroupInfo& group = links_[static_cast<std::size_t>(link)].Group;
  TOptionItemInfo item = Logic::NewOptionItem(static_cast<int>(group.Items.size()));
  TfrmOptionItemEditDialog dialog(this);
  // The second argument is true for any selection type other than multiple. StoreOptionItem with
  // -1 adds the item and returns the position it was stored at, which becomes the remembered item.
  if (!dialog.Execute(item, group.SelectionType != TOptionSelectionType::ostMultiple)) return;
  itemIndexes_[static_cast<std::size_t>(link)] = Logic::StoreOptionItem(group, -1, item);
  SelectLink(link);
}

void TfrmMenuEditDialog::EditOptionItem() {
  const int link = SelectedLink();
  // SelectedItem is non-negative only when link is valid, so the single check below covers both
  // indexes.
  const int index = SelectedItem();
  if (index < 0) {
    Notice(AppLocale::TextSelectOptionItemToEdit(),
           MsgFlags::IconWarning);
    return;
  }
  TOptionGroupInfo& group = links_[static_cast<std::size_t>(link)].Group;
  TOptionItemInfo copy = group.Items[static_cast<std::size_t>(index)];
  TfrmOptionItemEditDialog dialog(this);
  if (!dialog.Execute(copy, group.SelectionType != TOptionSelectionType::ostMultiple)) return;
  itemIndexes_[static_cast<std::size_t>(link)] = Logic::StoreOptionItem(group, index, copy);
  SelectLink(link);
}

void TfrmMenuEditDialog::DeleteOptionItem() {
  const int link = SelectedLink();
  const int index = SelectedItem();
  if (index < 0) {
    Notice(AppLocale::TextSelectOptionItemToDelete(),
           MsgFlags::IconWarning);
    return;
  }
  auto& items = links_[static_cast<std::size_t>(link)].Group.Items;
  items.erase(items.begin() + index);
  // The remembered row moves to the nearest remaining item: deleting index 2 of 3 items leaves 2
  // items and selects min(2, 1) = 1; an emptied group remembers -1.
  itemIndexes_[static_cast<std::size_t>(link)] = items.empty() ? -1 : std::min(index, static_cast<int>(items.size()) - 1);
  SelectLink(link);
}
