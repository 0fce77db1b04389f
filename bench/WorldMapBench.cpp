// The explored map on the sample content's large world (three columns by
// four rows of levels), the hero in the town, 300 client mirrors round it
// and 20 covenants, through the recording GL table:
//   targets: the map view's frame with every level of the town's depth
//            explored <= 2 ms; one exploration step <= 1 ms; a whole
//            mini-map repaint at zoom 32 <= 4 ms; saving and loading the
//            map of every level <= 20 ms each; that map <= 2 MB of heap
// and, in a real window under a display, the same map view's frame with
// the driver finishing each one (its median and 95th percentile).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PairedRatio.h"
#include "WindowlessGraphics.h"
#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "client/MiniMap.h"
#include "client/PlayerClient.h"
#include "client/WorldMap.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Memory.h"
#include "engine/data/Database.h"
#include "engine/resources/ResourceSystem.h"
#include "gamedata/GameData.h"
#include "graphics/GraphicsSystem.h"
#include "support/GlRecorder.h"
#include "support/TestSupport.h"
#include "worldgen/World.h"

namespace {
constexpr int32_t kMirrors = 300;
constexpr int32_t kFirstMirror = 1000;
constexpr int32_t kCovenants = 20;
constexpr int32_t kObserverKey = -77;  // a display hold: the grounds are loaded
const char* const kHeroName = "Cartographer";

// Without a window, graphics that draw into the recording table; with one,
// the platform's own window and context.
SystemsSetup mapSetup(bool window) {
    std::vector<std::string> steps{"resources.register", "shaders.register", "graphics.register", "world"};
    if (window) steps = {"resources", "shaders", "graphics", "world"};
    return SystemsSetup{.base = std::string(THORNVALE_SOURCE_DIR) + "/content",
                        .prefix = "thornvale-worldmapbench-",
                        .graphics = window ? nullptr : new WindowlessGraphics(),
                        .console = true,
                        .readConfigFiles = true,
                        .colors = true,
                        .random = true,
                        .database = true,
                        .loadDatabase = true,
                        .rows = {"names", "fieldRecords", "listeners", "events", "resources", "shaders", "graphics",
                                 "ui", "gameData", "world", "clientHost", "gameClient", "worldMap", "miniMap"},
                        .steps = steps};
}

// The large world built on the client, the town generated round the hero,
// the mirrors and the covenants made, and the map of every level of the
// town's depth explored whole.
struct MapWorld {
    std::unique_ptr<SystemsEnvironment> env;
    WorldPosition hero;
    int32_t levels = 0, explored = 0;
    bool ok = false;

    explicit MapWorld(bool window = false) {
        env = std::make_unique<SystemsEnvironment>(mapSetup(window));
        gWorldMap->initialize();
        gMiniMap->initialize();
        if (!gWorld->build("World", 0, 0, "Large", 1)) return;
        levels = gWorld->getLevelCount();
        gWorld->addObserver(kObserverKey, 0);
        for (int i = 0; i < 10 && !gWorld->isLevelLoaded(0); ++i) {
            gResourceSystem->waitUntilLoaded();
            gWorld->generatePendingLevels();
        }
        gResourceSystem->waitUntilLoaded();
        if (!gWorld->isLevelLoaded(0)) return;
        const float levelWidth = float(gGameData->levelTileWidth) * gGameData->tileSize;
        hero = WorldPosition{0, levelWidth / 2.0f, levelWidth / 2.0f, true};
        gClientSystem->hero = std::make_unique<PlayerClient>();
        gClientSystem->hero->setEntityNumber(GameClient::kEntitySlots - 1);
        gClientSystem->hero->teleportTo(hero);
        gClientSystem->inGame = true;
        gClientSystem->gameStarted = true;
        gGameClient->makeEntity(GameClient::kEntitySlots - 1)->storePosition(hero);
        gGraphicsSystem->lookAt = hero;

        const DatabaseEntry* husk = gDatabase->findEntry("MonsterHuskOldMarrow");
        if (!husk) return;
        for (int32_t i = 0; i < kMirrors; ++i) {
            EntityClient* e = gGameClient->makeEntity(kFirstMirror + i);
            e->definition = int32_t(husk->index);
            e->definitionEntry = gDatabase->getEntry(e->definition);
            e->loadFromDatabase(e->definitionEntry);
            e->setMaxHealth(10);
            e->setHealth(10);
            e->fadeIn = 1.0f;
            e->storePosition(WorldPosition{0, hero.x - 600.0f + float(i % 20) * 60.0f,
                                           hero.y - 600.0f + float(i / 20) * 80.0f, true});
        }
        // As after the first game state: the mirrors' map looks are then
        // gathered once per state, not once per tile.
        gGameClient->appliedSequence = 1;
        gGameClient->updateSight();
        for (int32_t i = 0; i < kCovenants; ++i) {
            CovenantClient* c = gGameClient->getCovenant(i, true);
            c->name = "Covenant" + std::to_string(i);
            c->home = WorldPosition{i % levels, 300.0f + float(i) * 40.0f, 500.0f, true};
        }
        exploreShownDepth();
        ok = true;
    }
    ~MapWorld() {
        gWorld->removeObserver(kObserverKey);
        env.reset();
    }
    void exploreShownDepth() {
        int32_t column = 0, row = 0, depth = 0, townDepth = 0;
        gWorld->getLevelLocation(0, column, row, townDepth);
        explored = 0;
        for (int32_t level = 0; level < levels; ++level) {
            if (!gWorld->getLevelLocation(level, column, row, depth) || depth != townDepth) continue;
            uint8_t* pixels = gWorldMap->getLevelPixels(level, true);
            const int32_t n = gWorldMap->mapSize();
            for (int32_t i = 0; i < n * n; ++i) pixels[size_t(i) * 4 + 3] = WorldMap::kFullyExplored;
            ++explored;
        }
    }
};

bool gWorldMade = false;
MapWorld& world() {
    gWorldMade = true;
    static MapWorld w;
    return w;
}

// Runs before the cases of the shared windowless world: one set of systems
// lives at a time.
void BM_WorldMapDrawInAWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no display: run under xvfb-run");
    if (gWorldMade) return state.SkipWithError("run it alone or first: the windowless world is up");
    unsetenv("THORNVALE_HEADLESS");
    MapWorld w(true);
    if (!w.ok) return state.SkipWithError("the large world was not built");
    gUserVarSystem->setTextByName("drawWorldMap", "1");
    // The first frame makes the levels' textures.
    gWorldMap->draw();
    glFinish();
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        gWorldMap->draw();
        glFinish();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    gUserVarSystem->setTextByName("drawWorldMap", "0");
    std::sort(times.begin(), times.end());
    if (times.empty()) return;
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
    state.counters["levels_shown"] = double(w.explored);
    state.counters["markers"] = double(gWorldMap->markers().size());
}
BENCHMARK(BM_WorldMapDrawInAWindow)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_WorldMapDraw(benchmark::State& state) {
    MapWorld& w = world();
    if (!w.ok) return state.SkipWithError("the large world was not built");
    gUserVarSystem->setTextByName("drawWorldMap", "1");
    GlRecorder recorder(false);
    Stopwatch watch;
    for (auto _ : state) {
        watch.start();
        gWorldMap->draw();
        watch.stop();
    }
    gUserVarSystem->setTextByName("drawWorldMap", "0");
    reportTarget(state, "map view frame", watch.seconds() * 1e3 / double(state.iterations()), "ms", 2.0);
    state.counters["levels_shown"] = double(w.explored);
    state.counters["markers"] = double(gWorldMap->markers().size());
    state.counters["target_us"] = 2000.0;
}
BENCHMARK(BM_WorldMapDraw)->Unit(benchmark::kMicrosecond);

// A step onto a tile of a town nobody has seen: every tile round it is
// explored and coloured anew.
void BM_WorldMapExploreStep(benchmark::State& state) {
    MapWorld& w = world();
    if (!w.ok) return state.SkipWithError("the large world was not built");
    const float tile = gGameData->tileSize;
    WorldPosition at = w.hero;
    bool east = true;
    uint8_t* town = gWorldMap->getLevelPixels(0, true);
    const size_t bytes = size_t(gWorldMap->mapSize()) * size_t(gWorldMap->mapSize()) * 4;
    int64_t seen = 0;
    Stopwatch watch;
    for (auto _ : state) {
        state.PauseTiming();
        std::fill(town, town + bytes, uint8_t(0));
        at.x = w.hero.x + (east ? tile : 0.0f);
        east = !east;
        state.ResumeTiming();
        watch.start();
        gWorldMap->explore(at);
        watch.stop();
    }
    reportTarget(state, "exploration step", watch.seconds() * 1e3 / double(state.iterations()), "ms", 1.0);
    int64_t coloured = 0;
    for (size_t i = 3; i < bytes; i += 4) {
        seen += town[i] > 0;
        coloured += town[i] > 0 && (town[i - 3] | town[i - 2] | town[i - 1]) != 0;
    }
    state.counters["tiles_coloured"] = double(coloured);
    w.exploreShownDepth();
    state.counters["tiles_seen"] = double(seen);
    state.counters["target_us"] = 1000.0;
}
BENCHMARK(BM_WorldMapExploreStep)->Unit(benchmark::kMicrosecond);

void BM_MiniMapRepaintZoom32(benchmark::State& state) {
    MapWorld& w = world();
    if (!w.ok) return state.SkipWithError("the large world was not built");
    gUserVarSystem->setTextByName("miniMapZoom", "32");
    Stopwatch watch;
    for (auto _ : state) {
        watch.start();
        gMiniMap->updateCache();
        watch.stop();
    }
    reportTarget(state, "mini-map repaint", watch.seconds() * 1e3 / double(state.iterations()), "ms", 4.0);
    if (gMiniMap->span() != 128) state.SkipWithError("the mini-map did not take zoom 32");
    state.counters["tiles"] = double(gMiniMap->span() * gMiniMap->span());
    state.counters["target_us"] = 4000.0;
}
BENCHMARK(BM_MiniMapRepaintZoom32)->Unit(benchmark::kMicrosecond);

// Every level of the world has a record: the largest map the world holds.
void BM_WorldMapSaveLoad(benchmark::State& state) {
    MapWorld& w = world();
    if (!w.ok) return state.SkipWithError("the large world was not built");
    for (int32_t level = 0; level < w.levels; ++level) gWorldMap->getLevelMap(level, true);
    const bool saving = state.range(0) == 0;
    gWorldMap->save(kHeroName);
    Stopwatch watch;
    for (auto _ : state) {
        watch.start();
        if (saving)
            gWorldMap->save(kHeroName);
        else
            gWorldMap->load(kHeroName);
        watch.stop();
    }
    reportTarget(state, saving ? "map saved" : "map loaded", watch.seconds() * 1e3 / double(state.iterations()), "ms",
                 20.0);
    if (gWorldMap->levelMapCount() != w.levels) state.SkipWithError("the map did not come back whole");
    w.exploreShownDepth();
    state.counters["levels"] = double(w.levels);
    state.counters["target_us"] = 20000.0;
}
BENCHMARK(BM_WorldMapSaveLoad)->Arg(0)->Arg(1)->ArgNames({"load"})->Unit(benchmark::kMicrosecond);

// The heap of a map with a record for every level of the world.
void BM_WorldMapHeap(benchmark::State& state) {
    MapWorld& w = world();
    if (!w.ok) return state.SkipWithError("the large world was not built");
    int64_t bytes = 0;
    for (auto _ : state) {
        gWorldMap->clearLevelMaps();
        const int64_t before = MemorySystem::totalBytes();
        for (int32_t level = 0; level < w.levels; ++level) gWorldMap->getLevelMap(level, true);
        bytes = MemorySystem::totalBytes() - before;
    }
    w.exploreShownDepth();
    state.counters["heap_kb"] = double(bytes) / 1024.0;
    reportTarget(state, "map heap", double(bytes) / (1024.0 * 1024.0), "MB", 2.0);
    state.counters["target_kb"] = 2048.0;
}
BENCHMARK(BM_WorldMapHeap)->Unit(benchmark::kMicrosecond)->Iterations(5);
}  // namespace
