/*
 * Implements the blocking TCP exchanges with the card agent using plain POSIX sockets. Connect
 * resolves the host, tries each address with a non-blocking connect bounded by the connect
 * time-out, and returns the first socket that connects. Probe just opens and closes such a socket.
 * Exchange writes the whole request and then reads the reply byte by byte, until the expected
 * length arrives or the agent stays silent for the next-byte time-out. WaitFor bounds every wait,
 * and request_sent_ records whether the request left in full before any later failure.
 */
#include "payment/van_agent_transport.h"

#include "core/app_error.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

// poll() on one descriptor until `events` or the time-out, across signals.
// Returns >0 ready, 0 timed out, -1 failed (errno set).
int WaitFor(int fd, short events, int timeoutMs) {
  // The deadline is fixed once, so time already spent is subtracted when poll restarts after a
  // signal; a negative time-out is treated as zero.
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    pollfd p{fd, events, 0};
    const int rc = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (rc < 0 && errno == EINTR) continue;
    return rc;
  }
}

// Owns one descriptor and closes it when it leaves scope, so every return path of Exchange closes
// the connection.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

QString ErrnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QString Endpoint(const QString& host, std::uint16_t port) { return QStringLiteral("%1:%2").arg(host).arg(port); }

}  // namespace

TVanTcpAgentTransport::TVanTcpAgentTransport(QString host, std::uint16_t port, int connectTimeoutMs, int ioTimeoutMs,
                                             int nextByteTimeoutMs)
    : host_(std::move(host)),
      port_(port),
      connect_timeout_ms_(connectTimeoutMs),
      io_timeout_ms_(ioTimeoutMs),
      next_byte_timeout_ms_(nextByteTimeoutMs) {}

int TVanTcpAgentTransport::Connect(QString& reason) const {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const QByteArray hostBytes = host_.toUtf8();
  const QByteArray portBytes = QByteArray::number(port_);
  // AF_UNSPEC lets the host resolve to IPv4 or IPv6 addresses, which are tried in the order
  // returned.
  const int gai = ::getaddrinfo(hostBytes.constData(), portBytes.constData(), &hints, &found);
  if (gai != 0) {
    reason = QString::fromLocal8Bit(::gai_strerror(gai));
    return -1;
  }
  // This default reason stays only if no address yields an attempt; each failed attempt replaces
  // it, so the last failure is reported.
  reason = QStringLiteral("Connection failed");
  int connected = -1;
  for (addrinfo* ai = found; ai != nullptr && connected < 0; ai = ai->ai_next) {
    // The socket is non-blocking so that connect can be bounded by the time-out. It stays
    // non-blocking for the later sends and reads, and every one of them is gated by poll.
    const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) {
      reason = ErrnoText(errno);
      continue;
    }
    int error = 0;
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        // An in-progress connect finishes when the socket becomes writable, and SO_ERROR then
        // tells whether it succeeded.
        const int ready = WaitFor(fd, POLLOUT, connect_timeout_ms_);
        if (ready == 0) {
          // No answer within connect_timeout_ms_ is reported as ETIMEDOUT.
          error = ETIMEDOUT;
        } else if (ready < 0) {
          error = errno;
        } else {
          socklen_t len = sizeof error;
          if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        }
      }
    }
    // A failed address is closed before the next one is tried, so only the returned descriptor
    // stays open.
    if (error != 0) {
      reason = ErrnoText(error);
      ::close(fd);
      continue;
    }
    connected = fd;
  }
  ::freeaddrinfo(found);
  return connected;
}

bool TVanTcpAgentTransport::Probe(QString& message) {
  message.clear();
  QString reason;
  const int fd = Connect(reason);
  if (fd < 0) {
    message = QStringLiteral("TCP connect failed (%1): %2").arg(Endpoint(host_, port_), reason);
    return false;
  }
  ::close(fd);
  return true;
}

bool TVanTcpAgentTransport::Exchange(const QByteArray& request, int expectedLength, QByteArray& reply,
                                     QString& message) {
  reply.clear();
  message.clear();
  // The flag is cleared first, so a failure before or during sending reports that nothing was sent
  // in full.
  request_sent_ = false;
  if (request.isEmpty()) {
    message = QStringLiteral("Send buffer is empty.");
    return false;
  }
  // A non-positive length falls back to 1305, the credit reply length in TDaouWireCodec.
  if (expectedLength <= 0) expectedLength = 1305;

  QString reason;
  const int fd = Connect(reason);
  // Only this failure throws; nothing has been sent, so request_sent_ stays false.
  if (fd < 0) throw AppError(QStringLiteral("TCP connect failed (%1): %2").arg(Endpoint(host_, port_), reason));
  Socket socket(fd);
  const QString endpoint = Endpoint(host_, port_);

  try {
    qsizetype sent = 0;
    while (sent < request.size()) {
      const int ready = WaitFor(fd, POLLOUT, io_timeout_ms_);
      // A poll time-out or error stops the sending, and the shortfall is reported below as a write
      // failure.
      if (ready <= 0) break;
      // MSG_NOSIGNAL: an agent that closed its end must fail this write, not end the program.
      const ssize_t n = ::send(fd, request.constData() + sent, static_cast<size_t>(request.size() - sent), MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        break;
      }
      sent += n;
    }
    if (sent < request.size()) {
      message = QStringLiteral("TCP write failed (%1): sent %2 of %3 bytes.").arg(endpoint).arg(sent).arg(request.size());
      return false;
    }
    request_sent_ = true;

    // The first byte may take the full I/O time-out; after each byte the wait drops to
    // next_byte_timeout_ms_.
    int waitMs = io_timeout_ms_;
    // Reading stops as soon as expectedLength bytes are in, so any extra bytes from the agent are
    // left unread.
    while (reply.size() < expectedLength) {
      const int ready = WaitFor(fd, POLLIN, waitMs);
      if (ready == 0) break;  // the agent said all it had to say
      if (ready < 0) {
        message = QStringLiteral("TCP read failed (%1): socket error %2.").arg(endpoint).arg(errno);
        return false;
      }
      char byte = 0;
      const ssize_t n = ::recv(fd, &byte, 1, 0);
      if (n == 1) {
        reply.append(byte);
        waitMs = next_byte_timeout_ms_;
        continue;
      }
      // A close by the agent fails the exchange even when part of the reply has already arrived.
      if (n == 0) {
        message = QStringLiteral("TCP read failed (%1): connection closed.").arg(endpoint);
        return false;
      }
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      message = QStringLiteral("TCP read failed (%1): socket error %2.").arg(endpoint).arg(errno);
      return false;
    }
  } catch (const std::exception& e) {
    // Any std::exception raised during the send or read steps becomes a false result instead of
    // leaving Exchange.
    message = QStringLiteral("TCP exchange failed (%1): %2").arg(endpoint, ExceptionMessage(e));
    return false;
  }

  // A silent agent yields 0 bytes and "response too short (0 bytes)". Six bytes or more passes and
  // leaves validation to the codec; exactly four bytes is read as the agent's error code.
  if (reply.size() >= 6) return true;
  if (reply.size() == 4) {
    message = QStringLiteral("Daou agent returned error code: ") + QString::fromLatin1(reply);
    return false;
  }
  message = QStringLiteral("Daou agent response too short (%1 bytes).").arg(reply.size());
  return false;
}
