#include "support/killed_child.h"

#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How long a child may take to reach its moment. Generous: a child under the
// sanitizers drives a whole sales screen and talks to the fake card agent.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kChildBoundMs = 100'000;
#else
constexpr int kChildBoundMs = 60'000;
#endif

std::vector<ForkParkedThread*>& Parked() {
  static std::vector<ForkParkedThread*> threads;
  return threads;
}

// The threads of this process other than the calling one, by name; empty when
// it runs alone.
QStringList OtherThreads() {
  QStringList others;
  const QString self = QString::number(gettid());
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (task == self) continue;
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
    const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
    others << QStringLiteral("%1 (%2)").arg(task, name);
  }
  return others;
}

void ResumeParked() {
  for (ForkParkedThread* thread : Parked()) thread->ResumeAfterFork();
}

// Reads the child's mark within the bound: 1 the mark came, 0 the child ended
// without it, -1 the bound passed.
int WaitForMark(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildBoundMs);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return -1;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char marker = 0;
    const ssize_t n = read(fd, &marker, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1 && marker == 'K' ? 1 : 0;
  }
}

}  // namespace

ForkParkedThread::ForkParkedThread() { Parked().push_back(this); }

ForkParkedThread::~ForkParkedThread() {
  auto& threads = Parked();
  threads.erase(std::remove(threads.begin(), threads.end(), this), threads.end());
}

bool KillChildAt(const std::function<void(const std::function<void()>& killHere)>& body, int& exitCode) {
  exitCode = -1;
  TdmDatabase::FreeGlobal();  // a connection is never carried across a fork
  // Qt's raster painting hands large fills to the global pool: its threads are
  // joined here and the child's pool starts fresh ones.
  QThreadPool::globalInstance()->waitForDone();
  for (ForkParkedThread* thread : Parked()) thread->ParkForFork();
  // Qt's threads are detached: one that the pool has waited for may still be
  // on its way out (freeing what it held) for a moment.
  QStringList others = OtherThreads();
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       !others.isEmpty() && std::chrono::steady_clock::now() < until; others = OtherThreads())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!others.isEmpty()) {
    ResumeParked();
    TdmDatabase::EnsureGlobal();
    ADD_FAILURE() << "a crash-test child is forked from a process of one thread only; these run too: "
                  << others.join(QStringLiteral(", ")).toStdString();
    return false;
  }
  int progress[2];
  if (pipe(progress) != 0) {
    ResumeParked();
    TdmDatabase::EnsureGlobal();
    ADD_FAILURE() << "pipe failed";
    return false;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(progress[0]);
    const int fd = progress[1];
    try {
      TdmDatabase::EnsureGlobal();
      body([fd] {
        const char marker = 'K';
        if (write(fd, &marker, 1) != 1) _exit(3);
        for (;;) pause();
      });
      _exit(6);
    } catch (...) {
      _exit(4);
    }
  }
  close(progress[1]);
  ResumeParked();
  if (child < 0) {
    close(progress[0]);
    TdmDatabase::EnsureGlobal();
    ADD_FAILURE() << "fork failed";
    return false;
  }
  const int mark = WaitForMark(progress[0]);
  kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  close(progress[0]);
  if (mark < 0)
    ADD_FAILURE() << "the child neither reached its kill point nor ended within " << kChildBoundMs / 1000
                  << " s: it was killed";
  else if (WIFEXITED(status))
    exitCode = WEXITSTATUS(status);
  TdmDatabase::EnsureGlobal();
  return mark == 1;
}
