// Actors on the monster fixture base: setting up a level-10 Rare raider (two
// enhancements, three skills, two items) and adding it to the game (the
// target: under 60 us), saving one actor and loading it back (under 20 us),
// and the heap one such monster holds through the tracked allocator
// (under 32 KB, reported as bytesPerMonster); and the target choice of an
// actor with ten hated entities, walls and a sealed cell among them, so that
// the reachability checks plan paths as their timers run out, amortised over
// 2 s of ticks (under 20 us per actor per tick).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Memory.h"
#include "engine/net/BitStream.h"
#include "gamedata/GameData.h"
#include "server/Actor.h"
#include "server/Game.h"
#include "server/MonsterWorld.h"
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

// ---- The target choice ----

constexpr float kTick = 0.05f;
constexpr int32_t kTicksPerBatch = 40;  // 2 s

Actor* placeActor(const char* typeName, int32_t column, int32_t row) {
    auto* actor = new Actor();
    actor->storePosition(HallTiles::at(column, row));
    actor->setOrigin(HallTiles::at(column, row));
    actor->setupFromMonsterEntry(MonsterWorld::type(typeName), 3, false);
    gGame->addEntity(actor, 0, false);
    return actor;
}

void BM_ChooseTargetTenEntries(benchmark::State& state) {
    MonsterWorld world;
    Actor* chooser = placeActor("MonsterFixtureHater", 3, 12);
    // Near ones decided by distance, far ones behind the pillar row, one in
    // the sealed cell that no path reaches.
    const int32_t spots[10][2] = {{4, 12}, {3, 11}, {8, 12}, {12, 13}, {5, 5},
                                  {9, 4},  {13, 9}, {11, 3}, {1, 1},   {14, 14}};
    for (int32_t i = 0; i < 10; ++i) {
        Actor* enemy = placeActor("MonsterFixtureBrute", spots[i][0], spots[i][1]);
        chooser->addHate(float(1 + i % 3), Actor::HateKind::Plain, enemy);
    }
    if (chooser->hateList().size() != 10) state.SkipWithError("the ten entries were not listed");
    for (auto _ : state)
        for (int32_t t = 0; t < kTicksPerBatch; ++t) benchmark::DoNotOptimize(chooser->chooseTarget(kTick));
    // Seconds per tick.
    state.counters["tick"] =
        benchmark::Counter(kTicksPerBatch, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChooseTargetTenEntries)->Unit(benchmark::kMicrosecond);

}  // namespace
