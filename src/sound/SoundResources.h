#pragma once
// The sound files as resources: ".wav" samples, ".ogg" music and speech
// streams, ".snd" sound banks (samples or streams with play settings) and
// ".lsb" level sound banks (the ambient sound of a level). Playing them is
// the sound system's.
#include <string>
#include <vector>

#include "engine/resources/Resource.h"
#include "sound/SoundDriver.h"

// The base of the kinds the sound system plays.
class BaseSoundResource : public Resource {
public:
    // A placeholder for a file that was not found: never played.
    bool missing = false;
};

// One sample; its samples live in the driver's buffer.
class SoundResource : public BaseSoundResource {
public:
    ~SoundResource() override;
    // "wav", in the Sound memory category.
    static void registerType();
    static Resource* create(const std::string& name, char* buffer, int32_t size, int32_t param);
    static Resource* createMissing(const std::string& name);

    int32_t sampleCount = 0;  // all channels together
    // Into the file's bytes while loading; null afterwards.
    char* sampleData = nullptr;
    int32_t bitsPerSample = 0;
    int32_t sampleRate = 0;
    bool stereo = false;
    SoundBuffer driverBuffer = 0;  // 0 when sound is off or the format is not playable
};

// An Ogg Vorbis file played as a stream: the whole file stays in memory for
// as long as the resource lives, since the stream is decoded from it.
class MusicResource : public SoundResource {
public:
    ~MusicResource() override;
    // "ogg", in the Music memory category.
    static void registerType();
    static Resource* create(const std::string& name, char* buffer, int32_t size, int32_t param);
    static Resource* createMissing(const std::string& name);

    StreamSource* stream = nullptr;  // null when sound is off
};

// The settings of a sound bank file.
struct SoundBankSettings {
    float minDist = 64.0f;
    float maxDist = 10000.0f;
    float volume = 1.0f;
    float volumeVariation = 0.0f;
    float pitch = 1.0f;
    float pitchVariation = 0.0f;
    bool playDuringPause = false;
    int32_t maxCount = 0;
    int32_t maxCountStartedAtOnce = 0;
};

// Most members or lines a bank keeps; the rest of a longer file is cut.
constexpr size_t kMaxBankMembers = 4096;

// Reads a ".snd" text: the settings and the member names in file order. Keys
// ignore letter case; a number missing on its key's line reads as 0; unknown
// tokens are skipped. A number that is not finite is refused (its key keeps
// its default), and members past kMaxBankMembers are cut. Returns what was
// refused or cut, for one line about the file; empty when nothing was.
std::string parseSoundBank(const char* text, int32_t size, SoundBankSettings& settings,
                           std::vector<std::string>& members);

// The first bank (".snd" or ".lsb") through which a bank named `self` that
// lists `listed` comes back to itself, read from the bank files; `self` when
// it lists itself; empty when it does not come back.
std::string bankLoop(const std::string& self, const std::vector<std::string>& listed);

class SoundBankResource : public BaseSoundResource {
public:
    // "snd", in the Sound memory category.
    static void registerType();
    static Resource* create(const std::string& name, char* buffer, int32_t size, int32_t param);
    static Resource* createMissing(const std::string& name);

    // Draws of the general random stream, made each time the bank plays: the
    // volume, then the pitch (each only when it varies), then the member.
    float drawVolume() const;
    float drawPitch() const;
    // The member to play; null for a bank without members.
    const ResourceHandle* pickMember() const;

    SoundBankSettings settings;
    std::vector<ResourceHandle> members;  // requested as the bank loads
};
