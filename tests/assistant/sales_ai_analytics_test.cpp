// The analytics tools on a fixture day: every answer compared whole with the
// text the owner reads, and the dispatcher's failure markers.
#include "assistant/sales_ai_analytics_service.h"
#include "assistant/sales_ai_result_renderer.h"
#include "core/app_locale.h"
#include "data/database.h"
#include "data/local_migration_runner.h"
#include "data/store_context_service.h"
#include "support/temp_env.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// The one-day range on the fixture business day; its label opens most expected answers, as in "오늘
// 매출은…".
const TAiPeriodRange kDay{QStringLiteral("오늘"), QStringLiteral("20261210"), QStringLiteral("20261210")};
// The range runs from 20261203 to 20261210 inclusive, so it reaches the earlier refunds on the 5th
// and 7th and the closings dated the 5th and 9th.
const TAiPeriodRange kWeek{QStringLiteral("최근 7일"), QStringLiteral("20261203"), QStringLiteral("20261210")};

// Runs SQL on the test database and returns no result; used for seeding, schema changes and
// dropping tables.
void Exec(const QString& sql) { Db().ExecSql(sql); }

// One orders row held as raw pointers, which must stay valid until InsertOrder returns.
struct OrderRow {
  const char* id;
  const char* store;  // nullptr: the current store
  const char* businessDate;
  const char* status;
  const char* paymentStatus;
  const char* method;
  const char* type;
  const char* placedAt;
  // Subtotal minus discount equals total in every fixture row: o-0002 is 10,000 - 1,000 = 9,000,
  // which gives the 27,000 and 1,000 in the sales summary.
  qint64 subtotal;
  qint64 discount;
  qint64 total;
};

// order_no is bound to the id, and the display number is the business date, "-01-" and the id's
// last four characters: "o-0003" on 20261210 becomes "20261210-01-0003", the form the order lists
// and the payment reference show.
void InsertOrder(const OrderRow& o) {
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT INTO orders (order_id, order_no, display_order_no, store_profile_id, business_date, order_status, "
      "payment_status, payment_method, order_type, placed_at, subtotal_amount, discount_amount, total_amount) "
      "VALUES (:id, :id, :display, :store, :biz, :status, :pay, :method, :type, :placed, :sub, :disc, :total)"));
  const QString id = QString::fromUtf8(o.id);
  // A null store binds the current store profile, so only rows given an explicit store, such as
  // "other-store", fall outside the tools' answers.
  q.Bind("id", id)
      .Bind("display", QString::fromUtf8(o.businessDate) + QStringLiteral("-01-") + id.right(4))
      .Bind("store", o.store ? QString::fromUtf8(o.store) : TStoreContextService::CurrentStoreProfileId())
      .Bind("biz", o.businessDate)
      .Bind("status", o.status)
      .Bind("pay", o.paymentStatus)
      .Bind("method", o.method)
      .Bind("type", o.type)
      .Bind("placed", o.placedAt)
      .Bind("sub", static_cast<std::int64_t>(o.subtotal))
      .Bind("disc", static_cast<std::int64_t>(o.discount))
      .Bind("total", static_cast<std::int64_t>(o.total));
  q.Exec();
}

// Only the quantity and line total are set, and the top-menu answers sum these per menu name.
void InsertItem(const char* id, const char* orderId, const QString& name, int qty, qint64 lineTotal) {
  Statement q = Db().NewQuery(QStringLiteral(
      "INSERT INTO order_items (order_item_id, order_id, menu_name_snapshot, quantity, line_total_amount) "
      "VALUES (:id, :order, :name, :qty, :total)"));
  q.Bind("id", id).Bind("order", orderId).Bind("name", name).Bind("qty", qty).Bind(
      "total", static_cast<std::int64_t>(lineTotal));
  q.Exec();
}

// One business day of a small café (20261210) and a few days before it.
class AnalyticsFixture : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // The language is process-wide and set to Korean because every expected text is compared whole
    // against Korean wording.
    AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
    // The default local store must exist before its id is read on the next line and bound by
    // InsertOrder.
    TStoreContextService::EnsureLocalDefaults();
    const QString store = TStoreContextService::CurrentStoreProfileId();
    // Fills the profile fields that the store_profile answer quotes; the KRW currency in that
    // answer is not set here.
    Exec(QStringLiteral("UPDATE store_profiles SET store_name = '로비카페', owner_name = '김사장', phone = "
                        "'02-123-4567', address_line1 = '서울시 중구 1' WHERE store_profile_id = '%1'")
             .arg(store));
    // The starter catalog's own menus are neither sold out nor hidden.
    Exec(QStringLiteral("UPDATE menus SET is_sold_out = 0, is_hidden = 0"));

    // Fixture-day sales are o-0001 to o-0003, paid in any letter case: 12,000 + 9,000 + 5,000 =
    // 26,000 over 3 orders. o-0004 is unpaid, o-0005 refunded, o-0006 cancelled, o-0007 pending
    // and o-0008 another store's; o-0009 to o-0011 are earlier refunds that only the week range
    // reaches.
    const OrderRow orders[] = {
        {"o-0001", nullptr, "20261210", "COMPLETED", "paid", "Card", "DINE_IN", "2026-12-10T09:15:00", 12000, 0, 12000},
        {"o-0002", nullptr, "20261210", "served", "PAID", "cash", "take_out", "2026-12-10T12:30:00", 10000, 1000, 9000},
        // After midnight, before the cutoff hour: still the 10th's business day.
        {"o-0003", nullptr, "20261210", "CONFIRMED", "paid", "mixed", "delivery", "2026-12-11T01:10:00", 5000, 0, 5000},
        {"o-0004", nullptr, "20261210", "COMPLETED", "pending", "card", "store", "2026-12-10T13:00:00", 7000, 0, 7000},
        {"o-0005", nullptr, "20261210", "REFUNDED", "refunded", "card", "table", "2026-12-10T14:00:00", 4500, 0, 4500},
        {"o-0006", nullptr, "20261210", "cancelled", "pending", "cash", "store", "2026-12-10T15:00:00", 3000, 0, 3000},
        {"o-0007", nullptr, "20261210", "PENDING", "pending", "card", "store", "2026-12-10T16:00:00", 2000, 0, 2000},
        {"o-0008", "other-store", "20261210", "COMPLETED", "paid", "card", "store", "2026-12-10T10:00:00", 99999, 0,
         99999},
        {"o-0009", nullptr, "20261205", "REFUNDED", "refunded", "card", "store", "2026-12-05T11:00:00", 6000, 0, 6000},
        {"o-0010", nullptr, "20261205", "CANCELLED", "pending", "cash", "store", "2026-12-05T12:00:00", 1000, 0, 1000},
        {"o-0011", nullptr, "20261207", "REFUNDED", "refunded", "card", "store", "2026-12-07T11:00:00", 8000, 0, 8000},
    };
    for (const OrderRow& o : orders) InsertOrder(o);
    // 아메리카노 comes to 2 + 1 = 3 units for 9,000 + 5,000 = 14,000, and 카페라떼 to 1 + 3 = 4 units for
    // 12,000, so ranking by amount and ranking by quantity put a different menu first.
    InsertItem("i1", "o-0001", QStringLiteral("아메리카노"), 2, 9000);
    InsertItem("i2", "o-0001", QStringLiteral("카페라떼"), 1, 3000);
    InsertItem("i3", "o-0002", QStringLiteral("카페라떼"), 3, 9000);
    InsertItem("i4", "o-0003", QStringLiteral("아메리카노"), 1, 5000);
    InsertItem("i5", "o-0004", QStringLiteral("아메리카노"), 10, 7000);  // unpaid: not a sale

    // m1 is sold out, m2 hidden, m3 both and m4 another store's; only m1 is sold out while still
    // shown, which makes the briefing's single sold-out menu.
    Exec(QStringLiteral(
        "INSERT INTO menus (menu_id, store_profile_id, name, is_sold_out, is_hidden) VALUES "
        "('m1', '%1', '딸기라떼', 1, 0), ('m2', '%1', '시즌 케이크', 0, 1), ('m3', '%1', '빙수', 1, 1), "
        "('m4', 'other-store', '남의 메뉴', 1, 0)")
             .arg(store));

    // s1 closed with 121,000 expected against 120,000 counted, the briefing's one cash mismatch;
    // s2 is open with no count, shown as "-"; s3 on the 9th matches at 0 and lies outside kDay.
    Exec(QStringLiteral(
        "INSERT INTO shift_sessions (shift_session_id, store_profile_id, shift_status, opened_at, closed_at, "
        "opening_cash_amount, expected_cash_amount, actual_cash_amount) VALUES "
        "('s1', '%1', 'CLOSED', '2026-12-10T08:00:00', '2026-12-10T14:00:00', 100000, 121000, 120000), "
        "('s2', '%1', 'open', '2026-12-10T14:00:01', NULL, 50000, 50000, NULL), "
        "('s3', '%1', 'closed', '2026-12-09T08:00:00', '2026-12-09T20:00:00', 0, 0, 0)")
             .arg(store));
    // Event types differ only in letter case and are counted together: cash_in, CASH_IN and
    // Cash_In make three deposits. e5 on the 9th is outside the day, which leaves six events.
    Exec(QStringLiteral(
        "INSERT INTO cash_drawer_events (cash_drawer_event_id, shift_session_id, event_type, occurred_at) VALUES "
        "('e1', 's1', 'opening', '2026-12-10T08:00:00'), ('e2', 's1', 'cash_in', '2026-12-10T10:00:00'), "
        "('e3', 's1', 'CASH_IN', '2026-12-10T11:00:00'), ('e4', 's2', 'no_sale', '2026-12-10T15:00:00'), "
        "('e5', 's3', 'closing', '2026-12-09T20:00:00'), ('e6', 's2', 'no_sale', '2026-12-10T16:00:00'), "
        "('e7', 's2', 'Cash_In', '2026-12-10T17:00:00')"));
    // d1 has business date 20261209 though it closed on the 10th, so the day range finds no
    // closing while the week range lists d1 and d2; d3 belongs to another store.
    Exec(QStringLiteral(
        "INSERT INTO daily_closings (daily_closing_id, store_profile_id, business_date, total_sales_amount, "
        "total_refund_amount, order_count, closed_at) VALUES "
        "('d1', '%1', '20261209', 50000, 0, 5, '2026-12-10T02:00:00'), "
        "('d2', '%1', '20261205', 80000, 7000, 9, '2026-12-06T01:30:00'), "
        "('d3', 'other-store', '20261208', 1, 1, 1, '2026-12-09T01:00:00')")
             .arg(store));
    // a1 is approved but not finalized, the one payment to recover, and is referenced by o-0007's
    // display number; a2 is finalized and not listed.
    Exec(QStringLiteral(
        "INSERT INTO payment_attempts (payment_attempt_id, order_id, payment_method, amount, approval_status, "
        "finalization_status, created_at, updated_at) VALUES "
        "('a1', 'o-0007', 'card', 2000, 'approved', 'pending', '2026-12-10T16:00:00', '2026-12-10T16:00:01'), "
        "('a2', 'o-0001', 'card', 12000, 'approved', 'finalized', '2026-12-10T09:15:00', '2026-12-10T09:15:01')"));
  }

  // Builds a tool call from the arguments and returns only the text ExecuteTool writes, so the
  // tests compare the owner-facing answer.
  static QString Run(const QString& name, const TAiPeriodRange& period, int limit = 5, const QString& sortBy = {},
                     const QString& status = {}, const QString& keyword = {}) {
    TAiToolCall call;
    call.Name = name;
    call.Period = period;
    call.Limit = limit;
    call.SortBy = sortBy;
    call.Status = status;
    call.Keyword = keyword;
    QString text;
    TSalesAiAnalyticsService::ExecuteTool(call, text);
    return text;
  }
};

// One golden row; period points at kDay or kWeek, and sortBy, status and keyword are passed empty
// when a tool takes none.
struct GoldenCase {
  const char* tool;
  const TAiPeriodRange* period;
  int limit;
  const char* sortBy;
  const char* status;
  const char* keyword;
  const char* expected;
};

TEST_F(AnalyticsFixture, EveryToolAnswersTheFixtureDayWithItsExactText) {
  // Worked checks: the card share is 12,000 / 26,000 = 46.2% and the cash share 9,000 / 26,000 =
  // 34.6%. The ALL list skips o-0007 although it was placed at 16:00. The 01:10 order of the 11th
  // comes first in the hour list and the recent list. Week refunds by day are 2 for 7,500 on the
  // 10th, 2 for 7,000 on the 5th and 1 for 8,000 on the 7th, so the count ranks before the amount.
  // Shift s2 counts only o-0003 (5,000), while s1 counts o-0001 and o-0002 (21,000).
  const GoldenCase cases[] = {
      {"sales_summary", &kDay, 5, "", "", "",
       "오늘 매출은 총 26,000원이고, 완료된 주문은 3건이에요.\r\n할인 전 금액은 27,000원이며, 할인은 1,000원 적용됐어요."},
      {"top_menus", &kDay, 5, "AMOUNT", "", "",
       "오늘 금액 기준 인기 메뉴를 알려드릴게요.\r\n1위 아메리카노 — 3개, 14,000원\r\n2위 카페라떼 — 4개, 12,000원\r\n"},
      {"top_menus", &kDay, 1, "qty", "", "", "오늘 수량 기준 인기 메뉴를 알려드릴게요.\r\n1위 카페라떼 — 4개, 12,000원\r\n"},
      {"payment_breakdown", &kDay, 5, "", "", "",
       "오늘 결제수단을 정리해 드릴게요.\r\n- 카드 결제는 1건, 12,000원예요.\r\n- 현금 결제는 1건, 9,000원예요.\r\n"
       "- 복합 결제는 1건, 5,000원예요.\r\n\r\n금액 기준으로 카드는 46.2%(12,000원), 현금은 34.6%(9,000원)예요."},
      {"recent_orders", &kDay, 2, "", "", "",
       "최근 주문부터 보여드릴게요.\r\n1. #20261210-01-0003 · 2026-12-11T01:10:00 · 배달 · 복합 · 5,000원\r\n"
       "2. #20261210-01-0002 · 2026-12-10T12:30:00 · 포장 · 현금 · 9,000원\r\n"},
      {"order_list", &kDay, 3, "", "ALL", "",
       "전체 주문을 최근 순서대로 보여드릴게요.\r\n1. #20261210-01-0003 · 2026-12-11T01:10:00 · 배달 · 복합 · 5,000원\r\n"
       "2. #20261210-01-0006 · 2026-12-10T15:00:00 · 포장 · 현금 · 3,000원\r\n"
       "3. #20261210-01-0005 · 2026-12-10T14:00:00 · 매장 · 카드 · 4,500원\r\n"},
      {"order_list", &kWeek, 0, "", "refunded", "0009",
       "환불·취소 주문을 최근 순서대로 보여드릴게요.\r\n1. #20261205-01-0009 · 2026-12-05T11:00:00 · 포장 · 카드 · "
       "6,000원\r\n"},
      {"order_list", &kDay, 5, "", "pending", "0005", "완료·결제 조건에 맞는 주문이 없어요."},
      {"sales_by_hour", &kDay, 5, "", "", "",
       "오늘 시간대별 매출을 알려드릴게요.\r\n- 01시~02시에는 1건, 5,000원예요.\r\n- 09시~10시에는 1건, 12,000원예요.\r\n"
       "- 12시~13시에는 1건, 9,000원예요.\r\n"},
      {"order_type_breakdown", &kDay, 5, "", "", "",
       "오늘 주문은 총 3건이에요.\r\n- 매장 주문은 1건, 12,000원예요.\r\n- 포장 주문은 1건, 9,000원예요.\r\n"
       "- 배달 주문은 1건, 5,000원예요.\r\n\r\n전체 주문 금액은 26,000원입니다."},
      {"refund_summary", &kDay, 5, "", "", "",
       "오늘 환불·취소는 2건이고, 금액은 총 7,500원예요.\r\n환불 완료는 1건, 4,500원예요.\r\n결제 전 취소는 1건, 3,000원예요."
       "\r\n\r\n결제수단별로 보면\r\n- 카드 1건, 4,500원\r\n- 현금 1건, 3,000원\r\n"},
      // Two days with two refunds each: the larger amount is the peak.
      {"refund_summary", &kWeek, 5, "", "", "",
       "최근 7일 환불·취소는 5건이고, 금액은 총 22,500원예요.\r\n환불 완료는 3건, 18,500원예요.\r\n결제 전 취소는 2건, "
       "4,000원예요.\r\n\r\n결제수단별로 보면\r\n- 카드 3건, 18,500원\r\n- 현금 2건, 4,000원\r\n\r\n환불이 가장 많았던 날은 "
       "20261210로, 2건에 7,500원였어요."},
      {"menu_status", &kDay, 5, "", "", "",
       "확인이 필요한 메뉴가 3개 있어요.\r\n- 딸기라떼: 품절 상태예요.\r\n- 빙수: 품절·숨김 상태예요.\r\n- 시즌 케이크: 숨김 "
       "상태예요.\r\n"},
      {"store_profile", &kDay, 5, "", "", "",
       "등록된 매장명은 로비카페이고, 대표자는 김사장입니다.\r\n전화번호는 02-123-4567, 주소는 서울시 중구 1예요.\r\n사용 "
       "통화는 KRW입니다."},
      {"payment_recovery_status", &kDay, 5, "", "", "",
       "확인이 필요한 결제가 1건 있어요.\r\n1. 주문번호 20261210-01-0007 · 카드 · 2,000원 (승인 approved, 마감 pending)\r\n"},
      {"shift_summary", &kDay, 0, "", "", "",
       "오늘 근무조는 영업 중 1건, 마감 1건이에요.\r\n1. 영업 중 · 오픈 2026-12-10T14:00:01 · 마감 \r\n   시작 시재 50,000원, "
       "예상 50,000원, 실사 -, 매출 5,000원(1건)\r\n2. 마감 · 오픈 2026-12-10T08:00:00 · 마감 2026-12-10T14:00:00\r\n   "
       "시작 시재 100,000원, 예상 121,000원, 실사 120,000원, 매출 21,000원(2건)\r\n"},
      {"cash_drawer_summary", &kDay, 5, "", "", "",
       "오늘 현금 서랍 기록은 총 6건이에요.\r\n- 입금 기록 3건\r\n- 서랍 열림 기록 2건\r\n- 영업 시작 기록 1건\r\n"},
      {"daily_closing_summary", &kWeek, 5, "", "", "",
       "최근 일 마감 내역을 알려드릴게요.\r\n20261209은 주문 5건, 매출 50,000원, 환불 0원이고 2026-12-10T02:00:00에 "
       "마감했어요.\r\n20261205은 주문 9건, 매출 80,000원, 환불 7,000원이고 2026-12-06T01:30:00에 마감했어요.\r\n"},
      {"daily_closing_summary", &kDay, 5, "", "", "", "오늘에는 일 마감 기록이 없어요."},
      {"operations_briefing", &kDay, 5, "", "", "",
       "오늘 매장 운영 현황을 정리해 드릴게요.\r\n- 복구가 필요한 결제가 1건 있어요.\r\n- 예상 시재와 실제 시재가 다른 마감이 "
       "1건 있어요.\r\n- 판매 화면에 품절 메뉴가 1개 있어요.\r\n\r\n매출은 주문 3건에 26,000원이고,\r\n환불·취소는 2건에 "
       "7,500원예요.\r\n현재 영업 중인 근무조는 1건입니다.\r\n아직 마감 기록은 없어요. 영업 중이라면 정상입니다."},
  };
  // Each comparison is byte for byte, "\r\n" included; the trace names the tool and the period so
  // that repeated tools, such as the two refund_summary rows, can be told apart.
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.period->Label.toStdString());
    EXPECT_EQ(Run(QString::fromUtf8(c.tool), *c.period, c.limit, QString::fromUtf8(c.sortBy),
                  QString::fromUtf8(c.status), QString::fromUtf8(c.keyword))
                  .toStdString(),
              std::string(c.expected));
  }
}

// Sixty closed shifts at hours 10 to 19 of the 10th make the limit, not the data, bound the row
// count: 0 and -3 fall back to 5, 7 is kept, and 80 is capped at 50, while the result's Limit
// keeps the number as given.
TEST_F(AnalyticsFixture, ShiftLimitIsClampedInSqlButKeptAsGiven) {
  for (int i = 0; i < 60; ++i)
    Exec(QStringLiteral("INSERT INTO shift_sessions (shift_session_id, store_profile_id, shift_status, opened_at, "
                        "expected_cash_amount, actual_cash_amount) VALUES ('x%1', '%2', 'closed', "
                        "'2026-12-10T1%3:00:00', 0, 0)")
             .arg(i)
             .arg(TStoreContextService::CurrentStoreProfileId())
             .arg(i % 10));
  struct {
    int given;
    std::size_t rows;
  } const cases[] = {{0, 5}, {-3, 5}, {7, 7}, {80, 50}};
  for (const auto& c : cases) {
    TAiShiftSummaryResult r;
    TSalesAiAnalyticsService::QueryShiftSummary(kDay, c.given, r);
    EXPECT_EQ(r.Rows.size(), c.rows) << c.given;
    EXPECT_EQ(r.Limit, c.given);
  }
}

// Over the week the open s2 comes first with no counted cash, then s1, then s3 from the 9th with
// no orders; closed status matches in any case, since s1 is 'CLOSED' and s3 'closed'.
TEST_F(AnalyticsFixture, ShiftOrdersAreThePaidOrdersBetweenOpeningAndClosing) {
  TAiShiftSummaryResult r;
  TSalesAiAnalyticsService::QueryShiftSummary(kWeek, 5, r);
  ASSERT_EQ(r.Rows.size(), 3u);
  // s3 (the 9th) saw no order of the fixture; the open s2 counts up to now.
  EXPECT_EQ(r.Rows[2].OpenedAt, QStringLiteral("2026-12-09T08:00:00"));
  EXPECT_EQ(r.Rows[2].OrderCount, 0);
  EXPECT_EQ(r.OpenCount, 1);
  EXPECT_EQ(r.ClosedCount, 2);
  EXPECT_FALSE(r.Rows[0].HasActualCash);
  EXPECT_TRUE(r.Rows[1].HasActualCash);
}

// Names match regardless of letter case but not across punctuation; an unknown name, a plain-text
// call and a failed query each still produce text.
TEST_F(AnalyticsFixture, DispatcherMatchesNamesIgnoringAsciiCaseAndAnswersEveryFailure) {
  EXPECT_EQ(Run(QStringLiteral("SALES_SUMMARY"), kDay), Run(QStringLiteral("sales_summary"), kDay));
  EXPECT_EQ(Run(QStringLiteral("sales-summary"), kDay), QStringLiteral("(도구 실행 에러: 지원하지 않는 기능 sales-summary)"));

  // A call marked IsText is answered with its Message as is, even though it also carries a tool
  // name.
  TAiToolCall text;
  text.Name = QStringLiteral("sales_summary");
  text.IsText = true;
  text.Message = QStringLiteral("안녕하세요");
  QString answer;
  TSalesAiAnalyticsService::ExecuteTool(text, answer);
  EXPECT_EQ(answer, QStringLiteral("안녕하세요"));

  // With the table gone the query fails, and the answer wraps the database error, which names the
  // table, in "(DB 조회 에러: …)".
  Exec(QStringLiteral("DROP TABLE daily_closings"));
  const QString failed = Run(QStringLiteral("daily_closing_summary"), kDay);
  EXPECT_TRUE(failed.startsWith(QStringLiteral("(DB 조회 에러: "))) << failed.toStdString();
  EXPECT_TRUE(failed.contains(QStringLiteral("daily_closings"))) << failed.toStdString();
  EXPECT_TRUE(failed.endsWith(QLatin1Char(')')));
  // The briefing reads the closings last; their failure still reaches the owner as the marker.
  EXPECT_TRUE(Run(QStringLiteral("operations_briefing"), kDay).startsWith(QStringLiteral("(DB 조회 에러: ")));
}

TEST_F(AnalyticsFixture, APeriodThatIsNotTwoDatesInOrderReadsToday) {
  // The clock is pinned to 15:00 on the fixture day; a reversed range and dates that cannot exist,
  // such as month 13, both give the same answer as kDay.
  ScopedClock clock(QDateTime(QDate(2026, 12, 10), QTime(15, 0)));
  const TAiPeriodRange backwards{QStringLiteral("거꾸로"), QStringLiteral("20261210"), QStringLiteral("20261203")};
  const TAiPeriodRange notADate{QStringLiteral("없는 날"), QStringLiteral("20261332"), QStringLiteral("20261340")};
  const QString today = Run(QStringLiteral("sales_summary"), kDay);
  EXPECT_EQ(Run(QStringLiteral("sales_summary"), backwards), today);
  EXPECT_EQ(Run(QStringLiteral("sales_summary"), notADate), today);
}

TEST_F(AnalyticsFixture, WithoutTheDatabaseEveryToolGivesItsConnectionText) {
  // With the global database released, each kind of tool gives its own connection message, and the
  // sales, list and briefing tools share one.
  TdmDatabase::FreeGlobal();
  struct {
    const char* tool;
    const char* expected;
  } const cases[] = {
      {"sales_summary", "매장 데이터를 불러오지 못했어요. 데이터베이스 연결 상태를 확인해 주세요."},
      {"order_list", "매장 데이터를 불러오지 못했어요. 데이터베이스 연결 상태를 확인해 주세요."},
      {"operations_briefing", "매장 데이터를 불러오지 못했어요. 데이터베이스 연결 상태를 확인해 주세요."},
      {"menu_status", "메뉴 상태를 불러오지 못했어요. 데이터베이스 연결 상태를 확인해 주세요."},
      {"payment_recovery_status", "결제 복구 정보를 불러오지 못했어요. 데이터베이스 연결 상태를 확인해 주세요."},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(QString::fromUtf8(c.tool), kDay).toStdString(), std::string(c.expected));
  TdmDatabase::EnsureGlobal();  // for TearDown
}

// ------------------------------------------------------------------ refund baseline

class RefundBaselineTest : public AnalyticsFixture {
 protected:
  // One order on each earlier Thursday with the given number of refunds, and
  // today's (Thursday 20261210) refunds.
  void Seed(std::initializer_list<int> thursdayRefunds, int todayRefunds) {
    // Clears every order so that only the seeded ones count; the menus, shifts and payment
    // attempts from SetUp remain, and each new case starts from empty orders.
    Exec(QStringLiteral("DELETE FROM orders"));
    int n = 0;
    // 20261203 is the Thursday before the fixture day, and each list entry moves one week further
    // back.
    QDate day(2026, 12, 3);
    // Ids run b-0001, b-0002 and so on, and the byte arrays outlive the InsertOrder call that
    // reads their pointers.
    const auto add = [&](const QDate& d, const char* status) {
      const QString id = QStringLiteral("b-%1").arg(++n, 4, 10, QLatin1Char('0'));
      const QByteArray biz = d.toString(QStringLiteral("yyyyMMdd")).toUtf8();
      const QByteArray placed = (d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T10:00:00")).toUtf8();
      const QByteArray idUtf8 = id.toUtf8();
      InsertOrder({idUtf8.constData(), nullptr, biz.constData(), status, "paid", "card", "store", placed.constData(),
                   1000, 0, 1000});
    };
    for (int refunds : thursdayRefunds) {
      // Every Thursday gets a completed order, so a Thursday with zero refunds still has orders;
      // the test expects BaselineDayCount to include such days.
      add(day, "COMPLETED");
      for (int i = 0; i < refunds; ++i) add(day, "REFUNDED");
      day = day.addDays(-7);
    }
    // A Wednesday full of refunds is not the same weekday.
    for (int i = 0; i < 9; ++i) add(QDate(2026, 12, 9), "CANCELLED");
    // Today's refunds are what the day range measures against the baseline, while the nine
    // Wednesday cancels fall on neither today nor a Thursday.
    for (int i = 0; i < todayRefunds; ++i) add(QDate(2026, 12, 10), "REFUNDED");
  }
};

// For {0,0,1,2} the middle pair is 0 and 1, and (0+1) div 2 = 0, so today's 3 meets the threshold
// of 3 and alerts while 2 does not. For {1,2,2,5,9} the median is 2 and the threshold 4, and 4
// alerts while 3 does not: reaching the threshold is enough.
TEST_F(RefundBaselineTest, AlertFollowsTheMedianOfTheSameWeekday) {
  struct {
    std::initializer_list<int> thursdays;
    int today;
    int median;
    int threshold;
    bool alert;
  } const cases[] = {
      {{0, 0, 1, 2}, 3, 0, 3, true},   // even: (0 + 1) div 2, threshold 1 raised to 3
      {{0, 0, 1, 2}, 2, 0, 3, false},
      {{1, 2, 2, 5, 9}, 4, 2, 4, true},  // odd: median 2, threshold 4
      {{1, 2, 2, 5, 9}, 3, 2, 4, false},
      {{5, 5, 5}, 9, 0, 0, false},  // fewer than four days: never an alert
  };
  for (const auto& c : cases) {
    Seed(c.thursdays, c.today);
    TAiOperationsBriefingResult r;
    TSalesAiAnalyticsService::QueryOperationsBriefing(kDay, r);
    SCOPED_TRACE(c.today);
    EXPECT_TRUE(r.BaselineRequested);
    EXPECT_EQ(r.BaselineDayCount, static_cast<int>(c.thursdays.size()));
    EXPECT_EQ(r.BaselineMedian, c.median);
    EXPECT_EQ(r.RefundAlertThreshold, c.threshold);
    EXPECT_EQ(r.RefundAlert, c.alert);
  }
  // A multi-day range requests no baseline and so raises no refund alert.
  TAiOperationsBriefingResult range;
  TSalesAiAnalyticsService::QueryOperationsBriefing(kWeek, range);
  EXPECT_FALSE(range.BaselineRequested);
  EXPECT_FALSE(range.RefundAlert);
}

// ------------------------------------------------------------------ renderer alone

TEST(SalesAiResultRendererTest, LabelsFollowTheirTables) {
  // Known codes match in any letter case. Unknown payment methods are upper-cased, unknown order
  // types and shift statuses come back as given, and empty or blank codes get a default label.
  // "store" is labelled take-out (포장) and "table" dine-in (매장).
  struct {
    QString (*label)(const QString&);
    const char* code;
    const char* expected;
  } const cases[] = {
      {&TSalesAiResultRenderer::PaymentMethodLabel, "CARD", "카드"},
      {&TSalesAiResultRenderer::PaymentMethodLabel, "point", "POINT"},
      {&TSalesAiResultRenderer::PaymentMethodLabel, "", "미지정"},
      {&TSalesAiResultRenderer::OrderTypeLabel, "store", "포장"},
      {&TSalesAiResultRenderer::OrderTypeLabel, "table", "매장"},
      {&TSalesAiResultRenderer::OrderTypeLabel, "Kiosk", "Kiosk"},
      {&TSalesAiResultRenderer::ShiftStatusLabel, "OPEN", "영업 중"},
      {&TSalesAiResultRenderer::ShiftStatusLabel, "paused", "paused"},
      {&TSalesAiResultRenderer::CashDrawerEventLabel, "withdrawal", "출금"},
      {&TSalesAiResultRenderer::CashDrawerEventLabel, "", "기타"},
      {&TSalesAiResultRenderer::OrderListStatusLabel, "  ", "전체"},
      {&TSalesAiResultRenderer::OrderListStatusLabel, "pending", "완료·결제"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.label(QString::fromUtf8(c.code)).toStdString(), std::string(c.expected)) << c.code;
  // The reference uses the trimmed display number and falls back to the order id when that number
  // is blank.
  EXPECT_EQ(TSalesAiResultRenderer::OrderReference(QStringLiteral(" 0007 "), QStringLiteral("id")),
            QStringLiteral("주문번호 0007"));
  EXPECT_EQ(TSalesAiResultRenderer::OrderReference(QStringLiteral("  "), QStringLiteral("id-9")),
            QStringLiteral("주문 ID id-9"));
}

TEST(SalesAiResultRendererTest, EdgesOfTheAnswers) {
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
  const TAiPeriodRange day{QStringLiteral("오늘"), QStringLiteral("20261210"), QStringLiteral("20261210")};
  QString text;

  // With no discount set, only the first sentence is written, without the pre-discount amount.
  TAiSalesSummaryResult summary;
  summary.Period = day;
  summary.OrderCount = 2;
  summary.TotalAmount = 5000;
  TSalesAiResultRenderer::RenderSalesSummary(summary, text);
  EXPECT_EQ(text, QStringLiteral("오늘 매출은 총 5,000원이고, 완료된 주문은 2건이에요."));

  // With TotalAmount left at zero, no share paragraph follows the rows.
  TAiPaymentBreakdownResult zero;
  zero.Period = day;
  zero.Rows.push_back({QStringLiteral("card"), 1, 0});
  TSalesAiResultRenderer::RenderPaymentBreakdown(zero, text);
  EXPECT_EQ(text, QStringLiteral("오늘 결제수단을 정리해 드릴게요.\r\n- 카드 결제는 1건, 0원예요.\r\n"));

  // Hours are zero-padded to two digits, and hour 23 ends at "00시".
  TAiSalesByHourResult hours;
  hours.Period = day;
  hours.Rows = {{7, 1, 1000}, {23, 2, 3000}};
  TSalesAiResultRenderer::RenderSalesByHour(hours, text);
  EXPECT_EQ(text, QStringLiteral("오늘 시간대별 매출을 알려드릴게요.\r\n- 07시~08시에는 1건, 1,000원예요.\r\n- "
                                 "23시~00시에는 2건, 3,000원예요.\r\n"));

  // Five rows are shown out of twelve, and the closing count line appears only when Limit is 5,
  // not at 0 or 12. Row 5 has an empty display number, so it is referenced by order id.
  TAiPaymentRecoveryStatusResult recovery;
  recovery.TotalCount = 12;
  for (int i = 0; i < 5; ++i)
    recovery.Rows.push_back({QStringLiteral("a"), QStringLiteral("o%1").arg(i), QString(), QStringLiteral("card"), 100,
                             QStringLiteral("approved"), QStringLiteral("pending")});
  const QString tail = QStringLiteral("\r\n\r\n전체 12건 중 우선 5건을 보여드렸어요.");
  for (int limit : {5, 0, 12}) {
    recovery.Limit = limit;
    TSalesAiResultRenderer::RenderPaymentRecoveryStatus(recovery, text);
    // tail.mid(2) drops the first line break, so only one "\r\n" is required before the count
    // line.
    EXPECT_EQ(text.endsWith(tail.mid(2)), limit == 5) << limit;
    EXPECT_TRUE(text.contains(QStringLiteral("5. 주문 ID o4 · 카드 · 100원 (승인 approved, 마감 pending)")));
  }

  // An empty result reports that nothing needs checking and gives zero totals.
  TAiOperationsBriefingResult quiet;
  quiet.Period = day;
  TSalesAiResultRenderer::RenderOperationsBriefing(quiet, text);
  EXPECT_EQ(text, QStringLiteral("오늘 매장 운영 현황을 정리해 드릴게요.\r\n지금 바로 확인해야 할 운영 항목은 없어요.\r\n\r\n"
                                 "매출은 주문 0건에 0원이고,\r\n환불·취소는 0건에 0원예요.\r\n현재 영업 중인 근무조는 "
                                 "0건입니다.\r\n아직 마감 기록은 없어요. 영업 중이라면 정상입니다."));

  // ErrorKind 1 alone yields the menu connection message.
  TAiMenuStatusResult menus;
  menus.ErrorKind = 1;
  TSalesAiResultRenderer::RenderMenuStatus(menus, text);
  EXPECT_EQ(text, QStringLiteral("메뉴 상태를 불러오지 못했어요. 데이터베이스 연결 상태를 확인해 주세요."));
}

// Percent shares keep a "." whatever the interface language.
TEST(SalesAiResultRendererTest, SharesUseADecimalPointInEveryLanguage) {
  // Spanish writes decimals with a comma, yet 1 / 3 is rendered 33.3; the language is set back to
  // Korean at the end because it is shared with later tests.
  AppLocale::SetCurrentLanguage(TAppLanguage::Spanish);
  TAiPaymentBreakdownResult r;
  r.Period.Label = QStringLiteral("오늘");
  r.Rows.push_back({QStringLiteral("card"), 1, 1});
  r.TotalAmount = 3;
  r.CardAmount = 1;
  QString text;
  TSalesAiResultRenderer::RenderPaymentBreakdown(r, text);
  EXPECT_TRUE(text.contains(QStringLiteral("카드는 33.3%("))) << text.toStdString();
  AppLocale::SetCurrentLanguage(TAppLanguage::Korean);
}

}  // namespace

namespace {

// A database from before the drawer tool: events without their time, and shifts
// whose uncounted cash could only be stored as 0.
TEST_F(DbTest, UpgradeAddsTheDrawerEventTimeAndAllowsUncountedShiftCash) {
  // Rebuilds both tables in their older shape: the events have no occurred_at, and
  // actual_cash_amount is NOT NULL DEFAULT 0.
  Exec(QStringLiteral("DROP TABLE shift_sessions"));
  Exec(QStringLiteral("DROP TABLE cash_drawer_events"));
  Exec(QStringLiteral(
      "CREATE TABLE shift_sessions (shift_session_id TEXT PRIMARY KEY, store_profile_id TEXT, shift_status TEXT, "
      "opened_at TEXT, closed_at TEXT, opening_cash_amount INTEGER NOT NULL DEFAULT 0, expected_cash_amount INTEGER "
      "NOT NULL DEFAULT 0, actual_cash_amount INTEGER NOT NULL DEFAULT 0)"));
  Exec(QStringLiteral("CREATE TABLE cash_drawer_events (cash_drawer_event_id TEXT PRIMARY KEY, shift_session_id "
                      "TEXT, event_type TEXT)"));
  // This row, written before the upgrade, must keep its counted cash of 700.
  Exec(QStringLiteral("INSERT INTO shift_sessions (shift_session_id, opened_at, actual_cash_amount) VALUES ('s', "
                      "'2026-01-01T09:00:00', 700)"));
  // After the upgrade the events table has occurred_at, a NULL count is accepted for 't', and 's'
  // still holds 700, which leaves exactly one NULL row.
  TLocalMigrationRunner::UpgradeSchema(Db());
  EXPECT_TRUE(TLocalMigrationRunner::ColumnExists(Db(), QStringLiteral("cash_drawer_events"),
                                                  QStringLiteral("occurred_at")));
  Exec(QStringLiteral("INSERT INTO shift_sessions (shift_session_id, actual_cash_amount) VALUES ('t', NULL)"));
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT actual_cash_amount FROM shift_sessions WHERE "
                                                "shift_session_id = 's'")),
            700);
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM shift_sessions WHERE actual_cash_amount IS "
                                                "NULL")),
            1);
}

}  // namespace
