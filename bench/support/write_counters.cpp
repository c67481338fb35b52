/*
 * Snapshots SQLite's written-page count, the file's page count and the thread's CPU times when a
 * WriteCounters is built; Report turns the differences at the end into per-iteration benchmark
 * counters.
 */
#include "support/write_counters.h"

#include <sqlite3.h>

#include <sys/resource.h>

namespace {

int PagesWritten(sqlite3* db) {
  int current = 0;
  int highwater = 0;
  // Only the current value is used: the pages written out of this connection's cache. The
  // high-water mark is ignored and nothing is reset.
  sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_WRITE, &current, &highwater, 0);
  return current;
}

std::int64_t PageCount(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  std::int64_t pages = 0;
  if (sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
    pages = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return pages;
}

double Microseconds(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); }

void ThreadTimes(double& user, double& system) {
  rusage usage{};
  // RUSAGE_THREAD counts only the calling thread, so the constructor and Report must run on the
  // thread of the timed loop.
  getrusage(RUSAGE_THREAD, &usage);
  user = Microseconds(usage.ru_utime);
  system = Microseconds(usage.ru_stime);
}

}  // namespace

WriteCounters::WriteCounters(sqlite3* db) : db_(db), written_(PagesWritten(db)), pages_(PageCount(db)) {
  ThreadTimes(user_us_, system_us_);
}

void WriteCounters::Report(benchmark::State& state) const {
  double user = 0;
  double system = 0;
  ThreadTimes(user, system);
  // kAvgIterations divides each difference by the iteration count.
  const auto perIteration = benchmark::Counter::kAvgIterations;
  state.counters["pages_written"] = benchmark::Counter(PagesWritten(db_) - written_, perIteration);
  state.counters["pages_new"] = benchmark::Counter(static_cast<double>(PageCount(db_) - pages_), perIteration);
  state.counters["user_us"] = benchmark::Counter(user - user_us_, perIteration);
  state.counters["system_us"] = benchmark::Counter(system - system_us_, perIteration);
}
