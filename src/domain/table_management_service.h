#pragma once

#include "data/table_layout_repository.h"

#include <QString>

#include <vector>

// What the table layout editor changes: table groups and tables of the current
// store, with default sort orders and input checks. Refusals raise an AppError
// with a fixed Korean message (Korean in every language) and change nothing.
class TTableManagementService {
 public:
  TTableManagementService();
  explicit TTableManagementService(ITableLayoutRepositoryPtr repository);

  void ListLayouts(std::vector<TTableLayoutInfo>& layouts);
  void ListTables(const QString& layoutId, std::vector<TTableInfo>& tables);
  int NextLayoutSortOrder();
  int NextTableSortOrder(const QString& layoutId);
  void ReorderLayouts(const std::vector<TTableLayoutInfo>& layouts);
  void ReorderTables(const std::vector<TTableInfo>& tables);

  void AddLayout(const QString& name, int sortOrder, TTableLayoutInfo& layout);
  void UpdateLayout(const TTableLayoutInfo& layout);
  void DeleteLayout(const QString& layoutId);
  void AddTable(const QString& layoutId, const QString& name, TTableInfo& table, int sortOrder);
  void UpdateTable(const TTableInfo& table);
  // A table whose past orders are on record is kept: deleting it would take its
  // sales history with it.
  void DeleteTable(const QString& tableId);

 private:
  ITableLayoutRepositoryPtr repository_;
};
