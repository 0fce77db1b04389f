// One fuzz input as a movie file of the asset folder: the player opens it
// and runs 50 updates on a clock that moves a 24th of a second each (no
// sound, no graphics: the pictures run on the timer). Nothing here may
// crash, hang or trip a sanitizer, and the player's buffers stay within what
// the frame-size bound allows.
#include <cstdint>
#include <vector>

#include "engine/core/TimerSystem.h"
#include "fuzz/FuzzSupport.h"
#include "graphics/movie/MoviePlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
class StepTimer : public TimerSystem {
public:
    uint32_t currentTimeMs() override { return now; }
    uint32_t now = 0;
};
}  // namespace

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* clip : {"clip-420.ogv", "clip-422.ogv", "clip-444.ogv", "clip-silent.ogv", "cut-in-headers.ogv",
                             "cut-mid-stream.ogv"})
        seeds.push_back(sourceFile(std::string("tests/fixtures/movie/") + clip));
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzSetUp();
    static StepTimer timer;
    gTimerSystem = &timer;
    fuzzWriteFile("Assets/Movies/fuzz.ogv", data, size);
    MoviePlayer player;
    player.openMovie("Movies/fuzz.ogv");
    const size_t largest = size_t(MovieStream::kMaxFrameSide) * MovieStream::kMaxFrameSide * 4;
    for (int i = 0; i < 50 && player.playing(); ++i) {
        timer.now += 42;
        player.update(1.0f / 24.0f);
        if (player.frameBuffer().size() > largest) fuzzFail("a frame buffer past the bound");
    }
    player.shutdown();
    gTimerSystem = nullptr;
    return 0;
}
