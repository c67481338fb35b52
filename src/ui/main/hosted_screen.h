#pragma once

#include "domain/sales_flow_types.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;
class TfrmMain;

// The screens the main window hosts, by the window's screen number.
enum class TScreenIndex : std::uint8_t {
  Sales = 0,
  Tables = 1,
  Orders = 2,
  Settings = 3,
  SalesHistory = 4,
  MenuManagement = 5,
  TableManagement = 6,
  AiAssistant = 7,
};
inline constexpr int kScreenCount = 8;

// What the main window needs of a screen it hosts. A screen (or a thin adapter of
// it) implements the operations it has; the others keep their empty defaults.
// The screen reaches the window back through the TfrmMain it was created with:
// its back button calls ReturnFromBackOffice (settings: HandleSettingsBack), the
// tables screen HandleTableOpenOrder, the orders screen HandleOrdersOpenOrder, the
// sales screen HandleTableOrderClosed, the settings screen HandleSettingsChanged
// and HandleSettingsLoginRequest.
class IHostedScreen {
 public:
  virtual ~IHostedScreen() = default;
  // The screen's widget; the window takes ownership of it.
  virtual QWidget* Widget() = 0;
  // Re-reads every text in the current language.
  virtual void ApplyLanguage() {}
  // Tables, orders, settings, sales history, menu and table management: on
  // every showing.
  virtual void ReloadData() {}
  // The assistant: lays itself out and focuses its question box when shown.
  virtual void ActivateAssistant() {}
  // The sales screen: opens a counter sale, a table or an order for review.
  virtual void OpenEntry(const TSalesEntryContext& /*context*/) {}
  // The orders screen: selects an order; false when it is not in the lists.
  virtual bool SelectOrderById(const QString& /*orderId*/) { return false; }
  // The settings screen: the integration section's login state.
  virtual void RefreshIntegrationSection() {}
  // The settings screen, before the window closes over it: asks about unsaved
  // edits (save, drop or stay); false when the owner stays.
  virtual bool ConfirmLeave() { return true; }
};

// Where the screens built in their own modules plug into the main window: each
// registers a factory for its screen number, and the window creates the screen on
// first use. A screen without a factory is absent: its entry is disabled.
namespace TScreenRegistry {

using Factory = std::function<IHostedScreen*(TfrmMain& window)>;

void Register(TScreenIndex index, Factory factory);
bool Has(TScreenIndex index);
IHostedScreen* Create(TScreenIndex index, TfrmMain& window);
// Forgets every factory (tests).
void Clear();

}  // namespace TScreenRegistry

// The services of the window that other modules provide: the server login (dialog
// and store-server call). Without one the login button is disabled.
namespace TMainWindowServices {

// Shows the login dialog owned by `owner` and logs in; false with the server's or
// the transport's message in `errorText`, or with an empty text when cancelled.
using LoginRunner = std::function<bool(QWidget* owner, QString& errorText)>;
void SetLoginRunner(LoginRunner runner);
const LoginRunner& GetLoginRunner();

// The start-up update gate runs at the window's first show unless turned off
// (the GUI tests turn it off for the windows they do not test it with).
void SetUpdateGateEnabled(bool enabled);
bool UpdateGateEnabled();

}  // namespace TMainWindowServices

// Registers every screen of the program; called once at start-up before the main
// window is created. Each screen's module adds its line in registered_screens.cpp.
void RegisterAppScreens();
