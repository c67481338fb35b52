/*
 * Edits the kitchen printer profiles. Each stored profile is a tab; a tab with tag -1 stands for a
 * new, unsaved printer while newMode_ is set. Selecting a tab copies its profile into draft_ (the
 * edit) and loaded_ (the baseline), and the printer's connection into editConnection_. Switching
 * away compares the controls with loaded_ and asks before discarding. Save and delete go through
 * the repository, then reload profiles_ and pick a tab again, and each selection change rebuilds
 * the tabs and refreshes the add and delete buttons. The number of profiles is capped at
 * kMaxKitchenPrinters.
 */
#include "ui/settings/settings_kitchen_section.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_text.h"
#include "printing/printer_profile_repository.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/vcl_compat.h"
#include "ui/settings/printer_connection_card.h"
#include "ui/settings/printer_connection_dialog.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <algorithm>

namespace {

// The caption for the new-printer tab and for any stored printer with a blank name.
QString TextNewPrinter() { return LocalText(QStringLiteral("신규 프린터"), QStringLiteral("New Printer")); }

}  // namespace

TfraSettingsKitchenSection::TfraSettingsKitchenSection(QWidget* owner) : TSettingsSection(owner) {
  resize(756, 680);
  SetPanelColor(this, QColor(0xFFFFFF));
  pnlPrinterTabs_ = AppWidgets::MakePanel(this, QColor(0xFFFFFF));
  // The tab strip scrolls only sideways when the tabs are wider than the space left of the add
  // button.
  scrollPrinterTabs_ = new QScrollArea(pnlPrinterTabs_);
  scrollPrinterTabs_->setFrameShape(QFrame::NoFrame);
  scrollPrinterTabs_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollPrinterTabs_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  SetPanelColor(scrollPrinterTabs_->viewport(), QColor(0xFFFFFF));
  // The tab host gets no parent and is handed to the scroll area; RebuildTabs and LayoutSection
  // size it.
  pnlTabHost_ = AppWidgets::MakePanel(nullptr, QColor(0xFFFFFF));
  scrollPrinterTabs_->setWidget(pnlTabHost_);
  btnAddKitchen_ = new TAppBaseButton(pnlPrinterTabs_);
  SettingsStyle::ApplyRole(btnAddKitchen_, TSettingsRole::Outline);
  connect(btnAddKitchen_, &TAppBaseButton::OnClick, this, [this](QWidget*) { HandleAddKitchenClick(); });

  pnlContent_ = AppWidgets::MakePanel(this, QColor(0xFFFFFF));
  pnlBasicSettings_ = AppWidgets::MakePanel(pnlContent_, QColor(0xFFFFFF));
  lblRowEnabled_ = SettingsStyle::MakeLabel(pnlBasicSettings_, 10, true, SettingsStyle::kTextColor);
  chkKitchenEnabled_ = new QCheckBox(pnlBasicSettings_);
  lblRowName_ = SettingsStyle::MakeLabel(pnlBasicSettings_, 10, true, SettingsStyle::kTextColor);
  edtKitchenName_ = SettingsStyle::MakeEdit(pnlBasicSettings_, 11);
  fraConnectionCard_ = new TfraPrinterConnectionCard(pnlBasicSettings_);
  // Opening the connection dialog runs guarded, so an error shows as a message instead of leaving
  // the click handler.
  connect(fraConnectionCard_, &TfraPrinterConnectionCard::OnConfigureClick, this, [this](QWidget*) {
    SettingsStyle::RunGuarded(QString(), [this] { HandleConnectionCardClick(); });
  });
  pnlRoutingPlaceholder_ = AppWidgets::MakePanel(pnlContent_, QColor(0xF8FAFC));
  lblRoutingPlaceholder_ = SettingsStyle::MakeLabel(pnlRoutingPlaceholder_, 10, false, SettingsStyle::kSecondaryText);
  lblRoutingPlaceholder_->setWordWrap(true);
  lblRoutingPlaceholder_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  pnlFooter_ = AppWidgets::MakePanel(this, QColor(0xFFFFFF));
  btnSaveKitchen_ = new TAppBaseButton(pnlFooter_);
  SettingsStyle::ApplyRole(btnSaveKitchen_, TSettingsRole::Primary);
  connect(btnSaveKitchen_, &TAppBaseButton::OnClick, this, [this](QWidget*) { SaveKitchen(); });
  btnDeleteKitchen_ = new TAppBaseButton(pnlFooter_);
  // No role is set here; UpdateDeleteButton picks Danger or Muted from the selection.
  connect(btnDeleteKitchen_, &TAppBaseButton::OnClick, this, [this](QWidget*) { DeleteKitchen(); });
  for (TAppBaseButton* b : {btnAddKitchen_, btnSaveKitchen_, btnDeleteKitchen_}) {
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(AppFonts::UiFont(10, true));
  }
  // Runs before any profile is loaded, when nothing is selected, so delete starts disabled and
  // muted.
  UpdateDeleteButton();
  ApplyLanguage();
}

void TfraSettingsKitchenSection::ApplyLanguage() {
  btnAddKitchen_->SetCaption(LocalText(QStringLiteral("+ 프린터 추가"), QStringLiteral("+ Add Printer")));
  lblRowEnabled_->setText(LocalText(QStringLiteral("프린터 사용"), QStringLiteral("Enabled")));
  lblRowName_->setText(LocalText(QStringLiteral("프린터명"), QStringLiteral("Printer Name")));
  edtKitchenName_->setPlaceholderText(LocalText(QStringLiteral("예) 주방 프린터 1"), QStringLiteral("e.g. Kitchen Printer 1")));
  lblRoutingPlaceholder_->setText(
      LocalText(QStringLiteral("주방 출력은 메뉴 관리에서 카테고리나 메뉴별로 정합니다.\r\n(CSV 가져오기의 주방 프린터 코드로 지정하며, 코드는 CSV 내보내기에 나옵니다. 지정하지 않은 메뉴는 사용 중인 첫 주방 프린터로 나갑니다.)"),
                QStringLiteral("Kitchen printing is set per category or menu in Menu Management.\r\n(by the kitchen printer code in Import CSV; Export CSV lists the codes. Menus without one print on the first enabled kitchen printer.)")));
  btnSaveKitchen_->SetCaption(AppLocale::TextSave());
  btnDeleteKitchen_->SetCaption(AppLocale::TextDelete());
  // The card's texts follow the language, so it is redrawn with the connection being edited.
  fraConnectionCard_->UpdateCard(editConnection_);
  // Tab captions can fall back to the localised new-printer text, so the tabs are rebuilt as well.
  RebuildTabs();
  LayoutSection();
}

void TfraSettingsKitchenSection::ReloadData() {
  // Reloads from the repository, keeping the selected printer when it still exists.
  LoadProfiles();
  LayoutSection();
}

void TfraSettingsKitchenSection::LoadProfiles() {
  QString remembered;
  // The printer is remembered by id, not index, because the reload can reorder or remove profiles.
  if (!newMode_ && selectedIndex_ >= 0 && selectedIndex_ < profiles_.size()) remembered = profiles_[selectedIndex_].PrinterId;
  profiles_ = TPrinterProfileRepository().LoadKitchenProfiles();
  int found = -1;
  for (int i = 0; i < profiles_.size(); ++i)
    if (!remembered.isEmpty() && profiles_[i].PrinterId == remembered) found = i;
  // An unsaved new printer stays in new mode only while the limit allows one more. Otherwise the
  // remembered printer, then new mode for an empty list, then the first tab is chosen.
  if (newMode_ && profiles_.size() < kMaxKitchenPrinters)
    SelectTab(-1, true);
  else if (found >= 0)
    SelectTab(found, false);
  else if (profiles_.isEmpty())
    SelectTab(-1, true);
  else
    SelectTab(0, false);
}

// In new mode the index is -1. An out-of-range index with newMode false leaves draft_ and the
// controls unchanged, but the tabs and buttons are still refreshed.
void TfraSettingsKitchenSection::SelectTab(int index, bool newMode) {
  selectedIndex_ = index;
  newMode_ = newMode;
  if (newMode) {
    // A new printer starts enabled with 80 mm paper. loaded_ is set to the same defaults, so an
    // untouched new printer has no unsaved changes.
    draft_ = TPrinterProfile{};
    draft_.IsEnabled = true;
    draft_.PaperWidthMm = 80;
    loaded_ = draft_;
    editConnection_ = PrinterTypes::ConfigOf(draft_);
    FillControls();
  } else if (index >= 0 && index < profiles_.size()) {
    draft_ = profiles_[index];
    loaded_ = draft_;
    editConnection_ = PrinterTypes::ConfigOf(draft_);
    FillControls();
  }
  // Both the delete and add buttons depend on newMode_ and the selection, so they are refreshed
  // after every selection.
  UpdateDeleteButton();
  RebuildTabs();
  UpdateAddButton();
}

void TfraSettingsKitchenSection::FillControls() {
  chkKitchenEnabled_->setChecked(draft_.IsEnabled);
  edtKitchenName_->setText(draft_.DisplayName);
  fraConnectionCard_->UpdateCard(editConnection_);
  LayoutSection();
}

// Only the name and the enabled flag live in controls; the connection is kept in editConnection_
// and in draft_ by HandleConnectionCardClick.
void TfraSettingsKitchenSection::ReadDraftFromControls() {
  draft_.DisplayName = AppText::Trim(edtKitchenName_->text());
  draft_.IsEnabled = chkKitchenEnabled_->isChecked();
}

// What the editor shows against what it was loaded with: a name typed and taken
// back, or the dialog confirmed unchanged, is no edit.
bool TfraSettingsKitchenSection::HasUnsavedChanges() {
  // Names are compared trimmed, and the connection is compared with the one derived from the
  // loaded profile, so reopening the dialog and confirming it unchanged is not an edit.
  return AppText::Trim(edtKitchenName_->text()) != AppText::Trim(loaded_.DisplayName) ||
         chkKitchenEnabled_->isChecked() != loaded_.IsEnabled || editConnection_ != PrinterTypes::ConfigOf(loaded_);
}

bool TfraSettingsKitchenSection::ConfirmDiscard() {
  // The controls are read first so the draft holds what is on screen, although the comparison
  // itself reads the controls directly.
  ReadDraftFromControls();
  if (!HasUnsavedChanges()) return true;
  return VclCompat::MessageDlg(LocalText(QStringLiteral("저장하지 않은 변경 사항이 있습니다. 버리시겠습니까?"),
                                         QStringLiteral("You have unsaved changes. Discard them?")),
                               MsgDlg::Confirmation, MsgDlg::ButtonYes | MsgDlg::ButtonNo) == MsgResult::Yes;
}

void TfraSettingsKitchenSection::ShowLimitMessage() {
  VclCompat::ShowMessage(LocalText(QStringLiteral("주방 프린터는 최대 2단까지 등록할 수 있습니다."),
                                   QStringLiteral("You can register up to 2 kitchen printers.")));
}

void TfraSettingsKitchenSection::HandleTabClick(int tag) {
  // Clicking the tab already selected does nothing. The new tab (-1) is never skipped here:
  // clicking it again asks about the edits and then resets the draft.
  if (tag >= 0 && !newMode_ && tag == selectedIndex_) return;
  if (!ConfirmDiscard()) return;
  // A stored tab is selected directly. Tag -1 starts a new printer, or shows the limit message
  // when the list is full.
  if (tag >= 0) {
    SelectTab(tag, false);
  } else if (profiles_.size() < kMaxKitchenPrinters) {
    SelectTab(-1, true);
  } else {
    ShowLimitMessage();
  }
}

void TfraSettingsKitchenSection::HandleAddKitchenClick() {
  // The limit is checked before asking about unsaved edits, so a refused add never discards
  // anything.
  if (profiles_.size() >= kMaxKitchenPrinters) {
    ShowLimitMessage();
    return;
  }
  if (!ConfirmDiscard()) return;
  SelectTab(-1, true);
}

void TfraSettingsKitchenSection::HandleConnectionCardClick() {
  // The current name is read first so the dialog caption shows what was typed, not what was
  // loaded.
  ReadDraftFromControls();
  QString caption = LocalText(QStringLiteral("프린터 연결 설정"), QStringLiteral("Printer Connection Settings"));
  if (!AppText::IsBlank(draft_.DisplayName)) caption += QStringLiteral(" - ") + AppText::Trim(draft_.DisplayName);
  // The dialog edits a copy; if it is cancelled, editConnection_ and the draft are untouched.
  TPrinterConnectionConfig edited = editConnection_;
  if (!TfrmPrinterConnectionDialog::Execute(this, edited, caption)) return;
  editConnection_ = edited;
  // The connection also goes into the draft, and FillControls redraws the card from
  // editConnection_.
  draft_.ConnectionType = edited.ConnectionType;
  draft_.ConnectionValue1 = edited.ConnectionValue1;
  draft_.ConnectionValue2 = edited.ConnectionValue2;
  FillControls();
}

bool TfraSettingsKitchenSection::SaveKitchen() {
  ReadDraftFromControls();
  // A blank or all-space name is refused before anything is written, and focus goes back to the
  // name field.
  if (AppText::IsBlank(draft_.DisplayName)) {
    VclCompat::ShowMessage(LocalText(QStringLiteral("프린터명을 입력해주세요"), QStringLiteral("Please enter a printer name.")));
    edtKitchenName_->setFocus();
    return false;
  }
  TPrinterProfile profile;
  const QString now = TAppClock::NowIsoText();
  if (newMode_) {
    // Checked again at save time, because the list may have reached the limit since new mode
    // began.
    if (profiles_.size() >= kMaxKitchenPrinters) {
      ShowLimitMessage();
      return false;
    }
    profile.PrinterId = TAppId::NewId();
    profile.PrinterRole = QStringLiteral("kitchen");
    // The code is "kitchen_" plus the first eight characters of the new id; menus and categories
    // refer to the printer by this code.
    profile.ProfileCode = QStringLiteral("kitchen_") + profile.PrinterId.left(8);
    // After the highest stored one: a count would repeat a number once a printer
    // between them was deleted.
    int maxSort = 0;
    for (const TPrinterProfile& p : profiles_) maxSort = std::max(maxSort, p.SortOrder);
    // Example: stored sort orders 1 and 3 give the new printer 4.
    profile.SortOrder = maxSort + 1;
    profile.CreatedAt = now;
  } else {
    // An existing printer starts from the draft, so its id, role, code, sort order and creation
    // time are kept.
    profile = draft_;
  }
  profile.UpdatedAt = now;
  profile.DisplayName = AppText::Trim(draft_.DisplayName);
  profile.StationCode = AppText::Trim(draft_.StationCode);
  profile.IsEnabled = draft_.IsEnabled;
  profile.ConnectionType = editConnection_.ConnectionType;
  profile.ConnectionValue1 = editConnection_.ConnectionValue1;
  profile.ConnectionValue2 = editConnection_.ConnectionValue2;
  profile.PaperWidthMm = draft_.PaperWidthMm;
  profile.FallbackPrinterId = draft_.FallbackPrinterId;
  const QString errorPrefix =
      LocalText(QStringLiteral("저장 중 오류가 발생하였습니다: "), QStringLiteral("An error occurred while saving: "));
  // The success message, the reload and the reselection run inside the guard. A repository failure
  // shows the prefixed error, returns false, and leaves newMode_ and the selection as they were.
  return SettingsStyle::RunGuarded(errorPrefix, [&] {
    TPrinterProfileRepository repository;
    repository.Save(profile);
    VclCompat::ShowMessage(
        LocalText(QStringLiteral("주방 프린터가 저장되었습니다"), QStringLiteral("Kitchen printer has been saved.")));
    newMode_ = false;
    // Reloaded and reselected by id, so a saved new printer becomes its own tab in whatever
    // position the repository returns.
    profiles_ = repository.LoadKitchenProfiles();
    int found = -1;
    for (int i = 0; i < profiles_.size(); ++i)
      if (profiles_[i].PrinterId == profile.PrinterId) found = i;
    if (found >= 0)
      SelectTab(found, false);
    else if (profiles_.isEmpty())
      SelectTab(-1, true);
    else
      SelectTab(0, false);
  });
}

void TfraSettingsKitchenSection::DeleteKitchen() {
  // Only a stored, selected printer can be deleted; in new mode there is nothing stored.
  if (newMode_ || selectedIndex_ < 0 || selectedIndex_ >= profiles_.size()) return;
  // A copy, because LoadProfiles replaces profiles_ inside the guarded block.
  const TPrinterProfile profile = profiles_[selectedIndex_];
  if (VclCompat::MessageDlg(LocalText(QStringLiteral("삭제하시겠습니까?"), QStringLiteral("Delete this printer?")),
                            MsgDlg::Confirmation, MsgDlg::ButtonYes | MsgDlg::ButtonNo) != MsgResult::Yes)
    return;
  SettingsStyle::RunGuarded(QString(), [&] {
    TPrinterProfileRepository repository;
    // Menus and categories name the printer by its code; deleting it under them
    // would leave their tickets going nowhere and their catalog rows invalid.
    const int users = repository.CountCatalogReferences(profile.ProfileCode);
    // The thrown error is caught by RunGuarded and shown as a message with the count filled in, so
    // the printer is kept and nothing is reloaded.
    if (users > 0)
      throw AppError(AppText::Fill(
          LocalText(QStringLiteral("이 프린터로 출력하는 메뉴나 분류가 %d개 있어 삭제할 수 없습니다. 메뉴 관리에서 주방 프린터 지정을 먼저 바꿔 주세요."),
                    QStringLiteral("%d menus or categories print to this printer, so it cannot be deleted. Change their kitchen printer in menu management first.")),
          {QString::number(users)}));
    repository.Delete(profile.PrinterId);
    VclCompat::ShowMessage(LocalText(QStringLiteral("주방 프린터가 삭제되었습니다"), QStringLiteral("Kitchen printer has been deleted.")));
    // With the selection cleared, LoadProfiles remembers no printer and falls back to the first
    // tab, or to new mode when none are left.
    newMode_ = false;
    selectedIndex_ = -1;
    LoadProfiles();
  });
}

void TfraSettingsKitchenSection::UpdateDeleteButton() {
  // Enabled only for a stored printer that is selected, never in new mode.
  const bool enabled = !newMode_ && selectedIndex_ >= 0 && selectedIndex_ < profiles_.size();
  btnDeleteKitchen_->setEnabled(enabled);
  // Muted keeps the button's hover and pressed colours, so the disabled button does not change
  // look when pointed at.
  SettingsStyle::ApplyRole(btnDeleteKitchen_, enabled ? TSettingsRole::Danger : TSettingsRole::Muted);
}

void TfraSettingsKitchenSection::UpdateAddButton() {
  // Disabled at the limit and also while a new printer is being edited, since there is already an
  // unsaved one.
  btnAddKitchen_->setEnabled(profiles_.size() < kMaxKitchenPrinters && !newMode_);
}

void TfraSettingsKitchenSection::RebuildTabs() {
  // Old tabs are hidden and deleted later, not at once. RebuildTabs runs from a tab's own click
  // (HandleTabClick, then SelectTab), and deleting that tab immediately would destroy the sender
  // while its signal is still running.
  for (TAppBaseButton* tab : tabs_) {
    tab->hide();
    tab->deleteLater();
  }
  tabs_.clear();
  const QFont font = AppFonts::UiFont(10, true);
  const QFontMetrics fm(font);
  auto addTab = [&](const QString& caption, int tag, bool active) {
    auto* tab = new TAppBaseButton(pnlTabHost_);
    tab->setFont(font);
    tab->SetCaption(caption);
    tab->SetTag(tag);
    tab->setToolTip(caption);
    tab->setCursor(Qt::PointingHandCursor);
    SettingsStyle::ApplyRole(tab, active ? TSettingsRole::Primary : TSettingsRole::Neutral);
    // The width is the caption plus 36 pixels, clamped to 132–252. A 60-pixel caption gets 132; a
    // 300-pixel caption gets 252 and is cut off, and the tooltip shows it in full.
    tab->resize(std::clamp(fm.horizontalAdvance(caption) + 36, 132, 252), 40);
    // The tag is read from the sender when clicked; it is the tab's index in profiles_, or -1 for
    // the new tab.
    connect(tab, &TAppBaseButton::OnClick, this, [this](QWidget* sender) {
      const int t = static_cast<TAppBaseButton*>(sender)->Tag();
      SettingsStyle::RunGuarded(QString(), [this, t] { HandleTabClick(t); });
    });
    tab->show();
    tabs_.push_back(tab);
  };
  for (int i = 0; i < profiles_.size(); ++i) {
    // A stored printer with a blank name still gets a readable caption.
    const QString name = AppText::IsBlank(profiles_[i].DisplayName) ? TextNewPrinter() : profiles_[i].DisplayName;
    addTab(name, i, !newMode_ && i == selectedIndex_);
  }
  // The new printer's tab comes last, after all stored ones.
  if (newMode_) addTab(TextNewPrinter(), -1, true);
  int x = 0;
  for (TAppBaseButton* tab : tabs_) {
    tab->move(x, 4);
    x += tab->width() + 8;
  }
  const int stripWidth = scrollPrinterTabs_->width();
  // The host is as wide as the strip, or as the tabs plus 8 pixels when they overflow, which turns
  // on the strip's horizontal scroll bar.
  pnlTabHost_->resize(std::max(stripWidth, x > stripWidth ? x + 8 : stripWidth), 52);
}

void TfraSettingsKitchenSection::LayoutSection() {
  // Example: a width of 756 gives 708 for the tab bar, the editor and the footer, each inset 24
  // pixels.
  const int contentWidth = std::max(0, width() - 48);
  pnlPrinterTabs_->setGeometry(24, 12, contentWidth, 56);
  const int addWidth = SettingsStyle::ButtonWidth(btnAddKitchen_, 150);
  // The add button sits at the right end of the tab bar, and the strip takes the rest less an
  // 8-pixel gap.
  btnAddKitchen_->setGeometry(std::max(0, contentWidth - addWidth), 8, addWidth, 40);
  scrollPrinterTabs_->setGeometry(0, 0, std::max(0, contentWidth - addWidth - 8), 56);
  int x = 0;
  for (TAppBaseButton* tab : tabs_) x += tab->width() + 8;
  // Repeats the host sizing from RebuildTabs, because the strip's width changes with the section's
  // size.
  pnlTabHost_->resize(std::max(scrollPrinterTabs_->width(), x > scrollPrinterTabs_->width() ? x + 8 : 0), 52);
  pnlFooter_->setGeometry(24, std::max(0, height() - 65), contentWidth, 44);
  // Save and delete share the footer equally with a 12-pixel gap. For 708 pixels that is 348 each.
  const int buttonWidth = std::max(0, (contentWidth - 12) / 2);
  btnSaveKitchen_->setGeometry(0, 0, buttonWidth, 44);
  btnDeleteKitchen_->setGeometry(buttonWidth + 12, 0, buttonWidth, 44);
  const int editorTop = 12 + 56 + 12;
  // The editor fills the space from 80 pixels down to 20 pixels above the footer, never less than
  // zero.
  const int editorHeight = std::max(0, pnlFooter_->y() - 20 - editorTop);
  pnlContent_->setGeometry(24, editorTop, contentWidth, editorHeight);
  // The left column takes half the content width, clamped to 280–420. For 708 that gives 344, and
  // the routing note takes the 344 pixels right of it less the 20-pixel gap.
  const int columnWidth = std::clamp((contentWidth - 20) / 2, 280, 420);
  pnlBasicSettings_->setGeometry(0, 0, columnWidth, editorHeight);
  pnlRoutingPlaceholder_->setGeometry(columnWidth + 20, 0, std::max(0, contentWidth - columnWidth - 20), editorHeight);
  const int noteWidth = std::max(0, pnlRoutingPlaceholder_->width() - 40);
  lblRoutingPlaceholder_->setGeometry(20, 20, noteWidth, std::max(60, SettingsStyle::WrappedHeight(lblRoutingPlaceholder_, noteWidth)));
  const int w = std::max(0, columnWidth - 8);
  // The row captions take 88 pixels, or what the language needs.
  const QFontMetrics fm(lblRowName_->font());
  // Both captions are measured in the name caption's font, with 4 pixels spare.
  const int labelWidth = std::max({88, fm.horizontalAdvance(lblRowName_->text()) + 4, fm.horizontalAdvance(lblRowEnabled_->text()) + 4});
  lblRowEnabled_->setGeometry(4, 12 + 12, labelWidth, 24);
  chkKitchenEnabled_->setGeometry(4 + labelWidth + 12, 12 + 12, 24, 24);
  const int fieldWidth = w - labelWidth - 12;
  const int hintWidth = QFontMetrics(edtKitchenName_->font()).horizontalAdvance(edtKitchenName_->placeholderText()) + 16;
  // The caption sits beside the field only when the field can show the whole placeholder plus 16
  // pixels.
  if (fieldWidth >= hintWidth) {
    lblRowName_->setGeometry(4, 80 + 8, labelWidth, 32);
    edtKitchenName_->setGeometry(4 + labelWidth + 12, 80 + 8, std::max(0, fieldWidth), 32);
  } else {
    // A long caption goes above the field, which then takes the row's width.
    lblRowName_->setGeometry(4, 80, w, 24);
    edtKitchenName_->setGeometry(4, 80 + 26, w, 32);
  }
  // The connection card is given the height it reports for this width.
  fraConnectionCard_->setGeometry(4, 156, w, fraConnectionCard_->HeightForWidth(w));
}
