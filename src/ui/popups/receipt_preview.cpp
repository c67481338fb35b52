/*
 * Shows a document's text in a fixed-size, read-only monospace view and, for a reprint, sends the
 * stored print bytes to printers and writes a reprint-audit row for each press that gets past the
 * audit check. Execute and ExecuteReprint each build the dialog on the stack, load it with
 * SetDocument (plus SetAudit for a reprint) and run it through ModalRunner, so the dialog lives
 * only for that call. Print picks its jobs from the scope SetAudit recorded: the pending kitchen
 * tickets, or one receipt-profile job carrying the whole document bytes. The outcome of each job
 * feeds the audit comment and the message shown to the cashier. For routed tickets it also decides
 * what the next press resends.
 */
#include "ui/popups/receipt_preview.h"

#include "core/app_locale.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "domain/order_repository.h"
#include "printing/app_printer_manager.h"
#include "printing/printer_profile_repository.h"
#include "ui/kit/app_base_button.h"
#include "ui/kit/app_layout.h"
#include "ui/kit/app_ui_utils.h"
#include "ui/kit/vcl_compat.h"
#include "ui/popups/modal_runner.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <exception>

namespace {

// A profile counts as a printer only when it is enabled and its first connection value is
// non-blank. An unusable receipt profile therefore adds no job, and Print takes its not-printed
// branch.
bool Usable(const TPrinterProfile& p) { return p.IsEnabled && !AppText::IsBlank(p.ConnectionValue1); }

// How a failed printer is named to the cashier: its name, or its code when it
// has none.
QString PrinterName(const TPrinterProfile& p) {
  // Both names are trimmed. A profile with neither a name nor a code gives an empty entry in the
  // cashier's list.
  return AppText::IsBlank(p.DisplayName) ? AppText::Trim(p.ProfileCode) : AppText::Trim(p.DisplayName);
}

}  // namespace

// The dialog is parented to the owner's top-level window rather than to the owner itself. With no
// owner it has no parent.
TfrmReceiptPreview::TfrmReceiptPreview(QWidget* owner) : QDialog(owner ? owner->window() : nullptr) {
  AppFonts::EnsureInstalled();
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // All children are placed with absolute geometry against this 400x600 size: the title at the
  // top, the preview from y 50 to 540, and the two buttons in the bottom 50 pixels.
  setFixedSize(400, 600);
  SetPanelColor(this, QColor(0xFF, 0xFF, 0xFF));
  const QString caption = LocalText(QStringLiteral("영수증 미리보기"), QStringLiteral("Receipt Preview"));
  setWindowTitle(caption);

  auto* title = new QLabel(caption, this);
  title->setGeometry(16, 15, 368, 28);
  title->setFont(AppFonts::UiFont(16, true));
  title->setStyleSheet(QStringLiteral("color:#1F2937;"));

  preview_ = new QPlainTextEdit(this);
  preview_->setGeometry(0, 50, 400, 490);
  preview_->setReadOnly(true);
  // Without wrapping, each document line stays on one view row, so columns laid out for the paper
  // stay aligned. Long lines scroll sideways instead.
  preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
  preview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Hangul takes two columns on the printer; a monospace CJK face draws it that
  // wide too, so the preview lines up as the paper does.
  QFont mono(QStringLiteral("Noto Sans Mono CJK KR"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPointSize(10);
  preview_->setFont(mono);
  preview_->setStyleSheet(QStringLiteral("QPlainTextEdit{background:#F9F9F9;border:none;color:#1F2937;}"));

  close_ = new TAppBaseButton(this);
  close_->setGeometry(190, 550, 90, 40);
  close_->SetCaption(AppLocale::TextClose());
  close_->SetBaseColor(QColor(0xFF, 0xFF, 0xFF));
  close_->SetBorderColor(QColor(0x1F, 0x29, 0x37));
  close_->SetTextColor(QColor(0x1F, 0x29, 0x37));
  close_->SetHoverColor(QColor(0xF0, 0xF0, 0xF0));
  close_->SetPressedColor(QColor(0xDC, 0xDC, 0xDC));
  close_->setFont(AppFonts::UiFont(10, true));
  print_ = new TAppBaseButton(this);
  print_->setGeometry(294, 550, 90, 40);
  print_->SetCaption(AppLocale::TextPrint());
  print_->SetBaseColor(QColor(0x3B, 0x82, 0xF6));
  print_->SetBorderColor(QColor(0x3B, 0x82, 0xF6));
  print_->SetTextColor(QColor(0xFF, 0xFF, 0xFF));
  print_->SetHoverColor(QColor(0x25, 0x78, 0xE9));
  print_->SetPressedColor(QColor(0x04, 0x47, 0x89));
  print_->setFont(AppFonts::UiFont(10, true));
  // Close rejects, but Print leaves the dialog open, so a failed press can be retried from the
  // same window.
  connect(close_, &TAppBaseButton::OnClick, this, [this] { reject(); });
  connect(print_, &TAppBaseButton::OnClick, this, [this] { Print(); });
}

void TfrmReceiptPreview::SetDocument(const QString& previewText, const QByteArray& printBytes) {
  // The bytes are what Print sends; the text is only displayed, so the two are kept apart and can
  // differ.
  bytes_ = printBytes;
  QString text = previewText;
  // CRLF pairs become LF so the plain-text view shows one row per document line.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  preview_->setPlainText(text);
}

void TfrmReceiptPreview::SetAudit(const QString& targetType, const QString& orderId, const QString& tableOrderId,
                                  const QString& reprintType, const QString& printerScope,
                                  const std::vector<TKitchenTicket>& kitchenTickets) {
  // Marks the dialog as a reprint. Without this call Print shows a message and neither prints nor
  // records.
  audit_ = true;
  kitchenTickets_ = kitchenTickets;
  // Both copies start equal. kitchenTickets_ stays the full set, while pendingTickets_ shrinks to
  // the failures after a partial press.
  pendingTickets_ = kitchenTickets;
  targetType_ = targetType;
  orderId_ = orderId;
  tableOrderId_ = tableOrderId;
  reprintType_ = reprintType;
  printerScope_ = printerScope;
  // Only the kitchen scope is kept as a flag. The receipt and blank scopes are checked from
  // printerScope_ when Print runs.
  kitchenScope_ = AppText::SameText(printerScope, QStringLiteral("kitchen"));
}

void TfrmReceiptPreview::Execute(QWidget* owner, const QString& previewText, const QByteArray& printBytes) {
  // A stack instance, destroyed when Exec returns, so no state carries over to the next preview.
  TfrmReceiptPreview preview(owner);
  preview.SetDocument(previewText, printBytes);
  ModalRunner::Exec(&preview);
}

void TfrmReceiptPreview::ExecuteReprint(QWidget* owner, const QString& previewText, const QByteArray& printBytes,
                                        const QString& targetType, const QString& orderId,
                                        const QString& tableOrderId, const QString& reprintType,
                                        const QString& printerScope,
                                        const std::vector<TKitchenTicket>& kitchenTickets) {
  TfrmReceiptPreview preview(owner);
  preview.SetDocument(previewText, printBytes);
  preview.SetAudit(targetType, orderId, tableOrderId, reprintType, printerScope, kitchenTickets);
  ModalRunner::Exec(&preview);
}

void TfrmReceiptPreview::Print() {
  // A plain preview opened through Execute has no audit target to record against.
  if (!audit_) {
    VclCompat::ShowMessage(LocalText(QStringLiteral("재인쇄 감사 로그가 없는 미리보기입니다."),
                                     QStringLiteral("This preview has no reprint audit log.")));
    return;
  }
  // A kitchen ticket goes where the sale sent it: each routed ticket to its
  // printer. Without one (no usable kitchen printer) the whole document goes to
  // the receipt printer, which also takes the receipt scope; any other scope has
  // no printer.
  const bool routed = kitchenScope_ && !kitchenTickets_.empty();
  // fellBack only changes the audit wording. The job itself is the same receipt-printer job built
  // below.
  const bool fellBack = kitchenScope_ && !routed;
  std::vector<TKitchenTicket> jobs;
  if (routed) {
    // After a partial failure, this sends only the tickets still pending.
    jobs = pendingTickets_;
  } else if (kitchenScope_ || AppText::IsBlank(printerScope_) ||
             AppText::SameText(printerScope_, QStringLiteral("receipt"))) {
    TPrinterProfile profile;
    // The profile is loaded on each press. The whole document bytes go as one job on it, even for
    // a kitchen fallback.
    TPrinterProfileRepository().LoadReceiptProfile(profile);
    if (Usable(profile)) jobs.push_back({profile, bytes_});
  }
  TOrderRepository orders;
  // A press with no job is logged and audited as a print failure. The comment tells the causes
  // apart; for example, scope "bar" gives "no enabled printer setting found for scope bar".
  if (jobs.empty()) {
    QString comment;
    if (fellBack)
      comment = QStringLiteral("kitchen printer unavailable, fallback receipt printer unavailable");
    else if (AppText::IsBlank(printerScope_))
      comment = QStringLiteral("no enabled printer setting found");
    else
      comment = QStringLiteral("no enabled printer setting found for scope %1").arg(printerScope_);
    AppLog::WriteLog(QStringLiteral("ReceiptPreview.Print: not printed: ") + comment);
    orders.InsertReprintAudit(targetType_, orderId_, tableOrderId_, reprintType_, PrinterTypes::kPrintFailure, comment);
    VclCompat::ShowMessage(
        LocalText(QStringLiteral("사용 가능한 프린터 설정이 없습니다. 설정 화면을 확인해 주세요."),
                  QStringLiteral("No available printer configuration was found. Please check Settings.")));
    return;
  }
  QStringList raised;
  std::vector<TKitchenTicket> failedJobs;
  for (const TKitchenTicket& job : jobs) {
    bool done = false;
    try {
      // A false return and a thrown exception both count as failure. raised keeps the exception
      // texts for the audit comment.
      done = TAppPrinterManager::Print(job.Printer, job.Bytes);
    } catch (const std::exception& e) {
      // An unreachable network printer raises; it is a failed print like any other
      // and is recorded (and logged below) as one.
      raised << QString::fromUtf8(e.what());
    }
    if (!done) failedJobs.push_back(job);
  }
  // Tickets that reached their printer are not sent again by the next press,
  // which retries only the failed ones; after a press that printed everything
  // the next one is a new reprint of the whole ticket.
  if (routed) pendingTickets_ = failedJobs.empty() ? kitchenTickets_ : failedJobs;
  const bool printed = failedJobs.empty();
  QString comment;
  // A plain success records an empty comment. A failure, or a success via the fallback, says
  // whether the fallback was involved.
  if (printed)
    comment = fellBack ? QStringLiteral("kitchen printer unavailable, printed via receipt fallback") : QString();
  else
    comment = fellBack ? QStringLiteral("kitchen printer unavailable, fallback to receipt printer failed")
                       : QStringLiteral("PrintReceipt returned false");
  // With tickets on several printers the record names the ones that failed.
  if (!printed && jobs.size() > 1) {
    QStringList names;
    // The audit lists the raw DisplayName, while the cashier message below uses PrinterName, which
    // falls back to the profile code.
    for (const TKitchenTicket& job : failedJobs) names << job.Printer.DisplayName;
    comment += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(")");
  }
  // Exception texts follow the names, as in "PrintReceipt returned false (Bar, Grill): timeout".
  if (!raised.isEmpty()) comment += QStringLiteral(": ") + raised.join(QStringLiteral("; "));
  if (!printed) AppLog::WriteLog(QStringLiteral("ReceiptPreview.Print: print failed: ") + comment);
  // One audit row per press that got this far, whether it succeeded or failed.
  orders.InsertReprintAudit(targetType_, orderId_, tableOrderId_, reprintType_,
                            PrinterTypes::PrintResultText(printed), comment);
  if (printed) {
    VclCompat::ShowMessage(LocalText(QStringLiteral("인쇄가 완료되었습니다."), QStringLiteral("Printing completed.")));
  } else if (routed) {
    // Only routed kitchen tickets get the list of failed printers and the note that the next press
    // sends to those only, matching pendingTickets_.
    QStringList names;
    for (const TKitchenTicket& job : failedJobs) names << PrinterName(job.Printer);
    VclCompat::ShowMessage(AppText::Fill(
        LocalText(QStringLiteral("인쇄하지 못한 프린터: %s. 프린터 설정과 연결 상태를 확인해 주세요. 다시 인쇄하면 이 프린터로만 보냅니다."),
                  QStringLiteral("Printing failed on: %s. Please check the printer settings and connection. Print again to send to these printers only.")),
        {names.join(QStringLiteral(", "))}));
  } else {
    VclCompat::ShowMessage(LocalText(QStringLiteral("인쇄에 실패했습니다. 프린터 설정과 연결 상태를 확인해 주세요."),
                                     QStringLiteral("Printing failed. Please check the printer settings and connection.")));
  }
}
