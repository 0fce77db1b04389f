// The command gate on the hero fixture with four connected heroes: 1,000
// client lines (valid, refused, malformed and unknown, chat among them)
// through Game::runClientCommand (under 2 ms in all, no heap growth after
// the first round, reported as bytes), and one line refused by the budget
// (under 0.2 us). The heap counts every thread: the fixture's resources
// finish loading on the loader thread before the first round is measured.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/Memory.h"
#include "engine/core/Print.h"
#include "engine/resources/ResourceSystem.h"
#include "server/Game.h"
#include "server/HeroWorld.h"

namespace {

struct Gate {
    HeroWorld world;
    std::vector<Player*> heroes;
    std::vector<std::string> lines;
    Gate() {
        for (int32_t i = 0; i < 4; ++i) {
            heroes.push_back(world.addHero(HeroTiles::at(3 + 2 * i, 3)));
            world.server().connections.back().setName("Hero" + std::to_string(i));
        }
        const char* const kMix[] = {"petStance 1",
                                    "WarpConfirm 1 100.5 200.25",
                                    "chat \"well met at the gate\"",
                                    "petStance 0",
                                    "Raid 1 2 3 4 5 6 7 8 9 10 11 12",
                                    "useSkill 0 0 -1 1 nan 3",
                                    "frobnicate 1 2",
                                    "recruit 1500 1",
                                    "chat \"\"",
                                    "chat two words"};
        for (int32_t i = 0; i < 1000; ++i) lines.push_back(kMix[i % 10]);
    }
    // Every line on the budget of its connection.
    void runAll() {
        CapturingServer& server = world.server();
        for (size_t c = 0; c < heroes.size(); ++c) {
            server.connections[c].commandBudget().saved = 1000;
            server.connections[c].commandBudget().lastTick = gGame->tickCount();
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            const size_t c = i % heroes.size();
            gGame->runClientCommand(lines[i], &server.connections[c], heroes[c]);
        }
        // The host sends and forgets what was broadcast each frame.
        server.broadcast.clear();
        for (ServerConnection& c : server.connections) c.texts().clear();
    }
};

// The refusals' log lines are not the work measured.
void quiet(int, const std::string&) {}

void BM_ThousandClientLines(benchmark::State& state) {
    Gate gate;
    const PrintSink previous = printSink();
    setPrintSink(&quiet);
    if (gResourceSystem) gResourceSystem->waitUntilLoaded();
    gate.runAll();
    const int64_t afterFirst = MemorySystem::totalBytes();
    for (auto _ : state) gate.runAll();
    state.counters["heapGrowthBytes"] = double(MemorySystem::totalBytes() - afterFirst);
    setPrintSink(previous);
}
BENCHMARK(BM_ThousandClientLines)->Unit(benchmark::kMillisecond);

void BM_LineRefusedByTheBudget(benchmark::State& state) {
    Gate gate;
    const PrintSink previous = printSink();
    setPrintSink(&quiet);
    ServerConnection& c = gate.world.server().connections[0];
    c.commandBudget().lastTick = gGame->tickCount();
    // Far from a flood: the drops count is kept low between rounds.
    int32_t n = 0;
    for (auto _ : state) {
        c.commandBudget().saved = 0;
        benchmark::DoNotOptimize(gGame->runClientCommand(gate.lines[0], &c, gate.heroes[0]));
        if (++n % 500 == 0) c.commandBudget().dropsPerSecond.fill(0);
    }
    setPrintSink(previous);
}
BENCHMARK(BM_LineRefusedByTheBudget);

}  // namespace
