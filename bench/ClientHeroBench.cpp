// The local hero: one frame of a walking hero among 300 solid mirrors near
// it, one position test against them, and what a hero with empty bags holds
// on the heap. A local game on the client mirror's world base.
//   targets: PlayerClient::update <= 0.15 ms; testPosition <= 4 us;
//            a hero with empty bags <= 64 KB of heap
#include <benchmark/benchmark.h>

#include <memory>

#include "client/BothHosts.h"
#include "client/ClientSystem.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/Memory.h"
#include "engine/core/Vector.h"
#include "netplay/ServerHost.h"
#include "server/creatures/Player.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {
constexpr float kFrame = 0.05f;
constexpr int32_t kNear = 300;
constexpr int32_t kFirstMirror = 1000;

struct HeroGame {
    std::unique_ptr<SystemsEnvironment> env;
    PlayerClient* hero = nullptr;
    WorldPosition west, east;

    HeroGame() {
        env = std::make_unique<SystemsEnvironment>(
            bothHostsSetup(fixturePath("client/world"),
                           {"names", "fieldRecords", "resources", "network", "clientHost", "serverHost", "gameClient",
                            "listeners", "events", "gameData", "world", "pathFinder", "spawnSystem", "game"},
                           "thornvale-herobench-", 1));
        gServerHost->start(false, false, 1, 1, 0, 0, "World", "", 1);
        gClientSystem->loadGame(false);
        gClientSystem->startGame(false, false);
        for (int i = 0; i < 2000 && gClientSystem->state != ClientState::InGame; ++i) frameBothHosts(kFrame);
        NetConnection* connection = gServerHost->connectionAt(0);
        if (!connection || !connection->hero) return;
        // This base's hero class shows no model: sent as one would be.
        connection->hero->setAlwaysRelevant(true);
        for (int i = 0; i < 100 && !gClientSystem->getPlayerEntity(); ++i) frameBothHosts(kFrame);
        if (!gClientSystem->getPlayerEntity()) return;
        hero = gClientSystem->hero.get();
        if (!hero) return;
        gCommandSystem->executeLine("warp 0 512 512", true);
        frameBothHosts(kFrame);
        gWorld->generatePendingLevels();
        hero->stats.set(PlayerClient::kMovementStat, 160);
        // A row clear for ten cells to walk to and fro on.
        for (int32_t row = 0; row < 20; ++row) {
            west = WorldPosition{0, 352.0f, 192.0f + float(row) * 32.0f, true};
            snapToGrid(west.x, west.y);
            bool clear = true;
            for (int32_t cell = 0; cell <= 10 && clear; ++cell)
                clear = hero->testPosition(WorldPosition{0, west.x + float(cell) * 32.0f, west.y, true},
                                           PlayerClient::kMoveMask);
            if (clear) break;
        }
        east = WorldPosition{0, west.x + 320.0f, west.y, true};
        hero->teleportTo(west);
        // Solid mirrors in a ring round the walk, none on it.
        for (int32_t i = 0; i < kNear; ++i) {
            EntityClient* e = gGameClient->makeEntity(kFirstMirror + i);
            e->setSolid(true);
            e->setSolidType(0);
            e->setRadius(10.0f);
            e->setMaxHealth(10);
            e->setHealth(10);
            const float x = west.x - 200.0f + float(i % 30) * 24.0f;
            const float y = west.y + (i % 2 ? 96.0f : -96.0f) + float(i / 60) * 8.0f * (i % 2 ? 1.0f : -1.0f);
            const WorldPosition at{0, x, y, true};
            e->storePosition(at);
            e->storeOrigin(at);
        }
    }
};

HeroGame& game() {
    static HeroGame g;
    return g;
}

void BM_HeroUpdateWalking(benchmark::State& state) {
    HeroGame& g = game();
    if (!g.hero) return state.SkipWithError("no hero");
    bool toEast = true;
    g.hero->moveTo(g.east);
    int64_t frames = 0, moved = 0;
    for (auto _ : state) {
        g.hero->update(kFrame);
        ++frames;
        if (g.hero->movedThisFrame) ++moved;
        if (!g.hero->moveRequested && g.hero->path.stepCount <= g.hero->path.currentStep && !g.hero->waypointActive) {
            toEast = !toEast;
            g.hero->moveTo(toEast ? g.east : g.west);
        }
    }
    state.counters["walking_share"] = frames ? double(moved) / double(frames) : 0.0;
}
BENCHMARK(BM_HeroUpdateWalking)->Unit(benchmark::kMicrosecond);

void BM_TestPosition(benchmark::State& state) {
    HeroGame& g = game();
    if (!g.hero) return state.SkipWithError("no hero");
    const WorldPosition spot{0, g.west.x + 64.0f, g.west.y, true};
    int64_t free = 0;
    for (auto _ : state) {
        const bool ok = g.hero->testPosition(spot, PlayerClient::kMoveMask);
        free += ok;
        benchmark::DoNotOptimize(ok);
    }
    if (free == 0) state.SkipWithError("the spot is not free");
}
BENCHMARK(BM_TestPosition)->Unit(benchmark::kNanosecond);

void BM_HeroHeap(benchmark::State& state) {
    HeroGame& g = game();
    if (!g.hero) return state.SkipWithError("no hero");
    int64_t bytes = 0;
    for (auto _ : state) {
        const int64_t before = MemorySystem::totalBytes();
        auto hero = std::make_unique<PlayerClient>();
        bytes = MemorySystem::totalBytes() - before;
        benchmark::DoNotOptimize(hero.get());
    }
    state.counters["heap_kb"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_HeroHeap)->Unit(benchmark::kMicrosecond)->Iterations(20);
}  // namespace
