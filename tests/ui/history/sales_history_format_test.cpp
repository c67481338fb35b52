/*
 * Unit tests of the sales history text helpers under a Korean default locale. They cover custom
 * date-range checks, business-date conversion, order-type and paid-time text, status badges, and
 * payment lines. Payments are checked across languages, including the "other" method that restored
 * sales carry, and compared with the receipt's wording.
 */
#include "core/app_error.h"
#include "core/app_locale.h"
#include "printing/receipt_templates.h"
#include "sync/sales_restore_sync_service.h"
#include "ui/history/sales_history_format.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <tuple>

namespace {

using namespace SalesHistoryFormat;

class SalesHistoryFormatTest : public ::testing::Test {
 protected:
  void SetUp() override { AppLocale::SetCurrentLanguage(TAppLanguage::Korean); }
};

// Only the digits of each date count, and they must form a real eight-digit date. The start is
// checked before the end, the 366-day limit is inclusive (2024-01-01 to 2024-12-31 is 366 days in
// a leap year, while 2025-01-01 would be 367), and a start after the end is refused. On any error
// from and to stay empty.
TEST_F(SalesHistoryFormatTest, CustomRangesAreCheckedInOrder) {
  struct Case {
    const char* start;
    const char* end;
    const char* error;  // empty: accepted
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"2024-01-01", "2024-12-31", "", "20240101", "20241231"},  // 366 days
      {"2024/01/05", "2024.01.06", "", "20240105", "20240106"},  // only the digits count
      {"20240101", "20240101", "", "20240101", "20240101"},
      {"2024-01-01", "2025-01-01", "조회 기간은 최대 366일까지 가능합니다.", "", ""},
      {"2024-02-30", "2024-03-01", "시작일을 YYYY-MM-DD 형식으로 입력해 주세요.", "", ""},
      {"", "2024-03-01", "시작일을 YYYY-MM-DD 형식으로 입력해 주세요.", "", ""},
      {"2024-3-1", "2024-03-01", "시작일을 YYYY-MM-DD 형식으로 입력해 주세요.", "", ""},
      {"2024-03-01", "2024-13-01", "종료일을 YYYY-MM-DD 형식으로 입력해 주세요.", "", ""},
      {"2024-03-02", "2024-03-01", "시작일이 종료일보다 늦을 수 없습니다.", "", ""},
  };
  for (const Case& c : cases) {
    QString from, to;
    EXPECT_EQ(ValidateCustomRange(QString::fromUtf8(c.start), QString::fromUtf8(c.end), from, to),
              QString::fromUtf8(c.error))
        << c.start << " " << c.end;
    EXPECT_EQ(from, QString::fromUtf8(c.from)) << c.start;
    EXPECT_EQ(to, QString::fromUtf8(c.to)) << c.end;
  }
}

TEST_F(SalesHistoryFormatTest, BusinessDatesConvertAndAShortTextIsRefused) {
  // Subtracting one day from 2024-03-01 lands on 2024's leap day, and adding one to 2024-12-31
  // rolls into the next year.
  EXPECT_EQ(AddDays(QStringLiteral("20240301"), -1), QStringLiteral("20240229"));
  EXPECT_EQ(AddDays(QStringLiteral("20241231"), 1), QStringLiteral("20250101"));
  EXPECT_EQ(ShowDate(QStringLiteral("20240301")), QStringLiteral("2024-03-01"));
  EXPECT_EQ(ShowDate(QStringLiteral("2024")), QStringLiteral("2024"));
  // The test expects a non-numeric year to give year 2000 while the month and day are kept. Only a
  // wrong length throws, with the text in the AppError message.
  EXPECT_EQ(BusinessDateToDate(QStringLiteral("xxxx0302")), QDate(2000, 3, 2));
  try {
    BusinessDateToDate(QStringLiteral("2024031"));
    FAIL() << "a 7-character business date was accepted";
  } catch (const AppError& e) {
    EXPECT_EQ(ExceptionMessage(e), QStringLiteral("Invalid business date: 2024031"));
  }
}

TEST_F(SalesHistoryFormatTest, OrderTypesAndPaidAtTimes) {
  const std::pair<const char*, const char*> types[] = {
      {"TABLE", "매장"},   {" dine_in ", "매장"}, {"takeout", "포장"}, {"PICKUP", "포장"},
      {"store", "포장"},   {"DELIVERY", "배달"}, {"kiosk", "기타"},   {"  ", "-"},
  };
  // Types are trimmed and matched ignoring case. TABLE and dine_in read 매장; takeout, PICKUP and
  // store read 포장; an unknown type reads 기타; a blank type reads "-".
  for (const auto& [type, text] : types) EXPECT_EQ(TypeText(QString::fromUtf8(type)), QString::fromUtf8(text)) << type;

  const std::pair<const char*, const char*> times[] = {
      {"2026-03-02T14:05:33", "14:05"}, {"2026-03-02 09:30:00", "09:30"}, {"14:05", "14:05"},
      {"2026-03-02T1", "2026-03-02T1"}, {"", ""},
  };
  // The hour and minute after a "T" or a space are shown. A bare HH:MM passes through, and text
  // too short to hold a time is returned unchanged.
  for (const auto& [placed, text] : times) EXPECT_EQ(PaidAtText(QString::fromUtf8(placed)), QString::fromUtf8(text));
}

// The order and payment statuses match ignoring case. The third argument gives RefundPending only
// for lowercase "pending": "PENDING" leaves the badge Completed.
TEST_F(SalesHistoryFormatTest, BadgesIgnoreTheCaseOfTheStatus) {
  const QString paid = QStringLiteral("paid");
  EXPECT_EQ(BadgeOf(QStringLiteral("REFUNDED"), QStringLiteral("refunded"), QString()), TSaleBadge::Refunded);
  EXPECT_EQ(BadgeOf(QStringLiteral("refunded"), paid, QStringLiteral("pending")), TSaleBadge::Refunded);
  EXPECT_EQ(BadgeOf(QStringLiteral("COMPLETED"), paid, QStringLiteral("pending")), TSaleBadge::RefundPending);
  EXPECT_EQ(BadgeOf(QStringLiteral("COMPLETED"), paid, QStringLiteral("PENDING")), TSaleBadge::Completed);
  EXPECT_EQ(BadgeText(TSaleBadge::RefundPending), QStringLiteral("환불 미완료"));
  EXPECT_EQ(BadgeText(TSaleBadge::None), QStringLiteral("-"));
}

// A card payment taken back before its sale was stored leaves an order that was
// cancelled without ever being paid: it reads "취소", not a refund; a cancelled
// order that was paid still reads as refunded.
TEST_F(SalesHistoryFormatTest, AnOrderCancelledWithoutBeingPaidIsCancelledNotRefunded) {
  // The payment status is trimmed and its case ignored: pending or empty with a cancelled order
  // gives Cancelled, while paid or refunded gives Refunded.
  const std::tuple<const char*, const char*, TSaleBadge> cases[] = {
      {"CANCELLED", "pending", TSaleBadge::Cancelled}, {"Cancelled", "", TSaleBadge::Cancelled},
      {"cancelled", " PENDING ", TSaleBadge::Cancelled}, {"CANCELLED", "paid", TSaleBadge::Refunded},
      {"CANCELLED", "Refunded", TSaleBadge::Refunded},
  };
  for (const auto& [order, payment, badge] : cases)
    EXPECT_EQ(BadgeOf(QString::fromLatin1(order), QString::fromLatin1(payment), QString()), badge) << order << payment;
  EXPECT_EQ(BadgeText(TSaleBadge::Cancelled), QStringLiteral("취소"));
}

TEST_F(SalesHistoryFormatTest, PaymentsListTheTendersInOrder) {
  const QDateTime at;
  // Tenders are joined with " + " in the given order, and an approval number is trimmed and shown
  // in parentheses after its method. A tender with no method shows only the approval number, and a
  // wholly blank tender adds nothing.
  EXPECT_EQ(PaymentsText({{"card", 3000, " 12345678 ", at}, {"cash", 1500, "", at}}, "mixed"),
            QStringLiteral("카드 (12345678) + 현금"));
  EXPECT_EQ(PaymentsText({{"", 3000, "999", at}, {" ", 0, " ", at}}, "card"), QStringLiteral("승인번호 999"));
  // With no tenders the stored method is trimmed and named in words. An unknown code is shown as
  // stored, and an empty method reads "-".
  EXPECT_EQ(PaymentsText({}, QStringLiteral(" mixed ")), QStringLiteral("복합"));
  EXPECT_EQ(PaymentsText({{"voucher", 1000, "", at}}, "voucher"), QStringLiteral("voucher")) << "an unknown code as stored";
  EXPECT_EQ(PaymentsText({}, QString()), QStringLiteral("-"));
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  EXPECT_EQ(PaymentsText({{"", 3000, "999", at}}, "card"), QStringLiteral("Approval 999"));
  // Tender codes are matched ignoring case, so CARD reads as Card.
  EXPECT_EQ(PaymentsText({{"CARD", 3000, "77", at}, {"cash", 1500, "", at}}, "mixed"), QStringLiteral("Card (77) + Cash"));
  AppLocale::SetCurrentLanguage(TAppLanguage::Spanish);
  EXPECT_EQ(PaymentsText({}, QStringLiteral("mixed")), QStringLiteral("Mixto"));
}

// A payment restored from the server without a type the program knows is
// stored as "other" by the program itself; the history names it in the
// screen's language, as the receipt does, never as the code.
TEST_F(SalesHistoryFormatTest, ARestoredPaymentOfAnotherKindIsShownInWords) {
  // Each of the six languages must name "other" in words, alone, as part of a mixed line, and with
  // no tenders, using the same word as the receipt's PaymentMethodText.
  const QString method = TSalesRestoreSyncService::RestoredPaymentMethod(SyncJson::json{{"paymentType", "계좌이체"}});
  ASSERT_EQ(method, QStringLiteral("other"));
  const QDateTime at;
  const struct {
    TAppLanguage language;
    const char* word;
  } cases[] = {{TAppLanguage::Korean, "기타"},     {TAppLanguage::English, "Other"}, {TAppLanguage::Japanese, "その他"},
               {TAppLanguage::Chinese, "其他"},    {TAppLanguage::Vietnamese, "Khác"}, {TAppLanguage::Spanish, "Otro"}};
  for (const auto& c : cases) {
    AppLocale::SetCurrentLanguage(c.language);
    const QString word = QString::fromUtf8(c.word);
    SCOPED_TRACE(c.word);
    EXPECT_EQ(PaymentsText({{method, 1000, QString(), at}}, method), word);
    EXPECT_EQ(PaymentsText({{method, 1000, QStringLiteral("55"), at}, {"cash", 500, QString(), at}}, "mixed"),
              word + QStringLiteral(" (55) + ") + TReceiptTemplates::PaymentMethodText(QStringLiteral("cash")));
    EXPECT_EQ(PaymentsText({}, method), word);
    EXPECT_EQ(TReceiptTemplates::PaymentMethodText(method), word);
  }
}

}  // namespace
