/*
 * Tests the printer connection card and dialog: how a stored configuration is summed up on the
 * card, how the dialog fills its fields from one, and what OK writes back. Further tests cover
 * test prints sent to a TCP socket, a pseudo-terminal serial port and a print-scheduler queue.
 * Every dialog run goes through RunDialog, which installs a hook that plays the user inside
 * Execute. Each test reads the edited config afterwards to see what OK handed back. Helpers from
 * the support headers set up local endpoints, and ScopedClock fixes the time, so the printed bytes
 * can be compared exactly.
 */
#include "ui/settings/settings_fixture.h"

#include "support/escpos_tokenizer.h"
#include "support/fake_tcp_printer.h"
#include "support/private_cupsd.h"
#include "support/pty_serial.h"
#include "support/scoped_print_timeouts.h"
#include "support/silent_server.h"
#include "support/watchdog.h"
#include "ui/kit/app_base_button.h"
#include "ui/settings/printer_connection_card.h"
#include "ui/settings/printer_connection_dialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>

#include <gmock/gmock.h>

using Card = TfrmPrinterConnectionDialog::Card;

namespace {

using PrinterConnectionTest = SettingsTest;

// Opens the dialog on `config`; `user` plays the user and says whether OK was
// pressed (through the dialog's own OK checks).
bool RunDialog(TPrinterConnectionConfig& config, const std::function<bool(TfrmPrinterConnectionDialog&)>& user) {
  TfrmPrinterConnectionDialog::SetExecuteHookForTesting(user);
  // Execute edits the passed config in place. After a cancel the struct keeps its old values;
  // after an accepted OK it holds the checked card's data.
  return TfrmPrinterConnectionDialog::Execute(nullptr, config, QString());
}

// All cases are shown on one card in turn, so UpdateCard must rebuild every line and the height
// from the new config, not from the previous one. A TCP entry with no port counts as not set. A
// Windows name is trimmed and has no second line, which makes the card 88 high instead of 96.
TEST_F(PrinterConnectionTest, CardSumsUpTheConnection) {
  struct Case {
    TPrinterConnectionConfig config;
    const char* chip;
    const char* line1;
    const char* line2;  // nullptr: hidden
    int height;
  };
  const Case cases[] = {
      {{"tcp", "192.168.0.50", "9100"}, "TCP/IP", "Address   192.168.0.50", "Port   9100", 96},
      {{"tcp", "192.168.0.50", ""}, "Not Set", "Connection has not been configured yet",
       "Use the Configure button on the right side of the card to register connection details", 96},
      {{"win", " Kitchen_Queue ", ""}, "Windows Printer", "Printer   Kitchen_Queue", nullptr, 88},
      {{"com", "ttyUSB0", "9600"}, "COM Port", "Port   ttyUSB0", "Speed   9600 bps", 96},
      {{"", "", ""}, "Not Set", "Connection has not been configured yet",
       "Use the Configure button on the right side of the card to register connection details", 96},
  };
  // English is selected so that the captions compare against fixed English text. The other tests
  // check the Korean texts.
  AppLocale::SetCurrentLanguage(TAppLanguage::English);
  TfraPrinterConnectionCard card;
  // At width 760 the hint fits without wrapping, so every case keeps its fixed height.
  card.resize(760, card.height());
  for (const Case& c : cases) {
    card.UpdateCard(c.config);
    EXPECT_EQ(card.ChipText(), QString::fromUtf8(c.chip)) << c.line1;
    EXPECT_EQ(card.Line1Text(), QString::fromUtf8(c.line1));
    EXPECT_EQ(card.Line2Visible(), c.line2 != nullptr) << c.line1;
    if (c.line2) {
      EXPECT_EQ(card.Line2Text(), QString::fromUtf8(c.line2));
    }
    EXPECT_EQ(card.height(), c.height) << c.line1;
    // The button caption follows IsConnectionConfigured, so the caption and the chip agree on what
    // counts as configured.
    const bool configured = PrinterTypes::IsConnectionConfigured(c.config);
    EXPECT_EQ(card.ActionButton()->Caption(), configured ? QStringLiteral("Edit Settings") : QStringLiteral("Configure"));
  }
  // On a narrow card the hint wraps and the card grows instead of cutting it off.
  card.resize(300, card.height());
  // An empty config shows the hint, the longest text, and at 300 wide it wraps onto more lines.
  card.UpdateCard({});
  EXPECT_GT(card.height(), 96);
}

TEST_F(PrinterConnectionTest, DialogOpensOnTheStoredConnection) {
  // Upper-case type, and a serial port the machine does not list.
  TPrinterConnectionConfig tcp{"TCP", "10.0.0.9", "9101"};
  // Each of these runs returns false, so nothing is written back; only what the dialog shows on
  // opening is checked.
  RunDialog(tcp, [](TfrmPrinterConnectionDialog& d) {
    EXPECT_TRUE(d.IsChecked(Card::Tcp));
    EXPECT_FALSE(d.IsChecked(Card::Com));
    EXPECT_EQ(d.IpAddressEdit()->text(), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(d.TcpPortEdit()->text(), QStringLiteral("9101"));
    EXPECT_TRUE(d.IpAddressEdit()->isEnabled());
    // With the TCP card checked the COM list is disabled, so only the checked card's fields take
    // input.
    EXPECT_FALSE(d.ComPortList()->isEnabled());
    return false;
  });
  TPrinterConnectionConfig com{"com", "/dev/ttyUSB7", "38400"};
  RunDialog(com, [](TfrmPrinterConnectionDialog& d) {
    EXPECT_TRUE(d.IsChecked(Card::Com));
    EXPECT_EQ(d.ComPortList()->currentText(), QStringLiteral("/dev/ttyUSB7"));
    EXPECT_EQ(d.BaudRateList()->currentText(), QStringLiteral("38400"));
    return false;
  });
  // An empty config opens on the COM card. It selects the fallback serial port if the machine
  // lists it, otherwise the first entry, and shows the default baud rate, IP and TCP port.
  TPrinterConnectionConfig empty;
  RunDialog(empty, [](TfrmPrinterConnectionDialog& d) {
    EXPECT_TRUE(d.IsChecked(Card::Com));
    EXPECT_GT(d.ComPortList()->count(), 0);
    const int fallback = d.ComPortList()->findText(PrinterConnection::kFallbackSerialPort);
    EXPECT_EQ(d.ComPortList()->currentIndex(), fallback >= 0 ? fallback : 0);
    EXPECT_EQ(d.BaudRateList()->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(d.IpAddressEdit()->text(), QStringLiteral("192.168.0.100"));
    EXPECT_EQ(d.TcpPortEdit()->text(), QStringLiteral("9100"));
    return false;
  });
}

// The first run edits the TCP fields but returns false, and the config keeps its COM values. The
// second run calls ConfirmOk, and only once the result is Accepted are type, IP and port copied
// out.
TEST_F(PrinterConnectionTest, CancelLeavesTheConnectionAndOkHandsBackTheCheckedCard) {
  TPrinterConnectionConfig config{"com", "ttyS1", "9600"};
  EXPECT_FALSE(RunDialog(config, [](TfrmPrinterConnectionDialog& d) {
    d.SelectCard(Card::Tcp);
    d.IpAddressEdit()->setText(QStringLiteral("10.1.1.1"));
    return false;
  }));
  EXPECT_EQ(config.ConnectionType, QStringLiteral("com"));
  EXPECT_EQ(config.ConnectionValue1, QStringLiteral("ttyS1"));

  EXPECT_TRUE(RunDialog(config, [](TfrmPrinterConnectionDialog& d) {
    d.SelectCard(Card::Tcp);
    EXPECT_FALSE(d.IsChecked(Card::Com));
    d.IpAddressEdit()->setText(QStringLiteral("10.1.1.1"));
    d.TcpPortEdit()->setText(QStringLiteral("9100"));
    d.ConfirmOk();
    return d.result() == QDialog::Accepted;
  }));
  EXPECT_EQ(config.ConnectionType, QStringLiteral("tcp"));
  EXPECT_EQ(config.ConnectionValue1, QStringLiteral("10.1.1.1"));
  EXPECT_EQ(config.ConnectionValue2, QStringLiteral("9100"));
}

TEST_F(PrinterConnectionTest, OkRefusesAPortOutsideOneTo65535) {
  // Each value must be refused by OK: above the range, zero, letters, empty, negative, and an
  // inner space. The stored port stays 9100 and the range message is shown.
  for (const char* port : {"70000", "0", "abc", "", "-1", "91 00"}) {
    TPrinterConnectionConfig config{"tcp", "10.0.0.1", "9100"};
    const bool ok = RunDialog(config, [port](TfrmPrinterConnectionDialog& d) {
      d.TcpPortEdit()->setText(QString::fromUtf8(port));
      d.ConfirmOk();
      return d.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(ok) << port;
    EXPECT_EQ(config.ConnectionValue2, QStringLiteral("9100")) << port;
    EXPECT_EQ(LastText(), QStringLiteral("포트번호는 1에서 65535 사이의 숫자로 입력해 주세요.")) << port;
  }
  // The parser accepts the upper bound and trims surrounding spaces, so " 1 " gives 1 while "91
  // 00" is refused.
  EXPECT_EQ(PrinterConnection::ParseTcpPort(QStringLiteral("65535")), 65535);
  EXPECT_EQ(PrinterConnection::ParseTcpPort(QStringLiteral(" 1 ")), 1);
}

// With no print queue the Windows list holds one placeholder line. Choosing that card and pressing
// OK must store an empty name, which IsConnectionConfigured treats as not set.
TEST_F(PrinterConnectionTest, TheNoPrinterPlaceholderIsNeverHandedBackAsAName) {
  // No print scheduler in this test: the list holds only the placeholder.
  TPrinterConnectionConfig config;
  bool placeholderOnly = false;
  const bool ok = RunDialog(config, [&placeholderOnly](TfrmPrinterConnectionDialog& d) {
    placeholderOnly = d.PrinterList()->count() == 1 &&
                      d.PrinterList()->itemText(0) == QStringLiteral("사용 가능한 프린터가 없습니다");
    d.SelectCard(Card::Windows);
    d.ConfirmOk();
    return d.result() == QDialog::Accepted;
  });
  // Where the machine has queues the placeholder never appears, so the test skips instead of
  // failing.
  if (!placeholderOnly) GTEST_SKIP() << "the machine lists print queues";
  ASSERT_TRUE(ok);
  EXPECT_EQ(config.ConnectionType, QStringLiteral("win"));
  EXPECT_EQ(config.ConnectionValue1, QString());
  EXPECT_FALSE(PrinterTypes::IsConnectionConfigured(config));
}

TEST_F(PrinterConnectionTest, APrintSystemThatDoesNotAnswerLeavesTheListEmptyWithAMessage) {
  ScopedPrintTimeouts timeouts;
  // These are the two ways a print server can hang: it accepts and never replies, or it never
  // accepts. In both cases the list must end up holding only the no-response message.
  for (const SilentServer::Mode mode : {SilentServer::Mode::AcceptsNeverAnswers, SilentServer::Mode::NeverAccepts}) {
    SilentServer server(mode);
    if (!server.Ready()) continue;  // a machine where such connects are refused at once
    ScopedPrintServer scoped(server.Address());
    TPrinterConnectionConfig config{"win", "", ""};
    QStringList shown;
    bool ok = false;
    {
      Watchdog watchdog("the printer dialog on a silent print system", 30000);
      ok = RunDialog(config, [&shown](TfrmPrinterConnectionDialog& d) {
        for (int i = 0; i < d.PrinterList()->count(); ++i) shown << d.PrinterList()->itemText(i);
        d.ConfirmOk();
        return d.result() == QDialog::Accepted;
      });
    }
    // The mode is cast to int so that a failure names the case.
    EXPECT_EQ(shown, QStringList{QStringLiteral("인쇄 시스템 응답 없음")}) << static_cast<int>(mode);
    // The message is no printer: OK hands back no name.
    ASSERT_TRUE(ok);
    EXPECT_EQ(config.ConnectionValue1, QString());
  }
}

// The clock is fixed so that the timestamp line in the test page is known. The page must start
// with init, three line feeds and centred alignment, and must end with a cut.
TEST_F(PrinterConnectionTest, TestPageNamesTheConnectionAndTheTime) {
  ScopedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 5, 7)));
  const EscPosDocument doc = TokenizeEscPos(TfrmPrinterConnectionDialog::BuildTestPrint(
      QStringLiteral("TCP/IP"), QStringLiteral("IP"), QStringLiteral("10.0.0.1"), QStringLiteral("포트"), QStringLiteral("9100")));
  ASSERT_TRUE(doc.error.isEmpty()) << doc.error.toStdString();
  const QStringList tokens = doc.Tokens();
  // At least six tokens are needed so that the first five and the final cut are separate tokens.
  ASSERT_GE(tokens.size(), 6);
  EXPECT_EQ(tokens.mid(0, 5), (QStringList{"INIT", "LF", "LF", "LF", "ALIGN 1"}));
  EXPECT_EQ(tokens.last(), QStringLiteral("CUT"));
  EXPECT_THAT(doc.Lines(), ::testing::IsSupersetOf({QStringLiteral("[ 인쇄 테스트 ]"), QStringLiteral("테스트 인쇄가 정상적으로 완료되었습니다."),
                                                    QStringLiteral("연결 방식: TCP/IP"), QStringLiteral("IP: 10.0.0.1"),
                                                    QStringLiteral("포트: 9100"), QStringLiteral("2026-03-02 09:05:07")}));
  // Without a second label there is no second value line.
  const EscPosDocument win = TokenizeEscPos(TfrmPrinterConnectionDialog::BuildTestPrint(
      QStringLiteral("윈도우즈 프린터"), QStringLiteral("프린터"), QStringLiteral("Bar"), QString(), QString()));
  // With an empty second label and value, no line made only of the separator may appear.
  EXPECT_FALSE(win.Lines().contains(QStringLiteral(": ")));
}

// FakeTcpPrinter listens on a local port and collects what it receives, and the test page must
// arrive as one job that names the IP. A port from UnusedPort has no listener, so the send fails
// and the TCP failure message is shown.
TEST_F(PrinterConnectionTest, TcpTestPrintReachesThePrinterAndAClosedPortReportsFailure) {
  FakeTcpPrinter printer;
  TPrinterConnectionConfig config{"tcp", "127.0.0.1", QString::number(printer.Port())};
  RunDialog(config, [](TfrmPrinterConnectionDialog& d) {
    d.TestPrint(Card::Tcp);
    return false;
  });
  EXPECT_EQ(LastText(), QStringLiteral("테스트 인쇄 명령을 전송했습니다."));
  const auto jobs = printer.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_THAT(TokenizeEscPos(jobs[0]).Lines(), ::testing::Contains(QStringLiteral("IP: 127.0.0.1")));

  TPrinterConnectionConfig closed{"tcp", "127.0.0.1", QString::number(FakeTcpPrinter::UnusedPort())};
  RunDialog(closed, [](TfrmPrinterConnectionDialog& d) {
    d.TestPrint(Card::Tcp);
    return false;
  });
  EXPECT_EQ(LastText(), QStringLiteral("TCP/IP 인쇄에 실패했습니다. IP와 포트를 확인해 주세요."));
}

TEST_F(PrinterConnectionTest, SerialTestPrintReachesThePort) {
  PtySerialPrinter pty;
  TPrinterConnectionConfig config{"com", pty.PortPath(), "19200"};
  ScopedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0)));
  // The expected bytes are built with the same clock, labels and baud rate that the dialog uses
  // for a COM print, so the port must receive exactly these bytes.
  const QByteArray expected = TfrmPrinterConnectionDialog::BuildTestPrint(
      QStringLiteral("COM (시리얼)"), QStringLiteral("포트"), pty.PortPath(), QStringLiteral("Baud Rate"), QStringLiteral("19200"));
  // Reading starts before the print is sent, and it is told how many bytes to wait for.
  pty.StartReading(expected.size());
  RunDialog(config, [](TfrmPrinterConnectionDialog& d) {
    d.TestPrint(Card::Com);
    return false;
  });
  EXPECT_EQ(pty.Finish(), expected);
  EXPECT_EQ(LastText(), QStringLiteral("테스트 인쇄 명령을 전송했습니다."));
}

// PrivateCupsd runs a scheduler of its own, and the test skips if it cannot start. The added queue
// must appear in the Windows list, preselected from the stored name. Its output must equal the
// test-page bytes.
TEST_F(PrinterConnectionTest, PrintQueuesOfTheSchedulerAreListedAndTestPrinted) {
  PrivateCupsd cupsd;
  QString why;
  if (!cupsd.Start(why)) GTEST_SKIP() << why.toStdString();
  const QString out = cupsd.AddQueue(QStringLiteral("Kitchen_Bar"));
  ASSERT_FALSE(out.isEmpty());
  TPrinterConnectionConfig config{"win", "Kitchen_Bar", ""};
  QByteArray expected;
  ScopedClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0)));
  RunDialog(config, [&](TfrmPrinterConnectionDialog& d) {
    EXPECT_NE(d.PrinterList()->findText(QStringLiteral("Kitchen_Bar")), -1);
    EXPECT_EQ(d.PrinterList()->currentText(), QStringLiteral("Kitchen_Bar"));
    expected = TfrmPrinterConnectionDialog::BuildTestPrint(QStringLiteral("윈도우즈 프린터"), QStringLiteral("프린터"),
                                                            QStringLiteral("Kitchen_Bar"), QString(), QString());
    d.TestPrint(Card::Windows);
    return false;
  });
  EXPECT_EQ(LastText(), QStringLiteral("테스트 인쇄 명령을 전송했습니다."));
  EXPECT_EQ(PrivateCupsd::WaitForOutput(out, expected.size()), expected);
}

}  // namespace
