#pragma once

#include <QByteArray>
#include <QString>

#include <termios.h>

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

  // Starts reading in the background until `expected` bytes arrived or timeoutMs passed.
  void StartReading(qsizetype expected, int timeoutMs = 5000);
  // Waits for the reader and returns what it got.
  QByteArray Finish();
  // The line settings seen at the first byte (valid once something was received).
  const termios& LineSettings() const { return settings_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  QString path_;
  QByteArray received_;
  termios settings_{};
  std::thread reader_;
};
