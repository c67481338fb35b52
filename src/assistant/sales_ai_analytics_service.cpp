/*
 * Answers the assistant's tool calls with figures from the store database. ExecuteTool finds the
 * named tool in kTools, replaces an unusable period with today, and runs a Run wrapper; each
 * wrapper fills a result record with the matching Query method and hands it to
 * TSalesAiResultRenderer for text. Most Query methods start with Start, which zeroes the record
 * and stops with ErrorKind 1 when there is no open database. They then open a ReadScope before
 * building statements that are bound to the current store profile and the period.
 * QueryOperationsBriefing runs several of the other queries in turn and adds a weekday refund
 * baseline for a single day.
 */
#include "assistant/sales_ai_analytics_service.h"

#include "assistant/sales_ai_daily_figures.h"
#include "assistant/sales_ai_result_renderer.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/order_repository.h"
#include "domain/payment_recovery_service.h"
#include "domain/sales_history_service.h"

#include <QDate>

#include <algorithm>

namespace {

// What counts as a sale, whatever case the status was stored in; the sales
// history and the daily figures use the same condition.
const QString kPaidOrderFilter = TOrderRepository::PaidOrderFilter(QStringLiteral("o"));

// Start and QueryOrderList check this before any SQL runs; a null or closed database yields
// ErrorKind 1 instead of a query. ReadScope checks it again so its rollback never touches a
// missing database.
bool HasDatabase() { return dmDatabase != nullptr && dmDatabase->IsOpen(); }

// Ends the read transaction a query may have left open, on every path.
class ReadScope {
 public:
  ReadScope() = default;
  // Each query method declares the scope before its statements, so the statements are destroyed
  // first and this rollback runs afterwards, both on a normal return and while an exception
  // unwinds to ExecuteTool's catch blocks.
  ~ReadScope() {
    if (HasDatabase()) dmDatabase->RollbackIfActive();
  }
  // Not copyable, so exactly one object owns each rollback.
  ReadScope(const ReadScope&) = delete;
  ReadScope& operator=(const ReadScope&) = delete;
};

// Always binds :store_profile_id, and binds the business-date parameters only when a period is
// given. The SQL must then hold exactly the placeholders BusinessDateClause wrote for that same
// period. Callers that filter by day columns pass nullptr and bind the day range themselves.
Statement NewStoreQuery(const QString& sql, const TAiPeriodRange* period) {
  Statement q = Db().NewQuery(sql);
  TSalesAiAnalyticsService::BindStoreProfileParam(q);
  if (period) TSalesAiAnalyticsService::BindBusinessDateParams(q, *period);
  return q;
}

// "yyyyMMdd" as a date; invalid when the text is not a real date.
QDate BusinessDay(const QString& text) { return QDate::fromString(text, QStringLiteral("yyyyMMdd")); }

// A period whose ends are not two real business dates in order reads today.
TAiPeriodRange CheckedPeriod(const TAiPeriodRange& period) {
  // An eight-digit text naming a day that does not exist, such as month 13, parses as an invalid
  // QDate and fails this check.
  const QDate start = BusinessDay(period.StartDate);
  const QDate end = BusinessDay(period.EndDate);
  // Two valid ends in order keep the call's period unchanged, label included. An empty end, or a
  // start later than its end, falls through to today.
  if (start.isValid() && end.isValid() && start <= end) return period;
  AppLog::WriteLog(QStringLiteral("TSalesAiAnalyticsService: period %1-%2 is not two dates in order; today is used")
                       .arg(period.StartDate, period.EndDate));
  // Both ends become the store's current business date, so the tool answers for one day under a
  // fixed label.
  const QString today = TStoreContextService::CurrentBusinessDate();
  return TAiPeriodRange{QStringLiteral("오늘"), today, today};
}

// Copies the whole call and replaces only its period. ExecuteTool sends every tool through this,
// but code that calls a Query method directly gets no such check.
TAiToolCall CheckedCall(const TAiToolCall& call) {
  TAiToolCall checked = call;
  checked.Period = CheckedPeriod(call.Period);
  return checked;
}

// Column order is key, count, amount, the same order kKeyCountAmount selects. The refund summary
// reuses it for its method rows.
void ReadPaymentMethodRow(const Statement& q, TAiPaymentMethodRow& row) {
  row.Method = q.Text(0);
  row.OrderCount = q.Int(1);
  row.Amount = q.Int64(2);
}

// Every query starts from a zeroed record that knows its period and basis, and
// reads nothing when there is no database (ErrorKind 1).
template <class Result>
bool Start(Result& result, const TAiPeriodRange* period, const QString& basis) {
  // Zeroing first means a reused record never keeps rows or totals from an earlier call.
  result = {};
  // Only result types with a Period member receive the period; the menu and recovery queries pass
  // nullptr and have none to copy.
  if constexpr (requires { result.Period; }) {
    if (period) result.Period = *period;
  }
  result.Basis = basis;
  // The basis label is set before this check, so it survives on the error path too.
  if (HasDatabase()) return true;
  result.ErrorKind = 1;
  return false;
}

// A limit of 0 or below becomes 5 and anything above 50 becomes 50. For example, 80 gives 50 and 7
// stays 7. result.Limit still records the value that was asked for.
std::int32_t ClampShiftLimit(std::int32_t limit) { return limit < 1 ? 5 : std::min(limit, 50); }

}  // namespace

// ------------------------------------------------------------------ shared pieces

void TSalesAiAnalyticsService::BindStoreProfileParam(Statement& query) {
  // Reads the store profile id at bind time, so a statement always matches the store that is
  // current when the query is built.
  query.Bind("store_profile_id", TStoreContextService::CurrentStoreProfileId());
}

// One day compares equal to :biz_date; longer periods use an inclusive range. The spaces at both
// ends let the clause sit between other SQL fragments, and BindBusinessDateParams must receive the
// same period so the placeholder names match.
QString TSalesAiAnalyticsService::BusinessDateClause(const TAiPeriodRange& period, const QString& alias) {
  if (period.IsSingleDay()) return QStringLiteral(" AND %1.business_date = :biz_date ").arg(alias);
  return QStringLiteral(" AND %1.business_date >= :biz_start AND %1.business_date <= :biz_end ").arg(alias);
}

// Mirrors BusinessDateClause's branch on IsSingleDay; binding the other names would leave the
// SQL's placeholders unbound.
void TSalesAiAnalyticsService::BindBusinessDateParams(Statement& query, const TAiPeriodRange& period) {
  if (period.IsSingleDay()) {
    query.Bind("biz_date", period.StartDate);
  } else {
    query.Bind("biz_start", period.StartDate);
    query.Bind("biz_end", period.EndDate);
  }
}

// Shifts belong to the period by the day they opened, not by business date.
QString TSalesAiAnalyticsService::ShiftDateClause(const TAiPeriodRange& period, const QString& alias) {
  return DateColumnClause(period, alias + QStringLiteral(".opened_at"));
}

// The period argument is unused here; the bounds come from BindDayParams. The range is half-open
// so that any time on the last day is still included.
QString TSalesAiAnalyticsService::DateColumnClause(const TAiPeriodRange&, const QString& column) {
  return QStringLiteral(" AND %1 >= :day_start AND %1 < :day_end ").arg(column);
}

// For a one-day period on day D, :day_start is D and :day_end is the next day, both written
// yyyy-MM-dd. A stored text such as D followed by a time then sorts at or after the start and
// before the end. addDays carries correctly across month and year ends.
void TSalesAiAnalyticsService::BindDayParams(Statement& query, const TAiPeriodRange& period) {
  const QString format = QStringLiteral("yyyy-MM-dd");
  query.Bind("day_start", BusinessDay(period.StartDate).toString(format));
  query.Bind("day_end", BusinessDay(period.EndDate).addDays(1).toString(format));
}

void TSalesAiAnalyticsService::AccumulatePaymentMethodRow(TAiPaymentBreakdownResult& result,
                                                          const TAiPaymentMethodRow& row) {
  // Every method counts toward the total, but only card and cash rows feed their own counts and
  // amounts; any other method appears in the total alone.
  result.TotalAmount += row.Amount;
  if (AppText::SameText(row.Method, QLatin1String("card"))) {
    result.CardCount += row.OrderCount;
    result.CardAmount += row.Amount;
  } else if (AppText::SameText(row.Method, QLatin1String("cash"))) {
    result.CashCount += row.OrderCount;
    result.CashAmount += row.Amount;
  }
}

// ------------------------------------------------------------------ sales tools

namespace {

using Figure = TSalesAiDailyFigures::Figure;

// A query over the daily figures of the period: the closed days kept, the
// open day read from the orders.
Statement FiguresQuery(const TAiPeriodRange& period, const QString& select, std::initializer_list<Figure> figures,
                       const QString& rest) {
  // Prepare runs before the SQL is built and Bind after it, so Source and Bind work from the same
  // split of the period. select names the columns it reads from the source, such as figure_key,
  // order_count and amount. rest follows the source directly and carries the WHERE, GROUP BY or
  // ORDER BY.
  const TSalesAiDailyFigures::TSplit split = TSalesAiDailyFigures::Prepare(period);
  Statement q = Db().NewQuery(select + QStringLiteral(" FROM ") + TSalesAiDailyFigures::Source(figures) + rest);
  TSalesAiDailyFigures::Bind(q, split);
  return q;
}

// Rows of a key with a count and an amount, largest amount first.
const QString kKeyCountAmount = QStringLiteral("SELECT figure_key, SUM(order_count), SUM(amount) AS total_amount");
// Equal amounts fall back to the key, so rows come out in the same order on every run.
const QString kByKeyLargestFirst = QStringLiteral("GROUP BY figure_key ORDER BY total_amount DESC, figure_key");

}  // namespace

void TSalesAiAnalyticsService::QuerySalesSummary(const TAiPeriodRange& period, TAiSalesSummaryResult& result) {
  // When Start fails, the method returns before opening a ReadScope, leaving zeros, the basis
  // label and ErrorKind 1.
  if (!Start(result, &period, QStringLiteral("완료·결제 주문 (business_date 기준)"))) return;
  ReadScope scope;
  Statement q = FiguresQuery(period,
                             QStringLiteral("SELECT COALESCE(SUM(order_count), 0), COALESCE(SUM(subtotal_amount), 0), "
                                            "COALESCE(SUM(discount_amount), 0), COALESCE(SUM(amount), 0), "
                                            "COALESCE(SUM(tax_amount), 0)"),
                             {Figure::Sales}, QString());
  // The SUMs are wrapped in COALESCE, so a period with no sales still returns one row of zeros
  // rather than NULLs.
  if (q.Step()) {
    result.OrderCount = q.Int(0);
    result.SubtotalAmount = q.Int64(1);
    result.DiscountAmount = q.Int64(2);
    result.TotalAmount = q.Int64(3);
    result.TaxAmount = q.Int64(4);
  }
}

void TSalesAiAnalyticsService::QueryTopMenus(const TAiPeriodRange& period, std::int32_t limit, const QString& sortBy,
                                             TAiTopMenusResult& result) {
  // SortBy and Limit are stored before the readiness check, so they are kept even when the
  // database is missing.
  const bool ready = Start(result, &period, QStringLiteral("완료·결제 주문 품목 (business_date 기준)"));
  result.SortBy = sortBy;
  result.Limit = limit;
  if (!ready) return;
  // Only "amount" sorts by revenue; any other value, the empty string included, sorts by quantity,
  // with the other measure and then the name as tie-breaks.
  const QString ordering = AppText::SameText(sortBy, QLatin1String("amount"))
                               ? QStringLiteral("total_amount DESC, total_qty DESC")
                               : QStringLiteral("total_qty DESC, total_amount DESC");
  ReadScope scope;
  Statement q = FiguresQuery(
      period, QStringLiteral("SELECT figure_key, SUM(quantity) AS total_qty, SUM(amount) AS total_amount"),
      {Figure::Menu},
      QStringLiteral("GROUP BY figure_key ORDER BY ") + ordering + QStringLiteral(", figure_key LIMIT :row_limit"));
  q.Bind("row_limit", limit);
  while (q.Step()) {
    TAiTopMenuRow row;
    // Ranks come from row position, starting at 1, so two menus with equal figures still get
    // different ranks.
    row.Rank = static_cast<std::int32_t>(result.Rows.size()) + 1;
    row.MenuName = q.Text(0);
    row.Quantity = q.Int(1);
    row.Amount = q.Int64(2);
    result.Rows.push_back(std::move(row));
  }
}

void TSalesAiAnalyticsService::QueryPaymentBreakdown(const TAiPeriodRange& period,
                                                     TAiPaymentBreakdownResult& result) {
  if (!Start(result, &period, QStringLiteral("완료·결제 주문 (business_date 기준)"))) return;
  ReadScope scope;
  Statement q = FiguresQuery(period, kKeyCountAmount, {Figure::Payment}, kByKeyLargestFirst);
  while (q.Step()) {
    TAiPaymentMethodRow row;
    ReadPaymentMethodRow(q, row);
    // Totals build up as each row is read, so TotalAmount equals the sum of the listed rows'
    // amounts.
    AccumulatePaymentMethodRow(result, row);
    result.Rows.push_back(std::move(row));
  }
}

void TSalesAiAnalyticsService::QueryRecentOrders(const TAiPeriodRange& period, std::int32_t limit,
                                                 TAiRecentOrdersResult& result) {
  // Limit is recorded before the readiness check, for the same reason as in QueryTopMenus.
  const bool ready = Start(result, &period, QStringLiteral("완료·결제 주문 (business_date 기준, placed_at 최신순)"));
  result.Limit = limit;
  if (!ready) return;
  ReadScope scope;
  // Newest first in the sales history's order (business day, then time), which
  // the store's history index walks directly over any period.
  Statement q = NewStoreQuery(
      QStringLiteral("SELECT o.display_order_no, o.placed_at, o.order_type, o.payment_method, o.total_amount FROM "
                     "orders o WHERE o.store_profile_id = :store_profile_id ") +
          BusinessDateClause(period, QStringLiteral("o")) + kPaidOrderFilter +
          QStringLiteral("ORDER BY o.business_date DESC, o.placed_at DESC, o.order_id DESC LIMIT :row_limit"),
      &period);
  // The limit is bound exactly as given, without ClampShiftLimit.
  q.Bind("row_limit", limit);
  while (q.Step()) {
    TAiRecentOrderRow row;
    row.RowNo = static_cast<std::int32_t>(result.Rows.size()) + 1;
    row.DisplayOrderNo = q.Text(0);
    row.PlacedAt = q.Text(1);
    row.OrderType = q.Text(2);
    row.PaymentMethod = q.Text(3);
    row.TotalAmount = q.Int64(4);
    result.Rows.push_back(std::move(row));
  }
}

void TSalesAiAnalyticsService::QueryOrderList(const TAiToolCall& call, TAiOrderListResult& result) {
  // Fills the record by hand instead of using Start, then applies the same no-database rule below.
  result = {};
  result.Period = call.Period;
  result.Keyword = call.Keyword;
  result.Limit = call.Limit;
  result.Basis = QStringLiteral("business_date 기준");
  // "refunded" and "all" are the only values recognised; "all" becomes an empty status, and any
  // other value, an empty one included, lists completed orders.
  if (AppText::SameText(call.Status, QLatin1String("refunded")))
    result.Status = QStringLiteral("refunded");
  else if (AppText::SameText(call.Status, QLatin1String("all")))
    result.Status = QString();
  else
    result.Status = QStringLiteral("completed");
  if (!HasDatabase()) {
    result.ErrorKind = 1;
    return;
  }
  ReadScope scope;
  TSalesHistoryService history;
  const QString store = TStoreContextService::CurrentStoreProfileId();
  // The rows the sales history screen lists for the same filter, in its order;
  // a limit takes its first page.
  const std::vector<TSaleHistorySummary> orders =
      call.Limit > 0
          ? history.LoadSalesHistoryPage(
                {store, call.Period.StartDate, call.Period.EndDate, call.Keyword, result.Status, true}, nullptr,
                call.Limit)
          : history.LoadSalesHistory(store, call.Period.StartDate, call.Period.EndDate, call.Keyword, result.Status,
                                     true);
  for (const TSaleHistorySummary& order : orders) {
    TAiOrderListRow row;
    // Row numbers follow the history's order, starting at 1.
    row.RowNo = static_cast<std::int32_t>(result.Rows.size()) + 1;
    row.DisplayOrderNo = order.DisplayOrderNo;
    row.PlacedAt = order.PlacedAt;
    row.OrderType = order.OrderType;
    row.PaymentMethod = order.PaymentMethod;
    row.TotalAmount = order.TotalAmount;
    result.Rows.push_back(std::move(row));
  }
}

void TSalesAiAnalyticsService::QuerySalesByHour(const TAiPeriodRange& period, TAiSalesByHourResult& result) {
  if (!Start(result, &period, QStringLiteral("완료·결제 주문 (business_date 기준, placed_at 시각대)"))) return;
  ReadScope scope;
  Statement q =
      FiguresQuery(period, kKeyCountAmount, {Figure::Hour}, QStringLiteral("GROUP BY figure_key ORDER BY figure_key"));
  while (q.Step()) {
    TAiHourlySalesRow row;
    // Hour keys are text; QString::toInt returns 0 for text that is not a number.
    row.Hour = q.Text(0).toInt();
    row.OrderCount = q.Int(1);
    row.Amount = q.Int64(2);
    result.Rows.push_back(row);
  }
}

void TSalesAiAnalyticsService::QueryOrderTypeBreakdown(const TAiPeriodRange& period,
                                                       TAiOrderTypeBreakdownResult& result) {
  if (!Start(result, &period, QStringLiteral("완료·결제 주문 (business_date 기준)"))) return;
  ReadScope scope;
  Statement q = FiguresQuery(period, kKeyCountAmount, {Figure::OrderType}, kByKeyLargestFirst);
  while (q.Step()) {
    TAiOrderTypeRow row;
    row.OrderType = q.Text(0);
    row.OrderCount = q.Int(1);
    row.Amount = q.Int64(2);
    // The total is summed from the rows read, so it matches the listed order types.
    result.TotalAmount += row.Amount;
    result.Rows.push_back(std::move(row));
  }
}

void TSalesAiAnalyticsService::QueryRefundSummary(const TAiPeriodRange& period, TAiRefundSummaryResult& result) {
  if (!Start(result, &period, QStringLiteral("환불·취소 처리된 주문 (business_date 기준)"))) return;
  ReadScope scope;
  // Every refund query reads the refunded and cancelled figures together; the figure column tells
  // the two apart.
  const auto refunds = [&](const QString& select, const QString& rest) {
    return FiguresQuery(period, select, {Figure::Refunded, Figure::Cancelled}, rest);
  };
  {
    // A CASE without ELSE gives NULL for the other figure, which SUM skips; COALESCE then turns an
    // empty sum into 0.
    Statement q = refunds(
        QStringLiteral("SELECT COALESCE(SUM(order_count), 0), COALESCE(SUM(amount), 0), "
                       "COALESCE(SUM(CASE WHEN figure = 'refunded' THEN order_count END), 0), "
                       "COALESCE(SUM(CASE WHEN figure = 'cancelled' THEN order_count END), 0), "
                       "COALESCE(SUM(CASE WHEN figure = 'refunded' THEN amount END), 0), "
                       "COALESCE(SUM(CASE WHEN figure = 'cancelled' THEN amount END), 0)"),
        QString());
    if (q.Step()) {
      result.RefundCount = q.Int(0);
      result.RefundAmount = q.Int64(1);
      result.RefundedCount = q.Int(2);
      result.CancelledCount = q.Int(3);
      result.RefundedAmount = q.Int64(4);
      result.CancelledAmount = q.Int64(5);
    }
  }
  // With no refunds or cancellations, MethodRows stays empty and PeakDay.Found stays false.
  if (result.RefundCount == 0) return;
  {
    // Method rows merge refunded and cancelled figures under each payment key, largest amount
    // first.
    Statement q = refunds(kKeyCountAmount, kByKeyLargestFirst);
    while (q.Step()) {
      TAiPaymentMethodRow row;
      ReadPaymentMethodRow(q, row);
      result.MethodRows.push_back(std::move(row));
    }
  }
  // A single day is its own peak, so no peak-day query runs and PeakDay.Found stays false.
  if (period.IsSingleDay()) return;
  // Among days with as many refunds, the larger amount, then the later day.
  Statement q = refunds(QStringLiteral("SELECT business_date, SUM(order_count) AS refund_count, SUM(amount) AS "
                                       "refund_amount"),
                        QStringLiteral("GROUP BY business_date ORDER BY refund_count DESC, refund_amount DESC, "
                                       "business_date DESC LIMIT 1"));
  // Suppose two days each have 3 refunds, one for 10000 and one for 8000: the first is chosen. If
  // both count and amount are equal, the later date is chosen.
  if (q.Step()) {
    result.PeakDay.Found = true;
    result.PeakDay.BusinessDate = q.Text(0);
    result.PeakDay.RefundCount = q.Int(1);
    result.PeakDay.RefundAmount = q.Int64(2);
  }
}

// ------------------------------------------------------------------ store and operations tools

void TSalesAiAnalyticsService::QueryMenuStatus(TAiMenuStatusResult& result) {
  // No period is passed, so Period keeps its zeroed value.
  if (!Start(result, nullptr, QStringLiteral("품절 또는 숨김 처리된 메뉴"))) return;
  ReadScope scope;
  Statement q = NewStoreQuery(
      QStringLiteral("SELECT m.name, m.is_sold_out, m.is_hidden FROM menus m WHERE m.store_profile_id = "
                     ":store_profile_id   AND (m.is_sold_out = 1 OR m.is_hidden = 1) ORDER BY m.name"),
      nullptr);
  while (q.Step()) {
    TAiMenuStatusRow row;
    row.MenuName = q.Text(0);
    // Any nonzero flag reads as true.
    row.IsSoldOut = q.Int64(1) != 0;
    row.IsHidden = q.Int64(2) != 0;
    result.Rows.push_back(std::move(row));
  }
}

void TSalesAiAnalyticsService::QueryStoreProfile(TAiStoreProfileResult& result) {
  // Skips Start, so a missing database leaves ErrorKind at 0; the ReadScope still closes any read
  // left open.
  result = {};
  ReadScope scope;
  const TStoreInfo info = TStoreContextService::GetStoreInfo();
  result.StoreName = info.StoreName;
  result.OwnerName = info.OwnerName;
  result.Phone = info.Phone;
  result.Address = info.AddressLine1;
  const QString currency = TStoreContextService::CurrencyCode();
  // A blank currency code reads as KRW.
  result.CurrencyCode = AppText::IsBlank(currency) ? QStringLiteral("KRW") : currency;
}

namespace {

// The shifts opened on the period's days, newest first, at most the limit.
// With their sales, each one's paid orders are a range of the store's placed_at
// index, from its opening to its closing (to the end while it is open); times
// compare as stored text. The briefing reads them without their sales, which
// its answer does not use and which cost a read of every order of the shifts.
void ReadShifts(const TAiPeriodRange& period, std::int32_t limit, bool withSales, TAiShiftSummaryResult& result) {
  // Limit keeps the requested value; the clamped value is used only for the SQL.
  const bool ready = Start(result, &period, QStringLiteral("근무조 오픈일(opened_at 날짜) 기준"));
  result.Limit = limit;
  if (!ready) return;
  ReadScope scope;
  // The inner SELECT keeps at most the limit of newest shifts, so the join and the grouping touch
  // only those shifts.
  const QString shifts = QStringLiteral("FROM (SELECT * FROM shift_sessions s WHERE s.store_profile_id = "
                                        ":store_profile_id ") +
                         TSalesAiAnalyticsService::ShiftDateClause(period, QStringLiteral("s")) +
                         QStringLiteral("ORDER BY s.opened_at DESC LIMIT :row_limit) s ");
  // Both branches add two more columns, so columns 6 and 7 always exist; without sales they are
  // literal zeros.
  const QString columns = QStringLiteral(
      "SELECT s.shift_status, s.opened_at, COALESCE(s.closed_at, '') AS closed_at,        "
      "s.opening_cash_amount, s.expected_cash_amount, s.actual_cash_amount,        ");
  // The paid filter is part of the LEFT JOIN's ON condition, so a shift with no paid orders still
  // returns one row, with COUNT 0 and sum 0. An open shift's upper bound '9999' sorts after any
  // time that starts with a year. The outer ORDER BY is needed because GROUP BY does not keep the
  // inner order.
  Statement q = Db().NewQuery(
      withSales ? columns +
                      QStringLiteral("COUNT(o.order_id) AS shift_order_count,        COALESCE(SUM(o.total_amount), "
                                     "0) AS shift_sales_amount ") +
                      shifts +
                      QStringLiteral("LEFT JOIN orders o ON o.store_profile_id = s.store_profile_id "
                                     "AND o.placed_at >= s.opened_at "
                                     "AND o.placed_at <= CASE WHEN trim(COALESCE(s.closed_at, '')) = '' THEN '9999' "
                                     "ELSE s.closed_at END") +
                      kPaidOrderFilter + QStringLiteral("GROUP BY s.shift_session_id ORDER BY s.opened_at DESC")
                : columns + QStringLiteral("0, 0 ") + shifts + QStringLiteral("ORDER BY s.opened_at DESC"));
  // Binding follows the SQL build: the store, then :day_start and :day_end for ShiftDateClause,
  // then the clamped limit.
  TSalesAiAnalyticsService::BindStoreProfileParam(q);
  TSalesAiAnalyticsService::BindDayParams(q, period);
  q.Bind("row_limit", ClampShiftLimit(limit));
  while (q.Step()) {
    TAiShiftSessionRow row;
    row.ShiftStatus = q.Text(0);
    row.OpenedAt = q.Text(1);
    row.ClosedAt = q.Text(2);
    row.OpeningCashAmount = q.Int64(3);
    row.ExpectedCashAmount = q.Int64(4);
    // A NULL actual cash reads as 0 with HasActualCash false, so the briefing does not count an
    // uncounted drawer as a mismatch.
    row.HasActualCash = !q.IsNull(5);
    row.ActualCashAmount = row.HasActualCash ? q.Int64(5) : 0;
    row.OrderCount = q.Int(6);
    row.SalesAmount = q.Int64(7);
    // Statuses other than open and closed are listed but added to neither count.
    if (AppText::SameText(row.ShiftStatus, QLatin1String("open")))
      ++result.OpenCount;
    else if (AppText::SameText(row.ShiftStatus, QLatin1String("closed")))
      ++result.ClosedCount;
    result.Rows.push_back(std::move(row));
  }
}

}  // namespace

void TSalesAiAnalyticsService::QueryShiftSummary(const TAiPeriodRange& period, std::int32_t limit,
                                                 TAiShiftSummaryResult& result) {
  ReadShifts(period, limit, true, result);
}

void TSalesAiAnalyticsService::QueryCashDrawerSummary(const TAiPeriodRange& period,
                                                      TAiCashDrawerSummaryResult& result) {
  if (!Start(result, &period, QStringLiteral("현금 서랍 이벤트 (occurred_at 날짜 기준)"))) return;
  ReadScope scope;
  // Events belong to the store through their shift. A NULL event type counts as "unknown", and
  // types differing only in case are grouped together. nullptr means no business-date parameters,
  // since the filter uses occurred_at through the day range bound next.
  Statement q = NewStoreQuery(
      QStringLiteral("SELECT lower(COALESCE(e.event_type, 'unknown')) AS event_type, COUNT(*) AS event_count FROM "
                     "cash_drawer_events e INNER JOIN shift_sessions s ON s.shift_session_id = e.shift_session_id "
                     "WHERE s.store_profile_id = :store_profile_id ") +
          DateColumnClause(period, QStringLiteral("e.occurred_at")) +
          QStringLiteral("GROUP BY lower(COALESCE(e.event_type, 'unknown')) ORDER BY event_count DESC"),
      nullptr);
  BindDayParams(q, period);
  while (q.Step()) {
    TAiCashDrawerEventRow row;
    row.EventType = q.Text(0);
    row.EventCount = q.Int(1);
    // The total is the sum of the grouped counts, so it equals the number of events matched.
    result.TotalEventCount += row.EventCount;
    result.Rows.push_back(std::move(row));
  }
}

void TSalesAiAnalyticsService::QueryDailyClosingSummary(const TAiPeriodRange& period,
                                                        TAiDailyClosingSummaryResult& result) {
  if (!Start(result, &period, QStringLiteral("일마감 기록 (business_date 기준)"))) return;
  ReadScope scope;
  // The period is passed so its business-date parameters are bound; rows come newest day first.
  Statement q = NewStoreQuery(
      QStringLiteral("SELECT dc.business_date, dc.total_sales_amount, dc.total_refund_amount,        dc.order_count, "
                     "COALESCE(dc.closed_at, '') AS closed_at FROM daily_closings dc WHERE dc.store_profile_id = "
                     ":store_profile_id ") +
          BusinessDateClause(period, QStringLiteral("dc")) + QStringLiteral("ORDER BY dc.business_date DESC"),
      &period);
  while (q.Step()) {
    TAiDailyClosingRow row;
    row.BusinessDate = q.Text(0);
    row.TotalSalesAmount = q.Int64(1);
    row.TotalRefundAmount = q.Int64(2);
    row.OrderCount = q.Int(3);
    row.ClosedAt = q.Text(4);
    result.Rows.push_back(std::move(row));
  }
}

void TSalesAiAnalyticsService::QueryPaymentRecoveryStatus(std::int32_t limit,
                                                          TAiPaymentRecoveryStatusResult& result) {
  const bool ready = Start(result, nullptr, QStringLiteral("승인 완료 · 저장 마감 미완료 결제 시도"));
  result.Limit = limit;
  if (!ready) return;
  ReadScope scope;
  // Every attempt is loaded, and the limit trims the list afterwards. With 12 attempts and a limit
  // of 5, TotalCount is 12 and five rows are kept; a limit of 0 or below, or one of at least 12,
  // keeps all of them.
  const std::vector<TRecoveryAttemptSummary> attempts = TPaymentRecoveryService::ListRecoveryAttempts();
  result.TotalCount = static_cast<std::int32_t>(attempts.size());
  const std::size_t taken =
      limit > 0 && limit < result.TotalCount ? static_cast<std::size_t>(limit) : attempts.size();
  for (std::size_t i = 0; i < taken; ++i) {
    const TRecoveryAttemptSummary& a = attempts[i];
    result.Rows.push_back({a.PaymentAttemptId, a.OrderId, a.DisplayOrderNo, a.PaymentMethod, a.Amount,
                           a.ApprovalStatus, a.FinalizationStatus});
  }
}

void TSalesAiAnalyticsService::QueryOperationsBriefing(const TAiPeriodRange& period,
                                                       TAiOperationsBriefingResult& result) {
  // The sales summary's own error kind and text are passed through unchanged. Any later part that
  // fails sets ErrorKind 2 with a fixed message and stops at that part, leaving the parts after it
  // zeroed.
  result = {};
  result.Period = period;
  QuerySalesSummary(period, result.SalesSummary);
  if (result.SalesSummary.ErrorKind != 0) {
    result.ErrorKind = result.SalesSummary.ErrorKind;
    result.ErrorText = result.SalesSummary.ErrorText;
    return;
  }
  const auto failed = [&](std::uint8_t kind) {
    if (kind == 0) return false;
    result.ErrorKind = 2;
    result.ErrorText = QStringLiteral("운영 브리핑의 일부 데이터를 조회하지 못했습니다.");
    return true;
  };
  QueryRefundSummary(period, result.RefundSummary);
  if (failed(result.RefundSummary.ErrorKind)) return;
  // The briefing lists at most five recovery attempts.
  QueryPaymentRecoveryStatus(5, result.PaymentRecovery);
  if (failed(result.PaymentRecovery.ErrorKind)) return;
  QueryMenuStatus(result.MenuStatus);
  if (failed(result.MenuStatus.ErrorKind)) return;
  // Shifts are read without their sales to avoid joining every order; up to 50 are kept.
  ReadShifts(period, 50, false, result.ShiftSummary);
  if (failed(result.ShiftSummary.ErrorKind)) return;
  QueryDailyClosingSummary(period, result.DailyClosing);
  if (failed(result.DailyClosing.ErrorKind)) return;

  // Only shifts whose actual cash was counted can be a mismatch.
  for (const TAiShiftSessionRow& shift : result.ShiftSummary.Rows)
    if (shift.HasActualCash && shift.ActualCashAmount != shift.ExpectedCashAmount) ++result.CashMismatchCount;
  // Counts menus that are sold out but still not hidden.
  for (const TAiMenuStatusRow& menu : result.MenuStatus.Rows)
    if (menu.IsSoldOut && !menu.IsHidden) ++result.SoldOutVisibleCount;

  // The baseline, and the refund alert that depends on it, apply only to a single day.
  if (!period.IsSingleDay()) return;
  result.BaselineRequested = true;
  // The eight latest days on today's weekday among the 56 before it that have
  // an order of any status, with their refunds and cancellations.
  std::vector<std::int32_t> counts;
  {
    const QDate today = BusinessDay(period.EndDate);
    // Covers the 56 days that end the day before, eight weeks in all.
    const TAiPeriodRange before{QString(), today.addDays(-56).toString(QStringLiteral("yyyyMMdd")),
                                today.addDays(-1).toString(QStringLiteral("yyyyMMdd"))};
    ReadScope scope;
    // The count summed for each day is its refunds plus cancellations, because the orders figure
    // adds 0. HAVING keeps only days with at least one order, and LIMIT 8 keeps the newest of
    // those days.
    Statement q = FiguresQuery(
        before,
        QStringLiteral("SELECT business_date, SUM(CASE WHEN figure = 'orders' THEN 0 ELSE order_count END)"),
        {Figure::Orders, Figure::Refunded, Figure::Cancelled},
        QStringLiteral("WHERE strftime('%w', substr(business_date, 1, 4) || '-' || substr(business_date, 5, 2) || "
                       "'-' || substr(business_date, 7, 2)) = :weekday GROUP BY business_date HAVING "
                       "SUM(CASE WHEN figure = 'orders' THEN order_count ELSE 0 END) > 0 ORDER BY business_date DESC "
                       "LIMIT 8"));
    // QDate numbers the week from Monday as 1 to Sunday as 7, and SQLite's strftime('%w') numbers
    // Sunday as 0; taking % 7 maps Sunday to 0 and leaves the other days unchanged. The value is
    // bound as text because strftime returns text.
    q.Bind("weekday", QString::number(today.dayOfWeek() % 7));
    while (q.Step()) counts.push_back(q.Int(1));
  }
  std::sort(counts.begin(), counts.end());
  result.BaselineDayCount = static_cast<std::int32_t>(counts.size());
  // With fewer than four matching days, the day count is kept but no median, threshold or alert is
  // set.
  if (counts.size() < 4) return;
  const std::size_t n = counts.size();
  // Five sorted counts of 0, 1, 1, 2 and 4 give a median of 1 and a threshold of 2.
  if (n % 2 == 1) {
    result.BaselineMedian = counts[n / 2];
    result.RefundAlertThreshold = 2 * result.BaselineMedian;
  } else {
    const std::int32_t a = counts[n / 2 - 1];
    const std::int32_t b = counts[n / 2];
    // Four sorted counts of 0, 1, 2 and 3 give a median of (1+2)/2, which is 1 in integer
    // division, and a threshold of 3, twice the exact median of 1.5.
    result.BaselineMedian = (a + b) / 2;
    result.RefundAlertThreshold = a + b;
  }
  // A floor of 3 means a baseline of zero refunds does not raise the alert on the first one or
  // two.
  result.RefundAlertThreshold = std::max(result.RefundAlertThreshold, 3);
  // Today's refund count, taken from the refund summary, includes cancellations, like the baseline
  // counts.
  result.RefundAlert = result.RefundSummary.RefundCount >= result.RefundAlertThreshold;
}

// ------------------------------------------------------------------ wrappers and dispatch

#define POS_AI_RUN(NAME, RESULT, QUERY_ARGS)                                          \
  void TSalesAiAnalyticsService::Run##NAME(const TAiToolCall& call, QString& text) { \
    (void)call;                                                                       \
    RESULT result;                                                                    \
    Query##NAME QUERY_ARGS;                                                           \
    TSalesAiResultRenderer::Render##NAME(result, text);                               \
  }

// Each expansion defines RunX, which declares an XResult, calls QueryX with the argument list in
// parentheses, and renders the result into text. The (void)call keeps wrappers that ignore the
// call, such as MenuStatus, free of unused-parameter warnings.
POS_AI_RUN(SalesSummary, TAiSalesSummaryResult, (call.Period, result))
POS_AI_RUN(TopMenus, TAiTopMenusResult, (call.Period, call.Limit, call.SortBy, result))
POS_AI_RUN(PaymentBreakdown, TAiPaymentBreakdownResult, (call.Period, result))
POS_AI_RUN(RecentOrders, TAiRecentOrdersResult, (call.Period, call.Limit, result))
POS_AI_RUN(OrderList, TAiOrderListResult, (call, result))
POS_AI_RUN(MenuStatus, TAiMenuStatusResult, (result))
POS_AI_RUN(StoreProfile, TAiStoreProfileResult, (result))
POS_AI_RUN(SalesByHour, TAiSalesByHourResult, (call.Period, result))
POS_AI_RUN(OrderTypeBreakdown, TAiOrderTypeBreakdownResult, (call.Period, result))
POS_AI_RUN(RefundSummary, TAiRefundSummaryResult, (call.Period, result))
POS_AI_RUN(PaymentRecoveryStatus, TAiPaymentRecoveryStatusResult, (call.Limit, result))
POS_AI_RUN(ShiftSummary, TAiShiftSummaryResult, (call.Period, call.Limit, result))
POS_AI_RUN(CashDrawerSummary, TAiCashDrawerSummaryResult, (call.Period, result))
POS_AI_RUN(DailyClosingSummary, TAiDailyClosingSummaryResult, (call.Period, result))

#undef POS_AI_RUN

namespace {

// The briefing's runner is written by hand instead of with POS_AI_RUN, but it follows the same
// query-then-render pattern.
void RunOperationsBriefing(const TAiToolCall& call, QString& text) {
  TAiOperationsBriefingResult result;
  TSalesAiAnalyticsService::QueryOperationsBriefing(call.Period, result);
  TSalesAiResultRenderer::RenderOperationsBriefing(result, text);
}

struct ToolEntry {
  const char* name;
  void (*run)(const TAiToolCall&, QString&);
};

// Names are matched in table order and the first match runs, so each name must appear once.
const ToolEntry kTools[] = {
    {"sales_summary", &TSalesAiAnalyticsService::RunSalesSummary},
    {"top_menus", &TSalesAiAnalyticsService::RunTopMenus},
    {"payment_breakdown", &TSalesAiAnalyticsService::RunPaymentBreakdown},
    {"recent_orders", &TSalesAiAnalyticsService::RunRecentOrders},
    {"order_list", &TSalesAiAnalyticsService::RunOrderList},
    {"menu_status", &TSalesAiAnalyticsService::RunMenuStatus},
    {"store_profile", &TSalesAiAnalyticsService::RunStoreProfile},
    {"sales_by_hour", &TSalesAiAnalyticsService::RunSalesByHour},
    {"order_type_breakdown", &TSalesAiAnalyticsService::RunOrderTypeBreakdown},
    {"refund_summary", &TSalesAiAnalyticsService::RunRefundSummary},
    {"payment_recovery_status", &TSalesAiAnalyticsService::RunPaymentRecoveryStatus},
    {"shift_summary", &TSalesAiAnalyticsService::RunShiftSummary},
    {"cash_drawer_summary", &TSalesAiAnalyticsService::RunCashDrawerSummary},
    {"daily_closing_summary", &TSalesAiAnalyticsService::RunDailyClosingSummary},
    {"operations_briefing", &RunOperationsBriefing},
};

}  // namespace

void TSalesAiAnalyticsService::ExecuteTool(const TAiToolCall& call, QString& text) {
  // Plain text replies return the message unchanged, with no period check.
  if (call.IsText) {
    text = call.Message;
    return;
  }
  try {
    for (const ToolEntry& tool : kTools) {
      if (AppText::SameText(call.Name, QLatin1String(tool.name))) {
        // The period is checked before the tool runs, so every tool reads valid dates.
        tool.run(CheckedCall(call), text);
        return;
      }
    }
    // An unknown tool name produces an error text that includes call.Name instead of throwing.
    text = QStringLiteral("(도구 실행 에러: 지원하지 않는 기능 ") + call.Name + QStringLiteral(")");
  } catch (const std::exception& e) {
    // Any std::exception raised by a query becomes logged text for the assistant. By the time this
    // runs, the tool's ReadScope has already rolled back during unwinding.
    const QString message = ExceptionMessage(e);
    AppLog::WriteLog(QStringLiteral("TSalesAiAnalyticsService.ExecuteTool: ") + message);
    text = QStringLiteral("(DB 조회 에러: ") + message + QStringLiteral(")");
  } catch (...) {
    // Exceptions of any other type are logged and answered the same way, but with a generic
    // message.
    AppLog::WriteLog(QStringLiteral("TSalesAiAnalyticsService.ExecuteTool: unknown error"));
    text = QStringLiteral("(DB 조회 에러: unknown error)");
  }
}
