/*
 * Runs a body on its own QThread and lets that body hand single calls to the main thread. Live()
 * records each started worker until its finished signal is handled. The worker and main threads
 * meet over mutex_, cv_, the one-slot pending_ Call and bodyDone_. Synchronize posts a Call and
 * waits; RunPendingCall, reached by a queued invoke or from WaitFor, takes the call, runs it and
 * marks it done. RequestCancel wakes a waiter whose call has not been taken yet.
 */
#include "sync/worker_thread.h"

#include "core/app_clock.h"
#include "core/app_log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <set>

namespace {

// Live workers, touched on the main thread only.
std::set<TWorkerThread*>& Live() {
  static std::set<TWorkerThread*> live;
  return live;
}

bool OnMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object every thread counts as main, so Synchronize runs its function
  // inline.
  return app == nullptr || QThread::currentThread() == app->thread();
}

}  // namespace

TWorkerThread::TWorkerThread(Body body, std::function<void()> onFinished)
    : body_(std::move(body)), onFinished_(std::move(onFinished)) {}

TWorkerThread::~TWorkerThread() = default;

TWorkerThread* TWorkerThread::Start(Body body, std::function<void()> onFinished) {
  auto* worker = new TWorkerThread(std::move(body), std::move(onFinished));
  // Registered before start(), so StopAll and LiveCount see the worker from its first moment.
  Live().insert(worker);
  // `finished` is delivered on the main thread (the object lives there) once
  // run() has returned, so the thread is no longer running when it is freed.
  QObject::connect(worker, &QThread::finished, worker, [worker] {
    Live().erase(worker);
    if (worker->onFinished_) {
      try {
        worker->onFinished_();
      } catch (const std::exception& e) {
        AppLog::WriteLog(QStringLiteral("TWorkerThread: completion handler failed: ") + QString::fromUtf8(e.what()));
      }
    }
    // deleteLater, not delete: this lambda runs in a slot of the worker object itself.
    worker->deleteLater();
  });
  worker->start();
  return worker;
}

void TWorkerThread::run() {
  try {
    body_(*this);
  } catch (const std::exception& e) {
    AppLog::WriteLog(QStringLiteral("TWorkerThread: unhandled exception: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    AppLog::WriteLog(QStringLiteral("TWorkerThread: unhandled exception"));
  }
  // Set after the body returns, and under the mutex, so WaitFor and LiveCount read it
  // consistently.
  std::lock_guard lock(mutex_);
  bodyDone_ = true;
}

bool TWorkerThread::Synchronize(const std::function<void()>& fn) {
  // Queuing from the main thread would deadlock, since the thread that must serve the call would
  // be the one waiting.
  if (OnMainThread()) {
    fn();
    return true;
  }
  auto call = std::make_shared<Call>();
  call->Fn = fn;
  {
    std::lock_guard lock(mutex_);
    // Cancel is raised under the same mutex, so either it is seen here or the later notify wakes
    // the wait below.
    if (CancelRequested()) return false;
    pending_ = call;
  }
  QMetaObject::invokeMethod(this, [this] { RunPendingCall(); }, Qt::QueuedConnection);

  std::unique_lock lock(mutex_);
  // Once the main thread has taken the call, the worker waits for it even if cancelled, because
  // the call is already running.
  cv_.wait(lock, [&] { return call->Done || (CancelRequested() && !call->Taken); });
  if (!call->Done) {
    // Cancelled before the main thread took it: it never runs.
    if (pending_ == call) pending_.reset();
    return false;
  }
  if (call->Error) std::rethrow_exception(call->Error);
  return true;
}

void TWorkerThread::RunPendingCall() {
  std::shared_ptr<Call> call;
  {
    std::lock_guard lock(mutex_);
    // A queued invoke that arrives after WaitFor has already served the call finds the slot empty
    // and does nothing.
    if (!pending_ || pending_->Taken) return;
    call = pending_;
    call->Taken = true;
    pending_.reset();
  }
  try {
    call->Fn();
  } catch (...) {
    call->Error = std::current_exception();
  }
  {
    std::lock_guard lock(mutex_);
    call->Done = true;
  }
  cv_.notify_all();
}

void TWorkerThread::RequestCancel() {
  {
    std::lock_guard lock(mutex_);
    cancel_->Raise();
  }
  cv_.notify_all();
}

bool TWorkerThread::WaitFor(int timeoutMs) {
  QElapsedTimer elapsed;
  elapsed.start();
  for (;;) {
    RunPendingCall();
    {
      std::lock_guard lock(mutex_);
      if (bodyDone_) break;
    }
    const qint64 left = timeoutMs - elapsed.elapsed();
    if (left <= 0) return false;
    // Short slices: a call the worker posts meanwhile is served promptly.
    wait(QDeadlineTimer(std::min<qint64>(left, 10)));
  }
  // The body has returned; run() ends right after it.
  return wait(QDeadlineTimer(std::max<qint64>(timeoutMs - elapsed.elapsed(), 1000)));
}

bool TWorkerThread::StopAll(int timeoutMs) {
  const std::set<TWorkerThread*> workers = Live();
  for (TWorkerThread* worker : workers) worker->RequestCancel();
  QElapsedTimer elapsed;
  elapsed.start();
  bool allStopped = true;
  for (TWorkerThread* worker : workers) {
    // One budget is shared by all workers: with 3000 ms and a first worker taking 2500, the next
    // gets 500 and later ones get 0.
    const int left = std::max<int>(0, timeoutMs - static_cast<int>(elapsed.elapsed()));
    if (!worker->WaitFor(left)) {
      allStopped = false;
      AppLog::WriteLog(QStringLiteral("TWorkerThread: worker still running at exit; left to end on its own"));
    }
  }
  return allStopped;
}

int TWorkerThread::LiveCount() {
  int count = 0;
  for (TWorkerThread* worker : Live()) {
    std::lock_guard lock(worker->mutex_);
    if (!worker->bodyDone_) ++count;
  }
  return count;
}
