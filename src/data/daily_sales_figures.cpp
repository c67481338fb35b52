#include "data/daily_sales_figures.h"

#include "data/database.h"
#include "data/local_migration_runner.h"

#include <QStringList>

namespace {

// Raise when the table or the triggers change: the old ones are dropped and
// every kept day is rebuilt. The triggers watch the columns the figures read,
// so a figure that reads a new column raises this too.
const QString kSchemaVersion = QStringLiteral("2");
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

// The day (store, business date) whose figures a changed row can touch, as a
// subquery. A day's figures read only that day's orders with their lines and
// payments, and the table sessions whose own order is of that day, so a row
// touches one day (two when an update moves it). They stay plain lookups: a
// trigger is compiled into every statement that writes its table, a sale's too.

// A line or a payment, or a session: the day of the order it names (a
// session's own order).
QString NamedOrderDay(const QString& row) {
  return QStringLiteral("SELECT s.store_profile_id, s.business_date FROM orders s WHERE s.order_id = %1.order_id")
      .arg(row);
}

// An item of a session: the day of the session's own order.
QString SessionItemDays(const QString& row) {
  return QStringLiteral(
             "SELECT s.store_profile_id, s.business_date FROM table_orders t JOIN orders s ON s.order_id = t.order_id "
             "WHERE t.table_order_id = %1.table_order_id")
      .arg(row);
}

// An option of a session's item: the day of the session's own order.
QString ItemOptionDays(const QString& row) {
  return QStringLiteral(
             "SELECT s.store_profile_id, s.business_date FROM table_order_items i JOIN table_orders t ON "
             "t.table_order_id = i.table_order_id JOIN orders s ON s.order_id = t.order_id WHERE "
             "i.table_order_item_id = %1.table_order_item_id")
      .arg(row);
}

struct Watched {
  const char* table;
  const char* columns;                  // updates of these columns change a figure
  QString (*days)(const QString& row);  // none: an order, whose own columns name its day
};

const Watched kWatched[] = {
    {"orders",
     "order_id, store_profile_id, business_date, order_status, payment_status, payment_method, order_type, "
     "placed_at, subtotal_amount, discount_amount, tax_amount, total_amount, parent_table_order_id, settlement_kind",
     nullptr},
    {"order_items", "order_id, menu_id, menu_name_snapshot, quantity, line_total_amount", &NamedOrderDay},
    {"order_payments", "order_id, payment_method, amount", &NamedOrderDay},
    {"table_orders", "table_order_id, order_id, status", &NamedOrderDay},
    {"table_order_items", "table_order_id, menu_name_snapshot, quantity, paid_quantity, price_snapshot",
     &SessionItemDays},
    {"table_order_item_options", "table_order_item_id, price_delta_snapshot, quantity", &ItemOptionDays},
};

QString Forget(const QString& days) {
  return QStringLiteral(
             "DELETE FROM daily_sales_figures WHERE figure = 'day' AND (store_profile_id, business_date) IN (%1);")
      .arg(days);
}

// An order: its own day, by its own columns.
QString ForgetOrderDay(const QString& row) {
  return QStringLiteral(
             "DELETE FROM daily_sales_figures WHERE figure = 'day' AND store_profile_id = %1.store_profile_id AND "
             "business_date = %1.business_date;")
      .arg(row);
}

QString ForgetDays(const Watched& w, const QString& row) { return w.days ? Forget(w.days(row)) : ForgetOrderDay(row); }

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
                 .arg(TriggerName(w, "insert"), table, ForgetDays(w, QStringLiteral("NEW"))));
  db.ExecSql(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER UPDATE OF %2 ON %3 BEGIN %4 %5 END")
                 .arg(TriggerName(w, "update"), QLatin1String(w.columns), table, ForgetDays(w, QStringLiteral("OLD")),
                      ForgetDays(w, QStringLiteral("NEW"))));
  db.ExecSql(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 AFTER DELETE ON %2 BEGIN %3 END")
                 .arg(TriggerName(w, "delete"), table, ForgetDays(w, QStringLiteral("OLD"))));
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
      Statement q = db.NewQuery(QStringLiteral(
          "INSERT OR REPLACE INTO schema_meta (key, value, updated_at) VALUES (:key, :value, datetime('now'))"));
      q.Bind("key", kMetaKey).Bind("value", kSchemaVersion).Exec();
    }
    db.ExecSql(kCreateTable);
    for (const Watched& w : kWatched)
      if (TLocalMigrationRunner::TableExists(db, QLatin1String(w.table))) CreateTriggers(db, w);
    db.CommitTransaction(started);
  } catch (...) {
    db.RollbackTransaction(started);
    throw;
  }
}

}  // namespace DailySalesFigures
