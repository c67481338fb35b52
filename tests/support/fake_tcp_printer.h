#pragma once

#include "printing/printer_types.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A network receipt printer on 127.0.0.1 with a port of its own, in a thread of
// its own (the code under test blocks its caller). Each connection is one job.
//
//   Record      reads every job until the client closes and keeps it;
//   CloseAfter  reads `limit` bytes of a job, keeps them and closes, as a printer
//               that resets mid-job;
//   NeverRead   accepts and never reads, as a printer that has jammed;
//   Trickle     reads `limit` bytes at a time with `pauseMs` between reads, and
//               keeps what it got, as a printer that takes a job slowly;
//   PauseThenRead  reads nothing for `pauseMs`, as a printer out of paper, then
//               reads every job until the client closes or resets it, as the
//               same printer once its paper is changed.
// CloseAfter keeps a small receive buffer, so a job of a few tens of kilobytes
// cannot hide in the kernel's buffers; NeverRead, PauseThenRead and Trickle
// with a limit under 1 KB keep the smallest there is (about 1 KB of a job is
// taken unread).
class FakeTcpPrinter {
 public:
  enum class Mode { Record, CloseAfter, NeverRead, Trickle, PauseThenRead };

  explicit FakeTcpPrinter(Mode mode = Mode::Record, std::int64_t limit = 0, int pauseMs = 0);
  ~FakeTcpPrinter();
  FakeTcpPrinter(const FakeTcpPrinter&) = delete;
  FakeTcpPrinter& operator=(const FakeTcpPrinter&) = delete;

  int Port() const { return port_; }
  int Connections() const { return connections_; }
  // Bytes read so far, over all connections (the job under way included).
  std::int64_t BytesRead() const { return bytesRead_; }
  // Jobs the client ended with a reset rather than a plain close.
  int Resets() const { return resets_; }
  // The jobs received so far, after waiting (at most timeoutMs) for `count` of them.
  std::vector<QByteArray> WaitForJobs(std::size_t count, int timeoutMs = 5000);

  // A port on 127.0.0.1 where nobody listens.
  static int UnusedPort();

 private:
  void Run();
  void Serve(int fd);

  Mode mode_;
  std::int64_t limit_;
  int pauseMs_;
  std::atomic<std::int64_t> bytesRead_{0};
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<int> resets_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<QByteArray> jobs_;
  std::vector<int> held_;
  std::thread thread_;
};

// An enabled printer profile (`role` "receipt" or "kitchen"), named and coded
// by its id, that prints over TCP to `port` on 127.0.0.1; the second stores it.
TPrinterProfile LocalTcpPrinter(const QString& id, const QString& role, int port);
void SaveLocalTcpPrinter(const QString& id, const QString& role, int port);
