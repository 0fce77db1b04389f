#pragma once
// The sound driver over OpenAL (openal-soft) with vorbisfile for the Ogg
// Vorbis streams. Sources are made once at start-up; streams keep four
// decoded buffers in flight, raw PCM streams up to sixteen, and stopped
// streams give their buffers to a pool that later streams reuse.
#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sound/SoundDriver.h"
#include "sound/VorbisStream.h"

// The output devices OpenAL offers, in its order (s_soundDevice 1 and 2 are
// the first two).
std::vector<std::string> enumerateSoundDevices();

class OpenALDriver : public SoundDriver {
public:
    static constexpr int32_t kMaxSources = 256;
    static constexpr int32_t kDecodeBufferSize = 44100;
    static constexpr int32_t kStreamBuffers = 4;
    static constexpr int32_t kBufferSlots = 16;

    OpenALDriver();
    ~OpenALDriver() override;
    OpenALDriver(const OpenALDriver&) = delete;
    OpenALDriver& operator=(const OpenALDriver&) = delete;

    bool init() override;
    void shutdown() override;
    int32_t getChannelCount() override { return sourceCount_; }
    void afterInit() override {}
    void setSpeakerType(int32_t index) override { (void)index; }
    float getCpuUsage() override { return 0.0f; }
    int32_t countPlaying() override;
    void updateStreams() override;
    void setMasterGain(float gain) override;
    void setListener(const WorldPosition3& position) override;
    void stopStream(int32_t source, StreamSource* stream) override;
    void stopSample(int32_t source) override;
    void setGain(int32_t source, float gain) override;
    void setPosition(int32_t source, const WorldPosition3& position) override;
    void setDistances(int32_t source, float minimum, float maximum) override;
    void setPitch(int32_t source, int32_t sampleRate, float pitch) override;
    bool isPlaying(int32_t source) override;
    void setLooping(int32_t source, bool loop) override;
    void setStreamLooping(int32_t source, StreamSource* stream, bool loop) override;
    SoundBuffer createBuffer(const void* data, int32_t size, const WaveDescription& wave) override;
    StreamSource* createStreamSource(const char* data, int32_t size) override;
    int32_t prepareSample(int32_t source, SoundBuffer buffer) override;
    int32_t prepareStream(int32_t source, StreamSource* stream) override;
    void playSample(int32_t source, SoundBuffer buffer) override;
    void playStream(int32_t source, StreamSource* stream) override;
    void deleteBuffer(SoundBuffer buffer) override;
    void freeStreamSource(StreamSource* stream) override { delete stream; }
    bool pause(int32_t source) override;
    bool resume(int32_t source) override;
    SourceRange channelRange(int32_t type) override { return sourceRangeForType(type, sourceCount_); }
    bool allowsSharedStreams() override { return true; }
    bool isPositional(int32_t type) override;
    int32_t openPcmStream(int32_t source, int32_t channels, int32_t sampleRate) override;
    void beginPcmStream(int32_t handle) override { (void)handle; }
    bool pcmStreamNeedsData(int32_t source) override;
    int32_t queuePcmData(int32_t source, const int16_t* samples, int32_t frames) override;
    double pcmStreamPosition(int32_t source) override;
    void stopPcmStream(int32_t source) override;

    // The OpenAL source of a driver source; 0 when there is none (tests read
    // its state).
    ALuint sourceName(int32_t source) const;
    // The buffers waiting in the pool.
    size_t pooledBuffers() const { return bufferPool_.size(); }
    // True while the device pauses for want of anything to play.
    bool deviceResting() const { return deviceResting_.load(); }
    // Streams started again after running dry: each such moment is a gap in
    // what the device heard, the program having fallen behind its sound.
    int32_t dryRestarts() const { return dryRestarts_; }
    // OpenAL's coordinates of a game position seen from the reference: the
    // height is OpenAL's up axis, and every sound lies at least 16 units in
    // front of the listener, which stands on the plane itself.
    static void toListenerSpace(const WorldPosition3& reference, const WorldPosition3& position, bool isListener,
                                float out[3]);

private:
    struct Source {
        ALuint name = 0;
        ALuint slots[kBufferSlots] = {};
        VorbisStream vorbis;
        ALenum format = 0;
        ALsizei rate = 0;
        bool streaming = false;
        bool loop = false;
        StreamSource* stream = nullptr;
        int64_t consumedBytes = 0;
        // PCM bytes queued on the source and not yet taken off it.
        int64_t queuedBytes = 0;
    };
    // A sample's buffer. One made away from the main thread holds its
    // samples until the main thread gives them to OpenAL; one deleted there
    // waits for the main thread too.
    struct SampleBuffer {
        ALuint name = 0;
        std::vector<char> pending;
        ALenum format = 0;
        ALsizei rate = 0;
        bool live = false;
        bool doomed = false;
    };

    Source* record(int32_t source);
    bool openDevice(int32_t choice);
    void closeDevice();
    // Prints a pending OpenAL error by its name.
    void checkError();
    ALuint takeBuffer();
    // Stops the source and gives every buffer of its slots to the pool.
    void releaseSlots(Source& source);
    // Decodes the next block of the stream into buffer; the bytes decoded.
    int32_t decodeInto(Source& source, ALuint buffer);
    // The OpenAL buffer of a sample, given its samples when still pending;
    // main thread only.
    ALuint sampleName(SoundBuffer buffer);
    void uploadSample(SampleBuffer& sample);
    void settleSamples();
    void deleteSamples();
    bool onMainThread() const { return std::this_thread::get_id() == mainThread_; }
    // Every source starts here: a resting device wakes first.
    void startSource(ALuint name);
    // With no source playing for a second the device pauses (its mixer
    // thread stops) until a source starts; looked at from updateStreams.
    void restWhenSilent();

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    int32_t sourceCount_ = 0;
    std::unique_ptr<Source[]> sources_;
    std::vector<char> decodeBuffer_;
    int32_t decodeBufferSize_ = kDecodeBufferSize;
    std::deque<ALuint> bufferPool_;
    std::thread::id mainThread_;
    std::mutex samplesLock_;
    std::vector<SampleBuffer> samples_;  // buffer n is samples_[n - 1]
    std::vector<SoundBuffer> freeSamples_;
    bool samplesUnsettled_ = false;
    // The pause extension's entry points; null when the device has none.
    void(ALC_APIENTRY* pauseDevice_)(ALCdevice*) = nullptr;
    void(ALC_APIENTRY* resumeDevice_)(ALCdevice*) = nullptr;
    std::mutex restLock_;
    std::atomic<bool> deviceResting_{false};
    int32_t dryRestarts_ = 0;
    std::chrono::steady_clock::time_point lastHeard_;
    std::chrono::steady_clock::time_point nextSilenceCheck_;
};
