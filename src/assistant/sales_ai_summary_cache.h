#pragma once

#include <QString>

#include <cstdint>

// One cached answer of the assistant's summary step.
struct TSummaryCacheEntry {
  QString Key;
  QString Value;
  std::uint64_t CreatedAtMs = 0;
  std::uint64_t LastUsedAtMs = 0;
};

// The LLM's answers to the last few questions, in memory only, so the same
// question over the same tool result within five minutes is not asked again.
// 32 entries; an entry lives five minutes from when it was stored (a hit does
// not extend it); a full table gives way by least recent use. Safe from every
// thread; ticks are the caller's monotonic milliseconds.
class TSalesAiSummaryCache {
 public:
  static constexpr int kCapacity = 32;
  static constexpr std::uint64_t kTimeToLiveMs = 300000;

  static QString BuildKey(const QString& questionHash, int questionLength, const QString& resultHash,
                          int resultLength, const QString& provider, const QString& model,
                          const QString& promptVersion, const QString& intent);
  static bool TryGet(const QString& key, std::uint64_t nowMs, QString& value, std::uint64_t& ageMs);
  static void Put(const QString& key, const QString& value, std::uint64_t nowMs);
  static std::uint64_t ElapsedMs(std::uint64_t startMs, std::uint64_t nowMs);
  static void Clear();

 private:
  // Both run with the lock held.
  static void PurgeExpired(std::uint64_t nowMs);
  static void DeleteAt(int index);
};
