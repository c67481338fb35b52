/*
 * Shows and edits the store details, currency and display decimals (the store card) above the tax
 * card inside one scroll box. The constructor builds both cards and then fills their captions.
 * ReloadData reads the stored values and records a snapshot of each card, taken after the controls
 * are filled. HasUnsavedChanges and SaveChanges compare each card's current values with its
 * snapshot, and a successful save replaces that snapshot. LayoutSection stacks the title, the
 * store card and the tax card, and lays them out again if a scroll bar narrows the width.
 */
#include "ui/settings/settings_store_section.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_text.h"
#include "data/store_context_service.h"
#include "domain/sales_flow_types.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/vcl_compat.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <algorithm>

namespace {

// Known codes get a descriptive label, and KRW and JPY labels follow the UI language. Any other
// code is shown as the bare code. The combo keeps the order of SupportedCurrencies, so
// SelectedCurrencyCode maps an index back through that list, not through this text.
QString CurrencyItemText(const QString& code) {
  if (code == QLatin1String("KRW")) return LocalText(QStringLiteral("KRW — 원화 (정수)"), QStringLiteral("KRW — Korean Won (whole units)"));
  if (code == QLatin1String("USD")) return QStringLiteral("USD — US Dollar");
  if (code == QLatin1String("AUD")) return QStringLiteral("AUD — Australian Dollar");
  if (code == QLatin1String("JPY")) return LocalText(QStringLiteral("JPY — 일본 엔 (정수)"), QStringLiteral("JPY — Japanese Yen (whole units)"));
  if (code == QLatin1String("CAD")) return QStringLiteral("CAD — Canadian Dollar");
  if (code == QLatin1String("EUR")) return QStringLiteral("EUR — Euro");
  if (code == QLatin1String("GBP")) return QStringLiteral("GBP — British Pound");
  return code;
}

// The highest display decimals offered for a currency: ClampDisplayDecimals applied to 3 and the
// currency's minor unit. This caps the decimals list and is the default pick.
int MaxDecimalsFor(const QString& code) {
  return SalesFlowTypes::ClampDisplayDecimals(3, SalesFlowTypes::CurrencyMinorUnit(code));
}

}  // namespace

// The order matters: the title label needs pnlRoot_ from the scroll box, and ApplyLanguage fills
// the captions and edits that the Build methods create, then lays them out.
TfraSettingsStoreSection::TfraSettingsStoreSection(QWidget* owner) : TSettingsSection(owner) {
  resize(756, 680);
  scrollContent_ = SettingsStyle::MakeScrollBox(this, pnlRoot_);
  lblSectionTitle_ = SettingsStyle::MakeLabel(pnlRoot_, 16, true, SettingsStyle::kTextColor);
  BuildStoreCard();
  BuildTaxCard();
  ApplyLanguage();
}

// Each row object owns its panel and deletes it, so the rows must be deleted here.
TfraSettingsStoreSection::~TfraSettingsStoreSection() { ClearTaxRows(); }

void TfraSettingsStoreSection::BuildStoreCard() {
  pnlStoreCard_ = AppWidgets::MakePanel(pnlRoot_, QColor(0xFFFFFF));
  lblStoreHeader_ = SettingsStyle::MakeLabel(pnlStoreCard_, 16, true, SettingsStyle::kTextColor);
  // Seven captions and five edits: ApplyLanguage, LoadStoreInfo, StoreCardValues and
  // LayoutStoreCard all index these by position. The sixth and seventh captions label the two
  // combos.
  for (int i = 0; i < 7; ++i) captions_.push_back(SettingsStyle::MakeLabel(pnlStoreCard_, 10, false, SettingsStyle::kCaptionText));
  for (int i = 0; i < 5; ++i) edits_.push_back(SettingsStyle::MakeEdit(pnlStoreCard_, 11));
  cboCurrency_ = new QComboBox(pnlStoreCard_);
  cboDecimals_ = new QComboBox(pnlStoreCard_);
  cboCurrency_->setFont(AppFonts::UiFont(11));
  cboDecimals_->setFont(AppFonts::UiFont(11));
  // While FillCurrencyControls refills the list, fillingCurrency_ makes this handler do nothing,
  // so the stored decimals are not replaced by the maximum.
  connect(cboCurrency_, &QComboBox::currentIndexChanged, this, [this](int) { HandleCurrencyChange(); });
  lblCurrencyNote_ = SettingsStyle::MakeLabel(pnlStoreCard_, 11, false, SettingsStyle::kCaptionText);
  lblCurrencyNote_->setWordWrap(true);
  lblCurrencyNote_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  btnSaveStore_ = new TAppBaseButton(pnlStoreCard_);
  btnSaveStore_->setFont(AppFonts::UiFont(10, true));
  btnSaveStore_->setCursor(Qt::PointingHandCursor);
  SettingsStyle::ApplyRole(btnSaveStore_, TSettingsRole::Primary);
  // The bool result is not used here. Failures are already shown to the owner by SaveStoreInfo.
  connect(btnSaveStore_, &TAppBaseButton::OnClick, this, [this](QWidget*) { SaveStoreInfo(); });
}

void TfraSettingsStoreSection::ApplyLanguage() {
  lblSectionTitle_->setText(LocalText(QStringLiteral("매장 / 터미널 설정"), QStringLiteral("Store / Terminal Settings")));
  lblStoreHeader_->setText(LocalText(QStringLiteral("상호 정보"), QStringLiteral("Store Information")));
  const QString captions[] = {
      LocalText(QStringLiteral("상호명"), QStringLiteral("Store Name")),
      LocalText(QStringLiteral("사업자번호"), QStringLiteral("Business Registration No.")),
      LocalText(QStringLiteral("대표자명"), QStringLiteral("Owner Name")),
      LocalText(QStringLiteral("전화번호"), QStringLiteral("Phone Number")),
      LocalText(QStringLiteral("주소"), QStringLiteral("Address")),
      LocalText(QStringLiteral("매장 통화"), QStringLiteral("Store Currency")),
      LocalText(QStringLiteral("표시 소수 자릿수"), QStringLiteral("Displayed Decimals")),
  };
  // Also fills the currency combo and relabels the tax card, so a language switch keeps the
  // current selections.
  for (size_t i = 0; i < captions_.size(); ++i) captions_[i]->setText(captions[i]);
  const QString hints[] = {
      LocalText(QStringLiteral("[미설정] — 영수증 상단에 표시됩니다"), QStringLiteral("[Not set] Displayed at the top of the receipt")),
      LocalText(QStringLiteral("예) 123-45-67890"), QStringLiteral("e.g. 123-45-67890")),
      LocalText(QStringLiteral("[미설정]"), QStringLiteral("[Not set]")),
      LocalText(QStringLiteral("예) 02-1234-5678"), QStringLiteral("e.g. 02-1234-5678")),
      LocalText(QStringLiteral("(선택) 영수증에 주소를 표시하려면 입력하세요"),
                QStringLiteral("(Optional) Enter an address to print it on the receipt")),
  };
  for (size_t i = 0; i < edits_.size(); ++i) edits_[i]->setPlaceholderText(hints[i]);
  // Run guarded with no prefix, so an error while reading the currency profile still lets the
  // button caption, tax card and layout update.
  SettingsStyle::RunGuarded(QString(), [this] { FillCurrencyControls(); });
  btnSaveStore_->SetCaption(LocalText(QStringLiteral("상호 정보 저장"), QStringLiteral("Save Store Info")));
  ApplyTaxLanguage();
  LayoutSection();
}

// Each load ends by taking its card's snapshot, so a section that was just reloaded has nothing
// unsaved.
void TfraSettingsStoreSection::ReloadData() {
  LoadStoreInfo();
  LoadTaxSettings();
  LayoutSection();
}

// Unsaved when either card's current values differ from the snapshot taken at its last load or
// save.
bool TfraSettingsStoreSection::HasUnsavedChanges() {
  return StoreCardValues() != shownStoreValues_ || TaxCardValues() != shownTaxValues_;
}

bool TfraSettingsStoreSection::SaveChanges() {
  // The store card is saved first. If the owner refuses the currency change, or the save fails,
  // the tax card is not tried. The tax card is saved only when it differs from its snapshot.
  if (StoreCardValues() != shownStoreValues_ && !SaveStoreInfo()) return false;
  return TaxCardValues() == shownTaxValues_ || SaveTaxSettings();
}

void TfraSettingsStoreSection::LoadStoreInfo() {
  const TStoreInfo info = TStoreContextService::GetStoreInfo();
  const QString values[] = {info.StoreName, info.BizNo, info.OwnerName, info.Phone, info.AddressLine1};
  for (size_t i = 0; i < edits_.size(); ++i) edits_[i]->setText(values[i]);
  // Kept so that SaveStoreInfo can tell whether the currency is being changed and ask first.
  loadedCurrencyCode_ = TStoreContextService::CurrencyCode();
  FillCurrencyControls();
  // Taken after FillCurrencyControls, so the snapshot holds the decimals the combos show, not the
  // raw stored value.
  shownStoreValues_ = StoreCardValues();
}

// The five details (trimmed, as stored), then the currency and its decimals.
QStringList TfraSettingsStoreSection::StoreCardValues() const {
  // The edits are trimmed, so adding or removing spaces around a value does not count as an
  // unsaved edit.
  QStringList values;
  for (const QLineEdit* edit : edits_) values << AppText::Trim(edit->text());
  return values << SelectedCurrencyCode() << QString::number(SelectedDisplayDecimals());
}

// Items are "0" to "n", so an item's index equals its value. The selection is clamped, so n = 2
// with selected = 5 picks "2". With n = 0 only "0" exists and the list is disabled.
void TfraSettingsStoreSection::FillDecimals(int n, int selected) {
  cboDecimals_->clear();
  for (int i = 0; i <= n; ++i) cboDecimals_->addItem(QString::number(i));
  cboDecimals_->setCurrentIndex(std::clamp(selected, 0, n));
  cboDecimals_->setEnabled(n > 0);
}

// The currency shown is the first supported code that matches the stored one, ignoring case. If
// none matches, the first code is selected and its maximum decimals are used. If the stored
// decimals are below 0 or above that currency's maximum n, n is used instead.
void TfraSettingsStoreSection::FillCurrencyControls() {
  const TStoreCurrencyProfile profile = TStoreContextService::GetCurrencyProfile();
  const QStringList codes = TStoreContextService::SupportedCurrencies();
  // Clearing and refilling the combo emits currentIndexChanged. This flag makes
  // HandleCurrencyChange ignore those signals until the decimals below are set.
  fillingCurrency_ = true;
  cboCurrency_->clear();
  int found = -1;
  for (int i = 0; i < codes.size(); ++i) {
    cboCurrency_->addItem(CurrencyItemText(codes[i]));
    if (found < 0 && AppText::SameText(codes[i], profile.CurrencyCode)) found = i;
  }
  cboCurrency_->setCurrentIndex(found >= 0 ? found : 0);
  const QString selected = SelectedCurrencyCode();
  const int n = MaxDecimalsFor(selected);
  int decimals = profile.DisplayDecimals;
  if (found < 0)
    decimals = n;
  else if (decimals < 0 || decimals > n)
    decimals = n;
  FillDecimals(n, decimals);
  fillingCurrency_ = false;
  lblCurrencyNote_->setText(LocalText(
      QStringLiteral("표시 자릿수는 화면·영수증 표시만 바꿉니다. 금액 저장 단위는 선택한 통화에 따라 자동 결정됩니다. 통화를 변경하면 기존 메뉴 가격을 다시 확인하세요."),
      QStringLiteral("Display decimals affect formatting only. Storage scale follows the selected currency. After changing currency, review menu prices.")));
}

// A currency picked by the owner resets the decimals list and selects that currency's maximum.
void TfraSettingsStoreSection::HandleCurrencyChange() {
  if (fillingCurrency_) return;
  const int n = MaxDecimalsFor(SelectedCurrencyCode());
  FillDecimals(n, n);
}

// Reads SupportedCurrencies again and assumes the same order the combo was filled with. An empty
// combo (index -1) or an index past the list yields "KRW".
QString TfraSettingsStoreSection::SelectedCurrencyCode() const {
  const QStringList codes = TStoreContextService::SupportedCurrencies();
  const int index = cboCurrency_->currentIndex();
  return index >= 0 && index < codes.size() ? codes[index] : QStringLiteral("KRW");
}

// The index is the value because FillDecimals adds "0" to "n" in order. An empty list (index -1)
// counts as 0.
int TfraSettingsStoreSection::SelectedDisplayDecimals() const { return std::max(0, cboDecimals_->currentIndex()); }

bool TfraSettingsStoreSection::SaveStoreInfo() {
  const QStringList values = StoreCardValues();
  TStoreInfo info;
  info.StoreName = values[0];
  info.BizNo = values[1];
  info.OwnerName = values[2];
  info.Phone = values[3];
  info.AddressLine1 = values[4];
  const QString code = SelectedCurrencyCode();
  // The warning appears only when the selected code differs, ignoring case, from the one last
  // loaded or saved. Answering No returns false with nothing stored.
  if (!AppText::SameText(code, loadedCurrencyCode_)) {
    const int answer = VclCompat::MessageDlg(
        LocalText(QStringLiteral("매장 통화를 변경합니다. 기존 주문은 이전 통화 기록으로 보존되지만, 메뉴 가격은 자동 변환되지 않습니다. 계속하시겠습니까?"),
                  QStringLiteral("You are changing the store currency. Existing orders keep their original currency snapshots, but menu prices are not converted automatically. Continue?")),
        MsgDlg::Confirmation, MsgDlg::ButtonYes | MsgDlg::ButtonNo);
    if (answer != MsgResult::Yes) return false;
  }
  // The loaded code, the refilled combos and the new snapshot are set only after UpdateStoreInfo
  // has returned. A failed save therefore leaves the card showing as unsaved.
  return SettingsStyle::RunGuarded(
      LocalText(QStringLiteral("상호 정보 저장 중 오류: "), QStringLiteral("An error occurred while saving store information: ")), [&] {
        TStoreContextService::UpdateStoreInfo(info, code, SelectedDisplayDecimals());
        loadedCurrencyCode_ = code;
        FillCurrencyControls();
        shownStoreValues_ = StoreCardValues();
        VclCompat::ShowMessage(LocalText(QStringLiteral("상호 정보가 저장되었습니다."), QStringLiteral("Store information has been saved.")));
      });
}

// Returns the card height. Each of the seven caption/input pairs takes 62 px, starting at 56, so
// the note is placed at 56 + 7 × 62 = 490, the button at 550, and the height returned is 550 + 44
// + 20 = 614.
int TfraSettingsStoreSection::LayoutStoreCard(int width) {
  const int inner = std::max(0, width - 40);
  lblStoreHeader_->setGeometry(20, 20, inner, 28);
  int top = 56;
  QWidget* inputs[] = {edits_[0], edits_[1], edits_[2], edits_[3], edits_[4], cboCurrency_, cboDecimals_};
  for (size_t i = 0; i < captions_.size(); ++i) {
    captions_[i]->setGeometry(20, top, inner, 20);
    inputs[i]->setGeometry(20, top + 22, inner, 32);
    top += 22 + 40;
  }
  lblCurrencyNote_->setGeometry(20, top, inner, 52);
  top += 52 + 8;
  btnSaveStore_->setGeometry(20, top, SettingsStyle::ButtonWidth(btnSaveStore_, 160), 44);
  return top + 44 + 20;
}

// Returns early until BuildTaxCard has created the tax card, because place() lays out both cards.
void TfraSettingsStoreSection::LayoutSection() {
  if (!pnlTaxCard_) return;
  const auto place = [this](int w) {
    lblSectionTitle_->setGeometry(24, 12, std::max(0, w - 48), 28);
    // The store card sits 52 px down, below the section title, and the tax card starts 12 px below
    // the store card. place() returns the bottom edge of the tax card.
    const int storeHeight = LayoutStoreCard(w);
    pnlStoreCard_->setGeometry(0, 52, w, storeHeight);
    const int taxTop = 52 + storeHeight + 12;
    return taxTop + LayoutTaxCard(taxTop, w);
  };
  // The first pass uses the full width. FitScrollRoot is given the total height to size the scroll
  // root.
  const int total = place(width());
  // A scroll bar takes some of the width: lay out again in what is left.
  if (SettingsStyle::FitScrollRoot(this, scrollContent_, pnlRoot_, total) != width()) place(pnlRoot_->width());
}
