#pragma once

class IHostedScreen;
class TfrmMain;

// The menu management screen as the main window hosts it.
IHostedScreen* CreateMenuManagementHostedScreen(TfrmMain& window);
