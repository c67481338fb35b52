#include "../popups/popup_test_util.h"
#include "core/app_locale.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/sales_flow_service.h"
#include "domain/table_fixture.h"
#include "support/message_box_script.h"
#include "ui/kit/app_category_button.h"
#include "ui/kit/app_table_card.h"
#include "ui/kit/app_tile_button.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/sales/sales_main.h"
#include "ui/tables/table_order_help.h"
#include "ui/tables/table_split_dialog.h"
#include "ui/tables/tables_screen.h"

#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

using PopupTest::Drain;
using PopupTest::Tap;

namespace {

// The fill of the toolbar button whose mode is active; kIdleMode is the fill of the others.
const QColor kActiveMode(0x12, 0x61, 0xD2);
const QColor kIdleMode(0xFA, 0xFA, 0xFA);

// The hall of the table fixture in the terminal's own store, plus a terrace with one
// table. Table "1" runs an order of three pastas and a salad (19,000 for three
// guests) with its order row; table "2" one of 8,000 for two; "3" and "4" are free.
class FloorDbTest : public TableDbTest {
 protected:
  // The base fixture supplies the hall and tables t1 to t4. Moving every layout to the current
  // store profile lets the board, which reads by that store, see them.
  void SetUp() override {
    TableDbTest::SetUp();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    const QString store = TStoreContextService::CurrentStoreProfileId();
    // %1 is the store profile id. INSERT OR IGNORE leaves an existing profile row alone, so the
    // seed works whether or not the base fixture made one.
    Exec(QStringLiteral("INSERT OR IGNORE INTO store_profiles (store_profile_id, store_name, created_at, updated_at) "
                        "VALUES ('%1', 'Local', 'x', 'x');"
                        "UPDATE table_layouts SET store_profile_id = '%1';"
                        "INSERT INTO table_layouts (layout_id, store_profile_id, name, sort_order, created_at, "
                        "updated_at) VALUES ('terrace', '%1', '테라스', 20, 'x', 'x');"
                        "INSERT INTO restaurant_tables (table_id, layout_id, name, sort_order, created_at, updated_at) "
                        "VALUES ('x1', 'terrace', 'T1', 1, 'x', 'x');")
             .arg(store));
    // The order row that session s1 points to. Its total of 19,000 matches the items added below.
    Exec("INSERT INTO orders (order_id, store_profile_id, terminal_id, order_type, sales_channel, order_status, "
         "payment_status, display_order_no, business_date, terminal_daily_sequence, terminal_code_snapshot, "
         "total_amount, placed_at) VALUES ('o-main', 'store-1', 'local-default-terminal', 'table', 'pos_table', "
         "'PENDING', 'pending', '20260314-01-0001', '20260314', 1, '01', 19000, '2026-03-14T18:00:00')");
    // Session s1 on t1: three pastas at 5,000 and one salad at 4,000 make the 19,000 total, with 3
    // guests.
    AddSession("s1", "t1", 19000, 3);
    Exec("UPDATE table_orders SET order_id = 'o-main' WHERE table_order_id = 's1'");
    AddItem("pasta", "s1", "파스타", 5000, 3);
    AddItem("salad", "s1", "샐러드", 4000, 1, 0, "2026-03-14T18:02:00");
    // Session s2 on t2: one beer at 8,000, 2 guests. Tables t3, t4 and the terrace's x1 have no
    // session, so they show as free.
    AddSession("s2", "t2", 8000, 2);
    AddItem("beer", "s2", "맥주", 8000, 1);
  }
};

class TableModesTest : public FloorDbTest {
 protected:
  // The board is shown and loaded once per test, and pending events are drained, so each test
  // starts in browsing mode with the hall's first page laid out.
  void SetUp() override {
    FloorDbTest::SetUp();
    screen_.resize(1280, 760);
    screen_.show();
    screen_.ReloadData();
    Drain();
  }

  // Searches only visible card slots on the current page. When the table is not shown it records a
  // failure but still returns slot 0, so the calling test goes on without dereferencing null.
  TAppTableCard* CardOf(const QString& tableId) {
    for (int s = 0; s < TfrmTablesMain::kCardsPerPage; ++s)
      if (!screen_.Card(s)->isHidden() && screen_.Card(s)->TableId() == tableId) return screen_.Card(s);
    ADD_FAILURE() << "no card for " << tableId.toStdString();
    return screen_.Card(0);
  }
  void TapTable(const QString& tableId) { Tap(CardOf(tableId)); }

  // The text of the last message box and how many there were.
  QString LastText() const { return boxes_.Requests().empty() ? QString() : boxes_.Requests().back().Text; }
  QString LastCaption() const { return boxes_.Requests().empty() ? QString() : boxes_.Requests().back().Caption; }
  // Returns -1 when no box was raised, so a comparison with any real flag set fails.
  int LastFlags() const { return boxes_.Requests().empty() ? -1 : boxes_.Requests().back().Buttons; }
  int Boxes() const { return static_cast<int>(boxes_.Requests().size()); }

  // A warning as the screen gives every refusal.
  void ExpectWarning(const QString& text) {
    EXPECT_EQ(LastText(), text);
    EXPECT_EQ(LastCaption(), QStringLiteral("알림"));
    EXPECT_EQ(LastFlags(), MsgFlags::Ok | MsgFlags::IconWarning);
  }

  // Gives the table of a session only while that session is active. A closed or merged-away
  // session has no such row.
  QString SessionTable(const QString& session) {
    return Text(QStringLiteral("SELECT table_id FROM table_orders WHERE table_order_id = '%1' AND status = 'active'")
                    .arg(session));
  }

  // Declared before screen_, so these are built before the board and destroyed after it, and any
  // box or dialog the board raises during its life is captured.
  ScriptedMessageBoxes boxes_;
  PopupTest::ScopedModals modals_;
  TfrmTablesMain screen_;
};

// The first half checks the toolbar layout, and the second half goes through each mode button,
// entering and leaving its mode.
TEST_F(TableModesTest, TheToolbarSitsRightOfTheTabsAndEachModeButtonTogglesItsBanner) {
  ASSERT_NE(screen_.MoveModeButton(), nullptr);
  EXPECT_EQ(screen_.MoveModeButton()->Caption(), QStringLiteral("이동"));
  EXPECT_EQ(screen_.MergeModeButton()->Caption(), QStringLiteral("합석"));
  EXPECT_EQ(screen_.SplitModeButton()->Caption(), QStringLiteral("분리"));
  EXPECT_EQ(screen_.HelpButton()->toolTip(), QStringLiteral("도움말"));
  for (QWidget* b : {static_cast<QWidget*>(screen_.HelpButton()), static_cast<QWidget*>(screen_.MoveModeButton()),
                     static_cast<QWidget*>(screen_.MergeModeButton()), static_cast<QWidget*>(screen_.SplitModeButton())})
    EXPECT_TRUE(b->isVisible());
  // Without a pager the mode buttons end 16 pixels left of the help button.
  const int w = screen_.HelpButton()->parentWidget()->width();
  // Help sits 64 px in from the right edge of its parent, 40 by 48. The mode buttons end 16 px
  // before it and are 8 px apart from each other.
  EXPECT_EQ(screen_.HelpButton()->geometry(), QRect(w - 64, 12, 40, 48));
  EXPECT_EQ(screen_.SplitModeButton()->geometry().right() + 1, w - 64 - 16);
  EXPECT_EQ(screen_.MergeModeButton()->geometry().right() + 1, screen_.SplitModeButton()->x() - 8);
  EXPECT_EQ(screen_.MoveModeButton()->geometry().right() + 1, screen_.MergeModeButton()->x() - 8);
  EXPECT_GE(screen_.MoveModeButton()->width(), 56);
  EXPECT_TRUE(screen_.ModeBanner()->isHidden());
  // Measured in browsing mode, as the baseline for the 44 px push-down that the banner causes.
  const int boardTop = screen_.Card(0)->parentWidget()->mapTo(&screen_, QPoint(0, 0)).y();

  struct Case {
    TAppTileButton* button;
    std::uint8_t mode;
    QString banner;
    QString cancel;
  } cases[] = {
      {screen_.MoveModeButton(), TfrmTablesMain::kModeMove, "이동할 테이블을 선택하세요.", "이동 취소"},
      {screen_.MergeModeButton(), TfrmTablesMain::kModeMerge, "합석할 첫 번째 테이블을 선택하세요.", "합석 취소"},
      {screen_.SplitModeButton(), TfrmTablesMain::kModeSplit, "분리할 테이블을 선택하세요.", "분리 취소"},
  };
  // Each button enters its own mode in source-picking state, shows its banner and cancel caption,
  // disables help, and paints only itself with the active colours.
  for (const Case& c : cases) {
    Tap(c.button);
    EXPECT_EQ(screen_.Mode(), c.mode);
    EXPECT_TRUE(screen_.PickingSource());
    EXPECT_FALSE(screen_.ModeBanner()->isHidden());
    EXPECT_EQ(screen_.ModeBannerLabel()->text(), c.banner);
    EXPECT_EQ(screen_.CancelModeButton()->Caption(), c.cancel);
    EXPECT_FALSE(screen_.HelpButton()->isEnabled());
    // The banner pushes the board down; the cards follow it.
    EXPECT_EQ(screen_.Card(0)->parentWidget()->mapTo(&screen_, QPoint(0, 0)).y(), boardTop + 44);
    for (const Case& other : cases) {
      EXPECT_EQ(other.button->BaseColor(), other.mode == c.mode ? kActiveMode : kIdleMode);
      EXPECT_EQ(other.button->TextColor(), other.mode == c.mode ? QColor(Qt::white) : QColor(0x6B, 0x72, 0x80));
    }
    // The same button again leaves the mode.
    Tap(c.button);
    EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeNone);
    EXPECT_TRUE(screen_.ModeBanner()->isHidden());
    EXPECT_TRUE(screen_.HelpButton()->isEnabled());
  }
  // Another mode's button switches directly; the banner's cancel button leaves.
  Tap(screen_.MoveModeButton());
  Tap(screen_.SplitModeButton());
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeSplit);
  Tap(screen_.CancelModeButton());
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeNone);
  EXPECT_TRUE(screen_.ModeBanner()->isHidden());
  EXPECT_EQ(Boxes(), 0);
  // After cancelling, the board returns to its baseline position and no message box was raised.
  EXPECT_EQ(screen_.Card(0)->parentWidget()->mapTo(&screen_, QPoint(0, 0)).y(), boardTop);
}

TEST_F(TableModesTest, WithAPagerTheModeButtonsEndLeftOfIt) {
  // Adds tables t5 to t16 to the hall, sixteen tables in all. The label shows the first fifteen,
  // so the pager buttons appear.
  for (int i = 5; i <= 16; ++i)
    Exec(QStringLiteral("INSERT INTO restaurant_tables (table_id, layout_id, name, sort_order, created_at, updated_at) "
                        "VALUES ('t%1', 'hall', '%1', %1, 'x', 'x')")
             .arg(i));
  screen_.ReloadData();
  ASSERT_TRUE(screen_.PrevPageButton()->isVisible());
  EXPECT_EQ(screen_.PageInfoLabel()->text(), "1-15 / 16");
  // Once the pager is shown, the 16 px gap is kept before the previous-page button instead of
  // before help.
  EXPECT_EQ(screen_.SplitModeButton()->geometry().right() + 1, screen_.PrevPageButton()->x() - 16);
  EXPECT_LT(screen_.PrevPageButton()->geometry().right(), screen_.PageInfoLabel()->x());
  EXPECT_LT(screen_.NextPageButton()->geometry().right(), screen_.HelpButton()->x());
}

TEST_F(TableModesTest, ALanguageChangeRereadsTheToolbarAndTheBanner) {
  // Puts merge mode into its second step with t2 as the first table, so the banner carries a table
  // name that must survive the language switch.
  Tap(screen_.MergeModeButton());
  TapTable("t2");
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  screen_.ApplyLanguage();
  EXPECT_EQ(screen_.MoveModeButton()->Caption(), QStringLiteral("Move"));
  EXPECT_EQ(screen_.MergeModeButton()->Caption(), QStringLiteral("Merge"));
  EXPECT_EQ(screen_.SplitModeButton()->Caption(), QStringLiteral("Split Table"));
  EXPECT_EQ(screen_.HelpButton()->toolTip(), QStringLiteral("Help"));
  EXPECT_EQ(screen_.ModeBannerLabel()->text(), QStringLiteral("\"2\" → select the second table to merge."));
  EXPECT_EQ(screen_.CancelModeButton()->Caption(), QStringLiteral("Cancel Merge"));
  // The wider captions still end left of the help button.
  EXPECT_EQ(screen_.SplitModeButton()->geometry().right() + 1, screen_.HelpButton()->x() - 16);
  EXPECT_EQ(screen_.MoveModeButton()->geometry().right() + 1, screen_.MergeModeButton()->x() - 8);
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeMerge);  // the language does not end the mode
  // Restores Korean by hand, since this test changes the language directly and not through a
  // scoped guard.
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
}

TEST_F(TableModesTest, ModesNeedEnoughOccupiedTables) {
  // Two occupied tables: every mode is open.
  EXPECT_TRUE(screen_.MoveModeButton()->isEnabled());
  EXPECT_TRUE(screen_.MergeModeButton()->isEnabled());
  EXPECT_TRUE(screen_.SplitModeButton()->isEnabled());

  // Closing s2 leaves only t1 occupied: one table is enough to move or split, but merging needs
  // two.
  Exec("UPDATE table_orders SET status = 'closed' WHERE table_order_id = 's2'");
  screen_.ReloadData();
  EXPECT_TRUE(screen_.MoveModeButton()->isEnabled());
  EXPECT_FALSE(screen_.MergeModeButton()->isEnabled());
  // Called directly because the button is disabled. The handler still checks the count itself and
  // warns without entering the mode.
  screen_.HandleMergeClick();
  ExpectWarning(QStringLiteral("합석하려면 사용 중인 테이블이 두 개 이상 필요합니다."));
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeNone);

  // With no session active, move and split have no possible source and are disabled as well.
  Exec("UPDATE table_orders SET status = 'closed'");
  screen_.ReloadData();
  EXPECT_FALSE(screen_.MoveModeButton()->isEnabled());
  EXPECT_FALSE(screen_.SplitModeButton()->isEnabled());
  screen_.HandleMoveClick();
  ExpectWarning(QStringLiteral("진행 중인 주문이 있는 테이블을 먼저 선택해 주세요."));
  screen_.HandleSplitClick();
  ExpectWarning(QStringLiteral("진행 중인 주문이 있는 테이블을 선택해 주세요."));
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeNone);
}

TEST_F(TableModesTest, MoveCarriesTheOrderToAnEmptyTableAfterTheRefusals) {
  Tap(screen_.MoveModeButton());
  // A free table cannot be a source: the board warns and stays in source-picking state.
  TapTable("t3");  // empty: not a source
  ExpectWarning(QStringLiteral("진행 중인 주문이 있는 테이블을 먼저 선택해 주세요."));
  EXPECT_TRUE(screen_.PickingSource());

  TapTable("t1");
  EXPECT_FALSE(screen_.PickingSource());
  EXPECT_EQ(screen_.SourceTableId(), "t1");
  EXPECT_EQ(screen_.ModeBannerLabel()->text(), QStringLiteral("\"1\" → 이동할 빈 테이블을 선택하세요."));
  EXPECT_TRUE(CardOf("t1")->Selected());
  const int before = Boxes();
  // Tapping the chosen source again is ignored without a message, which the unchanged box count
  // shows.
  TapTable("t1");  // the source again: nothing at all
  EXPECT_EQ(Boxes(), before);
  TapTable("t2");
  ExpectWarning(QStringLiteral("이미 사용 중인 테이블입니다. 빈 테이블을 선택해 주세요."));

  // The reply must be queued before the tap, because the confirmation box opens while that tap is
  // handled.
  boxes_.Answer(MsgResult::No);
  TapTable("t3");
  EXPECT_EQ(LastCaption(), QStringLiteral("테이블 이동"));
  EXPECT_EQ(LastFlags(), MsgFlags::YesNo | MsgFlags::IconQuestion);
  // The question repeats the source's guest count and running total from the seed (3 guests,
  // 19,000) and says that pre-payment and Dutch-pay history moves with the order.
  EXPECT_EQ(LastText(), QStringLiteral("\"1\" → \"3\"로 주문을 이동할까요?\r\n\r\n인원: 3명\r\n현재 금액: 19,000\r\n"
                                       "선결제·더치페이 이력도 함께 이동됩니다."));
  // A No leaves the database untouched and keeps the mode waiting for another target, with the
  // source still chosen.
  EXPECT_EQ(SessionTable("s1"), "t1");  // declined: nothing moved, the mode waits
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeMove);
  EXPECT_FALSE(screen_.PickingSource());

  boxes_.Answer(MsgResult::Yes);
  // A Yes moves the session and ends the mode, and the new table becomes the selected card.
  TapTable("t3");
  EXPECT_EQ(SessionTable("s1"), "t3");
  EXPECT_EQ(LastText(), QStringLiteral("\"3\" 테이블로 이동했습니다."));
  EXPECT_EQ(LastCaption(), QStringLiteral("알림"));
  EXPECT_EQ(LastFlags(), MsgFlags::Ok | MsgFlags::IconInformation);
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeNone);
  EXPECT_TRUE(screen_.ModeBanner()->isHidden());
  EXPECT_TRUE(CardOf("t3")->HasActiveOrder());
  EXPECT_TRUE(CardOf("t3")->Selected());
  EXPECT_FALSE(CardOf("t1")->HasActiveOrder());
}

TEST_F(TableModesTest, AMoveIntoAnotherGroupSelectsTheTargetThere) {
  Tap(screen_.MoveModeButton());
  TapTable("t2");
  // Switching groups in the middle of a mode keeps both the mode and the chosen source, and the
  // banner still names table "2".
  Tap(screen_.GroupButtons()[1]);  // the terrace: the mode and its source stay
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeMove);
  EXPECT_EQ(screen_.ModeBannerLabel()->text(), QStringLiteral("\"2\" → 이동할 빈 테이블을 선택하세요."));
  // Back in the hall, the source card is still marked as selected.
  Tap(screen_.GroupButtons()[0]);
  EXPECT_TRUE(CardOf("t2")->Selected());  // still marked as the source
  Tap(screen_.GroupButtons()[1]);
  boxes_.Answer(MsgResult::Yes);
  TapTable("x1");
  EXPECT_EQ(SessionTable("s2"), "x1");
  // After the move the board stays on the terrace and selects the target's index in that group's
  // table list.
  EXPECT_EQ(screen_.SelectedLayoutIndex(), 1);
  EXPECT_TRUE(screen_.GroupButtons()[1]->Active());
  EXPECT_EQ(screen_.Tables().at(static_cast<std::size_t>(screen_.SelectedTableIndex())).TableId, "x1");
  EXPECT_TRUE(CardOf("x1")->Selected());
}

// The selection is tied to the table and not to the card slot. x1 takes the slot that t1 used, yet
// neither is selected after cancelling.
TEST_F(TableModesTest, CancellingInAnotherGroupHighlightsNoTableOfThatGroup) {
  Tap(screen_.MoveModeButton());
  TapTable("t1");  // the first card of the hall
  Tap(screen_.GroupButtons()[1]);
  Tap(screen_.CancelModeButton());
  // The terrace's first card is another table: it is not the one picked.
  EXPECT_FALSE(CardOf("x1")->Selected());
  EXPECT_EQ(screen_.SelectedTableIndex(), -1);
  Tap(screen_.GroupButtons()[0]);
  EXPECT_FALSE(CardOf("t1")->Selected());
}

TEST_F(TableModesTest, MergeJoinsTwoOccupiedTablesIntoTheFirst) {
  Tap(screen_.MergeModeButton());
  // The first table must have an active order, so free t4 is refused before any table is chosen.
  TapTable("t4");
  ExpectWarning(QStringLiteral("첫 번째 테이블에 활성 주문이 없습니다."));
  TapTable("t1");
  EXPECT_EQ(screen_.ModeBannerLabel()->text(), QStringLiteral("\"1\" → 합석할 두 번째 테이블을 선택하세요."));
  TapTable("t1");
  ExpectWarning(QStringLiteral("같은 테이블은 합석할 수 없습니다."));
  TapTable("t4");
  ExpectWarning(QStringLiteral("두 번째 테이블에 활성 주문이 없습니다. 사용 중인 테이블을 선택해 주세요."));

  boxes_.Answer(MsgResult::Yes);
  TapTable("t2");
  // The Yes to the merge question is followed by an information box, so the question is the
  // second-to-last request.
  const TMessageRequest& question = boxes_.Requests().at(boxes_.Requests().size() - 2);
  EXPECT_EQ(question.Caption, QStringLiteral("테이블 합석"));
  EXPECT_EQ(question.Text,
            QStringLiteral("\"1\"와(과) \"2\" 테이블을 합석하시겠습니까?\r\n합계 인원: 5명\r\n합계 금액: 27,000"));
  EXPECT_EQ(LastText(), QStringLiteral("\"1\" 테이블로 합석했습니다."));
  EXPECT_EQ(Text("SELECT guest_count || ':' || total_amount FROM table_orders WHERE table_order_id = 's1'"),
            "5:27000");
  // The second session no longer has an active row, and the helper's query returns no table for
  // it.
  EXPECT_EQ(SessionTable("s2"), "<none>");
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeNone);
  EXPECT_TRUE(CardOf("t1")->Selected());
  EXPECT_EQ(CardOf("t1")->TotalAmount(), 27000);
  EXPECT_FALSE(CardOf("t2")->HasActiveOrder());
}

TEST_F(TableModesTest, SplitMovesTheChosenUnitsToAnEmptyTable) {
  Tap(screen_.SplitModeButton());
  // Two of the three pastas.
  modals_.Push<TfrmTableSplitDialog>([](TfrmTableSplitDialog* d) {
    ASSERT_EQ(d->RowCount(), 2);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("테이블 분리"));
    EXPECT_EQ(d->HeaderLabel()->text(), QStringLiteral("1 — 옮길 품목과 수량을 선택하세요."));
    Tap(d->RowPlusButton(0));
    Tap(d->RowPlusButton(0));
    Tap(d->OkButton());
  });
  TapTable("t1");
  // Zero pending scripts shows that the dialog was opened and its script used.
  EXPECT_EQ(ModalRunner::Pending(), 0);
  ASSERT_EQ(screen_.SplitItems().size(), 1u);
  EXPECT_EQ(screen_.SplitItems()[0].TableOrderItemId, "pasta");
  EXPECT_EQ(screen_.SplitItems()[0].Quantity, 2);
  // Two pastas at 5,000 each make the 10,000 that will move.
  EXPECT_EQ(screen_.SplitAmount(), 10000);
  EXPECT_EQ(screen_.ModeBannerLabel()->text(), QStringLiteral("\"1\" → 옮길 빈 테이블을 선택하세요."));

  TapTable("t1");
  ExpectWarning(QStringLiteral("같은 테이블로는 분리할 수 없습니다."));
  TapTable("t2");
  ExpectWarning(QStringLiteral("비어 있는 테이블로만 분리할 수 있습니다."));

  boxes_.Answer(MsgResult::Yes);
  TapTable("t3");
  // As with merge, the question is followed by a success box, so it is second to last.
  const TMessageRequest& question = boxes_.Requests().at(boxes_.Requests().size() - 2);
  EXPECT_EQ(question.Caption, QStringLiteral("테이블 분리"));
  EXPECT_EQ(question.Text,
            QStringLiteral("\"1\" → \"3\"로 주문을 분리할까요?\r\n\r\n선택 품목 수: 1\r\n이동 금액: 10,000"));
  EXPECT_EQ(LastText(), QStringLiteral("\"1\"에서 \"3\"로 주문을 분리했습니다."));
  // The source keeps 3 - 2 = 1 pasta. The new session on t3 holds 10,000, and s1 drops from 19,000
  // to 9,000.
  EXPECT_EQ(Scalar("SELECT quantity FROM table_order_items WHERE table_order_item_id = 'pasta'"), 1);
  EXPECT_EQ(Scalar("SELECT o.total_amount FROM table_orders o WHERE o.table_id = 't3' AND o.status = 'active'"),
            10000);
  EXPECT_EQ(Scalar("SELECT total_amount FROM table_orders WHERE table_order_id = 's1'"), 9000);
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeNone);
  EXPECT_TRUE(screen_.SplitItems().empty());
  EXPECT_TRUE(CardOf("t3")->Selected());
  EXPECT_EQ(CardOf("t3")->TotalAmount(), 10000);
}

TEST_F(TableModesTest, ACancelledSplitDialogKeepsWaitingForASource) {
  Tap(screen_.SplitModeButton());
  // Cancelling the dialog must drop the half-picked source and go back to waiting for one, with no
  // message box.
  modals_.Push<TfrmTableSplitDialog>([](TfrmTableSplitDialog* d) { Tap(d->CancelButton()); });
  TapTable("t1");
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeSplit);
  EXPECT_TRUE(screen_.PickingSource());
  EXPECT_EQ(screen_.SourceTableId(), "");
  EXPECT_EQ(screen_.ModeBannerLabel()->text(), QStringLiteral("분리할 테이블을 선택하세요."));
  EXPECT_EQ(Boxes(), 0);
  EXPECT_EQ(ModalRunner::Unexpected(), 0);
}

TEST_F(TableModesTest, SplitRefusesTablesWithPaymentHistoryBeforeTheDialog) {
  struct Case {
    const char* kinds;
    QString message;
  } cases[] = {
      {"pre_payment", "선결제가 있는 테이블은 분리할 수 없습니다."},
      {"amount_split", "더치페이가 진행된 테이블은 분리할 수 없습니다."},
      {"both", "더치페이가 진행된 테이블은 분리할 수 없습니다."},  // Dutch pay wins
  };
  // Gives each inserted payment a unique id across the cases; the settlements table is emptied
  // before each case anyway.
  int n = 0;
  for (const Case& c : cases) {
    Exec("DELETE FROM table_order_settlements");
    const QString kinds = QString::fromLatin1(c.kinds);
    // pre_payment adds only a pre-payment, amount_split adds only a Dutch-pay split, and both adds
    // both. When both are present the Dutch-pay message is the one shown.
    if (kinds != "amount_split") AddPayment(QStringLiteral("pre%1").arg(++n), "s1", "pre_payment", 1000);
    if (kinds != "pre_payment") AddPayment(QStringLiteral("dutch%1").arg(++n), "s1", "amount_split", 1000);
    screen_.ReloadData();
    Tap(screen_.SplitModeButton());
    TapTable("t1");
    ExpectWarning(c.message);
    EXPECT_TRUE(screen_.PickingSource()) << c.kinds;
    // The refusal comes before the split dialog would open. No script is queued, so a dialog would
    // count as unexpected.
    EXPECT_EQ(ModalRunner::Unexpected(), 0) << c.kinds;  // no dialog was opened
    Tap(screen_.CancelModeButton());
  }
  // The mode was cancelled in the last loop pass, so this tap happens in plain browsing mode.
  TapTable("t3");  // browsing again
}

TEST_F(TableModesTest, ATableHeldByTheSalesScreenIsNeitherSourceNorMergeTarget) {
  TfrmSalesMain sales;
  sales.resize(1024, 708);
  sales.show();
  Drain();
  TTableInfo held;
  held.TableId = "t1";
  held.Name = "1";
  held.HasActiveOrder = true;
  held.GuestCount = 3;
  // Opens a sales screen on t1 so that the board's lookup below finds the table held.
  sales.OpenEntry(SalesFlowTypes::MakeTableEntryContext(held));
  Drain();
  // The board asks this callback for the sales screen, so the test can hand it the local one.
  screen_.SetSalesScreenLookup([&sales] { return &sales; });
  const QString reason =
      QStringLiteral("이 테이블의 판매 화면이 열려 있습니다. 테이블 보드로 돌아간 뒤 이동하거나 합석해 주세요.");

  for (TAppTileButton* mode : {screen_.MoveModeButton(), screen_.SplitModeButton()}) {
    Tap(mode);
    TapTable("t1");
    ExpectWarning(reason);
    EXPECT_TRUE(screen_.PickingSource());
    Tap(screen_.CancelModeButton());
  }
  Tap(screen_.MergeModeButton());
  // t2 is a valid first table, so the refusal below is about t1 as the second table, and s2 stays
  // on t2.
  TapTable("t2");
  TapTable("t1");
  ExpectWarning(reason);
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeMerge);
  EXPECT_EQ(SessionTable("s2"), "t2");
  EXPECT_EQ(ModalRunner::Unexpected(), 0);

  // Once the sales screen is gone the same merge is asked for.
  sales.hide();
  boxes_.Answer(MsgResult::No);
  TapTable("t1");
  EXPECT_EQ(boxes_.Requests().back().Caption, QStringLiteral("테이블 합석"));
}

TEST_F(TableModesTest, AServiceRefusalIsShownAndTheModeKeepsItsSource) {
  Tap(screen_.MoveModeButton());
  TapTable("t1");
  // Another terminal seats guests at table 3 while this board still shows it free.
  AddSession("s9", "t3", 3000, 1);
  boxes_.Answer(MsgResult::Yes);
  TapTable("t3");
  ExpectWarning(QStringLiteral("이미 사용 중인 테이블입니다. 빈 테이블을 선택해 주세요."));
  EXPECT_EQ(SessionTable("s1"), "t1");
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeMove);
  EXPECT_EQ(screen_.SourceTableId(), "t1");
}

TEST_F(TableModesTest, ADatabaseFailureDuringAMoveIsReportedAndChangesNothing) {
  Tap(screen_.MoveModeButton());
  TapTable("t1");
  // Throws a database error from the first statement that updates table_orders, so the move fails
  // inside its write.
  Db().SetFaultHook([](const QString& sql) {
    if (sql.startsWith("UPDATE table_orders")) throw DbError("disk I/O error", 10);
  });
  boxes_.Answer(MsgResult::Yes);
  TapTable("t3");  // the error reaches the cashier, not the event loop
  // Removes the hook right after the tap, so later queries and teardown run normally.
  Db().SetFaultHook({});
  ASSERT_FALSE(boxes_.Requests().empty());
  EXPECT_EQ(boxes_.Requests().back().MessageKind, TMessageRequest::Kind::Plain);
  EXPECT_TRUE(LastText().contains("disk I/O error")) << LastText().toStdString();
  // No transaction may remain open after the failure, and the session stays on t1.
  EXPECT_FALSE(Db().GetInTransaction());
  EXPECT_EQ(SessionTable("s1"), "t1");
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeMove);
  EXPECT_EQ(screen_.SourceTableId(), "t1");
}

TEST_F(TableModesTest, AReloadCancelsTheMode) {
  // Puts merge into its second step, so the reload has a chosen source to drop.
  Tap(screen_.MergeModeButton());
  TapTable("t1");
  ASSERT_FALSE(screen_.PickingSource());
  screen_.ReloadData();
  EXPECT_EQ(screen_.Mode(), TfrmTablesMain::kModeNone);
  EXPECT_FALSE(screen_.PickingSource());
  EXPECT_EQ(screen_.SourceTableId(), "");
  EXPECT_TRUE(screen_.ModeBanner()->isHidden());
  EXPECT_TRUE(screen_.HelpButton()->isEnabled());
  EXPECT_EQ(screen_.MergeModeButton()->BaseColor(), kIdleMode);
  // Browsing again: a tap opens the table.
  QSignalSpy spy(&screen_, &TfrmTablesMain::OnOpenTableOrder);
  TapTable("t2");
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(TableModesTest, TheHelpButtonOpensTheBoardPage) {
  QString title;
  // Records the help dialog's title and rejects it, so the modal call returns. The title is
  // compared with the help's first page.
  modals_.Push<TfrmTableOrderHelp>([&title](TfrmTableOrderHelp* d) {
    title = d->Title()->text();
    d->reject();
  });
  Tap(screen_.HelpButton());
  EXPECT_EQ(ModalRunner::Pending(), 0);
  EXPECT_EQ(title, TfrmTableOrderHelp::PageTitle(0));
}

// The road through the real window: the tables tab, a tap on an occupied table,
// and the sales screen shows that table's running order.
TEST_F(FloorDbTest, TappingATableInTheWindowOpensItsOrderInTheSalesScreen) {
  // This fixture has no board of its own, so the test makes its own box and dialog recorders for
  // the whole window run.
  ScriptedMessageBoxes boxes;
  PopupTest::ScopedModals modals;
  // Clears and fills the screen registry so the window builds its screens from the app's own
  // registrations. The inner block makes sure the window is destroyed before the registry is
  // cleared again.
  TScreenRegistry::Clear();
  RegisterAppScreens();
  {
    TfrmMain window;
    window.resize(1024, 768);
    window.show();
    window.HandleTablesNavClick();
    Drain();
    ASSERT_EQ(window.CurrentScreen(), TScreenIndex::Tables);
    auto* tables = qobject_cast<TfrmTablesMain*>(window.Screen(TScreenIndex::Tables)->Widget());
    ASSERT_NE(tables, nullptr);
    ASSERT_TRUE(tables->isVisible());
    TAppTableCard* card = nullptr;
    // Searches every slot without checking whether it is hidden. The seeded hall fits on one page.
    for (int s = 0; s < TfrmTablesMain::kCardsPerPage; ++s)
      if (tables->Card(s)->TableId() == "t1") card = tables->Card(s);
    ASSERT_NE(card, nullptr);
    Tap(card);

    EXPECT_EQ(window.CurrentScreen(), TScreenIndex::Sales);
    auto* sales = qobject_cast<TfrmSalesMain*>(window.Screen(TScreenIndex::Sales)->Widget());
    ASSERT_NE(sales, nullptr);
    EXPECT_TRUE(sales->isVisible());
    EXPECT_FALSE(tables->isVisible());
    EXPECT_EQ(sales->TableNameLabel()->text(), QStringLiteral("1"));
    QStringList lines;
    for (const auto& line : sales->SalesFlow().Cart().Lines())
      lines << QStringLiteral("%1x%2").arg(line->MenuName).arg(line->Quantity);
    // The sales cart is loaded from the session's items, pastas x3 and salad x1, with the seeded
    // 19,000 total.
    EXPECT_EQ(lines, QStringList({"파스타x3", "샐러드x1"}));
    EXPECT_EQ(sales->TotalValue()->text(), QStringLiteral("19,000"));
    // Held by the open sales screen, the table cannot be moved from under it.
    QString reason;
    // While the sales screen is open it reports a block on table moves or merges and fills in a
    // reason.
    EXPECT_TRUE(sales->BlocksTableMoveOrMerge("T1", reason));
    EXPECT_FALSE(reason.isEmpty());
  }
  TScreenRegistry::Clear();
}

}  // namespace

TEST_F(TableModesTest, AGroupThatCannotBeReadLeavesTheShownGroupAsItWas) {
  ASSERT_EQ(screen_.Layouts().size(), 2u);
  ASSERT_EQ(screen_.SelectedLayoutIndex(), 0);
  // Renaming the table makes every read of restaurant_tables fail, so loading the terrace's tables
  // throws.
  Exec("ALTER TABLE restaurant_tables RENAME TO restaurant_tables_away");
  Tap(screen_.GroupButtons()[1]);  // the terrace cannot be read
  // The name is restored right after the tap and before any ASSERT, so a failing assertion cannot
  // leave the schema broken for teardown.
  Exec("ALTER TABLE restaurant_tables_away RENAME TO restaurant_tables");
  ASSERT_EQ(Boxes(), 1);  // the error is shown
  EXPECT_EQ(screen_.SelectedLayoutIndex(), 0);
  EXPECT_TRUE(screen_.GroupButtons()[0]->Active());
  // The hall's four tables are still the loaded list, and its button is still active.
  ASSERT_EQ(screen_.Tables().size(), 4u);
  // The hall's cards still open their tables.
  QString opened;
  // Captures the table the board asks to open, to show that the hall's cards are still live after
  // the failed switch.
  QObject::connect(&screen_, &TfrmTablesMain::OnOpenTableOrder,
                   [&opened](QWidget*, const TTableInfo& table) { opened = table.TableId; });
  TapTable("t2");
  EXPECT_EQ(opened, QStringLiteral("t2"));
}
