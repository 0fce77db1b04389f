// The player covenant's join records through the server's reader, in both
// stream forms: the least Connect's new-covenant form and a full join record
// into the covenant. The client mirror's side of both records is tested with
// the mirror.
#include <gtest/gtest.h>

#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "netplay/PlayerCovenantRecord.h"
#include "server/Diplomacy.h"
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

TEST_P(CovenantRecords, TheLeastConnectsNewCovenantFormBuildsANewCovenant) {
    BitStream s = stream();
    writeNewCovenantJoin(s, "Ashmoor");
    s.setCursor(0, 0);
    PlayerCovenant* own = gGame->diplomacy().readJoiningCovenant(s);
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
    PlayerCovenant* own = gGame->diplomacy().readJoiningCovenant(s);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->getMemberSlots()[1], nullptr);
    EXPECT_NE(own->getMemberSlots()[4], nullptr);
    EXPECT_EQ(own->countMembers(), 2);
    EXPECT_EQ(own->getMemberSlots()[4]->getStat(CharacterStat::Level), 4);
    EXPECT_EQ(own->stats.get(CovenantStat::Money), 33);
    EXPECT_EQ(own->getLifestoneHealth(), 20);
}

INSTANTIATE_TEST_SUITE_P(BothForms, CovenantRecords, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "BitPacked" : "Bytes"; });

}  // namespace
