/*
 * Tests for the small popups (print selection, more options, receipt preview reprints and the
 * discount editor), each run against the test database. A test pushes a handler for the dialog
 * type it expects onto the armed modal runner before the call that opens that dialog. The handler
 * checks the dialog's state and taps its controls like a cashier would. Back in the test body, the
 * checks read the call's return value, the scripted message boxes, the fake printers' jobs, the
 * order_reprints audit rows and the daily log.
 */
#include "data/database.h"
#include "popup_test_util.h"
#include "printing/printer_profile_repository.h"
#include "support/fake_tcp_printer.h"
#include "support/message_box_script.h"
#include "support/temp_env.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/app_tile_button.h"
#include "ui/popups/discount_edit_dialog.h"
#include "ui/popups/print_selection_popup.h"
#include "ui/popups/receipt_preview.h"
#include "ui/popups/sales_more_options_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using PopupTest::Tap;

namespace {

// Every test here gets scripted message boxes and an armed modal runner. The runner stays armed
// from fixture construction to destruction, so any dialog opened through it without a matching
// pushed handler reaches a handler of the wrong type and fails the test.
class PopupDbTest : public DbTest {
 protected:
  ScriptedMessageBoxes boxes_;
  // Each Push serves one dialog. If the dialog that opens is of another type, it is rejected and a
  // failure is added.
  PopupTest::ScopedModals modals_;
};

}  // namespace

TEST_F(PopupDbTest, PrintSelectionReturnsThePressedChoice) {
  struct Case {
    bool table;
    int tile;  // 0 receipt/bill, 1 kitchen, 2 close tile, 3 window close
    std::uint8_t result;
  };
  // Each case is {table, tile, result}. A counter sale with the kitchen tile returns 2. A table
  // with the bill tile returns 3, and a counter sale with the receipt tile returns 1. The close
  // tile and closing the window both return 0.
  const Case cases[] = {{false, 1, 2}, {true, 0, 3}, {false, 0, 1}, {false, 2, 0}, {true, 3, 0}};
  for (const Case& c : cases) {
    // A new handler is pushed for every case because each Execute opens a new popup that takes one
    // handler.
    modals_.Push<TfrmPrintSelectionPopup>([c](TfrmPrintSelectionPopup* p) {
      // The receipt and bill tiles are exclusive: only the bill shows for a table, only the
      // receipt for a counter sale.
      EXPECT_EQ(p->ReceiptButton()->isVisible(), !c.table);
      EXPECT_EQ(p->BillButton()->isVisible(), c.table);
      EXPECT_TRUE(p->KitchenButton()->isVisible());
      EXPECT_EQ(p->KitchenButton()->Caption(), QStringLiteral("주방 주문서"));
      if (c.tile == 0) Tap(c.table ? p->BillButton() : p->ReceiptButton());
      if (c.tile == 1) Tap(p->KitchenButton());
      if (c.tile == 2) Tap(p->CloseButton());
      // Closing the window without a tile must give the same 0 as the close tile.
      if (c.tile == 3) p->close();
    });
    EXPECT_EQ(TfrmPrintSelectionPopup::Execute(nullptr, c.table), c.result) << c.tile;
  }
}

// SelectedOption is filled only when a choice tile accepts the dialog. The close tile rejects it
// and leaves the option empty.
TEST_F(PopupDbTest, MoreOptionsGivesTheChoiceOnlyOnOk) {
  TfrmSalesMoreOptions dutch;
  modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->DutchPayButton()); });
  // ModalRunner::Exec runs a dialog the test built itself, so the pushed handler receives that
  // same object.
  EXPECT_EQ(ModalRunner::Exec(&dutch), QDialog::Accepted);
  EXPECT_EQ(dutch.SelectedOption(), QStringLiteral("dutch_pay"));

  TfrmSalesMoreOptions pre;
  modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->PrePaymentButton()); });
  EXPECT_EQ(ModalRunner::Exec(&pre), QDialog::Accepted);
  EXPECT_EQ(pre.SelectedOption(), QStringLiteral("pre_payment"));

  TfrmSalesMoreOptions closed;
  modals_.Push<TfrmSalesMoreOptions>([](TfrmSalesMoreOptions* d) { Tap(d->CloseButton()); });
  EXPECT_EQ(ModalRunner::Exec(&closed), QDialog::Rejected);
  EXPECT_EQ(closed.SelectedOption(), QString());
}

namespace {

// Adds printer profile setup and audit reading. Reprint drives a preview object directly, without
// showing it as a modal.
class ReceiptPreviewTest : public PopupDbTest {
 protected:
  // The id is used as printer id, profile code and display name. Host and port go into the two
  // connection values, with the port stored as text.
  void SaveProfile(const QString& id, const QString& role, bool enabled, const QString& host, int port) {
    TPrinterProfile p;
    p.PrinterId = id;
    p.PrinterRole = role;
    p.ProfileCode = id;
    p.DisplayName = id;
    p.ConnectionType = QStringLiteral("tcp");
    p.ConnectionValue1 = host;
    p.ConnectionValue2 = QString::number(port);
    p.IsEnabled = enabled;
    TPrinterProfileRepository().Save(p);
  }
  struct Audit {
    QString result, comment, reprintType, targetType;
  };
  // Rows are sorted by created_at then rowid so audits written in the same instant keep their
  // insert order. A null comment reads as an empty string.
  std::vector<Audit> Audits() {
    std::vector<Audit> rows;
    Statement q = dmDatabase->NewQuery(QStringLiteral(
        "SELECT print_result, IFNULL(operator_comment, ''), reprint_type, target_type FROM order_reprints "
        "ORDER BY created_at, rowid"));
    while (q.Step()) rows.push_back({q.Text(0), q.Text(1), q.Text(2), q.Text(3)});
    return rows;
  }
  // The byte array's size is given explicitly (9 bytes including the ESC prefix). Reprint passes
  // no routed tickets, so the scope alone picks the printer.
  void Reprint(const QString& scope, const QByteArray& bytes = QByteArray("\x1b@TICKET\n", 9)) {
    TfrmReceiptPreview preview(nullptr);
    preview.SetDocument(QStringLiteral("주문 #12\r\n아메리카노 x2"), bytes);
    preview.SetAudit(QStringLiteral("order"), QStringLiteral("o-1"), QString(), QStringLiteral("kitchen"), scope, {});
    preview.Print();
  }
};

}  // namespace

// Execute without audit data is a plain preview. Pressing Print only shows a notice, even though
// an enabled receipt printer is configured.
TEST_F(ReceiptPreviewTest, APreviewAfterASaleOnlyDisplays) {
  FakeTcpPrinter printer;
  SaveProfile(QStringLiteral("r1"), QStringLiteral("receipt"), true, QStringLiteral("127.0.0.1"), printer.Port());
  modals_.Push<TfrmReceiptPreview>([](TfrmReceiptPreview* p) {
    // The CRLF in the document text is shown as a plain line break.
    EXPECT_EQ(p->Preview()->toPlainText(), QStringLiteral("영수증\n합계 12,000"));
    Tap(p->PrintButton());
    Tap(p->CloseButton());
  });
  TfrmReceiptPreview::Execute(nullptr, QStringLiteral("영수증\r\n합계 12,000"), QByteArray("bytes"));
  ASSERT_EQ(boxes_.Requests().size(), 1u);
  EXPECT_EQ(boxes_.Requests()[0].Text, QStringLiteral("재인쇄 감사 로그가 없는 미리보기입니다."));
  // Zero connections to a configured, enabled printer shows the refusal comes from the missing
  // audit, not from the printer.
  EXPECT_EQ(printer.Connections(), 0);
  EXPECT_TRUE(Audits().empty());
}

// The kitchen profile is disabled, so a kitchen-scope reprint goes to the enabled receipt printer.
// The comment records the fallback, while the result is still success.
TEST_F(ReceiptPreviewTest, KitchenReprintFallsBackToTheReceiptPrinterAndIsAudited) {
  FakeTcpPrinter printer;
  SaveProfile(QStringLiteral("k1"), QStringLiteral("kitchen"), false, QStringLiteral("127.0.0.1"), printer.Port());
  SaveProfile(QStringLiteral("r1"), QStringLiteral("receipt"), true, QStringLiteral("127.0.0.1"), printer.Port());
  Reprint(QStringLiteral("kitchen"));
  const auto jobs = printer.WaitForJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  // The fallback sends the same ticket bytes unchanged.
  EXPECT_EQ(jobs[0], QByteArray("\x1b@TICKET\n", 9));
  const auto audits = Audits();
  ASSERT_EQ(audits.size(), 1u);
  EXPECT_EQ(audits[0].result, QStringLiteral("success"));
  EXPECT_EQ(audits[0].comment, QStringLiteral("kitchen printer unavailable, printed via receipt fallback"));
  EXPECT_EQ(boxes_.Requests().back().Text, QStringLiteral("인쇄가 완료되었습니다."));
}

TEST_F(ReceiptPreviewTest, UnusablePrintersAreRefusedAndAudited) {
  struct Case {
    bool enabled;
    QString host;
    QString scope;
    QString comment;
  };
  // With a disabled receipt printer and receipt scope, the scope is named in the comment. With a
  // blank host and empty scope, the comment has no scope. With kitchen scope and no host, both the
  // kitchen route and the receipt fallback are reported unavailable.
  const Case cases[] = {
      {false, QStringLiteral("127.0.0.1"), QStringLiteral("receipt"),
       QStringLiteral("no enabled printer setting found for scope receipt")},
      {true, QStringLiteral("  "), QString(), QStringLiteral("no enabled printer setting found")},
      {true, QString(), QStringLiteral("kitchen"),
       QStringLiteral("kitchen printer unavailable, fallback receipt printer unavailable")},
  };
  // The audit table is not cleared between cases, so after case n there must be exactly n rows,
  // one per Print.
  int n = 0;
  for (const Case& c : cases) {
    SaveProfile(QStringLiteral("r1"), QStringLiteral("receipt"), c.enabled, c.host, 9100);
    Reprint(c.scope);
    const auto audits = Audits();
    ASSERT_EQ(audits.size(), static_cast<std::size_t>(++n));
    EXPECT_EQ(audits.back().result, QStringLiteral("failure"));
    EXPECT_EQ(audits.back().comment, c.comment);
    EXPECT_EQ(boxes_.Requests().back().Text,
              QStringLiteral("사용 가능한 프린터 설정이 없습니다. 설정 화면을 확인해 주세요."));
    // The log line carries the same comment as the audit row.
    EXPECT_TRUE(PopupTest::LogText().contains(QStringLiteral("ReceiptPreview.Print: not printed: ") + c.comment));
  }
}

TEST_F(ReceiptPreviewTest, AnUnreachableNetworkPrinterIsAFailedPrintWithAnAuditRow) {
  // UnusedPort gives a port nothing listens on, so the print itself fails, unlike the refusals
  // above that fail on settings.
  SaveProfile(QStringLiteral("r1"), QStringLiteral("receipt"), true, QStringLiteral("127.0.0.1"),
              FakeTcpPrinter::UnusedPort());
  Reprint(QStringLiteral("receipt"));
  const auto audits = Audits();
  ASSERT_EQ(audits.size(), 1u);
  EXPECT_EQ(audits[0].result, QStringLiteral("failure"));
  EXPECT_TRUE(audits[0].comment.startsWith(QStringLiteral("PrintReceipt returned false: ")));
  EXPECT_EQ(boxes_.Requests().back().Text,
            QStringLiteral("인쇄에 실패했습니다. 프린터 설정과 연결 상태를 확인해 주세요."));
  // The full audit comment also appears after the log prefix, tying the log line to the row.
  EXPECT_TRUE(PopupTest::LogText().contains(QStringLiteral("ReceiptPreview.Print: print failed: ") + audits[0].comment));
}

// Two routed kitchen tickets, one printer down: the cashier is told which one,
// and pressing Print again sends only its ticket, so the kitchen that got its
// ticket does not get it twice. Once everything printed, Print is a new reprint
// of the whole ticket.
TEST_F(ReceiptPreviewTest, AKitchenReprintThatPartlyFailsRetriesOnlyTheFailedPrinter) {
  FakeTcpPrinter kitchen;
  // Nothing listens on the bar port at first, so the bar's ticket fails while the kitchen's goes
  // through.
  const int barPort = FakeTcpPrinter::UnusedPort();
  // Builds a kitchen-role local TCP profile. Its DisplayName is the name the cashier's failure
  // message uses.
  const auto printer = [](const QString& id, const QString& name, int port) {
    TPrinterProfile p = LocalTcpPrinter(id, QStringLiteral("kitchen"), port);
    p.DisplayName = name;
    return p;
  };
  const QByteArray kitchenTicket("\x1b@KITCHEN\n", 10);
  const QByteArray barTicket("\x1b@BAR\n", 6);
  TfrmReceiptPreview preview(nullptr);
  preview.SetDocument(QStringLiteral("주문 #12"), QByteArray("whole"));
  // Each routed profile is paired with its own ticket. These tickets, not the "whole" document
  // bytes, are what the printers receive.
  preview.SetAudit(QStringLiteral("order"), QStringLiteral("o-1"), QString(), QStringLiteral("kitchen"),
                   QStringLiteral("kitchen"),
                   {{printer(QStringLiteral("k-1"), QStringLiteral("주방"), kitchen.Port()), kitchenTicket},
                    {printer(QStringLiteral("k-2"), QStringLiteral("바"), barPort), barTicket}});
  const QString failedOnBar = QStringLiteral(
      "인쇄하지 못한 프린터: 바. 프린터 설정과 연결 상태를 확인해 주세요. 다시 인쇄하면 이 프린터로만 보냅니다.");

  preview.Print();
  EXPECT_EQ(kitchen.WaitForJobs(1), std::vector<QByteArray>{kitchenTicket});
  EXPECT_EQ(boxes_.Requests().back().Text, failedOnBar);

  // Still down: only the bar is tried again.
  preview.Print();
  // The retry after a partial failure targets only the bar. The kitchen connection count checked
  // later proves it.
  EXPECT_EQ(boxes_.Requests().back().Text, failedOnBar);

  // The bar printer is back: it gets its ticket, the kitchen nothing more.
  QTcpServer bar;
  // Listening on the bar port brings the bar printer back for the third Print.
  ASSERT_TRUE(bar.listen(QHostAddress::LocalHost, static_cast<quint16>(barPort)));
  preview.Print();
  EXPECT_EQ(boxes_.Requests().back().Text, QStringLiteral("인쇄가 완료되었습니다."));
  ASSERT_TRUE(bar.waitForNewConnection(5000));
  QTcpSocket* received = bar.nextPendingConnection();
  // Reads until the whole ticket has arrived or a wait times out.
  while (received->bytesAvailable() < barTicket.size() && received->waitForReadyRead(5000)) {
  }
  EXPECT_EQ(received->readAll(), barTicket);
  // Three presses gave the kitchen printer one connection, so neither retry resent its ticket.
  EXPECT_EQ(kitchen.Connections(), 1);

  // A new press after everything printed sends the whole ticket again.
  preview.Print();
  // Once every ticket had printed, the next Print starts over: a second kitchen job and a new bar
  // connection.
  EXPECT_EQ(kitchen.WaitForJobs(2).size(), 2u);
  EXPECT_TRUE(bar.waitForNewConnection(5000));

  const auto audits = Audits();
  // Four presses give four audit rows: two failures on the bar, the successful retry, and the full
  // reprint.
  ASSERT_EQ(audits.size(), 4u);
  EXPECT_EQ(audits[0].result, QStringLiteral("failure"));
  // In the routed case the failure comment names the failing printer by display name in
  // parentheses.
  EXPECT_TRUE(audits[0].comment.startsWith(QStringLiteral("PrintReceipt returned false (바)"))) << audits[0].comment.toStdString();
  EXPECT_EQ(audits[1].result, QStringLiteral("failure"));
  EXPECT_EQ(audits[2].result, QStringLiteral("success"));
  EXPECT_EQ(audits[3].result, QStringLiteral("success"));
}

TEST_F(ReceiptPreviewTest, AnAuditRowThatCannotBeWrittenIsReportedAndThePreviewStays) {
  FakeTcpPrinter printer;
  SaveProfile(QStringLiteral("r1"), QStringLiteral("receipt"), true, QStringLiteral("127.0.0.1"), printer.Port());
  // Dropping order_reprints makes the audit insert fail after printing is attempted.
  dmDatabase->ExecSql(QStringLiteral("DROP TABLE order_reprints"));
  bool stayed = false;
  // stayed is captured by reference because the handler runs inside ExecuteReprint, and the dialog
  // is closed before the test can look at it.
  modals_.Push<TfrmReceiptPreview>([this, &stayed](TfrmReceiptPreview* p) {
    Tap(p->PrintButton());
    stayed = p->isVisible();
    ASSERT_FALSE(boxes_.Requests().empty());
    EXPECT_TRUE(boxes_.Requests().back().Text.contains(QStringLiteral("order_reprints")));
    Tap(p->CloseButton());
  });
  TfrmReceiptPreview::ExecuteReprint(nullptr, QStringLiteral("영수증"), QByteArray("bytes"), QStringLiteral("order"),
                                     QStringLiteral("o-1"), QString(), QStringLiteral("customer"),
                                     QStringLiteral("receipt"), {});
  EXPECT_TRUE(stayed);
  // The ticket still reached the printer even though its audit row could not be written.
  EXPECT_EQ(printer.WaitForJobs(1).size(), 1u);
  EXPECT_TRUE(PopupTest::LogText().contains(QStringLiteral("Unhandled exception")));
}

TEST_F(PopupDbTest, DiscountDialogOpensWithTheCurrentDiscount) {
  struct Case {
    TDiscountKind kind;
    std::int32_t value;
    QString text;
    bool enabled;
  };
  // The none kind shows 0 in a disabled field. The amount 2500 shows with grouping as 2,500, and
  // the percent shows as 15.
  const Case cases[] = {{TDiscountKind::dkNone, 0, QStringLiteral("0"), false},
                        {TDiscountKind::dkAmount, 2500, QStringLiteral("2,500"), true},
                        {TDiscountKind::dkPercent, 15, QStringLiteral("15"), true}};
  for (const Case& c : cases) {
    TfrmDiscountEditDialog dialog(nullptr);
    modals_.Push<TfrmDiscountEditDialog>([c](TfrmDiscountEditDialog* d) {
      EXPECT_EQ(d->BaseInfo()->text(), QStringLiteral("할인 적용 대상 금액: 12,000"));
      EXPECT_EQ(d->SelectedKind(), c.kind);
      EXPECT_EQ(d->ValueEdit()->text(), c.text);
      EXPECT_EQ(d->ValueEdit()->isEnabled(), c.enabled);
      Tap(d->CancelButton());
    });
    // reason, value and kind are in-out arguments. Execute must leave all three untouched when
    // cancelled.
    QString reason = QStringLiteral("단골");
    std::int32_t value = c.value;
    TDiscountKind kind = c.kind;
    EXPECT_FALSE(dialog.Execute(QStringLiteral("주문 전체 할인 설정"), 12000, reason, value, kind));
    EXPECT_EQ(kind, c.kind);  // cancelled: the caller's values stay
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(reason, QStringLiteral("단골"));
  }
}

TEST_F(PopupDbTest, DiscountPresetsAndNone) {
  TfrmDiscountEditDialog dialog(nullptr);
  modals_.Push<TfrmDiscountEditDialog>([](TfrmDiscountEditDialog* d) {
    // Preset 0 picks a 10 percent discount and fills the reason. Preset 3 picks an amount of
    // 5,000, shown grouped.
    Tap(d->PresetButton(0));
    EXPECT_EQ(d->SelectedKind(), TDiscountKind::dkPercent);
    EXPECT_EQ(d->ValueEdit()->text(), QStringLiteral("10"));
    EXPECT_EQ(d->ReasonEdit()->text(), QStringLiteral("10% 할인"));
    Tap(d->PresetButton(3));
    EXPECT_EQ(d->ValueEdit()->text(), QStringLiteral("5,000"));
    // Kind button 0 (none) resets the value to 0 and disables the field.
    Tap(d->KindButton(0));
    EXPECT_EQ(d->ValueEdit()->text(), QStringLiteral("0"));
    EXPECT_FALSE(d->ValueEdit()->isEnabled());
    Tap(d->OkButton());
  });
  QString reason;
  std::int32_t value = 0;
  TDiscountKind kind = TDiscountKind::dkNone;
  ASSERT_TRUE(dialog.Execute(QStringLiteral("라인 할인 설정 - 라떼"), 4500, reason, value, kind));
  EXPECT_EQ(kind, TDiscountKind::dkNone);
  EXPECT_EQ(value, 0);
  // Accepting with kind none returns an empty reason, even though a preset had filled one in.
  EXPECT_EQ(reason, QString());
}

TEST_F(PopupDbTest, DiscountValuesAreCheckedOnApply) {
  struct Case {
    int kind;  // 1 amount, 2 percent
    QString text;
    QString warning;  // empty: accepted
    std::int32_t value;
  };
  const QString invalid = QStringLiteral("할인 값을 0 이상의 숫자로 입력해 주세요.");
  const QString percent = QStringLiteral("정률 할인은 0~100 사이로 입력해 주세요.");
  // "101" percent gets the range warning, while "100" is accepted, so 100 is the inclusive upper
  // bound. "abc", "-5", "-1,000" and "x" get the invalid-number warning. " 3,000 " is trimmed and
  // ungrouped to 3000.
  const Case cases[] = {{2, QStringLiteral("101"), percent, 0},     {2, QStringLiteral("100"), QString(), 100},
                        {2, QStringLiteral("abc"), invalid, 0},     {2, QStringLiteral("-5"), invalid, 0},
                        {1, QStringLiteral("-1,000"), invalid, 0},  {1, QStringLiteral("x"), invalid, 0},
                        {1, QStringLiteral(" 3,000 "), QString(), 3000}};
  for (const Case& c : cases) {
    // A fresh ScriptedMessageBoxes per case, so its Requests hold only this case's warning.
    ScriptedMessageBoxes boxes;
    TfrmDiscountEditDialog dialog(nullptr);
    modals_.Push<TfrmDiscountEditDialog>([c](TfrmDiscountEditDialog* d) {
      Tap(d->KindButton(c.kind));
      d->ValueEdit()->setText(c.text);
      d->ReasonEdit()->setText(QStringLiteral("  이벤트 "));
      Tap(d->OkButton());
      // A refused OK leaves the dialog open. Cancel then closes it so Execute returns false.
      if (d->isVisible()) Tap(d->CancelButton());  // refused: still open
    });
    QString reason;
    std::int32_t value = 0;
    TDiscountKind kind = TDiscountKind::dkNone;
    const bool applied = dialog.Execute(QStringLiteral("주문 전체 할인 설정"), 10000, reason, value, kind);
    EXPECT_EQ(applied, c.warning.isEmpty()) << c.text.toStdString();
    if (c.warning.isEmpty()) {
      EXPECT_TRUE(boxes.Requests().empty());
      EXPECT_EQ(value, c.value);
      // The reason "  이벤트 " comes back trimmed.
      EXPECT_EQ(reason, QStringLiteral("이벤트"));
    } else {
      ASSERT_EQ(boxes.Requests().size(), 1u) << c.text.toStdString();
      EXPECT_EQ(boxes.Requests()[0].Text, c.warning);
      // Every value warning uses the same notice caption.
      EXPECT_EQ(boxes.Requests()[0].Caption, QStringLiteral("알림"));
    }
  }
}
