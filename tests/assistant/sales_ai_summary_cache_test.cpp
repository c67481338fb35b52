/*
 * Tests the process-wide summary cache on its own, with explicit millisecond ticks. An entry lives
 * 300000 ms from its Put, and reads do not extend that. A table full at 32 entries evicts the
 * least recently used one. Blank answers and empty keys are not stored, and a tick that runs
 * backwards is treated as a huge age. Keys normalise the mode, model and kind but keep the
 * question hash as given.
 */
#include "assistant/sales_ai_summary_cache.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Cache = TSalesAiSummaryCache;

class SummaryCacheTest : public ::testing::Test {
 protected:
  // The cache is static, so it is emptied before and after each test.
  void SetUp() override { Cache::Clear(); }
  void TearDown() override { Cache::Clear(); }

  // A hit check that discards the value and age.
  static bool Has(const QString& key, std::uint64_t now) {
    QString value;
    std::uint64_t age = 0;
    return Cache::TryGet(key, now, value, age);
  }
};

TEST_F(SummaryCacheTest, AnEntryLivesFiveMinutesFromStoringAndHitsDoNotExtendIt) {
  Cache::Put(QStringLiteral("k"), QStringLiteral("answer"), 1000);
  QString value;
  std::uint64_t age = 0;
  // Stored at 1000 and read at 301000, the age is exactly 300000 and still a hit; at 301001 it is
  // a miss.
  ASSERT_TRUE(Cache::TryGet(QStringLiteral("k"), 301000, value, age));
  EXPECT_EQ(value, QStringLiteral("answer"));
  EXPECT_EQ(age, 300000u);
  EXPECT_FALSE(Has(QStringLiteral("k"), 301001));

  Cache::Put(QStringLiteral("h"), QStringLiteral("x"), 0);
  // The hit at 200000 does not restart the lifetime, so 300001 is already a miss.
  EXPECT_TRUE(Has(QStringLiteral("h"), 200000));
  EXPECT_FALSE(Has(QStringLiteral("h"), 300001));

  Cache::Put(QStringLiteral("r"), QStringLiteral("old"), 0);
  // Replacing an entry resets its stored time: read at 500000, its age is 250000.
  Cache::Put(QStringLiteral("r"), QStringLiteral("new"), 250000);  // replaced: five minutes again
  ASSERT_TRUE(Cache::TryGet(QStringLiteral("r"), 500000, value, age));
  EXPECT_EQ(value, QStringLiteral("new"));
  EXPECT_EQ(age, 250000u);
}

TEST_F(SummaryCacheTest, AFullTableGivesWayByLeastRecentUse) {
  // 32 entries fill the table, so the 33rd evicts k1, the one used longest ago.
  for (int t = 1; t <= 32; ++t) Cache::Put(QStringLiteral("k%1").arg(t), QStringLiteral("v"), t);
  Cache::Put(QStringLiteral("k33"), QStringLiteral("v"), 33);
  EXPECT_FALSE(Has(QStringLiteral("k1"), 34));
  EXPECT_TRUE(Has(QStringLiteral("k2"), 35));  // now read at 35: k3 is the oldest use

  Cache::Clear();
  for (int t = 1; t <= 32; ++t) Cache::Put(QStringLiteral("k%1").arg(t), QStringLiteral("v"), t);
  // Reading k1 at 40 makes k2 the least recently used, so k2 is evicted instead.
  EXPECT_TRUE(Has(QStringLiteral("k1"), 40));
  Cache::Put(QStringLiteral("k33"), QStringLiteral("v"), 41);
  EXPECT_TRUE(Has(QStringLiteral("k1"), 42));
  EXPECT_FALSE(Has(QStringLiteral("k2"), 42));
}

TEST_F(SummaryCacheTest, BlankAnswersAreNotStoredAndAWrappedTickPurges) {
  Cache::Put(QStringLiteral("k"), QStringLiteral("  \r\n"), 10);
  EXPECT_FALSE(Has(QStringLiteral("k"), 10));
  Cache::Put(QString(), QStringLiteral("v"), 10);
  EXPECT_FALSE(Has(QString(), 10));

  Cache::Put(QStringLiteral("w"), QStringLiteral("v"), 5000);
  // Reading at 4000 an entry stored at 5000 wraps to a huge age, which counts as expired.
  EXPECT_FALSE(Has(QStringLiteral("w"), 4000));  // now before the entry: a huge age
  // The age wraps past the maximum: from max-9 it is 9 steps to max, 1 to 0, and 10 more, giving
  // 20.
  EXPECT_EQ(Cache::ElapsedMs(std::numeric_limits<std::uint64_t>::max() - 9, 10), 20u);
}

TEST_F(SummaryCacheTest, KeysFoldTheModelButNotTheQuestion) {
  const QString a = Cache::BuildKey(QStringLiteral("00ab"), 12, QStringLiteral("ff01"), 300,
                                    QStringLiteral(" Server_Proxy "), QStringLiteral("Solar-Pro"),
                                    QStringLiteral("summary-v1"), QStringLiteral("REPORT"));
  // " Server_Proxy " is trimmed and lowercased, and the model and kind are lowercased. The
  // question hash stays as given, so "00AB" makes a different key.
  EXPECT_EQ(a, QStringLiteral("v2|p=server_proxy|m=solar-pro|pv=summary-v1|i=report|q=00ab:12|r=ff01:300"));
  EXPECT_EQ(a, Cache::BuildKey(QStringLiteral("00ab"), 12, QStringLiteral("ff01"), 300, QStringLiteral("server_proxy"),
                               QStringLiteral("SOLAR-PRO"), QStringLiteral("summary-v1"), QStringLiteral("report")));
  EXPECT_NE(a, Cache::BuildKey(QStringLiteral("00AB"), 12, QStringLiteral("ff01"), 300, QStringLiteral("server_proxy"),
                               QStringLiteral("solar-pro"), QStringLiteral("summary-v1"), QStringLiteral("report")));
}

}  // namespace
