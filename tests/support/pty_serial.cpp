#include "support/pty_serial.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

PtySerialPrinter::PtySerialPrinter() {
  char name[256] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  path_ = QString::fromLocal8Bit(name);
}

PtySerialPrinter::~PtySerialPrinter() {
  if (reader_.joinable()) reader_.join();
  ::close(master_);
  ::close(slave_);
}

void PtySerialPrinter::StartReading(qsizetype expected, int timeoutMs) {
  received_.clear();
  reader_ = std::thread([this, expected, timeoutMs] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    while (received_.size() < expected) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      if (received_.isEmpty()) ::tcgetattr(slave_, &settings_);
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) continue;
      received_.append(buffer, n);
    }
  });
}

QByteArray PtySerialPrinter::Finish() {
  if (reader_.joinable()) reader_.join();
  return received_;
}
