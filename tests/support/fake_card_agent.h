#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "support/killed_child.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// A card agent on 127.0.0.1 (a free port) that answers each request from a
// script and records what it received. It runs on its own thread, since the
// program's client blocks the thread it runs on.
//
// A connection that sends nothing and closes is counted as a probe. A request
// is read to its exact length (144 bytes for a credit message, 176 for a cash
// receipt, by its first six bytes); then the next step of the script answers,
// or, once the script is used up, the agent itself (AnswerAsTerminal).
// Its thread is parked while a crash-test child is forked; the child reaches
// the agent over the socket all the same.
class FakeCardAgent : public ForkParkedThread {
 public:
  struct Step {
    QByteArray reply;
    int firstByteDelayMs = 0;  // wait before the first byte
    int perByteDelayMs = 0;    // wait before each later byte; 0 sends the rest at once
    bool closeAfterReply = true;  // false: stay silent and open until the client closes
  };

  // `listenNow` false: the port is reserved (bound) but refuses connections until
  // ListenWhenFileAppears sees its file, as an agent that is still starting.
  explicit FakeCardAgent(bool listenNow = true);
  ~FakeCardAgent() override;
  FakeCardAgent(const FakeCardAgent&) = delete;
  FakeCardAgent& operator=(const FakeCardAgent&) = delete;

  std::uint16_t Port() const { return port_; }
  void Push(const Step& step);
  void ListenWhenFileAppears(const QString& path);

  QList<QByteArray> Requests() const;
  int ProbeCount() const { return probes_; }
  void Stop();

  // With no scripted step left, the agent answers as a card terminal does:
  // every credit approval approved under a new approval number (70000001,
  // 70000002, ...) and every credit void accepted.
  void AnswerAsTerminal();
  // The approval numbers the agent granted so far, in order.
  QStringList Granted() const;

  // A credit request as the agent read it.
  struct TCreditRequest {
    QByteArray Type;  // "010010" approval, "040010" void
    std::int64_t Amount = 0;
    std::int64_t Tax = 0;
    QString OriginalApprovalNo;  // voids
    QString OriginalApprovalDate;
  };
  static TCreditRequest Read(const QByteArray& request);
  // The voids received, per approval number.
  QMap<QString, int> VoidsPerApproval() const;

  // A reply of `length` bytes: blanks with the reply type at 4, the reply code
  // at 22, the two approval fields at 56 and 68 and the message bytes at 182.
  static QByteArray MakeReply(const QByteArray& replyType, const QByteArray& replyCode, const QByteArray& approvalInfo,
                              const QByteArray& approvalNo, const QByteArray& message, int length);

 private:
  void ParkForFork() override;
  void ResumeAfterFork() override;
  void Run();
  void Serve(int client);
  bool SleepMs(int ms) const;  // false when stopping

  int listen_fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> listening_{false};
  std::atomic<bool> stop_{false};
  bool stopped_ = false;  // Stop() was called: never started again
  std::atomic<int> probes_{0};
  QString listen_file_;
  mutable std::mutex mutex_;
  QList<Step> steps_;
  QList<QByteArray> requests_;
  bool answerAsTerminal_ = false;
  QStringList granted_;
  std::thread thread_;
};
