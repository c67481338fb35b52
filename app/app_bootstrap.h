#pragma once

#include <QString>

#include <exception>

// Start-up and exit. Holds no state; creates no widgets, so it runs headless.
class TAppBootstrap {
 public:
  // Brings the local database up; false with a message for the user on failure
  // (the message may be empty: then the program ends without a dialog).
  static bool Run(QString& errorText);
};

// True when the exception says the database file is held by another process.
bool IsDatabaseLockedError(const std::exception& e);

// The exit procedure: stops the background services and closes the database.
void ShutdownServices();
