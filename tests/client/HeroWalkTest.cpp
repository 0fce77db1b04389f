// A local game on the hero base: a left press routed through the client host
// at the screen point of a ground spot behind a wall of the town, held ten
// frames and let go. The hero walks round the wall and stops on the spot,
// the server's hero never a tile behind; one line a second is held to a
// golden record.
#include <gtest/gtest.h>

#include "client/HeroWalkScene.h"
#include "client/InputRouting.h"

namespace {

using namespace herowalk;

WalkInput routed() {
    WalkInput input;
    input.button = [](bool down, int32_t x, int32_t y) {
        const bool taken = routeButton(0, down, x, y);
        if (down) EXPECT_TRUE(taken);
    };
    return input;
}

// The same press once more gives the same walk.
TEST(HeroWalk, APressBehindAWallWalksRoundItTwice) {
    WalkRun first, second;
    walkRound(first, routed());
    ASSERT_FALSE(first.record.empty()) << first.log;
    EXPECT_TRUE(first.wentRound);
    EXPECT_GE(first.arrivalGap, 0.0f);
    EXPECT_LE(first.arrivalGap, 32.0f);
    // Ten frames of walking move the pointer's ground less than two cells.
    EXPECT_LE(first.spotGap, 64.0f);
    EXPECT_LE(first.worstLag, 64.0f);
    expectMatchesGolden("client/hero_walk.log", first.record);
    walkRound(second, routed());
    EXPECT_EQ(second.record, first.record);
}

}  // namespace
