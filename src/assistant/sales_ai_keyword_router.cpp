// The keyword router of the tool catalog: the usual Korean questions mapped to
// tool calls without asking the LLM. Every rule reads the question trimmed and
// with ASCII lower-cased; Korean words match exactly, blanks included.
#include "assistant/sales_ai_tool_catalog.h"

#include "core/app_text.h"

namespace {

// Plain substring test, so 매출 also matches inside 매출액.
bool Has(const QString& q, const char* word) { return q.contains(QString::fromUtf8(word)); }

bool HasAny(const QString& q, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (Has(q, w)) return true;
  return false;
}

// Only '0' to '9' count; full-width digits never form a number here.
bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Counts beyond these are not a period anyone asks about: ignored, so that
// "99999999999일" cannot drive the date arithmetic out of range.
constexpr int kMaxDays = 3660;
// All three caps sit near ten years: 520 weeks are 3640 days.
constexpr int kMaxWeeks = 520;
constexpr int kMaxMonths = 120;

// Over the cap a count becomes 0, which callers read as no count, so the next rule decides:
// Within(200, kMaxMonths) is 0, and 200개월 falls through to the week and day checks.
int Within(int value, int max) { return value <= max ? value : 0; }

// Both ends are included: days 14 starts 13 days before the business date.
TAiPeriodRange Custom(int days) {
  const QDate d = TSalesAiToolCatalog::ParseBusinessDate(TSalesAiToolCatalog::BusinessDate());
  return TSalesAiToolCatalog::ResolvePeriod(QStringLiteral("custom"),
                                            TSalesAiToolCatalog::FormatBusinessDate(d.addDays(-(days - 1))),
                                            TSalesAiToolCatalog::FormatBusinessDate(d));
}

// The run of ASCII digits ending just before position `at`, as a number; -1
// when there is none, and a run too long to be a count reads as a large one.
long long DigitsBefore(const QString& text, qsizetype at) {
  // In 최근 14일 with `at` on 일 this walks back over the digits and collects 14.
  qsizetype start = at;
  while (start > 0 && IsAsciiDigit(text[start - 1])) --start;
  if (start == at) return -1;
  // Ten or more digits read as one billion, above every cap the callers apply, so each caller
  // rejects it.
  if (at - start > 9) return 1000000000LL;
  return text.mid(start, at - start).toLongLong();
}

// The number before the first occurrence of the unit that has digits before it.
long long FirstNumberBefore(const QString& text, const QString& unit) {
  // In 개수 5개 the first 개 has no digits before it, so the search moves on and returns 5.
  for (qsizetype at = text.indexOf(unit); at >= 0; at = text.indexOf(unit, at + 1)) {
    const long long n = DigitsBefore(text, at);
    if (n >= 0) return n;
  }
  return -1;
}

}  // namespace

// ------------------------------------------------------------------ word families

bool TSalesAiToolCatalog::HasAdvisoryWords(const QString& q) { return HasAny(q, {"제안", "추천", "방향", "아이디어"}); }

// Normalises its own input; the other word-family tests expect an already normalised question.
bool TSalesAiToolCatalog::IsAdvisoryQuestion(const QString& question) {
  const QString q = NormalizeText(question);
  return HasAdvisoryWords(q) || (Has(q, "분석") && HasAny(q, {"메뉴", "전략"}));
}

bool TSalesAiToolCatalog::IsRefundQuestion(const QString& q) {
  // Any 환불 counts; 취소 counts only when no request ending such as 해줘 or 처리해 comes with it.
  return Has(q, "환불") || (Has(q, "취소") && !HasAny(q, {"해줘", "해주세요", "해 주세요", "처리해", "취소해"}));
}

bool TSalesAiToolCatalog::IsPaymentRecoveryQuestion(const QString& q) {
  return (Has(q, "복구") && Has(q, "결제")) || (Has(q, "마무리") && HasAny(q, {"승인", "결제"}));
}

bool TSalesAiToolCatalog::IsShiftQuestion(const QString& q) {
  return HasAny(q, {"근무조", "교대"}) || (Has(q, "오픈") && HasAny(q, {"현재", "상황"}));
}

bool TSalesAiToolCatalog::IsCashDrawerQuestion(const QString& q) {
  return Has(q, "현금") && HasAny(q, {"서랍", "입출금", "정산"});
}

bool TSalesAiToolCatalog::IsDailyClosingQuestion(const QString& q) {
  // Besides the two compound words, 마감 plus the syllable 일 anywhere, as in 7일, counts unless 결제
  // appears.
  return HasAny(q, {"일마감", "일일마감"}) || (Has(q, "마감") && Has(q, "일") && !Has(q, "결제"));
}

bool TSalesAiToolCatalog::IsMenuAnalysisQuestion(const QString& q) {
  // 품절 is excluded so sold-out questions reach menu_status rather than top_menus.
  return Has(q, "메뉴") && !Has(q, "품절") && (HasAdvisoryWords(q) || HasAny(q, {"분석", "추가", "잘 팔"}));
}

bool TSalesAiToolCatalog::HasConjunction(const QString& q) {
  // Particles with a trailing blank match only before another word, never at the very end of the
  // trimmed question.
  return HasAny(q, {"이랑", "랑 ", "하고", "과 ", "와 ", " 및 ", "같이", "함께", "비교"});
}

bool TSalesAiToolCatalog::IsSalesWithPaymentQuestion(const QString& q) {
  // 비율 can stand in for a conjunction, and payment recovery questions are kept out.
  return Has(q, "매출") && !IsPaymentRecoveryQuestion(q) && HasAny(q, {"결제", "카드", "현금"}) &&
         (HasConjunction(q) || Has(q, "비율"));
}

bool TSalesAiToolCatalog::IsSalesWithTopMenusQuestion(const QString& q) {
  return Has(q, "매출") && HasConjunction(q) && HasAny(q, {"인기", "메뉴", "잘 팔"});
}

bool TSalesAiToolCatalog::IsSalesChangeQuestion(const QString& q) {
  // Any cause or direction word beside 매출 qualifies, with no conjunction needed.
  return Has(q, "매출") && HasAny(q, {"왜", "이유", "원인", "줄었", "늘었", "떨어", "상승", "감소"});
}

bool TSalesAiToolCatalog::IsHourlyWithOrderTypeQuestion(const QString& q) {
  return HasAny(q, {"시간", "시간대"}) &&
         (HasAny(q, {"배달", "포장", "유형", "채널"}) || (Has(q, "매장") && Has(q, "주문"))) &&
         (HasConjunction(q) || Has(q, "매출"));
}

// ------------------------------------------------------------------ numbers and periods

int TSalesAiToolCatalog::NumberBefore(const QString& text, const QString& unit) {
  // Reads only the first occurrence of the unit; missing digits or a count above 9999 give 0.
  const qsizetype at = text.indexOf(unit);
  if (at <= 0) return 0;
  const long long n = DigitsBefore(text, at);
  return n >= 0 && n <= 9999 ? static_cast<int>(n) : 0;
}

// Other counts get 최근 N개월, from N calendar months before the business date up to it; one month
// uses the named this_month period instead of a computed range.
TAiPeriodRange TSalesAiToolCatalog::PeriodForMonths(int months) {
  if (months == 6) return ResolvePeriod(QStringLiteral("last_6_months"));
  if (months == 3) return ResolvePeriod(QStringLiteral("last_3_months"));
  if (months == 1) return ResolvePeriod(QStringLiteral("this_month"));
  // DetectPeriodFromText only passes 1 or more.
  if (months < 1) return ResolvePeriod(QStringLiteral("today"));
  const QDate d = ParseBusinessDate(BusinessDate());
  return {QStringLiteral("최근 %1개월").arg(months), FormatBusinessDate(d.addMonths(-months)), FormatBusinessDate(d)};
}

TAiPeriodRange TSalesAiToolCatalog::DetectPeriodFromText(const QString& q) {
  // Months, then weeks, then days: 최근 14일 매출 has no month or week count, so days gives 14 and
  // Custom(14).
  int months = NumberBefore(q, QStringLiteral("개월"));
  if (months == 0) months = NumberBefore(q, QStringLiteral("달"));
  months = Within(months, kMaxMonths);
  if (months >= 1) return PeriodForMonths(months);

  // 일주일 has no digit before a unit, so it must be matched by name.
  if (HasAny(q, {"일주일", "1주일"})) return ResolvePeriod(QStringLiteral("last_7_days"));

  int weeks = NumberBefore(q, QStringLiteral("주일"));
  if (weeks == 0) weeks = NumberBefore(q, QStringLiteral("주"));
  weeks = Within(weeks, kMaxWeeks);
  if (weeks == 1) return ResolvePeriod(QStringLiteral("last_7_days"));
  if (weeks >= 2) return Custom(7 * weeks);

  const int days = Within(NumberBefore(q, QStringLiteral("일")), kMaxDays);
  // With 오늘 or 어제 present the day count is ignored; 7 and 30 use the named periods.
  if (days >= 1 && !HasAny(q, {"오늘", "어제"})) {
    if (days == 7) return ResolvePeriod(QStringLiteral("last_7_days"));
    if (days == 30) return ResolvePeriod(QStringLiteral("last_30_days"));
    return Custom(days);
  }

  // First match wins, so 어제 beats 이번 주; a question matching none of these is about today.
  if (Has(q, "어제")) return ResolvePeriod(QStringLiteral("yesterday"));
  if (HasAny(q, {"이번 주", "이번주"})) return ResolvePeriod(QStringLiteral("this_week"));
  if (HasAny(q, {"최근 7일", "지난 7일", "최근 일주일"})) return ResolvePeriod(QStringLiteral("last_7_days"));
  if (HasAny(q, {"최근 30일", "지난 30일"})) return ResolvePeriod(QStringLiteral("last_30_days"));
  if (HasAny(q, {"최근 6개월", "지난 6개월", "최근 6달"})) return ResolvePeriod(QStringLiteral("last_6_months"));
  if (HasAny(q, {"최근 3개월", "지난 3개월"})) return ResolvePeriod(QStringLiteral("last_3_months"));
  if (HasAny(q, {"이번 달", "이번달"})) return ResolvePeriod(QStringLiteral("this_month"));
  return ResolvePeriod(QStringLiteral("today"));
}

// 개월 is blanked because it begins with 개, so 3개월 would otherwise read as a limit of 3. Only 1 to
// 50 is taken, and 개 is searched before 건.
std::int32_t TSalesAiToolCatalog::ExtractLimitFromText(const QString& q, std::int32_t defaultLimit) {
  QString q1 = q;
  q1.replace(QStringLiteral("개월"), QStringLiteral(" "));
  for (const QString& unit : {QStringLiteral("개"), QStringLiteral("건")}) {
    const long long n = FirstNumberBefore(q1, unit);
    if (n >= 1 && n <= 50) return static_cast<std::int32_t>(n);
  }
  // Fallback: the first blank-separated bare number from 1 to 50 after top is removed, so top3
  // gives 3; the leading-digit test refuses +5, which toInt accepts.
  QString words = q;
  words.replace(QStringLiteral("top"), QStringLiteral(" "), Qt::CaseInsensitive);
  for (const QString& word : words.split(QLatin1Char(' '))) {
    const QString w = AppText::Trim(word);
    bool ok = false;
    const int n = w.toInt(&ok);
    if (ok && !w.isEmpty() && IsAsciiDigit(w[0]) && n >= 1 && n <= 50) return n;
  }
  return defaultLimit;
}

// ------------------------------------------------------------------ routing

bool TSalesAiToolCatalog::RouteByKeywords(const QString& question, TAiToolCall& call) {
  // Even when this returns false, call holds the default limit 5 and the detected period.
  const QString q = NormalizeText(question);
  call = TAiToolCall{};
  call.Limit = 5;
  call.Period = DetectPeriodFromText(q);
  // Re-reads the limit only for tools that take one, and returns true so each rule below is a
  // single return.
  const auto pick = [&](const char* tool, bool withLimit) {
    call.Name = QString::fromLatin1(tool);
    if (withLimit) call.Limit = ExtractLimitFromText(q, 5);
    return true;
  };
  // First match wins: 시간대별 매출 요약 goes to sales_by_hour, since the hour rule comes before the
  // summary rule.
  if (HasAny(q, {"브리핑", "운영 요약", "운영요약", "운영 현황", "운영현황", "운영 점검", "운영점검"}))
    return pick("operations_briefing", false);
  if (Has(q, "시간") && Has(q, "매출")) return pick("sales_by_hour", false);
  if (q == QStringLiteral("오늘 매출 요약해줘") || q == QStringLiteral("오늘 매출 요약") ||
      (Has(q, "매출") && Has(q, "요약")))
    return pick("sales_summary", false);
  if ((Has(q, "인기") && Has(q, "메뉴")) || IsMenuAnalysisQuestion(q)) return pick("top_menus", true);
  if (IsPaymentRecoveryQuestion(q)) return pick("payment_recovery_status", true);
  if (IsRefundQuestion(q)) return pick("refund_summary", false);
  if (IsShiftQuestion(q)) return pick("shift_summary", true);
  if (IsCashDrawerQuestion(q)) return pick("cash_drawer_summary", false);
  if (IsDailyClosingQuestion(q)) return pick("daily_closing_summary", false);
  if (Has(q, "결제") && HasAny(q, {"비율", "카드"})) return pick("payment_breakdown", false);
  if (Has(q, "최근") && Has(q, "주문")) return pick("recent_orders", true);
  // order type matches because the question's ASCII is lower-cased.
  if (HasAny(q, {"배달", "포장", "order type"}) || (Has(q, "매장") && Has(q, "주문")))
    return pick("order_type_breakdown", false);
  if (Has(q, "품절") || (Has(q, "메뉴") && Has(q, "상태"))) return pick("menu_status", false);
  if (Has(q, "매장") && HasAny(q, {"정보", "알려"})) return pick("store_profile", false);
  return false;
}

// Two-tool chains come first and share one period and limit: 오늘 매출이랑 카드 결제 비율 chains sales_summary
// with payment_breakdown. Otherwise the raw question goes to RouteByKeywords, which normalises it
// again.
bool TSalesAiToolCatalog::TryQuickMatch(const QString& question, TAiToolChain& chain) {
  const QString q = NormalizeText(question);
  const TAiPeriodRange period = DetectPeriodFromText(q);
  const std::int32_t limit = ExtractLimitFromText(q, 5);
  if (IsSalesWithPaymentQuestion(q)) {
    chain = MakeTwoToolChain(QStringLiteral("sales_summary"), QStringLiteral("payment_breakdown"), period, limit);
    return true;
  }
  if (IsSalesWithTopMenusQuestion(q) || IsSalesChangeQuestion(q)) {
    chain = MakeTwoToolChain(QStringLiteral("sales_summary"), QStringLiteral("top_menus"), period, limit);
    return true;
  }
  if (IsHourlyWithOrderTypeQuestion(q)) {
    chain = MakeTwoToolChain(QStringLiteral("sales_by_hour"), QStringLiteral("order_type_breakdown"), period, limit);
    return true;
  }
  TAiToolCall call;
  if (!RouteByKeywords(question, call)) return false;
  chain = SingleCallChain(call);
  return true;
}
