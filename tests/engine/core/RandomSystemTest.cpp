/*
 * Checks the seeded random streams and the draw helpers built on them. One draw steps a stream's
 * 32-bit state by a multiply and an add, then takes 15 of its bits as a fraction of 32768. The
 * tests reseed a stream or read its state to pin down exact values and whether a draw happened,
 * and they repeat calls where only bounds can be stated. Helpers called without a stream number
 * are compared against stream 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/RandomSystem.h"
#include "support/TestSupport.h"

namespace {
class RandomTest : public ::testing::Test {
protected:
    SystemsEnvironment systems_{SystemsSetup{.enterBase = false, .platform = false, .files = false, .random = true}};
};
}  // namespace

TEST_F(RandomTest, GeneratorStepFromZero) {
    gRandomSystem->seed(0, 0);
    EXPECT_EQ(gRandomSystem->step(0), 9116991u);
    // The product wraps modulo 2^32, hence the cast back to uint32_t.
    EXPECT_EQ(gRandomSystem->step(0), uint32_t(9116991u * 569813u + 9116991u));
    gRandomSystem->seed(0, 0);
    // The first state from seed 0 is 9116991, and 9116991 >> 16 is 139.
    EXPECT_EQ(gRandomSystem->randomFloat(0), 139.0f / 32768.0f);
}

TEST_F(RandomTest, StreamsStartEqualAndStayIndependent) {
    RandomSystem r(777);
    uint32_t expected = 777;
    // The constructor steps its seed three times before storing it in each stream, while seed()
    // stores the value as given.
    for (int i = 0; i < 3; ++i) expected = RandomSystem::stepValue(expected);
    for (int s = 0; s < RandomStreamCount; ++s) EXPECT_EQ(r.state(s), expected);
    r.step(2);
    EXPECT_EQ(r.state(1), expected);
    EXPECT_NE(r.state(2), expected);
    // Seeding replays a sequence.
    r.seed(4, 99);
    float a = r.randomFloat(4), b = r.randomFloat(4);
    r.seed(4, 99);
    EXPECT_EQ(r.randomFloat(4), a);
    EXPECT_EQ(r.randomFloat(4), b);
}

TEST_F(RandomTest, RandomFloatStaysInUnitInterval) {
    // Bits 16 to 30 make the float, so the largest draw is 32767 / 32768 and 1.0 cannot occur.
    for (uint32_t seed : {0u, 1u, 0xFFFFFFFFu, 0x7FFF0000u, 0xFFFF0000u}) {
        gRandomSystem->seed(1, seed);
        for (int i = 0; i < 1000; ++i) {
            float d = gRandomSystem->randomFloat(1);
            ASSERT_GE(d, 0.0f);
            ASSERT_LT(d, 1.0f);
        }
    }
}

TEST_F(RandomTest, DerivedDrawEdgeCases) {
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(randomInt(1), 0);
        // A limit of 0 leaves no valid index, which is reported as -1.
        EXPECT_EQ(randomInt(0), -1);
        EXPECT_EQ(randomIntRange(5, 5), 5);
        EXPECT_TRUE(randomChance(1.0f));
        EXPECT_EQ(randomRound(2.0f), 2);
        int32_t r = randomRound(-1.5f);
        EXPECT_TRUE(r == -1 || r == -2) << r;
        EXPECT_EQ(randomWeightedIndex({0.0f, 0.0f, 1.0f}), 2);
        // With three arguments the first is the stream number; both bounds are inclusive.
        int32_t v = randomIntRange(3, -2, 4);
        EXPECT_GE(v, -2);
        EXPECT_LE(v, 4);
        int32_t dir = randomDirection8();
        EXPECT_GE(dir, 0);
        EXPECT_LE(dir, 7);
        float f = randomFloatRange(2.0f, 3.0f);
        EXPECT_GE(f, 2.0f);
        EXPECT_LT(f, 3.0f);
    }
    // Comparing states shows whether a call drew, since an extra draw would shift every later
    // value of the stream.
    uint32_t before = gRandomSystem->state(0);
    EXPECT_FALSE(randomChance(0.0f));
    EXPECT_FALSE(randomChance(-1.0f));
    EXPECT_EQ(gRandomSystem->state(0), before) << "no draw for p <= 0";
    EXPECT_EQ(randomFirstSuccess(5, 5, 1.0f), 5);
    EXPECT_EQ(gRandomSystem->state(0), before) << "start >= limit draws nothing";
    EXPECT_EQ(randomWeightedIndex({}), -1);
    EXPECT_EQ(randomWeightedIndex({0.0f, 0.0f}), -1);
    EXPECT_EQ(randomFirstSuccess(2, 10, 1.0f), 2);
    // When no index succeeds, the limit itself comes back.
    EXPECT_EQ(randomFirstSuccess(0, 10, 0.0f), 10);
    // Huge ranges neither overflow nor leave the bounds.
    for (int i = 0; i < 100; ++i) {
        // This range holds 2^32 values, one more than uint32_t can count. Any int32_t lies inside
        // it, so there is no bound to check.
        int32_t big = randomIntRange(INT32_MIN, INT32_MAX);
        (void)big;
        int32_t n = randomInt(INT32_MAX);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, INT32_MAX);
    }
}

TEST_F(RandomTest, DrawsFollowTheFormulas) {
    // Seed stream 0, take the draw by hand, then compare each operation.
    auto nextDraw = [](uint32_t seed) {
        uint32_t s = RandomSystem::stepValue(seed);
        return float((s >> 16) & 0x7FFF) / 32768.0f;
    };
    gRandomSystem->seed(0, 4242);
    // Seed 4242 steps to 2426263737, whose bits give 4253 / 32768, about 0.1298. So randomInt
    // gives 1, randomVary about 8.15, randomVaryInt 8, and randomRound(3.25f) rounds up to 4.
    float d = nextDraw(4242);
    EXPECT_EQ(randomInt(0, 10), int32_t(d * 10.0f));
    gRandomSystem->seed(0, 4242);
    EXPECT_EQ(randomScaled(7.0f), d * 7.0f);
    gRandomSystem->seed(0, 4242);
    float f = 10.0f * 0.25f;
    EXPECT_EQ(randomVary(10.0f, 0.25f), 10.0f + (-f + (f - (-f)) * d));
    gRandomSystem->seed(0, 4242);
    EXPECT_EQ(randomVaryInt(10, 0.25f), 10 + int32_t(std::floor(-f + 2.0f * f * d + 0.5f)));
    gRandomSystem->seed(0, 4242);
    int32_t rounded = randomRound(3.25f);
    EXPECT_EQ(rounded, d < 0.25f ? 4 : 3);
}

TEST_F(RandomTest, SampleGivesDistinctIndices) {
    std::vector<int32_t> out;
    // The first argument is the number of indices to choose from, the second how many are wanted;
    // asking for 5 of 3 yields all three.
    randomSample(3, 5, out);
    ASSERT_EQ(out.size(), 3u);
    std::vector<int32_t> sorted = out;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2}));

    randomSample(100, 10, out);
    ASSERT_EQ(out.size(), 10u);
    sorted = out;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());

    // A request for zero indices leaves the output's old content in place.
    std::vector<int32_t> kept{7};
    randomSample(10, 0, kept);
    EXPECT_EQ(kept, (std::vector<int32_t>{7}));
}

TEST_F(RandomTest, DirectionsAreUnitVectorsAndOffsetsBounded) {
    for (int i = 0; i < 100; ++i) {
        float x, y, z;
        randomDirection2(x, y);
        EXPECT_NEAR(std::sqrt(x * x + y * y), 1.0f, 1e-5f);
        randomDirection3(x, y, z);
        EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0f, 1e-5f);
        // The bound holds per axis, so the offsets fill a square and may be longer than 2.
        randomOffset2(2.0f, x, y);
        EXPECT_GE(x, -2.0f);
        EXPECT_LT(x, 2.0f);
        EXPECT_GE(y, -2.0f);
        EXPECT_LT(y, 2.0f);
    }
}

TEST_F(RandomTest, StrayStreamNumberUsesStreamZero) {
    uint32_t before = gRandomSystem->state(0);
    gRandomSystem->step(99);
    EXPECT_NE(gRandomSystem->state(0), before);
}
