// The set of entered directories: every identity recorded is found again across the table's
// growth, no other is, and the unknown identity is never recorded.

#include "scan/entered_set.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace talvek {
namespace {

TEST(EnteredSet, FindsWhatWasRecordedAndNothingElse) {
    EnteredSet set;
    EXPECT_FALSE(set.Contains(1, 1));
    // Runs of inode numbers on a few devices, as file systems hand them out, plus extremes.
    auto id = [](uint64_t i) { return std::pair<uint64_t, uint64_t>{i % 3 + 1, i / 3 + 2}; };
    constexpr uint64_t kCount = 100000;
    for (uint64_t i = 0; i < kCount; i += 2) set.Insert(id(i).first, id(i).second);
    set.Insert(0, UINT64_MAX);
    set.Insert(UINT64_MAX, 0);
    set.Insert(0, 0);  // unknown: ignored
    for (uint64_t i = 0; i < kCount; ++i)
        ASSERT_EQ(set.Contains(id(i).first, id(i).second), i % 2 == 0) << i;
    EXPECT_TRUE(set.Contains(0, UINT64_MAX));
    EXPECT_TRUE(set.Contains(UINT64_MAX, 0));
    EXPECT_FALSE(set.Contains(0, 0));
    EXPECT_FALSE(set.Contains(UINT64_MAX, UINT64_MAX));
    set.Insert(id(0).first, id(0).second);  // again: no second slot
    set.Insert(7, 0);                       // inode 0 of a device: kept aside, not an empty slot
    EXPECT_TRUE(set.Contains(7, 0));
    EXPECT_FALSE(set.Contains(8, 0));
}

// A repeat always passes the filter, whatever else was added; identities added once mostly do
// not, or the exact set would hold everything again.
TEST(RepeatFilter, PassesEveryRepeatAndFewSingles) {
    constexpr uint64_t kCount = 200000;
    RepeatFilter filter(kCount);
    for (uint64_t i = 0; i < kCount; ++i) filter.Add(i % 2 + 1, i + 5);
    for (uint64_t i = 0; i < kCount; i += 100) filter.Add(i % 2 + 1, i + 5);  // 2,000 repeats
    filter.Add(3, 0);
    filter.Add(3, 0);
    filter.Seal();
    uint64_t passed = 0;
    for (uint64_t i = 0; i < kCount; ++i) {
        const bool repeat = filter.MayRepeat(i % 2 + 1, i + 5);
        if (i % 100 == 0) {
            ASSERT_TRUE(repeat) << i;
        }
        passed += repeat;
    }
    EXPECT_TRUE(filter.MayRepeat(3, 0));
    EXPECT_LT(passed, kCount / 5);
    EXPECT_LE(filter.MemoryBytes(), 2 * kCount);  // after Seal: at most two bytes an identity
}

}  // namespace
}  // namespace talvek
