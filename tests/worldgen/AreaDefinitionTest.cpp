/*
 * Checks area definitions against a fixture world through one table of labelled closures. Three
 * areas are loaded once and captured by reference, so the cases run in table order on the same
 * objects and the same global random system, and a case that changes an area has to put it back.
 * The two helpers reduce a result to a list of names or a set of rolled values, so that one
 * comparison covers all of it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/core/RandomSystem.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/WorldgenTestSupport.h"

namespace {
// Keeps the order and any repeats of what the area collected, so the comparisons below fail on a
// duplicate or a changed order too.
std::vector<std::string> typeNames(const AreaDefinition& area, int32_t monsterLevel) {
    std::vector<MonsterTypeDefinition*> types;
    area.collectMonsterTypes(monsterLevel, types);
    std::vector<std::string> names;
    for (const MonsterTypeDefinition* type : types) names.push_back(type->name);
    return names;
}

// Comparing the set tests both directions: no value outside the range, and no value of it missing.
// The count must be large enough for the second; with three equally likely values, 200 rolls miss
// one practically never.
std::set<int32_t> rolls(int32_t count, const std::function<int32_t()>& roll) {
    std::set<int32_t> seen;
    for (int32_t i = 0; i < count; ++i) seen.insert(roll());
    return seen;
}
}  // namespace

// The cases of an area definition, one line each, on the fixture world.
TEST(AreaDefinition, Cases) {
    WorldgenEnvironment env(worldgenFixtureBase());
    std::unique_ptr<AreaDefinition> rollsArea = env.area("AreaRolls");
    std::unique_ptr<AreaDefinition> deep = env.area("AreaDeep");
    std::unique_ptr<AreaDefinition> cave = env.area("AreaCave");
    const AreaDefinition& a = *rollsArea;
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"an additional object chance of 1 is kept as 0: objects come from their range alone",
         [&] {
             EXPECT_EQ(a.additionalObjectChance, 0.0f);
             EXPECT_EQ(rolls(200, [&] { return a.rollObjectsPerBlock(1.0f); }), (std::set<int32_t>{2, 3, 4}));
         }},
        {"a monster chance of 0 gives none and draws nothing; force ignores it",
         [&] {
             // The random state is compared around the unforced roll alone. The forced roll comes
             // afterwards, so whatever it draws cannot spoil the comparison.
             const uint32_t before = gRandomSystem->state(RandomGeneral);
             EXPECT_EQ(a.rollMonstersPerBlock(false, 1.0f), 0);
             EXPECT_EQ(gRandomSystem->state(RandomGeneral), before);
             EXPECT_EQ(a.rollMonstersPerBlock(true, 1.0f), 3);
         }},
        {"forced with multiplier 0.5 and 3 to 3 monsters: 1.5 rounded at random",
         [&] {
             // 3 * 0.5 = 1.5 must come out as 1 in some rolls and 2 in others; fixed rounding
             // would leave a single value in the set.
             EXPECT_EQ(rolls(200, [&] { return a.rollMonstersPerBlock(true, 0.5f); }), (std::set<int32_t>{1, 2}));
         }},
        {"below MinLevelForHigherLevelMonsters a positive offset waits: level 10 with -2..+3 is 8..10",
         [&] {
             EXPECT_EQ(typeNames(a, 10), (std::vector<std::string>{"Prowler8", "Prowler10"}));
         }},
        {"above it the offsets apply: level 25 gives 23..28",
         [&] {
             // 25 - 2 = 23 and 25 + 3 = 28: a type sits on either end, so both limits count as
             // inside.
             EXPECT_EQ(typeNames(a, 25), (std::vector<std::string>{"Prowler23", "Prowler28"}));
         }},
        {"level 1 with an offset of -5 stays at 1",
         [&] { EXPECT_EQ(typeNames(*deep, 1), (std::vector<std::string>{"Prowler1"})); }},
        {"an archetype with InitChance 0, or none at all, is never listed",
         [&] {
             ASSERT_EQ(a.monsterSpawn.size(), 2u);
             EXPECT_EQ(a.monsterSpawn[0]->name, "Prowler");
             EXPECT_EQ(a.monsterSpawn[1]->name, "Hunter");
             EXPECT_TRUE(a.isDesiredMonsterSpawn(a.monsterSpawn[1]));
         }},
        {"types with a parent give the parent, once (both young kinds fit level 5)",
         [&] {
             EXPECT_EQ(typeNames(a, 5), (std::vector<std::string>{"HunterLeader"}));
             std::vector<MonsterTypeDefinition*> types;
             // The collector adds to the list it is given: level 10 brings two types, level 5 the
             // leader, and the repeated level 5 nothing, 3 in all.
             a.collectMonsterTypes(10, types);
             a.collectMonsterTypes(5, types);
             a.collectMonsterTypes(5, types);
             EXPECT_EQ(types.size(), 3u);
         }},
        {"without a day colour the day is black; varied, within the spread and never below 0",
         [&] {
             EXPECT_EQ(a.daySunColor.red + a.daySunColor.green + a.daySunColor.blue, 0.0f);
             bool clamped = false;
             for (int32_t i = 0; i < 100; ++i) {
                 const Color c = a.randomDaySunColor();
                 EXPECT_GE(c.red, 0.0f);
                 // The upper limit is the base plus a fifth, 0.25 * 1.2 = 0.3 for red; the 1e-6
                 // leaves room for float rounding.
                 EXPECT_LE(c.red, 0.25f * 1.2f + 1e-6f);
                 EXPECT_GE(c.green, 0.0f);
                 EXPECT_LE(c.green, 0.5f * 1.2f + 1e-6f);
                 EXPECT_EQ(c.blue, 0.0f);
                 clamped = clamped || c.red == 0.0f;
             }
             // At least one draw must land on exactly 0, or the lower limit was never put to use.
             EXPECT_TRUE(clamped);
         }},
        {"start positions: the default for no name, the named one, (0, 0) for a name not there",
         [&] {
             EXPECT_FLOAT_EQ(cave->getStartPosition("").x, 100.0f);
             EXPECT_FLOAT_EQ(cave->getStartPosition("North").y, 400.0f);
             // The default start has x = 100, so 0 shows that an unknown name does not fall back
             // to it.
             EXPECT_FLOAT_EQ(cave->getStartPosition("Nowhere").x, 0.0f);
             EXPECT_FLOAT_EQ(a.getStartPosition("").y, 0.0f);
         }},
        {"a gate down into another area's level is its entrance, into its own the down gate",
         [&] {
             Level own;
             own.index = 3;
             cave->addLevel(&own);
             EXPECT_EQ(cave->getGateName(3, true), "GateDown");
             EXPECT_EQ(cave->getGateName(9, true), "GateIn");
             EXPECT_EQ(cave->getGateName(3, false), "GateUp");
             // The level lives on this lambda's stack. Its pointer must leave the area before the
             // case ends, as the area outlives it.
             cave->levels.clear();
         }},
        {"no RandomLevelGenerator: reported with the table's name, and Normal",
         [&] {
             EXPECT_EQ(deep->levelGenerator, RandomGenerator::Normal);
             EXPECT_EQ(a.levelGenerator, RandomGenerator::Dungeon);
             // One match in the whole log: the areas that do name a generator added no such line.
             EXPECT_EQ(countOccurrences(env.log(), "Unknown RandomGenerator name \n"), 1);
         }},
        {"monster chances by rarity, day and night; nothing outside the rarities",
         [&] {
             EXPECT_EQ(a.getMonsterChance(3, false), 25.0f);
             EXPECT_EQ(a.getMonsterChance(3, true), 40.0f);
             EXPECT_EQ(a.getMonsterChance(8, false), 0.0f);
             EXPECT_EQ(a.getMonsterChance(-1, true), 0.0f);
         }},
    };
    for (const auto& [what, check] : cases) {
        SCOPED_TRACE(what);
        // A failed ASSERT returns from its own lambda only, so the later cases still run.
        check();
    }
}
