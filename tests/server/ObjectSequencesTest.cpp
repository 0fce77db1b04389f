// The world objects' scenario on the fixture kiln (seed 1, capturing host):
// a lever opens its vault door; a dart flies from a trapped chest at its
// opener; a tripwire raises the alarm; a deft hero disarms a trap; a failed
// lock pick fires one; a secret door opens its secret neighbour and not the
// illusion; a double-wide door opens through its secondary half; a stuck
// door answers and opens on its signal; and closing a door with a creature
// in the doorway does nothing. Each step's messages, sounds and object
// states go to a golden log.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FilePaths.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/ObjectWorld.h"
#include "server/Player.h"
#include "server/Spawner.h"
#include "server/objects/Chest.h"
#include "server/objects/Door.h"
#include "server/objects/GroundTrap.h"
#include "server/objects/Item.h"
#include "server/objects/Trap.h"
#include "server/objects/Trigger.h"
#include "shared/InventoryBase.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

constexpr float kTick = 0.05f;

class ObjectSequencesTest : public ::testing::Test {
protected:
    ObjectSequencesTest() : world_(1) {
        EXPECT_TRUE(world_.built());
        gRandomSystem->seed(0, 1u);
        gGame->spawner().setCellPopulator([](int32_t, int32_t, int32_t, bool) { return true; });
        gSpawnSystem->secretMinLevel = 0;
        hero_ = world_.addHero(KilnTiles::at(11, 1));
        seen_ = gServerSystem->findConnection(hero_);
    }
    ~ObjectSequencesTest() override { gGame->clearObjectHookCalls(); }

    template <class T>
    T* place(const char* entry, int32_t column, int32_t row, int32_t facing = 0) {
        const std::string model = gDatabase->findEntry(entry)->getString("ModelName");
        EntityBase* made = gSpawnSystem->createObject(FileSystem::prependFolder("Models", model),
                                                      KilnTiles::at(column, row), facing, entry, false, false);
        auto* object = dynamic_cast<T*>(made);
        EXPECT_NE(object, nullptr) << entry;
        names_.emplace_back(object, entry);
        numbers_.emplace_back(object ? object->entityNumber() : -1, entry);
        return object;
    }

    // A chest of the entry on the tile, set up for its level and added.
    Chest* placeChest(const char* entry, int32_t column, int32_t row) {
        auto* chest = new Chest(gDatabase->findEntry(entry), KilnTiles::at(column, row), 4, 2);
        chest->setupForLevel(KilnTiles::kLevel);
        EXPECT_GE(gGame->addEntity(chest, 0, true), 0);
        names_.emplace_back(chest, entry);
        numbers_.emplace_back(chest->entityNumber(), entry);
        return chest;
    }

    Actor* placeMonster(const char* type, int32_t column, int32_t row) {
        auto* actor = new Actor();
        const WorldPosition where = KilnTiles::at(column, row);
        actor->storePosition(where);
        actor->setOrigin(where);
        actor->setupFromMonsterEntry(gGameData->findMonsterType(type), 5, false);
        actor->setHomePosition(where);
        actor->setMaxHealth(100);
        actor->setHealth(100);
        EXPECT_GE(gGame->addEntity(actor, 0, false), 0);
        return actor;
    }

    void giveKey() {
        auto* key = new Item();
        key->setEntry(gDatabase->findEntry("ItemFixtureKey"));
        key->applyModifiers();
        key->finishSetup();
        hero_->inventory()->putItem(InventoryGroupIndex::Main, 23, key);
    }

    // The hero beside the chest opens it as a client asks, with its open time.
    void openFromBeside(Chest* chest) {
        WorldPosition beside = chest->position();
        beside.y -= 40.0f;
        hero_->storePosition(beside);
        hero_->setActionEntity(chest->entityNumber());
        chest->startUse(hero_);
    }

    // The trap kind each viewer sees, by perception.
    void noteViews(Entity* host) {
        for (int32_t perception : {0, 500}) {
            Player viewer;
            viewer.stats().set(CharacterStat::Perception, perception);
            BitStream stream;
            host->writeNetworkState(stream, &viewer);
            stream.rewind();
            stream.readBool();
            stream.readString();
            stream.readBool();
            stream.readFloat();
            stream.readFloat();
            log_ << "view of perception " << perception << ": " << stream.readInt(32) << "\n";
        }
    }

    static void run(float seconds) {
        for (float t = 0.0f; t < seconds; t += kTick) gGame->update(kTick);
    }

    // The hero steps beside the object and uses it as a client asks.
    void useFromBeside(Entity* object) {
        WorldPosition beside = object->position();
        beside.y -= 40.0f;
        hero_->storePosition(beside);
        hero_->requestUseEntity(object->entityNumber());
    }

    std::string nameOf(const Entity* entity) const {
        if (entity == hero_) return "hero";
        for (const auto& [object, name] : names_)
            if (object == entity) return name;
        return entity ? std::to_string(entity->entityNumber()) : std::string("none");
    }

    // The object placed with that number, also once it is gone.
    std::string nameOfNumber(int32_t number) const {
        for (auto it = numbers_.rbegin(); it != numbers_.rend(); ++it)
            if (it->first == number) return it->second;
        return nameOf(gGame->getEntity(number));
    }

    // What the hero's connection, the host and the hooks received since the
    // last step, then the doors' states.
    void note(const char* step, const std::vector<const Door*>& doors) {
        log_ << "-- " << step << "\n";
        for (const std::string& text : seen_->texts()) log_ << "text " << text << "\n";
        seen_->texts().clear();
        for (const CapturingServer::Sound& sound : world_.server().sounds)
            log_ << "sound " << sound.name << " " << sound.range << " at " << nameOfNumber(sound.source) << "\n";
        world_.server().sounds.clear();
        for (const Game::ObjectHookCall& call : gGame->objectHookCalls())
            log_ << "hook " << call.hook << " by " << nameOf(gGame->getEntity(call.entityNumber)) << " secret "
                 << call.secret << " illusion " << call.illusion << " silent " << call.silent << "\n";
        gGame->clearObjectHookCalls();
        for (const Door* door : doors)
            log_ << nameOf(door) << " state " << door->state() << " solid " << door->solid() << " key '"
                 << door->requiresKey() << "'\n";
    }

    ObjectWorld world_;
    Player* hero_ = nullptr;
    ServerConnection* seen_ = nullptr;
    std::ostringstream log_;
    std::vector<std::pair<const Entity*, std::string>> names_;
    std::vector<std::pair<int32_t, std::string>> numbers_;
};

TEST_F(ObjectSequencesTest, DoorsLeversSecretsAndTrapsPlayOutAsLogged) {
    // A lever pulled as a client asks: its vault door opens.
    auto* lever = place<Trigger>("TriggerFixtureLever", 11, 2);
    auto* vault = place<Door>("DoorFixtureVault", 11, 4);
    useFromBeside(vault);
    note("the vault door used without its key", {vault});
    useFromBeside(lever);
    note("the lever pulled", {vault});
    EXPECT_TRUE(lever->used());
    EXPECT_EQ(vault->state(), DoorState::Opening);
    run(0.7f);
    note("the opening clip ended", {vault});
    EXPECT_EQ(vault->state(), DoorState::Open);
    EXPECT_FALSE(vault->solid());

    // A dart chest opened with a basic key: the trap springs within the open
    // time, the dart flies at the opener, and the spent trap shows nothing.
    hero_->inventory()->setGroupSize(InventoryGroupIndex::Main, 24);
    auto* dartChest = placeChest("ChestFixtureDart", 11, 8);
    ASSERT_TRUE(dartChest->hasTrap());
    EXPECT_EQ(dartChest->requiresKey(), "KeyBasic");
    giveKey();
    const int32_t healthBefore = hero_->health();
    openFromBeside(dartChest);
    note("the dart chest opened with a key", {});
    for (int32_t tick = 0; tick < 60; ++tick) {
        gGame->update(kTick);
        for (const EntitySlot& slot : gGame->entityTable())
            if (slot.entity && slot.entity->getEntityType() == EntityTypeCode::Projectile &&
                nameOf(slot.entity) == std::to_string(slot.entity->entityNumber()))
                names_.emplace_back(slot.entity, "dart " + slot.entity->getEntry()->name);
    }
    note("three seconds later", {});
    log_ << "chest closed " << dartChest->closed() << " trap used up " << dartChest->trap()->isUsedUp() << " hero lost "
         << healthBefore - hero_->health() << "\n";
    noteViews(dartChest);
    EXPECT_FALSE(dartChest->closed());
    EXPECT_TRUE(dartChest->trap()->isUsedUp());
    EXPECT_LT(hero_->health(), healthBefore);

    // Walking onto the tripwire springs it; the alarm reaches the monsters
    // within its range and no farther.
    auto* tripwire = place<TrapGround>("TrapFixtureTripwire", 20, 12);
    Actor* near = placeMonster("MonsterFixtureKiller", 20, 16);
    Actor* far = placeMonster("MonsterFixtureKiller", 20, 19);
    names_.emplace_back(near, "killer 256 away");
    names_.emplace_back(far, "killer 448 away");
    hero_->storePosition(tripwire->position());
    run(2.0f);
    note("the hero walked onto the tripwire", {});
    // A brute that heard the alarm listens again only after its senses' time.
    log_ << "near killer heard " << near->hearingTimer().running << " hates the hero "
         << (near->hate().findHateEntry(hero_) != nullptr) << ", far killer heard " << far->hearingTimer().running
         << " hates the hero " << (far->hate().findHateEntry(hero_) != nullptr) << "\n";
    // The killer within the alarm's range heard it and turned on the hero;
    // beyond the range nothing is heard and nobody is stirred.
    EXPECT_TRUE(near->hearingTimer().running);
    EXPECT_NE(near->hate().findHateEntry(hero_), nullptr);
    EXPECT_FALSE(far->hearingTimer().running);
    EXPECT_EQ(far->hate().findHateEntry(hero_), nullptr);

    // A hero with a high DisarmTrap disarms before any sound of the trap.
    auto* disarmed = placeChest("ChestFixtureDart", 14, 8);
    disarmed->setRequiresKey("");
    hero_->stats().set(CharacterStat::DisarmTrap, 500);
    openFromBeside(disarmed);
    run(1.5f);
    note("a deft hero opened a dart chest", {});
    log_ << "trap spent " << disarmed->trap()->spent() << "\n";
    EXPECT_TRUE(disarmed->trap()->spent());
    hero_->stats().set(CharacterStat::DisarmTrap, 0);

    // A failed lock pick fires the trap when the rules always say so.
    auto* picked = placeChest("ChestFixtureDart", 17, 8);
    const float failTrapChance = gGameData->lockPickFailTrapChance;
    gGameData->lockPickFailTrapChance = 1.0f;
    hero_->stats().set(CharacterStat::LockPicking, 0);
    WorldPosition besidePicked = picked->position();
    besidePicked.y -= 40.0f;
    hero_->storePosition(besidePicked);
    picked->pickLock(hero_);
    run(1.0f);
    gGameData->lockPickFailTrapChance = failTrapChance;
    note("a failed lock pick", {});
    log_ << "chest closed " << picked->closed() << " trap triggered " << picked->trap()->triggered() << "\n";
    EXPECT_TRUE(picked->closed());
    EXPECT_TRUE(picked->trap()->triggered());

    // A secret door opens its secret neighbour silently, not the illusion.
    auto* secret = place<Door>("DoorFixtureSecret", 18, 4);
    auto* neighbour = place<Door>("DoorFixtureSecret", 19, 4);
    auto* illusion = place<Door>("DoorFixtureIllusion", 17, 4);
    useFromBeside(secret);
    note("the secret door used", {secret, neighbour, illusion});
    EXPECT_EQ(neighbour->state(), DoorState::Opening);
    EXPECT_EQ(illusion->state(), DoorState::Closed);

    // A double-wide door opens through its secondary half.
    auto* wide = place<Door>("DoorFixtureDouble", 3, 4);
    Door* half = wide->otherHalf();
    ASSERT_NE(half, nullptr);
    names_.emplace_back(half, "DoorFixtureDouble (secondary)");
    useFromBeside(half);
    run(0.7f);
    note("the secondary half used", {wide, half});
    EXPECT_EQ(wide->state(), DoorState::Open);

    // A stuck door answers, then opens on the signal of the lever that links
    // itself to it.
    auto* stuck = place<Door>("DoorFixtureStuck", 5, 12);
    useFromBeside(stuck);
    note("the stuck door used", {stuck});
    auto* randomLever = place<Trigger>("TriggerFixtureRandomLever", 5, 10);
    hero_->storePosition(KilnTiles::at(6, 10));
    run(0.1f);
    note("the hero came near the random lever", {stuck});
    EXPECT_EQ(stuck->requiresKey(), randomLever->triggerName());
    useFromBeside(randomLever);
    run(0.7f);
    note("the random lever pulled", {stuck});
    EXPECT_EQ(stuck->state(), DoorState::Open);

    // Closing with a creature in the doorway does nothing.
    auto* plain = place<Door>("DoorFixturePlain", 14, 6);
    useFromBeside(plain);
    run(0.7f);
    Actor* doorman = placeMonster("MonsterFixtureBrute", 14, 6);
    names_.emplace_back(doorman, "brute in the doorway");
    // The fixture's creatures name no Solid; one that blocks a way is solid.
    doorman->setSolid(true);
    useFromBeside(plain);
    note("the plain door closed on a brute", {plain});
    EXPECT_EQ(plain->state(), DoorState::Open);
    doorman->setPosition(KilnTiles::at(14, 9));
    useFromBeside(plain);
    run(0.7f);
    note("the plain door closed with the doorway free", {plain});
    EXPECT_EQ(plain->state(), DoorState::Closed);

    expectMatchesGolden("server/objects/object_sequences.log", log_.str());
}

}  // namespace
