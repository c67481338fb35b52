#pragma once

#include "domain/table_order_repository.h"

#include <QString>

#include <cstdint>

struct TTableMergeResult {
  bool Success = false;
  QString TableOrderId;  // the primary session that remains
  QString Message;
};

// Merges the order of the secondary table into the primary's; the secondary is emptied.
class TTableMergeService {
 public:
  TTableMergeResult Merge(const QString& primaryTableId, const QString& secondaryTableId);
  static QString ResultMessage(int code);

 private:
  TTableOrderRepository repository_;
};

