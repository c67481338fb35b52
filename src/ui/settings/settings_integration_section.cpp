/*
 * Builds two settings sections inside white scroll boxes. The integration section holds the
 * assistant's on/off switch, its connection mode, the API key and two model ids. LoadSettings
 * fills the fields from the stored settings and remembers what it showed, so HasUnsavedChanges can
 * compare the fields against it. SaveSettings writes all five values in one call. The mode radios
 * decide whether the key field is shown and what the status line says, and every change to them is
 * followed by LayoutSection. Because that layout is placed by hand, it must come after any change
 * to visibility or text. The placeholder section is a fixed-height card with three texts.
 */
#include "ui/settings/settings_integration_section.h"

#include "core/app_locale.h"
#include "core/app_text.h"
#include "data/server_session_service.h"
#include "ui/kit/app_round_panel.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/message_boxes.h"
#include "ui/kit/vcl_compat.h"
#include "ui/main/hosted_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>

#include <algorithm>

namespace {

const QStringList& AiSettingsModelIds() {
  static const QStringList ids{QStringLiteral("solar-open2"), QStringLiteral("solar-1-mini-chat"), QStringLiteral("solar-mini"),
                               QStringLiteral("solar-pro3"), QStringLiteral("solar-pro2")};
  return ids;
}

const QString kDefaultRoutingModel = QStringLiteral("solar-1-mini-chat");
const QString kDefaultSummaryModel = QStringLiteral("solar-open2");

// The list is rebuilt from the fixed model ids each time. A blank stored value leaves nothing
// selected and the edit text empty.
void SelectModel(QComboBox* list, const QString& stored) {
  list->clear();
  list->addItems(AiSettingsModelIds());
  const QString model = AppText::Trim(stored);
  if (model.isEmpty()) {
    list->setCurrentIndex(-1);
    list->setEditText(QString());
    return;
  }
  // A stored id not in the list, such as a trimmed "my-model", is inserted at the top and
  // selected, so a typed custom model survives a reload.
  int index = list->findText(model, Qt::MatchExactly);
  if (index < 0) {
    list->insertItem(0, model);
    index = 0;
  }
  list->setCurrentIndex(index);
}

void StyleTile(TAppTileButton* button, TSettingsRole role) {
  SettingsStyle::ApplyRole(button, role);
  button->setFont(AppFonts::UiFont(10, true));
  button->SetCornerRadius(8);
  button->SetCenterText(true);
  button->setCursor(Qt::PointingHandCursor);
}

}  // namespace

TfraSettingsIntegrationSection::TfraSettingsIntegrationSection(QWidget* owner) : TSettingsSection(owner) {
  // A default size, so the first layout has a width to work with before the section is placed.
  resize(756, 680);
  scrollContent_ = SettingsStyle::MakeScrollBox(this, pnlRoot_);
  pnlCard_ = new TAppRoundPanel(pnlRoot_);
  pnlCard_->SetColor(QColor(0xFFFFFF));
  pnlCard_->SetBorderColor(QColor(0xE5E7EB));
  pnlCard_->SetBorderWidth(1);
  pnlCard_->SetCornerRadius(12);
  pnlCard_->SetShadow(false);
  lblTitle_ = SettingsStyle::MakeLabel(pnlCard_, 14, true, SettingsStyle::kTextColor);
  lblDescription_ = SettingsStyle::MakeLabel(pnlCard_, 10, false, SettingsStyle::kTextColor);
  lblDescription_->setWordWrap(true);
  lblDescription_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  chkAiEnabled_ = new QCheckBox(pnlCard_);
  chkAiEnabled_->setFont(AppFonts::UiFont(10, true));
  SettingsStyle::SetTextColor(chkAiEnabled_, SettingsStyle::kTextColor);
  lblModeCaption_ = SettingsStyle::MakeLabel(pnlCard_, 9, false, SettingsStyle::kSecondaryText);
  rbAiDirect_ = new QRadioButton(pnlCard_);
  rbAiServerProxy_ = new QRadioButton(pnlCard_);
  // Both radios go through HandleModeClick, which sets the checked states and refreshes the status
  // and layout together.
  for (QRadioButton* rb : {rbAiDirect_, rbAiServerProxy_}) {
    rb->setFont(AppFonts::UiFont(10));
    connect(rb, &QRadioButton::clicked, this, [this, rb](bool) { HandleModeClick(rb); });
  }
  lblKeyCaption_ = SettingsStyle::MakeLabel(pnlCard_, 9, false, SettingsStyle::kTextColor);
  edtApiKey_ = SettingsStyle::MakeEdit(pnlCard_, 10);
  // Password echo keeps the stored key hidden on screen.
  edtApiKey_->setEchoMode(QLineEdit::Password);
  lblRoutingCaption_ = SettingsStyle::MakeLabel(pnlCard_, 9, false, SettingsStyle::kSecondaryText);
  cboRoutingModel_ = new QComboBox(pnlCard_);
  lblSummaryCaption_ = SettingsStyle::MakeLabel(pnlCard_, 9, false, SettingsStyle::kTextColor);
  cboSummaryModel_ = new QComboBox(pnlCard_);
  // Editable, so a model id that is not in the list can be typed in; EditedValues reads the typed
  // text.
  for (QComboBox* list : {cboRoutingModel_, cboSummaryModel_}) {
    list->setEditable(true);
    list->setFont(AppFonts::UiFont(10));
  }
  lblRecommendation_ = SettingsStyle::MakeLabel(pnlCard_, 9, false, SettingsStyle::kSecondaryText);
  lblRecommendation_->setWordWrap(true);
  lblRecommendation_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblModeStatus_ = SettingsStyle::MakeLabel(pnlCard_, 9, false, SettingsStyle::kTextColor);
  lblModeStatus_->setWordWrap(true);
  lblModeStatus_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  btnServerLogin_ = new TAppTileButton(pnlCard_);
  StyleTile(btnServerLogin_, TSettingsRole::Neutral);
  // Hidden at first; UpdateLoginButton shows it only in proxy mode while not logged in.
  btnServerLogin_->hide();
  connect(btnServerLogin_, &TAppBaseButton::OnClick, this, [this](QWidget*) { Q_EMIT OnLoginRequested(this); });
  btnSaveAiSettings_ = new TAppTileButton(pnlCard_);
  StyleTile(btnSaveAiSettings_, TSettingsRole::Primary);
  connect(btnSaveAiSettings_, &TAppBaseButton::OnClick, this, [this](QWidget*) { SaveSettings(); });
  // Direct is the mode shown until LoadSettings reads the stored one.
  rbAiDirect_->setChecked(true);
  // Runs last, after every widget exists, because it also calls UpdateModeStatus and
  // LayoutSection, which touch most of the fields.
  ApplyLanguage();
}

void TfraSettingsIntegrationSection::ApplyLanguage() {
  lblTitle_->setText(LocalText(QStringLiteral("업스테이지 AI 연동 설정"), QStringLiteral("Upstage AI Integration Settings")));
  lblDescription_->setText(LocalText(
      QStringLiteral("AI 비서는 아래 연결 방식 중 하나를 선택해 사용합니다.\r\n퀵 버튼·로컬 분석은 API 호출 없이 동작합니다."),
      QStringLiteral("Choose one connection mode for the AI store assistant.\r\nQuick buttons and local analytics work without API calls.")));
  chkAiEnabled_->setText(LocalText(QStringLiteral("AI 비서 기능 활성화"), QStringLiteral("Enable AI Store Assistant")));
  lblModeCaption_->setText(LocalText(QStringLiteral("AI 연결 방식"), QStringLiteral("AI connection mode")));
  rbAiDirect_->setText(LocalText(QStringLiteral("직접 Upstage (본인 API Key)"), QStringLiteral("Direct Upstage (your API key)")));
  rbAiServerProxy_->setText(
      LocalText(QStringLiteral("Velto-POS 서버 (로그인 후 프록시)"), QStringLiteral("Velto-POS server (proxy after login)")));
  lblKeyCaption_->setText(QStringLiteral("Upstage API Key"));
  lblRoutingCaption_->setText(LocalText(QStringLiteral("라우팅 모델 (도구 선택)"), QStringLiteral("Routing model (tool selection)")));
  lblSummaryCaption_->setText(LocalText(QStringLiteral("요약 모델 (답변 생성)"), QStringLiteral("Summary model (answer generation)")));
  lblRecommendation_->setText(LocalText(
      QStringLiteral("권장: 라우팅은 solar-1-mini-chat, 요약은 solar-open2 (Solar Open2 프라이빗 베타).\r\n목록에 없는 모델명은 직접 입력할 수 있습니다."),
      QStringLiteral("Recommended: routing=solar-1-mini-chat, summary=solar-open2 (Solar Open2 private beta).\r\nYou can type a model id that is not in the list.")));
  btnServerLogin_->SetCaption(LocalText(QStringLiteral("Velto-POS 서버 로그인"), QStringLiteral("Velto-POS Server Login")));
  btnSaveAiSettings_->SetCaption(LocalText(QStringLiteral("설정 저장"), QStringLiteral("Save Settings")));
  // The status text depends on the language, and the new texts change the wrapped heights, so the
  // status is rebuilt and the layout redone.
  UpdateModeStatus();
  LayoutSection();
}

void TfraSettingsIntegrationSection::LoadSettings() {
  // Called before the reads below, so they run against the service's defaults.
  TServerSessionService::EnsureDefaults();
  // Only "true", in any letter case, checks the box; an empty or any other stored value leaves it
  // unchecked.
  chkAiEnabled_->setChecked(
      AppText::LowerAscii(TServerSessionService::GetAppSetting(QStringLiteral("upstage_ai_enabled"))) == QLatin1String("true"));
  const bool proxy = TServerSessionService::IsAiServerProxyMode();
  rbAiServerProxy_->setChecked(proxy);
  rbAiDirect_->setChecked(!proxy);
  edtApiKey_->setText(TServerSessionService::GetAppSetting(QStringLiteral("upstage_api_key")));
  SelectModel(cboRoutingModel_, TServerSessionService::GetAppSetting(QStringLiteral("upstage_ai_routing_model")));
  SelectModel(cboSummaryModel_, TServerSessionService::GetAppSetting(QStringLiteral("upstage_ai_summary_model")));
  // Taken from the fields after they are filled, so an untouched section compares equal.
  // HasUnsavedChanges depends on this, so LoadSettings must run before it is asked; until then the
  // empty list differs from any field values.
  shownValues_ = EditedValues();
  UpdateModeStatus();
  LayoutSection();
}

void TfraSettingsIntegrationSection::ReloadData() {
  UpdateModeStatus();
  LayoutSection();
}

void TfraSettingsIntegrationSection::UpdateModeStatus() {
  // Any state but proxy checked counts as direct.
  const bool direct = !rbAiServerProxy_->isChecked();
  lblKeyCaption_->setVisible(direct);
  edtApiKey_->setVisible(direct);
  // The key caption and field are shown only in direct mode. LayoutSection tests the field with
  // isVisibleTo, so changing this moves every row below it.
  if (direct) {
    lblModeStatus_->setText(AppText::Fill(LocalText(QStringLiteral("직접 Upstage 모드: 본인 API Key로 %s에 연결합니다."),
                                                    QStringLiteral("Direct Upstage mode: connect to %s with your own API key.")),
                                          {kUpstageApiHost}));
    edtApiKey_->setEnabled(true);
  } else if (TServerSessionService::IsLoggedIn()) {
    lblModeStatus_->setText(LocalText(QStringLiteral("서버 프록시 모드 · 로그인됨: "), QStringLiteral("Server proxy mode · logged in: ")) +
                            TServerSessionService::GetStoreName());
  } else {
    lblModeStatus_->setText(LocalText(QStringLiteral("서버 프록시 모드 · 미로그인 — 아래 버튼으로 로그인하거나 사이드바를 이용하세요."),
                                      QStringLiteral("Server proxy mode · not logged in — sign in below or from the sidebar.")));
  }
  // The login button depends on the same mode and login state, so it is refreshed on every status
  // update.
  UpdateLoginButton();
}

void TfraSettingsIntegrationSection::UpdateLoginButton() {
  // Shown only when proxy mode is chosen and no session is logged in. Its enabled state is set
  // separately, so the button can be visible but disabled.
  btnServerLogin_->setVisible(rbAiServerProxy_->isChecked() && !TServerSessionService::IsLoggedIn());
  // The main window runs the login; a program without its login service offers none.
  btnServerLogin_->setEnabled(static_cast<bool>(TMainWindowServices::GetLoginRunner()));
}

void TfraSettingsIntegrationSection::HandleModeClick(QRadioButton* clicked) {
  // Sets the other radio explicitly, so the pair always ends with exactly one checked before the
  // status and layout are refreshed.
  clicked->setChecked(true);
  (clicked == rbAiDirect_ ? rbAiServerProxy_ : rbAiDirect_)->setChecked(false);
  UpdateModeStatus();
  LayoutSection();
}

// The order is enabled flag, key, routing model, summary model, mode. It must match the key list
// in SaveSettings, and shownValues_ is compared against it.
QStringList TfraSettingsIntegrationSection::EditedValues() const {
  QString routing = AppText::Trim(cboRoutingModel_->currentText());
  // A blank model field becomes its default. Clearing the field therefore counts as a change only
  // when the shown value was not already the default.
  if (routing.isEmpty()) routing = kDefaultRoutingModel;
  QString summary = AppText::Trim(cboSummaryModel_->currentText());
  if (summary.isEmpty()) summary = kDefaultSummaryModel;
  return {chkAiEnabled_->isChecked() ? QStringLiteral("true") : QStringLiteral("false"), AppText::Trim(edtApiKey_->text()),
          routing, summary, rbAiServerProxy_->isChecked() ? QStringLiteral("server_proxy") : QStringLiteral("direct")};
}

// Comparing the normalised values means trimming and default-filling happen on both sides, so
// spaces added to the key alone are not a change.
bool TfraSettingsIntegrationSection::HasUnsavedChanges() { return EditedValues() != shownValues_; }

bool TfraSettingsIntegrationSection::SaveSettings() {
  // Read before the guarded block, so the values written and the mode used for the login prompt
  // are the ones on screen when Save was pressed.
  const QStringList values = EditedValues();
  const bool proxy = rbAiServerProxy_->isChecked();
  return SettingsStyle::RunGuarded(LocalText(QStringLiteral("저장 중 오류 발생: "), QStringLiteral("Error saving settings: ")), [&] {
    // All five in one transaction: a failure leaves the previous configuration
    // whole, never a new key with the old mode.
    TServerSessionService::SetAppSettings(
        {QStringLiteral("upstage_ai_enabled"), QStringLiteral("upstage_api_key"), QStringLiteral("upstage_ai_routing_model"),
         QStringLiteral("upstage_ai_summary_model"), QStringLiteral("upstage_ai_connection_mode")},
        values);
    // Runs only after the write returned, so a failed save keeps the old baseline and the edits
    // still count as unsaved.
    shownValues_ = values;
    UpdateModeStatus();
    Q_EMIT OnSettingsChanged(this);
    // Direct mode, or proxy mode with a session, needs nothing more than the confirmation.
    if (!proxy || TServerSessionService::IsLoggedIn()) {
      VclCompat::ShowMessage(LocalText(QStringLiteral("AI 연동 설정이 정상적으로 저장되었습니다."),
                                       QStringLiteral("AI integration settings saved successfully.")));
      return;
    }
    // Proxy mode without a login: the owner is asked whether to sign in now.
    const int answer = VclCompat::MessageDlg(
        LocalText(QStringLiteral("AI 연동 설정이 저장되었습니다.\r\n서버 프록시 모드는 로그인 후 자유 질문 AI를 사용할 수 있습니다.\r\n지금 로그인할까요?"),
                  QStringLiteral("AI integration settings saved.\r\nServer proxy mode requires login for free-form AI questions.\r\nSign in now?")),
        MsgDlg::Confirmation, MsgDlg::ButtonYes | MsgDlg::ButtonNo);
    // Only Yes emits the request; No leaves the settings saved and the session as it was.
    if (answer == MsgResult::Yes) Q_EMIT OnLoginRequested(this);
  });
}

void TfraSettingsIntegrationSection::LayoutSection() {
  // Returns early until the card exists, so a layout requested during construction does nothing.
  if (!pnlCard_) return;
  // Places every widget for a given root width and returns the root height the content needs.
  // Example: at a width of 756 the card is 708 wide and the text width b is 668. Below a card
  // width of 240, b stays at 200.
  const auto place = [this](int rootWidth) {
    const int cardWidth = std::max(0, rootWidth - 48);
    const int b = cardWidth < 240 ? 200 : cardWidth - 40;
    // The description gets at least 36 pixels; c is its height, and each row below is offset from
    // it.
    const int c = std::max(36, SettingsStyle::WrappedHeight(lblDescription_, b));
    lblTitle_->setGeometry(20, 20, b, 24);
    lblDescription_->setGeometry(20, 48, b, c);
    chkAiEnabled_->setGeometry(20, c + 56, b, 24);
    lblModeCaption_->setGeometry(20, c + 88, b, 18);
    rbAiDirect_->setGeometry(20, c + 108, b, 24);
    // y is where the proxy radio goes. With the key field shown it moves down 54 pixels to make
    // room for the key caption and field.
    int y = c + 136;
    if (edtApiKey_->isVisibleTo(pnlCard_)) {
      lblKeyCaption_->setGeometry(20, c + 136, b, 18);
      edtApiKey_->setGeometry(20, c + 156, std::min(400, b), 28);
      y = c + 190;
    }
    rbAiServerProxy_->setGeometry(20, y, b, 24);
    lblRoutingCaption_->setGeometry(20, y + 36, b, 18);
    cboRoutingModel_->setGeometry(20, y + 56, std::min(320, b), 28);
    lblSummaryCaption_->setGeometry(20, y + 90, b, 18);
    cboSummaryModel_->setGeometry(20, y + 110, std::min(320, b), 28);
    // The recommendation and status texts wrap, so their measured heights push the buttons down.
    const int rec = std::max(36, SettingsStyle::WrappedHeight(lblRecommendation_, b));
    lblRecommendation_->setGeometry(20, y + 144, b, rec);
    y += 144 + rec + 8;
    const int status = std::max(18, SettingsStyle::WrappedHeight(lblModeStatus_, b));
    lblModeStatus_->setGeometry(20, y, b, status);
    y += status + 12;
    if (btnServerLogin_->isVisibleTo(pnlCard_)) {
      btnServerLogin_->setGeometry(20, y, SettingsStyle::ButtonWidth(btnServerLogin_, 140), 36);
      y += 44;
    }
    btnSaveAiSettings_->setGeometry(20, y, SettingsStyle::ButtonWidth(btnSaveAiSettings_, 120), 36);
    // The card reaches at least the bottom of the section less 24 pixels, so a short form still
    // shows a full-height card.
    const int cardHeight = std::max(y + 36 + 20, height() - 24);
    pnlCard_->setGeometry(24, 12, cardWidth, cardHeight);
    return 12 + cardHeight + 12;
  };
  // The first pass uses the full width. If FitScrollRoot then makes room for a scroll bar, the
  // root is narrower, and a second pass re-wraps the texts at that width.
  const int total = place(width());
  if (SettingsStyle::FitScrollRoot(this, scrollContent_, pnlRoot_, total) != width()) place(pnlRoot_->width());
}

// Uses the same scroll box and card layout as the integration section, but with a fixed 140-pixel
// card.
TfraSettingsPlaceholderSection::TfraSettingsPlaceholderSection(QWidget* owner) : TSettingsSection(owner) {
  resize(756, 680);
  scrollContent_ = SettingsStyle::MakeScrollBox(this, pnlRoot_);
  pnlPlaceholderCard_ = new TAppRoundPanel(pnlRoot_);
  lblPlaceholderTitle_ = SettingsStyle::MakeLabel(pnlPlaceholderCard_, 16, true, SettingsStyle::kTextColor);
  lblPlaceholderDesc_ = SettingsStyle::MakeLabel(pnlPlaceholderCard_, 10, false, SettingsStyle::kSecondaryText);
  lblPlaceholderDesc_->setWordWrap(true);
  lblPlaceholderItems_ = SettingsStyle::MakeLabel(pnlPlaceholderCard_, 10, false, QColor(0x3B82F6));
  ApplyStyle();
}

QString TfraSettingsPlaceholderSection::Title() const { return lblPlaceholderTitle_->text(); }
QString TfraSettingsPlaceholderSection::Description() const { return lblPlaceholderDesc_->text(); }
QString TfraSettingsPlaceholderSection::Items() const { return lblPlaceholderItems_->text(); }

void TfraSettingsPlaceholderSection::SetTexts(const QString& title, const QString& description, const QString& items) {
  lblPlaceholderTitle_->setText(title);
  lblPlaceholderDesc_->setText(description);
  lblPlaceholderItems_->setText(items);
  // New texts are laid out at once; the heights are fixed, so only the widths change.
  LayoutSection();
}

void TfraSettingsPlaceholderSection::ApplyStyle() {
  pnlPlaceholderCard_->SetColor(QColor(0xFFFFFF));
  pnlPlaceholderCard_->SetBorderColor(QColor(0xE5E7EB));
  pnlPlaceholderCard_->SetBorderWidth(1);
  pnlPlaceholderCard_->SetCornerRadius(18);
  pnlPlaceholderCard_->SetShadow(false);
  LayoutSection();
}

void TfraSettingsPlaceholderSection::LayoutSection() {
  if (!pnlPlaceholderCard_) return;
  // The content height is the 140-pixel card plus 12 pixels above and below, so the box scrolls
  // only when the section is shorter than 164 pixels.
  const int rootWidth = SettingsStyle::FitScrollRoot(this, scrollContent_, pnlRoot_, 12 + 140 + 12);
  const int cardWidth = std::max(0, rootWidth - 48);
  pnlPlaceholderCard_->setGeometry(24, 12, cardWidth, 140);
  // As in the integration card, text is 40 pixels narrower than the card, with a 200-pixel floor
  // for narrow cards.
  const int w = cardWidth < 240 ? 200 : cardWidth - 40;
  lblPlaceholderTitle_->setGeometry(20, 20, w, 24);
  lblPlaceholderDesc_->setGeometry(20, 52, w, 36);
  lblPlaceholderItems_->setGeometry(20, 100, w, 20);
}
