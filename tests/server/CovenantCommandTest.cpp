// The commands on a covenant act only on what the sender may touch: Ann
// leads a covenant with two members, Bob one without members.
#include <gtest/gtest.h>

#include <string>

#include "server/Game.h"
#include "server/PlayersWorld.h"
#include "support/PrintCapture.h"

namespace {

// Both covenants enter the world through a bit stream that is written, rewound and read back by
// join, so Ann is connection 0 and Bob connection 1.
class CovenantCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        BitStream a;
        a.setBitPacked(true);
        PlayersWorld::writeCovenantWithMembers(a, "Ann's", {0, 1}, 40, 100, 100);
        // Without the rewind join would start reading behind the data just written.
        a.rewind();
        ann_ = world_.join(a, 4, 4);
        BitStream b;
        b.setBitPacked(true);
        PlayersWorld::writeNewCovenant(b, "Bob's");
        b.rewind();
        bob_ = world_.join(b, 8, 4);
        world_.server().connections[0].setName("Ann");
        world_.server().connections[1].setName("Bob");
        ASSERT_NE(PlayersWorld::covenantOf(ann_), nullptr);
        ASSERT_NE(PlayersWorld::covenantOf(bob_), nullptr);
    }
    // Runs the line as the given client: 0 speaks for Ann, any other number for Bob. The line
    // budget and the log second are reset first, so earlier sends in the same test cannot hold
    // back a command or its log line.
    bool send(const std::string& line, int32_t client) {
        ServerConnection& c = world_.server().connections[size_t(client)];
        c.commandBudget().saved = Game::kMaxSavedCommandLines;
        c.commandBudget().nextLogSecond = 0;
        return gGame->runClientCommand(line, &c, client == 0 ? ann_ : bob_);
    }

    PlayersWorld world_;
    Player* ann_ = nullptr;
    Player* bob_ = nullptr;
};

TEST_F(CovenantCommandTest, AnotherCovenantsMembersAreNotTheSendersToMoveOrRaidWith) {
    PrintCapture log({MessageNormal});
    PlayerCovenant* anns = PlayersWorld::covenantOf(ann_);
    Actor* member = anns->getMemberActor(0, true);
    ASSERT_NE(member, nullptr);
    const std::string number = std::to_string(member->entityNumber());

    EXPECT_TRUE(send("removeNpc " + number, 1));
    EXPECT_EQ(log.countWith("Refused removeNpc from Bob: not a member of its covenant"), 1);
    // Still found in slot 0, so the refusal came before any change.
    EXPECT_EQ(anns->findMemberSlotByEntity(member->entityNumber()), 0);

    EXPECT_TRUE(send("Raid " + std::to_string(anns->index) + " " + number, 1));
    EXPECT_EQ(log.countWith("Refused Raid from Bob"), 1);
    // A negative raid target means that no raid is planned.
    EXPECT_LT(PlayersWorld::covenantOf(bob_)->raidTarget, 0);

    // Ann may kick her own members, but slot 99 lies far past her two.
    EXPECT_TRUE(send("kickout 99", 0));
    EXPECT_EQ(log.countWith("Refused kickout from Ann: no member in that slot"), 1);
    EXPECT_NE(anns->getMemberActor(1, true), nullptr);
}

TEST_F(CovenantCommandTest, TheWorldsAnswersAreTheFirstPlayers) {
    PrintCapture log({MessageNormal});
    EXPECT_TRUE(send("alliedVictoryAccept", 1));
    EXPECT_TRUE(send("alliedVictoryReject", 1));
    EXPECT_EQ(log.countWith("from Bob: only the first player answers"), 2);
    EXPECT_FALSE(gGame->diplomacy().isWorldEnded());
    EXPECT_TRUE(send("alliedVictoryReject", 0));
    // Ann holds the first connection, so her answer draws no refusal.
    EXPECT_EQ(log.countWith("from Ann"), 0);
}

}  // namespace
