#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>

// A database of a busy shop's year in the program's real schema: about 100,000
// orders and 300,000 order lines with their options, payments, card payment
// attempts, tax lines, status logs and a few refunds, over the 365 days up to
// the day it was made. POS_BENCH_YEARS (default 1) makes it that many such
// years, to see whether a figure grows with the history. Made once and kept
// (path from POS_BENCH_DB, default under the system's temporary folder, one file
// per number of years); regenerated when the generator changes.
namespace YearDatabase {

struct Figures {
  int days = 365;
  int orders = 100000;
};

// The years asked for by POS_BENCH_YEARS (1 when unset or not a number from 1 to 20).
int Years();
// A year's figures times Years().
Figures DefaultFigures();
QString CachedPath();
// Makes the cached database when it is missing or was made by an older generator.
void EnsureCached(const Figures& figures = DefaultFigures());

}  // namespace YearDatabase

// A private LOCALAPPDATA holding a fresh copy of the year database, so a
// benchmark may write to it freely; the program's paths point into it while
// the object lives. The database module is not opened here.
class BenchDataFolder {
 public:
  BenchDataFolder();
  ~BenchDataFolder();
  BenchDataFolder(const BenchDataFolder&) = delete;
  BenchDataFolder& operator=(const BenchDataFolder&) = delete;

  QString DatabasePath() const;

  // One folder per process, made on first use.
  static BenchDataFolder& Shared();

 private:
  QTemporaryDir dir_;
  QByteArray old_;
  bool had_old_ = false;
};
