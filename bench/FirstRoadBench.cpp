// The first road's costs, on the real program with the sample content, in its
// window under Xvfb (Mesa llvmpipe, 800 x 600): a new single-player game is
// started and, once the hero stands in town,
// - the resident memory of the running game is read (target: at most 400 MB);
// - three more heroes, 200 monsters and about 2,000 particles (flames looping
//   on the monsters) join the town, and the whole frame's median and 95th
//   percentile are reported over 300 frames without a frame limit (target:
//   95th percentile at most 33 ms on 8 cores);
// - the table is then filled to 1,500 entities and 100 server ticks of 50 ms
//   are timed on their own (target: median at most 5 ms).
// The bytes a second sent to each client of a four-player fight are
// measured by net_bandwidth_bench, and the idle main menu by
// tools/menu-idle.sh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ResidentMemory.h"
#include "app/Application.h"
#include "client/ClientSystem.h"
#include "client/EntityClient.h"
#include "client/GameClient.h"
#include "driver/Driver.h"
#include "gamedata/GameData.h"
#include "graphics/effects/EffectSystem.h"
#include "netplay/ServerHost.h"
#include "server/Entity.h"
#include "server/Game.h"
#include "server/Player.h"
#include "worldgen/SpawnSystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
constexpr int kWarmUpFrames = 60;
constexpr int kMeasuredFrames = 300;
constexpr int kTicks = 100;
constexpr int kMonsters = 200;
constexpr size_t kParticles = 2000;

double percentile(std::vector<double> values, int p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * size_t(p) / 100)];
}

// The town crowd: heroes and monsters on the server round the hero.
int addCrowd(const WorldPosition& at) {
    for (int i = 0; i < 3; ++i) {
        Player* hero = joinDriverHero("Warrior", "Bench" + std::to_string(i));
        if (hero) hero->storePosition(WorldPosition{at.level, at.x + 40.0f * float(i + 1), at.y, true});
    }
    MonsterTypeDefinition* type = gGameData->findMonsterType("MonsterHusk1");
    int made = 0;
    for (int i = 0; i < kMonsters && type; ++i) {
        const WorldPosition spot{at.level, at.x + float(i % 20) * 24.0f - 240.0f, at.y + float(i / 20) * 48.0f - 240.0f,
                                 true};
        if (gSpawnSystem->spawnMonster(at.level, type, spot, 0, 0)) ++made;
    }
    return made;
}

// Flames on the mirrored monsters until about 2,000 particles live.
void lightFlames(std::vector<int32_t>& lit) {
    GameClient* client = gGameClient;
    if (!client || !gEffectSystem || gEffectSystem->counts().particles >= kParticles) return;
    for (const EntitySlot& slot : gGame->entityTable()) {
        if (!slot.entity || dynamic_cast<Player*>(slot.entity)) continue;
        const int32_t n = slot.entity->entityNumber();
        if (std::find(lit.begin(), lit.end(), n) != lit.end()) continue;
        EntityClient* mirror = client->getEntity(n);
        if (!mirror) continue;
        gEffectSystem->startLoopingEffect(mirror, "torchFlame.eff", "");
        lit.push_back(n);
        if (lit.size() % 10 == 0) return;
    }
}
}  // namespace

static void BM_FirstRoadTownInAWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    unsetenv("THORNVALE_HEADLESS");
    for (auto _ : state) {
        DriverOptions options;
        options.baseFolder = kContent;
        options.window = true;
        options.script = {"setUserVar maxFps 0", "setUserVar monitorSync 0", "start both 0 0"};
        // A game that never reaches the town ends the run instead of holding it.
        options.frames = 4000;
        enum class Phase { Join, Crowd, Measure, Ticks, Done } phase = Phase::Join;
        double rss = 0.0;
        int monsters = 0, measured = 0;
        double particles = 0.0;
        std::vector<int32_t> lit;
        std::vector<double> frames, ticks;
        auto last = std::chrono::steady_clock::now();
        options.afterFrame = [&](int) {
            const auto now = std::chrono::steady_clock::now();
            const double ms = std::chrono::duration<double, std::milli>(now - last).count();
            last = now;
            ClientSystem* client = gClientSystem;
            NetConnection* connection = gServerHost ? gServerHost->connectionAt(0) : nullptr;
            Player* hero = connection ? connection->hero.get() : nullptr;
            if (!client || !client->inGame || !client->getPlayerEntity() || !hero || hero->awaitingWarpConfirm())
                return;
            switch (phase) {
                case Phase::Join:
                    rss = double(residentKilobytes()) / 1024.0;
                    monsters = addCrowd(hero->position());
                    phase = Phase::Crowd;
                    return;
                case Phase::Crowd:
                    lightFlames(lit);
                    if (++measured >= kWarmUpFrames && gEffectSystem->counts().particles >= kParticles / 2) {
                        measured = 0;
                        phase = Phase::Measure;
                    }
                    return;
                case Phase::Measure:
                    frames.push_back(ms);
                    particles += double(gEffectSystem->counts().particles);
                    if (++measured >= kMeasuredFrames) phase = Phase::Ticks;
                    return;
                case Phase::Ticks: {
                    while (gGame->countLiveEntities() < Game::kEntitySlots) {
                        auto* entity = new Entity();
                        entity->storePosition(hero->position());
                        if (gGame->addEntity(entity, 0, false) < 0) {
                            delete entity;
                            break;
                        }
                    }
                    state.counters["live_entities"] = gGame->countLiveEntities();
                    for (int i = 0; i < kTicks; ++i) {
                        const auto start = std::chrono::steady_clock::now();
                        gGame->update(0.05f);
                        ticks.push_back(
                            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                .count());
                    }
                    phase = Phase::Done;
                    gApp.running = false;
                    return;
                }
                case Phase::Done:
                    return;
            }
        };
        runDriver(options);
        if (phase != Phase::Done) {
            state.SkipWithError("the game did not reach the town");
            return;
        }
        state.counters["resident_mb"] = rss;
        state.counters["monsters"] = monsters;
        state.counters["flames"] = double(lit.size());
        state.counters["particles"] = frames.empty() ? 0.0 : particles / double(frames.size());
        state.counters["frame_p50_ms"] = percentile(frames, 50);
        state.counters["frame_p95_ms"] = percentile(frames, 95);
        state.counters["tick_p50_ms"] = percentile(ticks, 50);
        state.counters["tick_p95_ms"] = percentile(ticks, 95);
    }
}
BENCHMARK(BM_FirstRoadTownInAWindow)->Unit(benchmark::kMillisecond)->Iterations(1);
