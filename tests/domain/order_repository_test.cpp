/*
 * Tests for TOrderRepository that drive it through its public calls and then check the stored rows
 * with raw SQL through the fixture helpers Count and ScalarText. OrderRepositoryTest pins the
 * application clock at 12:30 on the test day and gives each test a fresh repository.
 * CreateTableSession adds a table session for the tests that load from the table tables. The tests
 * cover saving and loading orders and cart lines, rollback when any statement fails, per-terminal
 * daily numbering and backfill, business dates, status stamps and logs, and reprint audits.
 * SalesHistoryTest seeds a fixed set of orders in SetUp and checks the filters of
 * LoadSalesHistory.
 */
#include "domain/order_repository.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "data/database.h"
#include "data/table_layout_repository.h"
#include "domain/order_payment_repository.h"
#include "domain/payment_attempt_repository.h"

#include "order_fixtures.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

using OrderFixtures::Count;
using OrderFixtures::MakeDraft;
using OrderFixtures::Lines;
using OrderFixtures::MakeLine;
using OrderFixtures::ScalarText;

// Members are built in declaration order, so clock_ is already pinned when repo_ exists and before
// any test body runs.
class OrderRepositoryTest : public DbTest {
 protected:
  // The table tables and one open session 't1' at the first hall table.
  static void CreateTableSession(const char* orderId = nullptr) {
    // INSERT OR IGNORE lets a test call this more than once without a duplicate-key failure, and
    // gives the session row its store-1 profile.
    Db().ExecSql(QStringLiteral("INSERT OR IGNORE INTO store_profiles (store_profile_id, store_name) VALUES ('store-1', '테스트 매장')"));
    // The layout repository builds its schema and seeds the default layout for store-1 before the
    // session row is written into table_orders.
    auto layout = TTableLayoutRepository::Create();
    layout->EnsureSchema();
    layout->SeedDefaultLayout(QStringLiteral("store-1"));
    // The guest count, note, total of 27000 and 11:00 creation time are the values the
    // table-default test expects back as RequestNote, Subtotal, Total and PlacedAt.
    Statement q = Db().NewQuery(QStringLiteral(
        "INSERT INTO table_orders (table_order_id, table_id, store_profile_id, order_id, guest_count, note, "
        "total_amount, created_at, updated_at) VALUES ('t1', 'local-hall-table-1', 'store-1', :order_id, 3, "
        "'창가 자리', 27000, '2026-03-02T11:00:00', '2026-03-02T11:00:00')"));
    // Without orderId an empty QString is bound, so the session carries no linked order id, which
    // is the case the table-default test loads.
    q.BindTextOrNull("order_id", orderId ? QString::fromLatin1(orderId) : QString()).Exec();
  }

  // Every time the repository stamps (completed_at, confirmed_at, reprinted_at) is compared with
  // 2026-03-02T12:30:00, and tests move it forward only through AdvanceMs.
  ScopedClock clock_{QDateTime(QDate(2026, 3, 2), QTime(12, 30, 0))};
  // Each test gets its own repository, so no state carries over between tests.
  TOrderRepository repo_;
};

// Every draft field is set to a value other than its default, so a column that is dropped or
// swapped on save or load shows up as a mismatch.
TEST_F(OrderRepositoryTest, OrderRoundTripsFieldByField) {
  // 3,000,000,000 is above the 32-bit signed range, so the total only survives if amounts are kept
  // as 64-bit values all the way through.
  TOrderDraft draft = MakeDraft(QStringLiteral("order-1"), 3'000'000'000LL);
  draft.DisplayOrderNo = QStringLiteral("20260302-01-0007");
  draft.BusinessDate = QStringLiteral("20260302");
  draft.TerminalDailySequence = 7;
  draft.TerminalCodeSnapshot = QStringLiteral("01");
  draft.CustomerId = QStringLiteral("cust-9");
  draft.CustomerName = QStringLiteral("김민수");
  draft.CustomerPhone = QStringLiteral("010-1234-5678");
  draft.DeliveryAddress = QStringLiteral("서울시 마포구");
  draft.RequestNote = QStringLiteral("얼음 적게");
  draft.InternalNote = QStringLiteral("VIP");
  draft.PaymentMethod = QStringLiteral("mixed");
  // Subtotal is overwritten here, but Total keeps the 3,000,000,000 from MakeDraft, which is why
  // Total is later compared with that literal.
  draft.Totals.Subtotal = 3'000'500'000LL;
  draft.Totals.Discount = 500'000;
  draft.Totals.NetAmount = 2'727'272'727LL;
  draft.Totals.TaxAmount = 272'727'273LL;
  // The same tax line goes into both draft.TaxLines and Totals.TaxLines, and both lists are
  // compared after the load.
  draft.TaxLines = {{QStringLiteral("KR_VAT"), QStringLiteral("부가세"), TTaxCalcMode::tcmIncluded, 1000,
                     3'000'000'000LL, 272'727'273LL, 0}};
  draft.Totals.TaxLines = draft.TaxLines;
  draft.OrderDiscount = {TDiscountKind::dkPercent, 15, QStringLiteral("단골")};
  draft.ParentTableOrderId = QStringLiteral("table-order-3");
  draft.SettlementKind = QStringLiteral("pre_payment");

  // The list is built by hand so that latte and bread stay in scope as local copies for the field
  // comparisons after the load.
  TCartLineList lines;
  TCartLine latte = MakeLine(QStringLiteral("line-a"), QStringLiteral("카페라떼"), 4'500, 3);
  latte.AddOption({QStringLiteral("g-shot"), QStringLiteral("i-shot"), QStringLiteral("샷"), QStringLiteral("샷 추가"), 500, 2});
  // This option has empty ids and a whitespace-only group name, and it is the one checked for the
  // "manual" group fallback and for NULL ids.
  latte.AddOption({QString(), QString(), QStringLiteral("  "), QStringLiteral("직접 입력"), 0, 1});
  latte.AutoDiscount = {TDiscountSource::dsAutoMenuRule, TDiscountKind::dkPercent, 10, 3, QStringLiteral("3잔 할인")};
  latte.ManualDiscount = {TDiscountSource::dsManual, TDiscountKind::dkAmount, 2'000, 0, QStringLiteral("서비스")};
  // Net and tax are set by hand and stored as given. The other stored figures follow from the
  // line: gross (4500 + 2×500 + 0)×3 = 16500, and discount is 10% of 16500 = 1650 plus the 2000
  // manual amount = 3650.
  latte.NetAmount = 11'000;
  latte.TaxAmount = 1'100;
  // A bread line priced at 3,000,000,000 with exempt tax checks 64-bit unit prices and a
  // non-default tax treatment, while latte keeps the default taxable treatment.
  TCartLine bread = MakeLine(QStringLiteral("line-b"), QStringLiteral("식빵"), 3'000'000'000LL, 1);
  bread.TaxTreatment = TTaxTreatment::ttExempt;
  lines.push_back(std::make_unique<TCartLine>(latte));
  lines.push_back(std::make_unique<TCartLine>(bread));

  repo_.SaveOrder(draft, lines);

  TOrderDraft loaded;
  // Passing false loads from the orders tables. The table-session tests pass true with a
  // table_order_id instead.
  ASSERT_TRUE(repo_.LoadOrderDraft(QStringLiteral("order-1"), false, loaded));
  EXPECT_EQ(loaded.OrderId, draft.OrderId);
  EXPECT_EQ(loaded.OrderNo, draft.OrderNo);
  EXPECT_EQ(loaded.DisplayOrderNo, draft.DisplayOrderNo);
  EXPECT_EQ(loaded.BusinessDate, draft.BusinessDate);
  EXPECT_EQ(loaded.TerminalDailySequence, 7);
  EXPECT_EQ(loaded.TerminalCodeSnapshot, draft.TerminalCodeSnapshot);
  EXPECT_EQ(loaded.StoreProfileId, draft.StoreProfileId);
  EXPECT_EQ(loaded.TerminalId, draft.TerminalId);
  EXPECT_EQ(loaded.CustomerId, draft.CustomerId);
  EXPECT_EQ(loaded.CustomerName, draft.CustomerName);
  EXPECT_EQ(loaded.CustomerPhone, draft.CustomerPhone);
  EXPECT_EQ(loaded.DeliveryAddress, draft.DeliveryAddress);
  EXPECT_EQ(loaded.RequestNote, draft.RequestNote);
  EXPECT_EQ(loaded.InternalNote, draft.InternalNote);
  EXPECT_EQ(loaded.OrderType, draft.OrderType);
  EXPECT_EQ(loaded.SalesChannel, draft.SalesChannel);
  EXPECT_EQ(loaded.OrderStatus, draft.OrderStatus);
  EXPECT_EQ(loaded.PaymentStatus, draft.PaymentStatus);
  EXPECT_EQ(loaded.PaymentMethod, draft.PaymentMethod);
  EXPECT_EQ(loaded.Totals.Subtotal, draft.Totals.Subtotal);
  EXPECT_EQ(loaded.Totals.Discount, draft.Totals.Discount);
  EXPECT_EQ(loaded.Totals.NetAmount, draft.Totals.NetAmount);
  EXPECT_EQ(loaded.Totals.TaxAmount, draft.Totals.TaxAmount);
  EXPECT_EQ(loaded.Totals.Total, 3'000'000'000LL);
  EXPECT_EQ(loaded.TaxLines, draft.TaxLines);
  EXPECT_EQ(loaded.Totals.TaxLines, draft.TaxLines);
  EXPECT_EQ(loaded.OrderDiscount.Kind, TDiscountKind::dkPercent);
  EXPECT_EQ(loaded.OrderDiscount.Value, 15);
  EXPECT_EQ(loaded.OrderDiscount.Reason, draft.OrderDiscount.Reason);
  EXPECT_EQ(loaded.PlacedAt, draft.PlacedAt);
  EXPECT_EQ(loaded.ParentTableOrderId, draft.ParentTableOrderId);
  EXPECT_EQ(loaded.SettlementKind, draft.SettlementKind);

  // Lines come back in the order they were saved, so index 0 is latte and index 1 is bread.
  const TCartLineList back = repo_.LoadCartLines(QStringLiteral("order-1"), false);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]->LineId, QStringLiteral("line-a"));
  EXPECT_EQ(back[0]->MenuId, latte.MenuId);
  EXPECT_EQ(back[0]->MenuName, latte.MenuName);
  EXPECT_EQ(back[0]->UnitPrice, 4'500);
  EXPECT_EQ(back[0]->Quantity, 3);
  EXPECT_EQ(back[0]->AutoDiscount.Source, TDiscountSource::dsAutoMenuRule);
  EXPECT_EQ(back[0]->AutoDiscount.Kind, TDiscountKind::dkPercent);
  EXPECT_EQ(back[0]->AutoDiscount.Value, 10);
  EXPECT_EQ(back[0]->AutoDiscount.MinQuantity, 3);
  EXPECT_EQ(back[0]->AutoDiscount.Reason, latte.AutoDiscount.Reason);
  EXPECT_EQ(back[0]->ManualDiscount.Source, TDiscountSource::dsManual);
  EXPECT_EQ(back[0]->ManualDiscount.Kind, TDiscountKind::dkAmount);
  EXPECT_EQ(back[0]->ManualDiscount.Value, 2'000);
  EXPECT_EQ(back[0]->ManualDiscount.Reason, latte.ManualDiscount.Reason);
  ASSERT_EQ(back[0]->Options.size(), 2u);
  // The first option is compared as a whole value, covering ids, names, price delta and quantity
  // at once.
  EXPECT_EQ(back[0]->Options[0], latte.Options[0]);
  // A blank group name is stored as "manual"; blank ids come back empty.
  EXPECT_EQ(back[0]->Options[1].OptionGroupName, QStringLiteral("manual"));
  EXPECT_EQ(back[0]->Options[1].OptionItemName, QStringLiteral("직접 입력"));
  EXPECT_TRUE(back[0]->Options[1].OptionGroupId.isEmpty());
  EXPECT_EQ(back[1]->UnitPrice, 3'000'000'000LL);
  EXPECT_EQ(back[1]->TaxTreatment, TTaxTreatment::ttExempt);
  // Latte never had TaxTreatment set, so this checks that the default taxable treatment is written
  // and read back.
  EXPECT_EQ(back[0]->TaxTreatment, TTaxTreatment::ttTaxable);

  // The stored line figures: gross before discounts, the capped discount, the
  // cart's net and tax, the position.
  EXPECT_EQ(ScalarText("SELECT line_total_amount || '/' || line_discount_amount || '/' || net_amount || '/' || "
                       "tax_amount || '/' || display_sort_order FROM order_items WHERE order_item_id = 'line-a'"),
            QStringLiteral("16500/3650/11000/1100/0"));
  // Only the hand-entered option had empty ids, so exactly one option row with both ids NULL means
  // empty ids are stored as NULL.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_item_options WHERE option_group_id IS NULL AND option_item_id IS NULL"), 1);
  // A first save writes KRW as the currency, revision 1 and sync status local_only.
  EXPECT_EQ(ScalarText("SELECT currency_code_snapshot || '/' || local_revision || '/' || sync_status FROM orders"),
            QStringLiteral("KRW/1/local_only"));
}

// With true and no order row, the draft is built from the table_orders row, with fixed CONFIRMED,
// TABLE, table_order and pending values.
TEST_F(OrderRepositoryTest, ATableSessionWithoutOrderRowLoadsWithTableDefaults) {
  CreateTableSession();
  TOrderDraft draft;
  ASSERT_TRUE(repo_.LoadOrderDraft(QStringLiteral("t1"), true, draft));
  EXPECT_EQ(draft.OrderId, QStringLiteral("t1"));
  EXPECT_EQ(draft.OrderStatus, QStringLiteral("CONFIRMED"));
  EXPECT_EQ(draft.OrderType, QStringLiteral("TABLE"));
  EXPECT_EQ(draft.SalesChannel, QStringLiteral("table_order"));
  EXPECT_EQ(draft.PaymentStatus, QStringLiteral("pending"));
  EXPECT_EQ(draft.RequestNote, QStringLiteral("창가 자리"));
  EXPECT_EQ(draft.Totals.Subtotal, 27'000);
  EXPECT_EQ(draft.Totals.Total, 27'000);
  EXPECT_EQ(draft.PlacedAt, QDateTime(QDate(2026, 3, 2), QTime(11, 0, 0)));
}

// Items and options are inserted in the opposite order to the one expected back. The earlier
// created_at and the smaller id both put ti-1 first, and sort order and id both put o-a first, so
// these checks cannot tell which key orders them.
TEST_F(OrderRepositoryTest, ATableSessionsLinesLoadWithTheirOptionsDiscountsAndTaxTreatment) {
  CreateTableSession();
  Db().ExecSql(QStringLiteral(
      "INSERT INTO table_order_items (table_order_item_id, table_order_id, menu_id, menu_name_snapshot, quantity, "
      "price_snapshot, auto_discount_kind, auto_discount_value, auto_discount_min_quantity, manual_discount_kind, "
      "manual_discount_value, manual_discount_reason, tax_treatment_snapshot, created_at, updated_at) VALUES "
      "('ti-2', 't1', 'm-2', '떡볶이', 1, 9000, 'none', 0, 0, 'amount', 1000, '서비스', 'exempt', "
      "'2026-03-02T11:05:00', 'x'),"
      "('ti-1', 't1', 'm-1', '김밥', 2, 4500, 'percent', 10, 2, 'none', 0, NULL, 'taxable', '2026-03-02T11:00:00', 'x');"
      "INSERT INTO table_order_item_options (table_order_item_option_id, table_order_item_id, option_group_id, "
      "option_item_id, option_group_name_snapshot, option_item_name_snapshot, price_delta_snapshot, quantity, "
      "display_sort_order, created_at, updated_at) VALUES "
      "('o-b', 'ti-1', 'g', 'i2', '추가', '치즈', 500, 1, 1, 'x', 'x'),"
      "('o-a', 'ti-1', 'g', 'i1', '추가', '참치', 1000, 2, 0, 'x', 'x')"));
  // Passing true reads table_order_items and their options instead of order_items.
  const TCartLineList lines = repo_.LoadCartLines(QStringLiteral("t1"), true);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]->LineId, QStringLiteral("ti-1"));
  EXPECT_EQ(lines[0]->UnitPrice, 4'500);
  EXPECT_EQ(lines[0]->Quantity, 2);
  EXPECT_EQ(lines[0]->AutoDiscount.Kind, TDiscountKind::dkPercent);
  EXPECT_EQ(lines[0]->AutoDiscount.MinQuantity, 2);
  ASSERT_EQ(lines[0]->Options.size(), 2u);
  EXPECT_EQ(lines[0]->Options[0].OptionItemName, QStringLiteral("참치"));
  EXPECT_EQ(lines[0]->Options[0].Quantity, 2);
  EXPECT_EQ(lines[0]->Options[1].PriceDelta, 500);
  // ti-2 had auto kind 'none' and a manual amount of 1000 with a reason, and it has no option
  // rows, so its Options list must come back empty.
  EXPECT_EQ(lines[1]->ManualDiscount.Kind, TDiscountKind::dkAmount);
  EXPECT_EQ(lines[1]->ManualDiscount.Reason, QStringLiteral("서비스"));
  EXPECT_EQ(lines[1]->TaxTreatment, TTaxTreatment::ttExempt);
  EXPECT_TRUE(lines[1]->Options.empty());
}

// A whitespace-only customer name and unset customer id, display number and payment method all
// become NULL, and an unset settlement kind is stored as 'full'.
TEST_F(OrderRepositoryTest, BlankTextsAreStoredAsNull) {
  TOrderDraft draft = MakeDraft(QStringLiteral("order-1"), 1'000);
  draft.CustomerName = QStringLiteral("  ");
  repo_.SaveOrder(draft, Lines({MakeLine(QStringLiteral("l1"), QStringLiteral("아메리카노"), 1'000, 1)}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders WHERE customer_name IS NULL AND customer_id IS NULL "
                  "AND display_order_no IS NULL AND payment_method IS NULL AND settlement_kind = 'full'"),
            1);
}

// The first save carries full numbering, then payments and a recovery-required attempt are added,
// and then the row is marked synced with a server id. The re-save must keep all of these.
TEST_F(OrderRepositoryTest, SavingAgainKeepsPaymentsAttemptsAndNumbersAndRaisesTheRevision) {
  TOrderDraft draft = MakeDraft(QStringLiteral("order-1"), 12'000);
  draft.DisplayOrderNo = QStringLiteral("20260302-01-0001");
  draft.BusinessDate = QStringLiteral("20260302");
  draft.TerminalDailySequence = 1;
  draft.TerminalCodeSnapshot = QStringLiteral("01");
  repo_.SaveOrder(draft, Lines({MakeLine(QStringLiteral("l1"), QStringLiteral("아메리카노"), 12'000, 1)}));
  {
    // Both payment writes go through one transaction and are committed, so they exist before the
    // re-save.
    DbTransaction tx(Db());
    TOrderPaymentRepository().ReplaceForOrder(
        QStringLiteral("order-1"), {{QStringLiteral("card"), 12'000, QStringLiteral("A1"), TAppClock::Now()}});
    TPaymentAttemptRepository attempts;
    attempts.Upsert({QStringLiteral("att-1"), QStringLiteral("order-1"), QStringLiteral("term-1"),
                     QStringLiteral("card"), 12'000, QStringLiteral("pending"), QStringLiteral("pending"),
                     QStringLiteral("none")});
    // The attempt is marked approved with recovery 'required', the state that is counted and
    // listed after the re-save.
    attempts.UpdateStatus(QStringLiteral("att-1"), QStringLiteral("approved"), QStringLiteral("pending"),
                          QStringLiteral("required"), QStringLiteral("A1"), {}, QStringLiteral("x"));
    tx.Commit();
  }
  // This puts the row in the state of one already acknowledged by the server, so the re-save has
  // to reset sync_status while keeping server_id.
  Db().ExecSql(QStringLiteral("UPDATE orders SET server_id = 'srv-1', sync_status = 'synced'"));
  const QString createdAt = ScalarText("SELECT created_at FROM orders");
  const std::int64_t revision = Count("SELECT local_revision FROM orders");

  // Moving the clock 60 seconds makes the re-save's updated_at differ from the created_at of the
  // first save.
  clock_.Get().AdvanceMs(60'000);
  // Blank numbering on the re-save must not overwrite the stored numbering fields, as
  // ReadOrderNumbering shows at the end.
  TOrderDraft again = MakeDraft(QStringLiteral("order-1"), 15'000);  // numbering left blank
  repo_.SaveOrder(again, Lines({MakeLine(QStringLiteral("l1"), QStringLiteral("아메리카노"), 15'000, 1)}));

  // The rewrite of the order and its lines leaves order_payments and payment_attempts rows
  // untouched.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_payments WHERE order_id = 'order-1'"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM payment_attempts WHERE order_id = 'order-1' AND recovery_status = 'required'"), 1);
  EXPECT_EQ(TPaymentAttemptRepository().ListRecoveryAttempts().size(), 1u);
  // The re-save raises local_revision by one from the value read before it, sets sync back to
  // local_only, keeps srv-1 and stores the new 15000 total.
  EXPECT_EQ(ScalarText("SELECT local_revision || '/' || sync_status || '/' || server_id || '/' || total_amount FROM orders"),
            QStringLiteral("%1/local_only/srv-1/15000").arg(revision + 1));
  EXPECT_EQ(ScalarText("SELECT created_at FROM orders"), createdAt);
  EXPECT_NE(ScalarText("SELECT updated_at FROM orders"), createdAt);
  const TOrderNumberingInfo numbering = repo_.ReadOrderNumbering(QStringLiteral("order-1"));
  EXPECT_EQ(numbering.DisplayOrderNo, QStringLiteral("20260302-01-0001"));
  EXPECT_EQ(numbering.BusinessDate, QStringLiteral("20260302"));
  EXPECT_EQ(numbering.TerminalDailySequence, 1);
  EXPECT_EQ(numbering.TerminalCodeSnapshot, QStringLiteral("01"));
}

// The second order reuses a stored display number. Its save raises DbError, and afterwards only
// order-1 and its single line remain.
TEST_F(OrderRepositoryTest, ASecondOrderUnderAStoredDisplayNumberIsRefusedNotReplacingTheFirst) {
  TOrderDraft first = MakeDraft(QStringLiteral("order-1"), 1'000);
  first.DisplayOrderNo = QStringLiteral("20260302-01-0001");
  repo_.SaveOrder(first, Lines({MakeLine(QStringLiteral("l1"), QStringLiteral("A"), 1'000, 1)}));
  TOrderDraft second = MakeDraft(QStringLiteral("order-2"), 2'000);
  second.DisplayOrderNo = QStringLiteral("20260302-01-0001");
  EXPECT_THROW(repo_.SaveOrder(second, Lines({MakeLine(QStringLiteral("l2"), QStringLiteral("B"), 2'000, 1)})), DbError);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_items WHERE order_id = 'order-1'"), 1);
}

// Both orders save a line with the same id 'shared'. The second save takes the line over instead
// of adding another row.
TEST_F(OrderRepositoryTest, ALineStoredUnderAnotherOrderMovesToTheOrderBeingSaved) {
  repo_.SaveOrder(MakeDraft(QStringLiteral("order-1"), 1'000), Lines({MakeLine(QStringLiteral("shared"), QStringLiteral("A"), 1'000, 1)}));
  repo_.SaveOrder(MakeDraft(QStringLiteral("order-2"), 1'000), Lines({MakeLine(QStringLiteral("shared"), QStringLiteral("A"), 1'000, 1)}));
  // The lookup gets a whitespace-only first value together with 'shared' and still resolves to
  // order-2.
  EXPECT_EQ(repo_.FindOrderOfLine({QStringLiteral(" "), QStringLiteral("shared")}), QStringLiteral("order-2"));
  // One order_items row shows the line was moved to order-2, not copied.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_items"), 1);
}

// The ids z, a and m are not in sorted order, so getting "zam" back shows that save order is kept
// rather than an id sort.
TEST_F(OrderRepositoryTest, LinesComeBackInCartOrderAndRewritingDropsRemovedLines) {
  TCartLineList lines;
  for (const char* id : {"z", "a", "m"}) lines.push_back(std::make_unique<TCartLine>(MakeLine(QString::fromLatin1(id), QString::fromLatin1(id), 100, 1)));
  repo_.SaveOrder(MakeDraft(QStringLiteral("order-1"), 300), lines);
  TCartLineList back = repo_.LoadCartLines(QStringLiteral("order-1"), false);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0]->LineId + back[1]->LineId + back[2]->LineId, QStringLiteral("zam"));

  // Dropping 'a' and saving again must delete its row, leaving z then m.
  lines.erase(lines.begin() + 1);
  repo_.SaveOrder(MakeDraft(QStringLiteral("order-1"), 200), lines);
  back = repo_.LoadCartLines(QStringLiteral("order-1"), false);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]->LineId + back[1]->LineId, QStringLiteral("zm"));
  // An unknown order id gives an empty line list, and LoadOrderDraft returns false.
  EXPECT_TRUE(repo_.LoadCartLines(QStringLiteral("missing"), false).empty());
  TOrderDraft none;
  EXPECT_FALSE(repo_.LoadOrderDraft(QStringLiteral("missing"), false, none));
}

// A save that fails on any of its statements leaves the database as it was.
TEST_F(OrderRepositoryTest, ASaveFailingOnItsNthStatementLeavesNothing) {
  // A tax line and a line with an option make the save write to all four order tables, so the
  // failure sweep reaches each of them.
  TOrderDraft draft = MakeDraft(QStringLiteral("order-1"), 2'000);
  draft.TaxLines = {{QStringLiteral("KR_VAT"), QStringLiteral("부가세"), TTaxCalcMode::tcmIncluded, 1000, 2'000, 182, 0}};
  TCartLine line = MakeLine(QStringLiteral("l1"), QStringLiteral("A"), 1'000, 2);
  line.AddOption({QStringLiteral("g"), QStringLiteral("i"), QStringLiteral("G"), QStringLiteral("I"), 0, 1});

  // The first run only counts the statements that pass through the fault hook during one
  // successful save.
  int statements = 0;
  Db().SetFaultHook([&](const QString&) { ++statements; });
  repo_.SaveOrder(draft, Lines({line}));
  const int total = statements;
  Db().SetFaultHook({});
  // More than five statements are required so that the sweep covers a real sequence of writes.
  ASSERT_GT(total, 5);
  // The rows from the counting run are cleared so that every failing run starts from empty tables.
  Db().ExecSql(QStringLiteral("DELETE FROM order_tax_lines; DELETE FROM order_item_options; DELETE FROM order_items; "
                              "DELETE FROM orders"));

  // Each run fails at a different statement, from the first to the last. After each failure the
  // summed row count of all four tables must be zero.
  for (int failAt = 1; failAt <= total; ++failAt) {
    int n = 0;
    // The hook throws a DbError with SQLITE_IOERR once its own counter reaches failAt, and the
    // statements before it run normally.
    Db().SetFaultHook([&](const QString&) {
      if (++n == failAt) throw DbError(QStringLiteral("injected"), SQLITE_IOERR);
    });
    EXPECT_THROW(repo_.SaveOrder(draft, Lines({line})), DbError) << failAt;
    // The hook is removed before the check, so the count query is neither counted nor failed.
    Db().SetFaultHook({});
    EXPECT_EQ(Count("SELECT (SELECT COUNT(*) FROM orders) + (SELECT COUNT(*) FROM order_items) + "
                    "(SELECT COUNT(*) FROM order_item_options) + (SELECT COUNT(*) FROM order_tax_lines)"),
              0)
        << "failed at statement " << failAt;
  }
}

// ------------------------------------------------------------ numbering

TEST_F(OrderRepositoryTest, DailyNumbersCountPerTerminalAndRestartOnANewBusinessDate) {
  // The sequence is counted per terminal and business date and padded to four digits. " 01 " is
  // trimmed and continues term-1's count at 0003, a blank code falls back to the terminal id, and
  // a blank id and code give "POS".
  const struct {
    const char* terminalId;
    const char* code;
    const char* date;
    const char* expected;
  } cases[] = {
      {"term-1", "01", "20260302", "20260302-01-0001"},
      {"term-1", "01", "20260302", "20260302-01-0002"},
      {"term-1", " 01 ", "20260302", "20260302-01-0003"},
      {"term-2", "02", "20260302", "20260302-02-0001"},
      {"term-1", "01", "20260303", "20260303-01-0001"},
      {"term-3", "  ", "20260302", "20260302-term-3-0001"},
      {"", "", "20260302", "20260302-POS-0001"},
  };
  for (const auto& c : cases) {
    const TDailyOrderNumber n = repo_.NextDailyOrderNumber(QStringLiteral("store-1"), QString::fromLatin1(c.terminalId),
                                                           QString::fromLatin1(c.date), QString::fromLatin1(c.code));
    EXPECT_EQ(n.DisplayOrderNo, QString::fromLatin1(c.expected));
  }
  // The trimmed " 01 " call used the same counter row, so term-1 on 20260302 ends at 3.
  EXPECT_EQ(Count("SELECT last_sequence FROM order_daily_counters WHERE terminal_id = 'term-1' AND business_date = '20260302'"), 3);
}

// The counter starts at 9999. The next number, 10000, does not fit four digits, so the call raises
// AppError and writes nothing.
TEST_F(OrderRepositoryTest, TheTenThousandthOrderOfADayIsRefusedAndNothingIsWritten) {
  // The columns are positional here: last_sequence is 9999 and updated_at is 'x', which the check
  // after the refusal reads back joined.
  Db().ExecSql(QStringLiteral("INSERT INTO order_daily_counters VALUES ('store-1', '20260302', 'term-1', '01', 9999, 'x')"));
  try {
    repo_.NextDailyOrderNumber(QStringLiteral("store-1"), QStringLiteral("term-1"), QStringLiteral("20260302"),
                               QStringLiteral("01"));
    FAIL() << "expected the sequence to be exhausted";
  } catch (const AppError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Daily order sequence exceeded 9999 for terminal 01 on business date 20260302."));
  }
  // "9999x" shows that neither the sequence nor updated_at was touched by the refused call.
  EXPECT_EQ(ScalarText("SELECT last_sequence || updated_at FROM order_daily_counters"), QStringLiteral("9999x"));
  // Autocommit being on shows the refused call left no transaction open.
  EXPECT_TRUE(Db().IsAutocommit());
}

TEST_F(OrderRepositoryTest, ANumberIsNeverHandedOutTwiceEvenAfterARollback) {
  // Standing alone, a number is committed when it is handed out: the sale that
  // failed afterwards does not give it back.
  const TDailyOrderNumber first = repo_.NextDailyOrderNumber(QStringLiteral("store-1"), QStringLiteral("term-1"),
                                                             QStringLiteral("20260302"), QStringLiteral("01"));
  {
    // The transaction ends without Commit, so the failed-sale order row is undone, but the number
    // 0001 taken before it stays used.
    DbTransaction tx(Db());
    TOrderDraft draft = MakeDraft(QStringLiteral("failed-sale"), 1'000);
    draft.DisplayOrderNo = first.DisplayOrderNo;
    // An empty line list is allowed, so only the order row is written.
    repo_.SaveOrder(draft, {});
    // no commit: the sale fails and rolls back
  }
  // Taken inside a caller's transaction that rolls back, the counter goes back
  // with it; the holder of the number may still store its order afterwards.
  TDailyOrderNumber held;
  {
    // The counter rises to 2 inside this transaction and is rolled back with it to 1.
    DbTransaction tx(Db());
    held = repo_.NextDailyOrderNumber(QStringLiteral("store-1"), QStringLiteral("term-1"), QStringLiteral("20260302"),
                                      QStringLiteral("01"));
  }
  // Sequence 2 shows that the first number, taken outside any transaction, stayed committed.
  EXPECT_EQ(held.Sequence, 2);
  TOrderDraft heldOrder = MakeDraft(QStringLiteral("held"), 1'000);
  heldOrder.DisplayOrderNo = held.DisplayOrderNo;
  heldOrder.BusinessDate = QStringLiteral("20260302");
  heldOrder.TerminalDailySequence = held.Sequence;
  heldOrder.TerminalCodeSnapshot = held.TerminalCode;
  // The held number 0002 is stored on an order outside any transaction.
  repo_.SaveOrder(heldOrder, {});

  const TDailyOrderNumber next = repo_.NextDailyOrderNumber(QStringLiteral("store-1"), QStringLiteral("term-1"),
                                                            QStringLiteral("20260302"), QStringLiteral("01"));
  // The counter was rolled back to 1, yet the next number is 0003, so numbering also skips past
  // numbers already stored on orders.
  EXPECT_EQ(next.DisplayOrderNo, QStringLiteral("20260302-01-0003"));
}

// Times before the cutoff hour belong to the previous business date. For example 04:59:59 with
// cutoff 5 gives 20260301 and 05:00:00 gives 20260302. Offsets and Z are converted before the
// check, surrounding spaces are trimmed, and unparseable or empty text returns false.
TEST_F(OrderRepositoryTest, BusinessDateFollowsTheCutoffHour) {
  const struct {
    const char* placedAt;
    int cutoff;
    const char* expected;  // nullptr: does not parse
  } cases[] = {
      {"2026-03-02T04:59:59", 5, "20260301"},
      {"2026-03-02T05:00:00", 5, "20260302"},
      {"2026-03-02T00:00:00", 0, "20260302"},
      {"2026-03-01T23:59:59", 5, "20260301"},
      {"2026-03-02T10:00:00+09:00", 5, "20260302"},
      {"2026-03-01T19:30:00Z", 5, "20260301"},  // 04:30 in Seoul
      {" 2026-03-02T06:00:00 ", 5, "20260302"},
      {"yesterday", 5, nullptr},
      {"", 5, nullptr},
  };
  for (const auto& c : cases) {
    QString date;
    // BusinessDateOf is static and writes the date only through its out-parameter.
    const bool ok = TOrderRepository::BusinessDateOf(QString::fromLatin1(c.placedAt), c.cutoff, date);
    EXPECT_EQ(ok, c.expected != nullptr) << c.placedAt;
    if (c.expected) {
      EXPECT_EQ(date, QString::fromLatin1(c.expected)) << c.placedAt;
    }
  }
}

// term-1 takes its code 07 from the terminals row, and term-9 has no row, so its own id becomes
// the code. o1 at 04:00 falls on 20260301, o2 and o5 share 20260302 as 0001 and 0002, and o3's
// unreadable time is skipped.
TEST_F(OrderRepositoryTest, BackfillNumbersOldOrdersByTheirBusinessDateAndSkipsUnreadableTimes) {
  Db().ExecSql(QStringLiteral(
      "INSERT INTO terminals (terminal_id, terminal_code, terminal_name) VALUES ('term-1', '07', 'POS');"
      "INSERT INTO orders (order_id, order_no, store_profile_id, terminal_id, order_type, sales_channel, order_status, "
      "total_amount, placed_at, created_at) VALUES "
      "('o1', 'o1', 'store-1', 'term-1', 'store', 'pos', 'CONFIRMED', 1, '2026-03-02T04:00:00', '1'),"
      "('o2', 'o2', 'store-1', 'term-1', 'store', 'pos', 'CONFIRMED', 1, '2026-03-02T06:00:00', '2'),"
      "('o3', 'o3', 'store-1', 'term-1', 'store', 'pos', 'CONFIRMED', 1, 'garbage', '3'),"
      "('o4', 'o4', 'store-1', 'term-9', 'store', 'pos', 'CONFIRMED', 1, '2026-03-02T07:00:00', '4'),"
      "('o5', 'o5', 'store-1', 'term-1', 'store', 'pos', 'CONFIRMED', 1, '2026-03-02T08:00:00', '5')"));
  // Rows start at revision 4 and synced, so the revision and sync changes from the backfill can be
  // seen.
  Db().ExecSql(QStringLiteral("UPDATE orders SET local_revision = 4, sync_status = 'synced'"));
  // The cutoff of 5 places o1's 04:00 time on the previous business date.
  repo_.BackfillOrderNumbers(QStringLiteral("store-1"), 5);
  EXPECT_EQ(ScalarText("SELECT group_concat(order_id || '=' || IFNULL(display_order_no, '-'), ' ') FROM "
                       "(SELECT * FROM orders ORDER BY order_id)"),
            QStringLiteral("o1=20260301-07-0001 o2=20260302-07-0001 o3=- o4=20260302-term-9-0001 o5=20260302-07-0002"));
  // A numbered order goes to the server again with its number; the skipped one is as it was.
  EXPECT_EQ(ScalarText("SELECT group_concat(order_id || '=' || local_revision || '/' || sync_status, ' ') FROM "
                       "(SELECT * FROM orders ORDER BY order_id)"),
            QStringLiteral("o1=5/local_only o2=5/local_only o3=4/synced o4=5/local_only o5=5/local_only"));

  // The start-up query finds the unnumbered orders through their partial index.
  Statement plan = Db().NewQuery(QStringLiteral(
      "EXPLAIN QUERY PLAN SELECT order_id, terminal_id, placed_at FROM orders WHERE store_profile_id = 'store-1' AND "
      "(IFNULL(display_order_no, '') = '' OR IFNULL(business_date, '') = '' "
      "OR IFNULL(terminal_code_snapshot, '') = '' OR IFNULL(terminal_daily_sequence, 0) = 0) "
      "ORDER BY created_at, order_id"));
  // Column 3 of an EXPLAIN QUERY PLAN row is SQLite's detail text, which names the index the plan
  // uses.
  ASSERT_TRUE(plan.Step());
  EXPECT_TRUE(plan.Text(3).contains(QStringLiteral("idx_orders_unnumbered"))) << plan.Text(3).toStdString();
}

// ------------------------------------------------------------ statuses

TEST_F(OrderRepositoryTest, PaymentStatusMarksPaidOnceWithItsCompletionTime) {
  // The first update stamps completed_at from the pinned clock and raises the revision from 1 to
  // 2.
  repo_.SaveOrder(MakeDraft(QStringLiteral("order-1"), 1'000), {});
  repo_.UpdatePaymentStatus(QStringLiteral("order-1"), QStringLiteral("CONFIRMED"), QStringLiteral("cash"),
                            QStringLiteral("paid"));
  EXPECT_EQ(ScalarText("SELECT order_status || '/' || payment_status || '/' || payment_method || '/' || completed_at "
                       "|| '/' || local_revision FROM orders"),
            QStringLiteral("CONFIRMED/paid/cash/2026-03-02T12:30:00/2"));
  // A whitespace-only method is stored as NULL, while completed_at keeps its first value after the
  // move to refunded.
  repo_.UpdatePaymentStatus(QStringLiteral("order-1"), QStringLiteral("REFUNDED"), QStringLiteral(" "),
                            QStringLiteral("refunded"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders WHERE payment_method IS NULL AND completed_at = '2026-03-02T12:30:00'"), 1);
}

// Each case saves a new PENDING order and changes its status once. CONFIRMED, CANCELLED, SERVED
// and DELIVERED stamp their columns, PICKED_UP stamps completed_at only for takeout, and the match
// is case-sensitive, since lowercase "confirmed" stamps nothing.
TEST_F(OrderRepositoryTest, StatusChangesStampTheirTimesOnceAndLogEachChange) {
  const struct {
    const char* orderType;
    const char* status;
    const char* stamped;  // column expected set, or nullptr
  } cases[] = {
      {"store", "CONFIRMED", "confirmed_at"}, {"store", "CANCELLED", "cancelled_at"},
      {"store", "SERVED", "completed_at"},    {"store", "DELIVERED", "completed_at"},
      {"takeout", "PICKED_UP", "completed_at"}, {"store", "PICKED_UP", nullptr},
      {"store", "COOKING", nullptr},          {"store", "confirmed", nullptr},
  };
  int i = 0;
  for (const auto& c : cases) {
    const QString id = QStringLiteral("o%1").arg(++i);
    TOrderDraft draft = MakeDraft(id, 1'000);
    draft.OrderType = QString::fromLatin1(c.orderType);
    repo_.SaveOrder(draft, {});
    repo_.UpdateOrderStatus(id, QString::fromLatin1(c.status), QStringLiteral("by test"));
    // The query joins three 0/1 flags in confirmed, cancelled and completed order, such as "100"
    // for confirmed_at.
    const QString stamps = ScalarText(
        QStringLiteral("SELECT (confirmed_at IS NOT NULL) || (cancelled_at IS NOT NULL) || (completed_at IS NOT NULL) "
                       "FROM orders WHERE order_id = '%1'").arg(id).toUtf8().constData());
    const QString column = c.stamped ? QString::fromLatin1(c.stamped) : QString();
    // The expected string is built the same way, so a case with nullptr expects "000".
    const QString expected = QStringLiteral("%1%2%3")
                                 .arg(column == QLatin1String("confirmed_at") ? 1 : 0)
                                 .arg(column == QLatin1String("cancelled_at") ? 1 : 0)
                                 .arg(column == QLatin1String("completed_at") ? 1 : 0);
    EXPECT_EQ(stamps, expected) << c.orderType << " " << c.status;
  }
  // All eight changes, including those that stamp nothing, are logged from PENDING with their
  // remark.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_status_logs WHERE from_status = 'PENDING' AND remark = 'by test'"), 8);

  // A second CONFIRMED keeps the first time.
  clock_.Get().AdvanceMs(3'600'000);
  // An empty remark is logged as NULL, and the earlier confirmed_at is kept although the clock
  // moved one hour.
  repo_.UpdateOrderStatus(QStringLiteral("o1"), QStringLiteral("CONFIRMED"), {});
  EXPECT_EQ(ScalarText("SELECT confirmed_at FROM orders WHERE order_id = 'o1'"), QStringLiteral("2026-03-02T12:30:00"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_status_logs WHERE order_id = 'o1' AND remark IS NULL"), 1);
}

// A whitespace-only id and an unknown id each raise AppError with their own message, and neither
// writes a status log.
TEST_F(OrderRepositoryTest, StatusChangeOfABlankOrUnknownOrderRaises) {
  const auto messageOf = [&](const QString& id) {
    try {
      repo_.UpdateOrderStatus(id, QStringLiteral("COOKING"), {});
    } catch (const AppError& e) {
      return e.Message();
    }
    return QString();
  };
  EXPECT_EQ(messageOf(QStringLiteral("  ")), QStringLiteral("Order id is required to update order status."));
  EXPECT_EQ(messageOf(QStringLiteral("nope")), QStringLiteral("Order was not found: nope"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_status_logs"), 0);
}

// A whitespace-only table order id is stored as NULL, and reprinted_at comes from the pinned
// clock.
TEST_F(OrderRepositoryTest, ReprintAuditKeepsBlankIdsAsNull) {
  repo_.InsertReprintAudit(QStringLiteral("receipt"), QStringLiteral("order-1"), QStringLiteral(" "),
                           QStringLiteral("reprint"), QStringLiteral("success"),
                           QStringLiteral("User requested reprint from sales history"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_reprints WHERE order_id = 'order-1' AND table_order_id IS NULL "
                  "AND reprinted_at = '2026-03-02T12:30:00' AND print_result = 'success'"),
            1);
}

// ------------------------------------------------------------ sales history

class SalesHistoryTest : public OrderRepositoryTest {
 protected:
  // Seven store-1 orders are seeded with mixed statuses, payments, business dates and times, plus
  // one store-2 order that no store-1 listing may return.
  void SetUp() override {
    OrderRepositoryTest::SetUp();
    const struct {
      const char* id;
      const char* status;
      const char* payment;
      const char* bizDate;
      const char* placedAt;
      const char* customer;
    } orders[] = {
        {"paid", "CONFIRMED", "paid", "20260301", "2026-03-01T10:00:00", "홍길동"},
        {"table", "completed", "paid", "20260301", "2026-03-01T11:00:00", ""},
        {"served-unpaid", "SERVED", "pending", "20260301", "2026-03-01T12:00:00", ""},
        {"pending", "PENDING", "pending", "20260301", "2026-03-01T13:00:00", ""},
        {"refunded", "REFUNDED", "refunded", "20260302", "2026-03-02T02:00:00", ""},
        {"cancelled", "CANCELLED", "pending", "20260302", "2026-03-02T09:00:00", ""},
        {"other-day", "CONFIRMED", "paid", "20260305", "2026-03-05T09:00:00", ""},
    };
    int seq = 0;
    for (const auto& o : orders) {
      // seq is raised before use, so totals run from 1000 for "paid" to 7000 for "other-day".
      TOrderDraft d = MakeDraft(QString::fromLatin1(o.id), 1'000 * ++seq);
      d.OrderStatus = QString::fromLatin1(o.status);
      d.PaymentStatus = QString::fromLatin1(o.payment);
      d.BusinessDate = QString::fromLatin1(o.bizDate);
      // The display number is the business date, "-01-" and the four-digit seq, so "cancelled"
      // gets 20260302-01-0006, which the keyword "0006" finds.
      d.DisplayOrderNo = QStringLiteral("%1-01-%2").arg(QString::fromLatin1(o.bizDate)).arg(seq, 4, 10, QLatin1Char('0'));
      d.PlacedAt = QDateTime::fromString(QString::fromLatin1(o.placedAt), Qt::ISODate);
      d.CustomerName = QString::fromUtf8(o.customer);
      repo_.SaveOrder(d, {});
    }
    TOrderDraft otherStore = MakeDraft(QStringLiteral("other-store"), 1);
    otherStore.StoreProfileId = QStringLiteral("store-2");
    otherStore.OrderStatus = QStringLiteral("CONFIRMED");
    repo_.SaveOrder(otherStore, {});
  }
  // Ids joins the returned order ids in result order, so the expected strings also check sorting.
  QString Ids(const std::vector<TSaleHistorySummary>& rows) const {
    QStringList ids;
    for (const auto& r : rows) ids << r.OrderId;
    return ids.join(QLatin1Char(' '));
  }
};

// Rows come newest placed_at first, and PENDING orders never appear. "completed" gives paid and
// confirmed-or-completed orders, "refunded" gives refunded and cancelled ones, and the unknown
// "Completed" behaves like all.
TEST_F(SalesHistoryTest, FiltersByStatusDatesAndKeyword) {
  const struct {
    const char* start;
    const char* end;
    const char* keyword;
    const char* status;
    bool byBusinessDate;
    const char* expected;
  } cases[] = {
      {"20260301", "20260302", "", "completed", true, "table paid"},
      {"20260301", "20260302", "", "refunded", true, "cancelled refunded"},
      {"20260301", "20260302", "", "all", true, "cancelled refunded served-unpaid table paid"},
      {"", "", "", "all", true, "other-day cancelled refunded served-unpaid table paid"},
      {"2026-03-01T11:00:00", "2026-03-02T02:00:00", "", "all", false, "refunded served-unpaid table"},
      {"2026-03-01 11:00:00", "", "", "refunded", false, "cancelled refunded"},
      {"2026-03-02", "2026-03-05", "", "completed", false, ""},
      {"2026-03-02", "2026-03-05T23:59:59", "", "completed", false, "other-day"},
      {"", "", "0006", "all", true, "cancelled"},
      {"", "", "길동", "all", true, "paid"},
      {"", "", "", "Completed", true, "other-day cancelled refunded served-unpaid table paid"},
  };
  // When byBusinessDate is false, bounds compare placed_at and both ends are inclusive. A
  // date-only end such as 2026-03-05 does not reach 09:00 that day, and a start written with a
  // space is accepted.
  for (const auto& c : cases) {
    const auto rows = repo_.LoadSalesHistory(QStringLiteral("store-1"), QString::fromLatin1(c.start),
                                             QString::fromLatin1(c.end), QString::fromUtf8(c.keyword),
                                             QString::fromLatin1(c.status), c.byBusinessDate);
    EXPECT_EQ(Ids(rows).toStdString(), c.expected) << c.start << " " << c.status << " " << c.keyword;
  }
}

// Two settlements point at order "table". The listing still shows it once, taking the refund
// status of the later settlement s2.
TEST_F(SalesHistoryTest, AnOrderSettledSeveralTimesIsListedOnceWithItsLatestRefundState) {
  CreateTableSession();
  Db().ExecSql(QStringLiteral(
      "INSERT INTO table_order_settlements (settlement_id, table_order_id, order_id, settlement_kind, refund_status, "
      "created_at) VALUES ('s1', 't1', 'table', 'amount_split', 'completed', '2026-03-01T11:00:00'),"
      "('s2', 't1', 'table', 'amount_split', 'none', '2026-03-01T11:05:00')"));
  const auto rows = repo_.LoadSalesHistory(QStringLiteral("store-1"), QStringLiteral("20260301"),
                                           QStringLiteral("20260301"), {}, QStringLiteral("completed"), true);
  ASSERT_EQ(Ids(rows), QStringLiteral("table paid"));
  EXPECT_EQ(rows[0].RefundStatus, QStringLiteral("none"));
  // "paid" has no settlement, so its refund status is empty. Its total, display number and ISO
  // placed_at text come from the seeded order.
  EXPECT_EQ(rows[1].RefundStatus, QString());
  EXPECT_EQ(rows[1].TotalAmount, 1'000);
  EXPECT_EQ(rows[1].DisplayOrderNo, QStringLiteral("20260301-01-0001"));
  EXPECT_EQ(rows[1].PlacedAt, QStringLiteral("2026-03-01T10:00:00"));
}

}  // namespace
