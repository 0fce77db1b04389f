// The world objects' scenario on the fixture kiln (seed 1, capturing host):
// a lever opens its vault door, a secret door opens its secret neighbour and
// not the illusion, a double-wide door opens through its secondary half, a
// stuck door answers and opens on its signal, and closing a door with a
// creature in the doorway does nothing. Each step's messages, sounds and
// object states go to a golden log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "engine/files/FilePaths.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/ObjectWorld.h"
#include "server/Spawner.h"
#include "server/creatures/Player.h"
#include "server/objects/Door.h"
#include "server/objects/Trigger.h"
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
        return object;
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

    // What the hero's connection, the host and the hooks received since the
    // last step, then the doors' states.
    void note(const char* step, const std::vector<const Door*>& doors) {
        log_ << "-- " << step << "\n";
        for (const std::string& text : seen_->texts()) log_ << "text " << text << "\n";
        seen_->texts().clear();
        for (const CapturingServer::Sound& sound : world_.server().sounds)
            log_ << "sound " << sound.name << " " << sound.range << "\n";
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
    hero_->storePosition(plain->position());
    plain->use(hero_);
    note("the plain door closed on the hero", {plain});
    EXPECT_EQ(plain->state(), DoorState::Open);
    useFromBeside(plain);
    run(0.7f);
    note("the plain door closed with the doorway free", {plain});
    EXPECT_EQ(plain->state(), DoorState::Closed);

    const std::string golden = fixturePath("server/objects/object_sequences.log");
    if (std::getenv("THORNVALE_WRITE_GOLDEN")) std::ofstream(golden) << log_.str();
    EXPECT_EQ(log_.str(), readWholeFile(golden));
}

}  // namespace
