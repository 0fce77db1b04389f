// The real start-up builds every definition kind that loads from single
// entries, with no message about the data: on the content pack, counted
// against its database, and on a fixture, by name.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/LocalizationSystem.h"
#include "gamedata/Activity.h"
#include "gamedata/Attachment.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/Crime.h"
#include "gamedata/GameData.h"
#include "gamedata/NpcChat.h"
#include "gamedata/Personality.h"
#include "gamedata/QuestDefinition.h"
#include "gamedata/SkillDefinition.h"
#include "gamedata/SkillTree.h"

namespace {
// Entries of a type that become definitions (BaseOnly entries do not).
int32_t entriesOfType(int32_t type) {
    int32_t count = 0;
    for (DatabaseEntry* entry = gDatabase->firstEntryOfType(type); entry; entry = gDatabase->nextEntryOfType(entry))
        ++count;
    return count;
}

// Runs one frame on base with check: every definition kind holds one
// definition per entry of its type, and the log has no message about the
// data.
void startOn(const std::string& base, const std::function<void()>& check) {
    DriverOptions options;
    options.baseFolder = base;
    options.frames = 1;
    bool checked = false;
    options.afterFrame = [&](int) {
        ASSERT_NE(gGameData, nullptr);
        checked = true;
        EXPECT_EQ(gGameData->skills.size(), entriesOfType(EntryTypeSkill));
        EXPECT_EQ(gGameData->skillTrees.size(), entriesOfType(EntryTypeSkillTree));
        EXPECT_EQ(gGameData->characterClasses.size(), entriesOfType(EntryTypeClass));
        EXPECT_EQ(gGameData->attachments.size(), entriesOfType(EntryTypeAttachment));
        EXPECT_EQ(gGameData->npcChats.size(), entriesOfType(EntryTypeNpcChat));
        EXPECT_EQ(gGameData->questDefinitions.size(), entriesOfType(EntryTypeQuest));
        EXPECT_EQ(gGameData->personalities.size(), entriesOfType(EntryTypePersonality));
        EXPECT_EQ(gGameData->activities.size(), entriesOfType(EntryTypeActivity));
        EXPECT_EQ(gGameData->crimes.size(), entriesOfType(EntryTypeCrime));
        for (const Activity* activity : gGameData->activities) {
            if (activity->crime) {
                EXPECT_NE(gGameData->findCrimeByEntry(activity->crime), nullptr);
            }
        }
        check();
    };
    DriverResult result = runDriver(options);
    EXPECT_TRUE(checked);
    EXPECT_EQ(result.exitCode, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("Unknown "), std::string::npos) << log;
    EXPECT_EQ(log.find("doesn't match"), std::string::npos);
}
}  // namespace

// The content pack: every class's trees hold their skills.
TEST(DefinitionsStartup, ContentBuildsEveryKind) {
    startOn(std::string(THORNVALE_SOURCE_DIR) + "/content", [] {
        for (const CharacterClass* hero : gGameData->characterClasses)
            for (const SkillTree* tree : hero->skillTrees) {
                ASSERT_NE(tree, nullptr) << hero->entryName();
                for (int32_t s = 0; s < tree->getSkillCount(); ++s) EXPECT_NE(tree->getSkill(s), nullptr);
            }
    });
}

// The fixture's two heroes, items, quests and town life, by name.
TEST(DefinitionsStartup, FixtureBuildsEveryKindWithItsLinks) {
    startOn(std::string(THORNVALE_FIXTURES) + "/startup/definitions", [] {
        // Two heroes, the female mage and the monsters' class; two trees per
        // hero; everything else one or more.
        EXPECT_EQ(gGameData->characterClasses.size(), 4);
        EXPECT_EQ(gGameData->skillTrees.size(), 4);
        EXPECT_EQ(gGameData->skills.size(), 6);
        EXPECT_EQ(gGameData->questDefinitions.size(), 4);  // the base quest too
        EXPECT_EQ(gGameData->npcChats.size(), 2);
        EXPECT_EQ(gGameData->attachments.size(), 3);
        EXPECT_EQ(gGameData->personalities.size(), 2);
        EXPECT_EQ(gGameData->activities.size(), 2);
        EXPECT_EQ(gGameData->crimes.size(), 1);

        // The class names later code looks up; Warrior is class 0.
        const char* heroes[] = {"Warrior", "Mage"};
        for (int32_t i = 0; i < 2; ++i) {
            const CharacterClass* hero = gGameData->getCharacterClass(i);
            ASSERT_NE(hero, nullptr);
            EXPECT_EQ(hero->entryName(), heroes[i]);
            EXPECT_EQ(gGameData->getClassName(i, true), heroes[i]);
            EXPECT_EQ(gGameData->findCharacterClassByDisplayName(heroes[i]), hero);
            ASSERT_EQ(hero->skillTrees.size(), 2u);
            for (const SkillTree* tree : hero->skillTrees) {
                EXPECT_GE(tree->getSkillCount(), 1);
                for (int32_t s = 0; s < tree->getSkillCount(); ++s) EXPECT_NE(tree->getSkill(s), nullptr);
            }
            // Tree 0 skill 0 is the basic attack.
            EXPECT_TRUE(hero->skillTrees[0]->getSkill(0)->basicAttack);
            EXPECT_FLOAT_EQ(hero->scale, 1.0f);
        }
        const CharacterClass* female = gGameData->findCharacterClass("MageFemale");
        ASSERT_NE(female, nullptr);
        EXPECT_EQ(female->baseClassIndex, 1);
        EXPECT_FALSE(female->male);
        ASSERT_NE(gGameData->findCharacterClass("ClassMonsterGeneric"), nullptr);
        EXPECT_EQ(gGameData->getGenericMonsterClass(), gGameData->findCharacterClass("ClassMonsterGeneric")->index);
        EXPECT_NE(gGameData->findSkill("SkillPrayer"), nullptr);

        // Quality grades and the artifact's legendary version exist.
        for (const char* name : {"SwordBriar-Shoddy", "SwordBriar-Worn", "SwordBriar-Fine", "SwordBriar-Masterwork",
                                 "Lanternheart-Legendary"})
            EXPECT_NE(gDatabase->findEntry(name), nullptr) << name;
        EXPECT_EQ(gDatabase->findEntry("Mirebane-Fine"), nullptr);
        EXPECT_EQ(gDatabase->findEntry("SwordBriar-Fine")->getInt("ItemLevel"), 4);

        // Quests of several kinds, chats eligible for a hero, compatible
        // personalities, activities and their crimes.
        EXPECT_NE(gGameData->findQuestDefinition(QuestType::KillMonsters), nullptr);
        EXPECT_NE(gGameData->findQuestDefinition(QuestType::Boss), nullptr);
        EXPECT_NE(gGameData->findQuestDefinition(QuestType::Uprising), nullptr);
        EXPECT_GT(gGameData->totalRandomQuestChance, 0.0f);
        EXPECT_GT(gGameData->totalRandomEventChance, 0.0f);
        EXPECT_TRUE(gGameData->findNpcChat("ChatGreetingCheerful")->isEligible("", true, 0, 1, 0));
        const Personality* cheerful = gGameData->findPersonality("PersonalityCheerful");
        ASSERT_NE(cheerful, nullptr);
        EXPECT_TRUE(cheerful->isIncompatibleWith(gGameData->findPersonality("PersonalitySurly")));
        EXPECT_FALSE(cheerful->chats.empty());
        EXPECT_GT(gGameData->totalPersonalitySpawnChance, 0.0f);
        int32_t withCrime = 0;
        for (const Activity* activity : gGameData->activities) withCrime += activity->crime != nullptr;
        EXPECT_EQ(withCrime, 1);  // the pickpocket's theft
        EXPECT_EQ(gGameData->findAttachment("AttachTownsfolkHat")->randomChoices.size(), 2u);

        // The definitions' texts are tokens of the English translations.
        EXPECT_EQ(translateMessage(gGameData->findSkill("SkillFirebolt")->name), "Firebolt");
        EXPECT_EQ(translateMessage(gGameData->findSkillTree("TreeEmber")->name), "Ember");
        EXPECT_EQ(translateMessage(gGameData->findCrimeByEntry(gDatabase->findEntry("CrimeTheft"))->text), "theft");
    });
}
