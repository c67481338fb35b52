#pragma once

class IHostedScreen;
class TfrmMain;

// The table layout editor as the main window hosts it.
IHostedScreen* CreateTableManagementHostedScreen(TfrmMain& window);
