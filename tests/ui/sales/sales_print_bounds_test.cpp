// A receipt printer, or the print system behind it, that stops answering holds
// the till only as long as printing's bound: then the cashier gets the printing
// failure, the sale stays stored and the kitchen ticket goes out as after any
// other receipt failure.

#include "sales_screen_fixture.h"

#include "domain/cart_service.h"
#include "domain/sales_flow_service.h"

#include "support/pty_serial.h"
#include "support/scoped_print_timeouts.h"
#include "support/scoped_silent_resolver.h"
#include "support/silent_server.h"
#include "support/watchdog.h"

#include <functional>
#include <optional>
#include <vector>

namespace {

const QString kReceiptFailed = QStringLiteral(
    "결제는 완료되었으나 영수증 출력에 실패했습니다.\r\n\r\n영수증 프린터가 인쇄 작업을 완료하지 못했습니다.\r\n프린터의 "
    "연결 상태(포트, 케이블, 전원) 및 용지 여부를 확인해 주세요.");

TPrinterProfile ReceiptPrinter(const QString& type, const QString& value1, const QString& value2) {
  TPrinterProfile p = LocalTcpPrinter(QStringLiteral("r1"), QStringLiteral("receipt"), 0);
  p.ConnectionType = type;
  p.ConnectionValue1 = value1;
  p.ConnectionValue2 = value2;
  return p;
}

// A receipt printer that has failed, and what the cashier is told of it.
struct DeadReceiptPrinter {
  const char* what;
  TPrinterProfile receipt;
  QByteArray printServer;  // the print system for this sale, when not empty
  QString message = kReceiptFailed;
};

// Rings up one sale for each printer (`sell` pays it and returns its order's
// id): no sale may hold the till past `limitMs`; each is stored, the cashier
// gets its printer's message, and its kitchen ticket prints as after any other
// receipt failure.
void SellToEach(const std::vector<DeadReceiptPrinter>& printers, int limitMs, const std::function<QString()>& sell,
                const ScriptedMessageBoxes& boxes, FakeTcpPrinter& kitchen) {
  const std::size_t messages = boxes.Requests().size();
  const std::size_t tickets = kitchen.WaitForJobs(0).size();
  std::size_t sale = 0;
  for (const DeadReceiptPrinter& printer : printers) {
    SCOPED_TRACE(printer.what);
    ++sale;
    TPrinterProfileRepository().Save(printer.receipt);
    std::optional<ScopedPrintServer> server;
    if (!printer.printServer.isEmpty()) server.emplace(printer.printServer);
    QString orderId;
    {
      Watchdog watchdog(std::string("a sale printing to a ") + printer.what, limitMs);
      orderId = sell();
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE order_id = '%1' AND payment_status = 'paid'")
                        .arg(orderId)),
              1);
    ASSERT_EQ(boxes.Requests().size(), messages + sale);
    EXPECT_EQ(boxes.Requests().back().Text, printer.message);
    EXPECT_EQ(kitchen.WaitForJobs(tickets + sale).size(), tickets + sale);
  }
}

TEST_F(SalesScreenTest, AReceiptPrinterThatStopsAnsweringCostsTheBoundThenTheKitchenTicketPrints) {
  ScopedPrintTimeouts timeouts;
  FakeTcpPrinter kitchen;
  SavePrinter(QStringLiteral("k1"), QStringLiteral("kitchen"), kitchen.Port());
  SilentServer wedged(SilentServer::Mode::AcceptsNeverAnswers);
  SilentServer deaf(SilentServer::Mode::NeverAccepts);
  if (!deaf.Ready()) GTEST_SKIP() << "connects to a full accept queue do not wait on this machine";
  // One byte every 100 ms: the receipt is more than the kilobyte its kernel takes unread.
  FakeTcpPrinter trickle(FakeTcpPrinter::Mode::Trickle, 1, 100);
  PtySerialPrinter stalled;
  ASSERT_GT(stalled.FillBuffer(), 0);
  // Ten more menus on the first page, so a receipt of all of them is well over
  // the kilobyte the slow printer's kernel takes unread.
  QStringList menus{QStringLiteral("아메리카노")};
  for (int i = 1; i <= 10; ++i) {
    const QString name = QStringLiteral("계절 한정 수제 음료 %1호 (유기농 원두와 수제 시럽)").arg(i);
    TStoreContextService::SeedMenu(QStringLiteral("m-season-%1").arg(i), QStringLiteral("c-coffee"),
                                   QStringLiteral("SEA%1").arg(i), name, 6000 + i * 100, 100 + i, false,
                                   TAppClock::NowIsoText());
    menus << name;
  }

  const QString queue = QStringLiteral("Receipt_Bar");
  SellToEach(
      {
          {"print system that never answers", ReceiptPrinter(QStringLiteral("win"), queue, QString()), wedged.Address()},
          {"print system that takes no connection", ReceiptPrinter(QStringLiteral("win"), queue, QString()),
           deaf.Address()},
          {"TCP printer that takes a byte now and then",
           LocalTcpPrinter(QStringLiteral("r1"), QStringLiteral("receipt"), trickle.Port()), {}},
          {"serial printer that stopped draining",
           ReceiptPrinter(QStringLiteral("com"), stalled.PortPath(), QStringLiteral("4000000")), {}},
      },
      60000,
      [&] {
        for (const QString& menu : menus) Tap(Card(menu));
        const QString orderId = Screen().SalesFlow().OrderId;
        Pay(PayCash);
        EXPECT_TRUE(Screen().SalesFlow().Cart().Lines().empty());
        return orderId;
      },
      boxes_, kitchen);
  EXPECT_EQ(wedged.Connections(), 1);  // the one job's own connection, nothing behind its back
  EXPECT_GT(trickle.BytesRead(), 0);
}

// A dead printer is known at the stall bound, however long the receipt: paper
// out or jammed on TCP or a serial line, or a name server that does not answer
// for the printer's or the print server's name. Each job's own bound is the
// better part of a minute here; the stall bound and the connect bound are 300 ms.
TEST_F(SalesScreenTest, ADeadPrinterIsKnownAtTheStallBoundHoweverLongTheReceipt) {
  ScopedPrintTimeouts timeouts(ScopedPrintTimeouts::ShortStall());
  FakeTcpPrinter kitchen;
  SavePrinter(QStringLiteral("k1"), QStringLiteral("kitchen"), kitchen.Port());
  // A long table's order: over three hundred lines of long names.
  const QString now = TAppClock::NowIsoText();
  TStoreContextService::SeedCategory(QStringLiteral("c-season"), QStringLiteral("SEASON"), QStringLiteral("계절 메뉴"), now, 20);
  std::vector<std::pair<QString, QString>> longOrder;
  for (int i = 1; i <= 320; ++i) {
    const QString id = QStringLiteral("m-long-%1").arg(i);
    const QString name = QStringLiteral("계절 한정 수제 음료 %1호 (유기농 원두, 수제 바닐라 시럽과 저지방 우유, 시나몬 파우더와 휘핑크림 추가, 얼음 적게)").arg(i);
    TStoreContextService::SeedMenu(id, QStringLiteral("c-season"), QStringLiteral("LONG%1").arg(i), name, 6000 + i * 10,
                                   100 + i, false, now);
    longOrder.emplace_back(id, name);
  }
  const auto sellLongOrder = [&] {
    for (std::size_t i = 0; i < longOrder.size(); ++i)
      Screen().SalesFlow().Cart().AddLine(longOrder[i].first, longOrder[i].second, TTaxTreatment::ttTaxable, 1, {},
                                          6000 + static_cast<int>(i + 1) * 10);
    Tap(Card(QStringLiteral("아메리카노")));  // the screen shows the whole order
    const QString orderId = Screen().SalesFlow().OrderId;
    Pay(PayCash);
    EXPECT_TRUE(Screen().SalesFlow().Cart().Lines().empty());
    return orderId;
  };

  // On a working printer the long receipt prints whole, the stall bound notwithstanding.
  FakeTcpPrinter working;
  TPrinterProfileRepository().Save(LocalTcpPrinter(QStringLiteral("r1"), QStringLiteral("receipt"), working.Port()));
  sellLongOrder();
  const auto printed = working.WaitForJobs(1);
  ASSERT_EQ(printed.size(), 1u);
  const QByteArray receipt = printed[0];
  ASSERT_GE(receipt.size(), 48 * 1024);
  ASSERT_EQ(boxes_.Requests().size(), 0u);
  ASSERT_EQ(kitchen.WaitForJobs(1).size(), 1u);

  FakeTcpPrinter jammed(FakeTcpPrinter::Mode::NeverRead);
  FakeTcpPrinter outOfPaper(FakeTcpPrinter::Mode::PauseThenRead, 0, 1500);
  PtySerialPrinter holdingTheLine;
  ScopedSilentResolver silentNameServer;
  SellToEach(
      {
          {"TCP printer that takes nothing", LocalTcpPrinter(QStringLiteral("r1"), QStringLiteral("receipt"), jammed.Port())},
          {"TCP printer out of paper that reads again later",
           LocalTcpPrinter(QStringLiteral("r1"), QStringLiteral("receipt"), outOfPaper.Port())},
          {"serial printer holding the line at 9600 baud",
           ReceiptPrinter(QStringLiteral("com"), holdingTheLine.PortPath(), QStringLiteral("9600"))},
          {"TCP printer given by a name nobody answers for",
           ReceiptPrinter(QStringLiteral("tcp"), QStringLiteral("receipt-printer.lan"), QStringLiteral("9100")),
           {},
           QStringLiteral("결제는 완료되었으나 영수증 출력에 실패했습니다.\r\n\r\nPrinter receipt-printer.lan:9100 cannot be "
                          "reached: the name lookup did not answer within 300 ms")},
          {"print server given by a name nobody answers for",
           ReceiptPrinter(QStringLiteral("win"), QStringLiteral("Receipt_Bar"), QString()), "printserver.lan:631"},
      },
      15000, sellLongOrder, boxes_, kitchen);
  // The printer out of paper got the start of the receipt, never the rest of it:
  // the cashier's reprint will be the only whole receipt.
  const auto partial = outOfPaper.WaitForJobs(1, 15000);
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_LT(partial[0].size(), receipt.size() / 2);
  EXPECT_EQ(outOfPaper.Resets(), 1);
  EXPECT_EQ(jammed.Connections(), 1);
  EXPECT_EQ(silentNameServer.Asked(), (QByteArrayList{"receipt-printer.lan", "printserver.lan"}));
}

}  // namespace
