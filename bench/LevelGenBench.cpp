// Level generation when a player comes near: the slots of each sample area's
// level over 1,000 seeds (mean and worst), and the collision cell test that
// path finding and movement run in their inner loops, on a built slot. And
// the build of the sample world, as the server and a client make it (target:
// the Large world in under 20 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "engine/data/Database.h"
#include "support/TestSupport.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/AreaResource.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

namespace {
constexpr int32_t kSeeds = 1000;

// The sample content's systems, as the game starts them.
struct Content {
    SystemsEnvironment env{[] {
        SystemsSetup setup;
        setup.base = std::string(THORNVALE_SOURCE_DIR) + "/content";
        setup.prefix = "thornvale-levelbench-";
        setup.console = true;
        setup.readConfigFiles = true;
        setup.random = true;
        setup.database = true;
        setup.loadDatabase = true;
        setup.rows = {"names", "resources", "shaders", "gameData", "world"};
        setup.steps = {"resources", "shaders", "world"};
        return setup;
    }()};
};

Content& content() {
    static Content* made = new Content();
    return *made;
}

// A level of the area with its layout held and its area file loaded.
struct HeldLevel {
    AreaDefinition area;
    Level level;
    explicit HeldLevel(const char* entry) {
        content();
        area.load(gDatabase->findEntry(entry));
        level.area = &area;
        level.index = 0;
        level.sideStates[1] = EdgePassage;
        level.bottleneckPositions[1] = 2;
        level.acquireLayout(0);
        level.ensureGenerated();
    }
};

// Seeds as the world draws them, spread over all 32 bits.
int32_t seedAt(int32_t i) { return int32_t(uint32_t(i) * 2654435761u); }

void BM_GenerateSampleLevel(benchmark::State& state, const char* entry) {
    HeldLevel held(entry);
    int32_t i = 0;
    double worst = 0.0;
    for (auto _ : state) {
        held.level.seed = seedAt(i++ % kSeeds);
        // A fresh layout counts its block uses from nothing.
        held.level.layout->blockUses.clear();
        const auto start = std::chrono::steady_clock::now();
        held.level.generate();
        const auto end = std::chrono::steady_clock::now();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(end - start).count());
        benchmark::DoNotOptimize(held.level.layout->slotBlocks.data());
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK_CAPTURE(BM_GenerateSampleLevel, town, "AreaTown")->Iterations(kSeeds)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GenerateSampleLevel, heath, "AreaBrackenreach")->Iterations(kSeeds)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GenerateSampleLevel, barrows, "AreaBarrows")->Iterations(kSeeds)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GenerateSampleLevel, kiln, "AreaKiln")->Iterations(kSeeds)->Unit(benchmark::kMicrosecond);

// One cell test on a slot whose cells are built: the cells of one block in
// turn, both grids.
void BM_CellTestOnBuiltSlot(benchmark::State& state) {
    HeldLevel held("AreaTown");
    const LevelGeometry& g = held.level.geometry();
    const int32_t x0 = 2 * g.blockCellWidth, y0 = 2 * g.blockCellHeight;
    held.level.isCellBlocked(x0, y0);
    int32_t k = 0;
    const int32_t cells = g.blockCellWidth * g.blockCellHeight;
    for (auto _ : state) {
        const int32_t cell = k++ % cells;
        benchmark::DoNotOptimize(held.level.isCellBlocked(x0 + cell % g.blockCellWidth, y0 + cell / g.blockCellWidth));
    }
}
BENCHMARK(BM_CellTestOnBuiltSlot);

// The first test of a slot builds its cells: tiles, ground shaders, models.
void BM_BuildSlotCells(benchmark::State& state) {
    HeldLevel held("AreaBrackenreach");
    const LevelGeometry& g = held.level.geometry();
    for (auto _ : state) {
        held.level.refreshBlockData();
        for (int32_t slot = 0; slot < g.slotCount(); ++slot)
            held.level.buildSlotCells(slot, slot % g.blocksPerRow, slot / g.blocksPerRow);
    }
    state.counters["slots"] = benchmark::Counter(double(g.slotCount()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BuildSlotCells)->Unit(benchmark::kMicrosecond);
// The whole world from the adventure: the server's build at a new seed each
// time, and a client's from the values the server sent.
void BM_BuildSampleWorld(benchmark::State& state, const char* size, bool client) {
    content();
    World& world = *gWorld;
    // The size entry a server would send.
    world.seed = 1;
    world.worldSizeEntry = -1;
    world.build("World", 0, 0, size, 1);
    int32_t i = 0;
    double worst = 0.0;
    for (auto _ : state) {
        const int32_t seed = seedAt(++i % kSeeds) | 1;
        const auto start = std::chrono::steady_clock::now();
        if (client) {
            world.buildIfChanged("World", world.getWorldSizeIndex(), seed, 0, 0, 1);
        } else {
            world.seed = seed;
            world.worldSizeEntry = -1;
            world.build("World", 0, 0, size, 1);
        }
        world.applySecretSeed(seed);
        const auto end = std::chrono::steady_clock::now();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(end - start).count());
        benchmark::DoNotOptimize(world.levelCount);
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK_CAPTURE(BM_BuildSampleWorld, standard, "Standard", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildSampleWorld, large, "Large", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BuildSampleWorld, largeOnTheClient, "Large", true)->Unit(benchmark::kMicrosecond);
}  // namespace
