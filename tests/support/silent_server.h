#pragma once

#include <QByteArray>

#include <atomic>
#include <thread>
#include <vector>

// A server on 127.0.0.1 that never answers, standing in for a print system
// (or any peer) that has stopped working:
//
//   AcceptsNeverAnswers  takes every connection and reads what comes, and
//                        never writes a byte back, as a wedged scheduler;
//   NeverAccepts         listens with its accept queue full, so a connect
//                        waits as for an address where nothing answers (Linux
//                        drops the SYNs of a full queue rather than refusing).
class SilentServer {
 public:
  enum class Mode { AcceptsNeverAnswers, NeverAccepts };

  explicit SilentServer(Mode mode);
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int Port() const { return port_; }
  // "127.0.0.1:port", as CUPS_SERVER takes it.
  QByteArray Address() const;
  // Connections taken, and bytes read on them, so far (AcceptsNeverAnswers).
  int Connections() const { return connections_; }
  long long BytesRead() const { return bytesRead_; }
  // False when the accept queue could not be filled (the connect would not wait).
  bool Ready() const { return ready_; }

 private:
  void Run();

  Mode mode_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  int port_ = 0;
  bool ready_ = true;
  std::vector<int> fillers_;
  std::atomic<int> connections_{0};
  std::atomic<long long> bytesRead_{0};
  std::thread thread_;
};

// Points libcups at `address` the way the program finds its print system
// (CUPS_SERVER, read again now), and puts the old value back afterwards.
class ScopedPrintServer {
 public:
  explicit ScopedPrintServer(const QByteArray& address);
  ~ScopedPrintServer();
  ScopedPrintServer(const ScopedPrintServer&) = delete;
  ScopedPrintServer& operator=(const ScopedPrintServer&) = delete;

 private:
  bool had_;
  QByteArray old_;
};
