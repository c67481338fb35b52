#pragma once

#include "payment/van_types.h"

#include <QString>

// The card-terminal configuration of each POS terminal: one van_terminals row per
// terminal. Holds no state.
class TVanTerminalRepository {
 public:
  // Clears `config`; true and the row's fields when the terminal has a row.
  bool GetByTerminal(const QString& terminalId, TVanTerminalConfig& config);
  // Writes the manual default row when the terminal has none.
  void InsertDefault(const QString& terminalId);
  // Replaces the terminal's row with `config`, keeping the row's created_at. A
  // blank VanTerminalId keeps the id of the terminal's existing row (or takes a
  // new one), so the settings screen can never store an empty key.
  void Save(const TVanTerminalConfig& config);
};
