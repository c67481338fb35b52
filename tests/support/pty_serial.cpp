#include "support/pty_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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

void PtySerialPrinter::StartReading(qsizetype expected, int timeoutMs, int chunk, int pauseMs) {
  received_.clear();
  stop_ = false;
  reader_ = std::thread([this, expected, timeoutMs, chunk, pauseMs] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    const size_t want = static_cast<size_t>(std::clamp(chunk, 1, static_cast<int>(sizeof buffer)));
    while (received_.size() < expected && !stop_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50))) <= 0) continue;
      if (received_.isEmpty()) ::tcgetattr(slave_, &settings_);
      const ssize_t n = ::read(master_, buffer, want);
      if (n <= 0) continue;
      received_.append(buffer, n);
      if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
  });
}

qsizetype PtySerialPrinter::FillBuffer() {
  // Raw, as the program runs a printer's line: a terminal that post-processes
  // output counts its room otherwise, and is not full for a raw write.
  termios raw{};
  ::tcgetattr(slave_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave_, TCSANOW, &raw);
  const int flags = ::fcntl(slave_, F_GETFL);
  ::fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
  const QByteArray block(1024, 'F');
  qsizetype taken = 0;
  // The kernel moves what was written on to the reading side's buffer a little
  // later, which makes room again: full is when a pause makes none.
  for (qsizetype round = 1; round > 0;) {
    round = 0;
    for (;;) {
      const ssize_t n = ::write(slave_, block.constData(), static_cast<size_t>(block.size()));
      if (n <= 0) break;
      round += n;
    }
    taken += round;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::fcntl(slave_, F_SETFL, flags);
  return taken;
}

QByteArray PtySerialPrinter::Stop() {
  stop_ = true;
  return Finish();
}

QByteArray PtySerialPrinter::Finish() {
  if (reader_.joinable()) reader_.join();
  return received_;
}
