/*
 * Wraps the table layout editor in the main window's hosted-screen interface. The adapter creates
 * the editor as a child of the window, passes language and reload requests straight to it, and
 * sends its back signal to the window's return from the back office.
 */
#include "ui/tablelayout/table_management_hosted_screen.h"

#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/tablelayout/table_management_screen.h"

namespace {

class TTableManagementHostedScreen : public IHostedScreen {
 public:
  explicit TTableManagementHostedScreen(TfrmMain& window) : screen_(new TfrmTableManagement(&window)) {
    QObject::connect(screen_, &TfrmTableManagement::OnBack, &window,
                     [&window](QWidget*) { window.ReturnFromBackOffice(); });
  }
  QWidget* Widget() override { return screen_; }
  void ApplyLanguage() override { screen_->ApplyLanguage(); }
  void ReloadData() override { screen_->ReloadData(); }

 private:
  TfrmTableManagement* screen_;
};

}  // namespace

IHostedScreen* CreateTableManagementHostedScreen(TfrmMain& window) { return new TTableManagementHostedScreen(window); }
