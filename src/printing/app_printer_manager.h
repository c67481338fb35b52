#pragma once

#include "printing/printer_types.h"
#include "printing/raw_spooler.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Sends a finished ESC/POS document to a printer: over TCP, as a raw job on the
// print spooler, or to a serial port. Every call opens and closes its own
// connection and blocks until the document is out or has failed.
//
// A result of true means every byte of the document reached the device (TCP:
// acknowledged by the printer; spooler: the job was accepted; serial: gone out
// on the line). A job that fails is withdrawn, so nothing of it prints later
// (TCP: the connection is reset; spooler: the job is cancelled; serial: what
// the driver still holds is dropped). The one failure that raises instead is a
// TCP printer that cannot be reached at all, its name not looked up in time
// included: callers tell the cashier which printer is off.
class TAppPrinterManager {
 public:
  static constexpr int kConnectTimeoutMs = 3000;
  static constexpr int kIoTimeoutMs = 3000;
  static constexpr int kNetworkBytesPerSecond = 1000;
  static constexpr int kSerialBaseTimeoutMs = 500;
  static constexpr int kStallTimeoutMs = 3000;
  static inline const QString kSpoolDocumentName = QStringLiteral("Velto-POS AI Receipt");

  // How long one job may hold the till, on every transport: connecting (the
  // name lookup included), then one deadline for all the job sends and waits
  // for, which grows with the job's size. A device that takes a byte now and
  // then runs into it as surely as one that takes nothing. A device that takes
  // nothing at all fails sooner, at the stall bound, however big the job.
  struct TTimeouts {
    int ConnectMs = kConnectTimeoutMs;  // a TCP printer or the print system
    // A network job (TCP printer, print system): this long, plus the time its
    // bytes need at the rate below, the slowest a working printer takes them.
    int IoMs = kIoTimeoutMs;
    int NetworkBytesPerSecond = kNetworkBytesPerSecond;
    // A serial job: this long, plus twice the time its bytes need on the line.
    int SerialBaseMs = kSerialBaseTimeoutMs;
    // A TCP or serial printer that takes no byte for this long has failed the
    // job: no more of it acknowledged (TCP), or gone out on the line (serial).
    // A printer that takes bytes at the slowest rate above frees room for a
    // full segment about every 1.5 s, so a working one always moves within it.
    int StallMs = kStallTimeoutMs;
  };
  static const TTimeouts& Timeouts();
  // Tests shorten the bounds; TTimeouts{} puts the real ones back.
  static void SetTimeoutsForTests(const TTimeouts& timeouts);

  static bool Print(const TPrinterProfile& profile, const QByteArray& bytes);
  static bool PrintToSetting(const TPrinterSetting& setting, const QByteArray& bytes);
  static bool PrintToTcp(const QString& host, int port, const QByteArray& bytes);
  // `connectTimeoutMs` covers the name lookup and the connect; `jobTimeoutMs`
  // every write and the wait for the printer to take the last byte, together.
  // A printer that takes nothing for the stall bound of Timeouts() fails sooner.
  static bool PrintToTcp(const QString& host, int port, const QByteArray& bytes, int connectTimeoutMs,
                         int jobTimeoutMs);
  static bool PrintToWindowsPrinter(const QString& printerName, const QByteArray& bytes);
  static bool PrintToWindowsPrinter(const QString& printerName, const QByteArray& bytes,
                                    const TSpoolTimeouts& timeouts);
  static bool PrintToComPort(const QString& portName, int baud, const QByteArray& bytes);
  // `baseTimeoutMs` starts the job's bound (SerialWriteTimeoutMs); a port that
  // takes nothing for the stall bound of Timeouts() fails sooner.
  static bool PrintToComPort(const QString& portName, int baud, const QByteArray& bytes, int baseTimeoutMs);

  // The deadline of a network job of `byteCount` bytes, after it connected.
  static int NetworkJobTimeoutMs(qint64 byteCount, const TTimeouts& timeouts = Timeouts());
  // How long a serial write of `byteCount` bytes at `baud` may take: the base
  // time-out plus twice the time the bytes need on the line (10 bits a byte).
  static int SerialWriteTimeoutMs(qint64 byteCount, int baud, int baseTimeoutMs = kSerialBaseTimeoutMs);
  // The device name for a stored port name: a leading "\\.\" of profiles
  // written elsewhere is dropped; "ttyUSB0" and "/dev/ttyUSB0" both work.
  static QString SerialDeviceName(const QString& portName);

  // The lists the printer settings offer: the spooler's queues (within the
  // connect time-out and a network job's base time) and the serial ports.
  static RawSpooler::TQueueList InstalledPrinters();
  static QStringList SerialPortNames();
};
