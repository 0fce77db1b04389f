/*
 * Exercises the game object as a whole: its entity table, player roster, event delivery, messages
 * and small list helpers. Most tests add entities to the global game, act on them, and read the
 * result back from the table, the event pool or a capturing server put in place of the real one.
 * Slots in the table carry the time they were freed, so several tests set the clock by hand before
 * they add or delete. An entity the table has accepted is released through the game; one that was
 * refused or taken out again is deleted by the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/data/Event.h"
#include "engine/data/EventSystem.h"
#include "engine/data/Listener.h"
#include "server/Actor.h"
#include "server/Announcer.h"
#include "server/CapturingServer.h"
#include "server/Diplomacy.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/GameLists.h"
#include "server/GameSystems.h"
#include "server/MessageLine.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/Sentient.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnHost.h"

namespace {

class GameTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s = rowsOnly({"listeners", "events", "uservars", "random", "game"});
        s.steps = {"listeners"};
        return s;
    }
    GameTest() : env_(setup()) {}

    // Days and hours stay out of these tests; minutes and seconds are enough for the one-second
    // rest rule.
    static GameClock at(int32_t minutes, float seconds) { return GameClock::make(minutes, seconds); }
    // Frees a filled slot with the clock at when.
    static void freeSlotAt(int32_t slot, const GameClock& when) {
        // The clock has to be set before the deletion, since the deletion stamps the slot with it.
        // It stays at that moment afterwards, so a caller sets its own "now" after the last slot
        // is freed.
        gGame->clock() = when;
        gGame->deleteEntity(gGame->getEntity(slot), true);
    }
    // Fills every slot, then frees the listed ones.
    static void fillAllBut(const std::vector<int32_t>& freeSlots) {
        // Needs a table fresh from clear(): with equal stamps in all slots the lowest free index
        // is taken each time, so entity i lands in slot i. A failed ASSERT leaves only this
        // helper, not the test that called it.
        for (int32_t i = 0; i < Game::kEntitySlots; ++i) ASSERT_EQ(gGame->addEntity(new Entity(), 0, false), i);
        for (int32_t slot : freeSlots) gGame->deleteEntity(gGame->getEntity(slot), true);
    }

    SystemsEnvironment env_;
};

TEST_F(GameTest, ModuleStartsOnceAndClearEmptiesTheTable) {
    Game* first = gGame;
    const size_t classes = gListenerClassRegistry->classes.size();
    // Creating the row a second time must keep the same game object and must not register the
    // listener classes again.
    env_.createRows({"game"});
    EXPECT_EQ(gGame, first);
    EXPECT_EQ(gListenerClassRegistry->classes.size(), classes);
    EXPECT_EQ(gSpawnHost, static_cast<SpawnHost*>(&gGame->spawner()));
    ASSERT_NE(Entity::listenerClass, nullptr);
    EXPECT_EQ(Entity::listenerClass->parent->name, "Listener");
    EXPECT_EQ(Player::listenerClass->parent->name, "Sentient");

    gGame->clock() = at(3, 2.0f);
    gGame->diplomacy().records().worldRecordA = {12, "A quest"};
    gGame->setStarted(0);
    auto* entity = new Entity();
    ASSERT_EQ(gGame->addEntity(entity, 0, false), 0);
    // Removing hands the entity back instead of freeing it, hence the delete that follows;
    // deleteEntity does both.
    gGame->removeEntity(entity);
    delete entity;
    gGame->addEntity(new Entity(), 0, false);
    Entity* gate = new Entity();
    gGame->addEntity(gate, 0, false);
    gGame->town().setMainGate(gate);
    gGame->diplomacy().records().savedFlags.push_back({7u, true});
    gGame->diplomacy().records().worldStrings.push_back("Unlock");
    ASSERT_NE(&gGame->spawner().weather(), nullptr);
    gGame->clear();
    EXPECT_EQ(gGame->countLiveEntities(), 0);
    EXPECT_EQ(gGame->town().getMainGate(), nullptr);
    EXPECT_TRUE(gGame->diplomacy().records().savedFlags.empty());
    EXPECT_TRUE(gGame->diplomacy().records().worldStrings.empty());
    EXPECT_NE(&gGame->spawner().weather(), nullptr);
    // Slots that were used must look the same as untouched ones, because a leftover stamp would
    // change which slot is chosen next.
    for (const EntitySlot& slot : gGame->entityTable()) {
        EXPECT_EQ(slot.entity, nullptr);
        EXPECT_EQ(slot.freedDays + slot.freedHours + slot.freedMinutes, 0);
        EXPECT_EQ(slot.freedSeconds, 0.0f);
    }
    EXPECT_EQ(gGame->startLevel(), -1);
    EXPECT_FALSE(gGame->isStarted());
    EXPECT_EQ(gGame->diplomacy().records().worldRecordA.value, -1);
    EXPECT_TRUE(gGame->diplomacy().records().worldRecordA.text.empty());
}

TEST_F(GameTest, SlotChoiceFollowsTheAgeOfFreedSlots) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, GameClock>> freed;  // free slots and when they were freed
        GameClock now;
        int32_t expected;
    };
    // A slot that has rested a full second wins at the lowest index, even if a higher one has
    // rested longer: with the clock at 2.0, slot 40 has rested exactly 1 s and slot 50 has rested
    // 2 s, yet 40 is expected. Only if none has rested that long does age decide: at 10.0, stamps
    // 9.8 and 9.3 mean rests of 0.2 s and 0.7 s, so slot 20 is taken.
    const std::vector<Case> cases = {
        {"never used slots at clock 0: the lowest", {{7, {}}, {3, {}}}, {}, 3},
        {"0.5 s ago skipped for 2 s ago", {{10, at(0, 9.5f)}, {20, at(0, 8.0f)}}, at(0, 10.0f), 20},
        {"all below a second: the longest rested", {{10, at(0, 9.8f)}, {20, at(0, 9.3f)}}, at(0, 10.0f), 20},
        {"same moment: the lower index", {{30, at(0, 9.5f)}, {20, at(0, 9.5f)}}, at(0, 10.0f), 20},
        {"a second or more: the first one", {{40, at(0, 1.0f)}, {50, at(0, 0.0f)}}, at(0, 2.0f), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gGame->clear();
        fillAllBut({});
        for (const auto& f : c.freed) freeSlotAt(f.first, f.second);
        // Set after the slots are freed, as freeSlotAt() moved the clock to each stamp in turn.
        gGame->clock() = c.now;
        auto* entity = new Entity();
        EXPECT_EQ(gGame->addEntity(entity, 0, false), c.expected);
        EXPECT_EQ(entity->entityNumber(), c.expected);
    }
    gGame->clear();
}

// The free slots are kept aside rather than searched for: under a long mix
// of additions and removals, with the clock moving on in steps below and
// above a second and once set back, each addition still takes the slot the
// age rule names, worked out here from the table itself.
TEST_F(GameTest, KeptFreeSlotsGiveTheSlotTheAgeRuleNames) {
    // States the age rule as a plain scan over the table, to compare with the game's own
    // bookkeeping. It has to run before the addition, which fills the very slot it looks for.
    const auto expectedSlot = [] {
        GameClock lastSecond = gGame->clock();
        lastSecond.normalize();
        lastSecond.seconds -= 1.0f;
        // Taking off a second can make the seconds negative, so the clock is normalized again: 1
        // min 0.5 s less a second is 0 min 59.5 s.
        lastSecond.normalize();
        int32_t chosen = -1;
        GameClock chosenAt;
        for (int32_t i = 0; i < Game::kEntitySlots; ++i) {
            const EntitySlot& slot = gGame->entityTable()[size_t(i)];
            if (slot.entity) continue;
            // The scan goes upward, so the first slot with a full second of rest is also the
            // lowest one.
            if (slot.freedAt().notAfter(lastSecond)) return i;
            // The strict comparison keeps the lower index when two stamps are equal. The test for
            // a negative index lets the first free slot in before chosenAt holds anything.
            if (chosen < 0 || slot.freedAt().isBefore(chosenAt)) {
                chosen = i;
                chosenAt = slot.freedAt();
            }
        }
        return chosen;
    };
    gGame->clear();
    // A fixed seed makes each run draw the same sequence, so a failing step number can be
    // reproduced. The unsigned arithmetic wraps by definition, and the shift drops the lowest
    // bits, which repeat with short periods in such a generator.
    uint32_t state = 12345u;
    const auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    std::vector<int32_t> live;
    for (int32_t step = 0; step < 6000; ++step) {
        // By now some 3000 steps averaging 0.45 s have taken the clock past 20 minutes. Going back
        // to 1 minute leaves recently freed slots with stamps in the future, which must count as
        // not yet rested.
        if (step == 3000) gGame->clock() = at(1, 0.0f);  // set back
        // Moves on by 0, 0.3, 0.6 or 0.9 s. A step of 0 gives several slots the same stamp, and a
        // full second of rest takes at least two steps.
        gGame->clock().seconds += float(next(4)) * 0.3f;
        gGame->clock().normalize();
        // Filling up first, then churning nearly full, then emptying out.
        const uint32_t addChance = step < 2500 ? 90 : step < 4500 ? 50 : 30;
        // An empty list forces an addition and a full table forces a removal, so neither a refused
        // entity nor an empty pick can occur here.
        const bool add = live.empty() || (live.size() < size_t(Game::kEntitySlots) && next(100) < addChance);
        if (add) {
            const int32_t expected = expectedSlot();
            const int32_t got = gGame->addEntity(new Entity(), 0, false);
            ASSERT_EQ(got, expected) << "step " << step;
            live.push_back(got);
        } else {
            const size_t k = next(uint32_t(live.size()));
            gGame->deleteEntity(gGame->getEntity(live[k]), true);
            // The last entry fills the gap, which keeps removal cheap; the order of the list does
            // not matter, as the picks are random.
            live[k] = live.back();
            live.pop_back();
        }
    }
    gGame->clear();
}

// A refused entity gets no number and still belongs to the caller, who has to delete it.
TEST_F(GameTest, FullTableRefusesAndLogs) {
    fillAllBut({});
    auto* entity = new Entity();
    EXPECT_EQ(gGame->addEntity(entity, 0, true), -1);
    EXPECT_EQ(entity->entityNumber(), -1);
    delete entity;
    EXPECT_EQ(gGame->countLiveEntities(), Game::kEntitySlots);
}

// The first player leaves place 0 empty and the second keeps place 1 instead of moving up; the
// third then takes slot 0 and with it place 0. The leaver's number is reported to the server once.
TEST_F(GameTest, PlayersKeepTheirPlacesAndLeaversAreReported) {
    CapturingServer server;
    gServerSystem = &server;
    auto* a = new Player();
    auto* b = new Player();
    auto* c = new Player();
    gGame->addEntity(a, 0, false);
    gGame->addEntity(b, 0, false);
    gGame->deleteEntity(a, true);
    gGame->addEntity(c, 0, false);
    EXPECT_EQ(gGame->roster().players(), (std::vector<Player*>{c, b}));
    EXPECT_EQ(gGame->roster().countPlayers(), 2);
    EXPECT_EQ(server.removals, (std::vector<int32_t>{0}));
    EXPECT_EQ(gGame->findEntityBySavedId(-1), static_cast<Entity*>(c));
    gGame->clear();
    // The server is a local object, so the global pointer is cleared before it goes out of scope.
    gServerSystem = nullptr;
}

// Sending normally uses an event up and puts it back in the pool. A persistent one stays in use
// after delivery, so its holder can send it again. The null in the list shows that empty entries
// are skipped.
TEST_F(GameTest, PersistentEventsStayOutOfThePool) {
    auto* entity = new Entity();
    gGame->addEntity(entity, 0, false);
    Event* event = gEventSystem->newEvent(Entity::fadeToEventType);
    event->persistent = true;
    const size_t pool = gEventSystem->poolSize();
    gGame->sendEventToList(event, {entity, nullptr});
    EXPECT_TRUE(event->inUse);
    EXPECT_EQ(gEventSystem->poolSize(), pool);
    event->persistent = false;
    gGame->sendEventToList(event, {entity});
    EXPECT_FALSE(event->inUse);
    EXPECT_EQ(gEventSystem->poolSize(), pool + 1);
}

// A kill without a killer is still counted, both as a kill seen and as a death of the victim.
TEST_F(GameTest, KillsReachTheFactionAndStatSystemsOnly) {
    Player victim;
    notifyGameSystems(nullptr, &victim);
    EXPECT_EQ(gFactionSystem->killsSeen(), 1);
    EXPECT_EQ(victim.funStats().get(CharacterFunStat::Deaths), 1);
    EXPECT_EQ(gGameSystems->size(), 2u);
    EXPECT_EQ(gFactionSystem->getRelationLevel(nullptr, nullptr), 2);
}

TEST_F(GameTest, EntityBaseAnswers) {
    Entity entity;
    EXPECT_EQ(entity.getEntityType(), EntityTypeCode::Plain);
    EXPECT_EQ(Player().getEntityType(), EntityTypeCode::Player);
    EXPECT_EQ(Actor().getEntityType(), EntityTypeCode::Actor);
    EXPECT_EQ(entity.collisionMask(), CollisionMask::Normal);
    EXPECT_TRUE(entity.movable());
    EXPECT_EQ(entity.getHealthFraction(), 1.0f);
    entity.setFlags(entity.flags() | EntityFlag::TakeNoDamage);
    // With TakeNoDamage set, the maximum health decides: 1 hides the damage text and 2 shows it.
    entity.setMaxHealth(1);
    EXPECT_FALSE(entity.showsDamageText());
    entity.setMaxHealth(2);
    EXPECT_TRUE(entity.showsDamageText());
    EXPECT_TRUE(entity.canBePurged());
    entity.setQuestTarget(true);
    EXPECT_FALSE(entity.canBePurged());
    EXPECT_TRUE(entity.isAlwaysRelevant(nullptr, nullptr));
    EXPECT_EQ(entity.adjustIncomingDamage(nullptr, 17, 0), 17);
    EXPECT_EQ(entity.getCovenant(), nullptr);
}

// The text sits between quotes on a single line, so a quote is escaped and a newline is dropped. A
// backslash is doubled only before a quote or at the end, where it would otherwise change the
// meaning of the quote after it; in the middle of a\b it stays single. The last digit is the log
// flag.
TEST(MessageLineTest, TextCannotBreakTheLine) {
    struct Case {
        int32_t kind;
        std::string text;
        bool log;
        std::string line;
    };
    const std::vector<Case> cases = {
        {2, "$$ChestLocked$$", true, "msg 2 \"$$ChestLocked$$\" 1"},
        {7, "Bob: hi", false, "msg 7 \"Bob: hi\" 0"},
        {3, "a\" 1\nquit", true, "msg 3 \"a\\\" 1quit\" 1"},
        {3, "back\\", true, "msg 3 \"back\\\\\" 1"},
        {3, "x\\\"y", true, "msg 3 \"x\\\\\\\"y\" 1"},
        {3, "a\\b", true, "msg 3 \"a\\b\" 1"},
    };
    for (const Case& c : cases) EXPECT_EQ(buildMessageLine(c.kind, c.text, c.log), c.line) << c.text;
}

TEST_F(GameTest, MessagesReachTheRightConnections) {
    CapturingServer server;
    gServerSystem = &server;
    auto* near = new Player();
    auto* far = new Player();
    near->storePosition(WorldPosition{0, 10.0f, 10.0f, true});
    far->storePosition(WorldPosition{0, 500.0f, 10.0f, true});
    gGame->addEntity(near, 0, false);
    gGame->addEntity(far, 0, false);
    server.players = {near, far};
    // One connection for each player in the same order, so index 0 is the near player's and index
    // 1 the far one's.
    server.connections.resize(2);
    near->showMessage("$$LockPicked$$", 2);
    far->sendTextToClient("shake 1.0 2.0");
    gGame->announcer().announce(7, "PlayerJoinedGame", true);
    // The near player is 10 away and within 100. The far one is 500 away and gets the text only
    // because it is passed as the last argument.
    gGame->announcer().sendToPlayersNear("x", WorldPosition{0, 0.0f, 10.0f, true}, 100.0f, far);
    // The near player is exactly 10 away and gets nothing, so the radius itself is already out of
    // reach.
    gGame->announcer().sendToPlayersNear("y", WorldPosition{0, 0.0f, 10.0f, true}, 10.0f, nullptr);
    gGame->announcer().announceCovenantNews(0, "news", nullptr);  // no covenant: nothing
    EXPECT_EQ(server.connections[0].texts(), (std::vector<std::string>{"msg 2 \"$$LockPicked$$\" 1", "x"}));
    EXPECT_EQ(server.connections[1].texts(), (std::vector<std::string>{"shake 1.0 2.0", "x"}));
    EXPECT_EQ(server.broadcast, (std::vector<std::string>{"msg 7 \"PlayerJoinedGame\" 1"}));
    gGame->clear();
    gServerSystem = nullptr;
}

}  // namespace

namespace {
TEST_F(GameTest, EffectEntitiesRemoveThemselves) {
    Entity* effect = gGame->spawnEffectEntity("Models/none.mdl", WorldPosition{0, 1.0f, 2.0f, true}, 0.0f);
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->flags() & EntityFlag::NoInteraction);
    EXPECT_FALSE(effect->solid());
    EXPECT_EQ(gGame->countLiveEntities(), 1);
    // Even with a duration of 0 the entity lives until timed events are processed, so the pointer
    // may be used up to this call and not after it.
    gGame->events().processTimedEvents(0.05f);
    EXPECT_EQ(gGame->countLiveEntities(), 0);

    auto* player = new Player();
    auto* plain = new Entity();
    gGame->addEntity(player, 0, false);
    gGame->addEntity(plain, 0, false);
    EXPECT_TRUE(gGame->diplomacy().isPlayerSideEntity(player));
    EXPECT_FALSE(gGame->diplomacy().isPlayerSideEntity(plain));
    EXPECT_FALSE(gGame->diplomacy().isPlayerSideEntity(nullptr));
    gGame->clear();
}

// The constants serve as indices into these tables, so the order of the names must match them;
// counting starts at 0, which puts the last of 32 names at 31.
TEST_F(GameTest, NameTablesOfTheModule) {
    EXPECT_EQ(gGame->projectileTypes().count(), 7);
    EXPECT_EQ(gGame->projectileTypes().indexOf("movingring"), 6);
    EXPECT_EQ(gGame->modifiedChanceTypes().count(), 32);
    EXPECT_EQ(gGame->modifiedChanceTypes().indexOf("RespawnTime"), ModifiedChanceType::RespawnTime);
    EXPECT_EQ(gGame->modifiedChanceTypes().nameAt(31), "ActivityTime");
}

// With no centre there is nobody to reach, but the event must still be released, or each such call
// would drain the pool.
TEST_F(GameTest, RadiusEventsWithoutACentreStillGoBackToThePool) {
    Event* event = gEventSystem->newEvent(Entity::fadeToEventType);
    gGame->sendEventToEntitiesInRadius(event, nullptr, 100.0f, 0x01);
    EXPECT_FALSE(event->inUse);
}
}  // namespace

TEST_F(GameTest, SmallListOperations) {
    Entity a, b;
    std::vector<Entity*> list{&a, nullptr, &b, nullptr};
    EXPECT_EQ(findFreePointerSlot(list), 1);
    EXPECT_EQ(findFreePointerSlot(std::vector<Entity*>{&a}), -1);
    // Appending goes to the end and leaves the null gaps alone: four entries become five.
    appendAll(list, std::vector<Entity*>{&b});
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(list.back(), &b);

    std::vector<SafePointer<Entity>> handles;
    EXPECT_TRUE(addUniqueEntityHandle(handles, &a));
    EXPECT_FALSE(addUniqueEntityHandle(handles, &a));
    EXPECT_TRUE(addUniqueEntityHandle(handles, &b));
    EXPECT_EQ(handles.size(), 2u);

    std::vector<Entity*> owned{new Entity(), new Entity(), new Entity()};
    Entity* last = owned[2];
    // Deletes the entity and closes the gap, so the third one moves to index 1. Index 7 is beyond
    // the two that are left and changes nothing.
    deleteAt(owned, 1);
    deleteAt(owned, 7);
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned[1], last);
    for (Entity* entity : owned) delete entity;

    Actor actor;
    actor.ownedEntities().emplace_back(&a);
    EXPECT_EQ(actor.getOwnedEntityCount(), 1);
    EXPECT_EQ(actor.getOwnedEntityAt(0), &a);
    EXPECT_EQ(actor.getOwnedEntityAt(1), nullptr);
}
