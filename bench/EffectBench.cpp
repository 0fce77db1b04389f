// The effects of a busy frame on fixture anchors that walk circles: 100
// instances (80 particle effects with about 2,000 live particles that
// bounce, fade and follow their tags, 10 beams, 10 swipes). Targets in
// Release: the update under 0.5 ms, queueing under 0.3 ms, and no
// allocation in a frame once 60 frames have grown the pools.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "WindowlessGraphics.h"
#include "engine/core/Memory.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/effects/EffectSystem.h"
#include "support/EffectAnchors.h"
#include "support/TestSupport.h"

namespace {
// The anchors are shared out in this order: 0 to 79 carry particle effects, 80 to 89 beams, 90 to
// 99 swipes. At 31 a second for 0.8 s, 80 effects hold about 1,984 particles.
constexpr int32_t kEffects = 80, kBeams = 10, kSwipes = 10;
constexpr float kStep = 1.0f / 60.0f;

// The member order matters: env comes first, so the systems run before the host and anchors are
// made and outlive them on the way down.
struct EffectRig {
    EffectRig()
        : env(SystemsSetup{.graphics = new WindowlessGraphics(),
                           .console = true,
                           .rows = {"resources", "shaders", "graphics", "effects"},
                           .steps = {"shaders.register", "graphics.register", "effects.register"}}),
          anchors(size_t(kEffects + kBeams + kSwipes)) {
        // 31 a second living 0.8 s: about 25 live each, steady within the warm-up.
        env.writeFile("Assets/Effects/bench.eff",
                      "spawnRate 31\nmaxAge 0.8\nfade\nlinked\nbounce\nbounceHeight 5\nmaxBounces 3\n"
                      "velocity crand 30 crand 30 randRange -60 -20\naccel 0 0 -200\ntexture white.tga\n");
        // A changeTime of 0.05 s is three steps of kStep.
        env.writeFile("Assets/Effects/bench.bem",
                      "numSegments 8\nminOffset 2\nmaxOffset 6\nchangeTime 0.05\n"
                      "texture white.tga\n");
        env.writeFile("Assets/Effects/bench.swp", "updateTime 0.02\nmaxAge 0.3\ntexture white.tga\n");
        // The global points into this rig, so only one rig may live at a time.
        gEffectHost = &host;
        for (int32_t i = 0; i < kEffects; ++i)
            gEffectSystem->startLoopingEffect(&anchors[size_t(i)], "bench.eff", "root");
        for (int32_t i = 0; i < kBeams; ++i)
            gEffectSystem->startBeam(&anchors[size_t(kEffects + i)], "root", "bench.bem");
        for (int32_t i = 0; i < kSwipes; ++i)
            gEffectSystem->startSwipe(&anchors[size_t(kEffects + kBeams + i)], "bench.swp", "tag_a", "tag_b", "");
        // Loading ends here, so its work and allocations cannot fall into the measured frames.
        gResourceSystem->waitUntilLoaded();
    }
    // The body runs before the members are destroyed, so the effects shut down while the anchors
    // they were started on still exist.
    ~EffectRig() {
        gEffectSystem->shutdown();
        gEffectHost = nullptr;
    }
    // Every anchor a step further round its circle.
    void walk() {
        ++frame;
        for (size_t i = 0; i < anchors.size(); ++i) {
            // A full circle takes about 126 frames, and the index shifts each anchor's phase.
            // Centres lie on a grid ten wide: anchor 37 circles around (780, 620).
            const float angle = float(frame) * 0.05f + float(i);
            anchors[i].at.x = 500.0f + float(i % 10) * 40.0f + std::cos(angle) * 20.0f;
            anchors[i].at.y = 500.0f + float(i / 10) * 40.0f + std::sin(angle) * 20.0f;
        }
    }
    void step() {
        walk();
        gEffectSystem->update(kStep);
    }
    void queue() {
        // Emptied first, so the queue holds one frame's surfaces instead of growing with each
        // call.
        gGraphicsSystem->clearRenderQueue();
        gEffectSystem->queueSurfaces();
    }

    SystemsEnvironment env;
    AnchorHost host;
    std::vector<Anchor> anchors;
    int64_t frame = 0;
};

void reportAndCheck(benchmark::State& state, int64_t allocations) {
    const EffectCounts c = gEffectSystem->counts();
    state.counters["particles"] = double(c.particles);
    state.counters["swipePoints"] = double(c.swipePoints);
    state.counters["allocations"] = double(allocations);
    // A single allocation in the whole run fails the benchmark.
    if (allocations != 0) state.SkipWithError("a frame after the warm-up allocated");
}
}  // namespace

static void BM_EffectUpdate(benchmark::State& state) {
    EffectRig rig;
    // Sixty steps are one second, longer than a particle's 0.8 s or a swipe's 0.3 s, so the counts
    // have levelled off. Queueing is warmed up as well.
    for (int i = 0; i < 60; ++i) {
        rig.step();
        rig.queue();
    }
    int64_t allocations = 0;
    for (auto _ : state) {
        // The allocation total is cumulative, so the difference around the step counts that step
        // alone.
        const int64_t before = MemorySystem::stats(MemoryTotal).allocations;
        rig.step();
        allocations += MemorySystem::stats(MemoryTotal).allocations - before;
    }
    reportAndCheck(state, allocations);
}
BENCHMARK(BM_EffectUpdate)->Unit(benchmark::kMillisecond);

static void BM_EffectQueue(benchmark::State& state) {
    EffectRig rig;
    for (int i = 0; i < 60; ++i) {
        rig.step();
        rig.queue();
    }
    int64_t allocations = 0;
    // The effects are not stepped here, so every iteration queues the same frame again.
    for (auto _ : state) {
        const int64_t before = MemorySystem::stats(MemoryTotal).allocations;
        rig.queue();
        allocations += MemorySystem::stats(MemoryTotal).allocations - before;
    }
    // The queue is emptied while the effects that filled it still exist; the rig shuts them down
    // on return.
    gGraphicsSystem->clearRenderQueue();
    reportAndCheck(state, allocations);
}
BENCHMARK(BM_EffectQueue)->Unit(benchmark::kMillisecond);
