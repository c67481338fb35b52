#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// Ends the test program, with a message, when the code it guards has not
// returned within `limitMs`. A call that should give up at its own (short,
// injected) time-out fails its test this way instead of hanging the run; the
// limit is generous, it is no measurement.
class Watchdog {
 public:
  Watchdog(std::string what, int limitMs)
      : what_(std::move(what)), thread_([this, limitMs] {
          std::unique_lock lock(mutex_);
          if (changed_.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return done_; })) return;
          std::fprintf(stderr, "FAILED: %s did not return within %d ms\n", what_.c_str(), limitMs);
          std::fflush(stderr);
          std::_Exit(1);
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::thread thread_;
};
