/*
 * Wraps the orders screen in the IHostedScreen interface the main window hosts. The factory builds
 * a TfrmOrdersMain parented to the window and forwards language, reload and id selection to it.
 * Opening an order is routed to the window's HandleOrdersOpenOrder with the row's unique and
 * display ids.
 */
#include "ui/orders/orders_hosted_screen.h"

#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/orders/orders_screen.h"

namespace {

class TOrdersHostedScreen : public IHostedScreen {
 public:
  explicit TOrdersHostedScreen(TfrmMain& window) : screen_(new TfrmOrdersMain(&window)) {
    // The window is the connection's context object, so the connection goes away with the window
    // that the lambda holds by reference.
    QObject::connect(screen_, &TfrmOrdersMain::OnOpenOrder, &window,
                     [&window](QWidget*, const TOrderListItem& row) {
                       window.HandleOrdersOpenOrder(row.UniqueId, row.DisplayId);
                     });
  }
  QWidget* Widget() override { return screen_; }
  void ApplyLanguage() override { screen_->ApplyLanguage(); }
  void ReloadData() override { screen_->ReloadData(); }
  bool SelectOrderById(const QString& orderId) override { return screen_->SelectOrderById(orderId); }

 private:
  TfrmOrdersMain* screen_;
};

}  // namespace

IHostedScreen* CreateOrdersHostedScreen(TfrmMain& window) { return new TOrdersHostedScreen(window); }
