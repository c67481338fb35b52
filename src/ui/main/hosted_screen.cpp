/*
 * Process-wide storage for the screen factories, the login runner and the update-gate switch,
 * shared by every main window. Factories live in one slot per screen number, so a later Register
 * for the same index replaces the earlier one. Clear empties every slot.
 */
#include "ui/main/hosted_screen.h"

#include <array>

namespace {

std::array<TScreenRegistry::Factory, kScreenCount>& Factories() {
  static std::array<TScreenRegistry::Factory, kScreenCount> factories;
  return factories;
}

TMainWindowServices::LoginRunner& Runner() {
  static TMainWindowServices::LoginRunner runner;
  return runner;
}

}  // namespace

namespace TScreenRegistry {

// The index must be below kScreenCount; the array has one slot per TScreenIndex enumerator.
void Register(TScreenIndex index, Factory factory) { Factories()[static_cast<size_t>(index)] = std::move(factory); }

bool Has(TScreenIndex index) { return static_cast<bool>(Factories()[static_cast<size_t>(index)]); }

IHostedScreen* Create(TScreenIndex index, TfrmMain& window) {
  const Factory& factory = Factories()[static_cast<size_t>(index)];
  // Each call builds a new screen, which the caller then owns; TfrmMain keeps it in screens_.
  return factory ? factory(window) : nullptr;
}

void Clear() {
  for (Factory& factory : Factories()) factory = nullptr;
}

}  // namespace TScreenRegistry

namespace TMainWindowServices {

void SetLoginRunner(LoginRunner runner) { Runner() = std::move(runner); }
const LoginRunner& GetLoginRunner() { return Runner(); }

namespace {
bool gUpdateGateEnabled = true;
}
void SetUpdateGateEnabled(bool enabled) { gUpdateGateEnabled = enabled; }
bool UpdateGateEnabled() { return gUpdateGateEnabled; }

}  // namespace TMainWindowServices
