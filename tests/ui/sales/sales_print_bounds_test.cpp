// A receipt printer, or the print system behind it, that stops answering holds
// the till only as long as printing's bound: then the cashier gets the printing
// failure, the sale stays stored and the kitchen ticket goes out as after any
// other receipt failure.

#include "sales_screen_fixture.h"

#include "domain/cart_service.h"
#include "domain/sales_flow_service.h"

#include "support/pty_serial.h"
#include "support/scoped_print_timeouts.h"
#include "support/silent_server.h"
#include "support/watchdog.h"

#include <optional>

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

  struct Case {
    const char* what;
    TPrinterProfile receipt;
    QByteArray printServer;
  };
  const QString queue = QStringLiteral("Receipt_Bar");
  const Case cases[] = {
      {"print system that never answers", ReceiptPrinter(QStringLiteral("win"), queue, QString()), wedged.Address()},
      {"print system that takes no connection", ReceiptPrinter(QStringLiteral("win"), queue, QString()), deaf.Address()},
      {"TCP printer that takes a byte now and then", LocalTcpPrinter(QStringLiteral("r1"), QStringLiteral("receipt"), trickle.Port()), {}},
      {"serial printer that stopped draining", ReceiptPrinter(QStringLiteral("com"), stalled.PortPath(), QStringLiteral("4000000")), {}},
  };
  std::size_t sale = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++sale;
    TPrinterProfileRepository().Save(c.receipt);
    std::optional<ScopedPrintServer> server;
    if (!c.printServer.isEmpty()) server.emplace(c.printServer);
    for (const QString& menu : menus) Tap(Card(menu));
    const QString orderId = Screen().SalesFlow().OrderId;
    {
      Watchdog watchdog(std::string("a sale printing to a ") + c.what, 60000);
      Pay(PayCash);
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE order_id = '%1' AND payment_status = 'paid'")
                        .arg(orderId)),
              1);
    ASSERT_EQ(boxes_.Requests().size(), sale);
    EXPECT_EQ(boxes_.Requests().back().Text, kReceiptFailed);
    EXPECT_EQ(kitchen.WaitForJobs(sale).size(), sale);
    EXPECT_TRUE(Screen().SalesFlow().Cart().Lines().empty());
  }
  EXPECT_EQ(wedged.Connections(), 1);  // the one job's own connection, nothing behind its back
  EXPECT_GT(trickle.BytesRead(), 0);
}

}  // namespace
