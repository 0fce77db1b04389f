// The game tick's steps in the profiler, on the monster fixture's hall: each
// actor's tick and each projectile's is its own section, counted by a timer
// that moves on a millisecond at every reading; without profiling the tick
// marks nothing.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/console/ProfileSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/TimerSystem.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/creatures/Projectile.h"

namespace {
class SteppingTimer : public TimerSystem {
public:
    uint32_t currentTimeMs() override { return readings++; }
    std::atomic<uint32_t> readings{0};
};

// The monster world with a profiler of its own and the stepping timer in
// place of the platform's, both put back at the end.
class GameTickProfile : public ::testing::Test {
protected:
    GameTickProfile() {
        timerBefore_ = gTimerSystem;
        profilerBefore_ = gProfileSystem;
        gTimerSystem = &timer;
        gProfileSystem = &profiler;
        profiler.registerCommands();
    }
    ~GameTickProfile() override {
        gTimerSystem = timerBefore_;
        gProfileSystem = profilerBefore_;
    }
    void tick(const char* level) {
        gUserVarSystem->setTextByName("profile", level);
        profiler.beginFrame();
        gGame->update(0.05f);
        profiler.endFrame();
    }

    MonsterWorld world;
    SteppingTimer timer;
    ProfileSystem profiler;

private:
    TimerSystem* timerBefore_ = nullptr;
    ProfileSystem* profilerBefore_ = nullptr;
};
}  // namespace

TEST_F(GameTickProfile, EachActorAndEachProjectileIsTimedInItsOwnSection) {
    ASSERT_TRUE(world.built());
    Actor* thrower =
        MonsterWorld::placeAwakeMonster("MonsterFixtureBrute", HallTiles::at(2, 2).x, HallTiles::at(2, 2).y);
    Actor* other = MonsterWorld::placeAwakeMonster("MonsterFixtureBrute", HallTiles::at(4, 2).x, HallTiles::at(4, 2).y);
    ASSERT_TRUE(thrower && other);
    auto* plain = new Entity();
    plain->storePosition(HallTiles::at(6, 3));
    gGame->addEntity(plain, 0, false);
    ASSERT_TRUE(Projectile::spawn("ProjFixtureStone", nullptr, true, false, thrower, other,
                                  makeWorldPosition(HallTiles::at(13, 5)), nullptr, 10, 0.0f, nullptr, nullptr, 0.0f,
                                  true));

    tick("0");
    EXPECT_EQ(profiler.section(ProfileActorThink).frameNumber, -1);
    EXPECT_EQ(profiler.section(ProfileProjectiles).frameNumber, -1);

    tick("1");
    // A begun and ended section reads the timer twice: one millisecond each.
    EXPECT_EQ(profiler.section(ProfileActorThink).frameTime, 2u);
    EXPECT_EQ(profiler.section(ProfileProjectiles).frameTime, 1u);
    EXPECT_EQ(profiler.lastFrameTime(), 7u);  // and the frame's own two readings, nothing else
}
