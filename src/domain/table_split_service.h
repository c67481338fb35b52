#pragma once

#include "domain/table_order_repository.h"

#include <QString>

#include <memory>
#include <vector>

class TOrderRepository;
class TTaxService;

struct TTableSplitResult {
  bool Success = false;
  QString SourceTableOrderId;
  QString NewTableOrderId;
  QString Message;
};

// Moves chosen items onto an empty table, which gets a new pending order of its
// own; the source's order is priced again with what stayed.
class TTableSplitService {
 public:
  TTableSplitService();
  ~TTableSplitService();
  TTableSplitService(const TTableSplitService&) = delete;
  TTableSplitService& operator=(const TTableSplitService&) = delete;

  TTableSplitResult Split(const QString& sourceTableId, const QString& destinationTableId,
                          const std::vector<TSplitItemInput>& selection);
  bool RebuildSessionOrder(const QString& tableOrderId, const QString& storeProfileId, bool createNewOrder);
  static QString ResultMessage(int code);

 private:
  TTableOrderRepository repository_;
  std::unique_ptr<TOrderRepository> orders_;
  std::unique_ptr<TTaxService> tax_;
};
