/*
 * Exercises the order payment and payment attempt repositories against the database that DbTest
 * provides, along with the recovery report text and the card void path of TRefundPaymentService.
 * PaymentRecordsTest seeds two orders and pins the clock, so stored timestamps can be compared as
 * exact strings. Tenders are replaced per order as a whole list. Attempts are created with Upsert
 * and moved through approval, finalization and recovery states with UpdateStatus.
 * RefundPaymentTest registers the VAN providers and local store defaults before each test, and
 * releases the payment gate afterwards if a test left it held.
 */
#include "domain/order_payment_repository.h"
#include "domain/order_repository.h"
#include "domain/payment_attempt_repository.h"
#include "domain/payment_recovery_service.h"
#include "domain/refund_payment_service.h"
#include "payment/daou_wire_codec.h"

#include "core/app_clock.h"
#include "core/app_money.h"
#include "data/database.h"
#include "data/store_context_service.h"
#include "payment/van_payment_service.h"
#include "payment/van_provider_registry.h"

#include "order_fixtures.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

namespace {

using OrderFixtures::Count;
using OrderFixtures::MakeDraft;
using OrderFixtures::ScalarText;

class PaymentRecordsTest : public DbTest {
 protected:
  // Only order-a gets a display order number, so the recovery listings can show both a numbered
  // and an unnumbered order.
  void SetUp() override {
    DbTest::SetUp();
    TOrderRepository orders;
    TOrderDraft a = MakeDraft(QStringLiteral("order-a"), 12'000);
    a.DisplayOrderNo = QStringLiteral("20260302-01-0001");
    orders.SaveOrder(a, {});
    orders.SaveOrder(MakeDraft(QStringLiteral("order-b"), 7'000), {});
  }
  // Every attempt starts pending for approval and finalization, with recovery none and an amount
  // of 12,000. The method defaults to lower-case card.
  static TPaymentAttemptDraft Attempt(const char* id, const char* orderId, const char* method = "card") {
    return {QString::fromLatin1(id), QString::fromLatin1(orderId), QStringLiteral("term-1"), QString::fromLatin1(method),
            12'000, QStringLiteral("pending"), QStringLiteral("pending"), QStringLiteral("none")};
  }
  // Pins the clock at noon so approved_at, recovery_checked_at and finalized_at come out as
  // predictable strings; tests advance it to tell writes apart.
  ScopedClock clock_{QDateTime(QDate(2026, 3, 2), QTime(12, 0, 0))};
  TPaymentAttemptRepository attempts_;
  TOrderPaymentRepository payments_;
};

// ReplaceForOrder drops the earlier single tender and keeps the given order. It turns a blank
// approval number into NULL and stores an amount beyond 32 bits such as three billion. All three
// tenders share one PaidAt second, so their order cannot come from sorting by time.
TEST_F(PaymentRecordsTest, TendersAreReplacedWholeAndComeBackInTheOrderWritten) {
  const QDateTime sameSecond = TAppClock::Now();
  payments_.ReplaceForOrder(QStringLiteral("order-a"), {{QStringLiteral("cash"), 1, {}, sameSecond}});
  payments_.ReplaceForOrder(QStringLiteral("order-a"),
                            {{QStringLiteral("cash"), 5'000, QStringLiteral(" "), sameSecond},
                             {QStringLiteral("card"), 7'000, QStringLiteral("30012345"), sameSecond},
                             {QStringLiteral("card"), 3'000'000'000LL, QStringLiteral("30012346"), sameSecond}});
  const auto listed = payments_.ListByOrder(QStringLiteral("order-a"));
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].PaymentMethod, QStringLiteral("cash"));
  EXPECT_EQ(listed[0].Amount, 5'000);
  EXPECT_TRUE(listed[0].ApprovalNo.isEmpty());
  EXPECT_EQ(listed[1].ApprovalNo, QStringLiteral("30012345"));
  EXPECT_EQ(listed[2].Amount, 3'000'000'000LL);
  EXPECT_EQ(listed[2].PaidAt, sameSecond);
  // Exactly one row, the cash tender with the blank approval, has a NULL approval_no. That row's
  // created_at and updated_at equal its paid_at, and it is not a delivery payment.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_payments WHERE approval_no IS NULL AND created_at = paid_at "
                  "AND updated_at = paid_at AND is_delivery_payment = 0"),
            1);

  // Corrupts the cash row's paid_at and advances the clock one second. ListByOrder then reports
  // the current time for the unparseable value, while the card rows keep their stored second.
  Db().ExecSql(QStringLiteral("UPDATE order_payments SET paid_at = 'not a time' WHERE amount = 5000"));
  clock_.Get().AdvanceMs(1'000);
  for (const TOrderPaymentEntry& e : payments_.ListByOrder(QStringLiteral("order-a")))
    EXPECT_EQ(e.PaidAt, e.Amount == 5'000 ? TAppClock::Now() : sameSecond);
}

// A second Upsert with the same id resets the approval number, timestamps, response code and
// statuses to those of the fresh pending draft instead of keeping the approved state.
TEST_F(PaymentRecordsTest, UpsertOfAnExistingAttemptResetsItWhole) {
  attempts_.Upsert(Attempt("att-1", "order-a"));
  attempts_.UpdateStatus(QStringLiteral("att-1"), QStringLiteral("approved"), QStringLiteral("finalized"),
                         QStringLiteral("none"), QStringLiteral("A1"), QStringLiteral("00"), QStringLiteral("ok"));
  attempts_.Upsert(Attempt("att-1", "order-a"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM payment_attempts WHERE approval_no IS NULL AND approved_at IS NULL "
                  "AND finalized_at IS NULL AND response_code IS NULL AND approval_status = 'pending'"),
            1);
}

// approved_at is set by the first approved update and not moved by the one five seconds later,
// which stamps only recovery_checked_at. finalized_at takes the time when finalization becomes
// finalized. A whitespace approval number or an empty message is stored as NULL.
TEST_F(PaymentRecordsTest, StatusUpdatesKeepTheFirstApprovalTimeAndClearABlankApprovalNumber) {
  attempts_.Upsert(Attempt("att-1", "order-a"));
  attempts_.UpdateStatus(QStringLiteral("att-1"), QStringLiteral("approved"), QStringLiteral("pending"),
                         QStringLiteral("none"), QStringLiteral("A1"), {}, {});
  clock_.Get().AdvanceMs(5'000);
  attempts_.UpdateStatus(QStringLiteral("att-1"), QStringLiteral("approved"), QStringLiteral("pending"),
                         QStringLiteral("required"), QStringLiteral("A1"), {},
                         QStringLiteral("Finalize failed after external approval."));
  // approved_at stays at noon, finalized_at is still NULL and is shown as -, and
  // recovery_checked_at holds the advanced time of noon plus five seconds.
  EXPECT_EQ(ScalarText("SELECT approved_at || '|' || IFNULL(finalized_at, '-') || '|' || recovery_checked_at || '|' || "
                       "response_message FROM payment_attempts"),
            QStringLiteral("2026-03-02T12:00:00|-|2026-03-02T12:00:05|Finalize failed after external approval."));
  attempts_.UpdateStatus(QStringLiteral("att-1"), QStringLiteral("approved"), QStringLiteral("finalized"),
                         QStringLiteral("none"), QStringLiteral("  "), {}, {});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM payment_attempts WHERE approval_no IS NULL AND response_message IS NULL "
                  "AND finalized_at = '2026-03-02T12:00:05'"),
            1);
}

// Only approved attempts whose finalization is still pending are listed, whatever their recovery
// mark. Finalized attempts and attempts still waiting for approval are left out. Each attempt is
// written one second after the previous one, so the listing order is fixed.
TEST_F(PaymentRecordsTest, RecoveryListsHoldApprovedAttemptsThatWereNotFinalized) {
  const struct {
    const char* id;
    const char* order;
    const char* approval;
    const char* finalization;
    const char* recovery;
  } states[] = {
      {"required", "order-a", "approved", "pending", "required"},
      {"manual", "order-b", "approved", "pending", "manual_review"},
      {"no-mark", "order-b", "approved", "pending", "none"},
      {"done", "order-a", "approved", "finalized", "none"},
      {"waiting", "order-a", "pending", "pending", "none"},
  };
  for (const auto& s : states) {
    attempts_.Upsert(Attempt(s.id, s.order));
    attempts_.UpdateStatus(QString::fromLatin1(s.id), QString::fromLatin1(s.approval),
                           QString::fromLatin1(s.finalization), QString::fromLatin1(s.recovery), {}, {}, {});
    clock_.Get().AdvanceMs(1'000);
  }
  // Sorted before comparing because the test relies on no order from ListUnfinalizedApprovedIds.
  QStringList ids = attempts_.ListUnfinalizedApprovedIds();
  ids.sort();
  EXPECT_EQ(ids.join(QLatin1Char(' ')), QStringLiteral("manual no-mark required"));

  // ListRecoveryAttempts returns the same three attempts, newest first, joined with their orders.
  // The display number of order-a appears, and the entry for order-b has none.
  const auto listed = attempts_.ListRecoveryAttempts();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].PaymentAttemptId, QStringLiteral("no-mark"));  // newest first
  EXPECT_EQ(listed[1].PaymentAttemptId, QStringLiteral("manual"));
  EXPECT_EQ(listed[1].RecoveryStatus, QStringLiteral("manual_review"));
  EXPECT_TRUE(listed[1].DisplayOrderNo.isEmpty());
  EXPECT_EQ(listed[2].DisplayOrderNo, QStringLiteral("20260302-01-0001"));
  EXPECT_EQ(listed[2].Amount, 12'000);
  EXPECT_EQ(listed[2].FinalizationStatus, QStringLiteral("pending"));
}

// FindApprovedAttemptId picks the oldest approved attempt and breaks a tie on created_at by the
// smaller id. A blank or unmatched order id gives an empty result. HasApprovedCardAttempt matches
// the method card in any case and ignores cash.
TEST_F(PaymentRecordsTest, ApprovedAttemptLookupsTakeTheOldestAndMatchCardInAnyCase) {
  for (const char* id : {"b-second", "a-first", "c-cash"}) {
    attempts_.Upsert(Attempt(id, "order-a", id[0] == 'c' ? "cash" : "CARD"));
    attempts_.UpdateStatus(QString::fromLatin1(id), QStringLiteral("approved"), QStringLiteral("finalized"),
                           QStringLiteral("none"), {}, {}, {});
  }
  // Same created_at: the id decides.
  EXPECT_EQ(attempts_.FindApprovedAttemptId(QStringLiteral("order-a")), QStringLiteral("a-first"));
  EXPECT_TRUE(attempts_.FindApprovedAttemptId(QStringLiteral(" ")).isEmpty());
  EXPECT_TRUE(attempts_.FindApprovedAttemptId(QStringLiteral("order-b")).isEmpty());
  EXPECT_TRUE(attempts_.HasApprovedCardAttempt(QStringLiteral("order-a")));
  EXPECT_FALSE(attempts_.HasApprovedCardAttempt(QStringLiteral("")));

  // order-b gets only an approved cash attempt, which must not count as a card.
  attempts_.Upsert(Attempt("cash-b", "order-b", "cash"));
  attempts_.UpdateStatus(QStringLiteral("cash-b"), QStringLiteral("approved"), QStringLiteral("finalized"),
                         QStringLiteral("none"), {}, {}, {});
  EXPECT_FALSE(attempts_.HasApprovedCardAttempt(QStringLiteral("order-b")));
}

}  // namespace

namespace {

// An empty list yields a single no-attempts sentence. Otherwise BuildRecoveryReport numbers each
// attempt and separates entries with blank CRLF lines. Each entry uses the display order number,
// or the order id when that is blank, shows CARD as its Korean word and other methods verbatim,
// and formats the amount with FormatMoney. The recovery mark is not printed.
TEST(PaymentRecoveryReport, EmptyAndNumberedLines) {
  EXPECT_EQ(TPaymentRecoveryService::BuildRecoveryReport({}), QStringLiteral("현재 복구가 필요한 결제 시도는 없습니다."));
  const std::vector<TRecoveryAttemptSummary> attempts = {
      {QStringLiteral("att-1"), QStringLiteral("order-1"), QStringLiteral("20260302-01-0007"), QStringLiteral("CARD"),
       12'000, QStringLiteral("approved"), QStringLiteral("pending"), QStringLiteral("required")},
      {QStringLiteral("att-2"), QStringLiteral("order-2"), QStringLiteral("  "), QStringLiteral("voucher"), 1'234'567,
       QStringLiteral("approved"), QStringLiteral("pending"), QStringLiteral("manual_review")},
  };
  EXPECT_EQ(TPaymentRecoveryService::BuildRecoveryReport(attempts),
            QStringLiteral("복구가 필요한 결제 시도 2건이 있습니다.\r\n\r\n아래 내역을 확인한 뒤 후속 조치를 진행해 주세요.\r\n\r\n"
                           "1. 주문번호 20260302-01-0007 / 카드 / ") +
                FormatMoney(QString(), 12'000) +
                QStringLiteral(" / 승인=approved / 마감=pending\r\n\r\n2. 주문 ID order-2 / voucher / ") +
                FormatMoney(QString(), 1'234'567) + QStringLiteral(" / 승인=approved / 마감=pending"));
  // FormatMoney with an empty currency groups thousands with commas; startsWith leaves any suffix
  // unchecked.
  EXPECT_TRUE(FormatMoney(QString(), 1'234'567).startsWith(QStringLiteral("1,234,567")));
}

}  // namespace

namespace {

class RefundPaymentTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    TStoreContextService::EnsureLocalDefaults();
    TVanBootstrap::RegisterProviders();
  }
  void TearDown() override {
    // A busy-gate test enters the gate itself and leaves it held, so the gate is released here
    // before the database teardown and the next test.
    if (TVanPaymentGate::IsHeld()) TVanPaymentGate::Leave();
    DbTest::TearDown();
  }
};

// With the providers registered in SetUp, VoidCard returns a successful CreditVoid with reply 00
// and the bypass message. It leaves the payment gate released and inserts no order payment or
// attempt row.
TEST_F(RefundPaymentTest, AVoidGoesThroughTheCardServiceAndWritesNothing) {
  const TVanApprovalResponse response =
      TRefundPaymentService::VoidCard(QStringLiteral("order-1"), 12'000, QStringLiteral("att-1"));
  EXPECT_EQ(response.Result.Code, VanResultCode::Success);
  EXPECT_EQ(response.Operation, TVanTransactionKind::CreditVoid);
  EXPECT_EQ(response.ReplyCode, QStringLiteral("00"));
  EXPECT_EQ(response.DisplayMessage, QStringLiteral("Manual void/cancel bypass."));
  EXPECT_FALSE(TVanPaymentGate::IsHeld());
  // Only the terminal's default card row may have been written on first use.
  EXPECT_EQ(Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM order_payments")) +
                Db().ExecScalarInt64(QStringLiteral("SELECT COUNT(*) FROM payment_attempts")),
            0);
}

// When the gate is already held, VoidCard fails without waiting and does not release the gate it
// never took.
TEST_F(RefundPaymentTest, AVoidWhileAnotherCardOperationRunsIsBusy) {
  ASSERT_TRUE(TVanPaymentGate::TryEnter());
  const TVanApprovalResponse response =
      TRefundPaymentService::VoidCard(QStringLiteral("order-1"), 12'000, QStringLiteral("att-1"));
  EXPECT_EQ(response.Result.Code, VanResultCode::Failed);
  EXPECT_TRUE(TVanPaymentGate::IsHeld());
}

// AdaptVoidResponse replaces the message of a NotImplemented result with a fixed refund text and
// forces the operation to CreditVoid. A failed provider response keeps its own message and reply
// code.
TEST(RefundPaymentResponse, AProviderThatCannotVoidYetGetsTheFixedMessage) {
  TVanApprovalResponse notImplemented;
  notImplemented.Result = {VanResultCode::NotImplemented, QStringLiteral("Provider daou is not implemented.")};
  notImplemented.Operation = TVanTransactionKind::CreditApprove;
  const TVanApprovalResponse adapted = TRefundPaymentService::AdaptVoidResponse(notImplemented);
  EXPECT_EQ(adapted.Result.Code, VanResultCode::NotImplemented);
  EXPECT_EQ(adapted.Result.Message, QStringLiteral("Refund orchestration is not wired to persistence yet."));
  EXPECT_EQ(adapted.Operation, TVanTransactionKind::CreditVoid);

  TVanApprovalResponse declined;
  declined.Result = {VanResultCode::Failed, QStringLiteral("declined")};
  declined.ReplyCode = QStringLiteral("8000");
  const TVanApprovalResponse kept = TRefundPaymentService::AdaptVoidResponse(declined);
  EXPECT_EQ(kept.Result.Message, QStringLiteral("declined"));
  EXPECT_EQ(kept.ReplyCode, QStringLiteral("8000"));
}

// A void names the approval it cancels, so the card agent finds the sale.
TEST(RefundPaymentRequest, AVoidOfAStoredTenderCarriesItsApprovalNumberAndDate) {
  // The approval number carries surrounding spaces. The request keeps the amount and the order and
  // attempt ids, and the wire bytes show the number trimmed.
  const TOrderPaymentEntry tender{QStringLiteral("card"), 12'000, QStringLiteral(" 30012345 "),
                                  QDateTime(QDate(2026, 3, 2), QTime(23, 40))};
  const TVanApprovalRequest request =
      TRefundPaymentService::BuildVoidRequest(QStringLiteral("order-1"), tender, QStringLiteral("att-1"));
  EXPECT_EQ(request.Operation, TVanTransactionKind::CreditVoid);
  EXPECT_EQ(request.Amount, 12'000);
  EXPECT_EQ(request.OrderId, QStringLiteral("order-1"));
  EXPECT_EQ(request.PaymentAttemptId, QStringLiteral("att-1"));
  // Encoded for terminal T1, bytes 82 to 89 hold the eight-digit approval number, and the twelve
  // bytes from 90 hold the six-character sale date padded with spaces.
  const QByteArray wire = TDaouWireCodec::BuildRequest(QStringLiteral("T1"), request);
  EXPECT_EQ(wire.mid(82, 8), QByteArray("30012345"));
  EXPECT_EQ(wire.mid(90, 12), QByteArray("260302      "));
}

}  // namespace
