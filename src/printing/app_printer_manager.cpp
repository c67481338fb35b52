#include "printing/app_printer_manager.h"

#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "printing/raw_spooler.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>

using AppText::IsBlank;
using AppText::SameText;
using AppText::Trim;

namespace {

QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

class ScopeExit {
 public:
  explicit ScopeExit(std::function<void()> run) : run_(std::move(run)) {}
  ~ScopeExit() { run_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  std::function<void()> run_;
};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

int RemainingMs(const QDeadlineTimer& deadline) {
  const qint64 left = deadline.remainingTime();
  return left < 0 ? -1 : static_cast<int>(left);
}

// Waits for `events` on fd until the deadline; returns the revents, 0 on time-out.
short WaitFor(int fd, short events, const QDeadlineTimer& deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int rc = ::poll(&p, 1, RemainingMs(deadline));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return 0;
    return p.revents;
  }
}

int PendingSocketError(int fd) {
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

// Opens a TCP connection within the time-out, trying each address of the host.
// Raises with the host, port and system error when none answers.
int ConnectTcp(const QString& host, int port, int timeoutMs) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const QByteArray node = Trim(host).toUtf8();
  const QByteArray service = QByteArray::number(port);
  const int gai = ::getaddrinfo(node.constData(), service.constData(), &hints, &found);
  if (gai != 0)
    throw AppError(QStringLiteral("Printer %1:%2 cannot be reached: %3")
                       .arg(host)
                       .arg(port)
                       .arg(QString::fromLocal8Bit(::gai_strerror(gai))));
  const QDeadlineTimer deadline(timeoutMs);
  int lastError = ETIMEDOUT;
  for (addrinfo* a = found; a; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      const short ev = WaitFor(fd, POLLOUT, deadline);
      if (ev == 0) {
        lastError = ETIMEDOUT;
        ::close(fd);
        continue;
      }
      const int err = PendingSocketError(fd);
      rc = err == 0 ? 0 : -1;
      errno = err;
    }
    if (rc == 0) {
      ::freeaddrinfo(found);
      return fd;
    }
    lastError = errno;
    ::close(fd);
  }
  ::freeaddrinfo(found);
  throw AppError(
      QStringLiteral("Printer %1:%2 cannot be reached: %3").arg(host).arg(port).arg(ErrnoText(lastError)));
}

// Sends everything, then waits until the printer has acknowledged every byte:
// a printer that resets or stops reading mid-job is a failed job, not a
// printed one. The deadline is the whole job's: a printer that takes a byte now
// and then does not earn a fresh wait with each one. Never raises SIGPIPE.
bool SendAll(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline, QString& error) {
  const char* data = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::send(fd, data, static_cast<size_t>(left), MSG_NOSIGNAL);
    if (n > 0) {
      data += n;
      left -= n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (WaitFor(fd, POLLOUT, deadline) == 0) {
        error = QStringLiteral("write timed out with %1 of %2 bytes sent").arg(bytes.size() - left).arg(bytes.size());
        return false;
      }
      continue;
    }
    error = QStringLiteral("write failed after %1 of %2 bytes: %3")
                .arg(bytes.size() - left)
                .arg(bytes.size())
                .arg(ErrnoText(errno));
    return false;
  }
  // Bytes still in the send queue have not reached the printer yet.
  for (;;) {
    const int err = PendingSocketError(fd);
    if (err != 0) {
      error = QStringLiteral("connection failed after sending: %1").arg(ErrnoText(err));
      return false;
    }
    int unacked = 0;
    if (::ioctl(fd, SIOCOUTQ, &unacked) != 0) {
      error = QStringLiteral("send queue unreadable: %1").arg(ErrnoText(errno));
      return false;
    }
    if (unacked == 0) return true;
    if (deadline.hasExpired()) {
      error = QStringLiteral("printer did not take the last %1 bytes in time").arg(unacked);
      return false;
    }
    ::usleep(2000);
  }
}

// How much of the job is still in the serial driver, not yet on the line; 0
// where the driver cannot tell (a pseudo-terminal).
int SerialOutputQueued(int fd) {
  int queued = 0;
  return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

TAppPrinterManager::TTimeouts& CurrentTimeouts() {
  static TAppPrinterManager::TTimeouts timeouts;
  return timeouts;
}

}  // namespace

const TAppPrinterManager::TTimeouts& TAppPrinterManager::Timeouts() { return CurrentTimeouts(); }

void TAppPrinterManager::SetTimeoutsForTests(const TTimeouts& timeouts) { CurrentTimeouts() = timeouts; }

int TAppPrinterManager::NetworkJobTimeoutMs(qint64 byteCount, const TTimeouts& timeouts) {
  const qint64 rate = qMax(1, timeouts.NetworkBytesPerSecond);
  const qint64 transferMs = (qMax<qint64>(0, byteCount) * 1000 + rate - 1) / rate;
  return static_cast<int>(qMin<qint64>(qMax(0, timeouts.IoMs) + transferMs, std::numeric_limits<int>::max()));
}

bool TAppPrinterManager::Print(const TPrinterProfile& profile, const QByteArray& bytes) {
  TPrinterSetting setting;
  setting.ConnectionType = profile.ConnectionType;
  setting.ConnectionValue1 = profile.ConnectionValue1;
  setting.ConnectionValue2 = profile.ConnectionValue2;
  setting.PaperWidthMm = profile.PaperWidthMm;
  setting.IsEnabled = profile.IsEnabled;
  setting.StationCode = profile.StationCode;
  return PrintToSetting(setting, bytes);
}

bool TAppPrinterManager::PrintToSetting(const TPrinterSetting& setting, const QByteArray& bytes) {
  if (!setting.IsEnabled || bytes.isEmpty()) return false;
  const QString type = Trim(setting.ConnectionType);
  if (SameText(type, QStringLiteral("tcp")))
    return PrintToTcp(setting.ConnectionValue1,
                      PrinterTypes::NumberOr(setting.ConnectionValue2, PrinterTypes::kDefaultTcpPort), bytes);
  if (SameText(type, QStringLiteral("win"))) return PrintToWindowsPrinter(setting.ConnectionValue1, bytes);
  return PrintToComPort(setting.ConnectionValue1,
                        PrinterTypes::NumberOr(setting.ConnectionValue2, PrinterTypes::kDefaultBaudRate), bytes);
}

bool TAppPrinterManager::PrintToTcp(const QString& host, int port, const QByteArray& bytes) {
  return PrintToTcp(host, port, bytes, Timeouts().ConnectMs, NetworkJobTimeoutMs(bytes.size()));
}

bool TAppPrinterManager::PrintToTcp(const QString& host, int port, const QByteArray& bytes, int connectTimeoutMs,
                                    int jobTimeoutMs) {
  if (IsBlank(host) || bytes.isEmpty()) return false;
  // The stored port is kept as a 16-bit number, as the printer dialog always has.
  const int port16 = port & 0xFFFF;
  Fd fd(ConnectTcp(host, port16, connectTimeoutMs));
  const int one = 1;
  ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  QString error;
  if (!SendAll(fd.get(), bytes, QDeadlineTimer(jobTimeoutMs), error)) {
    AppLog::WriteLog(QStringLiteral("Printer.Tcp: %1:%2 %3").arg(host).arg(port16).arg(error));
    return false;
  }
  return true;
}

bool TAppPrinterManager::PrintToWindowsPrinter(const QString& printerName, const QByteArray& bytes) {
  return PrintToWindowsPrinter(printerName, bytes, {Timeouts().ConnectMs, NetworkJobTimeoutMs(bytes.size())});
}

bool TAppPrinterManager::PrintToWindowsPrinter(const QString& printerName, const QByteArray& bytes,
                                               const TSpoolTimeouts& timeouts) {
  if (IsBlank(printerName) || bytes.isEmpty()) return false;
  std::unique_ptr<IRawSpooler> spooler = RawSpooler::Create(timeouts);
  if (!spooler->OpenPrinter(printerName)) return false;
  // Each step that was started is ended, also when a later one fails or throws.
  ScopeExit closePrinter([&] { spooler->ClosePrinter(); });
  if (!spooler->StartDoc(kSpoolDocumentName, QStringLiteral("RAW"))) return false;
  bool docOpen = true;
  ScopeExit endDoc([&] {
    if (docOpen) spooler->AbortDoc();
  });
  if (!spooler->StartPage()) return false;
  bool pageOpen = true;
  ScopeExit endPage([&] {
    if (pageOpen) spooler->EndPage();
  });
  const qint64 written = spooler->Write(bytes);
  pageOpen = false;
  const bool pageEnded = spooler->EndPage();
  if (written != bytes.size() || !pageEnded) {
    // Half a receipt is worse than none: the job is withdrawn, not submitted.
    AppLog::WriteLog(QStringLiteral("Printer.Spool: %1 took %2 of %3 bytes").arg(printerName).arg(written).arg(bytes.size()));
    return false;
  }
  docOpen = false;
  return spooler->EndDoc();
}

int TAppPrinterManager::SerialWriteTimeoutMs(qint64 byteCount, int baud, int baseTimeoutMs) {
  const qint64 rate = baud > 0 ? baud : PrinterTypes::kDefaultBaudRate;
  const qint64 lineMs = (qMax<qint64>(0, byteCount) * 10 * 1000 + rate - 1) / rate;
  return static_cast<int>(qMin<qint64>(baseTimeoutMs + 2 * lineMs, std::numeric_limits<int>::max()));
}

QString TAppPrinterManager::SerialDeviceName(const QString& portName) {
  QString name = Trim(portName);
  if (name.startsWith(QStringLiteral("\\\\.\\"))) name = name.mid(4);
  return name;
}

bool TAppPrinterManager::PrintToComPort(const QString& portName, int baud, const QByteArray& bytes) {
  return PrintToComPort(portName, baud, bytes, Timeouts().SerialBaseMs);
}

bool TAppPrinterManager::PrintToComPort(const QString& portName, int baud, const QByteArray& bytes,
                                        int baseTimeoutMs) {
  const QString device = SerialDeviceName(portName);
  if (device.isEmpty() || bytes.isEmpty()) return false;
  QSerialPort port;
  port.setPortName(device);
  if (!port.open(QIODevice::ReadWrite)) {
    AppLog::WriteLog(QStringLiteral("Printer.Serial: %1 cannot be opened: %2").arg(device, port.errorString()));
    return false;
  }
  // A port that refuses a setting still prints at whatever it has.
  port.setBaudRate(baud);
  port.setDataBits(QSerialPort::Data8);
  port.setParity(QSerialPort::NoParity);
  port.setStopBits(QSerialPort::OneStop);
  port.setFlowControl(QSerialPort::NoFlowControl);

  const QDeadlineTimer deadline(SerialWriteTimeoutMs(bytes.size(), baud, baseTimeoutMs));
  bool ok = port.write(bytes) == bytes.size();
  while (ok && port.bytesToWrite() > 0) {
    if (deadline.hasExpired() || !port.waitForBytesWritten(RemainingMs(deadline))) ok = false;
  }
  // The driver still holds the end of the job until it is on the line; closing
  // the port would wait for that with no limit of ours.
  int queued = 0;
  while (ok && (queued = SerialOutputQueued(static_cast<int>(port.handle()))) > 0) {
    if (deadline.hasExpired())
      ok = false;
    else
      ::usleep(2000);
  }
  if (!ok) {
    AppLog::WriteLog(QStringLiteral("Printer.Serial: %1 wrote %2 of %3 bytes: %4")
                         .arg(device)
                         .arg(bytes.size() - port.bytesToWrite() - queued)
                         .arg(bytes.size())
                         .arg(port.errorString()));
    // What has not gone out is dropped, so the close does not wait for it.
    port.clear(QSerialPort::Output);
  }
  port.close();
  return ok;
}

RawSpooler::TQueueList TAppPrinterManager::InstalledPrinters() {
  return RawSpooler::InstalledPrinterNames({Timeouts().ConnectMs, Timeouts().IoMs});
}

QStringList TAppPrinterManager::SerialPortNames() {
  QStringList names;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names << info.portName();
  return names;
}
