#pragma once
// The one object through which the game plays sound: a fixed table of 256
// channels (0 and 1 reserved for music), each bound to one of the driver's
// sources while it plays, with its volume, position and fade kept up to date
// every frame; the four volume settings; music on the two reserved channels;
// and raw PCM streams for movie sound.
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/GameClock.h"
#include "engine/core/WorldPosition.h"
#include "engine/resources/Resource.h"
#include "sound/SoundDriver.h"

class SoundSystem;

struct SoundChannel {
    // Stops what plays, frees the source and releases the sound.
    void stop();
    // Fades to silence over the seconds (within a second without any), then stops.
    void fadeOut(float seconds);
    // Fades to the volume; a change from 0 to 1 takes the seconds. At once
    // without seconds; nothing when the target is already the fade's.
    void fadeTo(float seconds, float target);
    // The defaults of a channel about to start (index and owner system kept).
    void reset();

    int32_t index = 0;
    int32_t source = -1;
    int32_t driverHandle = -1;
    SoundBuffer buffer = 0;
    StreamSource* stream = nullptr;
    ResourceHandle sound;  // held while the channel is in use
    bool inUse = false;
    float minDistance = 64.0f;
    float maxDistance = 10000.0f;
    float volume = 1.0f;  // before the category's volume
    int32_t sampleRate = 0;
    float pitch = 1.0f;
    int32_t owner = -1;  // client entity index
    // Above 0 a replaceable sound, -1 none, -2 a level's base sound, -3 a
    // dialog stream.
    int32_t key = -1;
    SoundChannelType type = SoundTypePositional;
    bool looping = false;
    bool playDuringPause = false;
    WorldPosition position;
    bool fadingOut = false;
    bool fadingUp = false;
    bool fadingDown = false;
    GameClock fadeTime;
    float fadeRate = 0.0f;    // volume change per second
    float fadeTarget = 1.0f;  // where a fade up or down ends
    float sidePush = 0.0f;    // the side chosen by the move-off-listener rule
    int32_t maxCount = 0;
    int32_t maxCountStartedAtOnce = 0;
    GameClock startTime;
    SoundSystem* system = nullptr;
};

class SoundSystem {
public:
    static constexpr int32_t kChannelCount = 256;
    static constexpr int32_t kSpeakerTypeCount = 9;
    static const char* const kSpeakerTypeNames[kSpeakerTypeCount];
    static constexpr const char* kDebugBeepName = "Sounds/debugBeep.ogg";

    // What the sound needs of the interface (the game client's answers come
    // through its contract, engine/console/HostContracts.h).
    struct Hooks {
        // The interface shows the busy cursor: streams wait.
        bool (*busyCursorShown)() = nullptr;
    };
    static Hooks hooks;

    SoundSystem() = default;
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // The resource kinds "snd", "wav" and "lsb" and the list providers
    // "getSpeakerTypes" and "getSoundDevices".
    void registerCommands();
    // Takes the driver over. False without a driver or when it does not
    // start; true and silent with s_initSound 0.
    bool initialize(SoundDriver* driver);
    void update();
    // Stops every channel and deletes the driver.
    void shutdown();
    // Frees the channel table and the source map.
    void releaseDriver();

    SoundChannel* findFreeChannel();
    void startSound(const WorldPosition& position, SoundChannel* channel, const ResourceHandle& sound, int32_t owner,
                    int32_t key, bool loop, float minDistance, float fadeIn);
    void playSound(int32_t key, const ResourceHandle& sound, int32_t owner, bool loop, const WorldPosition& position,
                   float minDistance, float fadeIn);
    void stopSound(int32_t key, int32_t owner);
    SoundChannel* findChannel(int32_t owner, int32_t key);
    void stopAllOfSound(const ResourceHandle& sound);

    void playMusic(const ResourceHandle& music, float fadeIn, float volume);
    void stopMusic(float fadeOut);
    void fadeMusic(float seconds, float volume);

    // Opens a PCM stream on a free channel: its index, -1 when it cannot.
    int32_t openPcmStream(SoundChannel* channel, int32_t channelCount, int32_t sampleRate);
    bool pcmStreamNeedsData(int32_t index);
    int32_t queuePcmData(int32_t index, const int16_t* samples, int32_t frames);
    double pcmStreamPosition(int32_t index);
    // Stops the stream and frees its channel and source.
    void closePcmStream(int32_t index);

    // The console's beep: requested once at start, played on demand.
    void requestDebugBeep();
    void playDebugBeep();

    // The gain the driver gets for a channel: its volume times its
    // category's, or 0 for a looping effect in pause.
    float effectiveGain(const SoundChannel& channel) const;
    // Where OpenAL coordinates are measured from: the local player while a
    // game runs, else the origin of no area.
    static WorldPosition3 listenerReference();
    SoundDriver* driver() const { return driver_; }

    int32_t sourceCount = 0;
    int32_t channelCount = 0;
    UserVarRef s_cpuUsage;
    UserVarRef s_soundsPlaying;
    UserVarRef s_initSound;
    UserVarRef s_moveOffListener;
    UserVarRef s_volumeMaster;
    UserVarRef s_volumeSfx;
    UserVarRef s_volumeMusic;
    UserVarRef s_volumeDialog;
    UserVarRef s_soundDevice;
    UserVarRef s_speakerType;
    int32_t speakerType = 4;
    float masterGain = 1.0f;
    float sfxGain = 1.0f;
    float musicGain = 1.0f;
    float dialogGain = 1.0f;
    int32_t musicChannel = -1;
    std::vector<SoundChannel> channels;
    std::vector<int32_t> sourceOwners;  // per source: the channel using it, -1 when free
    bool mutedWhileInactive = false;
    bool paused = false;
    // Read by the resource loader's thread as sounds load.
    std::atomic<bool> initialised{false};
    WorldPosition listenerPosition;

private:
    friend struct SoundChannel;
    // The first free source of the type's range, claimed for the channel;
    // -1 when all are busy.
    int32_t claimSource(int32_t type, int32_t channel);
    void freeSource(int32_t source, int32_t channel);
    void refreshGains(bool effects, bool dialog, bool music);
    void updateChannel(SoundChannel& channel);
    void advanceFade(SoundChannel& channel);
    void updatePosition(SoundChannel& channel);
    bool ownerIsEntity(int32_t owner) const;
    SoundChannel* pcmChannel(int32_t index);

    SoundDriver* driver_ = nullptr;
    ResourceHandle debugBeep_;
};

extern SoundSystem* gSoundSystem;

// Now, for fades and start times: the timer's run clock.
GameClock soundClockNow();
