// The movie player on a clock the test moves (1/24 s per update) and a sound
// driver whose PCM position follows that clock: the generator's clips, the
// intro sequence of the GameSystem entry, skipping, refused files, and the
// branding splashes.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/console/CommandSystem.h"
#include "engine/core/Print.h"
#include "engine/data/Database.h"
#include "engine/files/ZipMaker.h"
#include "graphics/ImageFiles.h"
#include "graphics/movie/MoviePlayer.h"
#include "graphics/textures/TextureResource.h"
#include "sound/SoundTestSupport.h"

namespace {

const std::string kClips = std::string(THORNVALE_SOURCE_DIR) + "/tests/fixtures/movie/";
// The step handed to the player as a float and the unit in which frame times are checked; the fake
// timer gets the same steps in whole milliseconds.
constexpr double kFrameSeconds = 1.0 / 24.0;

// Plays what it is given at the speed of the test's clock, holding at most
// half a second ahead.
class ClockedPcmDriver : public soundtest::FakeSoundDriver {
public:
    ClockedPcmDriver() : FakeSoundDriver(10) {}
    // Opening takes the timer's current time as the stream's zero and empties the queue, so a
    // second movie's position starts again at 0. The base class is still called for its own
    // records, but the handle returned is the source number passed in.
    int32_t openPcmStream(int32_t source, int32_t channels, int32_t sampleRate) override {
        FakeSoundDriver::openPcmStream(source, channels, sampleRate);
        rate = sampleRate;
        openedAt = timer ? timer->now : 0;
        queuedFrames = 0;
        ++streamsOpened;
        return source;
    }
    // The position is the time since opening, capped by what has been queued: with 24000 frames at
    // 48000 Hz it reads 0.3 after 300 ms, but stays at 0.5 after 700 ms until more data comes. The
    // initial rate of 1 keeps the division valid before a stream is opened.
    double played() const {
        const double elapsed = timer ? double(timer->now - openedAt) / 1000.0 : 0.0;
        return std::min(elapsed, double(queuedFrames) / double(rate));
    }
    bool pcmStreamNeedsData(int32_t) override { return double(queuedFrames) / double(rate) - played() < 0.5; }
    // The half second is tested before the block is added and a block is taken whole, so the lead
    // can pass the limit by up to one block. A return of 0 means nothing was taken and the caller
    // still holds its samples. The sample values are ignored, since only their count moves the
    // clock.
    int32_t queuePcmData(int32_t source, const int16_t*, int32_t frames) override {
        if (!pcmStreamNeedsData(source)) return 0;
        queuedFrames += frames;
        return frames;
    }
    double pcmStreamPosition(int32_t) override { return played(); }

    soundtest::FakeTimer* timer = nullptr;
    int32_t rate = 1;
    uint32_t openedAt = 0;
    int64_t queuedFrames = 0;
    int32_t streamsOpened = 0;
};

// Remembers the textures made and deleted.
class RecordingTextureDevice : public TextureDevice {
public:
    // Names count up from 1024 and are not reused, so a texture left behind cannot be mistaken for
    // its successor. The copy reads width * height * 4 bytes, so callers must pass four bytes per
    // texel whatever the format argument says.
    int32_t uploadTexture(const uint8_t* pixels, int32_t width, int32_t height, GLenum, int32_t) override {
        const int32_t name = next++;
        live[name] = {width, height};
        lastPixels.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
        return name;
    }
    // After this, live holds exactly the textures uploaded and not yet deleted, which is what the
    // tests count to find leftovers.
    void deleteTexture(int32_t name) override { live.erase(name); }
    int32_t next = 1024;
    std::map<int32_t, std::pair<int32_t, int32_t>> live;
    std::vector<uint8_t> lastPixels;
};

// Collects printed text for the current rig; the MovieRig constructor empties it, so a test can
// compare the whole string with the one line it expects.
std::string gPrinted;
void recordPrint(int, const std::string& text) { gPrinted += text; }

// The sound rows, the database and the movies row, with the clips under
// Assets/Movies and an intro list.
class MovieRig {
public:
    // The driver is created before rows because rows takes its pointer, and members are
    // initialised in declaration order. The timer belongs to rows, so the driver can only be
    // linked to it in the body.
    explicit MovieRig(const std::vector<std::string>& intro)
        : driver(*new ClockedPcmDriver()), rows(0, {"database", "movies"}, &driver) {
        driver.timer = rows.timer;
        // The texture device and the print sink are global. Both are saved here and put back by
        // the destructor, since the device is a member of this rig and would dangle in the next
        // test.
        previousDevice = TextureResource::device;
        TextureResource::device = &device;
        previousSink = printSink();
        setPrintSink(&recordPrint);
        gPrinted.clear();
        for (const char* clip : {"clip-420.ogv", "clip-422.ogv", "clip-444.ogv", "clip-silent.ogv",
                                 "cut-in-headers.ogv", "cut-mid-stream.ogv"})
            rows.writeAsset(std::string("Movies/") + clip, readWholeFile(kClips + clip));
        // Builds one GameSystem entry with an IntroMovie line per name, in list order; an empty
        // list gives an entry without such lines. It is loaded here so that the entry is in the
        // database before a test calls initialize().
        std::string text = "GameSystem {\n";
        for (const std::string& name : intro) text += "    IntroMovie \"" + name + "\"\n";
        text += "}\n";
        rows.writeAsset("Database/movies.gdb", text);
        gDatabase->loadFile("movies.gdb", -1, -1);
    }
    ~MovieRig() {
        // Shutting down in the destructor's body lets the player still reach the recording device
        // and the sound rows. Members die only afterwards, the device before the rows.
        if (gMoviePlayer) gMoviePlayer->shutdown();
        setPrintSink(previousSink);
        TextureResource::device = previousDevice;
    }

    MoviePlayer& player() { return *gMoviePlayer; }
    // One update a 24th of a second later.
    void step() {
        // The target comes from the total step count, so rounding does not add up: steps 1, 2 and
        // 3 end at 41, 83 and 125 ms, advancing the timer by 41, 42 and 42, and step 24 lands on
        // exactly 1000.
        ++steps;
        // Whole milliseconds, never past the step's 24th of a second.
        const uint32_t target = uint32_t(steps * 1000 / 24);
        rows.timer->advance(target - elapsedMs);
        elapsedMs = target;
        player().update(float(kFrameSeconds));
    }
    double seconds() const { return double(elapsedMs) / 1000.0; }

    // The sound system owns it.
    ClockedPcmDriver& driver;
    soundtest::SoundRows rows;
    RecordingTextureDevice device;
    TextureDevice* previousDevice = nullptr;
    PrintSink previousSink = nullptr;
    int64_t steps = 0;
    uint32_t elapsedMs = 0;
};

// The number coded in the row of 16 blocks along the top of the frame.
int32_t shownFrameNumber(const MoviePlayer& player) {
    const std::vector<uint8_t>& rgba = player.frameBuffer();
    const int32_t width = player.frameWidth();
    int32_t number = 0;
    for (int32_t block = 0; block < 16; ++block) {
        // Samples the centre of each block on pixel row 8. With a width of 320, blocks are 20 wide
        // and block 3 is read at x = 3 * 20 + 10 = 70, far from edges that compression blurs.
        const size_t at = (size_t(8) * size_t(width) + size_t(block * (width / 16) + width / 32)) * 4;
        // The leftmost block is the highest bit. Green above 128 counts as 1, so only the last and
        // third-last blocks lit gives 5; the threshold at mid-range tolerates lossy colours.
        number = number * 2 + (rgba[at + 1] > 128 ? 1 : 0);
    }
    return number;
}

// The mean colour of the first frame's four bars (48 x 120 texels from
// column 8 + 72 i, row 48), six texels in from their edges.
std::vector<double> barMeans(const MoviePlayer& player) {
    // Returns twelve values, red, green and blue of bar 0, then of bar 1 and so on, so index i
    // belongs to bar i / 3 and channel i % 3.
    std::vector<double> means;
    const std::vector<uint8_t>& rgba = player.frameBuffer();
    const int32_t width = player.frameWidth();
    for (int32_t bar = 0; bar < 4; ++bar) {
        double sums[3] = {0, 0, 0};
        int32_t count = 0;
        // Rows 54 to 161 and 36 columns give 3888 texels per bar; bar 1 covers columns 86 to 121.
        // The margin keeps out edge texels, where subsampled chroma mixes with the background.
        for (int32_t y = 54; y < 162; ++y)
            for (int32_t x = 8 + 72 * bar + 6; x < 8 + 72 * bar + 42; ++x, ++count)
                for (int c = 0; c < 3; ++c) sums[c] += rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)];
        for (double sum : sums) means.push_back(sum / count);
    }
    return means;
}

// A greyscale JPEG (one component) of a diagonal ramp.
std::string greyscaleJpeg(int32_t width, int32_t height) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // libjpeg needs its error handler in place before the compressor is created, because creation
    // itself may report an error.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the memory behind buffer. Pointer and size are final only after
    // jpeg_finish_compress, and destroying the compressor does not free it, hence the copy and the
    // free at the end.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on the input colour space, so that must be set first.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        // The ramp stays below 255: for 100 x 60, row 30 runs from 30 * 255 / 160 = 47 at the left
        // to 129 * 255 / 160 = 205 at x = 99.
        for (int32_t x = 0; x < width; ++x)
            row[size_t(x)] = static_cast<unsigned char>((x + y) * 255 / (width + height));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

std::string colourJpeg(int32_t width, int32_t height, uint8_t level) {
    // One level fills all three components, so the picture looks grey but is still a
    // three-component JPEG, unlike the one from greyscaleJpeg.
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3, level);
    std::vector<char> bytes;
    encodeJpeg(width, rgb.data(), height, 90, bytes);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(MoviePlayer, TheTwoSecondClipFollowsTheSoundClockAndTheNextIntroMovieOpens) {
    MovieRig rig({"Movies/clip-420.ogv", "Movies/clip-silent.ogv"});
    MoviePlayer& player = rig.player();
    player.initialize();
    ASSERT_TRUE(player.playing());
    EXPECT_EQ(player.movieName(), "Movies/clip-420.ogv");
    EXPECT_EQ(player.frameTextureSide(), 512);
    // The count is asserted first because operator[] on the next line would insert an empty entry
    // for an unknown name.
    ASSERT_EQ(rig.device.live.count(player.frameTexture()), 1u);
    EXPECT_EQ(rig.device.live[player.frameTexture()], std::make_pair(512, 512));

    int32_t lastShown = -1;
    int64_t lastDrawn = 0;
    double endedAt = -1.0;
    // The limit of four seconds ends the loop even if the movie never does; endedAt then stays -1
    // and fails its check.
    while (rig.steps < 24 * 4) {
        rig.step();
        if (player.movieName() != "Movies/clip-420.ogv") {
            endedAt = rig.seconds();
            break;
        }
        ASSERT_GE(player.pcmStream(), 0) << "the clock is the sound's";
        // An update need not draw. Without a new picture the buffer still shows the old frame,
        // which the clock may already have left.
        if (player.framesDrawn() == lastDrawn) continue;
        lastDrawn = player.framesDrawn();
        const int32_t shown = shownFrameNumber(player);
        EXPECT_GE(shown, lastShown) << "at " << rig.seconds();
        lastShown = shown;
        // Frame n is shown while the clock lies within its 24th of a second.
        const double position = rig.driver.pcmStreamPosition(0);
        // The middle of the frame's interval is compared with the clock: frame 12 has its middle
        // at 12.5 / 24 = 0.521 s, so positions from 0.479 to 0.563 pass, half a frame of slack on
        // either side.
        EXPECT_NEAR((shown + 0.5) * kFrameSeconds, position, kFrameSeconds) << "frame " << shown;
    }
    // Two seconds at 24 frames a second are frames 0 to 47, so the last one may go unseen.
    EXPECT_GE(lastShown, 46);
    EXPECT_NEAR(endedAt, 2.0, 0.2);
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(player.movieName(), "Movies/clip-silent.ogv");
    // The first movie's texture went with it.
    EXPECT_EQ(rig.device.live.size(), 1u);
}

TEST(MoviePlayer, AClipWithoutSoundRunsOnTheTimer) {
    MovieRig rig({"Movies/clip-silent.ogv"});
    MoviePlayer& player = rig.player();
    player.initialize();
    ASSERT_TRUE(player.playing());
    // The first frame's update comes at once.
    player.update(0.0f);
    // A zero-length update draws frame 0 without moving the clock, so the count starts at 1 and
    // equals the number of the next frame expected. One dropped or repeated frame would put every
    // later comparison out.
    int32_t frames = player.framesDrawn() == 1 && shownFrameNumber(player) == 0 ? 1 : 0;
    ASSERT_EQ(frames, 1);
    while (player.playing() && rig.steps < 24 * 3) {
        const int64_t drawn = player.framesDrawn();
        rig.step();
        EXPECT_EQ(player.pcmStream(), -1);
        // The step may have ended the movie, so playing() is asked again before the frame buffer
        // is read.
        if (player.playing() && player.framesDrawn() != drawn) {
            // The timer's clock: one frame per 24th of a second, none dropped.
            EXPECT_EQ(shownFrameNumber(player), frames) << "at " << rig.seconds();
            ++frames;
        }
    }
    EXPECT_EQ(frames, 24);
    EXPECT_NEAR(rig.seconds(), 1.0, 0.2);
    EXPECT_EQ(rig.driver.streamsOpened, 0);
    EXPECT_TRUE(rig.device.live.empty());
}

TEST(MoviePlayer, AKeyPressStopsTheMovieAndTheRestOfTheIntro) {
    MovieRig rig({"Movies/clip-420.ogv", "Movies/clip-silent.ogv"});
    MoviePlayer& player = rig.player();
    player.initialize();
    // A release is not a press; a movie that has not begun does not take one.
    EXPECT_FALSE(player.handleSkipInput(false));
    // Nothing has been updated yet, so the press is refused and the movie must survive it; the
    // same press after half a second of steps is taken.
    EXPECT_FALSE(player.handleSkipInput(true));
    for (int i = 0; i < 12; ++i) rig.step();
    EXPECT_TRUE(player.handleSkipInput(true));
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(rig.driver.pcmStops, 1);
    // Three more seconds give the second intro movie time to open if the skip had stopped only the
    // first; the unchanged name shows that it did not.
    for (int i = 0; i < 24 * 3; ++i) rig.step();
    EXPECT_TRUE(player.idle());
    EXPECT_EQ(player.movieName(), "Movies/clip-420.ogv");
    EXPECT_FALSE(player.handleSkipInput(true)) << "an idle player takes nothing";
    EXPECT_TRUE(rig.device.live.empty());
}

TEST(MoviePlayer, FourTwoTwoAndFourFourFourClipsShowTheColoursOfFourTwoZero) {
    std::map<std::string, std::vector<double>> means;
    for (const char* clip : {"clip-420.ogv", "clip-422.ogv", "clip-444.ogv"}) {
        MovieRig rig({});
        MoviePlayer& player = rig.player();
        player.openMovie(std::string("Movies/") + clip);
        ASSERT_TRUE(player.playing()) << clip;
        // The first frame is drawn without advancing time, so all three clips are compared on the
        // same picture, frame 0.
        player.update(0.0f);
        ASSERT_EQ(player.framesDrawn(), 1) << clip;
        ASSERT_EQ(shownFrameNumber(player), 0) << clip;
        // The means are copied out because the rig and its player are gone when the iteration
        // ends.
        means[clip] = barMeans(player);
    }
    for (const char* clip : {"clip-422.ogv", "clip-444.ogv"})
        for (size_t i = 0; i < 12; ++i)
            EXPECT_NEAR(means[clip][i], means["clip-420.ogv"][i], 6.0)
                << clip << " bar " << i / 3 << " channel " << i % 3;
    // The bars are saturated: a chroma plane read at the wrong scale would
    // mix the gradient in.
    EXPECT_GT(means["clip-444.ogv"][0], 180.0);
    // Index 1 is the green of the first bar, which is strongly red; the pair of limits shows that
    // the clips do not merely agree on a washed-out colour.
    EXPECT_LT(means["clip-444.ogv"][1], 60.0);
}

TEST(MoviePlayer, MoviesThatCannotPlayLeaveALogLineAndStopTheIntro) {
    struct Case {
        std::string name;
        std::string reason;
    };
    const Case cases[] = {
        {"Movies/cut-in-headers.ogv", "the file ends inside its headers"},
        {"Movies/packed.ogv", "it lies inside an archive"},
        {"Movies/absent.ogv", "no such file"},
        {"../User/default.cfg", "no such file"},
    };
    for (const Case& c : cases) {
        // A playable clip follows the failing one in each list, so an idle player proves that the
        // intro stopped and did not just run out of movies.
        MovieRig rig({c.name, "Movies/clip-silent.ogv"});
        ASSERT_TRUE(writeZip(rig.rows.root + "/Assets/movies.zip",
                             {{"Movies/packed.ogv", readWholeFile(kClips + "clip-silent.ogv"), true}}));
        // The archive is written after the rig has set up its folders, so it has to be mounted
        // explicitly before the player looks for the movie inside it.
        rig.rows.fs->mountArchives();
        MoviePlayer& player = rig.player();
        player.initialize();
        for (int i = 0; i < 10; ++i) rig.step();
        EXPECT_TRUE(player.idle()) << c.name;
        EXPECT_EQ(player.movieName(), c.name) << "the intro stops at the movie that could not play";
        // The whole output is compared after ten updates, so the reason must be printed once and
        // not again on each update.
        EXPECT_EQ(gPrinted, "Movie " + c.name + " not played: " + c.reason + "\n");
        EXPECT_TRUE(rig.device.live.empty());
    }
}

TEST(MoviePlayer, AClipCutMidStreamEndsAtTheCutLikeAFinishedOne) {
    MovieRig rig({"Movies/cut-mid-stream.ogv", "Movies/clip-silent.ogv"});
    MoviePlayer& player = rig.player();
    player.initialize();
    ASSERT_TRUE(player.playing());
    int32_t lastShown = -1;
    while (player.movieName() == "Movies/cut-mid-stream.ogv" && rig.steps < 24 * 3) {
        const int64_t drawn = player.framesDrawn();
        rig.step();
        // The name is checked again after the step, because that step may have opened the next
        // movie, whose numbers restart at 0 and would break the strictly rising order.
        if (player.movieName() == "Movies/cut-mid-stream.ogv" && player.framesDrawn() != drawn) {
            const int32_t shown = shownFrameNumber(player);
            EXPECT_GT(shown, lastShown);
            lastShown = shown;
        }
    }
    EXPECT_GT(lastShown, 4);
    // Ending early is what separates the cut from a stall: a player waiting for the lost data
    // would run into the loop's three-second limit.
    EXPECT_LT(rig.seconds(), 1.9);
    EXPECT_EQ(player.movieName(), "Movies/clip-silent.ogv") << "the intro goes on";
    EXPECT_EQ(gPrinted, "");
}

TEST(MoviePlayer, ThePlayMovieCommandOpensAMovieAndReplacesOneThatPlays) {
    MovieRig rig({});
    MoviePlayer& player = rig.player();
    // initialize() is not called here, so the movies come from the console command alone.
    player.registerCommands();
    ASSERT_TRUE(gCommandSystem->executeLine("playMovie Movies/clip-silent.ogv", false));
    EXPECT_TRUE(player.playing());
    for (int i = 0; i < 3; ++i) rig.step();
    gCommandSystem->executeLine("playMovie Movies/clip-420.ogv", false);
    EXPECT_EQ(player.movieName(), "Movies/clip-420.ogv");
    // A single live texture means that the replaced movie's texture was deleted when the new one
    // opened.
    EXPECT_EQ(rig.device.live.size(), 1u);
}

// ---- Splashes ----

namespace {

// Runs until the splashes end (at most 20 s); the seconds they took.
double runSplashes(MovieRig& rig, std::vector<float>* brightness = nullptr) {
    MoviePlayer& player = rig.player();
    // The cap keeps splashes that never finish from hanging the test. Brightness is stored after
    // each step while a splash is still running, so entry i belongs to step i + 1. The result
    // counts from the rig's creation, so callers pass a rig that has not been stepped.
    while (player.splashRunning() && rig.steps < 24 * 20) {
        rig.step();
        if (brightness && player.splashRunning()) brightness->push_back(player.brightness());
    }
    return rig.seconds();
}

void writeSplashes(MovieRig& rig, const std::string& first) {
    // The splashes lie in branding under the root, not among the assets, and must be there before
    // initialize(). Only the first image varies; the second is a flat grey.
    writeWholeFile(rig.rows.root + "/branding/splash1.jpg", first);
    writeWholeFile(rig.rows.root + "/branding/splash2.jpg", colourJpeg(64, 48, 200));
}

}  // namespace

TEST(MoviePlayerSplashes, TwoSplashesWithFadeOneAndShowTwoTakeEightSecondsThenTheIntroPlays) {
    MovieRig rig({"Movies/clip-silent.ogv"});
    writeSplashes(rig, colourJpeg(64, 48, 120));
    rig.rows.setVar("build_brandingLogos", "1");
    rig.rows.setVar("build_brandingFadeTime", "1");
    rig.rows.setVar("build_brandingShowTime", "2");
    MoviePlayer& player = rig.player();
    player.initialize();
    ASSERT_TRUE(player.splashRunning());
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.brightness(), 0.0f);
    std::vector<float> brightness;
    // Each splash takes 1 s up, 2 s held and 1 s down, so two take 8 s, or about 192 steps.
    EXPECT_NEAR(runSplashes(rig, &brightness), 8.0, 0.3);
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(player.movieName(), "Movies/clip-silent.ogv");
    // Up, held, down, twice.
    ASSERT_GT(brightness.size(), 180u);
    // Entry 11 is step 12, half a second into the rise. Entry 48 is step 49 at 2.04 s, inside the
    // hold, where the value must be exactly 1. Entry 84 is step 85 at 3.54 s, giving about 0.46 on
    // the way down.
    EXPECT_NEAR(brightness[11], 0.5f, 0.05f);
    EXPECT_EQ(brightness[24 * 2], 1.0f);
    EXPECT_NEAR(brightness[24 * 3 + 12], 0.5f, 0.1f);
    EXPECT_EQ(player.splashIndex(), 2);
    EXPECT_EQ(rig.device.live.size(), 1u) << "only the movie's texture is left";
}

TEST(MoviePlayerSplashes, WithoutFadingEachSplashShowsTwoSecondsAtFullBrightness) {
    MovieRig rig({});
    writeSplashes(rig, colourJpeg(64, 48, 120));
    rig.rows.setVar("build_brandingLogos", "1");
    rig.rows.setVar("build_brandingFadeTime", "0");
    rig.rows.setVar("build_brandingShowTime", "2");
    MoviePlayer& player = rig.player();
    player.initialize();
    std::vector<float> brightness;
    // With no fade, only the two show times of 2 s remain.
    EXPECT_NEAR(runSplashes(rig, &brightness), 4.0, 0.2);
    for (float b : brightness) ASSERT_EQ(b, 1.0f);
    EXPECT_TRUE(player.idle());
    EXPECT_TRUE(rig.device.live.empty());
}

TEST(MoviePlayerSplashes, AKeyPressInTheFirstSplashStartsTheMovieAtOnce) {
    MovieRig rig({"Movies/clip-silent.ogv"});
    writeSplashes(rig, colourJpeg(64, 48, 120));
    rig.rows.setVar("build_brandingLogos", "1");
    rig.rows.setVar("build_brandingFadeTime", "1");
    rig.rows.setVar("build_brandingShowTime", "2");
    MoviePlayer& player = rig.player();
    player.initialize();
    // Half a second lies within the first splash's one-second rise, so the press comes before it
    // has reached full brightness.
    for (int i = 0; i < 12; ++i) rig.step();
    EXPECT_FALSE(player.handleSkipInput(false));
    EXPECT_TRUE(player.handleSkipInput(true));
    EXPECT_FALSE(player.splashRunning());
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(player.movieName(), "Movies/clip-silent.ogv");
    EXPECT_EQ(player.splashIndex(), 0) << "the second splash was never looked for";
}

TEST(MoviePlayerSplashes, AGreyscaleSplashShowsInGrey) {
    MovieRig rig({});
    writeSplashes(rig, greyscaleJpeg(100, 60));
    rig.rows.setVar("build_brandingLogos", "1");
    rig.rows.setVar("build_brandingFadeTime", "0");
    rig.rows.setVar("build_brandingShowTime", "1");
    MoviePlayer& player = rig.player();
    player.initialize();
    ASSERT_GE(player.splashTexture(), 0);
    EXPECT_EQ(rig.device.live[player.splashTexture()], std::make_pair(128, 64));
    // Three equal channels and full alpha inside the image; the ramp rises
    // along the row.
    const std::vector<uint8_t>& texels = rig.device.lastPixels;
    // The texture is 128 wide while the image is 100, so rows are 128 texels apart, and columns 0,
    // 50 and 99 all lie inside the picture. Row 30 is halfway down its 60 rows.
    for (int32_t x : {0, 50, 99}) {
        const uint8_t* t = &texels[size_t(30 * 128 + x) * 4];
        EXPECT_EQ(t[0], t[1]);
        EXPECT_EQ(t[1], t[2]);
        EXPECT_EQ(t[3], 255);
    }
    // Only the order of the two ends is checked, since JPEG does not keep the ramp's exact values,
    // about 47 and 205 here.
    EXPECT_LT(texels[size_t(30 * 128 + 0) * 4], texels[size_t(30 * 128 + 99) * 4]);
}
