/*
 * Wraps the settings screen as a screen the main window can host, forwarding its calls and routing
 * the screen's back, changed and login signals to the main window's handlers. Each connection uses
 * the window as its context, so the connections end when the window goes away.
 */
#include "ui/settings/settings_hosted_screen.h"

#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"
#include "ui/settings/settings_common.h"
#include "ui/settings/settings_screen.h"

namespace {

class TSettingsHostedScreen : public IHostedScreen {
 public:
  explicit TSettingsHostedScreen(TfrmMain& window) : screen_(new TfrmSettings(&window)) {
    QObject::connect(screen_, &TfrmSettings::OnBack, &window, [&window](QWidget*) { window.HandleSettingsBack(); });
    QObject::connect(screen_, &TfrmSettings::OnSettingsChanged, &window,
                     [&window](QWidget*) { window.HandleSettingsChanged(); });
    // Queued: the login dialog opens after the save that asked for it has ended.
    QObject::connect(
        screen_, &TfrmSettings::OnLoginRequested, &window, [&window](QWidget*) { window.HandleSettingsLoginRequest(); },
        Qt::QueuedConnection);
  }
  QWidget* Widget() override { return screen_; }
  void ApplyLanguage() override { screen_->ApplyLanguage(); }
  void ReloadData() override {
    // Errors thrown while reloading are shown as a plain message, with no prefix, instead of
    // leaving the call.
    SettingsStyle::RunGuarded(QString(), [this] { screen_->ReloadData(); });
  }
  void RefreshIntegrationSection() override { screen_->RefreshIntegrationSection(); }
  bool ConfirmLeave() override { return screen_->ConfirmLeave(); }

 private:
  TfrmSettings* screen_;
};

}  // namespace

IHostedScreen* CreateSettingsHostedScreen(TfrmMain& window) { return new TSettingsHostedScreen(window); }
