// Actors set up from a monster type on the monster fixture: the hall they
// stand in, the base stats by level and world difficulty, the person rule,
// hiding in groups and the spending of skill points; then what a fresh actor
// holds and the answers it gives in place of the sentient's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/SkillDefinition.h"
#include "server/GameSystems.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Spawner.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "shared/DamageRangeList.h"
#include "worldgen/SpawnSystem.h"

namespace {

// Builds actors from monster types and compares what they hold with figures worked out here apart
// from the game: Growth, grown and half redo the level growth and rounding, and kDifficulties
// holds the factor tables. A MonsterWorld comes first in each test, because the setup and the
// checks read globals such as gWorld, gGame and gRandomSystem. Setup draws on the world's
// difficulty, the skill definitions and the flag left by the previous spawn, so a test changes
// these before it makes the actor. Most actors stay outside the game, owned by the unique_ptr that
// makeActor returns; tests that need an actor among the entities create it with new and pass it to
// addEntity.
std::unique_ptr<Actor> makeActor(const char* typeName, int32_t level, bool restoring = false) {
    auto actor = std::make_unique<Actor>();
    actor->setupFromMonsterEntry(MonsterWorld::type(typeName), level, restoring);
    return actor;
}

// The growth record of the monster class and the brute's own factors, as
// the fixture gives them.
struct Growth {
    int32_t base;
    float perLevel;
    // The growth is cut to a whole number before the base is added, so fractions are lost at each
    // level. Dexterity at level 20 is 9 + int(1.75 x 19 = 33.25) = 42, and Vitality is 14 +
    // int(47.5) = 61. Levels 0 and 1 both give the bare base.
    int32_t at(int32_t level) const { return level <= 1 ? base : base + int32_t(perLevel * float(level - 1)); }
};
constexpr Growth kDexterity{9, 1.75f}, kVitality{14, 2.5f};

// Unlike Growth::at this keeps the fraction, because the difficulty factor is applied before the
// one rounding. Resistance at level 20 grows to 2 + 19 x 1.5 = 30.5, and cutting it here would
// spoil the product. Levels below 2 give the base.
float grown(float base, float perLevel, int32_t level) { return level < 2 ? base : base + float(level - 1) * perLevel; }
// Rounds to the nearest whole number with halves going up, so 70.5 becomes 71. A plain cast would
// drop the half.
int32_t half(float value) { return int32_t(std::floor(value + 0.5f)); }

struct Difficulty {
    float armor, defense, attack, health, damage, resistance, move;
};
// The row is picked by gWorld->difficulty, 0 to 3, and the columns follow the field order of
// Difficulty. Row 0 is all ones, so there the plain growth shows without any scaling.
const Difficulty kDifficulties[] = {
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    {1.5f, 1.4f, 1.3f, 1.6f, 1.2f, 1.25f, 1.1f},
    {2.5f, 2.2f, 1.9f, 2.8f, 1.7f, 1.75f, 1.2f},
    {3.5f, 3.1f, 2.7f, 4.2f, 2.3f, 2.5f, 1.3f},
};

TEST(ActorSetupTest, TheHallHasItsWallsPillarsAndSealedCell) {
    MonsterWorld world;
    ASSERT_TRUE(world.built());
    // The hall is level 0. It has to be loaded before the tile checks below can say anything about
    // its walls.
    ASSERT_TRUE(gWorld->isLevelLoaded(0));
    struct Tile {
        int32_t column, row;
        bool blocked;
    };
    // Blocked and open tiles are listed side by side, so neither a map that blocks everything nor
    // one that blocks nothing could pass. The cell is probed on its walls and inside, where the
    // floor must stay open.
    const Tile tiles[] = {
        {0, 0, true},   {15, 5, true},  {7, 15, true},  {5, 0, true},    // the outer walls
        {2, 7, true},   {4, 7, true},   {12, 7, true},                   // pillars
        {3, 7, false},  {13, 7, false}, {14, 7, false},                  // the gaps between them
        {10, 2, true},  {13, 5, true},  {11, 2, true},  {12, 5, true},   // the cell's walls
        {11, 3, false}, {12, 4, false},                                  // its inside
        {1, 1, false},  {7, 8, false},  {8, 8, false},  {14, 14, false}  // open floor
    };
    for (const Tile& t : tiles)
        EXPECT_EQ(gWorld->isPositionBlocked(HallTiles::at(t.column, t.row)), t.blocked) << t.column << "," << t.row;
}

TEST(ActorSetupTest, TheFixtureTypesAreLoadedWithTheirArchetypes) {
    MonsterWorld world;
    for (const char* name :
         {"MonsterFixtureBrute", "MonsterFixtureVillager", "MonsterFixtureKiller", "MonsterFixtureLurker"}) {
        const MonsterTypeDefinition* type = MonsterWorld::type(name);
        // Stops the test on a missing type, since the next check reads through the pointer.
        ASSERT_NE(type, nullptr) << name;
        EXPECT_NE(type->archetype, nullptr) << name;
    }
    // The killer's delay for raising its victims and the villager's npc mark come from the
    // archetype, not from the type itself, so these two lines also show that the right archetype
    // was linked.
    EXPECT_FLOAT_EQ(MonsterWorld::type("MonsterFixtureKiller")->archetype->victimRaiseDeadTime, 6.0f);
    EXPECT_TRUE(MonsterWorld::type("MonsterFixtureVillager")->archetype->npc);
}

}  // namespace

TEST(ActorSetupTest, TheBruteGrowsByTheTableAtEveryLevelAndDifficulty) {
    MonsterWorld world;
    // Archetype plus type resistances: Physical 3, Fire 5 + 2, Cold 7,
    // Poison 11, Lightning 13, Magic 17 + 4.
    const int32_t ownResistance[6] = {3, 7, 7, 11, 13, 21};
    for (int32_t difficulty = 0; difficulty < 4; ++difficulty) {
        const Difficulty& d = kDifficulties[difficulty];
        // Set before the brute is made, because the factors go into its stats during setup.
        gWorld->difficulty = difficulty;
        // Levels 0 and 1 share the same grown values but not the same health, which also counts
        // the level itself: on difficulty 0, level 0 gives 3 x 14 x 1.5 = 63, and level 1 gives
        // (42 + 5) x 1.5 = 70.5, so 71.
        for (int32_t level : {0, 1, 5, 20}) {
            SCOPED_TRACE(testing::Message() << "difficulty " << difficulty << " level " << level);
            auto brute = makeActor("MonsterFixtureBrute", level);
            const StatArray& s = brute->stats();
            const int32_t dexterity = kDexterity.at(level), vitality = kVitality.at(level);
            EXPECT_EQ(s.get(CharacterStat::Dexterity), dexterity);
            // The class: Defense and Attack 1 per Dexterity, Health 3 per
            // Vitality and 5 per level.
            EXPECT_EQ(s.get(CharacterStat::MaxHealth), half(float(3 * vitality + 5 * level) * 1.5f * d.health));
            // A new monster starts at full health, so its current health must have been filled
            // after the maximum got its level and difficulty factors.
            EXPECT_EQ(brute->health(), brute->maxHealth());
            // Armor is cut, not rounded, unlike the other scaled stats here. At level 5 on
            // difficulty 0 it is 1.2 x 18 = 21.6, which gives 21 where half would give 22.
            EXPECT_EQ(s.get(CharacterStat::Armor), int32_t(1.2f * grown(6.0f, 3.0f, level) * d.armor));
            // Defense and Attack start from the whole Dexterity, already cut by Growth::at. At
            // level 5 that is 16, so on difficulty 0 Defense is 14.4, rounded to 14, and Attack is
            // 17.6, rounded to 18.
            EXPECT_EQ(s.get(CharacterStat::Defense), half(d.defense * (float(dexterity) * 0.9f)));
            EXPECT_EQ(s.get(CharacterStat::Attack), half(d.attack * (float(dexterity) * 1.1f)));
            // Both ends of the damage range are grown and rounded on their own. At level 5 on
            // difficulty 3 they are 6 x 2.3 = 13.8, so 14, and 11 x 2.3 = 25.3, so 25.
            EXPECT_EQ(s.get(CharacterStat::MinDamage), half(grown(2.0f, 1.0f, level) * d.damage));
            EXPECT_EQ(s.get(CharacterStat::MaxDamage), half(grown(5.0f, 1.5f, level) * d.damage));
            // Only the grown share is scaled by the difficulty and rounded; the brute's own
            // resistances are added afterwards as they are. At level 5 on difficulty 1 the share
            // is 1.25 x 8 = 10, so Fire ends at 10 + 7 = 17.
            const int32_t grownResistance = half(d.resistance * grown(2.0f, 1.5f, level));
            // Physical gets no grown share at all, so it stays at 3 whatever the level and
            // difficulty. That is why the loop below starts at 1.
            EXPECT_EQ(s.get(CharacterStat::ResistancePhysical), ownResistance[0]);
            // Relies on the resistance stats lying next to each other in CharacterStat, in the
            // same order as ownResistance. Reordering either one would compare the wrong types.
            for (int32_t type = 1; type < 6; ++type)
                EXPECT_EQ(s.get(CharacterStat::ResistancePhysical + type), grownResistance + ownResistance[type])
                    << "type " << type;
            EXPECT_EQ(s.get(CharacterStat::Movement), half(d.move * 100.0f));
            // The same bounds hold on all four difficulties, so the sprint speed does not take the
            // move factor that the Movement stat above takes.
            EXPECT_GE(brute->sprintSpeed(), 130);
            EXPECT_LE(brute->sprintSpeed(), 150);
            // Skill1 carries the actor's level but is never below 1, so a level 0 brute still has
            // 1 there.
            EXPECT_EQ(s.get(CharacterStat::Skill1), std::max(level, 1));
        }
    }
}

TEST(ActorSetupTest, APersonWithAnNpcTypeIgnoresTheDifficultyTables) {
    MonsterWorld world;
    // The highest difficulty is used because its factors lie furthest from 1: a table wrongly
    // applied to the villager, or left out for the wanderer, shows at once.
    gWorld->difficulty = 3;
    const Difficulty& d = kDifficulties[3];
    // MonsterAttributesNpcBase: Dexterity 8 + 1.5, Vitality 10 + 2.0, armour
    // 4 + 2.5, damage 1 + 0.75 .. 3 + 1.25, resistance 1 + 1.0.
    const int32_t level = 5;
    // Four steps of growth above level 1, cut as in Growth::at: Dexterity 8 + 6 = 14 and Vitality
    // 10 + 8 = 18.
    const int32_t dexterity = 8 + int32_t(1.5f * 4), vitality = 10 + int32_t(2.0f * 4);
    for (const char* name : {"MonsterFixtureVillager", "MonsterFixtureWanderer"}) {
        SCOPED_TRACE(name);
        const bool person = std::string(name) == "MonsterFixtureVillager";
        // Ones everywhere except the move factor, which a person shares with the monsters. With it
        // the villager's health is 56 x 1.3 = 72.8, so 73, while the wanderer's is 72.8 x 4.2 =
        // 305.76, so 306.
        const Difficulty none{1, 1, 1, 1, 1, 1, d.move};
        const Difficulty& f = person ? none : d;
        auto actor = makeActor(name, level);
        // The two types share the same growth figures, so this answer is what separates them in
        // the checks that follow.
        EXPECT_EQ(actor->usesPersonStats(), person);
        const StatArray& s = actor->stats();
        // The person class: Health 2 per Vitality and 4 per level.
        EXPECT_EQ(s.get(CharacterStat::MaxHealth), half(float(2 * vitality + 4 * level) * 1.3f * f.health));
        EXPECT_EQ(s.get(CharacterStat::Armor), int32_t(0.8f * grown(4.0f, 2.5f, level) * f.armor));
        EXPECT_EQ(s.get(CharacterStat::Defense), half(f.defense * (float(dexterity) * 1.1f)));
        EXPECT_EQ(s.get(CharacterStat::Attack), half(f.attack * (float(dexterity) * 0.7f)));
        EXPECT_EQ(s.get(CharacterStat::MaxDamage), half(grown(3.0f, 1.25f, level) * f.damage));
        // The fixed 4 is added after scaling and rounding. The villager has 5 + 4 = 9; the
        // wanderer has 2.5 x 5 = 12.5, rounded to 13, plus 4, which makes 17.
        EXPECT_EQ(s.get(CharacterStat::ResistanceCold), half(f.resistance * grown(1.0f, 1.0f, level)) + 4);
        // The move speed follows the world whoever walks.
        EXPECT_EQ(s.get(CharacterStat::Movement), half(d.move * 90.0f));
    }
}

TEST(ActorSetupTest, LurkersHideInGroups) {
    MonsterWorld world;
    // Over many lurkers set up one after another: one whose predecessor hid
    // hides with 0.2 + 0.5, any other with 0.2.
    int32_t afterHidden = 0, hiddenAfterHidden = 0, afterOpen = 0, hiddenAfterOpen = 0;
    bool previous = false;
    // With these chances the share of hidden lurkers settles at 0.2 / (1 - 0.5) = 0.4, so about
    // 480 of the 1200 follow a hidden one and 720 an open one, enough to measure both rates.
    for (int32_t i = 0; i < 1200; ++i) {
        auto lurker = makeActor("MonsterFixtureLurker", 3);
        const bool hidden = (lurker->flags() & EntityFlag::Hidden) != 0;
        // The game's flag must follow each fresh lurker at once, since the next setup takes its
        // chance from it.
        EXPECT_EQ(gGame->previousSpawnHid(), hidden);
        // The first lurker is left out of the counts, because the test has not seen what came
        // before it.
        if (i > 0) {
            (previous ? afterHidden : afterOpen) += 1;
            (previous ? hiddenAfterHidden : hiddenAfterOpen) += hidden;
        }
        previous = hidden;
    }
    // Keeps the division below away from zero and from a sample too small to judge. The tolerances
    // are more than three standard deviations wide at the expected sample sizes.
    ASSERT_GT(afterHidden, 100);
    EXPECT_NEAR(double(hiddenAfterHidden) / afterHidden, 0.7, 0.07);
    EXPECT_NEAR(double(hiddenAfterOpen) / afterOpen, 0.2, 0.05);

    // A monster that never hides clears the flag; a restored one neither
    // reads nor sets it.
    gGame->setPreviousSpawnHid(true);
    // The lurker is thrown away at once; what counts is that the flag set above outlives a
    // restoring setup.
    makeActor("MonsterFixtureLurker", 3, true);
    EXPECT_TRUE(gGame->previousSpawnHid());
    auto brute = makeActor("MonsterFixtureBrute", 3);
    EXPECT_FALSE(gGame->previousSpawnHid());
    EXPECT_EQ(brute->flags() & EntityFlag::Hidden, 0u);
}

TEST(ActorSetupTest, SkillPointsGoToTheCheapestSkillFirst) {
    MonsterWorld world;
    // Starting points 2, then 1 a level and 1 more for each five levels:
    // 2 at level 1, 7 at level 5, 55 at level 20. Lunge costs 1, 2, 3 up
    // to 3; Howl 2 a point up to 5; Hide costs nothing and has no top, so
    // it rises once; the bite is basic and rises once.
    struct Row {
        int32_t level, lunge, howl;
    };
    for (const Row& row : {Row{1, 1, 0}, Row{5, 2, 2}, Row{20, 3, 5}}) {
        SCOPED_TRACE(row.level);
        auto brute = makeActor("MonsterFixtureBrute", row.level);
        const std::vector<SkillBase*>& list = brute->skills()->skills;
        // The list must have exactly four skills before it is indexed. Its order also fixes the
        // stats: the skill at place j keeps its points in Skill2 + j, as Skill1 is taken by the
        // level.
        ASSERT_EQ(list.size(), 4u);
        const char* names[] = {"SkillMonsterBite", "SkillMonsterLunge", "SkillMonsterHowl", "SkillMonsterHide"};
        for (size_t j = 0; j < 4; ++j) EXPECT_EQ(list[j]->definition->getEntry()->name, names[j]);
        const StatArray& s = brute->stats();
        EXPECT_EQ(s.get(CharacterStat::Skill2), 1);
        // At level 1, Lunge takes 1 of the 2 points and the next purchase costs 2, so 1 point is
        // left over. At level 5 the 7 points go on Lunge for 1 + 2 and two points of Howl for 4.
        // At level 20 both reach their top for 6 + 10 = 16 points, and what remains is not spent.
        EXPECT_EQ(s.get(CharacterStat::Skill3), row.lunge);
        EXPECT_EQ(s.get(CharacterStat::Skill4), row.howl);
        EXPECT_EQ(s.get(CharacterStat::Skill5), 1);
        // The added skills read their level from those stats.
        EXPECT_EQ(list[1]->getEffectiveLevel(false), row.lunge);
        EXPECT_EQ(list[2]->getEffectiveLevel(false), row.howl);
    }
}

// Content may give a skill a cost below 0 and no top level: its points are
// free, so it rises once and the spending ends.
TEST(ActorSetupTest, ASkillCostingLessThanNothingRisesOnceAndTheSpendingEnds) {
    MonsterWorld world;
    SkillDefinition* howl = gGameData->findSkill("SkillMonsterHowl");
    ASSERT_NE(howl, nullptr);
    // The definition belongs to the shared game data, so both values are kept here and put back at
    // the end, or later tests could meet the changed skill.
    const int32_t baseCost = howl->baseCost, top = howl->maxSkillLevel;
    howl->baseCost = -2;
    howl->maxSkillLevel = 0;
    // The points are spent inside this call, so the definition has to be changed before it. With
    // no top level and a cost that never uses up the points, only the rule of rising once brings
    // the spending to an end.
    auto brute = makeActor("MonsterFixtureBrute", 5);
    // An EXPECT and not an ASSERT, so that a failure still reaches the two lines that restore the
    // definition.
    EXPECT_EQ(brute->stats().get(CharacterStat::Skill4), 1);
    howl->baseCost = baseCost;
    howl->maxSkillLevel = top;
}

TEST(ActorSetupTest, EnhancementsImmunitiesFactionsAndARestoredActor) {
    MonsterWorld world;
    auto killer = makeActor("MonsterFixtureKiller", 4);
    for (const char* name : {"EnhancementFixtureFury", "EnhancementFixtureHide"}) {
        const StatusEffect* effect = killer->findStatusEffectByName(name);
        ASSERT_NE(effect, nullptr) << name;
        // An enhancement from the actor's own type counts the actor itself as its inflicter.
        EXPECT_EQ(effect->inflicter(), killer.get());
    }
    EXPECT_NE(killer->findStatusEffectByName("StatusEffectBasicRegen"), nullptr);

    auto villager = makeActor("MonsterFixtureVillager", 2);
    DatabaseEntry* poison = gDatabase->findEntry("StatusEffectFixturePoison");
    EXPECT_TRUE(villager->isImmuneToStatusEffect(poison));
    // The killer serves as the counterpart: the poison is refused because of the villager's type,
    // not by every actor.
    EXPECT_FALSE(killer->isImmuneToStatusEffect(poison));
    EXPECT_TRUE(villager->npc());

    // Factions by entry name, one index each, shared by the same name.
    auto brute = makeActor("MonsterFixtureBrute", 2);
    auto lurker = makeActor("MonsterFixtureLurker", 2);
    EXPECT_EQ(gFactionSystem->getFactionEntryName(brute->factionIndex()), "FactionFixtureBeasts");
    EXPECT_EQ(brute->factionIndex(), lurker->factionIndex());
    // Different entry names must give different indexes. Without this, a system that handed the
    // same index to everyone would pass the check above.
    EXPECT_NE(brute->factionIndex(), killer->factionIndex());
    // An actor that was never set up from a type belongs to no faction, which is shown as -1.
    EXPECT_EQ(Actor().factionIndex(), -1);

    // A restored brute has no skill-point spending and no items of its own;
    // its stats still follow its level.
    auto restored = makeActor("MonsterFixtureBrute", 5, true);
    EXPECT_EQ(restored->stats().get(CharacterStat::Skill3), 0);
    // The level is still written to Skill1 in a restoring setup; only the bought skills stay at 0.
    EXPECT_EQ(restored->stats().get(CharacterStat::Skill1), 5);
    auto fresh = makeActor("MonsterFixtureBrute", 5);
    // The same level without restoring does buy Lunge, so the 0 above comes from the restoring
    // argument and not from a lack of points.
    EXPECT_GT(fresh->stats().get(CharacterStat::Skill3), 0);
    EXPECT_EQ(restored->stats().get(CharacterStat::Armor), fresh->stats().get(CharacterStat::Armor));
    EXPECT_EQ(restored->stats().get(CharacterStat::MaxHealth), fresh->stats().get(CharacterStat::MaxHealth));
}

// ---- Construction and the actor's own answers ----

TEST(ActorTestSlots, AFreshActorIsAGenericMonsterWithItsTimersSlotsAndSeed) {
    MonsterWorld world;
    auto actor = std::make_unique<Actor>();
    ASSERT_NE(actor->characterClass(), nullptr);
    EXPECT_EQ(actor->characterClass()->getEntry()->name, "ClassMonsterGeneric");
    // Its seed is the last state stream 0 took while it was made.
    EXPECT_EQ(actor->seed(), gRandomSystem->state(0));
    int32_t registered = 0;
    // Counts how often the five timers appear among the registered ones. A timer left out would
    // bring the sum below 5, and one registered twice would raise it.
    for (const CountdownTimer* timer : actor->timers())
        registered += timer == &actor->death().deathTimer() || timer == &actor->activityCheckTimer() ||
                      timer == &actor->sensesTimer() || timer == &actor->hearingTimer() ||
                      timer == &actor->moraleTimer();
    EXPECT_EQ(registered, 5);
    // The activity check runs from the start with a length between 0.5 and 0.6, while the death
    // timer waits until it is needed.
    EXPECT_TRUE(actor->activityCheckTimer().running);
    EXPECT_GE(actor->activityCheckTimer().length, 0.5f);
    EXPECT_LE(actor->activityCheckTimer().length, 0.6f);
    EXPECT_FALSE(actor->death().deathTimer().running);
    EXPECT_EQ(actor->inventory()->getGroup(InventoryGroupIndex::Equipment)->slotCount, 18);
    EXPECT_EQ(actor->inventory()->getGroup(InventoryGroupIndex::Loot)->slotCount, 8);
    const StatusEffect* regen = actor->findStatusEffectByName("StatusEffectBasicRegen");
    ASSERT_NE(regen, nullptr);
    EXPECT_EQ(regen->inflicter(), actor.get());
    EXPECT_EQ(actor->getEntityType(), EntityTypeCode::Actor);
    EXPECT_FALSE(actor->isVendor());
    // Two actors made one after the other draw different seeds.
    EXPECT_NE(Actor().seed(), actor->seed());
}

// However its creator placed it, an actor that enters the game stands on a
// grid spot of its own and knows its home; a home given before it entered
// stays.
TEST(ActorTestSlots, AnActorPlacedWithoutAnOriginGetsOneAndAHome) {
    MonsterWorld world;
    // The place lies 3 and 5 units off the tile's own position, which lets the checks tell the raw
    // place from the one the grid gives.
    const WorldPosition at{0, HallTiles::at(7, 8).x + 3.0f, HallTiles::at(7, 8).y + 5.0f, true};
    const WorldPosition elsewhere = HallTiles::at(1, 1);
    WorldPosition snapped = at;
    snapToGrid(snapped.x, snapped.y);
    // The ways a creator may leave an actor before it enters the game: a place alone, a place with
    // an origin, the usual setter with an origin, or a place with a home.
    enum class Placed { StoredOnly, StoredWithOrigin, Set, StoredWithHome };
    struct Row {
        const char* name;
        Placed placed;
        WorldPosition home;
    };
    // The expected home is the raw place without snapping, except in the last row, where the home
    // given earlier must win.
    const Row rows[] = {
        {"only a stored place, as a storm's creature", Placed::StoredOnly, at},
        {"a stored place and an origin, as a spawner's brood", Placed::StoredWithOrigin, at},
        {"a place set the usual way", Placed::Set, at},
        {"a stored place with a home given first, as a recruit", Placed::StoredWithHome, elsewhere},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* actor = new Actor();
        actor->setupFromMonsterEntry(MonsterWorld::type("MonsterFixtureGrunt"), 1, false);
        if (row.placed == Placed::Set)
            actor->setPosition(at);
        else
            actor->storePosition(at);
        if (row.placed == Placed::StoredWithOrigin || row.placed == Placed::Set) actor->setOrigin(at);
        if (row.placed == Placed::StoredWithHome) actor->setHomePosition(elsewhere);
        // Entering the game is the step under test: it must fill in what the creator left out, so
        // the origin and the home are read only after this call.
        ASSERT_GE(gGame->addEntity(actor, 0, false), 0);
        EXPECT_EQ(actor->origin().level, 0);
        // The origin is snapped even in the rows where the unsnapped place was given as the
        // origin.
        EXPECT_EQ(actor->origin().x, snapped.x);
        EXPECT_EQ(actor->origin().y, snapped.y);
        ASSERT_TRUE(actor->hasHomePosition());
        EXPECT_EQ(actor->homePosition().level, row.home.level);
        EXPECT_EQ(actor->homePosition().x, row.home.x);
        EXPECT_EQ(actor->homePosition().y, row.home.y);
        // Takes the actor out of the game again, so that the next row finds the same spot free.
        gGame->deleteEntity(actor, true);
    }
}

TEST(ActorTestSlots, ExtraPlayersShareABlowAndTheDivisorNeverFallsBelowOne) {
    MonsterWorld world;
    for (int32_t i = 0; i < 3; ++i) {
        auto* hero = new Player();
        hero->storePosition(HallTiles::at(2 + i, 2));
        ASSERT_GE(gGame->addEntity(hero, 0, false), 0);
    }
    // The players standing in the game set the divisor. Three of them make two extra, which is the
    // 2 in the sums below.
    ASSERT_EQ(gGame->roster().countPlayers(), 3);
    struct Row {
        float perPlayer;
        int32_t amount, taken;
    };
    // 100 / (2 x 0.5 + 1) = 50; 7 / 2 rounds up to 4; a negative growth
    // would divide by -3: it counts as 1.
    for (const Row& row : {Row{0.5f, 100, 50}, Row{0.5f, 7, 4}, Row{-2.0f, 100, 100}, Row{0.0f, 30, 30}}) {
        SCOPED_TRACE(row.perPlayer);
        gGameData->monsterHealthIncreasePerExtraPlayer = row.perPlayer;
        // Level 20 gives the brute at least 425 health, far more than the largest blow of 100, so
        // the health lost is the whole blow after division.
        auto brute = makeActor("MonsterFixtureBrute", 20);
        const int32_t before = brute->health();
        ASSERT_GT(before, row.amount);
        brute->takeDamage(row.amount, nullptr, false, true, false, false, false, false);
        EXPECT_EQ(before - brute->health(), row.taken);
    }
}

TEST(ActorTestSlots, AttackTimeIsDrawnAtEveryCall) {
    MonsterWorld world;
    auto brute = makeActor("MonsterFixtureBrute", 3);
    // AttackTime 1.5 within a spread of 0.2, one draw of stream 0 each.
    std::vector<float> times;
    for (int32_t i = 0; i < 50; ++i) {
        const uint32_t before = gRandomSystem->state(0);
        times.push_back(brute->getBaseAttackTime());
        // Exactly one step of stream 0 for each call. A second draw would shift every later random
        // result on that stream.
        EXPECT_EQ(gRandomSystem->state(0), RandomSystem::stepValue(before));
        // The range is 1.2 to 1.8, with a small allowance for float rounding at its edges.
        EXPECT_GE(times.back(), 1.5f * 0.8f - 1e-4f);
        EXPECT_LE(times.back(), 1.5f * 1.2f + 1e-4f);
    }
    std::sort(times.begin(), times.end());
    // Fifty draws have to cover more than half of the 0.6 wide range, which a time fixed at setup
    // could not do.
    EXPECT_GT(times.back() - times.front(), 0.3f);
    EXPECT_FLOAT_EQ(Actor().getBaseAttackTime(), 1.5f);
}

TEST(ActorTestSlots, PurgesKillRewardsAndRarities) {
    MonsterWorld world;
    auto brute = makeActor("MonsterFixtureBrute", 3);
    EXPECT_TRUE(brute->canBePurged());
    brute->setMonsterRarity(MonsterRarity::Rare);
    EXPECT_TRUE(brute->canBePurged());
    EXPECT_FLOAT_EQ(brute->getKillExperienceMultiplier(), 4.0f);
    EXPECT_EQ(brute->getKillScore(), 40);
    // A monster that was already killed once gives no score again, whatever its rarity.
    brute->death().setKilledOnce(true);
    EXPECT_EQ(brute->getKillScore(), 0);
    for (int32_t rarity :
         {int32_t(MonsterRarity::Unique), int32_t(MonsterRarity::Legend), int32_t(MonsterRarity::Boss)}) {
        brute->setMonsterRarity(rarity);
        EXPECT_TRUE(brute->isUniqueMonster());
        EXPECT_FALSE(brute->canBePurged());
    }
    // Back to a purgeable rarity first, so that the quest mark alone decides the next answer. It
    // is cleared in the same way before the summoned mark is tried.
    brute->setMonsterRarity(MonsterRarity::Normal);
    brute->setQuestUnique(true);
    EXPECT_FALSE(brute->canBePurged());
    brute->setQuestUnique(false);
    brute->setSummoned(true);
    EXPECT_TRUE(brute->isPet());
    EXPECT_FALSE(brute->canBePurged());
    EXPECT_FALSE(makeActor("MonsterFixtureVillager", 3)->canBePurged());
}

TEST(ActorTestSlots, DamageFormulaVariablesAndScaling) {
    MonsterWorld world;
    auto killer = makeActor("MonsterFixtureKiller", 3);
    // Physical 10..20 at 0.8 of itself, and Cold 0.2 of the physical range.
    DamageRangeList list;
    list.add(DamageType::Physical, 10, 20);
    killer->scaleDamage(list);
    // Both entries are looked up after the scaling, since the Cold one is only created by it.
    const DamageRange* physical = list.find(DamageType::Physical);
    const DamageRange* cold = list.find(DamageType::Cold);
    ASSERT_NE(physical, nullptr);
    ASSERT_NE(cold, nullptr);
    EXPECT_FLOAT_EQ(physical->min, 8.0f);
    EXPECT_FLOAT_EQ(physical->max, 16.0f);
    // Cold is taken from the physical range before that is scaled: 0.2 of 10..20 is 2..4. Taken
    // from the scaled 8..16 it would be 1.6..3.2.
    EXPECT_FLOAT_EQ(cold->min, 2.0f);
    EXPECT_FLOAT_EQ(cold->max, 4.0f);
    EXPECT_EQ(list.find(DamageType::Fire), nullptr);

    auto brute = makeActor("MonsterFixtureBrute", 3);
    EXPECT_EQ(brute->applyFormulaVariable(CharacterStat::MinDamage, 1, 1), 1 + brute->getBaseMinDamage());
    EXPECT_EQ(brute->applyFormulaVariable(CharacterStat::MaxDamage, 1, 1), 1 + brute->getBaseMaxDamage());
    // The variable adds the brute's own 17 + 4 for Magic, without the share grown by level. With a
    // last argument of 0, as in the next check, nothing is added.
    EXPECT_EQ(brute->applyFormulaVariable(CharacterStat::ResistanceMagic, 2, 1), 2 + 21);
    EXPECT_EQ(brute->applyFormulaVariable(CharacterStat::ResistanceMagic, 2, 0), 2);
    // Movement replaces the value passed in instead of adding to it: 7 becomes 100, and the sprint
    // speed once the actor sprints.
    EXPECT_EQ(brute->applyFormulaVariable(CharacterStat::Movement, 7, 1), 100);
    brute->setSprinting(true);
    EXPECT_EQ(brute->applyFormulaVariable(CharacterStat::Movement, 7, 1), brute->sprintSpeed());
    // Sprinting alone changes the formula's answer; the stored stat is checked only after this
    // recalculation.
    brute->recalculateStats(false);
    EXPECT_EQ(brute->stats().get(CharacterStat::Movement), brute->sprintSpeed());
    EXPECT_FLOAT_EQ(brute->getStrengthDamageFactor(), 0.0f);
}

TEST(ActorTestSlots, ARarityChangeTakesTheOldEffectAndModelAway) {
    MonsterWorld world;
    auto* brute = new Actor();
    brute->setupFromMonsterEntry(MonsterWorld::type("MonsterFixtureBrute"), 4, false);
    brute->storePosition(HallTiles::at(6, 10));
    ASSERT_GE(gGame->addEntity(brute, 0, false), 0);
    // Kept before any rarity is given, because both later maximums are measured against the plain
    // one.
    const int32_t plainHealth = brute->maxHealth();
    // Reads the attached children afresh at each call and skips pointers whose entity is gone, so
    // a removed mark no longer shows.
    auto models = [&] {
        std::vector<std::string> names;
        for (const SafePointer<Entity>& child : brute->attachedEntities())
            if (child.get()) names.push_back(child->modelName());
        return names;
    };
    gSpawnSystem->changeMonsterRarity(brute, MonsterRarity::Rare);
    EXPECT_EQ(brute->monsterRarity(), MonsterRarity::Rare);
    EXPECT_NE(brute->findStatusEffectByName("EnhancementRarityRare"), nullptr);
    // One and a half times the plain health in whole numbers with halves going up: 71 gives (213 +
    // 1) / 2 = 107.
    EXPECT_EQ(brute->maxHealth(), (plainHealth * 3 + 1) / 2);
    EXPECT_EQ(models(), std::vector<std::string>{"Models/Effects/rareMark.mdl"});
    gSpawnSystem->changeMonsterRarity(brute, MonsterRarity::Boss);
    EXPECT_EQ(brute->findStatusEffectByName("EnhancementRarityRare"), nullptr);
    EXPECT_NE(brute->findStatusEffectByName("EnhancementRarityBoss"), nullptr);
    // Three times the plain health and not three times the Rare one, which shows that the old
    // bonus was taken off before the new one was added.
    EXPECT_EQ(brute->maxHealth(), plainHealth * 3);
    EXPECT_EQ(models(), std::vector<std::string>{"Models/Effects/bossMark.mdl"});
    EXPECT_FALSE(gGame->spawner().isGargoyleStatue(brute));
    brute->setGargoyleStatue(true);
    EXPECT_TRUE(gGame->spawner().isGargoyleStatue(brute));
}
