// The registry's monster queries on the fixture registry: finders, the level
// choice and eligibility under each world difficulty, experience values and
// packed records, and the fatal missing archetype.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MonsterTestSupport.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterQueries.h"
#include "gamedata/MonsterTypeDefinition.h"

namespace {
class MonsterQueries : public ::testing::Test {
protected:
    MonsterQueries() : registry_("registry") {}

    MonsterTypeDefinition* type(const char* name) const { return findType(name); }
    static std::vector<std::string> names(const std::vector<MonsterTypeDefinition*>& types) { return typeNames(types); }
    static std::vector<std::string> eligible(int32_t level) {
        std::vector<std::string> out;
        const int32_t count = gGameData->countEligibleMonsterTypes(level);
        for (int32_t n = 0; n < count; ++n) out.push_back(gGameData->getEligibleMonsterType(level, n)->entry->name);
        EXPECT_EQ(gGameData->getEligibleMonsterType(level, count), nullptr);
        return out;
    }
    static std::vector<std::string> collect(int32_t flags, int32_t low, int32_t high) {
        std::vector<MonsterTypeDefinition*> out{nullptr};  // emptied first
        gGameData->collectMonsterTypesForLevel(flags, out, low, high);
        return names(out);
    }

    MonsterRegistry registry_;
};
using Names = std::vector<std::string>;
}  // namespace

TEST_F(MonsterQueries, FindersMatchTheirOwnNameRules) {
    EXPECT_EQ(gGameData->findMonsterType("SKELETON"), type("Skeleton"));
    EXPECT_EQ(gGameData->findMonsterType("Skelet"), nullptr);
    // Archetype entry names are exact; the second name ignores case.
    EXPECT_NE(gGameData->findMonsterArchetype("Undead"), nullptr);
    EXPECT_EQ(gGameData->findMonsterArchetype("undead"), nullptr);
    EXPECT_EQ(gGameData->findMonsterArchetype(""), nullptr);
    EXPECT_EQ(gGameData->findMonsterArchetypeNoCase("WALKER"), gGameData->findMonsterArchetype("Undead"));
    EXPECT_EQ(gGameData->findMonsterArchetypeNoCase("Undead"), nullptr);

    EXPECT_EQ(gGameData->findMonsterTypeByBlock(gDatabase->findEntry("Bear")->index), type("Bear"));
    EXPECT_EQ(gGameData->findMonsterTypeByBlock(gDatabase->findEntry("RustySword")->index), nullptr);
    EXPECT_EQ(gGameData->findMonsterTypeByBlock(-1), nullptr);

    EXPECT_EQ(gGameData->randomMonsterTypeOfArchetype("Nowhere", 5), nullptr);
    EXPECT_EQ(gGameData->randomMonsterTypeOfArchetype("Beast", 2), type("Wolf"));
}

TEST_F(MonsterQueries, DifficultyShiftsLevelWindows) {
    const MonsterTypeDefinition* skeleton = type("Skeleton");  // 3 to 6
    struct Case {
        int32_t difficulty;  // -1: no world
        int32_t shiftedMin, shiftedMax;
    };
    const Case cases[] = {{-1, 3, 6}, {0, 3, 6}, {1, 7, 10}, {2, 12, 15}, {3, 22, 25}};
    for (const Case& c : cases) {
        if (c.difficulty < 0)
            registry_.removeWorld();
        else
            registry_.setDifficulty(c.difficulty);
        EXPECT_EQ(skeleton->getMinLevel(true), c.shiftedMin) << c.difficulty;
        EXPECT_EQ(skeleton->getMaxLevel(), c.shiftedMax) << c.difficulty;
        EXPECT_EQ(skeleton->getMinLevel(false), 3) << c.difficulty;
    }
    // Ghoul: Level 10 on Champion (start 5) is the window 14 to 14.
    registry_.setDifficulty(1);
    std::vector<MonsterTypeDefinition*> out;
    gGameData->findMonsterArchetype("Undead")->collectTypesForLevel(out, 14);
    EXPECT_EQ(names(out), (Names{"Ghoul"}));
}

TEST_F(MonsterQueries, ChampionLevelChoiceStaysInsideTheShiftedWindowAndNeverPicksUniques) {
    registry_.setDifficulty(1);  // DifficultyMonsterLevelStartChampion 5
    const MonsterArchetypeDefinition* undead = gGameData->findMonsterArchetype("Undead");
    // Normal windows 3-6, 10, 5 (boss) become 7-10, 14, 9; the unique
    // versions (3-6 like their base) would fit 7-10 too.
    const uint32_t before = gRandomSystem->state(RandomGeneral);
    EXPECT_EQ(undead->randomTypeForLevel(5), nullptr);
    EXPECT_EQ(undead->randomTypeForLevel(11), nullptr);
    EXPECT_EQ(gRandomSystem->state(RandomGeneral), before);  // no draw without a candidate

    Names seenAt9;
    for (int32_t level = 0; level <= 25; ++level) {
        for (int i = 0; i < 40; ++i) {
            const MonsterTypeDefinition* picked = undead->randomTypeForLevel(level);
            if (!picked) continue;
            EXPECT_FALSE(picked->isUniqueOrLegend()) << picked->entry->name;
            EXPECT_LE(picked->getMinLevel(true), level) << picked->entry->name;
            EXPECT_GE(picked->getMaxLevel(), level) << picked->entry->name;
            if (level == 9 && std::find(seenAt9.begin(), seenAt9.end(), picked->entry->name) == seenAt9.end())
                seenAt9.push_back(picked->entry->name);
        }
    }
    std::sort(seenAt9.begin(), seenAt9.end());
    EXPECT_EQ(seenAt9, (Names{"CryptBoss", "Skeleton"}));  // the boss is in the choice
}

TEST_F(MonsterQueries, EligibilityExcludesUniqueNpcAndZeroChanceArchetypes) {
    // Farmer (NPC), Statue (SpawnChance 0), Sloth (InitChance 0) fit every
    // level 1 to 10 yet are never eligible; nor are the unique and legendary
    // types that fit 3 to 6.
    EXPECT_EQ(eligible(5), (Names{"Skeleton", "CryptBoss", "Bear"}));
    EXPECT_EQ(eligible(1), (Names{"Wolf", "Revenant", "Drifter"}));
    EXPECT_EQ(eligible(11), (Names{}));
    EXPECT_EQ(gGameData->getEligibleMonsterType(5, -1), nullptr);

    registry_.setDifficulty(1);
    EXPECT_EQ(eligible(5), (Names{"Wolf", "Revenant", "Drifter"}));
    EXPECT_EQ(eligible(8), (Names{"Skeleton", "Wolf", "Bear"}));
    registry_.setDifficulty(2);                            // start 10: Skeleton 12 to 15
    EXPECT_EQ(eligible(12), (Names{"Skeleton", "Wolf"}));  // Bear: 13 to 17
    EXPECT_EQ(eligible(16), (Names{"Bear"}));
}

TEST_F(MonsterQueries, CollectFiltersByRangeAndFlags) {
    // Flags 0: every type whose window meets the range, NPCs and chanceless too.
    EXPECT_EQ(collect(0, 9, 12), (Names{"Ghoul", "Farmer", "Statue", "Sloth"}));
    EXPECT_EQ(collect(4, 1, 10), (Names{"BoneLord", "BoneKing"}));
    EXPECT_EQ(collect(8, 1, 10), (Names{"BoneLegend", "LoneLegend"}));
    EXPECT_EQ(collect(16, 1, 10), (Names{"BoneLord", "BoneKing", "BoneLegend", "LoneLegend"}));
    EXPECT_EQ(collect(4 | 8, 1, 10), (Names{}));
    EXPECT_EQ(collect(2, 1, 10), (Names{"Wolf", "Bear", "Farmer", "Revenant", "Drifter"}));
    EXPECT_EQ(collect(32, 6, 6), (Names{"Skeleton", "BoneLord", "BoneKing", "BoneLegend", "LoneLegend"}));
    EXPECT_EQ(collect(1 | 64, 10, 10), collect(0, 10, 10));  // meaningless bits
    registry_.setDifficulty(1);
    EXPECT_EQ(collect(32, 14, 14), (Names{"Ghoul"}));
}

TEST_F(MonsterQueries, ExperienceValueFollowsTheLevelDifferenceFormula) {
    const MonsterTypeDefinition* skeleton = type("Skeleton");  // XpMult 1.5
    // HardGoalEachLevel 1.2, EasyGoalEachLevel 0.5, MaxXpLevelDiff 1.
    EXPECT_EQ(gGameData->monsterXpValue(true, 10, 10, 2, skeleton), 180);  // 1.2 (gap capped) x 100 x 1.5
    EXPECT_EQ(gGameData->monsterXpValue(false, 10, 12, 0, skeleton), 37);  // floor(0.25 x 100 x 1.5)
    EXPECT_EQ(gGameData->monsterXpValue(false, 7, 7, 0, skeleton), 150);
    EXPECT_EQ(gGameData->monsterXpValue(false, 7, 7, 0, type("Wolf")), 100);
    for (int32_t monsterLevel = 1; monsterLevel <= 12; ++monsterLevel)
        for (int32_t bonus = 0; bonus <= 2; ++bonus)
            for (bool capGap : {false, true}) {
                const float scaled = gGameData->levelDifferenceMult(monsterLevel + bonus, 6, capGap) * 100.0f;
                EXPECT_EQ(gGameData->monsterXpValue(capGap, monsterLevel, 6, bonus, skeleton),
                          int32_t(std::floor(scaled * 1.5f)));
            }
    EXPECT_EQ(gGameData->monsterXpValue(false, 7, 7, 0, nullptr), 0);
}

TEST_F(MonsterQueries, PackedRecordsKeepEachFieldInItsOwnBits) {
    const MonsterTypeDefinition* skeleton = type("Skeleton");
    std::vector<int32_t> record;
    packMonsterRecord(10, skeleton, record, 2, 10, 0);
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0], skeleton->entry->index);
    EXPECT_EQ(record[1], 2 | (10 << 8) | (10 << 16));
    EXPECT_EQ(gGameData->monsterXpValueFromRecord(record, 0, true), 180);
    // Without capGap the stored reference level is not used: level 1 is.
    EXPECT_EQ(gGameData->monsterXpValueFromRecord(record, 0, false),
              gGameData->monsterXpValue(false, 10, 1, 2, skeleton));

    // Out-of-range values saturate their own field and leave the others alone.
    packMonsterRecord(300, skeleton, record, -3, 256, 2);
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(record[1], 2 | (10 << 8) | (10 << 16));
    EXPECT_EQ(record[3], 0 | (255 << 8) | (255 << 16));
    packMonsterRecord(-5, skeleton, record, 300, -1, 2);
    EXPECT_EQ(record[3], 255);

    // No type: -1 and the levels all the same; its value is 0.
    packMonsterRecord(4, nullptr, record, 1, 3, 0);
    EXPECT_EQ(record[0], -1);
    EXPECT_EQ(record[1], 1 | (3 << 8) | (4 << 16));
    EXPECT_EQ(gGameData->monsterXpValueFromRecord(record, 0, true), 0);
    // An entry that is no monster type (a type gone from the data): 0.
    record[0] = gDatabase->findEntry("RustySword")->index;
    EXPECT_EQ(gGameData->monsterXpValueFromRecord(record, 0, true), 0);
    // Reads past the list give 0; a negative index writes nothing.
    EXPECT_EQ(gGameData->monsterXpValueFromRecord(record, 3, true), 0);
    EXPECT_EQ(gGameData->monsterXpValueFromRecord(record, -1, true), 0);
    packMonsterRecord(4, skeleton, record, 1, 3, -2);
    EXPECT_EQ(record.size(), 4u);
}

TEST_F(MonsterQueries, ArchetypeEntryOfAMonsterFollowsItsBaseMonsterType) {
    auto archetypeOf = [](const char* monster) {
        const DatabaseEntry* found = gGameData->findArchetypeEntryOfMonster(gDatabase->findEntry(monster)->index);
        return found ? found->name : std::string("<null>");
    };
    EXPECT_EQ(archetypeOf("Wolf"), "Beast");
    EXPECT_EQ(archetypeOf("Revenant"), "Undead");  // through Skeleton; its own Beast is not used
    EXPECT_EQ(archetypeOf("Drifter"), "<null>");   // its base type names no entry
    EXPECT_EQ(archetypeOf("RustySword"), "<null>");
    EXPECT_EQ(gGameData->findArchetypeEntryOfMonster(-1), nullptr);
    EXPECT_EQ(gGameData->findArchetypeEntryOfMonster(makeDatabaseIndex(0, 60000)), nullptr);
    EXPECT_EQ(gGameData->findArchetypeEntryOfMonster(makeDatabaseIndex(77, 0)), nullptr);
}

TEST(MonsterQueriesDeathTest, MissingArchetypeEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT({ MonsterRegistry registry("missing"); }, ::testing::ExitedWithCode(1),
                "Critical Error: Missing monster archetype undead!");
}
