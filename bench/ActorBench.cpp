// Actors on the monster fixture base: setting up a level-10 Rare raider (two
// enhancements, three skills, two items) and adding it to the game (the
// target: under 60 us), saving one actor and loading it back (under 20 us),
// and the heap one such monster holds through the tracked allocator
// (under 32 KB, reported as bytesPerMonster).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Memory.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "support/TestSupport.h"
#include "worldgen/SpawnSystem.h"
#include "worldgen/World.h"

namespace {

SystemsSetup benchSetup() {
    SystemsSetup s = databaseSetup(fixturePath("server/monsters"),
                                   {"names", "resources", "shaders", "listeners", "events", "gameData", "world", "game",
                                    "combat", "factions", "stats", "spawnSystem"});
    s.colors = true;
    s.seed = 1;
    s.steps = {"resources", "shaders", "world", "listeners"};
    return s;
}

// The hall standing, as the tests build it.
struct Hall {
    SystemsEnvironment env{benchSetup()};
    Hall() {
        gWorld->seed = 1;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        gWorld->build("World", 0, 0, "Standard", 1);
        gGame->levels().createLevelRecords();
        gGame->setStarted(0);
        gWorld->addObserver(0, 0);
        gWorld->generatePendingLevels();
    }
    ~Hall() { gGame->clear(); }
};

Actor* makeRaider(float x) {
    auto* raider = new Actor();
    raider->setupFromMonsterEntry(gGameData->findMonsterType("MonsterFixtureRaider"), 10, false);
    gSpawnSystem->changeMonsterRarity(raider, MonsterRarity::Rare);
    raider->recalculateStats(true);
    raider->storePosition(WorldPosition{0, x, 300.0f, true});
    gGame->addEntity(raider, 0, false);
    return raider;
}

void BM_SetUpAndAddRareRaider(benchmark::State& state) {
    Hall hall;
    for (auto _ : state) {
        Actor* raider = makeRaider(300.0f);
        benchmark::DoNotOptimize(raider);
        state.PauseTiming();
        gGame->removeEntity(raider);
        delete raider;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SetUpAndAddRareRaider)->Unit(benchmark::kMicrosecond);

void BM_SaveAndLoadActor(benchmark::State& state) {
    Hall hall;
    Actor* raider = makeRaider(300.0f);
    raider->setHealth(raider->maxHealth() / 2);
    MonsterTypeDefinition* type = gGameData->findMonsterType("MonsterFixtureRaider");
    BitStream stream;
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<Actor>();
        copy->setupFromMonsterEntry(type, 10, true);
        stream.clear();
        state.ResumeTiming();
        raider->save(stream);
        stream.rewind();
        if (!copy->load(kSaveFileVersion, stream)) state.SkipWithError("the record did not load back");
        benchmark::DoNotOptimize(copy.get());
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveAndLoadActor)->Unit(benchmark::kMicrosecond);

void BM_HeapPerMonster(benchmark::State& state) {
    Hall hall;
    constexpr int32_t kMonsters = 100;
    double perMonster = 0.0;
    for (auto _ : state) {
        const int64_t before = MemorySystem::totalBytes();
        std::vector<Actor*> made;
        for (int32_t i = 0; i < kMonsters; ++i) made.push_back(makeRaider(100.0f + float(i % 10) * 60.0f));
        perMonster = double(MemorySystem::totalBytes() - before) / kMonsters;
        for (Actor* raider : made) {
            gGame->removeEntity(raider);
            delete raider;
        }
    }
    state.counters["bytesPerMonster"] = perMonster;
    if (perMonster > 32.0 * 1024.0) state.SkipWithError("a monster holds more than 32 KB");
}
BENCHMARK(BM_HeapPerMonster)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
