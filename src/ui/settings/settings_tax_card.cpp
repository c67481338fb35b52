// The tax card of the store section: Korea-style VAT or added international taxes.
#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/store_tax_settings_repository.h"
#include "domain/tax_definition_repository.h"
#include "domain/tax_service.h"
#include "domain/tax_types.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/vcl_compat.h"
#include "ui/settings/settings_store_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// Rates are held in hundredths of a percent. This is the highest rate that SaveTaxSettings
// accepts, for both the VAT and each tax item.
constexpr std::int32_t kMaxRateBp = 10000;  // 100 %

// Used as the label of any row whose name is left blank, and for default rows.
QString TextTaxDefaultName() { return LocalText(QStringLiteral("세금"), QStringLiteral("Tax")); }

}  // namespace

// The panel is a child of the rows panel. The click connection uses Panel as its context, so it
// ends when the panel is destroyed. The owner receives this row object and decides whether to
// remove it.
TIntlTaxEditRow::TIntlTaxEditRow(QWidget* rowsPanel, const std::function<void(TIntlTaxEditRow*)>& onDelete) {
  Panel = AppWidgets::MakePanel(rowsPanel, QColor(0xFFFFFF));
  NameEdit = SettingsStyle::MakeEdit(Panel, 10);
  RateEdit = SettingsStyle::MakeEdit(Panel, 10);
  DeleteButton = new QPushButton(Panel);
  DeleteButton->setFont(AppFonts::UiFont(9));
  QObject::connect(DeleteButton, &QPushButton::clicked, Panel, [this, onDelete] { onDelete(this); });
  ApplyLanguage();
  Panel->show();
}

// DeleteTaxRow sets Panel to null before deleting a row, so in that path this delete does nothing
// and the panel is freed later instead.
TIntlTaxEditRow::~TIntlTaxEditRow() { delete Panel; }

void TIntlTaxEditRow::Layout(int top, int width) {
  Panel->setGeometry(0, top, width, 36);
  // For width 500, the name field is 360 px, the rate field spans 368 to 440 and the delete button
  // spans 448 to 500, so the button ends at the right edge. Below 220 px the name field stays 80
  // px wide.
  const int nameWidth = width < 220 ? 80 : width - 140;
  NameEdit->setGeometry(0, 0, nameWidth, 36);
  RateEdit->setGeometry(nameWidth + 8, 0, 72, 36);
  DeleteButton->setGeometry(nameWidth + 88, 0, 52, 36);
}

void TIntlTaxEditRow::ApplyLanguage() {
  NameEdit->setPlaceholderText(LocalText(QStringLiteral("예) Sales Tax"), QStringLiteral("e.g. Sales Tax")));
  RateEdit->setPlaceholderText(LocalText(QStringLiteral("예) 6.25"), QStringLiteral("e.g. 6.25")));
  DeleteButton->setText(AppLocale::TextDelete());
}

// Builds the tax card widgets only. Captions and combo items come from ApplyTaxLanguage, and
// values come from LoadTaxSettings.
void TfraSettingsStoreSection::BuildTaxCard() {
  pnlTaxCard_ = AppWidgets::MakePanel(pnlRoot_, QColor(0xFFFFFF));
  lblTaxHeader_ = SettingsStyle::MakeLabel(pnlTaxCard_, 16, true, SettingsStyle::kTextColor);
  lblTaxHint_ = SettingsStyle::MakeLabel(pnlTaxCard_, 10, false, SettingsStyle::kSecondaryText);
  lblTaxHint_->setWordWrap(true);
  lblTreatment_ = SettingsStyle::MakeLabel(pnlTaxCard_, 10, false, SettingsStyle::kCaptionText);
  cboTreatment_ = new QComboBox(pnlTaxCard_);
  lblVat_ = SettingsStyle::MakeLabel(pnlTaxCard_, 10, false, SettingsStyle::kCaptionText);
  edtVat_ = SettingsStyle::MakeEdit(pnlTaxCard_, 11);
  lblTaxItems_ = SettingsStyle::MakeLabel(pnlTaxCard_, 11, false, SettingsStyle::kTextColor);
  lblColumnName_ = SettingsStyle::MakeLabel(pnlTaxCard_, 9, false, SettingsStyle::kSecondaryText);
  lblColumnRate_ = SettingsStyle::MakeLabel(pnlTaxCard_, 9, false, SettingsStyle::kSecondaryText);
  pnlTaxRows_ = AppWidgets::MakePanel(pnlTaxCard_, QColor(0xFFFFFF));
  btnAddTax_ = new TAppBaseButton(pnlTaxCard_);
  btnAddTax_->setFont(AppFonts::UiFont(10, true));
  btnAddTax_->setCursor(Qt::PointingHandCursor);
  SettingsStyle::ApplyRole(btnAddTax_, TSettingsRole::Outline);
  connect(btnAddTax_, &TAppBaseButton::OnClick, this, [this](QWidget*) { AddTaxRowClick(); });
  chkSupply_ = new QCheckBox(pnlTaxCard_);
  chkTaxDetail_ = new QCheckBox(pnlTaxCard_);
  lblTaxMode_ = SettingsStyle::MakeLabel(pnlTaxCard_, 10, false, SettingsStyle::kCaptionText);
  cboTaxMode_ = new QComboBox(pnlTaxCard_);
  for (QWidget* w : {static_cast<QWidget*>(cboTreatment_), static_cast<QWidget*>(cboTaxMode_),
                     static_cast<QWidget*>(chkSupply_), static_cast<QWidget*>(chkTaxDetail_)})
    w->setFont(AppFonts::UiFont(10));
  // Changes the mode combo makes itself, in ApplyTaxLanguage and LoadTaxSettings and when a
  // refused switch is reverted, are made under changingTaxMode_, so only the owner's picks reach
  // HandleTaxModeChange.
  connect(cboTaxMode_, &QComboBox::currentIndexChanged, this, [this](int) { HandleTaxModeChange(); });
  btnSaveTax_ = new TAppBaseButton(pnlTaxCard_);
  btnSaveTax_->setFont(AppFonts::UiFont(10, true));
  btnSaveTax_->setCursor(Qt::PointingHandCursor);
  SettingsStyle::ApplyRole(btnSaveTax_, TSettingsRole::Primary);
  // The bool result is not used here. Refusals and errors are already shown by SaveTaxSettings.
  connect(btnSaveTax_, &TAppBaseButton::OnClick, this, [this](QWidget*) { SaveTaxSettings(); });
}

void TfraSettingsStoreSection::ApplyTaxLanguage() {
  lblTaxHeader_->setText(LocalText(QStringLiteral("세금 설정"), QStringLiteral("Tax Settings")));
  lblTreatment_->setText(LocalText(QStringLiteral("기본 과세 구분"), QStringLiteral("Default Tax Treatment")));
  lblVat_->setText(LocalText(QStringLiteral("부가세율(%)"), QStringLiteral("VAT Rate (%)")));
  lblTaxItems_->setText(LocalText(QStringLiteral("세금 항목 (최대 3개)"), QStringLiteral("Tax Items (up to 3)")));
  lblColumnName_->setText(LocalText(QStringLiteral("표시명"), QStringLiteral("Label")));
  lblColumnRate_->setText(LocalText(QStringLiteral("세율(%)"), QStringLiteral("Rate (%)")));
  btnAddTax_->SetCaption(LocalText(QStringLiteral("+ 세금 추가"), QStringLiteral("+ Add Tax")));
  chkSupply_->setText(LocalText(QStringLiteral("영수증에 공급가액 표시"), QStringLiteral("Show supply amount on receipt")));
  chkTaxDetail_->setText(LocalText(QStringLiteral("영수증에 부가세 상세 표시"), QStringLiteral("Show tax details on receipt")));
  lblTaxMode_->setText(LocalText(QStringLiteral("가격·세금 방식"), QStringLiteral("Price / Tax Mode")));
  btnSaveTax_->SetCaption(LocalText(QStringLiteral("세금 설정 저장"), QStringLiteral("Save Tax Settings")));
  // The old flag value is saved and restored rather than set to false, so that if a mode change is
  // already in progress the flag stays set when this returns.
  const bool guard = changingTaxMode_;
  changingTaxMode_ = true;
  const int treatment = cboTreatment_->currentIndex();
  cboTreatment_->clear();
  cboTreatment_->addItems({LocalText(QStringLiteral("과세"), QStringLiteral("Taxable")),
                           LocalText(QStringLiteral("면세"), QStringLiteral("Tax Exempt"))});
  // Refilling keeps the selected position. On the first call the combo is still empty (index -1),
  // so std::max selects the first item.
  cboTreatment_->setCurrentIndex(std::max(0, treatment));
  const int mode = cboTaxMode_->currentIndex();
  cboTaxMode_->clear();
  cboTaxMode_->addItems({LocalText(QStringLiteral("한국식 (부가세 포함가)"), QStringLiteral("Korea Style (VAT Included)")),
                         LocalText(QStringLiteral("해외식 (세전가 + 세금 가산)"), QStringLiteral("International Style (Pre-tax + Added Tax)"))});
  // The same positions in either language: 0 is the Korean VAT-included mode and 1 is the
  // international mode.
  cboTaxMode_->setCurrentIndex(std::max(0, mode));
  changingTaxMode_ = guard;
  for (TIntlTaxEditRow* row : taxRows_) row->ApplyLanguage();
  // Also makes sure the international mode shows at least one row, and updates the hint text in
  // the new language.
  ApplyTaxModeState();
}

void TfraSettingsStoreSection::LoadTaxSettings() {
  const QString store = TStoreContextService::CurrentStoreProfileId();
  TTaxService service;
  // Read as stored: the tax service would also bring the Korean VAT definition in
  // line, and merely showing the settings writes nothing.
  TStoreTaxSettings settings;
  TStoreTaxSettingsRepository().Load(store, settings);
  // Only the exempt treatment maps to index 1. Every other stored treatment shows as taxable.
  cboTreatment_->setCurrentIndex(settings.DefaultTaxTreatment == TTaxTreatment::ttExempt ? 1 : 0);
  // The rate as stored, decimals included: 10.5 % must not come back as 10 %.
  edtVat_->setText(TaxTypes::RateBpToPercentText(settings.VatRateBp));
  chkSupply_->setChecked(settings.ReceiptShowSupply);
  chkTaxDetail_->setChecked(settings.ReceiptShowTaxDetail);
  // Only the VAT-included mode shows as Korean. The stored international mode is kept so that
  // SaveTaxSettings writes it back unchanged. When the store is Korean, the fixed value 2 is kept.
  const bool korean = settings.TaxMode == TTaxMode::tmTaxIncluded;
  storedInternationalMode_ = korean ? 2 : static_cast<int>(settings.TaxMode);
  // Setting the combo under the guard keeps a load from asking the international confirmation.
  // lastAppliedModeIndex_ then records that the loaded mode is already applied.
  changingTaxMode_ = true;
  cboTaxMode_->setCurrentIndex(korean ? 0 : 1);
  changingTaxMode_ = false;
  lastAppliedModeIndex_ = korean ? 0 : 1;
  ClearTaxRows();
  // Cleared on each load so that codes from the previous load do not block reuse. Codes of every
  // active definition are added, not only the additive ones, so a new row never takes a code
  // already used by the store.
  usedTaxCodes_.clear();
  if (!korean) {
    std::vector<TTaxDefinition> additive;
    for (const TTaxDefinition& d : service.ListActiveDefinitions(store)) {
      usedTaxCodes_.insert(d.TaxCode);
      if (d.CalcMode == TTaxCalcMode::tcmAdditive) additive.push_back(d);
    }
    for (const TTaxDefinition& d : additive) AddTaxRow(d.DisplayName, TaxTypes::RateBpToPercentText(d.RateBp), d.TaxCode);
    // A store in international mode with no additive taxes still gets one editable row, "TAX_1" at
    // 0.
    if (taxRows_.empty()) AddTaxRow(TextTaxDefaultName(), QStringLiteral("0"), QStringLiteral("TAX_1"));
  }
  ApplyTaxModeState();
  shownTaxValues_ = TaxCardValues();
}

// One draft per row, in row order. This is what SaveTaxSettings stores and what TaxCardValues
// compares.
std::vector<TIntlTaxDraft> TfraSettingsStoreSection::TaxDrafts() const {
  std::vector<TIntlTaxDraft> drafts;
  for (const TIntlTaxEditRow* row : taxRows_) {
    TIntlTaxDraft draft;
    draft.TaxCode = row->TaxCode;
    // A blank name is stored as the default label, and any other name is trimmed.
    draft.DisplayName = AppText::IsBlank(row->NameEdit->text()) ? TextTaxDefaultName() : AppText::Trim(row->NameEdit->text());
    std::int32_t rate = -1;
    // A rate text that does not parse becomes -1, which SaveTaxSettings rejects and which still
    // takes part in comparisons.
    if (!TaxTypes::TryParsePercentToRateBp(AppText::Trim(row->RateEdit->text()), rate)) rate = -1;
    draft.RateBp = rate;
    drafts.push_back(draft);
  }
  return drafts;
}

// The rates as numbers, so "10" and "10.0" are one rate; the VAT only in the
// Korean mode and the tax items only in the other, as Save stores them.
QStringList TfraSettingsStoreSection::TaxCardValues() const {
  // The first four values are the treatment, the two receipt checks and the mode (0 for Korean, 1
  // otherwise). An empty mode combo also counts as Korean.
  QStringList values{QString::number(cboTreatment_->currentIndex()), QString::number(chkSupply_->isChecked()),
                     QString::number(chkTaxDetail_->isChecked()), QString::number(cboTaxMode_->currentIndex() <= 0 ? 0 : 1)};
  // In the Korean mode the rows do not count, so editing hidden rows does not make the card
  // unsaved.
  if (cboTaxMode_->currentIndex() <= 0) {
    std::int32_t rate = -1;
    if (!TaxTypes::TryParsePercentToRateBp(AppText::Trim(edtVat_->text()), rate)) rate = -1;
    return values << QString::number(rate);
  }
  // Each row adds three values: its code, its name and its rate. Deleting, adding or renaming a
  // row therefore changes the list.
  for (const TIntlTaxDraft& draft : TaxDrafts())
    values << draft.TaxCode << draft.DisplayName << QString::number(draft.RateBp);
  return values;
}

void TfraSettingsStoreSection::ClearTaxRows() {
  for (TIntlTaxEditRow* row : taxRows_) delete row;
  taxRows_.clear();
}

// Returns the lowest TAX_n not in usedTaxCodes_ and not held by any row, ignoring case. For
// example, if TAX_1 and TAX_2 were shown or deleted since the last load, it returns TAX_3.
QString TfraSettingsStoreSection::NextTaxCode() const {
  for (int n = 1;; ++n) {
    const QString code = QStringLiteral("TAX_") + QString::number(n);
    bool taken = usedTaxCodes_.contains(code);
    for (const TIntlTaxEditRow* row : taxRows_) taken = taken || AppText::SameText(row->TaxCode, code);
    if (!taken) return code;
  }
}

void TfraSettingsStoreSection::AddTaxRow(const QString& name, const QString& rateText, const QString& code) {
  // A fourth row is silently ignored. The add button is also disabled at the limit.
  if (static_cast<int>(taxRows_.size()) >= kMaxTaxRows) return;
  auto* row = new TIntlTaxEditRow(pnlTaxRows_, [this](TIntlTaxEditRow* r) { DeleteTaxRow(r); });
  row->NameEdit->setText(name);
  row->RateEdit->setText(rateText);
  // The code is remembered at once, so a row deleted before saving never gives its code to a later
  // row.
  row->TaxCode = AppText::IsBlank(code) ? NextTaxCode() : AppText::Trim(code);
  usedTaxCodes_.insert(row->TaxCode);
  // The first row gets no delete button, so at least one row always remains. LayoutTaxRows resets
  // this for all rows by their count.
  row->DeleteButton->setVisible(!taxRows_.empty());
  taxRows_.push_back(row);
  btnAddTax_->setEnabled(static_cast<int>(taxRows_.size()) < kMaxTaxRows);
  LayoutTaxRows();
}

// A new row starts with the default label, rate 0 and the next free code. The whole section is
// laid out again because the card grows.
void TfraSettingsStoreSection::AddTaxRowClick() {
  AddTaxRow(TextTaxDefaultName(), QStringLiteral("0"), QString());
  LayoutSection();
}

// The last row is never removed, and a row that is no longer in the list is ignored.
void TfraSettingsStoreSection::DeleteTaxRow(TIntlTaxEditRow* row) {
  if (taxRows_.size() <= 1) return;
  const auto it = std::find(taxRows_.begin(), taxRows_.end(), row);
  if (it == taxRows_.end()) return;
  taxRows_.erase(it);
  // The click that got here is still being handled by the row's own button.
  row->Panel->hide();
  // Detaching and hiding the panel removes it from the card at once. deleteLater frees it after
  // the click handler returns. Setting Panel to null makes the row's destructor skip it.
  row->Panel->setParent(nullptr);
  row->Panel->deleteLater();
  row->Panel = nullptr;
  delete row;
  btnAddTax_->setEnabled(static_cast<int>(taxRows_.size()) < kMaxTaxRows);
  LayoutTaxRows();
  LayoutSection();
}

void TfraSettingsStoreSection::LayoutTaxRows() {
  const int width = pnlTaxRows_->width();
  for (size_t i = 0; i < taxRows_.size(); ++i) {
    // Rows are 36 px high and placed every 42 px, leaving a 6 px gap.
    taxRows_[i]->Layout(42 * static_cast<int>(i), width);
    taxRows_[i]->DeleteButton->setVisible(taxRows_.size() >= 2);
  }
  // The panel fits the rows with no trailing gap, for example 42 × 3 − 6 = 120 for three rows, and
  // is never shorter than one row.
  pnlTaxRows_->resize(width, std::max(36, 42 * static_cast<int>(taxRows_.size()) - 6));
}

// The Korean mode shows only the VAT field, and the international mode shows only the tax items.
// An empty combo counts as Korean. Rows are kept while hidden, so switching back and forth keeps
// the edits.
void TfraSettingsStoreSection::ApplyTaxModeState() {
  const bool korean = cboTaxMode_->currentIndex() <= 0;
  lblVat_->setVisible(korean);
  edtVat_->setVisible(korean);
  for (QWidget* w : {static_cast<QWidget*>(lblTaxItems_), static_cast<QWidget*>(lblColumnName_),
                     static_cast<QWidget*>(lblColumnRate_), pnlTaxRows_, static_cast<QWidget*>(btnAddTax_)})
    w->setVisible(!korean);
  if (korean) {
    lblTaxHint_->setText(LocalText(QStringLiteral("기본: 한국식 부가세 포함가. 해외 매장은 아래 방식을 변경하세요."),
                                   QStringLiteral("Default: Korea-style VAT included pricing. Change the mode below for international stores.")));
  } else {
    // Makes sure the international mode always shows at least one row, for example after a load in
    // Korean mode cleared them.
    if (taxRows_.empty()) AddTaxRow(TextTaxDefaultName(), QStringLiteral("0"), QStringLiteral("TAX_1"));
    btnAddTax_->setEnabled(static_cast<int>(taxRows_.size()) < kMaxTaxRows);
    lblTaxHint_->setText(LocalText(QStringLiteral("세전가 + 세금 가산 방식입니다. 메뉴 단가를 세전가로 관리하세요."),
                                   QStringLiteral("This mode uses pre-tax pricing plus added tax. Manage menu prices as pre-tax amounts.")));
  }
}

// True only if the owner answers Yes.
bool TfraSettingsStoreSection::ConfirmInternational() {
  const int answer = VclCompat::MessageDlg(
      LocalText(QStringLiteral("한국식(부가세 포함가)이 아닌 세금 방식을 선택했습니다.\r\n\r\n· 메뉴 단가는 세전 가격으로 입력해야 합니다.\r\n· 결제 금액에 세금이 더해집니다.\r\n· 기존 메뉴 가격을 다시 확인해 주세요.\r\n\r\n계속하시겠습니까?"),
                QStringLiteral("You selected a tax mode other than the Korea default (VAT included).\r\n\r\n- Menu prices must be entered before tax.\r\n- Tax will be added to the payment amount.\r\n- Please review your existing menu prices.\r\n\r\nDo you want to continue?")),
      MsgDlg::Warning, MsgDlg::ButtonYes | MsgDlg::ButtonNo);
  return answer == MsgResult::Yes;
}

// Switching to Korean, or switching while the international mode is already applied, needs no
// question. Only a switch away from an applied Korean mode asks, and if the owner declines, the
// combo goes back to the last applied mode under the guard.
void TfraSettingsStoreSection::HandleTaxModeChange() {
  if (changingTaxMode_) return;
  const int index = cboTaxMode_->currentIndex();
  // The relayout is needed because the two modes show cards of different heights.
  if (index <= 0 || lastAppliedModeIndex_ != 0 || ConfirmInternational()) {
    ApplyTaxModeState();
    LayoutSection();
    return;
  }
  changingTaxMode_ = true;
  cboTaxMode_->setCurrentIndex(lastAppliedModeIndex_);
  changingTaxMode_ = false;
}

// Saves only the mode the combo shows. Settings start from the defaults, and the treatment and
// receipt options are copied from the controls. Any refusal shows a message, moves focus where it
// applies and returns false, leaving the snapshot unchanged.
bool TfraSettingsStoreSection::SaveTaxSettings() {
  const QString store = TStoreContextService::CurrentStoreProfileId();
  TStoreTaxSettings settings = TaxTypes::DefaultStoreTaxSettings();
  settings.DefaultTaxTreatment = cboTreatment_->currentIndex() == 1 ? TTaxTreatment::ttExempt : TTaxTreatment::ttTaxable;
  settings.ReceiptShowSupply = chkSupply_->isChecked();
  settings.ReceiptShowTaxDetail = chkTaxDetail_->isChecked();
  const QString errorPrefix =
      LocalText(QStringLiteral("세금 설정 저장 중 오류: "), QStringLiteral("An error occurred while saving tax settings: "));
  const int modeIndex = cboTaxMode_->currentIndex();
  // VAT text that does not parse is refused first. A rate that parses but is 0 or below, or above
  // kMaxRateBp, is refused next.
  if (modeIndex <= 0) {
    std::int32_t rate = -1;
    if (!TaxTypes::TryParsePercentToRateBp(AppText::Trim(edtVat_->text()), rate)) {
      VclCompat::ShowMessage(LocalText(QStringLiteral("부가세율에 올바른 숫자를 입력해 주세요."),
                                       QStringLiteral("Please enter a valid number for the VAT rate.")));
      edtVat_->setFocus();
      return false;
    }
    // A 0 % VAT would leave the store's rate and its VAT definition disagreeing;
    // a store without VAT sells as tax exempt instead.
    if (rate <= 0 || rate > kMaxRateBp) {
      VclCompat::ShowMessage(LocalText(
          QStringLiteral("부가세율은 0보다 크고 100 이하여야 합니다. 부가세가 없는 매장은 기본 과세 구분을 면세로 선택해 주세요."),
          QStringLiteral("The VAT rate must be above 0 and at most 100. For a store without VAT, choose Tax Exempt as the default tax treatment.")));
      edtVat_->setFocus();
      return false;
    }
    settings.TaxMode = TTaxMode::tmTaxIncluded;
    settings.VatRateBp = rate;
    // The Korean settings are written in one transaction, and Commit runs only if
    // SaveKoreaVatSettings returned.
    const bool saved = SettingsStyle::RunGuarded(errorPrefix, [&] {
      DbTransaction tx(Db());
      TTaxService().SaveKoreaVatSettings(store, settings);
      tx.Commit();
    });
    if (!saved) return false;
    lastAppliedModeIndex_ = 0;
    // The field is rewritten from the parsed rate, so it shows the same text a reload would.
    edtVat_->setText(TaxTypes::RateBpToPercentText(rate));
  } else {
    // The warning is shown on every save in this mode, even if the mode was already applied.
    if (!ConfirmInternational()) return false;
    const std::vector<TIntlTaxDraft> drafts = TaxDrafts();
    if (drafts.empty()) {
      VclCompat::ShowMessage(LocalText(QStringLiteral("세금 항목을 1개 이상 입력해 주세요."), QStringLiteral("Please enter at least one tax item.")));
      return false;
    }
    // Each rate must parse and be at most 100 %. A rate of 0 is allowed for a tax item, unlike the
    // VAT. The message names the item by its 1-based position and focuses its row.
    for (size_t i = 0; i < drafts.size(); ++i) {
      const QString position = QString::number(i + 1);
      if (drafts[i].RateBp < 0) {
        VclCompat::ShowMessage(AppText::Fill(LocalText(QStringLiteral("세금 항목 %d의 세율에 올바른 숫자를 입력해 주세요. (예: 6.25)"),
                                                       QStringLiteral("Please enter a valid rate for tax item %d. (e.g. 6.25)")),
                                             {position}));
        taxRows_[i]->RateEdit->setFocus();
        return false;
      }
      if (drafts[i].RateBp > kMaxRateBp) {
        VclCompat::ShowMessage(AppText::Fill(LocalText(QStringLiteral("세금 항목 %d의 세율은 0에서 100 사이로 입력해 주세요."),
                                                       QStringLiteral("The rate of tax item %d must be from 0 to 100.")),
                                             {position}));
        taxRows_[i]->RateEdit->setFocus();
        return false;
      }
    }
    // Writes back the international mode read at load time. If the store was loaded in Korean
    // mode, this is the fixed value 2.
    settings.TaxMode = static_cast<TTaxMode>(storedInternationalMode_);
    settings.VatRateBp = 1000;
    const bool saved = SettingsStyle::RunGuarded(errorPrefix, [&] {
      DbTransaction tx(Db());
      TTaxService service;
      // Taxes of the store that this card does not edit (other than the Korean
      // VAT it replaces) stay assigned after the added taxes are replaced.
      std::vector<TTaxDefinition> kept;
      // Collected before SaveInternationalSettings changes the assignments. Every non-additive
      // definition except the Korean VAT is kept.
      for (const TTaxDefinition& d : service.ListActiveDefinitions(store))
        if (d.CalcMode != TTaxCalcMode::tcmAdditive && !AppText::SameText(d.TaxCode, TaxTypes::KoreaVatTaxCode())) kept.push_back(d);
      service.SaveInternationalSettings(store, settings, drafts);
      TTaxDefinitionRepository repository;
      // Kept taxes are assigned after the drafts, in their listed order. With two drafts they get
      // orders 2, 3 and so on.
      int order = static_cast<int>(drafts.size());
      for (const TTaxDefinition& d : kept) repository.AssignToStore(store, d.TaxDefinitionId, order++);
      tx.Commit();
    });
    // The card state is updated only after the transaction committed, so a failed save still shows
    // as unsaved.
    if (!saved) return false;
    lastAppliedModeIndex_ = modeIndex;
  }
  // The new snapshot is taken from the controls as saved, so HasUnsavedChanges now reports no
  // change for this card.
  shownTaxValues_ = TaxCardValues();
  VclCompat::ShowMessage(LocalText(QStringLiteral("세금 설정이 저장되었습니다."), QStringLiteral("Tax settings have been saved.")));
  return true;
}

// Positions are relative to the card, which is placed at top in the section and sized to the
// height returned.
int TfraSettingsStoreSection::LayoutTaxCard(int top, int width) {
  const int w = std::max(0, width - 40);
  lblTaxHeader_->setGeometry(20, 20, w, 28);
  lblTaxHint_->setGeometry(20, 52, w, 36);
  int y = 96;
  lblTreatment_->setGeometry(20, y, w, 20);
  cboTreatment_->setGeometry(20, y + 22, w, 32);
  y += 22 + 40;
  // The Korean mode adds one caption/field pair of 62 px. The international mode adds the items
  // caption, the column captions, the rows panel and the add button.
  if (cboTaxMode_->currentIndex() <= 0) {
    lblVat_->setGeometry(20, y, w, 20);
    edtVat_->setGeometry(20, y + 22, w, 32);
    y += 22 + 40;
  } else {
    lblTaxItems_->setGeometry(20, y, w, 20);
    y += 24;
    lblColumnName_->setGeometry(20, y, std::max(0, w - 140), 18);
    lblColumnRate_->setGeometry(20 + std::max(0, w - 112), y, 112, 18);
    y += 22;
    // The rows panel is given its width first. LayoutTaxRows then lays out the rows at that width
    // and sets the panel height that the next line uses.
    pnlTaxRows_->setGeometry(20, y, w, pnlTaxRows_->height());
    LayoutTaxRows();
    y += pnlTaxRows_->height() + 8;
    btnAddTax_->setGeometry(20, y, SettingsStyle::ButtonWidth(btnAddTax_, 120), 36);
    y += 44;
  }
  chkSupply_->setGeometry(20, y, w, 28);
  chkTaxDetail_->setGeometry(20, y + 36, w, 28);
  y += 72;
  lblTaxMode_->setGeometry(20, y, w, 20);
  cboTaxMode_->setGeometry(20, y + 22, w, 32);
  y += 22 + 40;
  btnSaveTax_->setGeometry(20, y, SettingsStyle::ButtonWidth(btnSaveTax_, 160), 44);
  // For example, in the Korean mode y reaches 96 + 62 + 62 + 72 + 62 = 354, so the card is 354 +
  // 44 + 20 = 418 px high.
  const int height = y + 44 + 20;
  pnlTaxCard_->setGeometry(0, top, width, height);
  return height;
}
