#include "ui/sales/sale_print_job.h"

#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "printing/app_printer_manager.h"
#include "printing/printer_profile_repository.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

// Receipt and kitchen ticket on one device: the printer gets this pause between them.
constexpr int kSameDeviceGapMs = 500;

}  // namespace

TSalePrintJob::TSalePrintJob(QWidget& screen) : screen_(screen) {
  gapTimer_.setSingleShot(true);
  QObject::connect(&gapTimer_, &QTimer::timeout, &gapTimer_, [this] {
    screen_.setEnabled(true);
    PrintKitchenTickets(pendingKitchen_);
    pendingKitchen_.clear();
    Finish();
  });
}

void TSalePrintJob::Start(const TOrderDraft& draft, const TCartLineList& lines, const QByteArray& receipt,
                          TDone done) {
  outcome_ = {};
  done_ = std::move(done);
  TPrinterProfile receiptProfile;
  try {
    TPrinterProfileRepository repository;
    repository.LoadReceiptProfile(receiptProfile);
    if (AppText::IsBlank(receiptProfile.PrinterId) || AppText::IsBlank(receiptProfile.ConnectionValue1)) {
      outcome_.Failed = true;
      outcome_.Error = QStringLiteral(
          "영수증 프린터가 설정되지 않았습니다.\r\n[설정 > 영수증] 메뉴에서 프린터 연결 설정을 완료하고 [저장]을 "
          "눌러주세요.");
    } else if (!receiptProfile.IsEnabled) {
      // Connected but switched off: the fix is the section's "프린터 사용" box.
      outcome_.Failed = true;
      outcome_.Error = QStringLiteral(
          "영수증 프린터가 사용 안 함으로 저장되어 있습니다.\r\n[설정 > 영수증 프린터] 메뉴에서 [프린터 사용]을 "
          "선택하고 [저장]을 눌러주세요.");
    } else if (!TAppPrinterManager::Print(receiptProfile, receipt)) {
      outcome_.Failed = true;
      outcome_.Error = QStringLiteral(
          "영수증 프린터가 인쇄 작업을 완료하지 못했습니다.\r\n프린터의 연결 상태(포트, 케이블, 전원) 및 용지 여부를 "
          "확인해 주세요.");
    }
  } catch (const std::exception& e) {
    outcome_.Failed = true;
    outcome_.Error = ExceptionMessage(e);
  }
  // Each kitchen printer gets the lines its route rules send it; lines without a
  // rule go to the default kitchen printer.
  std::vector<TKitchenTicket> kitchen;
  if (!lines.empty()) {
    try {
      kitchen = TKitchenTicketService().BuildTickets(draft, ViewOfLines(lines));
    } catch (const std::exception& e) {
      outcome_.Failed = true;
      if (outcome_.Error.isEmpty()) outcome_.Error = ExceptionMessage(e);
    }
  }
  const bool sameDevice = std::any_of(kitchen.begin(), kitchen.end(), [&](const TKitchenTicket& ticket) {
    return PrinterTypes::SameConnection(receiptProfile, ticket.Printer);
  });
  if (sameDevice) {
    // The same device needs a pause between the two jobs. The screen takes no
    // input meanwhile: the cart on it is the one just paid, and a tap on
    // "주문 완료", a discount or a product would act on a sale that is already
    // stored (reopening a paid table, or editing lines about to be freed).
    pendingKitchen_ = std::move(kitchen);
    screen_.setEnabled(false);
    gapTimer_.start(kSameDeviceGapMs);
    return;
  }
  PrintKitchenTickets(kitchen);
  Finish();
}

void TSalePrintJob::PrintKitchenTickets(const std::vector<TKitchenTicket>& tickets) {
  for (const TKitchenTicket& ticket : tickets) PrintKitchenTicket(ticket);
}

void TSalePrintJob::PrintKitchenTicket(const TKitchenTicket& ticket) {
  const QString failed = QStringLiteral("주방 주문서 출력에 실패했습니다.\r\n주방 프린터 연결 상태를 확인해 주세요.");
  bool printed = false;
  try {
    printed = TAppPrinterManager::Print(ticket.Printer, ticket.Bytes);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("[SalesMain] PrintKitchenTicket failed: ") + ExceptionMessage(e));
  }
  if (printed) return;
  outcome_.Failed = true;
  if (outcome_.Error.contains(failed)) return;  // one paragraph for every kitchen printer that failed
  outcome_.Error = AppText::IsBlank(outcome_.Error)
                       ? failed
                       : outcome_.Error + QStringLiteral("\r\n") + QStringLiteral("\r\n") + failed;
}

void TSalePrintJob::Finish() {
  if (TDone done = std::exchange(done_, {})) done(outcome_);
}
