/*
 * Turns the bytes of sound files into resources that the sound system can play. A wave file
 * becomes a driver buffer, an Ogg Vorbis file stays in memory behind a stream record, and a bank
 * text becomes play settings plus requests for its members. The create functions return an object
 * even when the file is unusable, so such a sound is silent instead of absent. Driver objects are
 * made only while sound runs, and the destructors hand them back through gSoundDriver if it is
 * still set. Banks are checked for loops before their members are requested.
 */
#include "sound/SoundResources.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/Memory.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/RandomSystem.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TextParser.h"
#include "engine/files/FilePaths.h"
#include "engine/files/FileSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "sound/LevelSoundBankResource.h"
#include "sound/SoundSystem.h"
#include "sound/VorbisStream.h"
#include "sound/WaveFile.h"

namespace {
// The driver to make buffers and streams with: none while sound is off.
SoundDriver* activeDriver() {
    // The driver pointer is set before its init has run, while initialised is set as the last step
    // of starting. Testing both keeps a loading resource away from a driver that is still being
    // set up.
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
    // A resource can outlive the driver. Once shutdown has cleared the pointer, the buffer number
    // is simply dropped.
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
    const WaveResult result = readWave(buffer, size, wave);
    // One line per file: why it is silent, or what is damaged in it.
    if (const std::string problem = waveProblem(result, wave); !problem.empty())
        printWarning("%s: %s\n", name.c_str(), problem.c_str());
    // The object goes back with no samples and a driverBuffer of 0, which startSound later turns
    // down quietly.
    if (result != WaveResult::Ok) return sound;
    sound->sampleCount = wave.sampleCount;
    sound->sampleData = wave.samples;
    sound->bitsPerSample = wave.bitsPerSample;
    sound->sampleRate = wave.sampleRate;
    sound->stereo = wave.channels == 2;
    // Wave files store 16-bit samples low byte first, so a big-endian machine swaps each pair in
    // place. This has to happen before the driver is given the samples.
    if (wave.bitsPerSample == 16 && gPlatformSystem && gPlatformSystem->isBigEndian()) {
        for (int32_t i = 0; i < wave.sampleCount; ++i) {
            char* sample = wave.samples + 2 * i;
            std::swap(sample[0], sample[1]);
        }
    }
    if (SoundDriver* driver = activeDriver(); driver && wavePlayable(result, wave)) {
        const WaveDescription description{.channels = wave.channels,
                                          .bitsPerSample = wave.bitsPerSample,
                                          .sampleRate = wave.sampleRate,
                                          .sampleCount = wave.sampleCount};
        // The size is in bytes: 1000 samples of 16 bits make 1000 * (16 / 8) = 2000. The channel
        // count does not enter, as sampleCount already covers both sides of a stereo file.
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
    // The base destructor runs after this one and finds driverBuffer at 0, since music never gets
    // a sample buffer.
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
    (void)param;
    // Said once, as the file opens: a stream that fails while it plays only
    // falls silent.
    if (const std::string problem = VorbisStream::problem(buffer, size); !problem.empty())
        printWarning("%s: %s\n", name.c_str(), problem.c_str());
    auto* music = new MusicResource();
    music->buffer = buffer;
    music->size = buffer ? size : 0;
    // The stream record made below is given this very pointer, so the bytes must not go away after
    // loading as those of a sample do.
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

namespace {
// A number of a bank file, or nothing when it is not finite.
void readBankFloat(TextParser& parser, const char* key, float& field, std::vector<std::string>& refused) {
    // A refused number leaves the field unwritten, so it keeps its default, or the value of an
    // earlier line with the same key. This keeps NaN and infinity out of the later sums for volume
    // and pitch.
    const float value = parser.floatOrZero(false);
    if (std::isfinite(value))
        field = value;
    else
        refused.emplace_back(key);
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : ", ") + word;
    return out;
}

bool endsWith(const std::string& key, const char* tail) {
    const size_t n = std::strlen(tail);
    // The length is tested first, since key.size() - n would wrap around for a key shorter than
    // the tail.
    return key.size() >= n && key.compare(key.size() - n, n, tail) == 0;
}

bool isBankName(const std::string& name) {
    const std::string key = pathKey(name);
    return endsWith(key, ".snd") || endsWith(key, ".lsb");
}

// The sounds a bank file lists; nothing for a file that is not there.
std::vector<std::string> bankFileSounds(const std::string& name) {
    std::vector<std::string> listed;
    std::vector<char> text;
    // The parsers take the size as int32_t, so a longer text is turned away before the casts below
    // could cut it.
    if (!gFileSystem || !gFileSystem->loadFile(name, Asset, text) || text.size() > size_t(INT32_MAX)) return listed;
    if (endsWith(pathKey(name), ".snd")) {
        SoundBankSettings settings;
        (void)parseSoundBank(text.data(), int32_t(text.size()), settings, listed);
    } else {
        std::vector<RandomSoundLine> lines;
        std::string base;
        (void)parseLevelSoundBank(text.data(), int32_t(text.size()), lines, base);
        // A level bank can lead on to other banks through its lines as well as its base, so both
        // are listed.
        for (const RandomSoundLine& line : lines) listed.push_back(line.sound);
        if (!base.empty()) listed.push_back(base);
    }
    return listed;
}
}  // namespace

std::string parseSoundBank(const char* text, int32_t size, SoundBankSettings& settings,
                           std::vector<std::string>& members) {
    // Both outputs start afresh, so a null or empty text leaves the defaults and no members, and
    // reports no problem.
    settings = SoundBankSettings{};
    members.clear();
    if (!text || size <= 0) return "";
    TextParser parser(text, size_t(size));
    parser.source = "sound bank";
    std::string key;
    std::vector<std::string> refused;
    size_t cut = 0;
    // Each turn takes one key, and its branch reads the value behind it. A token that matches no
    // key is passed over alone, so a value behind it is looked at as the next key.
    while (parser.nextTokenString(key, true)) {
        if (compareNoCaseC(key, "Sound") == 0) {
            std::string member;
            // The name is looked for on the key's own line, so a bare Sound adds nothing and does
            // not swallow the key on the next line.
            if (parser.nextTokenString(member, false) && !member.empty()) {
                // Names past the limit are still counted: a file with 4100 members keeps 4096 and
                // reports 4 cut.
                if (members.size() < kMaxBankMembers)
                    members.push_back(member);
                else
                    ++cut;
            }
        } else if (compareNoCaseC(key, "MinDist") == 0) {
            readBankFloat(parser, "MinDist", settings.minDist, refused);
        } else if (compareNoCaseC(key, "MaxDist") == 0) {
            readBankFloat(parser, "MaxDist", settings.maxDist, refused);
        } else if (compareNoCaseC(key, "Volume") == 0) {
            readBankFloat(parser, "Volume", settings.volume, refused);
        } else if (compareNoCaseC(key, "VolumeVariation") == 0) {
            readBankFloat(parser, "VolumeVariation", settings.volumeVariation, refused);
        } else if (compareNoCaseC(key, "Pitch") == 0) {
            readBankFloat(parser, "Pitch", settings.pitch, refused);
        } else if (compareNoCaseC(key, "PitchVariation") == 0) {
            readBankFloat(parser, "PitchVariation", settings.pitchVariation, refused);
        } else if (compareNoCaseC(key, "PlayDuringPause") == 0) {
            settings.playDuringPause = parser.boolOrFalse();
        } else if (compareNoCaseC(key, "MaxCount") == 0) {
            settings.maxCount = parser.intOrZero(false);
        } else if (compareNoCaseC(key, "MaxCountStartedAtOnce") == 0) {
            settings.maxCountStartedAtOnce = parser.intOrZero(false);
        }
    }
    std::string problem;
    if (!refused.empty()) problem = "numbers that are not finite refused: " + joined(refused);
    if (cut > 0)
        problem += formatString("%smore than %zu members; %zu cut", problem.empty() ? "" : "; ", kMaxBankMembers, cut);
    return problem;
}

// Walks the banks reachable from `listed`, with `open` as a stack. An entry carries the member of
// `self` it was reached through, and that is what gets reported: if a.snd lists b.snd, b.snd lists
// c.snd and c.snd lists a.snd, the answer for a.snd is b.snd.
std::string bankLoop(const std::string& self, const std::vector<std::string>& listed) {
    const std::string selfKey = pathKey(self);
    // Bounded, so a maze of banks costs a few file reads at most.
    constexpr size_t kMaxBanksFollowed = 64;
    std::vector<std::string> seen;
    // Each bank to look into, with the first bank of its way from `self`.
    std::vector<std::pair<std::string, std::string>> open;
    for (const std::string& name : listed) {
        if (pathKey(name) == selfKey) return self;
        if (isBankName(name)) open.emplace_back(name, name);
    }
    // Reaching the bound ends the search with the empty answer, the same as when there is no loop.
    while (!open.empty() && seen.size() < kMaxBanksFollowed) {
        // Copied and not referenced: pop_back destroys the element, and both strings are still
        // needed below.
        const auto [name, first] = open.back();
        open.pop_back();
        const std::string key = pathKey(name);
        // Two banks may list the same third one, or loop among themselves without touching `self`.
        // Skipping a bank already read keeps the walk from going round.
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        for (const std::string& next : bankFileSounds(name)) {
            if (pathKey(next) == selfKey) return first;
            if (isBankName(next)) open.emplace_back(next, first);
        }
    }
    return "";
}

void SoundBankResource::registerType() {
    if (gResourceSystem)
        gResourceSystem->registerType(&SoundBankResource::create, &SoundBankResource::createMissing, "snd", MemorySound,
                                      true, "", false, nullptr);
}

Resource* SoundBankResource::create(const std::string& name, char* buffer, int32_t size, int32_t param) {
    (void)param;
    auto* bank = new SoundBankResource();
    std::vector<std::string> names;
    std::string problem = parseSoundBank(buffer, size, bank->settings, names);
    // A bank that holds itself would never be freed: it plays nothing.
    if (const std::string loop = bankLoop(name, names); !loop.empty()) {
        // bankLoop returns its first argument unchanged for a direct loop, so comparing with the
        // name tells the two cases apart.
        problem = loop == name ? "the bank lists itself; it plays nothing"
                               : "the bank lists itself through " + loop + "; it plays nothing";
        names.clear();
    }
    if (!problem.empty()) printWarning("%s: %s\n", name.c_str(), problem.c_str());
    // Sized once before the requests: each request gets a reference to its handle, and growing the
    // vector in between would move the earlier ones.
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

// The result points into members, so it is good only while the bank lives and the list is
// unchanged.
const ResourceHandle* SoundBankResource::pickMember() const {
    // A bank without members plays nothing.
    if (members.empty()) return nullptr;
    const size_t count = members.size();
    // With 3 members a draw of 0.5 gives floor(1.5) = 1, the second one. A draw just under 1 can
    // round up to the count in float, so the index is held to the last member.
    size_t index = size_t(std::floor(draw() * float(count)));
    if (index >= count) index = count - 1;
    return &members[index];
}
