#include "ui/assistant/assistant_hosted_screen.h"
#include "ui/history/sales_history_hosted_screen.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/server_login_dialog.h"
#include "ui/orders/orders_hosted_screen.h"
#include "ui/sales/sales_screen_host.h"
#include "ui/settings/settings_hosted_screen.h"
#include "ui/tablelayout/table_management_hosted_screen.h"
#include "ui/tables/tables_hosted_screen.h"

// One line per screen: TScreenRegistry::Register(TScreenIndex::..., factory).
// A screen that is not listed here is absent from the program, and the main window
// disables the entries that would open it.
void RegisterAppScreens() {
  TScreenRegistry::Register(TScreenIndex::Sales, SalesScreenHost::Create);
  TScreenRegistry::Register(TScreenIndex::Orders, CreateOrdersHostedScreen);
  TScreenRegistry::Register(TScreenIndex::Tables, CreateTablesHostedScreen);
  TScreenRegistry::Register(TScreenIndex::SalesHistory, CreateSalesHistoryHostedScreen);
  TScreenRegistry::Register(TScreenIndex::TableManagement, CreateTableManagementHostedScreen);
  TScreenRegistry::Register(TScreenIndex::Settings, CreateSettingsHostedScreen);
  TScreenRegistry::Register(TScreenIndex::AiAssistant, CreateAssistantHostedScreen);
  TMainWindowServices::SetLoginRunner(RunServerLoginDialog);
}
