// The monster data through the real start-up: the content's and a fixture's
// bestiary load cleanly, and a type naming a missing archetype ends the
// program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterAttributes.h"
#include "gamedata/MonsterTypeDefinition.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
const std::string kBog = std::string(THORNVALE_FIXTURES) + "/startup/monsters";
const std::string kMissing = std::string(THORNVALE_FIXTURES) + "/gamedata/monsters/missing";

bool contains(const std::vector<MonsterTypeDefinition*>& types, const MonsterTypeDefinition* type) {
    for (const MonsterTypeDefinition* t : types)
        if (t == type) return true;
    return false;
}

// Entries of a type that become definitions (BaseOnly entries do not).
size_t entriesOfType(int32_t type) {
    size_t count = 0;
    for (DatabaseEntry* entry = gDatabase->firstEntryOfType(type); entry; entry = gDatabase->nextEntryOfType(entry))
        ++count;
    return count;
}

// Runs one frame on base with check, then shuts down; the log must hold no
// message about the monster data.
void startOn(const std::string& base, const std::function<void()>& check) {
    DriverOptions options;
    options.baseFolder = base;
    options.frames = 1;
    bool checked = false;
    options.afterFrame = [&](int) {
        ASSERT_NE(gGameData, nullptr);
        checked = true;
        check();
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(checked);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* text : {"Missing monster archetype", "Unknown monster type", "Unknown MonsterRarity",
                             "Unknown NpcType", "Unknown MoraleSourceType", "Unknown DamageType"})
        EXPECT_EQ(log.find(text), std::string::npos) << text;
}
}  // namespace

// Every archetype and type of the content pack is registered, each type
// knows its archetype, lies in a level window and has a model of the pack.
TEST(MonsterStartup, ContentBestiaryLoadsWithoutErrors) {
    startOn(kContent, [] {
        EXPECT_EQ(gGameData->monsterArchetypes.size(), entriesOfType(EntryTypeMonsterArchetype));
        EXPECT_EQ(gGameData->monsterTypes.size(), entriesOfType(EntryTypeMonsterType));
        for (const MonsterTypeDefinition* t : gGameData->monsterTypes) {
            EXPECT_NE(t->archetype, nullptr) << t->entry->name;
            EXPECT_TRUE(std::filesystem::is_regular_file(kContent + "/Assets/" + t->modelName)) << t->entry->name;
            EXPECT_LE(t->minLevel, t->maxLevel) << t->entry->name;
            // A click on a vendor opens its trade; one that can be rescued
            // would offer the rescue instead.
            if (t->vendor && t->archetype) {
                EXPECT_FALSE(t->archetype->canBeRescued) << t->entry->name;
            }
            if (t->rarity == MonsterRarity::Unique) {
                EXPECT_NE(t->getNormalVersion(), nullptr) << t->entry->name;
            }
        }
    });
}

// The fixture bog: its undead raise their victims, its townsfolk are NPCs
// of a hero class, something spawns at every level from 1 to 10.
TEST(MonsterStartup, FixtureBestiaryLoadsWithItsArchetypesAndTypes) {
    startOn(kBog, [] {
        auto archetype = [](const char* name) { return gGameData->findMonsterArchetype(name); };
        auto type = [](const char* name) { return gGameData->findMonsterType(name); };
        for (const char* name : {"ArchetypeMireling", "ArchetypeHusk", "ArchetypeCinderHound", "ArchetypeTownsfolk"})
            ASSERT_NE(archetype(name), nullptr) << name;
        // The undead raise their victims; the townsfolk are NPCs.
        EXPECT_FALSE(archetype("ArchetypeHusk")->victimRaiseDeadStatusEffect.empty());
        EXPECT_GT(archetype("ArchetypeHusk")->victimRaiseDeadTime, 0.0f);
        EXPECT_TRUE(archetype("ArchetypeTownsfolk")->npc);
        EXPECT_NE(archetype("ArchetypeTownsfolk")->npcType, 0);

        // Every type lies within levels 1 to 10, and something spawns at each.
        for (const MonsterTypeDefinition* t : gGameData->monsterTypes) {
            EXPECT_GE(t->minLevel, 1) << t->entry->name;
            EXPECT_LE(t->maxLevel, 10) << t->entry->name;
            EXPECT_LE(t->minLevel, t->maxLevel) << t->entry->name;
        }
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
    });
}

TEST(MonsterStartup, TypeNamingAMissingArchetypeEndsTheProgram) {
    TempFolder home("thornvale-monsters-");
    const std::string& dataHome = home.path;
    const std::string errFile = dataHome + "/stderr.txt";
    EXPECT_EQ(runProgram(THORNVALE_DRIVER, {kMissing, "--frames", "1", "--data-home", dataHome}, errFile), 1);
    EXPECT_NE(readWholeFile(errFile).find("Critical Error: Missing monster archetype undead!\n"), std::string::npos);
    EXPECT_NE(readWholeFile(dataHome + "/Thornvale/User/log.txt").find("Missing monster archetype undead!"),
              std::string::npos);
}
