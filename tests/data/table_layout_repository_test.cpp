/*
 * Tests the table layout repository: seeding a default hall, listing tables along with their
 * newest active session, trimming names and numbering sort orders on writes, reorders and deletes
 * that run as one transaction, and upgrading the schema of an older database. The fixture inserts
 * two store profiles, store-a and store-b, and runs EnsureSchema before each test. Helpers insert
 * sessions, items and settlements straight through SQL, so the repository's reads are checked
 * against rows placed by hand. The database fault hook counts COMMIT statements or throws from a
 * chosen UPDATE to check rollback.
 */
#include "data/database.h"
#include "data/local_migration_runner.h"
#include "data/table_layout_repository.h"

#include "support/temp_env.h"

#include <QStringList>

namespace {

const QString kStore = QStringLiteral("store-a");

class TableLayoutTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // Two stores let seeding and busy-table counts be checked per store.
    for (const QString& id : {kStore, QStringLiteral("store-b")})
      Db().NewQuery(QStringLiteral("INSERT INTO store_profiles (store_profile_id, store_name) VALUES (:id, 'S')"))
          .Bind("id", id)
          .Exec();
    // Runs the repository's schema step before each test body inserts anything.
    repo_->EnsureSchema();
  }

  static void Exec(const QString& sql) { Db().ExecSql(sql); }

  // An active (or other) session of a table, with explicit times for ordering.
  static void AddSession(const QString& id, const QString& tableId, const QString& status, const QString& updatedAt,
                         const QString& createdAt = QStringLiteral("2026-01-01T10:00:00"), int guests = 2,
                         std::int64_t total = 12000) {
    // Defaults are two guests, a total of 12000 and creation at 10:00; callers vary updatedAt and
    // createdAt to decide which active session the listing shows.
    Db().NewQuery(QStringLiteral("INSERT INTO table_orders (table_order_id, table_id, store_profile_id, guest_count, "
                                 "status, total_amount, created_at, updated_at) VALUES (:id, :t, :s, :g, :st, :tot, "
                                 ":c, :u)"))
        .Bind("id", id)
        .Bind("t", tableId)
        .Bind("s", kStore)
        .Bind("g", guests)
        .Bind("st", status)
        .Bind("tot", total)
        .Bind("c", createdAt)
        .Bind("u", updatedAt)
        .Exec();
  }

  static void AddItem(const QString& id, const QString& session, const QString& name, int quantity,
                      const QString& createdAt) {
    // created_at is also written as updated_at; the creation time decides where the item appears
    // in a table's ItemSummary.
    Db().NewQuery(QStringLiteral("INSERT INTO table_order_items (table_order_item_id, table_order_id, "
                                 "menu_name_snapshot, quantity, created_at, updated_at) VALUES (:id, :s, :n, :q, "
                                 ":c, :c)"))
        .Bind("id", id)
        .Bind("s", session)
        .Bind("n", name)
        .Bind("q", quantity)
        .Bind("c", createdAt)
        .Exec();
  }

  static void AddSettlement(const QString& id, const QString& session, const QString& kind,
                            const QString& refundStatus) {
    // Every settlement references the same parent order 'o-1'; INSERT OR IGNORE lets later calls
    // reuse it instead of failing on the duplicate key.
    Db().NewQuery(QStringLiteral("INSERT OR IGNORE INTO orders (order_id, store_profile_id) VALUES ('o-1', :s)"))
        .Bind("s", kStore)
        .Exec();
    Db().NewQuery(QStringLiteral("INSERT INTO table_order_settlements (settlement_id, table_order_id, order_id, "
                                 "settlement_kind, refund_status, created_at) VALUES (:id, :s, 'o-1', :k, :r, "
                                 "'2026-01-01T10:00:00')"))
        .Bind("id", id)
        .Bind("s", session)
        .Bind("k", kind)
        .Bind("r", refundStatus)
        .Exec();
  }

  // Defaults to the id of the seeded hall, which the seeded tables belong to.
  std::vector<TTableInfo> Tables(const QString& layout = QStringLiteral("local-layout-hall")) {
    std::vector<TTableInfo> tables;
    repo_->ListTables(layout, tables);
    return tables;
  }

  // Each fixture instance gets its own repository.
  ITableLayoutRepositoryPtr repo_ = TTableLayoutRepository::Create();
};

TEST_F(TableLayoutTest, SeedCreatesTheHallWithFourTablesOnceAndOnlyForAStoreWithoutGroups) {
  repo_->SeedDefaultLayout(kStore);
  // Seeding a second time must be a no-op; the single layout and four tables below prove it.
  repo_->SeedDefaultLayout(kStore);

  std::vector<TTableLayoutInfo> layouts;
  repo_->ListLayouts(kStore, layouts);
  ASSERT_EQ(layouts.size(), 1u);
  EXPECT_EQ(layouts[0].LayoutId, QStringLiteral("local-layout-hall"));
  EXPECT_EQ(layouts[0].Name, QStringLiteral("홀 (Hall)"));
  EXPECT_EQ(layouts[0].SortOrder, 10);

  const std::vector<TTableInfo> tables = Tables();
  ASSERT_EQ(tables.size(), 4u);
  // The four tables stand in one row at y 24, 160 wide with 20 between them, so x is 24 + 180 * (n
  // - 1): 24, 204, 384, 564.
  const double xs[] = {24, 204, 384, 564};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tables[i].TableId, QStringLiteral("local-hall-table-%1").arg(i + 1));
    EXPECT_EQ(tables[i].Name, QString::number(i + 1));
    EXPECT_EQ(tables[i].SortOrder, i + 1);
    EXPECT_EQ(tables[i].PosX, xs[i]);
    EXPECT_EQ(tables[i].PosY, 24);
    EXPECT_EQ(tables[i].Width, 160);
    EXPECT_EQ(tables[i].Height, 140);
    EXPECT_FALSE(tables[i].HasActiveOrder);
    EXPECT_EQ(tables[i].SessionStatus, QStringLiteral("empty"));
  }
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM restaurant_tables")), 4);

  // A store that already has a group of its own gets no hall.
  TTableLayoutInfo terrace;
  // store-b receives a group of its own, Terrace, with sort order 10, before its seed is
  // attempted.
  repo_->AddLayout(QStringLiteral("store-b"), QStringLiteral("Terrace"), terrace, 10);
  // Because store-b already has a group, this seed adds no hall.
  repo_->SeedDefaultLayout(QStringLiteral("store-b"));
  std::vector<TTableLayoutInfo> other;
  repo_->ListLayouts(QStringLiteral("store-b"), other);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].Name, QStringLiteral("Terrace"));
}

TEST_F(TableLayoutTest, ListingShowsTheNewestActiveSessionWithItsSummary) {
  repo_->SeedDefaultLayout(kStore);
  const QString t1 = QStringLiteral("local-hall-table-1");
  // The closed session has the newest update time but is ignored; only active sessions are
  // candidates.
  AddSession(QStringLiteral("s-closed"), t1, QStringLiteral("closed"), QStringLiteral("2026-01-01T12:00:00"));
  AddSession(QStringLiteral("s-old"), t1, QStringLiteral("active"), QStringLiteral("2026-01-01T10:30:00"));
  // Same update time as s-new: the later creation time wins, then the larger id.
  AddSession(QStringLiteral("s-new"), t1, QStringLiteral("active"), QStringLiteral("2026-01-01T11:00:00"),
             QStringLiteral("2026-01-01T10:05:00"), 3, 3000000000LL);
  // s-tie ties s-new on update time but was created earlier, so s-new is still chosen; s-old loses
  // on its older update time.
  AddSession(QStringLiteral("s-tie"), t1, QStringLiteral("active"), QStringLiteral("2026-01-01T11:00:00"),
             QStringLiteral("2026-01-01T10:01:00"));
  const char* names[] = {"아메리카노", "라떼", "케이크", "쿠키", "우유", "차"};
  // Six items are created a minute apart on s-new; only the second has quantity 2.
  for (int i = 0; i < 6; ++i)
    AddItem(QStringLiteral("i-%1").arg(i), QStringLiteral("s-new"), QString::fromUtf8(names[i]), i == 1 ? 2 : 1,
            QStringLiteral("2026-01-01T10:0%1:00").arg(i));

  const std::vector<TTableInfo> tables = Tables();
  ASSERT_EQ(tables.size(), 4u);
  const TTableInfo& busy = tables[0];
  EXPECT_TRUE(busy.HasActiveOrder);
  EXPECT_EQ(busy.SessionStatus, QStringLiteral("active"));
  EXPECT_EQ(busy.GuestCount, 3);
  // A total above 2^31 checks that the amount is read as a 64-bit value.
  EXPECT_EQ(busy.TotalAmount, 3000000000LL);
  // OrderStartedAt is the created_at of the chosen session, not its update time.
  EXPECT_EQ(busy.OrderStartedAt, QStringLiteral("2026-01-01T10:05:00"));
  // The summary names the first four items by creation time, joined by ", ", adding " x2" only
  // where the quantity is above 1; the fifth and sixth items are dropped with no marker.
  EXPECT_EQ(busy.ItemSummary, QStringLiteral("아메리카노, 라떼 x2, 케이크, 쿠키"));
  EXPECT_FALSE(busy.HasPrePayment);
  EXPECT_FALSE(busy.HasSplitPayment);

  EXPECT_FALSE(tables[1].HasActiveOrder);
  // A table with no active session reports zero guests and an empty summary.
  EXPECT_EQ(tables[1].GuestCount, 0);
  EXPECT_TRUE(tables[1].ItemSummary.isEmpty());

  EXPECT_TRUE(repo_->TableHasActiveOrder(t1));
  EXPECT_FALSE(repo_->TableHasActiveOrder(QStringLiteral("local-hall-table-2")));
  EXPECT_TRUE(repo_->LayoutHasActiveOrders(QStringLiteral("local-layout-hall")));
  // Busy tables are counted per store, so store-b with no sessions reports 0.
  EXPECT_EQ(repo_->CountBusyTables(kStore), 1);
  EXPECT_EQ(repo_->CountBusyTables(QStringLiteral("store-b")), 0);
}

TEST_F(TableLayoutTest, PaymentMarksIgnoreRefundedSettlements) {
  repo_->SeedDefaultLayout(kStore);
  // pre_payment sets HasPrePayment and the split kinds set HasSplitPayment, but only while
  // refund_status is not 'completed'; 'pending' still counts, and 'full' sets neither.
  struct Case {
    const char* kind;
    const char* refund;
    bool prePayment;
    bool split;
  } cases[] = {
      {"pre_payment", "none", true, false},      {"pre_payment", "completed", false, false},
      {"amount_split", "none", false, true},     {"equal_split", "pending", false, true},
      {"item_split", "completed", false, false}, {"full", "none", false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1/%2").arg(QLatin1String(c.kind), QLatin1String(c.refund)).toStdString());
    const QString session = QStringLiteral("s-%1").arg(++n);
    // Closing every earlier session leaves this iteration's session as the only active one on
    // table 2.
    Exec(QStringLiteral("UPDATE table_orders SET status = 'closed'"));
    AddSession(session, QStringLiteral("local-hall-table-2"), QStringLiteral("active"),
               QStringLiteral("2026-01-01T10:00:00"));
    AddSettlement(QStringLiteral("st-%1").arg(n), session, QLatin1String(c.kind), QLatin1String(c.refund));
    // Index 1 is table 2 in the listing's sort order.
    const TTableInfo table = Tables()[1];
    EXPECT_TRUE(table.HasActiveOrder);
    EXPECT_EQ(table.HasPrePayment, c.prePayment);
    EXPECT_EQ(table.HasSplitPayment, c.split);
  }
}

TEST_F(TableLayoutTest, WritesTrimNamesAndNumberSortOrders) {
  TTableLayoutInfo layout;
  // An empty store starts at 10; after a layout at 35 the next value is 45, the highest plus 10.
  EXPECT_EQ(repo_->NextLayoutSortOrder(kStore), 10);
  // The name is trimmed, including the tab.
  repo_->AddLayout(kStore, QStringLiteral("  2층 \t"), layout, 35);
  EXPECT_EQ(layout.Name, QStringLiteral("2층"));
  // New layouts get a generated 36-character id rather than a fixed local id.
  EXPECT_EQ(layout.LayoutId.size(), 36);
  EXPECT_EQ(repo_->NextLayoutSortOrder(kStore), 45);

  EXPECT_EQ(repo_->NextTableSortOrder(layout.LayoutId), 10);
  EXPECT_FALSE(repo_->LayoutHasTables(layout.LayoutId));
  TTableInfo table;
  // AddTable trims the name and places the table at x 24 with width 160; SessionStatus stays empty
  // because only the listing fills it.
  repo_->AddTable(layout.LayoutId, QStringLiteral(" 창가 1 "), table, 35);
  EXPECT_EQ(table.Name, QStringLiteral("창가 1"));
  EXPECT_EQ(table.PosX, 24);
  EXPECT_EQ(table.Width, 160);
  EXPECT_TRUE(table.SessionStatus.isEmpty());
  EXPECT_EQ(repo_->NextTableSortOrder(layout.LayoutId), 45);
  EXPECT_TRUE(repo_->LayoutHasTables(layout.LayoutId));

  // Moving a table to another group is an update.
  repo_->SeedDefaultLayout(QStringLiteral("store-b"));
  table.LayoutId = QStringLiteral("local-layout-hall");
  table.Name = QStringLiteral(" Bar ");
  table.PosX = 300.5;
  table.Height = 99;
  // Changing LayoutId and calling UpdateTable moves the table; the name is trimmed and the
  // fractional x and new height are kept.
  repo_->UpdateTable(table);
  EXPECT_FALSE(repo_->LayoutHasTables(layout.LayoutId));
  const std::vector<TTableInfo> hall = Tables();
  ASSERT_EQ(hall.size(), 5u);
  // The moved table lists last because its sort order 35 is above the hall's 1 to 4.
  EXPECT_EQ(hall[4].Name, QStringLiteral("Bar"));
  EXPECT_EQ(hall[4].PosX, 300.5);
  EXPECT_EQ(hall[4].Height, 99);

  layout.Name = QStringLiteral(" Roof ");
  layout.SortOrder = 5;
  // UpdateLayout trims the name and writes the new sort order.
  repo_->UpdateLayout(layout);
  std::vector<TTableLayoutInfo> layouts;
  repo_->ListLayouts(kStore, layouts);
  ASSERT_EQ(layouts.size(), 1u);
  EXPECT_EQ(layouts[0].Name, QStringLiteral("Roof"));
  EXPECT_EQ(layouts[0].SortOrder, 5);
}

TEST_F(TableLayoutTest, ReorderWritesEachSortOrderAndAnEmptyListTouchesNothing) {
  repo_->SeedDefaultLayout(kStore);
  int commits = 0;
  // Counts COMMIT statements to show how many transactions each reorder opens.
  Db().SetFaultHook([&](const QString& sql) {
    if (sql == QLatin1String("COMMIT")) ++commits;
  });
  // Empty lists return without opening a transaction, so no COMMIT is seen.
  repo_->ReorderTables({});
  repo_->ReorderLayouts({});
  EXPECT_EQ(commits, 0);

  std::vector<TTableInfo> tables = Tables();
  std::reverse(tables.begin(), tables.end());
  // The reversed list is given sort orders 10 to 40, so table 4 sorts first afterwards.
  for (std::size_t i = 0; i < tables.size(); ++i) tables[i].SortOrder = static_cast<int>(i + 1) * 10;
  repo_->ReorderTables(tables);
  // All four updates share one transaction and one COMMIT.
  EXPECT_EQ(commits, 1);
  Db().SetFaultHook({});

  QStringList order;
  for (const TTableInfo& t : Tables()) order.append(t.Name);
  EXPECT_EQ(order, (QStringList{"4", "3", "2", "1"}));
}

TEST_F(TableLayoutTest, AFailedWriteLeavesNothingBehind) {
  repo_->SeedDefaultLayout(kStore);
  std::vector<TTableInfo> tables = Tables();
  for (TTableInfo& t : tables) t.SortOrder += 100;
  // The third of four updates fails: the first two must not stay.
  int updates = 0;
  Db().SetFaultHook([&](const QString& sql) {
    // Throws on the third table update, after two have already run inside the transaction.
    if (sql.startsWith(QLatin1String("UPDATE restaurant_tables")) && ++updates == 3)
      throw DbError(QStringLiteral("injected"), 1);
  });
  EXPECT_THROW(repo_->ReorderTables(tables), DbError);
  Db().SetFaultHook({});
  EXPECT_FALSE(Db().GetInTransaction());
  // The highest sort order is still the seeded 4: the first two +100 updates were rolled back.
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT MAX(sort_order) FROM restaurant_tables")), 4);
}

TEST_F(TableLayoutTest, DeletesCascadeButASettledSessionBlocksTheDelete) {
  repo_->SeedDefaultLayout(kStore);
  AddSession(QStringLiteral("s-1"), QStringLiteral("local-hall-table-1"), QStringLiteral("closed"),
             QStringLiteral("2026-01-01T10:00:00"));
  AddItem(QStringLiteral("i-1"), QStringLiteral("s-1"), QStringLiteral("Tea"), 1, QStringLiteral("2026-01-01T10:00:00"));
  // Deleting a table also removes the items of its sessions.
  repo_->DeleteTable(QStringLiteral("local-hall-table-1"));
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM table_order_items")), 0);

  AddSession(QStringLiteral("s-2"), QStringLiteral("local-hall-table-2"), QStringLiteral("closed"),
             QStringLiteral("2026-01-01T10:00:00"));
  AddSettlement(QStringLiteral("st-1"), QStringLiteral("s-2"), QStringLiteral("pre_payment"), QStringLiteral("none"));
  // A settlement references the session on table 2, so the layout delete fails, rolls back, and
  // leaves all three remaining tables.
  EXPECT_THROW(repo_->DeleteLayout(QStringLiteral("local-layout-hall")), DbError);
  EXPECT_FALSE(Db().GetInTransaction());
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM restaurant_tables")), 3);

  // A table with no settled session can still be deleted on its own.
  repo_->DeleteTable(QStringLiteral("local-hall-table-3"));
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM restaurant_tables")), 2);
}

TEST_F(TableLayoutTest, SchemaAddsMissingColumnsOnceAndTheQueryIndexes) {
  // An older database: the session tables without the discount, split and tax columns.
  Exec(QStringLiteral("DROP TABLE table_order_item_options"));
  // Tables are dropped child first, so no foreign key points at a dropped table.
  Exec(QStringLiteral("DROP TABLE table_order_items"));
  Exec(QStringLiteral("DROP TABLE table_orders"));
  Exec(QStringLiteral("CREATE TABLE table_orders (table_order_id TEXT PRIMARY KEY, table_id TEXT NOT NULL, "
                      "store_profile_id TEXT NOT NULL, order_id TEXT, guest_count INTEGER NOT NULL DEFAULT 0, "
                      "status TEXT NOT NULL DEFAULT 'active', note TEXT, total_amount INTEGER NOT NULL DEFAULT 0, "
                      "created_at TEXT NOT NULL, closed_at TEXT, updated_at TEXT NOT NULL)"));
  Exec(QStringLiteral("CREATE TABLE table_order_items (table_order_item_id TEXT PRIMARY KEY, table_order_id TEXT "
                      "NOT NULL, menu_id TEXT, menu_name_snapshot TEXT NOT NULL, quantity INTEGER NOT NULL DEFAULT 1, "
                      "price_snapshot INTEGER NOT NULL DEFAULT 0, note TEXT, created_at TEXT NOT NULL, updated_at "
                      "TEXT NOT NULL)"));
  // A row written before the upgrade checks that the added columns are filled with their defaults.
  Exec(QStringLiteral("INSERT INTO table_order_items (table_order_item_id, table_order_id, menu_name_snapshot, "
                      "created_at, updated_at) VALUES ('i', 's', 'Tea', 'x', 'x')"));

  repo_->EnsureSchema();
  // A second run must see the columns already present and not try to add them again.
  repo_->EnsureSchema();

  const auto columnCount = [](const char* table, const char* column) {
    Statement q = Db().NewQuery(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(:t) WHERE name = :c"));
    q.Bind("t", QLatin1String(table)).Bind("c", QLatin1String(column));
    return q.Step() ? q.Int64(0) : -1;
  };
  for (const char* column : {"auto_discount_kind", "manual_discount_value", "paid_quantity", "tax_treatment_snapshot"})
    EXPECT_EQ(columnCount("table_order_items", column), 1) << column;
  EXPECT_EQ(columnCount("table_orders", "order_discount_kind"), 1);
  // The old row now reads paid_quantity 0, tax treatment 'taxable' and manual discount kind
  // 'none'.
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM table_order_items WHERE paid_quantity = 0 AND "
                                                "tax_treatment_snapshot = 'taxable' AND manual_discount_kind = "
                                                "'none'")),
            1);
  // Each index the repository's queries use must exist exactly once after the upgrade.
  for (const char* index : {"idx_table_layouts_store_profile_id", "idx_restaurant_tables_layout_id",
                            "idx_table_orders_table_id_status", "idx_table_order_item_options_item_id",
                            "idx_table_order_items_table_order_id", "idx_table_orders_order_id"}) {
    Statement q = Db().NewQuery(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = :n"));
    q.Bind("n", QLatin1String(index));
    EXPECT_TRUE(q.Step() && q.Int64(0) == 1) << index;
  }
}

}  // namespace
