#pragma once
// The start-up's branding splashes and intro movies, and any movie the
// console asks for: Ogg Theora pictures drawn over the whole screen, their
// Vorbis sound on a PCM stream of the sound system, whose playback position
// is the pictures' clock. While a splash or a movie runs the player's own
// swaps are the picture: the frame draws nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/movie/MovieStream.h"

struct FileHandle;

class MoviePlayer {
public:
    // The sound system, as the shell hands it over (graphics sits below
    // sound). Unset hooks: no sound, the pictures run on the timer.
    struct SoundHooks {
        bool (*running)() = nullptr;
        // A new PCM stream's index; -1 when none can be had.
        int32_t (*openPcmStream)(int32_t channels, int32_t sampleRate) = nullptr;
        bool (*pcmStreamNeedsData)(int32_t stream) = nullptr;
        // Frames taken of those offered.
        int32_t (*queuePcmData)(int32_t stream, const int16_t* samples, int32_t frames) = nullptr;
        // Seconds played.
        double (*pcmStreamPosition)(int32_t stream) = nullptr;
        void (*closePcmStream)(int32_t stream) = nullptr;
        void (*update)() = nullptr;
    };
    static SoundHooks soundHooks;

    MoviePlayer();
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // The console command "playMovie".
    void registerCommands();
    // After the other systems: the splashes when build_brandingLogos is on,
    // else the first intro movie.
    void initialize();
    // Every frame, before the frame is drawn.
    void update(float seconds);
    // Offered every key and button event before the interface; true when
    // it took the event.
    bool handleSkipInput(bool down);
    void shutdown();

    // Opens a movie of the asset folders (an ordinary file, not an archive
    // member); a movie that cannot play leaves one line in the log.
    void openMovie(const std::string& name);
    void stopMovie();
    // The next name of the GameSystem entry's IntroMovie list while the
    // intro runs; empty when it does not or the list is done.
    std::string nextIntroMovie();
    // The libraries are linked with the program.
    bool loadOggVorbisLibraries() { return true; }

    // "branding/splash%d.jpg" of the Base folder, counting from 1; empty at
    // the first number without a file.
    std::string nextSplashName();
    void showSplash(const std::string& name);
    void updateSplash(float seconds);
    void endSplashes();

    bool playing() const { return stream_.hasVideo() || stream_.hasSound(); }
    bool splashRunning() const { return splashRunning_; }
    // Neither a splash nor a movie holds the screen.
    bool idle() const { return !playing() && !splashRunning_; }

    // What tests and the benchmarks look at.
    const std::string& movieName() const { return name_; }
    const std::vector<uint8_t>& frameBuffer() const { return frame_; }
    int32_t frameWidth() const { return frameWidth_; }
    int32_t frameTextureSide() const { return side_; }
    int32_t frameTexture() const { return frameTexture_; }
    int64_t framesDrawn() const { return framesDrawn_; }
    double lastFrameTime() const { return lastFrameTime_; }
    float clock() const { return clock_; }
    int32_t pcmStream() const { return pcm_; }
    int32_t splashIndex() const { return splashIndex_; }
    int32_t splashTexture() const { return splashTexture_; }
    float brightness() const { return brightness_; }
    bool introRunning() const { return intro_; }

private:
    void decodeSound();
    void drawFrame();
    void drawSplash();
    double clockNow() const;
    void refuse(const std::string& reason);

    // Movie state.
    bool intro_ = false;
    int32_t introIndex_ = -1;
    std::string name_;
    FileHandle* file_ = nullptr;
    uint32_t startTime_ = 0;
    double lastFrameTime_ = 0.0;
    float clock_ = 0.0f;
    MovieStream stream_;
    bool soundDry_ = true;
    bool pcmOpenTried_ = false;
    std::vector<int16_t> samples_;

    // The frame texture: its name, its side and the RGBA texels of its
    // frame-sized corner.
    int32_t frameTexture_ = -1;
    int32_t side_ = 0;
    int32_t frameWidth_ = 0;
    int32_t frameHeight_ = 0;
    std::vector<uint8_t> frame_;
    int64_t framesDrawn_ = 0;
    int32_t pcm_ = -1;

    // Splash state.
    bool splashRunning_ = false;
    int32_t splashIndex_ = -1;
    float fadeTime_ = 0.0f;
    float showTime_ = 0.0f;
    int32_t splashTexture_ = -1;
    float splashCorners_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float brightness_ = 0.0f;
    bool fadingIn_ = false;
    bool fadingOut_ = false;
    float phaseTimer_ = 0.0f;
};

extern MoviePlayer* gMoviePlayer;
