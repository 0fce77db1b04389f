// The real start-up on the sample content: a stack of healing potions and a
// sword dropped in the town lie on the ground, the belt of potions heals a
// hero three times, the sword wears and mends, and the log stays clean.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/Spawner.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "support/TestSupport.h"

namespace {

// The entry is set first, since the modifiers and the final set-up work on an item that already
// has its data. The stack count goes in last, on the finished item.
Item* makeItem(const char* name, int32_t stack) {
    auto* item = new Item();
    item->setEntry(gDatabase->findEntry(name));
    item->applyModifiers();
    item->finishSetup();
    item->identified = true;
    item->setStackCount(stack);
    return item;
}

TEST(ItemDriver, DroppedGearLiesInTownAndPotionsHeal) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 5;
    // These outlive the single frames: the callback captures them by reference, fills the pointers
    // on frame 1 and uses them on frame 4. The two results are checked after runDriver returns.
    SafePointer<Entity> potions, sword;
    int32_t heals = 0;
    bool swordWore = false;
    options.afterFrame = [&](int frame) {
        // A failed ASSERT in here leaves only this call of the callback, not the test. Later
        // frames still run, and the checks after runDriver then see heals and swordWore as they
        // were left.
        ASSERT_NE(gGame, nullptr);
        const WorldPosition middle{0, gGameData->levelWidth / 2.0f, gGameData->levelHeight / 2.0f, true};
        if (frame == 1) {
            Item* belt = makeItem("PotionHealth1", 3);
            EXPECT_EQ(belt->maxStack, 5);
            potions = dynamic_cast<Entity*>(gGame->spawner().spawnDropped(middle, true, belt, false, true, false));
            Item* blade = makeItem("SwordBriar", 1);
            sword = dynamic_cast<Entity*>(gGame->spawner().spawnDropped(middle, true, blade, false, true, false));
            ASSERT_TRUE(potions);
            ASSERT_TRUE(sword);
        }
        if (frame == 4) {
            ASSERT_TRUE(potions);
            ASSERT_TRUE(sword);
            // A hero picks both up and drinks the belt.
            Player hero;
            hero.setClass(gGameData->findCharacterClassIndex("Warrior"), true);
            hero.stats().set(CharacterStat::Level, 5);
            hero.stats().set(CharacterStat::BaseVitality, 60);
            hero.inventory()->setGroupSize(InventoryGroupIndex::Main, 48);
            hero.recalculateStats(true);
            ASSERT_GT(hero.maxHealth(), 120);  // room for three potions
            // Starting from 1 leaves a gap for each drink to fill. At full health a potion could
            // not raise the value, and the count below would miss it.
            hero.setHealth(1);
            auto* ground = static_cast<ItemGround*>(potions.get());
            // The item is taken out of its ground entity before that entity is deleted, because
            // the hero goes on using it. The sword below follows the same order.
            hero.inventory()->putItem(InventoryGroupIndex::Main, 0, ground->detachItem());
            gGame->deleteEntity(ground, true);
            for (int32_t i = 0; i < 3; ++i) {
                const int32_t before = hero.health();
                Inventory::useItem(0, hero.inventory(), InventoryGroupIndex::Main, &hero, &hero);
                // The comparison adds 1 for a drink that raised health and 0 otherwise, so three
                // working potions give 3.
                heals += hero.health() > before;
                // A hero's potions wait for their cool-down.
                hero.itemTimers()[ItemTimer::HealthPotion].tick(60.0f);
            }
            // The stack of 3 went down by one a drink, and the last one emptied the slot.
            EXPECT_EQ(hero.getItem(InventoryGroupIndex::Main, 0), nullptr);
            auto* blade = static_cast<ItemGround*>(sword.get())->detachItem();
            gGame->deleteEntity(sword.get(), true);
            hero.inventory()->putItem(InventoryGroupIndex::Equipment, EquipedLocation::HandPrimary, blade);
            EXPECT_GE(blade->maxDurability, 20);  // DurabilityBase 20 and 2 a level
            const int32_t full = blade->durability;
            Item::loseDurability(blade, &hero);
            // Compared before the repair, which could put the lost point back and hide the wear.
            swordWore = blade->durability == full - 1;
            Item::repair(blade, &hero);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(heals, 3);
    EXPECT_TRUE(swordWore);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    // The search is case-sensitive, hence both spellings, and a match anywhere in the log fails
    // the test and prints the whole log.
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

}  // namespace
