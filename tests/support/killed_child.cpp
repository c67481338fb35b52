#include "support/killed_child.h"

#include "data/database.h"

#include <QThreadPool>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

bool KillChildAt(const std::function<void(const std::function<void()>& killHere)>& body, int& exitCode) {
  exitCode = -1;
  TdmDatabase::FreeGlobal();  // a connection is never carried across a fork
  // Nor are worker threads: Qt's raster painting hands large fills to the
  // global pool, and a child that inherits the pool's bookkeeping without its
  // threads would wait for them for ever. An emptied pool starts fresh ones.
  QThreadPool::globalInstance()->waitForDone();
  int progress[2];
  if (pipe(progress) != 0) return false;
  const pid_t child = fork();
  if (child < 0) return false;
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
  char marker = 0;
  const bool reached = read(progress[0], &marker, 1) == 1 && marker == 'K';
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(progress[0]);
  if (WIFEXITED(status)) exitCode = WEXITSTATUS(status);
  TdmDatabase::EnsureGlobal();
  return reached;
}
