#pragma once

#include <QString>

// The sales history's reprint: a stored order's customer receipt printed again
// on the receipt printer, each attempt recorded in the reprint audit.
class TReceiptReprintService {
 public:
  // True when the receipt printer took the whole job. Every failure is logged and
  // comes back as false; from the printer step on it also leaves a "failure"
  // audit row.
  static bool ReprintReceipt(const QString& orderId);
};
