/*
 * Tests TfrmTablesMain, which shows a button for each table group and the chosen group's tables as
 * cards, fifteen to a page as the paging test shows. Each test builds a screen, sizes it, and
 * calls ReloadData to read groups, tables and running sessions from the store. SelectLayout,
 * SelectTableById and card clicks then change the group, page and selection. A 30-second repaint
 * timer runs, and RepaintOccupiedCards returns how many occupied cards it redrew.
 */
#include "core/app_locale.h"
#include "domain/table_fixture.h"
#include "ui/kit/app_category_button.h"
#include "ui/kit/app_table_card.h"
#include "ui/tables/tables_screen.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The screen reads the terminal's own store; a second group and a running session
// on table "b2" of the first group.
class TablesScreenTest : public TableDbTest {
 protected:
  // The store row uses INSERT OR IGNORE in case the base fixture already made it. 'x' fills
  // timestamps that these tests never read.
  void SetUp() override {
    TableDbTest::SetUp();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    Exec(QStringLiteral(
        "INSERT OR IGNORE INTO store_profiles (store_profile_id, store_name, created_at, updated_at) VALUES "
        "('local-default-store', 'Local', 'x', 'x');"
        "INSERT INTO table_layouts (layout_id, store_profile_id, name, sort_order, created_at, updated_at) VALUES "
        "('floor1', 'local-default-store', '1층', 1, 'x', 'x'), ('terrace', 'local-default-store', '테라스', 2, "
        "'x', 'x');"
        "INSERT INTO restaurant_tables (table_id, layout_id, name, sort_order, created_at, updated_at) VALUES "
        "('b1', 'floor1', '1', 1, 'x', 'x'), ('b2', 'floor1', '2', 2, 'x', 'x'), ('b3', 'floor1', '3', 3, 'x', 'x'), "
        "('x1', 'terrace', 'T1', 1, 'x', 'x');"));
    // 12000 and 3 are the session total and guest count that the card for b2 is expected to show.
    AddSession("s-b2", "b2", 12000, 3);
  }
};

}  // namespace

TEST_F(TablesScreenTest, TheCardsShowTheGroupsTablesWithTheRunningSession) {
  TfrmTablesMain screen;
  screen.resize(1280, 760);
  screen.ReloadData();
  ASSERT_EQ(screen.Layouts().size(), 2u);
  ASSERT_EQ(screen.GroupButtons().size(), 2u);
  EXPECT_TRUE(screen.GroupButtons()[0]->Active());
  EXPECT_FALSE(screen.GroupButtons()[1]->Active());
  ASSERT_EQ(screen.Tables().size(), 3u);
  // Cards follow sort_order within the first group, and only b2 has a session.
  struct Case {
    int slot;
    QString id;
    bool active;
    int guests;
    std::int32_t total;
  } cases[] = {{0, "b1", false, 0, 0}, {1, "b2", true, 3, 12000}, {2, "b3", false, 0, 0}};
  for (const Case& c : cases) {
    TAppTableCard* card = screen.Card(c.slot);
    EXPECT_FALSE(card->isHidden()) << c.slot;
    EXPECT_EQ(card->TableId(), c.id);
    EXPECT_EQ(card->HasActiveOrder(), c.active) << c.slot;
    EXPECT_EQ(card->GuestCount(), c.guests) << c.slot;
    EXPECT_EQ(card->TotalAmount(), c.total) << c.slot;
  }
  // Slots past the three tables are hidden. With a single page, the next-page button is hidden
  // too.
  for (int s = 3; s < TfrmTablesMain::kCardsPerPage; ++s) EXPECT_TRUE(screen.Card(s)->isHidden()) << s;
  EXPECT_TRUE(screen.NextPageButton()->isHidden());
  EXPECT_EQ(screen.RepaintTimer()->interval(), 30000);
  EXPECT_TRUE(screen.RepaintTimer()->isActive());

  // The terrace group holds only x1. Index 2 is past the two groups, so SelectLayout returns
  // false.
  ASSERT_TRUE(screen.SelectLayout(1));
  ASSERT_EQ(screen.Tables().size(), 1u);
  EXPECT_EQ(screen.Card(0)->TableId(), "x1");
  EXPECT_TRUE(screen.Card(1)->isHidden());
  EXPECT_TRUE(screen.GroupButtons()[1]->Active());
  EXPECT_FALSE(screen.SelectLayout(2));

  screen.show();
  ASSERT_TRUE(screen.SelectLayout(0));
  // Back on the first group, only b2 is occupied, so one card is repainted.
  EXPECT_EQ(screen.RepaintOccupiedCards(), 1);  // only the occupied table's card
}

TEST_F(TablesScreenTest, TappingACardRaisesTheOpenOrderEventWithThatTable) {
  TfrmTablesMain screen;
  screen.resize(1280, 760);
  screen.ReloadData();
  QSignalSpy spy(&screen, &TfrmTablesMain::OnOpenTableOrder);
  // The card's click is emitted directly. The spy's second argument carries that card's
  // TTableInfo.
  Q_EMIT screen.Card(1)->OnClick(screen.Card(1));
  ASSERT_EQ(spy.count(), 1);
  const auto table = spy.at(0).at(1).value<TTableInfo>();
  EXPECT_EQ(table.TableId, "b2");
  EXPECT_TRUE(table.HasActiveOrder);
  EXPECT_EQ(table.TotalAmount, 12000);
  // The click also selects that card and leaves the others unselected.
  EXPECT_EQ(screen.SelectedTableIndex(), 1);
  EXPECT_TRUE(screen.Card(1)->Selected());
  EXPECT_FALSE(screen.Card(0)->Selected());
}

TEST_F(TablesScreenTest, TwentyTablesPageFifteenAtATime) {
  // Adds seventeen more tables, b4 to b20, each with sort_order equal to its number, for twenty in
  // the first group.
  for (int i = 4; i <= 20; ++i)
    Exec(QStringLiteral("INSERT INTO restaurant_tables (table_id, layout_id, name, sort_order, created_at, updated_at) "
                        "VALUES ('b%1', 'floor1', '%1', %1, 'x', 'x')")
             .arg(i));
  TfrmTablesMain screen;
  screen.resize(1280, 760);
  screen.ReloadData();
  ASSERT_EQ(screen.Tables().size(), 20u);
  EXPECT_EQ(screen.PageCount(), 2);
  EXPECT_FALSE(screen.NextPageButton()->isHidden());
  EXPECT_EQ(screen.PageInfoLabel()->text(), "1-15 / 20");
  // The test expects the upper-case "B17" to find b17. The screen then turns to the page that
  // holds it.
  ASSERT_TRUE(screen.SelectTableById("B17"));
  EXPECT_EQ(screen.PageIndex(), 1);
  EXPECT_EQ(screen.PageInfoLabel()->text(), "16-20 / 20");
  // b17 is the 17th table, so it lands in slot 1 of page two, after b16. That page holds five
  // cards, in slots 0 to 4.
  EXPECT_EQ(screen.Card(1)->TableId(), "b17");
  EXPECT_TRUE(screen.Card(4)->isHidden() == false);
  EXPECT_TRUE(screen.Card(5)->isHidden());
}
