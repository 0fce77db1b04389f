/*
 * Checks how frame times in milliseconds are gathered and handed out as fixed 50 ms ticks, and how
 * elapsed time is computed when a 32-bit clock wraps. Each test adds frame times, drains the
 * accumulator with runAll, then looks at the count and what is left for the next frame.
 */
#include <gtest/gtest.h>

#include "engine/core/TickAccumulator.h"
#include "engine/core/TimerSystem.h"

namespace {
// Draining changes the accumulator, so accumulatedMs() read afterwards is the remainder, not the
// total added.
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
    // 50 ms held is no more than a tick: it waits for the next frame.
    ticks.add(30, false);
    EXPECT_EQ(runAll(ticks), 0);
    EXPECT_EQ(ticks.accumulatedMs(), 50u);
    ticks.add(1, false);
    EXPECT_EQ(runAll(ticks), 1);
    EXPECT_EQ(ticks.accumulatedMs(), 1u);
    // ticksRun() counts over the accumulator's whole life: 2 + 0 + 1.
    EXPECT_EQ(ticks.ticksRun(), 3u);
}

// A tick runs once strictly more than its 50 ms have gathered.
TEST(TickAccumulator, ATickNeedsMoreThanItsLength) {
    const struct {
        uint32_t added;
        int ticks;
        uint32_t left;
    } rows[] = {{0, 0, 0}, {49, 0, 49}, {50, 0, 50}, {51, 1, 1}, {100, 1, 50}, {101, 2, 1}, {151, 3, 1}};
    for (const auto& row : rows) {
        TickAccumulator ticks;
        ticks.add(row.added, false);
        EXPECT_EQ(runAll(ticks), row.ticks) << row.added;
        EXPECT_EQ(ticks.accumulatedMs(), row.left) << row.added;
    }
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
    // The flag drops this frame's 500 ms but keeps the 40 ms gathered before it.
    ticks.add(500, true);
    EXPECT_EQ(runAll(ticks), 0);
    EXPECT_EQ(ticks.accumulatedMs(), 40u);
}

TEST(Timer, ElapsedUsesTheWrapRule) {
    EXPECT_EQ(elapsedMs(100, 150), 50u);
    // later + 4294967295 - earlier
    EXPECT_EQ(elapsedMs(4294967290u, 5), 10u);
    // Equal times count as not wrapped. In the wrapped case above, plain uint32_t subtraction
    // would give 11 rather than 10, so it cannot replace the rule.
    EXPECT_EQ(elapsedMs(7, 7), 0u);
}
