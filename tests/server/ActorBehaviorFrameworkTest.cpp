// The behaviour framework on the monster fixture: the selection rule, the
// three doors by which AI events reach the behaviours, the template stacks
// and their data, the sleep/wake rule and the per-tick path budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/SkillDefinition.h"
#include "server/ClassedHero.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/behaviors/BehaviorBase.h"
#include "server/behaviors/BehaviorStack.h"
#include "server/creatures/Skill.h"
#include "server/creatures/StatusEffect.h"
#include "server/objects/Item.h"
#include "support/PrintCapture.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {

constexpr float kTick = 0.05f;

// A behaviour whose answers the test sets; it writes what it is asked to do.
class ScriptedBehavior : public BehaviorBase {
public:
    // The log is held by reference: the behaviours of one stack write into the same string, so the
    // order of calls between them can be read from it. The string has to outlive the calls.
    ScriptedBehavior(std::string name, int32_t type, std::string& log)
        : name_(std::move(name)), type_(type), log_(log) {}
    void copyFrom(const BehaviorBase&) override {}
    int32_t getType() const override { return type_; }
    bool canStart() override {
        // Counted even when the answer is no, so that a test can tell a behaviour that refused
        // from one that was not asked.
        ++asked;
        return startable;
    }
    bool shouldContinue() override { return continues; }
    bool isBusy() override { return busy; }
    void start() override { log_ += name_ + ".start "; }
    void stop() override { log_ += name_ + ".stop "; }
    void update(float) override { log_ += name_ + ".update "; }
    void onEvent(int32_t code, Entity*) override { log_ += name_ + ".event" + std::to_string(code) + " "; }
    void onEventInactive(int32_t code, Entity*) override { log_ += name_ + ".inactive" + std::to_string(code) + " "; }
    // Reads 32 bits from wherever the event's read position stands. The number in the log is right
    // only if the framework set that position to the start before the call.
    void onGameEvent(Event* event) override {
        log_ += name_ + ".game" + std::to_string(event->arguments.readInt(32)) + " ";
    }
    // The null check matters because used is null by default: without it a null entity would equal
    // it and count as used.
    bool usesObject(const Entity* entity) const override { return entity && entity == used; }
    // Both loaders log the entry's name, so a test sees which entries were read and in which
    // order.
    void loadData(DatabaseEntry* entry) override { log_ += "data:" + entry->name + " "; }
    void loadMonsterData(DatabaseEntry* entry) override { log_ += "monster:" + entry->name + " "; }

    // False by default, so a behaviour in a scripted stack does not become current until the test
    // lets it.
    bool startable = false;
    bool continues = true;
    bool busy = false;
    int32_t asked = 0;
    const Entity* used = nullptr;

private:
    std::string name_;
    int32_t type_;
    std::string& log_;
};

// Makes a level-index-aware actor of a named monster type, with its origin where it stands, and
// puts it into the game. The caller gets a plain pointer and passes it to discard when a later
// case must start without it.
Actor* spawnActor(const char* typeName, const WorldPosition& where, int32_t level = 1) {
    auto* actor = new Actor();
    actor->storePosition(where);
    actor->setOrigin(where);
    actor->setupFromMonsterEntry(MonsterWorld::type(typeName), level, false);
    gGame->addEntity(actor, 0, false);
    return actor;
}

// Out of the game and gone, so that the next case starts alone.
void discard(Entity* entity) {
    // Null is let through, so a case that made no hero can still pass its pointer here.
    if (!entity) return;
    // Removal comes before the delete so that the game is not left with a pointer to a freed
    // entity; the removal itself does not free it.
    gGame->removeEntity(entity);
    delete entity;
}

// googletest builds a new fixture for each test, so world and log start afresh there. Between the
// cases of one loop nothing is reset: the loop has to clear the log and discard its own actors.
class ActorBehaviorFrameworkTest : public ::testing::Test {
protected:
    // A brute (no stack of its own) given the scripted stack, in order.
    Actor* actorWith(const std::vector<std::pair<const char*, int32_t>>& stack) {
        Actor* actor = spawnActor("MonsterFixtureBrute", HallTiles::at(4, 4));
        // The stack must be empty to begin with, otherwise the indexes given to at() would not
        // match the order of the list passed in.
        EXPECT_TRUE(actor->behaviors().empty());
        for (const auto& [name, type] : stack) {
            auto* behavior = new ScriptedBehavior(name, type, log);
            // The owner is set by hand because these behaviours are pushed straight into the
            // actor's list and do not pass through BehaviorStack::clone.
            behavior->setOwner(actor);
            actor->behaviors().push_back(BehaviorPtr(behavior));
        }
        return actor;
    }
    // The cast is unchecked: it holds only for behaviours that actorWith or a test put there as
    // ScriptedBehavior, not for those cloned from a stack. The index is the place in the stack, 0
    // being the first asked.
    static ScriptedBehavior& at(Actor* actor, size_t i) {
        return *static_cast<ScriptedBehavior*>(actor->behaviors()[i].get());
    }

    MonsterWorld world;
    std::string log;
};

// ---- The selection rule ----

struct SelectionCase {
    const char* name;
    // The stack: the fighter "M" first, else the idler "I" first.
    bool fighterFirst;
    // The second tick's answers, with the idler current after the first.
    bool fighterStarts;
    // These three are the idler's answers on the second tick; on the first it may start in every
    // case, which makes it current.
    bool idlerContinues;
    bool idlerBusy;
    bool idlerStarts;
    // The complete log of the second tick, so an extra call or a changed order fails as well as a
    // missing one.
    const char* secondTick;
    // Shows how far the search for a behaviour went: the fighter is asked only if the search
    // reaches its place in the stack.
    bool fighterAskedOnSecondTick;
};

TEST_F(ActorBehaviorFrameworkTest, TheSelectionRuleByItsCases) {
    const SelectionCase cases[] = {
        {"ahead preempts, starts and updates in the same tick", true, true, true, false, true,
         "I.stop M.start M.update ", true},
        {"behind is not asked while the current goes on", false, true, true, false, true, "I.update ", false},
        {"busy stays though it stops continuing", true, true, false, true, true, "I.update ", false},
        {"stops continuing and is the first to start: restarted", false, false, false, false, true,
         "I.stop I.start I.update ", false},
        {"stops continuing, nothing may start: none", false, false, false, false, false, "I.stop ", true},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* actor = c.fighterFirst ? actorWith({{"M", ActorBehavior::Melee}, {"I", ActorBehavior::Idle}})
                                      : actorWith({{"I", ActorBehavior::Idle}, {"M", ActorBehavior::Melee}});
        ScriptedBehavior& fighter = at(actor, c.fighterFirst ? 0 : 1);
        ScriptedBehavior& idler = at(actor, c.fighterFirst ? 1 : 0);
        // Only the idler may start on the first tick, so it becomes current whichever of the two
        // stands first.
        idler.startable = true;
        log.clear();
        actor->runBehaviors(kTick);
        EXPECT_EQ(log, "I.start I.update ");
        ASSERT_EQ(actor->currentBehavior(), &idler);

        fighter.startable = c.fighterStarts;
        idler.continues = c.idlerContinues;
        idler.busy = c.idlerBusy;
        idler.startable = c.idlerStarts;
        // Set as a marker: a restart has to clear it, which the check after the second tick looks
        // at.
        idler.setFinished(true);
        // The first tick may already have asked the fighter, when it stands first; the count has
        // to speak for the second tick alone.
        fighter.asked = 0;
        log.clear();
        actor->runBehaviors(kTick);
        EXPECT_EQ(log, c.secondTick);
        EXPECT_EQ(fighter.asked > 0, c.fighterAskedOnSecondTick);
        // Only the row that restarts the idler has this in its log. In the others the flag stays
        // out of the question.
        if (std::string(c.secondTick).find("I.start") != std::string::npos) {
            EXPECT_FALSE(idler.finished());
        }
        // The next case spawns its actor on the same tile, so this one has to go first.
        discard(actor);
    }
}

TEST_F(ActorBehaviorFrameworkTest, TheTimersOfEveryBehaviourRunDownOnTheActorsTickOnly) {
    // The constructor's body runs after the members are built, so the timer exists when its
    // address is registered. The base keeps that address, which stays good as long as the
    // behaviour lives.
    struct Timed : ScriptedBehavior {
        Timed(std::string& log) : ScriptedBehavior("T", ActorBehavior::Pray, log) { addTimer(&timer); }
        CountdownTimer timer;
    };
    // Neither behaviour may start, so the actor has no current one at all; the timer must still
    // run down.
    Actor* actor = actorWith({{"I", ActorBehavior::Idle}});
    auto* timed = new Timed(log);
    actor->behaviors().push_back(BehaviorPtr(timed));
    // Equal bounds leave the timer no choice of length: it starts at exactly 1 s.
    timed->timer.min = timed->timer.max = 1.0f;
    timed->timer.start();
    actor->runBehaviors(0.25f);
    // 1.0 less the 0.25 s of the tick leaves 0.75.
    EXPECT_FLOAT_EQ(timed->timer.remaining, 0.75f);
    // This tick is longer than the 0.75 s left. The remainder stops at 0 and does not go on to
    // -1.25.
    actor->runBehaviors(2.0f);
    EXPECT_FLOAT_EQ(timed->timer.remaining, 0.0f);
    EXPECT_TRUE(timed->timer.isExpired());
}

// ---- The doors for AI events ----

TEST_F(ActorBehaviorFrameworkTest, EventsReachTheCurrentAndTheOthersByTheirDoors) {
    // The current behaviour will be B, in the middle, so there is an inactive one both before and
    // after it in the stack.
    Actor* actor = actorWith({{"A", ActorBehavior::Melee}, {"B", ActorBehavior::Idle}, {"C", ActorBehavior::Sleep}});
    at(actor, 1).startable = true;
    actor->runBehaviors(kTick);
    ASSERT_EQ(actor->currentBehavior(), &at(actor, 1));

    log.clear();
    // The current behaviour hears it by onEvent, the others by onEventInactive, in the order of
    // the stack and not with the current one first.
    actor->raiseEvent(5, nullptr);
    EXPECT_EQ(log, "A.inactive5 B.event5 C.inactive5 ");

    // Every behaviour reads the same arguments from their start.
    log.clear();
    Event event;
    // Written once, read three times: if the read position were not set back between behaviours,
    // the second would read past the 42.
    event.arguments.writeInt(32, 42);
    actor->broadcastEvent(&event, false);
    EXPECT_EQ(log, "A.game42 B.game42 C.game42 ");

    // "PassToBehavior" through the actor's own handler: the current one only.
    log.clear();
    Event* passed = gEventSystem->newEvent(Actor::passToBehaviorEventType);
    passed->name = Actor::passToBehaviorEventType->name;
    passed->arguments.writeInt(32, 7);
    // Moves the read position past the 7 beforehand. B still logs 7, so the handler has to set the
    // position back before it hands the event on.
    passed->arguments.readInt(32);
    EXPECT_TRUE(actor->handleEvent(passed));
    EXPECT_EQ(log, "B.game7 ");
    // Handling the event does not give it up: whoever took it from the event system releases it.
    gEventSystem->releaseEvent(passed);

    // Whether it uses an object is the current behaviour's answer.
    Actor* chair = spawnActor("MonsterFixtureBrute", HallTiles::at(5, 4));
    EXPECT_FALSE(actor->usesObject(chair));
    // A would say yes, but A is not current, so the actor's answer stays no.
    at(actor, 0).used = chair;
    EXPECT_FALSE(actor->usesObject(chair));
    at(actor, 1).used = chair;
    EXPECT_TRUE(actor->usesObject(chair));
}

// No tick is run, so nothing has become current. The handler has to cope with that and must not
// hand the event to an inactive behaviour instead.
TEST_F(ActorBehaviorFrameworkTest, PassToBehaviorWithoutACurrentBehaviourReachesNobody) {
    Actor* actor = actorWith({{"A", ActorBehavior::Melee}});
    Event* passed = gEventSystem->newEvent(Actor::passToBehaviorEventType);
    passed->name = Actor::passToBehaviorEventType->name;
    passed->arguments.writeInt(32, 7);
    actor->handleEvent(passed);
    gEventSystem->releaseEvent(passed);
    EXPECT_EQ(log, "");
}

// ---- Templates and their data ----

TEST_F(ActorBehaviorFrameworkTest, BehaviourDataComesFromTheNamedEntryElseTheDefault) {
    struct DataCase {
        // The entry that stands in for the monster's archetype; read is the log expected from
        // loading it, and a null error means that no error may be printed.
        const char* archetypeEntry;
        const char* read;
        const char* error;
    };
    // The log also fixes the order: behaviour data first, the archetype's own entry second. A name
    // that cannot be found falls back to the default and is reported, while a missing key falls
    // back silently. An entry based on itself is still read and causes no error here.
    const DataCase cases[] = {
        {"BehaviorFixtureNamedData", "data:BehaviorDataFixtureTeleport monster:BehaviorFixtureNamedData ", nullptr},
        {"BehaviorFixtureMissingData", "data:BehaviorDataDefaultTeleport monster:BehaviorFixtureMissingData ",
         "Couldn't find behavior data BehaviorDataFixtureNowhere\n"},
        {"BehaviorFixtureNoKey", "data:BehaviorDataDefaultTeleport monster:BehaviorFixtureNoKey ", nullptr},
        {"BehaviorFixtureSelfBasedData", "data:BehaviorDataFixtureSelfBase monster:BehaviorFixtureSelfBasedData ",
         nullptr},
    };
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.archetypeEntry);
        MonsterArchetypeDefinition archetype;
        archetype.entry = gDatabase->findEntry(c.archetypeEntry);
        ASSERT_NE(archetype.entry, nullptr);
        // The scripted behaviour reports itself as Teleport, and the default entry read in the
        // fallback rows is the one for that type.
        ScriptedBehavior behavior("T", ActorBehavior::Teleport, log);
        log.clear();
        // Made anew in each round, so it holds only this case's errors.
        PrintCapture errors({MessageError});
        loadBehaviorData(&archetype, behavior);
        EXPECT_EQ(log, c.read);
        if (c.error) {
            // Asserted rather than expected, because the next line reads element 0.
            ASSERT_EQ(errors.lines().size(), 1u);
            EXPECT_EQ(errors.lines()[0], c.error);
        } else {
            EXPECT_TRUE(errors.lines().empty());
        }
    }
    // The self-based entry kept no base and reads as written.
    const DatabaseEntry* selfBased = gDatabase->findEntry("BehaviorDataFixtureSelfBase");
    ASSERT_NE(selfBased, nullptr);
    EXPECT_EQ(selfBased->base, nullptr);
    // The read has to come back at all: an entry that remained its own base would give a walk up
    // the bases no end.
    EXPECT_EQ(selfBased->getInt("Range"), 0);
}

TEST_F(ActorBehaviorFrameworkTest, HostileStacksStayBoundedWithOneMessage) {
    MonsterArchetypeDefinition archetype;
    // An archetype without a data key makes the behaviours use their default data, so the messages
    // captured below come from the stack itself.
    archetype.entry = gDatabase->findEntry("BehaviorFixtureNoKey");
    {
        PrintCapture warnings({MessageWarning});
        BehaviorStack stack;
        stack.load(&archetype, "StackFixtureLong");
        // The entry lists 33 and the stack keeps 32. The excess is cut with one warning that gives
        // the number listed, not with one warning for each behaviour dropped.
        ASSERT_EQ(stack.behaviors().size(), size_t(BehaviorStack::kMaxBehaviors));
        for (const BehaviorPtr& behavior : stack.behaviors()) EXPECT_EQ(behavior->getType(), ActorBehavior::Idle);
        ASSERT_EQ(warnings.lines().size(), 1u);
        EXPECT_EQ(warnings.lines()[0], "Behavior stack StackFixtureLong lists 33 behaviours; the first 32 are kept\n");
    }
    {
        PrintCapture errors({MessageError});
        BehaviorStack stack;
        stack.load(&archetype, "StackFixtureSelf");
        // The stack's own name in its list is treated like any unknown behaviour name: one error,
        // no entry in the stack and no loading of itself again. The valid names keep their order.
        ASSERT_EQ(stack.behaviors().size(), 2u);
        EXPECT_EQ(stack.behaviors()[0]->getType(), ActorBehavior::Sleep);
        EXPECT_EQ(stack.behaviors()[1]->getType(), ActorBehavior::Activity);
        ASSERT_EQ(errors.lines().size(), 1u);
        EXPECT_EQ(errors.lines()[0], "Unknown ActorBehavior name StackFixtureSelf\n");
    }
    {
        // A type whose class is not written yet: one developer line per stack.
        PrintCapture developer({MessageDeveloper});
        // The same stack is loaded again because the capture takes one kind of message at a time:
        // the error about the name was checked above, here only developer messages count.
        BehaviorStack stack;
        stack.load(&archetype, "StackFixtureSelf");
        ASSERT_EQ(developer.lines().size(), 1u);
        EXPECT_NE(developer.lines()[0].find("StackFixtureSelf: Activity"), std::string::npos) << developer.lines()[0];
        // The unwritten type keeps its place in the stack but refuses to start, so the selection
        // passes over it.
        EXPECT_FALSE(stack.behaviors()[1]->canStart());
    }
    {
        PrintCapture warnings({MessageWarning});
        BehaviorStack stack;
        // A stack entry that does not exist leaves the stack empty without a warning; an actor
        // built from it simply has no behaviours.
        stack.load(&archetype, "NoSuchStackEntry");
        EXPECT_TRUE(stack.behaviors().empty());
        EXPECT_TRUE(warnings.lines().empty());
    }
}

TEST_F(ActorBehaviorFrameworkTest, ATypeOutsideTheTableMakesASleepWithAnError) {
    // The valid types run from 0 to Count - 1, so these are the number just below, the first one
    // past the end and one far beyond.
    for (int32_t type : {-1, int32_t(ActorBehavior::Count), 1000}) {
        PrintCapture errors({MessageError});
        BehaviorPtr behavior = createBehavior(type);
        // The result is not null even for a bad type, so callers get a behaviour they can use; the
        // error message names the number asked for.
        ASSERT_NE(behavior, nullptr);
        EXPECT_EQ(behavior->getType(), ActorBehavior::Sleep);
        ASSERT_EQ(errors.lines().size(), 1u);
        EXPECT_EQ(errors.lines()[0], "Could not create behavior " + std::to_string(type) + "\n");
    }
    // Every number in the table yields a behaviour that reports that same number, including types
    // without a class of their own. It starts unfinished and has no owner until setOwner or clone
    // gives it one.
    for (int32_t type = 0; type < ActorBehavior::Count; ++type) {
        BehaviorPtr behavior = createBehavior(type);
        EXPECT_EQ(behavior->getType(), type);
        EXPECT_EQ(behavior->owner(), nullptr);
        EXPECT_FALSE(behavior->finished());
    }
}

TEST_F(ActorBehaviorFrameworkTest, AnActorOwnsCopiesAndNeverPointsIntoTheTemplate) {
    MonsterArchetypeDefinition archetype;
    archetype.entry = gDatabase->findEntry("BehaviorFixtureNoKey");
    // Held by pointer so that the template can be destroyed in the middle of the test while the
    // actor lives on.
    auto stack = std::make_unique<BehaviorStack>();
    stack->load(&archetype, "StackFixtureSelf");
    Actor* actor = spawnActor("MonsterFixtureBrute", HallTiles::at(4, 4));
    // Fills the actor's list with new objects and makes the actor their owner. The originals stay
    // without one.
    BehaviorStack::clone(*stack, actor, actor->behaviors());
    ASSERT_EQ(actor->behaviors().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_NE(actor->behaviors()[i].get(), stack->behaviors()[i].get());
        EXPECT_EQ(actor->behaviors()[i]->getType(), stack->behaviors()[i]->getType());
        EXPECT_EQ(actor->behaviors()[i]->owner(), actor);
        EXPECT_EQ(stack->behaviors()[i]->owner(), nullptr);
    }
    // The template goes; the actor thinks on with its own copies.
    stack.reset();
    for (int32_t i = 0; i < 3; ++i) actor->runBehaviors(kTick);
    // Of the two in the stack Sleep stands first, and Activity refuses to start, so Sleep is what
    // the ticks settle on.
    EXPECT_EQ(actor->currentBehaviorType(), ActorBehavior::Sleep);
}

TEST_F(ActorBehaviorFrameworkTest, AnArchetypeWithoutAStackNeverHasABehaviour) {
    Actor* actor = spawnActor("MonsterFixtureBrute", HallTiles::at(4, 4));
    // Kept awake, so that the lack of a behaviour comes from the missing stack and not from an
    // actor that was asleep throughout.
    actor->setCanSleep(false);
    // A hero two tiles away gives the monster something to react to during the 20 ticks, one
    // second in all.
    Player* hero = addClassedHero("Warrior", HallTiles::at(6, 4));
    (void)hero;
    for (int32_t i = 0; i < 20; ++i) gGame->update(kTick);
    EXPECT_TRUE(actor->behaviors().empty());
    EXPECT_EQ(actor->currentBehavior(), nullptr);
    // With no current behaviour the type reads as -1, which is outside the table and cannot be
    // mistaken for type 0.
    EXPECT_EQ(actor->currentBehaviorType(), -1);
}

// ---- Walking ----

// Walls over all the hall's cells but for a winding
// corridor one cell wide: rows 1, 3 .. 25 joined at their ends by turns at
// x 26 and x 1, all within the path finder's square around (1, 1). A walk
// along it from (1, 1) to (16, 21) is longer than a path holds.
void carveWindingCorridor(Level* level) {
    const int32_t width = level->layout->geometry.levelCellWidth;
    // Every slot's cells are made before they are overwritten.
    for (int32_t y = 0; y < width; ++y)
        for (int32_t x = 0; x < width; ++x) level->isCellBlocked(x, y);
    // A reference into the live layout, not a copy: the walls take effect at once, and the caller
    // has to put the old cells back.
    BitGrid& cells = level->layout->blockedCells;
    // Row by row: the cell at x, y is bit x + y * width.
    auto at = [&](int32_t x, int32_t y) { return size_t(x) + size_t(y) * size_t(width); };
    for (int32_t y = 0; y < width; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const bool inside = x >= 1 && x <= 26 && y >= 1 && y <= 25;
            const bool corridor = inside && y % 2 == 1;
            // Even rows are wall but for one cell, and its side alternates: y / 2 is 1 for row 2,
            // odd, so the gap is at x 26; for row 4 it is 2, even, so the gap is at x 1. From (1,
            // 1) the way runs east along row 1, down at 26, west along row 3, down at 1 and so on.
            // Cell by cell to (16, 21) that is ten rows of 25 steps, 20 steps down and 15 along
            // the last row: 285.
            const bool turn = inside && y % 2 == 0 && x == ((y / 2) % 2 == 1 ? 26 : 1);
            if (corridor || turn)
                cells.reset(at(x, y));
            else
                cells.set(at(x, y));
        }
    }
}

// Turns cell numbers of level 0 into a world position: the grid's offset plus the number times the
// cell's size, so cell (1, 1) lies one cell width and one cell height from the offsets.
WorldPosition cellMiddle(int32_t x, int32_t y) {
    return WorldPosition{0, gGameData->gridOffsetX + float(x) * gGameData->gridWidth,
                         gGameData->gridOffsetY + float(y) * gGameData->gridHeight, true};
}

TEST_F(ActorBehaviorFrameworkTest, AWalkEndsWithArrivalOrFailureToldToTheBehaviours) {
    struct WalkCase {
        const char* name;
        WorldPosition start;
        WorldPosition goal;
        bool winding;   // the goal lies at the far end of the winding corridor
        int32_t event;  // 5 arrived, 4 no path
        // True where the whole matter is settled on the first tick and the actor must not have
        // moved.
        bool plannedTickOnly;
    };
    const WorldPosition home = HallTiles::at(4, 4);
    const WalkCase cases[] = {
        {"a goal where it stands: arrived on the planning tick without a step", home, HallTiles::at(4, 4), false, 5,
         true},
        {"a goal beyond the pillars: walked there and arrived", home, HallTiles::at(5, 10), false, 5, false},
        {"a goal inside the sealed cell: no path", home, HallTiles::at(11, 3), false, 4, true},
        {"a road longer than a path holds: planned on from where it was cut, arrived at the goal", cellMiddle(1, 1),
         cellMiddle(16, 21), true, 5, false},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        Level* level = gWorld->getLevel(0);
        ASSERT_NE(level, nullptr);
        ASSERT_NE(level->layout, nullptr);
        // A copy of the cells by value, taken before any carving. All cases share level 0, so the
        // copy is written back at the end of each round.
        const BitGrid hall = level->layout->blockedCells;
        if (c.winding) carveWindingCorridor(level);
        // W is not allowed to start, so the actor has no current behaviour and the walk's events
        // reach W by the inactive door.
        Actor* actor = actorWith({{"W", ActorBehavior::Idle}});
        actor->setCanSleep(false);
        actor->setOrigin(c.start);
        // The position is taken from the origin as the actor holds it, not from the case, so the
        // two agree; the start is then read back for the comparison below.
        actor->storePosition(actor->origin());
        const WorldPosition start = actor->position();
        actor->movement().walkTo(c.goal);
        EXPECT_TRUE(actor->movement().moving());
        // walkTo only sets the goal and asks for a path. The search itself waits for a game tick.
        EXPECT_TRUE(actor->movement().needsPath());
        // The trailing space belongs to the search: without it event 5 would also match a longer
        // number that begins with 5.
        const std::string expected = "W.inactive" + std::to_string(c.event) + " ";
        int32_t ticks = 0, longestPlan = 0;
        log.clear();
        // The limit of 3000 ticks, 150 s of game time, ends a walk that gets nowhere. The checks
        // after the loop then fail on the missing event.
        while (log.find(expected) == std::string::npos && ticks < 3000) {
            gGame->update(kTick);
            // Sampled after every tick, because a road that is cut gets more than one plan and the
            // last one may be short.
            longestPlan = std::max(longestPlan, actor->movement().path().stepCount);
            ++ticks;
        }
        EXPECT_NE(log.find(expected), std::string::npos) << log.substr(0, 200);
        EXPECT_FALSE(actor->movement().moving());
        if (c.plannedTickOnly) {
            EXPECT_EQ(ticks, 1);
            EXPECT_TRUE(ActorMovement::positionEquals(actor->position(), start));
        } else {
            // The goal snapped to the placement grid, within one cell of the tile's middle.
            EXPECT_TRUE(ActorMovement::positionEquals(actor->position(), actor->movement().pathGoal()));
            EXPECT_LT(ActorMovement::positionDistance(actor->movement().pathGoal(), c.goal), 32.0f);
            EXPECT_NE(log.find("W.inactive1 "), std::string::npos);
            // One arrival only, at the end of the whole road.
            EXPECT_EQ(log.find(expected), log.rfind(expected));
        }
        if (c.winding) {
            // Proves that a path really was filled to its limit. If the corridor were too short,
            // the case would pass without having tested the cut.
            EXPECT_EQ(longestPlan, ActorPath::kMaxSteps);
        }
        discard(actor);
        level->layout->blockedCells = hall;
    }
}

// ---- Sleep and wake ----

TEST_F(ActorBehaviorFrameworkTest, SleepAndWakeByTheirCases) {
    struct WakeCase {
        const char* name;
        float idleDistance;
        // Whether there is a hero at all; without one heroColumn means nothing.
        bool hero;
        int32_t heroColumn;
        bool heroIsTarget;
        // The hero is placed on this level too, so in the row with level 7 the two stand one tile
        // apart and only the unloaded level can keep the actor asleep.
        int32_t actorLevel;  // the level index it stands on
        bool awake;
    };
    // A tile is 64 units wide. With the actor on column 4, a hero on column 6 is 128 away, inside
    // 400, and one on column 9 is 320 away, outside 0. On column 4 the distance is 0 and still
    // counts as within an IdleDistance of 0, so the limit is inclusive. The hero on column 13 is
    // 576 away and wakes it only as its target.
    const WakeCase cases[] = {
        {"IdleDistance 0, no behaviour, a hero elsewhere: asleep", 0.0f, true, 9, false, 0, false},
        {"IdleDistance 0, the hero exactly on it: awake", 0.0f, true, 4, false, 0, true},
        {"no player at all: asleep below 1e10", 5e9f, false, 0, false, 0, false},
        {"a hero within IdleDistance: awake", 400.0f, true, 6, false, 0, true},
        {"its target is a player far off: awake", 0.0f, true, 13, true, 0, true},
        {"its own level is not loaded: asleep though the hero stands by", 400.0f, true, 5, false, 7, false},
    };
    for (const WakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* actor = spawnActor("MonsterFixtureBrute", HallTiles::at(4, 4, c.actorLevel));
        actor->setIdleDistance(c.idleDistance);
        Player* hero = c.hero ? addClassedHero("Warrior", HallTiles::at(c.heroColumn, 4, c.actorLevel)) : nullptr;
        // The row that sets this flag also has a hero, so the target is not null.
        if (c.heroIsTarget) actor->hate().setCurrentTarget(hero);
        // The first check comes within 0.6 s; the next confirms it.
        for (int32_t i = 0; i < 25; ++i) actor->checkActivity(), actor->activityCheckTimer().tick(kTick);
        EXPECT_EQ(actor->isAiActive(), c.awake);
        // The actor goes before the hero, whom it may hold as its target.
        discard(actor);
        discard(hero);
    }
}

// The base fixture's world of fifteen levels around the town, none made
// until a test loads it: monsters near a border and a hero beyond it.
SystemsSetup borderWorldSetup() {
    SystemsSetup s;
    s.base = fixturePath("server/base");
    // Both this seed and the world's own are fixed, so the levels lie the same way on every run
    // and the search for a distant level finds the same one.
    s.random = true;
    s.seed = 1;
    s.database = true;
    s.loadDatabase = true;
    s.rows = {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game", "pathFinder"};
    s.steps = {"resources", "world", "listeners"};
    s.startMore = [] {
        // Set before the build, which lays out the levels.
        gWorld->seed = 1;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        gWorld->build("World", 0, 0, "Standard", 1);
    };
    return s;
}

// A plain TEST with its own environment: the hall of the monster fixture is a single place, while
// this needs several levels side by side. The environment has to stay alive until the last line.
TEST(ActorSleepAcrossBorders, TheNextLevelsMonstersWakeOnlyWhenTheirLevelIsLoaded) {
    SystemsEnvironment env(borderWorldSetup());
    gGame->levels().createLevelRecords();
    gGame->setStarted(0);
    const float width = gGameData->levelWidth, height = gGameData->levelHeight;
    // The hero 10 units inside level 0 from its east edge; the monster 10
    // units over that edge, on the level beyond.
    const WorldPosition heroAt{0, width - 10.0f, height / 2.0f, true};
    WorldPosition monsterAt{0, width + 10.0f, height / 2.0f, true};
    // Turns the overshoot into the neighbour's terms: a point 10 units past level 0's east edge
    // becomes a point on the level beyond. If the level index were still 0, there would be no
    // neighbour to test with.
    monsterAt.normalize();
    ASSERT_NE(monsterAt.level, 0) << "level 0 has an eastern neighbour";
    // A level that is no neighbour of level 0.
    int32_t stranger = -1;
    for (int32_t level = 1; level < gWorld->getLevelCount() && stranger < 0; ++level) {
        const WorldPosition middle{level, width / 2.0f, height / 2.0f, true};
        // Measured from the monster. The middle of its own level is half a width less 10 units
        // away, and that of the next level to the east 1.5 widths less 10, so neither passes; a
        // level taken here lies farther off.
        if (vec2Length(middle.offsetTo(monsterAt)) > 1.5f * width) stranger = level;
    }
    ASSERT_GE(stranger, 0);

    struct BorderCase {
        const char* name;
        int32_t heroLevel;  // -1: level 0 at heroAt; else the middle of that level
        bool loadMonsterLevel;
        bool awake;
    };
    // The monster's idle distance is 100, so 20 units would wake it. The second row changes only
    // the loading, the third only the hero's place, so each shows its own reason for sleep.
    const BorderCase cases[] = {
        {"hero 20 units off over the border, the monster's level loaded: awake", -1, true, true},
        {"the same with the monster's level not loaded: asleep", -1, false, false},
        {"hero on a level that is no neighbour: asleep", stranger, true, false},
    };
    for (const BorderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Level* monsterLevel = gWorld->getLevel(monsterAt.level);
        if (c.loadMonsterLevel) {
            // Takes a hold on the level's layout that releaseLayout with the same -1 gives back at
            // the end of the round. Without that release the second case would find the level
            // still loaded.
            monsterLevel->acquireLayout(-1);
            monsterLevel->ensureGenerated();
        }
        // Checks the premise before the result, and in the second row also that the first row's
        // release really unloaded the level.
        EXPECT_EQ(gWorld->isLevelLoaded(monsterAt.level), c.loadMonsterLevel);
        auto* hero = new Player();
        hero->storePosition(c.heroLevel < 0 ? heroAt : WorldPosition{c.heroLevel, width / 2, height / 2, true});
        gGame->addEntity(hero, 0, false);
        auto* monster = new Actor();
        monster->storePosition(monsterAt);
        monster->setIdleDistance(100.0f);
        gGame->addEntity(monster, 0, false);
        for (int32_t i = 0; i < 25; ++i) monster->checkActivity(), monster->activityCheckTimer().tick(kTick);
        EXPECT_EQ(monster->isAiActive(), c.awake);
        discard(monster);
        discard(hero);
        if (c.loadMonsterLevel) monsterLevel->releaseLayout(-1);
    }
    gGame->clear();
}

TEST_F(ActorBehaviorFrameworkTest, SightRangeFollowsTheLevelDifference) {
    struct LevelCase {
        int32_t mine;
        int32_t theirs;
        float factor;
    };
    // The lower the monster's level against the hero's, the shorter its sight: five below halves
    // it, twenty below leaves a quarter. Thirty above doubles it.
    const LevelCase cases[] = {{5, 25, 0.25f}, {35, 5, 2.0f}, {10, 15, 0.5f}, {12, 12, 1.0f}};
    Player* hero = addClassedHero("Warrior", HallTiles::at(8, 4));
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.mine) + " against " + std::to_string(c.theirs));
        Actor* actor = spawnActor("MonsterFixtureBrute", HallTiles::at(4, 4), c.mine);
        actor->archetype()->baseAggressionRange = 300.0f;
        ASSERT_EQ(actor->stats().get(CharacterStat::Level), c.mine);
        // First the hero is put on the monster's own level to get the undisturbed range. Comparing
        // against that lets every other influence on the range cancel out and leaves the level
        // factor.
        hero->stats().set(CharacterStat::Level, c.mine);
        const float even = actor->getSightRange(hero);
        ASSERT_GT(even, 0.0f);
        hero->stats().set(CharacterStat::Level, c.theirs);
        EXPECT_FLOAT_EQ(actor->getSightRange(hero), c.factor * even);
        discard(actor);
    }
}

// A candidate's EscapeNotice, which scales every sight range on it, as its
// equipment, effects and skills change: one change per row, in order.
TEST_F(ActorBehaviorFrameworkTest, ACandidatesEscapeNoticeFollowsItsGearEffectsAndSkills) {
    constexpr int32_t kEscape = DynamicStat::EscapeNotice;
    Actor* raider = spawnActor("MonsterFixtureRaider", HallTiles::at(4, 4));
    InventorySlotGroup* gear = raider->inventory()->getGroup(InventoryGroupIndex::Equipment);
    // Empties the slot first, since the raider may come with gear of its own. The pointer returned
    // is read back from the slot, so a null shows that the item did not get there.
    auto equip = [&](int32_t slot, const char* name) {
        gear->deleteItem(slot);
        auto* item = new Item();
        item->setEntry(gDatabase->findEntry(name));
        item->finishSetup();
        raider->inventory()->putItem(InventoryGroupIndex::Equipment, slot, item);
        return static_cast<Item*>(gear->itemAt(slot));
    };
    Item* sword = equip(EquipedLocation::HandPrimary, "SwordFixture");
    Item* shield = equip(EquipedLocation::HandSecondary, "ShieldFixture");
    ASSERT_NE(sword, nullptr);
    ASSERT_NE(shield, nullptr);
    SkillDefinition* howl = gGameData->findSkill("SkillMonsterHowl");
    ASSERT_NE(howl, nullptr);
    const Skill* howling = nullptr;
    // The list may hold empty places, hence the null check.
    for (const SkillBase* skill : raider->skills()->skills)
        if (skill && skill->definition == howl) howling = static_cast<const Skill*>(skill);
    ASSERT_NE(howling, nullptr);
    // The skill's level is kept as one of the raider's stats; this is its index, by which the
    // steps below learn and unlearn the skill.
    const int32_t howlStat = howling->getSkillStatIndex(false);
    StatusEffect* poison = nullptr;

    // The changes pile up: each step starts from what the earlier ones left, so the rows cannot be
    // reordered or run alone.
    struct Step {
        const char* name;
        std::function<void()> change;
        float expected;
    };
    // Additions are summed onto the base before the multipliers apply. With all in place the sum
    // is 1 + 0.25 + 0.5 + 0.125 = 1.875, times 1 + 0.5 from the shield. Skill at level 0: 1.75;
    // sword off: 1.5; effect gone: 1, which leaves the shield's 1.5 alone. The sword's pointer
    // must not be used after its step, nor the effect's after the last one.
    const Step steps[] = {
        {"nothing adds to it", [] {}, 1.0f},
        {"the sword adds 0.25", [&] { sword->dynamicStatChanges[kEscape] = 0.25f; }, 1.25f},
        {"the shield multiplies by 1.5", [&] { shield->dynamicStatMults[kEscape] = 0.5f; }, 1.25f * 1.5f},
        {"an effect adds 0.5",
         [&] {
             raider->addStatusEffectByName("StatusEffectFixturePoison", raider, 1.0f);
             // Keeps back() from being called on an empty list.
             ASSERT_FALSE(raider->statusEffects().empty());
             poison = raider->statusEffects().back();
             poison->dynamicStatChanges[kEscape] = 0.5f;
         },
         1.75f * 1.5f},
        {"a passive skill learned at level 1 adds 0.125",
         [&] {
             // This alters the skill's definition in the game data, not the raider. What makes it
             // count for the raider is the level set below.
             howl->passive = true;
             howl->dynamicStatChange[kEscape] = 0.125f;
             raider->stats().set(howlStat, 1);
         },
         1.875f * 1.5f},
        {"the skill back at level 0 no longer counts", [&] { raider->stats().set(howlStat, 0); }, 1.75f * 1.5f},
        {"the sword taken off", [&] { gear->deleteItem(EquipedLocation::HandPrimary); }, 1.5f * 1.5f},
        {"the effect removed", [&] { raider->removeStatusEffectsByDefinition(poison->getEntry()); }, 1.5f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // The base is 1, so the result is the bare factor by which a sight range would be scaled.
        EXPECT_FLOAT_EQ(raider->getDynamicStatValue(1.0f, kEscape, nullptr), step.expected);
    }
    discard(raider);
}

// ---- Hearing ----

TEST_F(ActorBehaviorFrameworkTest, ANoiseIsHeardWithinItsRadiusByThoseAtOddsWithItsMaker) {
    struct HearingCase {
        const char* name;
        const char* listener;
        int32_t column;  // the listener's tile on row 4; the hero stands at column 4
        bool timerRunning;
        bool heard;
    };
    // Three columns are 192 units and six are 384, on either side of the radius of 300. The last
    // two rows keep the near distance and change one other thing each, the faction or the running
    // timer.
    const HearingCase cases[] = {
        {"a grunt 192 away, inside the radius 300: the hero joins its hate list", "MonsterFixtureGrunt", 7, false,
         true},
        {"a grunt 384 away, beyond the radius: nothing", "MonsterFixtureGrunt", 10, false, false},
        {"a brute inside the radius: its faction is neither at war nor hating: nothing", "MonsterFixtureBrute", 7,
         false, false},
        {"a grunt inside the radius while its hearing timer runs: nothing", "MonsterFixtureGrunt", 7, true, false},
    };
    for (const HearingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Player* hero = addClassedHero("Warrior", HallTiles::at(4, 4));
        Actor* actor = spawnActor(c.listener, HallTiles::at(c.column, 4));
        if (c.timerRunning) {
            // Equal bounds give a fixed second, so the timer is sure to be running when the noise
            // comes.
            actor->hearingTimer().min = actor->hearingTimer().max = 1.0f;
            actor->hearingTimer().start();
        }
        const float before = actor->hearingTimer().remaining;
        // No game tick runs between reading the timer and checking it, so a changed value can only
        // come from this call.
        gGame->alertNearby(hero, hero, 300.0f);
        EXPECT_EQ(actor->hate().findHateEntry(hero) != nullptr, c.heard);
        // Hearing restarts the timer only when it reacts.
        if (c.heard) {
            EXPECT_TRUE(actor->hearingTimer().running);
            EXPECT_GT(actor->hearingTimer().remaining, 0.0f);
        } else {
            // Compared exactly on purpose: a listener that does not react leaves the timer
            // untouched, whether it was running or not.
            EXPECT_EQ(actor->hearingTimer().remaining, before);
        }
        discard(actor);
        discard(hero);
    }
}

// ---- The path budget ----

TEST_F(ActorBehaviorFrameworkTest, PathSearchesAreBoundedPerTickAndServedFirstCome) {
    constexpr int32_t kActors = 300;
    std::vector<Actor*> actors;
    for (int32_t i = 0; i < kActors; ++i) {
        // 13 columns by 5 rows give 65 tiles, so the 300 actors stand four or five to a tile. The
        // goal on row 10 lies outside those rows, so nobody is there already and each needs a
        // search.
        Actor* actor = spawnActor("MonsterFixtureBrute", HallTiles::at(1 + i % 13, 1 + (i / 13) % 5));
        actor->setCanSleep(false);
        actors.push_back(actor);
    }
    gGame->update(kTick);
    for (Actor* actor : actors) actor->movement().walkTo(HallTiles::at(7, 10));
    // -1 stands for not planned yet. An actor that is still waiting after the last tick keeps it
    // and fails the comparison below.
    std::vector<int32_t> plannedAt(kActors, -1);
    for (int32_t tick = 1; tick <= 25; ++tick) {
        gGame->update(kTick);
        // The limit holds on every tick. On the first, with 300 waiting, it also has to be used up
        // in full.
        EXPECT_LE(gGame->pathSearchesThisTick(), Game::kPathSearchesPerTick);
        if (tick == 1) {
            EXPECT_EQ(gGame->pathSearchesThisTick(), Game::kPathSearchesPerTick);
        }
        for (int32_t i = 0; i < kActors; ++i)
            if (plannedAt[size_t(i)] == -1 && !actors[size_t(i)]->movement().needsPath()) plannedAt[size_t(i)] = tick;
    }
    // Those refused come first on later ticks, in the order they asked.
    for (int32_t i = 0; i < kActors; ++i) {
        SCOPED_TRACE(i);
        // Whole-number division puts the actors into groups the size of the budget. With a budget
        // of 16, for example, actors 0 to 15 are planned on tick 1, actor 16 on tick 2 and actor
        // 299 on tick 299 / 16 + 1 = 19.
        EXPECT_EQ(plannedAt[size_t(i)], i / Game::kPathSearchesPerTick + 1);
    }
    // The wait has a ceiling in ticks as well, so a smaller budget that still served in order
    // would fail here.
    EXPECT_LE(*std::max_element(plannedAt.begin(), plannedAt.end()), 19);
}

}  // namespace
