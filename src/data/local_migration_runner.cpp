#include "data/local_migration_runner.h"

#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_paths.h"
#include "core/app_text.h"
#include "data/daily_sales_figures.h"
#include "data/database.h"
#include "data/local_schema_manager.h"
#include "data/payment_line_mark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

// One column that EnsureColumn adds when its table exists but lacks it. The three texts are
// spliced unquoted into an ALTER TABLE statement, so the declaration must be valid SQL as written.
struct ColumnDef {
  const char* table;
  const char* column;
  // Type and constraints after the column name. Every NOT NULL entry in the arrays carries a
  // DEFAULT, because SQLite refuses to add a NOT NULL column without a non-null default; existing
  // rows read that default.
  const char* declaration;
};

// One index for EnsureIndex: a name, its table and the column list placed verbatim between the
// parentheses of CREATE INDEX, sort words such as DESC included.
struct IndexDef {
  const char* name;
  const char* table;
  // Comma-separated, e.g. "store_profile_id, business_date" gives ON orders(store_profile_id,
  // business_date).
  const char* columns;
};

// ----------------------------------------------------------- upgrade tables

constexpr const char* kOrderPayments = R"(CREATE TABLE IF NOT EXISTS order_payments (
  order_payment_id TEXT PRIMARY KEY,
  server_id TEXT,
  order_id TEXT NOT NULL,
  payment_method TEXT NOT NULL,
  amount INTEGER NOT NULL DEFAULT 0,
  paid_at TEXT NOT NULL,
  is_delivery_payment INTEGER NOT NULL DEFAULT 0,
  approval_no TEXT,
  card_bin TEXT,
  card_last4 TEXT,
  payment_meta_json TEXT,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  last_synced_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (order_id) REFERENCES orders(order_id) ON DELETE CASCADE
))";

// One row per payment try on an order, with separate approval, finalization and recovery states
// that start at 'pending', 'pending' and 'none'. The VAN transaction number and response fields
// stay NULL until the terminal answers.
constexpr const char* kPaymentAttempts = R"(CREATE TABLE IF NOT EXISTS payment_attempts (
  payment_attempt_id TEXT PRIMARY KEY,
  order_id TEXT NOT NULL,
  terminal_id TEXT,
  server_id TEXT,
  payment_method TEXT NOT NULL,
  amount INTEGER NOT NULL DEFAULT 0,
  approval_status TEXT NOT NULL DEFAULT 'pending',
  finalization_status TEXT NOT NULL DEFAULT 'pending',
  recovery_status TEXT NOT NULL DEFAULT 'none',
  approval_no TEXT,
  van_transaction_no TEXT,
  response_code TEXT,
  response_message TEXT,
  approved_at TEXT,
  finalized_at TEXT,
  recovery_checked_at TEXT,
  payment_meta_json TEXT,
  last_synced_at TEXT,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (order_id) REFERENCES orders(order_id) ON DELETE CASCADE
))";

// Either order_id or table_order_id names what was reprinted, with target_type telling which. For
// older tables the upgrade's column list supplies defaults ('order', 'customer', 'success') for
// the NOT NULL columns.
constexpr const char* kOrderReprints = R"(CREATE TABLE IF NOT EXISTS order_reprints (
  reprint_id TEXT PRIMARY KEY,
  target_type TEXT NOT NULL,
  order_id TEXT,
  table_order_id TEXT,
  reprint_type TEXT NOT NULL,
  print_result TEXT NOT NULL,
  reprinted_at TEXT NOT NULL,
  operator_comment TEXT,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// Keyed by the source attempt id, so one restored attempt can leave at most one audit row. The
// approval and status columns are nullable, unlike in payment_attempts, so a source that lacked
// them can still be recorded.
constexpr const char* kRestoredPaymentAttemptAudits = R"(CREATE TABLE IF NOT EXISTS restored_payment_attempt_audits (
  source_attempt_id TEXT PRIMARY KEY,
  order_id TEXT NOT NULL,
  payment_method TEXT NOT NULL,
  amount INTEGER NOT NULL DEFAULT 0,
  approval_status TEXT,
  finalization_status TEXT,
  recovery_status TEXT,
  approval_no TEXT,
  van_transaction_no TEXT,
  response_code TEXT,
  response_message TEXT,
  approved_at TEXT,
  finalized_at TEXT,
  source_json TEXT,
  restored_at TEXT NOT NULL,
  FOREIGN KEY (order_id) REFERENCES orders(order_id) ON DELETE CASCADE
))";

// One counter per store, business date and terminal, from the composite primary key. last_sequence
// begins at 0, and terminal_code is a nullable copy kept beside the id.
constexpr const char* kOrderDailyCounters = R"(CREATE TABLE IF NOT EXISTS order_daily_counters (
  store_profile_id TEXT NOT NULL,
  business_date TEXT NOT NULL,
  terminal_id TEXT NOT NULL,
  terminal_code TEXT,
  last_sequence INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (store_profile_id, business_date, terminal_id)
))";

// min_select_count 0 and max_select_count 1 by default: an optional group from which at most one
// item is chosen unless the row says otherwise.
constexpr const char* kOptionGroups = R"(CREATE TABLE IF NOT EXISTS option_groups (
  option_group_id TEXT PRIMARY KEY,
  server_id TEXT,
  store_profile_id TEXT NOT NULL,
  group_code TEXT,
  name TEXT NOT NULL,
  selection_type TEXT NOT NULL,
  min_select_count INTEGER NOT NULL DEFAULT 0,
  max_select_count INTEGER NOT NULL DEFAULT 1,
  allow_duplicate INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0,
  is_active INTEGER NOT NULL DEFAULT 1,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  last_synced_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// price_delta is a signed integer added to the menu price. Nothing in this DDL declares a link to
// option_groups; the link is only by value, and indexes on it come from the index lists below.
constexpr const char* kOptionItems = R"(CREATE TABLE IF NOT EXISTS option_items (
  option_item_id TEXT PRIMARY KEY,
  server_id TEXT,
  option_group_id TEXT NOT NULL,
  item_code TEXT,
  name TEXT NOT NULL,
  price_delta INTEGER NOT NULL DEFAULT 0,
  is_default INTEGER NOT NULL DEFAULT 0,
  is_hidden INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  last_synced_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// Links a menu to an option group at most once, from UNIQUE (menu_id, option_group_id). NULL in an
// override column means the group's own value applies.
constexpr const char* kMenuOptionGroups = R"(CREATE TABLE IF NOT EXISTS menu_option_groups (
  menu_option_group_id TEXT PRIMARY KEY,
  server_id TEXT,
  menu_id TEXT NOT NULL,
  option_group_id TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  is_required_override INTEGER,
  min_select_override INTEGER,
  max_select_override INTEGER,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  last_synced_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (menu_id, option_group_id)
))";

// tax_code is unique across all rows. rate_bp is stored as an integer, and jurisdiction_code
// defaults to an empty string rather than NULL.
constexpr const char* kTaxDefinitions = R"(CREATE TABLE IF NOT EXISTS tax_definitions (
  tax_definition_id TEXT PRIMARY KEY,
  tax_code TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL,
  rate_bp INTEGER NOT NULL,
  calc_mode TEXT NOT NULL,
  jurisdiction_level TEXT NOT NULL DEFAULT 'country',
  jurisdiction_code TEXT NOT NULL DEFAULT '',
  stack_group INTEGER NOT NULL DEFAULT 1,
  sort_order INTEGER NOT NULL DEFAULT 0,
  is_compound INTEGER NOT NULL DEFAULT 0,
  is_active INTEGER NOT NULL DEFAULT 1,
  valid_from TEXT,
  valid_to TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// Which tax definitions apply to a store. A NULL sort_order is allowed here, unlike in most tables
// of this file.
constexpr const char* kStoreTaxAssignments = R"(CREATE TABLE IF NOT EXISTS store_tax_assignments (
  assignment_id TEXT PRIMARY KEY,
  store_profile_id TEXT NOT NULL,
  tax_definition_id TEXT NOT NULL,
  sort_order INTEGER,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  FOREIGN KEY (store_profile_id) REFERENCES store_profiles(store_profile_id),
  FOREIGN KEY (tax_definition_id) REFERENCES tax_definitions(tax_definition_id)
))";

// A tax line copies code, name, mode and rate from its definition at sale time, so later edits to
// tax_definitions do not change past orders.
constexpr const char* kOrderTaxLines = R"(CREATE TABLE IF NOT EXISTS order_tax_lines (
  order_tax_line_id TEXT PRIMARY KEY,
  order_id TEXT NOT NULL,
  tax_code TEXT NOT NULL,
  tax_name TEXT NOT NULL,
  calc_mode TEXT NOT NULL,
  rate_bp INTEGER NOT NULL,
  base_amount INTEGER NOT NULL,
  tax_amount INTEGER NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  FOREIGN KEY (order_id) REFERENCES orders(order_id)
))";

// One row per settlement of a table order into a sale order. refund_status starts at 'none'; older
// copies of this table get that column and refunded_at from kSettlementRefundColumns.
constexpr const char* kTableOrderSettlements = R"(CREATE TABLE IF NOT EXISTS table_order_settlements (
  settlement_id TEXT PRIMARY KEY,
  table_order_id TEXT NOT NULL,
  order_id TEXT NOT NULL,
  payment_attempt_id TEXT,
  settlement_kind TEXT NOT NULL,
  guest_count INTEGER NOT NULL DEFAULT 0,
  share_count INTEGER NOT NULL DEFAULT 0,
  quoted_amount INTEGER NOT NULL DEFAULT 0,
  meta_json TEXT,
  refund_status TEXT NOT NULL DEFAULT 'none',
  refunded_at TEXT,
  created_at TEXT NOT NULL,
  FOREIGN KEY (table_order_id) REFERENCES table_orders(table_order_id),
  FOREIGN KEY (order_id) REFERENCES orders(order_id),
  FOREIGN KEY (payment_attempt_id) REFERENCES payment_attempts(payment_attempt_id)
))";

// The two connection_value columns carry whatever the connection type needs;
// SeedFirstPrinterProfile fills them from the legacy printer table. fallback_printer_id is a plain
// text column with no foreign key.
constexpr const char* kPrinterProfiles = R"(CREATE TABLE IF NOT EXISTS printer_profiles (
  printer_id TEXT PRIMARY KEY,
  printer_role TEXT NOT NULL,
  profile_code TEXT NOT NULL,
  display_name TEXT NOT NULL,
  connection_type TEXT NOT NULL,
  connection_value1 TEXT,
  connection_value2 TEXT,
  paper_width_mm INTEGER NOT NULL DEFAULT 80,
  is_enabled INTEGER NOT NULL DEFAULT 1,
  sort_order INTEGER NOT NULL DEFAULT 0,
  station_code TEXT,
  fallback_printer_id TEXT,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// Deleting a printer profile removes its route rules through ON DELETE CASCADE, where SQLite
// enforces foreign keys.
constexpr const char* kPrinterRouteRules = R"(CREATE TABLE IF NOT EXISTS printer_route_rules (
  route_id TEXT PRIMARY KEY,
  printer_id TEXT NOT NULL,
  route_type TEXT NOT NULL,
  route_key TEXT,
  priority INTEGER NOT NULL DEFAULT 0,
  is_enabled INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (printer_id) REFERENCES printer_profiles(printer_id) ON DELETE CASCADE
))";

// terminal_id is unique, so one application terminal maps to at most one VAN terminal row.
constexpr const char* kVanTerminals = R"(CREATE TABLE IF NOT EXISTS van_terminals (
  van_terminal_id TEXT PRIMARY KEY,
  terminal_id TEXT NOT NULL UNIQUE,
  provider_id TEXT NOT NULL,
  display_name TEXT NOT NULL,
  terminal_tid TEXT,
  connection_type TEXT NOT NULL,
  connection_value1 TEXT,
  connection_value2 TEXT,
  allow_manual_fallback INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (terminal_id) REFERENCES terminals(terminal_id)
))";

// ----------------------------------------------------------- added columns

constexpr ColumnDef kOrdersColumns[] = {
    {"orders", "customer_id", "TEXT"},
    {"orders", "customer_name", "TEXT"},
    {"orders", "customer_phone", "TEXT"},
    {"orders", "delivery_address", "TEXT"},
    {"orders", "request_note", "TEXT"},
    {"orders", "internal_note", "TEXT"},
    {"orders", "payment_status", "TEXT NOT NULL DEFAULT 'pending'"},
    {"orders", "payment_method", "TEXT"},
    {"orders", "subtotal_amount", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "discount_amount", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "order_discount_kind", "TEXT NOT NULL DEFAULT 'none'"},
    {"orders", "order_discount_value", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "order_discount_reason", "TEXT"},
    {"orders", "service_amount", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "tax_amount", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "delivery_fee", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "confirmed_at", "TEXT"},
    {"orders", "completed_at", "TEXT"},
    {"orders", "cancelled_at", "TEXT"},
    {"orders", "display_order_no", "TEXT"},
    {"orders", "business_date", "TEXT"},
    {"orders", "terminal_daily_sequence", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "terminal_code_snapshot", "TEXT"},
    {"orders", "local_revision", "INTEGER NOT NULL DEFAULT 1"},
    {"orders", "sync_status", "TEXT NOT NULL DEFAULT 'local_only'"},
    {"orders", "last_synced_at", "TEXT"},
    {"orders", "created_at", "TEXT"},
    {"orders", "updated_at", "TEXT"},
    {"orders", "is_restored", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "restore_source_version", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "restore_original_display_order_no", "TEXT"},
    {"refund_transactions", "restored_source_payment_attempt_id", "TEXT"},
};

// Columns that older order_payments tables may lack. created_at and updated_at are added nullable,
// because SQLite cannot add a NOT NULL column whose rows have no value to give it.
constexpr ColumnDef kOrderPaymentsColumns[] = {
    {"order_payments", "server_id", "TEXT"},
    {"order_payments", "approval_no", "TEXT"},
    {"order_payments", "card_bin", "TEXT"},
    {"order_payments", "card_last4", "TEXT"},
    {"order_payments", "payment_meta_json", "TEXT"},
    {"order_payments", "last_synced_at", "TEXT"},
    {"order_payments", "sync_status", "TEXT NOT NULL DEFAULT 'local_only'"},
    {"order_payments", "created_at", "TEXT"},
    {"order_payments", "updated_at", "TEXT"},
};

// Mixes two tables in one array; EnsureColumn skips any entry whose table is missing, so the order
// of entries does not matter.
constexpr ColumnDef kReprintAndAttemptColumns[] = {
    {"order_reprints", "target_type", "TEXT NOT NULL DEFAULT 'order'"},
    {"order_reprints", "order_id", "TEXT"},
    {"order_reprints", "table_order_id", "TEXT"},
    {"order_reprints", "reprint_type", "TEXT NOT NULL DEFAULT 'customer'"},
    {"order_reprints", "print_result", "TEXT NOT NULL DEFAULT 'success'"},
    {"order_reprints", "reprinted_at", "TEXT"},
    {"order_reprints", "operator_comment", "TEXT"},
    {"order_reprints", "sync_status", "TEXT NOT NULL DEFAULT 'local_only'"},
    {"order_reprints", "created_at", "TEXT"},
    {"order_reprints", "updated_at", "TEXT"},
    {"payment_attempts", "server_id", "TEXT"},
    {"payment_attempts", "van_transaction_no", "TEXT"},
    {"payment_attempts", "payment_meta_json", "TEXT"},
    {"payment_attempts", "last_synced_at", "TEXT"},
    {"payment_attempts", "sync_status", "TEXT NOT NULL DEFAULT 'local_only'"},
    {"payment_attempts", "created_at", "TEXT"},
    {"payment_attempts", "updated_at", "TEXT"},
};

// Discount columns are added to four tables. The orders entries for table splits sit here too
// because they arrived together; 'full' is the settlement kind of an order that is not a split.
constexpr ColumnDef kDiscountColumns[] = {
    {"order_items", "line_discount_amount", "INTEGER NOT NULL DEFAULT 0"},
    {"order_items", "auto_discount_kind", "TEXT NOT NULL DEFAULT 'none'"},
    {"order_items", "auto_discount_value", "INTEGER NOT NULL DEFAULT 0"},
    {"order_items", "auto_discount_min_quantity", "INTEGER NOT NULL DEFAULT 0"},
    {"order_items", "auto_discount_reason", "TEXT"},
    {"order_items", "manual_discount_kind", "TEXT NOT NULL DEFAULT 'none'"},
    {"order_items", "manual_discount_value", "INTEGER NOT NULL DEFAULT 0"},
    {"order_items", "manual_discount_reason", "TEXT"},
    {"menus", "auto_discount_kind", "TEXT NOT NULL DEFAULT 'none'"},
    {"menus", "auto_discount_value", "INTEGER NOT NULL DEFAULT 0"},
    {"menus", "auto_discount_min_quantity", "INTEGER NOT NULL DEFAULT 0"},
    {"menus", "auto_discount_reason", "TEXT"},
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
    {"orders", "parent_table_order_id", "TEXT"},
    {"orders", "settlement_kind", "TEXT NOT NULL DEFAULT 'full'"},
    {"table_order_items", "paid_quantity", "INTEGER NOT NULL DEFAULT 0"},
};

// Store-level defaults such as vat_rate_bp 1000 reach existing store rows through the column
// default. The menu and category treatments stay NULL, which leaves their treatment unset in the
// row.
constexpr ColumnDef kTaxColumns[] = {
    {"store_profiles", "default_tax_treatment", "TEXT NOT NULL DEFAULT 'taxable'"},
    {"store_profiles", "vat_rate_bp", "INTEGER NOT NULL DEFAULT 1000"},
    {"store_profiles", "receipt_show_supply", "INTEGER NOT NULL DEFAULT 1"},
    {"store_profiles", "receipt_show_tax_detail", "INTEGER NOT NULL DEFAULT 1"},
    {"menu_categories", "default_tax_treatment", "TEXT"},
    {"menus", "tax_treatment", "TEXT"},
    {"order_items", "tax_treatment_snapshot", "TEXT NOT NULL DEFAULT 'taxable'"},
    {"order_items", "net_amount", "INTEGER NOT NULL DEFAULT 0"},
    {"order_items", "tax_amount", "INTEGER NOT NULL DEFAULT 0"},
    {"table_order_items", "tax_treatment_snapshot", "TEXT NOT NULL DEFAULT 'taxable'"},
    {"orders", "net_amount", "INTEGER NOT NULL DEFAULT 0"},
};

// Added after table_order_settlements existed in some databases without these columns; the CREATE
// at upgrade time already includes them for new tables.
constexpr ColumnDef kSettlementRefundColumns[] = {
    {"table_order_settlements", "refund_status", "TEXT NOT NULL DEFAULT 'none'"},
    {"table_order_settlements", "refunded_at", "TEXT"},
};

// Existing orders get the default currency snapshot and zero minor units. Stores get 0 for both
// currency columns.
constexpr ColumnDef kCurrencyAndKitchenColumns[] = {
    {"store_profiles", "currency_minor_unit", "INTEGER NOT NULL DEFAULT 0"},
    {"store_profiles", "currency_display_decimals", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "currency_code_snapshot", "TEXT NOT NULL DEFAULT 'KRW'"},
    {"orders", "currency_minor_unit_snapshot", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "currency_display_decimals_snapshot", "INTEGER NOT NULL DEFAULT 0"},
    {"menu_categories", "kitchen_printer_profile_code", "TEXT"},
    {"menus", "kitchen_printer_profile_code", "TEXT"},
};

// ----------------------------------------------------------- indexes

constexpr IndexDef kOrdersIndexes[] = {
    {"idx_orders_payment_status", "orders", "payment_status"},
    {"idx_orders_sync_status", "orders", "sync_status"},
    {"idx_orders_customer_id", "orders", "customer_id"},
    {"idx_orders_business_date", "orders", "business_date"},
    {"idx_orders_store_business_date", "orders", "store_profile_id, business_date"},
    {"idx_orders_display_order_no", "orders", "display_order_no"},
    {"idx_orders_business_date_terminal_seq", "orders", "business_date, terminal_code_snapshot, terminal_daily_sequence"},
    {"idx_orders_store_placed_at", "orders", "store_profile_id, placed_at DESC"},
    // The sales history's pages walk it newest first; the status columns let the
    // list's count run on the index alone.
    {"idx_orders_store_history", "orders",
     "store_profile_id, business_date, placed_at, order_id, order_status, payment_status"},
};

// Foreign-key columns of child tables that joins and per-order lookups use; each table that does
// not exist yet is skipped and indexed on a later start.
constexpr IndexDef kChildIndexes[] = {
    {"idx_option_groups_store_profile_id", "option_groups", "store_profile_id"},
    {"idx_option_items_group_id", "option_items", "option_group_id"},
    {"idx_order_payments_order_id", "order_payments", "order_id"},
    {"idx_order_items_order_id", "order_items", "order_id"},
    {"idx_order_item_options_order_item_id", "order_item_options", "order_item_id"},
    {"idx_payment_attempts_order_id", "payment_attempts", "order_id"},
    {"idx_restored_payment_attempt_audits_order_id", "restored_payment_attempt_audits", "order_id"},
    {"idx_order_reprints_order_id", "order_reprints", "order_id"},
    {"idx_order_reprints_table_order_id", "order_reprints", "table_order_id"},
    {"idx_order_reprints_reprinted_at", "order_reprints", "reprinted_at"},
};

// The lookups and joins of the repositories, screens and assistant tools that
// the indexes above leave to a full scan. Tables created later by the table
// layout schema get theirs when it calls EnsureQueryIndexes.
constexpr IndexDef kQueryIndexes[] = {
    {"idx_orders_order_no", "orders", "order_no"},
    {"idx_orders_placed_at", "orders", "placed_at"},
    {"idx_order_status_logs_order_id", "order_status_logs", "order_id"},
    {"idx_refund_transactions_order_id", "refund_transactions", "order_id"},
    {"idx_refund_transactions_sync_status", "refund_transactions", "sync_status"},
    // The recovery badge looks for card voids in doubt after every payment.
    {"idx_refund_transactions_refund_status", "refund_transactions", "refund_status"},
    {"idx_menus_category_id", "menus", "category_id"},
    {"idx_menu_categories_store_profile_id", "menu_categories", "store_profile_id, sort_order"},
    {"idx_menu_option_groups_option_group_id", "menu_option_groups", "option_group_id"},
    // The catalog pull finds each snapshot row by its server id (menus through
    // idx_menus_store_server_id below).
    {"idx_menu_categories_server_id", "menu_categories", "server_id"},
    {"idx_option_groups_server_id", "option_groups", "server_id"},
    {"idx_option_items_server_id", "option_items", "server_id"},
    {"idx_menu_option_groups_server_id", "menu_option_groups", "server_id"},
    {"idx_store_tax_assign_definition", "store_tax_assignments", "tax_definition_id"},
    {"idx_table_order_settlements_order_id", "table_order_settlements", "order_id"},
    {"idx_table_order_items_table_order_id", "table_order_items", "table_order_id"},
    {"idx_table_orders_order_id", "table_orders", "order_id"},
    // The narrowest index of orders: COUNT(*) walks the smallest b-tree it can,
    // and the order-count check after every cash sale counts a year of orders
    // twice, once on a freshly opened handle with a cold cache.
    {"idx_orders_terminal_daily_sequence", "orders", "terminal_daily_sequence"},
};

// The operations records the assistant reads: the drawer tool asks for the day an
// event occurred, and each tool reads a store's rows of a period.
constexpr ColumnDef kOperationsColumns[] = {
    {"cash_drawer_events", "occurred_at", "TEXT"},
};

// Composite indexes whose leading column filters, by store or shift, and whose second column
// orders or bounds the period.
constexpr IndexDef kOperationsIndexes[] = {
    {"idx_shift_sessions_store_opened_at", "shift_sessions", "store_profile_id, opened_at"},
    {"idx_cash_drawer_events_shift_occurred_at", "cash_drawer_events", "shift_session_id, occurred_at"},
    {"idx_daily_closings_store_business_date", "daily_closings", "store_profile_id, business_date"},
    {"idx_payment_attempts_approval_finalization", "payment_attempts", "approval_status, finalization_status"},
};

// Indexes no query needs. Every write of a row updates each index of its table,
// so one that nothing looks up only costs (every sale writes those of orders):
// the upgrade removes them from older databases. The catalog pull finds a menu by
// server id within its store through idx_menus_store_server_id; beside it, one on
// the server id alone was never chosen.
constexpr const char* kUnreadIndexes[] = {"idx_orders_created_at", "idx_menus_server_id"};

// DROP INDEX IF EXISTS makes this a no-op once both indexes are gone, so it runs on every upgrade
// without checking first.
void DropUnreadIndexes(TdmDatabase& db) {
  for (const char* index : kUnreadIndexes)
    db.ExecSql(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index)));
}

// The catalog push marks a row sent only when it is still the row that was sent.
// updated_at holds whole seconds, so an edit in the same second passed for
// unchanged; every catalog row carries a revision instead that each of its
// writers raises. The snapshot merge and the push find rows by code and by
// pending state through the indexes below.
constexpr ColumnDef kCatalogRevisionColumns[] = {
    {"menu_categories", "sync_revision", "INTEGER NOT NULL DEFAULT 0"},
    {"menus", "sync_revision", "INTEGER NOT NULL DEFAULT 0"},
    {"option_groups", "sync_revision", "INTEGER NOT NULL DEFAULT 0"},
    {"option_items", "sync_revision", "INTEGER NOT NULL DEFAULT 0"},
    {"menu_option_groups", "sync_revision", "INTEGER NOT NULL DEFAULT 0"},
};

// The store id leads most of these because every catalog query is scoped to one store; the option
// item and link indexes lead with sync_status instead.
constexpr IndexDef kCatalogSyncIndexes[] = {
    {"idx_menu_categories_store_category_code", "menu_categories", "store_profile_id, category_code"},
    {"idx_menu_categories_store_sync_status", "menu_categories", "store_profile_id, sync_status"},
    {"idx_menus_store_menu_code", "menus", "store_profile_id, menu_code"},
    {"idx_menus_store_server_id", "menus", "store_profile_id, server_id"},
    {"idx_menus_store_sync_status", "menus", "store_profile_id, sync_status"},
    {"idx_option_groups_store_group_code", "option_groups", "store_profile_id, group_code"},
    {"idx_option_groups_store_sync_status", "option_groups", "store_profile_id, sync_status"},
    {"idx_option_items_sync_status_group", "option_items", "sync_status, option_group_id"},
    {"idx_menu_option_groups_sync_status_menu", "menu_option_groups", "sync_status, menu_id"},
};

// N is deduced from the array, so adding an entry to one of the arrays above is enough for it to
// be applied on the next start.
template <std::size_t N>
void EnsureColumns(TdmDatabase& db, const ColumnDef (&columns)[N]) {
  // Entries run in array order, one ALTER TABLE per missing column.
  for (const ColumnDef& c : columns)
    TLocalMigrationRunner::EnsureColumn(db, QLatin1String(c.table), QLatin1String(c.column),
                                        QLatin1String(c.declaration));
}

// Same pattern as EnsureColumns for the index arrays.
template <std::size_t N>
void EnsureIndexes(TdmDatabase& db, const IndexDef (&indexes)[N]) {
  // Each entry goes through EnsureIndex, so a missing table skips its index quietly rather than
  // failing the upgrade.
  for (const IndexDef& i : indexes)
    TLocalMigrationRunner::EnsureIndex(db, QLatin1String(i.name), QLatin1String(i.table), QLatin1String(i.columns));
}

// A shift whose cash has not been counted yet has no actual amount; an early
// schema stored 0 there, which read as a counted drawer short of everything.
// SQLite cannot drop NOT NULL in place, so the (small) table is rebuilt once.
void AllowUncountedShiftCash(TdmDatabase& db) {
  {
    Statement q = db.NewQuery(QStringLiteral(
        "SELECT \"notnull\" FROM pragma_table_info('shift_sessions') WHERE name = 'actual_cash_amount'"));
    // Returns when there is no such column or it already allows NULL. After one rebuild notnull
    // reads 0, so the rebuild happens only once.
    if (!q.Step() || q.Int64(0) == 0) return;
  }  // the pragma's statement ends before the table changes
  // Only these eight columns are carried over. The new actual_cash_amount has no NOT NULL and no
  // default, so a later insert that leaves it out stores NULL.
  db.ExecSql(QStringLiteral(
      "CREATE TABLE shift_sessions_rebuilt (shift_session_id TEXT PRIMARY KEY, store_profile_id TEXT, "
      "shift_status TEXT, opened_at TEXT, closed_at TEXT, opening_cash_amount INTEGER NOT NULL DEFAULT 0, "
      "expected_cash_amount INTEGER NOT NULL DEFAULT 0, actual_cash_amount INTEGER)"));
  // Copies each existing value unchanged; rows that held 0 keep 0.
  db.ExecSql(QStringLiteral(
      "INSERT INTO shift_sessions_rebuilt (shift_session_id, store_profile_id, shift_status, opened_at, closed_at, "
      "opening_cash_amount, expected_cash_amount, actual_cash_amount) SELECT shift_session_id, store_profile_id, "
      "shift_status, opened_at, closed_at, opening_cash_amount, expected_cash_amount, actual_cash_amount FROM "
      "shift_sessions"));
  // Dropping the table also drops its indexes; the operations indexes ensured later in
  // UpgradeSchema are then built on the rebuilt table.
  db.ExecSql(QStringLiteral("DROP TABLE shift_sessions"));
  // The rebuilt table takes the old name, so queries elsewhere need no change.
  db.ExecSql(QStringLiteral("ALTER TABLE shift_sessions_rebuilt RENAME TO shift_sessions"));
}

// An existing table is left as it is, whatever columns it has; columns added since it was created
// come from the EnsureColumns calls that follow.
void CreateTable(TdmDatabase& db, const QString& table, const char* createSql) {
  if (!TLocalMigrationRunner::TableExists(db, table)) db.ExecSql(QString::fromUtf8(createSql));
}

// Formats one result value as a SQL literal for the duplicate report: NULL stays bare, and text
// has each single quote doubled, e.g. O'Neil becomes 'O''Neil'.
QString SqlLiteral(const Statement& q, int index) {
  if (q.IsNull(index)) return QStringLiteral("NULL");
  QString text = q.Text(index);
  return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The first legacy receipt printer becomes the first printer profile, once.
void SeedFirstPrinterProfile(TdmDatabase& db) {
  // Both tables must exist: with no legacy table there is nothing to copy, and with no profile
  // table there is nowhere to put it.
  if (!TLocalMigrationRunner::TableExists(db, QStringLiteral("printer_profiles")) ||
      !TLocalMigrationRunner::TableExists(db, QStringLiteral("printer_settings")))
    return;
  {
    Statement count = db.NewQuery(QStringLiteral("SELECT COUNT(*) FROM printer_profiles"));
    // Any existing profile stops the seed, so it runs only on a database with an empty
    // printer_profiles table.
    if (count.Step() && count.Int64(0) > 0) return;
  }
  // Values used only when the legacy table has no receipt row.
  QString connectionType = QStringLiteral("com");
  QString value1 = QStringLiteral("COM1");
  QString value2 = QStringLiteral("9600");
  std::int64_t paperWidth = 80;
  std::int64_t enabled = 1;
  QString stationCode = QStringLiteral("POS1");
  {
    Statement legacy =
        db.NewQuery(QStringLiteral("SELECT * FROM printer_settings WHERE printer_scope = 'receipt' LIMIT 1"));
    if (legacy.Step()) {
      // Once a receipt row exists, a column it lacks reads as empty text or 0 and replaces the
      // default above; a row without station_code gives an empty station code, not POS1.
      const auto text = [&](const char* column) { return legacy.HasColumn(column) ? legacy.Text(column) : QString(); };
      const auto integer = [&](const char* column) {
        return legacy.HasColumn(column) ? legacy.Int64(column) : std::int64_t{0};
      };
      connectionType = text("connection_type");
      value1 = text("connection_value1");
      value2 = text("connection_value2");
      paperWidth = integer("paper_width_mm");
      enabled = integer("is_enabled");
      stationCode = text("station_code");
    }
  }
  // The profile gets a fixed id and profile code, sort order 0 and a fixed display name;
  // timestamps come from SQLite's datetime('now') in UTC.
  db.NewQuery(QStringLiteral(
                  "INSERT INTO printer_profiles (printer_id, printer_role, profile_code, display_name, connection_type, "
                  "connection_value1, connection_value2, paper_width_mm, is_enabled, sort_order, station_code, "
                  "created_at, updated_at) VALUES ('receipt_main_id', 'receipt', 'receipt_main', :display_name, "
                  ":connection_type, :value1, :value2, :paper_width, :enabled, 0, :station_code, datetime('now'), "
                  "datetime('now'))"))
      .Bind("display_name", QStringLiteral("영수증 프린터"))
      .Bind("connection_type", connectionType)
      .Bind("value1", value1)
      .Bind("value2", value2)
      .Bind("paper_width", paperWidth)
      .Bind("enabled", enabled)
      .Bind("station_code", stationCode)
      .Exec();
}

// The import of restored orders once linked no restored line to a menu, so
// the line with which a restored part of a table records its payment lost its
// mark and ranked among the menus sold. Such a part holds that one line alone,
// named as the table roads name it; its mark is given back once. A counter
// order's menu of the same name, or a part that paid chosen items, is left.
void MarkRestoredPaymentLines(TdmDatabase& db) {
  // Its presence in schema_meta marks the fix as done, whether or not any row matched.
  const QString key = QStringLiteral("restored_payment_lines_marked");
  {
    Statement q = db.NewQuery(QStringLiteral("SELECT 1 FROM schema_meta WHERE key = :key"));
    q.Bind("key", key);
    if (q.Step()) return;
  }
  // Matches only lines with no menu id whose name is in the listed set or fits the GLOB pattern
  // ([0-9] takes one digit, * any run). The order must be restored, belong to a table order and
  // not have settlement kind item_split, compared in lower case, and it must hold exactly one
  // line. Every match gets the payment-line menu id.
  db.NewQuery(QStringLiteral(
                  "UPDATE order_items SET menu_id = :menu_id WHERE COALESCE(menu_id, '') = '' AND "
                  "(menu_name_snapshot IN ('더치페이 (금액)', '더치페이 (잔액)', '선결제', '잔액 결제', '결제완료') OR "
                  "menu_name_snapshot GLOB '더치페이 ([0-9]*/[0-9]*인분)') AND order_id IN (SELECT o.order_id FROM "
                  "orders o WHERE o.is_restored = 1 AND COALESCE(o.parent_table_order_id, '') <> '' AND "
                  "lower(COALESCE(o.settlement_kind, '')) <> 'item_split') AND (SELECT COUNT(*) FROM order_items "
                  "x WHERE x.order_id = order_items.order_id) = 1"))
      .Bind("menu_id", kPaymentLineMenuId)
      .Exec();
  // Written in the same transaction as the update, so a failure later in UpgradeSchema rolls both
  // back and the fix runs again next start.
  db.NewQuery(QStringLiteral(
                  "INSERT INTO schema_meta (key, value, updated_at) VALUES (:key, '1', datetime('now'))"))
      .Bind("key", key)
      .Exec();
}

}  // namespace

// ------------------------------------------------------------------- checks

bool TLocalMigrationRunner::TableExists(TdmDatabase& db, const QString& table) {
  // The name compares with = on text, which is case-sensitive in SQLite: it must match the name as
  // stored.
  Statement q = db.NewQuery(
      QStringLiteral("SELECT COUNT(*) AS cnt FROM sqlite_master WHERE type = 'table' AND name = :table_name"));
  q.Bind("table_name", table);
  // With no result row, or a count of 0, the table counts as absent.
  return q.Step() && q.Int64("cnt") > 0;
}

bool TLocalMigrationRunner::ColumnExists(TdmDatabase& db, const QString& table, const QString& column) {
  // pragma_table_info compares the column name exactly (SQLite folds ASCII case
  // in names, so does this): a longer name that merely contains it, a default
  // text or the table name cannot make a missing column look present.
  Statement q = db.NewQuery(QStringLiteral(
      "SELECT COUNT(*) AS cnt FROM pragma_table_info(:table_name) WHERE name = :column_name COLLATE NOCASE"));
  q.Bind("table_name", table).Bind("column_name", column);
  return q.Step() && q.Int64("cnt") > 0;
}

// Matches an index of this name on any table.
bool TLocalMigrationRunner::IndexExists(TdmDatabase& db, const QString& index) {
  Statement q = db.NewQuery(
      QStringLiteral("SELECT COUNT(*) AS cnt FROM sqlite_master WHERE type = 'index' AND name = :index_name"));
  q.Bind("index_name", index);
  return q.Step() && q.Int64("cnt") > 0;
}

// Same test as TableExists with a fixed name. Run uses it to tell an initialized database from a
// new or foreign file.
bool TLocalMigrationRunner::HasSchemaMeta(TdmDatabase& db) {
  return db.ExecScalarInt64(QStringLiteral(
             "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_meta'")) > 0;
}

void TLocalMigrationRunner::EnsureColumn(TdmDatabase& db, const QString& table, const QString& column,
                                         const QString& declaration) {
  // A missing table is not an error: e.g. the refund_transactions entry in kOrdersColumns waits
  // until that table exists.
  if (!TableExists(db, table)) return;
  if (ColumnExists(db, table, column)) return;
  // Names and declaration go in unquoted, so they must be plain identifiers and SQL. Existing rows
  // take the column default.
  db.ExecSql(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, column, declaration));
}

void TLocalMigrationRunner::EnsureIndex(TdmDatabase& db, const QString& index, const QString& table,
                                        const QString& columns) {
  // CREATE INDEX on a column that does not exist fails, so each caller ensures a table's columns
  // before its indexes.
  if (!TableExists(db, table)) return;
  // IF NOT EXISTS tests the name only: an index already present under this name keeps its old
  // columns even if the list here changes.
  db.ExecSql(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2(%3)").arg(index, table, columns));
}

void TLocalMigrationRunner::EnsureUniqueIndex(TdmDatabase& db, const QString& index, const QString& table,
                                              const QStringList& columns, const QString& where) {
  // Returns once the index exists, so the duplicate scan runs only until the index is built. A
  // missing table also returns.
  if (!TableExists(db, table) || IndexExists(db, index)) return;
  const QString columnList = columns.join(QStringLiteral(", "));

  // NULL never conflicts in a unique index, so rows with one are left out here.
  QStringList conditions;
  // One IS NOT NULL per column, e.g. "store_profile_id IS NOT NULL AND display_order_no IS NOT
  // NULL".
  for (const QString& column : columns) conditions.append(column + QStringLiteral(" IS NOT NULL"));
  // The partial index's own WHERE is added in parentheses, so rows the index would not hold are
  // not counted as duplicates.
  if (!where.isEmpty()) conditions.append(QLatin1Char('(') + where + QLatin1Char(')'));
  // One row per group of equal keys occurring more than once, in key order, so the report lists
  // the same groups on every run.
  Statement duplicates = db.NewQuery(QStringLiteral("SELECT %1, COUNT(*) AS cnt FROM %2 WHERE %3 GROUP BY %1 "
                                                    "HAVING COUNT(*) > 1 ORDER BY %1")
                                         .arg(columnList, table, conditions.join(QStringLiteral(" AND "))));
  // Holds the formatted groups, e.g. "('s1', 'A-001') x2".
  QStringList found;
  int groups = 0;
  constexpr int kShown = 10;
  // Every group is counted, but only the first kShown are formatted.
  while (duplicates.Step()) {
    if (++groups > kShown) continue;
    QStringList values;
    // The key columns come first in the result, so indexes 0 to size-1 are the key values.
    for (int i = 0; i < columns.size(); ++i) values.append(SqlLiteral(duplicates, i));
    found.append(QStringLiteral("(%1) x%2").arg(values.join(QStringLiteral(", "))).arg(duplicates.Int64("cnt")));
  }
  if (groups > 0) {
    QString list = found.join(QStringLiteral("; "));
    // With 13 groups, ten are listed and "; and 3 more" follows.
    if (groups > kShown) list += QStringLiteral("; and %1 more").arg(groups - kShown);
    // Raising here makes UpgradeSchema roll back everything it did, so the program stops with the
    // database unchanged until the rows are corrected.
    throw AppError(QStringLiteral("Cannot create the unique index %1: table %2 has rows with the same (%3): %4. "
                                  "Correct or remove the duplicate rows, then start the program again.")
                       .arg(index, table, columnList, list));
  }
  // Reached only when no duplicate group was found, so the CREATE cannot fail on existing rows.
  QString sql = QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2(%3)").arg(index, table, columnList);
  // The index keeps the same WHERE the duplicate query used.
  if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
  db.ExecSql(sql);
}

// ------------------------------------------------------------------- upgrade

void TLocalMigrationRunner::EnsureQueryIndexes(TdmDatabase& db) { EnsureIndexes(db, kQueryIndexes); }

// Runs alone for an existing database and inside Run's transaction for a new one. Each step checks
// before it acts, so it can repeat on every start.
void TLocalMigrationRunner::UpgradeSchema(TdmDatabase& db) {
  // The flag is handed to the matching commit or rollback on each path.
  const bool started = db.BeginTransaction();
  try {
    // Orders columns come before kOrdersIndexes below, which index several of them.
    EnsureColumns(db, kOrdersColumns);

    CreateTable(db, QStringLiteral("order_payments"), kOrderPayments);
    EnsureColumns(db, kOrderPaymentsColumns);

    CreateTable(db, QStringLiteral("payment_attempts"), kPaymentAttempts);
    CreateTable(db, QStringLiteral("order_reprints"), kOrderReprints);
    EnsureColumns(db, kReprintAndAttemptColumns);

    // These statements carry IF NOT EXISTS themselves, so they run without a TableExists check.
    for (const char* sql : {kRestoredPaymentAttemptAudits, kOrderDailyCounters, kOptionGroups, kOptionItems,
                            kMenuOptionGroups})
      db.ExecSql(QString::fromUtf8(sql));

    // Includes idx_orders_store_history, which needs business_date and payment_status from the
    // column step above.
    EnsureIndexes(db, kOrdersIndexes);
    // Fails with the duplicate report when two orders of one store share a display number; NULL
    // numbers are left out of the check.
    EnsureUniqueIndex(db, QStringLiteral("uidx_orders_store_display_order_no"), QStringLiteral("orders"),
                      {QStringLiteral("store_profile_id"), QStringLiteral("display_order_no")});

    // Must precede the parent_table_order_id index on the next line, since that column is added
    // here.
    EnsureColumns(db, kDiscountColumns);
    EnsureIndex(db, QStringLiteral("idx_orders_parent_table_order"), QStringLiteral("orders"),
                QStringLiteral("parent_table_order_id"));

    EnsureColumns(db, kTaxColumns);

    // Tax tables are created before their indexes; a table that exists already keeps its columns.
    CreateTable(db, QStringLiteral("tax_definitions"), kTaxDefinitions);
    CreateTable(db, QStringLiteral("store_tax_assignments"), kStoreTaxAssignments);
    CreateTable(db, QStringLiteral("order_tax_lines"), kOrderTaxLines);
    EnsureIndex(db, QStringLiteral("idx_order_tax_lines_order"), QStringLiteral("order_tax_lines"),
                QStringLiteral("order_id"));
    EnsureIndex(db, QStringLiteral("idx_store_tax_assign_store"), QStringLiteral("store_tax_assignments"),
                QStringLiteral("store_profile_id"));

    // The settlement refund columns follow the CREATE for older tables that lack them, before the
    // refund index that reads refund_status.
    CreateTable(db, QStringLiteral("table_order_settlements"), kTableOrderSettlements);
    EnsureIndex(db, QStringLiteral("idx_table_order_settlements_session"), QStringLiteral("table_order_settlements"),
                QStringLiteral("table_order_id, created_at"));
    EnsureColumns(db, kSettlementRefundColumns);
    EnsureIndex(db, QStringLiteral("idx_table_order_settlements_refund"), QStringLiteral("table_order_settlements"),
                QStringLiteral("refund_status"));

    // Runs after order_payments, payment_attempts and order_reprints exist, so their indexes are
    // not skipped.
    EnsureIndexes(db, kChildIndexes);

    CreateTable(db, QStringLiteral("printer_profiles"), kPrinterProfiles);
    EnsureIndex(db, QStringLiteral("idx_printer_profiles_role_code"), QStringLiteral("printer_profiles"),
                QStringLiteral("printer_role, profile_code"));
    EnsureIndex(db, QStringLiteral("idx_printer_profiles_role_sort"), QStringLiteral("printer_profiles"),
                QStringLiteral("printer_role, sort_order"));
    // Called after printer_profiles is created, so a database that has only the legacy table gets
    // its first profile in the same upgrade.
    SeedFirstPrinterProfile(db);

    CreateTable(db, QStringLiteral("printer_route_rules"), kPrinterRouteRules);
    EnsureIndex(db, QStringLiteral("idx_printer_route_rules_printer"), QStringLiteral("printer_route_rules"),
                QStringLiteral("printer_id"));
    EnsureIndex(db, QStringLiteral("idx_printer_route_rules_lookup"), QStringLiteral("printer_route_rules"),
                QStringLiteral("route_type, route_key, is_enabled, priority"));
    CreateTable(db, QStringLiteral("van_terminals"), kVanTerminals);
    EnsureIndex(db, QStringLiteral("idx_van_terminals_provider_id"), QStringLiteral("van_terminals"),
                QStringLiteral("provider_id"));

    EnsureColumns(db, kCurrencyAndKitchenColumns);

    // Category codes are unique per store among non-deleted rows with a non-empty code.
    EnsureUniqueIndex(db, QStringLiteral("idx_menu_categories_store_code"), QStringLiteral("menu_categories"),
                      {QStringLiteral("store_profile_id"), QStringLiteral("category_code")},
                      QStringLiteral("category_code IS NOT NULL AND category_code <> '' AND is_deleted = 0"));
    // Menu codes are unique per store among visible menus with a non-empty code.
    EnsureUniqueIndex(db, QStringLiteral("idx_menus_store_code"), QStringLiteral("menus"),
                      {QStringLiteral("store_profile_id"), QStringLiteral("menu_code")},
                      QStringLiteral("menu_code IS NOT NULL AND menu_code <> '' AND is_hidden = 0"));

    // kQueryIndexes entries for tables that do not exist yet are skipped here.
    EnsureQueryIndexes(db);
    // Dropped after the index lists are applied.
    DropUnreadIndexes(db);

    // Existing catalog rows start at revision 0.
    EnsureColumns(db, kCatalogRevisionColumns);
    EnsureIndexes(db, kCatalogSyncIndexes);

    // Runs before kOperationsIndexes, since the rebuild drops the shift table's indexes.
    AllowUncountedShiftCash(db);
    EnsureColumns(db, kOperationsColumns);
    EnsureIndexes(db, kOperationsIndexes);
    // Needs is_restored, parent_table_order_id and settlement_kind, all added by the column steps
    // above.
    MarkRestoredPaymentLines(db);
    // Runs inside the same transaction, so a failure there rolls back the whole upgrade.
    DailySalesFigures::EnsureSchema(db);

    // OR REPLACE rewrites this row on every upgrade, refreshing its updated_at.
    db.ExecSql(QStringLiteral("INSERT OR REPLACE INTO schema_meta (key, value, updated_at) VALUES "
                              "('menu_catalog_import_model', 'csv_v1', datetime('now'))"));
    // Commit comes only after every step succeeded; all of them land together.
    db.CommitTransaction(started);
  } catch (...) {
    // Any exception, including the duplicate report, undoes every step of this run before it is
    // raised again.
    db.RollbackTransaction(started);
    throw;
  }
}

// ------------------------------------------------------------------- files

QString TLocalMigrationRunner::FindInitialMigrationFile() {
  // Tried in order, relative to the program folder. With the program in /opt/app/bin they resolve
  // to /opt/app/bin/database/..., /database/... and /opt/app/database/....
  static const char* const kCandidates[] = {
      "database/migrations/001_init_local_sqlite.sql",
      "../../../database/migrations/001_init_local_sqlite.sql",
      "../database/migrations/001_init_local_sqlite.sql",
  };
  const QDir programFolder(AppPaths::ProgramFolder());
  for (const char* relative : kCandidates) {
    const QString path = QDir::cleanPath(programFolder.absoluteFilePath(QLatin1String(relative)));
    // The first candidate that is a file wins.
    if (QFileInfo(path).isFile()) return path;
  }
  // With no candidate present, the first path is returned, so the not-found error names the
  // primary location.
  return QDir::cleanPath(programFolder.absoluteFilePath(QLatin1String(kCandidates[0])));
}

// Creates every missing folder on the way to the file's parent.
void TLocalMigrationRunner::ForceFileFolder(const QString& filePath) {
  const QString folder = QFileInfo(filePath).path();
  // A bare file name gives "." as its path, so this only catches an empty input.
  if (folder.isEmpty()) return;
  // mkpath also succeeds when the folder already exists, so the call can repeat.
  if (!QDir().mkpath(folder)) throw AppError(QStringLiteral("Cannot create the folder %1").arg(folder));
}

// Copies a file through a ".copying" sibling.
void TLocalMigrationRunner::CopyFile(const QString& source, const QString& target) {
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly))
    throw AppError(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
  // Written beside the target and renamed over it once complete and on disk, so
  // an interrupted copy never leaves a half-written database in place. It is a
  // copy of the database, secrets included: owner-only from its first moment.
  const QString partial = target + QStringLiteral(".copying");
  // A leftover from an interrupted earlier copy is removed first, so the new copy starts empty.
  if (QFileInfo::exists(partial) && !QFile::remove(partial))
    throw AppError(QStringLiteral("Cannot remove the leftover file %1").arg(partial));
  // QFile then opens this existing file, which keeps the mode it was created with.
  AppPaths::CreateOwnerOnlyFile(partial);
  QFile out(partial);
  try {
    // An open failure is reported against the target name, which is what the caller asked for.
    if (!out.open(QIODevice::WriteOnly))
      throw AppError(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
    QByteArray block;
    // Reads in 1 MiB blocks. read also returns an empty block on error, which ends the loop the
    // same way as end of file.
    while (!(block = in.read(1 << 20)).isEmpty()) {
      // A short write is a failure; a partial block would otherwise leave a silently truncated
      // copy.
      if (out.write(block) != block.size())
        throw AppError(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
    }
    // Separates a read error from true end of file, so a truncated copy is never renamed into
    // place.
    if (in.error() != QFileDevice::NoError)
      throw AppError(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
    // flush empties Qt's buffer to the descriptor, and fsync forces it to disk before the name
    // changes.
    if (!out.flush() || ::fsync(out.handle()) != 0)
      throw AppError(QStringLiteral("Cannot write %1: %2").arg(target, out.errorString()));
    // Closed before the rename, so the descriptor is released whether the rename succeeds or not.
    out.close();
    // POSIX rename replaces an existing target in one step, where QFile::rename refuses an
    // existing name. The reason comes from errno, since QFile has no error for this call.
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
      throw AppError(QStringLiteral("Cannot write %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
  } catch (...) {
    // On any failure, the partial file is closed and deleted, and the original exception is raised
    // again.
    out.close();
    QFile::remove(partial);
    throw;
  }
}

// The previous copy is removed first, so the backup always matches the database just before this
// migration.
void TLocalMigrationRunner::MakeBackup(const QString& databasePath, const QString& backupPath) {
  ForceFileFolder(backupPath);
  if (QFileInfo::exists(backupPath) && !QFile::remove(backupPath))
    throw AppError(QStringLiteral("Cannot replace the migration backup %1").arg(backupPath));
  // When no database file exists yet, no backup is written.
  if (QFileInfo::exists(databasePath)) CopyFile(databasePath, backupPath);
}

// Restores the database file from the migration backup.
void TLocalMigrationRunner::RestoreBackup(const QString& backupPath, const QString& databasePath) {
  if (!QFileInfo::exists(backupPath))
    throw AppError(
        QStringLiteral("Cannot restore the local database because the backup file is missing: %1").arg(backupPath));
  // A journal left by the abandoned transaction would be replayed onto the
  // restored file when it is opened again.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) QFile::remove(databasePath + QLatin1String(suffix));
  // Goes through CopyFile, so the database path never holds a half-written copy.
  CopyFile(backupPath, databasePath);
}

// ------------------------------------------------------------------- start-up

void TLocalMigrationRunner::Run() {
  // The shared connection opened before Run.
  TdmDatabase& db = Db();
  const QString databasePath = TLocalSchemaManager::DatabasePath();
  // Found before the branch, but only the new-database path needs it.
  const QString script = FindInitialMigrationFile();

  // An initialized database never rereads the script: it only gets the upgrade, in its own
  // transaction, with no file backup.
  if (HasSchemaMeta(db)) {
    UpgradeSchema(db);
    return;
  }
  // Raised before any backup or change, so a missing script leaves the file untouched.
  if (!QFileInfo(script).isFile()) throw AppError(QStringLiteral("Initial migration file not found: %1").arg(script));

  // Beside the database, replaced on each initial migration.
  const QString backupPath = databasePath + QStringLiteral(".bak");
  // Taken before the transaction begins, while no change is pending.
  MakeBackup(databasePath, backupPath);
  try {
    // One transaction spans the script and the upgrade, so neither lands alone.
    const bool started = db.BeginTransaction();
    try {
      db.ExecSqlScript(script);
      // Its own BeginTransaction is called inside this one; the flag it gets is handed back to its
      // commit or rollback.
      UpgradeSchema(db);
      db.CommitTransaction(started);
    } catch (...) {
      // Runs before the outer handler, which then restores the file copy as well.
      db.RollbackTransaction(started);
      throw;
    }
  } catch (const std::exception& e) {
    // Kept, since the restore steps below may raise errors of their own.
    const QString cause = ExceptionMessage(e);
    AppLog::WriteLog(QStringLiteral("DB.Migration: base migration failed, restoring %1: %2").arg(backupPath, cause));
    // A transaction still open after the inner rollback is rolled back here. A failure is only
    // logged, so the restore still runs.
    if (db.GetInTransaction()) {
      try {
        db.Rollback();
      } catch (const std::exception& rollbackError) {
        AppLog::WriteLog(QStringLiteral("DB.Migration: rollback failed: %1").arg(ExceptionMessage(rollbackError)));
      }
    }
    // Closed before the file is overwritten, then reopened after the copy.
    db.CloseConnection();
    // RestoreBackup raises when no backup file exists; the message then carries both the restore
    // failure and the migration error.
    try {
      RestoreBackup(backupPath, databasePath);
    } catch (const std::exception& restoreError) {
      // Both causes matter to whoever has to repair the file.
      throw AppError(QStringLiteral("%1 (migration error: %2)").arg(ExceptionMessage(restoreError), cause));
    }
    // Reopens the connection on the restored file.
    TLocalSchemaManager::InitializeConnection();
    // Still raises after a successful restore, so the caller learns the migration failed and does
    // not go on with an uninitialized schema.
    throw AppError(QStringLiteral("Local migration failed and database was restored: %1").arg(cause));
  }
}
