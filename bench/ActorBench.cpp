// Actors on the monster fixture: the target choice of an actor with ten
// hated entities, walls and a sealed cell among them, so that the
// reachability checks plan paths as their timers run out; amortised over
// 2 s of ticks (the target: under 20 us per actor per tick).
#include <benchmark/benchmark.h>

#include "server/Actor.h"
#include "server/MonsterWorld.h"

namespace {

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
