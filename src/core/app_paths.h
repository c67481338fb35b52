#pragma once

#include <QString>

// Where the program keeps and finds its files on Linux. The data folder is
// $LOCALAPPDATA when set (tests set it), else the XDG data home, with the
// program's own sub-folder "RovivIzaAI".
namespace AppPaths {

QString ProgramFolder();          // folder of the running executable
QString LocalAppDataFolder();     // $LOCALAPPDATA or ~/.local/share
QString DataFolder();             // LocalAppDataFolder()/RovivIzaAI, created with mode 0700
QString LogFolder();              // DataFolder()/logs
QString ComputerName();           // $COMPUTERNAME or the host name
QString EnvText(const char* name);  // an environment variable, empty when unset

// Looks for `relative` below the program's folder, then in each parent folder up to
// `levels` above it; empty when none exists.
QString FindUpward(const QString& relative, int levels = 4);

bool EnsureFolder(const QString& path);

}  // namespace AppPaths
