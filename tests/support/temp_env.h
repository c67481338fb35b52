#pragma once

#include "core/app_clock.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A private LOCALAPPDATA for one test: the data folder, database, logs and
// backups all land below a temporary folder that is removed afterwards.
class TempAppData {
 public:
  TempAppData();
  ~TempAppData();
  TempAppData(const TempAppData&) = delete;
  TempAppData& operator=(const TempAppData&) = delete;

  QString Root() const { return dir_.path(); }
  QString DataFolder() const { return dir_.path() + QStringLiteral("/RovivIzaAI"); }
  QString DatabasePath() const { return DataFolder() + QStringLiteral("/ruzezeru-ri.db"); }

 private:
  QTemporaryDir dir_;
  QByteArray old_;
  bool had_old_ = false;
};

// A test with its own data folder and the program's database open on it (the
// global module `dmDatabase`) with the full schema, closed again afterwards.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TempAppData env_;
};

// Pins the process clock for the life of the object.
class ScopedClock {
 public:
  explicit ScopedClock(const QDateTime& now);
  ~ScopedClock();
  ManualClock& Get() { return clock_; }

 private:
  ManualClock clock_;
};
