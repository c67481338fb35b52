/*
 * Implements the paged sales table model. Reset runs one search, loading the first page and the
 * total count. The view's fetchMore then appends further pages, each continuing after the last
 * loaded sale, until a page comes back short and the list is marked exhausted. rowCount reports at
 * least one row, so an empty search still draws a blank row. CellText and data read only loaded
 * sales, so that blank row yields no text. A failed load in Reset is rethrown after the reset is
 * closed; a failed load in fetchMore goes to the error handler instead.
 */
#include "ui/history/sales_history_model.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/app_log.h"
#include "domain/sales_history_service.h"
#include "ui/history/sales_history_format.h"

using AppLocale::LocalText;

TSalesHistoryModel::TSalesHistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

void TSalesHistoryModel::Clear() {
  beginResetModel();
  sales_.clear();
  total_ = 0;
  exhausted_ = true;
  endResetModel();
}

void TSalesHistoryModel::Reset(TSalesHistoryService& service, const TSalesHistoryQuery& query) {
  beginResetModel();
  service_ = &service;
  query_ = query;
  sales_.clear();
  total_ = 0;
  exhausted_ = true;
  try {
    sales_ = service.LoadSalesHistoryPage(query, nullptr, kPageSize);
    // A page shorter than kPageSize means nothing follows, so the total is simply the loaded rows
    // and the count query is skipped; e.g. 37 sales give a total of 37 without calling
    // CountSalesHistory.
    exhausted_ = static_cast<int>(sales_.size()) < kPageSize;
    total_ = exhausted_ ? static_cast<std::int64_t>(sales_.size()) : service.CountSalesHistory(query);
  } catch (...) {
    sales_.clear();
    exhausted_ = true;
    // The reset begun above must still be ended before rethrowing, or the view is left in the
    // middle of a model reset.
    endResetModel();
    throw;
  }
  endResetModel();
}

int TSalesHistoryModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Never fewer than one row: with zero sales the view still draws one blank row under the header.
  return std::max<int>(1, static_cast<int>(sales_.size()));
}

int TSalesHistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString TSalesHistoryModel::CellText(int row, int column) const {
  // Out-of-range rows, including the blank row of an empty search, have no sale behind them and
  // give empty text.
  if (row < 0 || row >= static_cast<int>(sales_.size())) return {};
  const TSaleHistorySummary& sale = sales_[static_cast<std::size_t>(row)];
  switch (column) {
    case ColReceiptNo: return sale.DisplayOrderNo;
    case ColPaidAt: return SalesHistoryFormat::PaidAtText(sale.PlacedAt);
    case ColType: return SalesHistoryFormat::TypeText(sale.OrderType);
    case ColAmount: return TSalesHistoryService::FormatTotal(sale);
    case ColStatus:
      return SalesHistoryFormat::BadgeText(SalesHistoryFormat::BadgeOf(sale.OrderStatus, sale.PaymentStatus, sale.RefundStatus));
    default: return {};
  }
}

QVariant TSalesHistoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return CellText(index.row(), index.column());
  // The row's mark is a dot on its status; hovering anywhere on the row names it.
  if (role == Qt::ToolTipRole && index.row() < static_cast<int>(sales_.size()) &&
      SalesHistoryFormat::IsRefused(sales_[static_cast<std::size_t>(index.row())]))
    return SalesHistoryFormat::RefusedText();
  return {};
}

QVariant TSalesHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case ColReceiptNo: return LocalText(QStringLiteral("영수증번호"), QStringLiteral("Receipt No."));
    case ColPaidAt: return LocalText(QStringLiteral("결제시각"), QStringLiteral("Paid at"));
    case ColType: return LocalText(QStringLiteral("구분"), QStringLiteral("Type"));
    case ColAmount: return LocalText(QStringLiteral("결제금액"), QStringLiteral("Amount"));
    case ColStatus: return LocalText(QStringLiteral("상태"), QStringLiteral("Status"));
    default: return {};
  }
}

bool TSalesHistoryModel::canFetchMore(const QModelIndex& parent) const {
  // Needs a service from Reset and a last sale to continue after; Clear and a short or failed page
  // set exhausted_, which stops further fetching.
  return !parent.isValid() && !exhausted_ && service_ && !sales_.empty();
}

void TSalesHistoryModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  std::vector<TSaleHistorySummary> page;
  try {
    // The last loaded sale is passed as the point the next page continues after.
    page = service_->LoadSalesHistoryPage(query_, &sales_.back(), kPageSize);
  } catch (const std::exception& e) {
    // The rows already shown stay; the list stops growing until the next search.
    exhausted_ = true;
    AppLog::WriteLog(QStringLiteral("SalesHistory.FetchMore: ERROR ") + ExceptionMessage(e));
    if (onError_) onError_(ExceptionMessage(e));
    return;
  }
  exhausted_ = static_cast<int>(page.size()) < kPageSize;
  if (page.empty()) return;
  const int first = static_cast<int>(sales_.size());
  // New rows follow the loaded ones; e.g. 100 loaded plus a 40-row page inserts rows 100 to 139.
  beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
  sales_.insert(sales_.end(), std::make_move_iterator(page.begin()), std::make_move_iterator(page.end()));
  endInsertRows();
}

void TSalesHistoryModel::RefreshTexts() {
  Q_EMIT headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
  // Skipped when empty, so rowCount here counts only loaded sales and the range never includes the
  // blank row.
  if (!sales_.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}
