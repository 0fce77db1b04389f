// The path finder on the generated sample levels (town, heath, barrows,
// kiln) with their cells built: 1,000 seeded queries, start and goal up to
// 20 cells apart, reachable or not, a mover of radius 16. Per query p50 and
// p99 (target: p99 at most 100 us), and the total against a plain A* over
// the same 51 x 51 window (binary heap, the same step costs and world test
// per cell; no turn cost, clearance or obstacles): target at most 1.5 times
// its total. And the world's blocked test of one position (target < 50 ns).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Vector.h"
#include "engine/core/WorldPosition.h"
#include "gamedata/GameData.h"
#include "shared/EntityBase.h"
#include "support/TestSupport.h"
#include "worldgen/Level.h"
#include "worldgen/PathFinder.h"
#include "worldgen/World.h"

namespace {
constexpr int32_t kQueries = 1000;
// The sample world (Standard, seed 2): the town 0, the heath 1, the barrows
// 3 and the kiln 5.
constexpr int32_t kLevels[] = {0, 1, 3, 5};

class BenchMover : public EntityBase {};

struct Query {
    WorldPosition from, to;
};

// The sample content's systems and world, every level generated and every
// cell built.
struct Content {
    SystemsEnvironment env{[] {
        SystemsSetup setup;
        setup.base = std::string(THORNVALE_SOURCE_DIR) + "/content";
        setup.prefix = "thornvale-pathbench-";
        setup.console = true;
        setup.readConfigFiles = true;
        setup.random = true;
        setup.database = true;
        setup.loadDatabase = true;
        setup.rows = {"names", "resources", "shaders", "gameData", "world", "pathFinder"};
        setup.steps = {"resources", "shaders", "world"};
        return setup;
    }()};
    std::vector<Query> queries;

    Content() {
        World& world = *gWorld;
        world.seed = 2;
        world.worldSizeEntry = -1;
        world.build("World", 0, 0, "Standard", 1);
        world.applySecretSeed(7);
        for (int32_t i = 0; i < world.levelCount; ++i) {
            world.getLevel(i)->acquireLayout(-1);
            world.getLevel(i)->ensureGenerated();
        }
        const LevelGeometry& g = world.getLevel(0)->geometry();
        for (int32_t level : kLevels)
            for (int32_t cy = 0; cy < g.levelCellHeight; ++cy)
                for (int32_t cx = 0; cx < g.levelCellWidth; ++cx) world.getLevel(level)->isCellBlocked(cx, cy);
        // Starts on open ground; goals anywhere within 20 cells.
        std::mt19937 random(26);
        auto pick = [&](int32_t low, int32_t high) {
            return std::uniform_int_distribution<int32_t>(low, high)(random);
        };
        while (int32_t(queries.size()) < kQueries) {
            const int32_t level = kLevels[pick(0, 3)];
            const WorldPosition from = cell(level, pick(0, g.levelCellWidth - 1), pick(0, g.levelCellHeight - 1));
            if (world.isPositionBlocked(from)) continue;
            const WorldPosition to = offsetWorldPosition(
                from, Vec2{float(pick(-20, 20)) * gGameData->gridWidth, float(pick(-20, 20)) * gGameData->gridHeight});
            queries.push_back({from, to});
        }
    }
    static WorldPosition cell(int32_t level, int32_t cx, int32_t cy) {
        WorldPosition p{level, float(cx) * gGameData->gridWidth + gGameData->gridOffsetX,
                        float(cy) * gGameData->gridHeight + gGameData->gridOffsetY, true};
        p.normalize();
        return p;
    }
};

Content& content() {
    static Content* made = new Content();
    return *made;
}

// A* as the textbook has it, over the same window and world test.
class PlainAStar {
public:
    bool findPath(const WorldPosition& origin, const WorldPosition& to) {
        const float gw = gGameData->gridWidth, gh = gGameData->gridHeight;
        const Vec2 offset = origin.offsetTo(to);
        const int32_t gx = int32_t(std::floor(offset.x / gw + 0.5f)) + 25;
        const int32_t gy = int32_t(std::floor(offset.y / gh + 0.5f)) + 25;
        if (gx < 0 || gx > 50 || gy < 0 || gy > 50) return false;
        state_.fill(0);
        cost_.fill(1e30f);
        auto blocked = [&](int32_t x, int32_t y) {
            uint8_t& s = state_[size_t(y * 51 + x)];
            if (s == 0) {
                const WorldPosition p = offsetWorldPosition(origin, Vec2{float(x - 25) * gw, float(y - 25) * gh});
                s = gWorld->isPositionBlocked(p) ? 2 : 1;
            }
            return s == 2;
        };
        auto h = [&](int32_t x, int32_t y) { return std::sqrt(float((gx - x) * (gx - x) + (gy - y) * (gy - y))); };
        using Entry = std::pair<float, int32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        cost_[25 * 51 + 25] = 0.0f;
        open.push({h(25, 25), 25 * 51 + 25});
        while (!open.empty()) {
            const int32_t node = open.top().second;
            open.pop();
            if (closed_[size_t(node)] == stamp_) continue;
            closed_[size_t(node)] = stamp_;
            const int32_t x = node % 51, y = node / 51;
            if (x == gx && y == gy) {
                ++stamp_;
                return true;
            }
            for (int32_t i = 0; i < 8; ++i) {
                const int32_t nx = x + PathFinder::kStepX[i], ny = y + PathFinder::kStepY[i];
                if (nx < 0 || ny < 0 || nx > 50 || ny > 50 || blocked(nx, ny)) continue;
                const int32_t next = ny * 51 + nx;
                const float g = cost_[size_t(node)] + PathFinder::kStepCost[i];
                if (g < cost_[size_t(next)]) {
                    cost_[size_t(next)] = g;
                    open.push({g + h(nx, ny), next});
                }
            }
        }
        ++stamp_;
        return false;
    }

private:
    std::array<uint8_t, 2601> state_{};
    std::array<float, 2601> cost_{};
    std::array<uint32_t, 2601> closed_{};
    uint32_t stamp_ = 1;
};

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

// Each iteration runs the whole query set through both searches.
void BM_FindPathAgainstPlainAStar(benchmark::State& state) {
    Content& c = content();
    BenchMover mover;
    mover.setRadius(16.0f);
    PathRecord path;
    PlainAStar plain;
    std::vector<double> times;
    double total = 0.0, plainTotal = 0.0;
    int32_t found = 0;
    for (auto _ : state) {
        for (const Query& q : c.queries) {
            mover.setOrigin(q.from);
            mover.setPosition(mover.origin());
            const auto start = std::chrono::steady_clock::now();
            found += gPathFinder->findPath(&mover, q.from, q.to, nullptr, 0xFFFFFFFFu, &path, nullptr);
            const auto end = std::chrono::steady_clock::now();
            const double us = std::chrono::duration<double, std::micro>(end - start).count();
            times.push_back(us);
            total += us;
        }
        for (const Query& q : c.queries) {
            WorldPosition origin = q.from;
            snapToGrid(origin.x, origin.y);
            origin.normalize();
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(plain.findPath(origin, q.to));
            plainTotal += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        }
    }
    const double runs = double(state.iterations());
    state.counters["p50_us"] = percentile(times, 0.5);
    state.counters["p99_us"] = percentile(times, 0.99);
    state.counters["total_ms"] = total / runs / 1000.0;
    state.counters["plain_total_ms"] = plainTotal / runs / 1000.0;
    state.counters["ratio"] = total / plainTotal;
    state.counters["found"] = double(found) / runs;
}
BENCHMARK(BM_FindPathAgainstPlainAStar)->Iterations(5)->Unit(benchmark::kMillisecond);

// One blocked test of a world position, over the built cells of the heath.
void BM_IsPositionBlocked(benchmark::State& state) {
    content();
    const LevelGeometry& g = gWorld->getLevel(1)->geometry();
    std::vector<WorldPosition> positions;
    for (int32_t cy = 0; cy < g.levelCellHeight; cy += 3)
        for (int32_t cx = 0; cx < g.levelCellWidth; cx += 3) positions.push_back(Content::cell(1, cx, cy));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gWorld->isPositionBlocked(positions[i]));
        if (++i == positions.size()) i = 0;
    }
}
BENCHMARK(BM_IsPositionBlocked);
}  // namespace
