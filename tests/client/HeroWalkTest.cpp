// A local game on the hero base: a left press routed through the client host
// at the screen point of a ground spot behind a wall of the town, held ten
// frames and let go. The hero walks round the wall and stops on the spot,
// the server's hero never a tile behind; one line a second is held to a
// golden record.
#include <gtest/gtest.h>

#include "client/HeroWalkScene.h"

namespace {

using namespace herowalk;

// The same press once more gives the same walk.
TEST(HeroWalk, APressBehindAWallWalksRoundItTwice) {
    WalkRun first, second;
    walkRound(first, routedInput());
    ASSERT_FALSE(first.record.empty()) << first.log;
    EXPECT_TRUE(first.wentRound);
    EXPECT_GE(first.arrivalGap, 0.0f);
    EXPECT_LE(first.arrivalGap, 32.0f);
    // Ten frames of walking move the pointer's ground less than two cells.
    EXPECT_LE(first.spotGap, 64.0f);
    EXPECT_LE(first.worstLag, 64.0f);
    expectMatchesGolden("client/hero_walk.log", first.record);
    walkRound(second, routedInput());
    EXPECT_EQ(second.record, first.record);
}

}  // namespace
