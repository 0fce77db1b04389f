// Projectiles on the projectile fixture base: homing flight with its burst
// and area damage, the cone of a ring, chaining beams, stacking, staying in
// view, touching, the reader's special keys and the network record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/Database.h"
#include "engine/data/Listener.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/LevelRecord.h"
#include "server/Player.h"
#include "server/Sentient.h"
#include "server/creatures/CombatSystem.h"
#include "server/creatures/Projectile.h"
#include "shared/DamageRangeList.h"
#include "support/TestSupport.h"

namespace {

// A creature with health to spare that counts the blows it takes: a hero,
// or a plain creature that heroes fight (heroes are one another's allies).
template <class Kind>
class CountedAs : public Kind {
public:
    // With fixture hits of 10 and bursts of 5, 1000 keeps every creature alive, so its blows go on
    // being counted.
    int32_t getBaseMaxHealth() const override { return 1000; }
    void takeDamage(int32_t amount, Entity* attacker, bool overTime, bool silent, bool critical, bool crushing,
                    bool stunning, bool deepWound) override {
        // Damage over time is left out so that one hit counts as one blow. The count rises before
        // the base class acts, so it records that a blow arrived, not that health was lost.
        if (!overTime) ++blows;
        Kind::takeDamage(amount, attacker, overTime, silent, critical, crushing, stunning, deepWound);
    }
    int32_t blows = 0;
};
using Counted = CountedAs<Player>;
using Foe = CountedAs<Sentient>;

// Each test gets its own systems, a capturing server and one fixed damage list. Creatures come
// from make, projectiles from fire, and time passes only through tick, so results can be stated in
// exact tick counts.
class ProjectileTest : public ::testing::Test {
protected:
    static SystemsSetup setup() {
        SystemsSetup s = databaseSetup(fixturePath("server/projectiles"), {"listeners", "events", "gameData", "game"});
        s.steps = {"listeners"};
        return s;
    }
    ProjectileTest() : env_(setup()) {
        gServerSystem = &server_;
        // make puts every creature on level 0, so the game is given a level record before any test
        // body runs.
        gGame->levels().levelRecords().push_back(std::make_unique<LevelRecord>());
        // Minimum and maximum are equal, so no damage roll varies between runs.
        damage_.add(DamageType::Physical, 10, 10);
    }
    // The game is cleared while server_ still exists, and the global pointer is reset before the
    // member it points to is destroyed.
    ~ProjectileTest() override {
        if (gGame) gGame->clear();
        gServerSystem = nullptr;
    }

    template <class Kind = Counted>
    Kind* make(float x, float y) {
        auto* sentient = new Kind();
        // Level, position and radius are set before the stats are recalculated, and the creature
        // joins the game last, when it is complete.
        sentient->stats().set(CharacterStat::Level, 1);
        sentient->storePosition(WorldPosition{0, x, y, true});
        sentient->setRadius(16.0f);
        sentient->recalculateStats(true);
        gGame->addEntity(sentient, 0, false);
        return sentient;
    }

    // Without a target the aim point keeps its default value, and the direction has to come from
    // elsewhere, such as the source's facing. The result is null when the name has no entry.
    Projectile* fire(const char* name, Entity* source, Entity* target, float radius = 0.0f,
                     const DamageRangeList* radiusDamage = nullptr) {
        WorldPosition3 aim;
        if (target) aim = makeWorldPosition(target->position());
        return Projectile::spawn(name, &damage_, false, false, source, target, aim, nullptr, 1, radius, radiusDamage,
                                 nullptr, 0.0f, false);
    }

    // One tick is 0.05 seconds, so 20 ticks make one second of game time.
    static void tick(int32_t times = 1) {
        for (int32_t i = 0; i < times; ++i) gGame->update(0.05f);
    }

    // The cast gives null for an empty slot as well as for another kind of entity, so both are
    // skipped.
    static int32_t countNamed(const char* entryName) {
        int32_t n = 0;
        for (const EntitySlot& slot : gGame->entityTable())
            if (auto* p = dynamic_cast<Projectile*>(slot.entity);
                p && p->getEntry() && p->getEntry()->name == entryName)
                ++n;
        return n;
    }

    // Matches part of the model name, so callers can leave out folder and extension. The tests use
    // it to see whether a burst effect was placed.
    static int32_t countModel(const std::string& modelFile) {
        int32_t n = 0;
        for (const EntitySlot& slot : gGame->entityTable())
            if (slot.entity && slot.entity->modelName().find(modelFile) != std::string::npos) ++n;
        return n;
    }

    // Declared first, so the systems exist before the constructor body uses gGame, and they are
    // torn down after the other members.
    SystemsEnvironment env_;
    CapturingServer server_;
    DamageRangeList damage_;
};

TEST_F(ProjectileTest, ANormalBoltHitsOnTheEleventhTickAndBurstsOverTwo) {
    Counted* archer = make(100.0f, 100.0f);
    Foe* target = make<Foe>(300.0f, 100.0f);
    Foe* beside = make<Foe>(300.0f, 150.0f);   // inside the burst
    Foe* outside = make<Foe>(300.0f, 300.0f);  // beyond it
    DamageRangeList burst;
    burst.add(DamageType::Physical, 5, 5);
    // A SafePointer turns null when its entity is deleted, which lets the test look at the bolt
    // after its end without touching freed memory.
    SafePointer<Projectile> bolt = fire("TestBolt", archer, target, 60.0f, &burst);
    ASSERT_NE(bolt.get(), nullptr);
    EXPECT_EQ(bolt->getEntityType(), EntityTypeCode::Projectile);
    EXPECT_FALSE(bolt->isSavedWithWorld());
    tick(10);
    ASSERT_NE(bolt.get(), nullptr);
    EXPECT_EQ(target->blows, 0);
    EXPECT_EQ(countModel("testBurst"), 0);
    tick();
    EXPECT_EQ(target->blows, 2);  // the bolt and the burst
    // 50 from the target and so within the burst radius of 60, while outside is 200 away.
    EXPECT_EQ(beside->blows, 1);
    EXPECT_EQ(outside->blows, 0);
    EXPECT_EQ(archer->blows, 0);
    EXPECT_LT(target->health(), target->maxHealth());
    EXPECT_EQ(countModel("testBurst"), 1);
    // Removal takes two steps: the hit only queues it, and the next tick deletes the entity.
    EXPECT_TRUE(bolt->isRemovalQueued());
    tick();
    EXPECT_EQ(bolt.get(), nullptr);
}

TEST_F(ProjectileTest, ANormalBoltWhoseTargetIsGoneGoesToo) {
    Counted* archer = make(100.0f, 100.0f);
    // The target is 500 away. The same bolt needs eleven ticks for 200, so after two ticks it is
    // still in flight.
    Counted* target = make(600.0f, 100.0f);
    SafePointer<Projectile> bolt = fire("TestBolt", archer, target);
    ASSERT_NE(bolt.get(), nullptr);
    tick(2);
    gGame->deleteEntity(target, true);
    tick();
    EXPECT_TRUE(bolt.get() == nullptr || bolt->isRemovalQueued());
    tick();
    EXPECT_EQ(bolt.get(), nullptr);
    // No burst: losing the target ends the bolt without its hit effect.
    EXPECT_EQ(countModel("testBurst"), 0);
}

// flank and behind stand 80 away, just like ahead, so only the angle can spare them. aside lies at
// atan(50 / 80), about 32 degrees, and far is 200 away, so only distance spares it.
TEST_F(ProjectileTest, AConeRingHitsOnlyInsideItsConeAndEachOnce) {
    Counted* mage = make(500.0f, 500.0f);
    mage->setFacing(2);  // +x
    Foe* ahead = make<Foe>(580.0f, 500.0f);
    Foe* aside = make<Foe>(580.0f, 550.0f);   // 32 degrees off
    Foe* flank = make<Foe>(500.0f, 580.0f);   // 90 degrees off
    Foe* behind = make<Foe>(420.0f, 500.0f);  // 180 degrees off
    Foe* far = make<Foe>(700.0f, 500.0f);     // ahead, past the ring
    // There is no target, so the cone opens along the mage's facing, which must be set before
    // this.
    ASSERT_NE(fire("TestConeRing", mage, nullptr), nullptr);
    tick(10);
    EXPECT_EQ(ahead->blows, 1);
    EXPECT_EQ(aside->blows, 1);
    EXPECT_EQ(flank->blows, 0);
    EXPECT_EQ(behind->blows, 0);
    EXPECT_EQ(far->blows, 0);
    EXPECT_EQ(mage->blows, 0);
}

TEST_F(ProjectileTest, ABeamOfThreeChainsHitsThreeDistinctEntities) {
    Counted* caster = make(100.0f, 100.0f);
    Counted* a = make(250.0f, 100.0f);
    Counted* b = make(350.0f, 100.0f);
    Counted* c = make(450.0f, 100.0f);
    // A fourth creature at the same spacing of 100 shows that the chain stops because of its
    // count, not for lack of victims.
    Counted* d = make(550.0f, 100.0f);
    SafePointer<Projectile> first = fire("TestArc", caster, a);
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(a->blows, 1);  // a beam's damage comes at once
    tick(20);
    // Each link is a projectile of its own, and all three are still alive after one second.
    EXPECT_EQ(countNamed("TestArc"), 3);
    EXPECT_EQ(a->blows, 1);
    EXPECT_EQ(b->blows, 1);
    EXPECT_EQ(c->blows, 1);
    EXPECT_EQ(d->blows, 0);
    EXPECT_EQ(caster->blows, 0);
    ASSERT_NE(first.get(), nullptr);
    // The first beam's list covers the whole chain, not just its own victim.
    EXPECT_EQ(first->chainList().size(), 3u);

    // The second link's record names the first victim's follower as its
    // start and the third as its end.
    Projectile* last = nullptr;
    // Finds the link by its victim, since only the first beam was returned by fire.
    for (const EntitySlot& slot : gGame->entityTable())
        if (auto* p = dynamic_cast<Projectile*>(slot.entity); p && p->getTarget() == c) last = p;
    ASSERT_NE(last, nullptr);
    BitStream stream;
    last->writeNetworkState(stream, nullptr);
    // Reading starts again at the front and must follow the written order and bit widths exactly;
    // one wrong width would shift every value after it.
    stream.rewind();
    EXPECT_TRUE(stream.readBool());
    EXPECT_EQ(stream.readInt(12), b->entityNumber());
    EXPECT_EQ(stream.readInt(32), -1);  // the fixture's heroes have no model
    EXPECT_EQ(stream.readInt(12), c->entityNumber());
    EXPECT_EQ(stream.readInt(32), -1);
    EXPECT_EQ(stream.readFloat(), 0.0f);
    std::vector<Entity*> linked;
    last->collectLinkedEntities(linked);
    ASSERT_EQ(linked.size(), 2u);
    EXPECT_EQ(linked[0], c);
    // The second entity is the caster who began the chain, not b, where this link visibly starts.
    EXPECT_EQ(linked[1], caster);

    // Beams end by their life.
    tick(20);
    EXPECT_EQ(countNamed("TestArc"), 0);
}

TEST_F(ProjectileTest, AThirdStackedCopyRemovesItselfOnItsFirstTick) {
    Counted* trapper = make(300.0f, 300.0f);
    SafePointer<Projectile> one = fire("TestCaltrop", trapper, nullptr);
    tick();
    SafePointer<Projectile> two = fire("TestCaltrop", trapper, nullptr);
    tick();
    SafePointer<Projectile> three = fire("TestCaltrop", trapper, nullptr);
    ASSERT_NE(three.get(), nullptr);
    // The count includes the asking copy itself: three here, and two for the first one once the
    // third is gone.
    EXPECT_EQ(three->countStacked(), 3);
    tick();
    ASSERT_NE(three.get(), nullptr);
    EXPECT_TRUE(three->isRemovalQueued());
    tick();
    EXPECT_EQ(three.get(), nullptr);
    ASSERT_NE(one.get(), nullptr);
    ASSERT_NE(two.get(), nullptr);
    EXPECT_FALSE(one->isRemovalQueued());
    EXPECT_FALSE(two->isRemovalQueued());
    EXPECT_EQ(one->countStacked(), 2);

    // A player who steps on one sets off its effect and removes it.
    one->touch(trapper);
    EXPECT_TRUE(one->isRemovalQueued());
    EXPECT_EQ(countModel("testBurst"), 1);
    // No tick has passed, so the projectile still exists with its removal queued; a second touch
    // in that state must not place another burst.
    one->touch(trapper);  // once only
    EXPECT_EQ(countModel("testBurst"), 1);
}

TEST_F(ProjectileTest, ACloudStaysInOneSecondStepsWhileAPlayerIsNear) {
    Counted* watcher = make(100.0f, 100.0f);
    SafePointer<Projectile> cloud = fire("TestCloud", watcher, nullptr);
    ASSERT_NE(cloud.get(), nullptr);
    // 60 ticks are three seconds, so the cloud has outlived several of its one-second steps.
    tick(60);
    ASSERT_NE(cloud.get(), nullptr);
    EXPECT_FALSE(cloud->isRemovalQueued());
    // Out of view it runs out within the step it is in.
    ASSERT_LT(gGameData->onScreenDistance, 1200.0f);
    // From (100, 100) to (1000, 1000) is about 1273, more than the 1200 checked above. The 22
    // ticks that follow allow one full step of 20 and two more for queueing and deletion.
    watcher->setPosition(WorldPosition{0, 1000.0f, 1000.0f, true});
    tick(22);
    EXPECT_EQ(cloud.get(), nullptr);
}

TEST_F(ProjectileTest, AStraightDartTouchesTheFirstEnemyBesideItsPath) {
    Counted* thrower = make(100.0f, 100.0f);
    thrower->setFacing(2);
    // It stands 25 beside the path with a radius of 16, so the path itself misses it and the
    // dart's own reach has to close the gap.
    Foe* near = make<Foe>(200.0f, 125.0f);
    SafePointer<Projectile> dart = fire("TestDart", thrower, nullptr);
    ASSERT_NE(dart.get(), nullptr);
    tick(12);
    EXPECT_EQ(near->blows, 1);
    EXPECT_EQ(dart.get(), nullptr);
}

TEST_F(ProjectileTest, AStraightLobLandsAtItsRandomForwardDistanceAndArcs) {
    Counted* thrower = make(100.0f, 100.0f);
    thrower->setFacing(2);
    Counted* aimedAt = make(100.0f, 400.0f);
    SafePointer<Projectile> pot = fire("TestPot", thrower, aimedAt);
    ASSERT_NE(pot.get(), nullptr);
    // The target only helps to set the launch speed and is then dropped: the pot lands 100 ahead
    // along the facing, +x, although aimedAt stands 300 away along +y.
    EXPECT_EQ(pot->getTarget(), nullptr);
    EXPECT_FLOAT_EQ(pot->aimPoint().x, 200.0f);
    EXPECT_FLOAT_EQ(pot->aimPoint().y, 100.0f);
    // Half of the 300 to where it was first aimed, over LobSpeed, times the
    // default vertical deceleration.
    EXPECT_FLOAT_EQ(pot->verticalSpeed(), 150.0f / 2.0f * 20.0f);
    tick();
    EXPECT_GT(pot->height(), 0.0f);
    tick(11);  // arrives on the 11th tick, gone on the 12th
    EXPECT_EQ(pot.get(), nullptr);
    EXPECT_EQ(aimedAt->blows, 0);
}

TEST_F(ProjectileTest, ASpeedAuraSetsTheMultiplierOfProjectilesNearItsHolder) {
    Counted* holder = make(300.0f, 300.0f);
    Counted* other = make(800.0f, 800.0f);
    SafePointer<Projectile> near = fire("TestBenchRing", holder, nullptr);
    SafePointer<Projectile> far = fire("TestBenchRing", other, nullptr);
    ASSERT_NE(near.get(), nullptr);
    ASSERT_NE(far.get(), nullptr);
    // The effect is added after both rings were launched, so it has to reach projectiles that
    // already exist. The other ring is about 707 away and keeps its multiplier of 1.
    holder->addStatusEffectByName("EffectSlowField", nullptr, 1.0f);
    tick(12);
    EXPECT_FLOAT_EQ(near->getSpeedMultiplier(), 0.5f);
    EXPECT_FLOAT_EQ(far->getSpeedMultiplier(), 1.0f);
}

TEST_F(ProjectileTest, TheReaderMapsOddKeysAndUnknownNamesGiveNothing) {
    Counted* source = make(100.0f, 100.0f);
    EXPECT_EQ(fire("NoSuchProjectile", source, nullptr), nullptr);
    Projectile* odd = fire("TestOddKeys", source, nullptr);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->projectileType(), ProjectileKind::Normal);
    EXPECT_EQ(odd->beamEntry(), nullptr);
    // The same value as the default deceleration in the lob test's speed.
    EXPECT_FLOAT_EQ(odd->lobVerticalAccel(), 20.0f);
    EXPECT_FLOAT_EQ(odd->lightIntensity(), 40.0f);
    EXPECT_FLOAT_EQ(odd->lightColor().green, 0.5f);
    // Type names are matched without regard to case.
    EXPECT_EQ(projectileTypeFromName("movingring"), ProjectileKind::MovingRing);
    // A Normal projectile without a target leaves on its first tick.
    SafePointer<Projectile> gone = odd;
    // The first tick queues the removal and the second deletes the projectile.
    tick(2);
    EXPECT_EQ(gone.get(), nullptr);
}

}  // namespace
