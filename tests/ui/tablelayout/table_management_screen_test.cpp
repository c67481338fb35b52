/*
 * Tests the table layout editing helpers, the name and sort order dialogs, and the table
 * management screen on a table database fixture. The pure helpers are checked case by case. Screen
 * tests replace the edit dialogs through Hooks() with lambdas and script message-box answers. They
 * then compare the in-memory tables and layouts, the selection, button states and the stored
 * sort_order read by TableOrder. A store needs at least one group before tables can be added. Each
 * change is written to the database and reloaded, and the selection moves as each test states.
 */
#include "core/app_locale.h"
#include "domain/table_fixture.h"
#include "support/message_box_script.h"
#include "ui/kit/app_tile_button.h"
#include "ui/tablelayout/table_edit_dialogs.h"
#include "ui/tablelayout/table_management_screen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using TableLayoutEdit::MoveAndRenumber;

// Formats each item as "name:sortOrder" joined by spaces, e.g. "1:10 2:20".
QString Names(const std::vector<TTableLayoutInfo>& items) {
  QStringList names;
  for (const auto& i : items) names << i.Name + ':' + QString::number(i.SortOrder);
  return names.join(' ');
}

// A valid move removes the item at from, inserts it at to, then renumbers every item 10, 20, 30
// and so on. For example, 0 to 2 turns [1,2,3,4] into [2,3,1,4], giving "2:10 3:20 1:30 4:40".
// from == to, to equal to the size, and a negative from all return false and keep the old sort
// orders.
TEST(TableLayoutEditTest, ADropMovesTheItemAndNumbersEveryItemAgain) {
  const std::vector<TTableLayoutInfo> four{{"1", "1", 5}, {"2", "2", 7}, {"3", "3", 0}, {"4", "4", 99}};
  struct Case {
    int from, to;
    bool moved;
    const char* expected;
  };
  const Case cases[] = {
      {0, 2, true, "2:10 3:20 1:30 4:40"},
      {3, 1, true, "1:10 4:20 2:30 3:40"},
      {1, 1, false, "1:5 2:7 3:0 4:99"},
      {0, 4, false, "1:5 2:7 3:0 4:99"},
      {-1, 0, false, "1:5 2:7 3:0 4:99"},
  };
  for (const Case& c : cases) {
    std::vector<TTableLayoutInfo> items = four;
    EXPECT_EQ(MoveAndRenumber(items, c.from, c.to), c.moved) << c.from << "->" << c.to;
    EXPECT_EQ(Names(items), QString::fromLatin1(c.expected)) << c.from << "->" << c.to;
  }
}

// 400 pixels fit two cards of 174; 380 fall back to one card of 340.
TEST(TableLayoutEditTest, BoardColumnsFollowTheWidth) {
  EXPECT_EQ(TableLayoutEdit::BoardGrid(400).Columns, 2);
  EXPECT_EQ(TableLayoutEdit::BoardGrid(400).CardWidth, 174);
  EXPECT_EQ(TableLayoutEdit::BoardGrid(380).Columns, 1);
  EXPECT_EQ(TableLayoutEdit::BoardGrid(380).CardWidth, 340);
}

// The sort text is trimmed, so " 12 " gives 12. A blank name gives EmptyName. Negative,
// fractional, non-numeric or empty sort text gives InvalidSortOrder. In every error case here,
// value stays -1, even when the sort text alone would be valid.
TEST(TableEditDialogTest, NameAndSortOrderAreChecked) {
  struct Case {
    const char* name;
    const char* sort;
    TNameSortOrderDialog::TInputError error;
    int value;
  };
  using E = TNameSortOrderDialog::TInputError;
  const Case cases[] = {
      {"Hall", "0", E::None, 0},           {"Hall", " 12 ", E::None, 12},   {"  ", "10", E::EmptyName, -1},
      {"Hall", "-1", E::InvalidSortOrder, -1}, {"Hall", "1.5", E::InvalidSortOrder, -1},
      {"Hall", "abc", E::InvalidSortOrder, -1}, {"Hall", "", E::InvalidSortOrder, -1},
  };
  for (const Case& c : cases) {
    int value = -1;
    EXPECT_EQ(TNameSortOrderDialog::CheckInput(QString::fromUtf8(c.name), QString::fromUtf8(c.sort), value), c.error)
        << c.name << "/" << c.sort;
    EXPECT_EQ(value, c.value) << c.sort;
  }
}

TEST(TableEditDialogTest, SaveWarnsAndStaysOpenOrClosesWithTheTrimmedValues) {
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  ScriptedMessageBoxes boxes;
  // One Ok answer for each of the two warnings expected below.
  boxes.Answer(MsgResult::Ok);
  boxes.Answer(MsgResult::Ok);
  TfrmTableEditDialog dialog;
  TTableInfo table;
  table.TableId = "t1";
  table.Name = "창가 1";
  table.SortOrder = 30;
  dialog.Load(table);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("테이블 수정"));
  EXPECT_EQ(dialog.SortOrderEdit()->text(), QStringLiteral("30"));

  dialog.NameEdit()->setText("   ");
  dialog.btnOkClick();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Requests()[0].Text, QStringLiteral("테이블명을 입력해 주세요."));
  EXPECT_EQ(boxes.Requests()[0].Caption, QStringLiteral("알림"));
  // After a warning the dialog is not accepted and stays open for another try.
  EXPECT_EQ(dialog.result(), 0);

  dialog.NameEdit()->setText("  창가 2 ");
  dialog.SortOrderEdit()->setText("-5");
  dialog.btnOkClick();
  EXPECT_EQ(boxes.Requests().back().Text, QStringLiteral("정렬 순서에 올바른 숫자를 입력해 주세요."));
  EXPECT_EQ(dialog.result(), 0);

  dialog.SortOrderEdit()->setText(" 7 ");
  dialog.btnOkClick();
  // Accepted only now, with the name trimmed to "창가 2" and " 7 " read as 7.
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.EnteredName(), QStringLiteral("창가 2"));
  EXPECT_EQ(dialog.EnteredSortOrder(), 7);

  TfrmTableLayoutEditDialog group;
  // Loaded with an empty layout id, the group dialog shows its add title and group label.
  group.Load(TTableLayoutInfo{"", "", 40});
  EXPECT_EQ(group.windowTitle(), QStringLiteral("테이블 그룹 추가"));
  EXPECT_EQ(group.NameLabel()->text(), QStringLiteral("그룹명"));
}

// The current store with two groups; the first has four tables.
class TableManagementScreenTest : public TableDbTest {
 protected:
  // The language is a global setting, so each test starts in Korean, and TearDown restores Korean
  // after tests that switch to English.
  void SetUp() override {
    TableDbTest::SetUp();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  }
  void TearDown() override {
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    TableDbTest::TearDown();
  }

  // Creates the default store, groups g1 "1층" (sort 10) and g2 "테라스" (sort 20), and tables A to D
  // in g1 with sort 10 to 40.
  static void AddStoreGroups() {
    Exec("INSERT INTO store_profiles (store_profile_id, store_name, created_at, updated_at) VALUES "
         "('local-default-store', 'Store', 'x', 'x');"
         "INSERT INTO table_layouts (layout_id, store_profile_id, name, sort_order, created_at, updated_at) VALUES "
         "('g1', 'local-default-store', '1층', 10, 'x', 'x'), ('g2', 'local-default-store', '테라스', 20, 'x', 'x');"
         "INSERT INTO restaurant_tables (table_id, layout_id, name, sort_order, created_at, updated_at) VALUES "
         "('a', 'g1', 'A', 10, 'x', 'x'), ('b', 'g1', 'B', 20, 'x', 'x'), ('c', 'g1', 'C', 30, 'x', 'x'), "
         "('d', 'g1', 'D', 40, 'x', 'x');");
  }

  // Reads the stored order of a group's tables, sorted by sort_order then name, as "A:10 B:20".
  static QString TableOrder(const QString& layoutId) {
    Statement q = Db().NewQuery(QStringLiteral(
        "SELECT group_concat(name || ':' || sort_order, ' ') FROM (SELECT name, sort_order FROM restaurant_tables "
        "WHERE layout_id = :l ORDER BY sort_order, name)"));
    q.Bind("l", layoutId);
    return q.Step() ? q.Text(0) : QString();
  }

  static QStringList TableNames(const TfrmTableManagement& screen) {
    QStringList names;
    for (const auto& t : screen.Tables()) names << t.Name;
    return names;
  }
};

// Without groups there is no selection (-1), the caption is the plain title, the empty label
// shows, and only adding a group is enabled.
TEST_F(TableManagementScreenTest, AStoreWithoutGroupsOffersOnlyAddingAGroup) {
  Exec("INSERT INTO store_profiles (store_profile_id, store_name, created_at, updated_at) VALUES "
       "('local-default-store', 'Store', 'x', 'x');");
  TfrmTableManagement screen;
  EXPECT_TRUE(screen.Layouts().empty());
  EXPECT_EQ(screen.SelectedLayoutIndex(), -1);
  EXPECT_EQ(screen.BoardCaption()->text(), QStringLiteral("테이블"));
  EXPECT_FALSE(screen.EmptyLabel()->isHidden());
  EXPECT_FALSE(screen.PrevGroupsButton()->isVisible() || screen.NextGroupsButton()->isVisible());
  EXPECT_TRUE(screen.AddLayoutButton()->isEnabled());
  for (TAppTileButton* b : {screen.EditLayoutButton(), screen.DeleteLayoutButton(), screen.AddTableButton(),
                            screen.EditTableButton(), screen.DeleteTableButton()})
    EXPECT_FALSE(b->isEnabled());

  // Added through the dialog: selected, with an empty board ready for tables.
  int dialogSortOrder = -1;
  screen.Hooks().EditLayout = [&](QWidget*, TTableLayoutInfo& layout) {
    dialogSortOrder = layout.SortOrder;
    layout.Name = QStringLiteral("1층");
    return true;
  };
  // The first group is offered sort 10. Once added, it is selected and its caption counts 0
  // tables; tables can be added but none can be edited yet.
  screen.btnAddLayoutClick();
  EXPECT_EQ(dialogSortOrder, 10);
  ASSERT_EQ(screen.Layouts().size(), 1u);
  EXPECT_EQ(screen.SelectedLayoutIndex(), 0);
  EXPECT_EQ(screen.BoardCaption()->text(), QStringLiteral("1층 · 0개 테이블"));
  EXPECT_TRUE(screen.AddTableButton()->isEnabled());
  EXPECT_FALSE(screen.EditTableButton()->isEnabled());
}

TEST_F(TableManagementScreenTest, AddedTablesAreSelectedAndDeletingSelectsTheFirst) {
  AddStoreGroups();
  TfrmTableManagement screen;
  ASSERT_EQ(TableNames(screen), QStringList({"A", "B", "C", "D"}));
  screen.SelectTable(2);
  screen.Hooks().EditTable = [](QWidget*, TTableInfo& table) {
    table.Name = QStringLiteral("E");
    return true;
  };
  // A new table goes to the end with sort 50 (last 40 + 10) and becomes selected, even though C
  // was selected before.
  screen.btnAddTableClick();
  EXPECT_EQ(TableNames(screen), QStringList({"A", "B", "C", "D", "E"}));
  EXPECT_EQ(screen.SelectedTableIndex(), 4);
  EXPECT_EQ(screen.Tables()[4].SortOrder, 50);
  EXPECT_EQ(screen.BoardCaption()->text(), QStringLiteral("1층 · 5개 테이블"));

  ScriptedMessageBoxes boxes;
  boxes.Answer(MsgResult::Yes);
  screen.SelectTable(3);
  // Deleting the selected D asks for confirmation and then selects the first table.
  screen.btnDeleteTableClick();
  EXPECT_EQ(boxes.Requests().back().Text, QStringLiteral("테이블 \"D\"를 삭제하시겠습니까?"));
  EXPECT_EQ(TableNames(screen), QStringList({"A", "B", "C", "E"}));
  EXPECT_EQ(screen.SelectedTableIndex(), 0);

  // Cancelling the dialog changes nothing.
  screen.Hooks().EditTable = [](QWidget*, TTableInfo& table) {
    table.Name = QStringLiteral("never");
    return false;
  };
  // The hook returns false, so nothing is stored: the order is unchanged, and E keeps 50 without
  // renumbering.
  screen.btnEditTableClick();
  EXPECT_EQ(TableOrder("g1"), QStringLiteral("A:10 B:20 C:30 E:50"));
}

TEST_F(TableManagementScreenTest, RefusalsAndMissingSelectionsAreShownAndChangeNothing) {
  AddStoreGroups();
  // A closed dine-in session of table A: its history must not go with it.
  AddSession("s-old", "a", 12000, 2, "closed");
  TfrmTableManagement screen;
  ScriptedMessageBoxes boxes;
  // Yes answers the confirmation, and Ok acknowledges the refusal that follows it.
  boxes.Answer(MsgResult::Yes);
  boxes.Answer(MsgResult::Ok);
  screen.SelectTable(0);
  screen.btnDeleteTableClick();
  EXPECT_EQ(boxes.Requests().back().Text, QStringLiteral("주문 이력이 있는 테이블은 삭제할 수 없습니다."));
  EXPECT_EQ(boxes.Requests().back().Caption, QStringLiteral("알림"));
  EXPECT_EQ(TableNames(screen), QStringList({"A", "B", "C", "D"}));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_orders WHERE table_id = 'a'"), 1);

  boxes.Answer(MsgResult::Yes);
  boxes.Answer(MsgResult::Ok);
  // g1 still has tables, so deleting it is refused after the confirmation, and both groups remain.
  screen.btnDeleteLayoutClick();
  EXPECT_EQ(boxes.Requests().back().Text,
            QStringLiteral("테이블이 남아 있는 그룹은 삭제할 수 없습니다. 먼저 테이블을 정리해 주세요."));
  EXPECT_EQ(screen.Layouts().size(), 2u);

  // The second group has no tables: edit and delete of a table are refused before any dialog.
  screen.SelectLayout(1);
  EXPECT_EQ(screen.SelectedTableIndex(), -1);
  boxes.Answer(MsgResult::Ok);
  screen.btnEditTableClick();
  EXPECT_EQ(boxes.Requests().back().Text, QStringLiteral("수정할 테이블을 먼저 선택해 주세요."));
  boxes.Answer(MsgResult::Ok);
  screen.btnDeleteTableClick();
  EXPECT_EQ(boxes.Requests().back().Text, QStringLiteral("삭제할 테이블을 먼저 선택해 주세요."));

  // An empty group goes; the first remaining one is selected.
  boxes.Answer(MsgResult::Yes);
  // The empty group is deleted; the first remaining group becomes selected and its tables load.
  screen.btnDeleteLayoutClick();
  EXPECT_EQ(boxes.Requests().back().Text, QStringLiteral("테이블 그룹 \"테라스\"를 삭제하시겠습니까?"));
  ASSERT_EQ(screen.Layouts().size(), 1u);
  EXPECT_EQ(screen.SelectedLayoutIndex(), 0);
  EXPECT_EQ(TableNames(screen), QStringList({"A", "B", "C", "D"}));
  // Every scripted answer was used, and no box appeared without one.
  EXPECT_EQ(boxes.Unexpected(), 0);
  EXPECT_EQ(boxes.PendingAnswers(), 0);
}

TEST_F(TableManagementScreenTest, DraggingACardOntoAnotherStoresTheNewOrder) {
  AddStoreGroups();
  TfrmTableManagement screen;
  screen.resize(1024, 720);
  screen.show();
  // The cards need real geometry for mouse positions to map between widgets.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  screen.SelectTable(1);  // B stays selected wherever it goes
  const auto& cards = screen.TableCards();
  QWidget* first = cards[0];
  QWidget* third = cards[2];
  const QPoint start = first->rect().center();
  QTest::mousePress(first, Qt::LeftButton, {}, start);
  // Moves go to the pressed card while the button is held, as with a real mouse.
  const QPoint over = first->mapFromGlobal(third->mapToGlobal(third->rect().center()));
  // The first move stays within startDragDistance, the second starts the drag, and the third
  // hovers over the third card, which becomes the drop target.
  for (const QPoint& p : {start + QPoint(3, 0), start + QPoint(QApplication::startDragDistance() + 2, 0), over}) {
    QMouseEvent move(QEvent::MouseMove, p, first->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(first, &move);
  }
  EXPECT_EQ(screen.DropTarget(), third);
  // Releasing drops A at index 2, which gives B C A D renumbered 10 to 40. B stays selected and is
  // now at index 0.
  QTest::mouseRelease(first, Qt::LeftButton, {}, over);
  EXPECT_EQ(screen.DropTarget(), nullptr);

  EXPECT_EQ(TableNames(screen), QStringList({"B", "C", "A", "D"}));
  EXPECT_EQ(TableOrder("g1"), QStringLiteral("B:10 C:20 A:30 D:40"));
  EXPECT_EQ(screen.SelectedTableIndex(), 0);

  // A drop on itself or on a group button does nothing.
  screen.DropTable(1, 1);
  EXPECT_EQ(TableOrder("g1"), QStringLiteral("B:10 C:20 A:30 D:40"));
  // Moving group 1 to index 0 puts "테라스" first, and the selection follows "1층" to index 1.
  screen.DropLayout(1, 0);
  EXPECT_EQ(screen.Layouts()[0].Name, QStringLiteral("테라스"));
  EXPECT_EQ(screen.SelectedLayoutIndex(), 1);
}

TEST_F(TableManagementScreenTest, AStripOfManyGroupsScrollsWithItsArrows) {
  Exec("INSERT INTO store_profiles (store_profile_id, store_name, created_at, updated_at) VALUES "
       "('local-default-store', 'Store', 'x', 'x');");
  // Fourteen groups with long names, sort 10 to 140, make the strip wider than the 1024-pixel
  // window.
  for (int i = 0; i < 14; ++i)
    Exec(QStringLiteral("INSERT INTO table_layouts (layout_id, store_profile_id, name, sort_order, created_at, "
                        "updated_at) VALUES ('l%1', 'local-default-store', '구역 이름 %1번', %2, 'x', 'x')")
             .arg(i)
             .arg((i + 1) * 10));
  TfrmTableManagement screen;
  screen.resize(1024, 720);
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  EXPECT_GT(screen.GroupContentWidth(), 1024);
  EXPECT_FALSE(screen.PrevGroupsButton()->isVisible());
  EXPECT_TRUE(screen.NextGroupsButton()->isVisible());
  // One arrow step scrolls the strip by 160 pixels and shows the back arrow.
  screen.ScrollGroups(1);
  EXPECT_EQ(screen.GroupScrollOffset(), 160);
  EXPECT_TRUE(screen.PrevGroupsButton()->isVisible());
  // Selecting the last group brings it wholly into view: the strip is at its end.
  screen.SelectLayout(13);
  EXPECT_FALSE(screen.NextGroupsButton()->isVisible());
  EXPECT_TRUE(screen.PrevGroupsButton()->isVisible());
  // The button's rectangle, mapped into its grandparent strip, must lie fully inside the strip.
  const QWidget* last = screen.GroupButtons()[13];
  const QWidget* strip = last->parentWidget()->parentWidget();
  const QRect inStrip(last->mapTo(strip, QPoint(0, 0)), last->size());
  EXPECT_TRUE(strip->rect().contains(inStrip));
}

TEST_F(TableManagementScreenTest, ALanguageChangeRetextsAndKeepsTheSelection) {
  AddStoreGroups();
  TfrmTableManagement screen;
  screen.SelectTable(2);
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  // Retexting changes the captions and title but keeps the stored group name and the selected
  // table.
  screen.ApplyLanguage();
  EXPECT_EQ(screen.BoardCaption()->text(), QStringLiteral("1층 · 4 tables"));
  EXPECT_EQ(screen.AddTableButton()->Caption(), QStringLiteral("Add"));
  EXPECT_EQ(screen.windowTitle(), QStringLiteral("Table Management"));
  EXPECT_EQ(screen.SelectedTableIndex(), 2);
}

}  // namespace

namespace {

TEST_F(TableManagementScreenTest, AListThatCannotBeReadIsShownAndNothingStaysSelected) {
  AddStoreGroups();
  TfrmTableManagement screen;
  ASSERT_EQ(screen.Layouts().size(), 2u);
  ScriptedMessageBoxes boxes;
  boxes.Answer(MsgResult::Ok);
  // Foreign keys are turned off so that the drop goes through, which makes the next read of the
  // tables fail.
  Exec("PRAGMA foreign_keys = OFF; DROP TABLE restaurant_tables;");
  // The failed read is reported in one box naming the table. The screen then keeps no tables, no
  // selected table and no enabled edit button.
  screen.ReloadData();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_TRUE(boxes.Requests()[0].Text.contains(QStringLiteral("restaurant_tables"))) << boxes.Requests()[0].Text.toStdString();
  EXPECT_TRUE(screen.Tables().empty());
  EXPECT_EQ(screen.SelectedTableIndex(), -1);
  EXPECT_FALSE(screen.EditTableButton()->isEnabled());
  EXPECT_EQ(boxes.Unexpected(), 0);
}

}  // namespace
