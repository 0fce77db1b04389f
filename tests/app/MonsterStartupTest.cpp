// The monster data through the real start-up: the sample bestiary loads
// cleanly, and a type naming a missing archetype ends the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterAttributes.h"
#include "gamedata/MonsterTypeDefinition.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
const std::string kMissing = std::string(THORNVALE_FIXTURES) + "/gamedata/monsters/missing";

bool contains(const std::vector<MonsterTypeDefinition*>& types, const MonsterTypeDefinition* type) {
    for (const MonsterTypeDefinition* t : types)
        if (t == type) return true;
    return false;
}
}  // namespace

TEST(MonsterStartup, SampleBestiaryLoadsWithoutErrors) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 1;
    bool checked = false;
    options.afterFrame = [&](int) {
        ASSERT_NE(gGameData, nullptr);
        checked = true;
        auto archetype = [](const char* name) { return gGameData->findMonsterArchetype(name); };
        auto type = [](const char* name) { return gGameData->findMonsterType(name); };
        for (const char* name : {"ArchetypeMireling", "ArchetypeHusk", "ArchetypeCinderHound", "ArchetypeTownsfolk"})
            ASSERT_NE(archetype(name), nullptr) << name;
        // The undead raise their victims; the townsfolk are NPCs.
        EXPECT_FALSE(archetype("ArchetypeHusk")->victimRaiseDeadStatusEffect.empty());
        EXPECT_GT(archetype("ArchetypeHusk")->victimRaiseDeadTime, 0.0f);
        EXPECT_TRUE(archetype("ArchetypeTownsfolk")->npc);
        EXPECT_NE(archetype("ArchetypeTownsfolk")->npcType, 0);

        // Every type has a model of the pack and lies within levels 1 to 10.
        for (const MonsterTypeDefinition* t : gGameData->monsterTypes) {
            EXPECT_TRUE(std::filesystem::is_regular_file(kContent + "/Assets/" + t->modelName)) << t->entry->name;
            EXPECT_GE(t->minLevel, 1) << t->entry->name;
            EXPECT_LE(t->maxLevel, 10) << t->entry->name;
            EXPECT_LE(t->minLevel, t->maxLevel) << t->entry->name;
        }
        // Something spawns at every level of the vale.
        for (int32_t level = 1; level <= 10; ++level)
            EXPECT_GT(gGameData->countEligibleMonsterTypes(level), 0) << level;

        const MonsterTypeDefinition* unique = type("MonsterHuskOldMarrow");
        ASSERT_NE(unique, nullptr);
        EXPECT_EQ(unique->rarity, MonsterRarity::Unique);
        EXPECT_EQ(unique->getNormalVersion(), type("MonsterHusk1"));
        EXPECT_EQ(type("MonsterHusk1")->uniqueVersions,
                  (std::vector<MonsterTypeDefinition*>{type("MonsterHuskOldMarrow")}));
        const MonsterTypeDefinition* boss = type("MonsterMirelingMatriarch");
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(boss->rarity, MonsterRarity::Boss);
        EXPECT_TRUE(contains(archetype("ArchetypeMireling")->types, boss));
        EXPECT_NE(type("MonsterOrc1"), nullptr);  // the baseline actor

        // Monster classes grow by their own block; the townsfolk's hero class
        // has none and grows like any townsperson.
        const MonsterArchetypeDefinition* townsfolk = archetype("ArchetypeTownsfolk");
        EXPECT_EQ(townsfolk->classIndex, gGameData->findCharacterClassIndex("Warrior"));
        ASSERT_NE(gGameData->getMonsterAttributes(townsfolk->classIndex), nullptr);
        EXPECT_EQ(gGameData->getMonsterAttributes(townsfolk->classIndex)->baseAttributes[0], 8);
        const int32_t generic = gGameData->getGenericMonsterClass();
        EXPECT_EQ(archetype("ArchetypeHusk")->classIndex, generic);
        EXPECT_EQ(gGameData->getMonsterAttributes(generic)->baseAttributes[0], 10);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(checked);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* text : {"Missing monster archetype", "Unknown monster type", "Unknown MonsterRarity",
                             "Unknown NpcType", "Unknown MoraleSourceType", "Unknown DamageType"})
        EXPECT_EQ(log.find(text), std::string::npos) << text;
}

TEST(MonsterStartup, TypeNamingAMissingArchetypeEndsTheProgram) {
    const std::string dataHome = makeTempFolder("thornvale-monsters-");
    const std::string errFile = dataHome + "/stderr.txt";
    EXPECT_EQ(runProgram(THORNVALE_DRIVER, {kMissing, "--frames", "1", "--data-home", dataHome}, errFile), 1);
    EXPECT_NE(readWholeFile(errFile).find("Critical Error: Missing monster archetype undead!\n"), std::string::npos);
    EXPECT_NE(readWholeFile(dataHome + "/Thornvale/User/log.txt").find("Missing monster archetype undead!"),
              std::string::npos);
}
