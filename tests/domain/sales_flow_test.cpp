/*
 * Tests the checkout paths of TSalesFlowService against the real database. A cash sale is one
 * transaction through FinalizeLocal. A card or mixed sale is BeginExternalPayment, which commits
 * the pending order with its approved attempt, followed by FinalizeExternal, which writes the
 * tenders and confirms. Failures are injected by a fault hook that throws on matching SQL,
 * restarts are mimicked by freeing and reopening the global database, and forked processes supply
 * a concurrent writer and sudden kills. Further cases cover order numbering by business day and
 * the static tender helpers.
 */
#include "domain/sales_flow_service.h"

#include "core/app_clock.h"
#include "core/app_error.h"
#include "core/app_log.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "domain/cart_service.h"
#include "domain/order_payment_repository.h"
#include "domain/order_repository.h"
#include "domain/payment_attempt_repository.h"
#include "payment/van_payment_service.h"
#include "payment/van_provider_registry.h"

#include "order_fixtures.h"
#include "support/temp_env.h"

#include <QFile>

#include <gtest/gtest.h>

#include <random>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

using OrderFixtures::Count;
using OrderFixtures::ScalarText;

const QString kCash = QStringLiteral("cash");
const QString kCard = QStringLiteral("card");

QString Store() { return TStoreContextService::CurrentStoreProfileId(); }

// Fails the statements whose SQL contains `needle`, from its `nth` occurrence on
// for `times` occurrences; "COMMIT" names the commit.
struct FailOn {
  QString needle;
  // nth counts matches from 1, and times is how many consecutive matches from there fail.
  int nth = 1;
  int times = 1;
};

void InstallFaults(std::vector<FailOn> faults) {
  // The hook lambda is not mutable, so its captures are const; the match counts live behind a
  // shared pointer so that each call can advance them. A count rises only when the SQL matches.
  auto seen = std::make_shared<std::vector<int>>(faults.size(), 0);
  Db().SetFaultHook([faults, seen](const QString& sql) {
    for (std::size_t i = 0; i < faults.size(); ++i) {
      const FailOn& f = faults[i];
      if (!sql.contains(f.needle)) continue;
      // With nth 2 and times 1 the window is n = 2 only: the first match passes, the second throws
      // and the third passes.
      const int n = ++(*seen)[i];
      // SQLITE_IOERR makes the injected failure carry SQLite's I/O error code.
      if (n >= f.nth && n < f.nth + f.times)
        throw DbError(QStringLiteral("injected failure at %1").arg(f.needle), SQLITE_IOERR);
    }
  });
}

class SalesFlowTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
    flow_ = std::make_unique<TSalesFlowService>();
    flow_->TerminalId = TStoreContextService::CurrentTerminalId();
  }
  // The fault hook is cleared first, so an injected failure cannot reach the teardown's own
  // statements.
  void TearDown() override {
    Db().SetFaultHook({});
    flow_.reset();
    DbTest::TearDown();
  }
  // The price doubles as the menu id suffix, so coffees at different prices are distinct menu
  // items.
  void AddCoffee(std::int64_t price, int quantity = 1) {
    flow_->Cart().AddLine(QStringLiteral("menu-%1").arg(price), QStringLiteral("아메리카노"), TTaxTreatment::ttTaxable,
                          quantity, {}, price);
  }
  // Only entries whose method is exactly "card" get the approval number, and the others carry an
  // empty one. Every entry is stamped with the pinned clock.
  static std::vector<TOrderPaymentEntry> Tenders(std::initializer_list<std::pair<const char*, std::int64_t>> list,
                                                 const char* approvalNo = "30012345") {
    std::vector<TOrderPaymentEntry> tenders;
    for (const auto& [method, amount] : list)
      tenders.push_back({QString::fromLatin1(method), amount,
                         QString::fromLatin1(method) == QLatin1String("card") ? QString::fromLatin1(approvalNo) : QString(),
                         TAppClock::Now()});
    return tenders;
  }
  // Gives one approval/finalization/recovery triple per attempt, separated by spaces; an empty
  // table yields an empty string rather than NULL.
  static QString AttemptStates() {
    return ScalarText("SELECT IFNULL(group_concat(approval_status || '/' || finalization_status || '/' || "
                      "recovery_status, ' '), '') FROM payment_attempts");
  }
  static QString OrderStates() {
    return ScalarText("SELECT IFNULL(group_concat(order_status || '/' || payment_status, ' '), '') FROM orders");
  }
  // Sums the row counts of orders, items, attempts and tenders, so 0 means a sale left no trace.
  // The daily number counter is not included.
  static std::int64_t Rows() {
    return Count("SELECT (SELECT COUNT(*) FROM orders) + (SELECT COUNT(*) FROM order_items) + "
                 "(SELECT COUNT(*) FROM payment_attempts) + (SELECT COUNT(*) FROM order_payments)");
  }

  // Pinned clock: completed_at and the business date in display numbers come from it.
  ScopedClock clock_{QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0))};
  std::unique_ptr<TSalesFlowService> flow_;
};

TEST_F(SalesFlowTest, ACashSaleIsOneTransactionWithOneTenderAndAFinalizedAttempt) {
  AddCoffee(12'000);
  // With no tenders given, the stored tender is one cash entry for the full 12,000.
  flow_->FinalizeLocal(Store(), kCash, {});
  EXPECT_EQ(OrderStates(), QStringLiteral("CONFIRMED/paid"));
  EXPECT_EQ(AttemptStates(), QStringLiteral("approved/finalized/none"));
  EXPECT_EQ(ScalarText("SELECT payment_method || ' ' || amount || ' ' || IFNULL(approval_no, '-') FROM order_payments"),
            QStringLiteral("cash 12000 -"));
  // The display number joins the business day, the terminal code and a four-digit daily sequence
  // starting at 0001.
  EXPECT_EQ(ScalarText("SELECT completed_at || ' ' || display_order_no || ' ' || payment_method FROM orders"),
            QStringLiteral("2026-03-02T12:00:00 20260302-01-0001 cash"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_items"), 1);

  // The sale logs its order counts: all three must be 1, and the connection must be back in
  // autocommit with no transaction open.
  QFile log(AppLog::CurrentLogFilePath());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("conn_orders=1 ro_orders=1 disk_orders=1 sql_autocommit=True in_txn=False")))
      << text.toStdString();
}

TEST_F(SalesFlowTest, AMixedCardSaleKeepsItsTendersInOrderAndStoresTheApproval) {
  AddCoffee(12'000);
  const auto tendered = Tenders({{"cash", 5'000}, {"card", 7'000}});
  // Begin commits the pending order and an attempt already marked approved, carrying the card
  // tender's approval number.
  const TPaymentAttemptDraft attempt = flow_->BeginExternalPayment(Store(), QStringLiteral("mixed"), tendered);
  // The card was approved before the first transaction, which says so at once.
  EXPECT_EQ(OrderStates(), QStringLiteral("PENDING/pending"));
  EXPECT_EQ(AttemptStates(), QStringLiteral("approved/pending/none"));
  EXPECT_EQ(ScalarText("SELECT approval_no FROM payment_attempts"), QStringLiteral("30012345"));
  // The attempt amount is the cart total, 5,000 + 7,000.
  EXPECT_EQ(attempt.Amount, 12'000);
  EXPECT_EQ(attempt.OrderId, flow_->OrderId);

  flow_->FinalizeExternal(attempt.PaymentAttemptId, QStringLiteral("mixed"), tendered);
  EXPECT_EQ(OrderStates(), QStringLiteral("CONFIRMED/paid"));
  EXPECT_EQ(AttemptStates(), QStringLiteral("approved/finalized/none"));
  EXPECT_EQ(ScalarText("SELECT approval_no FROM payment_attempts"), QStringLiteral("30012345"));
  // Tenders come back in the order they were given.
  const auto tenders = TOrderPaymentRepository().ListByOrder(flow_->OrderId);
  ASSERT_EQ(tenders.size(), 2u);
  EXPECT_EQ(tenders[0].PaymentMethod + tenders[1].PaymentMethod, QStringLiteral("cashcard"));
  // 5,000 + 7,000 × 10 = 75,000 checks both amounts and which one came first in a single
  // comparison.
  EXPECT_EQ(tenders[0].Amount + tenders[1].Amount * 10, 75'000);
}

// A failure before the first commit leaves nothing at all.
TEST_F(SalesFlowTest, FailureBeforeTheFirstCommitLeavesNothing) {
  const struct {
    bool card;
    const char* needle;
  } cases[] = {
      {false, "INSERT INTO order_items"}, {false, "INSERT INTO order_payments"},
      {false, "UPDATE orders SET order_status"}, {false, "COMMIT"},
      {true, "INSERT OR REPLACE INTO payment_attempts"}, {true, "COMMIT"},
  };
  for (const auto& c : cases) {
    // Each case starts from a new order, and Rows() must stay 0, so nothing from an earlier case
    // may remain.
    flow_->StartNewOrder();
    AddCoffee(4'500, 2);
    flow_->BuildOrderDraft(Store());  // the number is taken outside the sale's transaction
    // A single FailOn fails the first statement that contains the needle.
    InstallFaults({{QString::fromLatin1(c.needle)}});
    if (c.card)
      EXPECT_THROW(flow_->BeginExternalPayment(Store(), kCard), DbError) << c.needle;
    else
      EXPECT_THROW(flow_->FinalizeLocal(Store(), kCash, {}), DbError) << c.needle;
    Db().SetFaultHook({});
    // Rows() leaves out the daily counter, so the number taken by BuildOrderDraft does not count.
    EXPECT_EQ(Rows(), 0) << c.needle;
    // The rollback must leave no transaction open.
    EXPECT_TRUE(Db().IsAutocommit());
  }
}

// Between the two transactions the order and its approved attempt are stored:
// after a restart the recovery list shows it, the order is not charged again,
// and the recovery road completes the sale with the tenders that were approved.
TEST_F(SalesFlowTest, AnInterruptionBetweenTheTwoTransactionsLeavesARecoverableAttempt) {
  AddCoffee(9'000);
  const TPaymentAttemptDraft attempt =
      flow_->BeginExternalPayment(Store(), QStringLiteral("mixed"), Tenders({{"card", 6'000}, {"cash", 3'000}}, "APR-9"));
  const QString orderId = flow_->OrderId;
  const QString displayNo = flow_->DisplayOrderNo;
  flow_.reset();
  // Dropping the service and the global connection, then reopening, leaves only what was
  // committed.
  TdmDatabase::FreeGlobal();  // the program stops here
  TdmDatabase::EnsureGlobal();

  EXPECT_EQ(OrderStates(), QStringLiteral("PENDING/pending"));
  EXPECT_EQ(AttemptStates(), QStringLiteral("approved/pending/none"));
  // The recovery list finds the attempt and shows the order's display number.
  const auto listed = TPaymentAttemptRepository().ListRecoveryAttempts();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].PaymentAttemptId, attempt.PaymentAttemptId);
  EXPECT_EQ(listed[0].DisplayOrderNo, displayNo);
  TSalesFlowService again;
  ASSERT_TRUE(again.LoadOrderIntoCart(orderId, false));
  EXPECT_EQ(again.DisplayOrderNo, displayNo);
  // The card was approved before the first transaction: no second charge.
  try {
    // The order is still unpaid in orders, but its approved attempt makes the check refuse, with
    // the recovery marker in the message.
    again.EnsureOrderNotPaid();
    ADD_FAILURE() << "charged again";
  } catch (const AppError& e) {
    EXPECT_TRUE(ExceptionMessage(e).contains(QStringLiteral("복구 필요"))) << ExceptionMessage(e).toStdString();
  }
  EXPECT_THROW(again.BeginExternalPayment(Store(), kCard), AppError);

  TSalesFlowService recovery;
  // Recovery finalizes with the tenders stored on the attempt, in their stored order: card 6,000
  // with APR-9, then cash 3,000.
  recovery.RecoverApprovedAttempt(attempt.PaymentAttemptId);
  EXPECT_EQ(OrderStates(), QStringLiteral("CONFIRMED/paid"));
  EXPECT_EQ(AttemptStates(), QStringLiteral("approved/finalized/none"));
  EXPECT_EQ(ScalarText("SELECT group_concat(payment_method || ' ' || amount || ' ' || IFNULL(approval_no, '-'), ', ') "
                       "FROM (SELECT * FROM order_payments ORDER BY rowid)"),
            QStringLiteral("card 6000 APR-9, cash 3000 -"));
  EXPECT_TRUE(TPaymentAttemptRepository().ListRecoveryAttempts().empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders"), 1);
  // Settled once: a second recovery changes nothing.
  recovery.RecoverApprovedAttempt(attempt.PaymentAttemptId);
  // A second recovery of the same attempt adds no tenders.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_payments"), 2);
}

// The recovery road refuses what it cannot settle, and writes nothing then.
TEST_F(SalesFlowTest, RecoveryRefusesAnUnknownOrUnapprovedAttempt) {
  AddCoffee(3'000);
  // The order and a never-approved attempt are written by hand in one transaction, skipping the
  // card step.
  const TPaymentAttemptDraft attempt = flow_->NewOrderAttempt(kCard);
  {
    DbTransaction tx(Db());
    flow_->OrderRepository().SaveOrder(flow_->BuildOrderDraft(Store()), flow_->Cart().Lines());
    flow_->PaymentAttemptRepository().Upsert(attempt);  // pending: the card was never approved
    tx.Commit();
  }
  TSalesFlowService recovery;
  // An unknown id and an unapproved attempt both throw, and the order stays pending with no
  // tenders.
  EXPECT_THROW(recovery.RecoverApprovedAttempt(QStringLiteral("no-such-attempt")), AppError);
  EXPECT_THROW(recovery.RecoverApprovedAttempt(attempt.PaymentAttemptId), AppError);
  EXPECT_EQ(OrderStates(), QStringLiteral("PENDING/pending"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_payments"), 0);
}

// A failure in the second transaction leaves the order pending and the approval
// marked for recovery, committed, and listed after a restart.
TEST_F(SalesFlowTest, FailureInTheSecondTransactionMarksTheApprovalForRecovery) {
  const struct {
    std::vector<FailOn> faults;
    const char* recovery;
  } cases[] = {
      {{{QStringLiteral("INSERT INTO order_payments")}}, "required"},
      {{{QStringLiteral("UPDATE orders SET order_status")}}, "required"},
      {{{QStringLiteral("COMMIT")}}, "required"},
      // Even the mark fails once: the second mark says manual review.
      {{{QStringLiteral("UPDATE orders SET order_status")}, {QStringLiteral("UPDATE payment_attempts"), 2}},
       "manual_review"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recovery);
    // Tables are emptied on each round, so the single-row checks below see only this case's
    // attempt.
    Db().ExecSql(QStringLiteral("DELETE FROM order_payments; DELETE FROM payment_attempts; "
                                "DELETE FROM order_tax_lines; DELETE FROM order_items; DELETE FROM orders"));
    flow_->StartNewOrder();
    AddCoffee(7'000);
    const TPaymentAttemptDraft attempt = flow_->BeginExternalPayment(Store(), kCard);
    // Faults are installed after Begin, so only FinalizeExternal's transaction and the marking
    // that follows it meet them.
    InstallFaults(c.faults);
    EXPECT_THROW(flow_->FinalizeExternal(attempt.PaymentAttemptId, kCard, Tenders({{"card", 7'000}}, "APR-77")), DbError);
    Db().SetFaultHook({});
    // Reopening proves that the recovery marks were committed and not only held in the failed
    // transaction.
    TdmDatabase::FreeGlobal();
    TdmDatabase::EnsureGlobal();

    EXPECT_EQ(OrderStates(), QStringLiteral("PENDING/pending"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM order_payments"), 0);
    EXPECT_EQ(AttemptStates(), QStringLiteral("approved/pending/") + QString::fromLatin1(c.recovery));
    // The approval number from the finalize tenders is stored on the attempt together with the
    // failure text.
    EXPECT_EQ(ScalarText("SELECT approval_no || ' / ' || response_message FROM payment_attempts"),
              QStringLiteral("APR-77 / Finalize failed after external approval."));
    const auto listed = TPaymentAttemptRepository().ListRecoveryAttempts();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].PaymentAttemptId, attempt.PaymentAttemptId);
    EXPECT_EQ(listed[0].DisplayOrderNo, flow_->DisplayOrderNo);
  }
}

TEST_F(SalesFlowTest, AnOrderWhoseMoneyWasTakenIsNotChargedAgain) {
  AddCoffee(5'000);
  flow_->FinalizeLocal(Store(), kCash, {});
  // The cart still holds the paid order (for instance the screen kept it after
  // an error message): paying it again is refused before anything is written.
  EXPECT_THROW(flow_->EnsureOrderNotPaid(), AppError);
  // Every entry point refuses, and the single tender and the finalized attempt stay unchanged.
  EXPECT_THROW(flow_->FinalizeLocal(Store(), kCash, {}), AppError);
  EXPECT_THROW(flow_->BeginExternalPayment(Store(), kCard), AppError);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_payments"), 1);
  EXPECT_EQ(AttemptStates(), QStringLiteral("approved/finalized/none"));

  // A card approval waiting for recovery counts as money taken.
  flow_->StartNewOrder();
  AddCoffee(6'000);
  const TPaymentAttemptDraft attempt = flow_->BeginExternalPayment(Store(), kCard);
  // The failed tender insert leaves the attempt approved and marked for recovery.
  InstallFaults({{QStringLiteral("INSERT INTO order_payments")}});
  EXPECT_THROW(flow_->FinalizeExternal(attempt.PaymentAttemptId, kCard, Tenders({{"card", 6'000}})), DbError);
  Db().SetFaultHook({});
  try {
    // The refusal message names the order's display number.
    flow_->BeginExternalPayment(Store(), kCard);
    FAIL() << "a second charge was accepted";
  } catch (const AppError& e) {
    EXPECT_TRUE(e.Message().contains(flow_->DisplayOrderNo)) << e.Message().toStdString();
  }
  // The order still has one attempt, so the refused charge wrote no second one.
  Statement attemptsOfOrder = Db().NewQuery(QStringLiteral("SELECT COUNT(*) FROM payment_attempts WHERE order_id = :id"));
  attemptsOfOrder.Bind("id", flow_->OrderId);
  ASSERT_TRUE(attemptsOfOrder.Step());
  EXPECT_EQ(attemptsOfOrder.Int64(0), 1);
  // Reset releases the statement, so it does not stay open over the next sale.
  attemptsOfOrder.Reset();
  EXPECT_EQ(TPaymentAttemptRepository().ListRecoveryAttempts().size(), 1u);

  // A new order is paid normally.
  flow_->StartNewOrder();
  AddCoffee(1'000);
  EXPECT_NO_THROW(flow_->FinalizeLocal(Store(), kCash, {}));
}

// Once COMMIT has succeeded the sale is stored, whatever the flush after it meets.
TEST_F(SalesFlowTest, AFlushProblemAfterTheCommitDoesNotFailTheSale) {
  // 400 rows of 400 characters hold about 160,000 bytes, which the later DELETE frees.
  Db().ExecSql(QStringLiteral("CREATE TABLE scratch (v TEXT)"));
  {
    DbTransaction tx(Db());
    Statement ins = Db().NewQuery(QStringLiteral("INSERT INTO scratch (v) VALUES (:v)"));
    for (int i = 0; i < 400; ++i) ins.Bind("v", QString(400, QLatin1Char('x'))).Exec();
    tx.Commit();
  }
  // A statement left open keeps the flush from compacting the file.
  Statement reader = Db().NewQuery(QStringLiteral("SELECT v FROM scratch"));
  ASSERT_TRUE(reader.Step());
  Db().ExecSql(QStringLiteral("DELETE FROM scratch"));
  // Errors are counted before the sale, so the flush failure it meets shows up as an increase.
  const int errorsBefore = Db().Stats().errors;

  AddCoffee(8'000);
  // The sale succeeds although its post-commit flush fails while the reader is still stepped.
  EXPECT_NO_THROW(flow_->FinalizeLocal(Store(), kCash, {}));
  EXPECT_GT(Db().Stats().errors, errorsBefore);
  // Reset lets go of the reader before the check.
  reader.Reset();
  EXPECT_EQ(OrderStates(), QStringLiteral("CONFIRMED/paid"));

  flow_->StartNewOrder();
  AddCoffee(3'000);
  reader.Step();
  const TPaymentAttemptDraft attempt = flow_->BeginExternalPayment(Store(), kCard);
  // The two-transaction card path must also finish and finalize its attempt.
  EXPECT_NO_THROW(flow_->FinalizeExternal(attempt.PaymentAttemptId, kCard, Tenders({{"card", 3'000}})));
  reader.Reset();
  EXPECT_EQ(OrderStates(), QStringLiteral("CONFIRMED/paid CONFIRMED/paid"));
  EXPECT_EQ(AttemptStates(), QStringLiteral("approved/finalized/none approved/finalized/none"));
}

// Another program writing orders into the same file changes the count between
// the check's reads; the stored sale is still reported as stored.
TEST_F(SalesFlowTest, TheOrderCountCheckLogsAnotherWriterInsteadOfFailing) {
  // The child opens the file by path with its own SQLite connection.
  const QByteArray path = QFile::encodeName(Db().DatabaseFile());
  int ready[2];
  // The pipe tells the parent when the child's connection is open, so the sales do not start
  // before the writer.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  // The child never returns into the test: every way out is _exit, with code 2 for a failed open
  // and 3 for a failed pipe write.
  if (writer == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) _exit(2);
    // Synchronous writes are off, so the writer inserts quickly.
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    // Retry a locked file at once rather than with SQLite's growing sleeps, so
    // the writer keeps writing while the sales run.
    sqlite3_busy_handler(
        db, [](void*, int) { usleep(100); return 1; }, nullptr);
    const char go = 1;
    if (write(ready[1], &go, 1) != 1) _exit(3);
    // The child inserts until it is killed, ignoring errors; its rows use another store id, so the
    // final paid-order count leaves them out.
    for (long n = 0;; ++n) {
      const QByteArray sql = QStringLiteral("INSERT INTO orders (order_id, store_profile_id, order_status, placed_at, "
                                            "business_date) VALUES ('other-%1', 'other-store', 'PENDING', "
                                            "'2026-03-02T12:00:00', '20260302')")
                                 .arg(n)
                                 .toUtf8();
      sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
      usleep(300);
    }
  }
  close(ready[1]);
  char go = 0;
  ASSERT_EQ(read(ready[0], &go, 1), 1);
  close(ready[0]);

  bool mismatchLogged = false;
  int sales = 0;
  // Runs up to 150 sales and stops after the first one whose log shows the mismatch. Because the
  // increment runs before the condition is checked, sales then counts every sale made, including
  // that one.
  for (; sales < 150 && !mismatchLogged; ++sales) {
    flow_->StartNewOrder();
    AddCoffee(2'000);
    EXPECT_NO_THROW(flow_->FinalizeLocal(Store(), kCash, {}));
    QFile log(AppLog::CurrentLogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    mismatchLogged = QString::fromUtf8(log.readAll()).contains(QStringLiteral("Order count mismatch after payment commit"));
  }
  // The writer is killed and reaped before the final count.
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);

  EXPECT_TRUE(mismatchLogged) << "the other writer never wrote between the reads";
  // Every sale is stored as confirmed and paid, including the one that logged the mismatch.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders WHERE store_profile_id = 'local-default-store' "
                  "AND order_status = 'CONFIRMED' AND payment_status = 'paid'"),
            sales);
}

TEST_F(SalesFlowTest, DraftsOfOneOrderShareOneNumberAndAReloadedOrderKeepsIt) {
  AddCoffee(4'000);
  // Two drafts of one cart take one number, so the counter rises only to 1.
  const TOrderDraft first = flow_->BuildOrderDraft(Store());
  const TOrderDraft second = flow_->BuildOrderDraft(Store());
  EXPECT_EQ(first.DisplayOrderNo, QStringLiteral("20260302-01-0001"));
  EXPECT_EQ(second.DisplayOrderNo, first.DisplayOrderNo);
  EXPECT_EQ(Count("SELECT last_sequence FROM order_daily_counters"), 1);

  const TPaymentAttemptDraft attempt = flow_->BeginExternalPayment(Store(), kCard);
  (void)attempt;
  const QString orderId = flow_->OrderId;
  flow_->StartNewOrder();
  // The clock moves to the next business day before the reload, yet the reloaded order keeps its
  // number and business date.
  clock_.Get().Set(QDateTime(QDate(2026, 3, 3), QTime(9, 0, 0)));  // the next business day
  ASSERT_TRUE(flow_->LoadOrderIntoCart(orderId, false));
  EXPECT_EQ(flow_->GetCartTotals().Total, 4'000);
  const TOrderDraft reloaded = flow_->BuildOrderDraft(Store());
  EXPECT_EQ(reloaded.DisplayOrderNo, first.DisplayOrderNo);
  EXPECT_EQ(reloaded.BusinessDate, QStringLiteral("20260302"));
  // Blank and unknown ids load nothing and leave the current OrderId alone.
  EXPECT_FALSE(flow_->LoadOrderIntoCart(QStringLiteral("  "), false));
  EXPECT_FALSE(flow_->LoadOrderIntoCart(QStringLiteral("missing"), false));
  EXPECT_EQ(flow_->OrderId, orderId);
}

// Before the cutoff hour (5 o'clock by default) a sale still belongs to the
// previous business day and continues its numbers.
TEST_F(SalesFlowTest, SalesBeforeTheCutoffHourContinueThePreviousBusinessDay) {
  const struct {
    QTime at;
    const char* number;
  } sales[] = {
      {QTime(23, 50), "20260302-01-0001"},
      {QTime(0, 10), "20260302-01-0002"},  // the calendar day has changed
      {QTime(4, 59, 59), "20260302-01-0003"},
      {QTime(5, 0), "20260303-01-0001"},
  };
  QDate day(2026, 3, 2);
  for (const auto& sale : sales) {
    // The day advances only when the 00:10 sale crosses midnight, and the later times fall on that
    // same calendar day.
    if (sale.at.hour() == 0) day = day.addDays(1);
    clock_.Get().Set(QDateTime(day, sale.at));
    flow_->StartNewOrder();
    AddCoffee(3'000);
    // Hours before 5 belong to the previous business day, so the third sale is 0003 on it and the
    // 5:00 sale starts at 0001 on the new day.
    flow_->FinalizeLocal(Store(), kCash, {});
    EXPECT_EQ(flow_->DisplayOrderNo.toStdString(), sale.number);
  }
}

TEST_F(SalesFlowTest, AnExhaustedDailySequenceRefusesTheSaleBeforeAnyWrite) {
  // Seeds the counter for this store, terminal and the clock's business day at 9999, the last
  // four-digit value, so no next number can be issued.
  Db().ExecSql(QStringLiteral("INSERT INTO order_daily_counters VALUES ('local-default-store', '20260302', "
                              "'local-default-terminal', '01', 9999, 'x')"));
  AddCoffee(1'000);
  EXPECT_THROW(flow_->FinalizeLocal(Store(), kCash, {}), AppError);
  // The sale is refused before any order, item, attempt or tender is written.
  EXPECT_EQ(Rows(), 0);
}

// The program killed at any moment of card sales: after a restart every order
// is either complete (paid, with its tenders and a finalised attempt) or pending
// with the attempt that lets it be recovered; no tender exists without its order.
TEST_F(SalesFlowTest, AKilledCardSaleLeavesNoOrderOrARecoverableOne) {
  flow_.reset();
  // The connection is freed before forking, so no child inherits the parent's connection and each
  // opens its own.
  TdmDatabase::FreeGlobal();  // each child opens its own connection
  // A fixed seed makes the random kill delays repeat from run to run.
  std::mt19937 random(20260302);
  constexpr int kRounds = 12;
  for (int round = 0; round < kRounds; ++round) {
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Each child sells until it is killed, writing 'B' once Begin has committed and 'F' once the
    // sale is finalized. Exit codes 2, 3 and 4 mark a refused approval, a failed pipe write and an
    // exception.
    if (child == 0) {
      close(progress[0]);
      try {
        TdmDatabase::EnsureGlobal();
        TVanBootstrap::RegisterProviders();
        TSalesFlowService flow;
        flow.TerminalId = TStoreContextService::CurrentTerminalId();
        for (int sale = 0;; ++sale) {
          // Quantities cycle through 1, 2, 3, so the totals run 4,500, 9,000 and 13,500.
          flow.Cart().AddLine(QStringLiteral("menu-kill"), QStringLiteral("라떼"), TTaxTreatment::ttTaxable, 1 + sale % 3,
                              {}, 4'500);
          const TCartTotals totals = flow.GetCartTotals();
          // The card is approved through the registered VAN providers before Begin records the
          // attempt.
          const TVanApprovalResponse approval = TVanPaymentService().ApproveCard(totals.Total, totals.TaxAmount);
          if (approval.Result.Code != VanResultCode::Success) _exit(2);
          const std::vector<TOrderPaymentEntry> tenders{{kCard, totals.Total, approval.ApprovalNo, TAppClock::Now()}};
          const TPaymentAttemptDraft attempt = flow.BeginExternalPayment(Store(), kCard, tenders);
          const char begun = 'B';
          if (write(progress[1], &begun, 1) != 1) _exit(3);
          flow.FinalizeExternal(attempt.PaymentAttemptId, kCard, tenders);
          flow.StartNewOrder();
          const char done = 'F';
          if (write(progress[1], &done, 1) != 1) _exit(3);
        }
      } catch (...) {
        _exit(4);
      }
    }
    close(progress[1]);
    // Let the child complete a sale, then kill it: on odd rounds as soon as the
    // next sale's first transaction is committed (between the two, or inside the
    // second), on even rounds at a random moment of the next sale.
    const auto readMarker = [&](char expected) {
      char marker = 0;
      ASSERT_EQ(read(progress[0], &marker, 1), 1) << "the child stopped selling";
      ASSERT_EQ(marker, expected);
    };
    // Reading 'B' and then 'F' guarantees one complete sale per round, which gives at least 12
    // paid orders.
    readMarker('B');
    readMarker('F');
    if (round % 2 == 1)
      readMarker('B');
    else
      usleep(std::uniform_int_distribution<useconds_t>(0, 60'000)(random));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(progress[0]);
    // The child must end by the signal; an exit status means it stopped selling on its own.
    EXPECT_TRUE(WIFSIGNALED(status)) << "child ended with " << WEXITSTATUS(status);
  }

  TdmDatabase::EnsureGlobal();
  // The file must come through the kills intact.
  EXPECT_EQ(ScalarText("PRAGMA integrity_check"), QStringLiteral("ok"));
  EXPECT_GE(Count("SELECT COUNT(*) FROM orders WHERE payment_status = 'paid'"), kRounds);
  // Odd rounds kill right after a Begin commit, so at least one order should be left pending.
  EXPECT_GE(Count("SELECT COUNT(*) FROM orders WHERE payment_status = 'pending'"), 1)
      << "no kill landed between the two transactions";
  // Paid orders are complete.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders o WHERE o.payment_status = 'paid' AND (o.order_status <> 'CONFIRMED' "
                  "OR NOT EXISTS (SELECT 1 FROM order_payments p WHERE p.order_id = o.order_id) "
                  "OR NOT EXISTS (SELECT 1 FROM payment_attempts a WHERE a.order_id = o.order_id "
                  "AND a.approval_status = 'approved' AND a.finalization_status = 'finalized'))"),
            0);
  // Pending orders carry the attempt that makes them recoverable, and nothing paid.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders o WHERE o.payment_status <> 'paid' AND (NOT EXISTS "
                  "(SELECT 1 FROM payment_attempts a WHERE a.order_id = o.order_id) "
                  "OR EXISTS (SELECT 1 FROM order_payments p WHERE p.order_id = o.order_id) "
                  "OR EXISTS (SELECT 1 FROM payment_attempts a WHERE a.order_id = o.order_id "
                  "AND a.finalization_status = 'finalized'))"),
            0);
  // No tender or item row exists without its order.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_payments p WHERE NOT EXISTS "
                  "(SELECT 1 FROM orders o WHERE o.order_id = p.order_id)"),
            0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_items i WHERE NOT EXISTS "
                  "(SELECT 1 FROM orders o WHERE o.order_id = i.order_id)"),
            0);
  // Every approval of a sale that was not completed is on the recovery list, and
  // the recovery road completes each: no order is left unpaid.
  const std::int64_t unpaid = Count("SELECT COUNT(*) FROM orders WHERE payment_status <> 'paid'");
  const auto listed = TPaymentAttemptRepository().ListRecoveryAttempts();
  // Each unpaid order has exactly one entry on the recovery list.
  EXPECT_EQ(static_cast<std::int64_t>(listed.size()), unpaid);
  // Every attempt is approved or finalized, so none is left both unapproved and unfinished.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM payment_attempts WHERE finalization_status <> 'finalized' "
                  "AND approval_status <> 'approved'"),
            0);
  TSalesFlowService recovery;
  // Recovering each listed attempt must leave every order confirmed, paid and with tenders, and
  // must empty the list.
  for (const TRecoveryAttemptSummary& attempt : listed) recovery.RecoverApprovedAttempt(attempt.PaymentAttemptId);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders WHERE payment_status <> 'paid' OR order_status <> 'CONFIRMED'"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM orders o WHERE NOT EXISTS "
                  "(SELECT 1 FROM order_payments p WHERE p.order_id = o.order_id)"),
            0);
  EXPECT_TRUE(TPaymentAttemptRepository().ListRecoveryAttempts().empty());
}

TEST(SalesFlowTenders, Helpers) {
  // IncludesCard ignores case on the method and on each tender, and treats "Mixed" as including a
  // card even with no tenders.
  const struct {
    const char* method;
    std::vector<const char*> tenderMethods;
    bool card;
  } cases[] = {
      {"cash", {"cash", "card"}, true}, {"cash", {}, false}, {"CARD", {}, true},
      {"Mixed", {}, true},              {"cash", {"CaRd"}, true}, {"cash", {"cash"}, false},
  };
  for (const auto& c : cases) {
    std::vector<TOrderPaymentEntry> tenders;
    for (const char* m : c.tenderMethods) tenders.push_back({QString::fromLatin1(m), 1, {}, {}});
    EXPECT_EQ(TSalesFlowService::IncludesCard(QString::fromLatin1(c.method), tenders), c.card) << c.method;
  }
  // A zero amount yields no tender.
  EXPECT_TRUE(TSalesFlowService::MakeSinglePayment(kCash, 0).empty());
  // With no tenders given, one tender of the method for the amount is made.
  const auto single = TSalesFlowService::ResolvePayments(kCard, {}, 3'000);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].PaymentMethod, kCard);
  EXPECT_EQ(single[0].Amount, 3'000);
  const std::vector<TOrderPaymentEntry> given = {{kCash, 1'000, QStringLiteral("  "), {}},
                                                 {kCard, 2'000, QStringLiteral(" A9 "), {}},
                                                 {kCard, 3'000, QStringLiteral("B1"), {}}};
  // Given tenders are used as they are, and the 99 is ignored.
  EXPECT_EQ(TSalesFlowService::ResolvePayments(kCash, given, 99).size(), 3u);
  // 1,000 + 2,000 + 3,000 = 6,000.
  EXPECT_EQ(TSalesFlowService::SumPayments(given), 6'000);
  // The blank approval is skipped and " A9 " is trimmed, so the first non-blank number is
  // returned.
  EXPECT_EQ(TSalesFlowService::FirstApprovalNo(given), QStringLiteral("A9"));
  // "PRE_PAYMENT" counts as a prepayment, while "full" does not.
  EXPECT_FALSE(TSalesFlowService::IsNotPrePayment(QStringLiteral("PRE_PAYMENT")));
  EXPECT_TRUE(TSalesFlowService::IsNotPrePayment(QStringLiteral("full")));
}

}  // namespace
