#pragma once

#include <QByteArray>
#include <QString>

#include <termios.h>

#include <atomic>
#include <thread>

// A pseudo-terminal standing in for a serial printer: the code under test opens
// the slave by its path, the test reads what arrived on the master. The line
// settings are captured while the port is open (at the first byte), since a
// serial port restores its settings when it is closed. They are read before the
// first byte is taken from the master, so a job larger than the terminal's
// buffer (64 KB is plenty) is certain to be still writing, with the port open.
class PtySerialPrinter {
 public:
  PtySerialPrinter();
  ~PtySerialPrinter();
  PtySerialPrinter(const PtySerialPrinter&) = delete;
  PtySerialPrinter& operator=(const PtySerialPrinter&) = delete;

  QString PortPath() const { return path_; }

  // Starts reading in the background until `expected` bytes arrived or timeoutMs
  // passed; a printer that drains slowly reads `chunk` bytes with `pauseMs` between.
  void StartReading(qsizetype expected, int timeoutMs = 5000, int chunk = 4096, int pauseMs = 0);
  // Fills the terminal's buffer until it takes no more, as a printer that has
  // stopped draining with its buffer full; returns the bytes it took.
  qsizetype FillBuffer();
  // Waits for the reader and returns what it got.
  QByteArray Finish();
  // Stops the reader where it is and returns what it got.
  QByteArray Stop();
  // The line settings seen at the first byte (valid once something was received).
  const termios& LineSettings() const { return settings_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  QString path_;
  QByteArray received_;
  termios settings_{};
  std::atomic<bool> stop_{false};
  std::thread reader_;
};
