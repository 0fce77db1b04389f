/*
 * Steps splashes and movies forward from update, one at a time. openMovie ties a file, a decoding
 * stream and a texture together, and stopMovie takes them apart. In each step decodeSound feeds
 * the PCM stream first, then pictures are decoded against clockNow, and drawFrame shows the one
 * that is due. Splashes come before the intro: showSplash and updateSplash lead from one to the
 * next, and endSplashes hands over to the movies. The flags splashRunning_ and intro_ decide what
 * follows when something ends.
 */
#include "graphics/movie/MoviePlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/console/CommandSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/core/TimerSystem.h"
#include "engine/data/Database.h"
#include "engine/files/FileSystem.h"
#include "graphics/GlApi.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/ImageFiles.h"
#include "graphics/textures/TextureResource.h"

MoviePlayer* gMoviePlayer = nullptr;
MoviePlayer::SoundHooks MoviePlayer::soundHooks;

namespace {

// The sound samples converted per queueing step (per channel).
constexpr int32_t kSampleStep = 4096;
const float kWhite[3] = {1.0f, 1.0f, 1.0f};

int32_t powerOfTwoAtLeast(int32_t value) {
    int32_t side = 1;
    while (side < value) side *= 2;
    return side;
}

bool soundRunning() { return MoviePlayer::soundHooks.running && MoviePlayer::soundHooks.running(); }

// A missing variable counts as 0, which for the fade time means splashes without a fade.
float userVarFloat(const char* name) {
    const UserVar* var = gUserVarSystem ? gUserVarSystem->findVar(name) : nullptr;
    return var ? var->floatValue : 0.0f;
}

}  // namespace

MoviePlayer::MoviePlayer() = default;

MoviePlayer::~MoviePlayer() {
    // The stream goes first, since its reader takes its bytes from this file.
    stream_.close();
    if (file_ && gFileSystem) gFileSystem->closeFile(file_);
    file_ = nullptr;
}

void MoviePlayer::registerCommands() {
    if (!gCommandSystem) return;
    // No argument becomes an empty name, which stops a running movie and opens nothing. The
    // command captures this, so the player must outlive its use.
    gCommandSystem->registerCommand(
        [this](const CommandArgs& args) { openMovie(args.empty() ? std::string() : args[0]); }, "s", "playMovie",
        "movieName", "Plays a movie");
}

void MoviePlayer::initialize() {
    // Both next-name methods step their index before using it, so -1 leads to the first entry.
    // They answer with an empty name while their flag is down, so splashRunning_ or intro_ must be
    // set before the call.
    introIndex_ = -1;
    splashIndex_ = -1;
    const UserVar* logos = gUserVarSystem ? gUserVarSystem->findVar("build_brandingLogos") : nullptr;
    if (logos && logos->boolValue()) {
        fadeTime_ = userVarFloat("build_brandingFadeTime");
        showTime_ = userVarFloat("build_brandingShowTime");
        splashRunning_ = true;
        showSplash(nextSplashName());
    } else {
        intro_ = true;
        openMovie(nextIntroMovie());
    }
}

void MoviePlayer::shutdown() {
    stopMovie();
    if (splashTexture_ >= 0 && TextureResource::device) TextureResource::device->deleteTexture(splashTexture_);
    splashTexture_ = -1;
    splashRunning_ = false;
    intro_ = false;
}

std::string MoviePlayer::nextIntroMovie() {
    if (!intro_) return std::string();
    std::vector<std::string> names;
    if (const DatabaseEntry* entry = gDatabase ? gDatabase->findEntry("GameSystem") : nullptr)
        entry->getStringList("IntroMovie", names);
    // The index keeps counting past the end of the list, where the name stays empty and openMovie
    // has nothing to play.
    ++introIndex_;
    return introIndex_ >= 0 && size_t(introIndex_) < names.size() ? names[size_t(introIndex_)] : std::string();
}

void MoviePlayer::refuse(const std::string& reason) {
    printMessage("Movie %s not played: %s\n", name_.c_str(), reason.c_str());
}

void MoviePlayer::openMovie(const std::string& name) {
    // A movie already playing gives way (its file, stream and texture with it).
    if (playing()) stopMovie();
    // Stays down through the early returns below and goes up again only once the movie is open. A
    // name that is empty or cannot be played therefore ends the chain of intro movies.
    intro_ = false;
    name_ = name;
    if (name.empty()) return;
    FileHandle* file = gFileSystem ? gFileSystem->openFile(name, FileRead, false, Asset) : nullptr;
    if (!file) {
        refuse("no such file");
        return;
    }
    // The decoder reads the file itself: an archive member cannot play.
    if (!file->file || file->entry) {
        gFileSystem->closeFile(file);
        refuse("it lies inside an archive");
        return;
    }
    if (!loadOggVorbisLibraries()) {
        gFileSystem->closeFile(file);
        refuse("the decoders are missing");
        return;
    }
    file_ = file;
    std::FILE* stdioFile = file->file;
    std::string reason;
    // The reader holds the plain stdio handle, so the file must stay open until the stream is
    // closed.
    if (!stream_.open([stdioFile](char* buffer, size_t size) { return std::fread(buffer, 1, size, stdioFile); },
                      reason)) {
        gFileSystem->closeFile(file_);
        file_ = nullptr;
        refuse(reason);
        return;
    }
    const th_info& info = stream_.videoInfo();
    frameWidth_ = int32_t(info.frame_width);
    frameHeight_ = int32_t(info.frame_height);
    // One square texture holds the frame in its corner: 640 x 368 needs a side of 1024. The zeroed
    // buffer is uploaded once at full size; drawFrame then replaces only the frame's part.
    side_ = powerOfTwoAtLeast(std::max(frameWidth_, frameHeight_));
    frame_.assign(size_t(side_) * size_t(side_) * 4, 0);
    // The device takes the context lock itself.
    frameTexture_ = TextureResource::upload(frame_.data(), side_, side_, GL_RGBA, 1);
    samples_.assign(size_t(kSampleStep) * size_t(std::max(1, stream_.soundChannels())), 0);
    pcm_ = -1;
    pcmOpenTried_ = false;
    soundDry_ = true;
    startTime_ = gTimerSystem ? gTimerSystem->currentTimeMs() : 0;
    lastFrameTime_ = 0.0;
    clock_ = 0.0f;
    intro_ = true;
    if (gGraphicsSystem) gGraphicsSystem->hideCursor();
}

void MoviePlayer::stopMovie() {
    // Asked before the stream closes, because playing() looks at the stream. intro_ is left alone
    // here: update reads it after this call to decide whether another movie follows.
    const bool wasPlaying = playing();
    if (pcm_ >= 0 && soundHooks.closePcmStream) soundHooks.closePcmStream(pcm_);
    pcm_ = -1;
    stream_.close();
    if (file_ && gFileSystem) gFileSystem->closeFile(file_);
    file_ = nullptr;
    if (frameTexture_ >= 0 && TextureResource::device) TextureResource::device->deleteTexture(frameTexture_);
    frameTexture_ = -1;
    frame_.clear();
    frame_.shrink_to_fit();
    samples_.clear();
    samples_.shrink_to_fit();
    // Only a movie that hid the cursor shows it again.
    if (wasPlaying && gGraphicsSystem) gGraphicsSystem->showCursor();
}

double MoviePlayer::clockNow() const {
    // An open PCM stream gives the time, so the pictures follow the sound. Otherwise the time
    // since startTime_ counts, with the timer's wrap allowed for.
    if (pcm_ >= 0 && soundHooks.pcmStreamPosition) return soundHooks.pcmStreamPosition(pcm_);
    if (!gTimerSystem) return 0.0;
    return double(elapsedMs(startTime_, gTimerSystem->currentTimeMs(), gTimerSystem->wrapValue)) / 1000.0;
}

void MoviePlayer::decodeSound() {
    soundDry_ = false;
    float** channels = nullptr;
    const int32_t channelCount = stream_.soundChannels();
    for (;;) {
        const int32_t pending = stream_.pendingSamples(&channels);
        if (pending <= 0) break;
        const int32_t count = std::min(pending, kSampleStep);
        for (int32_t i = 0; i < count; ++i) {
            for (int32_t c = 0; c < channelCount; ++c) {
                // Rounds to the nearest step and clamps the rest: 0.5 becomes 16384, 1.5 ends at
                // 32767. Channels are interleaved, so in stereo i = 3 of channel 1 lands at index
                // 7.
                const float value = std::floor(channels[c][i] * 32767.0f + 0.5f);
                samples_[size_t(i * channelCount + c)] = int16_t(std::clamp(value, -32768.0f, 32767.0f));
            }
        }
        // Opened only when the first samples are there. A failed try is not repeated for this
        // movie, but while the sound system is not running no try is counted.
        if (pcm_ < 0 && !pcmOpenTried_ && soundRunning() && soundHooks.openPcmStream) {
            pcmOpenTried_ = true;
            pcm_ = soundHooks.openPcmStream(channelCount, stream_.soundRate());
        }
        // Without a stream to play them the samples are let go, so that the
        // sound's pages never pile up.
        const int32_t taken =
            pcm_ >= 0 && soundHooks.queuePcmData ? soundHooks.queuePcmData(pcm_, samples_.data(), count) : count;
        stream_.samplesUsed(taken);
        if (taken <= 0) return;
    }
    // The decoder has no samples left, which lets the loop in update fetch the next packet.
    soundDry_ = true;
}

void MoviePlayer::update(float seconds) {
    if (splashRunning_) {
        updateSplash(seconds);
        return;
    }
    if (!playing()) return;
    // A stream that ran out of packets reads on, a step at a time, until its
    // next page came or the file ended: a frame read an update late would be
    // behind the clock and dropped.
    if (stream_.hasSound()) {
        // Sound comes before the pictures because its stream's position is the clock they are held
        // against.
        while (soundDry_ && (pcm_ < 0 || !soundHooks.pcmStreamNeedsData || soundHooks.pcmStreamNeedsData(pcm_))) {
            if (!stream_.decodeSoundPacket()) {
                if (stream_.readMore()) continue;
                break;
            }
            decodeSound();
        }
    }
    bool frameReady = false;
    bool videoRanOut = false;
    if (stream_.hasVideo()) {
        for (;;) {
            // Read anew on each pass, since decoding takes time too. With the last frame at 1.00,
            // the clock at 1.10 and frames 0.04 apart, 1.04 and 1.08 are dropped and 1.12 is
            // drawn. Later updates stop at the test below until the clock reaches 1.12.
            const double now = clockNow();
            clock_ = float(now);
            if (now < lastFrameTime_) break;
            if (!stream_.decodeVideoPacket(lastFrameTime_)) {
                if (stream_.readMore()) continue;
                videoRanOut = true;
                break;
            }
            // A frame already behind the clock is dropped to catch up.
            if (lastFrameTime_ >= now) {
                frameReady = true;
                break;
            }
        }
    }
    if (soundHooks.update) soundHooks.update();
    if (frameReady) drawFrame();
    // The movie ends when its pictures ran out at the end of the file.
    if (!videoRanOut) return;
    stopMovie();
    if (intro_) openMovie(nextIntroMovie());
}

namespace {
// The player's pictures start as the frame does: the back buffer cleared to
// black, textured 2D drawing.
void beginPicture(GraphicsSystem* graphics) {
    // Takes the context that endPicture gives back, so the two must be called as a pair.
    graphics->enterContext();
    graphics->clearRenderQueue();
    graphics->resetStateFor2D();
    gl.drawBuffer(GL_BACK);
    gl.enable(GL_TEXTURE_2D);
    gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.clear(GL_COLOR_BUFFER_BIT);
}

// Unbound at the end, as the frame does, and shown as a frame is: the frame
// limit paces the loop while a movie or splash holds the screen.
void endPicture(GraphicsSystem* graphics) {
    graphics->bindTexture(GLuint(0));
    graphics->presentFrame();
    graphics->releaseContextLock();
}
}  // namespace

void MoviePlayer::drawFrame() {
    th_ycbcr_buffer planes;
    // Without a decoded picture nothing is presented, and what was shown last stays.
    if (!stream_.decodedPlanes(planes)) return;
    convertYCbCrToRgba(planes, frameWidth_, frameHeight_, int32_t(stream_.videoInfo().pixel_fmt), frame_.data());
    // Counted before the graphics are checked, so the number also moves where nothing can be
    // shown.
    ++framesDrawn_;
    GraphicsSystem* graphics = gGraphicsSystem;
    if (!graphics || !graphics->initialised || frameTexture_ < 0) return;
    const th_info& info = stream_.videoInfo();
    // Theora frames are padded to multiples of 16, and only the pic_ rectangle is to be seen. A
    // 1920 x 1080 picture in a 1920 x 1088 frame has a side of 2048; with pic_y at 0 its lower
    // edge is 1080 / 2048, about 0.527. It is stretched over 640 x 480 whatever its shape.
    const float side = float(side_);
    beginPicture(graphics);
    graphics->bindTexture(GLuint(frameTexture_));
    gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frameWidth_, frameHeight_, GL_RGBA, GL_UNSIGNED_BYTE, frame_.data());
    // The buffer's rows run top to bottom: the picture's top row meets the
    // interface's top edge.
    graphics->drawRawImage2D(GLuint(frameTexture_), 0.0f, 0.0f, 640.0f, 480.0f, kWhite, 1.0f, float(info.pic_x) / side,
                             float(info.pic_y) / side, float(info.pic_x + info.pic_width) / side,
                             float(info.pic_y + info.pic_height) / side);
    endPicture(graphics);
}

// ---- Splashes ----

std::string MoviePlayer::nextSplashName() {
    if (!splashRunning_) return std::string();
    ++splashIndex_;
    const std::string name = formatString("branding/splash%d.jpg", splashIndex_ + 1);
    // Opened only to learn whether it exists. The first missing number ends the series: without
    // splash2.jpg, splash3.jpg is not reached.
    FileHandle* file = gFileSystem ? gFileSystem->openFile(name, FileRead, false, Base) : nullptr;
    if (!file) return std::string();
    gFileSystem->closeFile(file);
    return name;
}

void MoviePlayer::showSplash(const std::string& name) {
    if (splashTexture_ >= 0 && TextureResource::device) TextureResource::device->deleteTexture(splashTexture_);
    splashTexture_ = -1;
    if (name.empty()) {
        endSplashes();
        return;
    }
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    if (!readJpeg(name, width, height, rgb)) return;
    // Each side grows on its own, unlike the movie's square texture: 800 x 300 goes into 1024 x
    // 512, and the far corner lies at 0.78125, 0.5859375.
    const int32_t textureWidth = powerOfTwoAtLeast(width);
    const int32_t textureHeight = powerOfTwoAtLeast(height);
    std::vector<uint8_t> rgba(size_t(textureWidth) * size_t(textureHeight) * 4, 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* from = rgb.data() + size_t(y) * size_t(width) * 3;
        uint8_t* to = rgba.data() + size_t(y) * size_t(textureWidth) * 4;
        for (int32_t x = 0; x < width; ++x) {
            to[x * 4 + 0] = from[x * 3 + 0];
            to[x * 4 + 1] = from[x * 3 + 1];
            to[x * 4 + 2] = from[x * 3 + 2];
            to[x * 4 + 3] = 255;
        }
    }
    splashTexture_ = TextureResource::upload(rgba.data(), textureWidth, textureHeight, GL_RGBA, 1);
    splashCorners_[0] = 0.0f;
    splashCorners_[1] = 0.0f;
    splashCorners_[2] = float(width) / float(textureWidth);
    splashCorners_[3] = float(height) / float(textureHeight);
    // updateSplash divides by fadeTime_ only during a fade, so a fade may start only when that
    // time is above 0.
    if (fadeTime_ > 0.0f) {
        brightness_ = 0.0f;
        fadingIn_ = true;
        fadingOut_ = false;
        phaseTimer_ = fadeTime_;
    } else {
        brightness_ = 1.0f;
        fadingIn_ = false;
        fadingOut_ = false;
        phaseTimer_ = showTime_;
    }
}

void MoviePlayer::updateSplash(float seconds) {
    // One timer counts down through fade in, hold and fade out. With a fade of 2 seconds and 0.5
    // gone, fading in gives 1 - 1.5 / 2 = 0.25 and fading out 1.5 / 2 = 0.75. Each phase starts
    // with its full time; an overshoot is not carried over.
    phaseTimer_ -= seconds;
    if (fadingIn_) {
        brightness_ = 1.0f - phaseTimer_ / fadeTime_;
        if (phaseTimer_ < 0.0f) {
            fadingIn_ = false;
            brightness_ = 1.0f;
            phaseTimer_ = showTime_;
        }
    } else if (fadingOut_) {
        brightness_ = phaseTimer_ / fadeTime_;
        if (phaseTimer_ < 0.0f) {
            brightness_ = 0.0f;
            fadingOut_ = false;
            showSplash(nextSplashName());
        }
    } else if (phaseTimer_ < 0.0f) {
        if (fadeTime_ > 0.0f) {
            fadingOut_ = true;
            phaseTimer_ = fadeTime_;
        } else {
            showSplash(nextSplashName());
        }
    }
    // showSplash may have ended the splashes and turned to the intro movies, and then the screen
    // is no longer the splash's.
    if (splashRunning_) drawSplash();
}

void MoviePlayer::drawSplash() {
    GraphicsSystem* graphics = gGraphicsSystem;
    if (!graphics || !graphics->initialised) return;
    const float level = std::clamp(brightness_, 0.0f, 1.0f);
    const float colour[3] = {level, level, level};
    beginPicture(graphics);
    // The image's rows run bottom to top: its last row meets the top edge.
    if (splashTexture_ >= 0)
        graphics->drawRawImage2D(GLuint(splashTexture_), 0.0f, 0.0f, 640.0f, 480.0f, colour, level, splashCorners_[0],
                                 splashCorners_[3], splashCorners_[2], splashCorners_[1]);
    endPicture(graphics);
}

void MoviePlayer::endSplashes() {
    // Reached after the last splash and also by a skip, which passes over all remaining splashes;
    // a skip can still find a texture to delete here.
    if (splashTexture_ >= 0 && TextureResource::device) TextureResource::device->deleteTexture(splashTexture_);
    splashTexture_ = -1;
    splashRunning_ = false;
    intro_ = true;
    openMovie(nextIntroMovie());
}

bool MoviePlayer::handleSkipInput(bool down) {
    if (idle() || !down) return false;
    // A movie counts as begun once its clock or a frame moved.
    if (playing() && (lastFrameTime_ > 0.0 || clock_ > 0.0f)) {
        // A skip ends the whole intro and not just this movie: stopMovie alone would leave intro_
        // as it was, so it is cleared as well.
        stopMovie();
        intro_ = false;
        return true;
    }
    if (splashRunning_) {
        endSplashes();
        return true;
    }
    return false;
}
