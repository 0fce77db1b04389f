// A tick of the covenants: eight covenants on the monster fixture's hall,
// each with a lifestone that regenerates below its maximum, updated once
// per server tick (the target: under 5 us for all eight together).
#include <benchmark/benchmark.h>

#include <vector>

#include "gamedata/GameData.h"
#include "server/Covenant.h"
#include "server/Diplomacy.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/MonsterWorld.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {

class BenchCovenant : public Covenant {
public:
    Entity* getLeader() const override { return nullptr; }
};

struct Covenants {
    SystemsEnvironment env{monsterWorldSetup(1)};
    std::vector<Covenant*> covenants;
    Covenants() {
        gWorld->seed = 1;
        gWorld->worldSizeEntry = kNoDatabaseIndex;
        gWorld->build("World", 0, 0, "Standard", 1);
        gGame->levels().createLevelRecords();
        gGame->setStarted(0);
        for (int32_t i = 0; i < 8; ++i) {
            auto* covenant = new BenchCovenant();
            gGame->diplomacy().addCovenant(covenant);
            auto* stone = new Entity();
            stone->storePosition(HallTiles::at(2 + i, 3));
            gGame->addEntity(stone, 0, false);
            stone->setMaxHealth(900);
            stone->setHealth(400);
            covenant->setLifestone(stone);
            covenant->lifestoneRegen = 30;
            covenants.push_back(covenant);
        }
    }
    ~Covenants() { gGame->clear(); }
};

void BM_EightCovenantsTick(benchmark::State& state) {
    Covenants scene;
    int64_t ticks = 0;
    for (auto _ : state) {
        for (Covenant* covenant : scene.covenants) covenant->update(0.05f);
        // Keep the stones below their maximum so that each tick regenerates.
        if (++ticks % 1024 == 0)
            for (Covenant* covenant : scene.covenants) covenant->setLifestoneHealth(400);
    }
    state.counters["usPerTick"] =
        benchmark::Counter(double(state.iterations()) / 1e6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EightCovenantsTick);

}  // namespace
