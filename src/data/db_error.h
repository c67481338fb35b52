#pragma once

#include "core/app_error.h"

// A database error carries SQLite's result code so callers can tell a busy or
// locked database from a constraint failure.
class DbError : public AppError {
 public:
  DbError(const QString& message, int code) : AppError(message), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};
