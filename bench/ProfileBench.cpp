// The profiler's cost. One section begun and ended with `profile` 0, what
// every marked place pays each frame (target: at most 5 ns), and with
// `profile` 1 on the real monotonic clock, as the render section has always
// cost. And the game tick of the monster fixture's hall with 200 awake
// actors, four heroes and 30 stones in flight, where each actor's and each
// projectile's tick is a section: the tick with `profile` 1 against the same
// tick with `profile` 0, paired round by round, gives what each of its
// sections adds, against one section alone measured in the same run
// (target: at most 1.25 times it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "PairedRatio.h"
#include "engine/console/ProfileSystem.h"
#include "engine/console/UserVarSystem.h"
#include "platform/linux/LinuxTimerSystem.h"
#include "server/ClassedHero.h"
#include "server/MonsterWorld.h"
#include "server/Player.h"
#include "server/creatures/Projectile.h"

namespace {
// A profiler and the monotonic clock in the globals while it lives.
struct Profiling {
    explicit Profiling(const char* level) {
        timerBefore = gTimerSystem;
        profilerBefore = gProfileSystem;
        gTimerSystem = &timer;
        gProfileSystem = &profiler;
        profiler.registerCommands();
        gUserVarSystem->setTextByName("profile", level);
    }
    ~Profiling() {
        gTimerSystem = timerBefore;
        gProfileSystem = profilerBefore;
    }
    LinuxTimerSystem timer;
    ProfileSystem profiler;
    TimerSystem* timerBefore = nullptr;
    ProfileSystem* profilerBefore = nullptr;
};

// Seconds of one section begun and ended, over many.
double sectionSeconds(ProfileSystem& profiler, int64_t count) {
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < count; ++i) {
        profiler.beginSection(ProfileActorThink);
        profiler.endSection(ProfileActorThink);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(count);
}

void sectionLoop(benchmark::State& state, const char* level, double target) {
    SystemsEnvironment env(rowsOnly({"commands", "uservars"}));
    Profiling profiling(level);
    profiling.profiler.beginFrame();
    for (auto _ : state) {
        profiling.profiler.beginSection(ProfileActorThink);
        profiling.profiler.endSection(ProfileActorThink);
    }
    profiling.profiler.endFrame();
    const double ns = sectionSeconds(profiling.profiler, 1000000) * 1e9;
    state.counters["ns_per_section"] = ns;
    if (target > 0) reportTarget(state, "a section with profile 0", ns, "ns", target);
}

void BM_SectionOff(benchmark::State& state) { sectionLoop(state, "0", 5.0); }
BENCHMARK(BM_SectionOff);

void BM_SectionOn(benchmark::State& state) { sectionLoop(state, "1", 0.0); }
BENCHMARK(BM_SectionOn);

// Each actor's and each projectile's tick: the sections a profiled tick marks.
int32_t sectionsPerTick() {
    int32_t n = 0;
    for (const EntitySlot& slot : gGame->entityTable())
        if (slot.entity && slot.entity->needsUpdate()) {
            const int32_t type = slot.entity->getEntityType();
            n += type == EntityTypeCode::Actor || type == EntityTypeCode::Projectile ? 1 : 0;
        }
    return n;
}

void BM_ProfiledTick(benchmark::State& state) {
    MonsterWorld world;
    Profiling profiling("0");
    std::mt19937 random(3);
    std::uniform_int_distribution<int32_t> column(1, 14), row(1, 6);
    std::vector<Player*> heroes;
    for (int32_t i = 0; i < 4; ++i) {
        Player* hero = addClassedHero("Warrior", HallTiles::at(column(random), row(random)));
        hero->setFlags(hero->flags() | EntityFlag::TakeNoDamage);
        heroes.push_back(hero);
    }
    std::vector<Actor*> actors;
    for (int32_t i = 0; i < 200; ++i) {
        const WorldPosition at = HallTiles::at(column(random), row(random));
        if (Actor* actor =
                MonsterWorld::placeAwakeMonster(i % 2 ? "MonsterFixtureKiller" : "MonsterFixtureBrute", at.x, at.y))
            actors.push_back(actor);
    }
    auto keepStonesFlying = [&] {
        int32_t flying = 0;
        for (const EntitySlot& slot : gGame->entityTable())
            flying += slot.entity && slot.entity->getEntityType() == EntityTypeCode::Projectile ? 1 : 0;
        for (size_t i = 0; flying < 30 && i < actors.size(); ++i)
            if (Projectile::spawn("ProjFixtureStone", nullptr, true, false, actors[i], heroes[i % heroes.size()],
                                  makeWorldPosition(heroes[i % heroes.size()]->position()), nullptr, 10, 0.0f, nullptr,
                                  nullptr, 0.0f, true))
                ++flying;
    };
    double sections = 0;
    int ticks = 0;
    auto tick = [&](const char* level) {
        return [&, level](Stopwatch& watch) {
            keepStonesFlying();
            sections += level[0] == '1' ? sectionsPerTick() : 0;
            ticks += level[0] == '1' ? 1 : 0;
            gUserVarSystem->setTextByName("profile", level);
            watch.start();
            profiling.profiler.beginFrame();
            gGame->update(0.05f);
            profiling.profiler.endFrame();
            watch.stop();
        };
    };
    for (auto _ : state) {
        const PairedResult result = runPaired(200, tick("0"), tick("1"));
        reportPaired(state, result, 1e3);
        const double perTick = ticks ? sections / ticks : 0;
        const double added = perTick > 0 ? (result.measuredSeconds - result.referenceSeconds) * 1e9 / perTick : 0;
        gUserVarSystem->setTextByName("profile", "1");
        profiling.profiler.beginFrame();
        const double alone = sectionSeconds(profiling.profiler, 1000000) * 1e9;
        profiling.profiler.endFrame();
        state.counters["sections_per_tick"] = perTick;
        state.counters["ns_per_section"] = added;
        state.counters["ns_per_section_alone"] = alone;
        char label[160];
        std::snprintf(label, sizeof label, "a tick's section / one alone: %.0f / %.0f ns = %.2f (target <= 1.25)",
                      added, alone, alone > 0 ? added / alone : 0.0);
        state.SetLabel(label);
    }
}
BENCHMARK(BM_ProfiledTick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
}  // namespace
