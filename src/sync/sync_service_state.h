#pragma once

#include <QDateTime>

#include <functional>

// What the three synchronisation services (sales upload, sales restore, menu
// catalog sync) share: a running flag and a cooldown-until time, both touched on
// the main thread only, and the cooldown rule after a refusal.
struct TSyncServiceState {
  bool Running = false;
  QDateTime CooldownUntil;  // invalid: no cooldown

  bool InCooldown() const;
  // Sets CooldownUntil from a Retry-After value (ComputeCooldownUntil).
  void ApplyCooldown(int retryAfterSec);
};

namespace SyncCooldown {

// A Retry-After value s becomes a pause: below 1 counts as 30, above 600 as
// 600; the pause is s plus a random whole number from 0 to s, at most 900 s.
// Returns the process clock's now plus that pause.
QDateTime ComputeCooldownUntil(int retryAfterSec);

// The random source of the jitter: returns a whole number from 0 to maxInclusive.
// Tests replace it; an empty function restores the default generator.
using RandomSource = std::function<int(int maxInclusive)>;
void SetRandomSource(RandomSource source);
int Random(int maxInclusive);

}  // namespace SyncCooldown
