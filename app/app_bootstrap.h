#pragma once

#include <QString>

#include <exception>

// Start-up and exit. Holds no state.
class TAppBootstrap {
 public:
  // Brings the local database up; false with a message for the user on failure.
  static bool Run(QString& errorText);
};

bool IsDatabaseLockedError(const std::exception& e);
void ShutdownServices();
