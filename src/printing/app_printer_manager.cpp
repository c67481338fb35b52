#include "printing/app_printer_manager.h"

#include "core/app_error.h"
#include "core/app_log.h"
#include "core/app_text.h"
#include "printing/host_lookup.h"
#include "printing/raw_spooler.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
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

// Opens a TCP connection within the time-out, the name lookup included,
// trying each address of the host. Raises with the host, port and the reason
// when none answers.
int ConnectTcp(const QString& host, int port, int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  const auto unreachable = [&](const QString& why) {
    return AppError(QStringLiteral("Printer %1:%2 cannot be reached: %3").arg(host).arg(port).arg(why));
  };
  const HostLookup::TResult found = HostLookup::Resolve(host, port, timeoutMs);
  if (found.Result != HostLookup::TResult::Status::Found) throw unreachable(found.Error);
  int lastError = ETIMEDOUT;
  for (const HostLookup::TAddress& address : found.Addresses) {
    const int fd = ::socket(address.Family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address.Address), address.Length);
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
    if (rc == 0) return fd;
    lastError = errno;
    ::close(fd);
  }
  throw unreachable(ErrnoText(lastError));
}

// How often a waiting job looks whether the device took more of it: what a
// printer takes does not always make room enough to wake a wait for room.
constexpr int kProgressCheckMs = 2;

// A device the job's bytes are handed to: how to write, and how many of the
// bytes handed over it has not taken yet (false, with the reason, when it
// cannot tell because the device failed).
struct JobDevice {
  std::function<ssize_t(const char* data, size_t size)> Write;
  std::function<bool(qint64& held, QString& error)> Held;
};

// Hands the whole job to a non-blocking device and waits until it has taken
// every byte. The job fails when its deadline passes, however steadily the
// device takes bytes, and sooner when the device takes none for `stallMs`:
// nothing moves any more, and waiting for the deadline of a big job would hold
// the till for nothing.
bool DeliverJob(int fd, const QByteArray& bytes, int jobMs, int stallMs, const JobDevice& device, QString& error) {
  const qint64 total = bytes.size();
  const QDeadlineTimer job(jobMs);
  QDeadlineTimer stall(stallMs);
  qint64 handed = 0;
  qint64 taken = 0;
  for (;;) {
    while (handed < total) {
      const ssize_t n = device.Write(bytes.constData() + handed, static_cast<size_t>(total - handed));
      if (n > 0) {
        handed += n;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      error = QStringLiteral("write failed after %1 of %2 bytes: %3")
                  .arg(handed)
                  .arg(total)
                  .arg(n < 0 ? ErrnoText(errno) : QStringLiteral("nothing written"));
      return false;
    }
    qint64 held = 0;
    if (!device.Held(held, error)) return false;
    if (handed - held > taken) {
      taken = handed - held;
      stall.setRemainingTime(stallMs);
    }
    if (taken >= total) return true;
    if (job.hasExpired()) {
      error = QStringLiteral("took %1 of %2 bytes within the job's %3 ms").arg(taken).arg(total).arg(jobMs);
      return false;
    }
    if (stall.hasExpired()) {
      error = QStringLiteral("took no byte for %1 ms, %2 of %3 bytes taken").arg(stallMs).arg(taken).arg(total);
      return false;
    }
    pollfd p{fd, static_cast<short>(handed < total ? POLLOUT : 0), 0};
    const int waitMs = std::min({kProgressCheckMs, RemainingMs(job), RemainingMs(stall)});
    if (::poll(&p, 1, std::max(0, waitMs)) < 0 && errno != EINTR) {
      error = QStringLiteral("waiting failed: %1").arg(ErrnoText(errno));
      return false;
    }
  }
}

// The TCP side of a job: bytes a printer has not acknowledged are still ours.
// Never raises SIGPIPE.
JobDevice TcpDevice(int fd) {
  return {[fd](const char* data, size_t size) { return ::send(fd, data, size, MSG_NOSIGNAL); },
          [fd](qint64& held, QString& error) {
            const int err = PendingSocketError(fd);
            if (err != 0) {
              error = QStringLiteral("connection failed: %1").arg(ErrnoText(err));
              return false;
            }
            int unacked = 0;
            if (::ioctl(fd, SIOCOUTQ, &unacked) != 0) {
              error = QStringLiteral("send queue unreadable: %1").arg(ErrnoText(errno));
              return false;
            }
            held = unacked;
            return true;
          }};
}

// The serial side: bytes still in the driver have not gone out on the line. A
// driver that cannot tell (a pseudo-terminal) holds none.
JobDevice SerialDevice(int fd) {
  return {[fd](const char* data, size_t size) { return ::write(fd, data, size); },
          [fd](qint64& held, QString&) {
            int queued = 0;
            held = ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
            return true;
          }};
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
  if (!DeliverJob(fd.get(), bytes, jobTimeoutMs, Timeouts().StallMs, TcpDevice(fd.get()), error)) {
    AppLog::WriteLog(QStringLiteral("Printer.Tcp: %1:%2 %3").arg(host).arg(port16).arg(error));
    // The job is withdrawn: a reset drops what the printer has not taken,
    // where a plain close would leave the kernel to deliver it as soon as the
    // printer reads again, and the cashier's reprint would print it twice.
    const linger reset{1, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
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

  // The port is written directly, not through the port object's buffer, so
  // the job can watch what the driver takes.
  const int fd = static_cast<int>(port.handle());
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  QString error;
  const bool ok = DeliverJob(fd, bytes, SerialWriteTimeoutMs(bytes.size(), baud, baseTimeoutMs), Timeouts().StallMs,
                             SerialDevice(fd), error);
  if (!ok) {
    AppLog::WriteLog(QStringLiteral("Printer.Serial: %1 %2").arg(device, error));
    // What has not gone out is dropped: it never prints later, and closing the
    // port does not wait for it.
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
