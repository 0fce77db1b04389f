// The real start-up on the sample content: every sample monster type is
// made at its lowest level in three rarities, killed by a hero, and the game
// ticks on until every corpse has faded and gone; money and loot lie where
// they fell, and the log stays clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterArchetypeDefinition.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/Sentient.h"
#include "server/creatures/CombatSystem.h"
#include "server/objects/Item.h"
#include "server/objects/ItemGround.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"

namespace {

TEST(ActorDriver, EverySampleMonsterDiesDropsAndGoes) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 3;
    size_t made = 0;
    int32_t money = 0, items = 0;
    bool allGone = false;
    std::vector<std::string> failures;
    options.afterFrame = [&](int frame) {
        if (frame != 1) return;
        ASSERT_NE(gGame, nullptr);
        ASSERT_NE(gSpawnSystem, nullptr);
        // The rarities' enhancements are drawn: one absorbing most of each
        // blow would outlast them on some draws.
        seedDriverStreams();
        // The slayer is a monster: its kills must not make it grow and give
        // way to a stronger one before the last blow.
        gGameData->monsterKillMonsterUpgradeChance = 0.0f;
        gGameData->monsterKillNpcUpgradeChance = 0.0f;
        std::vector<MonsterTypeDefinition*> types;
        gGameData->collectMonsterTypesForLevel(0, types, 0, 1000);
        ASSERT_FALSE(types.empty());
        // The slayer: a monster of the first type, which no covenant holds
        // back from leaving what it kills on the ground.
        const WorldPosition centre{0, gGameData->levelWidth / 2.0f, gGameData->levelHeight / 2.0f, true};
        auto* slayer = dynamic_cast<Actor*>(gSpawnSystem->createMonster(types[0], 0, 1, false, true, true));
        ASSERT_NE(slayer, nullptr);
        slayer->setPosition(centre);
        ASSERT_GE(gGame->addEntity(slayer, 0, false), 0);
        std::vector<SafePointer<Actor>> monsters;
        for (MonsterTypeDefinition* type : types) {
            // A storm's tornado is made so that nothing hurts it: it only
            // goes when its time is up.
            if (type->archetype && !type->archetype->canBeHurt) continue;
            for (int32_t rarity : {MonsterRarity::Normal, MonsterRarity::Uncommon, MonsterRarity::Rare}) {
                auto* actor = dynamic_cast<Actor*>(
                    gSpawnSystem->createMonster(type, rarity, std::max(type->minLevel, 1), false, false, true));
                if (!actor) {
                    failures.push_back("no actor of " + type->name);
                    continue;
                }
                actor->setPosition(gGame->nearestOpenSpot(centre, 12, actor, actor->collisionMask()));
                if (gGame->addEntity(actor, 0, false) < 0) {
                    delete actor;
                    failures.push_back("no room for " + type->name);
                    continue;
                }
                monsters.emplace_back(actor);
            }
        }
        made = monsters.size();
        // A blow of its health each time: an absorbing or healing enhancement
        // rolled with the rarity may take the first.
        for (const SafePointer<Actor>& actor : monsters)
            for (int32_t blow = 0; blow < 8 && actor && !actor->isDead(); ++blow)
                gCombatSystem->applyFixedDamage(actor->health(), slayer, actor.get(), 0, false, false);
        for (const SafePointer<Actor>& actor : monsters)
            if (actor && !actor->isDead()) failures.push_back("still standing: " + actor->entryName());
        // Long enough for the slowest fade: its DeathFadeTime, then 5.5 s.
        for (int32_t tick = 0; tick < 600; ++tick) gGame->update(0.05f);
        allGone = true;
        for (const SafePointer<Actor>& actor : monsters)
            if (actor) {
                allGone = false;
                failures.push_back("not removed: " + actor->entryName() + " in state " +
                                   std::to_string(actor->death().deathState()));
            }
        const DatabaseEntry* moneyEntry = gDatabase->findEntry("Money");
        for (const auto& slot : gGame->entityTable())
            if (const auto* ground = dynamic_cast<const ItemGround*>(slot.entity); ground && ground->item()) {
                if (ground->item()->getEntry() == moneyEntry)
                    money += ground->item()->stackCount;
                else
                    ++items;
            }
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_GE(made, 9u);
    EXPECT_TRUE(allGone);
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
    EXPECT_GT(money, 0);
    EXPECT_GT(items, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

}  // namespace
