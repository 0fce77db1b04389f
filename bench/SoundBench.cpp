// The sound system's frame with 200 busy channels on openal-soft's null
// output (target: under 0.2 ms), and decoding the theme music (target: over
// 50 times real time).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/CriticalSection.h"
#include "platform/linux/LinuxCriticalSection.h"
#include "sound/OpenALDriver.h"
#include "sound/SoundTestSupport.h"
#include "sound/VorbisStream.h"

using namespace soundtest;

namespace {
// 192 samples and 8 streams, every one looping and placed in the world.
struct BusySound {
    BusySound() {
        setenv("ALSOFT_DRIVERS", "null", 0);
        // The rows' file system makes its lock before any platform row runs.
        CriticalSection::setFactory(&LinuxCriticalSection::make);
        rows = std::make_unique<SoundRows>(new OpenALDriver());
        rows->writeAsset("Sounds/loop.wav", contentFile("Sounds/Ambient/wind.wav"));
        rows->writeAsset("Sounds/theme.ogg", contentFile("Sounds/Music/theme.ogg"));
        const ResourceHandle sample = rows->load("Sounds/loop.wav");
        const ResourceHandle stream = rows->load("Sounds/theme.ogg");
        for (int32_t i = 0; i < 200; ++i) {
            const WorldPosition at{-1, float(i % 20) * 30.0f, float(i / 20) * 30.0f, true};
            gSoundSystem->playSound(-1, i < 8 ? stream : sample, -1, true, at, 0.0f, 0.0f);
        }
    }
    std::unique_ptr<SoundRows> rows;
};

void BM_SoundUpdate200Channels(benchmark::State& state) {
    BusySound sound;
    if (sound.rows->channelsInUse() != 200) state.SkipWithError("not every channel plays");
    for (auto _ : state) gSoundSystem->update();
}
BENCHMARK(BM_SoundUpdate200Channels)->Unit(benchmark::kMicrosecond);

void BM_DecodeThemeMusic(benchmark::State& state) {
    const std::string file = contentFile("Sounds/Music/theme.ogg");
    const StreamSource source{file.data(), int32_t(file.size())};
    std::vector<char> block(OpenALDriver::kDecodeBufferSize);
    double audioSeconds = 0.0;
    for (auto _ : state) {
        VorbisStream stream;
        stream.open(&source);
        int64_t bytes = 0;
        while (const int32_t got = stream.decode(block.data(), int32_t(block.size()), false)) bytes += got;
        audioSeconds += double(bytes) / (double(stream.rate()) * 2.0 * stream.channels());
    }
    // Seconds of music decoded per second: the real-time factor.
    state.counters["realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeThemeMusic)->Unit(benchmark::kMillisecond);
}  // namespace
