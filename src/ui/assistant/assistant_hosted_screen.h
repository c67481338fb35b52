#pragma once

class IHostedScreen;
class TfrmMain;

// The assistant's chat screen as the main window hosts it.
IHostedScreen* CreateAssistantHostedScreen(TfrmMain& window);
