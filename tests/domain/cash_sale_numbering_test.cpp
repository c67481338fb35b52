// A cash sale is stored with one commit, its daily number taken inside that
// commit's transaction (a card sale: inside the first of its two); a sale that
// fails or is killed before its commit must never leave two orders of a day
// under one number.
#include "domain/sales_flow_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"

#include "order_fixtures.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <random>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

using OrderFixtures::Count;
using OrderFixtures::ScalarText;

QString Store() { return TStoreContextService::CurrentStoreProfileId(); }

void AddCoffee(TSalesFlowService& flow, std::int64_t price) {
  flow.Cart().AddLine(QStringLiteral("menu-%1").arg(price), QStringLiteral("아메리카노"), TTaxTreatment::ttTaxable, 1,
                      {}, price);
}

// Every display number of the day, in order of sequence.
QString StoredNumbers() {
  return ScalarText("SELECT IFNULL(group_concat(display_order_no, ' '), '') FROM (SELECT display_order_no FROM orders "
                    "ORDER BY terminal_daily_sequence)");
}

std::int64_t Twins() {
  return Count("SELECT COUNT(*) FROM (SELECT 1 FROM orders WHERE display_order_no IS NOT NULL "
               "GROUP BY business_date, display_order_no HAVING COUNT(*) > 1)");
}

class CashSaleNumberingTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
  }
  void TearDown() override {
    Db().SetFaultHook({});
    DbTest::TearDown();
  }

  static std::unique_ptr<TSalesFlowService> NewFlow() {
    auto flow = std::make_unique<TSalesFlowService>();
    flow->TerminalId = TStoreContextService::CurrentTerminalId();
    return flow;
  }

  ScopedClock clock_{QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0))};
};

TEST_F(CashSaleNumberingTest, ACashSaleIsStoredWithOneCommit) {
  auto flow = NewFlow();
  for (int sale = 1; sale <= 3; ++sale) {
    flow->StartNewOrder();
    AddCoffee(*flow, 4'000);
    const int commitsBefore = Db().Stats().flushes;
    flow->FinalizeLocal(Store(), QStringLiteral("cash"), {});
    EXPECT_EQ(Db().Stats().flushes - commitsBefore, 1) << "sale " << sale;
  }
  EXPECT_EQ(StoredNumbers(), QStringLiteral("20260302-01-0001 20260302-01-0002 20260302-01-0003"));
  EXPECT_EQ(Count("SELECT last_sequence FROM order_daily_counters"), 3);
}

// The card road writes twice by design (the order with its approval, then the
// payment); its first transaction takes the number, and a failure there gives
// the number up as the cash road does.
TEST_F(CashSaleNumberingTest, ACardSaleTakesItsNumberInItsFirstOfTwoCommits) {
  const std::vector<TOrderPaymentEntry> tenders{
      {QStringLiteral("card"), 5'000, QStringLiteral("APR-1"), TAppClock::Now()}};
  auto flow = NewFlow();
  for (int sale = 1; sale <= 2; ++sale) {
    flow->StartNewOrder();
    AddCoffee(*flow, 5'000);
    const int commitsBefore = Db().Stats().flushes;
    const TPaymentAttemptDraft attempt = flow->BeginExternalPayment(Store(), QStringLiteral("card"), tenders);
    flow->FinalizeExternal(attempt.PaymentAttemptId, QStringLiteral("card"), tenders);
    EXPECT_EQ(Db().Stats().flushes - commitsBefore, 2) << "sale " << sale;
  }
  EXPECT_EQ(StoredNumbers(), QStringLiteral("20260302-01-0001 20260302-01-0002"));

  for (const char* failing : {"INSERT INTO order_items", "INSERT OR REPLACE INTO payment_attempts",
                              "UPDATE payment_attempts SET approval_status = :status", "COMMIT"}) {
    SCOPED_TRACE(failing);
    auto failed = NewFlow();
    AddCoffee(*failed, 5'000);
    const QString needle = QString::fromLatin1(failing);
    Db().SetFaultHook([needle](const QString& sql) {
      if (sql.contains(needle)) throw DbError(QStringLiteral("injected failure at %1").arg(needle), SQLITE_IOERR);
    });
    EXPECT_ANY_THROW(failed->BeginExternalPayment(Store(), QStringLiteral("card"), tenders));
    Db().SetFaultHook({});
    EXPECT_TRUE(failed->DisplayOrderNo.isEmpty()) << failed->DisplayOrderNo.toStdString();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM orders"), 2);
    EXPECT_EQ(Count("SELECT last_sequence FROM order_daily_counters"), 2);
  }
}

// A sale that fails at any write of its transaction stores nothing, its number
// included; the flow forgets the number, so when another sale takes it in the
// meantime, the retry gets the next one instead of a twin.
TEST_F(CashSaleNumberingTest, AFailedSaleGivesItsNumberUpAndNeverSharesIt) {
  for (const char* failing : {"INSERT INTO order_items", "INSERT INTO order_payments", "UPDATE orders SET order_status",
                              "COMMIT"}) {
    SCOPED_TRACE(failing);
    Db().ExecSql(QStringLiteral("DELETE FROM order_payments; DELETE FROM payment_attempts; DELETE FROM order_items; "
                                "DELETE FROM order_tax_lines; DELETE FROM order_status_logs; DELETE FROM orders; "
                                "DELETE FROM order_daily_counters;"));
    auto failed = NewFlow();
    AddCoffee(*failed, 5'000);
    const QString needle = QString::fromLatin1(failing);
    Db().SetFaultHook([needle](const QString& sql) {
      if (sql.contains(needle)) throw DbError(QStringLiteral("injected failure at %1").arg(needle), SQLITE_IOERR);
    });
    EXPECT_ANY_THROW(failed->FinalizeLocal(Store(), QStringLiteral("cash"), {}));
    Db().SetFaultHook({});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM orders"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM order_daily_counters"), 0);
    EXPECT_TRUE(failed->DisplayOrderNo.isEmpty()) << failed->DisplayOrderNo.toStdString();
    EXPECT_EQ(failed->TerminalDailySequence, 0);

    auto other = NewFlow();
    AddCoffee(*other, 3'000);
    other->FinalizeLocal(Store(), QStringLiteral("cash"), {});
    failed->FinalizeLocal(Store(), QStringLiteral("cash"), {});
    EXPECT_EQ(other->DisplayOrderNo, QStringLiteral("20260302-01-0001"));
    EXPECT_EQ(failed->DisplayOrderNo, QStringLiteral("20260302-01-0002"));
    EXPECT_EQ(StoredNumbers(), QStringLiteral("20260302-01-0001 20260302-01-0002"));
  }
}

// A number shown before the payment (a receipt preview takes it in a step of its
// own) is the order's: a failed sale keeps it and the retry stores it.
TEST_F(CashSaleNumberingTest, ANumberTakenBeforeThePaymentSurvivesAFailedSale) {
  auto flow = NewFlow();
  AddCoffee(*flow, 5'000);
  EXPECT_EQ(flow->BuildOrderDraft(Store()).DisplayOrderNo, QStringLiteral("20260302-01-0001"));
  Db().SetFaultHook([](const QString& sql) {
    if (sql.contains(QStringLiteral("INSERT INTO order_payments"))) throw DbError(QStringLiteral("injected"), SQLITE_IOERR);
  });
  EXPECT_ANY_THROW(flow->FinalizeLocal(Store(), QStringLiteral("cash"), {}));
  Db().SetFaultHook({});
  EXPECT_EQ(flow->DisplayOrderNo, QStringLiteral("20260302-01-0001"));

  auto other = NewFlow();
  AddCoffee(*other, 3'000);
  other->FinalizeLocal(Store(), QStringLiteral("cash"), {});
  flow->FinalizeLocal(Store(), QStringLiteral("cash"), {});
  EXPECT_EQ(other->DisplayOrderNo, QStringLiteral("20260302-01-0002"));
  EXPECT_EQ(StoredNumbers(), QStringLiteral("20260302-01-0001 20260302-01-0002"));
}

// The program killed during cash sales, on odd rounds while a sale's transaction
// holds its freshly taken number, on even rounds at a random moment: every sale
// the child reported as stored is stored and paid under the number it reported,
// nothing half-written is left, no number of the day is shared, and the sales
// after the restart go on without a twin.
TEST_F(CashSaleNumberingTest, AKilledCashSaleNeverLeavesATwinNumber) {
  TdmDatabase::FreeGlobal();  // each child opens its own connection
  std::mt19937 random(20260302);
  constexpr int kRounds = 10;
  QStringList reported;
  for (int round = 0; round < kRounds; ++round) {
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(progress[0]);
      try {
        TdmDatabase::EnsureGlobal();
        const bool holdInside = round % 2 == 1;
        // Inside the sale's transaction, after its number was taken: tell the
        // parent and wait there for the kill.
        Db().SetFaultHook([&](const QString& sql) {
          if (!holdInside || !sql.contains(QStringLiteral("INSERT INTO order_payments"))) return;
          const char inside = 'T';
          if (write(progress[1], &inside, 1) != 1) _exit(3);
          pause();
        });
        TSalesFlowService flow;
        flow.TerminalId = TStoreContextService::CurrentTerminalId();
        for (int sale = 0;; ++sale) {
          AddCoffee(flow, 1'000 + 500 * (sale % 5));
          flow.FinalizeLocal(Store(), QStringLiteral("cash"), {});
          const QByteArray line = flow.DisplayOrderNo.toLatin1() + '\n';
          if (write(progress[1], line.constData(), static_cast<size_t>(line.size())) != line.size()) _exit(3);
          flow.StartNewOrder();
        }
      } catch (...) {
        _exit(4);
      }
    }
    close(progress[1]);
    // Numbers of the stored sales, one a line; 'T' when the child waits inside a sale.
    QByteArray received;
    const auto readUntil = [&](auto done) {
      char c = 0;
      while (!done()) {
        ASSERT_EQ(read(progress[0], &c, 1), 1) << "the child stopped selling";
        received.append(c);
      }
    };
    if (round % 2 == 1) {
      readUntil([&] { return received.endsWith('T'); });
      received.chop(1);
    } else {
      readUntil([&] { return received.count('\n') >= 2; });
      usleep(std::uniform_int_distribution<useconds_t>(0, 20'000)(random));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Lines written before the kill are the sales the child called stored.
    char rest[256];
    ssize_t n = 0;
    while ((n = read(progress[0], rest, sizeof rest)) > 0) received.append(rest, n);
    close(progress[0]);
    EXPECT_TRUE(WIFSIGNALED(status)) << "child ended with " << WEXITSTATUS(status);
    for (const QByteArray& number : received.split('\n'))
      if (!number.isEmpty()) reported << QString::fromLatin1(number);
  }

  TdmDatabase::EnsureGlobal();
  EXPECT_EQ(ScalarText("PRAGMA integrity_check"), QStringLiteral("ok"));
  EXPECT_EQ(Twins(), 0);
  for (const QString& number : reported)
    EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM orders WHERE display_order_no = '%1' AND "
                                                   "payment_status = 'paid' AND order_status = 'CONFIRMED'")
                                        .arg(number)),
              1)
        << number.toStdString();
  // The cash road leaves no order without its payment and finalised attempt.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders o WHERE o.payment_status <> 'paid' "
                  "OR NOT EXISTS (SELECT 1 FROM order_payments p WHERE p.order_id = o.order_id) "
                  "OR NOT EXISTS (SELECT 1 FROM payment_attempts a WHERE a.order_id = o.order_id "
                  "AND a.finalization_status = 'finalized')"),
            0);
  EXPECT_GE(Count("SELECT COUNT(*) FROM orders"), static_cast<std::int64_t>(reported.size()));

  auto flow = NewFlow();
  for (int sale = 0; sale < 3; ++sale) {
    flow->StartNewOrder();
    AddCoffee(*flow, 2'000);
    flow->FinalizeLocal(Store(), QStringLiteral("cash"), {});
    EXPECT_FALSE(reported.contains(flow->DisplayOrderNo)) << flow->DisplayOrderNo.toStdString();
  }
  EXPECT_EQ(Twins(), 0);
  EXPECT_EQ(Count("SELECT MAX(terminal_daily_sequence) FROM orders"),
            Count("SELECT COUNT(*) FROM orders"));  // no gap left by a kill either: nothing was printed under it
}

}  // namespace
