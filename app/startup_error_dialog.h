#pragma once

#include <QString>

class QMessageBox;

// The start-up error dialog: an error icon, the message and one OK button.
// Built apart from showing it so it can be looked at without a user.
QMessageBox* CreateStartupErrorDialog(const QString& errorText);
void ShowStartupErrorDialog(const QString& errorText);
