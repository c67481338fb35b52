#include "ui/settings/settings_fixture.h"

#include "../popups/popup_test_util.h"
#include "core/app_error.h"
#include "domain/store_tax_settings_repository.h"
#include "support/wheel_input.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/app_tile_button.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "printing/printer_profile_repository.h"
#include "ui/settings/settings_integration_section.h"
#include "ui/settings/settings_kitchen_section.h"
#include "ui/settings/settings_receipt_section.h"
#include "ui/settings/settings_screen.h"
#include "ui/settings/settings_store_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

void RegisterAppScreens();

namespace {

using SettingsScreenTest = SettingsTest;

TEST_F(SettingsScreenTest, ReopensOnTheSectionShownLastAndReloadsIt) {
  TfrmSettings screen;
  screen.ReloadData();
  EXPECT_EQ(screen.CurrentSection(), TfrmSettings::Receipt);
  ASSERT_NE(screen.SectionFrame(TfrmSettings::Receipt), nullptr);
  EXPECT_EQ(screen.SectionFrame(TfrmSettings::Store), nullptr);
  EXPECT_EQ(screen.SectionButton(TfrmSettings::Receipt)->BaseColor(), QColor(0x3B82F6));

  screen.ShowSection(TfrmSettings::Store);
  auto* store = qobject_cast<TfraSettingsStoreSection*>(screen.SectionFrame(TfrmSettings::Store));
  ASSERT_NE(store, nullptr);
  store->StoreNameEdit()->setText(QStringLiteral("typed, not saved"));
  screen.ReloadData();
  EXPECT_EQ(screen.CurrentSection(), TfrmSettings::Store);
  EXPECT_FALSE(store->isHidden());
  EXPECT_TRUE(screen.SectionFrame(TfrmSettings::Receipt)->isHidden());
  EXPECT_EQ(store->StoreNameEdit()->text(), TStoreContextService::GetStoreInfo().StoreName);
  EXPECT_EQ(screen.SectionButton(TfrmSettings::Store)->BaseColor(), QColor(0x3B82F6));
  EXPECT_EQ(screen.SectionButton(TfrmSettings::Receipt)->BaseColor(), QColor(0xFFFFFF));

  try {
    screen.ShowSection(6);
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unsupported settings section."));
  }
}

TEST_F(SettingsScreenTest, ASectionButtonShowsItsSectionAndClickingTheCurrentOneReloadsIt) {
  TfrmSettings screen;
  screen.ReloadData();
  TAppBaseButton* storeButton = screen.SectionButton(TfrmSettings::Store);
  Q_EMIT storeButton->OnClick(storeButton);
  ASSERT_EQ(screen.CurrentSection(), TfrmSettings::Store);
  auto* store = qobject_cast<TfraSettingsStoreSection*>(screen.SectionFrame(TfrmSettings::Store));
  ASSERT_NE(store, nullptr);
  store->StoreNameEdit()->setText(QStringLiteral("unsaved"));
  Q_EMIT storeButton->OnClick(storeButton);
  EXPECT_EQ(store->StoreNameEdit()->text(), TStoreContextService::GetStoreInfo().StoreName);
}

TEST_F(SettingsScreenTest, ShowingEverySectionWritesNothing) {
  TfrmSettings screen;
  screen.resize(1024, 768);
  const std::int64_t before = Changes();
  for (int i = 0; i < TfrmSettings::kSectionCount; ++i) {
    screen.ShowSection(i);
    EXPECT_EQ(Changes(), before) << "section " << i;
  }
  screen.ReloadData();
  EXPECT_EQ(Changes(), before);
  EXPECT_TRUE(boxes_.Requests().empty());
}

// A printer chosen in the dialog but not saved is not dropped without a word:
// leaving the section asks to save it, drop it or stay.
TEST_F(SettingsScreenTest, LeavingASectionWithUnsavedEditsAsksToSaveDropOrStay) {
  TfrmSettings screen;
  screen.ReloadData();
  auto* receipt = qobject_cast<TfraSettingsReceiptSection*>(screen.SectionFrame(TfrmSettings::Receipt));
  ASSERT_NE(receipt, nullptr);
  const TPrinterConnectionConfig stored = receipt->EditedConnection();
  TfrmPrinterConnectionDialog::SetExecuteHookForTesting([](TfrmPrinterConnectionDialog& d) {
    d.SelectCard(TfrmPrinterConnectionDialog::Card::Tcp);
    d.IpAddressEdit()->setText(QStringLiteral("10.0.0.21"));
    return true;
  });
  const auto storedHost = [] {
    TPrinterProfile p;
    TPrinterProfileRepository().LoadReceiptProfile(p);
    return p.ConnectionValue1;
  };
  TAppBaseButton* kitchenButton = screen.SectionButton(TfrmSettings::Kitchen);
  const QString question = QStringLiteral("저장하지 않은 변경 사항이 있습니다. 저장하시겠습니까?");

  // Stay: the section and the chosen printer remain.
  receipt->HandleConnectionCardClick();
  boxes_.Answer(MsgResult::Cancel);
  Q_EMIT kitchenButton->OnClick(kitchenButton);
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Text, question);
  EXPECT_EQ(boxes_.Requests()[0].Buttons, MsgFlags::YesNoCancel | MsgFlags::IconQuestion);
  EXPECT_EQ(screen.CurrentSection(), TfrmSettings::Receipt);
  EXPECT_EQ(receipt->EditedConnection().ConnectionValue1, QStringLiteral("10.0.0.21"));

  // Drop: the next section opens, nothing is stored, and coming back shows what is.
  boxes_.Answer(MsgResult::No);
  Q_EMIT kitchenButton->OnClick(kitchenButton);
  EXPECT_EQ(screen.CurrentSection(), TfrmSettings::Kitchen);
  EXPECT_EQ(storedHost(), stored.ConnectionValue1);
  screen.ShowSection(TfrmSettings::Receipt);
  EXPECT_EQ(receipt->EditedConnection(), stored);

  // Save: stored as the section's own Save would, then the next section opens.
  receipt->HandleConnectionCardClick();
  receipt->EnabledCheck()->click();
  boxes_.Answer(MsgResult::Yes);
  Q_EMIT kitchenButton->OnClick(kitchenButton);
  EXPECT_EQ(screen.CurrentSection(), TfrmSettings::Kitchen);
  EXPECT_EQ(storedHost(), QStringLiteral("10.0.0.21"));
  EXPECT_EQ(LastText(), QStringLiteral("프린터 설정이 저장되었습니다."));

  // A kitchen draft whose save is refused (no name) keeps the owner there, on
  // a section button and on the back tile alike.
  auto* kitchen = qobject_cast<TfraSettingsKitchenSection*>(screen.SectionFrame(TfrmSettings::Kitchen));
  ASSERT_NE(kitchen, nullptr);
  kitchen->HandleConnectionCardClick();
  QSignalSpy back(&screen, &TfrmSettings::OnBack);
  boxes_.Answer(MsgResult::Yes);
  Q_EMIT screen.BackButton()->OnClick(screen.BackButton());
  EXPECT_EQ(LastText(), QStringLiteral("프린터명을 입력해주세요"));
  EXPECT_EQ(back.count(), 0);
  boxes_.Answer(MsgResult::Cancel);
  Q_EMIT screen.BackButton()->OnClick(screen.BackButton());
  EXPECT_EQ(back.count(), 0);
  EXPECT_TRUE(kitchen->Dirty());
  boxes_.Answer(MsgResult::No);
  Q_EMIT screen.BackButton()->OnClick(screen.BackButton());
  EXPECT_EQ(back.count(), 1);
  EXPECT_TRUE(TPrinterProfileRepository().LoadKitchenProfiles().isEmpty());
  EXPECT_EQ(boxes_.Unexpected(), 0);
  EXPECT_EQ(boxes_.PendingAnswers(), 0);
}

TEST_F(SettingsScreenTest, LanguageSwitchRetextsTheSectionsThatExistAndLaterOnesStartInIt) {
  TfrmSettings screen;
  screen.ShowSection(TfrmSettings::OrderPrint);
  auto* placeholder = qobject_cast<TfraSettingsPlaceholderSection*>(screen.SectionFrame(TfrmSettings::OrderPrint));
  ASSERT_NE(placeholder, nullptr);
  EXPECT_EQ(placeholder->objectName(), QStringLiteral("fraSettingsOrderPrintSection"));
  EXPECT_EQ(placeholder->Title(), QStringLiteral("주문 및 출력 정책"));

  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  screen.ApplyLanguage();
  EXPECT_EQ(screen.TitleLabel()->text(), QStringLiteral("Settings"));
  EXPECT_EQ(screen.SectionButton(TfrmSettings::Van)->Caption(), QStringLiteral("VAN / Terminal"));
  EXPECT_EQ(placeholder->Title(), QStringLiteral("Order & Print Policy"));
  EXPECT_EQ(placeholder->Items(), QStringLiteral("Examples: allow constrained printing, interim bill layout, retry rules"));
  EXPECT_EQ(screen.SectionFrame(TfrmSettings::Integration), nullptr);
  screen.ShowSection(TfrmSettings::Integration);
  auto* integration = qobject_cast<TfraSettingsIntegrationSection*>(screen.SectionFrame(TfrmSettings::Integration));
  ASSERT_NE(integration, nullptr);
  EXPECT_EQ(integration->SaveButton()->Caption(), QStringLiteral("Save Settings"));
}

class LoginRecorder {
 public:
  int calls = 0;
  bool succeed = true;
  QString error;
};

TEST_F(SettingsScreenTest, TheMainWindowHostsTheScreenAndAnswersItsEvents) {
  TScreenRegistry::Clear();
  RegisterAppScreens();
  LoginRecorder login;
  TMainWindowServices::SetLoginRunner([&login](QWidget*, QString& errorText) {
    ++login.calls;
    if (login.succeed) TServerSessionService::SaveSession("token", "store-1", QStringLiteral("강남점"), "0001");
    errorText = login.error;
    return login.succeed;
  });
  {
    TfrmMain window;
    window.HandleTablesNavClick();
    window.ShowSettings();
    auto* screen = window.findChild<TfrmSettings*>();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->isHidden());
    EXPECT_EQ(window.CurrentScreen(), TScreenIndex::Settings);
    EXPECT_EQ(screen->CurrentSection(), TfrmSettings::Receipt);

    // The integration section asks for a login: the window runs it and reports.
    screen->ShowSection(TfrmSettings::Integration);
    auto* integration = qobject_cast<TfraSettingsIntegrationSection*>(screen->SectionFrame(TfrmSettings::Integration));
    ASSERT_NE(integration, nullptr);
    integration->ProxyRadio()->click();
    EXPECT_FALSE(integration->LoginButton()->isHidden());
    EXPECT_TRUE(integration->LoginButton()->isEnabled());
    Q_EMIT integration->OnLoginRequested(integration);
    QCoreApplication::processEvents();
    EXPECT_EQ(login.calls, 1);
    EXPECT_EQ(LastText(), QStringLiteral("서버 로그인에 성공했습니다."));
    // The window refreshed the section: logged in now, the button goes away.
    EXPECT_TRUE(integration->LoginButton()->isHidden());
    EXPECT_EQ(integration->ModeStatus()->text(), QStringLiteral("서버 프록시 모드 · 로그인됨: 강남점"));

    TServerSessionService::ClearSession();
    login.succeed = false;
    login.error = QStringLiteral("bad password");
    Q_EMIT integration->OnLoginRequested(integration);
    QCoreApplication::processEvents();
    EXPECT_EQ(LastText(), QStringLiteral("로그인 실패: bad password"));

    // Back returns to the screen the settings were opened from.
    screen->BackButton()->OnClick(screen->BackButton());
    EXPECT_EQ(window.CurrentScreen(), TScreenIndex::Tables);

    // A language switch of the window reaches the screen.
    AppLocale::SetCurrentLanguage(TAppLanguage::English);
    window.ApplyLanguage();
    EXPECT_EQ(screen->SectionButton(TfrmSettings::Integration)->Caption(), QStringLiteral("Integrations"));
  }
  TMainWindowServices::SetLoginRunner(nullptr);
  TScreenRegistry::Clear();
}

}  // namespace

namespace {

// Scrolling the store section with the wheel, its lists passing under the
// pointer, changes none of them; saving the tax card afterwards stores what was
// stored before.
TEST_F(SettingsScreenTest, TheWheelScrollsTheStoreSectionPastItsListsWithoutChangingThem) {
  TfrmSettings screen;
  screen.resize(1024, 768);
  screen.show();
  QApplication::setActiveWindow(&screen);
  screen.ShowSection(TfrmSettings::Store);
  auto* store = qobject_cast<TfraSettingsStoreSection*>(screen.SectionFrame(TfrmSettings::Store));
  ASSERT_NE(store, nullptr);
  QScrollBar* scroll = store->ScrollContent()->verticalScrollBar();
  ASSERT_GT(scroll->maximum(), 0) << "the section must be taller than the screen";

  for (QComboBox* list : {store->CurrencyList(), store->TreatmentList(), store->TaxModeList()}) {
    store->ScrollContent()->ensureWidgetVisible(list);
    const int index = list->currentIndex();
    const int pos = scroll->value();
    TurnWheel(list, -1);
    EXPECT_EQ(list->currentIndex(), index) << list->currentText().toStdString();
    EXPECT_FALSE(list->hasFocus());
    EXPECT_TRUE(scroll->value() > pos || scroll->value() == scroll->maximum()) << "the page moved on";
  }
  EXPECT_EQ(store->CurrencyList()->currentText(), QStringLiteral("KRW — 원화 (정수)"));
  EXPECT_EQ(store->TreatmentList()->currentText(), QStringLiteral("과세"));

  store->ScrollContent()->ensureWidgetVisible(store->SaveTaxButton());
  PopupTest::Tap(store->SaveTaxButton());
  EXPECT_EQ(LastText(), QStringLiteral("세금 설정이 저장되었습니다."));
  EXPECT_EQ(TStoreTaxSettingsRepository().Load(TStoreContextService::CurrentStoreProfileId()).DefaultTaxTreatment,
            TTaxTreatment::ttTaxable);
  EXPECT_EQ(TStoreContextService::CurrencyCode(), QStringLiteral("KRW"));

  // A list the owner has clicked into takes the wheel.
  store->TreatmentList()->setFocus();
  ASSERT_TRUE(store->TreatmentList()->hasFocus());
  TurnWheel(store->TreatmentList(), -1);
  EXPECT_EQ(store->TreatmentList()->currentText(), QStringLiteral("면세"));
}

}  // namespace
