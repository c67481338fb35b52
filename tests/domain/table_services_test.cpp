/*
 * Tests the table back-office and floor services: layout and table management, moving a session to
 * another table, merging two tables, and splitting items onto a new table. Each fixture seeds rows
 * through TableDbTest helpers or SQL, calls a service, and then reads the tables back to see what
 * was written or left alone. Refusals are checked by their message, and always together with proof
 * that nothing changed: row counts, snapshots, or no open transaction. The floor services are run
 * in English, and FloorServicesTest switches the locale back to Korean afterwards, so messages
 * follow AppLocale.
 */
#include "table_fixture.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "domain/order_repository.h"
#include "domain/table_management_service.h"
#include "domain/table_merge_service.h"
#include "domain/table_split_service.h"
#include "domain/table_transfer_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// ------------------------------------------------------------ management

class TableManagementTest : public TableDbTest {
 protected:
  void SetUp() override {
    TableDbTest::SetUp();
    // Two layouts in the local default store with sort orders 10 and 20, and two tables in g1 with
    // sort orders 10 and 35. The default sort orders below count on these.
    Exec("INSERT INTO store_profiles (store_profile_id, store_name, created_at, updated_at) VALUES "
         "('local-default-store', 'Store', 'x', 'x');"
         "INSERT INTO table_layouts (layout_id, store_profile_id, name, sort_order, created_at, updated_at) VALUES "
         "('g1', 'local-default-store', 'Hall', 10, 'x', 'x'), ('g2', 'local-default-store', 'Terrace', 20, 'x', "
         "'x');"
         "INSERT INTO restaurant_tables (table_id, layout_id, name, sort_order, created_at, updated_at) VALUES "
         "('g1-a', 'g1', 'A', 10, 'x', 'x'), ('g1-b', 'g1', 'B', 35, 'x', 'x');");
  }

  template <typename Call>
  static QString Refusal(Call&& call) {
    try {
      call();
    } catch (const AppError& e) {
      return e.Message();
    }
    return QStringLiteral("<accepted>");
  }

  TTableManagementService service_;
};

TEST_F(TableManagementTest, AddsWithDefaultSortOrdersInTheCurrentStore) {
  TTableLayoutInfo layout;
  // The name is trimmed. Sort order 0 asks for a default: 30, which is 10 more than the highest
  // layout (20).
  service_.AddLayout("  Second floor ", 0, layout);
  EXPECT_EQ(layout.Name, "Second floor");
  EXPECT_EQ(layout.SortOrder, 30);
  EXPECT_EQ(Text(QString("SELECT store_profile_id FROM table_layouts WHERE layout_id = '%1'").arg(layout.LayoutId)),
            "local-default-store");

  TTableInfo table;
  // -1 asks for a default too: 10 more than g1's highest table (35) gives 45.
  service_.AddTable("g1", "C", table, -1);
  EXPECT_EQ(table.SortOrder, 45);
  // In the new, empty layout the default is 10.
  service_.AddTable(layout.LayoutId, "First", table, 0);
  EXPECT_EQ(table.SortOrder, 10);
  // An explicit sort order is kept as given.
  service_.AddTable("g1", "D", table, 7);
  EXPECT_EQ(table.SortOrder, 7);
}

TEST_F(TableManagementTest, RefusalsCarryTheirMessagesAndChangeNothing) {
  TTableLayoutInfo layout;
  TTableInfo table;
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"blank group name", [&] { service_.AddLayout(" \t", 0, layout); }, "테이블 그룹명을 입력해 주세요."},
      {"update without id", [&] { service_.UpdateLayout({"", "X", 1}); }, "수정할 테이블 그룹을 찾지 못했습니다."},
      {"update blank name", [&] { service_.UpdateLayout({"g1", " ", 1}); }, "테이블 그룹명을 입력해 주세요."},
      {"delete without id", [&] { service_.DeleteLayout(" "); }, "삭제할 테이블 그룹을 찾지 못했습니다."},
      {"group with tables", [&] { service_.DeleteLayout("g1"); },
       "테이블이 남아 있는 그룹은 삭제할 수 없습니다. 먼저 테이블을 정리해 주세요."},
      {"table without group", [&] { service_.AddTable("", "X", table, 0); }, "테이블 그룹을 먼저 선택해 주세요."},
      {"blank table name", [&] { service_.AddTable("g1", "  ", table, 0); }, "테이블명을 입력해 주세요."},
      {"update table without id", [&] { service_.UpdateTable(TTableInfo{}); }, "수정할 테이블을 찾지 못했습니다."},
      {"delete table without id", [&] { service_.DeleteTable(""); }, "삭제할 테이블을 찾지 못했습니다."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Refusal(c.call), QString::fromUtf8(c.message));
  }
  // The counts are above the rows SetUp inserted, so they also cover the fixture's own rows. All
  // of them must still be there after every refusal.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_layouts"), 3);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM restaurant_tables"), 6);
  EXPECT_EQ(Text("SELECT name FROM table_layouts WHERE layout_id = 'g1'"), "Hall");
}

TEST_F(TableManagementTest, AnActiveOrderIsNamedBeforeTheRemainingTables) {
  // An active session on g1-a. The group delete must report the active order, not the tables that
  // remain in g1.
  AddSession("s1", "g1-a", 1000);
  EXPECT_EQ(Refusal([&] { service_.DeleteLayout("g1"); }), "진행중 주문이 있는 테이블 그룹은 삭제할 수 없습니다.");
  EXPECT_EQ(Refusal([&] { service_.DeleteTable("g1-a"); }), "진행중 주문이 있는 테이블은 삭제할 수 없습니다.");
  // g1-b has no orders and is deleted; g2 then holds no tables and is deleted too.
  EXPECT_EQ(Refusal([&] { service_.DeleteTable("g1-b"); }), "<accepted>");
  EXPECT_EQ(Refusal([&] { service_.DeleteLayout("g2"); }), "<accepted>");
}

TEST_F(TableManagementTest, ATableWithPastOrdersIsKeptWithItsHistory) {
  // A closed session with an item and a settled payment.
  AddSession("old", "g1-a", 9000, 2, "closed");
  // An item and a settled payment under the closed session.
  AddItem("old-item", "old", "Stew", 9000, 1);
  AddPayment("old-pay", "old", "full", 9000);
  EXPECT_EQ(Refusal([&] { service_.DeleteTable("g1-a"); }), "주문 이력이 있는 테이블은 삭제할 수 없습니다.");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM restaurant_tables WHERE table_id = 'g1-a'"), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_orders WHERE table_order_id = 'old'"), 1);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_order_items WHERE table_order_id = 'old'"), 1);

  // Without a settlement the database would have cascaded the history away.
  AddSession("old2", "g1-b", 5000, 2, "closed");
  // A closed session with no payment or items still counts as history.
  EXPECT_EQ(Refusal([&] { service_.DeleteTable("g1-b"); }), "주문 이력이 있는 테이블은 삭제할 수 없습니다.");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_orders WHERE table_order_id = 'old2'"), 1);
}

// ------------------------------------------------------------ floor services

class FloorServicesTest : public TableDbTest {
 protected:
  void SetUp() override {
    TableDbTest::SetUp();
    // Messages are checked in English, and TearDown puts Korean back for other tests.
    AppLocale::SetCurrentLanguage(TAppLanguage::English);
  }
  void TearDown() override {
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    TableDbTest::TearDown();
  }
};

TEST_F(FloorServicesTest, TransferRefusalsAndMove) {
  TTableTransferService service;
  AddSession("s1", "t1", 1000);
  AddSession("s3", "t3", 1000);
  // "T1" differs from "t1" only in case and is still taken as the same table.
  const TTableTransferResult same = service.Transfer("t1", "T1");
  EXPECT_FALSE(same.Success);
  EXPECT_EQ(same.Message, "Cannot move to the same table.");
  EXPECT_EQ(same.TableOrderId, "");
  // A refusal leaves no transaction open.
  EXPECT_FALSE(Db().GetInTransaction());
  // t3 already holds the active session s3.
  EXPECT_EQ(service.Transfer("t1", "t3").Message, "That table is already in use. Pick an empty table.");
  // t2 has no active session to move.
  EXPECT_EQ(service.Transfer("t2", "t4").Message, "Select a table with an active order first.");

  const TTableTransferResult moved = service.Transfer("t1", "t2");
  EXPECT_TRUE(moved.Success);
  // The session keeps its id and only its table_id changes.
  EXPECT_EQ(moved.TableOrderId, "s1");
  EXPECT_EQ(moved.Message, "");
  EXPECT_EQ(Text("SELECT table_id FROM table_orders WHERE table_order_id = 's1'"), "t2");

  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  // After the language switch the same refusal comes back in Korean.
  EXPECT_EQ(service.Transfer("t2", "t2").Message, "같은 테이블로는 이동할 수 없습니다.");
  // Result code 7 maps to the failed-save message.
  EXPECT_EQ(TTableTransferService::ResultMessage(7), "테이블 주문 이동을 저장하지 못했습니다.");
}

TEST_F(FloorServicesTest, MergeAddsGuestsAndTotals) {
  TTableMergeService service;
  AddSession("s1", "t1", 12000, 2);
  AddItem("a", "s1", "A", 12000, 1);
  AddSession("s2", "t2", 8000, 3);
  AddItem("b", "s2", "B", 8000, 1);
  const TTableMergeResult result = service.Merge("t1", "t2");
  ASSERT_TRUE(result.Success) << result.Message.toStdString();
  EXPECT_EQ(result.TableOrderId, "s1");
  // Guests 2 + 3 gives 5, and totals 12,000 + 8,000 gives 20,000, on the primary session s1.
  EXPECT_EQ(Text("SELECT guest_count || ':' || total_amount FROM table_orders WHERE table_order_id = 's1'"),
            "5:20000");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_order_items WHERE table_order_id = 's1'"), 2);
  TTableOrderRepository repo;
  // The secondary table's session is no longer active once its items have moved.
  EXPECT_FALSE(repo.HasActiveSession("t2"));
}

TEST_F(FloorServicesTest, MergeWithAnOrderDiscountIsRefusedWhicheverTableHasIt) {
  TTableMergeService service;
  AddSession("s1", "t1", 12000, 2);
  // s2 carries an order-level discount of kind "amount".
  AddSession("s2", "t2", 8000, 3, "active", "amount");
  // The refusal holds whichever side carries the discount.
  for (const auto& [primary, secondary] : {std::pair{"t1", "t2"}, std::pair{"t2", "t1"}}) {
    const TTableMergeResult result = service.Merge(primary, secondary);
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(result.Message,
              "Tables with order-level discounts cannot be merged. Remove the discount and try again.");
  }
  // Neither session was closed by the refused merge.
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(status) FROM table_orders"), "active,active");
  // Result code 8 maps to the generic merge failure.
  EXPECT_EQ(TTableMergeService::ResultMessage(8), "Table merge failed.");
}

class SplitServiceTest : public FloorServicesTest {
 protected:
  void SetUp() override {
    FloorServicesTest::SetUp();
    // The source table's running order, as the sales screen saved it.
    Exec("INSERT INTO orders (order_id, store_profile_id, terminal_id, order_type, sales_channel, order_status, "
         "payment_status, display_order_no, business_date, terminal_daily_sequence, terminal_code_snapshot, "
         "total_amount, placed_at) VALUES ('o-main', 'store-1', 'local-default-terminal', 'table', 'pos_table', "
         "'PENDING', 'pending', '20260314-01-0001', '20260314', 1, '01', 19000, '2026-03-14T18:00:00')");
    AddSession("s1", "t1", 19000, 3);
    // Links session s1 to o-main, so the split must also split the sales order.
    Exec("UPDATE table_orders SET order_id = 'o-main' WHERE table_order_id = 's1'");
    AddItem("pasta", "s1", "Pasta", 5000, 3);
    AddItem("salad", "s1", "Salad", 4000, 1, 0, "2026-03-14T18:02:00");
    // The salad is tax-exempt, which shows in the source order's tax below.
    Exec("UPDATE table_order_items SET tax_treatment_snapshot = 'exempt' WHERE table_order_item_id = 'salad'");
  }

  TTableSplitService service_;
};

TEST_F(SplitServiceTest, NewTableGetsItsOwnPendingOrderAndTheSourceOrderShrinks) {
  // Moves 1 of the 3 pasta units to t2.
  const TTableSplitResult result = service_.Split("t1", "t2", {{"pasta", 1}});
  ASSERT_TRUE(result.Success) << result.Message.toStdString();
  EXPECT_EQ(result.SourceTableOrderId, "s1");

  const QString newOrder =
      Text(QString("SELECT order_id FROM table_orders WHERE table_order_id = '%1'").arg(result.NewTableOrderId));
  ASSERT_NE(newOrder, "<null>");
  EXPECT_EQ(Text(QString("SELECT order_status || ':' || payment_status || ':' || order_type || ':' || sales_channel "
                         "|| ':' || total_amount || ':' || display_order_no || ':' || IFNULL(parent_table_order_id, "
                         "'-') FROM orders WHERE order_id = '%1'")
                     .arg(newOrder)),
            "PENDING:pending:table:pos_table:5000:20260314-01-0002:-");
  EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM order_items WHERE order_id = '%1'").arg(newOrder)), 1);

  // The source order is priced again with what stayed (the exempt salad stays
  // exempt) and keeps its number.
  EXPECT_EQ(Text("SELECT total_amount || ':' || display_order_no || ':' || IFNULL(parent_table_order_id, '-') FROM "
                 "orders WHERE order_id = 'o-main'"),
            "14000:20260314-01-0001:-");
  // The taxable 10,000 of pasta over 11, rounded down, gives 909; the exempt salad adds nothing.
  EXPECT_EQ(Scalar("SELECT tax_amount FROM orders WHERE order_id = 'o-main'"), 909);
  EXPECT_EQ(Scalar("SELECT total_amount FROM table_orders WHERE table_order_id = 's1'"), 14000);
  EXPECT_EQ(Scalar(QString("SELECT total_amount FROM table_orders WHERE table_order_id = '%1'")
                       .arg(result.NewTableOrderId)),
            5000);
}

TEST_F(SplitServiceTest, AFixedLineDiscountIsSharedByTheUnitsNotGivenTwice) {
  // 3 pasta at 5,000 with 1,000 off the line: 14,000 before and after the split.
  Exec("UPDATE table_order_items SET manual_discount_kind = 'amount', manual_discount_value = 1000 "
       "WHERE table_order_item_id = 'pasta'");
  const TTableSplitResult result = service_.Split("t1", "t2", {{"pasta", 1}});
  ASSERT_TRUE(result.Success) << result.Message.toStdString();
  // The 1,000 line discount is split by units: the 2 units that stay get 1,000 × 2/3 rounded to
  // 667, and the moved unit gets the other 333.
  EXPECT_EQ(Scalar("SELECT manual_discount_value FROM table_order_items WHERE table_order_item_id = 'pasta'"), 667);
  EXPECT_EQ(Scalar(QString("SELECT manual_discount_value FROM table_order_items WHERE table_order_id = '%1'")
                       .arg(result.NewTableOrderId)),
            333);
  const std::int64_t source = Scalar("SELECT total_amount FROM table_orders WHERE table_order_id = 's1'");
  const std::int64_t moved =
      Scalar(QString("SELECT total_amount FROM table_orders WHERE table_order_id = '%1'").arg(result.NewTableOrderId));
  EXPECT_EQ(moved, 5000 - 333);
  // 13,333 + 4,667 gives 18,000, which is 15,000 − 1,000 + 4,000, so no discount is lost or
  // counted twice.
  EXPECT_EQ(source + moved, 3 * 5000 - 1000 + 4000);
}

TEST_F(SplitServiceTest, RefusalsComeBackWithTheirMessages) {
  // An empty selection, a quantity above the 3 units held, and an empty destination are each
  // refused with their own message.
  EXPECT_EQ(service_.Split("t1", "t2", {}).Message, "Select at least one item to move.");
  EXPECT_EQ(service_.Split("t1", "t2", {{"pasta", 4}}).Message, "Selected item quantity is invalid.");
  EXPECT_EQ(service_.Split("t1", "", {{"pasta", 1}}).Message, "Destination table is invalid.");
  // A pre payment on the session blocks the split.
  AddPayment("pre", "s1", "pre_payment", 5000);
  const TTableSplitResult result = service_.Split("t1", "t2", {{"pasta", 1}});
  EXPECT_FALSE(result.Success);
  EXPECT_EQ(result.Message, "Cannot split a table with prepayment.");
  EXPECT_EQ(result.NewTableOrderId, "");
  // Nothing was written: one session still, and all 3 pasta units still on the source.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_orders"), 1);
  EXPECT_EQ(Scalar("SELECT quantity FROM table_order_items WHERE table_order_item_id = 'pasta'"), 3);
  // Result code 13 maps to the retry message.
  EXPECT_EQ(TTableSplitService::ResultMessage(13), "Table split failed. Please try again.");
}

TEST_F(SplitServiceTest, AFailureInsideTheTransactionLeavesNothingBehind) {
  // The order save fails after the session was split: everything is rolled back.
  Db().SetFaultHook([](const QString& sql) {
    // Fails the order-item insert, which comes after the session rows were already split inside
    // the transaction.
    if (sql.startsWith("INSERT INTO order_items")) throw DbError("disk I/O error", 10);
  });
  EXPECT_THROW(service_.Split("t1", "t2", {{"pasta", 1}}), DbError);
  Db().SetFaultHook({});
  // The rollback leaves no transaction open and undoes the session split as well.
  EXPECT_FALSE(Db().GetInTransaction());
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_orders"), 1);
  EXPECT_EQ(Scalar("SELECT quantity FROM table_order_items WHERE table_order_item_id = 'pasta'"), 3);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM orders"), 1);
}

// A screen still holds the id of a table deleted in the back office since: the
// move and the split are refused with the destination's message in the
// screen's language, before any row is written.
TEST_F(SplitServiceTest, AMoveOrSplitOntoADeletedTableIsRefusedBeforeAnythingIsWritten) {
  Exec("DELETE FROM restaurant_tables WHERE table_id = 't4'");
  // Snapshot of sessions, items and orders, compared with the same query after the refusals.
  const QString before = Text("SELECT group_concat(r, ' ') FROM (SELECT table_order_id || ':' || table_id || ':' || "
                              "status || ':' || total_amount AS r FROM table_orders ORDER BY 1)") +
                         Text("SELECT group_concat(r, ' ') FROM (SELECT table_order_item_id || ':' || table_order_id "
                              "|| ':' || quantity AS r FROM table_order_items ORDER BY 1)") +
                         Text("SELECT group_concat(order_id || ':' || total_amount, ' ') FROM orders");
  QStringList writes;
  // Records every data-changing statement by its first word; none may run while the destination is
  // deleted.
  Db().SetFaultHook([&](const QString& sql) {
    const QString verb = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    if (verb == "INSERT" || verb == "UPDATE" || verb == "DELETE" || verb == "REPLACE") writes << sql;
  });
  TTableTransferService transfer;
  const struct {
    TAppLanguage language;
    const char* move;
    const char* split;
  } cases[] = {
      {TAppLanguage::English, "Destination table was not found.", "Destination table is invalid."},
      {TAppLanguage::Korean, "대상 테이블을 찾지 못했습니다.", "대상 테이블이 올바르지 않습니다."},
      {TAppLanguage::Japanese, "移動先のテーブルが見つかりません。", "分割先のテーブルが正しくありません。"},
      {TAppLanguage::Spanish, "No se encontró la mesa de destino.", "La mesa de destino no es válida."},
  };
  // Each language is tried in turn; both services must refuse in that language.
  for (const auto& c : cases) {
    AppLocale::SetCurrentLanguage(c.language);
    const TTableTransferResult moved = transfer.Transfer("t1", "t4");
    EXPECT_FALSE(moved.Success);
    EXPECT_EQ(moved.Message, QString::fromUtf8(c.move));
    EXPECT_EQ(moved.TableOrderId, "");
    const TTableSplitResult split = service_.Split("t1", "t4", {{"pasta", 1}});
    EXPECT_FALSE(split.Success);
    EXPECT_EQ(split.NewTableOrderId, "");
    EXPECT_EQ(split.Message, QString::fromUtf8(c.split));
    // Each refusal closes or never opens a transaction.
    EXPECT_FALSE(Db().GetInTransaction());
  }
  // The hook is removed before the checks and the valid split that follows.
  Db().SetFaultHook({});
  EXPECT_TRUE(writes.isEmpty()) << writes.join("\n").toStdString();
  const QString after = Text("SELECT group_concat(r, ' ') FROM (SELECT table_order_id || ':' || table_id || ':' || "
                             "status || ':' || total_amount AS r FROM table_orders ORDER BY 1)") +
                        Text("SELECT group_concat(r, ' ') FROM (SELECT table_order_item_id || ':' || table_order_id "
                             "|| ':' || quantity AS r FROM table_order_items ORDER BY 1)") +
                        Text("SELECT group_concat(order_id || ':' || total_amount, ' ') FROM orders");
  EXPECT_EQ(after, before);

  // The table is still there to move to and split onto.
  EXPECT_TRUE(service_.Split("t1", "t2", {{"pasta", 1}}).Success);
  EXPECT_TRUE(transfer.Transfer("t2", "t3").Success);
}

TEST_F(SplitServiceTest, ASourceWithoutAnOrderGivesTheNewSessionNone) {
  Exec("UPDATE table_orders SET order_id = NULL WHERE table_order_id = 's1'");
  // All units move, so the source session is emptied.
  const TTableSplitResult result = service_.Split("t1", "t2", {{"pasta", 3}, {"salad", 1}});
  ASSERT_TRUE(result.Success);
  EXPECT_EQ(Text(QString("SELECT IFNULL(order_id, 'null') FROM table_orders WHERE table_order_id = '%1'")
                     .arg(result.NewTableOrderId)),
            "null");
  // The emptied source is closed with note "split".
  EXPECT_EQ(Text("SELECT status || ':' || note FROM table_orders WHERE table_order_id = 's1'"), "closed:split");
}

}  // namespace
