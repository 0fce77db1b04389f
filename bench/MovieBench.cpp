// The movie player's costs: converting a 1280 x 720 4:2:0 picture to RGBA
// (target: at most 3 ms), decoding the 2 s test clip with the player on a
// clock that moves a 24th of a second per update (target: at least 10 times
// faster than real time, reported as speed), and the allocations of the
// updates once the clip plays (target: none; the benchmark fails itself
// otherwise).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Memory.h"
#include "engine/core/TimerSystem.h"
#include "graphics/movie/MoviePlayer.h"
#include "support/TestSupport.h"

namespace {

const std::string kClip = std::string(THORNVALE_SOURCE_DIR) + "/tests/fixtures/movie/clip-420.ogv";

class StepTimer : public TimerSystem {
public:
    uint32_t currentTimeMs() override { return now; }
    uint32_t now = 0;
};

// The file system over a temporary folder holding the clip under
// Assets/Movies, and the step timer.
struct ClipRig {
    ClipRig()
        : timer(*new StepTimer()),
          env(SystemsSetup{
              .base = makeTempFolder("thornvale-movie-bench-"), .ownsBase = true, .timer = &timer, .rows = {"timer"}}) {
        env.writeFile("Assets/Movies/clip.ogv", readWholeFile(kClip));
    }
    // The timer row owns it.
    StepTimer& timer;
    SystemsEnvironment env;
};

}  // namespace

static void BM_ConvertA720pFrame(benchmark::State& state) {
    const int32_t width = 1280, height = 720;
    std::vector<uint8_t> luma(size_t(width) * height), cb(size_t(width / 2) * (height / 2)), cr(cb.size());
    for (size_t i = 0; i < luma.size(); ++i) luma[i] = uint8_t(16 + i * 7 % 220);
    for (size_t i = 0; i < cb.size(); ++i) {
        cb[i] = uint8_t(16 + i * 3 % 224);
        cr[i] = uint8_t(16 + i * 5 % 224);
    }
    th_ycbcr_buffer planes;
    planes[0] = {width, height, width, luma.data()};
    planes[1] = {width / 2, height / 2, width / 2, cb.data()};
    planes[2] = {width / 2, height / 2, width / 2, cr.data()};
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (auto _ : state) {
        convertYCbCrToRgba(planes, width, height, TH_PF_420, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ConvertA720pFrame)->Unit(benchmark::kMillisecond);

static void BM_DecodeTheTwoSecondClip(benchmark::State& state) {
    ClipRig rig;
    int64_t frames = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        MoviePlayer player;
        rig.timer.now = 0;
        const auto start = std::chrono::steady_clock::now();
        player.openMovie("Movies/clip.ogv");
        while (player.playing()) {
            rig.timer.now += 42;
            player.update(1.0f / 24.0f);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += player.framesDrawn();
    }
    if (frames == 0) state.SkipWithError("no frame was decoded");
    // Clip seconds decoded per second of work.
    state.counters["speed"] = double(frames) / 24.0 / seconds;
}
BENCHMARK(BM_DecodeTheTwoSecondClip)->Unit(benchmark::kMillisecond);

static void BM_PlayingAllocatesNothing(benchmark::State& state) {
    ClipRig rig;
    int64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MoviePlayer player;
        rig.timer.now = 0;
        player.openMovie("Movies/clip.ogv");
        // The first updates size the decoders' buffers.
        for (int i = 0; i < 6; ++i) {
            rig.timer.now += 42;
            player.update(1.0f / 24.0f);
        }
        state.ResumeTiming();
        for (int i = 0; i < 36 && player.playing(); ++i) {
            rig.timer.now += 42;
            const int64_t before = MemorySystem::stats(MemoryTotal).allocations;
            player.update(1.0f / 24.0f);
            allocations += MemorySystem::stats(MemoryTotal).allocations - before;
        }
    }
    state.counters["allocations"] = double(allocations);
    if (allocations != 0) state.SkipWithError("an update while playing allocated");
}
BENCHMARK(BM_PlayingAllocatesNothing)->Unit(benchmark::kMillisecond);
