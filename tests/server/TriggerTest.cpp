// Triggers on the world-object fixture: firing once, the signal that opens
// a door, the random link and the made object, walking up to a plate with
// its secret, unlock, gate and fade, the gate level's bounds, and the saved
// record.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FilePaths.h"
#include "engine/net/BitStream.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/MessageLine.h"
#include "server/ObjectWorld.h"
#include "server/Player.h"
#include "server/Spawner.h"
#include "server/objects/Door.h"
#include "server/objects/Trigger.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

// The step in seconds that run() takes, so twenty updates make one second of game time.
constexpr float kTick = 0.05f;

class TriggerTest : public ::testing::Test {
protected:
    // The fixed seed makes the random draws repeat from run to run. The cell populator is swapped
    // for one that places nothing, so a search of the entity table meets what the tests put there.
    TriggerTest() : world_(1) {
        EXPECT_TRUE(world_.built());
        gRandomSystem->seed(0, 1u);
        gGame->spawner().setCellPopulator([](int32_t, int32_t, int32_t, bool) { return true; });
        // Far from everything the tests place.
        hero_ = world_.addHero(KilnTiles::at(2, 21));
    }
    // The hook calls are kept by gGame, so they are cleared here lest calls() count those of an
    // earlier test. The body of a destructor runs before the members go, so world_ still stands.
    ~TriggerTest() override { gGame->clearObjectHookCalls(); }

    // Makes an object the way the game does, with the model its database entry names. The entry
    // must exist, as it is read at once. An object of another class fails the test and comes back
    // as null.
    template <class T>
    static T* place(const char* entry, int32_t column, int32_t row) {
        const std::string model = gDatabase->findEntry(entry)->getString("ModelName");
        EntityBase* made = gSpawnSystem->createObject(FileSystem::prependFolder("Models", model),
                                                      KilnTiles::at(column, row), 0, entry, false, false);
        auto* object = dynamic_cast<T*>(made);
        EXPECT_NE(object, nullptr) << entry;
        return object;
    }

    // Steps until the summed time reaches the given seconds: run(0.1f) is two updates, run(0.2f)
    // four.
    static void run(float seconds) {
        for (float t = 0.0f; t < seconds; t += kTick) gGame->update(kTick);
    }

    static int32_t calls(const std::string& hook) {
        int32_t n = 0;
        for (const Game::ObjectHookCall& call : gGame->objectHookCalls()) n += call.hook == hook;
        return n;
    }

    ObjectWorld world_;
    Player* hero_ = nullptr;
};

// The signal takes effect inside use(), with no update between: the door is already Opening on the
// next line. The updates are needed only to carry it on to Open.
TEST_F(TriggerTest, ALeverFiresOnceAndItsSignalTogglesTheDoorOfItsName) {
    auto* lever = place<Trigger>("TriggerFixtureLever", 11, 3);
    auto* door = place<Door>("DoorFixtureVault", 11, 5);
    EXPECT_EQ(lever->getEntityType(), EntityTypeCode::Plain);
    lever->use(hero_);
    EXPECT_TRUE(lever->used());
    EXPECT_EQ(door->state(), DoorState::Opening);
    run(0.7f);
    ASSERT_EQ(door->state(), DoorState::Open);
    lever->use(hero_);  // used: nothing
    // A second signal would toggle the open door, so a door still Open shows that none was sent.
    EXPECT_EQ(door->state(), DoorState::Open);
    EXPECT_TRUE(lever->isSavedWithWorld());
}

// The door stands one tile from the lever and the hero one tile on the other side, closer than in
// the random link's test, so distance can't be why no link is made.
TEST_F(TriggerTest, AFixedNameNeverLinksAtRandom) {
    auto* lever = place<Trigger>("TriggerFixtureLever", 11, 3);
    auto* door = place<Door>("DoorFixturePlain", 11, 4);
    hero_->setPosition(KilnTiles::at(11, 2));
    run(0.2f);
    EXPECT_EQ(lever->triggerName(), "vault1");
    EXPECT_EQ(door->requiresKey(), "");
}

TEST_F(TriggerTest, ARandomLeverLinksToTheDoorNearItOnceAHeroComesClose) {
    auto* lever = place<Trigger>("TriggerFixtureRandomLever", 11, 3);
    auto* door = place<Door>("DoorFixturePlain", 11, 5);
    run(0.2f);
    EXPECT_EQ(lever->triggerName(), "");  // nobody near yet
    hero_->setPosition(KilnTiles::at(12, 3));
    run(0.1f);
    // The made-up name carries the lever's entity number, so lever 57 would give "random57" and
    // two levers never share a name.
    const std::string name = "random" + std::to_string(lever->entityNumber());
    EXPECT_EQ(lever->triggerName(), name);
    // The distance drops to zero once the link is made, which marks the search as done.
    EXPECT_EQ(lever->randomTriggerDistance(), 0.0f);
    EXPECT_EQ(door->requiresKey(), name);
    // The link works as a lock: the door now asks for a key of the lever's name and stays shut to
    // a hero's use, while the lever's signal opens it without one.
    door->use(hero_);
    EXPECT_EQ(door->state(), DoorState::Closed);
    lever->use(hero_);
    EXPECT_EQ(door->state(), DoorState::Opening);
}

// The hero is still at his far starting tile, so unlike the random link this needs nobody near.
TEST_F(TriggerTest, ASpawningTriggerMakesItsObjectAndLinksIt) {
    auto* lever = place<Trigger>("TriggerFixtureSpawner", 11, 11);
    run(0.1f);
    EXPECT_EQ(lever->spawnObjectDistance(), 0.0f);
    const std::string name = "random" + std::to_string(lever->entityNumber());
    ASSERT_EQ(lever->triggerName(), name);
    Door* made = nullptr;
    // Empty slots hold null, which dynamic_cast passes on as null. The last door found is kept,
    // which is enough because the fixture places none of its own.
    for (const EntitySlot& slot : gGame->entityTable())
        if (auto* door = dynamic_cast<Door*>(slot.entity)) made = door;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->requiresKey(), name);
    // Anything from 80 to 176 units away passes, as the exact spot is left to the spawn.
    EXPECT_NEAR(vec2Length(lever->position().offsetTo(made->position())), 128.0f, 48.0f);
}

// No use() here: the hero's position alone sets the plate off at an update.
TEST_F(TriggerTest, APlateFiresForTheHeroWhoStepsUpAndGrantsWhatItHolds) {
    auto* plate = place<Trigger>("TriggerFixturePlate", 11, 3);
    run(0.1f);
    EXPECT_FALSE(plate->used());
    hero_->setPosition(KilnTiles::at(11, 3));
    run(0.1f);
    ASSERT_TRUE(plate->used());
    int32_t superSecrets = 0;
    for (const std::string& line : world_.server().connections[0].texts())
        superSecrets += line == buildMessageLine(2, "$$SuperSecretFound$$", true);
    EXPECT_EQ(superSecrets, 1);
    ASSERT_EQ(calls("shareGateDiscovery"), 1);
    for (const Game::ObjectHookCall& call : gGame->objectHookCalls())
        if (call.hook == "shareGateDiscovery") {
            EXPECT_EQ(call.entityNumber, hero_->entityNumber());
            // The gate revealed lies two levels below the plate's, or is the world's last level
            // where that would run past the end.
            EXPECT_EQ(call.levelIndex, std::min(KilnTiles::kLevel + 2, gWorld->getLevelCount() - 1));
        }
    ASSERT_EQ(gGame->unlockNames().size(), 1u);
    EXPECT_EQ(gGame->unlockNames()[0], "UnlockFixturePlate");
    // A sprung plate is on its way out and stays out of the save, whereas a pulled lever is still
    // saved.
    EXPECT_FALSE(plate->isSavedWithWorld());
    EXPECT_TRUE(plate->isBeingRemoved());
}

// Only a living hero counts: a dead one at a plate or beside a lever sets
// off nothing, and does not hide a living hero a little farther off.
TEST_F(TriggerTest, ADeadHeroNeitherSpringsNorLinksNorHidesALivingOne) {
    struct Case {
        const char* entry;
        int32_t column;
        bool livingNear;
        bool acts;
    };
    // The columns lie four tiles apart because the triggers of earlier cases are not cleared away,
    // and a hero set beside one must not stand beside another.
    const Case cases[] = {
        {"TriggerFixturePlate", 5, false, false},
        {"TriggerFixturePlate", 9, true, true},
        {"TriggerFixtureRandomLever", 13, false, false},
        {"TriggerFixtureRandomLever", 17, true, true},
    };
    Player* living = world_.addHero(KilnTiles::at(21, 21));
    hero_->setHealth(0);
    ASSERT_TRUE(hero_->isDead());
    for (const Case& c : cases) {
        auto* trigger = place<Trigger>(c.entry, c.column, 3);
        // A plate has its name from the start and a random lever gets one by linking. The name can
        // therefore tell the two apart here, and below it shows action for the lever alone.
        const bool plate = !trigger->triggerName().empty();
        hero_->setPosition(trigger->position());
        WorldPosition beside = trigger->position();
        // The dead hero lies on the trigger itself and the living one 30 units off, so a search
        // that took the nearest hero before asking whether he lives would fail here.
        beside.x += 30.0f;
        living->setPosition(c.livingNear ? beside : KilnTiles::at(21, 21));
        run(0.1f);
        const bool acted = plate ? trigger->used() : !trigger->triggerName().empty();
        EXPECT_EQ(acted, c.acts) << c.entry << " living near " << c.livingNear;
    }
}

TEST_F(TriggerTest, TheRevealedGateLevelStaysWithinTheWorld) {
    struct Case {
        int32_t level, min, max, last;
        float draw;
        int32_t expected;
    };
    // The draw picks an offset between min and max. With level 3 and offsets 1 to 3, a draw of 0
    // gives 4 and 0.99 gives 6, and a full 1.0 must still give 6, not 7. Level 9 plus 2 is cut to
    // 10, and 1 minus 4 is raised to 0.
    const Case cases[] = {
        {3, 2, 2, 10, 0.7f, 5},   // always two below
        {9, 2, 2, 10, 0.0f, 10},  // near the bottom: the last level
        {3, 1, 3, 10, 0.0f, 4},  {3, 1, 3, 10, 0.99f, 6},
        {3, 1, 3, 10, 1.0f, 6},  {3, 3, 1, 10, 0.5f, 6},  // the wrong way round: the lower offset
        {1, -4, 1, 10, 0.0f, 0},                          // never above the top level
    };
    for (const Case& c : cases)
        EXPECT_EQ(Trigger::gateLevel(c.level, c.min, c.max, c.last, c.draw), c.expected)
            << c.level << " " << c.min << ".." << c.max << " draw " << c.draw;
}

TEST_F(TriggerTest, TheSavedRecordRoundTripsAndALongNameFails) {
    auto* lever = place<Trigger>("TriggerFixtureLever", 11, 3);
    lever->use(hero_);
    BitStream saved;
    lever->save(saved);
    saved.rewind();
    // The copy comes from another entry, whose name starts out empty, so "vault1" and the used
    // state can only have come from the record.
    auto* copy = place<Trigger>("TriggerFixtureRandomLever", 13, 3);
    ASSERT_TRUE(copy->load(60, saved));
    EXPECT_TRUE(copy->used());
    EXPECT_EQ(copy->triggerName(), "vault1");
    EXPECT_TRUE(copy->isPlayingAnimation("triggered"));

    // A record is the used flag and then the name. This name is one character over the limit, and
    // the refused load must leave the old name in place.
    BitStream bad;
    bad.writeBool(false);
    bad.writeString(std::string(Trigger::kMaxSavedName + 1, 'n'));
    bad.rewind();
    EXPECT_FALSE(copy->load(60, bad));
    EXPECT_EQ(copy->triggerName(), "vault1");
    BitStream empty;
    EXPECT_FALSE(copy->load(60, empty));
}

}  // namespace
