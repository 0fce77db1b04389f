// The world frame's hot paths through the recording GL table, on the graphics
// tests' scene (tests/fixtures/graphics/scene): the ground under an 800 x 600
// view at zoom 1.4
// (target: 0.3 ms), 50,000 light queries over 18 used slots (2 ms), the
// light spheres of 300 models (0.2 ms), and whole frames that allocate
// nothing after the first (the benchmark fails itself otherwise).
//
// Under a display (xvfb-run with Mesa), the same ground in a real 800 x 600
// window: the median and the 95th percentile of the frame time are reported
// (target: 95th percentile at most 12 ms).
//
// The glow pass (r_bloom 1) on the same scene through the recording table:
// four copies, six blur quads at radius 2 and four full-viewport quads with
// one darkening pass, and no redundant state call (the benchmark fails
// itself otherwise); in the window, the 95th percentile with the glow on
// (target: at most 4 ms above the scene's without it).
//
// 200 animated models of eight kinds from the sample content's rigs (heroes,
// biped monsters, the hound and the moth, each idling, walking or attacking
// at its own time) around the point of view: queued,
// sorted, skinned and flushed through the recording table (target: 3 ms);
// in the window, the whole frame's median and 95th percentile (target: 95th
// percentile at most 20 ms). The windowed cases also report the process's
// processor time per frame (process_ms), the rasterizer's threads included.
//
// The same with about 2,000 particles in the window (target: 95th percentile
// at most 25 ms); with THORNVALE_BENCH_LONG=1, the resident set over 10,000
// such frames after a warm-up (target: unchanged, within 1 MB).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ResidentMemory.h"
#include "WindowlessGraphics.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Memory.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/ModelOwner.h"
#include "graphics/lighting/LightingSystem.h"
#include "support/EffectAnchors.h"
#include "support/FixtureScene.h"
#include "support/GlRecorder.h"

namespace {
const char* const kCrowdKinds[8] = {"Heroes/warrior",       "Heroes/rogue",     "Heroes/mage",
                                    "Heroes/priest",        "Monsters/husk",    "Monsters/kilnWarden",
                                    "Monsters/cinderHound", "Monsters/lampMoth"};

// Windowless graphics whose display is the recording context's viewport.
class FrameGraphics : public WindowlessGraphics {
public:
    void setupDisplay() override {
        enterContextForNewWindow();
        setViewport(0.0f, 0.0f, float(width), float(height), true);
    }
};

// The lights of a busy frame: 16 ordinary ones around the point of view and
// the two extra slots' ambient ones.
void fillLights(LightingSystem& lighting) {
    lighting.linearFalloff = true;
    lighting.falloffMinMultiplier = 1.0f;
    lighting.falloffMaxMultiplier = 2.0f;
    lighting.topSphereColorMult = 0.35f;
    lighting.bottomSphereColorMult = 0.5f;
    lighting.ambientSphereColorMult = 0.6f;
    lighting.directSphereColorMult = 0.8f;
    lighting.setMaxLights(16);
    lighting.setFocus(WorldPosition{-1, 0.0f, 0.0f, true});
    lighting.clear();
    for (int i = 0; i < 16; ++i)
        lighting.addLight(LightKind::Normal, WorldPosition{-1, float(i % 4) * 150.0f, float(i / 4) * 150.0f, true},
                          Vec3{0.8f, 0.6f, 0.4f}, 160.0f);
    lighting.addLight(LightKind::Ambient, WorldPosition{-1, 0.0f, 0.0f, true}, Vec3{0.2f, 0.2f, 0.25f}, 0.0f);
    lighting.addLight(LightKind::Ambient, WorldPosition{-1, 0.0f, 0.0f, true}, Vec3{0.1f, 0.05f, 0.0f}, 0.0f);
}
// The sample content's models are laid in the scene's user asset folder,
// which is searched before the scene's own, as a player's added files are.
void addContentModels() {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(THORNVALE_SOURCE_DIR) / "content/Assets";
    const fs::path to = gFileSystem->getFolder(AssetUserWritable);
    const auto copy = [&](const std::string& path) {
        fs::create_directories((to / path).parent_path());
        fs::copy(from / path, to / path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    };
    for (const char* rig : {"Biped", "Hound", "Moth"}) copy(std::string("Models/Rigs/") + rig);
    for (const char* kind : kCrowdKinds) {
        copy(std::string("Models/") + kind + ".mdl");
        copy(std::string("Textures/Models/") + std::filesystem::path(kind).filename().string() + ".tga");
    }
}
// The 200 models: eight kinds, each with an owner, spread over 400 x 400
// units around the look-at point; every kind's first three animations are
// idle, walk and attack.
struct ModelCrowd {
    ModelCrowd() {
        addContentModels();
        for (int i = 0; i < 8; ++i)
            gResourceSystem->request(std::string("Models/") + kCrowdKinds[i] + ".mdl", models[i]);
        gResourceSystem->waitUntilLoaded();
        owners.resize(200);
    }
    ~ModelCrowd() {
        GraphicsSystem::frameHooks.renderEntities = nullptr;
        for (ResourceHandle& model : models) model.release();
    }
    void queue(float time) {
        const WorldPosition at = FixtureScene::lookAt;
        for (int32_t i = 0; i < 200; ++i) {
            ModelQueueItem item;
            item.model = models[i % 8].index;
            item.animation = i % 3;
            item.animationTime = time * 20.0f + float(i % 7);
            item.position = WorldPosition3{at.level, at.x + float(i % 20) * 20.0f - 200.0f,
                                           at.y + float(i / 20) * 40.0f - 200.0f, 0.0f, true};
            item.rotation = rotationFromDirection(i % 8);
            item.scale = 1.0f;
            gGraphicsSystem->queueModel(item, &owners[size_t(i)]);
        }
    }
    // Every kind has two parts: a kind that failed to load queues none.
    bool queuesAll() {
        gGraphicsSystem->clearRenderQueue();
        queue(0.0f);
        const bool all = gGraphicsSystem->queuedSurfaces() == 400;
        gGraphicsSystem->clearRenderQueue();
        return all;
    }
    ResourceHandle models[8];
    std::vector<ModelOwner> owners;
};
// The process's processor time in milliseconds, the rasterizer's threads
// included: on a shared machine it moves less with the other load than the
// wall clock does.
double processMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}
ModelCrowd* gCrowd = nullptr;
float gCrowdTime = 0.0f;
}  // namespace

static void BM_200AnimatedModels(benchmark::State& state) {
    GlRecorder recorder(false);
    FixtureScene scene(new FrameGraphics());
    ModelCrowd crowd;
    gGraphicsSystem->renderFrame(0.016f);
    gResourceSystem->waitUntilLoaded();
    if (!crowd.queuesAll()) {
        state.SkipWithError("a kind of the crowd did not load");
        return;
    }
    float time = 0.0f;
    for (auto _ : state) {
        recorder.reset();
        gGraphicsSystem->clearRenderQueue();
        crowd.queue(time);
        gGraphicsSystem->drawRenderQueue();
        time += 1.0f / 30.0f;
    }
    // What one frame asks of the driver.
    state.counters["surfaces"] = double(gGraphicsSystem->queuedSurfaces());
    state.counters["draws"] = double(recorder.drawElements);
    state.counters["state_calls"] = double(recorder.stateCalls);
    state.counters["redundant"] = double(recorder.redundant);
    gGraphicsSystem->clearRenderQueue();
}
BENCHMARK(BM_200AnimatedModels)->Unit(benchmark::kMillisecond);

static void BM_200AnimatedModelsInAWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    unsetenv("THORNVALE_HEADLESS");
    FixtureScene scene(nullptr);
    ModelCrowd crowd;
    gGraphicsSystem->renderFrame(1.0f / 30.0f);
    if (!crowd.queuesAll()) {
        state.SkipWithError("a kind of the crowd did not load");
        return;
    }
    gCrowd = &crowd;
    GraphicsSystem::frameHooks.renderEntities = [] { gCrowd->queue(gCrowdTime); };
    std::vector<double> times;
    const double processStart = processMilliseconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        gGraphicsSystem->renderFrame(1.0f / 30.0f);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        gCrowdTime += 1.0f / 30.0f;
    }
    gCrowd = nullptr;
    std::sort(times.begin(), times.end());
    if (times.empty()) return;
    state.counters["process_ms"] = (processMilliseconds() - processStart) / double(times.size());
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}
BENCHMARK(BM_200AnimatedModelsInAWindow)->Unit(benchmark::kMillisecond)->Iterations(200);

static void BM_QueueGroundZoomedOut(benchmark::State& state) {
    GlRecorder recorder(false);
    FixtureScene scene(new FrameGraphics());
    gGraphicsSystem->setZoom(1.4f);
    gGraphicsSystem->setupWorldView(gGraphicsSystem->getZoom(false), false, false);
    size_t queued = 0;
    for (auto _ : state) {
        gGraphicsSystem->clearRenderQueue();
        gGraphicsSystem->queueGround(0.016f);
        queued = gGraphicsSystem->queuedSurfaces();
    }
    state.counters["tiles"] = double(queued);
}
BENCHMARK(BM_QueueGroundZoomedOut)->Unit(benchmark::kMillisecond);

static void BM_LightAt50000Points(benchmark::State& state) {
    LightingSystem lighting;
    fillLights(lighting);
    if (lighting.usedCount() != 18) state.SkipWithError("the slots are not all used");
    for (auto _ : state) {
        Vec3 sum;
        for (int i = 0; i < 50000; ++i) sum = sum + lighting.lightAt(float(i % 250) * 2.4f, float(i / 250) * 3.0f);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LightAt50000Points)->Unit(benchmark::kMillisecond);

static void BM_LightSpheresOf300Models(benchmark::State& state) {
    LightingSystem lighting;
    fillLights(lighting);
    LightSphere sphere;
    for (auto _ : state) {
        for (int i = 0; i < 300; ++i) {
            lighting.computeLightSphere(WorldPosition{-1, float(i % 20) * 30.0f, float(i / 20) * 40.0f, true},
                                        Vec2{i % 2 ? 1.0f : 0.0f, i % 2 ? 0.0f : 1.0f}, sphere);
            benchmark::DoNotOptimize(sphere);
        }
    }
}
BENCHMARK(BM_LightSpheresOf300Models)->Unit(benchmark::kMillisecond);

static void BM_WorldFrameAllocatesNothing(benchmark::State& state) {
    GlRecorder recorder(false);
    FixtureScene scene(new FrameGraphics());
    // The first frames size the pools and arrays and ask for the ground's
    // blend shaders, which the loader thread then reads.
    for (int i = 0; i < 3; ++i) {
        gGraphicsSystem->renderFrame(0.016f);
        gResourceSystem->waitUntilLoaded();
    }
    gGraphicsSystem->renderFrame(0.016f);
    int64_t allocations = 0;
    for (auto _ : state) {
        const int64_t before = MemorySystem::stats(MemoryTotal).allocations;
        gGraphicsSystem->renderFrame(0.016f);
        allocations += MemorySystem::stats(MemoryTotal).allocations - before;
    }
    state.counters["allocations"] = double(allocations);
    if (allocations != 0) state.SkipWithError("a frame after the first allocated");
}
BENCHMARK(BM_WorldFrameAllocatesNothing)->Unit(benchmark::kMillisecond);

// A real window: only with a display.
static void BM_WorldFrameInAWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    unsetenv("THORNVALE_HEADLESS");
    FixtureScene scene(nullptr);
    std::vector<double> times;
    const double processStart = processMilliseconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        gGraphicsSystem->renderFrame(0.016f);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    if (times.empty()) return;
    state.counters["process_ms"] = (processMilliseconds() - processStart) / double(times.size());
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}
BENCHMARK(BM_WorldFrameInAWindow)->Unit(benchmark::kMillisecond)->Iterations(200);

static void BM_BloomPassCalls(benchmark::State& state) {
    GlRecorder recorder(false);
    FixtureScene scene(new FrameGraphics());
    for (int i = 0; i < 3; ++i) {
        gGraphicsSystem->renderFrame(0.016f);
        gResourceSystem->waitUntilLoaded();
    }
    recorder.reset();
    gGraphicsSystem->renderFrame(0.016f);
    const int quadsWithout = recorder.count("begin");
    const int redundantWithout = recorder.redundant;
    gUserVarSystem->setTextByName("r_bloom", "1");
    gGraphicsSystem->renderFrame(0.016f);
    int copies = 0, quads = 0, redundant = 0;
    for (auto _ : state) {
        recorder.reset();
        gGraphicsSystem->renderFrame(0.016f);
        copies = recorder.count("copyTexSubImage2D");
        quads = recorder.count("begin") - quadsWithout;
        redundant = recorder.redundant - redundantWithout;
    }
    gUserVarSystem->setTextByName("r_bloom", "0");
    state.counters["copies"] = copies;
    state.counters["quads"] = quads;
    state.counters["redundant"] = redundant;
    if (copies != 4 || quads != 6 + 4 || redundant != 0) {
        static std::string message;
        message = "the glow pass issued other calls than its steps: " + std::to_string(copies) + " copies, " +
                  std::to_string(quads) + " quads, " + std::to_string(redundant) + " redundant state calls";
        state.SkipWithError(message.c_str());
    }
}
BENCHMARK(BM_BloomPassCalls)->Unit(benchmark::kMillisecond);

// The window's 95th percentile with the glow off and on.
static void BM_WorldFrameWithBloomInAWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    unsetenv("THORNVALE_HEADLESS");
    FixtureScene scene(nullptr);
    std::vector<double> times[2];
    double processTime[2] = {0.0, 0.0};
    int64_t frame = 0;
    for (auto _ : state) {
        const int bloom = int(frame++ % 2);
        gUserVarSystem->setTextByName("r_bloom", bloom ? "1" : "0");
        const double processStart = processMilliseconds();
        const auto start = std::chrono::steady_clock::now();
        gGraphicsSystem->renderFrame(0.016f);
        times[bloom].push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        processTime[bloom] += processMilliseconds() - processStart;
    }
    gUserVarSystem->setTextByName("r_bloom", "0");
    double p50[2] = {0.0, 0.0}, p95[2] = {0.0, 0.0};
    for (int bloom = 0; bloom < 2; ++bloom) {
        if (times[bloom].empty()) return;
        std::sort(times[bloom].begin(), times[bloom].end());
        p50[bloom] = times[bloom][times[bloom].size() / 2];
        p95[bloom] = times[bloom][std::min(times[bloom].size() - 1, times[bloom].size() * 95 / 100)];
    }
    state.counters["p95_ms"] = p95[0];
    state.counters["p95_bloom_ms"] = p95[1];
    state.counters["bloom_added_ms"] = p95[1] - p95[0];
    // On a busy machine the tail moves with the other load; the medians show
    // the pass's own cost.
    state.counters["bloom_added_p50_ms"] = p50[1] - p50[0];
    state.counters["bloom_added_process_ms"] =
        processTime[1] / double(times[1].size()) - processTime[0] / double(times[0].size());
}
BENCHMARK(BM_WorldFrameWithBloomInAWindow)->Unit(benchmark::kMillisecond)->Iterations(400);

// The 200 models with about 2,000 particles (64 flames of the scene's
// effect around the point of view) in the window, effects advanced a fixed
// 1/30 s a frame and warmed up for 30 frames.
struct ParticleTown {
    ParticleTown() : scene((unsetenv("THORNVALE_HEADLESS"), nullptr)), flames(64) {
        gCrowd = &crowd;
        GraphicsSystem::frameHooks.renderEntities = [] { gCrowd->queue(gCrowdTime); };
        gEffectHost = &host;
        const WorldPosition at = FixtureScene::lookAt;
        for (size_t i = 0; i < flames.size(); ++i) {
            flames[i].at = WorldPosition3{at.level, at.x + float(i % 8) * 50.0f - 200.0f,
                                          at.y + float(i / 8) * 50.0f - 200.0f, 0.0f, true};
            gEffectSystem->startLoopingEffect(&flames[i], "sceneFlame.eff", "tag_top");
        }
        for (int i = 0; i < 30; ++i) frame();
    }
    ~ParticleTown() {
        gEffectSystem->shutdown();
        gEffectHost = nullptr;
        gCrowd = nullptr;
    }
    void frame() {
        gEffectSystem->update(1.0f / 30.0f);
        gGraphicsSystem->renderFrame(1.0f / 30.0f);
        gCrowdTime += 1.0f / 30.0f;
    }
    FixtureScene scene;
    ModelCrowd crowd;
    AnchorHost host;
    std::vector<Anchor> flames;
};

// Median and 95th percentile of the frame time (target: 95th percentile at
// most 25 ms).
static void BM_200ModelsAnd2000ParticlesInAWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    ParticleTown town;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        town.frame();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["particles"] = double(gEffectSystem->counts().particles);
    std::sort(times.begin(), times.end());
    if (times.empty()) return;
    state.counters["p50_ms"] = times[times.size() / 2];
    state.counters["p95_ms"] = times[std::min(times.size() - 1, times.size() * 95 / 100)];
}
BENCHMARK(BM_200ModelsAnd2000ParticlesInAWindow)->Unit(benchmark::kMillisecond)->Iterations(200);

// The same town for 10,000 frames after a warm-up of 300 (ten seconds of
// play, past every particle's life, so the pools and the driver's buffers
// have grown): the resident set may not grow by more than 1 MB, a few
// hundred pages the allocator and the driver move about on their own, while
// a leak of 100 bytes a frame would already pass it. Its minutes in the window
// keep it out of the quick runs: THORNVALE_BENCH_LONG=1 registers it.
static void BM_ParticleTownKeepsItsResidentMemory(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: run under xvfb-run");
        return;
    }
    constexpr int32_t kWarmUp = 300, kFrames = 10000;
    constexpr long kToleranceKb = 1024;
    ParticleTown town;
    for (int32_t i = 0; i < kWarmUp; ++i) town.frame();
    long before = 0, after = 0;
    for (auto _ : state) {
        before = residentKilobytes();
        for (int32_t i = 0; i < kFrames; ++i) town.frame();
        after = residentKilobytes();
    }
    state.counters["particles"] = double(gEffectSystem->counts().particles);
    state.counters["rss_before_kb"] = double(before);
    state.counters["rss_growth_kb"] = double(after - before);
    if (before < 0 || after < 0)
        state.SkipWithError("VmRSS is not readable");
    else if (after - before > kToleranceKb)
        state.SkipWithError("the resident set grew over the frames");
}
static const bool gLongCases = [] {
    const char* wanted = std::getenv("THORNVALE_BENCH_LONG");
    if (wanted && std::strcmp(wanted, "1") == 0)
        benchmark::RegisterBenchmark("BM_ParticleTownKeepsItsResidentMemory", BM_ParticleTownKeepsItsResidentMemory)
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    return true;
}();
