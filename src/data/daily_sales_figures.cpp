#include "data/daily_sales_figures.h"

#include "data/database.h"
#include "data/local_migration_runner.h"

#include <QStringList>

namespace {

// Raise when the table or the triggers change: the old ones are dropped and
// every kept day is rebuilt. The triggers watch the columns the figures read,
// so a figure that reads a new column raises this too.
const QString kSchemaVersion = QStringLiteral("3");
const QString kMetaKey = QStringLiteral("daily_sales_figures");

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

const QString kCreateDays = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS daily_sales_days ("
    "day_key INTEGER PRIMARY KEY, "
    "store_profile_id TEXT NOT NULL, "
    "version TEXT NOT NULL)");

// The day whose figures a changed row can touch, as the number yyyymmdd. A
// day's figures read only that day's orders with their lines and payments, and
// the table sessions whose own order is of that day, so a row touches one day
// (two when an update moves it). The triggers are coded into every statement
// that writes their table, a sale's included, so they stay a plain delete by
// the integer key.
QString OrderDay(const QString& row) { return QStringLiteral("CAST(%1.business_date AS INTEGER)").arg(row); }

// A line or a payment, or a session: the day of the order it names (a
// session's own order).
QString NamedOrderDay(const QString& row) {
  return QStringLiteral("(SELECT CAST(s.business_date AS INTEGER) FROM orders s WHERE s.order_id = %1.order_id)")
      .arg(row);
}

// An item of a session: the day of the session's own order.
QString SessionItemDay(const QString& row) {
  return QStringLiteral(
             "(SELECT CAST(s.business_date AS INTEGER) FROM table_orders t JOIN orders s ON s.order_id = t.order_id "
             "WHERE t.table_order_id = %1.table_order_id)")
      .arg(row);
}

// An option of a session's item: the day of the session's own order.
QString ItemOptionDay(const QString& row) {
  return QStringLiteral(
             "(SELECT CAST(s.business_date AS INTEGER) FROM table_order_items i JOIN table_orders t ON "
             "t.table_order_id = i.table_order_id JOIN orders s ON s.order_id = t.order_id WHERE "
             "i.table_order_item_id = %1.table_order_item_id)")
      .arg(row);
}

struct Watched {
  const char* table;
  const char* columns;  // updates of these columns change a figure
  QString (*day)(const QString& row);
};

const Watched kWatched[] = {
    {"orders",
     "order_id, store_profile_id, business_date, order_status, payment_status, payment_method, order_type, "
     "placed_at, subtotal_amount, discount_amount, tax_amount, total_amount, parent_table_order_id, settlement_kind",
     &OrderDay},
    {"order_items", "order_id, menu_id, menu_name_snapshot, quantity, line_total_amount", &NamedOrderDay},
    {"order_payments", "order_id, payment_method, amount", &NamedOrderDay},
    {"table_orders", "table_order_id, order_id, status", &NamedOrderDay},
    {"table_order_items", "table_order_id, menu_name_snapshot, quantity, paid_quantity, price_snapshot",
     &SessionItemDay},
    {"table_order_item_options", "table_order_item_id, price_delta_snapshot, quantity", &ItemOptionDay},
};

QString Forget(const Watched& w, const QString& row) {
  return QStringLiteral("DELETE FROM daily_sales_days WHERE day_key = %1;").arg(w.day(row));
}

QString TriggerName(const Watched& w, const char* event) {
  return QStringLiteral("trg_daily_sales_figures_%1_%2").arg(QLatin1String(w.table), QLatin1String(event));
}

QStringList TriggerNames() {
  QStringList names;
  for (const Watched& w : kWatched)
    for (const char* event : {"insert", "update", "delete"}) names << TriggerName(w, event);
  return names;
}

void CreateTriggers(TdmDatabase& db, const Watched& w) {
  const QString table = QLatin1String(w.table);
  db.ExecSql(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER INSERT ON %2 BEGIN %3 END")
                 .arg(TriggerName(w, "insert"), table, Forget(w, QStringLiteral("NEW"))));
  db.ExecSql(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF %2 ON %3 BEGIN %4 %5 END")
                 .arg(TriggerName(w, "update"), QLatin1String(w.columns), table, Forget(w, QStringLiteral("OLD")),
                      Forget(w, QStringLiteral("NEW"))));
  db.ExecSql(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON %2 BEGIN %3 END")
                 .arg(TriggerName(w, "delete"), table, Forget(w, QStringLiteral("OLD"))));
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
    if (StoredVersion(db) != kSchemaVersion) {
      for (const QString& name : TriggerNames()) db.ExecSql(QStringLiteral("DROP TRIGGER IF EXISTS ") + name);
      db.ExecSql(QStringLiteral("DROP TABLE IF EXISTS daily_sales_figures"));
      db.ExecSql(QStringLiteral("DROP TABLE IF EXISTS daily_sales_days"));
      Statement q = db.NewQuery(QStringLiteral(
          "INSERT OR REPLACE INTO schema_meta (key, value, updated_at) VALUES (:key, :value, datetime('now'))"));
      q.Bind("key", kMetaKey).Bind("value", kSchemaVersion).Exec();
    }
    db.ExecSql(kCreateTable);
    db.ExecSql(kCreateDays);
    for (const Watched& w : kWatched)
      if (TLocalMigrationRunner::TableExists(db, QLatin1String(w.table))) CreateTriggers(db, w);
    db.CommitTransaction(started);
  } catch (...) {
    db.RollbackTransaction(started);
    throw;
  }
}

}  // namespace DailySalesFigures
