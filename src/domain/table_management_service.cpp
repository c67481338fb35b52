/*
 * Checks the editor's input for table groups and tables before handing each change to the layout
 * repository, which is either injected or created by default. Layout listing, adding and
 * sort-order calls are scoped to the current store profile; table calls are scoped by layout id.
 * Every refusal throws before the repository is touched, so a refused change writes nothing.
 */
#include "domain/table_management_service.h"

#include "core/app_error.h"
#include "core/app_text.h"
#include "data/database.h"
#include "data/store_context_service.h"

using AppText::IsBlank;

namespace {

// Throws an AppError carrying the UTF-8 message; callers use it as an early exit, so no check
// after a refusal runs.
void Refuse(const char* message) { throw AppError(QString::fromUtf8(message)); }

// True when any session of the table was ever recorded, closed sessions included.
bool TableHasOrderHistory(const QString& tableId) {
  Statement q = Db().NewQuery(QStringLiteral("SELECT 1 FROM table_orders WHERE table_id = :table_id LIMIT 1"));
  q.Bind("table_id", tableId);
  return q.Step();
}

}  // namespace

TTableManagementService::TTableManagementService() : repository_(TTableLayoutRepository::Create()) {}

TTableManagementService::TTableManagementService(ITableLayoutRepositoryPtr repository)
    : repository_(std::move(repository)) {}

void TTableManagementService::ListLayouts(std::vector<TTableLayoutInfo>& layouts) {
  repository_->ListLayouts(TStoreContextService::CurrentStoreProfileId(), layouts);
}

void TTableManagementService::ListTables(const QString& layoutId, std::vector<TTableInfo>& tables) {
  repository_->ListTables(layoutId, tables);
}

int TTableManagementService::NextLayoutSortOrder() {
  return repository_->NextLayoutSortOrder(TStoreContextService::CurrentStoreProfileId());
}

int TTableManagementService::NextTableSortOrder(const QString& layoutId) {
  return repository_->NextTableSortOrder(layoutId);
}

void TTableManagementService::ReorderLayouts(const std::vector<TTableLayoutInfo>& layouts) {
  repository_->ReorderLayouts(layouts);
}

void TTableManagementService::ReorderTables(const std::vector<TTableInfo>& tables) {
  repository_->ReorderTables(tables);
}

void TTableManagementService::AddLayout(const QString& name, int sortOrder, TTableLayoutInfo& layout) {
  if (IsBlank(name)) Refuse("테이블 그룹명을 입력해 주세요.");
  // A sort order below 1 means none was given, and the layout goes after the store's last one.
  if (sortOrder < 1) sortOrder = NextLayoutSortOrder();
  repository_->AddLayout(TStoreContextService::CurrentStoreProfileId(), name, layout, sortOrder);
}

void TTableManagementService::UpdateLayout(const TTableLayoutInfo& layout) {
  if (IsBlank(layout.LayoutId)) Refuse("수정할 테이블 그룹을 찾지 못했습니다.");
  if (IsBlank(layout.Name)) Refuse("테이블 그룹명을 입력해 주세요.");
  repository_->UpdateLayout(layout);
}

void TTableManagementService::DeleteLayout(const QString& layoutId) {
  if (IsBlank(layoutId)) Refuse("삭제할 테이블 그룹을 찾지 못했습니다.");
  // Active orders are checked before remaining tables, so a group that has both reports its
  // orders.
  if (repository_->LayoutHasActiveOrders(layoutId)) Refuse("진행중 주문이 있는 테이블 그룹은 삭제할 수 없습니다.");
  if (repository_->LayoutHasTables(layoutId))
    Refuse("테이블이 남아 있는 그룹은 삭제할 수 없습니다. 먼저 테이블을 정리해 주세요.");
  repository_->DeleteLayout(layoutId);
}

void TTableManagementService::AddTable(const QString& layoutId, const QString& name, TTableInfo& table,
                                       int sortOrder) {
  if (IsBlank(layoutId)) Refuse("테이블 그룹을 먼저 선택해 주세요.");
  if (IsBlank(name)) Refuse("테이블명을 입력해 주세요.");
  // The same rule as for layouts, except that the next order is counted within the chosen group.
  if (sortOrder < 1) sortOrder = NextTableSortOrder(layoutId);
  repository_->AddTable(layoutId, name, table, sortOrder);
}

void TTableManagementService::UpdateTable(const TTableInfo& table) {
  if (IsBlank(table.TableId)) Refuse("수정할 테이블을 찾지 못했습니다.");
  if (IsBlank(table.LayoutId)) Refuse("테이블 그룹을 먼저 선택해 주세요.");
  if (IsBlank(table.Name)) Refuse("테이블명을 입력해 주세요.");
  repository_->UpdateTable(table);
}

void TTableManagementService::DeleteTable(const QString& tableId) {
  if (IsBlank(tableId)) Refuse("삭제할 테이블을 찾지 못했습니다.");
  // The active check comes first so an occupied table reports that reason instead of its history.
  if (repository_->TableHasActiveOrder(tableId)) Refuse("진행중 주문이 있는 테이블은 삭제할 수 없습니다.");
  // The database would either cascade the closed sessions away (the table's
  // sales history) or refuse with a raw foreign-key error; say what is wrong.
  if (TableHasOrderHistory(tableId)) Refuse("주문 이력이 있는 테이블은 삭제할 수 없습니다.");
  repository_->DeleteTable(tableId);
}
