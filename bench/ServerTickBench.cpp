// The server's hot paths: one Game::update with 1,500 live entities on three
// levels and a walking player (the target: at most 5 ms), headless ticks a
// second for that world and for an empty one, a radius-300 query among 1,000
// entities of a level (at most 5 us), and 1,400 addEntity calls at clock 0
// into an empty table (under 20 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "gamedata/GameData.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Sentient.h"
#include "support/TestSupport.h"

namespace {
SystemsSetup benchSetup() {
    SystemsSetup s;
    s.base = fixturePath("worldgen/base");
    s.console = true;
    s.random = true;
    s.database = true;
    s.loadDatabase = true;
    s.rows = {"listeners", "events", "gameData", "world", "game"};
    return s;
}

struct Systems {
    SystemsEnvironment env{benchSetup()};
};

Systems& systems() {
    static Systems s;
    return s;
}

void makeLevels(int32_t count) {
    gGame->clear();
    for (int32_t i = 0; i < count; ++i) gGame->levelRecords.push_back(std::make_unique<LevelRecord>());
    gGame->started = true;
}

// Fills the table: a player and plain entities spread over the levels.
Player* fillWorld(int32_t entities, int32_t levels) {
    makeLevels(levels);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> x(0.0f, gGameData->levelWidth);
    std::uniform_real_distribution<float> y(0.0f, gGameData->levelHeight);
    auto* player = new Player();
    player->position = WorldPosition{0, x(random), y(random), true};
    gGame->addEntity(player, 0, false);
    for (int32_t i = 1; i < entities; ++i) {
        auto* entity = new Entity();
        entity->position = WorldPosition{i % levels, x(random), y(random), true};
        gGame->addEntity(entity, 0, false);
    }
    return player;
}

void walk(Player* player) {
    WorldPosition next = player->position;
    next.x += 3.0f;
    if (next.x >= gGameData->levelWidth) next.x = 0.0f;
    player->setPosition(next);
}

void BM_UpdateFullTable(benchmark::State& state) {
    systems();
    Player* player = fillWorld(Game::kEntitySlots, 3);
    for (auto _ : state) {
        walk(player);
        gGame->update(0.05f);
    }
    state.counters["live"] = gGame->countLiveEntities();
    state.counters["ticks_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    gGame->clear();
}
BENCHMARK(BM_UpdateFullTable)->Unit(benchmark::kMillisecond);

void BM_UpdateEmpty(benchmark::State& state) {
    systems();
    gGame->clear();
    for (auto _ : state) gGame->update(0.05f);
    state.counters["ticks_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UpdateEmpty)->Unit(benchmark::kMicrosecond);

void BM_RadiusQuery(benchmark::State& state) {
    systems();
    fillWorld(1000, 1);
    std::mt19937 random(2);
    std::uniform_real_distribution<float> x(0.0f, gGameData->levelWidth);
    std::vector<Entity*> found;
    for (auto _ : state) {
        found.clear();
        const WorldPosition center{0, x(random), x(random), true};
        gGame->findEntitiesInRadius(nullptr, 300.0f, 0x01, center, false, found);
        benchmark::DoNotOptimize(found.data());
    }
    gGame->clear();
}
BENCHMARK(BM_RadiusQuery)->Unit(benchmark::kMicrosecond);

void BM_AddEntities(benchmark::State& state) {
    systems();
    makeLevels(1);
    std::vector<Entity*> made(1400);
    for (auto _ : state) {
        state.PauseTiming();
        gGame->clear();
        for (Entity*& entity : made) {
            entity = new Entity();
            entity->position = WorldPosition{0, 10.0f, 10.0f, true};
        }
        state.ResumeTiming();
        for (Entity* entity : made) gGame->addEntity(entity, 0, false);
    }
    gGame->clear();
}
BENCHMARK(BM_AddEntities)->Unit(benchmark::kMillisecond);
}  // namespace
