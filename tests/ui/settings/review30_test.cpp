#include "ui/settings/settings_fixture.h"

#include "printing/printer_profile_repository.h"
#include "ui/settings/settings_kitchen_section.h"
#include "ui/settings/settings_receipt_section.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

using UnchangedEditsTest = SettingsTest;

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

// The owner opens the printer dialog on a stored printer and presses OK
// without touching it, or types a letter and takes it back: nothing differs
// from what is stored, so leaving the section has nothing to ask about.
// (The receipt section compares with what it loaded; the kitchen one keeps a
// flag that any event sets.)
TEST_F(UnchangedEditsTest, ConfirmingThePrinterDialogUnchangedIsNoUnsavedEdit) {
  Db().ExecSql(QStringLiteral("DELETE FROM printer_profiles"));
  StoredTcpPrinter(QStringLiteral("receipt"), QStringLiteral("receipt_main"));
  StoredTcpPrinter(QStringLiteral("kitchen"), QStringLiteral("kitchen_a"));
  TfrmPrinterConnectionDialog::SetExecuteHookForTesting([](TfrmPrinterConnectionDialog&) { return true; });

  TfraSettingsReceiptSection receipt;
  receipt.ReloadData();
  receipt.HandleConnectionCardClick();
  EXPECT_FALSE(receipt.HasUnsavedChanges());

  TfraSettingsKitchenSection kitchen;
  kitchen.ReloadData();
  ASSERT_EQ(kitchen.Profiles().size(), 1);
  EXPECT_FALSE(kitchen.HasUnsavedChanges());
  kitchen.HandleConnectionCardClick();
  EXPECT_FALSE(kitchen.HasUnsavedChanges()) << "OK on an unchanged dialog counts as an edit";

  kitchen.ReloadData();
  kitchen.NameEdit()->setText(QStringLiteral("주방 12"));
  kitchen.NameEdit()->setText(QStringLiteral("주방 1"));
  EXPECT_FALSE(kitchen.HasUnsavedChanges()) << "a name typed and taken back counts as an edit";
}

}  // namespace
