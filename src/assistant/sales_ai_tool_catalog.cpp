/*
 * Turns an LLM routing reply into at most two analytics tool calls, and turns the period keys
 * those calls carry into business-date ranges. StripCodeFences cuts the first balanced JSON object
 * out of the reply. ParseToolCallJson reads the tool names and args from that object, ReadToolArgs
 * fills each call, and ResolvePeriod turns the period key into dates counted from BusinessDate.
 * The business date comes from a thread-local value set by BusinessDateScope, from the store
 * context on the main thread, or from a worker thread that asks the main thread. The routing
 * prompt and capability text are fixed line lists joined with CRLF.
 */
#include "assistant/sales_ai_tool_catalog.h"

#include "core/app_error.h"
#include "core/app_text.h"
#include "data/store_context_service.h"
#include "sync/worker_thread.h"

#include <QCoreApplication>
#include <QThread>

#include <nlohmann/json.hpp>

#include <QStringList>

#include <cmath>
#include <limits>

namespace {

using Json = nlohmann::ordered_json;

// Set only by BusinessDateScope; empty means BusinessDate must fetch the date itself. Because it
// is thread_local, a scope opened on one thread is invisible to every other thread.
thread_local std::optional<QString> tBusinessDate;

// Every name ParseToolCallJson accepts as a data tool. "text" is handled before this list is
// checked, so it is not in it.
const char* const kKnownTools[] = {"sales_summary",        "top_menus",        "payment_breakdown",
                                   "recent_orders",        "order_list",       "sales_by_hour",
                                   "order_type_breakdown", "menu_status",      "store_profile",
                                   "refund_summary",       "payment_recovery_status", "shift_summary",
                                   "cash_drawer_summary",  "daily_closing_summary",   "operations_briefing"};

// The subset allowed in a two-call chain: the known tools minus menu_status, store_profile,
// payment_recovery_status and operations_briefing. This matches the prompt's do-not-chain list,
// and the two must be changed together.
const char* const kChainableTools[] = {"sales_summary",        "top_menus",      "payment_breakdown",
                                       "recent_orders",        "order_list",     "sales_by_hour",
                                       "order_type_breakdown", "refund_summary", "shift_summary",
                                       "cash_drawer_summary",  "daily_closing_summary"};

// A linear scan using AppText::SameText, so whether case matters is decided by that function, not
// here.
template <std::size_t N>
bool InList(const char* const (&list)[N], const QString& name) {
  for (const char* entry : list)
    if (AppText::SameText(name, QLatin1String(entry))) return true;
  return false;
}

// Builds a range whose two ends are formatted as yyyyMMdd; the label is stored exactly as given.
TAiPeriodRange Period(const QString& label, const QDate& start, const QDate& end) {
  return {label, TSalesAiToolCatalog::FormatBusinessDate(start), TSalesAiToolCatalog::FormatBusinessDate(end)};
}

// A real calendar date written "yyyyMMdd".
QDate StrictDate(const QString& text) { return QDate::fromString(text, QStringLiteral("yyyyMMdd")); }

// A string member, trimmed; another JSON type counts as absent.
std::optional<QString> StringMember(const Json& object, const char* name) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  // get<std::string> would throw on any other JSON type; the is_string check above keeps it from
  // being reached. Because the value is trimmed, a whitespace-only member comes back as an empty
  // string.
  return AppText::Trim(QString::fromStdString(it->get<std::string>()));
}

// An empty trimmed string is returned as is, not replaced by the fallback. ReadToolArgs relies on
// its isEmpty checks to keep the call's previous value in that case.
QString StringOr(const Json& object, const char* name, const QString& fallback) {
  return StringMember(object, name).value_or(fallback);
}

// "limit" as a JSON number or a string of digits, read in 64 bits and clamped;
// anything that is not a whole number keeps the default.
std::int32_t ReadLimit(const Json& args, std::int32_t fallback) {
  // long double covers both 64-bit ranges closely enough for the 1 to 50 clamp below; exactness
  // above 50 does not matter.
  std::optional<long double> value;
  if (args.is_object()) {
    const auto it = args.find("limit");
    if (it != args.end()) {
      // Unsigned first: nlohmann counts 2^63 and above as an integer too, and
      // reading those as signed wraps them below zero.
      if (it->is_number_unsigned()) {
        value = static_cast<long double>(it->get<std::uint64_t>());
      } else if (it->is_number_integer()) {
        value = static_cast<long double>(it->get<std::int64_t>());
      } else if (it->is_number_float()) {
        const double d = it->get<double>();
        // Only finite whole floats count: 7.0 becomes 7, while 7.5, NaN or infinity keep the
        // default.
        if (std::isfinite(d) && std::floor(d) == d) value = d;
      } else if (it->is_string()) {
        const QString text = AppText::Trim(QString::fromStdString(it->get<std::string>()));
        // digits starts true only for non-empty text, so an empty or blank string keeps the
        // default. Any sign or separator, as in "-3" or "1,000", also fails the test.
        bool digits = !text.isEmpty();
        for (QChar c : text) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // A string of more than 18 digits could overflow toLongLong, so it is read as the largest
        // value and clamps to 50; a 25-digit string gives 50.
        if (digits) value = text.size() > 18 ? std::numeric_limits<long double>::max() : text.toLongLong();
      }
    }
  }
  // Worked cases: "0" gives 1, 120 gives 50, 12.0 gives 12. A missing or unreadable limit gives
  // the fallback, which is itself clamped, so a fallback of 0 becomes 1.
  const long double limit = value.value_or(fallback);
  if (limit < 1) return 1;
  if (limit > 50) return 50;
  return static_cast<std::int32_t>(limit);
}

void ReadToolArgs(const Json& args, TAiToolCall& call) {
  // A missing or non-string period becomes "today". Unknown keys also end up as today inside
  // ResolvePeriod.
  const QString period = StringOr(args, "period", QStringLiteral("today"));
  // sort_by and status default to the call's current values, so a second call copied from the
  // first keeps them. An empty result leaves them untouched below.
  const QString sortBy = AppText::LowerAscii(StringOr(args, "sort_by", call.SortBy));
  const QString channel = AppText::LowerAscii(StringOr(args, "channel", QString()));
  const QString keyword = StringOr(args, "keyword", QString());
  const QString status = AppText::LowerAscii(StringOr(args, "status", call.Status));
  const QString startDate = StringOr(args, "start_date", QString());
  const QString endDate = StringOr(args, "end_date", QString());
  // ResolvePeriod reads the business date, so this throws AppError off the main thread when
  // neither a scope nor a worker thread supplies it.
  call.Period = TSalesAiToolCatalog::ResolvePeriod(period, startDate, endDate);
  call.Limit = ReadLimit(args, call.Limit);
  if (!sortBy.isEmpty()) call.SortBy = sortBy;
  // Channel and keyword are overwritten, not merged: if the args leave them out, they are cleared.
  call.Channel = channel;
  call.Keyword = keyword;
  if (!status.isEmpty()) call.Status = status;
}

// Names come from the "tools" array when it yields at least one non-empty string, keeping at most
// the first two. Otherwise they come from "tool" plus an optional "secondary_tool". Each name is
// trimmed and lower-cased; duplicates are not removed here.
QStringList ReadToolNames(const Json& object) {
  QStringList names;
  const auto tools = object.find("tools");
  if (tools != object.end() && tools->is_array()) {
    for (const Json& element : *tools) {
      if (!element.is_string()) continue;
      const QString name = AppText::LowerAscii(AppText::Trim(QString::fromStdString(element.get<std::string>())));
      if (name.isEmpty()) continue;
      names << name;
      // Later elements are ignored once two names are taken; ["a","","b","c"] gives a and b.
      if (names.size() == 2) break;
    }
    // An array holding only blanks or non-strings falls through to the single-name keys rather
    // than failing.
    if (!names.isEmpty()) return names;
  }
  const QString first = AppText::LowerAscii(StringOr(object, "tool", QString()));
  if (first.isEmpty()) return {};
  names << first;
  const QString second = AppText::LowerAscii(StringOr(object, "secondary_tool", QString()));
  if (!second.isEmpty()) names << second;
  return names;
}

}  // namespace

// ------------------------------------------------------------------ dates and periods

TSalesAiToolCatalog::BusinessDateScope::BusinessDateScope(const QString& businessDate) : previous_(tBusinessDate) {
  // The initializer has already saved the outer value in previous_, so nested scopes restore the
  // enclosing date when they end.
  tBusinessDate = businessDate;
}

// Restores the outer date, or empty when this was the outermost scope. Scopes on one thread must
// therefore end in the reverse order of their creation.
TSalesAiToolCatalog::BusinessDateScope::~BusinessDateScope() { tBusinessDate = previous_; }

QString TSalesAiToolCatalog::BusinessDate() {
  // A scope's date wins on any thread, the main thread included.
  if (tBusinessDate) return *tBusinessDate;
  QCoreApplication* app = QCoreApplication::instance();
  // With no application object, or on the main thread itself, the store context is read directly.
  if (app == nullptr || QThread::currentThread() == app->thread()) return TStoreContextService::CurrentBusinessDate();
  // Off the main thread the database is out of reach: a worker asks the main
  // thread; any other thread must have brought the date along.
  auto* worker = dynamic_cast<TWorkerThread*>(QThread::currentThread());
  QString date;
  // The lambda writes date by reference on the main thread. A plain QThread, or a Synchronize that
  // returns false, ends in AppError instead of an empty date.
  if (worker == nullptr || !worker->Synchronize([&] { date = TStoreContextService::CurrentBusinessDate(); }))
    throw AppError(QStringLiteral("Business date is not available on this thread"));
  return date;
}

QDate TSalesAiToolCatalog::ParseBusinessDate(const QString& text) {
  // Only the length is checked here, so a dashed 10-character form raises AppError.
  if (text.size() != 8) throw AppError(QStringLiteral("Invalid business date: ") + text);
  bool ok = false;
  int year = text.mid(0, 4).toInt(&ok);
  if (!ok) year = 2000;
  int month = text.mid(4, 2).toInt(&ok);
  if (!ok) month = 1;
  int day = text.mid(6, 2).toInt(&ok);
  if (!ok) day = 1;
  // Parts out of range give an invalid QDate rather than an error.
  return QDate(year, month, day);
}

// An invalid date formats to an empty string.
QString TSalesAiToolCatalog::FormatBusinessDate(const QDate& date) { return date.toString(QStringLiteral("yyyyMMdd")); }

QString TSalesAiToolCatalog::NormalizeText(const QString& text) { return AppText::LowerAscii(AppText::Trim(text)); }

TAiPeriodRange TSalesAiToolCatalog::ResolvePeriod(const QString& key, const QString& startDate,
                                                  const QString& endDate) {
  const QString k = NormalizeText(key);
  // Every key, unknown ones included, reads and parses the business date first. So this throws
  // whenever BusinessDate or ParseBusinessDate does.
  const QDate d = ParseBusinessDate(BusinessDate());
  if (k == QLatin1String("yesterday")) return Period(QStringLiteral("어제"), d.addDays(-1), d.addDays(-1));
  // Weeks start on Monday. dayOfWeek is 1 for Monday, so on a Thursday (4) the start is 3 days
  // back, and on a Monday the range is that one day.
  if (k == QLatin1String("this_week")) return Period(QStringLiteral("이번 주"), d.addDays(1 - d.dayOfWeek()), d);
  if (k == QLatin1String("last_7_days") || k == QLatin1String("last7days"))
    return Period(QStringLiteral("최근 7일"), d.addDays(-6), d);
  // From the first of the current month up to the business date itself.
  if (k == QLatin1String("this_month")) return Period(QStringLiteral("이번 달"), QDate(d.year(), d.month(), 1), d);
  if (k == QLatin1String("last_30_days") || k == QLatin1String("last30days"))
    return Period(QStringLiteral("최근 30일"), d.addDays(-29), d);
  if (k == QLatin1String("last_3_months") || k == QLatin1String("last3months"))
    return Period(QStringLiteral("최근 3개월"), d.addMonths(-3), d);
  if (k == QLatin1String("last_6_months") || k == QLatin1String("last6months"))
    return Period(QStringLiteral("최근 6개월"), d.addMonths(-6), d);
  if (k == QLatin1String("custom")) {
    const QString start = AppText::Trim(startDate);
    const QString end = AppText::Trim(endDate);
    // Two real dates in order; an LLM's "20261340" or a reversed range would
    // otherwise be asked of the database as written.
    if (start.size() == 8 && end.size() == 8 && StrictDate(start).isValid() && StrictDate(end).isValid() &&
        start <= end)
      return {start + QStringLiteral(" ~ ") + end, start, end};
  }
  // Anything not matched above becomes today: "today" itself, an empty key, or a rejected custom
  // range.
  return Period(QStringLiteral("오늘"), d, d);
}

// ------------------------------------------------------------------ tools and calls

bool TSalesAiToolCatalog::IsKnownTool(const QString& name) { return InList(kKnownTools, name); }

bool TSalesAiToolCatalog::IsChainableTool(const QString& name) { return InList(kChainableTools, name); }

// Gives the same defaults ParseToolCallJson gives a fresh data call, quantity sort and completed
// status; Keyword and Channel stay empty.
TAiToolCall TSalesAiToolCatalog::MakeToolCall(const QString& name, const TAiPeriodRange& period, std::int32_t limit) {
  TAiToolCall call;
  call.Name = name;
  call.Period = period;
  call.Limit = limit;
  call.SortBy = QStringLiteral("quantity");
  call.Status = QStringLiteral("completed");
  return call;
}

// Calls[1] stays default-constructed; Count tells readers to ignore it.
TAiToolChain TSalesAiToolCatalog::SingleCallChain(const TAiToolCall& call) {
  TAiToolChain chain;
  chain.Count = 1;
  chain.Calls[0] = call;
  return chain;
}

TAiToolChain TSalesAiToolCatalog::MakeTwoToolChain(const QString& first, const QString& second,
                                                   const TAiPeriodRange& period, std::int32_t limit) {
  TAiToolChain chain;
  chain.Count = 2;
  chain.Calls[0] = MakeToolCall(first, period, limit);
  chain.Calls[1] = MakeToolCall(second, period, limit);
  return chain;
}

// ------------------------------------------------------------------ routing reply

QString TSalesAiToolCatalog::StripCodeFences(const QString& reply) {
  // Fences are removed only when the trimmed reply starts with them. "```json" is removed
  // case-insensitively before the bare fences, so no stray "json" word is left ahead of the brace.
  QString text = AppText::Trim(reply);
  if (text.startsWith(QStringLiteral("```"))) {
    text.replace(QStringLiteral("```json"), QString(), Qt::CaseInsensitive);
    text.remove(QStringLiteral("```"));
    text = AppText::Trim(text);
  }
  // Anything before the first brace is skipped, so prose ahead of the object is tolerated.
  const qsizetype start = text.indexOf(QLatin1Char('{'));
  if (start < 0) return {};
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  // Braces inside JSON strings are ignored, and a backslash skips the character after it. So
  // {"a":"}"} is cut at its own closing brace, not inside the string.
  for (qsizetype i = start; i < text.size(); ++i) {
    const QChar c = text[i];
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == QLatin1Char('\\'))
        escaped = true;
      else if (c == QLatin1Char('"'))
        inString = false;
      continue;
    }
    if (c == QLatin1Char('"')) {
      inString = true;
    } else if (c == QLatin1Char('{')) {
      ++depth;
    } else if (c == QLatin1Char('}')) {
      // Returns at the brace that balances the first one; anything after it, such as a second
      // object, is dropped.
      if (--depth == 0) return text.mid(start, i - start + 1);
    }
  }
  // An unbalanced object, such as a truncated reply, yields empty, which ParseToolCallJson reports
  // as no JSON found.
  return {};
}

bool TSalesAiToolCatalog::ParseToolCallJson(const QString& reply, TAiToolChain& chain, QString& error) {
  // The chain is reset, and both slots get limit 5, before any early return, so a failure leaves
  // Count 0 rather than stale calls.
  chain = TAiToolChain{};
  chain.Calls[0].Limit = 5;
  chain.Calls[1].Limit = 5;
  error.clear();
  const QString json = StripCodeFences(reply);
  if (json.isEmpty()) {
    error = QStringLiteral("LLM 응답에서 JSON 도구 호출을 찾지 못했습니다.");
    return false;
  }
  // This is the non-throwing parse overload: malformed text gives a discarded value instead of an
  // exception.
  const Json object = Json::parse(json.toStdString(), nullptr, false);
  if (object.is_discarded() || !object.is_object()) {
    error = QStringLiteral("도구 JSON 형식이 올바르지 않습니다.");
    return false;
  }
  const QStringList names = ReadToolNames(object);
  if (names.isEmpty()) {
    error = QStringLiteral("도구 이름이 없습니다.");
    return false;
  }
  const auto argsIt = object.find("args");
  // A missing or non-object args becomes an empty object, so every argument takes its default.
  const Json args = argsIt != object.end() && argsIt->is_object() ? *argsIt : Json::object();

  const QString& first = names[0];
  // Names are already lower-cased, so "TEXT" matches too. A text reply ignores any second name,
  // and an empty message falls back to the whole trimmed reply, fences included.
  if (first == QLatin1String("text")) {
    QString message = StringOr(args, "message", QString());
    if (message.isEmpty()) message = AppText::Trim(reply);
    TAiToolCall call;
    call.IsText = true;
    call.Message = message;
    call.Limit = 5;
    chain = SingleCallChain(call);
    return true;
  }
  if (!IsKnownTool(first)) {
    error = QStringLiteral("지원하지 않는 도구입니다: ") + first;
    return false;
  }
  // These defaults are set before the args are read: ReadToolArgs keeps SortBy and Status when the
  // args give none, and reads limit with 5 as its fallback.
  TAiToolCall call;
  call.Name = first;
  call.Limit = 5;
  call.SortBy = QStringLiteral("quantity");
  call.Status = QStringLiteral("completed");
  ReadToolArgs(args, call);
  chain = SingleCallChain(call);
  // A second call is added only when both names are chainable and different. Otherwise the first
  // call stands alone with no error: tools [sales_summary, store_profile] runs only sales_summary.
  if (names.size() > 1 && IsChainableTool(first)) {
    const QString& second = names[1];
    if (IsKnownTool(second) && IsChainableTool(second) && !AppText::SameText(second, first)) {
      // The second call copies the first and then rereads the same args, so both share period,
      // limit, keyword and status; ResolvePeriod runs again for it.
      TAiToolCall next = call;
      next.Name = second;
      ReadToolArgs(args, next);
      chain.Calls[1] = next;
      chain.Count = 2;
    }
  }
  return true;
}

QString TSalesAiToolCatalog::DescribeToolCall(const TAiToolCall& call) {
  if (call.IsText) return QStringLiteral("text");
  QString text = call.Name + QStringLiteral("(") + call.Period.Label;
  // A routed call with label 오늘, limit 5 and quantity sort reads "sales_summary(오늘, limit=5,
  // sort=quantity)".
  if (call.Limit > 0) text += QStringLiteral(", limit=") + QString::number(call.Limit);
  if (!call.Keyword.isEmpty()) text += QStringLiteral(", keyword=") + call.Keyword;
  if (!call.SortBy.isEmpty()) text += QStringLiteral(", sort=") + call.SortBy;
  return text + QStringLiteral(")");
}

QString TSalesAiToolCatalog::DescribeChain(const TAiToolChain& chain) {
  // Count 0 gives an empty string; a Count above 2 still describes only the two slots.
  if (chain.Count <= 0) return {};
  QString text = DescribeToolCall(chain.Calls[0]);
  if (chain.Count > 1) text += QStringLiteral(" + ") + DescribeToolCall(chain.Calls[1]);
  return text;
}

// ------------------------------------------------------------------ fixed texts

QString TSalesAiToolCatalog::RoutingPrompt() {
  // UTF-8 literals, some holding Korean, decoded with fromUtf8 and joined with CRLF. The tool
  // names, chaining rules and JSON shapes shown here must stay in step with kKnownTools,
  // kChainableTools and ReadToolNames, or replies will be rejected.
  static const char* const kLines[] = {
      "You are the routing assistant for Velto-POS AI Store Assistant.",
      "Read the store owner question and respond with ONE JSON object only. No markdown, no explanation.",
      "",
      "Available tools:",
      "- sales_summary(period): order count, gross sales, discounts for completed paid sales.",
      "- top_menus(period, limit, sort_by?): best-selling menu items. sort_by = quantity (default) or amount.",
      "- payment_breakdown(period): card vs cash counts and amounts.",
      "- recent_orders(period, limit): latest completed paid orders.",
      "- order_list(period, keyword?, status?): sales history list. status = completed | refunded | all.",
      "- sales_by_hour(period): hourly order count and sales totals.",
      "- order_type_breakdown(period): dine_in, take_out, delivery counts and amounts.",
      "- menu_status(): sold-out or hidden menus.",
      "- store_profile(): store name, owner, phone, address, currency.",
      "- refund_summary(period): refunded or cancelled order count and amounts.",
      "- payment_recovery_status(limit?): card payments approved but not finalized; needs follow-up. No period.",
      "- shift_summary(period, limit?): shift sessions with opening/closing cash and sales during shift.",
      "- cash_drawer_summary(period): cash drawer open events by type.",
      "- daily_closing_summary(period): daily closing totals per business date.",
      "- operations_briefing(period): deterministic store briefing with sales, refunds, payment recovery, cash "
      "mismatch, menu status, shifts, and closing status.",
      "- text: general POS help, greeting, or unsupported analytics. Put the Korean reply in args.message.",
      "",
      "You may chain up to TWO data tools when the question compares or combines analytics.",
      "Preferred combinations: sales_summary+payment_breakdown, sales_summary+top_menus, "
      "sales_by_hour+order_type_breakdown.",
      "Use {\"tools\":[\"sales_summary\",\"payment_breakdown\"],\"args\":{\"period\":\"today\"}} for chains.",
      "Single-tool questions may still use {\"tool\":\"sales_summary\",\"args\":{...}}.",
      "Do NOT chain text, menu_status, store_profile, payment_recovery_status, or operations_briefing.",
      "",
      "period values: today | yesterday | this_week | last_7_days | last_30_days | this_month | last_3_months | "
      "last_6_months | custom",
      "For custom period also set start_date and end_date as YYYYMMDD.",
      "Map Korean ranges: 6개월/6달 -> last_6_months, 3개월 -> last_3_months, 1주일/7일 -> last_7_days.",
      "Default period is today when omitted.",
      "Default limit is 5 for list tools.",
      "",
      "Response format examples:",
      "{\"tool\":\"sales_summary\",\"args\":{\"period\":\"today\"}}",
      "{\"tools\":[\"sales_summary\",\"top_menus\"],\"args\":{\"period\":\"today\",\"limit\":5}}",
      "{\"tool\":\"top_menus\",\"args\":{\"period\":\"today\",\"limit\":5,\"sort_by\":\"quantity\"}}",
      "{\"tool\":\"text\",\"args\":{\"message\":\"안녕하세요. 무엇을 도와드릴까요?\"}}",
      "",
      "If the question needs data, pick the closest tool. Do NOT invent SQL.",
      "",
      "IMPORTANT: If the question mentions ANY store data (sales, menus, orders, payments, refunds, shifts, cash "
      "drawer, or closing), ALWAYS pick the closest data tool - even when the question also asks for suggestions, "
      "analysis, recommendations, or comparisons. The later summarization step handles interpretation, so do NOT "
      "answer those with tool=text.",
      "Use tool=text ONLY for: greetings; questions about POS features or how to use the app; or topics completely "
      "unrelated to store data (weather, personal questions, etc.).",
  };
  QStringList lines;
  for (const char* line : kLines) lines << QString::fromUtf8(line);
  return lines.join(QStringLiteral("\r\n"));
}

QString TSalesAiToolCatalog::CapabilityText() {
  // User-facing text, built in the same line-list form as RoutingPrompt and joined with CRLF.
  static const char* const kLines[] = {
      "다음과 같은 매장 데이터를 조회할 수 있습니다.",
      "- 오늘/어제/이번 주 매출 요약",
      "- 인기 메뉴 TOP N",
      "- 카드·현금 결제 비율",
      "- 시간대별 매출, 주문 유형(매장/포장/배달)별 현황",
      "- 최근 주문·매출 내역, 품절/숨김 메뉴, 매장 정보",
      "- 환불·취소 요약, 복구 필요 결제 현황",
      "- 근무조, 현금 서랍, 일마감 현황",
      "- 복합 질문 (예: \"오늘 매출이랑 결제 비율\", \"매출이 왜 줄었어?\")",
      "",
      "연동 방식은 설정 > 연동에서 선택합니다.",
      "- 직접 Upstage: 본인 API Key",
      "- Velto-POS 서버: 로그인 후 서버 프록시",
      "",
      "아래 버튼을 누르거나 자연어로 질문해 보세요.",
      "(예: \"어제 매출 요약\", \"이번 주 인기 메뉴 10개\", \"오늘 시간대별 매출\")",
  };
  QStringList lines;
  for (const char* line : kLines) lines << QString::fromUtf8(line);
  return lines.join(QStringLiteral("\r\n"));
}
