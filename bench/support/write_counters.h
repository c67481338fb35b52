#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

struct sqlite3;

// What a benchmark's writes cost, per iteration, beside its time: the pages
// SQLite wrote to the database file (each one also went to the rollback journal
// first unless it was new), the pages the file grew by, and the thread's CPU
// time split into user (our code and SQLite's) and system (the kernel: writes,
// syncs, file lookups). Read before and after the loop only, so the timed work
// is untouched.
class WriteCounters {
 public:
  explicit WriteCounters(sqlite3* db);
  void Report(benchmark::State& state) const;

 private:
  sqlite3* db_;
  int written_ = 0;
  std::int64_t pages_ = 0;
  double user_us_ = 0;
  double system_us_ = 0;
};
