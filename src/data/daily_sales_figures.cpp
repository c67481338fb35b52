#include "data/daily_sales_figures.h"

#include "data/database.h"
#include "data/local_migration_runner.h"

#include <QStringList>

#include <cstdint>

namespace {

const QString kMetaKey = QStringLiteral("daily_sales_figures");
const QString kTriggerPrefix = QStringLiteral("trg_daily_sales_figures_");

const QString kCreateTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS daily_sales_figures ("
    "store_profile_id TEXT NOT NULL, "
    "figure TEXT NOT NULL, "
    "business_date TEXT NOT NULL, "
    "figure_key TEXT NOT NULL, "
    "order_count INTEGER NOT NULL DEFAULT 0, "
    "quantity INTEGER NOT NULL DEFAULT 0, "
    "amount INTEGER NOT NULL DEFAULT 0, "
    "subtotal_amount INTEGER NOT NULL DEFAULT 0, "
    "discount_amount INTEGER NOT NULL DEFAULT 0, "
    "tax_amount INTEGER NOT NULL DEFAULT 0, "
    "PRIMARY KEY (store_profile_id, figure, business_date, figure_key)) WITHOUT ROWID");

// Each store's days are kept apart, as its figures are; a trigger forgets a day
// of every store, which its leading key finds.
const QString kCreateDays = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS daily_sales_days ("
    "day_key INTEGER NOT NULL, "
    "store_profile_id TEXT NOT NULL, "
    "PRIMARY KEY (day_key, store_profile_id)) WITHOUT ROWID");

// What a trigger runs for a changed row: statements that forget the days whose
// figures the row can touch. A day's figures read that day's orders with their
// lines and payments, and the units of a table paid in parts on the day of the
// part that closed it; so an order touches its own day, a line or a payment its
// order's, and a row of a table session the days of the session's own order
// and of its parts. The triggers are coded into every statement that writes
// their table, a sale's included, so each lookup goes through an index.
QString ForgetDay(const QString& day) {
  return QStringLiteral("DELETE FROM daily_sales_days WHERE day_key = %1;").arg(day);
}

QString ForgetDays(const QString& days) {
  return QStringLiteral("DELETE FROM daily_sales_days WHERE day_key IN (%1);").arg(days);
}

QString DayOfOrder(const QString& orderId) {
  return QStringLiteral("(SELECT CAST(s.business_date AS INTEGER) FROM orders s WHERE s.order_id = %1)").arg(orderId);
}

QString OwnOrderOf(const QString& session) {
  return QStringLiteral("(SELECT t.order_id FROM table_orders t WHERE t.table_order_id = %1)").arg(session);
}

// The days of a session's own order and of its parts.
QString SessionDays(const QString& session, const QString& ownOrder) {
  return QStringLiteral(
             "SELECT CAST(s.business_date AS INTEGER) FROM orders s WHERE s.order_id = %1 OR "
             "s.parent_table_order_id = %2")
      .arg(ownOrder, session);
}

QString ItemSession(const QString& row) {
  return QStringLiteral("(SELECT i.table_order_id FROM table_order_items i WHERE i.table_order_item_id = %1)")
      .arg(row + QStringLiteral(".table_order_item_id"));
}

struct Watched {
  const char* table;
  const char* name;     // of its triggers
  const char* needs;    // a table its statements read that comes later, or nullptr
  const char* columns;  // updates of these columns change a figure
  QString (*forget)(const QString& row);
};

const char* const kOrderColumns =
    "order_id, store_profile_id, business_date, order_status, payment_status, payment_method, order_type, "
    "placed_at, subtotal_amount, discount_amount, tax_amount, total_amount, parent_table_order_id, settlement_kind";

const Watched kWatched[] = {
    {"orders", "orders", nullptr, kOrderColumns,
     [](const QString& r) { return ForgetDay(QStringLiteral("CAST(%1.business_date AS INTEGER)").arg(r)); }},
    // A part, or a session's own order, moves or drops the units of its table:
    // the days of the session's parts.
    {"orders", "orders_session", "table_orders", kOrderColumns,
     [](const QString& r) {
       return ForgetDays(QStringLiteral("SELECT CAST(s.business_date AS INTEGER) FROM orders s WHERE "
                                        "s.parent_table_order_id IN (%1.parent_table_order_id, (SELECT "
                                        "t.table_order_id FROM table_orders t WHERE t.order_id = %1.order_id))")
                             .arg(r));
     }},
    {"order_items", "order_items", nullptr, "order_id, menu_id, menu_name_snapshot, quantity, line_total_amount",
     [](const QString& r) { return ForgetDay(DayOfOrder(r + QStringLiteral(".order_id"))); }},
    {"order_payments", "order_payments", nullptr, "order_id, payment_method, amount",
     [](const QString& r) { return ForgetDay(DayOfOrder(r + QStringLiteral(".order_id"))); }},
    {"table_orders", "table_orders", nullptr, "table_order_id, order_id, status",
     [](const QString& r) {
       return ForgetDays(SessionDays(r + QStringLiteral(".table_order_id"), r + QStringLiteral(".order_id")));
     }},
    {"table_order_items", "table_order_items", "table_orders",
     "table_order_item_id, table_order_id, menu_name_snapshot, quantity, paid_quantity, price_snapshot",
     [](const QString& r) {
       const QString session = r + QStringLiteral(".table_order_id");
       return ForgetDays(SessionDays(session, OwnOrderOf(session)));
     }},
    {"table_order_item_options", "table_order_item_options", "table_orders",
     "table_order_item_id, price_delta_snapshot, quantity",
     [](const QString& r) {
       const QString session = ItemSession(r);
       return ForgetDays(SessionDays(session, OwnOrderOf(session)));
     }},
};

QString TriggerName(const Watched& w, const char* event) {
  return kTriggerPrefix + QLatin1String(w.name) + QLatin1Char('_') + QLatin1String(event);
}

void CreateTriggers(TdmDatabase& db, const Watched& w) {
  const QString table = QLatin1String(w.table);
  db.ExecSql(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 BEGIN %3 END")
                 .arg(TriggerName(w, "insert"), table, w.forget(QStringLiteral("NEW"))));
  db.ExecSql(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF %2 ON %3 BEGIN %4 %5 END")
                 .arg(TriggerName(w, "update"), QLatin1String(w.columns), table, w.forget(QStringLiteral("OLD")),
                      w.forget(QStringLiteral("NEW"))));
  db.ExecSql(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON %2 BEGIN %3 END")
                 .arg(TriggerName(w, "delete"), table, w.forget(QStringLiteral("OLD"))));
}

void DropTriggers(TdmDatabase& db) {
  QStringList names;
  {
    Statement q = db.NewQuery(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND substr(name, 1, :length) = :prefix"));
    q.Bind("length", static_cast<std::int64_t>(kTriggerPrefix.size())).Bind("prefix", kTriggerPrefix);
    while (q.Step()) names << q.Text(0);
  }
  for (const QString& name : names) db.ExecSql(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(name));
}

QString StoredVersion(TdmDatabase& db) {
  Statement q = db.NewQuery(QStringLiteral("SELECT value FROM schema_meta WHERE key = :key"));
  q.Bind("key", kMetaKey);
  return q.Step() ? q.Text(0) : QString();
}

}  // namespace

namespace DailySalesFigures {

void EnsureSchema(TdmDatabase& db) {
  const bool started = db.BeginTransaction();
  try {
    const QString version = QLatin1String(kVersion);
    if (StoredVersion(db) != version) {
      DropTriggers(db);
      db.ExecSql(QStringLiteral("DROP TABLE IF EXISTS daily_sales_figures"));
      db.ExecSql(QStringLiteral("DROP TABLE IF EXISTS daily_sales_days"));
      Statement q = db.NewQuery(QStringLiteral(
          "INSERT OR REPLACE INTO schema_meta (key, value, updated_at) VALUES (:key, :value, datetime('now'))"));
      q.Bind("key", kMetaKey).Bind("value", version).Exec();
    }
    db.ExecSql(kCreateTable);
    db.ExecSql(kCreateDays);
    for (const Watched& w : kWatched)
      if (TLocalMigrationRunner::TableExists(db, QLatin1String(w.table)) &&
          (!w.needs || TLocalMigrationRunner::TableExists(db, QLatin1String(w.needs))))
        CreateTriggers(db, w);
    db.CommitTransaction(started);
  } catch (...) {
    db.RollbackTransaction(started);
    throw;
  }
}

std::vector<std::pair<QString, QStringList>> WatchedColumns() {
  std::vector<std::pair<QString, QStringList>> watched;
  for (const Watched& w : kWatched)
    watched.emplace_back(QLatin1String(w.table), QString::fromLatin1(w.columns).split(QStringLiteral(", ")));
  return watched;
}

}  // namespace DailySalesFigures
