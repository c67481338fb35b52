#pragma once

class IHostedScreen;
class TfrmMain;

// The settings screen as the main window hosts it.
IHostedScreen* CreateSettingsHostedScreen(TfrmMain& window);
