// The sound system's frame with 200 busy channels on openal-soft's null
// output (target: under 0.2 ms), decoding the theme music (target: over
// 50 times real time), and the client weather's frame in steady hard rain
// with the sample content's weather keys (target: at most 2 us).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "client/WeatherClient.h"
#include "engine/core/CriticalSection.h"
#include "engine/data/Database.h"
#include "platform/linux/LinuxCriticalSection.h"
#include "sound/OpenALDriver.h"
#include "sound/SoundTestSupport.h"
#include "sound/VorbisStream.h"
#include "worldgen/AreaDefinition.h"
#include "worldgen/Level.h"
#include "worldgen/World.h"

using namespace soundtest;

namespace {
// 192 samples and 8 streams, every one looping and placed in the world.
struct BusySound {
    BusySound() {
        // The last argument, 0, keeps a value already in the environment, so a driver chosen
        // outside still wins. It has to be set before the driver below is made.
        setenv("ALSOFT_DRIVERS", "null", 0);
        // The rows' file system makes its lock before any platform row runs.
        CriticalSection::setFactory(&LinuxCriticalSection::make);
        rows = std::make_unique<SoundRows>(new OpenALDriver());
        rows->writeAsset("Sounds/loop.wav", contentFile("Sounds/Ambient/wind.wav"));
        rows->writeAsset("Sounds/theme.ogg", contentFile("Sounds/Music/theme.ogg"));
        const ResourceHandle sample = rows->load("Sounds/loop.wav");
        const ResourceHandle stream = rows->load("Sounds/theme.ogg");
        // The first 8 sounds share the stream's handle and the other 192 the sample's. They stand
        // on a grid of 20 columns, 30 units apart: number 47 is at x = 7 * 30 = 210, y = 2 * 30 =
        // 60.
        for (int32_t i = 0; i < 200; ++i) {
            const WorldPosition at{-1, float(i % 20) * 30.0f, float(i / 20) * 30.0f, true};
            gSoundSystem->playSound(-1, i < 8 ? stream : sample, -1, true, at, 0.0f, 0.0f);
        }
    }
    std::unique_ptr<SoundRows> rows;
};

void BM_SoundUpdate200Channels(benchmark::State& state) {
    BusySound sound;
    // After SkipWithError the timed loop runs no iteration, so a figure for fewer than 200
    // channels is never reported.
    if (sound.rows->channelsInUse() != 200) state.SkipWithError("not every channel plays");
    for (auto _ : state) gSoundSystem->update();
}
BENCHMARK(BM_SoundUpdate200Channels)->Unit(benchmark::kMicrosecond);

void BM_DecodeThemeMusic(benchmark::State& state) {
    const std::string file = contentFile("Sounds/Music/theme.ogg");
    // The source only points at the bytes of the string, which must therefore outlive every stream
    // opened on it.
    const StreamSource source{file.data(), int32_t(file.size())};
    std::vector<char> block(OpenALDriver::kDecodeBufferSize);
    double audioSeconds = 0.0;
    for (auto _ : state) {
        // A new stream per iteration starts the decoding from the beginning again; making and
        // opening it is part of the time measured.
        VorbisStream stream;
        stream.open(&source);
        // A result of 0 ends the loop; until then each call overwrites the same block.
        int64_t bytes = 0;
        while (const int32_t got = stream.decode(block.data(), int32_t(block.size()), false)) bytes += got;
        // Two bytes per value and one value per channel: at 44,100 Hz in stereo, 176,400 bytes are
        // one second.
        audioSeconds += double(bytes) / (double(stream.rate()) * 2.0 * stream.channels());
    }
    // Seconds of music decoded per second: the real-time factor.
    state.counters["realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeThemeMusic)->Unit(benchmark::kMillisecond);
// The sample content's "Weather" entry, its rain and thunder sounds, and a
// world of one level under full weather where the local player stands.
struct RainingWeather {
    // The entity callback, the player callback and setLocalPlayer must all agree on this number.
    static constexpr int32_t kHero = 7;
    RainingWeather() {
        setenv("ALSOFT_DRIVERS", "null", 0);
        CriticalSection::setFactory(&LinuxCriticalSection::make);
        rows = std::make_unique<SoundRows>(new OpenALDriver());
        for (const char* name : {"rainLight", "rainMedium", "rainHard", "thunder"}) {
            const std::string file = std::string("Sounds/Weather/") + name + ".wav";
            rows->writeAsset(file, contentFile(file));
        }
        const std::string system = contentFile("Database/system.gdb");
        // The leading newline makes the match start a line, and the entry ends at the first
        // closing brace alone on its line. With from = 10 and to = 50, the text copied starts at
        // 11 and is 42 characters long, up to the newline after the brace. If either search fails,
        // the entry stays empty and the benchmark reports it.
        const size_t from = system.find("\nWeather {");
        const size_t to = from == std::string::npos ? from : system.find("\n}\n", from);
        if (to != std::string::npos) entry = system.substr(from + 1, to + 3 - (from + 1));
        rows->writeAsset("Database/database.dbl", "weather.gdb 0\n");
        rows->writeAsset("Database/weather.gdb", entry);
        database = std::make_unique<Database>();
        gDatabase = database.get();
        gDatabase->load();
        area->weatherIntensityMult = 1.0f;
        auto level = std::make_unique<Level>();
        level->area = area.get();
        world->levels.push_back(std::move(level));
        world->levelCount = 1;
        gWorld = world.get();
        rows->client->entity = [](int32_t number, WorldPosition& position) {
            position = WorldPosition{0, 100.0f, 100.0f, true};
            return number == kHero;
        };
        rows->client->player = [](int32_t& number, WorldPosition& position) {
            number = kHero;
            position = WorldPosition{0, 100.0f, 100.0f, true};
            return true;
        };
        // Made only once the database, the world and the two callbacks are in place.
        weather = std::make_unique<WeatherClient>();
        gResourceSystem->waitUntilLoaded();
        weather->setLocalPlayer(true, kHero, 0);
        weather->setDayCounter(120);
        weather->setState(0.9f, 3.0f, 1.0f);
        // One update and one sound frame run before any timing, because the benchmark checks right
        // after construction that the hard rain is playing.
        weather->update(0.02f);
        rows->frame(20);
    }
    // The weather goes first, while the globals are still set. The level's area pointer is cleared
    // because this struct owns the area, and each global is cleared before its object is freed.
    ~RainingWeather() {
        weather.reset();
        world->levels.front()->area = nullptr;
        gWorld = nullptr;
        world.reset();
        gDatabase = nullptr;
        database.reset();
    }
    // Declared first and so destroyed last, after everything that was set up on top of it.
    std::unique_ptr<SoundRows> rows;
    std::string entry;
    std::unique_ptr<Database> database;
    std::unique_ptr<AreaDefinition> area = std::make_unique<AreaDefinition>();
    std::unique_ptr<World> world = std::make_unique<World>();
    std::unique_ptr<WeatherClient> weather;
};

void BM_WeatherClientUpdateInRain(benchmark::State& state) {
    RainingWeather rain;
    if (rain.entry.empty()) state.SkipWithError("no Weather entry in the content");
    // Testing isSet first keeps two unset handles with equal indexes from passing as a playing
    // loop.
    if (!rain.weather->currentRainSound().isSet() ||
        rain.weather->currentRainSound().index != rain.weather->hardRainSound().index)
        state.SkipWithError("the hard rain loop does not play");
    int64_t flashes = 0;
    for (auto _ : state) {
        rain.weather->update(0.02f);
        // Counts the timed updates that leave a flash pattern behind, as a plain total that grows
        // with the number of iterations.
        flashes += !rain.weather->flashPattern().empty();
    }
    state.SetLabel("steady hard rain (target <= 2 us)");
    state.counters["target_ns"] = 2000.0;
    state.counters["flash_frames"] = double(flashes);
    state.counters["rain_id"] = rain.weather->rainSoundId();
}
BENCHMARK(BM_WeatherClientUpdateInRain)->Unit(benchmark::kNanosecond);
}  // namespace
