-- Base schema of the local point-of-sale database.
--
-- Run once, inside the base migration's transaction, on a file that has no
-- schema_meta table yet: a new database or one copied from the predecessor
-- product. Every statement uses IF NOT EXISTS so that a legacy file which
-- already holds some of these tables keeps them and their rows.
--
-- Newer columns, tables and indexes are added by the schema upgrade that runs
-- right after this script and at every start; they are not repeated here.
-- Each statement ends with ";" at the end of a line.

CREATE TABLE IF NOT EXISTS store_profiles (
  store_profile_id TEXT PRIMARY KEY,
  store_code TEXT,
  store_name TEXT,
  tax_mode TEXT,
  currency_code TEXT DEFAULT 'KRW',
  locale_code TEXT,
  is_guest_mode INTEGER NOT NULL DEFAULT 0,
  biz_no TEXT,
  owner_name TEXT,
  phone TEXT,
  address_line1 TEXT,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  created_at TEXT,
  updated_at TEXT
);

CREATE TABLE IF NOT EXISTS terminals (
  terminal_id TEXT PRIMARY KEY,
  terminal_code TEXT,
  terminal_name TEXT,
  terminal_role TEXT,
  is_master INTEGER NOT NULL DEFAULT 0,
  device_id TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  created_at TEXT,
  updated_at TEXT
);

CREATE TABLE IF NOT EXISTS app_instance (
  app_instance_id TEXT PRIMARY KEY,
  device_id TEXT,
  device_name TEXT,
  installed_at TEXT,
  last_started_at TEXT,
  created_at TEXT,
  updated_at TEXT
);

CREATE TABLE IF NOT EXISTS app_settings (
  setting_key TEXT PRIMARY KEY,
  setting_value TEXT,
  value_type TEXT NOT NULL DEFAULT 'string',
  updated_at TEXT
);

CREATE TABLE IF NOT EXISTS schema_meta (
  key TEXT PRIMARY KEY,
  value TEXT,
  updated_at TEXT
);

CREATE TABLE IF NOT EXISTS sync_checkpoints (
  checkpoint_key TEXT PRIMARY KEY,
  checkpoint_value TEXT,
  updated_at TEXT
);

CREATE TABLE IF NOT EXISTS menu_categories (
  category_id TEXT PRIMARY KEY,
  server_id TEXT,
  store_profile_id TEXT,
  category_code TEXT,
  name TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  is_active INTEGER NOT NULL DEFAULT 1,
  is_deleted INTEGER NOT NULL DEFAULT 0,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  last_synced_at TEXT,
  created_at TEXT,
  updated_at TEXT
);

CREATE TABLE IF NOT EXISTS menus (
  menu_id TEXT PRIMARY KEY,
  server_id TEXT,
  store_profile_id TEXT,
  category_id TEXT,
  menu_code TEXT,
  name TEXT NOT NULL,
  description TEXT,
  base_price INTEGER NOT NULL DEFAULT 0,
  is_recommended INTEGER NOT NULL DEFAULT 0,
  is_sold_out INTEGER NOT NULL DEFAULT 0,
  is_hidden INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  last_synced_at TEXT,
  created_at TEXT,
  updated_at TEXT
);

CREATE TABLE IF NOT EXISTS orders (
  order_id TEXT PRIMARY KEY,
  server_id TEXT,
  order_no TEXT,
  store_profile_id TEXT,
  terminal_id TEXT,
  order_type TEXT,
  sales_channel TEXT,
  order_status TEXT,
  total_amount INTEGER NOT NULL DEFAULT 0,
  placed_at TEXT
);

CREATE TABLE IF NOT EXISTS order_items (
  order_item_id TEXT PRIMARY KEY,
  server_id TEXT,
  order_id TEXT NOT NULL REFERENCES orders(order_id) ON DELETE CASCADE,
  menu_id TEXT,
  menu_server_id TEXT,
  menu_name_snapshot TEXT,
  base_price_snapshot INTEGER NOT NULL DEFAULT 0,
  quantity INTEGER NOT NULL DEFAULT 1,
  line_total_amount INTEGER NOT NULL DEFAULT 0,
  display_sort_order INTEGER NOT NULL DEFAULT 0,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  last_synced_at TEXT,
  created_at TEXT,
  updated_at TEXT
);

CREATE TABLE IF NOT EXISTS order_item_options (
  order_item_option_id TEXT PRIMARY KEY,
  server_id TEXT,
  order_item_id TEXT NOT NULL REFERENCES order_items(order_item_id) ON DELETE CASCADE,
  option_group_id TEXT,
  option_item_id TEXT,
  option_group_server_id TEXT,
  option_item_server_id TEXT,
  option_group_name_snapshot TEXT,
  option_item_name_snapshot TEXT,
  price_delta_snapshot INTEGER NOT NULL DEFAULT 0,
  quantity INTEGER NOT NULL DEFAULT 1,
  display_sort_order INTEGER NOT NULL DEFAULT 0,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  last_synced_at TEXT,
  created_at TEXT,
  updated_at TEXT
);

CREATE TABLE IF NOT EXISTS order_status_logs (
  order_status_log_id TEXT PRIMARY KEY,
  order_id TEXT NOT NULL REFERENCES orders(order_id) ON DELETE CASCADE,
  from_status TEXT,
  to_status TEXT,
  changed_by_terminal_id TEXT,
  changed_by_user_code TEXT,
  remark TEXT,
  changed_at TEXT,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  last_synced_at TEXT,
  created_at TEXT,
  updated_at TEXT
);

CREATE TABLE IF NOT EXISTS refund_transactions (
  refund_transaction_id TEXT PRIMARY KEY,
  order_id TEXT NOT NULL REFERENCES orders(order_id) ON DELETE CASCADE,
  order_payment_id TEXT,
  payment_attempt_id TEXT,
  refund_status TEXT,
  refund_method TEXT,
  refund_amount INTEGER NOT NULL DEFAULT 0,
  refund_reason TEXT,
  approval_no TEXT,
  response_code TEXT,
  response_message TEXT,
  refunded_at TEXT,
  printed_at TEXT,
  sync_status TEXT NOT NULL DEFAULT 'local_only',
  last_synced_at TEXT,
  created_at TEXT,
  updated_at TEXT
);

CREATE TABLE IF NOT EXISTS shift_sessions (
  shift_session_id TEXT PRIMARY KEY,
  store_profile_id TEXT,
  shift_status TEXT,
  opened_at TEXT,
  closed_at TEXT,
  opening_cash_amount INTEGER NOT NULL DEFAULT 0,
  expected_cash_amount INTEGER NOT NULL DEFAULT 0,
  actual_cash_amount INTEGER
);

CREATE TABLE IF NOT EXISTS cash_drawer_events (
  cash_drawer_event_id TEXT PRIMARY KEY,
  shift_session_id TEXT,
  event_type TEXT
);

CREATE TABLE IF NOT EXISTS daily_closings (
  daily_closing_id TEXT PRIMARY KEY,
  store_profile_id TEXT,
  business_date TEXT,
  total_sales_amount INTEGER NOT NULL DEFAULT 0,
  total_refund_amount INTEGER NOT NULL DEFAULT 0,
  order_count INTEGER NOT NULL DEFAULT 0,
  closed_at TEXT
);
