#pragma once

#include "data/database.h"

#include <QString>

// Binding optional values to named parameters.
class TAppDbUtils {
 public:
  static void SetParamNull(Statement& query, const char* name) { query.BindNull(name); }
  // Blank (after trimming) binds NULL; anything else is bound as given, blanks included.
  static void SetParamTextOrNull(Statement& query, const char* name, const QString& text) {
    query.BindTextOrNull(name, text);
  }
};
