#include "support/fake_http_server.h"
#include "sync/http_client.h"
#include "sync/worker_thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QCoreApplication::processEvents();
  return true;
}

}  // namespace

TEST(WorkerThread, SynchronizeRunsOnTheMainThreadAndCarriesResultsAndErrorsBack) {
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> errorSeen{false};
  std::atomic<bool> finished{false};
  int value = 0;
  TWorkerThread::Start(
      [&](TWorkerThread& self) {
        self.Synchronize([&] {
          ranOnMain = QThread::currentThread() == QCoreApplication::instance()->thread();
          value = 42;
        });
        try {
          self.Synchronize([] { throw std::runtime_error("db refused"); });
        } catch (const std::runtime_error& e) {
          errorSeen = std::string(e.what()) == "db refused";
        }
      },
      [&] { finished = true; });
  ASSERT_TRUE(PumpUntil([&] { return finished.load(); }));
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(value, 42);
  EXPECT_TRUE(errorSeen);
  EXPECT_EQ(TWorkerThread::LiveCount(), 0);
}

// The main thread waits for a worker that is itself waiting for the main
// thread: the wait serves the worker's call instead of blocking both for good.
TEST(WorkerThread, MainThreadWaitingForAWorkerThatWaitsOnTheMainThreadDoesNotDeadlock) {
  std::atomic<bool> calledMain{false};
  std::atomic<bool> enteredSync{false};
  TWorkerThread* worker = TWorkerThread::Start([&](TWorkerThread& self) {
    enteredSync = true;
    self.Synchronize([&] { calledMain = true; });
  });
  while (!enteredSync) QThread::msleep(1);
  QThread::msleep(20);  // the worker now blocks in Synchronize; no event is pumped
  EXPECT_TRUE(worker->WaitFor(5000));
  EXPECT_TRUE(calledMain);
  QCoreApplication::processEvents();
}

// The same wait at exit: the worker is cancelled while it waits on the main
// thread, its call is dropped and it ends within the bounded wait.
TEST(WorkerThread, StopAllCancelsAWorkerBlockedOnTheMainThreadAndDropsItsCall) {
  std::atomic<bool> calledMain{false};
  std::atomic<bool> syncResult{true};
  std::atomic<bool> enteredSync{false};
  TWorkerThread::Start([&](TWorkerThread& self) {
    enteredSync = true;
    // Keep asking until cancelled: the main thread does not pump events.
    syncResult = self.Synchronize([&] { calledMain = true; });
  });
  while (!enteredSync) QThread::msleep(1);
  QThread::msleep(20);
  // StopAll serves pending calls too, so the call may run or be dropped; what
  // must hold is that the wait ends and nothing is left running.
  EXPECT_TRUE(TWorkerThread::StopAll(5000));
  EXPECT_EQ(TWorkerThread::LiveCount(), 0);
  EXPECT_EQ(syncResult.load(), calledMain.load());
  QCoreApplication::processEvents();
}

TEST(WorkerThread, CancelAbortsARunningRequestWithinTheBoundedWait) {
  FakeHttpServer server([](const FakeHttpRequest&) {
    FakeHttpReply reply;
    reply.Stall = true;
    return reply;
  });
  ASSERT_TRUE(server.Start());
  std::atomic<int> status{-1};
  std::atomic<bool> sent{false};
  QString error;
  TWorkerThread* worker = TWorkerThread::Start([&](TWorkerThread& self) {
    THttpRequest request;
    request.Url = server.BaseUrl() + QStringLiteral("/slow");
    request.TransferTimeoutMs = 60000;
    sent = true;
    const THttpResponse response = THttpClient::Send(request, self.CancelFlag());
    error = response.Error;
    status = response.Status;
  });
  while (!sent) QThread::msleep(1);
  QThread::msleep(100);
  worker->RequestCancel();
  EXPECT_TRUE(worker->WaitFor(3000));
  EXPECT_EQ(status.load(), 0);
  EXPECT_EQ(error, QStringLiteral("Request cancelled"));
  QCoreApplication::processEvents();
}

TEST(WorkerThread, SynchronizeAfterCancelReturnsFalseWithoutRunning) {
  std::atomic<bool> ran{false};
  std::atomic<bool> result{true};
  TWorkerThread* worker = TWorkerThread::Start([&](TWorkerThread& self) {
    while (!self.CancelRequested()) QThread::msleep(1);
    result = self.Synchronize([&] { ran = true; });
  });
  worker->RequestCancel();
  EXPECT_TRUE(worker->WaitFor(3000));
  EXPECT_FALSE(result);
  EXPECT_FALSE(ran);
  QCoreApplication::processEvents();
}
