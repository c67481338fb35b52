#include "ui/tables/tables_hosted_screen.h"

#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/tables/tables_screen.h"

namespace {

class TTablesHostedScreen : public IHostedScreen {
 public:
  explicit TTablesHostedScreen(TfrmMain& window) : screen_(new TfrmTablesMain(&window)) {
    QObject::connect(screen_, &TfrmTablesMain::OnOpenTableOrder, &window,
                     [&window](QWidget*, const TTableInfo& table) { window.HandleTableOpenOrder(table); });
  }
  QWidget* Widget() override { return screen_; }
  void ApplyLanguage() override { screen_->ApplyLanguage(); }
  void ReloadData() override { screen_->ReloadData(); }

 private:
  TfrmTablesMain* screen_;
};

}  // namespace

IHostedScreen* CreateTablesHostedScreen(TfrmMain& window) { return new TTablesHostedScreen(window); }
