// A local game on the hero base: a left press routed through the client host
// at a rat's point of the screen finds the rat through the real pick, queues
// the plain attack at it, and the server's use of the skill starts its
// cool-down on the client; its blows come back as damage lines and kill the
// rat. A press on a dropped bow sends the pick-up and the bow reaches the bag.
#include <gtest/gtest.h>

#include "client/HeroFightScene.h"

namespace {

using namespace herofight;

TEST(HeroFight, APressOnARatSendsThePlainAttackAndTheServerUsesIt) {
    FightRun run;
    strikeRat(run, routedInput());
    ASSERT_GE(run.rat, 0) << run.log;
    EXPECT_EQ(run.pressLine, run.expectedLine);
    EXPECT_TRUE(run.buttonHeld) << "the press holds for repeats";
    EXPECT_GT(run.usedLines, 0) << "the server answered the use";
    EXPECT_TRUE(run.cooldownStarted) << "usedSkill starts the attack's cool-down";
    EXPECT_TRUE(run.ratDied) << run.log;
    EXPECT_GT(run.damageLines, 0) << "the blows come back as damage lines";
    EXPECT_FALSE(run.heldAfterRelease);
}

TEST(HeroPickup, APressOnADroppedBowSendsThePickUpAndTheBowReachesTheBags) {
    PickupRun run;
    pickUpBow(run, routedInput());
    ASSERT_GE(run.ground, 0) << run.log;
    EXPECT_TRUE(run.lineSent) << run.expectedLine;
    EXPECT_TRUE(run.groundGone) << run.log;
    EXPECT_EQ(run.held.group, InventoryGroupIndex::Bag1) << "the bow is in the hero's first bag";
    EXPECT_GE(run.held.slot, 0);
}

}  // namespace
