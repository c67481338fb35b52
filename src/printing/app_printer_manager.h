#pragma once

#include "printing/printer_types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Sends a finished ESC/POS document to a printer: over TCP, as a raw job on the
// print spooler, or to a serial port. Every call opens and closes its own
// connection and blocks until the document is out or has failed.
//
// A result of true means every byte of the document reached the device (TCP:
// acknowledged by the printer; spooler: the job was accepted; serial: written to
// the port). The one failure that raises instead is a TCP printer that cannot be
// reached at all: callers tell the cashier which printer is off.
class TAppPrinterManager {
 public:
  static constexpr int kTcpConnectTimeoutMs = 3000;
  static constexpr int kTcpIoTimeoutMs = 3000;
  static constexpr int kSerialBaseTimeoutMs = 500;
  static inline const QString kSpoolDocumentName = QStringLiteral("Velto-POS AI Receipt");

  static bool Print(const TPrinterProfile& profile, const QByteArray& bytes);
  static bool PrintToSetting(const TPrinterSetting& setting, const QByteArray& bytes);
  static bool PrintToTcp(const QString& host, int port, const QByteArray& bytes,
                         int connectTimeoutMs = kTcpConnectTimeoutMs, int ioTimeoutMs = kTcpIoTimeoutMs);
  static bool PrintToWindowsPrinter(const QString& printerName, const QByteArray& bytes);
  static bool PrintToComPort(const QString& portName, int baud, const QByteArray& bytes,
                             int baseTimeoutMs = kSerialBaseTimeoutMs);

  // How long a serial write of `byteCount` bytes at `baud` may take: the base
  // time-out plus twice the time the bytes need on the line (10 bits a byte).
  static int SerialWriteTimeoutMs(qint64 byteCount, int baud, int baseTimeoutMs = kSerialBaseTimeoutMs);
  // The device name for a stored port name: a leading "\\.\" of profiles
  // written elsewhere is dropped; "ttyUSB0" and "/dev/ttyUSB0" both work.
  static QString SerialDeviceName(const QString& portName);

  // The lists the printer settings offer: the spooler's queues and the serial ports.
  static QStringList InstalledPrinterNames();
  static QStringList SerialPortNames();
};
