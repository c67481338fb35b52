/*
 * Keeps the SQLite tables for table service: floor layouts, the tables placed on them, and the
 * table sessions (table_orders) with their items and options. EnsureSchema creates or upgrades
 * these tables and their indexes, SeedDefaultLayout gives a store with no layout a hall of four
 * tables, and the remaining methods list, add, edit, reorder, delete and count layouts and tables.
 * The schema declares ON DELETE CASCADE from layouts to tables, tables to sessions, sessions to
 * items and items to options. Every write goes through InTransaction, so a caller that already
 * holds a transaction, such as start-up, can wrap several of these calls in one commit.
 */
#include "data/table_layout_repository.h"

#include "core/app_clock.h"
#include "core/app_text.h"
#include "data/daily_sales_figures.h"
#include "data/database.h"
#include "data/local_migration_runner.h"

namespace {

// A layout belongs to one store profile. The sync_status default is the same text as
// SyncStatus::LocalOnly.
constexpr const char* kCreateTableLayouts = R"(CREATE TABLE IF NOT EXISTS table_layouts (
  layout_id TEXT PRIMARY KEY,
  store_profile_id TEXT NOT NULL,
  name TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  last_synced_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (store_profile_id) REFERENCES store_profiles(store_profile_id)
))";

// Position and size are stored as REAL. The width and height defaults equal kDefaultWidth and
// kDefaultHeight, so rows written by either path get the same size.
constexpr const char* kCreateRestaurantTables = R"(CREATE TABLE IF NOT EXISTS restaurant_tables (
  table_id TEXT PRIMARY KEY,
  layout_id TEXT NOT NULL,
  name TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  pos_x REAL NOT NULL DEFAULT 0,
  pos_y REAL NOT NULL DEFAULT 0,
  width REAL NOT NULL DEFAULT 160,
  height REAL NOT NULL DEFAULT 140,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  last_synced_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (layout_id) REFERENCES table_layouts(layout_id) ON DELETE CASCADE
))";

// A session row stays 'active' until it is closed. order_id may be null, and amounts are whole
// INTEGER values. The discount columns are listed here and again in kLateColumns, because CREATE
// TABLE IF NOT EXISTS does not change a table that already exists.
constexpr const char* kCreateTableOrders = R"(CREATE TABLE IF NOT EXISTS table_orders (
  table_order_id TEXT PRIMARY KEY,
  table_id TEXT NOT NULL,
  store_profile_id TEXT NOT NULL,
  order_id TEXT,
  guest_count INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'active',
  note TEXT,
  total_amount INTEGER NOT NULL DEFAULT 0,
  order_discount_kind TEXT NOT NULL DEFAULT 'none',
  order_discount_value INTEGER NOT NULL DEFAULT 0,
  order_discount_reason TEXT,
  synced_at TEXT,
  created_at TEXT NOT NULL,
  closed_at TEXT,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (table_id) REFERENCES restaurant_tables(table_id) ON DELETE CASCADE,
  FOREIGN KEY (order_id) REFERENCES orders(order_id)
))";

// Name, price and tax treatment are copied into the item as snapshots, so later menu edits do not
// change a session already open. menu_id may be null.
constexpr const char* kCreateTableOrderItems = R"(CREATE TABLE IF NOT EXISTS table_order_items (
  table_order_item_id TEXT PRIMARY KEY,
  table_order_id TEXT NOT NULL,
  menu_id TEXT,
  menu_name_snapshot TEXT NOT NULL,
  quantity INTEGER NOT NULL DEFAULT 1,
  paid_quantity INTEGER NOT NULL DEFAULT 0,
  price_snapshot INTEGER NOT NULL DEFAULT 0,
  auto_discount_kind TEXT NOT NULL DEFAULT 'none',
  auto_discount_value INTEGER NOT NULL DEFAULT 0,
  auto_discount_min_quantity INTEGER NOT NULL DEFAULT 0,
  auto_discount_reason TEXT,
  manual_discount_kind TEXT NOT NULL DEFAULT 'none',
  manual_discount_value INTEGER NOT NULL DEFAULT 0,
  manual_discount_reason TEXT,
  tax_treatment_snapshot TEXT NOT NULL DEFAULT 'taxable',
  note TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (table_order_id) REFERENCES table_orders(table_order_id) ON DELETE CASCADE
))";

// Options are kept per item with name and price snapshots. They are read in display_sort_order
// through the index built in EnsureSchema.
constexpr const char* kCreateTableOrderItemOptions = R"(CREATE TABLE IF NOT EXISTS table_order_item_options (
  table_order_item_option_id TEXT PRIMARY KEY,
  table_order_item_id TEXT NOT NULL,
  option_group_id TEXT,
  option_item_id TEXT,
  option_group_name_snapshot TEXT,
  option_item_name_snapshot TEXT NOT NULL,
  price_delta_snapshot INTEGER NOT NULL DEFAULT 0,
  quantity INTEGER NOT NULL DEFAULT 1,
  display_sort_order INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (table_order_item_id) REFERENCES table_order_items(table_order_item_id) ON DELETE CASCADE
))";

// One column that an older table may lack. The declaration is used word for word in ALTER TABLE
// ADD COLUMN. SQLite will not add a NOT NULL column without a default, which is why each NOT NULL
// entry carries a DEFAULT.
struct LateColumn {
  const char* table;
  const char* column;
  const char* declaration;
};

// Columns that databases from before the discount, split and tax work lack.
constexpr LateColumn kLateColumns[] = {
    {"table_orders", "order_discount_kind", "TEXT NOT NULL DEFAULT 'none'"},
    {"table_orders", "order_discount_value", "INTEGER NOT NULL DEFAULT 0"},
    {"table_orders", "order_discount_reason", "TEXT"},
    {"table_order_items", "auto_discount_kind", "TEXT NOT NULL DEFAULT 'none'"},
    {"table_order_items", "auto_discount_value", "INTEGER NOT NULL DEFAULT 0"},
    {"table_order_items", "auto_discount_min_quantity", "INTEGER NOT NULL DEFAULT 0"},
    {"table_order_items", "auto_discount_reason", "TEXT"},
    {"table_order_items", "manual_discount_kind", "TEXT NOT NULL DEFAULT 'none'"},
    {"table_order_items", "manual_discount_value", "INTEGER NOT NULL DEFAULT 0"},
    {"table_order_items", "manual_discount_reason", "TEXT"},
    {"table_order_items", "paid_quantity", "INTEGER NOT NULL DEFAULT 0"},
    {"table_order_items", "tax_treatment_snapshot", "TEXT NOT NULL DEFAULT 'taxable'"},
};

// A new table is placed at (24, 24). Seeded tables use 24 only for y, because their x is spread
// out along a row.
constexpr double kDefaultPos = 24;
constexpr double kDefaultWidth = 160;
constexpr double kDefaultHeight = 140;

// Fixed id of the seeded hall. With INSERT OR IGNORE, a repeated seed cannot create a second hall
// row under the same id.
const QString kSeedLayoutId = QStringLiteral("local-layout-hall");

// The table listing: each table with its newest active session, picked through
// idx_table_orders_table_id_status; the item summary and payment marks read the
// session's own rows through their table_order_id indexes, so the cost follows
// the number of tables, not the history of orders.
constexpr const char* kListTablesSql = R"(SELECT t.table_id, t.layout_id, t.name, t.sort_order,
  t.pos_x, t.pos_y, t.width, t.height,
  o.table_order_id, o.guest_count, o.total_amount, o.created_at AS order_created_at,
  CASE WHEN o.table_order_id IS NULL THEN '' ELSE IFNULL((
    SELECT GROUP_CONCAT(label, ', ') FROM (
      SELECT i.menu_name_snapshot || CASE WHEN i.quantity > 1 THEN ' x' || i.quantity ELSE '' END AS label
      FROM table_order_items i
      WHERE i.table_order_id = o.table_order_id
      ORDER BY i.created_at, i.table_order_item_id
      LIMIT 4)), '') END AS item_summary,
  CASE WHEN o.table_order_id IS NOT NULL AND EXISTS (
    SELECT 1 FROM table_order_settlements s
    WHERE s.table_order_id = o.table_order_id AND s.settlement_kind = 'pre_payment'
      AND s.refund_status <> 'completed') THEN 1 ELSE 0 END AS has_pre_payment,
  CASE WHEN o.table_order_id IS NOT NULL AND EXISTS (
    SELECT 1 FROM table_order_settlements s
    WHERE s.table_order_id = o.table_order_id
      AND s.settlement_kind IN ('amount_split', 'equal_split', 'item_split')
      AND s.refund_status <> 'completed') THEN 1 ELSE 0 END AS has_dutch_pay
FROM restaurant_tables t
LEFT JOIN table_orders o ON o.table_order_id = (
  SELECT a.table_order_id FROM table_orders a
  WHERE a.table_id = t.table_id AND a.status = 'active'
  ORDER BY a.updated_at DESC, a.created_at DESC, a.table_order_id DESC
  LIMIT 1)
WHERE t.layout_id = :layout_id
ORDER BY t.sort_order, t.name)";

// Runs `body` in a transaction of the shared protocol: joins one that is open,
// otherwise owns, commits and (on any exception) rolls back its own.
template <typename Body>
void InTransaction(Body&& body) {
  // `started` is true only when this call opened the transaction itself.
  TdmDatabase& db = Db();
  const bool started = db.BeginTransaction();
  try {
    body(db);
    // Passing `started` on means that a call nested in an outer transaction leaves the final
    // commit or rollback to the caller that opened it.
    db.CommitTransaction(started);
  } catch (...) {
    db.RollbackTransaction(started);
    // The exception is rethrown after the rollback, so the caller still sees the failure.
    throw;
  }
}

// Returns true only when a row comes back and its first column is above zero; no row counts as
// false. The SQL must therefore put the count in column 0.
bool CountAboveZero(const QString& sql, const char* param, const QString& value) {
  Statement q = Db().NewQuery(sql);
  q.Bind(param, value);
  return q.Step() && q.Int64(0) > 0;
}

// Reads the first column of the first row, narrowed to int, and gives 0 when no row comes back.
int ScalarInt(const QString& sql, const char* param, const QString& value) {
  Statement q = Db().NewQuery(sql);
  q.Bind(param, value);
  return q.Step() ? static_cast<int>(q.Int64(0)) : 0;
}

}  // namespace

// Every statement either uses IF NOT EXISTS or checks first, so this can run on every start. The
// four tables are created parent first: layouts, tables, sessions, items, options.
void TTableLayoutRepository::EnsureSchema() {
  TdmDatabase& db = Db();
  for (const char* sql : {kCreateTableLayouts, kCreateRestaurantTables, kCreateTableOrders, kCreateTableOrderItems,
                          kCreateTableOrderItemOptions})
    db.ExecSql(QString::fromUtf8(sql));
  db.ExecSql(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_table_layouts_store_profile_id ON table_layouts(store_profile_id, sort_order)"));
  db.ExecSql(QStringLiteral(
      "CREATE INDEX IF NOT EXISTS idx_restaurant_tables_layout_id ON restaurant_tables(layout_id, sort_order)"));
  // The table listing's subquery finds a table's active session through this (table_id, status)
  // index.
  db.ExecSql(
      QStringLiteral("CREATE INDEX IF NOT EXISTS idx_table_orders_table_id_status ON table_orders(table_id, status)"));
  db.ExecSql(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_table_order_item_options_item_id ON "
                            "table_order_item_options(table_order_item_id, display_sort_order)"));

  for (const LateColumn& c : kLateColumns) {
    Statement q = db.NewQuery(
        QStringLiteral("SELECT COUNT(*) AS cnt FROM pragma_table_info('%1') WHERE name = :column_name")
            .arg(QLatin1String(c.table)));
    q.Bind("column_name", QLatin1String(c.column));
    // No row, or a count of 0, means the column is missing.
    const bool present = q.Step() && q.Int64("cnt") > 0;
    if (!present)
      db.ExecSql(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                     .arg(QLatin1String(c.table), QLatin1String(c.column), QLatin1String(c.declaration)));
  }

  // The session items, settlements and orders joined to these tables need their
  // lookup indexes too; the migration skipped them while the tables were missing.
  TLocalMigrationRunner::EnsureQueryIndexes(db);
  // And the triggers that keep the assistant's daily figures honest about them.
  DailySalesFigures::EnsureSchema(db);
}

// Returns at once when the store already has any layout. If the hall is deleted while another
// layout remains, it is therefore not created again. The hall and its four tables are written in
// one transaction.
void TTableLayoutRepository::SeedDefaultLayout(const QString& storeProfileId) {
  if (CountAboveZero(
          QStringLiteral("SELECT COUNT(*) AS cnt FROM table_layouts WHERE store_profile_id = :store_profile_id"),
          "store_profile_id", storeProfileId))
    return;

  InTransaction([&](TdmDatabase& db) {
    const QString now = TAppClock::NowIsoText();
    // OR IGNORE makes a row that already has this id stay as it is instead of causing a failure.
    db.NewQuery(QStringLiteral("INSERT OR IGNORE INTO table_layouts (layout_id, store_profile_id, name, sort_order, "
                               "sync_status, created_at, updated_at) VALUES (:layout_id, :store_profile_id, :name, "
                               ":sort_order, 'local_only', :now, :now)"))
        .Bind("layout_id", kSeedLayoutId)
        .Bind("store_profile_id", storeProfileId)
        .Bind("name", QStringLiteral("홀 (Hall)"))
        .Bind("sort_order", 10)
        .Bind("now", now)
        .Exec();
    Statement insert = db.NewQuery(QStringLiteral(
        "INSERT OR IGNORE INTO restaurant_tables (table_id, layout_id, name, sort_order, pos_x, pos_y, width, "
        "height, sync_status, created_at, updated_at) VALUES (:table_id, :layout_id, :name, :sort_order, :pos_x, "
        ":pos_y, :width, :height, 'local_only', :now, :now)"));
    // Traced: i = 0..3 gives ids local-hall-table-1..4, names "1".."4", sort orders 1..4 and x =
    // 24, 204, 384, 564, all at y 24 and 160 by 140. Each 180 step leaves a gap of 20 between the
    // 160-wide tables.
    for (int i = 0; i < 4; ++i) {
      // The one prepared statement is reused, so it is reset before each new set of bindings.
      insert.Reset();
      insert.Bind("table_id", QStringLiteral("local-hall-table-%1").arg(i + 1))
          .Bind("layout_id", kSeedLayoutId)
          .Bind("name", QString::number(i + 1))
          .Bind("sort_order", i + 1)
          .Bind("pos_x", static_cast<double>(i * 180 + 24))
          .Bind("pos_y", kDefaultPos)
          .Bind("width", kDefaultWidth)
          .Bind("height", kDefaultHeight)
          .Bind("now", now)
          .Exec();
    }
  });
}

// The output vector is cleared first. Layouts come back by sort_order, with name breaking ties.
void TTableLayoutRepository::ListLayouts(const QString& storeProfileId, std::vector<TTableLayoutInfo>& layouts) {
  layouts.clear();
  Statement q = Db().NewQuery(
      QStringLiteral("SELECT layout_id, name, sort_order FROM table_layouts WHERE store_profile_id = "
                     ":store_profile_id ORDER BY sort_order, name"));
  q.Bind("store_profile_id", storeProfileId);
  while (q.Step()) {
    TTableLayoutInfo layout;
    layout.LayoutId = q.Text("layout_id");
    layout.Name = q.Text("name");
    layout.SortOrder = q.Int("sort_order");
    layouts.push_back(std::move(layout));
  }
}

// Gives one entry per table of the layout, in sort_order then name order. Because the join is a
// LEFT JOIN, a table with no active session still appears, with null session columns. If a table
// has more than one active session, the newest is used, chosen by updated_at, then created_at,
// then id.
void TTableLayoutRepository::ListTables(const QString& layoutId, std::vector<TTableInfo>& tables) {
  tables.clear();
  Statement q = Db().NewQuery(QString::fromUtf8(kListTablesSql));
  q.Bind("layout_id", layoutId);
  while (q.Step()) {
    TTableInfo table;
    table.TableId = q.Text("table_id");
    table.LayoutId = q.Text("layout_id");
    table.Name = q.Text("name");
    table.SortOrder = q.Int("sort_order");
    table.PosX = q.Double("pos_x");
    table.PosY = q.Double("pos_y");
    table.Width = q.Double("width");
    table.Height = q.Double("height");
    // A null session id means no active session: the status is "empty" and the session fields keep
    // their TTableInfo defaults.
    if (q.IsNull("table_order_id")) {
      table.SessionStatus = QStringLiteral("empty");
    } else {
      table.HasActiveOrder = true;
      table.GuestCount = q.Int("guest_count");
      // Read whole: the stored session total is 64-bit like every amount.
      table.TotalAmount = q.Int64("total_amount");
      table.SessionStatus = QStringLiteral("active");
      table.OrderStartedAt = q.Text("order_created_at");
      // Holds up to the first four items in creation order, each shown as "name xN" when its
      // quantity is above 1, joined by ", ". For example, Coffee ×2 and Cake ×1 give "Coffee x2,
      // Cake".
      table.ItemSummary = q.Text("item_summary");
      // Only settlements whose refund_status is not 'completed' set these flags. The split flag
      // covers amount, equal and item splits.
      table.HasPrePayment = q.Int64("has_pre_payment") != 0;
      table.HasSplitPayment = q.Int64("has_dutch_pay") != 0;
    }
    tables.push_back(std::move(table));
  }
}

// Returns the largest sort_order plus 10, or 10 when the store has no layouts. For example,
// existing orders 10, 20 and 30 give 40.
int TTableLayoutRepository::NextLayoutSortOrder(const QString& storeProfileId) {
  return ScalarInt(QStringLiteral("SELECT IFNULL(MAX(sort_order), 0) + 10 AS next_sort FROM table_layouts WHERE "
                                  "store_profile_id = :store_profile_id"),
                   "store_profile_id", storeProfileId);
}

// Works like NextLayoutSortOrder but within one layout's tables: the largest plus 10, or 10 when
// the layout is empty.
int TTableLayoutRepository::NextTableSortOrder(const QString& layoutId) {
  return ScalarInt(QStringLiteral("SELECT IFNULL(MAX(sort_order), 0) + 10 AS next_sort FROM restaurant_tables WHERE "
                                  "layout_id = :layout_id"),
                   "layout_id", layoutId);
}

// The id and the trimmed name are made before the transaction. `layout` is filled only after the
// insert returns, so a failure leaves it unchanged. sortOrder is taken as given, for example from
// NextLayoutSortOrder.
void TTableLayoutRepository::AddLayout(const QString& storeProfileId, const QString& name, TTableLayoutInfo& layout,
                                       int sortOrder) {
  const QString id = TAppId::NewId();
  const QString trimmed = AppText::Trim(name);
  InTransaction([&](TdmDatabase& db) {
    const QString now = TAppClock::NowIsoText();
    db.NewQuery(QStringLiteral("INSERT INTO table_layouts (layout_id, store_profile_id, name, sort_order, "
                               "sync_status, created_at, updated_at) VALUES (:layout_id, :store_profile_id, :name, "
                               ":sort_order, 'local_only', :now, :now)"))
        .Bind("layout_id", id)
        .Bind("store_profile_id", storeProfileId)
        .Bind("name", trimmed)
        .Bind("sort_order", sortOrder)
        .Bind("now", now)
        .Exec();
  });
  layout = TTableLayoutInfo{id, trimmed, sortOrder};
}

// Writes the trimmed name and the sort order, and touches updated_at. An unknown id matches no
// row, so nothing changes and no error is raised.
void TTableLayoutRepository::UpdateLayout(const TTableLayoutInfo& layout) {
  InTransaction([&](TdmDatabase& db) {
    db.NewQuery(QStringLiteral("UPDATE table_layouts SET name = :name, sort_order = :sort_order, updated_at = :now "
                               "WHERE layout_id = :layout_id"))
        .Bind("name", AppText::Trim(layout.Name))
        .Bind("sort_order", layout.SortOrder)
        .Bind("now", TAppClock::NowIsoText())
        .Bind("layout_id", layout.LayoutId)
        .Exec();
  });
}

// Checks neither for tables nor for active sessions; LayoutHasTables and LayoutHasActiveOrders are
// separate calls. The schema's cascade reaches the layout's tables and their sessions.
void TTableLayoutRepository::DeleteLayout(const QString& layoutId) {
  InTransaction([&](TdmDatabase& db) {
    db.NewQuery(QStringLiteral("DELETE FROM table_layouts WHERE layout_id = :layout_id"))
        .Bind("layout_id", layoutId)
        .Exec();
  });
}

// The new table is placed at the default position and size. `table` is reset to defaults first, so
// no session fields from its earlier contents remain.
void TTableLayoutRepository::AddTable(const QString& layoutId, const QString& name, TTableInfo& table,
                                      int sortOrder) {
  const QString id = TAppId::NewId();
  const QString trimmed = AppText::Trim(name);
  InTransaction([&](TdmDatabase& db) {
    const QString now = TAppClock::NowIsoText();
    db.NewQuery(QStringLiteral("INSERT INTO restaurant_tables (table_id, layout_id, name, sort_order, pos_x, pos_y, "
                               "width, height, sync_status, created_at, updated_at) VALUES (:table_id, :layout_id, "
                               ":name, :sort_order, :pos_x, :pos_y, :width, :height, 'local_only', :now, :now)"))
        .Bind("table_id", id)
        .Bind("layout_id", layoutId)
        .Bind("name", trimmed)
        .Bind("sort_order", sortOrder)
        .Bind("pos_x", kDefaultPos)
        .Bind("pos_y", kDefaultPos)
        .Bind("width", kDefaultWidth)
        .Bind("height", kDefaultHeight)
        .Bind("now", now)
        .Exec();
  });
  table = TTableInfo{};
  table.TableId = id;
  table.LayoutId = layoutId;
  table.Name = trimmed;
  table.SortOrder = sortOrder;
  table.PosX = kDefaultPos;
  table.PosY = kDefaultPos;
  table.Width = kDefaultWidth;
  table.Height = kDefaultHeight;
}

// Also writes layout_id, so moving a table to another layout goes through here. All geometry
// fields are written from `table` together.
void TTableLayoutRepository::UpdateTable(const TTableInfo& table) {
  InTransaction([&](TdmDatabase& db) {
    db.NewQuery(QStringLiteral("UPDATE restaurant_tables SET layout_id = :layout_id, name = :name, sort_order = "
                               ":sort_order, pos_x = :pos_x, pos_y = :pos_y, width = :width, height = :height, "
                               "updated_at = :now WHERE table_id = :table_id"))
        .Bind("layout_id", table.LayoutId)
        .Bind("name", AppText::Trim(table.Name))
        .Bind("sort_order", table.SortOrder)
        .Bind("pos_x", table.PosX)
        .Bind("pos_y", table.PosY)
        .Bind("width", table.Width)
        .Bind("height", table.Height)
        .Bind("now", TAppClock::NowIsoText())
        .Bind("table_id", table.TableId)
        .Exec();
  });
}

// The schema's cascade reaches this table's sessions, whatever their status.
void TTableLayoutRepository::DeleteTable(const QString& tableId) {
  InTransaction([&](TdmDatabase& db) {
    db.NewQuery(QStringLiteral("DELETE FROM restaurant_tables WHERE table_id = :table_id"))
        .Bind("table_id", tableId)
        .Exec();
  });
}

bool TTableLayoutRepository::LayoutHasTables(const QString& layoutId) {
  return CountAboveZero(QStringLiteral("SELECT COUNT(*) FROM restaurant_tables WHERE layout_id = :layout_id"),
                        "layout_id", layoutId);
}

// Counts active sessions on any table of the layout by joining sessions to their tables.
bool TTableLayoutRepository::LayoutHasActiveOrders(const QString& layoutId) {
  return CountAboveZero(QStringLiteral("SELECT COUNT(*) FROM table_orders o INNER JOIN restaurant_tables t ON "
                                       "t.table_id = o.table_id WHERE t.layout_id = :layout_id AND o.status = "
                                       "'active'"),
                        "layout_id", layoutId);
}

bool TTableLayoutRepository::TableHasActiveOrder(const QString& tableId) {
  return CountAboveZero(
      QStringLiteral("SELECT COUNT(*) FROM table_orders WHERE table_id = :table_id AND status = 'active'"), "table_id",
      tableId);
}

// DISTINCT counts a table with several active sessions only once. The join through layouts limits
// the count to tables of this store.
int TTableLayoutRepository::CountBusyTables(const QString& storeProfileId) {
  return ScalarInt(QStringLiteral("SELECT COUNT(DISTINCT o.table_id) FROM table_orders o INNER JOIN "
                                  "restaurant_tables t ON t.table_id = o.table_id INNER JOIN table_layouts l ON "
                                  "l.layout_id = t.layout_id WHERE l.store_profile_id = :store_profile_id AND "
                                  "o.status = 'active'"),
                   "store_profile_id", storeProfileId);
}

// An empty list returns without opening a transaction. Each listed layout gets its sort_order
// exactly as given, and all of them share one updated_at; layouts not listed are left unchanged.
void TTableLayoutRepository::ReorderLayouts(const std::vector<TTableLayoutInfo>& layouts) {
  if (layouts.empty()) return;
  InTransaction([&](TdmDatabase& db) {
    const QString now = TAppClock::NowIsoText();
    Statement update = db.NewQuery(QStringLiteral(
        "UPDATE table_layouts SET sort_order = :sort_order, updated_at = :now WHERE layout_id = :layout_id"));
    for (const TTableLayoutInfo& layout : layouts) {
      update.Reset();
      update.Bind("sort_order", layout.SortOrder).Bind("now", now).Bind("layout_id", layout.LayoutId).Exec();
    }
  });
}

// Works like ReorderLayouts: the given sort orders are written as they are, not renumbered, with
// one timestamp for the whole batch.
void TTableLayoutRepository::ReorderTables(const std::vector<TTableInfo>& tables) {
  if (tables.empty()) return;
  InTransaction([&](TdmDatabase& db) {
    const QString now = TAppClock::NowIsoText();
    Statement update = db.NewQuery(QStringLiteral(
        "UPDATE restaurant_tables SET sort_order = :sort_order, updated_at = :now WHERE table_id = :table_id"));
    for (const TTableInfo& table : tables) {
      update.Reset();
      update.Bind("sort_order", table.SortOrder).Bind("now", now).Bind("table_id", table.TableId).Exec();
    }
  });
}
