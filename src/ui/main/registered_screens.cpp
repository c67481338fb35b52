#include "ui/main/hosted_screen.h"

// One line per screen: TScreenRegistry::Register(TScreenIndex::..., factory).
// A screen that is not listed here is absent from the program, and the main window
// disables the entries that would open it.
void RegisterAppScreens() {}
