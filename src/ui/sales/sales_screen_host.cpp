/*
 * Wraps a TfrmSalesMain built on the main window as an IHostedScreen: widget, language and entry
 * calls pass through, and its two callbacks reach the window.
 */
#include "ui/sales/sales_screen_host.h"

#include "ui/main/main_window.h"
#include "ui/sales/sales_main.h"

namespace {

class SalesScreenAdapter : public IHostedScreen {
 public:
  explicit SalesScreenAdapter(TfrmMain& window) : screen_(new TfrmSalesMain(&window)) {
    // Both lambdas keep the window by reference, so it must outlive the screen.
    screen_->OnTableOrderClosed = [&window](QObject*) { window.HandleTableOrderClosed(); };
    screen_->OnPaymentEnded = [&window] { window.RefreshRecoveryBadge(); };
  }
  QWidget* Widget() override { return screen_; }
  void ApplyLanguage() override { screen_->ApplyLanguage(); }
  void OpenEntry(const TSalesEntryContext& context) override { screen_->OpenEntry(context); }

 private:
  TfrmSalesMain* screen_;
};

}  // namespace

namespace SalesScreenHost {

IHostedScreen* Create(TfrmMain& window) { return new SalesScreenAdapter(window); }

}  // namespace SalesScreenHost
