/*
 * Reprints a stored order's customer receipt. It loads the order, its cart lines and its payments,
 * builds the receipt bytes with the store's barcode setting, and sends them to the receipt printer
 * profile. Each outcome after a successful load goes to the reprint audit through one lambda:
 * printer missing, job refused, job taken, or an exception in any step. Because of that lambda,
 * every audit row carries the same target and type.
 */
#include "printing/receipt_reprint_service.h"

#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "data/store_context_service.h"
#include "domain/order_payment_repository.h"
#include "domain/order_repository.h"
#include "printing/app_printer_manager.h"
#include "printing/printer_profile_repository.h"
#include "printing/receipt_templates.h"

namespace {

const QString kReprintTarget = QStringLiteral("receipt");
const QString kReprintType = QStringLiteral("reprint");

// The log lines keep the name the daily logs have always shown for this step.
void Log(const QString& text) { AppLog::WriteLog(QStringLiteral("SalesHistoryService.ReprintReceipt: ") + text); }

}  // namespace

bool TReceiptReprintService::ReprintReceipt(const QString& orderId) {
  Log(QStringLiteral("fetching details for order ") + orderId);
  TOrderRepository orders;
  // Captures the repository by reference, so audit rows go through the same TOrderRepository that
  // loaded the order; the third id is always empty.
  const auto audit = [&](const QString& result, const QString& comment) {
    orders.InsertReprintAudit(kReprintTarget, orderId, QString(), kReprintType, result, comment);
  };
  try {
    TOrderDraft draft;
    // A missing order ends here with neither a printer call nor an audit row.
    if (!orders.LoadOrderDraft(orderId, false, draft)) {
      Log(QStringLiteral("LoadOrderDraft failed"));
      return false;
    }
    const TCartLineList lines = orders.LoadCartLines(orderId, false);
    const std::vector<TOrderPaymentEntry> payments = TOrderPaymentRepository().ListByOrder(orderId);

    QString preview;
    QByteArray bytes;
    // Remaining 0 and no prior payments, so the split-payment line and prepaid rows never appear
    // on a reprint.
    TReceiptTemplates::BuildReceipt(draft, ViewOfLines(lines), payments, TStoreContextService::ReceiptBarcodeEnabled(),
                                    preview, 0, {}, bytes);

    TPrinterProfile profile;
    TPrinterProfileRepository().LoadReceiptProfile(profile);
    if (!profile.IsEnabled || AppText::IsBlank(profile.ConnectionValue1)) {
      Log(QStringLiteral("receipt printer is not enabled or connection is empty"));
      audit(PrinterTypes::kPrintFailure, QStringLiteral("Printer not enabled or configured"));
      return false;
    }

    Log(QStringLiteral("sending print job to receipt printer"));
    const bool printed = TAppPrinterManager::Print(profile, bytes);
    if (!printed) Log(QStringLiteral("the receipt printer did not take the job"));
    audit(PrinterTypes::PrintResultText(printed), printed ? QStringLiteral("User requested reprint from sales history")
                                                           : QStringLiteral("PrintReceipt returned false"));
    return printed;
  } catch (const std::exception& e) {
    const QString message = ExceptionMessage(e);
    Log(QStringLiteral("Error ") + message);
    audit(PrinterTypes::kPrintFailure, message);
    return false;
  }
}
