/*
 * Checks how quest definitions are read from the entries of a fixture database. The environment
 * loads that database and builds the registry before each test, and the tests then look quests up
 * by entry name or by type. One test instead fills a definition by hand from an entry without
 * keys, to see the defaults and the exact errors. The others compare fields with the fixture's
 * values, including lists gathered from parent entries.
 */
#include <gtest/gtest.h>

#include "DefinitionTestSupport.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/NameTables.h"
#include "gamedata/QuestDefinition.h"

namespace {
class QuestDefinitions : public ::testing::Test {
protected:
    DefinitionTestEnvironment env{"gamedata/definitions"};

    const QuestDefinition& quest(const char* name) {
        const QuestDefinition* found = gGameData->findQuestDefinitionByEntry(gDatabase->findEntry(name));
        EXPECT_NE(found, nullptr) << name;
        // Lets the method return a reference even after a miss. The failure is already recorded,
        // and since the object is static the reference stays valid after the return.
        static const QuestDefinition empty;
        return found ? *found : empty;
    }
};
}  // namespace

TEST_F(QuestDefinitions, AnEntryWithoutKeysGivesEmptyValuesAndFiveErrorsInOrder) {
    // Loading the fixture has already written to the log, so only the text added after this point
    // is compared.
    const size_t before = env.log().size();
    QuestDefinition definition;
    definition.setEntry(gDatabase->findEntry("QuestEmpty"));
    // The full text is compared, so the order in which setEntry reads its enumeration keys is
    // fixed too. An absent key is looked up as an empty name, hence nothing after "name".
    EXPECT_EQ(env.log().substr(before),
              "Unknown QuestType name \n"
              "Unknown NpcType name \n"
              "Unknown ItemRarity name \n"
              "Unknown NpcType name \n"
              "Unknown NpcType name \n");
    EXPECT_EQ(definition.questType, QuestType::None);
    EXPECT_EQ(definition.npcReward, NpcType::None);
    EXPECT_EQ(definition.minItemRarity, ItemRarity::Normal);
    // An absent difficulty gives 4 and no error, unlike an unknown name, which is reported and
    // read as Normal.
    EXPECT_EQ(definition.requiredDifficulty, 4);
    EXPECT_EQ(definition.minCount, 0);
    EXPECT_FALSE(definition.spawnExtras);
    EXPECT_TRUE(definition.titleText.empty());
    EXPECT_TRUE(definition.titleList.empty());
    EXPECT_EQ(definition.itemReward, nullptr);
    // Each answer has its own three parallel slots, for names, chances and the only-one flag, and
    // all of them must start empty or false.
    for (int32_t answer = 0; answer < QuestDefinition::kAnswerCount; ++answer) {
        EXPECT_TRUE(definition.onAnswerQuestName[size_t(answer)].empty());
        EXPECT_TRUE(definition.onAnswerQuestChance[size_t(answer)].empty());
        EXPECT_FALSE(definition.onAnswerQuestOnlyOne[size_t(answer)]);
    }
}

TEST_F(QuestDefinitions, KeysEnumerationsEntriesAndFollowUps) {
    ASSERT_EQ(gGameData->questDefinitions.size(), 3);  // the BaseOnly parent is no quest
    const QuestDefinition& cull = quest("QuestCull");
    EXPECT_EQ(cull.questType, QuestType::KillMonsters);
    EXPECT_EQ(cull.requiredDifficulty, WorldDifficultyLevel::Elite);
    EXPECT_TRUE(cull.spawnExtras);  // whatever the letter case of the key
    EXPECT_EQ(cull.minCount, 3);
    EXPECT_EQ(cull.maxCount, 8);
    EXPECT_FLOAT_EQ(cull.dungeonCountMult, 1.5f);
    EXPECT_EQ(cull.statusEffect, nullptr);  // names no entry, silently
    EXPECT_EQ(cull.itemReward, gDatabase->findEntry("Sword"));
    EXPECT_EQ(cull.nextQuest, "QuestFetch");
    EXPECT_EQ(cull.onStartQuestName, (std::vector<std::string>{"QuestFetch"}));
    EXPECT_EQ(cull.onStartQuestChance, (std::vector<float>{0.25f}));
    EXPECT_TRUE(cull.onStartQuestOnlyOne);
    EXPECT_FALSE(cull.onFailQuestOnlyOne);
    // Answers are numbered from 0; a fifth answer is never read.
    EXPECT_EQ(cull.onAnswerQuestName[0], (std::vector<std::string>{"QuestFetch"}));
    // Index 3 is the fourth and last answer.
    EXPECT_EQ(cull.onAnswerQuestChance[3], (std::vector<float>{0.75f}));
    EXPECT_TRUE(cull.onAnswerQuestOnlyOne[3]);
    EXPECT_FALSE(cull.onAnswerQuestOnlyOne[0]);
    // Compares addresses: the lookup by type has to return the registry's own object, not an equal
    // one.
    EXPECT_EQ(gGameData->findQuestDefinition(QuestType::KillMonsters), &cull);
}

TEST_F(QuestDefinitions, AQuestInheritsFromItsBaseAndListsCollectAlongTheChain) {
    const QuestDefinition& fetch = quest("QuestFetch");
    EXPECT_EQ(fetch.questType, QuestType::MonsterQuestItem);
    EXPECT_EQ(fetch.minCount, 3);
    // The order counts as well as the contents, so a change in how the chain is walked fails here.
    EXPECT_EQ(fetch.titleList, (std::vector<std::string>{"c", "a", "b"}));
    // An unknown difficulty is reported and read as Normal.
    EXPECT_EQ(fetch.requiredDifficulty, WorldDifficultyLevel::Normal);
    // The error dates from the loading of the fixture, so the whole log is searched. A count of 1
    // also shows that the quest was read once.
    EXPECT_EQ(countOccurrences(env.log(), "Unknown WorldDifficultyLevel name Mythic\n"), 1);
    EXPECT_FLOAT_EQ(gGameData->totalRandomQuestChance, 4.0f);
}
