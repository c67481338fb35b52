/*
 * Adapts the sales history screen to the main window's hosted-screen interface; the screen is
 * created as a child of the window, and its back signal sends the window back from the back
 * office.
 */
#include "ui/history/sales_history_hosted_screen.h"

#include "ui/history/sales_history_screen.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"

namespace {

class TSalesHistoryHostedScreen : public IHostedScreen {
 public:
  explicit TSalesHistoryHostedScreen(TfrmMain& window) : screen_(new TfrmSalesHistory(&window)) {
    // Capturing the window by reference holds because the window is the screen's parent.
    QObject::connect(screen_, &TfrmSalesHistory::OnBack, &window, [&window](QWidget*) { window.ReturnFromBackOffice(); });
  }
  QWidget* Widget() override { return screen_; }
  void ApplyLanguage() override { screen_->ApplyLanguage(); }
  void ReloadData() override { screen_->ReloadData(); }

 private:
  TfrmSalesHistory* screen_;
};

}  // namespace

// The caller owns the returned adapter.
IHostedScreen* CreateSalesHistoryHostedScreen(TfrmMain& window) { return new TSalesHistoryHostedScreen(window); }
