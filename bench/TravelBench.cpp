// Travel on the hero fixture: the named gate's search for its target over a
// full entity table of 1,500 slots (at most 20 us), and a hero carried
// through a gate, with the open-spot rings the warp searches (at most 100 us).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Print.h"
#include "server/Game.h"
#include "server/HeroWorld.h"
#include "server/objects/Gate.h"

namespace {

Gate* placeGate(int32_t kind, const WorldPosition& at, const char* name) {
    auto* gate = new Gate();
    gate->setGateKind(kind);
    gate->setGateName(name);
    gate->setPosition(at);
    gate->setOrigin(at);
    if (gGame->addEntity(gate, 0, true) < 0) {
        delete gate;
        return nullptr;
    }
    return gate;
}

void quiet(int, const std::string&) {}

void BM_FindNamedTargetInAFullTable(benchmark::State& state) {
    HeroWorld world;
    const PrintSink previous = printSink();
    setPrintSink(&quiet);
    Gate* from = placeGate(GateKind::Named, HeroTiles::at(2, 2), "well");
    // Targets of other names and levels spread through the table, the one
    // that wins among them; the rest is filled with gates of other kinds.
    for (int32_t i = 0; i < 40; ++i)
        placeGate(GateKind::NamedTarget, HeroTiles::at(1 + i % 12, 1 + i % 6, i % 2), i % 3 ? "spring" : "WELL");
    int32_t filled = 0;
    while (placeGate(GateKind::Level, HeroTiles::at(1 + filled % 12, 1 + filled % 6, filled % 2), "well")) ++filled;
    for (auto _ : state) benchmark::DoNotOptimize(Gate::findNamedTarget(from, "well"));
    state.counters["slotsFilled"] = double(filled + 41);
    setPrintSink(previous);
}
BENCHMARK(BM_FindNamedTargetInAFullTable)->Unit(benchmark::kMicrosecond);

void BM_TeleportUserThroughAGate(benchmark::State& state) {
    HeroWorld world;
    const PrintSink previous = printSink();
    setPrintSink(&quiet);
    Player* hero = world.addHero(HeroTiles::at(3, 3));
    // Other heroes crowd both ends, so the warp's ring search has work.
    for (int32_t i = 0; i < 6; ++i) {
        world.addHero(HeroTiles::at(8 + i % 3, 3 + i / 3));
        world.addHero(HeroTiles::at(8 + i % 3, 3 + i / 3, HeroTiles::kTown));
    }
    Gate* gate = placeGate(GateKind::Pair, HeroTiles::at(2, 2), "");
    const WorldPosition ends[2] = {HeroTiles::at(9, 3), HeroTiles::at(9, 3, HeroTiles::kTown)};
    int32_t n = 0;
    for (auto _ : state) {
        Gate::teleportUser(ends[n++ & 1], gate, hero);
        world.server().connections[0].texts().clear();
    }
    setPrintSink(previous);
}
BENCHMARK(BM_TeleportUserThroughAGate)->Unit(benchmark::kMicrosecond);

}  // namespace
