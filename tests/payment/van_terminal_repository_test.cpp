/*
 * Tests TVanTerminalRepository against a test database: reading a terminal's VAN settings, writing
 * the default manual row only once, and saving edits. Each test first inserts the parent terminals
 * row that the van_terminals foreign key needs and runs on a clock it advances by hand, so
 * timestamps can be compared as text. Rows are read back with raw SQL, so NULL columns and stored
 * timestamps are checked as written rather than through the repository's own mapping.
 */
#include "data/database.h"
#include "payment/van_terminal_repository.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

namespace {

const QString kTerminal = QStringLiteral("local-default-terminal");

class VanTerminalRepositoryTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // INSERT OR IGNORE keeps SetUp from failing if the terminal row already exists.
    Db().NewQuery(QStringLiteral("INSERT OR IGNORE INTO terminals (terminal_id, terminal_code) VALUES (:id, '01')"))
        .Bind("id", kTerminal)
        .Exec();
  }

  // Raw values of the single van_terminals row; the null flags come from IS NULL checks, so a
  // stored NULL is told apart from an empty string.
  struct Row {
    QString id, provider, name, type, created, updated;
    bool tidNull = false, host_null = false, port_null = false;
    std::int64_t fallback = 0;
  };
  Row ReadRow() {
    Statement q = Db().NewQuery(QStringLiteral(
        "SELECT van_terminal_id, provider_id, display_name, connection_type, created_at, updated_at, "
        "terminal_tid IS NULL, connection_value1 IS NULL, connection_value2 IS NULL, allow_manual_fallback "
        "FROM van_terminals WHERE terminal_id = :t"));
    q.Bind("t", kTerminal);
    // Fails the test when the terminal has no row, instead of quietly returning empty fields.
    EXPECT_TRUE(q.Step());
    return Row{q.Text(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4), q.Text(5),
               q.Int64(6) != 0, q.Int64(7) != 0, q.Int64(8) != 0, q.Int64(9)};
  }
  std::int64_t RowCount() { return Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM van_terminals")); }

  // Clock that only moves when a test advances it, so created_at and updated_at are predictable.
  ScopedClock clock_{QDateTime(QDate(2026, 3, 2), QTime(9, 15, 0))};
  TVanTerminalRepository repo_;
};

TEST_F(VanTerminalRepositoryTest, NoRowReadsAsFalseWithAClearedConfig) {
  TVanTerminalConfig config;
  config.ProviderId = QStringLiteral("stale");
  // A miss returns false and also clears the output config, so fields left in a reused object do
  // not survive.
  EXPECT_FALSE(repo_.GetByTerminal(kTerminal, config));
  EXPECT_TRUE(config.ProviderId.isEmpty());
}

TEST_F(VanTerminalRepositoryTest, DefaultRowIsManualAndWrittenOnce) {
  repo_.InsertDefault(kTerminal);
  const Row first = ReadRow();
  EXPECT_EQ(first.provider, QStringLiteral("manual"));
  EXPECT_EQ(first.name, QStringLiteral("수동 승인"));
  EXPECT_EQ(first.type, QStringLiteral("manual"));
  EXPECT_TRUE(first.tidNull && first.host_null && first.port_null);
  EXPECT_EQ(first.fallback, 1);
  EXPECT_EQ(first.created, QStringLiteral("2026-03-02T09:15:00"));
  EXPECT_EQ(first.updated, first.created);
  // Thirty-six characters is the length of a hyphenated UUID in text form.
  EXPECT_EQ(first.id.size(), 36);

  // One minute on, a second InsertDefault leaves the row count at one and updated_at unchanged, so
  // the default is only written when missing.
  clock_.Get().AdvanceMs(60000);
  repo_.InsertDefault(kTerminal);
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(ReadRow().updated, first.updated);

  TVanTerminalConfig config;
  ASSERT_TRUE(repo_.GetByTerminal(kTerminal, config));
  EXPECT_EQ(config.VanTerminalId, first.id);
  EXPECT_EQ(config.TerminalId, kTerminal);
  EXPECT_EQ(config.ConnectionType, TVanConnectionType::Manual);
  EXPECT_TRUE(config.TerminalTid.isEmpty());
}

TEST_F(VanTerminalRepositoryTest, SaveKeepsCreatedAtStampsUpdatedAtAndStoresBlanksAsNull) {
  repo_.InsertDefault(kTerminal);
  TVanTerminalConfig config;
  ASSERT_TRUE(repo_.GetByTerminal(kTerminal, config));
  config.ProviderId = QStringLiteral("daou_vc");
  config.DisplayName = QStringLiteral("DAOU (IC)");
  // A blank-only TID and an empty port are stored as NULL while the host is kept as given.
  config.TerminalTid = QStringLiteral("  ");
  config.ConnectionType = TVanConnectionType::TcpAgent;
  config.ConnectionValue1 = QStringLiteral("127.0.0.1");
  config.ConnectionValue2 = QString();

  // One hour on: Save must move updated_at by exactly that hour and leave created_at as the insert
  // wrote it.
  clock_.Get().AdvanceMs(3600 * 1000);
  repo_.Save(config);

  const Row row = ReadRow();
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(row.id, config.VanTerminalId);
  EXPECT_EQ(row.created, QStringLiteral("2026-03-02T09:15:00"));
  EXPECT_EQ(row.updated, QStringLiteral("2026-03-02T10:15:00"));
  EXPECT_EQ(row.type, QStringLiteral("tcp_agent"));
  EXPECT_TRUE(row.tidNull);
  EXPECT_FALSE(row.host_null);
  EXPECT_TRUE(row.port_null);
  EXPECT_EQ(row.fallback, 1);

  TVanTerminalConfig back;
  ASSERT_TRUE(repo_.GetByTerminal(kTerminal, back));
  EXPECT_EQ(back.ProviderId, QStringLiteral("daou_vc"));
  EXPECT_EQ(back.ConnectionType, TVanConnectionType::TcpAgent);
  EXPECT_EQ(back.ConnectionValue1, QStringLiteral("127.0.0.1"));
}

TEST_F(VanTerminalRepositoryTest, SaveWithoutARowIdNeverStoresAnEmptyKey) {
  TVanTerminalConfig config;
  config.TerminalId = kTerminal;
  config.ProviderId = QStringLiteral("manual");
  config.DisplayName = QStringLiteral("수동 승인");
  repo_.Save(config);
  const QString firstId = ReadRow().id;
  EXPECT_EQ(firstId.size(), 36);

  // The settings screen saving again without the id keeps the same row.
  config.DisplayName = QStringLiteral("카운터");
  // A row count of one and the unchanged id show the second save matched the existing row by
  // terminal rather than by the empty row id.
  repo_.Save(config);
  EXPECT_EQ(RowCount(), 1);
  EXPECT_EQ(ReadRow().id, firstId);
  EXPECT_EQ(ReadRow().name, QStringLiteral("카운터"));
}

TEST_F(VanTerminalRepositoryTest, FailedSaveRollsBackAndRaises) {
  repo_.InsertDefault(kTerminal);
  TVanTerminalConfig config;
  config.TerminalId = QStringLiteral("no-such-terminal");  // foreign key to terminals
  config.ProviderId = QStringLiteral("manual");
  config.DisplayName = QStringLiteral("x");
  // The unknown terminal breaks the foreign key, so Save must throw DbError, leave no transaction
  // open and keep the existing default row.
  EXPECT_THROW(repo_.Save(config), DbError);
  EXPECT_FALSE(Db().GetInTransaction());
  EXPECT_EQ(RowCount(), 1);
}

}  // namespace
