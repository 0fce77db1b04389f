#pragma once
// What the sound tests share: sound files built byte by byte, a driver that
// records what the sound system asks of it, a clock the test moves, and the
// rows a sound lives with (files over a fresh tree, the resource loader, the
// random streams, the timer and the sound system).
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/TimerSystem.h"
#include "engine/files/TestFileTree.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/SoundResources.h"
#include "sound/SoundSystem.h"
#include "support/TestSupport.h"

namespace soundtest {

inline void put16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
inline void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A chunk: name, size, body and the pad byte after an odd body.
inline std::string chunk(const std::string& name, const std::string& body, bool pad = true) {
    std::string out = name;
    put32(out, uint32_t(body.size()));
    out += body;
    if (pad && body.size() % 2) out += '\0';
    return out;
}

inline std::string formatChunkBody(int32_t channels, int32_t rate, int32_t bits, int32_t tag = 1) {
    std::string body;
    put16(body, uint32_t(tag));
    put16(body, uint32_t(channels));
    put32(body, uint32_t(rate));
    put32(body, uint32_t(rate * channels * bits / 8));
    put16(body, uint32_t(channels * bits / 8));
    put16(body, uint32_t(bits));
    return body;
}

inline std::string riff(const std::string& chunks) {
    std::string out = "RIFF";
    put32(out, uint32_t(4 + chunks.size()));
    return out + "WAVE" + chunks;
}

// A plain RIFF WAVE file of `bytes` sample bytes counting up.
inline std::string waveFile(int32_t channels, int32_t bits, int32_t rate, int32_t bytes) {
    std::string samples;
    for (int32_t i = 0; i < bytes; ++i) samples += char(i & 0x7F);
    return riff(chunk("fmt ", formatChunkBody(channels, rate, bits)) + chunk("data", samples));
}

// The header pages of an Ogg Vorbis file (granule position 0): a stream that
// opens and holds no sound.
inline std::string oggHeadersOnly(const std::string& file) {
    std::string out;
    size_t at = 0;
    while (file.size() - at >= 27 && file.compare(at, 4, "OggS") == 0) {
        const size_t segments = static_cast<unsigned char>(file[at + 26]);
        if (file.size() - at < 27 + segments) break;
        size_t size = 27 + segments;
        for (size_t i = 0; i < segments; ++i) size += static_cast<unsigned char>(file[at + 27 + i]);
        bool header = true;
        for (size_t i = 6; i < 14; ++i) header = header && file[at + i] == 0;
        if (!header || file.size() - at < size) break;
        out += file.substr(at, size);
        at += size;
    }
    return out;
}

// The bytes of a file of the sample content.
inline std::string contentFile(const std::string& relative) {
    return readWholeFile(std::string(THORNVALE_SOURCE_DIR) + "/content/Assets/" + relative);
}

// A millisecond clock the test moves; each move advances the run clock.
class FakeTimer : public TimerSystem {
public:
    uint32_t currentTimeMs() override { return now; }
    void advance(uint32_t milliseconds) {
        now += milliseconds;
        updateRunClock(now);
    }
    uint32_t now = 1000;
};

// A driver of a few sources that plays nothing and remembers everything.
class FakeSoundDriver : public SoundDriver {
public:
    struct Source {
        bool playing = false;
        bool stream = false;
        bool pcm = false;
        SoundBuffer buffer = 0;
        float gain = -1.0f;
        float pitch = 0.0f;
        float minimum = 0.0f;
        bool loop = false;
        bool positioned = false;
        WorldPosition3 position;
        int32_t plays = 0;
        int32_t queued = 0;
    };

    explicit FakeSoundDriver(int32_t count) : sourceCount(count), sources(size_t(count)) {}
    ~FakeSoundDriver() override {
        if (deleted) *deleted = true;
    }

    bool init() override { return initWorks; }
    void shutdown() override { shutDown = true; }
    int32_t getChannelCount() override { return sourceCount; }
    void afterInit() override {}
    void setSpeakerType(int32_t index) override { speakerTypes.push_back(index); }
    float getCpuUsage() override { return 12.5f; }
    int32_t countPlaying() override {
        int32_t n = 0;
        for (const Source& s : sources) n += s.playing ? 1 : 0;
        return n;
    }
    void updateStreams() override { ++streamUpdates; }
    void setMasterGain(float gain) override { masterGains.push_back(gain); }
    void setListener(const WorldPosition3& position) override { listener = position; }
    void stopStream(int32_t source, StreamSource*) override { at(source).playing = false; }
    void stopSample(int32_t source) override { at(source).playing = false; }
    void setGain(int32_t source, float gain) override { at(source).gain = gain; }
    void setPosition(int32_t source, const WorldPosition3& position) override {
        at(source).positioned = true;
        at(source).position = position;
    }
    void setDistances(int32_t source, float minimum, float) override { at(source).minimum = minimum; }
    void setPitch(int32_t source, int32_t, float pitch) override { at(source).pitch = pitch; }
    bool isPlaying(int32_t source) override { return at(source).playing; }
    void setLooping(int32_t source, bool loop) override { at(source).loop = loop; }
    void setStreamLooping(int32_t source, StreamSource*, bool loop) override { at(source).loop = loop; }
    SoundBuffer createBuffer(const void*, int32_t, const WaveDescription& wave) override {
        if ((wave.channels != 1 && wave.channels != 2) || (wave.bitsPerSample != 8 && wave.bitsPerSample != 16))
            return 0;
        std::lock_guard<std::mutex> guard(lock);
        return ++buffersMade;
    }
    StreamSource* createStreamSource(const char* data, int32_t size) override { return new StreamSource{data, size}; }
    int32_t prepareSample(int32_t source, SoundBuffer) override {
        Source& s = at(source);
        s = Source{};
        return source;
    }
    int32_t prepareStream(int32_t source, StreamSource*) override {
        Source& s = at(source);
        s = Source{};
        return source;
    }
    void playSample(int32_t source, SoundBuffer buffer) override {
        Source& s = at(source);
        s.playing = true;
        s.buffer = buffer;
        ++s.plays;
        played.push_back(source);
    }
    void playStream(int32_t source, StreamSource*) override {
        Source& s = at(source);
        s.playing = true;
        s.stream = true;
        ++s.plays;
        played.push_back(source);
    }
    void deleteBuffer(SoundBuffer) override {}
    void freeStreamSource(StreamSource* stream) override { delete stream; }
    bool pause(int32_t) override { return true; }
    bool resume(int32_t) override { return true; }
    SourceRange channelRange(int32_t type) override { return sourceRangeForType(type, sourceCount); }
    bool allowsSharedStreams() override { return true; }
    bool isPositional(int32_t type) override {
        return type == SoundTypePositional || type == SoundTypeStream || type == SoundTypeDialog;
    }
    int32_t openPcmStream(int32_t source, int32_t, int32_t) override {
        Source& s = at(source);
        s = Source{};
        s.pcm = true;
        return source;
    }
    void beginPcmStream(int32_t) override {}
    bool pcmStreamNeedsData(int32_t source) override { return at(source).pcm && at(source).queued < 16; }
    int32_t queuePcmData(int32_t source, const int16_t*, int32_t frames) override {
        Source& s = at(source);
        if (!s.pcm || s.queued >= 16) return 0;
        ++s.queued;
        s.playing = true;
        return frames;
    }
    double pcmStreamPosition(int32_t source) override { return at(source).queued * 0.5; }
    void stopPcmStream(int32_t source) override {
        at(source).pcm = false;
        at(source).playing = false;
        ++pcmStops;
    }

    Source& at(int32_t source) { return source >= 0 && source < sourceCount ? sources[size_t(source)] : spare; }

    int32_t sourceCount;
    std::vector<Source> sources;
    Source spare;
    bool initWorks = true;
    bool shutDown = false;
    bool* deleted = nullptr;
    std::mutex lock;
    SoundBuffer buffersMade = 0;
    std::vector<int32_t> speakerTypes;
    std::vector<float> masterGains;
    std::vector<int32_t> played;  // sources, in the order they started
    WorldPosition3 listener;
    int32_t streamUpdates = 0;
    int32_t pcmStops = 0;
};

// Files over a fresh tree, the console, the random streams (seeded), the
// timer, the resource loader (running) and the sound system on a fake
// driver of `sources` sources (or on the driver given), with the sound kinds
// registered.
class SoundRows {
public:
    explicit SoundRows(int32_t sources = 10, std::vector<std::string> moreRows = {}, SoundDriver* given = nullptr)
        : SoundRows(makeTempFolder("thornvale-sound-"), sources, std::move(moreRows), given) {}
    explicit SoundRows(SoundDriver* given) : SoundRows(0, {}, given) {}
    ~SoundRows() {
        SoundSystem::hooks = SoundSystem::Hooks{};
        client.reset();
        if (gResourceSystem && gResourceSystem->isRunning()) {
            gResourceSystem->setExiting();
            while (gResourceSystem->isRunning()) std::this_thread::yield();
        }
    }

    bool writeAsset(const std::string& relative, const std::string& bytes) const {
        return writeWholeFile(root + "/Assets/" + relative, bytes);
    }
    // Requests a file and waits until it is loaded.
    ResourceHandle load(const std::string& name) const {
        ResourceHandle handle;
        gResourceSystem->request(name, handle);
        gResourceSystem->waitUntilLoaded();
        return handle;
    }
    // Moves the clock and runs one frame of the sound system.
    void frame(uint32_t milliseconds = 20) {
        timer->advance(milliseconds);
        gSoundSystem->update();
    }
    void setVar(const std::string& name, const std::string& value) { gUserVarSystem->setTextByName(name, value); }
    // The channel a source plays for; null when the source is free.
    SoundChannel* channelOf(int32_t source) const {
        const int32_t owner = gSoundSystem->sourceOwners[size_t(source)];
        return owner < 0 ? nullptr : &gSoundSystem->channels[size_t(owner)];
    }
    int32_t channelsInUse() const {
        int32_t n = 0;
        for (const SoundChannel& channel : gSoundSystem->channels) n += channel.inUse ? 1 : 0;
        return n;
    }

    const std::string root;
    TreeFileSystem* const fs;
    FakeTimer* const timer;
    FakeSoundDriver* const driver;  // null on a given driver
    SystemsEnvironment env;
    // What the game client answers the sound: nothing until a test sets it.
    std::unique_ptr<TestClient> client = std::make_unique<TestClient>();

private:
    SoundRows(const std::string& treeRoot, int32_t sources, std::vector<std::string> moreRows, SoundDriver* given)
        : root(treeRoot),
          fs(new TreeFileSystem(treeRoot)),
          timer(new FakeTimer()),
          driver(given ? nullptr : new FakeSoundDriver(sources)),
          env(SystemsSetup{.base = treeRoot,
                           .ownsBase = true,
                           .prefix = "thornvale-sound-",
                           .enterBase = false,
                           .dialogs = false,
                           .fileSystem = fs,
                           .timer = timer,
                           .console = true,
                           .registerCommands = true,
                           .random = true,
                           .rows = withSoundRows(std::move(moreRows)),
                           .steps = {"resources.register", "sound.register"}}) {
        createFolders(root + "/Assets");
        timer->advance(0);
        // The driver is the test's: the sound row's start step is not run.
        if (!gSoundSystem->initialize(given ? given : driver)) ADD_FAILURE() << "the sound system did not start";
    }
    static std::vector<std::string> withSoundRows(std::vector<std::string> rows) {
        rows.insert(rows.begin(), {"timer", "resources", "sound"});
        return rows;
    }
};

}  // namespace soundtest
