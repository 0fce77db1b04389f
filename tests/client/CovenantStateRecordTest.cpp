// A server covenant's record of the game state read by the client's
// covenant mirror, in both stream forms: every field lands where it was
// written, and a record cut short is refused.
#include <gtest/gtest.h>

#include "client/CovenantClient.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "server/TestCovenant.h"

namespace {

// The parameter goes to setBitPacked: true packs bits, false writes whole bytes. Writer and reader
// share one stream, so both use the same form.
class CovenantStateRecord : public ::testing::TestWithParam<bool> {};

TEST_P(CovenantStateRecord, TheMirrorReadsWhatTheCovenantWrote) {
    TestCovenant covenant;
    covenant.name = "Ironvow";
    covenant.townPosition = WorldPosition{2, 640.0f, 320.0f, true};
    // The four buckets arrive as separate stats, and AbsoluteInfluence is their sum: 5 + 6 + 7 + 8
    // = 26.
    covenant.setInfluenceBuckets({5, 6, 7, 8});
    // Each stat gets a number of its own, so two fields read in the wrong order show up.
    covenant.stats.set(CovenantStat::GuardCosts, 11);
    covenant.stats.set(CovenantStat::People, 12);
    covenant.stats.set(CovenantStat::Items, 13);
    covenant.stats.set(CovenantStat::LifeStone, 14);
    covenant.stats.set(CovenantStat::House, 15);
    covenant.stats.set(CovenantStat::Money, 16);
    covenant.leaderLevel = 9;
    covenant.raidTarget = 3;
    covenant.destroyed = false;

    BitStream s;
    s.setBitPacked(GetParam());
    covenant.writeNetworkState(s);
    // Reading starts where the stream stands, so it has to go back to the start after writing.
    s.rewind();
    CovenantClient mirror;
    ASSERT_TRUE(mirror.readRecord(s, 0));
    EXPECT_EQ(mirror.name, "Ironvow");
    EXPECT_EQ(mirror.home.level, 2);
    EXPECT_FLOAT_EQ(mirror.home.x, 640.0f);
    EXPECT_FLOAT_EQ(mirror.home.y, 320.0f);
    EXPECT_FALSE(mirror.destroyed);
    EXPECT_EQ(mirror.stats.get(CovenantStat::InfluenceAdventure), 5);
    EXPECT_EQ(mirror.stats.get(CovenantStat::InfluenceTransferred), 8);
    EXPECT_EQ(mirror.stats.get(CovenantStat::AbsoluteInfluence), 26);
    EXPECT_EQ(mirror.stats.get(CovenantStat::GuardCosts), 11);
    EXPECT_EQ(mirror.stats.get(CovenantStat::People), 12);
    EXPECT_EQ(mirror.stats.get(CovenantStat::Money), 16);
    // The leader's level lands in value, and the raid target, 3, in lastValue.
    EXPECT_EQ(mirror.value, 9);
    EXPECT_EQ(mirror.killCount, 0);
    EXPECT_EQ(mirror.extraValue, 0);
    EXPECT_FALSE(mirror.extraFlag);
    EXPECT_EQ(mirror.lastValue, 3);
}

TEST_P(CovenantStateRecord, AVacantEntryReadsAsADestroyedCovenantWithPeaceTowardAll) {
    BitStream s;
    s.setBitPacked(GetParam());
    // The count of treaties is not taken from the record: writer and reader must be given the same
    // number, here 3.
    Covenant::writeVacantState(s, 3);
    s.rewind();
    CovenantClient mirror;
    ASSERT_TRUE(mirror.readRecord(s, 3));
    EXPECT_TRUE(mirror.destroyed);
    EXPECT_EQ(mirror.lastValue, -1);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(mirror.getTreaty(i), CovenantTreaty::Peace) << i;
}

TEST_P(CovenantStateRecord, ARecordCutShortIsRefused) {
    TestCovenant covenant;
    BitStream whole;
    whole.setBitPacked(GetParam());
    covenant.writeNetworkState(whole);
    BitStream cut;
    cut.setBitPacked(GetParam());
    // Half of the bytes are enough to start reading but not to finish, and the copy must use the
    // same form as the whole.
    cut.appendBytes(whole.data(), size_t(whole.size() / 2));
    cut.rewind();
    CovenantClient mirror;
    EXPECT_FALSE(mirror.readRecord(cut, 0));
}

// The generator turns false into "Bytes" and true into "BitPacked" in the names of the tests.
INSTANTIATE_TEST_SUITE_P(BothForms, CovenantStateRecord, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "BitPacked" : "Bytes"; });

}  // namespace
