#include "data/database.h"
#include "data/local_migration_runner.h"

#include "support/temp_env.h"

#include <QStringList>

namespace {

// Lists the schema object names of one type in name order, skipping SQLite's internal sqlite_
// objects.
QStringList Names(const QString& type) {
  QStringList names;
  Statement q = Db().NewQuery(
      QStringLiteral("SELECT name FROM sqlite_master WHERE type = :type AND name NOT LIKE 'sqlite_%' ORDER BY name"));
  q.Bind("type", type);
  while (q.Step()) names.append(q.Text(0));
  Db().RollbackIfActive();
  return names;
}

QStringList Columns(const QString& table) {
  QStringList names;
  // Column names come back in declaration order, since cid counts the columns as declared.
  Statement q = Db().NewQuery(QStringLiteral("SELECT name FROM pragma_table_info(:t) ORDER BY cid"));
  q.Bind("t", table);
  while (q.Step()) names.append(q.Text(0));
  Db().RollbackIfActive();
  return names;
}

// The whole schema as SQLite stores it, for comparing two states.
QString SchemaText() {
  QStringList parts;
  // Each object becomes one line of type, name and stored CREATE text, ordered so that two
  // snapshots compare line by line.
  Statement q = Db().NewQuery(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
  while (q.Step()) parts.append(q.Text(0) + QLatin1Char(' ') + q.Text(1) + QLatin1Char(' ') + q.Text(2));
  Db().RollbackIfActive();
  return parts.join(QLatin1Char('\n'));
}

using SchemaTest = DbTest;

TEST_F(SchemaTest, NewDatabaseGetsEveryTableAndTheMarker) {
  const QStringList tables = Names(QStringLiteral("table"));
  for (const char* table :
       {"orders", "order_items", "order_item_options", "order_status_logs", "refund_transactions", "order_payments",
        "payment_attempts", "order_reprints", "restored_payment_attempt_audits", "order_daily_counters",
        "order_tax_lines", "tax_definitions", "store_tax_assignments", "menu_categories", "menus", "option_groups",
        "option_items", "menu_option_groups", "printer_profiles", "printer_route_rules", "van_terminals",
        "table_order_settlements", "store_profiles", "terminals", "app_instance", "app_settings", "schema_meta",
        "sync_checkpoints", "shift_sessions", "cash_drawer_events", "daily_closings"})
    EXPECT_TRUE(tables.contains(QLatin1String(table))) << table;

  // Step returns true only when the marker row exists; its value is not checked.
  EXPECT_EQ(Db().NewQuery(QStringLiteral("SELECT value FROM schema_meta WHERE key = 'menu_catalog_import_model'"))
                .Step(),
            true);
  Db().RollbackIfActive();

  const QStringList orders = Columns(QStringLiteral("orders"));
  for (const char* column : {"display_order_no", "business_date", "payment_status", "net_amount", "settlement_kind",
                             "currency_code_snapshot", "currency_display_decimals_snapshot", "local_revision"})
    EXPECT_TRUE(orders.contains(QLatin1String(column))) << column;

  const QStringList indexes = Names(QStringLiteral("index"));
  for (const char* index : {"uidx_orders_store_display_order_no", "idx_orders_store_placed_at", "idx_menus_store_code",
                            "idx_menu_categories_store_code", "idx_orders_order_no", "idx_order_status_logs_order_id",
                            "idx_refund_transactions_order_id", "idx_table_order_settlements_order_id",
                            "idx_van_terminals_provider_id"})
    EXPECT_TRUE(indexes.contains(QLatin1String(index))) << index;
}

// An index nothing reads is dropped from a database that has one (every write
// of its table would update it for nothing), and a new database never gets it.
TEST_F(SchemaTest, TheUpgradeDropsAnIndexNoQueryReads) {
  const struct {
    const char* Name;
    const char* Create;
  } unread[] = {{"idx_orders_created_at", "CREATE INDEX IF NOT EXISTS idx_orders_created_at ON orders(created_at)"},
                // the pull's lookup by server id within the store has its own
                {"idx_menus_server_id", "CREATE INDEX IF NOT EXISTS idx_menus_server_id ON menus(server_id)"}};
  for (const auto& index : unread) {
    // Each index is first confirmed absent, which proves a new database never creates it, and is
    // then created by hand so the upgrade has something to drop.
    EXPECT_FALSE(Names(QStringLiteral("index")).contains(QLatin1String(index.Name))) << index.Name;
    Db().ExecSql(QString::fromLatin1(index.Create));
  }
  TLocalMigrationRunner::UpgradeSchema(Db());
  for (const auto& index : unread)
    EXPECT_FALSE(Names(QStringLiteral("index")).contains(QLatin1String(index.Name))) << index.Name;
  // The store-scoped server-id index must remain after the drops.
  EXPECT_TRUE(Names(QStringLiteral("index")).contains(QStringLiteral("idx_menus_store_server_id")));
}

// Running UpgradeSchema and then a whole Run over a current database must leave the stored CREATE
// text of every object identical, so both steps can repeat on every start.
TEST_F(SchemaTest, SecondUpgradeChangesNothing) {
  const QString before = SchemaText();
  TLocalMigrationRunner::UpgradeSchema(Db());
  TLocalMigrationRunner::Run();
  EXPECT_EQ(SchemaText(), before);
}

}  // namespace
