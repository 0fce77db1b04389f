// The fighting, wandering, homing and following behaviours on the monster
// fixture: one table of their edge cases, each row on a fresh hall.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "server/ClassedHero.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/behaviors/BehaviorApproach.h"
#include "server/behaviors/BehaviorIdle.h"
#include "server/behaviors/BehaviorLeader.h"
#include "server/behaviors/BehaviorMelee.h"
#include "server/behaviors/BehaviorRanged.h"
#include "server/behaviors/BehaviorReturnHome.h"
#include "server/behaviors/BehaviorUseSkill.h"
#include "server/creatures/Skill.h"

namespace {

// Plays small scripted scenes against the creature behaviours that fight, wander, go home or
// follow a leader, and checks what they decide right at their limits. The single test walks a
// table of named lambdas and builds a new scene for each, so rows share no actors of their own
// making. A row either calls canStart, start, update and stop on one behaviour by hand, or lets
// the actor choose among its stack through the scene's tick. Walks are not waited for: the row
// raises event 5 for an arrival and event 4 for a failed walk itself. The clock moves only when a
// row asks for it.
constexpr float kTick = 0.05f;

// A hero whose action target the test chooses (the hero's own commands set
// it in the game).
class TalkingHero : public Player {
public:
    Entity* getActionTarget() const override { return talkingTo; }
    // Not owned. It is null until a row sets it, so a new hero has no action target.
    Entity* talkingTo = nullptr;
};

// Owns the world for the length of one row and gives the lambdas short helpers to place, move and
// tick entities. The static helpers work on the actor passed in or on the global game, so they
// need no scene object, but they belong inside the life of one.
class BehaviorScene {
public:
    Actor* monster(const char* typeName, float x, float y) { return MonsterWorld::placeMonster(typeName, x, y); }
    Player* hero(float x, float y) { return addClassedHero("Warrior", WorldPosition{0, x, y, true}); }
    // Built by hand rather than through addClassedHero, because the rows need the subclass that
    // overrides getActionTarget. Class, position and stats are all set before the hero joins the
    // game.
    TalkingHero* talkingHero(float x, float y) {
        auto* hero = new TalkingHero();
        hero->setClass(gGameData->findCharacterClassIndex("Warrior"), false);
        hero->storePosition(WorldPosition{0, x, y, true});
        hero->recalculateStats(true);
        gGame->addEntity(hero, 0, false);
        return hero;
    }
    // The actor's behaviour of the class, from its own stack.
    template <class T>
    static T* find(Actor* actor) {
        // Walks the stack in order and returns the first entry of the class. With none it returns
        // null, which is why rows assert the result before using it.
        for (const BehaviorPtr& behavior : actor->behaviors())
            if (auto* found = dynamic_cast<T*>(behavior.get())) return found;
        return nullptr;
    }
    // A fresh behaviour of the type with the named data entry and the named
    // monster entry read, appended to the actor's stack.
    template <class T>
    static T* add(Actor* actor, int32_t type, const char* dataEntry, const char* monsterEntry) {
        // Both entries are read before the owner is set and before the behaviour joins the stack.
        // The append puts it last, and place matters: an earlier entry that can start takes over
        // from a later one unless that one is busy.
        BehaviorPtr made = createBehavior(type);
        // A null name skips the read, so the behaviour keeps the values it was created with.
        if (dataEntry) made->loadData(gDatabase->findEntry(dataEntry));
        if (monsterEntry) made->loadMonsterData(gDatabase->findEntry(monsterEntry));
        made->setOwner(actor);
        actor->behaviors().push_back(std::move(made));
        // The local pointer was moved from, so the object is reached through the stack. The cast
        // gives null when the type code makes something other than the requested class.
        return dynamic_cast<T*>(actor->behaviors().back().get());
    }
    static void clearStack(Actor* actor) {
        // The current behaviour is dropped before the list is emptied. The other way round, the
        // actor would for a moment have a current behaviour that its stack no longer holds.
        actor->clearCurrentBehavior();
        actor->behaviors().clear();
    }
    static void move(Entity* entity, float dx, float dy) {
        // Works on a copy and stores it back, so the level and the remaining fields of the
        // position stay as they were.
        WorldPosition where = entity->position();
        where.x += dx;
        where.y += dy;
        entity->storePosition(where);
    }
    static void place(Entity* entity, const WorldPosition& where) { entity->storePosition(where); }
    // The game clock and the behaviours of the actors, one tick.
    static void tick(std::initializer_list<Actor*> actors) {
        // The clock moves once, before the first actor runs, so all actors of one call see the
        // same time.
        gGame->clock().seconds += kTick;
        gGame->clock().normalize();
        for (Actor* actor : actors) actor->runBehaviors(kTick);
    }
    // Moves the clock alone: no behaviour runs and no timer counts down. Rows that call update by
    // hand use it to let game time pass.
    static void advanceClock(float seconds) {
        gGame->clock().seconds += seconds;
        gGame->clock().normalize();
    }

private:
    MonsterWorld world_;
};

// One row: the name becomes the trace printed with a failure, and run plays the scene.
struct BehaviorCase {
    const char* name;
    std::function<void(BehaviorScene&)> run;
};

using S = BehaviorScene;

// A failing ASSERT returns from the lambda it stands in, not from the test, so the rows after it
// are still played.
const BehaviorCase kCases[] = {
    {"Melee with ChaseTime 0 never gives up a fleeing target; the grunt's ChaseTime 3 gives up after 3 s",
     [](S& s) {
         Actor* patient = s.monster("MonsterFixtureGrunt", 300, 300);
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 400);
         // The hero stands midway between the two monsters in y and 40 to the right of both, so
         // his flight looks the same to each and only their chase limits differ.
         Player* hero = s.hero(340, 350);
         // The patient loses its own stack and gets a Melee with a limit of 0. The grunt keeps the
         // one its archetype gave it, with a limit of 3.
         S::clearStack(patient);
         auto* endless = S::add<BehaviorMelee>(patient, ActorBehavior::Melee, nullptr, "BehaviorTestChaser");
         auto* limited = S::find<BehaviorMelee>(grunt);
         ASSERT_NE(limited, nullptr);
         ASSERT_EQ(endless->chaseTimeLimit(), 0.0f);
         ASSERT_EQ(limited->chaseTimeLimit(), 3.0f);
         patient->hate().setCurrentTarget(hero);
         grunt->hate().setCurrentTarget(hero);
         endless->start();
         limited->start();
         int32_t gaveUpAt = -1;
         // 400 ticks are 20 s, far beyond the limit of 3 s, so a limit of 0 that was taken as a
         // number of seconds would show.
         for (int32_t i = 0; i < 400; ++i) {
             // Straight away from both along +x, 1.5 a tick: fleeing.
             S::move(hero, 1.5f, 0.0f);
             S::advanceClock(kTick);
             endless->update(kTick);
             limited->update(kTick);
             // Keeps the first index only. Should the grunt not give up at all, -1 stays and fails
             // the lower bound below.
             if (gaveUpAt < 0 && limited->gaveUp()) gaveUpAt = i;
         }
         EXPECT_TRUE(endless->chasing());
         EXPECT_FALSE(endless->gaveUp());
         EXPECT_TRUE(endless->shouldContinue());
         // The first of the 400 updates has no earlier position to compare with, so the chase
         // lasts 399 ticks, 19.95 s.
         EXPECT_NEAR(endless->chaseTime(), 399 * kTick, 0.01f);
         EXPECT_TRUE(patient->sprinting());
         // The first update only sees the hero; it flees from the second on,
         // and the limit is passed once the chase lasted above 3 s (60 ticks).
         EXPECT_GE(gaveUpAt, 60);
         // After index i the chase has lasted i times 0.05 s: 3.0 at 60 and 3.05 at 61. Float
         // rounding decides whether 60 already counts as above 3, so both are accepted.
         EXPECT_LE(gaveUpAt, 61);
         EXPECT_FALSE(limited->shouldContinue());
     }},
    {"a target is fleeing when it moves at least 1.0 within 90 degrees (inclusive) of straight away",
     [](S& s) {
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(500, 300);
         S::clearStack(grunt);
         auto* melee = S::add<BehaviorMelee>(grunt, ActorBehavior::Melee, nullptr, "BehaviorTestChaser");
         grunt->hate().setCurrentTarget(hero);
         struct Step {
             float dx, dy;
             // The expected result: whether this step alone turns the Melee into a chase.
             bool flees;
         };
         // The owner looks along +x at the hero.
         const Step steps[] = {
             {10.0f, 0.0f, true},    // straight away
             {0.0f, 10.0f, true},    // sideways, exactly 90 degrees
             {0.0f, -10.0f, true},   // sideways, the other side
             {-0.2f, 10.0f, false},  // a little towards: beyond 90 degrees
             {-10.0f, 0.0f, false},  // straight at it
             {0.9f, 0.0f, false},    // away, but less than 1.0
             {1.0f, 0.0f, true},     // away by exactly 1.0
         };
         // Each step isolates one condition. With the hero 200 away along +x, (-0.2, 10) is longer
         // than 1.0 but lies about 91 degrees from straight away, so the angle alone rules it out;
         // (0.9, 0) has the right direction and fails on length alone.
         for (const Step& step : steps) {
             SCOPED_TRACE(std::to_string(step.dx) + ", " + std::to_string(step.dy));
             // The hero goes back to the same spot before each step, otherwise the line from the
             // owner to him would turn and the sideways steps would no longer be at exactly 90
             // degrees.
             S::place(hero, WorldPosition{0, 500, 300, true});
             // Stop and start clear the chase and the remembered position of the step before. The
             // assertion after the first update checks that nothing was carried over.
             melee->stop();
             melee->start();
             melee->update(kTick);  // sees the hero where it stands
             ASSERT_FALSE(melee->chasing());
             S::move(hero, step.dx, step.dy);
             melee->update(kTick);
             EXPECT_EQ(melee->chasing(), step.flees);
         }
     }},
    {"a chase ends 2 game seconds after the last flight, but its sprint lasts until Melee stops",
     [](S& s) {
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(500, 300);
         S::clearStack(grunt);
         auto* melee = S::add<BehaviorMelee>(grunt, ActorBehavior::Melee, nullptr, "BehaviorTestChaser");
         grunt->hate().setCurrentTarget(hero);
         melee->start();
         melee->update(kTick);
         // A step of 5 along the line of sight counts as flight and marks the time from which the
         // 2 seconds run.
         S::move(hero, 5.0f, 0.0f);
         melee->update(kTick);
         ASSERT_TRUE(melee->chasing());
         EXPECT_TRUE(grunt->sprinting());  // SprintChance 1
         // The hero stands still: 2.0 s is not yet later than the last flight.
         S::advanceClock(2.0f);
         melee->update(kTick);
         EXPECT_TRUE(melee->chasing());
         // The comparison is strict: at 2.0 s the chase still holds, and one more tick, 2.05 s,
         // ends it.
         S::advanceClock(kTick);
         melee->update(kTick);
         EXPECT_FALSE(melee->chasing());
         // Chasing and sprinting are separate states. The end of the chase leaves the sprint on,
         // and stop is what takes it away.
         EXPECT_TRUE(grunt->sprinting());
         melee->stop();
         EXPECT_FALSE(grunt->sprinting());
     }},
    {"Melee strikes below two grid sizes edge to edge, again only after attack speed / 1000 + 0.05 s",
     [](S& s) {
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(500, 300);
         auto* melee = S::find<BehaviorMelee>(grunt);
         ASSERT_NE(melee, nullptr);
         grunt->hate().setCurrentTarget(hero);
         melee->start();
         // Distances here are measured between edges, so both radii are added to the centre
         // distance: a hero at 300 + radii + 64 leaves a gap of exactly 64.
         const float radii = grunt->radius() + hero->radius();
         // Exactly two grid sizes (64) apart edge to edge: no strike.
         S::place(hero, WorldPosition{0, 300 + radii + 64.0f, 300, true});
         melee->update(kTick);
         // The attack timer is started by a strike, so whether it runs tells whether one happened.
         EXPECT_FALSE(melee->attackTimer().running);
         S::place(hero, WorldPosition{0, 300 + radii + 63.0f, 300, true});
         melee->update(kTick);
         ASSERT_TRUE(melee->attackTimer().running);
         // An attack speed of 1000, for example, would give 1.05 s.
         const float wait = float(grunt->getStat(CharacterStat::AttackSpeed)) / 1000.0f + 0.05f;
         EXPECT_FLOAT_EQ(melee->attackTimer().length, wait);
         EXPECT_FLOAT_EQ(melee->attackTimer().remaining, wait);
         // Within the wait nothing starts again; the timer is only ticked by
         // the owner.
         melee->update(kTick);
         EXPECT_FLOAT_EQ(melee->attackTimer().remaining, wait);
         // Takes off exactly the value the timer was set to, so it reaches 0 without a rest and
         // the next update may strike and fill it again.
         grunt->tickBehaviorTimers(wait);
         EXPECT_EQ(melee->attackTimer().remaining, 0.0f);
         melee->update(kTick);
         EXPECT_FLOAT_EQ(melee->attackTimer().remaining, wait);
     }},
    {"a Melee strike whose animation plays is busy: an earlier behaviour waits until another animation "
     "replaces it",
     [](S& s) {
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(340, 300);
         S::clearStack(grunt);
         // Approach is added first and so comes before Melee in the stack. With the hero only 40
         // away it leaves the first choice to Melee.
         S::add<BehaviorApproach>(grunt, ActorBehavior::Approach, "BehaviorDataDefaultApproach", nullptr);
         auto* melee = S::add<BehaviorMelee>(grunt, ActorBehavior::Melee, nullptr, "ArchetypeFixtureGrunt");
         grunt->hate().setCurrentTarget(hero);
         S::tick({grunt});
         ASSERT_EQ(grunt->currentBehavior(), melee);
         ASSERT_TRUE(melee->waitingOnAnimation());
         EXPECT_EQ(grunt->animationName(), "attack");
         // The hero steps out of reach: Approach could start, but the strike
         // plays on.
         S::place(hero, WorldPosition{0, 600, 300, true});
         S::tick({grunt});
         EXPECT_EQ(grunt->currentBehavior(), melee);
         // Another animation replaces the strike: Melee notices it in its own
         // update, so the next selection may preempt it.
         grunt->playAnimation("idle", 1, 1, true);
         // Within a tick the choice is made before the update. This tick therefore still finds
         // Melee busy and keeps it, and only then does the update clear the wait, so a second tick
         // is needed for the change.
         S::tick({grunt});
         EXPECT_EQ(grunt->currentBehavior(), melee);
         EXPECT_FALSE(melee->waitingOnAnimation());
         S::tick({grunt});
         ASSERT_NE(grunt->currentBehavior(), nullptr);
         EXPECT_EQ(grunt->currentBehavior()->getType(), ActorBehavior::Approach);
     }},
    {"Ranged (80 to 300) does not start for a target at 301 and stops as soon as it comes nearer than 80",
     [](S& s) {
         Actor* slinger = s.monster("MonsterFixtureSlinger", 300, 300);
         // 601 - 300 is 301, one above the maximum. The later spot at 300 exactly is accepted, so
         // that end of the range is inclusive.
         Player* hero = s.hero(601, 300);
         auto* ranged = S::find<BehaviorRanged>(slinger);
         ASSERT_NE(ranged, nullptr);
         ASSERT_EQ(ranged->minFireRange(), 80.0f);
         ASSERT_EQ(ranged->maxFireRange(), 300.0f);
         slinger->hate().setCurrentTarget(hero);
         EXPECT_FALSE(ranged->canStart());
         S::place(hero, WorldPosition{0, 300, 600, true});
         EXPECT_TRUE(ranged->canStart());
         // Turned to another direction first, so that facing 0 after the tick proves that the shot
         // turned it.
         slinger->setFacing(6);
         S::tick({slinger});
         ASSERT_EQ(slinger->currentBehavior(), ranged);
         // One stone at once, facing the hero (straight up: +y is 0), then
         // the next after ProjAttackSpeed.
         EXPECT_EQ(ranged->target(), hero);
         EXPECT_EQ(slinger->facing(), 0);
         EXPECT_FLOAT_EQ(ranged->fireTimer().remaining, 1.5f);
         // 79.9 away, just under the minimum of 80.
         S::place(hero, WorldPosition{0, 300, 379.9f, true});
         EXPECT_FALSE(ranged->shouldContinue());
         S::tick({slinger});
         // The slinger keeps its full stack, so another behaviour may follow; all that is asked is
         // that Ranged is no longer current.
         EXPECT_NE(slinger->currentBehavior(), ranged);
     }},
    {"UseSkill with a skill that has no animation on the owner's model and no delayed effect ends after "
     "its start",
     [](S& s) {
         Actor* brute = s.monster("MonsterFixtureBrute", 300, 300);
         Player* hero = s.hero(340, 300);
         S::clearStack(brute);
         auto* use = S::add<BehaviorUseSkill>(brute, ActorBehavior::UseSkill, nullptr, nullptr);
         brute->hate().setCurrentTarget(hero);
         Skill* jab = brute->addSkillByDefinition("SkillFixtureJab");
         ASSERT_NE(jab, nullptr);
         // The skill is chosen outside the behaviour, before canStart and start are called by
         // hand. The assertion after it pins the choice to the jab.
         brute->skills()->chooseAISkill(brute);
         ASSERT_EQ(brute->skills()->aiChoice(), jab);
         ASSERT_TRUE(use->canStart());
         use->start();
         // The finished flag is still down here. The behaviour ends because it has nothing to wait
         // for: both animations are -1, meaning none.
         EXPECT_FALSE(use->finished());
         EXPECT_EQ(use->useAnimation(), -1);
         EXPECT_EQ(use->castAnimation(), -1);
         EXPECT_FALSE(use->shouldContinue());
         EXPECT_FALSE(use->isBusy());
     }},
    {"Idle with DontInterruptPatrol and no leader keeps Melee waiting while it walks; without it Melee "
     "preempts",
     [](S& s) {
         Player* hero = s.hero(500, 500);
         // Both passes run in one scene against the same hero. Each places its own grunt and ticks
         // only that one.
         for (const char* data : {"IdleDataFixturePatrol", "BehaviorDataDefaultIdle"}) {
             SCOPED_TRACE(data);
             const bool patrol = std::string(data) == "IdleDataFixturePatrol";
             Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 300);
             S::clearStack(grunt);
             // Melee comes before Idle in the stack, so it would win as soon as it has a target;
             // the patrol flag is what can hold it back.
             auto* melee = S::add<BehaviorMelee>(grunt, ActorBehavior::Melee, nullptr, "ArchetypeFixtureGrunt");
             auto* idle = S::add<BehaviorIdle>(grunt, ActorBehavior::Idle, data, "ArchetypeFixtureGrunt");
             // Up to its think and stay-still times (at most 1 s and 4 s) it
             // sets out for a spot.
             for (int32_t i = 0; i < 120 && !idle->wandering(); ++i) S::tick({grunt});
             ASSERT_TRUE(idle->wandering());
             ASSERT_EQ(grunt->currentBehavior(), idle);
             // The target is given only after the walk has begun. Earlier, Melee would have taken
             // over before there was a patrol to protect.
             grunt->hate().setCurrentTarget(hero);
             S::tick({grunt});
             // The two pointers have different classes, so one is cast to the base to give the
             // conditional a common type.
             EXPECT_EQ(grunt->currentBehavior(), patrol ? static_cast<BehaviorBase*>(idle) : melee);
             if (patrol) {
                 // The walk ends: now Melee takes over.
                 grunt->raiseEvent(5, nullptr);
                 S::tick({grunt});
                 EXPECT_EQ(grunt->currentBehavior(), melee);
             }
         }
     }},
    {"Idle stays current while returning home after the heroes left",
     [](S& s) {
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(500, 500);
         S::clearStack(grunt);
         auto* idle = S::add<BehaviorIdle>(grunt, ActorBehavior::Idle, "BehaviorDataDefaultIdle", nullptr);
         for (int32_t i = 0; i < 120 && !idle->wandering(); ++i) S::tick({grunt});
         ASSERT_TRUE(idle->wandering());
         // The arrival is handled at once, without a tick: the walk out turns into the walk home.
         grunt->raiseEvent(5, nullptr);  // at the spot
         ASSERT_TRUE(idle->returning());
         ASSERT_FALSE(idle->wandering());
         S::place(hero, WorldPosition{0, 1000, 1000, true});
         hero->setHealth(0);  // no living hero anywhere
         S::tick({grunt});
         EXPECT_EQ(grunt->currentBehavior(), idle);
         grunt->raiseEvent(5, nullptr);  // home again
         S::tick({grunt});
         // Idle is the only entry and does not start anew without a living hero, so the actor is
         // left with no current behaviour.
         EXPECT_EQ(grunt->currentBehavior(), nullptr);
     }},
    {"the idle sound chance of a covenant guard of rarity 5 is 0.75 times IdleSoundChance",
     [](S& s) {
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 300);
         auto* idle = S::find<BehaviorIdle>(grunt);
         ASSERT_NE(idle, nullptr);
         ASSERT_EQ(idle->idleSoundChanceSetting(), 0.5f);
         EXPECT_FLOAT_EQ(idle->idleSoundChance(false), 0.5f);
         EXPECT_FLOAT_EQ(idle->idleSoundChance(true), 0.75f);
         grunt->setCovenantGuard(true);
         grunt->setMonsterRarity(5);
         // A guard of rarity 5 is lowered to 0.375, while a plain monster of rarity 6 below is
         // raised to 0.75.
         EXPECT_FLOAT_EQ(idle->idleSoundChance(false), 0.75f * 0.5f);
         // The guard flag is taken off first, so the factors that follow come from the rarity
         // alone. Rarity 3, for example, gives 0.5 * 1.25 = 0.625.
         grunt->setCovenantGuard(false);
         for (const auto& [rarity, factor] :
              {std::pair{1, 1.1f}, {2, 1.1f}, {3, 1.25f}, {4, 1.25f}, {6, 1.5f}, {0, 1.0f}}) {
             grunt->setMonsterRarity(rarity);
             EXPECT_FLOAT_EQ(idle->idleSoundChance(false), 0.5f * factor) << rarity;
         }
     }},
    {"ReturnHome: an empty home lets it start at home and stop a tick later; 90 on each axis is within 100",
     [](S& s) {
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 300);
         S::clearStack(grunt);
         auto* home = S::add<BehaviorReturnHome>(grunt, ActorBehavior::ReturnHome, nullptr, nullptr);
         // Level -1 marks a home that has not been filled in yet. Such a home does not hold the
         // start back, and the start then takes over the monster's own home.
         ASSERT_EQ(home->home().level, -1);
         EXPECT_TRUE(home->canStart());
         S::tick({grunt});
         ASSERT_EQ(grunt->currentBehavior(), home);
         EXPECT_EQ(home->home().x, 300.0f);
         S::tick({grunt});
         EXPECT_NE(grunt->currentBehavior(), home);
         // About 127 away in a straight line, but inside the square of 100.
         S::place(grunt, WorldPosition{0, 390, 390, true});
         EXPECT_FALSE(home->canStart());
         // 101 on one axis is enough to be away from home, even with 0 on the other. The axes are
         // compared separately.
         S::place(grunt, WorldPosition{0, 401, 300, true});
         EXPECT_TRUE(home->canStart());
     }},
    {"ReturnHome gives up after more than 9 failed walks and does not start again where it gave up",
     [](S& s) {
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 300);
         S::clearStack(grunt);
         auto* home = S::add<BehaviorReturnHome>(grunt, ActorBehavior::ReturnHome, nullptr, nullptr);
         S::place(grunt, WorldPosition{0, 700, 300, true});
         S::tick({grunt});
         ASSERT_EQ(grunt->currentBehavior(), home);
         // Nine failures are still within the limit; the tenth, raised below, is the first above
         // it.
         for (int32_t i = 0; i < 9; ++i) grunt->raiseEvent(4, nullptr);
         EXPECT_FALSE(home->finished());
         EXPECT_EQ(home->failures(), 9);
         grunt->raiseEvent(4, nullptr);
         EXPECT_TRUE(home->finished());
         // A plain monster is not put home: it remembers the spot instead.
         EXPECT_FALSE(home->warpHomeOnStop());
         EXPECT_EQ(home->giveUpPosition().x, 700.0f);
         S::tick({grunt});
         EXPECT_NE(grunt->currentBehavior(), home);
         EXPECT_FALSE(home->canStart());
         // One unit away from the remembered spot is enough to try again.
         S::place(grunt, WorldPosition{0, 701, 300, true});
         EXPECT_TRUE(home->canStart());
     }},
    {"ReturnHome orders its walk again when a warp ended it; an actor's first position is its home",
     [](S& s) {
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 300);
         S::clearStack(grunt);
         auto* home = S::add<BehaviorReturnHome>(grunt, ActorBehavior::ReturnHome, nullptr, nullptr);
         S::place(grunt, WorldPosition{0, 700, 300, true});
         S::tick({grunt});
         ASSERT_EQ(grunt->currentBehavior(), home);
         ASSERT_TRUE(grunt->movement().moving());
         // A warp drops the walk without an event.
         grunt->warpTo(WorldPosition{0, 650, 300, true});
         // Since neither event 4 nor event 5 arrives, the behaviour has to notice by itself that
         // its actor stands still, or it would stay current without ever walking.
         ASSERT_FALSE(grunt->movement().moving());
         S::tick({grunt});
         EXPECT_EQ(grunt->currentBehavior(), home);
         EXPECT_TRUE(grunt->movement().moving());
         // On the town level the first leg ends 250 nearer home.
         EXPECT_LT(std::fabs(grunt->movement().pathGoal().x - 400.0f), 48.0f);

         // This actor is never added to the game, so the row has to delete it itself.
         auto* fresh = new Actor();
         fresh->setupFromMonsterEntry(MonsterWorld::type("MonsterFixtureGrunt"), 5, false);
         ASSERT_FALSE(fresh->hasHomePosition());
         fresh->setPosition(WorldPosition{0, 400, 420, true});
         // The second position must not replace the home: x stays 400 although the actor now
         // stands at 480.
         fresh->setPosition(WorldPosition{0, 480, 420, true});
         EXPECT_TRUE(fresh->hasHomePosition());
         EXPECT_EQ(fresh->homePosition().x, 400.0f);
         EXPECT_EQ(fresh->homePosition().y, 420.0f);
         EXPECT_EQ(fresh->homePosition().level, 0);
         delete fresh;
     }},
    {"AvoidLeader never starts while its hero leader talks to it (action code 4); any other code it does",
     [](S& s) {
         TalkingHero* leader = s.talkingHero(300, 300);
         Actor* follower = s.monster("MonsterFixtureGrunt", 340, 300);
         Actor* other = s.monster("MonsterFixtureGrunt", 600, 600);
         S::clearStack(follower);
         auto* avoid =
             S::add<BehaviorAvoidLeader>(follower, ActorBehavior::AvoidLeader, "AvoidLeaderDataFixture", nullptr);
         Sentient::attachFollower(-1, follower, leader);
         ASSERT_EQ(follower->leader(), leader);
         EXPECT_TRUE(avoid->canStart());
         // Both conditions are needed to hold it back. Code 4 towards the follower refuses; code 3
         // towards the follower, and code 4 towards somebody else, let it start.
         leader->talkingTo = follower;
         leader->setActionCode(4);
         EXPECT_FALSE(avoid->canStart());
         leader->setActionCode(3);
         EXPECT_TRUE(avoid->canStart());
         leader->setActionCode(4);
         leader->talkingTo = other;
         EXPECT_TRUE(avoid->canStart());
         // It steps one grid cell away from the leader (east, north-east or
         // south-east) and is done when it gets there.
         S::tick({follower});
         ASSERT_EQ(follower->currentBehavior(), avoid);
         const Vec2 away = follower->position().offsetTo(follower->movement().pathGoal());
         // Three directions are possible and y differs between them, so only the sign of x is
         // checked.
         EXPECT_GT(away.x, 0.0f);
         follower->raiseEvent(5, nullptr);
         EXPECT_TRUE(avoid->finished());
         EXPECT_FALSE(avoid->shouldContinue());
         // Beyond MinRange it never starts.
         S::place(follower, WorldPosition{0, 401, 300, true});
         EXPECT_FALSE(avoid->canStart());
     }},
};

// The scene is made inside the loop, so its world is torn down before the next row begins. The
// trace names the row in any failure.
TEST(BehaviorTest, FightingWanderingAndFollowingEdgeCases) {
    for (const BehaviorCase& c : kCases) {
        SCOPED_TRACE(c.name);
        BehaviorScene scene;
        c.run(scene);
    }
}

}  // namespace
