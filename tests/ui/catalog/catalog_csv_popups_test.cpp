/*
 * Drives the menu catalog CSV popups: the import preview, the export mode choice and the help
 * text. The preview gets a ValidatePackage result and a package. It lists errors before warnings,
 * keeps import disabled while errors exist, demands a tick on a store or currency mismatch, and
 * reports the import counts in a message box. ScopedModals pushes a handler that runs while an
 * Execute call's modal dialog is open, one handler per call in order. ScriptedMessageBoxes records
 * each message box request so texts, captions and flags can be compared.
 */
#include "catalog/catalog_import_fixture.h"
#include "catalog/menu_catalog_export_service.h"
#include "catalog/menu_catalog_import_service.h"
#include "core/app_locale.h"
#include "support/message_box_script.h"
#include "ui/catalog/menu_catalog_export_mode_popup.h"
#include "ui/catalog/menu_catalog_import_export_help.h"
#include "ui/catalog/menu_catalog_import_preview.h"
#include "ui/kit/app_tile_button.h"
#include "ui/popups/popup_test_util.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

using PopupTest::Tap;

class CatalogCsvPopups : public CatalogImportTest {
 protected:
  // Tests switch to English or Spanish, so Korean is restored for the next test.
  void TearDown() override {
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    CatalogImportTest::TearDown();
  }
  // Flattens each issue row's four columns into "file|row|column|message". A missing cell becomes
  // an empty string, so a package-wide issue reads like "option_items.csv||is_default|…".
  QStringList GridRows(const TfrmMenuCatalogImportPreview& preview) const {
    QStringList rows;
    QTableWidget* grid = preview.IssueGrid();
    for (int r = 0; r < grid->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < 4; ++c) cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
      rows << cells.join('|');
    }
    return rows;
  }
  TMenuCatalogImportService service_;
  ScriptedMessageBoxes boxes_;
};

// Three faults are introduced: a price written "4,50", two defaults in a group made single-choice,
// and the latte's printer KIT2, which is switched off. The first two are errors; the printer is
// only a warning.
TEST_F(CatalogCsvPopups, ErrorsAreListedAndImportStaysDisabled) {
  AddKitchenPrinter("p-kit1", "KIT1", true, 1);
  AddKitchenPrinter("p-kit2", "KIT2", false, 2);
  TMenuCatalogImportPackage p = SamplePackage();
  p.Menus[0].BasePrice = "4,50";
  p.OptionItems[1].IsDefault = "true";
  p.OptionItems[0].IsDefault = "true";
  p.OptionGroups[0].SelectionType = "single";
  const auto validation = service_.ValidatePackage(p, kStore);
  TfrmMenuCatalogImportPreview preview(nullptr, service_, validation, kStore, p);
  // Errors first, then the warning about the latte's switched-off printer; each
  // in the program's language, file, row, column and values as written.
  EXPECT_EQ(GridRows(preview),
            (QStringList{"option_items.csv||is_default|단일 선택 그룹 'SHOT'에는 기본 항목을 하나만 둘 수 있습니다",
                         "menus.csv|2|base_price|금액 형식이 올바르지 않습니다",
                         "menus.csv|3|kitchen_printer_profile_code|경고: 주방 프린터 'KIT2'은(는) 사용 중지 상태입니다"}));
  EXPECT_FALSE(preview.ImportButton()->isEnabled());
  EXPECT_EQ(preview.Summary()->text(),
            "카테고리: 2\n메뉴: 3\n옵션 그룹: 1\n옵션 항목: 2\n메뉴-옵션 링크: 2\n오류: 2\n경고: 1");
  // The mismatch label stays hidden, even relative to the dialog, because store and currency match
  // here.
  EXPECT_FALSE(preview.Warning()->isVisible() || preview.Warning()->isVisibleTo(&preview));
  const QString before = Snapshot();
  // With errors present, clicking import leaves the database snapshot unchanged and raises no
  // message box.
  preview.btnImportClick();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(boxes_.Requests().empty());

  AppLocale::SetCurrentLanguage(TAppLanguage::Spanish);
  // A preview built after the language switch renders the same validation result in Spanish.
  TfrmMenuCatalogImportPreview spanish(nullptr, service_, validation, kStore, p);
  EXPECT_EQ(GridRows(spanish)[1], "menus.csv|2|base_price|importe no válido");
  EXPECT_EQ(GridRows(spanish)[2],
            "menus.csv|3|kitchen_printer_profile_code|Advertencia: la impresora de cocina 'KIT2' está desactivada");
}

TEST_F(CatalogCsvPopups, ACleanPackageImportsAndReportsItsCounts) {
  AddKitchenPrinter("p-kit1", "KIT1", true, 1);
  AddKitchenPrinter("p-kit2", "KIT2", false, 2);
  const TMenuCatalogImportPackage p = SamplePackage();
  const auto validation = service_.ValidatePackage(p, kStore);
  PopupTest::ScopedModals modals;
  modals.Push<TfrmMenuCatalogImportPreview>([&](TfrmMenuCatalogImportPreview* preview) {
    EXPECT_EQ(GridRows(*preview), QStringList{"menus.csv|3|kitchen_printer_profile_code|경고: 주방 프린터 'KIT2'은(는) "
                                              "사용 중지 상태입니다"});
    EXPECT_TRUE(preview->ImportButton()->isEnabled());
    Tap(preview->ImportButton());
    // Tapping import is expected to close the dialog. The reject covers the case where it does
    // not, so Execute's modal loop always ends.
    if (preview->isVisible()) preview->reject();  // never leave the test in a loop nobody ends
  });
  // Execute returns true on a finished import. The counts are 2 categories, 3 menus and 1 option
  // group added, plus 2 kitchen routes.
  EXPECT_TRUE(TfrmMenuCatalogImportPreview::Execute(nullptr, service_, validation, kStore, p));
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Text,
            "가져오기가 완료되었습니다.\r\n카테고리: 추가 2 / 수정 0\r\n메뉴: 추가 3 / 수정 0\r\n옵션 그룹: 추가 1 / 수정 0\r\n"
            "주방 라우팅: 2");
  EXPECT_EQ(boxes_.Requests()[0].Caption, "알림");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM menus"), 3);
}

TEST_F(CatalogCsvPopups, TheResultLineIsInTheProgramsLanguage) {
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  const TMenuCatalogImportPackage p = SamplePackage();
  PopupTest::ScopedModals modals;
  modals.Push<TfrmMenuCatalogImportPreview>([&](TfrmMenuCatalogImportPreview* preview) {
    // With no issue at all, the grid shows one row with only the message column filled.
    EXPECT_EQ(GridRows(*preview), QStringList{"|||No errors"});
    Tap(preview->ImportButton());
    if (preview->isVisible()) preview->reject();
  });
  EXPECT_TRUE(TfrmMenuCatalogImportPreview::Execute(nullptr, service_, service_.ValidatePackage(p, kStore), kStore, p));
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Text,
            "Import completed.\r\nCategories: 2 added / 0 updated\r\nMenus: 3 added / 0 updated\r\n"
            "Option groups: 1 added / 0 updated\r\nKitchen routes: 0");
}

TEST_F(CatalogCsvPopups, AMismatchMustBeConfirmedBeforeImporting) {
  TMenuCatalogImportPackage p = SamplePackage();
  p.Manifest.StoreProfileId = "other-store";
  p.Manifest.CurrencyCode = "KRX";  // another code with the same minor digits: confirmable
  const auto validation = service_.ValidatePackage(p, kStore);
  TfrmMenuCatalogImportPreview preview(nullptr, service_, validation, kStore, p);
  EXPECT_TRUE(preview.Warning()->isVisibleTo(&preview));
  EXPECT_EQ(preview.Warning()->text(),
            "패키지 매장 ID가 현재 매장과 다릅니다. 패키지 통화 설정이 현재 매장과 다릅니다. ");
  EXPECT_TRUE(preview.ConfirmMismatch()->isVisibleTo(&preview));
  EXPECT_FALSE(preview.ConfirmMismatch()->isChecked());
  // The first click without the tick only shows the prompt and writes no menu. After ticking, the
  // same click imports all 3 menus and accepts the dialog.
  preview.btnImportClick();
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Text, "통화/매장 불일치 확인 후 가져오기를 진행하세요.");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM menus"), 0);
  preview.ConfirmMismatch()->setChecked(true);
  preview.btnImportClick();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM menus"), 3);
  EXPECT_EQ(preview.result(), QDialog::Accepted);
}

TEST_F(CatalogCsvPopups, AFailedImportShowsItsMessageAndTheWindowStays) {
  // On a secondary terminal the import is refused with an error-icon box. The dialog stays open
  // until cancelled, and Execute returns false.
  MakeSecondaryTerminal();
  const TMenuCatalogImportPackage p = SamplePackage();
  PopupTest::ScopedModals modals;
  modals.Push<TfrmMenuCatalogImportPreview>([&](TfrmMenuCatalogImportPreview* preview) {
    Tap(preview->ImportButton());
    EXPECT_TRUE(preview->isVisible());
    Tap(preview->CancelButton());
    if (preview->isVisible()) preview->reject();
  });
  EXPECT_FALSE(TfrmMenuCatalogImportPreview::Execute(nullptr, service_, service_.ValidatePackage(p, kStore), kStore, p));
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Text, "상품정보는 메인포스에서만 가져오기할 수 있습니다.");
  EXPECT_EQ(boxes_.Requests()[0].Buttons, MsgFlags::Ok | MsgFlags::IconError);
}

TEST_F(CatalogCsvPopups, ExportModeIsTheTappedTileOrNoneWhenClosed) {
  PopupTest::ScopedModals modals;
  // Each Push serves exactly one of the following Execute calls, in turn.
  modals.Push<TfrmMenuCatalogExportModePopup>([](auto* popup) { Tap(popup->TemplateButton()); });
  EXPECT_EQ(TfrmMenuCatalogExportModePopup::Execute(nullptr), TfrmMenuCatalogExportModePopup::kEmptyTemplate);
  modals.Push<TfrmMenuCatalogExportModePopup>([](auto* popup) { Tap(popup->FullButton()); });
  EXPECT_EQ(TfrmMenuCatalogExportModePopup::Execute(nullptr), TfrmMenuCatalogExportModePopup::kFullCatalog);
  modals.Push<TfrmMenuCatalogExportModePopup>([](auto* popup) { Tap(popup->CloseButton()); });
  EXPECT_EQ(TfrmMenuCatalogExportModePopup::Execute(nullptr), TfrmMenuCatalogExportModePopup::kNone);
}

TEST_F(CatalogCsvPopups, HelpTextShowsThisSystemsFolders) {
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  const QStringList lines = TfrmMenuCatalogImportExportHelp::HelpText().split("\r\n");
  ASSERT_EQ(lines.size(), 48);  // 43 lines and an empty one before each of five sections
  EXPECT_EQ(lines[0], "■ Overview");
  for (int i : {4, 5, 6, 7, 8, 9, 10, 11}) EXPECT_TRUE(lines[i].startsWith("  ") != (i == 4)) << i;
  // These are the empty lines that precede each of the five sections after the first.
  for (int i : {3, 12, 22, 35, 42}) EXPECT_EQ(lines[i], "") << i;
  EXPECT_EQ(lines[11], "  Default save location: " +
                           QDir::toNativeSeparators(TMenuCatalogExportService::DefaultExportFolder()));
  EXPECT_EQ(lines[21], "  Default folder: " + QDir::toNativeSeparators(TMenuCatalogExportService::DefaultImportFolder()));
  EXPECT_TRUE(TMenuCatalogExportService::DefaultExportFolder().endsWith("/Velto-POS AI/exports"));
  EXPECT_FALSE(TfrmMenuCatalogImportExportHelp::HelpText().contains('\\'));
  EXPECT_EQ(lines.back(), "  Kitchen printer codes must match registered codes or the lookup file.");

  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  TfrmMenuCatalogImportExportHelp help;
  EXPECT_EQ(help.Title()->text(), "CSV 저장·불러오기 도움말");
  // The memo shows the same text; its plain text separates lines with "\n".
  EXPECT_TRUE(help.Memo()->toPlainText().startsWith("■ 개요\n메뉴 카탈로그(카테고리, 메뉴, 옵션)를"));
}

}  // namespace
