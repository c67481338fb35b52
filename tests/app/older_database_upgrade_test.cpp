// A database written by an older version of the program, opened by this one
// as it opens every database at start-up: the paid parts of its tables get the
// VAT and supply value their table's roads give them, the parts add up to their
// tables, and what changed goes to the store server again. The databases are
// SQL text in tests/fixtures (see the README there).
#include "app_bootstrap.h"

#include "assistant/sales_ai_daily_figures.h"
#include "core/app_error.h"
#include "data/database.h"
#include "data/local_migration_runner.h"
#include "data/store_context_service.h"
#include "data/table_layout_repository.h"
#include "domain/sales_flow_service.h"
#include "sync/sales_sync_service.h"

#include "support/scoped_env.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

namespace {

using Figures = std::tuple<std::int64_t, std::int64_t, std::int64_t>;  // paid, supply value, VAT

// One table of the older database, known by the time it was opened, and the
// figures its parts end with, in the order they were paid.
struct TableCase {
  const char* Name;
  const char* OpenedAt;
  std::vector<Figures> Parts;
  Figures Table;  // what the table was paid, its supply value and VAT
};

// 10 March at 10 % VAT; 11 March at 10.5 %, the owner changed it that morning:
// each table keeps the rate it was sold at. Rice cake is exempt.
const TableCase kTables[] = {
    // Salad x2 at 9,900, latte 4,400, steak 31,900: 56,100 with 5,100 VAT. Salad
    // and latte paid by items, then salad and steak by items, the rest of the
    // table; its running order still held the whole table.
    {"ItemsThenTheRestByItems", "2026-03-10T11:33:00",
     {{14300, 13000, 1300}, {41800, 38000, 3800}}, {56100, 51000, 5100}},
    // Pasta x2 at 15,000, coffee x3 at 4,500, rice cake 7,000: 50,500 with 3,954
    // VAT at 10 %. Amounts take their share of what is left: 8,600 of 50,500,
    // then 9,900 of the 41,900 left.
    {"AmountsThenTheRestByAmount", "2026-03-10T11:42:00",
     {{8600, 7927, 673}, {9900, 9125, 775}, {32000, 29494, 2506}}, {50500, 46546, 3954}},
    {"EqualSharesTheLastTheRest", "2026-03-10T11:54:00",
     {{16834, 15516, 1318}, {16833, 15515, 1318}, {16833, 15515, 1318}}, {50500, 46546, 3954}},
    // Bulgogi x2 at 18,000, beer x4 at 5,000, rice cake: 63,000 with 5,091 VAT.
    {"PrePaymentThenTheBalance", "2026-03-10T12:06:00",
     {{20000, 18384, 1616}, {43000, 39525, 3475}}, {63000, 57909, 5091}},
    // The same 50,500 at 10.5 %: 4,134 VAT. Pasta and two coffees carry what
    // they carry in the table, 4,134 less the 1,853 of what stays.
    {"ItemsThenAnAmountThenTheBalance", "2026-03-11T11:33:00",
     {{24000, 21719, 2281}, {10000, 9301, 699}, {16500, 15346, 1154}}, {50500, 46366, 4134}},
    // After 20,000 by amount the pastas would carry 2,851, more than the 2,497
    // the table has left; the last 500 (coffees and rice cake, capped at what
    // the table owed) carries none.
    {"AnAmountThenItemsThenTheRestByItems", "2026-03-11T11:45:00",
     {{20000, 18363, 1637}, {30000, 27503, 2497}, {500, 500, 0}}, {50500, 46366, 4134}},
    {"AShareThenEveryItemLeft", "2026-03-11T11:57:00",
     {{16834, 15456, 1378}, {33666, 30910, 2756}}, {50500, 46366, 4134}},
    // Rice cake x2, coffee x2: 23,000 with 855 VAT, pre-paid whole, then closed
    // by a payment of nothing.
    {"PrePaidInFullThenClosed", "2026-03-11T12:06:00", {{23000, 22145, 855}, {0, 0, 0}}, {23000, 22145, 855}},
    // Coffee x3 at 4,000, cake 6,500, rice cake, 2,000 off the order: 23,500
    // priced today with 1,568 VAT, while the older version charged 22,073 (its
    // item quote took the discount twice). Two coffees carry 1,568 less the 867
    // of what stays; the rice cake none; the balance the rest.
    {"ItemsWithAnOrderDiscountThenTheBalance", "2026-03-11T12:15:00",
     {{7373, 6672, 701}, {6200, 6200, 0}, {8500, 7633, 867}}, {22073, 20505, 1568}},
    // The closing 32,000 refunded (it keeps its figures) and paid again.
    {"TheClosingAmountRefundedAndPaidAgain", "2026-03-11T12:27:00",
     {{8600, 7896, 704}, {9900, 9090, 810}, {32000, 29380, 2620}, {32000, 29380, 2620}}, {50500, 46366, 4134}},
};

// Still at the table when the program was upgraded: pasta 15,000, coffee x2 at
// 4,500, rice cake, 31,000 with 2,280 VAT; 10,000 pre-paid, one coffee by items.
const char* const kOpenTableAt = "2026-03-11T12:45:00";
const std::vector<Figures> kOpenTableParts = {{10000, 9265, 735}, {4500, 4073, 427}};

// The VAT of each day's paid orders: the tables above, the whole-table sale of
// 10 March (bibimbap x2, 2,000 VAT) and the parts of the open table.
const std::map<QString, std::int64_t> kDayVat = {
    {"20260310", 5100 + 3954 + 3954 + 5091 + 2000},
    {"20260311", 4134 + 4134 + 4134 + 855 + 1568 + 4134 + 735 + 427}};

// Rows read through a connection of their own, so they can be compared with the
// program stopped or its start-up failed.
QStringList Rows(const QString& path, const char* sql) {
  QStringList rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db);
  while (q && sqlite3_step(q) == SQLITE_ROW) {
    QStringList cells;
    for (int i = 0; i < sqlite3_column_count(q); ++i)
      cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, i)));
    rows << cells.join(QLatin1Char(' '));
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  return rows;
}

// What the fill may change: the money of orders and their lines, their tax
// lines, their upload marks, and its markers.
QStringList MoneyRows(const QString& path) {
  QStringList rows = Rows(path,
                          "SELECT order_id, total_amount, net_amount, tax_amount, local_revision, sync_status FROM "
                          "orders ORDER BY order_id");
  rows << Rows(path, "SELECT order_item_id, net_amount, tax_amount FROM order_items ORDER BY order_item_id");
  rows << Rows(path,
               "SELECT order_id, tax_code, rate_bp, base_amount, tax_amount FROM order_tax_lines ORDER BY order_id, "
               "tax_code");
  rows << Rows(path, "SELECT key, value FROM schema_meta WHERE key LIKE 'table_part_tax%' ORDER BY key");
  return rows;
}

std::int64_t Scalar(const QString& sql) {
  Statement q = Db().NewQuery(sql);
  return q.Step() ? q.Int64(0) : 0;
}

QString Text(const QString& sql) {
  Statement q = Db().NewQuery(sql);
  return q.Step() ? q.Text(0) : QString();
}

const TableCase& Named(const std::string& name) {
  for (const TableCase& table : kTables)
    if (name == table.Name) return table;
  throw std::invalid_argument(name);
}

QString Session(const char* openedAt) {
  return Text(QStringLiteral("SELECT table_order_id FROM table_orders WHERE created_at = '%1'").arg(openedAt));
}

// The session's paid and refunded parts, in the order paid.
QStringList PartIds(const QString& session) {
  QStringList ids;
  Statement q = Db().NewQuery(QStringLiteral("SELECT o.order_id FROM orders o JOIN table_order_settlements s ON "
                                             "s.order_id = o.order_id WHERE o.parent_table_order_id = '%1' "
                                             "ORDER BY s.created_at")
                                  .arg(session));
  while (q.Step()) ids << q.Text(0);
  return ids;
}

Figures FiguresOf(const QString& orderId) {
  Statement q = Db().NewQuery(
      QStringLiteral("SELECT total_amount, net_amount, tax_amount FROM orders WHERE order_id = '%1'").arg(orderId));
  return q.Step() ? Figures{q.Int64(0), q.Int64(1), q.Int64(2)} : Figures{};
}

std::vector<Figures> PartsOf(const QString& session) {
  std::vector<Figures> parts;
  for (const QString& id : PartIds(session)) parts.push_back(FiguresOf(id));
  return parts;
}

Figures PaidSum(const QString& session) {
  Statement q = Db().NewQuery(QStringLiteral("SELECT SUM(total_amount), SUM(net_amount), SUM(tax_amount) FROM orders "
                                             "WHERE parent_table_order_id = '%1' AND payment_status = 'paid'")
                                  .arg(session));
  return q.Step() ? Figures{q.Int64(0), q.Int64(1), q.Int64(2)} : Figures{};
}

// Each order's money as stored: its figures, its tax lines and its lines'.
std::map<QString, QString> EveryOrdersMoney() {
  std::map<QString, QString> money;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT o.order_id, o.total_amount || ' ' || o.net_amount || ' ' || o.tax_amount || ' | ' || "
      "IFNULL((SELECT group_concat(x, ' ') FROM (SELECT l.tax_code || ' ' || l.rate_bp || ' ' || l.base_amount || ' ' "
      "|| l.tax_amount AS x FROM order_tax_lines l WHERE l.order_id = o.order_id ORDER BY l.tax_code)), '') || ' | ' "
      "|| IFNULL((SELECT group_concat(x, ' ') FROM (SELECT i.net_amount || ' ' || i.tax_amount AS x FROM order_items "
      "i WHERE i.order_id = o.order_id ORDER BY i.order_item_id)), '') FROM orders o"));
  while (q.Step()) money[q.Text(0)] = q.Text(1);
  return money;
}

// The orders whose money differs from `before`.
QStringList ChangedSince(const std::map<QString, QString>& before) {
  QStringList changed;
  for (const auto& [id, money] : EveryOrdersMoney())
    if (before.count(id) && before.at(id) != money) changed << id;
  return changed;
}

QString RunningOrder(const QString& session) {
  return Text(QStringLiteral("SELECT order_id FROM table_orders WHERE table_order_id = '%1'").arg(session));
}

// Every paid or refunded part is whole in itself: its supply value and VAT make
// up what it paid, none negative, its tax lines add up to its VAT and its
// lines to its figures.
void ExpectEveryPartConsistent() {
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM order_tax_lines l JOIN orders o ON o.order_id = l.order_id WHERE "
                   "o.parent_table_order_id IS NOT NULL AND (l.tax_amount < 0 OR l.base_amount < 0)"),
            0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM order_items i JOIN orders o ON o.order_id = i.order_id WHERE "
                   "o.parent_table_order_id IS NOT NULL AND (i.tax_amount < 0 OR i.net_amount < 0)"),
            0);
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT o.order_id, o.total_amount, o.net_amount, o.tax_amount, "
      "(SELECT IFNULL(SUM(l.tax_amount), 0) FROM order_tax_lines l WHERE l.order_id = o.order_id), "
      "(SELECT IFNULL(SUM(i.net_amount), 0) FROM order_items i WHERE i.order_id = o.order_id), "
      "(SELECT IFNULL(SUM(i.tax_amount), 0) FROM order_items i WHERE i.order_id = o.order_id) "
      "FROM orders o WHERE o.parent_table_order_id IS NOT NULL AND o.payment_status IN ('paid', 'refunded')"));
  while (q.Step()) {
    SCOPED_TRACE(q.Text(0).toStdString());
    EXPECT_EQ(q.Int64(2) + q.Int64(3), q.Int64(1));
    EXPECT_GE(q.Int64(2), 0);
    EXPECT_GE(q.Int64(3), 0);
    EXPECT_EQ(q.Int64(4), q.Int64(3));
    EXPECT_EQ(q.Int64(5), q.Int64(2));
    EXPECT_EQ(q.Int64(6), q.Int64(3));
  }
}

// Each table of kTables ends with its parts' figures; a closed table's paid
// parts and its running order add up to its figures.
void ExpectTable(const TableCase& table) {
  SCOPED_TRACE(table.Name);
  const QString session = Session(table.OpenedAt);
  ASSERT_FALSE(session.isEmpty());
  EXPECT_EQ(PartsOf(session), table.Parts);
  EXPECT_EQ(PaidSum(session), table.Table);
  const QString running = RunningOrder(session);
  EXPECT_EQ(FiguresOf(running), table.Table);
  EXPECT_EQ(Scalar(QString("SELECT SUM(tax_amount) FROM order_tax_lines WHERE order_id = '%1'").arg(running)),
            std::get<2>(table.Table));
}

// The VAT kept for each day among the assistant's figures, the days rebuilt
// from the orders where they are not kept.
std::map<QString, std::int64_t> KeptDayVat() {
  TSalesAiDailyFigures::Prepare({QString(), QStringLiteral("20260310"), QStringLiteral("20260311")});
  std::map<QString, std::int64_t> vat;
  Statement q = Db().NewQuery(QStringLiteral(
      "SELECT f.business_date, f.tax_amount FROM daily_sales_figures f JOIN daily_sales_days d ON d.day_key = "
      "CAST(f.business_date AS INTEGER) AND d.store_profile_id = f.store_profile_id WHERE f.figure = 'sales' "
      "ORDER BY f.business_date"));
  while (q.Step()) vat[q.Text(0)] = q.Int64(1);
  return vat;
}

class OlderDatabaseTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (dmDatabase) Db().SetFaultHook({});
    TdmDatabase::FreeGlobal();
  }

  // The database file as the fixtures hold it, written as sqlite3 reads a dump.
  void WriteDatabase(const QStringList& dumps) {
    QDir().mkpath(env_.DataFolder());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(env_.DatabasePath()).constData(), &db), SQLITE_OK);
    for (const QString& name : dumps) {
      QFile file(QStringLiteral(POS_TEST_FIXTURES "/") + name);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
      char* error = nullptr;
      EXPECT_EQ(sqlite3_exec(db, file.readAll().constData(), nullptr, nullptr, &error), SQLITE_OK)
          << name.toStdString() << ": " << (error ? error : "");
      sqlite3_free(error);
    }
    sqlite3_close(db);
  }

  bool Start() {
    QString error;
    const bool started = TAppBootstrap::Run(error);
    EXPECT_TRUE(started) << error.toStdString();
    return started;
  }

  // The database open with its schema brought up to date, without the steps of
  // start-up that write data (the fill among them).
  static void OpenOnly() {
    TdmDatabase::EnsureGlobal();
    TLocalMigrationRunner::Run();
    TTableLayoutRepository().EnsureSchema();
  }

  // Every order waiting for the upload acknowledged by the store server, at
  // the revision it was sent with.
  static void AcknowledgeUploads() {
    for (const QString& id : TSalesSyncService::SelectPendingOrderIds(1000)) {
      std::int64_t revision = 0;
      TSalesSyncService::BuildPayloadJson(id, revision);
      EXPECT_TRUE(TSalesSyncService::MarkOrderSynced(id, "server-" + id, revision));
    }
  }

  static std::map<QString, std::pair<std::int64_t, QString>> UploadMarks() {
    std::map<QString, std::pair<std::int64_t, QString>> marks;
    Statement q = Db().NewQuery(QStringLiteral("SELECT order_id, local_revision, sync_status FROM orders"));
    while (q.Step()) marks[q.Text(0)] = {q.Int64(1), q.Text(2)};
    return marks;
  }

  // The orders whose figures the upgrade set: sent again, at their next
  // revision; every other order as the server has it.
  static void ExpectSentAgain(const std::map<QString, std::pair<std::int64_t, QString>>& before,
                              const QStringList& changed) {
    const QStringList pending = TSalesSyncService::SelectPendingOrderIds(1000);
    for (const auto& [id, mark] : UploadMarks()) {
      SCOPED_TRACE(id.toStdString());
      ASSERT_TRUE(before.count(id));
      if (changed.contains(id)) {
        EXPECT_EQ(mark, std::make_pair(before.at(id).first + 1, QStringLiteral("local_only")));
        const bool uploaded = Scalar(QString("SELECT COUNT(*) FROM orders WHERE order_id = '%1' AND "
                                             "payment_status IN ('paid', 'refunded')")
                                         .arg(id)) > 0;
        EXPECT_EQ(pending.contains(id), uploaded);
      } else {
        EXPECT_EQ(mark, before.at(id));
      }
    }
  }

  TempAppData env_;
  // No sqlite3 shell for the start-up's diagnostic count.
  ScopedEnv path_{"PATH", QFile::encodeName(env_.Root())};
  ScopedClock clock_{QDateTime(QDate(2026, 3, 14), QTime(19, 0, 0))};
};

TEST_F(OlderDatabaseTest, EveryPartOfEveryTableGetsItsShareOnce) {
  WriteDatabase({"older_table_payments.sql"});
  // The older version had sent every paid order to the store server.
  OpenOnly();
  AcknowledgeUploads();
  const auto before = UploadMarks();
  const auto moneyBefore = EveryOrdersMoney();
  TdmDatabase::FreeGlobal();

  ASSERT_TRUE(Start());
  for (const TableCase& table : kTables) ExpectTable(table);
  ExpectEveryPartConsistent();

  const QString open = Session(kOpenTableAt);
  EXPECT_EQ(PartsOf(open), kOpenTableParts);
  // The open table's running order is the table as last saved, untouched.
  EXPECT_EQ(FiguresOf(RunningOrder(open)), Figures(31000, 28720, 2280));

  // What changed goes to the server again: every part that paid something, and
  // the running orders of the closed tables that did not hold their parts' sum.
  const QStringList changed = ChangedSince(moneyBefore);
  for (const TableCase& table : kTables)
    for (const QString& id : PartIds(Session(table.OpenedAt)))
      if (std::get<0>(FiguresOf(id)) != 0) {
        EXPECT_TRUE(changed.contains(id)) << table.Name;
      }
  // The running order of the table paid by items, then an amount and the
  // balance held the two dishes left when it was last saved: it now holds the
  // table. (The first table's held the whole table already and stays.)
  EXPECT_TRUE(changed.contains(RunningOrder(Session(Named("ItemsThenAnAmountThenTheBalance").OpenedAt))));
  EXPECT_FALSE(changed.contains(RunningOrder(Session(Named("ItemsThenTheRestByItems").OpenedAt))));
  ExpectSentAgain(before, changed);
  const QString closing = PartIds(Session(Named("ItemsThenTheRestByItems").OpenedAt)).at(1);
  std::int64_t revision = 0;
  const QString payload = TSalesSyncService::BuildPayloadJson(closing, revision);
  EXPECT_TRUE(payload.contains("\"netAmount\":38000,\"taxAmount\":3800")) << payload.toStdString();
  EXPECT_EQ(revision, before.at(closing).first + 1);

  // The assistant's figures of the two days count each table's VAT once.
  EXPECT_EQ(KeptDayVat(), kDayVat);

  // A second start changes nothing.
  ShutdownServices();
  const QStringList once = MoneyRows(env_.DatabasePath());
  ASSERT_TRUE(Start());
  EXPECT_EQ(MoneyRows(env_.DatabasePath()), once);

  // The table open at the upgrade is paid today: its parts add up to it.
  TSalesFlowService flow;
  flow.TerminalId = TStoreContextService::CurrentTerminalId();
  int guests = 0;
  ASSERT_TRUE(flow.RestoreActiveTableOrder("local-hall-table-4", guests));
  const std::int64_t balance = flow.GetTableBalance("local-hall-table-4");
  EXPECT_EQ(balance, 31000 - 14500);
  const TPartialSettlementResult last = flow.CommitBalancePayment(
      TStoreContextService::CurrentStoreProfileId(), "local-hall-table-4",
      {{"cash", balance, QString(), TAppClock::Now()}}, "cash", guests);
  ASSERT_TRUE(last.Closed);
  EXPECT_EQ(PaidSum(open), Figures(31000, 28720, 2280));
  EXPECT_EQ(FiguresOf(RunningOrder(open)), Figures(31000, 28720, 2280));
  ExpectEveryPartConsistent();
}

// The first fill of this version left some tables with parts that do not add
// up to them: the whole table's VAT on the part that paid the rest after items,
// items priced at today's rate, shares of a running order that had lost its
// discount. Those tables are filled again once, their rows sent again and the
// assistant's kept days rebuilt; the tables whose parts added up stay as the
// server has them.
TEST_F(OlderDatabaseTest, TablesTheFirstFillLeftOutOfBalanceAreMendedOnce) {
  WriteDatabase({"older_table_payments.sql", "older_table_payments_first_fill.sql"});
  OpenOnly();
  AcknowledgeUploads();
  const auto before = UploadMarks();
  const auto moneyBefore = EveryOrdersMoney();
  const QString steak = Session(Named("ItemsThenTheRestByItems").OpenedAt);
  ASSERT_EQ(PartsOf(steak), (std::vector<Figures>{{14300, 12941, 1359}, {41800, 36700, 5100}}));
  // The days as the assistant kept them from those figures.
  const std::map<QString, std::int64_t> keptWrong = KeptDayVat();
  EXPECT_EQ(keptWrong.at("20260310"), kDayVat.at("20260310") + 1359);
  std::map<QString, std::vector<Figures>> balanced;
  const std::set<std::string> mended = {"ItemsThenTheRestByItems", "ItemsThenAnAmountThenTheBalance",
                                        "ItemsWithAnOrderDiscountThenTheBalance"};
  for (const TableCase& table : kTables)
    if (!mended.count(table.Name)) balanced[table.Name] = PartsOf(Session(table.OpenedAt));
  const std::vector<Figures> openParts = PartsOf(Session(kOpenTableAt));
  TdmDatabase::FreeGlobal();

  // Stopped half-way, the mend leaves nothing behind.
  const QStringList untouched = MoneyRows(env_.DatabasePath());
  TdmDatabase::EnsureGlobal();
  int updates = 0;
  Db().SetFaultHook([&](const QString& sql) {
    if (sql.startsWith("UPDATE orders SET total_amount") && ++updates == 2) throw AppError("disk gone");
  });
  QString error;
  ASSERT_FALSE(TAppBootstrap::Run(error));
  EXPECT_EQ(MoneyRows(env_.DatabasePath()), untouched);

  ASSERT_TRUE(Start());
  for (const TableCase& table : kTables) {
    if (mended.count(table.Name)) {
      ExpectTable(table);
    } else {
      SCOPED_TRACE(table.Name);
      EXPECT_EQ(PartsOf(Session(table.OpenedAt)), balanced.at(table.Name));
    }
  }
  EXPECT_EQ(PartsOf(Session(kOpenTableAt)), openParts);
  ExpectEveryPartConsistent();
  QStringList mendedSessions;
  for (const TableCase& table : kTables)
    if (mended.count(table.Name)) mendedSessions << Session(table.OpenedAt);
  const QStringList changed = ChangedSince(moneyBefore);
  for (const QString& id : changed) {
    const QString session = Text(QString("SELECT COALESCE(o.parent_table_order_id, t.table_order_id) FROM orders o "
                                         "LEFT JOIN table_orders t ON t.order_id = o.order_id WHERE o.order_id = '%1'")
                                     .arg(id));
    EXPECT_TRUE(mendedSessions.contains(session)) << id.toStdString();
  }
  EXPECT_TRUE(changed.contains(PartIds(steak).at(1)));
  ExpectSentAgain(before, changed);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM schema_meta WHERE key = 'table_part_tax_mend'"), 1);

  // The days the mended rows touch are rebuilt with their VAT; the open table
  // keeps the 428 its coffee was given priced alone.
  std::map<QString, std::int64_t> dayVat = kDayVat;
  dayVat["20260311"] += 428 - 427;
  EXPECT_EQ(KeptDayVat(), dayVat);

  ShutdownServices();
  const QStringList once = MoneyRows(env_.DatabasePath());
  ASSERT_TRUE(Start());
  EXPECT_EQ(MoneyRows(env_.DatabasePath()), once);
}

}  // namespace
