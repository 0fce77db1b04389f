// Traps on the world-object fixture: the spring and its disarming, the
// delays, the firing kinds, a skill nobody has, the queued events of a trap
// whose host goes, a chest's lock picking, and what each viewer is shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/Vector.h"
#include "engine/data/Database.h"
#include "engine/data/Event.h"
#include "engine/net/BitStream.h"
#include "gamedata/EnumNames.h"
#include "gamedata/GameData.h"
#include "gamedata/RuleFormulas.h"
#include "server/CapturingServer.h"
#include "server/Game.h"
#include "server/ObjectWorld.h"
#include "server/Player.h"
#include "server/Spawner.h"
#include "server/creatures/Projectile.h"
#include "server/objects/Chest.h"
#include "server/objects/GroundTrap.h"
#include "server/objects/Item.h"
#include "server/objects/Trap.h"
#include "shared/DamageRangeList.h"
#include "shared/InventoryBase.h"
#include "support/PrintCapture.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {

constexpr float kTick = 0.05f;

class TrapTest : public ::testing::Test {
protected:
    TrapTest() : world_(1) {
        EXPECT_TRUE(world_.built());
        // A fixed seed gives each test the same run of random numbers, so chance rolls do not
        // change from one run to the next.
        gRandomSystem->seed(0, 1u);
        gGame->spawner().setCellPopulator([](int32_t, int32_t, int32_t, bool) { return true; });
        EXPECT_TRUE(gGame->findOpenSpot(KilnTiles::at(11, 3), spot_, 4, nullptr, true, false, false, 0));
        hero_ = new Player();
        // The level is set before recalculateStats, and the hero has his place and radius before
        // he joins the game.
        hero_->stats().set(CharacterStat::Level, 5);
        hero_->storePosition(spot_);
        hero_->setRadius(8.0f);
        hero_->recalculateStats(true);
        EXPECT_GE(gGame->addEntity(hero_, 0, false), 0);
        world_.server().connect(hero_);
        // The order here must match the indices in the destructor. The lock pick chance is saved
        // although the constructor leaves it alone, because one of the tests changes it.
        saved_ = {gGameData->perceptionMult, gGameData->perceptionChanceChange, gGameData->lockPickFailTrapChance};
        gGameData->perceptionMult = 1.0f;
        gGameData->perceptionChanceChange = 0.05f;
    }
    // These rules are global, so a value left behind would reach later tests. The destructor's
    // body runs before the members are destroyed, so world_ still stands while the rules are put
    // back.
    ~TrapTest() override {
        gGameData->perceptionMult = saved_[0];
        gGameData->perceptionChanceChange = saved_[1];
        gGameData->lockPickFailTrapChance = saved_[2];
    }

    // Above level 1 the dart is the one trap a chest keeps.
    Chest* place(const char* entry, bool setUp, int32_t level = 1) {
        WorldPosition where = spot_;
        where.x += 40.0f;
        auto* chest = new Chest(gDatabase->findEntry(entry), where, 4, level);
        // Setup comes before the chest joins the game. Tests that hang their own trap on a chest
        // pass false and use it merely as a host.
        if (setUp) chest->setupForLevel(where.level);
        EXPECT_GE(gGame->addEntity(chest, 0, true), 0) << entry;
        return chest;
    }

    // A trap of the entry owned by the test, its host given first.
    static std::unique_ptr<Trap> makeTrap(Entity* owner, const char* entry) {
        // The trap belongs to the test's scope and not to the chest. Locals of a test are
        // destroyed before the fixture's members, so the trap goes while the world and its event
        // queue still exist.
        auto trap = std::make_unique<Trap>();
        trap->setOwner(owner);
        trap->setEntry(gDatabase->findEntry(entry));
        return trap;
    }

    // Taking the sounds also empties the server's list. Tests call this with the result ignored to
    // drop what was heard earlier, so that the next call returns only what came after.
    std::vector<std::string> takeSounds() {
        std::vector<std::string> names;
        for (const CapturingServer::Sound& sound : world_.server().sounds) names.push_back(sound.name);
        world_.server().sounds.clear();
        return names;
    }

    static bool has(const std::vector<std::string>& list, const std::string& name) {
        for (const std::string& s : list)
            if (s == name) return true;
        return false;
    }

    static int32_t liveEvents(const Event* type) {
        int32_t n = 0;
        // Cancelled events are left out, so a count of 0 means that nothing of this type is still
        // going to fire, not that the list is empty.
        for (const Event* event : gGame->events().timedEvents()) n += !event->cancelled && event->type == type->type;
        return n;
    }

    void run(float seconds) {
        // Time passes in whole ticks, so three seconds are about 60 updates. Rounding in the float
        // sum can add one more.
        for (float t = 0.0f; t < seconds; t += kTick) gGame->update(kTick);
    }

    ObjectWorld world_;
    WorldPosition spot_;
    Player* hero_ = nullptr;
    std::vector<float> saved_;
};

TEST_F(TrapTest, ASureTrapWithoutDelaysFiresWithinTheCallAndItsBladeStrikesAsItsHost) {
    Chest* chest = place("ChestBase", false);
    std::unique_ptr<Trap> trap = makeTrap(chest, "TrapFixtureBlade");
    ASSERT_NE(trap->skill(), nullptr);
    const int32_t before = hero_->health();
    trap->trigger(0.0f, hero_);
    EXPECT_TRUE(trap->triggered());
    EXPECT_TRUE(trap->spent());
    EXPECT_LT(hero_->health(), before);
    // With no delay in the call or in the entry the whole firing happens inside trigger, so no
    // activation is left in the queue and the health has already dropped.
    EXPECT_EQ(liveEvents(Trap::activateEventType), 0);
}

TEST_F(TrapTest, OnlyAnArmedTrapWithAVictimAndASuccessfulChanceSprings) {
    Chest* chest = place("ChestBase", false);
    struct Case {
        const char* what;
        bool victim;
        bool spendFirst;
        bool springs;
    };
    const Case cases[] = {
        {"armed, with a victim", true, false, true},
        {"no victim", false, false, false},
        {"already spent", true, true, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Trap> trap = makeTrap(chest, "TrapDart");
        if (c.spendFirst) {
            // A skill of 1000 makes the disarming succeed, which spends the trap without firing
            // it. The skill then goes back to 0, because trigger lets a skilled victim disarm the
            // trap, and the case is meant to fail on the spent state alone.
            hero_->stats().set(CharacterStat::DisarmTrap, 1000);
            ASSERT_TRUE(trap->tryDisarm(hero_)) << c.what;
            hero_->stats().set(CharacterStat::DisarmTrap, 0);
        }
        trap->trigger(0.0f, c.victim ? hero_ : nullptr);
        EXPECT_EQ(trap->triggered(), c.springs) << c.what;
        // The dart has a delay of its own, so a sprung trap is at first only triggered and waits
        // in the queue as one activation event.
        EXPECT_EQ(liveEvents(Trap::activateEventType), c.springs ? 1 : 0) << c.what;
        // Destroying the trap has to take its waiting event along, or the event would later act on
        // a trap that no longer exists.
        trap.reset();
        EXPECT_EQ(liveEvents(Trap::activateEventType), 0) << c.what;
    }
}

TEST_F(TrapTest, AStrongDisarmerMakesTheTrapSafeBeforeAnySoundButNeverARepeatingOne) {
    Chest* chest = place("ChestBase", false);
    // The level is picked to be recognised: a successful disarming records the host's level, 7, as
    // the hero's best.
    chest->setLevelCapped(7);
    struct Case {
        const char* entry;
        int32_t disarmTrap;
        bool disarmed;
    };
    const Case cases[] = {
        {"TrapDart", 1000, true},
        {"TrapDart", 0, false},
        {"TrapFixtureVent", 1000, false},   // fires again and again
        {"TrapFixtureBlade", 1000, false},  // cannot be disarmed
    };
    for (const Case& c : cases) {
        hero_->stats().set(CharacterStat::DisarmTrap, c.disarmTrap);
        // The record is cleared for each case, so a 7 found afterwards comes from this disarming.
        hero_->funStats().set(CharacterFunStat::BestTrapDisarmed, 0);
        takeSounds();
        std::unique_ptr<Trap> trap = makeTrap(chest, c.entry);
        // The disarming is not asked for directly. It is part of what trigger does with the victim
        // before the trap can spring.
        trap->trigger(0.0f, hero_);
        const std::vector<std::string> sounds = takeSounds();
        EXPECT_EQ(has(sounds, "Sounds/Objects/trapDisarmed.ogg"), c.disarmed) << c.entry << " " << c.disarmTrap;
        if (c.disarmed) {
            // Both flags are needed to tell a disarmed trap from one that has fired, which would
            // be spent and triggered.
            EXPECT_TRUE(trap->spent() && !trap->triggered()) << c.entry;
            // A single sound means that the disarming replaced the trap's own noise and did not
            // just come before it.
            EXPECT_EQ(sounds.size(), 1u) << c.entry;
            EXPECT_EQ(hero_->funStats().get(CharacterFunStat::BestTrapDisarmed), 7);
        }
    }
}

TEST_F(TrapTest, OnlyAGroundTrapsDelayIsScaled) {
    Chest* chest = place("ChestBase", false);
    std::unique_ptr<Trap> onChest = makeTrap(chest, "TrapFixtureTripwire");
    onChest->trigger(0.0f, hero_);
    const Event* chestEvent = gGame->events().findTimedEvent(Trap::activateEventType, onChest.get());
    ASSERT_NE(chestEvent, nullptr);
    // The same entry is used on a chest and in the ground: 0.5 seconds here and 1.0 below, so the
    // ground trap waits twice as long.
    EXPECT_FLOAT_EQ(chestEvent->delay, 0.5f);

    TrapGround ground;
    ground.setEntry(gDatabase->findEntry("TrapFixtureTripwire"));
    // The entry must be set first, since createTrap makes the inner trap from it. The ground trap
    // itself never joins the game, as only the queued event matters here.
    ground.createTrap();
    ASSERT_NE(ground.trap(), nullptr);
    EXPECT_TRUE(ground.trap()->isGroundTrap());
    ground.trap()->trigger(0.0f, hero_);
    const Event* groundEvent = gGame->events().findTimedEvent(Trap::activateEventType, ground.trap());
    ASSERT_NE(groundEvent, nullptr);
    EXPECT_FLOAT_EQ(groundEvent->delay, 1.0f);
}

TEST_F(TrapTest, ATrapWhoseSkillIsUnknownWarnsOnceAndOnlySounds) {
    Chest* chest = place("ChestBase", false);
    // The capture must begin before the traps are made, because the warning comes while they are
    // given their entry and not when they fire. Two traps of one entry still give a single
    // warning.
    PrintCapture warnings({MessageWarning});
    std::unique_ptr<Trap> first = makeTrap(chest, "TrapFixtureNoSkill");
    std::unique_ptr<Trap> second = makeTrap(chest, "TrapFixtureNoSkill");
    EXPECT_EQ(warnings.countWith("TrapFixtureNoSkill", "SkillNobodyHas"), 1);
    EXPECT_EQ(first->skill(), nullptr);
    takeSounds();
    first->trigger(0.0f, hero_);
    EXPECT_TRUE(has(takeSounds(), "Sounds/Objects/trapDart.ogg"));
    // Even with no skill to use, the trap counts as fired and cannot be sprung again.
    EXPECT_TRUE(first->spent());
}

TEST_F(TrapTest, AHostThatGoesBeforeItsTrapFiresLeavesNoEventBehind) {
    Chest* chest = place("ChestFixtureDart", true, 2);
    ASSERT_TRUE(chest->hasTrap());
    chest->trap()->trigger(2.0f, hero_);
    // Cancelling withdraws the waiting trigger without using up the trap, which is why the next
    // call can queue a new one.
    chest->trap()->cancelPendingTrigger(hero_);
    EXPECT_EQ(liveEvents(Trap::triggerEventType), 0);
    chest->trap()->trigger(2.0f, hero_);
    EXPECT_EQ(liveEvents(Trap::triggerEventType), 1);
    gGame->deleteEntity(chest, true);
    EXPECT_EQ(liveEvents(Trap::triggerEventType), 0);
    // Three seconds go past the two-second delay. If an event had outlived the chest, it would
    // come due here and reach a deleted trap.
    run(3.0f);
}

TEST_F(TrapTest, AFailedLockPickSpringsTheChestsTrapWhenTheRulesSaySo) {
    // A chance of 1 makes the trap spring on any failed attempt. The destructor puts the rule
    // back.
    gGameData->lockPickFailTrapChance = 1.0f;
    Chest* chest = place("ChestFixtureDart", true, 2);
    ASSERT_TRUE(chest->hasTrap());
    // Without a required key there would be no lock to fail at, and the test would show nothing.
    ASSERT_FALSE(chest->requiresKey().empty());
    // No skill at all leaves a locked chest with a pick chance of 0, so the attempt is bound to
    // fail and the chest stays closed.
    hero_->stats().set(CharacterStat::LockPicking, 0);
    takeSounds();
    chest->pickLock(hero_);
    EXPECT_TRUE(chest->closed());
    EXPECT_TRUE(chest->trap()->triggered());
    EXPECT_TRUE(has(takeSounds(), "Sounds/Objects/trapClick.ogg"));
}

TEST_F(TrapTest, TheDartFliesFromTheOpenedChestAndSpendsItsTrapWhenItIsGone) {
    Chest* chest = place("ChestFixtureDart", true, 2);
    Trap* trap = chest->trap();
    ASSERT_NE(trap, nullptr);
    // The bag needs its size before the key can go into slot 0, and the key its entry before
    // finishSetup.
    hero_->inventory()->setGroupSize(InventoryGroupIndex::Main, 24);
    auto* key = new Item();
    key->setEntry(gDatabase->findEntry("ItemFixtureKey"));
    key->finishSetup();
    hero_->inventory()->putItem(InventoryGroupIndex::Main, 0, key);
    const int32_t before = hero_->health();
    chest->startUse(hero_);
    // Opening the chest only queues the trigger. The dart leaves during the ticks that follow.
    EXPECT_EQ(liveEvents(Trap::triggerEventType), 1);
    bool flew = false;
    // The limit of 80 ticks is four seconds, so a dart that never ends fails the test instead of
    // hanging it.
    for (int32_t step = 0; step < 80 && !trap->isUsedUp(); ++step) {
        gGame->update(kTick);
        // The trap's link to its projectile is looked at after every tick and remembered, since it
        // may be gone again by the time the trap is used up.
        flew = flew || trap->projectile();
    }
    EXPECT_TRUE(flew);
    EXPECT_TRUE(trap->isUsedUp());
    EXPECT_LT(hero_->health(), before);
}

// A rolling ring that meets a wall ends there once, as a straight shot does:
// one ash pile where it struck, and the ring gone long before its life is
// out, so a trap waiting for it is spent.
TEST_F(TrapTest, AStraightShotAndARollingRingEachEndOnceAtAWall) {
    hero_->setFacing(2);
    Vec2 ahead = directionToVec2(2);
    vec2Normalize(ahead);
    float toWall = 0.0f;
    // The probe moves out 8 units at a time and tests a single point. The step and the distance
    // stay in line: if the first blocked point lies 40 units out, the loop ends with toWall at 40.
    // The cap of 1500 ends the search where no wall stands.
    for (WorldPosition p = spot_; toWall < 1500.0f && !gWorld->isAreaBlocked(p, 0.0f); toWall += 8.0f)
        p = offsetWorldPosition(spot_, ahead * (toWall + 8.0f));
    ASSERT_LT(toWall, 1500.0f) << "no wall ahead of the hero";
    auto ashPiles = [] {
        int32_t n = 0;
        for (const EntitySlot& slot : gGame->entityTable())
            n += slot.entity && slot.entity->getEntry() && slot.entity->getEntry()->name == "ObjectAshPile";
        return n;
    };
    const DamageRangeList noDamage;
    for (const char* shot : {"ProjFixtureWallShot", "ProjFixtureWallRing"}) {
        // The count is taken anew for each shot, so a pile left by the first is not credited to
        // the second.
        const int32_t before = ashPiles();
        SafePointer<Projectile> flying =
            Projectile::spawn(shot, &noDamage, false, false, hero_, nullptr, makeWorldPosition(spot_), nullptr, 1, 0.0f,
                              nullptr, nullptr, 0.0f, false);
        ASSERT_NE(flying.get(), nullptr) << shot;
        // The wait allows for 400 units a second and one second more: a wall 800 units away gets
        // three seconds. The pointer must have become null by then, which shows that the
        // projectile was removed.
        run(toWall / 400.0f + 1.0f);
        EXPECT_EQ(flying.get(), nullptr) << shot;
        EXPECT_EQ(ashPiles() - before, 1) << shot;
    }
}

// What a viewer is shown, written and read back.
struct View {
    bool locked;
    float pickChance, perceptionChance;
    // The definition index of the trap the viewer sees, or -1 when nothing is shown.
    int32_t shown;
    float disarmChance;
};

View viewOf(int32_t lockLevel, const std::string& lock, const Trap* trap, const Trap* decoy, int32_t hostLevel,
            const Entity* viewer) {
    BitStream stream;
    writeTrapView(stream, lockLevel, lock, trap, decoy, hostLevel, viewer);
    stream.rewind();
    View v{};
    // These reads must follow the order and types in which writeTrapView writes: a flag, two
    // floats, a 32-bit integer and a float. A change there has to be made here too, or later
    // fields are read from the wrong bits.
    v.locked = stream.readBool();
    v.pickChance = stream.readFloat();
    v.perceptionChance = stream.readFloat();
    v.shown = stream.readInt(32);
    v.disarmChance = stream.readFloat();
    EXPECT_FALSE(stream.hasFailed());
    return v;
}

TEST_F(TrapTest, EachViewerSeesTheLockAndTheTrapByItsOwnSkill) {
    Chest* host = place("ChestBase", false);
    host->setLevelCapped(6);
    std::unique_ptr<Trap> real = makeTrap(host, "TrapDart");
    std::unique_ptr<Trap> decoy = makeTrap(host, "TrapFixtureBlade");
    real->setTrapLevel(6);
    decoy->setTrapLevel(6);
    // This trap is spent by disarming, with the hero's skill raised only for that purpose. The
    // hero is not one of the viewers below.
    std::unique_ptr<Trap> spent = makeTrap(host, "TrapDart");
    hero_->stats().set(CharacterStat::DisarmTrap, 1000);
    ASSERT_TRUE(spent->tryDisarm(hero_));
    const int32_t dart = real->definitionIndex(), blade = decoy->definitionIndex();
    // The cases tell the real trap from the decoy by index alone, so equal indices would make them
    // meaningless.
    ASSERT_NE(dart, blade);

    // Neither viewer joins the game. The view depends on their stats, which are set here directly.
    Player weak, keen;
    weak.stats().set(CharacterStat::LockPicking, 0);
    weak.stats().set(CharacterStat::Perception, 0);
    weak.stats().set(CharacterStat::DisarmTrap, 0);
    keen.stats().set(CharacterStat::Perception, 20);
    keen.stats().set(CharacterStat::LockPicking, 20);
    keen.stats().set(CharacterStat::DisarmTrap, 10);
    struct Case {
        const char* what;
        const std::string lock;
        const Trap* trap;
        const Trap* decoy;
        const Entity* viewer;
        View expected;
    };
    // The expected chance comes from the rules themselves, for a trap of level 6 and a perception
    // of 20, so it follows the values the fixture has set.
    const float keenPerceives = gGameData->perceptionChance(6, 20);
    // A perception chance of 1 goes with a host that has neither trap nor decoy. Once either is
    // there, eyes without perception get 0 and are shown the decoy if there is one. A spent trap
    // hides the decoy as well, yet a keen viewer's two chances are still written.
    const Case cases[] = {
        {"no lock is picked for sure", "", nullptr, nullptr, &weak, {false, 1.0f, 1.0f, -1, 0.0f}},
        {"a lock and no skill", "KeyBasic", nullptr, nullptr, &weak, {true, 0.0f, 1.0f, -1, 0.0f}},
        {"a lock and no viewer", "KeyBasic", nullptr, nullptr, nullptr, {true, 0.0f, 1.0f, -1, 0.0f}},
        {"perception 0 sees the decoy", "", real.get(), decoy.get(), &weak, {false, 1.0f, 0.0f, blade, 0.0f}},
        {"perception 0, no decoy", "", real.get(), nullptr, &weak, {false, 1.0f, 0.0f, -1, 0.0f}},
        {"an untrapped host shows weak eyes its decoy",
         "",
         nullptr,
         decoy.get(),
         &weak,
         {false, 1.0f, 0.0f, blade, 0.0f}},
        {"keen eyes see the real trap",
         "KeyBasic",
         real.get(),
         decoy.get(),
         &keen,
         {true, gGameData->lockPickChance(2, 20), keenPerceives, dart, trapDisarmChance(10, 6)}},
        {"a spent trap shows nothing",
         "",
         spent.get(),
         decoy.get(),
         &keen,
         {false, 1.0f, keenPerceives, -1, trapDisarmChance(10, 6)}},
        {"nor to weak eyes", "", spent.get(), decoy.get(), &weak, {false, 1.0f, 0.0f, -1, 0.0f}},
    };
    for (const Case& c : cases) {
        // Lock level 2 and host level 6 are the same for all cases and must agree with the numbers
        // in the expected chances above.
        const View v = viewOf(2, c.lock, c.trap, c.decoy, 6, c.viewer);
        EXPECT_EQ(v.locked, c.expected.locked) << c.what;
        EXPECT_FLOAT_EQ(v.pickChance, c.expected.pickChance) << c.what;
        EXPECT_FLOAT_EQ(v.perceptionChance, c.expected.perceptionChance) << c.what;
        EXPECT_EQ(v.shown, c.expected.shown) << c.what;
        EXPECT_FLOAT_EQ(v.disarmChance, c.expected.disarmChance) << c.what;
    }
}

}  // namespace
