/*
 * Checks that the cart log turns carts, lines, discount rules, totals, tax breakdowns and VAT
 * steps into prefixed lines of the day's log, computing line amounts, writing "nil" for missing
 * pointers and writing a failure line instead of throwing on overflow. The fixture rereads the
 * current log file after the calls and keeps only the "[T]" lines, so each expectation covers
 * everything the test wrote so far. The last tests check that these lines keep the daily log's
 * time-stamped CRLF format and call order, and that they follow the clock into a new day's file or
 * into a removed file made again.
 */
#include "core/app_log.h"
#include "domain/app_cart_log.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <limits>
#include <memory>
#include <vector>

namespace {

// The exact lists expected below rely on the file under env_ holding only this test's lines.
class CartLogTest : public ::testing::Test {
 protected:
  // The lines written with this test's prefix, without their time stamps.
  QStringList Lines() const {
    QFile file(AppLog::CurrentLogFilePath());
    // A log file that is missing or unreadable gives an empty list, which fails any expectation of
    // lines.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList result;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
      // Cutting from the prefix drops the time stamp in front of it and skips every line without
      // it.
      const qsizetype at = raw.indexOf(QStringLiteral("[T]"));
      // trimmed() removes the '\r' left over from splitting CRLF lines on '\n'.
      if (at >= 0) result << raw.mid(at).trimmed();
    }
    return result;
  }

  TempAppData env_;
};

TEST_F(CartLogTest, DiscountRuleReason) {
  // A reason of only spaces prints no reason field; the next call trims the spaces around its
  // reason and quotes it.
  AppCartLog::LogDiscountRule("[T]", "rule", TDiscountKind::dkPercent, "   ", 10, 3);
  AppCartLog::LogDiscountRule("[T]", "rule", TDiscountKind::dkAmount, "  단골 할인 ", 500, 0);
  EXPECT_EQ(Lines(), QStringList({"[T] rule kind=percent value=10 minQty=3",
                                  QStringLiteral("[T] rule kind=amount value=500 minQty=0 reason=\"단골 할인\"")}));
}

TEST_F(CartLogTest, CartWithLines) {
  std::vector<std::unique_ptr<TCartLine>> cart;
  cart.push_back(std::make_unique<TCartLine>());
  cart[0]->MenuName = "Americano";
  cart[0]->UnitPrice = 4000;
  cart[0]->Quantity = 3;
  cart[0]->AddOption({"g", "i", "Shot", "Extra", 500, 1});
  cart[0]->AutoDiscount.Kind = TDiscountKind::dkPercent;
  cart[0]->AutoDiscount.Value = 10;
  cart[0]->AutoDiscount.MinQuantity = 3;
  cart[0]->ManualDiscount.Kind = TDiscountKind::dkAmount;
  cart[0]->ManualDiscount.Value = 2000;
  cart[0]->TaxTreatment = TTaxTreatment::ttExempt;
  // The null entry still counts toward lineCount=2 and is printed as line[1]=nil.
  cart.push_back(nullptr);
  AppCartLog::LogCart("[T]", &cart);
  // lineTotal 13500 is (4000 unit + 500 option) × 3; autoDisc is 10% of 13500 = 1350, applied
  // because qty 3 meets minQty 3; lineDisc is 1350 + 2000 = 3350 and netLine is 13500 − 3350 =
  // 10150.
  EXPECT_EQ(Lines(), QStringList({
                         "[T] cart lineCount=2",
                         "[T] line[0] menu=\"Americano\" qty=3 unit=4000 lineTotal=13500 autoDisc=1350 "
                         "manualDisc=2000 lineDisc=3350 netLine=10150 taxTreatment=exempt",
                         "[T]   autoRule kind=percent value=10 minQty=3",
                         "[T]   manualRule kind=amount value=2000 minQty=0",
                         "[T] line[1]=nil",
                     }));
}

TEST_F(CartLogTest, MissingCartAndLineWriteOnlyNil) {
  // The container type is spelled out because a bare nullptr gives the template nothing to deduce.
  AppCartLog::LogCart<std::vector<TCartLine>>("[T]", nullptr);
  AppCartLog::LogCartLine("[T]", 4, nullptr);
  EXPECT_EQ(Lines(), QStringList({"[T] cart=nil", "[T] line[4]=nil"}));
}

TEST_F(CartLogTest, TotalsBreakdownOrderDiscountAndVat) {
  TCartTotals totals{10000, 1000, 0, 8182, 818, 0, 9000, {}};
  // Totals print only a count of tax lines, so this one default entry shows as taxLineCount=1 with
  // no line of its own.
  totals.TaxLines.resize(1);
  AppCartLog::LogCartTotals("[T]", totals);
  TCartTaxBreakdown b;
  b.Subtotal = 10000;
  b.Discount = 1000;
  b.TaxableGross = 9000;
  b.NetAmount = 8182;
  b.TaxAmount = 818;
  b.Total = 9000;
  // The breakdown prints only a count of LineTaxes, but one taxLine per TaxLines entry.
  b.LineTaxes.resize(2);
  b.TaxLines.push_back({"KR_VAT", QStringLiteral("부가세"), TTaxCalcMode::tcmIncluded, 1000, 8182, 818, 0});
  AppCartLog::LogTaxBreakdown("[T]", b);
  // applied=149 is 15% of 999 = 149.85 with the fraction dropped.
  AppCartLog::LogOrderDiscount("[T]", {TDiscountKind::dkPercent, 15, ""}, 999);
  AppCartLog::LogIncludedVat("[T]", 500, 9500, 500, 9000);
  EXPECT_EQ(Lines(), QStringList({
                         "[T] totals subtotal=10000 discount=1000 net=8182 tax=818 total=9000 taxLineCount=1",
                         "[T] breakdown subtotal=10000 discount=1000 taxableGross=9000 exemptGross=0 net=8182 "
                         "tax=818 total=9000 lineTaxCount=2",
                         QStringLiteral("[T] taxLine[0] code=KR_VAT name=\"부가세\" mode=included rateBp=1000 "
                                        "base=8182 tax=818"),
                         "[T] orderDiscount kind=percent value=15 minQty=0",
                         "[T] orderDiscount netSubtotalBase=999 applied=149",
                         "[T] includedVat lineDiscTotal=500 netSubtotal=9500 orderDiscApplied=500 taxableNet=9000",
                     }));
}

TEST_F(CartLogTest, AnOverflowingLineDoesNotThrow) {
  TCartLine line;
  line.MenuName = "Broken";
  // 2 × the int64 maximum overflows the line total; the log has to catch that and write a "cartLog
  // failed" line.
  line.UnitPrice = std::numeric_limits<std::int64_t>::max();
  line.Quantity = 2;
  EXPECT_NO_THROW(AppCartLog::LogCartLine("[T]", 0, &line));
  const QStringList lines = Lines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_TRUE(lines.first().startsWith("[T] cartLog failed")) << lines.first().toStdString();
}

QByteArray Raw(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The cart log keeps the day's file open; what it writes must still read as the
// daily log: whole lines in the log's format, in the order of the calls, mixed
// with the log's own lines.
TEST_F(CartLogTest, LinesKeepTheDailyLogFormatAndOrder) {
  AppLog::WriteLog("[T] before");
  TCartTotals totals{10000, 0, 0, 9091, 909, 0, 10000, {}};
  AppCartLog::LogCartTotals("[T]", totals);
  AppLog::WriteLog("[T] between");
  AppCartLog::LogIncludedVat("[T]", 0, 10000, 0, 10000);
  AppLog::WriteLog("[T] after");

  const QByteArray raw = Raw(AppLog::CurrentLogFilePath());
  // Each line ends in CRLF; dropping the final two bytes keeps the split from yielding an empty
  // last element.
  ASSERT_TRUE(raw.endsWith("\r\n"));
  const QStringList lines = QString::fromUtf8(raw.left(raw.size() - 2)).split(QStringLiteral("\r\n"));
  // Each line must be a millisecond time stamp, one space and the prefix, the same shape as
  // WriteLog's own lines.
  const QRegularExpression format(QStringLiteral(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} \[T\] [^\r\n]+$)"));
  for (const QString& line : lines) EXPECT_TRUE(format.match(line).hasMatch()) << line.toStdString();
  EXPECT_EQ(Lines(), QStringList({"[T] before",
                                  "[T] totals subtotal=10000 discount=0 net=9091 tax=909 total=10000 taxLineCount=0",
                                  "[T] between",
                                  "[T] includedVat lineDiscTotal=0 netSubtotal=10000 orderDiscApplied=0 "
                                  "taxableNet=10000",
                                  "[T] after"}));
}

// The file stays open between calls, but a new day writes to the new day's file
// and a file removed meanwhile (a clean-up of the log folder) is made again.
TEST_F(CartLogTest, ANewDayOrARemovedFileGetsTheLinesInTheRightFile) {
  // The clock starts one second before midnight, so the later change crosses into a new day.
  ScopedClock clock(QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59)));
  AppCartLog::LogCartLine("[T]", 1, nullptr);
  const QString firstDay = AppLog::CurrentLogFilePath();
  EXPECT_TRUE(firstDay.endsWith("20260314.log")) << firstDay.toStdString();
  EXPECT_EQ(Lines(), QStringList({"[T] line[1]=nil"}));

  // CurrentLogFilePath follows the clock, so from here Lines() reads only the new day's file.
  clock.Get().Set(QDateTime(QDate(2026, 3, 15), QTime(0, 0, 1)));
  AppCartLog::LogCartLine("[T]", 2, nullptr);
  EXPECT_NE(AppLog::CurrentLogFilePath(), firstDay);
  EXPECT_EQ(Lines(), QStringList({"[T] line[2]=nil"}));
  EXPECT_TRUE(Raw(firstDay).contains("[T] line[1]=nil"));
  EXPECT_FALSE(Raw(firstDay).contains("[T] line[2]=nil"));

  // The file goes while the log may still hold it open; the next call must land in a file made
  // again.
  ASSERT_TRUE(QFile::remove(AppLog::CurrentLogFilePath()));
  AppCartLog::LogCartLine("[T]", 3, nullptr);
  EXPECT_EQ(Lines(), QStringList({"[T] line[3]=nil"}));
}

}  // namespace
