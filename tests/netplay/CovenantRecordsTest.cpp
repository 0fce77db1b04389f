// The player covenant's records through their readers, in both stream
// forms: the server-data block into the plain-value reader, the least
// Connect's new-covenant form and a full join record into the covenant.
#include <gtest/gtest.h>

#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "netplay/PlayerCovenantRecord.h"
#include "server/PlayersWorld.h"
#include "server/objects/Item.h"
#include "shared/InventoryBase.h"

namespace {

class CovenantRecords : public ::testing::TestWithParam<bool> {
protected:
    BitStream stream() {
        BitStream s;
        s.setBitPacked(GetParam());
        return s;
    }
    PlayersWorld world_;
};

TEST_P(CovenantRecords, TheServerDataBlockReadsBackAsItWasWritten) {
    BitStream join;
    PlayersWorld::writeCovenantWithMembers(join, "Stonehold", {0, 3}, 120, 50, 80);
    Player* hero = world_.join(join, 8, 3);
    PlayerCovenant* own = PlayersWorld::covenantOf(hero);
    ASSERT_NE(own, nullptr);
    own->raidTarget = 1;
    own->reserved = {0, 0, 0, 0};
    own->stats.set(CovenantStat::MaxNPCs, 6);

    BitStream s = stream();
    own->writePlayerState(s);
    s.setCursor(0, 0);
    PlayerCovenantValues read;
    ASSERT_TRUE(readPlayerCovenantValues(s, 6, read));
    EXPECT_EQ(read.name, "Stonehold");
    EXPECT_EQ(read.homeArea, own->townPosition.level);
    EXPECT_FLOAT_EQ(read.homeX, own->townPosition.x);
    EXPECT_FLOAT_EQ(read.homeY, own->townPosition.y);
    EXPECT_EQ(read.index, 2);
    ASSERT_EQ(read.members.size(), 2u);
    EXPECT_EQ(read.members[0].slot, 0);
    EXPECT_EQ(read.members[1].slot, 3);
    EXPECT_EQ(read.members[1].entityNumber, own->getMemberActor(3, true)->entityNumber());
    EXPECT_EQ(read.members[0].entry, int32_t(PlayersWorld::type("MonsterCovenantWarrior")->entry->index));
    EXPECT_EQ(read.maxPeople, 6);
    EXPECT_EQ(read.crystals, 120);
    EXPECT_FALSE(read.destroyed);
    EXPECT_TRUE(read.raiding);
    EXPECT_EQ(read.target, 1);
    EXPECT_EQ(read.lifestoneHealth, 50);
    EXPECT_EQ(read.lifestoneMaximum, own->getLifestoneMaxHealth());
    EXPECT_FALSE(read.hasLeader);
    EXPECT_FALSE(s.hasFailed());
}

TEST_P(CovenantRecords, TheBlockIsRefusedForMoreMembersOrASlotPastTheRecruits) {
    BitStream join;
    PlayersWorld::writeCovenantWithMembers(join, "Stonehold", {0, 5}, 0, 1, 1);
    PlayerCovenant* covenant = PlayersWorld::covenantOf(world_.join(join, 8, 3));
    ASSERT_NE(covenant, nullptr);
    for (int32_t limit : {1, 5}) {
        BitStream s = stream();
        covenant->writePlayerState(s);
        s.setCursor(0, 0);
        PlayerCovenantValues read;
        EXPECT_FALSE(readPlayerCovenantValues(s, limit, read)) << limit;
        EXPECT_TRUE(s.hasFailed());
    }
}

TEST_P(CovenantRecords, TheLeastConnectsNewCovenantFormBuildsANewCovenant) {
    BitStream s = stream();
    writeNewCovenantJoin(s, "Ashmoor");
    s.setCursor(0, 0);
    PlayerCovenant* own = gGame->readJoiningCovenant(s);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->name, "Ashmoor");
    EXPECT_EQ(own->countMembers(), 0);
    EXPECT_EQ(own->getLifestoneMaxHealth(), -1);
    EXPECT_FALSE(s.hasFailed());
}

TEST_P(CovenantRecords, AJoinRecordWithMembersFillsTheirSlots) {
    BitStream s = stream();
    PlayersWorld::writeCovenantWithMembers(s, "Stonehold", {1, 4}, 33, 20, 30);
    s.setCursor(0, 0);
    PlayerCovenant* own = gGame->readJoiningCovenant(s);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->members[1], nullptr);
    EXPECT_NE(own->members[4], nullptr);
    EXPECT_EQ(own->countMembers(), 2);
    EXPECT_EQ(own->members[4]->getStat(CharacterStat::Level), 4);
    EXPECT_EQ(own->stats.get(CovenantStat::Money), 33);
    EXPECT_EQ(own->getLifestoneHealth(), 20);
}

INSTANTIATE_TEST_SUITE_P(BothForms, CovenantRecords, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "BitPacked" : "Bytes"; });

}  // namespace
