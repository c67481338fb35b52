#pragma once

class IHostedScreen;
class TfrmMain;

// The tables screen as the main window hosts it.
IHostedScreen* CreateTablesHostedScreen(TfrmMain& window);
