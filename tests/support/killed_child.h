#pragma once

#include <functional>

// Crash tests: the program killed at one chosen moment. `body` runs in a forked
// child on its own connection to the test database; when it reaches the moment
// it calls `killHere`, which never returns: the parent kills the child there with
// SIGKILL and opens the database again. True when the child reached the moment;
// else false with `exitCode` set to how the child ended (6: `body` returned,
// 4: it raised, -1: it was stopped, see below).
//
// A child forked while another thread of the test holds a lock (the allocator's,
// a mutex of Qt's) would wait for it for ever: only the forking thread lives on
// in the child. So the child is forked from a process of one thread: Qt's global
// thread pool is emptied (its threads joined), and every thread a test owns is
// parked (joined) before the fork and started again in the parent after it (see
// ForkParkedThread). Any other thread at that moment fails the test, naming it,
// and nothing is forked. A child that neither reaches the moment nor ends within
// a bound is killed and fails the test.
bool KillChildAt(const std::function<void(const std::function<void()>& killHere)>& body, int& exitCode);

// A thread the test process owns (a fake server's) that is joined before each
// crash-test child is forked and started again after it, in the parent only.
// Its sockets stay open across the fork, so the child reaches the server that
// the parent's thread serves again once the child runs. Registered for its
// lifetime; a thread that is not running is left alone.
class ForkParkedThread {
 public:
  ForkParkedThread();
  virtual ~ForkParkedThread();
  ForkParkedThread(const ForkParkedThread&) = delete;
  ForkParkedThread& operator=(const ForkParkedThread&) = delete;

  // Joins the thread, keeping everything it serves.
  virtual void ParkForFork() = 0;
  // Starts it again (in the parent, after the fork).
  virtual void ResumeAfterFork() = 0;
};
