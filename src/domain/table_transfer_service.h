#pragma once

#include "domain/table_order_repository.h"

#include <QString>

// The floor operations of the tables screen. Each validates before and again
// inside its one transaction; a refusal comes back as Success false with the
// message of its numbered code, and leaves everything as it was. Database and
// pricing errors roll back and are raised.

struct TTableTransferResult {
  bool Success = false;
  QString TableOrderId;  // the moved session
  QString Message;       // only on failure
};

// Moves a table's running order to an empty table.
class TTableTransferService {
 public:
  TTableTransferResult Transfer(const QString& sourceTableId, const QString& destinationTableId);
  static QString ResultMessage(int code);

 private:
  TTableOrderRepository repository_;
};

