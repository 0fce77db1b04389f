// The OpenAL driver on openal-soft's wave writer: what the sound system plays
// reaches a WAV file, which these tests read back. openal-soft reads its
// configuration once per process, so every test of this program writes
// through the same configuration: ten sources, 16-bit stereo at 44.1 kHz,
// into one file in a folder of the process.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "sound/LevelSoundBankResource.h"
#include "sound/OpenALDriver.h"
#include "sound/SoundTestSupport.h"
#include "sound/WaveFile.h"

using namespace soundtest;
using Clock = std::chrono::steady_clock;

namespace {
constexpr int32_t kOutputRate = 44100;

// The process's output: made before openal-soft first reads its settings.
struct WaveOutput {
    static WaveOutput& get() {
        static WaveOutput output;
        return output;
    }
    WaveOutput() : folder(makeTempFolder("thornvale-wave-")) {
        file = folder + "/out.wav";
        const std::string conf = folder + "/alsoft.conf";
        writeWholeFile(conf,
                       "[general]\nsample-type = int16\nchannels = stereo\nfrequency = 44100\nhrtf = false\n"
                       "stereo-mode = speakers\nsources = 10\nperiod_size = 512\n[wave]\nfile = " +
                           file + "\n");
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
    }
    ~WaveOutput() { removeTempFolder(folder); }
    std::string folder;
    std::string file;
};

// What the writer wrote, after the device closed.
struct Recording {
    explicit Recording(const std::string& path) {
        bytes = readWholeFile(path);
        WaveData wave;
        if (readWave(bytes.data(), int32_t(bytes.size()), wave) != WaveResult::Ok || wave.bitsPerSample != 16 ||
            wave.channels != 2)
            return;
        frames = wave.sampleCount / 2;
        samples.resize(size_t(wave.sampleCount));
        for (size_t i = 0; i < samples.size(); ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(wave.samples + 2 * i);
            samples[i] = int16_t(uint16_t(p[0] | p[1] << 8));
        }
    }
    double seconds() const { return double(frames) / kOutputRate; }
    // Root mean square of one channel (0 left, 1 right) over a window, in 1/32768.
    double rms(double from, double to, int channel) const {
        const int64_t a = std::clamp<int64_t>(int64_t(from * kOutputRate), 0, frames);
        const int64_t b = std::clamp<int64_t>(int64_t(to * kOutputRate), 0, frames);
        double sum = 0.0;
        for (int64_t i = a; i < b; ++i)
            sum += double(samples[size_t(2 * i + channel)]) * samples[size_t(2 * i + channel)];
        return b > a ? std::sqrt(sum / double(b - a)) / 32768.0 : 0.0;
    }
    // The amplitude of one frequency in a window (Goertzel), in 1/32768.
    double tone(double from, double to, int channel, double hertz) const {
        const int64_t a = std::clamp<int64_t>(int64_t(from * kOutputRate), 0, frames);
        const int64_t b = std::clamp<int64_t>(int64_t(to * kOutputRate), 0, frames);
        const double w = 2.0 * M_PI * hertz / kOutputRate;
        double s1 = 0.0, s2 = 0.0;
        for (int64_t i = a; i < b; ++i) {
            const double s = double(samples[size_t(2 * i + channel)]) / 32768.0 + 2.0 * std::cos(w) * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2;
        return b > a ? 2.0 * std::sqrt(std::max(power, 0.0)) / double(b - a) : 0.0;
    }
    // Runs of 10 ms blocks louder than the threshold: start and end seconds.
    std::vector<std::pair<double, double>> loudRuns(double threshold) const {
        std::vector<std::pair<double, double>> runs;
        const double block = 0.01;
        bool inRun = false;
        for (double t = 0.0; t + block <= seconds(); t += block) {
            const bool loud = std::max(rms(t, t + block, 0), rms(t, t + block, 1)) > threshold;
            if (loud && !inRun) runs.emplace_back(t, t + block);
            if (loud) runs.back().second = t + block;
            inRun = loud;
        }
        return runs;
    }

    std::string bytes;
    int64_t frames = 0;
    std::vector<int16_t> samples;
};

// A sine of 16 bits, mono or with the right channel silent.
std::string toneWave(int32_t channels, int32_t bits, double hertz, double seconds, double amplitude) {
    const int32_t rate = 22050;
    const int32_t frames = int32_t(seconds * rate);
    std::string data;
    for (int32_t i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2.0 * M_PI * hertz * i / rate);
        for (int32_t c = 0; c < channels; ++c) {
            const double s = c == 0 ? v : 0.0;
            if (bits == 8)
                data += char(uint8_t(std::lround(s * 127.0) + 128));
            else
                put16(data, uint16_t(int16_t(std::lround(s * 32767.0))));
        }
    }
    return riff(chunk("fmt ", formatChunkBody(channels, rate, bits)) + chunk("data", data));
}

// The sound system on the OpenAL driver; the recording is read once the
// device has closed, after the rows went.
struct Output {
    Output() : wave(WaveOutput::get()), driver(new OpenALDriver()), rows(std::make_unique<SoundRows>(driver)) {
        start = Clock::now();
    }
    double now() const { return std::chrono::duration<double>(Clock::now() - start).count(); }
    // Frames of the sound system every 10 ms for the seconds.
    void run(double seconds, const std::function<void()>& beforeFrame = {}) {
        const double until = now() + seconds;
        while (now() < until) {
            if (beforeFrame) beforeFrame();
            rows->frame(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Where the recording stands now, in seconds from its start: the
    // device's clock counts what the writer mixed, so a writer that a loaded
    // machine starves and that then catches up moves the marks with it,
    // where the wall clock would not.
    double mark() const {
        ALCdevice* device = alcGetContextsDevice(alcGetCurrentContext());
        auto clock = device
                         ? reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"))
                         : nullptr;
        ALCint64SOFT nanoseconds = 0;
        if (clock) clock(device, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
        return double(nanoseconds) / 1e9;
    }
    // The file ends when the device closes.
    Recording finish() {
        rows.reset();
        return Recording(wave.file);
    }

    WaveOutput& wave;
    OpenALDriver* driver;
    std::unique_ptr<SoundRows> rows;
    Clock::time_point start;
};

ALint sourceState(ALuint source) {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}
}  // namespace

TEST(SoundOutput, SamplesThenMusicReachTheOutputInTheirWindows) {
    Output out;
    ASSERT_EQ(gSoundSystem->sourceCount, 10);
    out.rows->writeAsset("Sounds/mono.wav", toneWave(1, 16, 440.0, 0.5, 0.5));
    out.rows->writeAsset("Sounds/stereo.wav", toneWave(2, 8, 660.0, 0.5, 0.5));
    out.rows->writeAsset("Sounds/Music/theme.ogg", contentFile("Sounds/Music/theme.ogg"));
    ResourceHandle mono = out.rows->load("Sounds/mono.wav");
    ResourceHandle stereo = out.rows->load("Sounds/stereo.wav");
    ResourceHandle music = out.rows->load("Sounds/Music/theme.ogg");
    out.run(0.3);
    const double monoAt = out.mark();
    gSoundSystem->playSound(-1, mono, -1, false, WorldPosition{}, 0.0f, 0.0f);
    out.run(0.8);
    const double stereoAt = out.mark();
    gSoundSystem->playSound(-1, stereo, -1, false, WorldPosition{}, 0.0f, 0.0f);
    out.run(0.8);
    const double musicAt = out.mark();
    gSoundSystem->playMusic(music, 0.0f, 1.0f);
    out.run(1.0);
    const double musicEnd = out.mark();
    Recording rec = out.finish();
    ASSERT_GT(rec.frames, 0) << "no recording in " << out.wave.file;
    ASSERT_GT(musicEnd, 2.5) << "the device's clock";
    EXPECT_GE(rec.seconds(), musicEnd - 0.1);

    const std::vector<std::pair<double, double>> runs = rec.loudRuns(0.02);
    ASSERT_EQ(runs.size(), 3u);
    const double played[3] = {monoAt, stereoAt, musicAt};
    for (int i = 0; i < 3; ++i) {
        // Mixed no earlier than started, and not much later.
        EXPECT_GT(runs[size_t(i)].first, played[i] - 0.1) << i;
        EXPECT_LT(runs[size_t(i)].first, played[i] + 0.3) << i;
    }
    EXPECT_NEAR(runs[0].second - runs[0].first, 0.5, 0.05);
    EXPECT_NEAR(runs[1].second - runs[1].first, 0.5, 0.05);
    // The mono sample sounds from straight ahead: both ears alike.
    const double a = runs[0].first + 0.1, b = runs[0].second - 0.1;
    EXPECT_GT(rec.tone(a, b, 0, 440.0), 0.1);
    EXPECT_NEAR(rec.tone(a, b, 0, 440.0), rec.tone(a, b, 1, 440.0), 0.02);
    // The stereo sample keeps its channels: the right one is silent.
    const double c = runs[1].first + 0.1, d = runs[1].second - 0.1;
    EXPECT_GT(rec.tone(c, d, 0, 660.0), 0.1);
    EXPECT_LT(rec.rms(c, d, 1), 0.01);
    // The music plays on both channels to the end.
    EXPECT_GT(rec.rms(runs[2].first + 0.1, runs[2].second, 0), 0.05);
    EXPECT_GT(rec.rms(runs[2].first + 0.1, runs[2].second, 1), 0.05);
    EXPECT_GT(runs[2].second, musicEnd - 0.3);
}

// The writer never rests, however long nothing plays: a rest would leave a
// gap in the recording, and the writer would go on over its own header.
TEST(SoundOutput, TheWaveWriterPlaysOnThroughSilenceAndKeepsItsHeader) {
    Output out;
    out.rows->writeAsset("Sounds/mono.wav", toneWave(1, 16, 440.0, 0.3, 0.5));
    ResourceHandle mono = out.rows->load("Sounds/mono.wav");
    // Longer than the second of silence after which a device rests.
    out.run(1.6);
    EXPECT_FALSE(out.driver->deviceResting());
    gSoundSystem->playSound(-1, mono, -1, false, WorldPosition{}, 0.0f, 0.0f);
    out.run(0.6);
    const double end = out.now();
    Recording rec = out.finish();
    ASSERT_GT(rec.frames, 0) << "no recording in " << out.wave.file;
    EXPECT_GE(rec.seconds(), end - 0.1);
    // The tone once, whole, after the silence.
    const std::vector<std::pair<double, double>> runs = rec.loudRuns(0.02);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_GT(runs[0].first, 1.0);
    EXPECT_NEAR(runs[0].second - runs[0].first, 0.3, 0.05);
}

TEST(SoundOutput, MusicVolumeHalvesTheMusicAndLeavesAnEffectAlone) {
    Output out;
    // A 3 kHz tone that loops without a seam; the theme's A2 pad stays at 110 Hz.
    out.rows->writeAsset("Sounds/tone.wav", toneWave(1, 16, 3000.0, 1.0, 0.2));
    out.rows->writeAsset("Sounds/Music/theme.ogg", contentFile("Sounds/Music/theme.ogg"));
    ResourceHandle tone = out.rows->load("Sounds/tone.wav");
    ResourceHandle music = out.rows->load("Sounds/Music/theme.ogg");
    gSoundSystem->playMusic(music, 0.0f, 1.0f);
    gSoundSystem->playSound(-1, tone, -1, true, WorldPosition{}, 0.0f, 0.0f);
    out.run(0.2);
    const double fullFrom = out.mark();
    out.run(1.0);
    const double fullTo = out.mark();
    out.rows->setVar("s_volumeMusic", "0.5");
    out.run(0.1);
    const double halfFrom = out.mark();
    out.run(1.0);
    const double halfTo = out.mark();
    // A second playMusic moves to the other music channel and source.
    gSoundSystem->playMusic(music, 0.0f, 1.0f);
    EXPECT_EQ(gSoundSystem->musicChannel, 1);
    EXPECT_EQ(gSoundSystem->sourceOwners[1], 1);
    EXPECT_EQ(sourceState(out.driver->sourceName(1)), AL_PLAYING);
    EXPECT_NE(sourceState(out.driver->sourceName(0)), AL_PLAYING);
    Recording rec = out.finish();
    ASSERT_GT(rec.frames, 0);
    // Windows a little inside the measured spans, for the mixer's lag.
    const double fullA = fullFrom + 0.1, fullB = fullTo - 0.25;
    const double halfA = halfFrom + 0.25, halfB = halfTo - 0.1;
    const double musicFull = rec.tone(fullA, fullB, 0, 110.0);
    const double musicHalf = rec.tone(halfA, halfB, 0, 110.0);
    const double effectFull = rec.tone(fullA, fullB, 0, 3000.0);
    const double effectHalf = rec.tone(halfA, halfB, 0, 3000.0);
    ASSERT_GT(musicFull, 0.01);
    ASSERT_GT(effectFull, 0.05);
    EXPECT_NEAR(musicHalf / musicFull, 0.5, 0.05);
    EXPECT_NEAR(effectHalf / effectFull, 1.0, 0.1);
}

TEST(SoundOutput, ALoopingStreamGoesOnWithoutAGapAndOneThatEndsStops) {
    Output out;
    out.rows->writeAsset("Sounds/debugBeep.ogg", contentFile("Sounds/debugBeep.ogg"));
    ResourceHandle beep = out.rows->load("Sounds/debugBeep.ogg");
    out.run(0.2);
    // Looping: a beep every 0.2 s, its length, for well past the four
    // buffers first queued.
    SoundChannel* channel = gSoundSystem->findFreeChannel();
    gSoundSystem->startSound(WorldPosition{}, channel, beep, -1, 1, true, 0.0f, 0.0f);
    // Each time the stream ran dry before its refill came (the machine
    // starved the test, not a seam) the driver starts it again.
    const int32_t restartsBefore = out.driver->dryRestarts();
    out.run(1.5);
    const int32_t dryRestarts = out.driver->dryRestarts() - restartsBefore;
    channel->stop();
    EXPECT_EQ(out.driver->pooledBuffers(), 4u);
    out.run(0.3);
    // Not looping: it stops by itself once its buffers have played.
    SoundChannel* once = gSoundSystem->findFreeChannel();
    gSoundSystem->startSound(WorldPosition{}, once, beep, -1, 2, false, 0.0f, 0.0f);
    EXPECT_TRUE(once->inUse);
    out.run(0.6);
    EXPECT_FALSE(once->inUse);
    Recording rec = out.finish();
    // The beep's envelope rises from silence: each rise is one beep.
    std::vector<double> rises;
    for (const auto& run : rec.loudRuns(0.05)) rises.push_back(run.first);
    // A starved stream also loses beeps to its gaps.
    ASSERT_GE(rises.size(), dryRestarts > 0 ? 4u : 8u);
    // A gap at the seam, or a beep lost there, makes a late rise; only a
    // queue that ran dry may excuse one, or two when the gap split a beep.
    int32_t onTime = 0, late = 0;
    for (size_t i = 1; i + 1 < rises.size(); ++i) ++(std::fabs(rises[i] - rises[i - 1] - 0.2) <= 0.015 ? onTime : late);
    EXPECT_GE(onTime, 1);
    EXPECT_LE(late, 2 * dryRestarts);
    // The last one stood alone, 0.3 s after the loop was stopped, and was
    // not followed by another.
    EXPECT_GT(rises.back() - rises[rises.size() - 2], 0.25);
    EXPECT_LT(rises.back(), rec.seconds() - 0.35);
}

TEST(SoundOutput, ALoopingStreamThatDecodesNothingStopsAndFreesItsChannel) {
    Output out;
    // Headers that open, and no sound after them.
    out.rows->writeAsset("Sounds/hollow.ogg", oggHeadersOnly(contentFile("Sounds/debugBeep.ogg")));
    out.rows->writeAsset("Sounds/noise.ogg", std::string(3000, '\x5A'));
    for (const char* name : {"Sounds/hollow.ogg", "Sounds/noise.ogg"}) {
        SCOPED_TRACE(name);
        ResourceHandle handle = out.rows->load(name);
        SoundChannel* channel = gSoundSystem->findFreeChannel();
        ASSERT_NE(channel, nullptr);
        gSoundSystem->startSound(WorldPosition{}, channel, handle, -1, 1, true, 0.0f, 0.0f);
        const int32_t source = channel->source;
        out.run(0.1);
        EXPECT_FALSE(channel->inUse);
        if (source >= 0) {
            EXPECT_FALSE(out.driver->isPlaying(source));
        }
    }
    const std::string log = out.rows->env.log();
    EXPECT_NE(log.find("Sounds/hollow.ogg: the stream is cut short\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Sounds/noise.ogg: "), std::string::npos) << log;
}

TEST(SoundOutput, PcmStreamsTakeSixteenBlocksAndThenWaitForOneToPlay) {
    Output out;
    const int32_t stream = gSoundSystem->openPcmStream(gSoundSystem->findFreeChannel(), 1, 22050);
    ASSERT_GE(stream, 2);
    std::vector<int16_t> block(11025);  // half a second
    for (size_t i = 0; i < block.size(); ++i) block[i] = int16_t(8000.0 * std::sin(2.0 * M_PI * 500.0 * i / 22050));
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(gSoundSystem->pcmStreamNeedsData(stream)) << i;
        EXPECT_EQ(gSoundSystem->queuePcmData(stream, block.data(), int32_t(block.size())), 11025) << i;
    }
    // All 16 queued and none played yet.
    EXPECT_FALSE(gSoundSystem->pcmStreamNeedsData(stream));
    EXPECT_EQ(gSoundSystem->queuePcmData(stream, block.data(), int32_t(block.size())), 0);
    // The output plays in real time, later on a loaded machine: wait (up to
    // 10 s) for the first block to have played.
    for (int i = 0; i < 200 && !gSoundSystem->pcmStreamNeedsData(stream); ++i) out.run(0.05);
    EXPECT_TRUE(gSoundSystem->pcmStreamNeedsData(stream));
    EXPECT_EQ(gSoundSystem->queuePcmData(stream, block.data(), int32_t(block.size())), 11025);
    const double position = gSoundSystem->pcmStreamPosition(stream);
    EXPECT_GT(position, 0.5);
    EXPECT_LT(position, 1.2);
    gSoundSystem->closePcmStream(stream);
    EXPECT_EQ(gSoundSystem->sourceOwners[size_t(stream)], -1);
    EXPECT_EQ(out.driver->pooledBuffers(), 16u);
    Recording rec = out.finish();
    // The output runs on its own clock from when the device opened: on a
    // loaded machine the stream starts later in the file, so find it there.
    const std::vector<std::pair<double, double>> runs = rec.loudRuns(0.02);
    ASSERT_FALSE(runs.empty());
    EXPECT_GT(rec.tone(runs[0].first + 0.05, runs[0].first + 0.45, 0, 500.0), 0.05);
}

TEST(SoundOutput, StartUpCountsSourcesOpensTheChosenDeviceAndNamesErrors) {
    WaveOutput::get();
    // 0 the default, 1 the first device listed, 2 the second (there is none:
    // the default again); other values mean 0.
    for (const char* choice : {"0", "1", "2", "7"}) {
        SystemsEnvironment env(
            SystemsSetup{.dialogs = false, .console = true, .registerCommands = true, .rows = {"sound"}});
        gUserVarSystem->setTextByName("s_soundDevice", choice);
        auto* driver = new OpenALDriver();
        ASSERT_TRUE(gSoundSystem->initialize(driver)) << choice;
        const std::string log = env.log();
        EXPECT_NE(log.find("Opened Wave File Writer Device\n"), std::string::npos) << choice;
        EXPECT_NE(log.find("Using 10 sound sources\n"), std::string::npos) << choice;
        EXPECT_NE(log.find("Sound system initialized\n"), std::string::npos) << choice;
        EXPECT_EQ(driver->getChannelCount(), 10);
        EXPECT_EQ(driver->channelRange(SoundTypeMusic).first, 0);
        EXPECT_EQ(driver->channelRange(SoundTypeMusic).count, 2);
        EXPECT_EQ(driver->channelRange(SoundTypeDialog).first, 2);
        EXPECT_EQ(driver->channelRange(SoundTypeDialog).count, 8);
        EXPECT_EQ(driver->channelRange(7).count, 0);
        // An OpenAL error is a developer line with its name.
        driver->setPitch(3, 22050, -1.0f);
        EXPECT_NE(env.log().find("AL_INVALID_VALUE\n"), std::string::npos);
        driver->setMasterGain(0.25f);
        ALfloat gain = 0.0f;
        alGetListenerf(AL_GAIN, &gain);
        EXPECT_FLOAT_EQ(gain, 0.25f);
    }
    EXPECT_EQ(enumerateSoundDevices(), (std::vector<std::string>{"Wave File Writer"}));
}

TEST(SoundOutput, SoundsLieSixteenUnitsInFrontOfTheListenerAtLeast) {
    const WorldPosition3 reference{0, 100.0f, 100.0f, 0.0f, true};
    struct Case {
        WorldPosition3 position;
        float x, y, z;
    };
    // The height is OpenAL's up axis; ahead and behind on the screen are
    // alike; a position of no area is the reference itself.
    for (const Case& c :
         {Case{{0, 100.0f, 105.0f, 0.0f, true}, 0, 0, -16}, Case{{0, 100.0f, 100.0f, 0.0f, true}, 0, 0, -16},
          Case{{0, 100.0f, 95.0f, 3.0f, true}, 0, 3, -16}, Case{{0, 130.0f, 160.0f, 0.0f, true}, 30, 0, -60},
          Case{{0, 70.0f, 40.0f, 0.0f, true}, -30, 0, -60}, Case{{-1, 0.0f, 0.0f, 9.0f, true}, 0, 0, -16}}) {
        float at[3];
        OpenALDriver::toListenerSpace(reference, c.position, false, at);
        EXPECT_FLOAT_EQ(at[0], c.x);
        EXPECT_FLOAT_EQ(at[1], c.y);
        EXPECT_FLOAT_EQ(at[2], c.z);
    }
    float listener[3];
    OpenALDriver::toListenerSpace(reference, reference, true, listener);
    EXPECT_EQ(listener[2], 0.0f);

    // Through the sound system with a player at (10, 10) of level 0: the
    // listener at the origin, a sound 5 units ahead of it on the plane 16
    // units in front.
    Output out;
    out.rows->client->player = [](int32_t& entity, WorldPosition& position) {
        entity = 3;
        position = WorldPosition{0, 10.0f, 10.0f, true};
        return true;
    };
    out.rows->writeAsset("Sounds/mono.wav", toneWave(1, 16, 440.0, 0.3, 0.1));
    ResourceHandle mono = out.rows->load("Sounds/mono.wav");
    out.rows->frame();
    gSoundSystem->playSound(-1, mono, -1, false, WorldPosition{0, 10.0f, 15.0f, true}, 0.0f, 0.0f);
    ALfloat x = 1, y = 1, z = 1;
    alGetSource3f(out.driver->sourceName(2), AL_POSITION, &x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, -16.0f);
    alGetListener3f(AL_POSITION, &x, &y, &z);
    EXPECT_EQ(z, 0.0f);
    ALfloat reference2 = 0;
    alGetSourcef(out.driver->sourceName(2), AL_REFERENCE_DISTANCE, &reference2);
    EXPECT_EQ(reference2, 128.0f);
    out.finish();
}

TEST(SoundOutput, BuffersMadeAwayFromTheMainThreadPlayAndGo) {
    Output out;
    const std::string file = toneWave(1, 16, 440.0, 0.2, 0.3);
    WaveData wave;
    std::string bytes = file;
    ASSERT_EQ(readWave(bytes.data(), int32_t(bytes.size()), wave), WaveResult::Ok);
    const WaveDescription description{1, 16, 22050, wave.sampleCount};
    SoundBuffer made = 0;
    std::thread loader([&] { made = out.driver->createBuffer(wave.samples, wave.sampleCount * 2, description); });
    loader.join();
    ASSERT_NE(made, 0u);
    // Refused kinds give no buffer.
    EXPECT_EQ(out.driver->createBuffer(wave.samples, 64, WaveDescription{3, 16, 22050, 32}), 0u);
    EXPECT_EQ(out.driver->createBuffer(wave.samples, 64, WaveDescription{1, 24, 22050, 20}), 0u);
    out.rows->frame();
    out.driver->playSample(2, made);
    ALint attached = 0;
    alGetSourcei(out.driver->sourceName(2), AL_BUFFER, &attached);
    EXPECT_NE(attached, 0);
    EXPECT_EQ(sourceState(out.driver->sourceName(2)), AL_PLAYING);
    out.driver->stopSample(2);
    std::thread([&] { out.driver->deleteBuffer(made); }).join();
    EXPECT_TRUE(alIsBuffer(ALuint(attached)));
    out.rows->frame();  // the main thread deletes it
    EXPECT_FALSE(alIsBuffer(ALuint(attached)));
    out.finish();
}

TEST(SoundOutput, EverySampleSoundOfTheContentLoadsAndPlays) {
    Output out;
    const std::string root = std::string(THORNVALE_SOURCE_DIR) + "/content/Assets/";
    std::vector<std::string> files;
    std::function<void(const std::string&)> walk = [&](const std::string& relative) {
        DIR* dir = opendir((root + relative).c_str());
        if (!dir) return;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name[0] == '.') continue;
            struct stat st;
            if (stat((root + relative + "/" + name).c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode))
                walk(relative + "/" + name);
            else
                files.push_back(relative + "/" + name);
        }
        closedir(dir);
    };
    walk("Sounds");
    ASSERT_GE(files.size(), 19u);
    for (const std::string& file : files) out.rows->writeAsset(file, readWholeFile(root + file));
    std::vector<ResourceHandle> handles;
    for (const std::string& file : files) handles.push_back(out.rows->load(file));
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        Resource* resource = gResourceSystem->getResourceIfPresent(handles[i].index);
        ASSERT_NE(resource, nullptr);
        if (auto* music = dynamic_cast<MusicResource*>(resource)) {
            ASSERT_NE(music->stream, nullptr);
            VorbisStream decoder;
            EXPECT_TRUE(decoder.open(music->stream));
        } else if (auto* sample = dynamic_cast<SoundResource*>(resource)) {
            EXPECT_NE(sample->driverBuffer, 0u);
            EXPECT_GT(sample->sampleCount, 0);
        } else if (auto* bank = dynamic_cast<SoundBankResource*>(resource)) {
            EXPECT_EQ(bank->members.size(), 2u);
            for (const ResourceHandle& member : bank->members)
                EXPECT_FALSE(dynamic_cast<SoundResource*>(member.get())->missing);
        } else {
            auto* level = dynamic_cast<LevelSoundBankResource*>(resource);
            ASSERT_NE(level, nullptr);
            EXPECT_FALSE(level->randomSounds.empty());
            EXPECT_TRUE(level->baseSound.isSet());
        }
        // Everything plays (a level bank is not played itself).
        if (!dynamic_cast<LevelSoundBankResource*>(resource)) {
            gSoundSystem->playSound(-1, handles[i], -1, false, WorldPosition{}, 0.0f, 0.0f);
            EXPECT_EQ(out.rows->channelsInUse(), 1);
            gSoundSystem->stopAllOfSound(handles[i]);
        }
    }
    const std::string log = out.rows->env.log();
    for (const char* trouble : {"Couldn't", "run past", "AL_"}) EXPECT_EQ(log.find(trouble), std::string::npos) << log;
    // No reader has a word to say about the content's own files.
    for (const std::string& file : files) EXPECT_EQ(log.find(file + ":"), std::string::npos) << log;
    out.finish();
}

// A PCM stream that played all it was given stops; its position then holds
// at the end of what was queued instead of falling back (a movie's clock
// that fell back would never reach its last pictures).
TEST(SoundOutput, APcmStreamThatPlayedItsQueueHoldsItsPositionAtTheEnd) {
    Output out;
    for (const int32_t channels : {1, 2}) {
        const int32_t stream = gSoundSystem->openPcmStream(gSoundSystem->findFreeChannel(), channels, 22050);
        ASSERT_GE(stream, 2);
        // Three blocks of 0.1 s: the last two still on the source at its end.
        std::vector<int16_t> block(size_t(2205 * channels), 1000);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(gSoundSystem->queuePcmData(stream, block.data(), 2205), 2205) << channels;
        const ALuint source = out.driver->sourceName(gSoundSystem->channels[size_t(stream)].driverHandle);
        for (int i = 0; i < 300 && sourceState(source) != AL_STOPPED; ++i) out.run(0.01);
        ASSERT_EQ(sourceState(source), AL_STOPPED) << channels;
        EXPECT_NEAR(gSoundSystem->pcmStreamPosition(stream), 0.3, 1e-6) << channels;
        // A block after it ran dry plays (once, not after a replay of the
        // queue) and the clock goes on from where it stood.
        std::vector<int16_t> more(size_t(2205 * channels), -1000);
        ASSERT_EQ(gSoundSystem->queuePcmData(stream, more.data(), 2205), 2205) << channels;
        EXPECT_EQ(sourceState(source), AL_PLAYING) << channels;
        EXPECT_NEAR(gSoundSystem->pcmStreamPosition(stream), 0.3, 0.02) << channels;
        for (int i = 0; i < 300 && sourceState(source) != AL_STOPPED; ++i) out.run(0.01);
        ASSERT_EQ(sourceState(source), AL_STOPPED) << channels;
        EXPECT_NEAR(gSoundSystem->pcmStreamPosition(stream), 0.4, 1e-6) << channels;
        gSoundSystem->closePcmStream(stream);
    }
}

// A sound device rests while nothing plays and wakes for the next sound; a
// process of its own, as openal-soft takes its output once a process, and
// the wave writer here never rests (silence is part of its recording).
namespace {
int restThenWake() {
    setenv("ALSOFT_DRIVERS", "null", 1);
    auto* driver = new OpenALDriver();
    SoundRows rows(driver);
    auto runFor = [&](int32_t milliseconds) {
        for (int32_t t = 0; t < milliseconds; t += 10) {
            rows.frame(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // Awake before its first frame, however long the start took.
    const bool awakeAtFirst = !driver->deviceResting();
    runFor(10);
    runFor(1500);
    const bool rested = driver->deviceResting();
    std::string bytes = toneWave(1, 16, 440.0, 0.5, 0.3);
    WaveData wave;
    if (readWave(bytes.data(), int32_t(bytes.size()), wave) != WaveResult::Ok) return 2;
    const WaveDescription description{1, 16, 22050, wave.sampleCount};
    driver->playSample(2, driver->createBuffer(wave.samples, wave.sampleCount * 2, description));
    const bool woke = !driver->deviceResting();
    // It plays on: the sample's offset moves.
    ALint first = 0, later = 0;
    alGetSourcei(driver->sourceName(2), AL_SAMPLE_OFFSET, &first);
    runFor(100);
    alGetSourcei(driver->sourceName(2), AL_SAMPLE_OFFSET, &later);
    std::fprintf(stderr, "awake %d rested %d woke %d offsets %d %d\n", awakeAtFirst, rested, woke, first, later);
    return awakeAtFirst && rested && woke && later > first ? 0 : 1;
}
}  // namespace

TEST(SoundOutput, ADeviceWithNothingToPlayRestsUntilASoundStarts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(restThenWake()), ::testing::ExitedWithCode(0), "");
}
