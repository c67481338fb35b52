/*
 * Checks how TTableOrderRepository moves table sessions: transfer to another table, merge of two
 * sessions, split of selected item units into a new session, and a few session helpers. The
 * validation tests run the Validate* methods over tables of cases and check both the returned code
 * and the out ids, which must be cleared unless the code is Ok. The action tests build rows with
 * the TableDbTest helpers and call MoveSession, MergeSessions or SplitSession. They then read rows
 * back with SQL to see what moved, what closed, how totals were re-priced, and that a refused call
 * changed nothing.
 */
#include "table_fixture.h"

#include "core/app_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

class TableOrderMovesTest : public TableDbTest {
 protected:
  // Returns table:status:note:guests:total for one session, with '-' for a NULL note. The id is
  // pasted into a quoted SQL literal.
  static QString SessionRow(const QString& id) {
    return Text(QStringLiteral("SELECT table_id || ':' || status || ':' || IFNULL(note, '-') || ':' || guest_count "
                               "|| ':' || total_amount FROM table_orders WHERE table_order_id = '%1'")
                    .arg(id));
  }
};

// s4a and s4b are both active at t4, so a t4 source fails as not active, just like t2, which has
// no session. t3 is busy. " T1 " counts as the same table as t1, so the comparison ignores spaces
// and case.
TEST_F(TableOrderMovesTest, TransferValidationCodes) {
  AddSession("s1", "t1", 1000);
  AddSession("s3", "t3", 1000);
  AddSession("s4a", "t4", 1000);
  AddSession("s4b", "t4", 1000);
  struct Case {
    const char* from;
    const char* to;
    TTableTransferCode code;
  };
  const Case cases[] = {
      {" ", "t2", ttcSourceBlank},  {"t1", "", ttcDestinationBlank}, {"t1", " T1 ", ttcSameTable},
      {"t2", "t1", ttcSourceNotActive}, {"t4", "t2", ttcSourceNotActive}, {"t1", "t3", ttcDestinationBusy},
      {"t1", "t2", ttcOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + "->" + c.to);
    // session starts as "stale" to show that ValidateTransfer clears it on every failure and sets
    // it to "s1" only on success.
    QString session = "stale";
    EXPECT_EQ(repo_.ValidateTransfer(c.from, c.to, session), c.code);
    EXPECT_EQ(session, c.code == ttcOk ? "s1" : "");
  }
}

TEST_F(TableOrderMovesTest, MoveKeepsTheSessionWithItsItemsAndSettlements) {
  AddSession("s1", "t1", 12000);
  AddItem("i1", "s1", "Coffee", 4000, 3, 1);
  AddPayment("p1", "s1", "item_split", 4000, "paid",
             R"({"mode":"item","lines":[{"table_order_item_id":"i1","qty":1}]})");
  // The session keeps its id, items, paid units and settlement; only its table changes. So t2
  // shows the 12,000 total less the 4,000 paid for one coffee, which is 8,000.
  ASSERT_TRUE(repo_.MoveSession("s1", "t2"));
  EXPECT_EQ(SessionRow("s1"), "t2:active:-:2:12000");
  EXPECT_EQ(Text("SELECT quantity || '/' || paid_quantity FROM table_order_items WHERE table_order_item_id = 'i1'"),
            "3/1");
  EXPECT_EQ(repo_.GetTableRemainingAmount("t2"), 8000);
  EXPECT_FALSE(repo_.HasActiveSession("t1"));
  // A closed session does not move.
  Exec("UPDATE table_orders SET status = 'closed' WHERE table_order_id = 's1'");
  // A closed session and an empty id both return false instead of raising.
  EXPECT_FALSE(repo_.MoveSession("s1", "t3"));
  EXPECT_FALSE(repo_.MoveSession("", "t3"));
}

// s3 carries an amount order discount, which refuses the merge whether t3 is the primary or the
// secondary. t4 has no session, and "T1" matches t1 regardless of case.
TEST_F(TableOrderMovesTest, MergeValidationCodes) {
  AddSession("s1", "t1", 1000);
  AddSession("s2", "t2", 1000);
  AddSession("s3", "t3", 1000, 2, "active", "amount");
  struct Case {
    const char* primary;
    const char* secondary;
    TTableMergeCode code;
  };
  const Case cases[] = {
      {"", "t2", tmcPrimaryBlank},        {"t1", " ", tmcSecondaryBlank},      {"t1", "T1", tmcSameTable},
      {"t4", "t1", tmcPrimaryNotActive},  {"t1", "t4", tmcSecondaryNotActive}, {"t3", "t1", tmcOrderDiscount},
      {"t1", "t3", tmcOrderDiscount},     {"t1", "t2", tmcOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.primary) + "+" + c.secondary);
    // The ids start non-empty so that each failing case must clear both of them.
    TActiveTableOrderSnapshot primary, secondary;
    QString primaryId = "x", secondaryId = "y";
    EXPECT_EQ(repo_.ValidateMerge(c.primary, c.secondary, primary, secondary, primaryId, secondaryId), c.code);
    EXPECT_EQ(primaryId, c.code == tmcOk ? "s1" : "");
    EXPECT_EQ(secondaryId, c.code == tmcOk ? "s2" : "");
  }
}

TEST_F(TableOrderMovesTest, MergeMovesEverythingAndKeepsItemRefundsPossible) {
  // The secondary points at its own order o-secondary. It has a coffee with 4 units, 2 of them
  // paid, one option, and an item-split payment that names the coffee's old id.
  AddOrder("o-secondary");
  AddSession("s1", "t1", 12000, 2);
  AddItem("p-item", "s1", "Pasta", 12000, 1);
  AddSession("s2", "t2", 8000, 3);
  Exec("UPDATE table_orders SET order_id = 'o-secondary' WHERE table_order_id = 's2'");
  AddItem("c-item", "s2", "Coffee", 2000, 4, 2);
  AddItemOption("c-opt", "c-item", "Oat milk", 500, 0);
  AddPayment("p-split", "s2", "item_split", 4000, "paid",
             R"({"mode":"item","lines":[{"table_order_item_id":"c-item","qty":2}]})");

  // The caller passes the new total and guest count: 20,000 = 12,000 + 8,000, and 5 = 2 + 3
  // guests.
  ASSERT_TRUE(repo_.MergeSessions("s1", "s2", 20000, 5));

  EXPECT_EQ(SessionRow("s1"), "t1:active:-:5:20000");
  // The secondary closes with the note "merged" but keeps its own guest count and total.
  EXPECT_EQ(SessionRow("s2"), "t2:closed:merged:3:8000");
  EXPECT_EQ(Text("SELECT closed_at FROM table_orders WHERE table_order_id = 's2'"), "2026-03-14T19:30:00");
  // The secondary's own order is left as it was.
  EXPECT_EQ(Text("SELECT order_id FROM table_orders WHERE table_order_id = 's2'"), "o-secondary");

  // The coffee moved under a new id with its option and its paid units.
  EXPECT_EQ(Text("SELECT COUNT(*) FROM table_order_items WHERE table_order_item_id = 'c-item'"), "0");
  // The moved coffee can only be found by name because it now has a new id.
  const QString coffee = Text("SELECT table_order_item_id FROM table_order_items WHERE menu_name_snapshot = 'Coffee'");
  EXPECT_EQ(Text(QString("SELECT table_order_id || ':' || quantity || '/' || paid_quantity FROM table_order_items "
                         "WHERE table_order_item_id = '%1'")
                     .arg(coffee)),
            "s1:4/2");
  EXPECT_EQ(Text(QString("SELECT option_item_name_snapshot || ':' || price_delta_snapshot FROM "
                         "table_order_item_options WHERE table_order_item_id = '%1'")
                     .arg(coffee)),
            "Oat milk:500");
  // Exactly one option row exists, so the option was moved, not copied.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_order_item_options"), 1);
  EXPECT_EQ(Text("SELECT table_order_id FROM table_order_settlements WHERE order_id = 'p-split'"), "s1");
  EXPECT_EQ(Text("SELECT parent_table_order_id FROM orders WHERE order_id = 'p-split'"), "s1");
  // 20,000 total less the 4,000 already paid for two coffees.
  EXPECT_EQ(repo_.GetRemainingAmount("s1"), 16000);

  // The item payment names the coffee by its new id, so refunding it gives the
  // two units back to the right item.
  const QString meta = Text("SELECT meta_json FROM table_order_settlements WHERE order_id = 'p-split'");
  EXPECT_EQ(meta, QString(R"({"mode":"item","lines":[{"table_order_item_id":"%1","qty":2}]})").arg(coffee));
  // Taking the 2 paid units back from the new id leaves all 4 coffees unpaid.
  repo_.SubtractPaidQuantity(coffee, 2);
  EXPECT_EQ(repo_.GetUnpaidQuantity(coffee), 4);
}

// The totals add up to 4,000,000,000, which is beyond the largest signed 32-bit value,
// 2,147,483,647. The merge must throw with that value in its message and change nothing: s2 stays
// active and item a stays in s1.
TEST_F(TableOrderMovesTest, MergeRefusesATotalBeyondThirtyTwoBits) {
  AddSession("s1", "t1", 2000000000);
  AddItem("a", "s1", "A", 2000000000, 1);
  AddSession("s2", "t2", 2000000000);
  try {
    repo_.MergeSessions("s1", "s2", 4000000000LL, 4);
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_THAT(e.Message().toStdString(), HasSubstr("Merged table order total is out of range: 4000000000"));
  }
  EXPECT_EQ(SessionRow("s2"), "t2:active:-:2:2000000000");
  EXPECT_EQ(Text("SELECT table_order_id FROM table_order_items WHERE table_order_item_id = 'a'"), "s1");
}

// "S1" is treated as the same session as s1. A closed secondary and a blank primary both return
// false.
TEST_F(TableOrderMovesTest, MergeOfClosedOrSameSessionsIsFalse) {
  AddSession("s1", "t1", 1000);
  AddSession("s2", "t2", 1000, 2, "closed");
  EXPECT_FALSE(repo_.MergeSessions("s1", "S1", 2000, 4));
  EXPECT_FALSE(repo_.MergeSessions("s1", "s2", 2000, 4));  // the secondary is not active
  EXPECT_FALSE(repo_.MergeSessions("", "s2", 2000, 4));
}

class SplitValidationTest : public TableOrderMovesTest {
 protected:
  // s1 at t1 has A 3,000 x 5 and B 4,000 x 2, which is 23,000. s3 keeps t3 busy and owns an item
  // from another session.
  void SetUp() override {
    TableOrderMovesTest::SetUp();
    AddSession("s1", "t1", 23000);
    AddItem("a", "s1", "A", 3000, 5);
    AddItem("b", "s1", "B", 4000, 2);
    AddSession("s3", "t3", 1000);
    AddItem("other", "s3", "Other", 1000, 1);
  }

  // On Ok it also checks that the out values name s1 and store-1.
  TTableSplitCode Validate(const QString& from, const QString& to, const std::vector<TSplitItemInput>& selection) {
    TActiveTableOrderSnapshot source;
    QString session, store;
    const TTableSplitCode code = repo_.ValidateSplit(from, to, selection, source, session, store);
    if (code == tscOk) {
      EXPECT_EQ(session, "s1");
      EXPECT_EQ(store, "store-1");
    }
    return code;
  }
};

// "same item twice" uses "a" and "A", so ids are matched regardless of case. "more than ordered"
// asks for 3 of B's 2 units. The valid case takes 2 of A and both units of B.
TEST_F(SplitValidationTest, SelectionCodes) {
  struct Case {
    const char* name;
    std::vector<TSplitItemInput> selection;
    TTableSplitCode code;
  };
  const std::vector<Case> cases = {
      {"empty", {}, tscNothingSelected},
      {"blank id", {{" ", 1}}, tscInvalidSelection},
      {"zero units", {{"a", 0}}, tscInvalidSelection},
      {"same item twice", {{"a", 1}, {"A", 1}}, tscInvalidSelection},
      {"item of another session", {{"other", 1}}, tscInvalidSelection},
      {"more than ordered", {{"b", 3}}, tscInvalidSelection},
      {"valid", {{"a", 2}, {"B", 2}}, tscOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Validate("t1", "t2", c.selection), c.code);
  }
}

// Each selection here is valid on its own, so these codes must come from the table checks, which
// run first. t2 has no session and t3 is busy.
TEST_F(SplitValidationTest, TableCodesComeFirst) {
  const std::vector<TSplitItemInput> one = {{"a", 1}};
  EXPECT_EQ(Validate("", "t2", one), tscSourceBlank);
  EXPECT_EQ(Validate("t1", " ", one), tscDestinationBlank);
  EXPECT_EQ(Validate("t1", "T1", one), tscSameTable);
  EXPECT_EQ(Validate("t2", "t4", one), tscSourceNotActive);
  EXPECT_EQ(Validate("t1", "t3", one), tscDestinationBusy);
}

TEST_F(SplitValidationTest, PaymentHistoryCodes) {
  const std::vector<TSplitItemInput> one = {{"a", 1}};
  struct Case {
    const char* name;
    const char* sql;
    TTableSplitCode code;
  };
  // The dutch-pay history counts even though its refund is completed. The last case is a paid
  // child order under s1 with no settlement row.
  const Case cases[] = {
      {"order discount", "UPDATE table_orders SET order_discount_kind = 'percent' WHERE table_order_id = 's1'",
       tscOrderDiscount},
      {"dutch pay", "INSERT INTO orders (order_id) VALUES ('x1'); INSERT INTO table_order_settlements (settlement_id, "
                    "table_order_id, order_id, settlement_kind, refund_status, created_at) VALUES ('x1', 's1', 'x1', "
                    "'amount_split', 'completed', 'x')",
       tscDutchPayHistory},
      {"pre-payment", "INSERT INTO orders (order_id) VALUES ('x2'); INSERT INTO table_order_settlements "
                      "(settlement_id, table_order_id, order_id, settlement_kind, created_at) VALUES ('x2', 's1', "
                      "'x2', 'pre_payment', 'x')",
       tscPrePayment},
      // Any paid unit refuses the split, even when the selected item is unpaid.
      {"paid item", "UPDATE table_order_items SET paid_quantity = 1 WHERE table_order_item_id = 'b'",
       tscPartialPayment},
      {"paid amount", "INSERT INTO orders (order_id, parent_table_order_id, payment_status, total_amount) VALUES "
                      "('x3', 's1', 'paid', 5000)",
       tscPartialPayment},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DbTransaction tx(Db());
    Exec(c.sql);
    EXPECT_EQ(Validate("t1", "t2", one), c.code);
    // tx rolls back: each case starts from the clean session
  }
  // With every case rolled back, the same split validates as Ok, which shows the rollbacks left s1
  // clean.
  EXPECT_EQ(Validate("t1", "t2", one), tscOk);
}

TEST_F(TableOrderMovesTest, SplitMovesUnitsAndClosesAnEmptiedSource) {
  AddSession("s1", "t1", 23000);
  AddItem("a", "s1", "A", 3000, 5);
  AddItemOption("a-opt", "a", "Large", 500, 0);
  AddItem("b", "s1", "B", 4000, 1, 0, "2026-03-14T18:02:00");

  QString created;
  // Moves 2 of A's 5 units. The new session id comes back through created and is 36 characters
  // long.
  ASSERT_TRUE(repo_.SplitSession("s1", "t1", "t2", "store-1", {{"a", 2}}, created));
  EXPECT_EQ(created.size(), 36);
  // The source item keeps its id and is reduced to 3 units. The copied units form a new item in
  // the new session, stamped with the clock time and carrying A's option.
  EXPECT_EQ(Text("SELECT quantity || '/' || paid_quantity FROM table_order_items WHERE table_order_item_id = 'a'"),
            "3/0");
  EXPECT_EQ(Text(QString("SELECT menu_name_snapshot || ':' || quantity || '/' || paid_quantity || ':' || "
                         "created_at FROM table_order_items WHERE table_order_id = '%1'")
                     .arg(created)),
            "A:2/0:2026-03-14T19:30:00");
  EXPECT_EQ(Scalar(QString("SELECT COUNT(*) FROM table_order_item_options o JOIN table_order_items i ON "
                           "i.table_order_item_id = o.table_order_item_id WHERE i.table_order_id = '%1'")
                       .arg(created)),
            1);
  // Totals are re-priced from the items: (3000 + 500) x 3 + 4000 and (3000 + 500) x 2.
  EXPECT_EQ(SessionRow("s1"), "t1:active:-:2:14500");
  // The new session starts with 0 guests, no order and no order discount, and is priced only from
  // the units moved to it.
  EXPECT_EQ(SessionRow(created), "t2:active:-:0:7000");
  EXPECT_EQ(Text(QString("SELECT IFNULL(order_id, 'null') || ':' || order_discount_kind FROM table_orders WHERE "
                         "table_order_id = '%1'")
                     .arg(created)),
            "null:none");

  // Moving everything that is left closes the source with the note "split".
  QString second;
  // Taking the last 3 A units and B's single unit empties s1, so it closes with total 0 but keeps
  // its 2 guests. The new session gets (3,000 + 500) x 3 + 4,000 = 14,500.
  ASSERT_TRUE(repo_.SplitSession("s1", "t1", "t3", "store-1", {{"a", 3}, {"b", 1}}, second));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_order_items WHERE table_order_id = 's1'"), 0);
  EXPECT_EQ(SessionRow("s1"), "t1:closed:split:2:0");
  EXPECT_EQ(SessionRow(second), "t3:active:-:0:14500");
}

TEST_F(TableOrderMovesTest, SplitRefusesPaidOrUnknownItems) {
  AddSession("s1", "t1", 23000);
  AddItem("a", "s1", "A", 3000, 5, 1);
  AddItem("b", "s1", "B", 3000, 5);
  QString created;
  // Item a has a paid unit, so even an unpaid unit of it may not move.
  EXPECT_FALSE(repo_.SplitSession("s1", "t1", "t2", "store-1", {{"a", 1}}, created));
  // zzz is an unknown item, B has only 5 units, and the selection is empty; each of these is
  // refused.
  EXPECT_FALSE(repo_.SplitSession("s1", "t1", "t2", "store-1", {{"zzz", 1}}, created));
  EXPECT_FALSE(repo_.SplitSession("s1", "t1", "t2", "store-1", {{"b", 6}}, created));
  EXPECT_FALSE(repo_.SplitSession("s1", "t1", "t2", "store-1", {}, created));
  // No failing split writes a new session id into created.
  EXPECT_EQ(created, "");
}

TEST_F(TableOrderMovesTest, SessionHelpers) {
  AddOrder("o-1");
  AddSession("s1", "t1", 1000);
  AddItem("a", "s1", "A", 1000, 3);
  Exec("UPDATE table_order_items SET manual_discount_kind = 'percent', manual_discount_value = 10");
  // 3 x 1,000 with a 10 percent manual item discount gives 2,700. An empty id gives 0.
  EXPECT_EQ(repo_.ComputeSessionTotal("s1"), 2700);
  EXPECT_EQ(repo_.ComputeSessionTotal(""), 0);
  EXPECT_FALSE(repo_.HasPaidItems("s1"));
  QString store;
  repo_.GetSessionStoreProfileId("s1", store);
  EXPECT_EQ(store, "store-1");
  // An unknown session clears store to an empty string instead of keeping the previous value.
  repo_.GetSessionStoreProfileId("nope", store);
  EXPECT_EQ(store, "");
  EXPECT_TRUE(repo_.SetSessionOrderId("s1", "o-1"));
  // A blank order id is refused, and the earlier o-1 stays in place.
  EXPECT_FALSE(repo_.SetSessionOrderId("s1", " "));
  EXPECT_EQ(Text("SELECT order_id FROM table_orders WHERE table_order_id = 's1'"), "o-1");
}

}  // namespace
