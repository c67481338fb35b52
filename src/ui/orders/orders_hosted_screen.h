#pragma once

class IHostedScreen;
class TfrmMain;

// The orders screen as the main window hosts it.
IHostedScreen* CreateOrdersHostedScreen(TfrmMain& window);
