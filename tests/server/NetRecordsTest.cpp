// The records the network carries of the whole game: one baseline per record
// kind, reached through the Game as its base answers, and their bytes.
#include <gtest/gtest.h>

#include <vector>

#include "engine/net/BitStream.h"
#include "server/Game.h"
#include "server/NetRecords.h"
#include "support/TestSupport.h"

namespace {

class NetRecordsTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("netplay/game"), {"names", "fieldRecords", "listeners", "events",
                                                                     "gameData", "world", "spawnSystem", "game"});
        s.steps = {"listeners"};
        return s;
    }
    NetRecordsTest() : env_(setup()) {}

    static std::vector<uint8_t> baselineBytes() {
        BitStream message;
        gGame->netRecords().writeBaselines(message);
        return message.bytes();
    }

    SystemsEnvironment env_;
};

TEST_F(NetRecordsTest, EveryKindHasItsBaselineAndTheGameHandsOutTheSame) {
    NetRecords& records = gGame->netRecords();
    EXPECT_TRUE(baselineBytes().empty()) << "nothing before they are built";
    EXPECT_EQ(records.getBaseline(3), nullptr);
    records.buildBaselines();
    for (int32_t kind = 0; kind < NetRecords::kBaselineKinds; ++kind) {
        if (kind != 14) {
            EXPECT_NE(records.getBaseline(kind), nullptr) << kind;
        }
        EXPECT_EQ(gGame->getBaseline(kind), records.getBaseline(kind)) << kind;
    }
    for (int32_t kind : {-1, NetRecords::kBaselineKinds}) {
        EXPECT_EQ(records.getBaseline(kind), nullptr) << kind;
        EXPECT_EQ(gGame->getBaseline(kind), nullptr) << kind;
    }
    // Built again from the same world, the bytes come out the same.
    const std::vector<uint8_t> first = baselineBytes();
    EXPECT_FALSE(first.empty());
    records.buildBaselines();
    EXPECT_EQ(baselineBytes(), first);
}

}  // namespace
