#include "ui/settings/settings_fixture.h"

#include "../popups/popup_test_util.h"
#include "core/app_error.h"
#include "domain/store_tax_settings_repository.h"
#include "payment/van_terminal_repository.h"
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
#include "ui/settings/settings_van_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <ostream>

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
  // The edit is asked about first; dropped, the section shows what is stored.
  boxes_.Answer(MsgResult::No);
  Q_EMIT storeButton->OnClick(storeButton);
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(LastText(), QStringLiteral("저장하지 않은 변경 사항이 있습니다. 저장하시겠습니까?"));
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
  EXPECT_TRUE(kitchen->HasUnsavedChanges());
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

    // Back returns to the screen the settings were opened from (the proxy
    // mode chosen above is not kept).
    boxes_.Answer(MsgResult::No);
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

// Closing the program over Settings asks about the shown edits first: staying
// keeps the window open without the exit question; saving or dropping goes on
// to it. Over any other screen only the exit question comes.
TEST_F(SettingsScreenTest, ClosingTheProgramOverUnsavedEditsAsksAboutThemFirst) {
  TScreenRegistry::Clear();
  RegisterAppScreens();
  const QString leave = QStringLiteral("저장하지 않은 변경 사항이 있습니다. 저장하시겠습니까?");
  const QString exit = QStringLiteral("프로그램을 종료하시겠습니까?");
  const auto storedHost = [] {
    TPrinterProfile p;
    TPrinterProfileRepository().LoadReceiptProfile(p);
    return p.ConnectionValue1;
  };
  const QString before = storedHost();
  TfrmPrinterConnectionDialog::SetExecuteHookForTesting([](TfrmPrinterConnectionDialog& d) {
    d.SelectCard(TfrmPrinterConnectionDialog::Card::Tcp);
    d.IpAddressEdit()->setText(QStringLiteral("10.0.0.31"));
    return true;
  });
  const auto texts = [this](size_t from) {
    QStringList asked;
    for (size_t i = from; i < boxes_.Requests().size(); ++i) asked << boxes_.Requests()[i].Text;
    return asked;
  };
  {
    TfrmMain window;
    window.show();
    window.ShowSettings();
    auto* screen = window.findChild<TfrmSettings*>();
    ASSERT_NE(screen, nullptr);
    auto* receipt = qobject_cast<TfraSettingsReceiptSection*>(screen->SectionFrame(TfrmSettings::Receipt));
    ASSERT_NE(receipt, nullptr);

    // Nothing edited: only the exit question.
    size_t from = boxes_.Requests().size();
    boxes_.Answer(MsgResult::No);
    EXPECT_FALSE(window.close());
    EXPECT_EQ(texts(from), QStringList{exit});

    // Stay: the window, the screen and the edit remain; no exit question.
    receipt->HandleConnectionCardClick();
    from = boxes_.Requests().size();
    boxes_.Answer(MsgResult::Cancel);
    EXPECT_FALSE(window.close());
    EXPECT_EQ(texts(from), QStringList{leave});
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.CurrentScreen(), TScreenIndex::Settings);
    EXPECT_EQ(receipt->EditedConnection().ConnectionValue1, QStringLiteral("10.0.0.31"));
    EXPECT_EQ(storedHost(), before);

    // Drop, then the exit question answered No: nothing stored, still open.
    from = boxes_.Requests().size();
    boxes_.Answer(MsgResult::No);
    boxes_.Answer(MsgResult::No);
    EXPECT_FALSE(window.close());
    EXPECT_EQ(texts(from), (QStringList{leave, exit}));
    EXPECT_EQ(storedHost(), before);

    // Save, then exit: stored as the section's Save stores it, and closed.
    from = boxes_.Requests().size();
    boxes_.Answer(MsgResult::Yes);
    boxes_.Answer(MsgResult::Ok);
    boxes_.Answer(MsgResult::Yes);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(texts(from), (QStringList{leave, QStringLiteral("프린터 설정이 저장되었습니다."), exit}));
    EXPECT_EQ(storedHost(), QStringLiteral("10.0.0.31"));

    // Over another screen the settings' edits are not asked about.
    window.show();
    window.ShowSettings();
    receipt->HandleConnectionCardClick();
    TfrmPrinterConnectionDialog::SetExecuteHookForTesting([](TfrmPrinterConnectionDialog& d) {
      d.IpAddressEdit()->setText(QStringLiteral("10.0.0.32"));
      return true;
    });
    receipt->HandleConnectionCardClick();
    boxes_.Answer(MsgResult::No);
    screen->BackButton()->OnClick(screen->BackButton());
    ASSERT_NE(window.CurrentScreen(), TScreenIndex::Settings);
    from = boxes_.Requests().size();
    boxes_.Answer(MsgResult::Yes);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(texts(from), QStringList{exit});
  }
  EXPECT_EQ(boxes_.Unexpected(), 0);
  EXPECT_EQ(boxes_.PendingAnswers(), 0);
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

namespace {

const QString kLeaveQuestion = QStringLiteral("저장하지 않은 변경 사항이 있습니다. 저장하시겠습니까?");

// Replaces what the field holds, as the owner selects it and types.
void TypeInto(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

// One section with edits of its own: how the owner edits it, where the edited
// value is stored and how the section's own Save is pressed.
struct LeaveCase {
  const char* name;
  int section;
  std::function<void()> arrange;
  std::function<void(TSettingsSection*, const QString&)> edit;
  std::function<QString()> stored;
  std::function<TAppBaseButton*(TSettingsSection*)> saveButton;
  QString savedText;
  // The saved message is a dialog the owner closes with OK, not a plain note.
  bool savedDialog = false;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeaveSectionTest : public SettingsTest, public ::testing::WithParamInterface<LeaveCase> {
 protected:
  int Questions() const {
    return static_cast<int>(std::count_if(boxes_.Requests().begin(), boxes_.Requests().end(),
                                          [](const TMessageRequest& r) { return r.Text == kLeaveQuestion; }));
  }
};

// Every section that holds edits asks before they are dropped, whichever way
// the owner leaves it, and asks nothing when there is nothing to lose.
TEST_P(LeaveSectionTest, EditsAreSavedDroppedOrKeptAsTheOwnerAnswers) {
  const LeaveCase& c = GetParam();
  if (c.arrange) c.arrange();
  TfrmSettings screen;
  screen.resize(1024, 768);
  screen.show();
  screen.ShowSection(c.section);
  TSettingsSection* section = screen.SectionFrame(c.section);
  ASSERT_NE(section, nullptr);
  TAppBaseButton* own = screen.SectionButton(c.section);
  TAppBaseButton* other = screen.SectionButton(TfrmSettings::OrderPrint);
  const QString before = c.stored();

  // Nothing changed: no question, either way out.
  EXPECT_FALSE(section->HasUnsavedChanges());
  PopupTest::Tap(other);
  EXPECT_EQ(screen.CurrentSection(), TfrmSettings::OrderPrint);
  PopupTest::Tap(own);
  EXPECT_EQ(Questions(), 0);

  // Stay: the edit is still there and nothing is stored.
  c.edit(section, QStringLiteral("77"));
  EXPECT_TRUE(section->HasUnsavedChanges());
  boxes_.Answer(MsgResult::Cancel);
  PopupTest::Tap(other);
  ASSERT_EQ(Questions(), 1);
  EXPECT_EQ(boxes_.Requests().back().Buttons, MsgFlags::YesNoCancel | MsgFlags::IconQuestion);
  EXPECT_EQ(screen.CurrentSection(), c.section);
  EXPECT_FALSE(section->isHidden());
  EXPECT_TRUE(section->HasUnsavedChanges());
  EXPECT_EQ(c.stored(), before);

  // Drop: the next section opens, nothing is stored, and coming back shows the
  // stored value with nothing to ask about.
  boxes_.Answer(MsgResult::No);
  PopupTest::Tap(other);
  EXPECT_EQ(screen.CurrentSection(), TfrmSettings::OrderPrint);
  EXPECT_EQ(c.stored(), before);
  PopupTest::Tap(own);
  EXPECT_FALSE(section->HasUnsavedChanges());
  EXPECT_EQ(Questions(), 2);

  // Save: stored as the section's own Save stores it, then the next section opens.
  c.edit(section, QStringLiteral("77"));
  boxes_.Answer(MsgResult::Yes);
  if (c.savedDialog) boxes_.Answer(MsgResult::Ok);
  PopupTest::Tap(other);
  EXPECT_EQ(Questions(), 3);
  EXPECT_EQ(screen.CurrentSection(), TfrmSettings::OrderPrint);
  EXPECT_EQ(LastText(), c.savedText);
  const QString saved = c.stored();
  EXPECT_NE(saved, before);
  PopupTest::Tap(own);
  EXPECT_EQ(c.stored(), saved);
  EXPECT_FALSE(section->HasUnsavedChanges());

  // Saved with the section's own button: leaving asks nothing.
  c.edit(section, QStringLiteral("8"));
  if (c.savedDialog) boxes_.Answer(MsgResult::Ok);
  PopupTest::Tap(c.saveButton(section));
  EXPECT_EQ(LastText(), c.savedText);
  EXPECT_NE(c.stored(), saved);
  PopupTest::Tap(other);
  EXPECT_EQ(screen.CurrentSection(), TfrmSettings::OrderPrint);
  EXPECT_EQ(Questions(), 3);

  // The back tile asks too.
  PopupTest::Tap(own);
  c.edit(section, QStringLiteral("9"));
  QSignalSpy back(&screen, &TfrmSettings::OnBack);
  boxes_.Answer(MsgResult::Cancel);
  PopupTest::Tap(screen.BackButton());
  EXPECT_EQ(back.count(), 0);
  boxes_.Answer(MsgResult::No);
  PopupTest::Tap(screen.BackButton());
  EXPECT_EQ(back.count(), 1);
  EXPECT_EQ(Questions(), 5);
  EXPECT_EQ(boxes_.Unexpected(), 0);
  EXPECT_EQ(boxes_.PendingAnswers(), 0);
}

const LeaveCase kLeaveCases[] = {
    // A terminal stored for the DAOU agent (by an earlier set-up) stays offered
    // with its terminal ID, which the owner can edit.
    {"CardTerminalStoredForTheAgent", TfrmSettings::Van, [] { StoreDaou(23738); },
     [](TSettingsSection* s, const QString& v) {
       QLineEdit* tid = qobject_cast<TfraSettingsVanSection*>(s)->TidEdit();
       EXPECT_TRUE(tid->isVisibleTo(s));
       TypeInto(tid, "TID" + v);
     },
     [] {
       TVanTerminalConfig config;
       TVanTerminalRepository().GetByTerminal(TStoreContextService::CurrentTerminalId(), config);
       return config.TerminalTid;
     },
     [](TSettingsSection* s) { return qobject_cast<TfraSettingsVanSection*>(s)->SaveButton(); },
     QStringLiteral("승인/단말 설정이 저장되었습니다."), true},
    {"StoreInformation", TfrmSettings::Store, nullptr,
     [](TSettingsSection* s, const QString& v) {
       TypeInto(qobject_cast<TfraSettingsStoreSection*>(s)->StoreNameEdit(), "Cafe " + v);
     },
     [] { return TStoreContextService::GetStoreInfo().StoreName; },
     [](TSettingsSection* s) { return qobject_cast<TfraSettingsStoreSection*>(s)->SaveStoreButton(); },
     QStringLiteral("상호 정보가 저장되었습니다.")},
    {"TaxCard", TfrmSettings::Store, nullptr,
     [](TSettingsSection* s, const QString& v) {
       TypeInto(qobject_cast<TfraSettingsStoreSection*>(s)->VatEdit(), QString::number(v.toInt() % 50));
     },
     [] {
       return QString::number(TStoreTaxSettingsRepository().Load(TStoreContextService::CurrentStoreProfileId()).VatRateBp);
     },
     [](TSettingsSection* s) { return qobject_cast<TfraSettingsStoreSection*>(s)->SaveTaxButton(); },
     QStringLiteral("세금 설정이 저장되었습니다.")},
    {"Integration", TfrmSettings::Integration, nullptr,
     [](TSettingsSection* s, const QString& v) {
       TypeInto(qobject_cast<TfraSettingsIntegrationSection*>(s)->ApiKeyEdit(), "up-key-" + v);
     },
     [] { return TServerSessionService::ReadSetting(QStringLiteral("upstage_api_key")); },
     [](TSettingsSection* s) { return static_cast<TAppBaseButton*>(qobject_cast<TfraSettingsIntegrationSection*>(s)->SaveButton()); },
     QStringLiteral("AI 연동 설정이 정상적으로 저장되었습니다.")},
};

// A new store's card terminal is manual, the only type offered: its list holds
// that one entry and the terminal ID and agent fields are hidden, so the owner
// can edit nothing there and leaving never asks.
TEST_F(SettingsScreenTest, TheManualCardTerminalHasNothingToEditAndLeavingAsksNothing) {
  TfrmSettings screen;
  screen.resize(1024, 768);
  screen.show();
  screen.ShowSection(TfrmSettings::Van);
  auto* van = qobject_cast<TfraSettingsVanSection*>(screen.SectionFrame(TfrmSettings::Van));
  ASSERT_NE(van, nullptr);
  ASSERT_TRUE(van->Available());
  EXPECT_EQ(van->ProviderList()->count(), 1);
  EXPECT_EQ(van->SelectedProviderId(), QStringLiteral("manual"));
  for (QWidget* field : {static_cast<QWidget*>(van->TidEdit()), static_cast<QWidget*>(van->AgentHostEdit()),
                         static_cast<QWidget*>(van->AgentPortEdit())})
    EXPECT_FALSE(field->isVisibleTo(van));
  van->ProviderList()->setCurrentIndex(0);
  EXPECT_FALSE(van->HasUnsavedChanges());

  QSignalSpy back(&screen, &TfrmSettings::OnBack);
  PopupTest::Tap(screen.SectionButton(TfrmSettings::OrderPrint));
  EXPECT_EQ(screen.CurrentSection(), TfrmSettings::OrderPrint);
  PopupTest::Tap(screen.SectionButton(TfrmSettings::Van));
  PopupTest::Tap(screen.BackButton());
  EXPECT_EQ(back.count(), 1);
  EXPECT_TRUE(boxes_.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Sections, LeaveSectionTest, ::testing::ValuesIn(kLeaveCases),
                         [](const ::testing::TestParamInfo<LeaveCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

using StoreLeaveTest = SettingsTest;

// The store section's two cards save apart: leaving saves each edited one and
// stays at the first the owner or a check refuses; what only looks different
// (the same rate written otherwise, a blank at the end) is no edit.
TEST_F(StoreLeaveTest, EachEditedCardIsSavedAndARefusedOneKeepsTheOwnerThere) {
  TfrmSettings screen;
  screen.resize(1024, 768);
  screen.show();
  screen.ShowSection(TfrmSettings::Store);
  auto* store = qobject_cast<TfraSettingsStoreSection*>(screen.SectionFrame(TfrmSettings::Store));
  ASSERT_NE(store, nullptr);
  TAppBaseButton* other = screen.SectionButton(TfrmSettings::OrderPrint);
  const QString storeId = TStoreContextService::CurrentStoreProfileId();
  const QString name = TStoreContextService::GetStoreInfo().StoreName;
  ASSERT_EQ(TStoreTaxSettingsRepository().Load(storeId).VatRateBp, 1000);

  TypeInto(store->VatEdit(), QStringLiteral("10.0"));
  store->StoreNameEdit()->end(false);
  QTest::keyClicks(store->StoreNameEdit(), QStringLiteral("  "));
  boxes_.Answer(MsgResult::Yes);  // the international mode's warning
  store->TaxModeList()->setCurrentIndex(1);
  EXPECT_TRUE(store->HasUnsavedChanges());
  store->TaxModeList()->setCurrentIndex(0);
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  screen.ApplyLanguage();
  EXPECT_FALSE(store->HasUnsavedChanges());
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  screen.ApplyLanguage();

  // Another currency: its own question refused keeps the section and the edit.
  store->CurrencyList()->setCurrentIndex(TStoreContextService::SupportedCurrencies().indexOf("JPY"));
  boxes_.Answer(MsgResult::Yes);
  boxes_.Answer(MsgResult::No);
  PopupTest::Tap(other);
  EXPECT_EQ(screen.CurrentSection(), TfrmSettings::Store);
  EXPECT_EQ(TStoreContextService::CurrencyCode(), QStringLiteral("KRW"));
  EXPECT_TRUE(store->HasUnsavedChanges());

  // Both cards edited, the rate refused: the store card is saved, the owner
  // stays on the tax card with the message of its Save.
  TypeInto(store->StoreNameEdit(), QStringLiteral("Cafe Lobby"));
  TypeInto(store->VatEdit(), QStringLiteral("ten"));
  boxes_.Answer(MsgResult::Yes);
  boxes_.Answer(MsgResult::Yes);
  PopupTest::Tap(other);
  EXPECT_EQ(screen.CurrentSection(), TfrmSettings::Store);
  EXPECT_EQ(LastText(), QStringLiteral("부가세율에 올바른 숫자를 입력해 주세요."));
  EXPECT_EQ(TStoreContextService::GetStoreInfo().StoreName, QStringLiteral("Cafe Lobby"));
  EXPECT_EQ(TStoreContextService::CurrencyCode(), QStringLiteral("JPY"));
  EXPECT_EQ(TStoreTaxSettingsRepository().Load(storeId).VatRateBp, 1000);
  EXPECT_TRUE(store->HasUnsavedChanges());

  // Only the tax card is left to save.
  TypeInto(store->VatEdit(), QStringLiteral("8"));
  boxes_.Answer(MsgResult::Yes);
  const size_t asked = boxes_.Requests().size();
  PopupTest::Tap(other);
  EXPECT_EQ(screen.CurrentSection(), TfrmSettings::OrderPrint);
  ASSERT_EQ(boxes_.Requests().size(), asked + 2);
  EXPECT_EQ(LastText(), QStringLiteral("세금 설정이 저장되었습니다."));
  EXPECT_EQ(TStoreTaxSettingsRepository().Load(storeId).VatRateBp, 800);
  EXPECT_EQ(boxes_.Unexpected(), 0);
  EXPECT_EQ(boxes_.PendingAnswers(), 0);
}

}  // namespace
