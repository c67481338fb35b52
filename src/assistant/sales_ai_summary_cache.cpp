/*
 * Keeps the summary cache as a fixed array whose first gCount slots are in use, all guarded by
 * gLock. TryGet and Put each purge expired entries first and then scan linearly by key. Put
 * overwrites a matching key in place, fills the next free slot, or evicts the entry with the
 * oldest LastUsedAtMs.
 */
#include "assistant/sales_ai_summary_cache.h"

#include "core/app_text.h"

#include <mutex>

namespace {

std::mutex gLock;
TSummaryCacheEntry gEntries[TSalesAiSummaryCache::kCapacity];
int gCount = 0;

// Provider, model, prompt version and intent are trimmed and lowercased, so "Solar " and "solar"
// share a key; the hashes go in unchanged.
QString KeyPart(const QString& text) { return AppText::LowerAscii(AppText::Trim(text)); }

}  // namespace

QString TSalesAiSummaryCache::BuildKey(const QString& questionHash, int questionLength, const QString& resultHash,
                                       int resultLength, const QString& provider, const QString& model,
                                       const QString& promptVersion, const QString& intent) {
  return QStringLiteral("v2|p=%1|m=%2|pv=%3|i=%4|q=%5:%6|r=%7:%8")
      .arg(KeyPart(provider), KeyPart(model), KeyPart(promptVersion), KeyPart(intent), questionHash,
           QString::number(questionLength), resultHash, QString::number(resultLength));
}

std::uint64_t TSalesAiSummaryCache::ElapsedMs(std::uint64_t startMs, std::uint64_t nowMs) {
  // Unsigned subtraction is the difference around the end of the range too.
  return nowMs - startMs;
}

void TSalesAiSummaryCache::DeleteAt(int index) {
  if (index < 0 || index >= gCount) return;
  for (int i = index; i < gCount - 1; ++i) gEntries[i] = std::move(gEntries[i + 1]);
  --gCount;
  // Resets the vacated last slot so its strings are released.
  gEntries[gCount] = TSummaryCacheEntry{};
}

void TSalesAiSummaryCache::PurgeExpired(std::uint64_t nowMs) {
  // Walks from the end so that DeleteAt's left shift never skips an entry; an entry exactly
  // kTimeToLiveMs old still survives.
  for (int i = gCount - 1; i >= 0; --i)
    if (ElapsedMs(gEntries[i].CreatedAtMs, nowMs) > kTimeToLiveMs) DeleteAt(i);
}

bool TSalesAiSummaryCache::TryGet(const QString& key, std::uint64_t nowMs, QString& value, std::uint64_t& ageMs) {
  value.clear();
  ageMs = 0;
  if (key.isEmpty()) return false;
  const std::lock_guard<std::mutex> guard(gLock);
  PurgeExpired(nowMs);
  for (int i = 0; i < gCount; ++i) {
    TSummaryCacheEntry& entry = gEntries[i];
    if (entry.Key != key) continue;
    value = entry.Value;
    ageMs = ElapsedMs(entry.CreatedAtMs, nowMs);
    // Only LastUsedAtMs moves on a hit, which shields the entry from eviction but not from expiry.
    entry.LastUsedAtMs = nowMs;
    return true;
  }
  return false;
}

void TSalesAiSummaryCache::Put(const QString& key, const QString& value, std::uint64_t nowMs) {
  if (key.isEmpty() || AppText::IsBlank(value)) return;
  const std::lock_guard<std::mutex> guard(gLock);
  PurgeExpired(nowMs);
  int place = -1;
  for (int i = 0; i < gCount && place < 0; ++i)
    if (gEntries[i].Key == key) place = i;
  if (place < 0) {
    if (gCount < kCapacity) {
      place = gCount++;
    } else {
      // Ties on LastUsedAtMs evict the lowest index.
      place = 0;
      for (int i = 1; i < gCount; ++i)
        if (gEntries[i].LastUsedAtMs < gEntries[place].LastUsedAtMs) place = i;
    }
  }
  // Storing an existing key again restarts its lifetime.
  gEntries[place] = TSummaryCacheEntry{key, value, nowMs, nowMs};
}

void TSalesAiSummaryCache::Clear() {
  const std::lock_guard<std::mutex> guard(gLock);
  for (int i = 0; i < gCount; ++i) gEntries[i] = TSummaryCacheEntry{};
  gCount = 0;
}
