/*
 * Plays sounds on a fixed set of OpenAL sources, which callers address by index. init opens a
 * device and its context, then makes the sources and the decode buffer. Samples live in a table of
 * buffers that is filled from the main thread. Streams hold their buffers in the slots of a source
 * and draw them from a shared pool. updateStreams must be called regularly from the thread that
 * called init: it finishes sample work left by other threads, refills Vorbis queues, restarts
 * streams that ran dry and lets a silent device rest. shutdown undoes all of this, and does
 * nothing when no device is open.
 */
#include "sound/OpenALDriver.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/console/UserVarSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "sound/SoundSystem.h"

namespace {
// Gives null for AL_NO_ERROR and for codes not listed, so callers can test the pointer alone to
// learn whether there is something to print.
const char* alErrorName(ALenum error) {
    switch (error) {
        case AL_INVALID_NAME:
            return "AL_INVALID_NAME";
        case AL_INVALID_ENUM:
            return "AL_INVALID_ENUM";
        case AL_INVALID_VALUE:
            return "AL_INVALID_VALUE";
        case AL_INVALID_OPERATION:
            return "AL_INVALID_OPERATION";
        case AL_OUT_OF_MEMORY:
            return "AL_OUT_OF_MEMORY";
        default:
            return nullptr;
    }
}

// With this extension OpenAL has a second, fuller device list under its own specifier. Listing the
// devices and naming the opened one both ask here, so that they use the same kind of name.
bool allDevicesListed() { return alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE; }

bool bigEndianHost() { return gPlatformSystem && gPlatformSystem->isBigEndian(); }

// The device choice of s_soundDevice; values outside 0 to 2 choose 0.
int32_t deviceChoice() {
    UserVar* var = gUserVarSystem ? gUserVarSystem->findVar("s_soundDevice") : nullptr;
    const int32_t choice = var ? var->intValue : 0;
    return choice >= 0 && choice <= 2 ? choice : 0;
}
}  // namespace

// The position in the result is what openDevice counts by, so the order must stay OpenAL's. A null
// list gives an empty vector, and a list holding "A" and "B" gives two names before the empty one
// ends the loop.
std::vector<std::string> enumerateSoundDevices() {
    std::vector<std::string> names;
    const ALCchar* list = alcGetString(nullptr, allDevicesListed() ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
    // A list of zero-terminated names ending in an empty one.
    for (const ALCchar* name = list; name && *name; name += std::strlen(name) + 1) names.emplace_back(name);
    return names;
}

OpenALDriver::OpenALDriver() = default;

OpenALDriver::~OpenALDriver() { shutdown(); }

// The range check behind the source methods. It gives null for a bad index, and for any index
// before init or after shutdown, when there is no source array; callers then do nothing.
OpenALDriver::Source* OpenALDriver::record(int32_t source) {
    return sources_ && source >= 0 && source < sourceCount_ ? &sources_[size_t(source)] : nullptr;
}

ALuint OpenALDriver::sourceName(int32_t source) const {
    return sources_ && source >= 0 && source < sourceCount_ ? sources_[size_t(source)].name : 0;
}

void OpenALDriver::startSource(ALuint name) {
    // Under the rest lock: the device cannot pause between its waking and
    // the source's start.
    std::lock_guard<std::mutex> guard(restLock_);
    if (deviceResting_.load() && device_ && resumeDevice_) {
        // The clock of silence restarts at the waking. Otherwise lastHeard_ would still hold a
        // time from before the rest, and the next check that found nothing playing could pause the
        // device at once.
        resumeDevice_(device_);
        lastHeard_ = std::chrono::steady_clock::now();
    }
    deviceResting_.store(false);
    alSourcePlay(name);
}

// Looks at the sources at most every 250 ms and pauses once a second has passed since something
// was last found playing. With sound last seen at 0 ms, the checks at 250, 500 and 750 ms do
// nothing and the one at 1000 ms pauses the device.
void OpenALDriver::restWhenSilent() {
    if (!pauseDevice_ || !device_ || deviceResting_.load() || !onMainThread()) return;
    const auto now = std::chrono::steady_clock::now();
    if (now < nextSilenceCheck_) return;
    nextSilenceCheck_ = now + std::chrono::milliseconds(250);
    // startSource takes this same lock, which is not recursive, so nothing called from here on may
    // start a source. countPlaying only reads states.
    std::lock_guard<std::mutex> guard(restLock_);
    if (countPlaying() > 0) {
        lastHeard_ = now;
        return;
    }
    if (now - lastHeard_ < std::chrono::seconds(1)) return;
    // Nothing to hear: the device's mixer stops until a source starts.
    pauseDevice_(device_);
    deviceResting_.store(true);
}

// alGetError also clears the error it returns, so calling this after each step ties the printed
// name to that step and keeps an old error from being blamed on a later call.
void OpenALDriver::checkError() {
    if (const char* name = alErrorName(alGetError())) printDeveloper("%s\n", name);
}

// ---------------------------------------------------------------- start and end

bool OpenALDriver::openDevice(int32_t choice) {
    if (choice == 0) {
        device_ = alcOpenDevice(nullptr);
        return device_ != nullptr;
    }
    const std::vector<std::string> names = enumerateSoundDevices();
    // Choices count from 1 here, so choice 2 needs two names and opens names[1]. With a single
    // device listed it fails and init goes on to its next candidate.
    if (size_t(choice) > names.size()) return false;
    device_ = alcOpenDevice(names[size_t(choice - 1)].c_str());
    return device_ != nullptr;
}

// The order matters: a context should not be current when it is destroyed, and OpenAL will not
// close a device that still has contexts. Clearing the pointers makes a second call harmless and
// lets init's failure paths use this at any stage.
void OpenALDriver::closeDevice() {
    if (context_) {
        if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
        context_ = nullptr;
    }
    if (device_) alcCloseDevice(device_);
    device_ = nullptr;
    pauseDevice_ = nullptr;
    resumeDevice_ = nullptr;
    deviceResting_.store(false);
}

// The calling thread becomes the main thread, the one on which samples are handed to OpenAL and
// the device is put to rest. Each failure after the device opens closes it again, so a false
// return leaves no device or context behind.
bool OpenALDriver::init() {
    mainThread_ = std::this_thread::get_id();
    // 0: the default device, then the first one listed; 1: the first listed;
    // then the second listed, and the default once more.
    const int32_t choice = deviceChoice();
    // For choice 0 the attempts run 0, 1, 2, 0; for choice 1 they run 1, 2, 0; for choice 2 they
    // run 2, 0. The first success ends them, since the line before the final check tries only
    // while device_ is null.
    if (choice == 0 && !openDevice(0)) openDevice(1);
    if (choice == 1) openDevice(1);
    if (!device_ && !openDevice(2)) openDevice(0);
    if (!device_) {
        printError("Failed to open sound device!\n");
        return false;
    }
    const ALCchar* deviceName =
        alcGetString(device_, allDevicesListed() ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER);
    printMessage("Opened %s Device\n", deviceName ? deviceName : "");
    // A file writer's output is its recording: silence there is written,
    // not skipped, so only a real device rests (a writer that paused would
    // also go on writing over its own header). Some library versions answer
    // the plain specifier of an open device with the library's name, so the
    // listed name counts too.
    auto named = [](const ALCchar* name) { return name && std::strcmp(name, "Wave File Writer") == 0; };
    const bool writesFile = named(deviceName) || named(alcGetString(device_, ALC_DEVICE_SPECIFIER));
    if (!writesFile && alcIsExtensionPresent(device_, "ALC_SOFT_pause_device")) {
        pauseDevice_ = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device_, "alcDevicePauseSOFT"));
        resumeDevice_ = reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device_, "alcDeviceResumeSOFT"));
        // Both entry points or neither: a device that could be paused but not resumed would stay
        // silent for good. restWhenSilent tests only pauseDevice_ and relies on this.
        if (!pauseDevice_ || !resumeDevice_) pauseDevice_ = nullptr, resumeDevice_ = nullptr;
    }
    lastHeard_ = std::chrono::steady_clock::now();

    context_ = alcCreateContext(device_, nullptr);
    if (!context_) {
        printError("Failed to create sound context!\n");
        closeDevice();
        return false;
    }
    if (alcMakeContextCurrent(context_) != ALC_TRUE) {
        printError("Failed to make sound context current!\n");
        closeDevice();
        return false;
    }

    // As many sources as the device gives, up to 256: made one at a time
    // until one fails, then deleted again.
    std::vector<ALuint> probe;
    // Clears any earlier error, so that the test after each alGenSources speaks of that call
    // alone.
    alGetError();
    while (probe.size() < size_t(kMaxSources)) {
        ALuint name = 0;
        alGenSources(1, &name);
        if (alGetError() != AL_NO_ERROR) break;
        probe.push_back(name);
    }
    if (!probe.empty()) alDeleteSources(ALsizei(probe.size()), probe.data());
    if (probe.empty()) {
        printError("No sound sources available!\n");
        closeDevice();
        return false;
    }
    const int32_t count = int32_t(probe.size());
    std::vector<ALuint> names(size_t(count), 0);
    alGetError();
    // The count is known to fit now, so one call makes them all. alGenSources makes either every
    // source asked for or none, so a failure leaves no partial set to delete.
    alGenSources(count, names.data());
    if (alGetError() != AL_NO_ERROR) {
        printError("Failed to make sound sources!\n");
        closeDevice();
        return false;
    }
    sources_ = std::make_unique<Source[]>(size_t(count));
    for (int32_t i = 0; i < count; ++i) sources_[size_t(i)].name = names[size_t(i)];
    sourceCount_ = count;
    printMessage("Using %d sound sources\n", sourceCount_);

    decodeBuffer_.assign(size_t(kDecodeBufferSize), 0);
    decodeBufferSize_ = kDecodeBufferSize;
    return true;
}

// Sources let go of their buffers first, because OpenAL refuses to delete a buffer still attached
// to a source. Then the pool, the samples and the sources go while the context is still current,
// and the device closes last. The early return lets the destructor follow an explicit shutdown.
void OpenALDriver::shutdown() {
    if (!device_) return;
    for (int32_t i = 0; i < sourceCount_; ++i) {
        Source& source = sources_[size_t(i)];
        releaseSlots(source);
        source.vorbis.close();
        source.stream = nullptr;
        source.streaming = false;
        source.format = 0;
    }
    while (!bufferPool_.empty()) {
        alDeleteBuffers(1, &bufferPool_.front());
        bufferPool_.pop_front();
    }
    deleteSamples();
    for (int32_t i = 0; i < sourceCount_; ++i) alDeleteSources(1, &sources_[size_t(i)].name);
    sources_.reset();
    sourceCount_ = 0;
    closeDevice();
    decodeBuffer_.clear();
}

// ---------------------------------------------------------------- samples

SoundBuffer OpenALDriver::createBuffer(const void* data, int32_t size, const WaveDescription& wave) {
    if (!data || size <= 0 || wave.sampleCount <= 0 || wave.sampleRate <= 0) return 0;
    ALenum format = 0;
    if (wave.channels == 1 && wave.bitsPerSample == 8) format = AL_FORMAT_MONO8;
    if (wave.channels == 1 && wave.bitsPerSample == 16) format = AL_FORMAT_MONO16;
    if (wave.channels == 2 && wave.bitsPerSample == 8) format = AL_FORMAT_STEREO8;
    if (wave.channels == 2 && wave.bitsPerSample == 16) format = AL_FORMAT_STEREO16;
    if (format == 0) return 0;
    // Bytes per sample times the sample count, in whole frames (OpenAL
    // refuses a part of one), and never past what was given.
    const int64_t bytesPerSample = wave.bitsPerSample / 8;
    const int64_t frameBytes = bytesPerSample * wave.channels;
    int64_t bytes = std::min<int64_t>(bytesPerSample * wave.sampleCount, size);
    // For 16-bit stereo a frame is 4 bytes. A sampleCount of 5 with 100 bytes given makes 2 * 5 =
    // 10 bytes, of which 10 % 4 = 2 are cut, leaving 8.
    bytes -= bytes % frameBytes;
    if (bytes <= 0) return 0;

    SampleBuffer sample;
    sample.format = format;
    sample.rate = wave.sampleRate;
    sample.live = true;
    sample.pending.assign(static_cast<const char*>(data), static_cast<const char*>(data) + bytes);
    const bool now = onMainThread() && context_;
    // The sample is not in the table yet, so no other thread can see it and the upload needs no
    // lock.
    if (now) uploadSample(sample);
    std::lock_guard<std::mutex> guard(samplesLock_);
    if (!now) samplesUnsettled_ = true;
    SoundBuffer id;
    // An id is the table index plus one, which keeps 0 free to mean no buffer: the first sample
    // gets 1. Freed ids are handed out again, so an id kept after deleteBuffer may come to name a
    // different sound.
    if (!freeSamples_.empty()) {
        id = freeSamples_.back();
        freeSamples_.pop_back();
        samples_[id - 1] = std::move(sample);
    } else {
        samples_.push_back(std::move(sample));
        id = SoundBuffer(samples_.size());
    }
    return id;
}

// Does nothing when no samples are pending, so it can be called again on a sample already
// uploaded. For a sample in the table the caller holds samplesLock_.
void OpenALDriver::uploadSample(SampleBuffer& sample) {
    if (sample.pending.empty() || !context_) return;
    alGetError();
    alGenBuffers(1, &sample.name);
    if (const char* error = alErrorName(alGetError())) {
        sample.name = 0;
        printDeveloper("%s\n", error);
    } else {
        alBufferData(sample.name, sample.format, sample.pending.data(), ALsizei(sample.pending.size()), sample.rate);
        checkError();
    }
    // Swapping with an empty vector frees the memory, where clear would keep the capacity. It
    // happens after a failure too, so a sample that got no buffer is not tried again and keeps the
    // name 0.
    std::vector<char>().swap(sample.pending);
}

// Uploads a sample still pending on the spot, so a sound made on another thread can play before
// the next settleSamples. Unknown, freed and doomed ids give 0, which playSample passes on as no
// buffer.
ALuint OpenALDriver::sampleName(SoundBuffer buffer) {
    std::lock_guard<std::mutex> guard(samplesLock_);
    if (buffer == 0 || buffer > samples_.size()) return 0;
    SampleBuffer& sample = samples_[buffer - 1];
    if (!sample.live || sample.doomed) return 0;
    uploadSample(sample);
    return sample.name;
}

void OpenALDriver::deleteBuffer(SoundBuffer buffer) {
    std::lock_guard<std::mutex> guard(samplesLock_);
    if (buffer == 0 || buffer > samples_.size() || !samples_[buffer - 1].live) return;
    SampleBuffer& sample = samples_[buffer - 1];
    // Away from the main thread the entry is only marked. It stays live, so its id cannot be
    // reused until settleSamples has deleted the OpenAL buffer.
    if (!onMainThread()) {
        sample.doomed = true;
        samplesUnsettled_ = true;
        return;
    }
    if (sample.name) alDeleteBuffers(1, &sample.name);
    checkError();
    // Resetting the entry clears live and doomed together. If another thread had already marked
    // it, settleSamples then skips it, and the id cannot enter the free list twice.
    sample = SampleBuffer{};
    freeSamples_.push_back(buffer);
}

// What the loader thread left: buffers to make and buffers to delete.
void OpenALDriver::settleSamples() {
    std::lock_guard<std::mutex> guard(samplesLock_);
    // The flag spares a walk through the whole table on each update. It is set under the same lock
    // as the entries it speaks of, so no work is missed when it is cleared here.
    if (!samplesUnsettled_) return;
    samplesUnsettled_ = false;
    for (size_t i = 0; i < samples_.size(); ++i) {
        SampleBuffer& sample = samples_[i];
        if (!sample.live) continue;
        if (sample.doomed) {
            if (sample.name) alDeleteBuffers(1, &sample.name);
            checkError();
            sample = SampleBuffer{};
            freeSamples_.push_back(SoundBuffer(i + 1));
        } else {
            uploadSample(sample);
        }
    }
}

void OpenALDriver::deleteSamples() {
    std::lock_guard<std::mutex> guard(samplesLock_);
    for (SampleBuffer& sample : samples_)
        if (sample.name) alDeleteBuffers(1, &sample.name);
    samples_.clear();
    freeSamples_.clear();
    samplesUnsettled_ = false;
}

StreamSource* OpenALDriver::createStreamSource(const char* data, int32_t size) {
    StreamSource* stream = new StreamSource();
    stream->data = data;
    stream->size = std::max(size, 0);
    return stream;
}

// Nothing needs preparing, since the sources exist from init on; the source index itself serves as
// the handle.
int32_t OpenALDriver::prepareSample(int32_t source, SoundBuffer buffer) {
    (void)buffer;
    return source;
}

int32_t OpenALDriver::prepareStream(int32_t source, StreamSource* stream) {
    (void)stream;
    return source;
}

void OpenALDriver::playSample(int32_t source, SoundBuffer buffer) {
    Source* s = record(source);
    if (!s) return;
    alSourcei(s->name, AL_BUFFER, ALint(sampleName(buffer)));
    checkError();
    startSource(s->name);
    checkError();
    s->streaming = false;
}

void OpenALDriver::stopSample(int32_t source) {
    Source* s = record(source);
    if (!s) return;
    alSourceStop(s->name);
    checkError();
    alSourcei(s->name, AL_BUFFER, 0);
    checkError();
}

// ---------------------------------------------------------------- streams

ALuint OpenALDriver::takeBuffer() {
    if (!bufferPool_.empty()) {
        const ALuint buffer = bufferPool_.front();
        bufferPool_.pop_front();
        return buffer;
    }
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    checkError();
    return buffer;
}

void OpenALDriver::releaseSlots(Source& source) {
    // Stopping comes first: OpenAL unqueues only buffers that have been played, and on a stopped
    // source the whole queue counts as such.
    alSourceStop(source.name);
    checkError();
    ALint queued = 0;
    alGetSourcei(source.name, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source.name, 1, &buffer);
    }
    alSourcei(source.name, AL_BUFFER, 0);
    checkError();
    // The pool is filled from the slots and not from the buffers just unqueued, because a slot may
    // hold a buffer that is no longer queued, such as one whose last decode gave nothing. Zeroing
    // each slot keeps a buffer from entering the pool twice.
    for (ALuint& slot : source.slots) {
        if (slot) bufferPool_.push_back(slot);
        slot = 0;
    }
}

int32_t OpenALDriver::decodeInto(Source& source, ALuint buffer) {
    // OpenAL reads 16-bit samples in the machine's own byte order, so the decoder is told which
    // one that is. One call asks for at most 44100 bytes: a quarter of a second for stereo at
    // 44100 Hz, half a second for mono.
    const int32_t bytes = source.vorbis.decode(decodeBuffer_.data(), decodeBufferSize_, bigEndianHost());
    if (bytes > 0) {
        alBufferData(buffer, source.format, decodeBuffer_.data(), bytes, source.rate);
        checkError();
    }
    return bytes;
}

// Fills up to four buffers before starting, so the source has blocks in hand until updateStreams
// refills it. The loop flag is left alone, so setStreamLooping may come before or after this call.
void OpenALDriver::playStream(int32_t source, StreamSource* stream) {
    Source* s = record(source);
    if (!s || decodeBuffer_.empty()) return;
    releaseSlots(*s);
    s->stream = stream;
    s->format = 0;
    // Whatever played here before is over, whether this one starts or not.
    s->streaming = false;
    if (!s->vorbis.open(stream)) return;
    if (s->vorbis.channels() == 1)
        s->format = AL_FORMAT_MONO16;
    else if (s->vorbis.channels() == 2)
        s->format = AL_FORMAT_STEREO16;
    else
        return;
    s->rate = s->vorbis.rate();
    int32_t queued = 0;
    for (int32_t i = 0; i < kStreamBuffers; ++i) {
        const ALuint buffer = takeBuffer();
        // The slot keeps the buffer even when nothing decodes into it, so that releaseSlots finds
        // it later. A stream of two blocks queues two buffers and leaves the other two idle in
        // their slots.
        s->slots[i] = buffer;
        if (buffer && decodeInto(*s, buffer) > 0) {
            alSourceQueueBuffers(s->name, 1, &buffer);
            checkError();
            ++queued;
        }
    }
    // Nothing decodes: not playing, looped or not.
    if (queued == 0) {
        s->vorbis.close();
        return;
    }
    startSource(s->name);
    checkError();
    s->streaming = true;
}

void OpenALDriver::stopStream(int32_t source, StreamSource* stream) {
    (void)stream;
    Source* s = record(source);
    if (!s) return;
    releaseSlots(*s);
    s->streaming = false;
    // Cleared here because playStream does not touch it; the next stream on this source would
    // otherwise inherit the loop.
    s->loop = false;
    s->stream = nullptr;
    s->vorbis.close();
}

// OpenAL's own looping stays off because it would repeat just the queued blocks and never report
// them as processed, leaving updateStreams nothing to refill. The flag kept here is what
// updateStreams and isPlaying read.
void OpenALDriver::setStreamLooping(int32_t source, StreamSource* stream, bool loop) {
    (void)stream;
    Source* s = record(source);
    if (!s) return;
    // A stream loops by seeking back to its start as it runs out.
    alSourcei(s->name, AL_LOOPING, AL_FALSE);
    checkError();
    s->loop = loop;
}

void OpenALDriver::updateStreams() {
    // First, so that sounds made or deleted on other threads since the last update are dealt with
    // even when no stream plays.
    settleSamples();
    for (int32_t i = 0; i < sourceCount_; ++i) {
        Source& s = sources_[size_t(i)];
        if (!s.streaming) continue;
        ALint processed = 0;
        alGetSourcei(s.name, AL_BUFFERS_PROCESSED, &processed);
        // True for Vorbis streams only. PCM streams have no stream object and get their blocks
        // from queuePcmData, so their processed count is still untouched below.
        if (s.stream && s.vorbis.isOpen()) {
            for (; processed > 0; --processed) {
                ALuint buffer = 0;
                alSourceUnqueueBuffers(s.name, 1, &buffer);
                checkError();
                if (!buffer) break;
                int32_t bytes = decodeInto(s, buffer);
                // Rewinds once per buffer and does not repeat, so a stream that yields nothing
                // even from its start cannot keep this loop spinning.
                if (bytes == 0 && s.loop && s.vorbis.rewind()) bytes = decodeInto(s, buffer);
                // A buffer left empty stays in its slot but leaves the queue:
                // a stream that does not loop runs out.
                if (bytes > 0) {
                    alSourceQueueBuffers(s.name, 1, &buffer);
                    checkError();
                }
            }
        }
        ALint state = 0, queued = 0;
        alGetSourcei(s.name, AL_SOURCE_STATE, &state);
        alGetSourcei(s.name, AL_BUFFERS_QUEUED, &queued);
        if (state == AL_PLAYING) continue;
        // Blocks queued less blocks played is what remains to be heard. If a Vorbis source stopped
        // with all four blocks played and all were refilled above, queued is 4 and processed has
        // counted down to 0, so it starts again. If none were refilled, both are 0 and the stream
        // is over.
        if (queued - processed <= 0) {
            // Played out with nothing left to queue: a loop whose stream no
            // longer decodes ends here rather than "playing" silence.
            if (s.stream && s.loop) s.streaming = false;
            continue;
        }
        // It ran dry for a moment. Blocks of a PCM stream that already
        // played leave the queue first, or playing again would repeat them.
        for (; processed > 0; --processed) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(s.name, 1, &buffer);
            ALint size = 0;
            alGetBufferi(buffer, AL_SIZE, &size);
            s.consumedBytes += size;
            for (ALuint& slot : s.slots)
                if (slot == buffer) slot = 0;
            if (buffer) bufferPool_.push_back(buffer);
        }
        ++dryRestarts_;
        startSource(s.name);
        checkError();
    }
    // Last, so that a stream restarted just above counts as playing and keeps the device awake.
    restWhenSilent();
}

// ---------------------------------------------------------------- sources

int32_t OpenALDriver::countPlaying() {
    int32_t playing = 0;
    for (int32_t i = 0; i < sourceCount_; ++i)
        if (isPlaying(i)) ++playing;
    return playing;
}

// A stream may count as playing though its source has stopped: a looping one until streaming is
// cleared, another while blocks remain on its queue. This bridges the gap between running dry and
// the next refill.
bool OpenALDriver::isPlaying(int32_t source) {
    Source* s = record(source);
    if (!s) return false;
    ALint state = 0;
    alGetSourcei(s->name, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return true;
    if (!s->streaming) return false;
    if (s->loop) return true;
    ALint queued = 0;
    alGetSourcei(s->name, AL_BUFFERS_QUEUED, &queued);
    return queued > 0;
}

void OpenALDriver::setMasterGain(float gain) {
    if (!context_) return;
    alListenerf(AL_GAIN, gain);
    checkError();
}

void OpenALDriver::toListenerSpace(const WorldPosition3& reference, const WorldPosition3& position, bool isListener,
                                   float out[3]) {
    Vec3 d{0.0f, 0.0f, 0.0f};
    // A position of no area stands for the reference itself.
    if (position.level != -1) {
        // With its height set to 0, the reference's own height has no part in the offset.
        WorldPosition3 from = reference;
        from.z = 0.0f;
        d = from.offsetTo(position);
    }
    out[0] = d.x;
    out[1] = d.z;
    // The depth is always negative, which is in front of the listener, whichever side the position
    // lies on. For a sound, a d.y of 5 gives -16 and a d.y of -40 gives -40. A sound without an
    // area ends at 0, 0, -16.
    out[2] = isListener ? -std::fabs(d.y) : std::min(-std::fabs(d.y), -16.0f);
}

void OpenALDriver::setListener(const WorldPosition3& position) {
    if (!context_) return;
    float at[3];
    toListenerSpace(SoundSystem::listenerReference(), position, true, at);
    alListener3f(AL_POSITION, at[0], at[1], at[2]);
    checkError();
    // The first three values look along negative z, where toListenerSpace puts the sounds, and the
    // last three make y the up axis.
    const ALfloat orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    alListenerfv(AL_ORIENTATION, orientation);
    checkError();
}

void OpenALDriver::setPosition(int32_t source, const WorldPosition3& position) {
    Source* s = record(source);
    if (!s) return;
    float at[3];
    toListenerSpace(SoundSystem::listenerReference(), position, false, at);
    alSource3f(s->name, AL_POSITION, at[0], at[1], at[2]);
    checkError();
}

void OpenALDriver::setGain(int32_t source, float gain) {
    Source* s = record(source);
    if (!s) return;
    // OpenAL rejects a negative gain and would leave the old one in force; 0 makes the source
    // silent instead.
    alSourcef(s->name, AL_GAIN, std::max(gain, 0.0f));
    checkError();
}

void OpenALDriver::setDistances(int32_t source, float minimum, float maximum) {
    (void)maximum;
    Source* s = record(source);
    if (!s) return;
    // Under OpenAL's default distance model a sound keeps full gain up to the reference distance
    // and falls off beyond it. A minimum of 10 sets 20, so at a distance of 40 the gain is 20 /
    // 40, or one half.
    alSourcef(s->name, AL_REFERENCE_DISTANCE, 2.0f * minimum);
    checkError();
}

void OpenALDriver::setPitch(int32_t source, int32_t sampleRate, float pitch) {
    (void)sampleRate;
    Source* s = record(source);
    if (!s) return;
    alSourcef(s->name, AL_PITCH, pitch);
    checkError();
}

void OpenALDriver::setLooping(int32_t source, bool loop) {
    Source* s = record(source);
    if (!s) return;
    alSourcei(s->name, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    checkError();
}

bool OpenALDriver::pause(int32_t source) {
    if (Source* s = record(source)) alSourcePause(s->name);
    checkError();
    return true;
}

bool OpenALDriver::resume(int32_t source) {
    // Goes through startSource, since the device may have gone to rest while the source was
    // paused.
    if (Source* s = record(source)) startSource(s->name);
    checkError();
    return true;
}

bool OpenALDriver::isPositional(int32_t type) {
    return type == SoundTypePositional || type == SoundTypeStream || type == SoundTypeDialog;
}

// ---------------------------------------------------------------- PCM streams

int32_t OpenALDriver::openPcmStream(int32_t source, int32_t channels, int32_t sampleRate) {
    Source* s = record(source);
    if (!s) return source;
    releaseSlots(*s);
    s->vorbis.close();
    s->stream = nullptr;
    s->streaming = false;
    s->loop = false;
    s->consumedBytes = 0;
    s->queuedBytes = 0;
    s->format = channels == 1 ? AL_FORMAT_MONO16 : channels == 2 ? AL_FORMAT_STEREO16 : 0;
    s->rate = sampleRate;
    return source;
}

// There is room while a slot is free, or once a played block can be recycled. These are the same
// two places where queuePcmData looks for a buffer.
bool OpenALDriver::pcmStreamNeedsData(int32_t source) {
    Source* s = record(source);
    if (!s || s->format == 0) return false;
    for (ALuint slot : s->slots)
        if (slot == 0) return true;
    ALint processed = 0;
    alGetSourcei(s->name, AL_BUFFERS_PROCESSED, &processed);
    return processed > 0;
}

// Returns frames when the block was queued whole and 0 when none of it was; it never takes a part.
int32_t OpenALDriver::queuePcmData(int32_t source, const int16_t* samples, int32_t frames) {
    Source* s = record(source);
    if (!s || !samples || frames <= 0 || s->format == 0) return 0;
    // Counted in 64 bits because the product can pass what OpenAL's size type holds: 600000000
    // stereo frames make 2400000000 bytes, above 2147483647, and are refused.
    const int64_t bytes = int64_t(frames) * (s->format == AL_FORMAT_STEREO16 ? 4 : 2);
    if (bytes > std::numeric_limits<ALsizei>::max()) return 0;
    // A source that ran dry (the program fell behind its sound) has stopped,
    // and a queue added to a stopped source stays silent; played again as it
    // is it would repeat what it played. What it played is taken off, and the
    // new block starts it again.
    bool ranDry = false;
    if (s->streaming) {
        // Starts as playing, so a failed query is not mistaken for a source that ran dry. A paused
        // source does not match either and is not restarted here.
        ALint state = AL_PLAYING;
        alGetSourcei(s->name, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) {
            ranDry = true;
            ++dryRestarts_;
            ALint processed = 0;
            alGetSourcei(s->name, AL_BUFFERS_PROCESSED, &processed);
            for (ALint i = 0; i < processed; ++i) {
                ALuint played = 0;
                alSourceUnqueueBuffers(s->name, 1, &played);
                ALint size = 0;
                alGetBufferi(played, AL_SIZE, &size);
                s->consumedBytes += size;
                s->queuedBytes -= size;
                for (ALuint& slot : s->slots) {
                    if (slot == played) {
                        bufferPool_.push_back(played);
                        slot = 0;
                        break;
                    }
                }
            }
            checkError();
        }
    }
    ALuint buffer = 0;
    for (ALuint& slot : s->slots) {
        if (slot == 0) {
            slot = buffer = takeBuffer();
            break;
        }
    }
    // Either all sixteen slots are taken or no new buffer could be made. The oldest played block
    // is then refilled and stays in the slot it has. With none played yet the result is 0, and the
    // caller can offer the same samples again later.
    if (!buffer) {
        ALint processed = 0;
        alGetSourcei(s->name, AL_BUFFERS_PROCESSED, &processed);
        if (processed <= 0) return 0;
        alSourceUnqueueBuffers(s->name, 1, &buffer);
        checkError();
        ALint size = 0;
        alGetBufferi(buffer, AL_SIZE, &size);
        s->consumedBytes += size;
        s->queuedBytes -= size;
    }
    if (!buffer) return 0;
    alBufferData(buffer, s->format, samples, ALsizei(bytes), s->rate);
    checkError();
    alSourceQueueBuffers(s->name, 1, &buffer);
    checkError();
    s->queuedBytes += bytes;
    // Started only for the first block or after running dry. Playing a source that already plays
    // would send it back to the start of its queue.
    if (!s->streaming || ranDry) {
        startSource(s->name);
        checkError();
        s->streaming = true;
    }
    return frames;
}

double OpenALDriver::pcmStreamPosition(int32_t source) {
    Source* s = record(source);
    if (!s || s->rate <= 0) return 0.0;
    const double frameBytes = s->format == AL_FORMAT_STEREO16 ? 4.0 : 2.0;
    const double bytesPerSecond = double(s->rate) * frameBytes;
    // A source that played its queue to the end has stopped, and a stopped
    // source's offset reads 0: everything queued has played then. (Read as
    // an offset, a movie's clock would fall back at the end of its sound and
    // never reach its last pictures.)
    ALint state = AL_INITIAL;
    alGetSourcei(s->name, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED) return double(s->consumedBytes + s->queuedBytes) / bytesPerSecond;
    ALfloat offset = 0.0f;
    alGetSourcef(s->name, AL_SEC_OFFSET, &offset);
    // OpenAL's offset counts from the start of the current queue, so the blocks already taken off
    // are added. For 44100 Hz stereo a second is 176400 bytes: with 88200 consumed and an offset
    // of 0.1 the position is 0.6 seconds.
    return double(offset) + double(s->consumedBytes) / bytesPerSecond;
}

void OpenALDriver::stopPcmStream(int32_t source) {
    Source* s = record(source);
    if (!s) return;
    releaseSlots(*s);
    s->streaming = false;
    // A format of 0 closes the stream: pcmStreamNeedsData and queuePcmData then turn callers away
    // until openPcmStream sets it again.
    s->format = 0;
    s->consumedBytes = 0;
    s->queuedBytes = 0;
}
