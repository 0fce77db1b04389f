// What the local hero sees and clicks, on a local game of the hero base: both
// sight grids of a viewpoint among 0, 50 and 200 blockers, the visibility
// questions, one left click on a monster (the pick, the skill and the queued
// line), one enemy step over a full table, and the sight state's size.
//   targets: both grids with 0, 50, 200 blockers <= 0.3, 1.5, 5 ms;
//            isPositionVisible <= 50 ns; getVisibilityFactor <= 100 ns; a
//            left click on a monster <= 50 us; selectNextTarget over 1,500
//            slots <= 0.2 ms; the sight state <= 4 KB
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "client/BothHosts.h"
#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/PlayerClient.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "netplay/ServerHost.h"
#include "server/Player.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {
constexpr float kFrame = 0.05f;
const WorldPosition kHome{0, 528.0f, 528.0f, true};
int32_t gUnderCursor = -1;

// A local game with the hero at home and the sight rule on.
struct SightGame {
    SystemsEnvironment env{localHeroSetup(fixturePath("client/hero"), "thornvale-sightbench-")};
    PlayerClient* hero = nullptr;
    bool ready = false;
    SightGame() {
        gUserVarSystem->setTextByName("PlayerClass", "FixtureWarrior");
        Player* server = joinLocalGame(kFrame);
        if (!server) return;
        server->setAlwaysRelevant(true);
        hero = gClientSystem->hero.get();
        gCommandSystem->executeLine("warp 0 528 528", true);
        for (int i = 0; i < 100 && !hero->tableEntity(); ++i) frameBothHosts(kFrame);
        gWorld->generatePendingLevels();
        frameBothHosts(kFrame);
        hero->teleportTo(kHome);
        gGameData->showLineOfSight = true;
        ready = hero->tableEntity() != nullptr;
    }
    ~SightGame() {
        if (gGameData) gGameData->showLineOfSight = false;
        GameClient::hooks.pickEntity = nullptr;
    }
};

// Blockers scattered within 20 cells of home, in slots the server never
// reaches.
void placeBlockers(int32_t count) {
    std::mt19937 random(125);
    std::uniform_real_distribution<float> offset(-640.0f, 640.0f);
    for (int32_t i = 0; i < count; ++i) {
        EntityClient* e = gGameClient->makeEntity(1200 + i);
        WorldPosition at = kHome;
        at.x += offset(random);
        at.y += offset(random);
        e->storePosition(at);
        e->setRadius(12.0f);
        e->setSolid(true);
        e->setSolidType(0);
        e->setBlocksSight(true);
    }
}

void BM_SightGrids(benchmark::State& state) {
    SightGame game;
    if (!game.ready) {
        state.SkipWithError("no local game");
        return;
    }
    placeBlockers(int32_t(state.range(0)));
    GameClient::SightGrid strict, lenient;
    for (auto _ : state) {
        gGameClient->computeSightGrids(kHome, strict, lenient);
        benchmark::DoNotOptimize(strict.words[0]);
    }
}
BENCHMARK(BM_SightGrids)->Arg(0)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_IsPositionVisible(benchmark::State& state) {
    SightGame game;
    if (!game.ready) {
        state.SkipWithError("no local game");
        return;
    }
    placeBlockers(50);
    gGameClient->updateSight();
    WorldPosition p = kHome;
    int64_t seen = 0;
    for (auto _ : state) {
        p.x = kHome.x + float(seen & 255) * 2.0f;
        seen += gGameClient->isPositionVisible(p) ? 1 : 0;
    }
    benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_IsPositionVisible);

void BM_VisibilityFactor(benchmark::State& state) {
    SightGame game;
    if (!game.ready) {
        state.SkipWithError("no local game");
        return;
    }
    placeBlockers(50);
    gGameClient->updateSight();
    game.hero->teleportTo(WorldPosition{0, kHome.x + 40.0f, kHome.y, true});
    gGameClient->updateSight();
    game.hero->teleportTo(WorldPosition{0, kHome.x + 60.0f, kHome.y, true});
    WorldPosition p = kHome;
    float sum = 0.0f;
    int32_t i = 0;
    for (auto _ : state) {
        p.y = kHome.y + float(++i & 255) * 2.0f;
        sum += gGameClient->getVisibilityFactor(p, true);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_VisibilityFactor);

// The pick is the client host's over the table; the monster is a mirror of
// the fixture's rat, close enough to strike.
void BM_LeftClickOnMonster(benchmark::State& state) {
    SightGame game;
    if (!game.ready) {
        state.SkipWithError("no local game");
        return;
    }
    gGameData->showLineOfSight = false;
    EntityClient* rat = gGameClient->makeEntity(1300);
    rat->definitionEntry = gDatabase->findEntry("FixtureRat");
    rat->keys.canAttack = true;
    rat->setMaxHealth(10);
    rat->setHealth(10);
    rat->storePosition(WorldPosition{0, kHome.x + 30.0f, kHome.y, true});
    gUnderCursor = 1300;
    GameClient::hooks.pickEntity = [](int32_t, int32_t, int32_t) { return gUnderCursor; };
    for (auto _ : state) {
        game.hero->handleMouseButton(0, true, 330, 240);
        state.PauseTiming();
        game.hero->handleMouseButton(0, false, 330, 240);
        game.hero->setTarget(nullptr, true);
        gClientSystem->channel.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LeftClickOnMonster)->Unit(benchmark::kMicrosecond);

void BM_SelectNextTarget(benchmark::State& state) {
    SightGame game;
    if (!game.ready) {
        state.SkipWithError("no local game");
        return;
    }
    gGameData->showLineOfSight = false;
    const DatabaseEntry* type = gDatabase->findEntry("FixtureRat");
    for (int32_t n = 0; n < GameClient::kEntitySlots; ++n) {
        if (n == game.hero->entityNumber()) continue;
        EntityClient* e = gGameClient->makeEntity(n);
        e->definitionEntry = const_cast<DatabaseEntry*>(type);
        e->keys.canAttack = true;
        e->setMaxHealth(10);
        e->setHealth(10);
        e->storePosition(WorldPosition{0, kHome.x + float(n % 40) * 8.0f, kHome.y + float(n / 40) * 8.0f, true});
    }
    for (auto _ : state) {
        game.hero->selectNextTarget(false, 0.0f, false);
        benchmark::DoNotOptimize(game.hero->target);
    }
}
BENCHMARK(BM_SelectNextTarget)->Unit(benchmark::kMicrosecond);

void BM_SightStateSize(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(sizeof(GameClient::SightState));
    state.counters["bytes"] = double(sizeof(GameClient::SightState));
}
BENCHMARK(BM_SightStateSize);
}  // namespace
