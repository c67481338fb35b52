/*
 * Tests that reprinting a stored order's receipt sends it to the receipt printer and records the
 * attempt. The fixture extends a counter-sale test, so each test first sells an order and then
 * saves one receipt printer profile; ReprintReceipt reads that profile when it is called. A fake
 * TCP printer collects the job bytes, which are tokenized as ESC/POS so the printed text can be
 * checked. Each outcome is then read back from the order_reprints table and from the current log
 * file.
 */
#include "printing/receipt_reprint_service.h"

#include "core/app_log.h"
#include "data/database.h"
#include "printing/printer_profile_repository.h"

#include "domain/counter_sale_fixture.h"
#include "domain/order_fixtures.h"
#include "support/escpos_tokenizer.h"
#include "support/fake_tcp_printer.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using OrderFixtures::Count;
using OrderFixtures::ScalarText;

// Reads the whole current log file. If the file cannot be opened the result is an empty string, so
// the log checks below fail instead of reading nothing.
QString LogText() {
  QFile log(AppLog::CurrentLogFilePath());
  return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

class ReceiptReprintTest : public CounterSaleTest {
 protected:
  // Id, role, profile code and paper width are fixed, so every call describes the same receipt
  // printer and only the connection fields and the enabled flag vary between cases.
  static void SaveReceiptPrinter(const QString& type, const QString& value1, const QString& value2, bool enabled) {
    TPrinterProfile p;
    p.PrinterId = QStringLiteral("receipt-1");
    p.PrinterRole = QStringLiteral("receipt");
    p.ProfileCode = QStringLiteral("receipt_main");
    p.DisplayName = QStringLiteral("Counter");
    p.ConnectionType = type;
    p.ConnectionValue1 = value1;
    p.ConnectionValue2 = value2;
    p.PaperWidthMm = 80;
    p.IsEnabled = enabled;
    TPrinterProfileRepository().Save(p);
  }
  // Joins every order_reprints row as "target|order|type|result|comment" with " ; " between rows,
  // using "-" for a null order id or comment and an empty string when there are no rows. One
  // string comparison therefore checks both the contents and the number of rows.
  static QString Audits() {
    return ScalarText("SELECT IFNULL(group_concat(target_type || '|' || IFNULL(order_id, '-') || '|' || reprint_type "
                      "|| '|' || print_result || '|' || IFNULL(operator_comment, '-'), ' ; '), '') FROM order_reprints");
  }
};

TEST_F(ReceiptReprintTest, ReprintSendsTheReceiptAndRecordsIt) {
  FakeTcpPrinter printer;
  SaveReceiptPrinter(QStringLiteral("tcp"), QStringLiteral("127.0.0.1"), QString::number(printer.Port()), true);
  // A card sale of 12,000 with a single card payment entry; the returned order id is what the
  // reprint looks up.
  const QString orderId = Sell(12'000, QStringLiteral("card"), {{"card", 12'000, "30012345"}});

  ASSERT_TRUE(TReceiptReprintService::ReprintReceipt(orderId));
  // Waits for one job; the size check guards the jobs[0] access that follows.
  const auto jobs = printer.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  const EscPosDocument doc = TokenizeEscPos(jobs[0]);
  EXPECT_TRUE(doc.error.isEmpty()) << doc.error.toStdString();
  const QString printed = doc.Lines().join('\n');
  // section('-', 2) keeps the third dash-separated field of the display number, e.g. "A-B-C" gives
  // "C".
  EXPECT_TRUE(printed.contains(flow_->DisplayOrderNo.section('-', 2))) << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("카페라떼"))) << printed.toStdString();
  EXPECT_TRUE(printed.contains(QStringLiteral("12,000"))) << printed.toStdString();
  EXPECT_EQ(Audits(), QStringLiteral("receipt|") + orderId +
                          QStringLiteral("|reprint|success|User requested reprint from sales history"));
}

TEST_F(ReceiptReprintTest, FailuresComeBackFalseWithTheirAuditRow) {
  // One order serves every case. The audit table is emptied at the start of each pass so that
  // exactly one row can be expected.
  const QString orderId = Sell(8'000, QStringLiteral("cash"));
  const struct {
    const char* name;
    QString type, value1, value2;
    bool enabled;
    QString comment;
  } cases[] = {
      {"disabled", "tcp", "127.0.0.1", "9100", false, "Printer not enabled or configured"},
      {"no connection", "tcp", "  ", "9100", true, "Printer not enabled or configured"},
      // A TCP printer nobody answers raises inside the printer output; the
      // service turns it into a failure row carrying that message.
      {"unreachable", "tcp", "127.0.0.1", QString::number(FakeTcpPrinter::UnusedPort()), true, "<message>"},
      // A serial port that is not there: the output says no without raising.
      {"absent serial port", "com", "/dev/pos-test-no-such-port", "9600", true, "PrintReceipt returned false"},
  };
  for (const auto& c : cases) {
    Db().ExecSql(QStringLiteral("DELETE FROM order_reprints"));
    SaveReceiptPrinter(c.type, c.value1, c.value2, c.enabled);
    EXPECT_FALSE(TReceiptReprintService::ReprintReceipt(orderId)) << c.name;
    Statement q = Db().NewQuery(
        QStringLiteral("SELECT target_type, order_id, reprint_type, print_result, operator_comment FROM order_reprints"));
    ASSERT_TRUE(q.Step()) << c.name;
    EXPECT_EQ(q.Text(0) + '|' + q.Text(1) + '|' + q.Text(2) + '|' + q.Text(3),
              QStringLiteral("receipt|") + orderId + QStringLiteral("|reprint|failure"))
        << c.name;
    // "<message>" marks the case whose comment is the text of the raised error, which the test
    // does not pin; only a non-blank comment is required.
    if (c.comment == QLatin1String("<message>"))
      EXPECT_FALSE(q.Text(4).trimmed().isEmpty()) << c.name;
    else
      EXPECT_EQ(q.Text(4), c.comment) << c.name;
    // A second row would mean one reprint wrote two audit rows.
    EXPECT_FALSE(q.Step()) << c.name;
  }
  // Each failure is in the day's log, not only on the screen.
  const QString log = LogText();
  // Exactly two cases, "disabled" and "no connection", stop before printing, so this line must
  // appear exactly twice.
  EXPECT_EQ(log.count(QStringLiteral("SalesHistoryService.ReprintReceipt: receipt printer is not enabled")), 2);
  EXPECT_TRUE(log.contains(QStringLiteral("SalesHistoryService.ReprintReceipt: Error ")));
  EXPECT_TRUE(log.contains(QStringLiteral("SalesHistoryService.ReprintReceipt: the receipt printer did not take the job")));
}

// An id that matches no order must stop before any printer connection is made and before any audit
// row is written, leaving only a log line.
TEST_F(ReceiptReprintTest, AnUnknownOrderIsNotPrintedAndNotAudited) {
  FakeTcpPrinter printer;
  SaveReceiptPrinter(QStringLiteral("tcp"), QStringLiteral("127.0.0.1"), QString::number(printer.Port()), true);
  EXPECT_FALSE(TReceiptReprintService::ReprintReceipt(QStringLiteral("no-such-order")));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM order_reprints"), 0);
  EXPECT_EQ(printer.Connections(), 0);
  EXPECT_TRUE(LogText().contains(QStringLiteral("SalesHistoryService.ReprintReceipt: LoadOrderDraft failed")));
}

}  // namespace
