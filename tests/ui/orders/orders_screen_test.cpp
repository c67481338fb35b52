/*
 * Exercises TfrmOrdersMain against the table-test database. The screen loads the current business
 * day's orders and running table sessions into Rows and splits them into a working and a completed
 * list. For the selected row it offers a status step, cancel and print. Selection is tracked by
 * order id, so a reload keeps the same order selected. Hooks let tests replace the print choice
 * and the reprint run, and ScriptedMessageBoxes answers confirmations in order. The clock is
 * pinned in SetUp so the screen's business date matches the fixture orders.
 */
#include "core/app_locale.h"
#include "domain/order_fixtures.h"
#include "domain/order_repository.h"
#include "domain/payment_attempt_repository.h"
#include "domain/table_fixture.h"
#include "domain/printer_route_rule_repository.h"
#include "domain/table_merge_service.h"
#include "core/cp949_codec.h"
#include "support/fake_tcp_printer.h"
#include "support/message_box_script.h"
#include "ui/kit/app_tile_button.h"
#include "ui/orders/orders_screen.h"
#include "ui/popups/receipt_preview.h"

#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

// A business day (2026-03-02) with orders in every status and channel, and one
// running table session.
class OrdersScreenTest : public TableDbTest {
 protected:
  void SetUp() override {
    TableDbTest::SetUp();
    clock_ = std::make_unique<ScopedClock>(QDateTime(QDate(2026, 3, 2), QTime(14, 0, 0)));
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  }
  void TearDown() override {
    clock_.reset();
    TableDbTest::TearDown();
  }

  // Every order gets one 4500 line. By default it is on the pos channel, payment is pending, and
  // it falls on the fixture business day.
  static void AddOrder(const QString& id, const QString& number, const QString& status, const QString& type,
                       const QString& channel = "pos", const QString& paymentStatus = "pending",
                       const QString& businessDate = "20260302") {
    TOrderDraft d = OrderFixtures::MakeDraft(id, 4500);
    d.DisplayOrderNo = number;
    d.BusinessDate = businessDate;
    d.OrderStatus = status;
    d.OrderType = type;
    d.SalesChannel = channel;
    d.PaymentStatus = paymentStatus;
    TOrderRepository().SaveOrder(d, OrderFixtures::Lines({OrderFixtures::MakeLine(id + "-l", "아메리카노", 4500, 1)}));
  }

  static void AddFixtureDay() {
    AddOrder("o-pend", "20260302-01-0001", "PENDING", "TAKEOUT");
    // The lowercase "placed" is still listed and offered a step, unlike the lowercase "pending"
    // below.
    AddOrder("o-placed", "20260302-01-0002", "placed", "store");
    AddOrder("o-conf", "20260302-01-0003", "CONFIRMED", "store", "kiosk");
    AddOrder("o-cook", "20260302-01-0004", "COOKING", "store", "qr");
    AddOrder("o-ready-take", "20260302-01-0005", "READY", "TAKEOUT");
    AddOrder("o-ready-store", "20260302-01-0006", "READY", "store", "online");
    AddOrder("o-ready-deliv", "20260302-01-0007", "READY", "DELIVERY", "online");
    AddOrder("o-disp", "20260302-01-0008", "DISPATCHED", "DELIVERY", "online");
    AddOrder("o-pick-deliv", "20260302-01-0009", "PICKED_UP", "DELIVERY", "online");
    AddOrder("o-pick-take", "20260302-01-0010", "PICKED_UP", "TAKEOUT");
    AddOrder("o-served", "20260302-01-0011", "SERVED", "store", "pos", "paid");
    AddOrder("o-deliv", "20260302-01-0012", "DELIVERED", "DELIVERY", "online", "paid");
    AddOrder("o-canc", "20260302-01-0013", "CANCELLED", "store");
    AddOrder("o-refund", "20260302-01-0014", "REFUNDED", "store", "pos", "refunded");
    // A lowercase "pending" is not listed, because statuses are compared exactly.
    AddOrder("o-lower", "20260302-01-0015", "pending", "store");
    AddOrder("o-yesterday", "20260301-01-0001", "PENDING", "store", "pos", "pending", "20260301");
    AddSession("s-1", "t1", 12000, 3);
    AddItem("si-1", "s-1", "김치찌개", 9000, 1);
  }

  // A linear search over the loaded rows; it returns null if the id is not listed.
  static const TOrderListItem* Find(const TfrmOrdersMain& screen, const QString& id) {
    for (const TOrderListItem& r : screen.Rows())
      if (r.UniqueId == id) return &r;
    return nullptr;
  }

  // Returns an empty string when no order has the id.
  static QString Status(const QString& id) {
    Statement q = Db().NewQuery("SELECT order_status FROM orders WHERE order_id = :id");
    q.Bind("id", id);
    return q.Step() ? q.Text(0) : QString();
  }

  std::unique_ptr<ScopedClock> clock_;
};

}  // namespace

TEST_F(OrdersScreenTest, ListsSplitWorkingAndCompletedAndOfferTheNextStepOfEachStatus) {
  AddFixtureDay();
  TfrmOrdersMain screen;
  EXPECT_EQ(Find(screen, "o-refund"), nullptr);     // outside the listed statuses
  EXPECT_EQ(Find(screen, "o-lower"), nullptr);      // compared exactly
  EXPECT_EQ(Find(screen, "o-yesterday"), nullptr);  // another business day
  ASSERT_NE(Find(screen, "s-1"), nullptr);
  // The nine running orders are pend, placed, conf, cook, the three READY ones, disp and
  // pick-deliv; the session makes ten.
  EXPECT_EQ(screen.WorkingList()->count(), 10);  // session + 9 running orders
  // pick-take, served, deliv and canc are the four completed ones. With the nine running orders
  // that makes 13, the 15 orders minus refund, lower and yesterday.
  EXPECT_EQ(screen.CompletedList()->count(), 4);
  EXPECT_EQ(screen.WorkingTitleLabel()->text(), "조리 중인 주문 10");
  EXPECT_EQ(screen.CompletedTitleLabel()->text(), "오늘 완료된 주문 4");

  // For READY orders the next step depends on the order type. A picked-up delivery can still be
  // marked delivered but no longer cancelled.
  struct Case {
    const char* id;
    const char* caption;  // empty: no status button
    bool cancel;
  } cases[] = {
      {"o-pend", "주문 확정", true},        {"o-placed", "주문 확정", true},    {"o-conf", "조리 시작", true},
      {"o-cook", "조리 완료", true},        {"o-ready-take", "픽업 완료", true}, {"o-ready-store", "서빙 완료", true},
      {"o-ready-deliv", "배차 등록", true}, {"o-disp", "픽업 완료", true},      {"o-pick-deliv", "배달 완료", false},
      {"o-pick-take", "", false},          {"o-served", "", false},            {"o-canc", "", false},
      {"s-1", "", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(screen.SelectOrderById(c.id)) << c.id;
    EXPECT_EQ(!screen.StatusButton()->isHidden(), *c.caption != '\0') << c.id;
    if (*c.caption) {
      EXPECT_EQ(screen.StatusButton()->Caption(), c.caption) << c.id;
    }
    EXPECT_EQ(!screen.CancelButton()->isHidden(), c.cancel) << c.id;
  }
  // A running table session: its table's name, the help button, no view order.
  ASSERT_TRUE(screen.SelectOrderById("s-1"));
  EXPECT_EQ(screen.TitleLabel()->text(), "1");
  EXPECT_FALSE(screen.HelpButton()->isHidden());
  EXPECT_TRUE(screen.ViewOrderButton()->isHidden());
  ASSERT_TRUE(screen.SelectOrderById("o-pend"));
  EXPECT_EQ(screen.TitleLabel()->text(), "포장");
  EXPECT_EQ(screen.NumberLabel()->text(), "#20260302-01-0001");
  EXPECT_EQ(screen.StatusChipLabel()->text(), "접수 대기");
}

TEST_F(OrdersScreenTest, EachStatusStepIsSavedAndLogged) {
  struct Case {
    const char* status;
    const char* type;
    const char* next;
  } cases[] = {
      {"PENDING", "store", "CONFIRMED"},   {"CONFIRMED", "store", "COOKING"}, {"COOKING", "store", "READY"},
      {"READY", "TAKEOUT", "PICKED_UP"},   {"READY", "DELIVERY", "DISPATCHED"}, {"READY", "store", "SERVED"},
      {"DISPATCHED", "DELIVERY", "PICKED_UP"}, {"PICKED_UP", "delivery", "DELIVERED"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString id = QStringLiteral("o-%1").arg(++n);
    // Order numbers are padded to four digits, so they sort like real ones.
    AddOrder(id, QStringLiteral("20260302-01-%1").arg(n, 4, 10, QLatin1Char('0')), c.status, c.type);
  }
  TfrmOrdersMain screen;
  n = 0;
  for (const Case& c : cases) {
    const QString id = QStringLiteral("o-%1").arg(++n);
    ASSERT_TRUE(screen.SelectOrderById(id));
    screen.StatusAction();
    EXPECT_EQ(Status(id), c.next) << c.status << " " << c.type;
    // Each step writes exactly one status log row for its order.
    Statement q = Db().NewQuery("SELECT COUNT(*) FROM order_status_logs WHERE order_id = :id");
    q.Bind("id", id);
    ASSERT_TRUE(q.Step());
    EXPECT_EQ(q.Int64(0), 1) << c.status;
  }
}

TEST_F(OrdersScreenTest, SelectionFollowsTheOrderAcrossARefreshSoAnActionNeverHitsAnother) {
  AddOrder("o-a", "20260302-01-0001", "PENDING", "store");
  AddOrder("o-b", "20260302-01-0002", "COOKING", "store");
  TfrmOrdersMain screen;
  ASSERT_TRUE(screen.SelectOrderById("o-a"));
  // The index is kept to show that the row moved while the selection did not.
  const int before = screen.SelectedIndex();
  // A new order arrives meanwhile; sorted newest first it takes the row the
  // selected order had.
  AddOrder("o-c", "20260302-01-0003", "PENDING", "store");
  // o-c sorts first as the newest, pushing o-a down a row. The screen reselects o-a by its id.
  screen.ReloadData();
  ASSERT_NE(screen.SelectedRow(), nullptr);
  EXPECT_EQ(screen.SelectedRow()->UniqueId, "o-a");
  EXPECT_NE(screen.SelectedIndex(), before);
  // The step lands on o-a, not on the order now at its old index.
  screen.StatusAction();
  EXPECT_EQ(Status("o-a"), "CONFIRMED");
  EXPECT_EQ(Status("o-c"), "PENDING");
  EXPECT_EQ(Status("o-b"), "COOKING");
  // Still the same order after the reload the step made.
  EXPECT_EQ(screen.SelectedRow()->UniqueId, "o-a");
}

TEST_F(OrdersScreenTest, APaidOrderIsNotCancelledWithoutARefundAnUnpaidOneIsAfterAYes) {
  AddOrder("o-paid", "20260302-01-0001", "CONFIRMED", "store", "pos", "paid");
  AddOrder("o-open", "20260302-01-0002", "PENDING", "store");
  TfrmOrdersMain screen;
  ScriptedMessageBoxes boxes;
  ASSERT_TRUE(screen.SelectOrderById("o-paid"));
  // A paid order gets only an Ok notice pointing to a refund; no confirmation is asked and the
  // status stays.
  boxes.Answer(MsgResult::Ok);
  screen.CancelSelectedOrder();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Requests()[0].Text, "결제된 주문은 여기서 취소할 수 없습니다. 매출 내역에서 환불해 주세요.");
  EXPECT_EQ(Status("o-paid"), "CONFIRMED");

  ASSERT_TRUE(screen.SelectOrderById("o-open"));
  // No at the confirmation leaves the order as it was.
  boxes.Answer(MsgResult::No);
  screen.CancelSelectedOrder();
  EXPECT_EQ(Status("o-open"), "PENDING");
  boxes.Answer(MsgResult::Yes);
  screen.CancelSelectedOrder();
  EXPECT_EQ(boxes.Requests().back().Text, "이 주문을 정말 취소하시겠습니까?");
  EXPECT_EQ(Status("o-open"), "CANCELLED");
  EXPECT_EQ(boxes.Unexpected(), 0);
  // The cancelled order moved to the completed list, struck through.
  ASSERT_TRUE(screen.SelectOrderById("o-open"));
  // A cancelled order shows its total struck through and can no longer be cancelled.
  EXPECT_TRUE(screen.TotalLabel()->font().strikeOut());
  EXPECT_TRUE(screen.CancelButton()->isHidden());
}

TEST_F(OrdersScreenTest, AnOrderWhoseCardApprovalAwaitsRecoveryIsNotCancelled) {
  // The card was charged, then storing the payment failed: the order is still
  // pending and only the attempt knows about the money.
  AddOrder("o-rec", "20260302-01-0001", "PENDING", "store");
  TPaymentAttemptDraft attempt;
  attempt.PaymentAttemptId = "pa-1";
  attempt.OrderId = "o-rec";
  attempt.TerminalId = "T1";
  attempt.PaymentMethod = "card";
  attempt.Amount = 4500;
  attempt.ApprovalStatus = "approved";
  attempt.FinalizationStatus = "pending";
  // Approved but not finalised, with recovery required: the order row alone still looks unpaid.
  attempt.RecoveryStatus = "required";
  TPaymentAttemptRepository().Upsert(attempt);
  TfrmOrdersMain screen;
  ScriptedMessageBoxes boxes;
  ASSERT_TRUE(screen.SelectOrderById("o-rec"));
  boxes.Answer(MsgResult::Ok);
  // Cancel is refused with a notice, without asking for a confirmation.
  screen.CancelSelectedOrder();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Requests()[0].Text,
            "카드 승인이 저장되지 않은 주문은 취소할 수 없습니다. 결제 복구를 먼저 진행해 주세요.");
  EXPECT_EQ(Status("o-rec"), "PENDING");
}

TEST_F(OrdersScreenTest, TheRunningOrderOfATableMergedAwayIsNotLeftAsAWorkingOrder) {
  AddOrder("o-s1", "20260302-01-0001", "PENDING", "store", "pos_table");
  AddOrder("o-s2", "20260302-01-0002", "PENDING", "store", "pos_table");
  AddOrder("o-paid", "20260302-01-0003", "CONFIRMED", "store", "pos_table", "paid");
  AddSession("s1", "t1", 12000, 2);
  AddSession("s2", "t2", 8000, 2);
  AddSession("s3", "t3", 9000, 2, "closed");
  // Links each table session to its order, so merging moves what the order stands for.
  Exec("UPDATE table_orders SET order_id = 'o-s1' WHERE table_order_id = 's1'");
  Exec("UPDATE table_orders SET order_id = 'o-s2' WHERE table_order_id = 's2'");
  Exec("UPDATE table_orders SET order_id = 'o-paid' WHERE table_order_id = 's3'");
  AddItem("i1", "s1", "김치찌개", 12000, 1);
  AddItem("i2", "s2", "된장찌개", 8000, 1);
  // Merging t2 into t1 moves t2's items onto table 1.
  const TTableMergeResult merged = TTableMergeService().Merge("t1", "t2");
  ASSERT_TRUE(merged.Success) << merged.Message.toStdString();
  TfrmOrdersMain screen;
  EXPECT_EQ(Find(screen, "o-s2"), nullptr);  // its items are on table 1 now
  ASSERT_NE(Find(screen, "s1"), nullptr);
  // Table 1 now carries both sessions' items: 12000 + 8000 = 20000.
  EXPECT_EQ(Find(screen, "s1")->TotalAmount, 20000);
  ASSERT_NE(Find(screen, "o-paid"), nullptr);  // a paid table order goes on to the kitchen
}

TEST_F(OrdersScreenTest, ATableSessionIsCancelledOnlyOnTheTableScreen) {
  AddSession("s-1", "t1", 12000, 3);
  TfrmOrdersMain screen;
  ScriptedMessageBoxes boxes;
  ASSERT_TRUE(screen.SelectOrderById("s-1"));
  boxes.Answer(MsgResult::Ok);
  // Cancel only shows the notice; the session is left active.
  screen.CancelSelectedOrder();
  EXPECT_EQ(boxes.Unexpected(), 0);
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Requests()[0].Text, "테이블 주문은 테이블 화면에서만 취소할 수 있습니다.");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM table_orders WHERE status = 'active'"), 1);
}

TEST_F(OrdersScreenTest, ABusyDayListsEveryOrderBeyondAHundred) {
  // 130 orders, more than a hundred. The first five are running and the rest served.
  for (int i = 1; i <= 130; ++i)
    AddOrder(QStringLiteral("o-%1").arg(i), QStringLiteral("20260302-01-%1").arg(i, 4, 10, QLatin1Char('0')),
             i <= 5 ? "PENDING" : "SERVED", "store");
  TfrmOrdersMain screen;
  EXPECT_EQ(screen.Rows().size(), 130u);
  // The oldest numbers sort last; they are still there and still workable.
  EXPECT_EQ(screen.WorkingList()->count(), 5);
  EXPECT_EQ(screen.CompletedList()->count(), 125);
  // The oldest order sorts last, yet it is still in Rows and can be selected.
  EXPECT_TRUE(screen.SelectOrderById("o-1"));
}

TEST_F(OrdersScreenTest, ReprintsGoToThePreviewWithTheirTargetAndUnpaidReceiptsAreRefused) {
  AddOrder("o-open", "20260302-01-0001", "PENDING", "store");
  AddSession("s-1", "t1", 9000, 2);
  AddItem("si-1", "s-1", "김치찌개", 9000, 1);
  TfrmOrdersMain screen;
  ScriptedMessageBoxes boxes;
  int choice = 0;
  QStringList calls;
  // The hook returns the option the test has set in choice: 0 cancels, 1 is the customer receipt,
  // 2 the kitchen ticket, 3 the table bill.
  screen.Hooks().ChoosePrint = [&](QWidget*, bool) { return choice; };
  screen.Hooks().ExecuteReprint = [&](QWidget*, const QString& text, const QByteArray& bytes, const QString& target,
                                      const QString& orderId, const QString& tableOrderId, const QString& type,
                                      const QString& scope, const std::vector<TKitchenTicket>&) {
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(text.isEmpty());
    // Each reprint is recorded as target|order|table order|type|scope for the comparison at the
    // end.
    calls << QStringList{target, orderId, tableOrderId, type, scope}.join('|');
  };
  ASSERT_TRUE(screen.SelectOrderById("o-open"));
  choice = 1;  // customer receipt of an unpaid order
  // A customer receipt for an unpaid order is refused with a notice and never reaches the hook.
  screen.PrintSelectedOrder();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Requests()[0].Text, "결제 완료된 주문만 고객용 영수증을 재출력할 수 있습니다.");
  choice = 2;
  screen.PrintSelectedOrder();
  ASSERT_TRUE(screen.SelectOrderById("s-1"));
  choice = 3;
  screen.PrintSelectedOrder();
  choice = 0;
  // Choice 0 prints nothing. Only the kitchen reprint and the table bill reach the hook.
  screen.PrintSelectedOrder();
  EXPECT_EQ(calls, QStringList({"order|o-open||kitchen|kitchen", "table_order||s-1|bill|receipt"}));
}

// A kitchen ticket printed again goes where the sale sent it: each kitchen
// printer gets the lines its routes give it, for an order and a table alike.
TEST_F(OrdersScreenTest, AKitchenReprintFollowsTheKitchenRoutes) {
  FakeTcpPrinter main;
  FakeTcpPrinter bar;
  SaveLocalTcpPrinter("k-main", "kitchen", main.Port());
  SaveLocalTcpPrinter("k-bar", "kitchen", bar.Port());
  TPrinterRouteRule rule;
  rule.PrinterId = "k-bar";
  rule.RouteType = "menu";
  // The route sends the menu item 아메리카노 to the bar printer. The other lines go to the main kitchen
  // printer, as the checks below expect.
  rule.RouteKey = "menu-아메리카노";
  rule.Priority = 20;
  rule.IsEnabled = true;
  TPrinterRouteRuleRepository().UpsertRule(rule);

  TOrderDraft order = OrderFixtures::MakeDraft("o-two", 9500);
  order.DisplayOrderNo = "20260302-01-0001";
  order.BusinessDate = "20260302";
  TOrderRepository().SaveOrder(order, OrderFixtures::Lines({OrderFixtures::MakeLine("l-1", "아메리카노", 4500, 1),
                                                            OrderFixtures::MakeLine("l-2", "카페라떼", 5000, 1)}));
  AddSession("s-1", "t1", 13500, 2);
  AddItem("si-1", "s-1", "아메리카노", 4500, 1);
  AddItem("si-2", "s-1", "김치찌개", 9000, 1);

  TfrmOrdersMain screen;
  ScriptedMessageBoxes boxes;
  // Always chooses the kitchen ticket.
  screen.Hooks().ChoosePrint = [](QWidget*, bool) { return 2; };
  // The preview as the cashier uses it, its Print pressed once.
  screen.Hooks().ExecuteReprint = [](QWidget*, const QString& text, const QByteArray& bytes, const QString& target,
                                     const QString& orderId, const QString& tableOrderId, const QString& type,
                                     const QString& scope, const std::vector<TKitchenTicket>& tickets) {
    TfrmReceiptPreview preview(nullptr);
    preview.SetDocument(text, bytes);
    preview.SetAudit(target, orderId, tableOrderId, type, scope, tickets);
    preview.Print();
  };
  Cp949Codec codec;
  struct Case {
    const char* id;
    const char* barMenu;
    const char* mainMenu;
  } cases[] = {{"o-two", "아메리카노", "카페라떼"}, {"s-1", "아메리카노", "김치찌개"}};
  // Each case adds one job per printer, so after case n each printer has received n jobs.
  std::size_t n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ++n;
    ASSERT_TRUE(screen.SelectOrderById(c.id));
    screen.PrintSelectedOrder();
    const auto barJobs = bar.WaitForJobs(n);
    const auto mainJobs = main.WaitForJobs(n);
    ASSERT_EQ(barJobs.size(), n);
    ASSERT_EQ(mainJobs.size(), n);
    // Printers receive CP949 bytes, so each menu name is encoded the same way before searching.
    EXPECT_TRUE(barJobs.back().contains(codec.Encode(QString::fromUtf8(c.barMenu))));
    EXPECT_FALSE(barJobs.back().contains(codec.Encode(QString::fromUtf8(c.mainMenu))));
    EXPECT_TRUE(mainJobs.back().contains(codec.Encode(QString::fromUtf8(c.mainMenu))));
    EXPECT_FALSE(mainJobs.back().contains(codec.Encode(QString::fromUtf8(c.barMenu))));
    ASSERT_FALSE(boxes.Requests().empty());
    EXPECT_EQ(boxes.Requests().back().Text, "인쇄가 완료되었습니다.");
  }
  // Both kitchen reprints were logged as successful.
  EXPECT_EQ(Db().ExecScalarInt64("SELECT COUNT(*) FROM order_reprints WHERE reprint_type = 'kitchen' AND "
                                 "print_result = 'success'"),
            2);

  // One routed printer down: the reprint is recorded as failed and names it.
  SaveLocalTcpPrinter("k-bar", "kitchen", FakeTcpPrinter::UnusedPort());
  ASSERT_TRUE(screen.SelectOrderById("o-two"));
  screen.PrintSelectedOrder();
  // The main printer gets its third job even though the bar printer failed.
  EXPECT_EQ(main.WaitForJobs(3).size(), 3u);
  EXPECT_EQ(boxes.Requests().back().Text,
            "인쇄하지 못한 프린터: k-bar. 프린터 설정과 연결 상태를 확인해 주세요. 다시 인쇄하면 이 프린터로만 보냅니다.");
  // The clock is pinned, so reprints can share a created_at; rowid breaks the tie to take the
  // latest.
  Statement q = Db().NewQuery("SELECT print_result, operator_comment FROM order_reprints ORDER BY created_at DESC, rowid DESC");
  ASSERT_TRUE(q.Step());
  EXPECT_EQ(q.Text(0), "failure");
  EXPECT_TRUE(q.Text(1).startsWith("PrintReceipt returned false (k-bar)")) << q.Text(1).toStdString();
}

TEST(OrdersScreenLayout, CompletedListHeightAndShortNumbers) {
  EXPECT_EQ(TfrmOrdersMain::CompletedListHeightFor(7, 1000), 420);  // wanted 504, capped
  // An empty list still gets one 82 px row plus 12: 94.
  EXPECT_EQ(TfrmOrdersMain::CompletedListHeightFor(0, 1000), 94);
  EXPECT_EQ(TfrmOrdersMain::CompletedListHeightFor(1, 1000), 3 * 82 + 12);
  EXPECT_EQ(TfrmOrdersMain::CompletedListHeightFor(4, 400), 180);
  // An available height of 0 applies no cap: 4 × 82 + 12 = 340.
  EXPECT_EQ(TfrmOrdersMain::CompletedListHeightFor(4, 0), 4 * 82 + 12);
  struct Case {
    QString in, out;
  } cases[] = {{"20250101-0001-03", "#0001-03"}, {"A-12", "#A-12"},       {"T1", "#T1"},
               {"123456789012", "#123456789012"}, {"1234567890123", "#-"}, {"1234567-12345678", "#1234567-12345678"},
               {"12345678-12345678", "#-"},       {"X-0007-03", "#X-0007-03"}, {"", "#-"},
               {"테이블-12345", "#테이블-12345"}};
  // This screen-data variant keeps a leading 8-digit part whole ("1234567-12345678") and keeps
  // non-Latin text such as "테이블-12345".
  for (const Case& c : cases) EXPECT_EQ(OrdersScreenData::ShortOrderNumber(c.in), c.out) << c.in.toStdString();
}

TEST_F(OrdersScreenTest, ALanguageChangeReTextsTheCardsAndTheDetailAtOnce) {
  AddFixtureDay();
  TfrmOrdersMain screen;
  ASSERT_TRUE(screen.SelectOrderById("o-ready-deliv"));
  // Kept so the checks below can see that other languages change the status text.
  const QString koreanStatus = screen.RowViews().front().StatusText;

  for (TAppLanguage language : {TAppLanguage::English, TAppLanguage::Japanese, TAppLanguage::Korean}) {
    SCOPED_TRACE(AppLocale::LanguageCode(language).toStdString());
    AppLocale::SetCurrentLanguage(language);
    // ApplyLanguage re-texts the already open screen. Each language is then compared with a screen
    // freshly built in it.
    screen.ApplyLanguage();
    // What a screen opened in this language shows, row for row.
    TfrmOrdersMain fresh;
    ASSERT_TRUE(fresh.SelectOrderById("o-ready-deliv"));
    ASSERT_EQ(screen.RowViews().size(), fresh.RowViews().size());
    for (std::size_t i = 0; i < fresh.RowViews().size(); ++i) {
      EXPECT_EQ(screen.RowViews()[i].StatusText, fresh.RowViews()[i].StatusText) << i;
      EXPECT_EQ(screen.RowViews()[i].ChannelText, fresh.RowViews()[i].ChannelText) << i;
    }
    // Re-texting keeps the same order selected.
    EXPECT_EQ(screen.SelectedRow()->UniqueId, "o-ready-deliv");
    EXPECT_EQ(screen.StatusChipLabel()->text(), fresh.StatusChipLabel()->text());
    EXPECT_EQ(screen.StatusButton()->Caption(), fresh.StatusButton()->Caption());
    EXPECT_EQ(screen.WorkingTitleLabel()->text(), fresh.WorkingTitleLabel()->text());
    EXPECT_EQ(screen.CancelButton()->Caption(), fresh.CancelButton()->Caption());
    if (language != TAppLanguage::Korean) {
      EXPECT_NE(screen.RowViews().front().StatusText, koreanStatus);
    }
  }
}
