#pragma once

class IHostedScreen;
class TfrmMain;

// The sales history as the main window hosts it.
IHostedScreen* CreateSalesHistoryHostedScreen(TfrmMain& window);
