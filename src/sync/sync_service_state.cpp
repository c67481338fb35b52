/*
 * Decides when a refused sync service may retry. ComputeCooldownUntil turns a Retry-After value
 * into a jittered deadline stored in CooldownUntil, and InCooldown compares that deadline with the
 * app clock; the jitter comes from a replaceable random source.
 */
#include "sync/sync_service_state.h"

#include "core/app_clock.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

SyncCooldown::RandomSource& Source() {
  static SyncCooldown::RandomSource source;
  return source;
}

}  // namespace

bool TSyncServiceState::InCooldown() const { return CooldownUntil.isValid() && TAppClock::Now() < CooldownUntil; }

void TSyncServiceState::ApplyCooldown(int retryAfterSec) {
  CooldownUntil = SyncCooldown::ComputeCooldownUntil(retryAfterSec);
}

namespace SyncCooldown {

void SetRandomSource(RandomSource source) { Source() = std::move(source); }

int Random(int maxInclusive) {
  if (maxInclusive <= 0) return 0;
  // A replaced source is clamped into 0..maxInclusive.
  if (Source()) return std::clamp(Source()(maxInclusive), 0, maxInclusive);
  return static_cast<int>(QRandomGenerator::global()->bounded(maxInclusive + 1));
}

QDateTime ComputeCooldownUntil(int retryAfterSec) {
  int s = retryAfterSec;
  if (s < 1) s = 30;
  if (s > 600) s = 600;
  // Example: 500 plus up to 500 of jitter is capped at 900; 0 becomes 30, giving 30 to 60 seconds.
  const int total = std::min(900, s + Random(s));
  return TAppClock::Now().addSecs(total);
}

}  // namespace SyncCooldown
