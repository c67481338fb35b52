/*
 * Wraps the assistant chat widget in the main window's IHostedScreen interface. It forwards
 * language and activation calls to the widget and turns the widget's back and settings callbacks
 * into calls on the window.
 */
#include "ui/assistant/assistant_hosted_screen.h"

#include "ui/assistant/sales_ai_assistant.h"
#include "ui/main/hosted_screen.h"
#include "ui/main/main_window.h"

namespace {

class TAssistantHostedScreen : public IHostedScreen {
 public:
  // The widget is parented to the window, which owns it; the callbacks capture the window by
  // reference.
  explicit TAssistantHostedScreen(TfrmMain& window) : screen_(new TfrmSalesAiAssistant(&window)) {
    screen_->OnBack = [&window] { window.ReturnFromBackOffice(); };
    screen_->OnSettings = [&window] { window.ShowSettings(); };
  }
  QWidget* Widget() override { return screen_; }
  void ApplyLanguage() override { screen_->ApplyLanguage(); }
  void ActivateAssistant() override { screen_->ActivateAssistant(); }

 private:
  TfrmSalesAiAssistant* screen_;
};

}  // namespace

IHostedScreen* CreateAssistantHostedScreen(TfrmMain& window) { return new TAssistantHostedScreen(window); }
