#include "sound/SoundResources.h"

#include <cmath>
#include <utility>

#include "engine/core/Memory.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/SoundSystem.h"
#include "sound/WaveFile.h"

namespace {
// The driver to make buffers and streams with: none while sound is off.
SoundDriver* activeDriver() {
    SoundSystem* system = gSoundSystem;
    return system && system->initialised.load() ? gSoundDriver.load() : nullptr;
}

// A draw in [0, 1) from the general stream; 0 without the random streams.
float draw() { return gRandomSystem ? gRandomSystem->randomFloat(RandomGeneral) : 0.0f; }

float vary(float value, float variation) {
    if (variation == 0.0f) return value;
    return value + (-variation + draw() * 2.0f * variation);
}
}  // namespace

// ---------------------------------------------------------------- samples

SoundResource::~SoundResource() {
    if (driverBuffer)
        if (SoundDriver* driver = gSoundDriver.load()) driver->deleteBuffer(driverBuffer);
}

void SoundResource::registerType() {
    if (gResourceSystem)
        gResourceSystem->registerType(&SoundResource::create, &SoundResource::createMissing, "wav", MemorySound, true,
                                      "", false, nullptr);
}

Resource* SoundResource::create(const std::string& name, char* buffer, int32_t size, int32_t param) {
    (void)param;
    auto* sound = new SoundResource();
    WaveData wave;
    if (readWave(buffer, size, wave) != WaveResult::Ok) return sound;
    if (wave.dataCut) printWarning("%s: the sample data run past the end of the file\n", name.c_str());
    sound->sampleCount = wave.sampleCount;
    sound->sampleData = wave.samples;
    sound->bitsPerSample = wave.bitsPerSample;
    sound->sampleRate = wave.sampleRate;
    sound->stereo = wave.channels == 2;
    if (wave.bitsPerSample == 16 && gPlatformSystem && gPlatformSystem->isBigEndian()) {
        for (int32_t i = 0; i < wave.sampleCount; ++i) {
            char* sample = wave.samples + 2 * i;
            std::swap(sample[0], sample[1]);
        }
    }
    if (SoundDriver* driver = activeDriver()) {
        const WaveDescription description{.channels = wave.channels,
                                          .bitsPerSample = wave.bitsPerSample,
                                          .sampleRate = wave.sampleRate,
                                          .sampleCount = wave.sampleCount};
        sound->driverBuffer =
            driver->createBuffer(wave.samples, wave.sampleCount * (wave.bitsPerSample / 8), description);
    }
    // The file's bytes are not kept.
    sound->sampleData = nullptr;
    return sound;
}

Resource* SoundResource::createMissing(const std::string& name) {
    (void)name;
    auto* sound = new SoundResource();
    sound->missing = true;
    return sound;
}

// ---------------------------------------------------------------- music

MusicResource::~MusicResource() {
    if (!stream) return;
    // A stream source is a plain record: without the driver that made it,
    // its owner frees it.
    if (SoundDriver* driver = gSoundDriver.load())
        driver->freeStreamSource(stream);
    else
        delete stream;
}

void MusicResource::registerType() {
    if (gResourceSystem)
        gResourceSystem->registerType(&MusicResource::create, &MusicResource::createMissing, "ogg", MemoryMusic, true,
                                      "", false, nullptr);
}

Resource* MusicResource::create(const std::string& name, char* buffer, int32_t size, int32_t param) {
    (void)name, (void)param;
    auto* music = new MusicResource();
    music->buffer = buffer;
    music->size = buffer ? size : 0;
    music->keepsBuffer = true;
    if (SoundDriver* driver = activeDriver(); driver && buffer)
        music->stream = driver->createStreamSource(music->buffer, music->size);
    return music;
}

Resource* MusicResource::createMissing(const std::string& name) {
    (void)name;
    auto* music = new MusicResource();
    music->missing = true;
    return music;
}

// ---------------------------------------------------------------- banks

void parseSoundBank(const char* text, int32_t size, SoundBankSettings& settings, std::vector<std::string>& members) {
    settings = SoundBankSettings{};
    members.clear();
    if (!text || size <= 0) return;
    TextParser parser(text, size_t(size));
    parser.source = "sound bank";
    std::string key;
    while (parser.nextTokenString(key, true)) {
        if (compareNoCaseC(key, "Sound") == 0) {
            std::string member;
            if (parser.nextTokenString(member, false) && !member.empty()) members.push_back(member);
        } else if (compareNoCaseC(key, "MinDist") == 0) {
            settings.minDist = parser.floatOrZero(false);
        } else if (compareNoCaseC(key, "MaxDist") == 0) {
            settings.maxDist = parser.floatOrZero(false);
        } else if (compareNoCaseC(key, "Volume") == 0) {
            settings.volume = parser.floatOrZero(false);
        } else if (compareNoCaseC(key, "VolumeVariation") == 0) {
            settings.volumeVariation = parser.floatOrZero(false);
        } else if (compareNoCaseC(key, "Pitch") == 0) {
            settings.pitch = parser.floatOrZero(false);
        } else if (compareNoCaseC(key, "PitchVariation") == 0) {
            settings.pitchVariation = parser.floatOrZero(false);
        } else if (compareNoCaseC(key, "PlayDuringPause") == 0) {
            settings.playDuringPause = parser.boolOrFalse();
        } else if (compareNoCaseC(key, "MaxCount") == 0) {
            settings.maxCount = parser.intOrZero(false);
        } else if (compareNoCaseC(key, "MaxCountStartedAtOnce") == 0) {
            settings.maxCountStartedAtOnce = parser.intOrZero(false);
        }
    }
}

void SoundBankResource::registerType() {
    if (gResourceSystem)
        gResourceSystem->registerType(&SoundBankResource::create, &SoundBankResource::createMissing, "snd", MemorySound,
                                      true, "", false, nullptr);
}

Resource* SoundBankResource::create(const std::string& name, char* buffer, int32_t size, int32_t param) {
    (void)name, (void)param;
    auto* bank = new SoundBankResource();
    std::vector<std::string> names;
    parseSoundBank(buffer, size, bank->settings, names);
    bank->members.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        if (gResourceSystem) gResourceSystem->request(names[i], bank->members[i]);
    return bank;
}

Resource* SoundBankResource::createMissing(const std::string& name) {
    (void)name;
    auto* bank = new SoundBankResource();
    bank->missing = true;
    return bank;
}

float SoundBankResource::drawVolume() const { return vary(settings.volume, settings.volumeVariation); }

float SoundBankResource::drawPitch() const { return vary(settings.pitch, settings.pitchVariation); }

const ResourceHandle* SoundBankResource::pickMember() const {
    // A bank without members plays nothing.
    if (members.empty()) return nullptr;
    const size_t count = members.size();
    size_t index = size_t(std::floor(draw() * float(count)));
    if (index >= count) index = count - 1;
    return &members[index];
}
