#pragma once

#include "domain/order_repository.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <vector>

class TSalesHistoryService;

// The sales list of one search, read from the database a page at a time: the
// first page when the search is run, the next one whenever the view scrolls to
// the end of what it has (Qt's fetchMore), so a year's search never loads whole.
// A search without a single sale shows one empty row under the header.
class TSalesHistoryModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kPageSize = 100;
  enum Column { ColReceiptNo = 0, ColPaidAt, ColType, ColAmount, ColStatus, ColumnCount };

  explicit TSalesHistoryModel(QObject* parent = nullptr);

  // Runs the search: the count and the first page. Errors reach the caller with
  // the list left empty.
  void Reset(TSalesHistoryService& service, const TSalesHistoryQuery& query);
  void Clear();

  const std::vector<TSaleHistorySummary>& Sales() const { return sales_; }
  std::int64_t TotalCount() const { return total_; }
  // Row texts of a loaded sale (the same ones the grid draws).
  QString CellText(int row, int column) const;
  // Runs when loading a further page fails (the view asked; nothing may leave it).
  void SetErrorHandler(std::function<void(const QString&)> handler) { onError_ = std::move(handler); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& parent = {}) const override;
  void fetchMore(const QModelIndex& parent = {}) override;

  // Header texts changed language.
  void RefreshTexts();

 private:
  TSalesHistoryService* service_ = nullptr;
  TSalesHistoryQuery query_;
  std::vector<TSaleHistorySummary> sales_;
  std::int64_t total_ = 0;
  bool exhausted_ = true;
  std::function<void(const QString&)> onError_;
};
