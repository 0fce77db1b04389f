// The real start-up on the sample content: a hero warped into a kiln level
// whose vault stands shut. Walking near the lever links it to the vault door,
// which then no longer opens by use; pulling the lever opens it; the log
// stays clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "engine/data/DatabaseEntry.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/Spawner.h"
#include "server/WorldSetup.h"
#include "server/objects/Door.h"
#include "server/objects/Trigger.h"
#include "support/TestSupport.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {

void runFor(float seconds) {
    for (float t = 0.0f; t < seconds; t += 0.05f) gGame->update(0.05f);
}

TEST(VaultDriver, ALeverNearTheKilnVaultLinksToItsDoorAndOpensIt) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 3;
    bool linked = false, shutToUse = false, opened = false;
    options.afterFrame = [&](int frame) {
        if (frame != 1) return;
        ASSERT_NE(gGame, nullptr);
        startDriverWorld({-1, -1, "World"});
        // The hero waits in the town while the kiln's levels are filled.
        auto* hero = new Player();
        hero->setClass(gGameData->findCharacterClassIndex("Warrior"), true);
        hero->recalculateStats(true);
        hero->storePosition(gWorld->getLevelStartPosition(0));
        ASSERT_GE(gGame->addEntity(hero, 0, false), 0);

        const DatabaseEntry* kilnArea = gDatabase->findEntry("AreaKiln");
        Door* door = nullptr;
        Trigger* lever = nullptr;
        for (int32_t level = 0; level < gWorld->getLevelCount() && !lever; ++level) {
            const Level* found = gWorld->getLevel(level);
            if (!found || !found->area || found->area->entry != kilnArea) continue;
            gWorld->addObserver(7, level);
            gWorld->generatePendingLevels();
            if (!gWorld->isLevelLoaded(level)) continue;
            for (int32_t cell = 0; cell < LevelRecord::cellCount(); ++cell)
                gGame->spawner().populateCell(level, cell, 0);
            lever = findOnLevel<Trigger>(level, "TriggerKilnVaultLever");
            door = findOnLevel<Door>(level, "ObjectDoorKilnVault");
        }
        ASSERT_NE(lever, nullptr) << "no kiln level holds the vault";
        ASSERT_NE(door, nullptr);
        // A special room's door asks for a key until the lever claims it, and
        // tells of the room it was made for when it opens.
        EXPECT_EQ(door->requiresKey(), "KeyBasic");
        ASSERT_NE(door->foundInfo(), nullptr);
        EXPECT_EQ(door->foundInfo()->getType(), EntryTypeSpecialRoom) << door->foundInfo()->name;
        EXPECT_TRUE(lever->triggerName().empty());

        // The hero is warped beside the lever and walks near it.
        WorldPosition beside = lever->position();
        beside.x += 24.0f;
        hero->warpTo(beside);
        runFor(0.2f);
        linked = !lever->triggerName().empty() && door->requiresKey() == lever->triggerName();

        WorldPosition atDoor = door->position();
        atDoor.y -= 40.0f;
        hero->storePosition(atDoor);
        hero->requestUseEntity(door->entityNumber());
        runFor(1.0f);
        shutToUse = door->state() == DoorState::Closed && door->solid();

        hero->storePosition(beside);
        hero->requestUseEntity(lever->entityNumber());
        runFor(1.0f);
        opened = lever->used() && door->state() == DoorState::Open && !door->solid();
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(linked);
    EXPECT_TRUE(shutToUse);
    EXPECT_TRUE(opened);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

}  // namespace
