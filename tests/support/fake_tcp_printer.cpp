/*
 * Plays a raw TCP printer on loopback. A background thread accepts connections and handles each
 * one by mode: it records the whole stream, stops after a byte limit, reads in small paced pieces,
 * pauses before reading, or never reads. A small receive buffer set before listen makes the
 * sender's writes stall in the slow modes. Each connection that finishes adds its bytes to jobs_
 * under the mutex and wakes waiters. A byte on the stop pipe ends the accept loop and any read or
 * pause in progress.
 */
#include "support/fake_tcp_printer.h"

#include "printing/printer_profile_repository.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {

int BindLoopback(int rcvbuf) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Set before listen so accepted sockets inherit it. A small buffer makes the client's writes
  // stall once this side stops reading.
  if (rcvbuf > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    throw std::runtime_error("bind");
  }
  return fd;
}

int PortOf(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

int ReceiveBufferFor(FakeTcpPrinter::Mode mode, std::int64_t limit) {
  switch (mode) {
    case FakeTcpPrinter::Mode::Record: return 0;
    case FakeTcpPrinter::Mode::Trickle: return limit < 1024 ? 1 : 0;  // the kernel makes 1 its minimum
    case FakeTcpPrinter::Mode::NeverRead:
    case FakeTcpPrinter::Mode::PauseThenRead: return 1;
    default: return 4096;
  }
}

}  // namespace

FakeTcpPrinter::FakeTcpPrinter(Mode mode, std::int64_t limit, int pauseMs)
    : mode_(mode), limit_(limit), pauseMs_(pauseMs) {
  listen_fd_ = BindLoopback(ReceiveBufferFor(mode, limit));
  port_ = PortOf(listen_fd_);
  ::listen(listen_fd_, 8);
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  thread_ = std::thread([this] { Run(); });
}

FakeTcpPrinter::~FakeTcpPrinter() {
  const char x = 'x';
  // One byte on the pipe wakes every poll in Run and Serve. Held sockets are closed only after the
  // thread has ended.
  [[maybe_unused]] ssize_t n = ::write(stop_pipe_[1], &x, 1);
  thread_.join();
  for (int fd : held_) ::close(fd);
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

int FakeTcpPrinter::UnusedPort() {
  const int fd = BindLoopback(0);
  const int port = PortOf(fd);
  ::close(fd);  // bound but never listening: connects are refused
  return port;
}

std::vector<QByteArray> FakeTcpPrinter::WaitForJobs(std::size_t count, int timeoutMs) {
  std::unique_lock lock(mutex_);
  // Returns whatever has arrived when the count is reached or the timeout ends, so callers check
  // the size.
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return jobs_.size() >= count; });
  return jobs_;
}

void FakeTcpPrinter::Run() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // The stop pipe wins over a pending connection.
    if (fds[1].revents) return;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    // Connections are served one after another on this thread, so a second waits in the backlog
    // until the first ends. NeverRead is the exception: it returns at once.
    Serve(fd);
  }
}

void FakeTcpPrinter::Serve(int fd) {
  if (mode_ == Mode::NeverRead) {
    // The socket stays open and unread until destruction, so the peer's sends fill the buffers and
    // block. No job is recorded.
    held_.push_back(fd);
    return;
  }
  QByteArray job;
  static thread_local char buffer[64 * 1024];
  if (mode_ == Mode::PauseThenRead) {
    pollfd stop{stop_pipe_[0], POLLIN, 0};
    // A stop during the pause closes the connection without recording a job.
    if (::poll(&stop, 1, pauseMs_) > 0) {
      ::close(fd);
      return;
    }
  }
  for (;;) {
    std::int64_t want = sizeof buffer;
    // CloseAfter reads no more than limit_ bytes in total, then closes. E.g. limit 100 against a
    // 300-byte job records exactly 100.
    if (mode_ == Mode::CloseAfter) want = std::min<std::int64_t>(want, limit_ - job.size());
    // Trickle reads at most limit_ bytes per read, and at least 1, pausing pauseMs_ between reads.
    if (mode_ == Mode::Trickle) want = std::min<std::int64_t>(want, std::max<std::int64_t>(1, limit_));
    if (want <= 0) break;
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) break;
    const ssize_t n = ::read(fd, buffer, static_cast<size_t>(want));
    if (n < 0 && errno == ECONNRESET) ++resets_;
    // EOF, an error or a reset ends the job; resets are counted. The bytes read so far are still
    // recorded as a job.
    if (n <= 0) break;
    job.append(buffer, n);
    bytesRead_ += n;
    if (mode_ == Mode::Trickle && pauseMs_ > 0) {
      pollfd stop{stop_pipe_[0], POLLIN, 0};
      if (::poll(&stop, 1, pauseMs_) > 0) break;
    }
  }
  ::close(fd);
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(job);
  }
  changed_.notify_all();
}

// A profile aimed at the loopback port, using the id as its profile code and display name.
TPrinterProfile LocalTcpPrinter(const QString& id, const QString& role, int port) {
  TPrinterProfile p;
  p.PrinterId = id;
  p.PrinterRole = role;
  p.ProfileCode = id;
  p.DisplayName = id;
  p.ConnectionType = QStringLiteral("tcp");
  p.ConnectionValue1 = QStringLiteral("127.0.0.1");
  p.ConnectionValue2 = QString::number(port);
  p.IsEnabled = true;
  return p;
}

void SaveLocalTcpPrinter(const QString& id, const QString& role, int port) {
  TPrinterProfileRepository().Save(LocalTcpPrinter(id, role, port));
}
