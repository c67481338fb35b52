#pragma once

#include "sync/http_client.h"

#include <QThread>

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

// Background work of the program: the synchronisation jobs, the update check and
// download, the assistant's queries. The rules every worker keeps:
//
// - A worker does HTTP (THttpClient, with CancelFlag() passed along) and pure
//   computation only. It never touches a widget or the database: such work is
//   handed to the main thread with Synchronize(), which blocks the worker until
//   the main thread has run it.
// - A worker can be asked to stop at any time (RequestCancel, StopAll): its
//   running request is aborted, its Synchronize calls that the main thread has
//   not started yet are dropped and return false, and the body should return
//   soon after CancelRequested() turns true.
// - The main thread may wait for a worker that is itself waiting in Synchronize:
//   WaitFor() runs the worker's pending main-thread call while it waits, and a
//   cancelled worker stops waiting for the main thread, so neither side can
//   block the other for good.
// - Start(): the object deletes itself (deleteLater, on the main thread) once
//   its body has returned, like a self-freeing thread. A running QThread is never
//   destroyed: StopAll() at exit waits a bounded time and leaves a worker that
//   still runs alone (its cancel flag is raised, so it touches nothing any more)
//   rather than destroying it.
//
// Create and start workers on the main thread.
class TWorkerThread : public QThread {
 public:
  using Body = std::function<void(TWorkerThread& self)>;

  // Creates a self-freeing worker running `body` and starts it. `onFinished`
  // (may be empty) runs on the main thread after the body has returned.
  static TWorkerThread* Start(Body body, std::function<void()> onFinished = {});

  // Runs `fn` on the main thread and waits for it. Called on the main thread it
  // simply runs `fn`. False, without running `fn`, when the worker was cancelled
  // before the main thread took the call. An exception thrown by `fn` is raised
  // again here, on the worker.
  bool Synchronize(const std::function<void()>& fn);

  void RequestCancel();
  bool CancelRequested() const { return cancel_->IsRaised(); }
  const TCancelFlagPtr& CancelFlag() const { return cancel_; }

  // Main thread: waits up to `timeoutMs` for the body to return, running the
  // worker's main-thread calls meanwhile. True when it has returned.
  bool WaitFor(int timeoutMs);

  // Main thread, at exit: cancels every live worker and waits for them, at most
  // `timeoutMs` in all. True when none is left running.
  static bool StopAll(int timeoutMs);
  // Number of workers whose body has not returned yet.
  static int LiveCount();

 protected:
  void run() override;

 private:
  TWorkerThread(Body body, std::function<void()> onFinished);
  ~TWorkerThread() override;

  struct Call {
    std::function<void()> Fn;
    bool Taken = false;
    bool Done = false;
    std::exception_ptr Error;
  };
  // Main thread: runs the pending call, if any.
  void RunPendingCall();

  Body body_;
  std::function<void()> onFinished_;
  TCancelFlagPtr cancel_ = std::make_shared<TCancelFlag>();
  std::mutex mutex_;
  std::condition_variable cv_;
  std::shared_ptr<Call> pending_;
  bool bodyDone_ = false;
};
