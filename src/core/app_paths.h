#pragma once

#include <QString>

// Where the program keeps and finds its files on Linux. The data folder is
// $LOCALAPPDATA when set (tests set it), else the XDG data home, with the
// program's own sub-folder "RovivIzaAI".
namespace AppPaths {

QString ProgramFolder();          // folder of the running executable
QString LocalAppDataFolder();     // $LOCALAPPDATA or ~/.local/share
QString DataFolder();             // LocalAppDataFolder()/RovivIzaAI, a private folder (mode 0700)
QString LogFolder();              // DataFolder()/logs
QString ComputerName();           // $COMPUTERNAME or the host name
QString EnvText(const char* name);  // an environment variable, empty when unset

// Looks for `relative` below the program's folder, then in each parent folder up to
// `levels` above it; empty when none exists.
QString FindUpward(const QString& relative, int levels = 4);

bool EnsureFolder(const QString& path);

// A folder only its owner can enter: made with mode 0700 from the start (its
// parents as needed), and an existing one that others can enter is closed to
// them. False when it cannot be made.
bool EnsurePrivateFolder(const QString& path);

// Creates `path` as a new, empty file that only its owner can read and write,
// from the moment it exists: never created wider and narrowed afterwards, when
// another process could already have opened it. For every file that holds a copy
// of the database (the store's API key and session token are in it). Raises
// when something is already there or the file cannot be created.
void CreateOwnerOnlyFile(const QString& path);

}  // namespace AppPaths
