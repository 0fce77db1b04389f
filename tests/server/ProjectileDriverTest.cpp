// The real start-up on the sample content: a hero launches every sample
// projectile at a training dummy in the running Game; each one flies, sweeps
// or reaches, hurts, and is gone by the end of its life, with its models
// loaded and the log clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/Driver.h"
#include "engine/console/UserVarSystem.h"
#include "gamedata/CharacterClass.h"
#include "gamedata/GameData.h"
#include "server/ClassedHero.h"
#include "server/Game.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/creatures/Projectile.h"
#include "shared/DamageRangeList.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {

// Runs the real driver for four frames and does its work in the callback that follows each one.
// Frame 0 starts the world. Frame 2 finds a clear lane, then for each entry name puts a mage and a
// Dummy at its ends, spawns the projectile and updates the game until none is counted or the tick
// limit is reached. The counters live outside the callback, so they can be checked after runDriver
// returns, together with the log it wrote.
int32_t countProjectiles() {
    int32_t n = 0;
    for (const EntitySlot& slot : gGame->entityTable())
        if (dynamic_cast<Projectile*>(slot.entity)) ++n;
    return n;
}

// A creature of no side with a hero's build: heroes never fight one another,
// so the target is a creature like this.
class Dummy : public Sentient {
public:
    // A hit must lower the health without killing, so this has to stay above what one projectile
    // deals in its whole life.
    int32_t getBaseMaxHealth() const override { return 120; }
};

// Two open spots 120 apart with nothing between them.
bool findLane(WorldPosition& from, WorldPosition& to) {
    const int32_t level = gGame->startLevel() >= 0 ? gGame->startLevel() : 0;
    // The margin of 200 also covers the far end: x stays below levelWidth - 200, so x + 120 stays
    // below levelWidth - 80.
    for (float y = 200.0f; y < gGameData->levelHeight - 200.0f; y += 64.0f)
        for (float x = 200.0f; x < gGameData->levelWidth - 200.0f; x += 64.0f) {
            from = WorldPosition{level, x, y, true};
            to = WorldPosition{level, x + 120.0f, y, true};
            Entity* blocker = nullptr;
            if (gWorld->isAreaBlocked(from, 32.0f) || gWorld->isAreaBlocked(to, 32.0f) ||
                gGame->isLineBlocked(from, to, uint32_t(CollisionMask::Normal), nullptr, nullptr, blocker))
                continue;
            std::vector<Entity*> near;
            // The circle of 300 around from reaches 180 past to, so an empty result means no
            // bystander can take the hit.
            gGame->queryEntitiesNear(from, 300.0f, false, near);
            if (near.empty()) return true;
        }
    return false;
}

TEST(ProjectileDriver, EverySampleProjectileHitsAndIsGone) {
    DriverOptions options;
    options.baseFolder = std::string(THORNVALE_SOURCE_DIR) + "/content";
    options.frames = 4;
    // left starts at -1 because a failed ASSERT inside the callback leaves only the callback; the
    // final check for 0 then still fails.
    int32_t launched = 0, hurt = 0, left = -1;
    options.afterFrame = [&](int frame) {
        ASSERT_NE(gGame, nullptr);
        if (frame == 0) {
            startDriverWorld();
            ASSERT_TRUE(gGame->isStarted());
        }
        if (frame != 2) return;
        WorldPosition from, to;
        ASSERT_TRUE(findLane(from, to));
        // The expected counts of 7 below must change along with this list.
        const char* const names[] = {"ProjArrow",    "ProjFirebolt",   "ProjFrostShard", "ProjArrowRain",
                                     "ProjSmokePot", "ProjCinderRing", "ProjArc"};
        DamageRangeList damage;
        damage.add(DamageType::Physical, 2, 3);
        for (const char* name : names) {
            Player* mage = addClassedHero("MageMale", from);
            auto* target = new Dummy();
            target->storePosition(to);
            target->setRadius(16.0f);
            target->recalculateStats(true);
            target->setHealth(target->maxHealth());
            ASSERT_GE(gGame->addEntity(target, 0, false), 0);
            mage->faceEntity(target, false);
            const int32_t before = target->health();
            // One damage list serves as both the direct damage and the damage within the radius of
            // 60.
            Projectile* p =
                Projectile::spawn(name, &damage, false, false, mage, target, makeWorldPosition(target->position()),
                                  nullptr, 1, 60.0f, &damage, nullptr, 0.0f, false);
            EXPECT_NE(p, nullptr) << name;
            if (p) ++launched;
            // At most 200 ticks of 0.05, ten seconds of game time, so a projectile that never ends
            // cannot hang the test.
            for (int32_t tick = 0; tick < 200 && countProjectiles() > 0; ++tick) gGame->update(0.05f);
            if (target->health() < before && !target->isDead())
                ++hurt;
            else
                ADD_FAILURE() << name << ": health " << before << " -> " << target->health();
            gGame->deleteEntity(mage, true);
            gGame->deleteEntity(target, true);
        }
        left = countProjectiles();
    };
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(launched, 7);
    EXPECT_EQ(hurt, 7);
    EXPECT_EQ(left, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    // The search is case-sensitive, hence both spellings.
    for (const char* trouble : {"Warning", "WARNING", "Error", "ERROR", "Couldn't", "Unknown"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble << "\n" << log;
}

}  // namespace
