// The evading behaviours (Retreat, Jump, the blinks) and the special ones
// (Suicide, Spawner, Pray, UseObject) on the monster fixture: a table of
// edge cases for each group, each row on a fresh hall.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "server/ClassedHero.h"
#include "server/MonsterWorld.h"
#include "server/Sentient.h"
#include "server/behaviors/BehaviorJump.h"
#include "server/behaviors/BehaviorOneJob.h"
#include "server/behaviors/BehaviorRetreat.h"
#include "server/behaviors/BehaviorTeleport.h"
#include "server/behaviors/BehaviorUseObject.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/ItemGround.h"
#include "server/objects/Trigger.h"
#include "support/PrintCapture.h"
#include "worldgen/SpawnSystem.h"

namespace {

// Plays scripted scenes against the behaviours that flee, leap or blink and against those that do
// one special job, checking ranges, chances and pauses at their limits. Two tables share one row
// type and one scene class, and each has its own test that builds a new scene per row. The
// monsters start with an emptied stack, so a row runs just the behaviours it appends, in that
// order. Many rows count ticks until a behaviour comes back, which measures its pause. Arrivals
// and failed walks are raised by hand as events 5 and 4, and animations are advanced by the row
// itself.
constexpr float kTick = 0.05f;

// Owns the world of one row. Its monsters differ from plainly placed ones in that their own
// behaviours are gone, so nothing from their archetype can start in between.
class EvadeScene {
public:
    Actor* monster(const char* typeName, float x, float y) {
        Actor* actor = MonsterWorld::placeMonster(typeName, x, y);
        actor->behaviors().clear();
        return actor;
    }
    Player* hero(float x, float y) { return addClassedHero("Warrior", WorldPosition{0, x, y, true}); }
    // A fresh behaviour of the type with the named entries read, appended to
    // the actor's (emptied) stack.
    template <class T>
    static T* add(Actor* actor, int32_t type, const char* dataEntry, const char* monsterEntry) {
        // The entries are read before the behaviour gets its owner and joins the stack. A null
        // name skips that read and leaves the built-in defaults, which some rows test on purpose.
        BehaviorPtr made = createBehavior(type);
        if (dataEntry) made->loadData(gDatabase->findEntry(dataEntry));
        if (monsterEntry) made->loadMonsterData(gDatabase->findEntry(monsterEntry));
        made->setOwner(actor);
        actor->behaviors().push_back(std::move(made));
        // Read back from the stack because the local pointer was moved from. A type code that does
        // not make the requested class gives null.
        return dynamic_cast<T*>(actor->behaviors().back().get());
    }
    // Runs the behaviours only; the game clock stands still. The pauses tested here count down by
    // the tick length handed to runBehaviors.
    static void tick(Actor* actor) { actor->runBehaviors(kTick); }
    static float distance(const WorldPosition& a, const WorldPosition& b) { return vec2Length(a.offsetTo(b)); }
    // A plain object of the entry, added to the game.
    static Entity* object(const char* entryName, float x, float y) {
        auto* made = new Entity();
        made->setEntry(gDatabase->findEntry(entryName));
        made->storePosition(WorldPosition{0, x, y, true});
        // -1 means the game did not take the entity. This is an EXPECT because an ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_NE(gGame->addEntity(made, 0, false), -1);
        return made;
    }
    // The entities of the table made from the entry.
    static int32_t countOf(const char* entryName) {
        const DatabaseEntry* entry = gDatabase->findEntry(entryName);
        int32_t count = 0;
        // Compares the entry by pointer, so an entity of another entry that merely looks alike is
        // not counted. Empty slots are passed over, and each match adds 1.
        for (const EntitySlot& slot : gGame->entityTable()) count += slot.entity && slot.entity->getEntry() == entry;
        return count;
    }
    // Plain entities in a corner until the creature bound is reached.
    static void fillTableToBound() {
        // Stops at the first moment the game reports no room for creatures. The ASSERT inside
        // leaves the function when an entity is refused; without it a failing add would keep the
        // loop running for ever.
        while (gGame->hasRoomForCreatures()) {
            auto* filler = new Entity();
            filler->storePosition(WorldPosition{0, 40, 40, true});
            ASSERT_NE(gGame->addEntity(filler, 0, false), -1);
        }
    }

private:
    MonsterWorld world_;
};

// Serves both tables of this namespace. The name is printed with a failure, and run gets the scene
// of its row.
struct EvadeCase {
    const char* name;
    std::function<void(EvadeScene&)> run;
};

using S = EvadeScene;

// An ASSERT that fails ends its own lambda only, and the rows after it still run.
const EvadeCase kCases[] = {
    {"Retreat with LowHealth 0.3 runs at 29 of 100 health, not at 31; LowHealth 0 never runs for health",
     [](S& s) {
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 300);
         Actor* calm = s.monster("MonsterFixtureGrunt", 300, 360);
         Player* hero = s.hero(500, 300);
         auto* low = S::add<BehaviorRetreat>(grunt, ActorBehavior::Retreat, "RetreatDataFixtureLowHealth", nullptr);
         // With a LowHealth of 0 no health is low enough, so the same values that make the grunt
         // run leave this one calm.
         auto* never = S::add<BehaviorRetreat>(calm, ActorBehavior::Retreat, "RetreatDataFixtureNoHealth", nullptr);
         grunt->hate().setCurrentTarget(hero);
         calm->hate().setCurrentTarget(hero);
         const struct {
             int32_t health;
             bool runs;
         } rows[] = {{29, true}, {30, false}, {31, false}, {100, false}, {1, true}};
         // 30 of 100 is exactly 0.3 and does not count, so the comparison is strict. canStart is
         // only asked and nothing starts, so no pause carries over from one value to the next.
         for (const auto& row : rows) {
             SCOPED_TRACE(row.health);
             grunt->setHealth(row.health);
             calm->setHealth(row.health);
             EXPECT_EQ(low->canStart(), row.runs);
             EXPECT_FALSE(never->canStart());
         }
         // No target: never.
         grunt->setHealth(1);
         // Health is at 1, which would make it run, so the missing target is the one reason left
         // to refuse.
         grunt->hate().setCurrentTarget(nullptr);
         EXPECT_FALSE(low->canStart());
     }},
    {"Retreat walks away from its target, then pauses RetreatTime before health makes it run again",
     [](S& s) {
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(400, 300);
         auto* retreat = S::add<BehaviorRetreat>(grunt, ActorBehavior::Retreat, "RetreatDataFixtureLowHealth", nullptr);
         grunt->hate().setCurrentTarget(hero);
         grunt->setHealth(10);
         S::tick(grunt);
         ASSERT_EQ(grunt->currentBehavior(), retreat);
         // The walk's goal must lie farther from the hero than the grunt stands now. No exact spot
         // is required.
         EXPECT_GT(S::distance(grunt->movement().pathGoal(), hero->position()),
                   S::distance(grunt->position(), hero->position()));
         grunt->raiseEvent(5, nullptr);  // arrived
         S::tick(grunt);
         // Health is still 10 of 100 and the target is still set, so only the pause keeps it from
         // running again at once.
         EXPECT_EQ(grunt->currentBehavior(), nullptr);
         EXPECT_TRUE(retreat->retreatTimer().running);
         EXPECT_GE(retreat->retreatTimer().length, 4.0f);
         EXPECT_LE(retreat->retreatTimer().length, 4.4f);
         int32_t waited = 0;
         // The cap of 200 ticks, 10 s, ends the loop if the retreat does not come back, and then
         // the upper bound fails.
         while (grunt->currentBehavior() != retreat && waited < 200) {
             S::tick(grunt);
             ++waited;
         }
         // RetreatTime 4 to 4.4 s: 80 to 88 ticks.
         EXPECT_GE(waited, 79);
         EXPECT_LE(waited, 89);
     }},
    {"Retreat with OnHit runs the tick after its hit lands, then waits RetreatTime before a hit counts again",
     [](S& s) {
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(340, 300);
         auto* retreat = S::add<BehaviorRetreat>(grunt, ActorBehavior::Retreat, "RetreatDataFixtureOnHit", nullptr);
         grunt->hate().setCurrentTarget(hero);
         // A target alone is not enough: without a landed hit the first tick starts nothing.
         S::tick(grunt);
         EXPECT_EQ(grunt->currentBehavior(), nullptr);
         grunt->onDealtDamage(5, hero, true, false, false, false, false);
         // The hit is only noted here. The start follows in the next tick, when the actor chooses
         // its behaviour.
         EXPECT_TRUE(retreat->hitLanded());
         S::tick(grunt);
         ASSERT_EQ(grunt->currentBehavior(), retreat);
         grunt->raiseEvent(4, nullptr);  // no path ends it as well
         S::tick(grunt);
         EXPECT_EQ(grunt->currentBehavior(), nullptr);
         // The noted hit has been used up, so one hit gives one retreat.
         EXPECT_FALSE(retreat->hitLanded());
         // This hit falls into the pause and no other follows, so it has to stay noted until the
         // pause is over for the loop to end.
         grunt->onDealtDamage(5, hero, true, false, false, false, false);
         int32_t waited = 0;
         while (grunt->currentBehavior() != retreat && waited < 200) {
             S::tick(grunt);
             ++waited;
         }
         // RetreatTime 3 to 3.3 s: 60 to 66 ticks.
         EXPECT_GE(waited, 60);
         EXPECT_LE(waited, 67);
     }},
    {"Retreat with UseMorale starts at once when morale is below 0, even while its pause runs",
     [](S& s) {
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(400, 300);
         auto* retreat = S::add<BehaviorRetreat>(grunt, ActorBehavior::Retreat, "RetreatDataFixtureMorale", nullptr);
         grunt->hate().setCurrentTarget(hero);
         // Exactly 0 is not below 0, so it stays.
         grunt->setMorale(0.0f);
         EXPECT_FALSE(retreat->canStart());
         grunt->setMorale(-0.1f);
         EXPECT_TRUE(retreat->canStart());
         S::tick(grunt);
         ASSERT_EQ(grunt->currentBehavior(), retreat);
         grunt->raiseEvent(5, nullptr);
         // Morale is lifted before the tick that ends the retreat; still below 0, it would make
         // the grunt run again at once and the pause could not be seen by itself.
         grunt->setMorale(0.5f);
         S::tick(grunt);
         EXPECT_EQ(grunt->currentBehavior(), nullptr);
         ASSERT_TRUE(retreat->retreatTimer().running);
         grunt->setMorale(-0.1f);
         S::tick(grunt);
         EXPECT_EQ(grunt->currentBehavior(), retreat);
         // Time left on the timer proves that the second start came during the pause and not after
         // it.
         EXPECT_GT(retreat->retreatTimer().remaining, 0.0f);
     }},
    {"Jump with the defaults: only at 100 to 300, one attempt per 5 s, about half of the attempts leap",
     [](S& s) {
         Actor* leaper = s.monster("MonsterFixtureLeaper", 300, 300);
         Player* hero = s.hero(300, 300);
         // No entries are read, so the four values checked next are the defaults.
         auto* jump = S::add<BehaviorJump>(leaper, ActorBehavior::Jump, nullptr, nullptr);
         EXPECT_EQ(jump->minRange(), 100.0f);
         EXPECT_EQ(jump->maxRange(), 300.0f);
         EXPECT_EQ(jump->attemptTime(), 5.0f);
         EXPECT_EQ(jump->attemptChance(), 0.5f);
         leaper->hate().setCurrentTarget(hero);
         const struct {
             float dx;
             bool tries;
         } rows[] = {{99.0f, false}, {100.0f, true}, {300.0f, true}, {301.0f, false}};
         for (const auto& row : rows) {
             SCOPED_TRACE(row.dx);
             hero->storePosition(WorldPosition{0, 300.0f + row.dx, 300, true});
             (void)jump->canStart();
             // canStart changes state: in range it makes an attempt and starts the pause whether
             // or not the roll succeeds. The result is random and therefore ignored; the timer
             // tells if there was an attempt. Both 100 and 300 count, 99 and 301 do not.
             EXPECT_EQ(jump->attemptTimer().remaining, row.tries ? 5.0f : 0.0f);
             if (row.tries) {
                 EXPECT_EQ(jump->attemptTimer().remaining, 5.0f);
                 EXPECT_FALSE(jump->canStart());  // the pause holds the next try
                 // Runs the whole pause off, so that the next distance is tried with a timer at 0.
                 leaper->tickBehaviorTimers(5.0f);
             }
         }
         hero->storePosition(WorldPosition{0, 500, 300, true});
         int32_t leaps = 0;
         // Each round is one attempt followed by its full pause. At a chance of 0.5, 400 attempts
         // give 200 leaps on average with a standard deviation of 10, so the bounds of 160 and 240
         // lie four deviations away.
         for (int32_t i = 0; i < 400; ++i) {
             leaps += jump->canStart() ? 1 : 0;
             leaper->tickBehaviorTimers(5.0f);
         }
         EXPECT_GT(leaps, 160);
         EXPECT_LT(leaps, 240);
     }},
    {"a jump flies between its markers, lands on its spot and ends when the jump animation is replaced",
     [](S& s) {
         Actor* leaper = s.monster("MonsterFixtureLeaper", 250, 300);
         Player* hero = s.hero(450, 300);
         auto* jump = S::add<BehaviorJump>(leaper, ActorBehavior::Jump, "JumpDataFixtureAlways", nullptr);
         leaper->hate().setCurrentTarget(hero);
         S::tick(leaper);
         ASSERT_EQ(leaper->currentBehavior(), jump);
         ASSERT_TRUE(jump->hasLanding());
         EXPECT_EQ(jump->jumpStart(), 4.0f);
         EXPECT_EQ(jump->jumpEnd(), 14.0f);
         EXPECT_TRUE(leaper->isPlayingAnimation("jump"));
         const WorldPosition from = leaper->position();
         const WorldPosition landing = jump->landing();
         // The landing lies more than 100 ahead of the leaper but short of the hero, so it does
         // not come down on him.
         EXPECT_GT(landing.x, from.x + 100.0f);
         // The velocity is per second, and since the flight takes exactly one, it equals the way
         // from the start to the landing.
         EXPECT_LT(landing.x, hero->position().x);
         // One second of flight (10 frames at 10 a second).
         EXPECT_NEAR(jump->velocity().x, landing.x - from.x, 0.01f);
         float lastX = from.x;
         int32_t ticks = 0;
         bool movedBeforeStart = false;
         while (!jump->finished() && ticks < 200) {
             // The animation moves first, so the update sees the new frame. A tick is half a frame
             // at 10 a second: the flight begins after about 8 ticks and ends after about 28.
             leaper->advanceAnimation(kTick);
             const float t = leaper->animationTime();
             S::tick(leaper);
             // Before frame 4 the leaper still gathers itself and must stand exactly where it
             // began.
             if (leaper->isPlayingAnimation("jump") && t < 4.0f && leaper->position().x != from.x)
                 movedBeforeStart = true;
             // It may not slide back at any tick; the 0.01 only takes up rounding.
             EXPECT_GE(leaper->position().x, lastX - 0.01f);
             lastX = leaper->position().x;
             ++ticks;
         }
         EXPECT_FALSE(movedBeforeStart);
         EXPECT_TRUE(jump->finished());
         // Exact equality holds because the end of the jump puts the leaper on the stored landing.
         // Adding up the velocity tick by tick would leave a rounding error.
         EXPECT_EQ(leaper->position().x, landing.x);
         EXPECT_EQ(leaper->position().y, landing.y);
         S::tick(leaper);
         EXPECT_NE(leaper->currentBehavior(), jump);
     }},
    {"a jump interrupted by another animation ends at once and its stop puts the leaper on the landing",
     [](S& s) {
         Actor* leaper = s.monster("MonsterFixtureLeaper", 250, 300);
         Player* hero = s.hero(450, 300);
         auto* jump = S::add<BehaviorJump>(leaper, ActorBehavior::Jump, "JumpDataFixtureAlways", nullptr);
         leaper->hate().setCurrentTarget(hero);
         S::tick(leaper);
         ASSERT_TRUE(jump->hasLanding());
         EXPECT_TRUE(jump->isBusy());
         // Five ticks are 2.5 frames, before the start marker at 4, so the leaper is still on the
         // ground when it is interrupted.
         for (int32_t i = 0; i < 5; ++i) {
             leaper->advanceAnimation(kTick);
             S::tick(leaper);
         }
         ASSERT_LT(leaper->position().x, jump->landing().x);
         ASSERT_TRUE(leaper->playAnimation("attack", 20, AnimationLoopMode::Once, true));
         leaper->advanceAnimation(kTick);
         // Update is called directly so that the end can be seen apart from the stop. The tick
         // after it takes the behaviour away, and the stop then moves the leaper.
         jump->update(kTick);
         EXPECT_TRUE(jump->finished());
         EXPECT_FALSE(jump->isBusy());
         S::tick(leaper);
         EXPECT_EQ(leaper->currentBehavior(), nullptr);
         EXPECT_EQ(leaper->position().x, jump->landing().x);
     }},
    {"a jump gives up, unmoved, on equal markers, an end before the start or a play rate of 0",
     [](S& s) {
         Player* hero = s.hero(450, 300);
         for (const char* type :
              {"MonsterFixtureLeaperFlat", "MonsterFixtureLeaperBackward", "MonsterFixtureLeaperStill"}) {
             SCOPED_TRACE(type);
             Actor* leaper = s.monster(type, 250, 300);
             auto* jump = S::add<BehaviorJump>(leaper, ActorBehavior::Jump, "JumpDataFixtureAlways", nullptr);
             leaper->hate().setCurrentTarget(hero);
             const WorldPosition origin = leaper->origin();
             // canStart still agrees for these models. The unusable markers or rate are found in
             // start, which finishes without choosing a landing.
             ASSERT_TRUE(jump->canStart());
             jump->start();
             EXPECT_TRUE(jump->finished());
             EXPECT_FALSE(jump->hasLanding());
             // Further updates must not move it either. A flight of length 0 or a division by a
             // rate of 0 would show up in the position here.
             for (int32_t i = 0; i < 20; ++i) {
                 leaper->advanceAnimation(kTick);
                 jump->update(kTick);
             }
             EXPECT_EQ(leaper->position().x, 250.0f);
             EXPECT_EQ(leaper->origin().x, origin.x);
             // Removed so that the next leaper finds the same spot free.
             gGame->deleteEntity(leaper, true);
         }
     }},
    {"Teleport with MinRange 150 blinks 200 away from a target at 149, not at 150, then waits TeleportTime",
     [](S& s) {
         Actor* blinker = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(451, 300);
         auto* teleport = S::add<BehaviorTeleport>(blinker, ActorBehavior::Teleport, nullptr, "TeleportFixtureBlinker");
         blinker->hate().setCurrentTarget(hero);
         EXPECT_FALSE(teleport->canStart());  // 151
         hero->storePosition(WorldPosition{0, 450, 300, true});
         // Exactly 150 is refused, 149 is accepted: the target must be nearer than MinRange.
         EXPECT_FALSE(teleport->canStart());  // 150
         hero->storePosition(WorldPosition{0, 449, 300, true});
         EXPECT_TRUE(teleport->canStart());
         S::tick(blinker);
         // Away from the hero along -x, onto the nearest free grid spot.
         EXPECT_NEAR(blinker->position().x, 100.0f, 17.0f);
         EXPECT_NEAR(blinker->position().y, 300.0f, 17.0f);
         S::tick(blinker);
         EXPECT_EQ(blinker->currentBehavior(), nullptr);
         ASSERT_TRUE(teleport->teleportTimer().running);
         // The hero is put 50 away, well inside MinRange, so the next blink is due at once and
         // only the timer holds it back.
         hero->storePosition(WorldPosition{0, blinker->position().x - 50.0f, 300, true});
         int32_t waited = 0;
         const WorldPosition before = blinker->position();
         // A changed x is the sign of the second blink. The cap of 200 ticks keeps a missing one
         // from hanging the test.
         while (blinker->position().x == before.x && waited < 200) {
             S::tick(blinker);
             ++waited;
         }
         // TeleportTime 4 to 4.4 s.
         EXPECT_GE(waited, 79);
         EXPECT_LE(waited, 89);
     }},
    {"TeleportToLeader brings a follower beyond MaxRange next to its hero leader; a monster leader never",
     [](S& s) {
         Player* hero = s.hero(300, 300);
         // The follower is 460 from its hero, and the minion about as far, 450, from its boss.
         // Distance is thus no reason for the different answers, only the kind of leader is.
         Actor* follower = s.monster("MonsterFixtureGrunt", 760, 300);
         Actor* boss = s.monster("MonsterFixtureGrunt", 700, 360);
         Actor* minion = s.monster("MonsterFixtureGrunt", 250, 360);
         auto* blink = S::add<BehaviorTeleportToLeader>(follower, ActorBehavior::TeleportToLeader,
                                                        "TeleportToLeaderDataFixture", nullptr);
         auto* stays = S::add<BehaviorTeleportToLeader>(minion, ActorBehavior::TeleportToLeader,
                                                        "TeleportToLeaderDataFixture", nullptr);
         Sentient::attachFollower(-1, follower, hero);
         Sentient::attachFollower(-1, minion, boss);
         ASSERT_EQ(follower->leader(), hero);
         ASSERT_EQ(minion->leader(), boss);
         EXPECT_FALSE(stays->canStart());
         ASSERT_TRUE(blink->canStart());
         S::tick(follower);
         const Vec2 offset = hero->position().offsetTo(follower->position());
         // Two grid cells of 32 on each axis, plus 17 for the rounding to the grid.
         EXPECT_LE(std::fabs(offset.x), 64.0f + 17.0f);
         EXPECT_LE(std::fabs(offset.y), 64.0f + 17.0f);
         // Having arrived, it is within range again, so it does not blink a second time.
         EXPECT_FALSE(blink->canStart());
     }},
    {"TeleportRaid never starts without a raid of its covenant",
     [](S& s) {
         Actor* raider = s.monster("MonsterFixtureGrunt", 300, 300);
         auto* raid = S::add<BehaviorTeleportRaid>(raider, ActorBehavior::TeleportRaid, nullptr, nullptr);
         EXPECT_FALSE(raid->canStart());
         // The tick confirms through the actor's own choice what canStart said: no current
         // behaviour and no move.
         S::tick(raider);
         EXPECT_EQ(raider->currentBehavior(), nullptr);
         EXPECT_EQ(raider->position().x, 300.0f);
     }},
};

// Declares the scene inside the loop, so each row's world is gone before the next is built.
TEST(EvadingBehaviorTest, RetreatJumpAndBlinkEdgeCases) {
    for (const EvadeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EvadeScene scene;
        c.run(scene);
    }
}

// Uses the same row type as the table above but has its own test, so a failure tells which group
// it belongs to.
const EvadeCase kSpecialCases[] = {
    {"a stack with Sleep first runs nothing else: a bomber beside its target stays alive",
     [](S& s) {
         Actor* bomber = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(320, 300);
         // Sleep is added as a plain BehaviorBase and comes first in the stack, before the Suicide
         // that follows.
         S::add<BehaviorBase>(bomber, ActorBehavior::Sleep, nullptr, nullptr);
         auto* suicide = S::add<BehaviorSuicide>(bomber, ActorBehavior::Suicide, nullptr, "SuicideFixtureBomber");
         bomber->hate().setCurrentTarget(hero);
         // Suicide by itself is ready to start, so it is the order of the stack alone that keeps
         // the bomber alive.
         ASSERT_TRUE(suicide->canStart());
         for (int32_t i = 0; i < 10; ++i) S::tick(bomber);
         EXPECT_EQ(bomber->currentBehaviorType(), ActorBehavior::Sleep);
         EXPECT_EQ(bomber->health(), 100);
     }},
    {"Suicide with MaxSuicideRange 50 drops to 0 health the first tick its target is nearer than 50",
     [](S& s) {
         Actor* bomber = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(351, 300);
         auto* suicide = S::add<BehaviorSuicide>(bomber, ActorBehavior::Suicide, nullptr, "SuicideFixtureBomber");
         EXPECT_EQ(suicide->maxSuicideRange(), 50.0f);
         EXPECT_FALSE(suicide->canStart());  // no target
         bomber->hate().setCurrentTarget(hero);
         S::tick(bomber);
         EXPECT_EQ(bomber->health(), 100);
         // The distances step through 51, 50 and 49. The first two leave the health at 100, the
         // third takes it to 0 within the same tick.
         hero->storePosition(WorldPosition{0, 350, 300, true});
         S::tick(bomber);
         EXPECT_EQ(bomber->health(), 100);  // exactly 50 is not nearer
         hero->storePosition(WorldPosition{0, 349, 300, true});
         S::tick(bomber);
         EXPECT_EQ(bomber->health(), 0);
         EXPECT_TRUE(suicide->finished());
         EXPECT_FALSE(suicide->shouldContinue());
     }},
    {"Spawner makes one inert actor of its Actor entry on a free grid step, then waits SpawnTime",
     [](S& s) {
         Actor* kiln = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(500, 300);
         auto* spawner = S::add<BehaviorSpawner>(kiln, ActorBehavior::Spawner, "SpawnerDataFixtureEmber", nullptr);
         // The template was made while the data entry was read; the spawner copies nothing into
         // the game until it has a target.
         ASSERT_NE(spawner->spawnEntity(), nullptr);
         S::tick(kiln);
         EXPECT_EQ(S::countOf("ActorFixtureEmber"), 0);  // no target
         kiln->hate().setCurrentTarget(hero);
         S::tick(kiln);
         ASSERT_EQ(S::countOf("ActorFixtureEmber"), 1);
         const Entity* ember = gGame->findEntityByEntry(gDatabase->findEntry("ActorFixtureEmber"));
         ASSERT_NE(dynamic_cast<const Actor*>(ember), nullptr);
         // Neither a monster type nor an archetype: the ember is an Actor by class but was not set
         // up as a monster.
         EXPECT_EQ(static_cast<const Actor*>(ember)->monsterType(), nullptr);
         EXPECT_EQ(static_cast<const Actor*>(ember)->archetype(), nullptr);
         EXPECT_LE(S::distance(ember->position(), kiln->position()), 40.0f);
         EXPECT_GE(spawner->spawnTimer().length, 2.0f);
         EXPECT_LE(spawner->spawnTimer().length, 2.2f);
         // 2 to 2.2 s are 40 to 44 ticks, and the bounds leave one tick on either side. The loop
         // ends when the second ember changes the count.
         int32_t waited = 0;
         while (S::countOf("ActorFixtureEmber") == 1 && waited < 100) {
             S::tick(kiln);
             ++waited;
         }
         EXPECT_GE(waited, 39);
         EXPECT_LE(waited, 45);
         // Beyond MaxRange it makes none.
         hero->storePosition(WorldPosition{0, 601, 300, true});
         EXPECT_FALSE(spawner->canStart());
     }},
    {"Spawner naming a monster type warns once when its template is read and never spawns; its timer runs",
     [](S& s) {
         Actor* kiln = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(400, 300);
         // The capture is opened before the behaviour is added, because the warning is printed
         // while the data entry is read.
         PrintCapture warnings({MessageWarning});
         auto* spawner = S::add<BehaviorSpawner>(kiln, ActorBehavior::Spawner, "SpawnerDataFixtureGrunt", nullptr);
         ASSERT_EQ(warnings.lines().size(), 1u);
         EXPECT_NE(warnings.lines()[0].find("SpawnerDataFixtureGrunt"), std::string::npos) << warnings.lines()[0];
         EXPECT_EQ(spawner->spawnEntity(), nullptr);
         kiln->hate().setCurrentTarget(hero);
         // Counted before the ticks, so a spawn of whatever entry would show, not just one of the
         // named type.
         const int32_t live = gGame->countLiveEntities();
         for (int32_t i = 0; i < 100; ++i) S::tick(kiln);
         EXPECT_EQ(gGame->countLiveEntities(), live);
         EXPECT_TRUE(spawner->spawnTimer().running);
         // 100 ticks, 5 s, of trying add no second warning.
         EXPECT_EQ(warnings.lines().size(), 1u);
     }},
    {"Spawner makes nothing once the live entities reach the purge threshold: one warning, the timer restarts",
     [](S& s) {
         Actor* kiln = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(400, 300);
         auto* spawner = S::add<BehaviorSpawner>(kiln, ActorBehavior::Spawner, "SpawnerDataFixtureEmber", nullptr);
         kiln->hate().setCurrentTarget(hero);
         // Called after the kiln and the hero are placed, so both count towards the bound.
         S::fillTableToBound();
         const int32_t limit = gGame->countLiveEntities();
         // The fixture's threshold is 0.3 of the table.
         EXPECT_GE(limit, 450);
         EXPECT_LE(limit, 451);
         // Opened after the table is filled, so it holds just what the spawner prints.
         PrintCapture warnings({MessageWarning});
         // Start is called directly, without the choice of a tick. Three refused rounds must give
         // a single warning, and the timer has to restart in each, or the spawner would try again
         // every tick.
         for (int32_t round = 0; round < 3; ++round) {
             spawner->start();
             EXPECT_TRUE(spawner->spawnTimer().running);
             kiln->tickBehaviorTimers(5.0f);
         }
         EXPECT_EQ(S::countOf("ActorFixtureEmber"), 0);
         EXPECT_EQ(gGame->countLiveEntities(), limit);
         ASSERT_EQ(warnings.lines().size(), 1u);
         EXPECT_NE(warnings.lines()[0].find("SpawnerDataFixtureEmber"), std::string::npos) << warnings.lines()[0];
     }},
    {"Pray waits MinPrayTime to MaxPrayTime after its copy is made, and again after each prayer",
     [](S& s) {
         Actor* priest = s.monster("MonsterFixtureGrunt", 300, 300);
         Player* hero = s.hero(400, 300);
         ASSERT_NE(priest->addSkillByDefinition("SkillPrayer"), nullptr);
         // The template holds the data and the priest's own behaviour is created empty. Everything
         // it knows, the two times included, comes through copyFrom, which also starts the first
         // wait.
         BehaviorPtr made = createBehavior(ActorBehavior::Pray);
         made->loadData(gDatabase->findEntry("PrayDataFixture"));
         auto* pray = S::add<BehaviorPray>(priest, ActorBehavior::Pray, nullptr, nullptr);
         pray->copyFrom(*made);
         priest->hate().setCurrentTarget(hero);
         ASSERT_TRUE(pray->prayTimer().running);
         EXPECT_GE(pray->prayTimer().length, 2.0f);
         EXPECT_LE(pray->prayTimer().length, 3.0f);
         // Power at 10 of 40 leaves something to pray for, so the timer is the only thing that can
         // refuse.
         priest->stats().set(CharacterStat::MaxPower, 40);
         priest->stats().set(CharacterStat::Power, 10);
         const float wait = pray->prayTimer().length;
         // Stops 0.01 s short of the wait, and the next call passes it by 0.01 s.
         priest->tickBehaviorTimers(wait - 0.01f);
         EXPECT_FALSE(pray->canStart());
         priest->tickBehaviorTimers(0.02f);
         EXPECT_TRUE(pray->canStart());
         // Full power: no prayer.
         priest->stats().set(CharacterStat::Power, 40);
         EXPECT_FALSE(pray->canStart());
         priest->stats().set(CharacterStat::Power, 10);
         pray->start();
         pray->stop();
         EXPECT_FALSE(pray->canStart());
         // The new wait is again at least 2 s, the lower of the two times; 1.99 leaves room for
         // rounding.
         EXPECT_GT(pray->prayTimer().remaining, 1.99f);
     }},
    {"UseObject with PickupGold senses after SenseTime, walks to the money and takes all of it",
     [](S& s) {
         Actor* thief = s.monster("MonsterFixtureGrunt", 300, 300);
         // A second UseObject without data, which has no kind of object to look for and so finds
         // nothing although money lies there.
         auto* idle = S::add<BehaviorUseObject>(thief, ActorBehavior::UseObject, nullptr, nullptr);
         auto* use = S::add<BehaviorUseObject>(thief, ActorBehavior::UseObject, "UseObjectDataFixtureGold", nullptr);
         auto* money = dynamic_cast<ItemGround*>(
             static_cast<Entity*>(gSpawnSystem->createMoneyAmount(25, WorldPosition{0, 420, 300, true})));
         ASSERT_NE(money, nullptr);
         EXPECT_EQ(idle->search(), nullptr);  // nothing to look for
         // The first question does not search. It starts the pause, and 1.2 s are then enough to
         // run it off.
         EXPECT_FALSE(use->canStart());       // the sensing pause starts
         thief->tickBehaviorTimers(1.2f);
         // Takes the empty one out, so that the tick has only the gold seeker to choose. The
         // pointer to the erased behaviour must not be used from here on.
         thief->behaviors().erase(thief->behaviors().begin());
         const int32_t before = thief->stats().get(CharacterStat::Money);
         S::tick(thief);
         ASSERT_EQ(thief->currentBehavior(), use);
         EXPECT_EQ(use->object(), money);
         // The object is reserved while the thief is still on its way, not first when it gets
         // there.
         EXPECT_TRUE(thief->usesObject(money));
         thief->raiseEvent(5, nullptr);
         S::tick(thief);  // faces it
         S::tick(thief);  // uses it
         EXPECT_EQ(thief->stats().get(CharacterStat::Money), before + 25);
         EXPECT_TRUE(use->finished());
         // The money is not deleted on the spot but by a timed event, so the pointer can still be
         // used here.
         EXPECT_NE(gGame->events().findTimedEvent(Entity::deleteEventType, money), nullptr);
     }},
    {"UseObject with HoldUse keeps a shrine in use while hurt and releases its effect once healed",
     [](S& s) {
         Actor* pilgrim = s.monster("MonsterFixtureGrunt", 300, 300);
         auto* shrine = new Entity();
         shrine->setEntry(gDatabase->findEntry("ShrineFixture"));
         shrine->storePosition(WorldPosition{0, 400, 300, true});
         ASSERT_NE(gGame->addEntity(shrine, 0, false), -1);
         auto* use = S::add<BehaviorUseObject>(pilgrim, ActorBehavior::UseObject, "UseObjectDataFixtureHold", nullptr);
         pilgrim->tickBehaviorTimers(0.0f);
         EXPECT_FALSE(use->canStart());
         pilgrim->tickBehaviorTimers(1.2f);
         // At full health there is nothing to heal, so the shrine is not taken even though the
         // pause is over.
         EXPECT_EQ(use->search(), nullptr);  // unhurt
         pilgrim->setHealth(50);
         S::tick(pilgrim);
         ASSERT_EQ(pilgrim->currentBehavior(), use);
         pilgrim->raiseEvent(5, nullptr);
         // Counts the effects made from the shrine's glow entry. A plain lookup would not show
         // that the effect had been put on twice.
         const auto glows = [pilgrim] {
             int32_t count = 0;
             for (const StatusEffect* effect : pilgrim->statusEffects())
                 count += effect->getEntry() && effect->getEntry()->name == "EffectFixtureShrineGlow";
             return count;
         };
         // Six ticks cover facing the shrine, using it and several ticks of holding. The glow must
         // still be there exactly once.
         for (int32_t i = 0; i < 6; ++i) S::tick(pilgrim);
         EXPECT_TRUE(use->holding());
         EXPECT_EQ(use->phase(), BehaviorUseObject::Using);
         EXPECT_EQ(glows(), 1);
         EXPECT_EQ(pilgrim->currentBehavior(), use);
         pilgrim->setHealth(100);
         S::tick(pilgrim);
         EXPECT_NE(pilgrim->currentBehavior(), use);
         EXPECT_FALSE(use->holding());
         // Leaving the shrine takes its effect along; otherwise the glow would stay on the healed
         // pilgrim.
         EXPECT_EQ(pilgrim->findStatusEffectByName("EffectFixtureShrineGlow"), nullptr);
     }},
    {"UseObject with StartFire burns the object with a hazard with fire damage of its whole health",
     [](S& s) {
         Actor* firestarter = s.monster("MonsterFixtureGrunt", 300, 300);
         Entity* brazier = S::object("BrazierFixture", 400, 300);
         brazier->setMaxHealth(30);
         brazier->setHealth(30);
         auto* use =
             S::add<BehaviorUseObject>(firestarter, ActorBehavior::UseObject, "UseObjectDataFixtureFire", nullptr);
         ASSERT_EQ(use->search(), brazier);
         use->start();
         // The event goes straight to the behaviour, because start was called by hand and the
         // actor has no current behaviour to pass it on.
         use->onEvent(5, nullptr);  // arrived
         // Two updates after the arrival: the first faces the object, the second uses it.
         use->update(kTick);
         use->update(kTick);
         // The whole health as fire damage, less what the combat rules take off.
         EXPECT_LT(brazier->health(), 30);
         EXPECT_TRUE(use->finished());
     }},
    {"UseObject with UseTriggers pulls a lever a monster may use, once, and passes over one only heroes can",
     [](S& s) {
         Actor* lackey = s.monster("MonsterFixtureGrunt", 300, 300);
         // Loads the trigger from its entry and places it at the given x, level with the lackey.
         const auto lever = [](const char* entryName, float x) {
             auto* made = new Trigger();
             made->loadFromDatabase(gDatabase->findEntry(entryName));
             made->storePosition(WorldPosition{0, x, 300, true});
             EXPECT_NE(gGame->addEntity(made, 0, false), -1);
             return made;
         };
         // The heroes' lever is the nearer.
         Trigger* heroes = lever("TriggerFixtureHeroLever", 360);
         Trigger* monsters = lever("TriggerFixtureMonsterLever", 420);
         auto* use =
             S::add<BehaviorUseObject>(lackey, ActorBehavior::UseObject, "UseObjectDataFixtureTriggers", nullptr);
         // The heroes' lever is 60 away and the monsters' 120, so a search by distance alone would
         // return the wrong one.
         ASSERT_EQ(use->search(), monsters);
         use->start();
         use->onEvent(5, nullptr);  // arrived
         use->update(kTick);
         use->update(kTick);
         EXPECT_TRUE(monsters->used());
         EXPECT_FALSE(heroes->used());
         // With one lever used and the other closed to monsters, nothing is left to find.
         EXPECT_EQ(use->search(), nullptr);  // a pulled lever stays pulled
     }},
    {"UseObject with SourceType never looks for a source whose effect the owner is immune to",
     [](S& s) {
         Actor* villager = s.monster("MonsterFixtureVillager", 300, 300);
         Actor* grunt = s.monster("MonsterFixtureGrunt", 300, 360);
         // At the same distance from both monsters, 100 across and 30 up or down, so the different
         // results come from the immunity alone.
         Entity* brazier = S::object("BrazierFixture", 400, 330);
         auto* refused =
             S::add<BehaviorUseObject>(villager, ActorBehavior::UseObject, "UseObjectDataFixtureFireBath", nullptr);
         auto* taken =
             S::add<BehaviorUseObject>(grunt, ActorBehavior::UseObject, "UseObjectDataFixtureFireBath", nullptr);
         DatabaseEntry* poison = gDatabase->findEntry("StatusEffectFixturePoison");
         // Checks the premise first: the villager refuses the poison effect and the grunt takes
         // it.
         EXPECT_FALSE(villager->acceptsStatusEffect(poison, villager));
         EXPECT_TRUE(grunt->acceptsStatusEffect(poison, grunt));
         EXPECT_EQ(refused->search(), nullptr);
         EXPECT_EQ(taken->search(), brazier);
     }},
};

// Runs the second table the same way as the first, with a new scene per row and the row's name as
// the trace.
TEST(SpecialBehaviorTest, SleepSuicideSpawnerPrayAndUseObjectEdgeCases) {
    for (const EvadeCase& c : kSpecialCases) {
        SCOPED_TRACE(c.name);
        EvadeScene scene;
        c.run(scene);
    }
}

}  // namespace
