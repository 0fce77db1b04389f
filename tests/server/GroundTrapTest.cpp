// Ground traps on the world-object fixture: thinking, whom they catch, a dud
// that removes its trap, a trigger's signal, and the saved record.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/RandomSystem.h"
#include "engine/data/Database.h"
#include "engine/data/SafeClass.h"
#include "engine/net/BitStream.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/ObjectWorld.h"
#include "server/Player.h"
#include "server/Spawner.h"
#include "server/objects/GroundTrap.h"
#include "server/objects/Trap.h"
#include "support/TestSupport.h"

namespace {

// Places ground traps near a hero and updates them by hand, then reads what happened from the
// trap's fired state, its inner trap, the captured sounds and the quest hook calls. The ground
// trap decides when to think and whom it reaches, and hands a victim to the inner trap, which may
// or may not spring. The fixture fixes the random seed and the hero's spot, and place measures its
// distance from that spot. The last tests need no hero and check the saved record and the stats on
// traps outside the game.
constexpr float kTick = 0.05f;

class GroundTrapTest : public ::testing::Test {
protected:
    GroundTrapTest() : world_(1) {
        // The constructor can only use EXPECT, because a fatal assertion returns from its function
        // and constructors do not allow that.
        EXPECT_TRUE(world_.built());
        gRandomSystem->seed(0, 1u);
        // Stands in for the spawner's own filling of cells and adds nothing, so no other creatures
        // can set off a trap.
        gGame->spawner().setCellPopulator([](int32_t, int32_t, int32_t, bool) { return true; });
        EXPECT_TRUE(gGame->findOpenSpot(KilnTiles::at(11, 3), spot_, 4, nullptr, true, false, false, 0));
        hero_ = world_.addHero(spot_);
    }

    // A ground trap of the entry at the offset from the hero, in the game.
    TrapGround* place(const char* entry, float dx) {
        auto* trap = new TrapGround();
        trap->setEntry(gDatabase->findEntry(entry));
        WorldPosition where = spot_;
        where.x += dx;
        trap->setPosition(where);
        trap->createTrap();
        EXPECT_GE(gGame->addEntity(trap, 0, true), 0) << entry;
        return trap;
    }

    int32_t countSounds(const std::string& name) {
        int32_t n = 0;
        for (const CapturingServer::Sound& sound : world_.server().sounds) n += sound.name == name;
        return n;
    }

    ObjectWorld world_;
    WorldPosition spot_;
    Player* hero_ = nullptr;
};

// The dart sound serves as a count of thinks: three updates must give three, while the trap itself
// stays unfired.
TEST_F(GroundTrapTest, AThinkTimeOfZeroThinksOnEveryUpdate) {
    TrapGround* vent = place("TrapFixtureVent", 10.0f);
    for (int32_t i = 0; i < 3; ++i) vent->update(kTick);
    EXPECT_EQ(countSounds("Sounds/Objects/trapDart.ogg"), 3);
    EXPECT_FALSE(vent->fired());
}

TEST_F(GroundTrapTest, ATripwireThinksAtItsOwnPaceAndCatchesOnlyAHeroInReach) {
    struct Case {
        const char* what;
        float dx;
        bool caught;
    };
    const Case cases[] = {{"in reach", 10.0f, true}, {"out of reach", 200.0f, false}};
    for (const Case& c : cases) {
        TrapGround* wire = place("TrapFixtureTripwire", c.dx);
        wire->update(kTick);
        EXPECT_EQ(wire->fired(), c.caught) << c.what;
        EXPECT_EQ(wire->trap()->victim() == hero_, c.caught) << c.what;
        // The pace is 0.4 seconds with a tenth of spread either way, so 0.36 to 0.44, plus a
        // little room for rounding.
        EXPECT_NEAR(wire->thinkTimer().length, 0.4f, 0.04f + 1e-4f) << c.what;
        gGame->deleteEntity(wire, true);
    }
}

TEST_F(GroundTrapTest, ADudRemovesASingleUseGroundTrapOnTheNextUpdate) {
    TrapGround* dud = place("TrapFixtureDud", 10.0f);
    dud->setNotifyQuests(true);
    gGame->clearObjectHookCalls();
    // Turns null when the entity is deleted, so it can still be asked when the raw pointer no
    // longer may.
    SafePointer<Entity> alive;
    alive = dud;
    dud->update(kTick);
    EXPECT_TRUE(dud->trap()->spent());
    EXPECT_TRUE(dud->fired());
    // Taken now because the trap is gone by the time the hook call is compared.
    const int32_t number = dud->entityNumber();
    dud->update(kTick);
    // A second update before the game has removed the trap; it must not tell the quests again.
    dud->update(kTick);
    gGame->update(kTick);
    gGame->update(kTick);
    EXPECT_FALSE(alive);
    // The quests hear of it once.
    ASSERT_EQ(gGame->objectHookCalls().size(), 1u);
    EXPECT_EQ(gGame->objectHookCalls()[0].hook, "notifyQuestsOfTrap");
    EXPECT_EQ(gGame->objectHookCalls()[0].entityNumber, number);
}

TEST_F(GroundTrapTest, HittingEverythingOnceHandsOnlyTheFirstToTheTrapEvenWhenItDoesNotSpring) {
    TrapGround* crowd = place("TrapFixtureCrowd", 10.0f);
    // A second hero on the same spot gives the trap more than one to hit. The ground trap counts
    // as fired although the inner trap did not spring and kept no victim.
    world_.addHero(spot_);
    crowd->update(kTick);
    EXPECT_TRUE(crowd->fired());
    EXPECT_FALSE(crowd->trap()->triggered());
    EXPECT_EQ(crowd->trap()->victim(), nullptr);
}

TEST_F(GroundTrapTest, ANamedSignalSpringsItWithNoHeroNear) {
    // At 900 units the hero is far out of reach, so only the signal can spring it. A wrong name
    // does nothing, and with the right one the sender becomes the victim.
    TrapGround* snare = place("TrapFixtureSignalled", 900.0f);
    Entity lever;
    snare->onSignal(&lever, "SNARE2");
    EXPECT_FALSE(snare->fired());
    snare->onSignal(&lever, "SNARE1");
    EXPECT_TRUE(snare->fired());
    EXPECT_TRUE(snare->trap()->triggered());
    EXPECT_EQ(snare->trap()->victim(), &lever);
    EXPECT_FALSE(snare->isSavedWithWorld());
}

TEST_F(GroundTrapTest, ItsRecordKeepsTheTriggerNameAndRefusesAnOverlongOne) {
    TrapGround wire;
    wire.setEntry(gDatabase->findEntry("TrapFixtureSignalled"));
    wire.setUnlockName("vault7");
    BitStream stream;
    wire.save(stream);
    stream.rewind();
    // Has no entry of its own, so the name it shows after loading can only come from the record.
    TrapGround copy;
    ASSERT_TRUE(copy.load(103, stream));
    EXPECT_EQ(copy.triggerName(), "vault7");

    BitStream bad;
    // One character over the limit. The load must fail, mark the stream as failed and leave the
    // earlier name as it was.
    bad.writeString(std::string(TrapGround::kMaxTriggerName + 1, 'x'));
    bad.rewind();
    EXPECT_FALSE(copy.load(103, bad));
    EXPECT_TRUE(bad.hasFailed());
    EXPECT_EQ(copy.triggerName(), "vault7");
    BitStream empty;
    EXPECT_FALSE(copy.load(103, empty));
    EXPECT_EQ(copy.triggerName(), "vault7");
}

TEST_F(GroundTrapTest, ItAnswersItsLevelAsAnObject) {
    TrapGround wire;
    wire.setObjectLevel(9);
    // Stats 10 and 84 both answer with the object's level, while 11 gives 0.
    EXPECT_EQ(wire.getStat(10), 9);
    EXPECT_EQ(wire.getStat(84), 9);
    EXPECT_EQ(wire.getStat(11), 0);
    EXPECT_EQ(wire.getEntityType(), 13);
    EXPECT_FALSE(wire.solid());
}

}  // namespace
