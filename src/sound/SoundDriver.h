#pragma once
// The sound output behind the sound system: sources numbered from 0, sample
// buffers, and Ogg Vorbis streams decoded from files held in memory. The
// driver knows nothing of channels, sound kinds or volume categories; only
// the sound system talks to it (through gSoundDriver while it runs).
#include <atomic>
#include <cstdint>

#include "engine/core/WorldPosition.h"

// A sample buffer of the driver; 0 for none.
using SoundBuffer = uint32_t;

// An Ogg Vorbis file held whole in memory by its owner (the music resource).
struct StreamSource {
    const char* data = nullptr;
    int32_t size = 0;
};

// What a buffer is made from: interleaved PCM samples.
struct WaveDescription {
    int32_t channels = 0;
    int32_t bitsPerSample = 0;
    int32_t sampleRate = 0;
    int32_t sampleCount = 0;  // all channels together
};

// What plays on a channel; decides its volume category, its sources and
// whether it is placed in the world.
enum SoundChannelType : int32_t {
    SoundTypePositional = 0,  // a mono sample placed in the world
    SoundTypePlain = 1,       // a stereo sample, not placed
    SoundTypeStream = 2,      // an Ogg Vorbis sound placed in the world
    SoundTypeDialog = 3,      // speech streams and raw PCM streams
    SoundTypeMusic = 4
};

// The sources a channel type may use: first and count.
struct SourceRange {
    int32_t first = 0;
    int32_t count = 0;
};

// Music takes sources 0 and 1, the other types the rest; an unknown type none.
SourceRange sourceRangeForType(int32_t type, int32_t sourceCount);

class SoundDriver {
public:
    virtual ~SoundDriver() = default;

    virtual bool init() = 0;
    virtual void shutdown() = 0;
    virtual int32_t getChannelCount() = 0;
    virtual void afterInit() = 0;
    virtual void setSpeakerType(int32_t index) = 0;
    virtual float getCpuUsage() = 0;
    virtual int32_t countPlaying() = 0;
    // Once per frame: refills the streams' queues.
    virtual void updateStreams() = 0;
    virtual void setMasterGain(float gain) = 0;
    virtual void setListener(const WorldPosition3& position) = 0;
    virtual void stopStream(int32_t source, StreamSource* stream) = 0;
    virtual void stopSample(int32_t source) = 0;
    virtual void setGain(int32_t source, float gain) = 0;
    virtual void setPosition(int32_t source, const WorldPosition3& position) = 0;
    virtual void setDistances(int32_t source, float minimum, float maximum) = 0;
    virtual void setPitch(int32_t source, int32_t sampleRate, float pitch) = 0;
    virtual bool isPlaying(int32_t source) = 0;
    virtual void setLooping(int32_t source, bool loop) = 0;
    virtual void setStreamLooping(int32_t source, StreamSource* stream, bool loop) = 0;
    // A buffer of one or two channels of 8 or 16 bits; 0 for anything else.
    // Safe from the resource loader's thread.
    virtual SoundBuffer createBuffer(const void* data, int32_t size, const WaveDescription& wave) = 0;
    virtual StreamSource* createStreamSource(const char* data, int32_t size) = 0;
    // The handle that the calls after it take in place of the source.
    virtual int32_t prepareSample(int32_t source, SoundBuffer buffer) = 0;
    virtual int32_t prepareStream(int32_t source, StreamSource* stream) = 0;
    virtual void playSample(int32_t source, SoundBuffer buffer) = 0;
    virtual void playStream(int32_t source, StreamSource* stream) = 0;
    // Safe from the resource loader's thread.
    virtual void deleteBuffer(SoundBuffer buffer) = 0;
    virtual void freeStreamSource(StreamSource* stream) = 0;
    virtual bool pause(int32_t source) = 0;
    virtual bool resume(int32_t source) = 0;
    virtual SourceRange channelRange(int32_t type) = 0;
    virtual bool allowsSharedStreams() = 0;
    virtual bool isPositional(int32_t type) = 0;
    // Raw 16-bit PCM pushed by the caller (movie sound).
    virtual int32_t openPcmStream(int32_t source, int32_t channels, int32_t sampleRate) = 0;
    virtual void beginPcmStream(int32_t handle) = 0;
    virtual bool pcmStreamNeedsData(int32_t source) = 0;
    // Frames taken: all of them, or 0 when no buffer is free.
    virtual int32_t queuePcmData(int32_t source, const int16_t* samples, int32_t frames) = 0;
    virtual double pcmStreamPosition(int32_t source) = 0;
    virtual void stopPcmStream(int32_t source) = 0;
};

// The driver the sound system runs on; null while sound is off. Read by the
// resource loader's thread as sounds load.
extern std::atomic<SoundDriver*> gSoundDriver;
