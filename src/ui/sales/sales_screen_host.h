#pragma once

#include "ui/main/hosted_screen.h"

// Plugs the sales screen into the main window as its screen 0.
namespace SalesScreenHost {
IHostedScreen* Create(TfrmMain& window);
}  // namespace SalesScreenHost
