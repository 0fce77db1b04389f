// The secret of the sample content: a heath level of a new world holds the
// old lantern between two lit red torches, and a hero who uses it by day
// opens nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "server/Spawner.h"
#include "server/creatures/Player.h"
#include "server/objects/Gate.h"
#include "server/objects/Secret.h"
#include "server/objects/Torch.h"
#include "support/TestSupport.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {

// Runs the driver on the sample content and does its work in the callback after frame 1: it starts
// a world, adds a hero and loads heath levels one by one until a lantern turns up. It then counts
// the lit red torches around it, lets the hero use it at midday and compares the level's gates
// before and after, leaving out gates already being removed. The results go into variables outside
// the callback and are checked once the driver has returned, together with its log.
int32_t gatesNear(int32_t level) {
    int32_t n = 0;
    for (const EntitySlot& slot : gGame->entityTable())
        if (auto* gate = dynamic_cast<const Gate*>(slot.entity); gate && !gate->isBeingRemoved())
            n += gate->position().level == level;
    return n;
}

TEST(SecretLanternDriver, AHeathLevelHoldsTheLanternBetweenLitRedTorchesAndItOpensNothingByDay) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 3;
    int32_t heathLevels = 0, lanterns = 0, redTorches = 0;
    // Starts as true so that a callback that breaks off early fails the test: an ASSERT inside it
    // leaves the callback, not the test.
    bool byDay = true;
    options.afterFrame = [&](int frame) {
        if (frame != 1) return;
        ASSERT_NE(gGame, nullptr);
        startDriverWorld({-1, -1, "World"});
        const DatabaseEntry* heath = gDatabase->findEntry("AreaBrackenreach");
        ASSERT_NE(heath, nullptr);
        // The cells fill only while a hero is in the world.
        auto* hero = new Player();
        hero->setClass(gGameData->findCharacterClassIndex("Warrior"), true);
        hero->recalculateStats(true);
        ASSERT_GE(gGame->addEntity(hero, 0, false), 0);
        Secret* lantern = nullptr;
        // Stops after the level where a lantern is found. The entity loop inside runs to its end,
        // so a second lantern on that level would be counted.
        for (int32_t index = 0; index < gWorld->getLevelCount() && !lantern; ++index) {
            const Level* level = gWorld->getLevel(index);
            if (!level || !level->area || level->area->entry != heath) continue;
            ++heathLevels;
            // The order matters: the observer asks for the level, generating loads it, and its
            // cells can be filled after that. The number 900 + index differs from level to level.
            gWorld->addObserver(900 + index, index);
            gWorld->generatePendingLevels();
            ASSERT_TRUE(gWorld->isLevelLoaded(index));
            for (int32_t cell = 0; cell < LevelRecord::cellCount(); ++cell)
                gGame->spawner().populateCell(index, cell, 0);
            for (const EntitySlot& slot : gGame->entityTable()) {
                if (!slot.entity || slot.entity->position().level != index) continue;
                if (auto* secret = dynamic_cast<Secret*>(slot.entity)) {
                    ++lanterns;
                    lantern = secret;
                }
            }
        }
        ASSERT_NE(lantern, nullptr);
        EXPECT_EQ(lantern->secretKind(), 1);
        EXPECT_EQ(lantern->getEntry()->name, "ObjectSecretLantern");
        std::vector<Entity*> near;
        // The search returns whatever stands in range, so the loop below picks the torches that
        // are lit and have the red torch's entry.
        gGame->queryEntitiesNear(lantern->position(), Secret::kTorchRange, false, near);
        for (Entity* e : near)
            if (auto* torch = dynamic_cast<Torch*>(e);
                torch && torch->on() && torch->getEntry() && torch->getEntry()->name == "ObjectRedTorch")
                ++redTorches;

        hero->storePosition(lantern->position());
        // The hero uses the lantern as a click does, by day.
        EXPECT_TRUE(lantern->torchesAllow());
        const int32_t gates = gatesNear(lantern->position().level);
        // Halfway between the start of sunrise and the end of sunset, well inside the day.
        gGame->timeOfDay() = double(gGameData->sunriseStart + gGameData->sunsetEnd) / 2.0;
        hero->requestUseEntity(lantern->entityNumber());
        // Compared with the count from just before the use, so gates that stood there already
        // don't matter.
        byDay = gatesNear(lantern->position().level) != gates;
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GE(heathLevels, 1);
    EXPECT_EQ(lanterns, 1) << "one a level";
    EXPECT_EQ(redTorches, 2);
    EXPECT_FALSE(byDay) << "a gate opened by day";
    // Read after the run has ended. The search minds upper and lower case, hence both spellings,
    // and a hit prints the whole log.
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

}  // namespace
