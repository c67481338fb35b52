/*
 * Hosts the settings screen: a header with a back button, a column of section buttons, and a host
 * panel that shows one section at a time. EnsureSection creates each section the first time it is
 * shown and caches it in sections_. ShowSection hides every other section and reloads the one it
 * shows. Before switching sections or going back, ConfirmLeaveSection offers to save the visible
 * section's unsaved changes and can cancel the move. Signals from the integration section are
 * re-emitted as the screen's own. Header, content and buttons are laid out again on resize and
 * reload.
 */
#include "ui/settings/settings_screen.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/popup_layout.h"
#include "ui/settings/settings_common.h"
#include "ui/settings/settings_integration_section.h"
#include "ui/settings/settings_kitchen_section.h"
#include "ui/settings/settings_receipt_section.h"
#include "ui/settings/settings_store_section.h"
#include "ui/settings/settings_van_section.h"

#include <QLabel>

#include <algorithm>

namespace {

// Every index without its own case, including Integration, gets the integrations caption.
QString SectionCaption(int index) {
  switch (index) {
    case TfrmSettings::Receipt: return LocalText(QStringLiteral("영수증 프린터"), QStringLiteral("Receipt Printer"));
    case TfrmSettings::Kitchen: return LocalText(QStringLiteral("주방 프린터"), QStringLiteral("Kitchen Printer"));
    case TfrmSettings::Van: return LocalText(QStringLiteral("VAN / 단말"), QStringLiteral("VAN / Terminal"));
    case TfrmSettings::Store: return LocalText(QStringLiteral("매장/터미널"), QStringLiteral("Store / Terminal"));
    case TfrmSettings::OrderPrint: return LocalText(QStringLiteral("주문/출력"), QStringLiteral("Orders / Printing"));
    default: return LocalText(QStringLiteral("연동"), QStringLiteral("Integrations"));
  }
}

// Called both when the placeholder is created and on a language change. ApplyLanguage uses this
// instead of the placeholder's ApplyLanguage.
void SetPlaceholderTexts(TfraSettingsPlaceholderSection* placeholder) {
  placeholder->SetTexts(
      LocalText(QStringLiteral("주문 및 출력 정책"), QStringLiteral("Order & Print Policy")),
      LocalText(QStringLiteral("주방 전표, 중간 계산서, 객용 영수증, 제약 유형 별 규칙을 확인합니다."),
                QStringLiteral("Review kitchen slips, interim bills, customer receipts, and constraint-specific rules.")),
      LocalText(QStringLiteral("예시: 제약 출력 허용, 중간 계산서 구성, 재시도 규칙"),
                QStringLiteral("Examples: allow constrained printing, interim bill layout, retry rules")));
}

}  // namespace

TfrmSettings::TfrmSettings(QWidget* owner) : QWidget(owner) {
  resize(1024, 768);
  pnlHeader_ = new QWidget(this);
  btnBack_ = new TAppTileButton(pnlHeader_);
  btnBack_->resize(36, 36);
  lblTitle_ = new QLabel(pnlHeader_);
  // OnBack is emitted only when the unsaved-changes check allows leaving.
  connect(btnBack_, &TAppBaseButton::OnClick, this, [this](QWidget*) {
    if (ConfirmLeave()) Q_EMIT OnBack(this);
  });
  pnlContent_ = new QWidget(this);
  pnlSectionNav_ = new QWidget(pnlContent_);
  pnlSectionHost_ = new QWidget(pnlContent_);
  // Each button's tag is its section index, which HandleSectionClick reads back.
  for (int i = 0; i < kSectionCount; ++i) {
    auto* button = new TAppBaseButton(pnlSectionNav_);
    button->setObjectName(QStringLiteral("btnSection%1").arg(i));
    button->SetTag(i);
    connect(button, &TAppBaseButton::OnClick, this, &TfrmSettings::HandleSectionClick);
    buttons_[static_cast<size_t>(i)] = button;
  }
  ApplyStyle();
  ApplyLanguage();
}

// Every section is a child of the host and goes with the screen, the
// placeholder included.
TfrmSettings::~TfrmSettings() = default;

void TfrmSettings::ApplyStyle() {
  for (QWidget* w : {static_cast<QWidget*>(this), pnlContent_, pnlSectionNav_, pnlSectionHost_})
    SetPanelColor(w, SettingsStyle::kPageBackground);
  PopupLayout::StyleHeaderBar(pnlHeader_, btnBack_, lblTitle_);
  btnBack_->SetCornerRadius(18);
  for (TAppBaseButton* button : buttons_) {
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFonts::UiFont(11, true));
    button->SetCornerRadius(12);
  }
  UpdateButtonColors();
  LayoutHeader();
  LayoutContent();
  LayoutSectionButtons();
}

void TfrmSettings::ApplyLanguage() {
  lblTitle_->setText(AppLocale::TextSettingsTitle());
  for (int i = 0; i < kSectionCount; ++i) buttons_[static_cast<size_t>(i)]->SetCaption(SectionCaption(i));
  // Null entries are sections that have never been shown, so they have no texts to update.
  for (TSettingsSection* section : sections_) {
    if (!section) continue;
    if (auto* placeholder = qobject_cast<TfraSettingsPlaceholderSection*>(section))
      SetPlaceholderTexts(placeholder);
    else
      section->ApplyLanguage();
  }
}

// Showing current_ again also reloads that section's data, discarding edits it had not saved.
void TfrmSettings::ReloadData() {
  LayoutHeader();
  LayoutContent();
  LayoutSectionButtons();
  ShowSection(current_);
}

TSettingsSection* TfrmSettings::SectionFrame(int index) const {
  // An out-of-range index gives nullptr here, whereas EnsureSection and ShowSection throw.
  return index >= 0 && index < kSectionCount ? sections_[static_cast<size_t>(index)] : nullptr;
}

TAppBaseButton* TfrmSettings::SectionButton(int index) const {
  return index >= 0 && index < kSectionCount ? buttons_[static_cast<size_t>(index)] : nullptr;
}

void TfrmSettings::UpdateButtonColors() {
  for (int i = 0; i < kSectionCount; ++i)
    SettingsStyle::ApplyRole(buttons_[static_cast<size_t>(i)], i == current_ ? TSettingsRole::Primary : TSettingsRole::Neutral);
}

TSettingsSection* TfrmSettings::EnsureSection(int index) {
  if (index < 0 || index >= kSectionCount) throw AppError(QStringLiteral("Unsupported settings section."));
  // A reference to the array slot, so the assignment at the end caches the new section for later
  // calls.
  TSettingsSection*& slot = sections_[static_cast<size_t>(index)];
  if (slot) return slot;
  TSettingsSection* section = nullptr;
  switch (index) {
    case Receipt: section = new TfraSettingsReceiptSection(pnlSectionHost_); break;
    case Kitchen: section = new TfraSettingsKitchenSection(pnlSectionHost_); break;
    case Van: section = new TfraSettingsVanSection(pnlSectionHost_); break;
    case Store: section = new TfraSettingsStoreSection(pnlSectionHost_); break;
    case OrderPrint: {
      auto* placeholder = new TfraSettingsPlaceholderSection(pnlSectionHost_);
      placeholder->setObjectName(QStringLiteral("fraSettingsOrderPrintSection"));
      SetPlaceholderTexts(placeholder);
      section = placeholder;
      break;
    }
    default: {
      auto* integration = new TfraSettingsIntegrationSection(pnlSectionHost_);
      connect(integration, &TfraSettingsIntegrationSection::OnSettingsChanged, this,
              [this](QWidget*) { Q_EMIT OnSettingsChanged(this); });
      connect(integration, &TfraSettingsIntegrationSection::OnLoginRequested, this,
              [this](QWidget*) { Q_EMIT OnLoginRequested(this); });
      section = integration;
      break;
    }
  }
  // A new section is sized to the host and stays hidden until ShowSection shows it.
  section->setGeometry(0, 0, pnlSectionHost_->width(), pnlSectionHost_->height());
  section->hide();
  slot = section;
  return section;
}

void TfrmSettings::ShowSection(int index) {
  // The index is checked before current_ changes, so a bad index leaves the current selection as
  // it was.
  if (index < 0 || index >= kSectionCount) throw AppError(QStringLiteral("Unsupported settings section."));
  current_ = index;
  UpdateButtonColors();
  for (TSettingsSection* section : sections_)
    if (section) section->hide();
  TSettingsSection* section = EnsureSection(index);
  section->setGeometry(0, 0, pnlSectionHost_->width(), pnlSectionHost_->height());
  section->show();
  section->raise();
  // The integration section loads through LoadSettings, the placeholder is only restyled, and
  // every other section reloads. If a section's own button is clicked and the prompt is answered
  // No, this reload discards its edits.
  if (auto* integration = qobject_cast<TfraSettingsIntegrationSection*>(section))
    integration->LoadSettings();
  else if (auto* placeholder = qobject_cast<TfraSettingsPlaceholderSection*>(section))
    placeholder->ApplyStyle();
  else
    section->ReloadData();
  section->LayoutSection();
}

void TfrmSettings::RefreshIntegrationSection() {
  // Only a section that has been created is refreshed.
  if (TSettingsSection* section = sections_[Integration]) section->ReloadData();
}

void TfrmSettings::HandleSectionClick(QWidget* sender) {
  auto* button = qobject_cast<TAppBaseButton*>(sender);
  if (!button) return;
  const int index = button->Tag();
  // The tag is read before the guard, and the lambda captures it by reference while it is still in
  // scope.
  SettingsStyle::RunGuarded(QString(), [&] {
    if (ConfirmLeaveSection()) ShowSection(index);
  });
}

bool TfrmSettings::ConfirmLeave() {
  bool leave = false;
  // leave stays false unless ConfirmLeaveSection returns, so any failure inside it blocks leaving.
  SettingsStyle::RunGuarded(QString(), [&] { leave = ConfirmLeaveSection(); });
  return leave;
}

bool TfrmSettings::ConfirmLeaveSection() {
  TSettingsSection* section = sections_[static_cast<size_t>(current_)];
  // No prompt is shown when the current section has not been created, is hidden, or has nothing
  // unsaved.
  if (!section || section->isHidden() || !section->HasUnsavedChanges()) return true;
  const int answer = AppUIUtils::ShowMessageBox(
      this,
      LocalText(QStringLiteral("저장하지 않은 변경 사항이 있습니다. 저장하시겠습니까?"),
                QStringLiteral("You have unsaved changes. Save them?")),
      AppLocale::TextNotice(), MsgFlags::YesNoCancel | MsgFlags::IconQuestion);
  // Yes leaves only if the save succeeds, No leaves without saving, and Cancel stays.
  if (answer == MsgResult::Yes) return section->SaveChanges();
  return answer == MsgResult::No;
}

void TfrmSettings::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutHeader();
  LayoutContent();
  LayoutSectionButtons();
  // Only the visible section is resized here; other sections get their size when ShowSection shows
  // them.
  if (TSettingsSection* section = sections_[static_cast<size_t>(current_)]) {
    section->setGeometry(0, 0, pnlSectionHost_->width(), pnlSectionHost_->height());
    section->LayoutSection();
  }
}

void TfrmSettings::LayoutHeader() {
  pnlHeader_->setGeometry(0, 0, width(), 52);
  PopupLayout::LayoutHeaderBar(pnlHeader_, btnBack_, lblTitle_, {});
}

void TfrmSettings::LayoutContent() {
  // Worked example at 1024x768: the content area is 716 tall and h=680. The nav is 220 wide at
  // x=24, and the host starts at 256 (24+220+12). The host is 1024-280=744 wide, leaving a
  // 24-pixel right margin.
  pnlContent_->setGeometry(0, 52, width(), std::max(0, height() - 52));
  const int h = std::max(0, pnlContent_->height() - 36);
  pnlSectionNav_->setGeometry(24, 12, 220, h);
  pnlSectionHost_->setGeometry(256, 12, std::max(0, pnlContent_->width() - 280), h);
}

void TfrmSettings::LayoutSectionButtons() {
  // Buttons are 44 tall on a 52-pixel pitch, leaving an 8-pixel gap between them.
  for (int i = 0; i < kSectionCount; ++i)
    buttons_[static_cast<size_t>(i)]->setGeometry(0, 52 * i, pnlSectionNav_->width(), 44);
}
