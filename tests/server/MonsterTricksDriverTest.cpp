// The real start-up on the sample content with "ai_numActive 1": a hero that
// takes no damage stands on the heath among mirelings, a cinder hound and a
// kiln warden it has struck; farther off, mirelings that stay awake find
// coin and a second hound finds a dead husk. A wounded mireling runs, the
// others pick the coin up, the hound leaps, the other feeds and embers spread
// round the warden; the log stays clean.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/ClassedHero.h"
#include "server/Game.h"
#include "server/Sentient.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

WorldPosition offset(const WorldPosition& from, float dx, float dy) {
    WorldPosition where = from;
    where.x += dx;
    where.y += dy;
    return where;
}

// A monster of the type at the level, on the open spot nearest the place.
Actor* place(const char* typeName, int32_t level, const WorldPosition& where, bool awake) {
    MonsterTypeDefinition* type = gGameData->findMonsterType(typeName);
    if (!type) return nullptr;
    auto* actor = dynamic_cast<Actor*>(gSpawnSystem->createMonster(type, 0, level, false, false, true));
    if (!actor) return nullptr;
    actor->setPosition(gGame->nearestOpenSpot(where, 12, actor, actor->collisionMask()));
    actor->setOrigin(actor->position());
    actor->setHomePosition(actor->position());
    if (awake) actor->setCanSleep(false);
    if (gGame->addEntity(actor, 0, false) < 0) return nullptr;
    return actor;
}

int32_t countByEntry(const char* entryName) {
    const DatabaseEntry* entry = gDatabase->findEntry(entryName);
    int32_t count = 0;
    for (const EntitySlot& slot : gGame->entityTable()) count += slot.entity && slot.entity->getEntry() == entry;
    return count;
}

TEST(MonsterTricksDriver, MirelingsFleeAndTakeCoinHoundsLeapAndFeedAndEmbersSpread) {
    constexpr int32_t kHeath = 1;
    constexpr int kFrames = 1200;
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.script = {"setUserVar ai_numActive 1"};
    options.frames = kFrames;
    SafePointer<Player> hero;
    SafePointer<Actor> coward, hound, feeder, warden, fodder;
    std::vector<SafePointer<Actor>> hoarders;
    std::vector<SafePointer<Entity>> coins;
    std::set<int32_t> cowardDid, houndDid, feederDid;
    int32_t hoardersMoneyBefore = 0, hoardersMoneyAfter = 0, mostEmbers = 0;
    bool cowardRanAway = false;
    int32_t coinsLeft = -1;
    float cowardStartDistance = 0.0f;
    WorldPosition houndStart;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        if (frame == 0) {
            startDriverWorld();
            ASSERT_TRUE(gGame->isStarted());
            const WorldPosition middle{kHeath, gGameData->levelWidth / 2.0f, gGameData->levelHeight / 2.0f, true};
            hero = addClassedHero("WarriorMale", middle);
            const WorldPosition den = gGame->nearestOpenSpot(middle, 12, hero.get(), hero->collisionMask());
            hero->setPosition(den);
            hero->setOrigin(den);
            hero->setFlags(hero->flags() | EntityFlag::TakeNoDamage);
            coward = place("MonsterMireling2", 2, offset(den, 90, 0), false);
            hound = place("MonsterCinderHound1", 6, offset(den, 0, 260), false);
            warden = place("MonsterKilnWarden1", 6, offset(den, 0, -180), false);
            for (int32_t i = 0; i < 2; ++i)
                hoarders.emplace_back(place("MonsterMireling2", 2, offset(den, 900, 60.0f * float(i)), true));
            feeder = place("MonsterCinderHound1", 6, offset(den, -900, 0), true);
            fodder = place("MonsterHusk1", 2, offset(den, -840, 0), true);
            for (Actor* actor : {coward.get(), hound.get(), warden.get(), feeder.get(), fodder.get()})
                ASSERT_NE(actor, nullptr);
            for (const SafePointer<Actor>& hoarder : hoarders) {
                ASSERT_NE(hoarder.get(), nullptr);
                hoardersMoneyBefore += hoarder->stats().get(CharacterStat::Money);
            }
            for (int32_t i = 0; i < 2; ++i)
                coins.emplace_back(
                    static_cast<Entity*>(gSpawnSystem->createMoneyAmount(20, offset(den, 1050, 80.0f * float(i)))));
            for (const SafePointer<Entity>& coin : coins) ASSERT_NE(coin.get(), nullptr);
            cowardStartDistance = coward->distanceTo(hero.get(), false);
            // The hero has struck the warden and the hound: they know their
            // enemy from the start.
            warden->addHate(10.0f, Actor::HateKind::Plain, hero.get());
            hound->addHate(10.0f, Actor::HateKind::Plain, hero.get());
            houndStart = hound->position();
        }
        if (!hero.get()) return;
        // The body the second hound finds.
        if (frame == 20) {
            fodder->takeDamage(fodder->maxHealth() * 10, nullptr, false, false, false, false, false, false);
        }
        // The hero wounds the mireling beside it below a quarter of its health.
        if (frame == 100 && coward.get() && coward->isAlive())
            coward->takeDamage(coward->health() - coward->maxHealth() / 10, hero.get(), false, false, false, false,
                               false, false);
        if (coward.get() && coward->isAlive()) {
            cowardDid.insert(coward->currentBehaviorType());
            if (frame > 100 && coward->distanceTo(hero.get(), false) > cowardStartDistance + 150.0f)
                cowardRanAway = true;
        }
        // The hero shoves the hound back whenever it comes nearer than 110,
        // so it keeps leaping in.
        if (hound.get() && hound->isAlive() && hound->currentBehaviorType() != ActorBehavior::Jump &&
            hound->distanceTo(hero.get(), false) < 110.0f)
            hound->warpTo(houndStart);
        if (hound.get()) houndDid.insert(hound->currentBehaviorType());
        if (feeder.get()) feederDid.insert(feeder->currentBehaviorType());
        int32_t money = 0;
        for (const SafePointer<Actor>& hoarder : hoarders)
            money += hoarder.get() ? hoarder->stats().get(CharacterStat::Money) : 0;
        hoardersMoneyAfter = money;
        coinsLeft = 0;
        for (const SafePointer<Entity>& coin : coins) coinsLeft += coin.get() ? 1 : 0;
        mostEmbers = std::max(mostEmbers, countByEntry("ActorKilnEmber"));
        gGame->update(0.05f);
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(cowardDid.count(ActorBehavior::Retreat));
    EXPECT_TRUE(cowardRanAway);
    EXPECT_EQ(hoardersMoneyAfter, hoardersMoneyBefore + 40);
    EXPECT_EQ(coinsLeft, 0);
    EXPECT_TRUE(houndDid.count(ActorBehavior::Jump));
    EXPECT_TRUE(feederDid.count(ActorBehavior::EatCorpse));
    EXPECT_GT(mostEmbers, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log.substr(0, 4000);
}

}  // namespace
