/*
 * Tests the receipt and kitchen printer sections of the settings screen against the printer
 * profile repository. The connection dialog is never shown to a user. DialogAnswers or a bare hook
 * decides what it hands back, and a card click changes only the section's draft. The draft reaches
 * the database through SavePrinter or SaveKitchen. The kitchen tests also cover switching tabs,
 * the unsaved-changes question answered through boxes_, the two-printer limit, numbering after
 * deletions and refusing to delete a printer that menus still print to.
 */
#include "ui/settings/settings_fixture.h"

#include "printing/printer_profile_repository.h"
#include "ui/kit/app_base_button.h"
#include "ui/settings/printer_connection_card.h"
#include "ui/settings/settings_kitchen_section.h"
#include "ui/settings/settings_receipt_section.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

using ReceiptSectionTest = SettingsTest;
using KitchenSectionTest = SettingsTest;

// The dialog hands back `next` as if the user had chosen it and pressed OK.
void DialogAnswers(const TPrinterConnectionConfig& next, bool ok = true) {
  // Only a TCP answer is typed into the dialog. For any other type the hook returns true without
  // touching any field, so the dialog hands back what it opened on.
  TfrmPrinterConnectionDialog::SetExecuteHookForTesting([next, ok](TfrmPrinterConnectionDialog& d) {
    // Returning false here acts as Cancel.
    if (!ok) return false;
    if (next.ConnectionType == QLatin1String("tcp")) {
      d.SelectCard(TfrmPrinterConnectionDialog::Card::Tcp);
      d.IpAddressEdit()->setText(next.ConnectionValue1);
      d.TcpPortEdit()->setText(next.ConnectionValue2);
    }
    return true;
  });
}

// An empty PrinterId in the result means that no receipt printer is stored.
TPrinterProfile StoredReceipt() {
  TPrinterProfile p;
  TPrinterProfileRepository().LoadReceiptProfile(p);
  return p;
}

// Each test that calls this starts from no printers, so the first-save and numbering rules apply.
void DeleteAllPrinters() { Db().ExecSql(QStringLiteral("DELETE FROM printer_profiles")); }

// The first Save creates the receipt profile with the defaults checked below. The second Save,
// made under a later clock, updates the same row: same id, same creation time, and still only one
// receipt row.
TEST_F(ReceiptSectionTest, FirstSaveCreatesTheMainReceiptPrinterAndTheNextUpdatesIt) {
  DeleteAllPrinters();
  TfraSettingsReceiptSection section;
  section.ReloadData();
  // With no stored printer the chip reads as not set.
  EXPECT_EQ(section.ConnectionCard()->ChipText(), QStringLiteral("미설정"));
  DialogAnswers({"tcp", "10.0.0.7", "9100"});
  section.HandleConnectionCardClick();
  EXPECT_EQ(section.ConnectionCard()->Line1Text(), QStringLiteral("주소   10.0.0.7"));
  EXPECT_TRUE(StoredReceipt().PrinterId.isEmpty()) << "nothing is stored before Save";
  {
    // The clock covers only the save, so the stored times are fixed. The second save uses a later
    // day, so an equal CreatedAt shows that the creation time was not rewritten.
    ScopedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0)));
    section.SavePrinter();
  }
  EXPECT_EQ(LastText(), QStringLiteral("프린터 설정이 저장되었습니다."));
  const TPrinterProfile first = StoredReceipt();
  EXPECT_EQ(first.ProfileCode, QStringLiteral("receipt_main"));
  EXPECT_EQ(first.DisplayName, QStringLiteral("Main Receipt Printer"));
  EXPECT_EQ(first.SortOrder, 1);
  EXPECT_EQ(first.PaperWidthMm, 80);
  EXPECT_TRUE(first.IsEnabled);
  EXPECT_EQ(first.StationCode, QStringLiteral("POS1"));
  EXPECT_EQ(first.ConnectionValue1, QStringLiteral("10.0.0.7"));

  DialogAnswers({"tcp", "10.0.0.8", "9101"});
  section.HandleConnectionCardClick();
  {
    ScopedClock clock(QDateTime(QDate(2026, 3, 3), QTime(9, 0, 0)));
    section.SavePrinter();
  }
  const TPrinterProfile second = StoredReceipt();
  EXPECT_EQ(second.PrinterId, first.PrinterId);
  EXPECT_EQ(second.CreatedAt, first.CreatedAt);
  EXPECT_EQ(second.ConnectionValue1, QStringLiteral("10.0.0.8"));
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM printer_profiles WHERE printer_role='receipt'")), 1);
}

// The stored printer has 58 mm paper, is switched off, and has its own station and name. Changing
// only its connection and saving must keep all of those fields.
TEST_F(ReceiptSectionTest, SaveKeepsWidthStateAndStationTheOwnerDidNotEdit) {
  DeleteAllPrinters();
  TPrinterProfile stored;
  stored.PrinterId = QStringLiteral("r-58");
  stored.PrinterRole = QStringLiteral("receipt");
  stored.ProfileCode = QStringLiteral("receipt_main");
  stored.DisplayName = QStringLiteral("Counter");
  stored.ConnectionType = QStringLiteral("com");
  stored.ConnectionValue1 = QStringLiteral("ttyS0");
  stored.ConnectionValue2 = QStringLiteral("9600");
  stored.PaperWidthMm = 58;
  stored.IsEnabled = false;
  stored.SortOrder = 1;
  stored.StationCode = QStringLiteral("BAR2");
  TPrinterProfileRepository().Save(stored);

  TfraSettingsReceiptSection section;
  section.ReloadData();
  DialogAnswers({"tcp", "10.0.0.9", "9100"});
  section.HandleConnectionCardClick();
  section.SavePrinter();
  const TPrinterProfile saved = StoredReceipt();
  EXPECT_EQ(saved.PrinterId, QStringLiteral("r-58"));
  EXPECT_EQ(saved.ConnectionType, QStringLiteral("tcp"));
  EXPECT_EQ(saved.PaperWidthMm, 58);
  EXPECT_FALSE(saved.IsEnabled);
  EXPECT_EQ(saved.StationCode, QStringLiteral("BAR2"));
  EXPECT_EQ(saved.DisplayName, QStringLiteral("Counter"));
}

// A printer stored switched off (as the legacy copy leaves one whose flag was
// empty) is shown off, and Save stores whatever the box says.
TEST_F(ReceiptSectionTest, TheEnabledBoxShowsTheStoredStateAndSaveStoresWhatTheOwnerSets) {
  DeleteAllPrinters();
  TfraSettingsReceiptSection section;
  section.ReloadData();
  // A new printer starts ticked without counting as an edit, so the offered defaults are the
  // baseline for the unsaved-changes comparison.
  EXPECT_TRUE(section.EnabledCheck()->isChecked()) << "a new printer is offered as used";
  EXPECT_FALSE(section.HasUnsavedChanges());

  TPrinterProfile off;
  off.PrinterId = QStringLiteral("legacy-r");
  off.PrinterRole = QStringLiteral("receipt");
  off.ConnectionType = QStringLiteral("tcp");
  off.ConnectionValue1 = QStringLiteral("10.0.0.5");
  off.ConnectionValue2 = QStringLiteral("9100");
  off.IsEnabled = false;
  TPrinterProfileRepository().Save(off);
  // The printer is stored as switched off behind the section's back, and ReloadData brings that
  // state into the box and resets the baseline.
  section.ReloadData();
  EXPECT_FALSE(section.EnabledCheck()->isChecked());
  EXPECT_FALSE(section.HasUnsavedChanges());

  // The click only marks the section dirty. SavePrinter returns true, stores the new state with
  // the connection kept, and clears the dirty flag.
  section.EnabledCheck()->click();
  EXPECT_TRUE(section.HasUnsavedChanges());
  EXPECT_FALSE(StoredReceipt().IsEnabled) << "nothing is stored before Save";
  EXPECT_TRUE(section.SavePrinter());
  EXPECT_TRUE(StoredReceipt().IsEnabled);
  EXPECT_EQ(StoredReceipt().ConnectionValue1, QStringLiteral("10.0.0.5"));
  EXPECT_FALSE(section.HasUnsavedChanges());

  // Unticking and saving stores the printer as off again, and a reload still shows it off.
  section.EnabledCheck()->click();
  section.SavePrinter();
  EXPECT_FALSE(StoredReceipt().IsEnabled);
  section.ReloadData();
  EXPECT_FALSE(section.EnabledCheck()->isChecked());
}

TEST_F(ReceiptSectionTest, CancelAndLeavingWithoutSaveStoreNothingAndTheBarcodeIsStoredAtOnce) {
  TfraSettingsReceiptSection section;
  section.ReloadData();
  // A cancelled dialog must leave the draft connection as it was. An accepted one changes the
  // draft, but ReloadData drops that change because nothing was saved.
  const TPrinterConnectionConfig before = section.EditedConnection();
  DialogAnswers({"tcp", "10.0.0.9", "9100"}, false);
  section.HandleConnectionCardClick();
  EXPECT_EQ(section.EditedConnection().ConnectionType, before.ConnectionType);
  DialogAnswers({"tcp", "10.0.0.9", "9100"});
  section.HandleConnectionCardClick();
  section.ReloadData();
  EXPECT_EQ(section.EditedConnection().ConnectionValue1, before.ConnectionValue1);

  // Unlike the printer fields, each click on the barcode box is written to the store context at
  // once, with no Save.
  const bool was = TStoreContextService::ReceiptBarcodeEnabled();
  section.BarcodeCheck()->click();
  EXPECT_EQ(TStoreContextService::ReceiptBarcodeEnabled(), !was);
  section.BarcodeCheck()->click();
  EXPECT_EQ(TStoreContextService::ReceiptBarcodeEnabled(), was);
}

// A fresh section is in new-printer mode with one tab, a ticked box, and Delete and Add disabled.
// A name of only blanks is refused. The first save gets sort order 1 and a profile code made of
// the prefix and the first 8 characters of the id.
TEST_F(KitchenSectionTest, StartsAsANewPrinterAndNumbersSavedPrintersAfterTheHighest) {
  DeleteAllPrinters();
  TfraSettingsKitchenSection section;
  section.ReloadData();
  EXPECT_TRUE(section.NewPrinterMode());
  ASSERT_EQ(section.Tabs().size(), 1u);
  EXPECT_EQ(section.Tabs()[0]->Caption(), QStringLiteral("신규 프린터"));
  EXPECT_TRUE(section.EnabledCheck()->isChecked());
  EXPECT_FALSE(section.DeleteButton()->isEnabled());
  EXPECT_FALSE(section.AddButton()->isEnabled());

  section.NameEdit()->setText(QStringLiteral("   "));
  section.SaveKitchen();
  EXPECT_EQ(LastText(), QStringLiteral("프린터명을 입력해주세요"));
  EXPECT_TRUE(TPrinterProfileRepository().LoadKitchenProfiles().isEmpty());

  section.NameEdit()->setText(QStringLiteral("주방 1"));
  section.SaveKitchen();
  EXPECT_EQ(LastText(), QStringLiteral("주방 프린터가 저장되었습니다"));
  auto profiles = TPrinterProfileRepository().LoadKitchenProfiles();
  ASSERT_EQ(profiles.size(), 1);
  EXPECT_EQ(profiles[0].SortOrder, 1);
  EXPECT_EQ(profiles[0].ProfileCode, QStringLiteral("kitchen_") + profiles[0].PrinterId.left(8));
  EXPECT_FALSE(section.NewPrinterMode());
  EXPECT_TRUE(section.DeleteButton()->isEnabled());

  // Add starts a fresh draft, which saves with sort order 2. With two printers Add is disabled,
  // and a click shows the limit message instead.
  section.HandleAddKitchenClick();
  section.NameEdit()->setText(QStringLiteral("주방 2"));
  section.SaveKitchen();
  profiles = TPrinterProfileRepository().LoadKitchenProfiles();
  ASSERT_EQ(profiles.size(), 2);
  EXPECT_EQ(profiles[1].SortOrder, 2);
  EXPECT_FALSE(section.AddButton()->isEnabled());
  section.HandleAddKitchenClick();
  EXPECT_EQ(LastText(), QStringLiteral("주방 프린터는 최대 2단까지 등록할 수 있습니다."));

  // Deleting the first and adding another must not give two printers number 2.
  section.HandleTabClick(0);
  // Yes answers the delete confirmation. The new printer then gets one more than the highest
  // stored order (2), which gives 3, rather than count plus one, which would repeat 2.
  boxes_.Answer(MsgResult::Yes);
  section.DeleteKitchen();
  EXPECT_EQ(LastText(), QStringLiteral("주방 프린터가 삭제되었습니다"));
  section.HandleAddKitchenClick();
  section.NameEdit()->setText(QStringLiteral("주방 3"));
  section.SaveKitchen();
  profiles = TPrinterProfileRepository().LoadKitchenProfiles();
  ASSERT_EQ(profiles.size(), 2);
  EXPECT_EQ(profiles[0].DisplayName, QStringLiteral("주방 2"));
  EXPECT_EQ(profiles[1].DisplayName, QStringLiteral("주방 3"));
  EXPECT_EQ(profiles[1].SortOrder, 3);
}

// Each pass clicks the box once, so the first save stores on and the second stores off. After each
// save the box still shows the stored state.
TEST_F(KitchenSectionTest, TheEnabledBoxShowsTheStoredStateAndSaveStoresWhatTheOwnerSets) {
  DeleteAllPrinters();
  TPrinterProfile off;
  off.PrinterId = QStringLiteral("k-off");
  off.PrinterRole = QStringLiteral("kitchen");
  off.ProfileCode = QStringLiteral("k-off");
  off.DisplayName = QStringLiteral("주방");
  off.IsEnabled = false;
  TPrinterProfileRepository().Save(off);
  TfraSettingsKitchenSection section;
  section.ReloadData();
  section.HandleTabClick(0);
  EXPECT_FALSE(section.EnabledCheck()->isChecked());
  EXPECT_FALSE(section.HasUnsavedChanges());
  for (bool enabled : {true, false}) {
    section.EnabledCheck()->click();
    EXPECT_TRUE(section.HasUnsavedChanges());
    EXPECT_TRUE(section.SaveKitchen());
    EXPECT_EQ(TPrinterProfileRepository().LoadKitchenProfiles()[0].IsEnabled, enabled);
    EXPECT_EQ(section.EnabledCheck()->isChecked(), enabled);
  }
}

TEST_F(KitchenSectionTest, UnsavedEditsAskBeforeTheyAreDroppedAndRenamingKeepsTheIdentity) {
  DeleteAllPrinters();
  TfraSettingsKitchenSection section;
  section.ReloadData();
  section.NameEdit()->setText(QStringLiteral("A"));
  section.SaveKitchen();
  section.HandleAddKitchenClick();
  section.NameEdit()->setText(QStringLiteral("B"));
  section.SaveKitchen();
  const TPrinterProfile b = TPrinterProfileRepository().LoadKitchenProfiles()[1];
  // The section stays on the printer it has just saved, which here is the second one.
  ASSERT_EQ(section.SelectedIndex(), 1);

  section.NameEdit()->setText(QStringLiteral("B renamed"));
  // The request count is taken before the click, so an unchanged count shows that no question was
  // asked.
  const size_t asked = boxes_.Requests().size();
  section.HandleTabClick(1);  // the tab already shown: nothing happens
  EXPECT_EQ(boxes_.Requests().size(), asked);
  // No keeps the current tab and the typed name. The later Save then updates the same printer,
  // keeping its id, code, order and creation time.
  boxes_.Answer(MsgResult::No);
  section.HandleTabClick(0);
  EXPECT_EQ(LastText(), QStringLiteral("저장하지 않은 변경 사항이 있습니다. 버리시겠습니까?"));
  EXPECT_EQ(section.SelectedIndex(), 1);
  EXPECT_EQ(section.NameEdit()->text(), QStringLiteral("B renamed"));
  section.SaveKitchen();
  const TPrinterProfile renamed = TPrinterProfileRepository().LoadKitchenProfiles()[1];
  EXPECT_EQ(renamed.DisplayName, QStringLiteral("B renamed"));
  EXPECT_EQ(renamed.PrinterId, b.PrinterId);
  EXPECT_EQ(renamed.ProfileCode, b.ProfileCode);
  EXPECT_EQ(renamed.SortOrder, b.SortOrder);
  EXPECT_EQ(renamed.CreatedAt, b.CreatedAt);

  // A connection changed in the dialog makes the draft dirty too.
  DialogAnswers({"tcp", "10.0.0.3", "9100"});
  section.HandleConnectionCardClick();
  EXPECT_TRUE(section.HasUnsavedChanges());
  // Yes throws away the unsaved connection and loads the first printer.
  boxes_.Answer(MsgResult::Yes);
  section.HandleTabClick(0);
  EXPECT_EQ(section.SelectedIndex(), 0);
  EXPECT_EQ(section.NameEdit()->text(), QStringLiteral("A"));
}

// Saves an enabled 80 mm TCP printer with the given role, using the id as its profile code as
// well, and returns it for later comparison.
TPrinterProfile StoredTcpPrinter(const QString& role, const QString& id) {
  TPrinterProfile p;
  p.PrinterId = id;
  p.PrinterRole = role;
  p.ProfileCode = id;
  p.DisplayName = QStringLiteral("주방 1");
  p.IsEnabled = true;
  p.PaperWidthMm = 80;
  p.ConnectionType = QStringLiteral("tcp");
  p.ConnectionValue1 = QStringLiteral("10.0.0.5");
  p.ConnectionValue2 = QStringLiteral("9100");
  TPrinterProfileRepository().Save(p);
  return p;
}

// The owner presses OK on the printer dialog without touching it, types a
// letter and takes it back, or ticks the box twice: nothing differs from what
// is stored, so neither leaving the section nor another tab asks, and asking
// does not change the draft.
TEST_F(KitchenSectionTest, WhatEndsAsStoredIsNoUnsavedEdit) {
  DeleteAllPrinters();
  StoredTcpPrinter(QStringLiteral("receipt"), QStringLiteral("receipt_main"));
  StoredTcpPrinter(QStringLiteral("kitchen"), QStringLiteral("kitchen_a"));
  const TPrinterProfile other = StoredTcpPrinter(QStringLiteral("kitchen"), QStringLiteral("kitchen_b"));
  // This hook accepts without touching any field, so each dialog hands back exactly what it opened
  // on.
  TfrmPrinterConnectionDialog::SetExecuteHookForTesting([](TfrmPrinterConnectionDialog&) { return true; });

  TfraSettingsReceiptSection receipt;
  receipt.ReloadData();
  receipt.HandleConnectionCardClick();
  EXPECT_FALSE(receipt.HasUnsavedChanges());

  TfraSettingsKitchenSection kitchen;
  kitchen.ReloadData();
  ASSERT_EQ(kitchen.Profiles().size(), 2);
  ASSERT_EQ(kitchen.SelectedIndex(), 0);
  EXPECT_FALSE(kitchen.HasUnsavedChanges());
  kitchen.HandleConnectionCardClick();
  // The message states the failure case: the test fails if this counts as an edit.
  EXPECT_FALSE(kitchen.HasUnsavedChanges()) << "OK on an unchanged dialog counts as an edit";

  // Asking HasUnsavedChanges must not copy the widgets into the draft, so the draft still holds
  // the stored name.
  kitchen.NameEdit()->setText(QStringLiteral("주방 12"));
  EXPECT_TRUE(kitchen.HasUnsavedChanges());
  EXPECT_EQ(kitchen.Draft().DisplayName, QStringLiteral("주방 1")) << "asking changed the draft";
  // The stored name plus a trailing space counts as unchanged, so names are compared after
  // trimming.
  kitchen.NameEdit()->setText(QStringLiteral("주방 1 "));
  EXPECT_FALSE(kitchen.HasUnsavedChanges()) << "a name typed and taken back counts as an edit";
  kitchen.EnabledCheck()->click();
  EXPECT_TRUE(kitchen.HasUnsavedChanges());
  kitchen.EnabledCheck()->click();
  EXPECT_FALSE(kitchen.HasUnsavedChanges());

  // The tab question is the same comparison.
  kitchen.HandleTabClick(1);
  EXPECT_EQ(kitchen.SelectedIndex(), 1);
  EXPECT_EQ(kitchen.NameEdit()->text(), other.DisplayName);
  EXPECT_TRUE(boxes_.Requests().empty());

  // A new printer: the blank draft is what nothing differs from.
  DeleteAllPrinters();
  kitchen.ReloadData();
  ASSERT_TRUE(kitchen.NewPrinterMode());
  kitchen.NameEdit()->setText(QStringLiteral("x"));
  kitchen.NameEdit()->clear();
  EXPECT_FALSE(kitchen.HasUnsavedChanges());
  DialogAnswers({"tcp", "10.0.0.6", "9100"});
  kitchen.HandleConnectionCardClick();
  EXPECT_TRUE(kitchen.HasUnsavedChanges());
  EXPECT_EQ(boxes_.Unexpected(), 0);
}

// Index -1 is the new-printer tab. With No, the typed name stays. With Yes, the section opens a
// blank, clean draft in new-printer mode.
TEST_F(KitchenSectionTest, TheNewPrinterTabAsksBeforeStartingAFreshDraft) {
  DeleteAllPrinters();
  TfraSettingsKitchenSection section;
  section.ReloadData();
  section.NameEdit()->setText(QStringLiteral("Typed"));
  boxes_.Answer(MsgResult::No);
  section.HandleTabClick(-1);
  EXPECT_EQ(section.NameEdit()->text(), QStringLiteral("Typed"));
  boxes_.Answer(MsgResult::Yes);
  section.HandleTabClick(-1);
  EXPECT_TRUE(section.NewPrinterMode());
  EXPECT_TRUE(section.NameEdit()->text().isEmpty());
  EXPECT_FALSE(section.HasUnsavedChanges());
  EXPECT_EQ(boxes_.Unexpected(), 0);
}

// The menu stores the printer's code in upper case, so the in-use check is expected to match it in
// any case. The route rule alone does not block deletion, and it is removed together with the
// printer once the menu no longer refers to it.
TEST_F(KitchenSectionTest, APrinterThatMenusPrintToIsNotDeletedAndAFreeOneTakesItsRoutesAlong) {
  DeleteAllPrinters();
  TfraSettingsKitchenSection section;
  section.ReloadData();
  section.NameEdit()->setText(QStringLiteral("Grill"));
  section.SaveKitchen();
  const TPrinterProfile grill = TPrinterProfileRepository().LoadKitchenProfiles()[0];
  QString menuId;
  {
    Statement q = Db().NewQuery(QStringLiteral("SELECT menu_id FROM menus LIMIT 1"));
    // Any one menu from the seeded data will do. The assert below fails the test if there is none.
    if (q.Step()) menuId = q.Text("menu_id");
  }
  ASSERT_FALSE(menuId.isEmpty());
  Db().NewQuery(QStringLiteral("UPDATE menus SET kitchen_printer_profile_code = :c WHERE menu_id = :m"))
      .Bind("c", grill.ProfileCode.toUpper())
      .Bind("m", menuId)
      .Exec();
  Db().NewQuery(QStringLiteral("INSERT INTO printer_route_rules (route_id, printer_id, route_type, route_key, created_at, "
                               "updated_at) VALUES ('r1', :p, 'menu', :m, 'now', 'now')"))
      .Bind("p", grill.PrinterId)
      .Bind("m", menuId)
      .Exec();

  boxes_.Answer(MsgResult::Yes);
  // The refusal names the number of menus or categories that use the printer, here 1, and the
  // printer is kept.
  section.DeleteKitchen();
  EXPECT_EQ(LastText(), QStringLiteral("이 프린터로 출력하는 메뉴나 분류가 1개 있어 삭제할 수 없습니다. 메뉴 관리에서 주방 프린터 지정을 먼저 바꿔 주세요."));
  EXPECT_EQ(TPrinterProfileRepository().LoadKitchenProfiles().size(), 1);

  // Clearing every menu's printer code frees the printer. The delete then removes it and its route
  // rules, and the section returns to new-printer mode.
  Db().ExecSql(QStringLiteral("UPDATE menus SET kitchen_printer_profile_code = NULL"));
  boxes_.Answer(MsgResult::Yes);
  section.DeleteKitchen();
  EXPECT_EQ(LastText(), QStringLiteral("주방 프린터가 삭제되었습니다"));
  EXPECT_TRUE(TPrinterProfileRepository().LoadKitchenProfiles().isEmpty());
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM printer_route_rules")), 0);
  EXPECT_TRUE(section.NewPrinterMode());
}

}  // namespace
