#include "ui/tables/tables_hosted_screen.h"

#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/sales/sales_main.h"
#include "ui/tables/tables_screen.h"

namespace {

class TTablesHostedScreen : public IHostedScreen {
 public:
  explicit TTablesHostedScreen(TfrmMain& window) : screen_(new TfrmTablesMain(&window)) {
    QObject::connect(screen_, &TfrmTablesMain::OnOpenTableOrder, &window,
                     [&window](QWidget*, const TTableInfo& table) { window.HandleTableOpenOrder(table); });
    // The sales screen is created first and kept; looked up at each use all the same,
    // so the tables screen never holds a pointer of its own into the window.
    screen_->SetSalesScreenLookup([&window]() -> TfrmSalesMain* {
      IHostedScreen* sales = window.Screen(TScreenIndex::Sales);
      return sales ? qobject_cast<TfrmSalesMain*>(sales->Widget()) : nullptr;
    });
  }
  QWidget* Widget() override { return screen_; }
  void ApplyLanguage() override { screen_->ApplyLanguage(); }
  void ReloadData() override { screen_->ReloadData(); }

 private:
  TfrmTablesMain* screen_;
};

}  // namespace

IHostedScreen* CreateTablesHostedScreen(TfrmMain& window) { return new TTablesHostedScreen(window); }
