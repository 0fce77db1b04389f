// Distance tests between world positions, as the server runs them for every
// entity against every player each tick: pairs on the same level, on
// neighbouring levels in all eight directions, and on far levels.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/TestWorldGrid.h"
#include "engine/core/WorldPosition.h"

namespace {
constexpr int kColumns = 8;
constexpr int kRows = 8;
constexpr float kLevelSize = 640.0f;

struct Pair {
    WorldPosition a;
    WorldPosition b;
};

// An 8 x 8 surface grid with a stack of two levels under every surface level.
TestWorldGrid& worldGrid() {
    // Built on the first call and kept for the whole run, so all benchmarks share one grid.
    static TestWorldGrid* grid = [] {
        auto* g = new TestWorldGrid();
        // The nesting here, depth outermost and column innermost, is the numbering levelAt
        // computes, so the two must change together.
        for (int depth = 0; depth < 3; ++depth)
            for (int row = 0; row < kRows; ++row)
                for (int column = 0; column < kColumns; ++column) g->addLevel(column, row, depth);
        g->link();
        return g;
    }();
    return *grid;
}

// Column 3, row 2, depth 1 gives (1 * 8 + 2) * 8 + 3 = 83. Nothing checks the range.
int32_t levelAt(int column, int row, int depth) { return (depth * kRows + row) * kColumns + column; }

// Advances the caller's seed and returns it; unsigned overflow simply wraps.
uint32_t nextRandom(uint32_t& seed) { return seed = seed * 1103515245u + 12345u; }

// Steps of 0.1 from 0 to 639.9, which stays below kLevelSize.
float randomCoordinate(uint32_t& seed) { return static_cast<float>(nextRandom(seed) % 6400) * 0.1f; }

enum class Kind { SameLevel, Neighbours, FarLevels };

// Positions near a shared edge or corner so the tests look across levels.
std::vector<Pair> makePairs(Kind kind) {
    static const int kStep[8][2] = {{-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};
    std::vector<Pair> pairs;
    // The fixed seed and six draws per pair, whatever the kind, give every kind the same first
    // positions.
    uint32_t seed = 7;
    for (int i = 0; i < 4096; ++i) {
        // Columns and rows run from 1 to 6, so a step of one in any direction stays on the 8 x 8
        // grid.
        int column = 1 + static_cast<int>(nextRandom(seed) % (kColumns - 2));
        int row = 1 + static_cast<int>(nextRandom(seed) % (kRows - 2));
        Pair p;
        p.a = {levelAt(column, row, 0), randomCoordinate(seed), randomCoordinate(seed), true};
        if (kind == Kind::SameLevel) {
            p.b = {p.a.level, randomCoordinate(seed), randomCoordinate(seed), true};
        } else if (kind == Kind::Neighbours) {
            int d = i % 8;
            p.b = {levelAt(column + kStep[d][0], row + kStep[d][1], 0), randomCoordinate(seed), randomCoordinate(seed),
                   true};
        } else {
            // Same column and row, alternating between depths 1 and 2.
            p.b = {levelAt(column, row, 1 + i % 2), randomCoordinate(seed), randomCoordinate(seed), true};
        }
        pairs.push_back(p);
    }
    return pairs;
}

// Each benchmark calls this before its loop, so it does not depend on another having run first.
void useWorld() {
    gWorldGrid = &worldGrid();
    setLevelSize(kLevelSize, kLevelSize);
}

void withinDistance(benchmark::State& state, Kind kind) {
    useWorld();
    std::vector<Pair> pairs = makePairs(kind);
    size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i];
        benchmark::DoNotOptimize(p.a.withinDistance(p.b, 400.0f));
        // The mask wraps 4095 + 1 to 0 without a division in the timed loop; it needs a power of
        // two as the pair count.
        i = (i + 1) & (pairs.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

void offsetTo(benchmark::State& state, Kind kind) {
    useWorld();
    std::vector<Pair> pairs = makePairs(kind);
    size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i];
        benchmark::DoNotOptimize(p.a.offsetTo(p.b));
        i = (i + 1) & (pairs.size() - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
}  // namespace

BENCHMARK_CAPTURE(withinDistance, SameLevel, Kind::SameLevel);
BENCHMARK_CAPTURE(withinDistance, Neighbours, Kind::Neighbours);
BENCHMARK_CAPTURE(withinDistance, FarLevels, Kind::FarLevels);
BENCHMARK_CAPTURE(offsetTo, Neighbours, Kind::Neighbours);
BENCHMARK_CAPTURE(offsetTo, FarLevels, Kind::FarLevels);
