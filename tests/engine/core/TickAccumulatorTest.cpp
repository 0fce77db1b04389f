#include <gtest/gtest.h>

#include "engine/core/TickAccumulator.h"
#include "engine/core/TimerSystem.h"

namespace {
int runAll(TickAccumulator& ticks) {
    int n = 0;
    while (ticks.takeTick()) ++n;
    return n;
}
}  // namespace

TEST(TickAccumulator, WholeTicksRunAndTheRemainderCarries) {
    TickAccumulator ticks;
    ticks.add(120, false);
    EXPECT_EQ(runAll(ticks), 2);
    EXPECT_EQ(ticks.accumulatedMs(), 20u);
    ticks.add(30, false);
    EXPECT_EQ(runAll(ticks), 1);
    EXPECT_EQ(ticks.accumulatedMs(), 0u);
    EXPECT_EQ(ticks.ticksRun(), 3u);
}

TEST(TickAccumulator, CatchUpIsCappedAt250Ms) {
    TickAccumulator ticks;
    ticks.add(2000, false);
    EXPECT_EQ(ticks.pendingMs(), 250u);
    EXPECT_EQ(runAll(ticks), 5);
}

TEST(TickAccumulator, PausedAddsNothing) {
    TickAccumulator ticks;
    ticks.add(40, false);
    ticks.add(500, true);
    EXPECT_EQ(runAll(ticks), 0);
    EXPECT_EQ(ticks.accumulatedMs(), 40u);
}

TEST(Timer, ElapsedUsesTheWrapRule) {
    EXPECT_EQ(elapsedMs(100, 150), 50u);
    // later + 4294967295 - earlier
    EXPECT_EQ(elapsedMs(4294967290u, 5), 10u);
    EXPECT_EQ(elapsedMs(7, 7), 0u);
}
