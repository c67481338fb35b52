#include "ui/catalog/menu_management_hosted_screen.h"

#include "ui/catalog/menu_management_screen.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/sales/sales_main.h"

namespace {

class TMenuManagementHostedScreen : public IHostedScreen {
 public:
  explicit TMenuManagementHostedScreen(TfrmMain& window) : screen_(new TfrmMenuManagement(&window)) {
    QObject::connect(screen_, &TfrmMenuManagement::OnBack, &window, [this, &window] {
      // The sales screen read the catalog when it was made; after a change it
      // reads it again, so the cashier sells from what the owner just saved.
      if (screen_->TakeCatalogChanged())
        if (IHostedScreen* sales = window.Screen(TScreenIndex::Sales))
          if (auto* salesScreen = qobject_cast<TfrmSalesMain*>(sales->Widget())) salesScreen->ReloadCatalog();
      window.ReturnFromBackOffice();
    });
  }
  QWidget* Widget() override { return screen_; }
  void ApplyLanguage() override { screen_->ApplyLanguage(); }
  // The catalog sync may have brought changes in while the screen was away.
  void ReloadData() override { screen_->ReloadData(); }

 private:
  TfrmMenuManagement* screen_;
};

}  // namespace

IHostedScreen* CreateMenuManagementHostedScreen(TfrmMain& window) { return new TMenuManagementHostedScreen(window); }
