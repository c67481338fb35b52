/*
 * Settings section that picks the card-approval provider for the current POS terminal, shows its
 * TID and agent host and port, tests the connection and saves the setup. ReloadData decides
 * whether the section is usable (Korean screen language and a KRW store) and otherwise swaps the
 * card for a notice. LoadTerminal reads the stored row without writing anything and falls back to
 * manual; BuildProviderList then fills the combo from the offered ids plus any stored provider,
 * keeping `providerIds_` row for row with the combo. ReadControls turns the controls back into a
 * config, which is compared with the `shownConfig_` snapshot to detect unsaved edits.
 * LayoutSection places every widget by absolute geometry from the current visibility.
 */
#include "ui/settings/settings_van_section.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_text.h"
#include "data/store_context_service.h"
#include "payment/van_provider_registry.h"
#include "payment/van_terminal_repository.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/vcl_compat.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <algorithm>

using AppText::SameText;
using AppText::Trim;

namespace {

// The providers this build offers for a new setup.
const QStringList& VanSettingsProviderIds() {
  // Only manual is offered here, so any other provider reaches the combo through
  // `storedProviderId_` alone.
  static const QStringList ids{QStringLiteral("manual")};
  return ids;
}

const QString kManual = QStringLiteral("manual");

}  // namespace

QString TfraSettingsVanSection::ProviderDisplayName(const QString& providerId) {
  // The lookup uses the trimmed, lowercased id, so " KIS_VC " gets the IC label of that id. An
  // unknown id is returned as given, untrimmed.
  const QString id = AppText::LowerAscii(Trim(providerId));
  if (id == QLatin1String("manual")) return LocalText(QStringLiteral("수동 (연동 없음)"), QStringLiteral("Manual (No Integration)"));
  if (id == QLatin1String("daou_vc")) return QStringLiteral("DAOU (IC)");
  if (id == QLatin1String("daou_cat")) return QStringLiteral("DAOU (CAT)");
  if (id == QLatin1String("koces_cat")) return QStringLiteral("KOCES (CAT)");
  if (id == QLatin1String("kis_vc")) return QStringLiteral("KIS (IC)");
  if (id == QLatin1String("kis_cat")) return QStringLiteral("KIS (CAT)");
  if (id == QLatin1String("kcp_cat")) return QStringLiteral("KCP (CAT)");
  if (id == QLatin1String("kicc_vc")) return QStringLiteral("KICC (IC)");
  if (id == QLatin1String("kovan_vc")) return QStringLiteral("KOVAN (IC)");
  if (id == QLatin1String("kg_inicis_cat")) return LocalText(QStringLiteral("KG이니시스 (CAT)"), QStringLiteral("KG Inicis (CAT)"));
  if (id == QLatin1String("kg_inicis_vc")) return LocalText(QStringLiteral("KG이니시스 (IC)"), QStringLiteral("KG Inicis (IC)"));
  return providerId;
}

TfraSettingsVanSection::TfraSettingsVanSection(QWidget* owner) : TSettingsSection(owner) {
  resize(756, 680);
  scrollContent_ = SettingsStyle::MakeScrollBox(this, pnlRoot_);
  lblSectionTitle_ = SettingsStyle::MakeLabel(pnlRoot_, 16, true, SettingsStyle::kTextColor);
  pnlCard_ = AppWidgets::MakePanel(pnlRoot_, QColor(0xFFFFFF));
  auto caption = [this]() { return SettingsStyle::MakeLabel(pnlCard_, 10, false, SettingsStyle::kSecondaryText); };
  lblProviderCaption_ = caption();
  cboProvider_ = new QComboBox(pnlCard_);
  cboProvider_->setFont(AppFonts::UiFont(10));
  // Qt emits activated only for a user choice, not for setCurrentIndex, so ShowConfig and
  // ApplyLanguage must refresh visibility themselves.
  connect(cboProvider_, &QComboBox::activated, this, [this](int) { HandleProviderChange(); });
  lblTidCaption_ = caption();
  edtTerminalTid_ = SettingsStyle::MakeEdit(pnlCard_, 10);
  lblAgentHostCaption_ = caption();
  edtAgentHost_ = SettingsStyle::MakeEdit(pnlCard_, 10);
  lblAgentPortCaption_ = caption();
  edtAgentPort_ = SettingsStyle::MakeEdit(pnlCard_, 10);
  lblManualFallbackNote_ = caption();
  lblManualFallbackNote_->setWordWrap(true);
  lblHealthCaption_ = caption();
  lblHealthValue_ = SettingsStyle::MakeLabel(pnlCard_, 10, false, SettingsStyle::kTextColor);
  lblHealthValue_->setText(QStringLiteral("-"));
  btnTestTerminal_ = new TAppBaseButton(pnlCard_);
  SettingsStyle::ApplyRole(btnTestTerminal_, TSettingsRole::Neutral);
  connect(btnTestTerminal_, &TAppBaseButton::OnClick, this, [this](QWidget*) { TestTerminal(); });
  btnSaveVan_ = new TAppBaseButton(pnlRoot_);
  SettingsStyle::ApplyRole(btnSaveVan_, TSettingsRole::Primary);
  connect(btnSaveVan_, &TAppBaseButton::OnClick, this, [this](QWidget*) { SaveVan(); });
  for (TAppBaseButton* b : {btnTestTerminal_, btnSaveVan_}) {
    b->setFont(AppFonts::UiFont(10, true));
    b->setCursor(Qt::PointingHandCursor);
  }
  // At construction `storedProviderId_` is still empty, so the combo holds only the offered ids
  // that the registry knows.
  BuildProviderList();
  ApplyLanguage();
}

void TfraSettingsVanSection::ApplyLanguage() {
  lblSectionTitle_->setText(LocalText(QStringLiteral("VAN / 단말 설정"), QStringLiteral("VAN / Terminal Settings")));
  lblProviderCaption_->setText(LocalText(QStringLiteral("VAN 업체"), QStringLiteral("VAN Provider")));
  lblTidCaption_->setText(LocalText(QStringLiteral("단말 TID"), QStringLiteral("Terminal TID")));
  lblAgentHostCaption_->setText(LocalText(QStringLiteral("에이전트 호스트"), QStringLiteral("Agent Host")));
  lblAgentPortCaption_->setText(LocalText(QStringLiteral("에이전트 포트"), QStringLiteral("Agent Port")));
  lblHealthCaption_->setText(LocalText(QStringLiteral("연결 상태"), QStringLiteral("Connection Status")));
  btnTestTerminal_->SetCaption(LocalText(QStringLiteral("단말 테스트"), QStringLiteral("Test Terminal")));
  btnSaveVan_->SetCaption(AppLocale::TextSave());
  lblManualFallbackNote_->setText(LocalText(
      QStringLiteral("베타 배포본에서는 수동 승인만 지원합니다. VAN/단말 연동 없이 카드 결제가 승인 처리되며 승인번호 등 카드 응답 상세는 저장하지 않습니다."),
      QStringLiteral("This beta build supports manual approval only. Card payments are approved without VAN/terminal integration, and detailed card responses such as approval numbers are not stored.")));
  // The notice label exists only after a reload found the section unavailable.
  if (lblUnavailableNotice_) lblUnavailableNotice_->setText(UnavailableText());
  // Rebuilding clears the combo, so the selection is kept by id and restored. If that id is gone,
  // the first row is chosen. If the list is empty the index stays -1, which SelectedProviderId
  // reads as manual.
  const QString selected = SelectedProviderId();
  BuildProviderList();
  const int index = providerIds_.indexOf(selected);
  cboProvider_->setCurrentIndex(index >= 0 ? index : 0);
  UpdateFieldVisibility();
  LayoutSection();
}

// Says both conditions: an owner who reads it in English is not helped by a
// currency condition alone.
QString TfraSettingsVanSection::UnavailableText() {
  return LocalText(QStringLiteral("VAN 단말 설정은 한국어 / 원화(KRW) 매장에서만 사용할 수 있습니다."),
                   QStringLiteral("VAN terminal settings are only available when the screen language is Korean and the "
                                  "store's currency is Korean Won (KRW)."));
}

// The candidates are the offered ids plus the stored provider when it is not among them. Each
// candidate is kept only if the registry knows it, so `providerIds_[i]` always names combo row i.
void TfraSettingsVanSection::BuildProviderList() {
  cboProvider_->clear();
  providerIds_.clear();
  QStringList ids = VanSettingsProviderIds();
  if (!storedProviderId_.isEmpty() && !ids.contains(storedProviderId_)) ids << storedProviderId_;
  for (const QString& id : ids) {
    if (!TVanProviderRegistry::IsRegistered(id)) continue;
    cboProvider_->addItem(ProviderDisplayName(id));
    providerIds_ << id;
  }
}

QString TfraSettingsVanSection::SelectedProviderId() const {
  const int index = cboProvider_->currentIndex();
  // Any index outside the list, such as -1 on an empty combo, reads as manual.
  return index >= 0 && index < providerIds_.size() ? providerIds_[index] : kManual;
}

bool TfraSettingsVanSection::AgentFieldsVisible() const {
  const QString id = SelectedProviderId();
  // Only these two providers are reached through a host and port agent. Every other non-manual
  // provider shows just the TID.
  return SameText(id, QStringLiteral("daou_vc")) || SameText(id, QStringLiteral("kis_vc"));
}

void TfraSettingsVanSection::ReloadData() {
  // This is recomputed on every reload, so a language or currency change takes effect the next
  // time the section is shown.
  available_ = AppLocale::CurrentLanguage() == TAppLanguage::Korean &&
               SameText(TStoreContextService::CurrencyCode(), QStringLiteral("KRW"));
  if (!available_) {
    pnlCard_->hide();
    btnSaveVan_->hide();
    if (!lblUnavailableNotice_) {
      // Created lazily on the first unavailable reload and reused after that.
      lblUnavailableNotice_ = SettingsStyle::MakeLabel(pnlRoot_, 11, false, SettingsStyle::kSecondaryText);
      lblUnavailableNotice_->setWordWrap(true);
    }
    lblUnavailableNotice_->setText(UnavailableText());
    lblUnavailableNotice_->show();
    LayoutSection();
    return;
  }
  if (lblUnavailableNotice_) lblUnavailableNotice_->hide();
  pnlCard_->show();
  btnSaveVan_->show();
  LoadTerminal();
  LayoutSection();
}

void TfraSettingsVanSection::LoadTerminal() {
  const QString terminal = TStoreContextService::CurrentTerminalId();
  // Showing the section writes nothing: the default row is made when saving.
  TVanTerminalConfig config;
  // With no stored row, a manual config is built in memory only.
  if (!TVanTerminalRepository().GetByTerminal(terminal, config)) {
    config = TVanTerminalConfig{};
    config.TerminalId = terminal;
    config.ProviderId = kManual;
  }
  storedProviderId_.clear();
  // The id is normalised first, so a stored "KIS_VC " becomes "kis_vc". A registered non-manual id
  // is kept as the stored provider. An empty, manual or unregistered id becomes manual, and its
  // TID and connection values are dropped.
  const QString stored = AppText::LowerAscii(Trim(config.ProviderId));
  // A terminal configured for a provider this build still knows keeps its setup:
  // it is shown as stored, and a plain Save writes it back unchanged.
  if (!stored.isEmpty() && stored != kManual && TVanProviderRegistry::IsRegistered(stored)) {
    storedProviderId_ = stored;
    config.ProviderId = stored;
  } else {
    config.ProviderId = kManual;
    config.ConnectionType = TVanConnectionType::Manual;
    config.TerminalTid.clear();
    config.ConnectionValue1.clear();
    config.ConnectionValue2.clear();
  }
  config.DisplayName = ProviderDisplayName(config.ProviderId);
  // Rebuilt after `storedProviderId_` is set, so the stored provider is in the list before
  // ShowConfig selects it.
  BuildProviderList();
  ShowConfig(config);
  // The snapshot is taken from the controls rather than from config, so the defaults that
  // ShowConfig fills into empty host and port fields do not count as edits.
  shownConfig_ = ReadControls();
  lblHealthValue_->setText(QStringLiteral("-"));
}

// An unavailable section never reports unsaved changes, which keeps its hidden controls out of the
// comparison.
bool TfraSettingsVanSection::HasUnsavedChanges() { return available_ && ReadControls() != shownConfig_; }

void TfraSettingsVanSection::ShowConfig(const TVanTerminalConfig& config) {
  const int index = providerIds_.indexOf(config.ProviderId);
  // A provider not in the list falls back to the first row.
  cboProvider_->setCurrentIndex(index >= 0 ? index : 0);
  edtTerminalTid_->setText(config.TerminalTid);
  // Empty stored values show loopback and the default port. ReadControls picks them up only while
  // the agent fields are visible.
  edtAgentHost_->setText(config.ConnectionValue1.isEmpty() ? QStringLiteral("127.0.0.1") : config.ConnectionValue1);
  edtAgentPort_->setText(config.ConnectionValue2.isEmpty() ? QStringLiteral("23738") : config.ConnectionValue2);
  UpdateFieldVisibility();
}

// Agent fields show only for agent providers, the TID for any non-manual provider, and the note
// for manual only. LayoutSection reads these flags through isVisibleTo, so it must run after this.
void TfraSettingsVanSection::UpdateFieldVisibility() {
  const QString id = SelectedProviderId();
  const bool agent = AgentFieldsVisible();
  const bool manual = SameText(id, kManual);
  for (QWidget* w : {static_cast<QWidget*>(lblAgentHostCaption_), static_cast<QWidget*>(edtAgentHost_),
                     static_cast<QWidget*>(lblAgentPortCaption_), static_cast<QWidget*>(edtAgentPort_)})
    w->setVisible(agent);
  lblTidCaption_->setVisible(!manual);
  edtTerminalTid_->setVisible(!manual);
  lblManualFallbackNote_->setVisible(manual);
}

// The connection type comes from the selection: agent providers get TcpAgent with host and port,
// manual gets Manual, and the rest get ComDll with empty connection values.
TVanTerminalConfig TfraSettingsVanSection::ReadControls() const {
  TVanTerminalConfig config;
  config.TerminalId = TStoreContextService::CurrentTerminalId();
  config.ProviderId = SelectedProviderId();
  config.DisplayName = ProviderDisplayName(config.ProviderId);
  config.TerminalTid = Trim(edtTerminalTid_->text());
  if (AgentFieldsVisible()) {
    config.ConnectionType = TVanConnectionType::TcpAgent;
    config.ConnectionValue1 = Trim(edtAgentHost_->text());
    config.ConnectionValue2 = Trim(edtAgentPort_->text());
  } else {
    config.ConnectionType = SameText(config.ProviderId, kManual) ? TVanConnectionType::Manual : TVanConnectionType::ComDll;
  }
  // Manual never carries a TID, even if the hidden edit still holds text from an earlier provider.
  if (SameText(config.ProviderId, kManual)) config.TerminalTid.clear();
  return config;
}

void TfraSettingsVanSection::HandleProviderChange() {
  UpdateFieldVisibility();
  // The last test result belonged to the previous provider, so it is reset. Rows appear and
  // disappear, so the layout is redone.
  lblHealthValue_->setText(QStringLiteral("-"));
  LayoutSection();
}

void TfraSettingsVanSection::TestTerminal() {
  // The test uses the current unsaved control values, not the stored row.
  const TVanTerminalConfig config = ReadControls();
  bool ok = false;
  QString message;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    IVanProviderPtr provider = TVanProviderRegistry::CreateProvider(config.ProviderId);
    const TVanResult init = provider->Initialize(config);
    // A failed Initialize skips the connection test and shows its message as the failure text.
    if (init.Code != VanResultCode::Success) {
      message = init.Message;
    } else {
      ok = provider->TestConnection(message);
    }
  } catch (const std::exception& e) {
    ok = false;
    message = ExceptionMessage(e);
  }
  QGuiApplication::restoreOverrideCursor();
  lblHealthValue_->setText((ok ? LocalText(QStringLiteral("연결 성공: "), QStringLiteral("Connection succeeded: "))
                               : LocalText(QStringLiteral("연결 실패: "), QStringLiteral("Connection failed: "))) +
                           message);
}

bool TfraSettingsVanSection::SaveVan() {
  try {
    const QString terminal = TStoreContextService::CurrentTerminalId();
    TVanTerminalRepository repository;
    // This makes sure a row exists, so its VanTerminalId can be copied below and Save writes over
    // that row.
    repository.InsertDefault(terminal);
    TVanTerminalConfig config = ReadControls();
    config.TerminalId = terminal;
    TVanTerminalConfig stored;
    if (repository.GetByTerminal(terminal, stored)) config.VanTerminalId = stored.VanTerminalId;
    repository.Save(config);
    // A saved non-manual provider stays in the combo on later rebuilds, even if it is not offered.
    // Manual clears it.
    storedProviderId_ = SameText(config.ProviderId, kManual) ? QString() : AppText::LowerAscii(config.ProviderId);
    // The snapshot is refreshed, so HasUnsavedChanges is false right after a successful save.
    shownConfig_ = ReadControls();
    VclCompat::MessageDlg(LocalText(QStringLiteral("승인/단말 설정이 저장되었습니다."), QStringLiteral("VAN/terminal settings have been saved.")),
                          MsgDlg::Information, MsgDlg::ButtonOk);
    return true;
  } catch (const std::exception& e) {
    VclCompat::MessageDlg(LocalText(QStringLiteral("저장 중 오류 발생: "), QStringLiteral("An error occurred while saving: ")) +
                              ExceptionMessage(e),
                          MsgDlg::Error, MsgDlg::ButtonOk);
    return false;
  }
}

void TfraSettingsVanSection::LayoutSection() {
  if (!pnlRoot_) return;
  // Lays everything out for a given root width and returns the root height needed. When
  // unavailable, only the title and notice are placed.
  const auto place = [this](int rootWidth) {
    const int d = rootWidth;
    lblSectionTitle_->setGeometry(24, 12, std::max(0, d - 48), 28);
    if (!available_ && lblUnavailableNotice_) {
      lblUnavailableNotice_->setGeometry(20, 12 + 28 + 20, std::max(0, d - 40), 60);
      return 12 + 28 + 20 + 60 + 20;
    }
    // The field width is the largest of three values. For d=756: max(552, 346, 220) gives 552. For
    // d=400: max(196, 168, 220) gives 220.
    const int f = std::max({d - 204, (d - 64) / 2, 220});
    int y = 20;
    lblProviderCaption_->setGeometry(20, y, f, 17);
    cboProvider_->setGeometry(20, 45, f, 30);
    y = 95;
    if (edtTerminalTid_->isVisibleTo(pnlCard_)) {
      lblTidCaption_->setGeometry(20, y, f, 17);
      edtTerminalTid_->setGeometry(20, y + 25, f, 30);
      y += 75;
    }
    if (edtAgentHost_->isVisibleTo(pnlCard_)) {
      lblAgentHostCaption_->setGeometry(20, y, f, 17);
      edtAgentHost_->setGeometry(20, y + 25, f, 30);
      // The port column starts at f+44 and is 140 wide. With f = d-204 it ends at d-20, matching
      // the left margin.
      lblAgentPortCaption_->setGeometry(f + 44, y, 140, 17);
      edtAgentPort_->setGeometry(f + 44, y + 25, 140, 30);
      y += 75;
    }
    if (lblManualFallbackNote_->isVisibleTo(pnlCard_)) {
      lblManualFallbackNote_->setGeometry(20, y, std::max(0, d - 40), 40);
      y += 52;
    }
    lblHealthCaption_->setGeometry(20, y, 56, 20);
    lblHealthValue_->setGeometry(92, y, std::max(0, d - 112), 20);
    y += 20 + 33;
    btnTestTerminal_->setGeometry(20, y, SettingsStyle::ButtonWidth(btnTestTerminal_, 140), 36);
    const int cardHeight = y + 36 + 20;
    pnlCard_->setGeometry(0, 12 + 28 + 12, d, cardHeight);
    // The card starts at 52; 45+44 below the card leaves room for the 44-high save button placed
    // 21 above the bottom.
    const int rootHeight = pnlCard_->y() + cardHeight + 45 + 44;
    btnSaveVan_->setGeometry(24, rootHeight - 21 - 44, std::max(0, d - 48), 44);
    return rootHeight;
  };
  const int total = place(width());
  // When FitScrollRoot returns a width other than the section's own, the layout is placed again at
  // the root's actual width.
  if (SettingsStyle::FitScrollRoot(this, scrollContent_, pnlRoot_, total) != width()) place(pnlRoot_->width());
  // The save button is pinned 21 above the bottom of the root as finally sized, which may differ
  // from the computed total.
  if (available_) btnSaveVan_->setGeometry(24, pnlRoot_->height() - 21 - 44, std::max(0, pnlRoot_->width() - 48), 44);
}
