// The spawn system's hot paths on the sample content: random items at mixed
// levels (the target: under 20 us each on average) and monsters with their
// rarity effects and enhancements, reported beside it. A recording host
// stands in for the server's game. First, on the world-object fixture with
// the server's game, the population of every reached cell of the kiln's
// dungeon level with the props' models resident (targets: the level at most
// 10 ms, its worst cell 2 ms, its heap growth reported, at most 4 MB), and
// beside it with the models loaded on demand.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Memory.h"
#include "engine/data/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "server/ObjectWorld.h"
#include "shared/ItemBase.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/SpawnTestSupport.h"

namespace {
// Runs before the sample content is set up: the fixture world has systems of
// its own, made and ended in each iteration.
void BM_PopulateLevel(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    double worstCell = 0.0, levelSeconds = 0.0, heapBytes = 0.0;
    int32_t objects = 0, worstCellIndex = -1;
    for (auto _ : state) {
        state.PauseTiming();
        {
            ObjectWorld world(1);
            world.addHero(KilnTiles::at(12, 12));
            // Warm: the props' models are resident, as on a level in play;
            // cold: the first cell that names one waits for its loading.
            std::vector<ResourceHandle> models;
            if (state.range(0) != 0) {
                for (const char* name : {"torch", "chest", "relic", "goldChest", "weaponChest", "armorChest",
                                         "foodChest", "brazier", "ashPile", "boneHeap", "wicker", "ironbound"}) {
                    models.emplace_back();
                    gResourceSystem->request(std::string("Models/Props/") + name + ".mdl", models.back());
                }
                gResourceSystem->waitUntilLoaded();
            }
            const int32_t cells = LevelRecord::cellCount();
            const int64_t heapBefore = MemorySystem::totalBytes();
            const int32_t before = gGame->countLiveEntities();
            state.ResumeTiming();
            const auto levelStart = Clock::now();
            for (int32_t cell = 0; cell < cells; ++cell) {
                const auto start = Clock::now();
                gGame->spawner().populateCell(KilnTiles::kLevel, cell, 0);
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                if (seconds > worstCell) worstCell = seconds, worstCellIndex = cell;
            }
            levelSeconds += std::chrono::duration<double>(Clock::now() - levelStart).count();
            state.PauseTiming();
            heapBytes = std::max(heapBytes, double(MemorySystem::totalBytes() - heapBefore));
            objects = gGame->countLiveEntities() - before;
            for (ResourceHandle& model : models) model.release();
        }
        state.ResumeTiming();
    }
    state.counters["level_ms"] = 1000.0 * levelSeconds / double(state.iterations());
    state.counters["worst_cell_ms"] = 1000.0 * worstCell;
    state.counters["heap_growth_mb"] = heapBytes / (1024.0 * 1024.0);
    state.counters["objects"] = objects;
    state.counters["worst_cell"] = worstCellIndex;
}
// Argument 1: the models resident (the targets' case); 0: loaded on demand.
BENCHMARK(BM_PopulateLevel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(20);

struct Content {
    SystemsEnvironment env{spawnContentSetup()};
    RecordingSpawnHost host;
};

Content& content() {
    static Content c;
    return c;
}

// 100,000 items per run, levels 1 to 40 in turn, money allowed as in drops.
void BM_CreateRandomItem(benchmark::State& state) {
    content();
    int32_t made = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < 100000; ++i) {
            std::unique_ptr<ItemBase> item(gSpawnSystem->createRandomItem(-1, 1 + i % 40, true, 0.0f, 50.0f, -1, -1.0f,
                                                                          -1, nullptr, ItemRarity::Normal));
            made += item != nullptr;
        }
    }
    state.counters["seconds_per_item"] = benchmark::Counter(double(state.iterations()) * 100000.0,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["made"] = made;
}
BENCHMARK(BM_CreateRandomItem)->Unit(benchmark::kMillisecond)->Iterations(1);

// A VeryRare monster of level 10: rarity effect and two enhancements.
void BM_CreateMonsterWithEnhancements(benchmark::State& state) {
    content();
    MonsterTypeDefinition* type = gGameData->findMonsterType("MonsterHusk1");
    for (auto _ : state) {
        std::unique_ptr<EntityBase> m(
            gSpawnSystem->createMonster(type, MonsterRarity::VeryRare, 10, false, false, false));
        benchmark::DoNotOptimize(m.get());
    }
}
BENCHMARK(BM_CreateMonsterWithEnhancements)->Unit(benchmark::kMicrosecond);
}  // namespace
