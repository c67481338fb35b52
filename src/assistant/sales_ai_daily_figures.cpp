#include "assistant/sales_ai_daily_figures.h"

#include "core/app_error.h"
#include "core/app_log.h"
#include "data/daily_sales_figures.h"
#include "data/database.h"
#include "data/local_migration_runner.h"
#include "data/payment_line_mark.h"
#include "data/store_context_service.h"
#include "domain/order_repository.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

bool g_keptFiguresEnabled = true;
// At start the kept days are unknown: the first slice looks.
bool g_daysWaiting = true;

const QString kNoDayFrom = QStringLiteral("99999999");
const QString kNoDayTo = QStringLiteral("00000000");

// The orders of the figure's days: the current store's, by business date.
QString Days(const QString& alias) {
  return QStringLiteral(
             " %1.store_profile_id = :store_profile_id AND %1.business_date >= :day_from AND %1.business_date <= "
             ":day_to ")
      .arg(alias);
}
const QString kDays = Days(QStringLiteral("o"));

QString PaidFilter(const QString& alias) { return TOrderRepository::PaidOrderFilter(alias); }

// Each figure's rows of the days :day_from to :day_to, in the columns of the
// kept table: business_date, figure_key, order_count, quantity, amount,
// subtotal_amount, discount_amount, tax_amount.
QString SalesSql() {
  return QStringLiteral(
             "SELECT o.business_date, '', COUNT(*), 0, SUM(o.total_amount), SUM(o.subtotal_amount), "
             "SUM(o.discount_amount), SUM(o.tax_amount) FROM orders o WHERE") +
         kDays + PaidFilter(QStringLiteral("o")) + QStringLiteral("GROUP BY o.business_date");
}

QString MenuSql() {
  const QString paid = PaidFilter(QStringLiteral("o"));
  return QStringLiteral(
             "SELECT business_date, menu_name, 0, SUM(units), SUM(line_amount), 0, 0, 0 FROM ("
             // The lines of paid orders. A part of a split table that paid an
             // amount, a share, in advance or the balance holds one line that
             // names the payment, not a menu.
             "SELECT o.business_date, COALESCE(oi.menu_name_snapshot, '') AS menu_name, oi.quantity AS units, "
             "oi.line_total_amount AS line_amount FROM orders o JOIN order_items oi ON oi.order_id = o.order_id "
             "WHERE") +
         kDays + paid + QStringLiteral("AND COALESCE(oi.menu_id, '') <> '") + QLatin1String(kPaymentLineMenuId) +
         QStringLiteral(
             "' AND NOT (COALESCE(o.parent_table_order_id, '') <> '' AND "
             "lower(o.settlement_kind) IN ('amount_split', 'equal_split', 'pre_payment', 'balance_pay')) "
             // The units of a table paid in parts that no item payment took,
             // once the table is closed, on the business day of the part that
             // closed it (its last part), where the money that paid them lands;
             // the table's own order stays unpaid (when it was paid whole, its
             // lines are counted above).
             "UNION ALL SELECT c.business_date, COALESCE(i.menu_name_snapshot, ''), i.quantity - i.paid_quantity, "
             "(i.price_snapshot + COALESCE((SELECT SUM(x.price_delta_snapshot * x.quantity) FROM "
             "table_order_item_options x WHERE x.table_order_item_id = i.table_order_item_id), 0)) * "
             "(i.quantity - i.paid_quantity) FROM orders c JOIN table_orders t ON t.table_order_id = "
             "c.parent_table_order_id AND t.status = 'closed' JOIN orders o ON o.order_id = t.order_id AND "
             "lower(o.payment_status) NOT IN ('paid', 'refunded') AND upper(o.order_status) NOT IN ('CANCELLED', "
             "'REFUNDED') JOIN table_order_items i ON i.table_order_id = t.table_order_id AND i.quantity > "
             "i.paid_quantity WHERE") +
         Days(QStringLiteral("c")) +
         QStringLiteral(
             "AND NOT EXISTS (SELECT 1 FROM orders l WHERE l.parent_table_order_id = c.parent_table_order_id AND "
             "(l.business_date > c.business_date OR (l.business_date = c.business_date AND l.order_id > "
             "c.order_id)))) GROUP BY business_date, menu_name");
}

QString PaymentSql() {
  const QString paid = PaidFilter(QStringLiteral("o"));
  return QStringLiteral(
             "SELECT business_date, method, COUNT(DISTINCT order_id), 0, SUM(paid_amount), 0, 0, 0 FROM ("
             "SELECT o.business_date, o.order_id, lower(COALESCE(p.payment_method, 'unknown')) AS method, "
             "p.amount AS paid_amount FROM orders o JOIN order_payments p ON p.order_id = o.order_id WHERE") +
         kDays + paid +
         QStringLiteral(
             "UNION ALL SELECT o.business_date, o.order_id, lower(COALESCE(o.payment_method, 'unknown')), "
             "o.total_amount FROM orders o WHERE") +
         kDays + paid +
         QStringLiteral(
             "AND NOT EXISTS (SELECT 1 FROM order_payments p WHERE p.order_id = o.order_id)) "
             "GROUP BY business_date, method");
}

// Paid orders grouped by one expression of the order.
QString PaidOrdersBy(const QString& key) {
  return QStringLiteral(
             "SELECT o.business_date, %1 AS figure_key, COUNT(*), 0, SUM(o.total_amount), 0, 0, 0 FROM "
             "orders o WHERE")
             .arg(key) +
         kDays + PaidFilter(QStringLiteral("o")) + QStringLiteral("GROUP BY o.business_date, figure_key");
}

QString RefundsSql(const char* status) {
  return QStringLiteral(
             "SELECT o.business_date, lower(COALESCE(o.payment_method, 'unknown')) AS figure_key, COUNT(*), 0, "
             "SUM(o.total_amount), 0, 0, 0 FROM orders o WHERE") +
         kDays +
         QStringLiteral("AND upper(o.order_status) = '%1' GROUP BY o.business_date, figure_key")
             .arg(QLatin1String(status));
}

struct FigureDef {
  TSalesAiDailyFigures::Figure figure;
  const char* name;
  QString (*sql)();
};

const FigureDef kFigures[] = {
    {TSalesAiDailyFigures::Figure::Orders, "orders",
     [] {
       return QStringLiteral("SELECT o.business_date, '', COUNT(*), 0, 0, 0, 0, 0 FROM orders o WHERE") + kDays +
              QStringLiteral("GROUP BY o.business_date");
     }},
    {TSalesAiDailyFigures::Figure::Sales, "sales", &SalesSql},
    {TSalesAiDailyFigures::Figure::Menu, "menu", &MenuSql},
    {TSalesAiDailyFigures::Figure::Payment, "payment", &PaymentSql},
    {TSalesAiDailyFigures::Figure::Hour, "hour",
     [] {
       return PaidOrdersBy(
           QStringLiteral("printf('%02d', CAST(strftime('%H', replace(o.placed_at, 'T', ' ')) AS "
                          "INTEGER))"));
     }},
    {TSalesAiDailyFigures::Figure::OrderType, "order_type",
     [] { return PaidOrdersBy(QStringLiteral("lower(COALESCE(o.order_type, 'unknown'))")); }},
    {TSalesAiDailyFigures::Figure::Refunded, "refunded", [] { return RefundsSql("REFUNDED"); }},
    {TSalesAiDailyFigures::Figure::Cancelled, "cancelled", [] { return RefundsSql("CANCELLED"); }},
};

const FigureDef& Def(TSalesAiDailyFigures::Figure figure) {
  for (const FigureDef& def : kFigures)
    if (def.figure == figure) return def;
  throw AppError(QStringLiteral("Unknown daily figure"));
}

QString DayText(const QDate& day) { return day.toString(QStringLiteral("yyyyMMdd")); }
QDate Day(const QString& text) { return QDate::fromString(text, QStringLiteral("yyyyMMdd")); }

QString FirstDay(const QString& sql, const QString& store) {
  Statement q = Db().NewQuery(sql);
  q.Bind("store_profile_id", store);
  return q.Step() && !q.IsNull(0) ? q.Text(0) : QString();
}

// Writes the figures of the days `from` to `to` (one run of days not kept)
// from the stored orders, and marks the days kept.
void RebuildRun(const QString& store, const QDate& from, const QDate& to) {
  TdmDatabase& db = Db();
  const auto run = [&](const QString& sql, const QString& figure) {
    db.NewQuery(sql)
        .Bind("store_profile_id", store)
        .Bind("figure", figure)
        .Bind("day_from", DayText(from))
        .Bind("day_to", DayText(to))
        .Exec();
  };
  const QString forget = QStringLiteral(
      "DELETE FROM daily_sales_figures WHERE store_profile_id = :store_profile_id AND figure = :figure AND "
      "business_date >= :day_from AND business_date <= :day_to");
  for (const FigureDef& def : kFigures) {
    const QString figure = QLatin1String(def.name);
    run(forget, figure);
    run(QStringLiteral("INSERT INTO daily_sales_figures (store_profile_id, figure, business_date, figure_key, "
                       "order_count, quantity, amount, subtotal_amount, discount_amount, tax_amount) "
                       "SELECT :store_profile_id, :figure, * FROM (") +
            def.sql() + QStringLiteral(")"),
        figure);
  }
  Statement kept = db.NewQuery(QStringLiteral(
      "INSERT OR REPLACE INTO daily_sales_days (day_key, store_profile_id) VALUES (:day_key, :store_profile_id)"));
  kept.Bind("store_profile_id", store);
  for (QDate day = from; day <= to; day = day.addDays(1)) {
    kept.Reset();
    kept.Bind("day_key", static_cast<std::int64_t>(DayText(day).toLongLong())).Exec();
  }
}

bool CanWrite() { return !Db().GetInTransaction() && Db().IsAutocommit(); }

// False when the tables are missing and cannot be made now.
bool EnsureTables() {
  TdmDatabase& db = Db();
  if (TLocalMigrationRunner::TableExists(db, QStringLiteral("daily_sales_figures")) &&
      TLocalMigrationRunner::TableExists(db, QStringLiteral("daily_sales_days")))
    return true;
  if (!CanWrite()) return false;
  DailySalesFigures::EnsureSchema(db);
  return true;
}

// The days from `from` to `to` that have figures to read and are not kept,
// oldest first; `from` empty: from the store's first day. A day before the
// store's first order and before the first day with kept rows has no figures
// to read. (A day with rows has an "orders" row: it had an order when it was
// kept, maybe since deleted.)
std::vector<QDate> MissingDays(const QString& store, const QString& from, const QString& to) {
  QString first = FirstDay(
      QStringLiteral("SELECT MIN(business_date) FROM orders WHERE store_profile_id = :store_profile_id"), store);
  const QString firstKept = FirstDay(QStringLiteral("SELECT MIN(business_date) FROM daily_sales_figures WHERE "
                                                    "store_profile_id = :store_profile_id AND figure = 'orders'"),
                                     store);
  if (first.isEmpty() || (!firstKept.isEmpty() && firstKept < first)) first = firstKept;
  if (first.isEmpty()) return {};
  const QDate start = Day(std::max(from, first));
  const QDate end = Day(to);
  if (!start.isValid() || !end.isValid() || start > end) return {};

  QSet<std::int64_t> kept;
  {
    Statement q = Db().NewQuery(QStringLiteral(
        "SELECT day_key FROM daily_sales_days WHERE day_key >= :day_from AND day_key <= :day_to AND "
        "store_profile_id = :store_profile_id"));
    q.Bind("store_profile_id", store)
        .Bind("day_from", static_cast<std::int64_t>(DayText(start).toLongLong()))
        .Bind("day_to", static_cast<std::int64_t>(DayText(end).toLongLong()));
    while (q.Step()) kept.insert(q.Int64(0));
  }
  std::vector<QDate> missing;
  for (QDate day = start; day <= end; day = day.addDays(1))
    if (!kept.contains(DayText(day).toLongLong())) missing.push_back(day);
  return missing;
}

// Rebuilds the days (oldest first) in one transaction; false when they could
// not be written.
bool KeepDays(const QString& store, const std::vector<QDate>& days) {
  if (days.empty()) return true;
  if (!CanWrite()) return false;
  QElapsedTimer timer;
  timer.start();
  try {
    DbTransaction tx(Db());
    for (std::size_t i = 0; i < days.size();) {
      std::size_t j = i + 1;
      while (j < days.size() && days[j - 1].addDays(1) == days[j]) ++j;
      RebuildRun(store, days[i], days[j - 1]);
      i = j;
    }
    tx.Commit();
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("TSalesAiDailyFigures: the days %1-%2 could not be kept: %3")
                         .arg(DayText(days.front()), DayText(days.back()), ExceptionMessage(e)));
    return false;
  }
  AppLog::WriteLog(QStringLiteral("TSalesAiDailyFigures: kept %1 day(s) from %2 to %3 in %4 ms")
                       .arg(static_cast<qsizetype>(days.size()))
                       .arg(DayText(days.front()), DayText(days.back()))
                       .arg(timer.elapsed()));
  return true;
}

QString Yesterday() { return DayText(Day(TStoreContextService::CurrentBusinessDate()).addDays(-1)); }

}  // namespace

TSalesAiDailyFigures::TSplit TSalesAiDailyFigures::Prepare(const TAiPeriodRange& period) {
  const QString today = TStoreContextService::CurrentBusinessDate();
  TSplit split;
  split.KeptFrom = period.StartDate;
  split.KeptTo = std::min(period.EndDate, Yesterday());
  split.RawFrom = std::max(period.StartDate, today);
  split.RawTo = period.EndDate;
  if (split.KeptFrom > split.KeptTo) return split;
  if (g_keptFiguresEnabled && EnsureTables()) {
    const QString store = TStoreContextService::CurrentStoreProfileId();
    const std::vector<QDate> missing = MissingDays(store, split.KeptFrom, split.KeptTo);
    if (missing.size() <= static_cast<std::size_t>(kDaysKeptByAQuestion)) {
      if (KeepDays(store, missing)) return split;
    } else {
      // Keeping them all now would hold the window for seconds: this answer
      // comes from the orders, and the clock tick keeps them slice by slice.
      AppLog::WriteLog(QStringLiteral("TSalesAiDailyFigures: %1 days of %2-%3 not kept; read from the orders")
                           .arg(static_cast<qsizetype>(missing.size()))
                           .arg(split.KeptFrom, split.KeptTo));
      g_daysWaiting = true;
    }
  }
  split.KeptFrom = kNoDayFrom;
  split.KeptTo = kNoDayTo;
  split.RawFrom = period.StartDate;
  return split;
}

bool TSalesAiDailyFigures::KeepNextSlice() {
  if (!CanWrite()) return g_daysWaiting;
  if (!EnsureTables()) return g_daysWaiting;
  const QString store = TStoreContextService::CurrentStoreProfileId();
  std::vector<QDate> missing = MissingDays(store, QString(), Yesterday());
  // The newest days first: the periods an owner asks about.
  const QDate sliceStart = missing.empty() ? QDate() : missing.back().addDays(-(kDaysPerSlice - 1));
  const auto slice = std::find_if(missing.begin(), missing.end(), [&](const QDate& d) { return d >= sliceStart; });
  const bool more = slice != missing.begin();
  // A slice that cannot be written is left for the next question to find.
  g_daysWaiting = KeepDays(store, std::vector<QDate>(slice, missing.end())) && more;
  return g_daysWaiting;
}

bool TSalesAiDailyFigures::DaysWaiting() { return g_daysWaiting; }

QString TSalesAiDailyFigures::Source(std::initializer_list<Figure> figures) {
  QStringList names;
  QString raw;
  for (Figure figure : figures) {
    const FigureDef& def = Def(figure);
    names << QStringLiteral("'%1'").arg(QLatin1String(def.name));
    raw += QStringLiteral(" UNION ALL SELECT '%1', * FROM (").arg(QLatin1String(def.name)) + def.sql() +
           QStringLiteral(")");
  }
  return QStringLiteral(
             "(SELECT figure, business_date, figure_key, order_count, quantity, amount, subtotal_amount, "
             "discount_amount, tax_amount FROM daily_sales_figures WHERE store_profile_id = :store_profile_id AND "
             "figure IN (%1) AND business_date >= :kept_from AND business_date <= :kept_to")
             .arg(names.join(QStringLiteral(", "))) +
         raw + QStringLiteral(") f ");
}

void TSalesAiDailyFigures::Bind(Statement& query, const TSplit& split) {
  query.Bind("store_profile_id", TStoreContextService::CurrentStoreProfileId())
      .Bind("kept_from", split.KeptFrom)
      .Bind("kept_to", split.KeptTo)
      .Bind("day_from", split.RawFrom)
      .Bind("day_to", split.RawTo);
}

QStringList TSalesAiDailyFigures::FigureQueries() {
  QStringList queries;
  for (const FigureDef& def : kFigures) queries << def.sql();
  return queries;
}

void TSalesAiDailyFigures::SetKeptFiguresEnabled(bool enabled) { g_keptFiguresEnabled = enabled; }
