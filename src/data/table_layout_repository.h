#pragma once

#include "data/table_layout_types.h"

#include <QString>

#include <memory>
#include <vector>

// Table groups and tables over `table_layouts` and `restaurant_tables`, with the
// live summary of each table's active session. Lives in the core library because
// start-up (store defaults) needs it as well as the table services and screens.
class ITableLayoutRepository {
 public:
  virtual ~ITableLayoutRepository() = default;

  // Creates the table-service tables, their indexes and late columns when missing.
  // Begins no transaction of its own.
  virtual void EnsureSchema() = 0;
  // A hall with four tables for a store that has no group yet.
  virtual void SeedDefaultLayout(const QString& storeProfileId) = 0;
  virtual void ListLayouts(const QString& storeProfileId, std::vector<TTableLayoutInfo>& layouts) = 0;
  virtual void ListTables(const QString& layoutId, std::vector<TTableInfo>& tables) = 0;
  virtual int NextLayoutSortOrder(const QString& storeProfileId) = 0;
  virtual int NextTableSortOrder(const QString& layoutId) = 0;
  virtual void AddLayout(const QString& storeProfileId, const QString& name, TTableLayoutInfo& layout,
                         int sortOrder) = 0;
  virtual void UpdateLayout(const TTableLayoutInfo& layout) = 0;
  virtual void DeleteLayout(const QString& layoutId) = 0;
  virtual void AddTable(const QString& layoutId, const QString& name, TTableInfo& table, int sortOrder) = 0;
  virtual void UpdateTable(const TTableInfo& table) = 0;
  virtual void DeleteTable(const QString& tableId) = 0;
  virtual bool LayoutHasTables(const QString& layoutId) = 0;
  virtual bool LayoutHasActiveOrders(const QString& layoutId) = 0;
  virtual bool TableHasActiveOrder(const QString& tableId) = 0;
  virtual int CountBusyTables(const QString& storeProfileId) = 0;
  virtual void ReorderLayouts(const std::vector<TTableLayoutInfo>& layouts) = 0;
  virtual void ReorderTables(const std::vector<TTableInfo>& tables) = 0;
};

using ITableLayoutRepositoryPtr = std::shared_ptr<ITableLayoutRepository>;

// Stateless: every call runs on the shared connection (main thread only).
class TTableLayoutRepository final : public ITableLayoutRepository {
 public:
  static ITableLayoutRepositoryPtr Create() { return std::make_shared<TTableLayoutRepository>(); }

  void EnsureSchema() override;
  void SeedDefaultLayout(const QString& storeProfileId) override;
  void ListLayouts(const QString& storeProfileId, std::vector<TTableLayoutInfo>& layouts) override;
  void ListTables(const QString& layoutId, std::vector<TTableInfo>& tables) override;
  int NextLayoutSortOrder(const QString& storeProfileId) override;
  int NextTableSortOrder(const QString& layoutId) override;
  void AddLayout(const QString& storeProfileId, const QString& name, TTableLayoutInfo& layout,
                 int sortOrder) override;
  void UpdateLayout(const TTableLayoutInfo& layout) override;
  void DeleteLayout(const QString& layoutId) override;
  void AddTable(const QString& layoutId, const QString& name, TTableInfo& table, int sortOrder) override;
  void UpdateTable(const TTableInfo& table) override;
  void DeleteTable(const QString& tableId) override;
  bool LayoutHasTables(const QString& layoutId) override;
  bool LayoutHasActiveOrders(const QString& layoutId) override;
  bool TableHasActiveOrder(const QString& tableId) override;
  int CountBusyTables(const QString& storeProfileId) override;
  void ReorderLayouts(const std::vector<TTableLayoutInfo>& layouts) override;
  void ReorderTables(const std::vector<TTableInfo>& tables) override;
};
