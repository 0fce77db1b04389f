// The spawn system's hot paths on the sample content: random items at mixed
// levels (the target: under 20 us each on average) and monsters with their
// rarity effects and enhancements, reported beside it. A recording host
// stands in for the server's game.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/data/Database.h"
#include "gamedata/GameData.h"
#include "gamedata/MonsterTypeDefinition.h"
#include "shared/ItemBase.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/SpawnTestSupport.h"

namespace {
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
