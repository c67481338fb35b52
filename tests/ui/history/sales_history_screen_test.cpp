/*
 * Drives the sales history screen against a seeded database under a fixed clock. It covers the
 * date-range chips and when a search is really applied, paging, per-sale currency, refused-sale
 * marks, fallbacks when a detail cannot load, the refund and reprint flows, and language changes.
 * Each test seeds orders through AddSale, then constructs TfrmSalesHistory, which has already read
 * the current business day by the time the first assertion runs. ScriptedMessageBoxes records
 * every box the screen raises and hands out the queued answers in order. The tests use it both to
 * play the owner's choices and to check the texts shown.
 */
#include "core/app_locale.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/order_fixtures.h"
#include "domain/order_payment_repository.h"
#include "domain/order_repository.h"
#include "domain/refund_transaction_repository.h"
#include "domain/sales_history_service.h"
#include "support/message_box_script.h"
#include "support/temp_env.h"
#include "ui/history/sales_history_model.h"
#include "ui/history/sales_history_screen.h"
#include "ui/kit/app_tile_button.h"
#include "ui/kit/order_item_renderer.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using OrderFixtures::ScalarText;
using SalesHistoryFormat::TSaleBadge;

// AddSale stamps this on each order, so every seeded sale belongs to the current store profile.
QString Store() { return TStoreContextService::CurrentStoreProfileId(); }

// Sales of a store whose business day starts at 05:00; the clock stands at
// 2026-03-03 03:00, which is still the 2nd's business day.
class SalesHistoryScreenTest : public DbTest {
 protected:
  // The language is forced to Korean because most assertions compare Korean captions.
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  }
  // Several tests switch to English or Japanese. Restoring Korean here stops that process-wide
  // setting from reaching the next test.
  void TearDown() override {
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    DbTest::TearDown();
  }

  // Writes one order with a single line and a single cash payment, both for the whole total.
  // Status defaults to COMPLETED and payment status to paid.
  static void AddSale(const QString& id, const QString& number, const QDateTime& placedAt, std::int64_t total = 4500,
                      const QString& status = QStringLiteral("COMPLETED")) {
    TOrderDraft d = OrderFixtures::MakeDraft(id, total);
    d.StoreProfileId = Store();
    d.DisplayOrderNo = number;
    d.PlacedAt = placedAt;
    // The business date is derived with a day start hour of 5. A sale at 02:30 on the 3rd
    // therefore lands on the 2nd, which is why "o-early" shows in the first test's current day.
    d.BusinessDate = TStoreContextService::BusinessDateAt(placedAt, 5);
    d.OrderStatus = status;
    d.PaymentStatus = QStringLiteral("paid");
    d.PaymentMethod = QStringLiteral("cash");
    TOrderRepository().SaveOrder(d, OrderFixtures::Lines({OrderFixtures::MakeLine(id + "-l", "아메리카노", total, 1)}));
    // Tests that need a card payment call ReplaceForOrder again afterwards, which swaps out this
    // cash entry.
    TOrderPaymentRepository().ReplaceForOrder(id, {{QStringLiteral("cash"), total, QString(), placedAt}});
  }

  // `count` sales of the day, "o-000" (the oldest, "N0") onwards, ten seconds apart.
  void AddSales(int count) const {
    // One transaction commits all the sales together, so seeding 230 orders does not commit each
    // one.
    DbTransaction tx(Db());
    for (int i = 0; i < count; ++i)
      AddSale(QStringLiteral("o-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("N%1").arg(i),
              noon_.addSecs(i * 10));
    tx.Commit();
  }

  // "o-refused", which the store server refused, and the later "o-sent".
  void AddRefusedAndSentSales() const {
    AddSale("o-refused", "20260302-01-0001", noon_);
    AddSale("o-sent", "20260302-01-0002", noon_.addSecs(60));
    // Only the first order gets sync_error, so the two rows differ in nothing but their refused
    // state.
    Db().ExecSql(QStringLiteral("UPDATE orders SET sync_status = 'sync_error' WHERE order_id = 'o-refused'"));
  }

  // Reads order_status straight from the table. This bypasses the screen, so refunds are checked
  // against what was actually stored; a missing order gives an empty string.
  static QString Status(const QString& id) {
    Statement q = Db().NewQuery(QStringLiteral("SELECT order_status FROM orders WHERE order_id = :id"));
    q.Bind("id", id);
    return q.Step() ? q.Text(0) : QString();
  }

  // The order ids of the rows the model has loaded so far, in display order (newest first). Unread
  // pages are not included.
  static QStringList Ids(const TfrmSalesHistory& screen) {
    QStringList ids;
    for (const auto& row : screen.Model().Sales()) ids << row.OrderId;
    return ids;
  }

  // 03:00 on the 3rd is before the 05:00 day start, so "today" for the screen is the 2nd.
  ScopedClock clock_{QDateTime(QDate(2026, 3, 3), QTime(3, 0, 0))};
  // Noon on the 2nd, well inside the current business day.
  const QDateTime noon_{QDate(2026, 3, 2), QTime(12, 0, 0)};
};

TEST_F(SalesHistoryScreenTest, OpensOnTheCurrentBusinessDayAndOnlyApplySearchesAgain) {
  AddSale("o-today", "20260302-01-0001", noon_);
  AddSale("o-early", "20260302-01-0002", QDateTime(QDate(2026, 3, 3), QTime(2, 30, 0)));
  AddSale("o-before", "20260225-01-0001", QDateTime(QDate(2026, 2, 25), QTime(10, 0, 0)));
  AddSale("o-long-ago", "20260223-01-0001", QDateTime(QDate(2026, 2, 23), QTime(10, 0, 0)));
  ScriptedMessageBoxes boxes;
  TfrmSalesHistory screen;

  // Both ends of the opening range are the current business day, in yyyyMMdd form.
  EXPECT_EQ(screen.RangeStart(), QStringLiteral("20260302"));
  EXPECT_EQ(screen.RangeEnd(), QStringLiteral("20260302"));
  // The 25th and 23rd sales lie outside the single opening day, so they are not listed.
  EXPECT_EQ(Ids(screen), QStringList({"o-early", "o-today"}));
  EXPECT_EQ(screen.SelectedIndex(), 0);
  EXPECT_EQ(screen.ResultsLabel()->text(), QStringLiteral("조회 결과 (총 2건)"));

  // A week is seven business days ending today: 24, 25, 26, 27, 28 February and 1, 2 March, since
  // February 2026 has 28 days.
  screen.SelectWeek();
  EXPECT_EQ(screen.RangeStart(), QStringLiteral("20260224"));
  EXPECT_EQ(screen.RangeEnd(), QStringLiteral("20260302"));
  // Changing the status or search text only edits the filter; the list keeps its two rows until
  // the search is applied.
  screen.StatusBox()->setCurrentIndex(2);
  screen.SearchField()->setText(QStringLiteral("0001"));
  EXPECT_EQ(Ids(screen).size(), 2) << "the chips, the status and the search alone do not search";

  screen.StatusBox()->setCurrentIndex(0);
  // Return applies the pending week, the status reset to its first entry, and the search "0001".
  // That matches "o-today" and "o-before". "o-early" ends in 0002 and "o-long-ago" is outside the
  // week.
  QTest::keyClick(screen.SearchField(), Qt::Key_Return);
  EXPECT_EQ(Ids(screen), QStringList({"o-today", "o-before"}));

  // A chip only moves the range; Apply is what reads the 1st, which has no sales.
  screen.SelectYesterday();
  EXPECT_EQ(screen.RangeStart(), QStringLiteral("20260301"));
  EXPECT_TRUE(screen.Apply());
  EXPECT_TRUE(Ids(screen).isEmpty());
  // An empty result raises no message box.
  EXPECT_EQ(boxes.Requests().size(), 0u);
}

TEST_F(SalesHistoryScreenTest, ARefusedCustomRangeIsReportedAndLeavesTheListAsItWas) {
  AddSale("o-today", "20260302-01-0001", noon_);
  ScriptedMessageBoxes boxes;
  TfrmSalesHistory screen;
  // Custom mode prefills the start field with the current business day in yyyy-MM-dd form.
  screen.SelectCustom();
  EXPECT_TRUE(screen.CustomRange());
  EXPECT_EQ(screen.StartField()->text(), QStringLiteral("2026-03-02"));
  // 2025-03-01 to 2026-03-02 spans 367 days counting both ends (365 days to 2026-03-01, plus both
  // end days). That is one more than the 366 allowed.
  screen.StartField()->setText(QStringLiteral("2025-03-01"));
  screen.EndField()->setText(QStringLiteral("2026-03-02"));
  EXPECT_FALSE(screen.Apply());
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Requests()[0].Text, QStringLiteral("조회 기간은 최대 366일까지 가능합니다."));
  // The refused range leaves both the loaded rows and the previous range untouched.
  EXPECT_EQ(Ids(screen), QStringList({"o-today"}));
  EXPECT_EQ(screen.RangeStart(), QStringLiteral("20260302"));

  // A slash-separated date is also accepted. 2025-03-02 to 2026-03-02 is exactly 366 days, so it
  // passes.
  screen.StartField()->setText(QStringLiteral("2025/03/02"));
  EXPECT_TRUE(screen.Apply());
  EXPECT_EQ(screen.RangeStart(), QStringLiteral("20250302"));
  // Only the custom range appends its dates to the caption. Going back to a chip drops them again.
  EXPECT_EQ(screen.CaptionLabel()->text(), QStringLiteral("영업일 기준 조회 · 2025-03-02 ~ 2026-03-02"));
  screen.SelectToday();
  EXPECT_FALSE(screen.CustomRange());
  EXPECT_EQ(screen.CaptionLabel()->text(), QStringLiteral("영업일 기준 조회"));
}

TEST_F(SalesHistoryScreenTest, AnEmptySearchShowsOneEmptyRowAndAnEmptyDetail) {
  TfrmSalesHistory screen;
  // With no sales the model still reports one blank row, while Sales() is empty, so the grid is
  // not empty.
  EXPECT_EQ(screen.Model().rowCount(), 1);
  EXPECT_EQ(screen.Model().CellText(0, 0), QString());
  EXPECT_EQ(screen.ResultsLabel()->text(), QStringLiteral("조회 결과 (총 0건)"));
  // Nothing is selected, so every detail field shows its placeholder and both action tiles are
  // disabled.
  EXPECT_EQ(screen.SelectedIndex(), -1);
  EXPECT_EQ(screen.DetailTitle()->text(), QStringLiteral("#-"));
  EXPECT_EQ(screen.ItemCountLabel()->text(), QStringLiteral("0개 상품"));
  EXPECT_EQ(screen.TotalValue()->text(), QStringLiteral("0원"));
  EXPECT_EQ(screen.PaymentValue()->text(), QStringLiteral("-"));
  EXPECT_FALSE(screen.ReprintButton()->isEnabled());
  EXPECT_FALSE(screen.RefundButton()->isEnabled());
}

TEST_F(SalesHistoryScreenTest, ALongListIsReadAPageAtATimeAsTheOwnerScrolls) {
  AddSales(230);
  TfrmSalesHistory screen;
  const int page = TSalesHistoryModel::kPageSize;
  // The first read loads one page, while the results label counts all 230 matches.
  EXPECT_EQ(static_cast<int>(screen.Model().Sales().size()), page);
  EXPECT_EQ(screen.ResultsLabel()->text(), QStringLiteral("조회 결과 (총 230건)"));
  EXPECT_EQ(screen.Model().Sales().front().OrderId, QStringLiteral("o-229"));

  // The grid only asks for more rows while it is shown and sized, so the scroll below can trigger
  // a read.
  screen.resize(1280, 800);
  screen.show();
  QTableView* grid = screen.Grid();
  grid->scrollToBottom();
  QApplication::processEvents();
  EXPECT_EQ(static_cast<int>(screen.Model().Sales().size()), 2 * page) << "scrolling to the end reads the next page";
  // One more read reaches all 230. These counts hold while 2 × kPageSize < 230 ≤ 3 × kPageSize.
  screen.Model().fetchMore();
  EXPECT_EQ(screen.Model().Sales().size(), 230u);
  EXPECT_FALSE(screen.Model().canFetchMore());
  EXPECT_EQ(screen.Model().Sales().back().OrderId, QStringLiteral("o-000"));
  // Appending pages does not move the selection off the first row.
  EXPECT_EQ(screen.SelectedIndex(), 0);
}

TEST_F(SalesHistoryScreenTest, ANextPageThatCannotBeReadKeepsTheRowsAndIsReported) {
  AddSales(150);
  ScriptedMessageBoxes boxes;
  // The Ok is queued before the screen exists, so the failure report finds its answer whenever it
  // is raised.
  boxes.Answer(MsgResult::Ok);
  TfrmSalesHistory screen;
  ASSERT_TRUE(screen.Model().canFetchMore());
  // Foreign keys are turned off so the DROP succeeds. The dropped table then makes the next page's
  // query fail.
  Db().ExecSql(QStringLiteral("PRAGMA foreign_keys = OFF"));
  Db().ExecSql(QStringLiteral("DROP TABLE table_order_settlements"));
  screen.Model().fetchMore();
  // A failed page keeps the rows already loaded and stops offering more, so the view does not
  // retry on every scroll.
  EXPECT_EQ(static_cast<int>(screen.Model().Sales().size()), TSalesHistoryModel::kPageSize);
  EXPECT_FALSE(screen.Model().canFetchMore());
  // The report is checked only after pending events run, which lets a queued box be raised.
  QApplication::processEvents();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_TRUE(boxes.Requests()[0].Text.contains(QStringLiteral("table_order_settlements")));
  // Every box raised had a scripted answer.
  EXPECT_EQ(boxes.Unexpected(), 0);
}

TEST_F(SalesHistoryScreenTest, EachSaleIsShownInTheCurrencyItWasSoldIn) {
  AddSale("o-usd", "20260302-01-0001", noon_, 1234);
  // Snapshot minor unit 2 makes the stored 1234 read as 12.34 in USD. The KRW sale keeps the
  // store's own formatting.
  Db().NewQuery(QStringLiteral("UPDATE orders SET currency_code_snapshot = 'USD', currency_minor_unit_snapshot = 2, "
                               "currency_display_decimals_snapshot = 2 WHERE order_id = 'o-usd'"))
      .Exec();
  AddSale("o-krw", "20260302-01-0002", noon_.addSecs(60), 12000);
  TfrmSalesHistory screen;
  ASSERT_EQ(Ids(screen), QStringList({"o-krw", "o-usd"}));
  EXPECT_EQ(screen.Model().CellText(0, TSalesHistoryModel::ColAmount), QStringLiteral("12,000원"));
  EXPECT_EQ(screen.Model().CellText(1, TSalesHistoryModel::ColAmount), QStringLiteral("12.34 USD"));

  // The detail total carries the currency, while item rows show the bare amount in the sale's own
  // decimals. Reselecting the KRW sale re-renders its items with grouping and no decimals.
  screen.SelectSale(1);
  EXPECT_EQ(screen.TotalValue()->text(), QStringLiteral("12.34 USD"));
  ASSERT_EQ(screen.ItemRenderer()->Rows().size(), 1u);
  EXPECT_EQ(screen.ItemRenderer()->Rows()[0].Amount->text(), QStringLiteral("12.34"));
  screen.SelectSale(0);
  EXPECT_EQ(screen.ItemRenderer()->Rows()[0].Amount->text(), QStringLiteral("12,000"));
}

// A sale the store server refused says so in its detail; the owner sends it
// again from the sidebar's login card.
TEST_F(SalesHistoryScreenTest, ARefusedSaleIsMarkedInItsDetail) {
  AddRefusedAndSentSales();
  TfrmSalesHistory screen;
  // A size is given so the layout assigns geometry, which the position check below relies on.
  screen.resize(1024, 768);
  ASSERT_EQ(Ids(screen), QStringList({"o-sent", "o-refused"}));
  // The refused mark lives in a parent container, and it is that container's visibility that
  // follows the selected sale's sync state.
  EXPECT_TRUE(screen.RefusedLabel()->parentWidget()->isHidden());
  screen.SelectSale(1);
  EXPECT_FALSE(screen.RefusedLabel()->parentWidget()->isHidden());
  EXPECT_EQ(screen.RefusedLabel()->text(), QStringLiteral("서버 전송 거부"));
  // Beside the order type, which leaves it room.
  EXPECT_LE(screen.DetailType()->geometry().right(), screen.RefusedLabel()->parentWidget()->x());
  screen.SelectSale(0);
  EXPECT_TRUE(screen.RefusedLabel()->parentWidget()->isHidden());
}

// The list shows which sales were refused without opening each: a red dot on the
// row's status pill, named by the row's tool tip.
TEST_F(SalesHistoryScreenTest, ARefusedSaleIsMarkedOnItsListRow) {
  AddRefusedAndSentSales();
  TfrmSalesHistory screen;
  screen.resize(1024, 768);
  screen.show();
  ASSERT_EQ(Ids(screen), QStringList({"o-sent", "o-refused"}));
  const TSalesHistoryModel& model = screen.Model();
  // Each column of the refused row carries the same tool tip. Other rows return no tool tip value
  // at all.
  for (int column = 0; column < TSalesHistoryModel::ColumnCount; ++column) {
    EXPECT_EQ(model.data(model.index(1, column), Qt::ToolTipRole).toString(), QStringLiteral("서버 전송 거부"));
    EXPECT_FALSE(model.data(model.index(0, column), Qt::ToolTipRole).isValid());
  }
  QTableView* grid = screen.Grid();
  // The grab is taken after show() so the grid has actually painted.
  const QImage image = grid->viewport()->grab().toImage();
  // Counts the status cell's pixels that exactly match the mark colour. Any count above zero means
  // the dot was drawn.
  const auto markPixels = [&](int row) {
    const QRect cell = grid->visualRect(model.index(row, TSalesHistoryModel::ColStatus));
    int count = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x)
        if (QColor(image.pixel(x, y)) == QColor(0xB9, 0x1C, 0x1C)) ++count;
    return count;
  };
  EXPECT_GT(markPixels(1), 0);
  EXPECT_EQ(markPixels(0), 0);
}

TEST_F(SalesHistoryScreenTest, ASaleThatCannotBeLoadedShowsAnEmptyDetailNotThePreviousOne) {
  AddSale("o-gone", "20260302-01-0001", noon_, 9000);
  AddSale("kept-order-1", "20260302-01-0002", noon_.addSecs(60), 4500);
  TfrmSalesHistory screen;
  ASSERT_EQ(Ids(screen), QStringList({"kept-order-1", "o-gone"}));
  // The first row opens selected, so its detail is filled on construction.
  EXPECT_EQ(screen.DetailTitle()->text(), QStringLiteral("#20260302-01-0002"));
  EXPECT_EQ(screen.PaymentValue()->text(), QStringLiteral("현금"));

  // Without a display number the title shows the start of the order id.
  Db().ExecSql(QStringLiteral("UPDATE orders SET display_order_no = '', order_no = '' WHERE order_id = 'kept-order-1'"));
  screen.SelectSale(0);
  EXPECT_EQ(screen.DetailTitle()->text(), QStringLiteral("#kept-ord"));

  // Foreign keys are switched off only for this delete, so the order row goes while its child rows
  // stay. They are switched back on afterwards.
  Db().ExecSql(QStringLiteral("PRAGMA foreign_keys = OFF"));
  Db().ExecSql(QStringLiteral("DELETE FROM orders WHERE order_id = 'o-gone'"));
  Db().ExecSql(QStringLiteral("PRAGMA foreign_keys = ON"));
  // Selecting a row whose order is gone resets every detail field and disables both tiles, instead
  // of keeping the previous sale's values.
  screen.SelectSale(1);
  EXPECT_EQ(screen.DetailTitle()->text(), QStringLiteral("#-"));
  EXPECT_EQ(screen.TotalValue()->text(), QStringLiteral("0원"));
  EXPECT_EQ(screen.PaymentValue()->text(), QStringLiteral("-"));
  EXPECT_TRUE(screen.ItemRenderer()->Rows().empty());
  EXPECT_FALSE(screen.ReprintButton()->isEnabled());
  EXPECT_FALSE(screen.RefundButton()->isEnabled());
}

TEST_F(SalesHistoryScreenTest, AFailingSearchIsShownAndClearsTheList) {
  AddSale("o-today", "20260302-01-0001", noon_);
  ScriptedMessageBoxes boxes;
  TfrmSalesHistory screen;
  ASSERT_EQ(Ids(screen).size(), 1);
  Db().ExecSql(QStringLiteral("PRAGMA foreign_keys = OFF"));
  Db().ExecSql(QStringLiteral("DROP TABLE table_order_settlements"));
  // A reload that fails reports the database error text, then empties the list and the detail.
  screen.ReloadData();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_TRUE(boxes.Requests()[0].Text.contains(QStringLiteral("table_order_settlements"))) << boxes.Requests()[0].Text.toStdString();
  EXPECT_TRUE(Ids(screen).isEmpty());
  EXPECT_EQ(screen.DetailTitle()->text(), QStringLiteral("#-"));
  EXPECT_FALSE(screen.RefundButton()->isEnabled());
}

TEST_F(SalesHistoryScreenTest, RefundAsksFirstAndReportsEachOutcome) {
  AddSale("o-a", "20260302-01-0001", noon_);
  AddSale("o-b", "20260302-01-0002", noon_.addSecs(60));
  ScriptedMessageBoxes boxes;
  TfrmSalesHistory screen;
  ASSERT_EQ(Ids(screen), QStringList({"o-b", "o-a"}));

  // No: nothing is called.
  boxes.Answer(MsgResult::No);
  screen.RefundSelected();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Requests()[0].Text, QStringLiteral("해당 결제를 환불하시겠습니까?"));
  EXPECT_EQ(Status("o-b"), QStringLiteral("COMPLETED"));

  // Refunded elsewhere since the list was read: the service refuses and the list stays.
  Db().ExecSql(QStringLiteral("UPDATE orders SET order_status = 'REFUNDED' WHERE order_id = 'o-b'"));
  // Yes confirms the refund; Ok dismisses the error box that follows.
  boxes.Answer(MsgResult::Yes);
  boxes.Answer(MsgResult::Ok);
  screen.SelectSale(0);
  screen.RefundSelected();
  // The error box appends the service's own reason to the generic failure text.
  EXPECT_EQ(boxes.Requests().back().Text, QStringLiteral("환불 중 오류가 발생했습니다: 이미 환불된 주문입니다."));
  // After the refusal the detail shows the stored refunded state.
  EXPECT_EQ(screen.Badge(), TSaleBadge::Refunded);

  // Yes on a completed sale: refunded, the list read again, and the refunded sale
  // (not the first row, whose refund tile is live) stays in front of the owner.
  screen.SelectSale(1);
  EXPECT_TRUE(screen.RefundButton()->isEnabled());
  boxes.Answer(MsgResult::Yes);
  screen.RefundSelected();
  EXPECT_EQ(boxes.Requests().back().Text, QStringLiteral("환불이 완료되었습니다."));
  EXPECT_EQ(Status("o-a"), QStringLiteral("REFUNDED"));
  // The list is reread after the refund, and the same row index stays selected.
  EXPECT_EQ(screen.SelectedIndex(), 1);
  EXPECT_EQ(screen.DetailTitle()->text(), QStringLiteral("#20260302-01-0001"));
  EXPECT_EQ(screen.Badge(), TSaleBadge::Refunded);
  EXPECT_FALSE(screen.RefundButton()->isEnabled());
  EXPECT_TRUE(screen.ReprintButton()->isEnabled());
  // Refunded sales draw their item lines struck through and read "환불" in the list.
  EXPECT_TRUE(screen.ItemRenderer()->StrikeRefunded());
  EXPECT_EQ(screen.Model().CellText(1, TSalesHistoryModel::ColStatus), QStringLiteral("환불"));
  EXPECT_EQ(boxes.Unexpected(), 0);
}

// A card payment taken back in the payment popup before its sale was stored
// leaves its order cancelled and never paid: the list and the detail read
// "취소", not a refund, and nothing is offered to refund. A paid sale cancelled
// elsewhere still reads as refunded.
TEST_F(SalesHistoryScreenTest, AnOrderCancelledBeforeItWasPaidReadsCancelledAndOffersNoRefund) {
  AddSale("o-taken-back", "20260302-01-0001", noon_);
  AddSale("o-paid", "20260302-01-0002", noon_.addSecs(60));
  // Two statements run in one call. The first order becomes cancelled with payment still pending;
  // the second is cancelled but stays paid.
  Db().ExecSql(QStringLiteral("UPDATE orders SET order_status = 'CANCELLED', payment_status = 'pending' WHERE "
                              "order_id = 'o-taken-back'; UPDATE orders SET order_status = 'CANCELLED' WHERE "
                              "order_id = 'o-paid'"));
  ScriptedMessageBoxes boxes;
  TfrmSalesHistory screen;
  ASSERT_EQ(Ids(screen), QStringList({"o-paid", "o-taken-back"}));
  // A cancelled order reads as a refund when it was paid, and as a cancellation when payment was
  // still pending.
  EXPECT_EQ(screen.Model().CellText(0, TSalesHistoryModel::ColStatus), QStringLiteral("환불"));
  EXPECT_EQ(screen.Model().CellText(1, TSalesHistoryModel::ColStatus), QStringLiteral("취소"));
  screen.SelectSale(1);
  EXPECT_EQ(screen.Badge(), TSaleBadge::Cancelled);
  EXPECT_FALSE(screen.RefundButton()->isEnabled());
  EXPECT_TRUE(screen.ReprintButton()->isEnabled());
  // A cancelled order can still be reprinted but not refunded, and its items are struck through
  // like a refund.
  EXPECT_TRUE(screen.ItemRenderer()->StrikeRefunded());
  screen.SelectSale(0);
  EXPECT_EQ(screen.Badge(), TSaleBadge::Refunded);
  EXPECT_FALSE(screen.RefundButton()->isEnabled());
  // Cell text follows the current language as soon as it changes, without ApplyLanguage being
  // called.
  AppLocale::SetCurrentLanguage(TAppLanguage::Japanese);
  EXPECT_EQ(screen.Model().CellText(1, TSalesHistoryModel::ColStatus), QStringLiteral("キャンセル"));
  EXPECT_TRUE(boxes.Requests().empty());
}

// A refund stopped with its card void sent and no answer stored: the refund
// tile asks what the card terminal's list shows instead of voiding again.
TEST_F(SalesHistoryScreenTest, TheRefundTileOfAVoidInDoubtAsksWhatTheTerminalShows) {
  AddSale("o-card", "20260302-01-0001", noon_, 8000);
  // The card entry, approval number included, replaces the cash payment AddSale wrote. The same
  // entry is then recorded as a void that was sent but never answered.
  const TOrderPaymentEntry card{QStringLiteral("card"), 8000, QStringLiteral("30001234"), noon_};
  TOrderPaymentRepository().ReplaceForOrder("o-card", {card});
  {
    DbTransaction tx(Db());
    TRefundTransactionRepository().InsertPendingVoid("o-card", {QString(), card}, QString(),
                                                     QStringLiteral("User refund from sales history"));
    tx.Commit();
  }
  ScriptedMessageBoxes boxes;
  TfrmSalesHistory screen;
  ASSERT_EQ(Ids(screen), QStringList({"o-card"}));
  // Choices are counted from FirstChoice, so +1 picks the second button. That sends the void
  // again.
  boxes.Answer(MsgResult::FirstChoice + 1);  // 취소 안 됨: the void is sent once more
  boxes.Answer(MsgResult::Ok);
  screen.RefundSelected();
  ASSERT_EQ(boxes.Requests().size(), 2u);
  EXPECT_EQ(boxes.Requests()[0].Choices,
            QStringList({QStringLiteral("취소됨"), QStringLiteral("취소 안 됨"), QStringLiteral("나중에")}));
  EXPECT_EQ(boxes.Requests()[1].Text, QStringLiteral("환불이 완료되었습니다."));
  EXPECT_EQ(Status("o-card"), QStringLiteral("REFUNDED"));
  // The unanswered void is closed as failed and the resent one is stored as completed, in creation
  // order.
  EXPECT_EQ(ScalarText("SELECT group_concat(refund_status, ' ') FROM (SELECT refund_status FROM refund_transactions "
                       "ORDER BY created_at, rowid)"),
            QStringLiteral("failed completed"));
  EXPECT_EQ(screen.SelectedIndex(), 0);
  EXPECT_EQ(screen.Badge(), TSaleBadge::Refunded);
  EXPECT_FALSE(screen.RefundButton()->isEnabled());
  EXPECT_EQ(boxes.Unexpected(), 0);
}

// The refunded sale is found again on the page it stood on; where the search
// no longer lists it (only completed sales), nothing stays selected and no
// refund tile is live.
TEST_F(SalesHistoryScreenTest, AfterARefundTheRefundedSaleStaysSelectedOrNothingIs) {
  AddSales(150);
  ScriptedMessageBoxes boxes;
  TfrmSalesHistory screen;
  // Loads the second page, where index 120 holds "o-029" (149 − 120).
  screen.Model().fetchMore();
  const int deep = 120;  // on the second page
  ASSERT_EQ(screen.Model().Sales()[deep].OrderId, QStringLiteral("o-029"));
  screen.SelectSale(deep);
  boxes.Answer(MsgResult::Yes);
  screen.RefundSelected();
  EXPECT_EQ(Status("o-029"), QStringLiteral("REFUNDED"));
  // After the reread the refunded sale is found again at the same deep index, even though it sits
  // past the first page.
  EXPECT_EQ(screen.SelectedIndex(), deep);
  EXPECT_EQ(screen.DetailTitle()->text(), QStringLiteral("#N29"));
  EXPECT_EQ(screen.Badge(), TSaleBadge::Refunded);
  EXPECT_FALSE(screen.RefundButton()->isEnabled());

  // Choosing the completed-only status and applying it means a refunded sale no longer matches.
  screen.StatusBox()->setCurrentIndex(1);  // completed sales only
  ASSERT_TRUE(screen.Apply());
  screen.SelectSale(3);
  const QString refunded = screen.Model().Sales()[3].OrderId;
  boxes.Answer(MsgResult::Yes);
  screen.RefundSelected();
  EXPECT_EQ(Status(refunded), QStringLiteral("REFUNDED"));
  // The refunded sale drops out of the reread list, so nothing is selected and the detail returns
  // to its placeholders.
  EXPECT_EQ(screen.SelectedIndex(), -1);
  EXPECT_EQ(screen.DetailTitle()->text(), QStringLiteral("#-"));
  EXPECT_FALSE(screen.RefundButton()->isEnabled());
  EXPECT_EQ(boxes.Unexpected(), 0);
}

TEST_F(SalesHistoryScreenTest, ADeclinedCardVoidIsReportedAndTheSaleStaysPaid) {
  AddSale("o-card", "20260302-01-0001", noon_, 8000);
  TOrderPaymentRepository().ReplaceForOrder("o-card", {{QStringLiteral("card"), 8000, QStringLiteral("30001234"), noon_}});
  int voids = 0;
  // The injected service replaces the card void call and counts each attempt. Every attempt
  // returns a Failed result.
  auto service = std::make_unique<TSalesHistoryService>([&voids](const QString&, const TOrderPaymentEntry&, const QString&) {
    ++voids;
    TVanApprovalResponse declined;
    declined.Result.Code = VanResultCode::Failed;
    declined.Result.Message = QStringLiteral("declined");
    return declined;
  });
  ScriptedMessageBoxes boxes;
  // The second constructor argument hands the screen this service in place of its default one.
  TfrmSalesHistory screen(nullptr, std::move(service));
  // A card payment shows its approval number in brackets.
  EXPECT_EQ(screen.PaymentValue()->text(), QStringLiteral("카드 (30001234)"));
  boxes.Answer(MsgResult::Yes);
  screen.RefundSelected();
  EXPECT_EQ(voids, 1);
  EXPECT_EQ(boxes.Requests().back().Text, QStringLiteral("환불에 실패했습니다."));
  EXPECT_EQ(Status("o-card"), QStringLiteral("COMPLETED"));
  // A declined void leaves the order completed, so the refund tile stays enabled.
  EXPECT_TRUE(screen.RefundButton()->isEnabled()) << "the owner may try again";
}

TEST_F(SalesHistoryScreenTest, AReprintWithoutAPrinterFailsAndIsAudited) {
  AddSale("o-a", "20260302-01-0001", noon_);
  ScriptedMessageBoxes boxes;
  TfrmSalesHistory screen;
  // The failed reprint is still written to order_reprints with a failure result, and the tile
  // stays enabled.
  screen.ReprintSelected();
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(boxes.Requests()[0].Text, QStringLiteral("영수증 재출력에 실패했습니다."));
  EXPECT_EQ(ScalarText("SELECT order_id || '/' || print_result FROM order_reprints"), QStringLiteral("o-a/failure"));
  EXPECT_TRUE(screen.ReprintButton()->isEnabled());
}

TEST_F(SalesHistoryScreenTest, ALanguageChangeRetextsTheScreenAndKeepsTheSelection) {
  AddSale("o-a", "20260302-01-0001", noon_);
  AddSale("o-b", "20260302-01-0002", noon_.addSecs(60));
  TfrmSalesHistory screen;
  // The status change is not applied, so the results still count both sales.
  screen.StatusBox()->setCurrentIndex(1);
  screen.SelectSale(1);
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  // ApplyLanguage re-texts the labels, headers and status choices while keeping the combo index
  // and the selected row.
  screen.ApplyLanguage();
  EXPECT_EQ(screen.ResultsLabel()->text(), QStringLiteral("Results (2 total)"));
  EXPECT_EQ(screen.Model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Receipt No."));
  EXPECT_EQ(screen.StatusBox()->currentText(), QStringLiteral("Completed"));
  EXPECT_EQ(screen.SelectedIndex(), 1);
  EXPECT_EQ(screen.DetailTitle()->text(), QStringLiteral("#20260302-01-0001"));
  // Detail lines take the new language's label prefixes, while dates keep their numeric format.
  EXPECT_EQ(screen.DetailType()->text(), QStringLiteral("Order type: Takeout"));
  EXPECT_EQ(screen.DetailBusinessDay()->text(), QStringLiteral("Business day: 2026-03-02"));
  EXPECT_EQ(screen.DetailTime()->text(), QStringLiteral("Paid at: 2026-03-02 12:00:00"));
}

}  // namespace
