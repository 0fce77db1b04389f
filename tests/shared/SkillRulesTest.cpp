/*
 * Checks the rules that decide whether a skill can be used: its level, the states, resources and
 * target it needs, the distance and angle to that target, and what it may enhance. Each test looks
 * up skills by name with fixtureSkill and compares a rule's answer with a literal, so the expected
 * numbers hang on the values in the fixture database. The user and target are changed in place,
 * and a change carries on into the later lines of the same test. GoogleTest builds a new fixture
 * object for each test, so nothing set on the heroes reaches the next one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/SkillDefinition.h"
#include "shared/SkillBase.h"
#include "shared/SkillRules.h"
#include "shared/SkillTestSupport.h"

namespace {
class SkillRules : public ::testing::Test {
protected:
    // Declared before the heroes, so the world is loaded before they are built and is still there
    // when they are destroyed.
    SystemsEnvironment env{skillFixtureSetup()};
    TestHero user;
    TestHero target;

    void SetUp() override {
        // The two start 50 apart along x, with the target straight ahead of the user.
        user.storePosition({0, 100.0f, 100.0f, true});
        target.storePosition({0, 150.0f, 100.0f, true});
        user.setFacing(2);  // +x
    }
    // The target at a distance and an angle (degrees) from the user's +x.
    void placeTarget(float distance, float degrees) {
        const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
        // The offset starts from the user's own 100, 100, so the distance runs between the
        // centres: 60 at 90 degrees puts the target at 100, 160.
        target.storePosition({0, 100.0f + distance * std::cos(radians), 100.0f + distance * std::sin(radians), true});
    }
};

// Folds state numbers into a mask with one bit each: states 1 and 3 give 2 + 8 = 10. A number must
// lie in 0 to 31, since a wider shift of a 32-bit value is undefined. An empty list gives 0.
uint32_t bits(std::initializer_list<int32_t> states) {
    uint32_t mask = 0;
    for (int32_t state : states) mask |= 1u << state;
    return mask;
}
}  // namespace

// "PointsReq" 20, per-level "PointsReq" 5, at most level 10.
TEST_F(SkillRules, LevelsFromPoints) {
    struct Case {
        const char* skill;
        int32_t points;
        int32_t level;
    };
    // Brawl reaches level 1 at 20 points and gains one for each further 5, so 24 is still 1 and 25
    // is 2. At 100 points the steps alone would give 1 + 80 / 5 = 17, which the cap holds at 10.
    for (const Case& c :
         {Case{"Brawl", 19, 0}, Case{"Brawl", 20, 1}, Case{"Brawl", 24, 1}, Case{"Brawl", 25, 2},
          Case{"Brawl", 100, 10}, Case{"NoSource", 19, 0}, Case{"NoSource", 20, 1}, Case{"NoSource", 500, 1},
          Case{"ZeroStep", 39, 1}, Case{"ZeroStep", 40, 2}, Case{"Empty", 40, 0}}) {
        EXPECT_EQ(levelFromPoints(fixtureSkill(c.skill), c.points), c.level) << c.skill << " " << c.points;
    }
    const SkillDefinition& brawl = fixtureSkill("Brawl");
    user.stats.set(CharacterStat::Strength, 27);
    // A shortfall is the amount still lacking, so 0 means that the stats are enough; level 0 lacks
    // nothing.
    EXPECT_EQ(getStatShortfall(brawl, 2, user.stats), 3);
    EXPECT_EQ(getStatShortfall(brawl, 0, user.stats), 0);
    EXPECT_EQ(getStatShortfall(fixtureSkill("NoSource"), 2, user.stats), 0);
    EXPECT_EQ(getMaxSkillLevel(brawl), 10);
    EXPECT_EQ(getMaxSkillLevel(fixtureSkill("Basic")), 1);
    // From a stat array: the points, the skill's own stat, or 1 for a basic skill.
    EXPECT_EQ(levelFromStats(brawl, user.stats, 0), 2);
    // Strength is still 27, which made Brawl level 1 + 7 / 5 = 2 just above. Empty has no points
    // to go by, so its level is read from the stat passed as the last argument.
    user.stats.set(CharacterStat::Skill3, 4);
    EXPECT_EQ(levelFromStats(fixtureSkill("Empty"), user.stats, CharacterStat::Skill3), 4);
    EXPECT_EQ(levelFromStats(fixtureSkill("Empty"), user.stats, 0), 0);
    EXPECT_EQ(levelFromStats(fixtureSkill("Basic"), user.stats, 0), 1);
}

TEST_F(SkillRules, RequiredStates) {
    const SkillDefinition& states = fixtureSkill("States");
    // Both required states must be set together; either one alone fails below.
    EXPECT_TRUE(entityStateMatches(states, bits({EntityState::EnemyParry, EntityState::HasEnemies})));
    EXPECT_FALSE(entityStateMatches(states, bits({EntityState::EnemyParry})));
    EXPECT_FALSE(entityStateMatches(states, bits({EntityState::HasEnemies})));
    EXPECT_TRUE(entityStateMatches(fixtureSkill("Empty"), 0));
    EXPECT_TRUE(entityStateMatches(fixtureSkill("Empty"), bits({EntityState::Hit})));

    // Three states are set to show that the call takes away only what the skill names: EnemyBlock
    // goes, the other two stay.
    user.setEntityStates(bits({EntityState::EnemyBlock, EntityState::HasEnemies, EntityState::Hit}));
    clearRequiredStates(fixtureSkill("Clearing"), &user);
    EXPECT_EQ(user.entityStates(), bits({EntityState::HasEnemies, EntityState::Hit}));
    clearRequiredStates(fixtureSkill("Empty"), &user);
    EXPECT_EQ(user.entityStates(), bits({EntityState::HasEnemies, EntityState::Hit}));
}

// The codes in their order: power before the enemy, the state test before
// the range.
TEST_F(SkillRules, UseConditions) {
    // These bodies all stand on the target's spot, so the distance cannot be what tells their
    // cases apart.
    TestHero corpse, chest;
    chest.storePosition(target.position());
    corpse.storePosition(chest.position());
    corpse.setHealth(0);
    chest.chestOrDoor = true;
    chest.inanimate = true;
    TestHero deadEnemy;
    deadEnemy.storePosition(target.position());
    deadEnemy.setHealth(0);
    struct Case {
        const char* skill;
        int32_t power;
        int32_t stamina;
        const TestHero* target;
        uint32_t states;
        // 0 means that the skill can be used; another value names the first condition that failed.
        int32_t code;
        const char* what;
    };
    const uint32_t hit = bits({EntityState::Hit});
    // Neighbouring rows differ in few inputs, which shows the order of the tests: the dead enemy
    // gives 8 with 20 power but 6 with 5, so power is tested before the target.
    for (const Case& c : {
             Case{"Strike", 20, 10, &target, 0, 0, "a living enemy"},
             Case{"Strike", 20, 10, &deadEnemy, 0, 8, "a dead enemy"},
             Case{"Strike", 5, 10, &deadEnemy, 0, 6, "a dead enemy, the power short"},
             Case{"Strike", 20, 4, &target, 0, 7, "the stamina short"},
             Case{"Strike", 20, 10, nullptr, 0, 8, "no target"},
             Case{"Corpse", 0, 0, &corpse, 0, 0, "a corpse"},
             Case{"Corpse", 0, 0, &target, 0, 9, "a living body"},
             Case{"Lockpick", 0, 0, &chest, 0, 0, "a chest"},
             Case{"Lockpick", 0, 0, &target, 0, 10, "no chest"},
             Case{"Fury", 0, 0, nullptr, 0, 11, "combat only, no target"},
             Case{"Reach", 0, 0, &target, 0, 13, "state missing, in range"},
             Case{"Reach", 0, 0, &target, hit, 0, "state there, in range"},
             Case{"Reach", 0, 0, &corpse, hit, 0, "a body in range"},
         }) {
        user.stats.set(CharacterStat::Power, c.power);
        user.stats.set(CharacterStat::Stamina, c.stamina);
        // The final false keeps the state test on; the last check of this test passes true to skip
        // it.
        EXPECT_EQ(checkUseConditions(fixtureSkill(c.skill), 1, user.stats, &user, c.target, c.states, false), c.code)
            << c.skill << ": " << c.what;
    }
    // The loop's last row left both at 0. Without new values Strike would stop at the power code 6
    // and never get to the enemy test.
    user.stats.set(CharacterStat::Power, 20);
    user.stats.set(CharacterStat::Stamina, 10);
    target.hostile = false;
    user.hostile = false;
    EXPECT_EQ(checkUseConditions(fixtureSkill("Strike"), 1, user.stats, &user, &target, 0, false), 8);
    // Out of range, with the state test failing first or skipped.
    target.storePosition(withPositionX(target.position(), 500.0f));
    // The centres are now 400 apart against Reach's limit of 100, but the missing state is
    // reported first.
    EXPECT_EQ(checkUseConditions(fixtureSkill("Reach"), 1, user.stats, &user, &target, 0, false), 13);
    EXPECT_EQ(checkUseConditions(fixtureSkill("Reach"), 1, user.stats, &user, &target, 0, true), 12);
}

// A cone of 90 degrees: 44 degrees off the facing is in, 46 out; ranges are
// measured edge to edge.
TEST_F(SkillRules, TargetValidity) {
    const SkillDefinition& sight = fixtureSkill("Sight");
    // A cone of 90 degrees opens 45 to each side, so 44 and 46 lie just within and just beyond its
    // edge, and the negative angles check the other side.
    for (float degrees : {0.0f, 44.0f, -44.0f}) {
        placeTarget(60.0f, degrees);
        EXPECT_TRUE(isTargetValid(sight, &user, &target)) << degrees;
    }
    for (float degrees : {46.0f, -46.0f, 180.0f}) {
        placeTarget(60.0f, degrees);
        EXPECT_FALSE(isTargetValid(sight, &user, &target)) << degrees;
    }
    EXPECT_FALSE(isTargetValid(sight, &user, nullptr));
    EXPECT_FALSE(isTargetValid(sight, nullptr, &target));
    EXPECT_TRUE(isTargetValid(fixtureSkill("Empty"), &user, &target));

    const SkillDefinition& reach = fixtureSkill("Reach");  // 10 to 100
    // The two radii take 20 off the distance between centres: 25 leaves 5, below the minimum of
    // 10; 35 leaves 15; 120 leaves exactly 100, which still counts; 125 leaves 105.
    target.setRadius(10.0f);
    user.setRadius(10.0f);
    for (auto [distance, valid] :
         {std::pair{25.0f, false}, std::pair{35.0f, true}, std::pair{120.0f, true}, std::pair{125.0f, false}}) {
        placeTarget(distance, 0.0f);
        EXPECT_EQ(isTargetValid(reach, &user, &target), valid) << distance;
    }
}

// "MaxRange" 100 reaches to 0.75 x 100, or to twice the grid size when that
// lies between; the minimum grows to 1.25 x "MinRange".
TEST_F(SkillRules, UseRange) {
    const SkillDefinition& sweep = fixtureSkill("Sweep");
    struct Case {
        float gridSize;
        float distance;
        bool inRange;
    };
    // A grid of 45 doubles to 90, between 75 and 100, so 90 is the limit. Grids of 30 and 60
    // double to 60 and 120, outside that span, so the limit stays 75.
    for (const Case& c : {Case{45.0f, 89.0f, true}, Case{45.0f, 91.0f, false}, Case{30.0f, 74.0f, true},
                          Case{30.0f, 76.0f, false}, Case{60.0f, 76.0f, false}}) {
        // The rule reads the grid size from the global game data, so it must be set before the
        // call.
        gGameData->gridWidth = c.gridSize;
        placeTarget(c.distance, 90.0f);
        EXPECT_EQ(isInUseRange(sweep, &user, &target), c.inRange) << c.gridSize << " " << c.distance;
    }
    const SkillDefinition& reach = fixtureSkill("Reach");
    // The minimum of 10 grows to 12.5, which lies between the 12 and 13 tried here.
    placeTarget(12.0f, 0.0f);
    EXPECT_FALSE(isInUseRange(reach, &user, &target));
    placeTarget(13.0f, 0.0f);
    EXPECT_TRUE(isInUseRange(reach, &user, &target));
    EXPECT_TRUE(isInUseRange(fixtureSkill("Empty"), &user, &target));
    // Even a skill without a range needs a target to be in range of.
    EXPECT_FALSE(isInUseRange(fixtureSkill("Empty"), &user, nullptr));
}

TEST_F(SkillRules, HealthAndMorale) {
    const SkillDefinition& reckoning = fixtureSkill("Reckoning");
    // Half the maximum is the highest health that passes. A maximum of 0 has no share to compare
    // and answers false.
    EXPECT_TRUE(healthInRange(reckoning, 50, 100));
    EXPECT_FALSE(healthInRange(reckoning, 51, 100));
    EXPECT_FALSE(healthInRange(reckoning, 10, 0));
    EXPECT_TRUE(healthInRange(fixtureSkill("Empty"), 100, 100));
    // Both morale bounds are inclusive: 10 and 50 pass, 9 and 51 do not.
    EXPECT_FALSE(moraleInRange(reckoning, 9.0f));
    EXPECT_TRUE(moraleInRange(reckoning, 10.0f));
    EXPECT_TRUE(moraleInRange(reckoning, 50.0f));
    EXPECT_FALSE(moraleInRange(reckoning, 51.0f));
}

TEST_F(SkillRules, DamageTypeItemRequirementsAndEnhancing) {
    EXPECT_EQ(getDamageType(fixtureSkill("Melee")), DamageType::Fire);
    EXPECT_EQ(getDamageType(fixtureSkill("Volley")), DamageType::Cold);
    EXPECT_EQ(getDamageType(fixtureSkill("Empty")), DamageType::Physical);
    EXPECT_TRUE(grantsItemRequirement(fixtureSkill("Gifted"), ItemRequirement::Cape));
    EXPECT_FALSE(grantsItemRequirement(fixtureSkill("Gifted"), ItemRequirement::Shield));

    const SkillDefinition& empower = fixtureSkill("Empower");
    SkillBase brawl, other;
    brawl.definition = &fixtureSkill("Brawl");
    other.definition = &fixtureSkill("Strike");
    DatabaseEntry* poison = fixtureEntry("Poison");
    DatabaseEntry* stun = fixtureEntry("Stun");
    // Either ground is enough: the skill is Brawl, or the effect is Poison. Strike therefore fails
    // alone but passes along with Poison, and Stun without a skill meets neither.
    EXPECT_TRUE(canEnhance(empower, &brawl, nullptr, false));
    EXPECT_FALSE(canEnhance(empower, &other, nullptr, false));
    EXPECT_TRUE(canEnhance(empower, &other, poison, false));
    EXPECT_TRUE(canEnhance(empower, nullptr, poison, false));
    EXPECT_FALSE(canEnhance(empower, nullptr, stun, false));
    EXPECT_FALSE(canEnhance(empower, nullptr, nullptr, false));
    // A skill that names nothing enhances everything, unless told otherwise.
    EXPECT_TRUE(canEnhance(fixtureSkill("Empty"), nullptr, nullptr, false));
    EXPECT_FALSE(canEnhance(fixtureSkill("Empty"), nullptr, stun, true));
}
