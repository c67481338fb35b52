/*
 * Widget tests of the menu management screen over a seeded database fixture. The tests drive
 * category tiles and paging, grid filtering, adding and deleting categories and menus, the
 * read-only mode of a secondary terminal, and CSV export and import. Dialogs are answered through
 * handlers queued on modals_, and message boxes through answers queued on boxes_. The folder
 * picker, folder opener and export-mode popup are replaced by hooks that record their titles and
 * start folders and return values the test sets. Results are checked against the screen's
 * accessors and direct SQL counts from the fixture.
 */
#include "ui/catalog/menu_management_screen.h"

#include "menu_management_fixture.h"
#include "catalog/menu_catalog_export_service.h"
#include "ui/catalog/catalog_edit_dialogs.h"
#include "ui/catalog/menu_edit_dialog.h"
#include "ui/kit/app_category_button.h"
#include "ui/kit/app_tile_button.h"
#include "support/scoped_env.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using PopupTest::Drain;
using PopupTest::Tap;

namespace {

// A Documents folder of the test's own (an empty home), so the exports and
// imports folders hold only what the test puts there.
class DocumentsIn {
 public:
  // Points HOME and XDG_CONFIG_HOME at a fresh temporary folder, so the default export and import
  // folders resolve inside it.
  DocumentsIn()
      : home_("HOME", QFile::encodeName(dir_.path())), config_("XDG_CONFIG_HOME", QFile::encodeName(dir_.path() + "/.config")) {}
  QString Path() const { return dir_.path(); }

 private:
  // Declared before the two ScopedEnv members, so the folder exists when their initializers read
  // its path, and outlives them when they restore the environment.
  QTemporaryDir dir_;
  ScopedEnv home_;
  ScopedEnv config_;
};

class MenuManagementScreenTest : public MenuManagementDbTest {
 protected:
  // The screen is destroyed before the database fixture tears down, so nothing on the screen
  // outlives the database it reads.
  void TearDown() override {
    screen_.reset();
    MenuManagementDbTest::TearDown();
  }
  // Hooks the caller leaves empty are filled with recorders. The screen is built only on the first
  // call, so hooks passed later are ignored until screen_ is reset. The fixed 1024×768 size sets
  // the tile strip width that the paging tests depend on.
  TfrmMenuManagement& Screen(TfrmMenuManagement::THooks hooks = {}) {
    if (!hooks.ChooseFolder)
      hooks.ChooseFolder = [this](QWidget*, const QString& title, const QString& start) {
        folderTitles_ << title;
        startFolders_ << start;
        return chosenFolder_;
      };
    // Each folder the screen asks to open is recorded here instead of opening a window.
    if (!hooks.OpenFolder) hooks.OpenFolder = [this](const QString& folder) { opened_ << folder; };
    // Returns exportMode_. The export test treats 0 as cancelling at the mode popup.
    if (!hooks.ChooseExportMode) hooks.ChooseExportMode = [this](QWidget*) { return exportMode_; };
    if (!screen_) {
      screen_ = std::make_unique<TfrmMenuManagement>(nullptr, hooks);
      screen_->resize(1024, 768);
      screen_->show();
      Drain();
    }
    return *screen_;
  }
  QString Cell(int row, int column) const {
    return screen_->MenuGrid()->model()->index(row, column).data().toString();
  }
  // Selects the row of the menu with this name.
  void SelectMenu(const QString& name) {
    // Takes the row from GridNames, so this relies on FilteredMenus listing menus in the grid's
    // row order.
    const int row = static_cast<int>(GridNames().indexOf(name));
    ASSERT_GE(row, 0) << name.toStdString();
    screen_->SelectMenuRow(row);
  }
  QStringList GridNames() const {
    QStringList names;
    // Reads the screen's filtered list rather than the grid model, so the names follow both the
    // tile and the search filter.
    for (const TMenuCatalogItem& m : screen_->FilteredMenus()) names << m.Name;
    return names;
  }

  std::unique_ptr<TfrmMenuManagement> screen_;
  QString chosenFolder_;
  QStringList folderTitles_;
  QStringList startFolders_;
  QStringList opened_;
  int exportMode_ = 1;
};

class EmptyCatalogTest : public MenuManagementScreenTest {
 protected:
  // seed_ is cleared before the base SetUp runs, so the fixture creates no catalog for this test.
  void SetUp() override {
    seed_ = false;
    MenuManagementScreenTest::SetUp();
  }
};

// With no categories only the 전체 tile exists, and the grid keeps a single row with an empty cell.
// Each action that needs a selection, and AddMenu without any category, answers with a notice and
// opens no dialog the test did not queue.
TEST_F(EmptyCatalogTest, AnEmptyCatalogShowsAllAndAnswersWithNotices) {
  TfrmMenuManagement& s = Screen();
  ASSERT_EQ(s.CategoryTiles().size(), 1u);
  EXPECT_EQ(s.CategoryTiles()[0]->Caption(), QStringLiteral("전체"));
  EXPECT_EQ(s.MenuListTitle()->text(), QStringLiteral("전체 · 0개 메뉴"));
  EXPECT_EQ(s.MenuGrid()->model()->rowCount(), 1);
  EXPECT_EQ(Cell(0, 1), QString());
  EXPECT_EQ(s.OptionTitle()->text(), QStringLiteral("메뉴 옵션 - 메뉴를 선택해 주세요"));
  s.EditCategory();
  s.DeleteCategory();
  s.EditMenu();
  s.DeleteMenu();
  s.AddMenu();
  EXPECT_EQ(Notices(), (QStringList{QStringLiteral("수정할 분류를 선택해 주세요."), QStringLiteral("삭제할 분류를 선택해 주세요."),
                                    QStringLiteral("수정할 메뉴를 선택해 주세요."), QStringLiteral("삭제할 메뉴를 선택해 주세요."),
                                    QStringLiteral("먼저 메뉴 분류를 추가해 주세요.")}));
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
}

// The seeded catalog has three menus in two categories, which gives three tiles with 전체. The
// option title names the first grid row, so a menu is selected as soon as the screen loads.
TEST_F(MenuManagementScreenTest, TheGridListsTheCatalogAndFollowsTilesAndSearch) {
  TfrmMenuManagement& s = Screen();
  ASSERT_EQ(s.CategoryTiles().size(), 3u);
  ASSERT_EQ(GridNames().size(), 3);
  const int americano = static_cast<int>(GridNames().indexOf(QStringLiteral("아메리카노")));
  ASSERT_GE(americano, 0);
  EXPECT_EQ(Cell(americano, 0), QStringLiteral("커피"));
  EXPECT_EQ(Cell(americano, 3), QStringLiteral("판매중"));
  EXPECT_TRUE(Cell(americano, 2).startsWith(QStringLiteral("4,500")));
  EXPECT_EQ(s.OptionTitle()->text(), QStringLiteral("메뉴 옵션 - ") + GridNames()[0]);
  TAppCategoryButton* tea = nullptr;
  for (TAppCategoryButton* t : s.CategoryTiles())
    if (t->Caption() == QStringLiteral("차")) tea = t;
  ASSERT_NE(tea, nullptr);
  Tap(tea);
  EXPECT_EQ(s.SelectedCategoryId(), QStringLiteral("c-tea"));
  EXPECT_EQ(GridNames(), QStringList{QStringLiteral("녹차")});
  EXPECT_EQ(s.MenuListTitle()->text(), QStringLiteral("차 · 1개 메뉴"));
  // The search is applied after returning to the 전체 tile, so "LAT" is matched across every
  // category and, ignoring case, finds "Latte".
  Tap(s.CategoryTiles()[0]);
  s.SearchEdit()->setText(QStringLiteral("LAT"));
  EXPECT_EQ(GridNames(), QStringList{QStringLiteral("Latte")});
  // The latte's size group with its default item, read-only.
  ASSERT_EQ(s.OptionGroupList()->count(), 1);
  EXPECT_EQ(s.OptionGroupList()->item(0)->text(), QStringLiteral("사이즈"));
  ASSERT_EQ(s.OptionItemList()->count(), 2);
  EXPECT_EQ(s.OptionItemList()->item(0)->text(), QStringLiteral("[기본] 레귤러"));
}

// Twelve extra categories with long names overflow the 1024-pixel window, forcing at least two
// pages. The previous-page tile is hidden on page 0.
TEST_F(MenuManagementScreenTest, PageTilesAppearOnlyWhenTheTilesOverflow) {
  const QString now = TAppClock::NowIsoText();
  for (int i = 0; i < 12; ++i)
    TStoreContextService::SeedCategory(QStringLiteral("c-x%1").arg(i), QStringLiteral("X%1").arg(i),
                                       QStringLiteral("시즌 한정 메뉴 %1").arg(i), now, 100 + i);
  TfrmMenuManagement& s = Screen();
  ASSERT_GE(s.CategoryPageCount(), 2);
  EXPECT_EQ(s.CategoryPage(), 0);
  EXPECT_FALSE(s.PreviousPageTile()->isVisible());
  EXPECT_TRUE(s.NextPageTile()->isVisible());
  Tap(s.NextPageTile());
  EXPECT_EQ(s.CategoryPage(), 1);
  EXPECT_TRUE(s.PreviousPageTile()->isVisible());
  // Selecting a tile keeps the page; a rebuild shows the page of the active tile.
  const TAppCategoryButton* last = s.CategoryTiles().back();
  // Selecting the last tile and then paging back leaves the shown page away from the active tile.
  // ReloadCatalog must then rebuild onto the page that holds the active tile, which is the last
  // page.
  s.SelectCategory(last->property("categoryId").toString());
  s.ShowPreviousPage();
  s.ReloadCatalog();
  EXPECT_EQ(s.CategoryPage(), s.CategoryPageCount() - 1);
}

// With 전체 selected, the dialog preselects category index 0, which the saved row shows is c-coffee.
// The name is stored trimmed and "5,500" is stored as 5500, with sort order 10 and a non-empty id.
TEST_F(MenuManagementScreenTest, ANewMenuUnderAllGoesToTheFirstCategoryAndGetsItsId) {
  TfrmMenuManagement& s = Screen();
  modals_.Push<TfrmMenuEditDialog>([](TfrmMenuEditDialog* d) {
    EXPECT_EQ(d->CategoryCombo()->currentIndex(), 0);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("메뉴 추가"));
    d->NameEdit()->setText(QStringLiteral("  바닐라 라떼 "));
    d->PriceEdit()->setText(QStringLiteral("5,500"));
    Tap(d->OkButton());
  });
  s.AddMenu();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM menus WHERE name = '바닐라 라떼' AND category_id = 'c-coffee' "
                                 "AND base_price = 5500 AND sort_order = 10 AND menu_id <> ''")),
            1);
  EXPECT_TRUE(GridNames().contains(QStringLiteral("바닐라 라떼")));
  // TakeCatalogChanged reports a change once and then clears it, so the second call is false.
  EXPECT_TRUE(s.TakeCatalogChanged());
  EXPECT_FALSE(s.TakeCatalogChanged());
}

// After the confirmation, the selection returns to "all" and one category tile disappears. 녹차
// stays in the grid with an empty category cell, so only the category row is removed.
TEST_F(MenuManagementScreenTest, DeletingTheActiveCategoryReturnsToAllAndKeepsItsMenus) {
  TfrmMenuManagement& s = Screen();
  s.SelectCategory(QStringLiteral("c-tea"));
  boxes_.Answer(MsgResult::Yes);
  s.DeleteCategory();
  ASSERT_FALSE(boxes_.Requests().empty());
  EXPECT_EQ(boxes_.Requests().back().Text,
            QStringLiteral("\"차\" 분류를 삭제하시겠습니까?\r\n해당 분류 내 메뉴는 삭제되지 않습니다."));
  EXPECT_EQ(s.SelectedCategoryId(), QStringLiteral("all"));
  EXPECT_EQ(s.CategoryTiles().size(), 2u);
  const int green = static_cast<int>(GridNames().indexOf(QStringLiteral("녹차")));
  ASSERT_GE(green, 0);
  EXPECT_EQ(Cell(green, 0), QString());
}

// Answering No leaves every menu visible. Answering Yes marks the row hidden instead of removing
// it, and the grid then leaves it out.
TEST_F(MenuManagementScreenTest, DeletingAMenuHidesItAfterTheQuestion) {
  TfrmMenuManagement& s = Screen();
  SelectMenu(QStringLiteral("아메리카노"));
  boxes_.Answer(MsgResult::No);
  s.DeleteMenu();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM menus WHERE is_hidden = 1")), 0);
  SelectMenu(QStringLiteral("아메리카노"));
  boxes_.Answer(MsgResult::Yes);
  s.DeleteMenu();
  EXPECT_EQ(boxes_.Requests().back().Text, QStringLiteral("\"아메리카노\" 메뉴를 삭제하시겠습니까?"));
  EXPECT_EQ(Text(QStringLiteral("SELECT is_hidden FROM menus WHERE menu_id = 'm-americano'")), QStringLiteral("1"));
  EXPECT_FALSE(GridNames().contains(QStringLiteral("아메리카노")));
}

TEST_F(MenuManagementScreenTest, ASecondaryTerminalListsAndExportsButCannotEdit) {
  MakeSecondaryTerminal();
  TfrmMenuManagement& s = Screen();
  const auto buttons = s.Buttons();
  // Buttons() puts the six edit actions first, then help, export and import. A secondary terminal
  // can still read the list and export, but cannot edit or import.
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(buttons[static_cast<std::size_t>(i)]->isEnabled()) << i;
  EXPECT_TRUE(buttons[6]->isEnabled());   // help
  EXPECT_TRUE(buttons[7]->isEnabled());   // export
  EXPECT_FALSE(buttons[8]->isEnabled());  // import
  EXPECT_EQ(GridNames().size(), 3);
}

// A refused change is shown and the screen stays as it was: no exception leaves
// the handler.
TEST_F(MenuManagementScreenTest, ARefusedEditIsShownAndTheScreenStays) {
  // The terminal becomes secondary only after the screen is built, so the edit buttons are still
  // enabled and the change reaches the save, where it is refused.
  TfrmMenuManagement& s = Screen();
  s.SelectCategory(QStringLiteral("c-tea"));
  MakeSecondaryTerminal();
  modals_.Push<TfrmCategoryEditDialog>([](TfrmCategoryEditDialog* d) {
    d->NameEdit()->setText(QStringLiteral("녹차류"));
    Tap(d->OkButton());
  });
  s.EditCategory();
  // The refusal arrives as exactly one message box, and the category name, the selected tile, the
  // filtered grid and the change flag all stay as they were.
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Text, QStringLiteral("상품정보는 메인포스에서만 수정할 수 있습니다."));
  EXPECT_EQ(Text(QStringLiteral("SELECT name FROM menu_categories WHERE category_id = 'c-tea'")), QStringLiteral("차"));
  EXPECT_EQ(s.SelectedCategoryId(), QStringLiteral("c-tea"));
  EXPECT_EQ(GridNames(), QStringList{QStringLiteral("녹차")});
  EXPECT_FALSE(s.TakeCatalogChanged());
}

// Linking a shared group to one more menu keeps the group's hidden items: the
// dialog's pool does not show them, and saving must not delete them.
TEST_F(MenuManagementScreenTest, LinkingAGroupThroughTheDialogKeepsItsHiddenItems) {
  TfrmMenuManagement& s = Screen();
  modals_.Push<TfrmMenuEditDialog>([this](TfrmMenuEditDialog* d) {
    // Queued inside the edit dialog's handler, so this handler waits for the group-select dialog
    // that LinkExistingGroup opens, not for the next top-level modal.
    modals_.Push<TfrmOptionGroupSelectDialog>([](TfrmOptionGroupSelectDialog* select) {
      // The pool offers two groups to pick from.
      ASSERT_EQ(select->GroupCombo()->count(), 2);
      select->GroupCombo()->setCurrentIndex(select->GroupCombo()->findText(QStringLiteral("샷")));
      Tap(select->OkButton());
    });
    d->LinkExistingGroup();
    ASSERT_EQ(d->WorkingLinks().size(), 1u);
    EXPECT_EQ(d->WorkingLinks()[0].Group.Items.size(), 1u);  // the hidden item is not shown
    Tap(d->OkButton());
  });
  SelectMenu(QStringLiteral("아메리카노"));
  s.EditMenu();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM menu_option_groups WHERE menu_id = 'm-americano' "
                                 "AND option_group_id = 'g-shot'")),
            1);
  // is_hidden and is_deleted are concatenated: "10" means i-staff is still hidden and not deleted
  // after the save.
  EXPECT_EQ(Text(QStringLiteral("SELECT is_hidden || is_deleted FROM option_items WHERE option_item_id = 'i-staff'")),
            QStringLiteral("10"));
  // g-shot keeps both of its undeleted items, the shown one and the hidden one.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM option_items WHERE option_group_id = 'g-shot' AND is_deleted = 0")), 2);
}

// A group made inside the menu dialog stays in the dialog's working links until OK. Cancelling
// therefore adds no option group row and no link for the menu, and sets no change flag.
TEST_F(MenuManagementScreenTest, CancellingTheMenuDialogAfterMakingAGroupWritesNothing) {
  TfrmMenuManagement& s = Screen();
  const std::int64_t groups = Count(QStringLiteral("SELECT COUNT(*) FROM option_groups"));
  modals_.Push<TfrmMenuEditDialog>([this](TfrmMenuEditDialog* d) {
    modals_.Push<TfrmOptionGroupEditDialog>([](TfrmOptionGroupEditDialog* g) {
      g->NameEdit()->setText(QStringLiteral("온도"));
      Tap(g->OkButton());
    });
    d->CreateNewGroup();
    EXPECT_EQ(d->WorkingLinks().size(), 1u);
    Tap(d->CancelButton());
  });
  SelectMenu(QStringLiteral("아메리카노"));
  s.EditMenu();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM option_groups")), groups);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM menu_option_groups WHERE menu_id = 'm-americano'")), 0);
  EXPECT_FALSE(s.TakeCatalogChanged());
}

TEST_F(MenuManagementScreenTest, ExportWritesIntoATimedFolderAndCancellingWritesNothing) {
  QTemporaryDir parent;
  // The fixed clock makes the package folder name predictable: 2026-12-12 09:05:07 becomes
  // "20261212-090507".
  ScopedClock clock(QDateTime(QDate(2026, 12, 12), QTime(9, 5, 7)));
  TfrmMenuManagement& s = Screen();
  // Cancelled at the mode popup, then at the folder dialog.
  chosenFolder_ = parent.path();
  exportMode_ = 0;
  // Mode 0 cancels before the folder picker, so no picker title is recorded.
  s.ExportCsv();
  EXPECT_TRUE(folderTitles_.isEmpty());
  exportMode_ = 1;
  chosenFolder_.clear();
  // An empty chosen folder cancels at the picker after its title is recorded, and no folder is
  // created.
  s.ExportCsv();
  EXPECT_EQ(folderTitles_, QStringList{QStringLiteral("CSV 패키지 저장 폴더 선택")});
  EXPECT_TRUE(QDir(parent.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
  // Two exports within one second get two folders.
  chosenFolder_ = parent.path();
  for (int i = 0; i < 2; ++i) {
    // Yes is queued for the question each export asks. opened_ collects both folders, which shows
    // that Yes leads to the OpenFolder hook.
    boxes_.Answer(MsgResult::Yes);
    s.ExportCsv();
  }
  // The second export in the same second gets the suffix "-2" instead of reusing the first folder.
  EXPECT_EQ(QDir(parent.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            (QStringList{QStringLiteral("20261212-090507"), QStringLiteral("20261212-090507-2")}));
  EXPECT_EQ(opened_.size(), 2);
  EXPECT_TRUE(QFileInfo::exists(parent.path() + QStringLiteral("/20261212-090507/menus.csv")));
}

// The owner exports, edits the package and imports it: the import dialog opens
// where the export went; without an export, or once that folder is gone, in the
// imports folder.
TEST_F(MenuManagementScreenTest, TheImportStartsInTheFolderOfTheLastExport) {
  // The temporary home keeps the default import folder out of the real Documents folder, and
  // startFolders_ records every picker. Entries 0 and 2 to 3 are imports, and entry 1 is the
  // export.
  QTemporaryDir parent;
  const DocumentsIn documents;
  ScopedClock clock(QDateTime(QDate(2026, 12, 12), QTime(9, 5, 7)));
  TfrmMenuManagement& s = Screen();
  chosenFolder_.clear();
  s.ImportCsv();
  chosenFolder_ = parent.path();
  boxes_.Answer(MsgResult::No);
  s.ExportCsv();
  chosenFolder_.clear();
  s.ImportCsv();
  const QString exported = QDir(parent.path()).filePath(QStringLiteral("20261212-090507"));
  ASSERT_TRUE(QDir(exported).removeRecursively());
  s.ImportCsv();
  const QString imports = TMenuCatalogExportService::DefaultImportFolder();
  ASSERT_EQ(startFolders_.size(), 4);
  EXPECT_EQ(startFolders_[0], imports);
  // Only the import after the export starts in the export's folder. Once that folder is removed,
  // the next import falls back to the imports folder.
  EXPECT_EQ(QDir::cleanPath(startFolders_[2]), QDir::cleanPath(exported));
  EXPECT_EQ(startFolders_[3], imports);
}

// After a restart nothing was exported in this run: the import starts in the
// newest package of the exports folder, by the time its name carries.
TEST_F(MenuManagementScreenTest, AfterARestartTheImportStartsInTheNewestExportOnDisk) {
  const DocumentsIn documents;
  const QString exports = TMenuCatalogExportService::DefaultExportFolder();
  ASSERT_TRUE(exports.startsWith(documents.Path())) << exports.toStdString();
  const QString imports = TMenuCatalogExportService::DefaultImportFolder();
  chosenFolder_.clear();
  // Recorded as start folder 0, which is the imports folder because nothing has been exported yet.
  Screen().ImportCsv();  // no exports folder yet

  {
    ScopedClock clock(QDateTime(QDate(2026, 12, 12), QTime(9, 5, 7)));
    chosenFolder_ = exports;
    boxes_.Answer(MsgResult::No);
    Screen().ExportCsv();
    boxes_.Answer(MsgResult::No);
    Screen().ExportCsv();  // the same second: "-2"
  }
  // Dropping the screen forgets this run's last export, so the next import must find the newest
  // package on disk. It finds "-2", start folder 3.
  screen_.reset();  // the program restarts
  chosenFolder_.clear();
  Screen().ImportCsv();

  // Ten exports in one second; a newer name without a manifest, an unfinished
  // export and a folder of another name are no export packages.
  const auto package = [&](const QString& name, bool manifest) {
    ASSERT_TRUE(QDir(exports).mkpath(name));
    if (!manifest) return;
    QFile file(QDir(exports).filePath(name + QStringLiteral("/manifest.csv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  };
  package(QStringLiteral("20261212-090507-10"), true);
  package(QStringLiteral("20261212-090507-9"), true);
  package(QStringLiteral("20270101-000000"), false);
  package(QStringLiteral(".20270101-000001.partial-1a2b3c4d"), true);
  package(QStringLiteral("my menus 2028"), true);
  screen_.reset();
  Screen().ImportCsv();

  // Import, export, export, import, import.
  ASSERT_EQ(startFolders_.size(), 5);
  EXPECT_EQ(startFolders_[0], imports);
  EXPECT_EQ(QDir::cleanPath(startFolders_[3]), QDir(exports).filePath(QStringLiteral("20261212-090507-2")));
  EXPECT_EQ(QDir::cleanPath(startFolders_[4]), QDir(exports).filePath(QStringLiteral("20261212-090507-10")));
}

}  // namespace

namespace {

// A folder that is no package is refused with the reader's message; nothing is
// written and the import preview never opens.
TEST_F(MenuManagementScreenTest, AFolderThatIsNoPackageIsRefusedWithItsMessage) {
  // The empty temporary folder holds no package files.
  QTemporaryDir empty;
  TfrmMenuManagement& s = Screen();
  const std::int64_t menus = Count(QStringLiteral("SELECT COUNT(*) FROM menus"));
  chosenFolder_.clear();
  // An empty chosenFolder_ means the picker was cancelled, and that path shows no message box.
  s.ImportCsv();  // cancelled at the folder dialog
  EXPECT_EQ(folderTitles_, QStringList{QStringLiteral("CSV 패키지 폴더 선택")});
  EXPECT_TRUE(boxes_.Requests().empty());
  chosenFolder_ = empty.path();
  s.ImportCsv();
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_FALSE(boxes_.Requests()[0].Text.isEmpty());
  // The reader's refusal is shown as an error box with only an OK button, and the menu count is
  // unchanged.
  EXPECT_EQ(boxes_.Requests()[0].Buttons, MsgFlags::Ok | MsgFlags::IconError);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM menus")), menus);
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
  EXPECT_FALSE(s.TakeCatalogChanged());
}

}  // namespace
