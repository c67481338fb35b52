#pragma once

#include "printing/app_printer_manager.h"

// Printing's time-outs shortened for one test, so that a device or print
// system that never answers costs the test a fraction of a second.
class ScopedPrintTimeouts {
 public:
  explicit ScopedPrintTimeouts(const TAppPrinterManager::TTimeouts& timeouts = Short()) {
    TAppPrinterManager::SetTimeoutsForTests(timeouts);
  }
  ~ScopedPrintTimeouts() { TAppPrinterManager::SetTimeoutsForTests({}); }
  ScopedPrintTimeouts(const ScopedPrintTimeouts&) = delete;
  ScopedPrintTimeouts& operator=(const ScopedPrintTimeouts&) = delete;

  // 300 ms to connect, 300 ms for a network job plus next to nothing for its
  // size, 100 ms for a serial job plus twice its time on the line, 300 ms for
  // a printer that takes nothing.
  static TAppPrinterManager::TTimeouts Short() { return {300, 300, 1000 * 1000, 100, 300}; }
  // A job's own bounds as the till has them, which give a big job the better
  // part of a minute; 300 ms to connect and for a printer that takes nothing.
  static TAppPrinterManager::TTimeouts ShortStall() {
    TAppPrinterManager::TTimeouts timeouts;
    timeouts.ConnectMs = 300;
    timeouts.StallMs = 300;
    return timeouts;
  }
};
