/*
 * Tests of the table-order repository against a seeded database. Each test seeds sessions, items,
 * options and payments through the fixture's Add helpers, then drives repo_ directly or through
 * Save, which wraps SaveActiveOrder in a transaction. Results are read back with raw SQL through
 * Text and Scalar. CartOf rebuilds a cart from a loaded snapshot, so restore-then-save round trips
 * run as the sales screen does them. The tests cover how paid units survive saves, how line ids
 * and line order are kept, the 32-bit amount limits, paid-quantity bounds, settlement and refund
 * queries, and closing and reopening a session.
 */
#include "table_fixture.h"

#include "core/app_error.h"
#include "data/database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Fixture helpers: Save writes a cart, Snapshot loads the active session of a table, CartOf turns
// that session back into a cart, and ItemRow reads an item's counts.
class TableOrderRepositoryTest : public TableDbTest {
 protected:
  // Saves a cart inside its own transaction, as the sales flow does.
  void Save(const QString& tableId, TCartLineList& lines, std::int64_t total, const QString& orderId = QString(),
            int guests = 2, const TOrderDiscountState& discount = {}) {
    // Commit is reached only if SaveActiveOrder returns; the refusal tests expect zero rows after
    // a throw, so they rely on the write never being committed.
    DbTransaction tx(Db());
    // lines is taken by non-const reference because the save writes the stored item id back into
    // each line's LineId, which later assertions read.
    repo_.SaveActiveOrder("store-1", tableId, orderId, guests, total, discount, lines);
    tx.Commit();
  }

  // The cart the sales screen builds from a snapshot: unpaid units only.
  static TCartLineList CartOf(const TActiveTableOrderSnapshot& snapshot) {
    TCartLineList cart;
    for (const TTableOrderLineSnapshot& s : snapshot.Lines) {
      // The line id is the stored item id, so saving maps the line back onto its row; the quantity
      // is the snapshot's unpaid count (a 3/1 item gives 2).
      auto line = Line(s.TableOrderItemId, s.MenuNameSnapshot, s.PriceSnapshot, s.Quantity);
      line->MenuId = s.MenuId;
      for (const TTableOrderLineOptionSnapshot& o : s.Options)
        line->AddOption(TCartLineOption{o.OptionGroupId, o.OptionItemId, o.OptionGroupNameSnapshot,
                                        o.OptionItemNameSnapshot, o.PriceDeltaSnapshot, o.Quantity});
      cart.push_back(std::move(line));
    }
    return cart;
  }

  TActiveTableOrderSnapshot Snapshot(const QString& tableId) {
    TActiveTableOrderSnapshot snapshot;
    // The return value is ignored; callers check snapshot.Found instead.
    repo_.LoadActiveSnapshot(tableId, snapshot);
    return snapshot;
  }

  static QString ItemRow(const QString& id) {
    return Text(QStringLiteral("SELECT quantity || '/' || paid_quantity FROM table_order_items WHERE "
                               "table_order_item_id = '%1'")
                    .arg(id));
  }
};

// Coffee is 3 with 1 paid, so the snapshot shows 2 unpaid; the fully paid cake (2/2) is left out.
// TotalAmount stays the session's full 20000.
TEST_F(TableOrderRepositoryTest, SnapshotHoldsOnlyUnpaidUnits) {
  AddSession("s1", "t1", 20000);
  AddItem("i-coffee", "s1", "Coffee", 4000, 3, 1);
  AddItem("i-cake", "s1", "Cake", 6000, 2, 2, "2026-03-14T18:02:00");
  AddItemOption("op-1", "i-coffee", "Shot", 500, 0);

  const TActiveTableOrderSnapshot snapshot = Snapshot("t1");
  ASSERT_TRUE(snapshot.Found);
  EXPECT_EQ(snapshot.TableOrderId, "s1");
  EXPECT_EQ(snapshot.TotalAmount, 20000);
  ASSERT_EQ(snapshot.Lines.size(), 1u);
  EXPECT_EQ(snapshot.Lines[0].TableOrderItemId, "i-coffee");
  EXPECT_EQ(snapshot.Lines[0].Quantity, 2);
  EXPECT_EQ(snapshot.Lines[0].PaidQuantity, 1);
  ASSERT_EQ(snapshot.Lines[0].Options.size(), 1u);
  EXPECT_EQ(snapshot.Lines[0].Options[0].OptionItemNameSnapshot, "Shot");
  EXPECT_EQ(snapshot.Lines[0].Options[0].PriceDeltaSnapshot, 500);

  EXPECT_FALSE(Snapshot("t2").Found);
}

TEST_F(TableOrderRepositoryTest, SavingTheRestoredCartKeepsPaidUnitsAndFullyPaidItems) {
  AddSession("s1", "t1", 24000);
  AddItem("i-coffee", "s1", "Coffee", 4000, 3, 1);
  AddItem("i-cake", "s1", "Cake", 6000, 2, 2, "2026-03-14T18:02:00");
  AddItemOption("op-cake", "i-cake", "Cream", 1000, 0);

  // The restored cart holds only the 2 unpaid coffees, 8000, yet the stored quantity stays 3
  // because the paid unit is added back.
  TCartLineList cart = CartOf(Snapshot("t1"));
  Save("t1", cart, 8000);

  EXPECT_EQ(ItemRow("i-coffee"), "3/1");
  // The cake is paid in full: not in the cart, yet kept with its option so that a
  // refund of its item payment can give the units back.
  EXPECT_EQ(ItemRow("i-cake"), "2/2");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_order_item_options WHERE table_order_item_id = 'i-cake'"), 1);

  // Removing the coffee's unpaid units leaves its paid unit.
  TCartLineList empty;
  // An empty cart drops the 2 unpaid coffees: 3/1 becomes 1/1.
  Save("t1", empty, 0);
  EXPECT_EQ(ItemRow("i-coffee"), "1/1");
  EXPECT_EQ(ItemRow("i-cake"), "2/2");
  // An item nobody paid for disappears with the cart line.
  TCartLineList withTea;
  withTea.push_back(Line("", "Tea", 3000, 1));
  Save("t1", withTea, 3000);
  // Read after the save, since an empty id is replaced by a generated one.
  const QString teaId = withTea[0]->LineId;
  TCartLineList none;
  // Tea has paid 0, so leaving it out of the cart deletes its row.
  Save("t1", none, 0);
  EXPECT_EQ(ItemRow(teaId), "<none>");
}

// 12000 total less the 8000 paid item split leaves 4000. Saving the restored 4000 cart must not
// lower the session total to 4000, or the split would be subtracted twice.
TEST_F(TableOrderRepositoryTest, ItemSplitPaymentIsNotSubtractedTwiceAfterARestore) {
  // Three coffees; two paid by an item split (8,000).
  AddSession("s1", "t1", 12000);
  AddItem("i-coffee", "s1", "Coffee", 4000, 3, 2);
  AddPayment("p-items", "s1", "item_split", 8000, "paid",
             R"({"mode":"item","lines":[{"table_order_item_id":"i-coffee","qty":2}]})");
  EXPECT_EQ(repo_.GetRemainingAmount("s1"), 4000);

  // The sales screen reopens the table: the cart holds the one unpaid coffee.
  TCartLineList cart = CartOf(Snapshot("t1"));
  ASSERT_EQ(cart.size(), 1u);
  Save("t1", cart, 4000);

  EXPECT_EQ(Scalar("SELECT total_amount FROM table_orders WHERE table_order_id = 's1'"), 12000);
  EXPECT_EQ(repo_.GetRemainingAmount("s1"), 4000);
  EXPECT_EQ(repo_.GetTablePaidAmount("t1"), 8000);

  // A refunded item payment no longer counts as paid.
  Exec("UPDATE orders SET payment_status = 'refunded' WHERE order_id = 'p-items';"
       "UPDATE table_order_items SET paid_quantity = 0 WHERE table_order_item_id = 'i-coffee'");
  TCartLineList all = CartOf(Snapshot("t1"));
  Save("t1", all, 12000);
  EXPECT_EQ(repo_.GetRemainingAmount("s1"), 12000);
}

TEST_F(TableOrderRepositoryTest, FirstSaveCreatesTheSessionWithNullOrderAndNewLineIds) {
  TCartLineList cart;
  cart.push_back(Line("", "Bibimbap", 9000, 2));
  // An option with an empty name; the expectation below shows it stored under the menu name,
  // "Bibimbap", at sort position 1.
  TCartLineOption unnamed = Option("", 1000);
  cart[0]->AddOption(Option("Egg", 500));
  cart[0]->AddOption(unnamed);
  // A blank order id ("   ") is stored as NULL, not as spaces.
  Save("t1", cart, 21000, "   ");

  const QString id = cart[0]->LineId;
  // The new line id is generated as a 36-character string.
  EXPECT_EQ(id.size(), 36);
  EXPECT_EQ(Text("SELECT order_id FROM table_orders WHERE table_id = 't1'"), "<null>");
  // "2" comes from Save's default guest count.
  EXPECT_EQ(Text("SELECT status || ':' || total_amount || ':' || guest_count FROM table_orders"), "active:21000:2");
  EXPECT_EQ(ItemRow(id), "2/0");
  // Options in their order; an option without a name carries the menu's name.
  EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(option_item_name_snapshot || '@' || display_sort_order, ',') "
                                "FROM (SELECT * FROM table_order_item_options WHERE table_order_item_id = '%1' "
                                "ORDER BY display_sort_order)")
                     .arg(id)),
            "Egg@0,Bibimbap@1");

  // The session closes by its (missing) order.
  EXPECT_TRUE(repo_.CloseByOrder("t1", ""));
  EXPECT_FALSE(repo_.HasActiveSession("t1"));
}

TEST_F(TableOrderRepositoryTest, LinesKeepTheirCartOrderAcrossSaves) {
  TCartLineList cart;
  // Six lines, then three rounds of restore, append one line and save. Round 0 saves 7 lines for
  // 7000; each round must keep the earlier order.
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) cart.push_back(Line("", name, 1000, 1));
  Save("t1", cart, 6000);
  for (int round = 0; round < 3; ++round) {
    TCartLineList again = CartOf(Snapshot("t1"));
    again.push_back(Line("", QString("G%1").arg(round), 1000, 1));
    Save("t1", again, 1000 * static_cast<std::int64_t>(again.size()));
  }
  QStringList names;
  for (const auto& line : Snapshot("t1").Lines) names << line.MenuNameSnapshot;
  EXPECT_EQ(names.join(','), "A,B,C,D,E,F,G0,G1,G2");
}

TEST_F(TableOrderRepositoryTest, LineIdOfAnotherSessionIsNotTakenOver) {
  AddSession("s2", "t2", 5000);
  AddItem("shared-id", "s2", "Soup", 5000, 1);
  TCartLineList cart;
  // "shared-id" belongs to session s2, so it must not be moved to t1. Of the two "dup" lines, the
  // first keeps the id and the second gets a new one.
  cart.push_back(Line("shared-id", "Noodles", 7000, 1));
  cart.push_back(Line("dup", "Rice", 1000, 1));
  cart.push_back(Line("dup", "Rice", 1000, 1));
  Save("t1", cart, 9000);
  EXPECT_NE(cart[0]->LineId, "shared-id");
  EXPECT_EQ(cart[1]->LineId, "dup");
  EXPECT_NE(cart[2]->LineId, "dup");
  EXPECT_EQ(Text("SELECT table_order_id FROM table_order_items WHERE table_order_item_id = 'shared-id'"), "s2");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_order_items WHERE menu_name_snapshot = 'Rice'"), 2);
}

TEST_F(TableOrderRepositoryTest, TwoActiveSessionsAreRefusedAndNothingChanges) {
  AddSession("s1", "t1", 1000);
  // Two active sessions seeded for one table. Load and save both refuse, with messages that differ
  // only in their last words.
  AddSession("s1b", "t1", 2000);
  TActiveTableOrderSnapshot snapshot;
  try {
    repo_.LoadActiveSnapshot("t1", snapshot);
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.Message(), "Multiple active table orders were found for table t1. Resolve duplicate active sessions "
                           "before continuing.");
  }
  TCartLineList cart;
  cart.push_back(Line("", "Tea", 3000, 1));
  try {
    Save("t1", cart, 3000);
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_EQ(e.Message(), "Multiple active table orders were found for table t1. Resolve duplicate active sessions "
                           "before saving.");
  }
  // The refused save wrote no items.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_order_items"), 0);
}

TEST_F(TableOrderRepositoryTest, AmountsBeyondThirtyTwoBitsAreRefusedNotCut) {
  struct Case {
    const char* what;
    std::int64_t total;
    std::int64_t price;
    std::int64_t optionDelta;
  };
  // One value just outside the signed 32-bit range for each field: 2^31 total, 3,000,000,000
  // price, and −2^31−1 option delta.
  const Case cases[] = {
      {"Table order total", 2147483648LL, 1000, 0},
      {"Table order item price", 1000, 3000000000LL, 0},
      {"Table order option price", 1000, 1000, -2147483649LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TCartLineList cart;
    cart.push_back(Line("", "Wine", c.price, 1));
    // A zero delta means the case adds no option.
    if (c.optionDelta != 0) cart[0]->AddOption(Option("Vintage", c.optionDelta));
    try {
      Save("t1", cart, c.total);
      FAIL() << "no error";
    } catch (const AppError& e) {
      EXPECT_THAT(e.Message().toStdString(), HasSubstr(std::string(c.what) + " is out of range"));
    }
    // Each refused save leaves no session row, so the range check comes before anything is
    // committed.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_orders"), 0);
  }
  // The largest amount that fits is stored as it is.
  TCartLineList cart;
  cart.push_back(Line("", "Wine", 2147483647LL, 1));
  // 2^31−1 is the largest accepted value.
  Save("t1", cart, 2147483647LL);
  EXPECT_EQ(Scalar("SELECT total_amount FROM table_orders"), 2147483647LL);

  AddOrder("o-big");
  // A settlement amount of 2^32 is refused in the same way, and no settlement row is written.
  EXPECT_THROW(repo_.InsertSettlement(Snapshot("t1").TableOrderId, "o-big", "full", 2, 0, 4294967296LL, "", ""),
               AppError);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_order_settlements"), 0);
}

// Total 50000. The paid 20000 leaves 30000. The pending 5000 is ignored. Another 40000 brings the
// paid sum to 60000, yet remaining is clamped at 0 and the table's paid amount is reported as
// 50000. A blank session id or an unknown table gives 0.
TEST_F(TableOrderRepositoryTest, RemainingAmountCountsPaidChildOrdersAndNeverGoesNegative) {
  AddSession("s1", "t1", 50000);
  AddPayment("p1", "s1", "amount_split", 20000);
  EXPECT_EQ(repo_.GetRemainingAmount("s1"), 30000);
  AddPayment("p-pending", "s1", "amount_split", 5000, "pending");
  EXPECT_EQ(repo_.GetRemainingAmount("s1"), 30000);
  AddPayment("p2", "s1", "amount_split", 40000);
  EXPECT_EQ(repo_.GetRemainingAmount("s1"), 0);
  EXPECT_EQ(repo_.GetTableRemainingAmount("t1"), 0);
  EXPECT_EQ(repo_.GetTablePaidAmount("t1"), 50000);
  EXPECT_EQ(repo_.GetRemainingAmount(" "), 0);
  EXPECT_EQ(repo_.GetTablePaidAmount("t2"), 0);
}

TEST_F(TableOrderRepositoryTest, PaidQuantityUpdatesStayWithinTheItem) {
  struct Case {
    int quantity, paid;
    bool add;
    int delta;
    const char* error;  // nullptr when the update goes through
    int paidAfter;
  };
  // Paid 2 of 4. Adding 2 reaches 4; adding 3 exceeds the 2 unpaid and is refused, leaving 2.
  // Subtracting 3 exceeds the 2 paid and is refused. Adding 0 and subtracting −1 go through with
  // no change.
  const Case cases[] = {
      {4, 2, true, 2, nullptr, 4},
      {4, 2, true, 3, "선택 수량이 남은 품목 수량을 초과합니다.", 2},
      {4, 2, true, 0, nullptr, 2},
      {4, 2, false, 2, nullptr, 0},
      {4, 2, false, 3, "환불 수량이 기결제 품목 수량을 초과합니다.", 2},
      {4, 2, false, -1, nullptr, 2},
  };
  AddSession("s1", "t1", 1000);
  int n = 0;
  for (const Case& c : cases) {
    // A fresh item for each case, so one case's result cannot affect the next.
    const QString id = QString("item-%1").arg(n++);
    SCOPED_TRACE(id.toStdString());
    AddItem(id, "s1", "X", 100, c.quantity, c.paid);
    try {
      if (c.add)
        repo_.AddPaidQuantity(id, c.delta);
      else
        repo_.SubtractPaidQuantity(id, c.delta);
      EXPECT_EQ(c.error, nullptr);
    } catch (const AppError& e) {
      ASSERT_NE(c.error, nullptr);
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.error));
    }
    EXPECT_EQ(Scalar(QString("SELECT paid_quantity FROM table_order_items WHERE table_order_item_id = '%1'").arg(id)),
              c.paidAfter);
  }
  EXPECT_THROW(repo_.AddPaidQuantity("unknown", 1), AppError);
}

TEST_F(TableOrderRepositoryTest, UnpaidQuantity) {
  AddSession("s1", "t1", 1000);
  AddItem("a", "s1", "A", 100, 5, 2);
  AddItem("over", "s1", "B", 100, 2, 5);
  // 5 − 2 = 3. The id is trimmed, so " a " finds "a". An over-paid 2/5 item gives 0, not −3; an
  // unknown or empty id gives −1.
  EXPECT_EQ(repo_.GetUnpaidQuantity("a"), 3);
  EXPECT_EQ(repo_.GetUnpaidQuantity(" a "), 3);
  EXPECT_EQ(repo_.GetUnpaidQuantity("over"), 0);
  EXPECT_EQ(repo_.GetUnpaidQuantity("unknown"), -1);
  EXPECT_EQ(repo_.GetUnpaidQuantity(""), -1);
}

TEST_F(TableOrderRepositoryTest, SettlementQueries) {
  AddSession("s1", "t1", 90000, 4);
  AddPayment("pre-1", "s1", "pre_payment", 10000, "paid", "", 4, 0, "none", "2026-03-14T18:10:00");
  AddPayment("pre-2", "s1", "pre_payment", 5000, "refunded", "", 4, 0, "completed", "2026-03-14T18:20:00");
  AddPayment("pre-0", "s1", "pre_payment", 7000, "paid", "", 4, 0, "none", "2026-03-14T18:05:00");
  AddPayment("eq-1", "s1", "equal_split", 20000, "paid", "", 4, 1, "none", "2026-03-14T19:00:00");
  AddPayment("eq-2", "s1", "equal_split", 20000, "paid", "", 3, 2, "completed", "2026-03-14T19:10:00");
  AddPayment("eq-3", "s1", "equal_split", 20000, "paid", "", 5, 1, "pending", "2026-03-14T19:10:00");

  // eq-1 counts 1 share and eq-3 (refund only pending) 1; eq-2's 2 shares are not counted.
  EXPECT_EQ(repo_.GetPaidShareCount("s1"), 2);  // the completed refund's shares are free again
  EXPECT_EQ(repo_.GetLastEqualSplitGuestCount("s1"), 5);  // same second: the one written last
  EXPECT_TRUE(repo_.HasSplitSettlement("s1"));
  EXPECT_TRUE(repo_.HasPrePayment("s1"));
  QStringList ids;
  repo_.ListPrePaymentOrderIds("s1", ids);
  // pre-2 is a refunded order and is left out; the rest come in created_at order, 18:05 before
  // 18:10.
  EXPECT_THAT(ids, ElementsAre("pre-0", "pre-1"));
  QString latest;
  repo_.GetLatestOpenSettlementOrderId("s1", latest);
  EXPECT_EQ(latest, "eq-3");

  AddSession("s2", "t2", 1000);
  EXPECT_FALSE(repo_.HasSplitSettlement("s2"));
  EXPECT_FALSE(repo_.HasPrePayment("s2"));
  EXPECT_EQ(repo_.GetLastEqualSplitGuestCount("s2"), 0);
  repo_.GetLatestOpenSettlementOrderId("s2", latest);
  EXPECT_EQ(latest, "");
}

TEST_F(TableOrderRepositoryTest, SettlementRowsAndRefundMarks) {
  AddSession("s1", "t1", 30000);
  AddOrder("o-part");
  // A blank payment attempt id is stored as NULL; created_at is the fixture clock's time shown in
  // the expectation.
  repo_.InsertSettlement("s1", "o-part", "amount_split", 3, 0, 10000, "  ", R"({"requested_amount":10000})");
  EXPECT_EQ(Text("SELECT settlement_kind || ':' || quoted_amount || ':' || refund_status || ':' || "
                 "IFNULL(payment_attempt_id, 'null') || ':' || created_at FROM table_order_settlements"),
            "amount_split:10000:none:null:2026-03-14T19:30:00");

  QString id, kind, session, status, meta;
  ASSERT_TRUE(repo_.FindRefundableSettlement("o-part", id, kind, session, status, meta));
  EXPECT_EQ(kind, "amount_split");
  EXPECT_EQ(session, "s1");
  EXPECT_EQ(status, "none");
  EXPECT_EQ(meta, R"({"requested_amount":10000})");

  repo_.SetSettlementRefundStatus(id, "pending");
  EXPECT_EQ(Text("SELECT refund_status FROM table_order_settlements"), "pending");
  // The status is stored exactly as given, including the capital letter.
  repo_.SetSettlementRefundStatus(id, "Completed");
  // A completed refund in any letter case is not refundable, but the row is still read.
  EXPECT_FALSE(repo_.FindRefundableSettlement("o-part", id, kind, session, status, meta));
  EXPECT_EQ(status, "Completed");
  EXPECT_EQ(session, "s1");
  // Marking a refund stores a lowercase "completed" together with the given time.
  repo_.MarkSettlementRefunded(id, "2026-03-14T21:00:00");
  EXPECT_EQ(Text("SELECT refund_status || ' ' || refunded_at FROM table_order_settlements"),
            "completed 2026-03-14T21:00:00");
  EXPECT_FALSE(repo_.FindRefundableSettlement("unknown", id, kind, session, status, meta));
  // A miss clears the output id to "".
  EXPECT_EQ(id, "");
}

TEST_F(TableOrderRepositoryTest, CloseByOrderAndReopen) {
  AddOrder("o-main");
  AddSession("s1", "t1", 1000);
  Exec("UPDATE table_orders SET order_id = 'o-main' WHERE table_order_id = 's1'");
  // An order id that does not match leaves the session active and returns false.
  EXPECT_FALSE(repo_.CloseByOrder("t1", "o-other"));
  EXPECT_TRUE(repo_.HasActiveSession("t1"));
  EXPECT_TRUE(repo_.CloseByOrder("t1", "o-main"));
  EXPECT_EQ(Text("SELECT status || ' ' || closed_at FROM table_orders WHERE table_order_id = 's1'"),
            "closed 2026-03-14T19:30:00");

  repo_.ReopenSession("s1");
  EXPECT_EQ(Text("SELECT status || ' ' || IFNULL(closed_at, 'null') FROM table_orders WHERE table_order_id = 's1'"),
            "active null");

  // New guests sat down after the table was closed: reopening the old session
  // would give the table two active sessions.
  repo_.CloseByOrder("t1", "o-main");
  AddSession("s-new", "t1", 3000);
  try {
    // Refused because s-new is now active on t1. s1 stays closed, and the table keeps one active
    // session.
    repo_.ReopenSession("s1");
    FAIL() << "no error";
  } catch (const AppError& e) {
    EXPECT_THAT(e.Message().toStdString(), HasSubstr("already has another active table order"));
  }
  EXPECT_EQ(repo_.CountActiveSessions("t1"), 1);
  EXPECT_EQ(Text("SELECT status FROM table_orders WHERE table_order_id = 's1'"), "closed");
}

}  // namespace
