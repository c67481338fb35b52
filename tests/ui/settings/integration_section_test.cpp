/*
 * Drives the AI integration settings section through load, edit and save against the settings
 * store that the fixture provides. The tests check which widgets show in each connection mode,
 * what Save writes and when Save offers a sign-in. Each test builds a fresh section and calls
 * LoadSettings before it reads or edits any widget. Results are read back from the store, so each
 * check sees what Save committed rather than what the widgets show.
 */
#include "ui/settings/settings_fixture.h"

#include "core/app_log.h"
#include "ui/kit/app_tile_button.h"
#include "ui/main/hosted_screen.h"
#include "ui/settings/settings_integration_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>

namespace {

using IntegrationSectionTest = SettingsTest;

// Reads straight from the settings store through the session service, so the checks compare
// against stored values and never against widget state.
QString Setting(const char* key) { return TServerSessionService::ReadSetting(QString::fromUtf8(key)); }

// With nothing stored, the section opens disabled and in direct mode, with both default models.
// The key field is shown and the login button hidden.
TEST_F(IntegrationSectionTest, AFreshStoreOpensWithTheDefaults) {
  TfraSettingsIntegrationSection section;
  section.LoadSettings();
  EXPECT_FALSE(section.EnabledCheck()->isChecked());
  EXPECT_TRUE(section.DirectRadio()->isChecked());
  EXPECT_FALSE(section.ProxyRadio()->isChecked());
  EXPECT_TRUE(section.ApiKeyEdit()->text().isEmpty());
  EXPECT_EQ(section.RoutingModelList()->currentText(), QStringLiteral("solar-1-mini-chat"));
  EXPECT_EQ(section.SummaryModelList()->currentText(), QStringLiteral("solar-open2"));
  EXPECT_FALSE(section.ApiKeyEdit()->isHidden());
  EXPECT_TRUE(section.LoginButton()->isHidden());
  EXPECT_EQ(section.ModeStatus()->text(), QStringLiteral("직접 Upstage 모드: 본인 API Key로 api.upstage.ai에 연결합니다."));
}

// A stored model that the list does not carry is inserted at index 0 and selected. On Save, a
// model field holding only blanks or nothing stores the default model, and the key is stored with
// its surrounding spaces trimmed.
TEST_F(IntegrationSectionTest, AnUnlistedModelIsOfferedFirstAndBlankModelsSaveAsTheDefaults) {
  TServerSessionService::WriteSetting(QStringLiteral("upstage_ai_routing_model"), QStringLiteral("solar-next"));
  TfraSettingsIntegrationSection section;
  section.LoadSettings();
  EXPECT_EQ(section.RoutingModelList()->itemText(0), QStringLiteral("solar-next"));
  EXPECT_EQ(section.RoutingModelList()->currentIndex(), 0);

  section.EnabledCheck()->setChecked(true);
  section.ApiKeyEdit()->setText(QStringLiteral("  up-secret-123  "));
  section.RoutingModelList()->setEditText(QStringLiteral("  "));
  section.SummaryModelList()->setEditText(QString());
  // The spy is created after the edits, so the count of one shows that SaveSettings emits a single
  // change signal, not one per edited field.
  QSignalSpy changed(&section, &TfraSettingsIntegrationSection::OnSettingsChanged);
  section.SaveSettings();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(LastText(), QStringLiteral("AI 연동 설정이 정상적으로 저장되었습니다."));
  EXPECT_EQ(Setting("upstage_ai_enabled"), QStringLiteral("true"));
  EXPECT_EQ(Setting("upstage_api_key"), QStringLiteral("up-secret-123"));
  EXPECT_EQ(Setting("upstage_ai_routing_model"), QStringLiteral("solar-1-mini-chat"));
  EXPECT_EQ(Setting("upstage_ai_summary_model"), QStringLiteral("solar-open2"));
  EXPECT_EQ(Setting("upstage_ai_connection_mode"), QStringLiteral("direct"));

  // The key goes to no log.
  for (const QString& path : {AppLog::CurrentLogFilePath(), AppLog::DailyLogFilePath(), AppLog::FallbackLogFilePath()}) {
    // A log file that does not exist or cannot be opened is skipped rather than failed, so only
    // logs that were actually written are searched.
    QFile log(path);
    if (log.open(QIODevice::ReadOnly)) {
      EXPECT_FALSE(log.readAll().contains("up-secret-123")) << path.toStdString();
    }
  }
}

// Clicking the proxy radio switches the visible controls and the status text at once but writes
// nothing. Save stores the mode whatever the answer to its question, and only a Yes emits the
// login request.
TEST_F(IntegrationSectionTest, TheProxyWithoutALoginOffersOneAndSaveAsksToSignIn) {
  TfraSettingsIntegrationSection section;
  section.LoadSettings();
  section.ProxyRadio()->click();
  EXPECT_FALSE(section.DirectRadio()->isChecked());
  EXPECT_TRUE(section.ApiKeyEdit()->isHidden());
  EXPECT_FALSE(section.LoginButton()->isHidden());
  EXPECT_EQ(section.ModeStatus()->text(),
            QStringLiteral("서버 프록시 모드 · 미로그인 — 아래 버튼으로 로그인하거나 사이드바를 이용하세요."));
  EXPECT_EQ(Setting("upstage_ai_connection_mode"), QStringLiteral("direct")) << "nothing is stored before Save";

  QSignalSpy login(&section, &TfraSettingsIntegrationSection::OnLoginRequested);
  // boxes_ queues the answer for the next message box. With No, Save still stores the proxy mode
  // but emits no login request.
  boxes_.Answer(MsgResult::No);
  section.SaveSettings();
  EXPECT_EQ(Setting("upstage_ai_connection_mode"), QStringLiteral("server_proxy"));
  EXPECT_EQ(login.count(), 0);
  boxes_.Answer(MsgResult::Yes);
  section.SaveSettings();
  EXPECT_TRUE(LastText().endsWith(QStringLiteral("지금 로그인할까요?")));
  EXPECT_EQ(login.count(), 1);

  // After a login the refresh changes the status and hides the button, and keeps
  // what was typed in the other fields.
  section.ApiKeyEdit()->setText(QStringLiteral("typed"));
  // SaveSession stores a login without touching the section, so only ReloadData can bring it into
  // the status line.
  TServerSessionService::SaveSession("token", "store-9", QStringLiteral("본점"), "0001");
  section.ReloadData();
  EXPECT_EQ(section.ModeStatus()->text(), QStringLiteral("서버 프록시 모드 · 로그인됨: 본점"));
  EXPECT_TRUE(section.LoginButton()->isHidden());
  EXPECT_EQ(section.ApiKeyEdit()->text(), QStringLiteral("typed"));
}

// The trigger rejects only the proxy-mode row. The enabled flag and the key are written before it,
// and the checks show that they are also rolled back when it fails.
TEST_F(IntegrationSectionTest, AFailedSaveLeavesTheWholePreviousConfiguration) {
  TfraSettingsIntegrationSection section;
  section.LoadSettings();
  // The connection mode, written last, cannot be written.
  Db().ExecSql(QStringLiteral(
      "CREATE TRIGGER refuse_proxy BEFORE INSERT ON app_settings WHEN NEW.setting_key = 'upstage_ai_connection_mode' "
      "AND NEW.setting_value = 'server_proxy' BEGIN SELECT RAISE(ABORT, 'mode refused'); END"));
  section.EnabledCheck()->setChecked(true);
  section.ApiKeyEdit()->setText(QStringLiteral("new-key"));
  section.ProxyRadio()->click();
  section.SaveSettings();
  // The error text is checked only by its prefix, since the rest comes from the database error.
  EXPECT_TRUE(LastText().startsWith(QStringLiteral("저장 중 오류 발생: "))) << LastText().toStdString();
  EXPECT_NE(Setting("upstage_ai_enabled"), QStringLiteral("true"));
  EXPECT_TRUE(Setting("upstage_api_key").isEmpty());
  EXPECT_EQ(Setting("upstage_ai_connection_mode"), QStringLiteral("direct"));
}

}  // namespace
