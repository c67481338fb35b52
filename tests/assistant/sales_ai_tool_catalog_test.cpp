// The routing side of the assistant: periods, the LLM's routing reply and the
// keyword router, each as one table of cases.
#include "assistant/sales_ai_tool_catalog.h"

#include <gtest/gtest.h>

namespace {

using Catalog = TSalesAiToolCatalog;

// One row of the period table: the business date in force, the period key with optional custom
// start and end, and the expected label and inclusive first and last day of the resolved range.
struct PeriodCase {
  const char* today;
  const char* key;
  const char* start;
  const char* end;
  const char* label;
  const char* from;
  const char* to;
};

// Rolling day periods count the business date itself, so last7days starts six days back and
// last_30_days 29 days back. Month periods step back whole months to the same day of the month,
// and when that day doesn't exist the start falls on the month's last day, as three months back
// from the 31st lands on the 28th. Keys are matched after trimming and ignoring case, and an empty
// key means today. An unknown key, a dashed or impossible custom date, or a reversed custom range
// also yields today.
TEST(SalesAiToolCatalogTest, PeriodsCountFromTheBusinessDate) {
  const PeriodCase cases[] = {
      {"20260531", "today", "", "", "오늘", "20260531", "20260531"},
      {"20260531", "", "", "", "오늘", "20260531", "20260531"},
      {"20260531", " YESTERDAY ", "", "", "어제", "20260530", "20260530"},
      {"20260531", "this_week", "", "", "이번 주", "20260525", "20260531"},  // a Sunday
      {"20260601", "this_week", "", "", "이번 주", "20260601", "20260601"},  // a Monday
      {"20260531", "last7days", "", "", "최근 7일", "20260525", "20260531"},
      {"20260531", "this_month", "", "", "이번 달", "20260501", "20260531"},
      {"20260531", "last_30_days", "", "", "최근 30일", "20260502", "20260531"},
      {"20260531", "last_3_months", "", "", "최근 3개월", "20260228", "20260531"},
      {"20260531", "last_6_months", "", "", "최근 6개월", "20251130", "20260531"},
      {"20260531", "custom", "20260501", "20260510", "20260501 ~ 20260510", "20260501", "20260510"},
      {"20260531", "custom", "2026-05-01", "20260510", "오늘", "20260531", "20260531"},
      // Not real dates, or reversed: today.
      {"20260531", "custom", "20261340", "20261341", "오늘", "20260531", "20260531"},
      {"20260531", "custom", "20260510", "20260501", "오늘", "20260531", "20260531"},
      {"20260531", "next_year", "", "", "오늘", "20260531", "20260531"},
  };
  // The scope is built inside the loop so each row resolves against its own business date; the
  // Monday row shows that a week which has just begun covers a single day.
  for (const PeriodCase& c : cases) {
    Catalog::BusinessDateScope scope(QString::fromUtf8(c.today));
    const TAiPeriodRange p =
        Catalog::ResolvePeriod(QString::fromUtf8(c.key), QString::fromUtf8(c.start), QString::fromUtf8(c.end));
    SCOPED_TRACE(std::string(c.key) + " " + c.start);
    EXPECT_EQ(p.Label.toStdString(), std::string(c.label));
    EXPECT_EQ(p.StartDate.toStdString(), std::string(c.from));
    EXPECT_EQ(p.EndDate.toStdString(), std::string(c.to));
  }
  // Business dates are only accepted as eight plain digits: the dashed form throws here, while
  // ResolvePeriod falls back to today for the same form.
  EXPECT_THROW(Catalog::ParseBusinessDate(QStringLiteral("2026-05-31")), std::exception);
}

// Expected outcome of one routing reply: whether parsing succeeds, the exact error text, the
// described chain and the first call's limit. The last two are only checked when ok is true.
struct ReplyCase {
  const char* reply;
  bool ok;
  const char* error;
  const char* described;  // DescribeChain of the result
  int limit;
};

// The parser finds the JSON object inside code fences or surrounding prose, skips a closing brace
// that sits inside a quoted string, and ignores arguments it doesn't describe, such as status. A
// tools array keeps at most two known, distinct names, compared without case, and store_profile is
// not kept as a second call. Integer limits, also given as digit strings, clamp into 1..50: 0
// gives 1, while 99 and every oversized value give 50. A word, a fraction or a numeric period
// falls back to limit 5 and today.
TEST(SalesAiToolCatalogTest, RoutingRepliesBecomeChains) {
  Catalog::BusinessDateScope scope(QStringLiteral("20260531"));
  const ReplyCase cases[] = {
      {"```json\n{\"tool\":\"sales_summary\",\"args\":{\"period\":\"yesterday\"}}\n```", true, "",
       "sales_summary(어제, limit=5, sort=quantity)", 5},
      {"Sure! {\"tool\":\"order_list\",\"args\":{\"keyword\":\"a}b\",\"status\":\"REFUNDED\"}} hope it helps", true,
       "", "order_list(오늘, limit=5, keyword=a}b, sort=quantity)", 5},
      {"{\"tools\":[\"SALES_SUMMARY\",\"payment_breakdown\",\"top_menus\"],\"args\":{\"period\":\"today\"}}", true, "",
       "sales_summary(오늘, limit=5, sort=quantity) + payment_breakdown(오늘, limit=5, sort=quantity)", 5},
      {"{\"tools\":[\"sales_summary\",\"store_profile\"]}", true, "", "sales_summary(오늘, limit=5, sort=quantity)", 5},
      {"{\"tools\":[\"sales_summary\",\"Sales_Summary\"]}", true, "", "sales_summary(오늘, limit=5, sort=quantity)", 5},
      {"{\"tool\":\"sales_summary\",\"secondary_tool\":\"payment_breakdown\"}", true, "",
       "sales_summary(오늘, limit=5, sort=quantity) + payment_breakdown(오늘, limit=5, sort=quantity)", 5},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":10}}", true, "", "top_menus(오늘, limit=10, sort=quantity)", 10},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":\"10\",\"sort_by\":\"AMOUNT\"}}", true, "",
       "top_menus(오늘, limit=10, sort=amount)", 10},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":0}}", true, "", "top_menus(오늘, limit=1, sort=quantity)", 1},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":99}}", true, "", "top_menus(오늘, limit=50, sort=quantity)", 50},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":1e12}}", true, "", "top_menus(오늘, limit=50, sort=quantity)", 50},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":99999999999999999999999}}", true, "",
       "top_menus(오늘, limit=50, sort=quantity)", 50},
      // At the edges of 64 bits: 2^53, 2^63 - 1, 2^63, 2^64 - 1, 1e300 and below zero.
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":9007199254740992}}", true, "",
       "top_menus(오늘, limit=50, sort=quantity)", 50},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":9223372036854775807}}", true, "",
       "top_menus(오늘, limit=50, sort=quantity)", 50},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":9223372036854775808}}", true, "",
       "top_menus(오늘, limit=50, sort=quantity)", 50},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":18446744073709551615}}", true, "",
       "top_menus(오늘, limit=50, sort=quantity)", 50},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":\"9223372036854775808\"}}", true, "",
       "top_menus(오늘, limit=50, sort=quantity)", 50},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":1e300}}", true, "", "top_menus(오늘, limit=50, sort=quantity)", 50},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":-1e300}}", true, "", "top_menus(오늘, limit=1, sort=quantity)", 1},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":-9223372036854775808}}", true, "",
       "top_menus(오늘, limit=1, sort=quantity)", 1},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":\"ten\"}}", true, "", "top_menus(오늘, limit=5, sort=quantity)", 5},
      {"{\"tool\":\"top_menus\",\"args\":{\"limit\":2.5}}", true, "", "top_menus(오늘, limit=5, sort=quantity)", 5},
      {"{\"tool\":\"sales_summary\",\"args\":{\"period\":7}}", true, "", "sales_summary(오늘, limit=5, sort=quantity)",
       5},
      {"{\"tool\":\"sales_summary\",\"args\":{\"period\":\"custom\",\"start_date\":\"20260501\",\"end_date\":"
       "\"20260502\"}}",
       true, "", "sales_summary(20260501 ~ 20260502, limit=5, sort=quantity)", 5},
      {"{\"tool\":\"text\"}", true, "", "text", 5},
      {"{\"tool\":\"weather\"}", false, "지원하지 않는 도구입니다: weather", "", 0},
      {"", false, "LLM 응답에서 JSON 도구 호출을 찾지 못했습니다.", "", 0},
      {"{\"tool\":\"sales_summary\"", false, "LLM 응답에서 JSON 도구 호출을 찾지 못했습니다.", "", 0},
      {"{tool: x}", false, "도구 JSON 형식이 올바르지 않습니다.", "", 0},
      {"{\"args\":{}}", false, "도구 이름이 없습니다.", "", 0},
  };
  // An empty reply, or one whose braces never close, reports that no JSON call was found, while a
  // balanced but invalid object reports a format error. Successful rows must leave the error
  // empty, and for them Calls[0] must exist, plain text route included.
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.reply);
    TAiToolChain chain;
    QString error;
    EXPECT_EQ(Catalog::ParseToolCallJson(QString::fromUtf8(c.reply), chain, error), c.ok);
    EXPECT_EQ(error.toStdString(), std::string(c.error));
    if (!c.ok) continue;
    EXPECT_EQ(Catalog::DescribeChain(chain).toStdString(), std::string(c.described));
    EXPECT_EQ(chain.Calls[0].Limit, c.limit);
  }
  // The same chain and error serve both parses below, so the message check after the second parse
  // only passes if parsing replaces the chain's calls instead of appending to them.
  TAiToolChain chain;
  QString error;
  // A text call without a message argument takes the whole reply, trimmed of outer spaces, as its
  // message. With a message argument that text is used, trimmed as well.
  ASSERT_TRUE(Catalog::ParseToolCallJson(QStringLiteral("  {\"tool\":\"TEXT\"}  "), chain, error));
  EXPECT_TRUE(chain.Calls[0].IsText);
  EXPECT_EQ(chain.Calls[0].Message, QStringLiteral("{\"tool\":\"TEXT\"}"));
  ASSERT_TRUE(Catalog::ParseToolCallJson(
      QStringLiteral("{\"tool\":\"text\",\"args\":{\"message\":\" 안녕하세요 \"}}"), chain, error));
  EXPECT_EQ(chain.Calls[0].Message, QStringLiteral("안녕하세요"));
}

// Both fixed texts use CRLF line ends. The line counts and sampled indexes pin the layout, so
// adding, removing or reflowing a line in either text means updating these numbers.
TEST(SalesAiToolCatalogTest, FixedTextsKeepTheirLines) {
  const QStringList prompt = Catalog::RoutingPrompt().split(QStringLiteral("\r\n"));
  ASSERT_EQ(prompt.size(), 43);
  EXPECT_EQ(prompt[0], QStringLiteral("You are the routing assistant for Velto-POS AI Store Assistant."));
  EXPECT_TRUE(prompt[2].isEmpty());
  EXPECT_EQ(prompt[37], QStringLiteral("{\"tool\":\"text\",\"args\":{\"message\":\"안녕하세요. 무엇을 도와드릴까요?\"}}"));
  EXPECT_TRUE(prompt[42].startsWith(QStringLiteral("Use tool=text ONLY for")));
  const QStringList capability = Catalog::CapabilityText().split(QStringLiteral("\r\n"));
  ASSERT_EQ(capability.size(), 16);
  EXPECT_EQ(capability[15], QStringLiteral("(예: \"어제 매출 요약\", \"이번 주 인기 메뉴 10개\", \"오늘 시간대별 매출\")"));
}

// One keyword-routing case: the question, the expected chain description (an empty string means no
// match), and whether the question counts as advisory.
struct QuestionCase {
  const char* question;
  const char* chain;  // DescribeChain, or "" for no match
  bool advisory;
};

// The business date is Sunday 31 May 2026.
TEST(SalesAiKeywordRouterTest, QuestionsRouteToTheirTools) {
  // Relative periods below resolve against this Sunday. For example, the two-week question spans
  // 14 days and the ten-day one spans 10 days, both ending on and counting the business date.
  Catalog::BusinessDateScope scope(QStringLiteral("20260531"));
  // Single keyword matches are described without a sort, while two-call chains show sort=quantity.
  // A stated count sets the limit, but one the router rejects, such as 100, leaves the default 5.
  // A day or month count that overflows, or one next to an explicit today, leaves the period at
  // today. Two subjects build a two-call chain, and the why-question pairs the summary with top
  // menus. Asking to cancel an order matches nothing, while asking about cancelled orders routes
  // to refund_summary. Latin words match regardless of case.
  const QuestionCase cases[] = {
      // The fifteen quick questions of the chat screen.
      {"오늘 매출 요약해줘", "sales_summary(오늘, limit=5)", false},
      {"어제 매출 요약해줘", "sales_summary(어제, limit=5)", false},
      {"품절이거나 숨김 처리된 메뉴 있어?", "menu_status(오늘, limit=5)", false},
      {"오늘 카드와 현금 결제 비율 알려줘", "payment_breakdown(오늘, limit=5)", false},
      {"복구가 필요한 카드 결제 있어?", "payment_recovery_status(오늘, limit=5)", false},
      {"최근 주문 5개 보여줘", "recent_orders(오늘, limit=5)", false},
      {"매장 포장 배달 주문 비율 알려줘", "order_type_breakdown(오늘, limit=5)", false},
      {"오늘 근무조 현황 알려줘", "shift_summary(오늘, limit=5)", false},
      {"오늘 현금 서랍 입출금 요약해줘", "cash_drawer_summary(오늘, limit=5)", false},
      {"최근 일마감 내역 보여줘", "daily_closing_summary(오늘, limit=5)", false},
      {"오늘 운영 브리핑 보여줘", "operations_briefing(오늘, limit=5)", false},
      {"이번 주 매출 요약해줘", "sales_summary(이번 주, limit=5)", false},
      {"오늘 인기 메뉴 5개 알려줘", "top_menus(오늘, limit=5)", false},
      {"이번 주 인기 메뉴 10개", "top_menus(이번 주, limit=10)", false},
      {"이번 주 인기 메뉴 top 20", "top_menus(이번 주, limit=20)", false},
      {"이번 주 인기 메뉴 100개", "top_menus(이번 주, limit=5)", false},
      {"최근 6개월 인기 메뉴를 분석해서 새로 추가할 메뉴를 제안해줘", "top_menus(최근 6개월, limit=5)", true},
      {"오늘 시간대별 매출 보여줘", "sales_by_hour(오늘, limit=5)", false},
      {"주문 취소 해줘", "", false},
      {"오늘 취소된 주문", "refund_summary(오늘, limit=5)", false},
      {"오늘 매출이랑 결제 비율",
       "sales_summary(오늘, limit=5, sort=quantity) + payment_breakdown(오늘, limit=5, sort=quantity)", false},
      {"매출이 왜 줄었어?", "sales_summary(오늘, limit=5, sort=quantity) + top_menus(오늘, limit=5, sort=quantity)",
       false},
      {"시간대별 배달 주문이랑 포장",
       "sales_by_hour(오늘, limit=5, sort=quantity) + order_type_breakdown(오늘, limit=5, sort=quantity)", false},
      {"2주일 매출 요약", "sales_summary(20260518 ~ 20260531, limit=5)", false},
      {"10일 매출 요약", "sales_summary(20260522 ~ 20260531, limit=5)", false},
      {"12달 매출 요약", "sales_summary(최근 12개월, limit=5)", false},
      {"오늘 7일 매출 요약", "sales_summary(오늘, limit=5)", false},
      {"99999999999일 매출 요약", "sales_summary(오늘, limit=5)", false},
      {"999달 매출 요약", "sales_summary(오늘, limit=5)", false},
      {"어제 운영 브리핑", "operations_briefing(어제, limit=5)", false},
      {"결제 복구 필요한 거 3건", "payment_recovery_status(오늘, limit=3)", false},
      {"지금 근무조 상황", "shift_summary(오늘, limit=5)", false},
      {"현금 서랍 입출금", "cash_drawer_summary(오늘, limit=5)", false},
      {"어제 일마감", "daily_closing_summary(어제, limit=5)", false},
      {"카드 결제 비율", "payment_breakdown(오늘, limit=5)", false},
      {"최근 주문 3건", "recent_orders(오늘, limit=3)", false},
      {"품절 메뉴", "menu_status(오늘, limit=5)", false},
      {"매장 정보 알려줘", "store_profile(오늘, limit=5)", false},
      {"Today TOP 7 인기 메뉴", "top_menus(오늘, limit=7)", false},
      {"내일 날씨 어때?", "", false},
  };
  for (const QuestionCase& c : cases) {
    SCOPED_TRACE(c.question);
    const QString question = QString::fromUtf8(c.question);
    TAiToolChain chain;
    const bool matched = Catalog::TryQuickMatch(question, chain);
    // A row expects a match exactly when its chain text is non-empty. When nothing matches the
    // chain is never described, so its contents after a failed match are not relied on.
    EXPECT_EQ(matched, *c.chain != '\0');
    EXPECT_EQ(matched ? Catalog::DescribeChain(chain).toStdString() : std::string(), std::string(c.chain));
    // Advisory detection is separate from routing: the suggestion question still routes to
    // top_menus and is also flagged advisory.
    EXPECT_EQ(Catalog::IsAdvisoryQuestion(question), c.advisory);
  }
}

// The digits right before the unit are read. The result is 0 when no digits are there, when a word
// stands in their place, or when the number has five digits, as 12345 shows, while the four-digit
// 9999 is kept.
TEST(SalesAiKeywordRouterTest, NumbersBeforeUnits) {
  struct {
    const char* text;
    const char* unit;
    int expected;
  } const cases[] = {
      {"최근 3개월", "개월", 3}, {"개월", "개월", 0}, {"몇 개월", "개월", 0}, {"12345개", "개", 0}, {"9999일", "일", 9999},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Catalog::NumberBefore(QString::fromUtf8(c.text), QString::fromUtf8(c.unit)), c.expected) << c.text;
}

}  // namespace
