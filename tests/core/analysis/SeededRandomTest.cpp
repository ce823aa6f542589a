// The analyses' generator must give the same numbers everywhere: its first outputs are fixed here
// (computed with an independent implementation of xoshiro256** seeded through SplitMix64).

#include "core/analysis/SeededRandom.h"

#include <gtest/gtest.h>

#include <array>

namespace kestrelon::core {
namespace {

TEST(SeededRandom, FirstOutputsOfASeedAreFixed)
{
    SeededRandom one(1);
    EXPECT_EQ(one.next(), 0xb3f2af6d0fc710c5ULL);
    EXPECT_EQ(one.next(), 0x853b559647364ceaULL);
    EXPECT_EQ(one.next(), 0x92f89756082a4514ULL);
    EXPECT_EQ(one.next(), 0x642e1c7bc266a3a7ULL);
    SeededRandom zero(0);
    EXPECT_EQ(zero.next(), 0x99ec5f36cb75f2b4ULL);
    EXPECT_EQ(zero.next(), 0xbf6e1f784956452aULL);
}

TEST(SeededRandom, BoundedDrawsAreFixedAndInRange)
{
    SeededRandom random(12345);
    const std::array<std::uint64_t, 12> expected { 3, 8, 6, 5, 4, 6, 9, 0, 4, 1, 8, 6 };
    for (std::uint64_t value : expected)
        EXPECT_EQ(random.below(10), value);
    EXPECT_EQ(random.below(1), 0U);
    EXPECT_EQ(random.below(0), 0U);
}

TEST(SeededRandom, EveryValueBelowTheBoundComes)
{
    // 6000 draws below 6: each face about 1000 times; a biased or stuck draw shows at once
    SeededRandom random(99);
    std::array<int, 6> counts {};
    for (int i = 0; i < 6000; ++i)
        ++counts[random.below(6)];
    for (int count : counts) {
        EXPECT_GT(count, 880);
        EXPECT_LT(count, 1120);
    }
}

} // namespace
} // namespace kestrelon::core
