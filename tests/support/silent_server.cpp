#include "support/silent_server.h"

#include <cups/cups.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  return addr;
}

// Starts a connect that nobody will accept; returns the socket, which stays
// open so its place in the queue stays taken.
int StartConnect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const sockaddr_in addr = Loopback(port);
  ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  return fd;
}

}  // namespace

SilentServer::SilentServer(Mode mode) : mode_(mode) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket");
  sockaddr_in addr = Loopback(0);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind");
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (mode_ == Mode::NeverAccepts) {
    // A queue of length 0 holds one finished handshake; after that the kernel
    // drops new SYNs, and a connect waits out its own time-out.
    ::listen(listen_fd_, 0);
    for (int i = 0; i < 2; ++i) fillers_.push_back(StartConnect(port_));
    ::usleep(50 * 1000);
    const int probe = StartConnect(port_);
    fillers_.push_back(probe);
    pollfd p{probe, POLLOUT, 0};
    ready_ = ::poll(&p, 1, 300) == 0;
    return;
  }
  ::listen(listen_fd_, 16);
  thread_ = std::thread([this] { Run(); });
}

SilentServer::~SilentServer() {
  const char x = 'x';
  [[maybe_unused]] ssize_t n = ::write(stop_pipe_[1], &x, 1);
  if (thread_.joinable()) thread_.join();
  for (int fd : fillers_) ::close(fd);
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

QByteArray SilentServer::Address() const { return "127.0.0.1:" + QByteArray::number(port_); }

void SilentServer::Run() {
  std::vector<int> taken;
  for (;;) {
    std::vector<pollfd> fds{{stop_pipe_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
    for (int fd : taken) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) break;
    if (fds[1].revents) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        taken.push_back(fd);
        ++connections_;
      }
    }
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        bytesRead_ += n;
      } else {
        // The client gave up: its end is closed, never answered.
        std::erase(taken, fds[i].fd);
        ::close(fds[i].fd);
      }
    }
  }
  for (int fd : taken) ::close(fd);
}

ScopedPrintServer::ScopedPrintServer(const QByteArray& address)
    : had_(qEnvironmentVariableIsSet("CUPS_SERVER")), old_(qgetenv("CUPS_SERVER")) {
  qputenv("CUPS_SERVER", address);
  cupsSetServer(nullptr);  // libcups keeps what it read; make it read again
}

ScopedPrintServer::~ScopedPrintServer() {
  if (had_)
    qputenv("CUPS_SERVER", old_);
  else
    qunsetenv("CUPS_SERVER");
  cupsSetServer(nullptr);
}
