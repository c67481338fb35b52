/*
 * Tests the VAN terminal section. It is offered only when the screen language is Korean and the
 * store currency is KRW. Showing a terminal with no stored row writes nothing; the first save
 * inserts one manual row, and later saves update that row in place. A daou_vc terminal stored by
 * StoreDaou is loaded with its TID and agent port, tested against a FakeCardAgent, and kept by a
 * plain save. RowCount and Stored read back the van_terminals table and the current terminal's
 * configuration.
 */
#include "ui/settings/settings_fixture.h"

#include "payment/van_terminal_repository.h"
#include "support/fake_card_agent.h"
#include "ui/settings/settings_van_section.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using VanSectionTest = SettingsTest;

std::int64_t RowCount() { return Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM van_terminals")); }

// Reads into a default-constructed config; the result of GetByTerminal is not checked.
TVanTerminalConfig Stored() {
  TVanTerminalConfig config;
  TVanTerminalRepository().GetByTerminal(TStoreContextService::CurrentTerminalId(), config);
  return config;
}

// Switching to English with ReloadData hides the card and shows the notice. Spanish retexts that
// notice through ApplyLanguage alone.
TEST_F(VanSectionTest, OnlyAKoreanKrwStoreGetsTheSettings) {
  TfraSettingsVanSection section;
  section.ReloadData();
  EXPECT_TRUE(section.Available());
  EXPECT_FALSE(section.Card()->isHidden());

  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  section.ApplyLanguage();
  section.ReloadData();
  EXPECT_FALSE(section.Available());
  EXPECT_TRUE(section.Card()->isHidden());
  ASSERT_NE(section.UnavailableNotice(), nullptr);
  EXPECT_EQ(section.UnavailableNotice()->text(),
            QStringLiteral("VAN terminal settings are only available when the screen language is Korean and the store's "
                           "currency is Korean Won (KRW)."));
  AppLocale::SetCurrentLanguage(TAppLanguage::Spanish);
  section.ApplyLanguage();
  EXPECT_TRUE(section.UnavailableNotice()->text().contains(QStringLiteral("el idioma de la pantalla es el coreano")));
}

// With no stored row the section shows the manual provider and its note, with TID and agent host
// hidden.
TEST_F(VanSectionTest, ShowingAFreshTerminalWritesNothingAndSaveStoresTheManualRowOnce) {
  Db().ExecSql(QStringLiteral("DELETE FROM van_terminals"));
  TfraSettingsVanSection section;
  section.ReloadData();
  EXPECT_EQ(RowCount(), 0);
  EXPECT_EQ(section.SelectedProviderId(), QStringLiteral("manual"));
  EXPECT_FALSE(section.ManualNote()->isHidden());
  EXPECT_TRUE(section.TidEdit()->isHidden());
  EXPECT_TRUE(section.AgentHostEdit()->isHidden());

  // Testing the manual provider reports success with an empty detail and inserts no row.
  section.TestTerminal();
  EXPECT_EQ(section.HealthValue()->text(), QStringLiteral("연결 성공: "));
  EXPECT_EQ(RowCount(), 0);

  section.SaveVan();
  EXPECT_EQ(LastText(), QStringLiteral("승인/단말 설정이 저장되었습니다."));
  ASSERT_EQ(RowCount(), 1);
  const TVanTerminalConfig first = Stored();
  // Keeps the first created_at, so the second save can be shown to update the row rather than
  // replace it.
  const QString created = [] {
    Statement q = Db().NewQuery(QStringLiteral("SELECT created_at FROM van_terminals"));
    return q.Step() ? q.Text("created_at") : QString();
  }();
  section.ReloadData();
  section.SaveVan();
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(Stored().VanTerminalId, first.VanTerminalId);
  Statement q = Db().NewQuery(QStringLiteral("SELECT created_at FROM van_terminals"));
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(q.Text("created_at"), created);
  EXPECT_EQ(Stored().ProviderId, QStringLiteral("manual"));
  // Manual approval is stored with connection type 0; the daou_vc test below gets 1.
  EXPECT_EQ(static_cast<int>(Stored().ConnectionType), 0);
}

// Loading shows the stored provider, TID and agent port, and the test reaches the fake agent,
// whose probe count is at least one. A plain save keeps all of them, with the port in
// ConnectionValue2.
TEST_F(VanSectionTest, APlainSaveKeepsAConfiguredTerminalAndItsTestReachesTheAgent) {
  FakeCardAgent agent;
  StoreDaou(agent.Port());
  TfraSettingsVanSection section;
  section.ReloadData();
  EXPECT_EQ(section.SelectedProviderId(), QStringLiteral("daou_vc"));
  EXPECT_EQ(section.TidEdit()->text(), QStringLiteral("TID0001"));
  EXPECT_FALSE(section.AgentHostEdit()->isHidden());
  EXPECT_EQ(section.AgentPortEdit()->text(), QString::number(agent.Port()));
  EXPECT_TRUE(section.ManualNote()->isHidden());

  section.TestTerminal();
  EXPECT_EQ(section.HealthValue()->text(),
            QStringLiteral("연결 성공: VAN agent is already running on 127.0.0.1:%1.").arg(agent.Port()));
  agent.Stop();
  EXPECT_GE(agent.ProbeCount(), 1);

  section.SaveVan();
  const TVanTerminalConfig saved = Stored();
  EXPECT_EQ(saved.ProviderId, QStringLiteral("daou_vc"));
  EXPECT_EQ(saved.TerminalTid, QStringLiteral("TID0001"));
  EXPECT_EQ(saved.ConnectionValue2, QString::number(agent.Port()));
  EXPECT_EQ(static_cast<int>(saved.ConnectionType), 1);

  // The owner can still choose manual approval on purpose.
  section.ProviderList()->setCurrentIndex(section.ProviderList()->findText(QStringLiteral("수동 (연동 없음)")));
  // The handler is called directly after the index change. The save then stores manual with an
  // empty TID and empty ConnectionValue1.
  section.HandleProviderChange();
  section.SaveVan();
  EXPECT_EQ(Stored().ProviderId, QStringLiteral("manual"));
  EXPECT_TRUE(Stored().TerminalTid.isEmpty());
  EXPECT_TRUE(Stored().ConnectionValue1.isEmpty());
}

// FakeCardAgent(false) is constructed with false, and the port it gives is stored. The health text
// must start with the failure prefix.
TEST_F(VanSectionTest, ATestOfAnAgentThatIsNotThereReportsFailure) {
  FakeCardAgent closed(false);
  StoreDaou(closed.Port());
  TfraSettingsVanSection section;
  section.ReloadData();
  section.TestTerminal();
  EXPECT_TRUE(section.HealthValue()->text().startsWith(QStringLiteral("연결 실패: "))) << section.HealthValue()->text().toStdString();
}

}  // namespace
