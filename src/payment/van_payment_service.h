#pragma once

#include "payment/van_provider.h"
#include "payment/van_types.h"

#include <QString>

#include <cstdint>

// One card operation at a time in the process. A plain flag for the main thread:
// it refuses a second operation started while the first one is still running
// (a re-entrant click), it is no lock between threads.
class TVanPaymentGate {
 public:
  static bool TryEnter();  // false when already held
  static void Leave();
  static bool IsHeld();
};

// Runs one card operation for the current terminal. Card payments are approved
// by the manual provider whatever provider the terminal is configured with; the
// configured provider is only stored, edited and tested from the settings.
// Holds no state.
class TVanPaymentService {
 public:
  // Writes the terminal's default row when it has none, then reads it.
  bool LoadTerminalConfig(TVanTerminalConfig& config);
  QString ResolveProviderId(const QString& configuredId) const;
  QString GetProviderId();
  // Through the registry, initialised with `config`; raises with the
  // initialisation message when that fails.
  IVanProviderPtr CreateProvider(const QString& providerId, const TVanTerminalConfig& config);
  // Busy: code 3 at once. Amounts beyond 32 bits: code 4, nothing sent. Provider
  // failures come back in the response; exceptions leave with the gate released.
  TVanApprovalResponse Execute(const TVanApprovalRequest& request);
  // A card approval of `amount` containing `vatAmount` of VAT.
  TVanApprovalResponse ApproveCard(std::int64_t amount, std::int64_t vatAmount);
};
