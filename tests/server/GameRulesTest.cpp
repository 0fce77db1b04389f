// The server's rules come from the one "GameSystem" entry the data found:
// every kind of row lands in its member, a second reading replaces the lists,
// and without the entry the rules stay as they were.
#include <gtest/gtest.h>

#include <vector>

#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "server/GameRules.h"
#include "support/TestSupport.h"

namespace {

class GameRulesTest : public ::testing::Test {
protected:
    GameRulesTest() : env_(databaseSetup(fixturePath("server/world"), {"names", "gameData"})) {}
    SystemsEnvironment env_;
};

TEST_F(GameRulesTest, EveryKindOfRowLandsInItsMember) {
    ASSERT_NE(gGameData->gameSystemEntry, nullptr);
    GameRules rules;
    ASSERT_TRUE(rules.read(gGameData->gameSystemEntry));
    EXPECT_EQ(rules.createQuestTries, 20);
    EXPECT_EQ(rules.baseIdentifyTime, 10.0f);
    EXPECT_EQ(rules.spawnSteps, 3);
    EXPECT_EQ(rules.purgeEntitiesThreshold, 0.3f);
    EXPECT_EQ(rules.questThresholds, (std::vector<int32_t>{2, 4}));
    EXPECT_EQ(rules.questChances, (std::vector<float>{0.8f, 0.5f}));
    EXPECT_EQ(rules.npcSlotTypes.size(), 5u);
    EXPECT_EQ(rules.npcSlotTypes.front(), NpcType::Warmaster);
    ASSERT_EQ(rules.covenantSites.size(), 2u);
    EXPECT_EQ(rules.covenantSites[0].x, 0.25f * gGameData->levelWidth);
    EXPECT_EQ(rules.covenantSites[0].y, 0.25f * gGameData->levelHeight);
    ASSERT_EQ(rules.pedestalOffsets.size(), 4u);
    EXPECT_EQ(rules.pedestalOffsets[1], (std::pair<float, float>{96.0f, -96.0f}));
    ASSERT_EQ(rules.getItemEffectCount(), 1);
    EXPECT_EQ(rules.itemEffectSlots.front(), EquipedLocation::HandPrimary);
    // A name without an entry keeps its row.
    EXPECT_EQ(rules.itemEffectStatusEffects, (std::vector<DatabaseEntry*>{nullptr}));

    // A second reading replaces every list.
    ASSERT_TRUE(rules.read(gGameData->gameSystemEntry));
    EXPECT_EQ(rules.covenantSites.size(), 2u);
    EXPECT_EQ(rules.questThresholds.size(), 2u);
    EXPECT_EQ(rules.npcSlotNeedsHouse.size(), 5u);
}

TEST_F(GameRulesTest, WithoutTheEntryTheRulesStay) {
    GameRules rules;
    rules.createQuestTries = 4;
    EXPECT_FALSE(rules.read(nullptr));
    EXPECT_EQ(rules.createQuestTries, 4);
    EXPECT_EQ(countOccurrences(env_.log(), "GameSystem database entry not found!"), 1);
}

}  // namespace
