// The secret of the sample content on the real start-up: a joined warrior
// is let into the Lantern Cellar the way a chest lets a hero in, finds the
// old lantern there between its two lit red torches, gets nothing from it by
// day, and at night opens the way to the Lamplighter's Hoard, which it then
// walks into and finds its chests. The lantern is used as a click on it
// reports it, and no warp is left pending on the way. The log stays clean.
// The hero is set up through the server: joined, warped and walked by the
// positions a client would report.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client/EntityClient.h"
#include "driver/Driver.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "server/Player.h"
#include "server/PlayerRoster.h"
#include "server/ServerSystem.h"
#include "server/Spawner.h"
#include "server/Town.h"
#include "server/objects/Chest.h"
#include "server/objects/Gate.h"
#include "server/objects/Secret.h"
#include "server/objects/Torch.h"
#include "support/TestSupport.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {

const char* areaOf(int32_t level) {
    const Level* found = gWorld->getLevel(level);
    return found && found->area && found->area->entry ? found->area->entry->name.c_str() : "";
}

// The gates standing on the level, not being removed.
std::vector<Gate*> gatesOn(int32_t level) {
    std::vector<Gate*> out;
    for (const EntitySlot& slot : gGame->entityTable())
        if (auto* gate = dynamic_cast<Gate*>(slot.entity); gate && !gate->isBeingRemoved())
            if (gate->position().level == level) out.push_back(gate);
    return out;
}

template <typename T>
std::vector<T*> objectsOn(int32_t level) {
    std::vector<T*> out;
    for (const EntitySlot& slot : gGame->entityTable())
        if (auto* object = dynamic_cast<T*>(slot.entity); object && object->position().level == level)
            out.push_back(object);
    return out;
}

// The action a left click on the object reports for it: the client's cursor
// kind of its definition.
int32_t clickActionOf(Entity* object) {
    EntityClient mirror;
    mirror.loadFromDatabase(object->getEntry());
    return mirror.getCursorType(true, false);
}

class LanternRoad {
public:
    explicit LanternRoad(Player* hero) : hero_(hero) {}

    void run() {
        confirmWarp();
        // The cellar is the one secret level a chest hands out; the hoard
        // never is.
        const int32_t cellar = gGame->nextSecretLevel();
        ASSERT_GT(cellar, 0);
        EXPECT_STREQ(areaOf(cellar), "AreaLanternCellar");
        EXPECT_EQ(gGame->nextSecretLevel(), -1);
        const int32_t hoard = gWorld->specialSecretLevel;
        EXPECT_STREQ(areaOf(hoard), "AreaLamplightersHoard");
        ASSERT_NE(hoard, cellar);

        // In as a chest opens the way: a secret gate pair from where the
        // hero stands.
        const int32_t home = hero_->position().level;
        gGame->town().spawnGate(hero_->position(), gWorld->getLevel(cellar)->getRandomOpenPosition(), 3);
        Gate* way = nullptr;
        for (Gate* gate : gatesOn(home))
            if (gate->gateKind() == 3 && gate->partner() && gate->partner()->position().level == cellar) way = gate;
        ASSERT_NE(way, nullptr);
        use(way);
        ASSERT_EQ(hero_->position().level, cellar);
        confirmWarp();
        populate(cellar);
        ticks(1);
        EXPECT_FALSE(hero_->awaitingWarpConfirm()) << "a second warp in the cellar";

        // One lantern, between two lit red torches, and no other light near.
        const std::vector<Secret*> lanterns = objectsOn<Secret>(cellar);
        ASSERT_EQ(lanterns.size(), 1u);
        Secret* lantern = lanterns[0];
        EXPECT_EQ(lantern->getEntry()->name, "ObjectSecretLantern");
        EXPECT_EQ(lantern->secretKind(), 1);
        std::vector<Entity*> near;
        gGame->queryEntitiesNear(lantern->position(), Secret::kTorchRange, false, near);
        int32_t redTorches = 0, otherLights = 0;
        for (Entity* entity : near)
            if (auto* torch = dynamic_cast<Torch*>(entity); torch && torch->on())
                ++(torch->getEntry()->name == "ObjectRedTorch" ? redTorches : otherLights);
        EXPECT_EQ(redTorches, 2);
        EXPECT_EQ(otherLights, 0);
        EXPECT_TRUE(lantern->torchesAllow());

        // A click uses it at once: a use begun on it would have nothing to
        // end it.
        const int32_t click = clickActionOf(lantern);
        EXPECT_TRUE(click == PlayerActionCode::UseAtOnce || click == PlayerActionCode::UseAtOnceOther) << click;
        auto clickLantern = [&] {
            hero_->setAction(click, lantern->entityNumber());
            hero_->setAction(PlayerActionCode::None, -1);
            ticks(1);
        };

        // By day it is only a lamp.
        walkTo(Gate::spotBeside(lantern->position(), hero_));
        const size_t gatesBefore = gatesOn(cellar).size();
        gGame->timeOfDay() = double(gGameData->sunriseStart + gGameData->sunsetEnd) / 2.0;
        clickLantern();
        EXPECT_EQ(gatesOn(cellar).size(), gatesBefore) << "a way opened by day";

        // At night it opens the way to the hoard, once for this hero.
        gGame->timeOfDay() = double(gGameData->sunsetEnd) + 0.5;
        clickLantern();
        Gate* toHoard = nullptr;
        for (Gate* gate : gatesOn(cellar))
            if (gate->gateKind() == 3 && gate->partner() && gate->partner()->position().level == hoard) toHoard = gate;
        ASSERT_NE(toHoard, nullptr) << "no way to the hoard at night";
        EXPECT_TRUE(toHoard->position().withinDistance(lantern->position(), 4.0f * 64.0f));
        const size_t gatesOpened = gatesOn(cellar).size();
        clickLantern();
        EXPECT_EQ(gatesOn(cellar).size(), gatesOpened) << "the lantern opened a second way";

        // Through it: the hoard and its chests.
        use(toHoard);
        ASSERT_EQ(hero_->position().level, hoard);
        confirmWarp();
        populate(hoard);
        EXPECT_GE(objectsOn<Chest>(hoard).size(), 2u);
    }

private:
    static void ticks(int32_t count) {
        for (int32_t i = 0; i < count; ++i) gGame->update(0.05f);
    }
    // Every cell of the level, as the hero's walk through it would fill them.
    static void populate(int32_t level) {
        gWorld->addObserver(900 + level, level);
        gWorld->generatePendingLevels();
        ASSERT_TRUE(gWorld->isLevelLoaded(level));
        for (int32_t cell = 0; cell < LevelRecord::cellCount(); ++cell) gGame->spawner().populateCell(level, cell, 0);
    }
    void send(const std::string& line) {
        ServerConnection* connection = gServerSystem ? gServerSystem->findConnection(hero_) : nullptr;
        if (connection) connection->commandBudget().saved = Game::kMaxSavedCommandLines;
        EXPECT_TRUE(gGame->runClientCommand(line, connection, hero_)) << line;
        ticks(1);
    }
    // The client's walk reaches the server as the positions it reports; a
    // warp the server sent meanwhile is answered first.
    void walkTo(const WorldPosition& where) { EXPECT_TRUE(hero_->takeReportedPosition(where, where)); }
    void use(Gate* gate) {
        walkTo(Gate::spotBeside(gate->position(), hero_));
        hero_->setAction(PlayerActionCode::StartUse, gate->entityNumber());
        hero_->setAction(PlayerActionCode::None, -1);
        ticks(2);
    }
    void confirmWarp() {
        ASSERT_TRUE(hero_->awaitingWarpConfirm());
        const WorldPosition warp = hero_->warpPosition();
        char line[96];
        std::snprintf(line, sizeof line, "WarpConfirm %d %.1f %.1f", warp.level, warp.x, warp.y);
        send(line);
        EXPECT_FALSE(hero_->awaitingWarpConfirm()) << line;
    }

    Player* hero_;
};

TEST(LanternCellarDriver, TheCellarsLanternOpensTheWayToTheHoardAtNightOnly) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 3;
    bool walked = false;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        if (frame == 0) {
            startDriverWorld();
            ASSERT_TRUE(gGame->isStarted());
            Player* hero = joinDriverHero("WarriorMale", "Wren");
            ASSERT_NE(hero, nullptr);
            gGame->roster().onPlayerJoined(hero);
            gGame->update(0.05f);
            LanternRoad road(hero);
            road.run();
            walked = !::testing::Test::HasFatalFailure();
        }
        gGame->update(0.05f);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(walked);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log.substr(0, 4000);
}

}  // namespace
