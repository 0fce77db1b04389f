// The window and its context: the key table against the key names, the
// display-mode fallbacks and gamma over a fake operating system, and a real
// window (on the display of the test run, under Xvfb) with the loader
// uploading through the context lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/console/UserVarSystem.h"
#include "engine/core/Memory.h"
#include "engine/core/StringUtils.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "platform/linux/LinuxGraphicsSystem.h"
#include "platform/linux/LinuxInputSystem.h"
#include "support/TestSupport.h"

namespace {
// The tests fall into two groups. Key codes, display modes and gamma run without a window:
// FakeScreen stands in for the graphics system, answers its requests to the operating system and
// records them for the checks. The window tests use the real graphics system and skip without a
// display. In the last one the loader thread runs uploadTexture while the main thread draws, both
// taking turns through the context lock and reporting through shared atomic counters.
bool haveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// The operating system's answers, chosen by the test.
class FakeScreen : public LinuxGraphicsSystem {
public:
    // The order is width, height, frequency, bits, whereas the entries that the tests put into
    // displayModes begin with the bits.
    struct Mode {
        int32_t w, h, f, bits;
    };
    // Each request is recorded before it is answered, so refused ones count too. Size and bits
    // must match exactly, but a requested frequency of 0 or less matches any: 800x600@0/24 is
    // granted by an accepted 800x600 at 75 with 24 bits. The error text ends up in the log line
    // that the test looks for.
    bool changeDisplayMode(int32_t w, int32_t h, int32_t f, int32_t bits, std::string& error) override {
        asked.push_back(formatString("%dx%d@%d/%d", w, h, f, bits));
        for (const Mode& m : accepted)
            if (m.w == w && m.h == h && m.bits == bits && (f <= 0 || m.f == f)) return true;
        error = "refused";
        return false;
    }
    bool desktopSize(int32_t& w, int32_t& h) override {
        w = 1920;
        h = 1080;
        return true;
    }
    bool readGammaRamp(uint16_t* red, uint16_t* green, uint16_t* blue) override {
        if (!rampReadable) return false;
        // Multiplying by 257 spreads 0..255 over the full 16 bits, as 255 x 257 = 65535; this is
        // the identity ramp.
        for (int i = 0; i < 256; ++i) red[i] = green[i] = blue[i] = uint16_t(i * 257);
        // The identity has 25700 here, so the green ramp rises to 25443 at entry 99 and then drops
        // to 0.
        if (rampBroken) green[100] = 0;
        return true;
    }
    bool writeGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override {
        (void)green, (void)blue;
        // Only the red ramp is kept, so the gamma checks speak for red alone. One entry is added
        // per call, which makes the size of the list the number of writes.
        written.emplace_back(red, red + 256);
        return true;
    }

    std::vector<Mode> accepted;
    std::vector<std::string> asked;
    bool rampReadable = true;
    bool rampBroken = false;
    std::vector<std::vector<uint16_t>> written;
};

struct ScreenRows {
    ScreenRows()
        : screen(new FakeScreen()),
          env(SystemsSetup{.graphics = screen,
                           .console = true,
                           .registerCommands = true,
                           .rows = {"graphics"},
                           .steps = {"graphics.register"}}) {}
    std::string var(const char* name) { return gUserVarSystem->textByName(name); }
    // Must stay declared before env: members are initialized in this order, and env's setup takes
    // the pointer. It is handed over there and not deleted by this struct.
    FakeScreen* screen;
    SystemsEnvironment env;
};
}  // namespace

TEST(KeyTable, EveryCodeIsNamedInKeyNamesAndUsedOnce) {
    // The content folder is the base here because the key names are looked up through the
    // localization system.
    SystemsEnvironment env(SystemsSetup{.base = std::string(THORNVALE_SOURCE_DIR) + "/content",
                                        .console = true,
                                        .rows = {"localization"},
                                        .steps = {"localization.register"}});
    std::set<int32_t> used;
    for (const auto& [scancode, code] : scancodeTable()) {
        // The insert reports false when the code is already in the set, which means that two
        // scancodes share it.
        EXPECT_TRUE(used.insert(code).second) << "code " << code << " used twice";
        const std::string name = gLocalizationSystem->getKeyName(code);
        EXPECT_FALSE(name.empty()) << code;
        // A name made only of "Key" and the number, such as Key30 for code 30, counts as having no
        // name.
        EXPECT_NE(name, "Key" + std::to_string(code)) << SDL_GetScancodeName(scancode);
        EXPECT_EQ(keyCodeOfScancode(scancode), code);
    }
    // These pairs pin the numbers themselves. The loop above would still pass if two named keys
    // had swapped their codes.
    const std::vector<std::pair<SDL_Scancode, int32_t>> fixed = {
        {SDL_SCANCODE_ESCAPE, 1},
        {SDL_SCANCODE_BACKSPACE, 14},
        {SDL_SCANCODE_TAB, 15},
        {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_LCTRL, 29},
        {SDL_SCANCODE_GRAVE, 41},
        {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_RSHIFT, 54},
        {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_PRINTSCREEN, 183},
        {SDL_SCANCODE_RALT, 184},
        {SDL_SCANCODE_HOME, 199},
        {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_PAGEUP, 201},
        {SDL_SCANCODE_LEFT, 203},
        {SDL_SCANCODE_RIGHT, 205},
        {SDL_SCANCODE_END, 207},
        {SDL_SCANCODE_DOWN, 208},
        {SDL_SCANCODE_PAGEDOWN, 209},
        {SDL_SCANCODE_INSERT, 210},
        {SDL_SCANCODE_DELETE, 211},
        {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_SPACE, 57},
    };
    for (const auto& [scancode, code] : fixed) EXPECT_EQ(keyCodeOfScancode(scancode), code) << code;
    EXPECT_EQ(keyCodeOfScancode(SDL_SCANCODE_UNKNOWN), 0);
    // A scancode past the end of SDL's range must give 0, the same answer as for an unknown key.
    EXPECT_EQ(keyCodeOfScancode(SDL_Scancode(SDL_NUM_SCANCODES + 5)), 0);
}

TEST(DisplayModeChange, FallsBackToTheNearestListedModeThen800x600ThenTheDesktop) {
    struct Case {
        const char* name;
        std::vector<FakeScreen::Mode> accepted;
        int32_t w, h, f;
        bool fallback;
        bool result;
        // The values expected after a successful change; a failed case does not read them.
        int32_t wAfter, hAfter, fAfter;
        // Each size is tried with 32 bits and then 24, in the order asked size, nearest listed
        // mode, 800x600, desktop. A mode accepted at 1024x768 with 32 bits is thus the third
        // request, and four refused sizes make eight. Without fallback it ends after two.
        size_t asks;
    };
    const std::vector<Case> cases = {
        {"exact", {{1000, 700, 0, 32}}, 1000, 700, 0, true, true, 1000, 700, 0, 1},
        {"24 bits", {{1000, 700, 0, 24}}, 1000, 700, 0, true, true, 1000, 700, 0, 2},
        {"nearest", {{1024, 768, 0, 32}}, 1000, 700, 0, true, true, 1024, 768, 0, 3},
        {"nearest frequency", {{800, 600, 75, 24}}, 810, 590, 70, true, true, 800, 600, 75, 4},
        {"800x600", {{800, 600, 0, 24}}, 1000, 700, 0, true, true, 800, 600, 0, 6},
        {"desktop", {{1920, 1080, 0, 32}}, 1000, 700, 0, true, true, 1920, 1080, 0, 7},
        {"nothing", {}, 1000, 700, 0, true, false, 1920, 1080, 0, 8},
        {"no fallback", {{1024, 768, 0, 32}}, 1000, 700, 0, false, false, 1000, 700, 0, 2},
    };
    for (const Case& c : cases) {
        ScreenRows rows;
        // For 810x590 at 70 the nearest size is 800x600, and of its two frequencies 75 is 5 away
        // and 60 is 10 away, so 75 is expected.
        rows.screen->displayModes = {{32, 800, 600, 60}, {32, 800, 600, 75}, {32, 1024, 768, 60}};
        rows.screen->accepted = c.accepted;
        // These are copies because setDisplayMode writes the mode it settled on back into its
        // arguments.
        int32_t w = c.w, h = c.h, f = c.f;
        EXPECT_EQ(rows.screen->setDisplayMode(w, h, f, c.fallback), c.result) << c.name;
        EXPECT_EQ(rows.screen->asked.size(), c.asks) << c.name;
        if (c.result) {
            EXPECT_EQ(rows.var("r_width"), std::to_string(c.wAfter)) << c.name;
            EXPECT_EQ(rows.var("r_height"), std::to_string(c.hAfter)) << c.name;
            EXPECT_EQ(rows.var("r_freq"), std::to_string(c.fAfter)) << c.name;
            EXPECT_EQ(w, c.wAfter);
            EXPECT_EQ(h, c.hAfter);
        } else {
            // A failed change must not store any of the sizes it tried.
            EXPECT_EQ(rows.var("r_width"), "800") << c.name;
        }
        const std::string log = rows.env.log();
        // Each refused request logs one line and a granted one logs none. For "nearest" that is
        // two lines plus the one success, which makes three requests.
        EXPECT_EQ(countOccurrences(log, "Failed ChangeDisplaySettings w=") + size_t(c.result), c.asks) << c.name;
        // With more than one request the first was refused, and its line must show the mode as the
        // caller asked for it, at 32 bits.
        if (c.asks > 1) {
            EXPECT_NE(
                log.find(formatString("Failed ChangeDisplaySettings w=%d h=%d f=%d b=32 err=refused\n", c.w, c.h, c.f)),
                std::string::npos)
                << c.name;
        }
    }
}

TEST(Gamma, OneChangesNothingUntilAChangeWasMadeThenWritesTheIdentity) {
    ScreenRows rows;
    FakeScreen& s = *rows.screen;
    // The ramp has to be read first: this call decides gammaSupported and keeps what
    // restoreGammaRamp writes back.
    s.saveGammaRamp();
    ASSERT_TRUE(s.gammaSupported);
    s.setGamma(1.0f);
    EXPECT_TRUE(s.written.empty());
    EXPECT_FALSE(s.gammaApplied);
    s.setGamma(2.0f);
    ASSERT_EQ(s.written.size(), 1u);
    EXPECT_EQ(s.written[0][64], 128 * 257);  // floor(255 x (64/255)^(1/2) + 0.5)
    // The top entry is 1 raised to a power, so full brightness stays at 65535 whatever the gamma.
    EXPECT_EQ(s.written[0][255], 255 * 257);
    s.setGamma(10.0f);  // held at 3
    // With 3 the entry is floor(255 x (64/255)^(1/3) + 0.5) = 161; an unlimited 10 would give 222.
    EXPECT_EQ(s.written[1][64], 161 * 257);
    // The same call wrote nothing earlier, but now a changed ramp is on the screen and has to be
    // replaced by the identity.
    s.setGamma(1.0f);
    ASSERT_EQ(s.written.size(), 3u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s.written[2][size_t(i)], i * 257);
    s.restoreGammaRamp();
    EXPECT_EQ(s.written.size(), 4u);
}

TEST(Gamma, UnreadableOrBrokenRampLeavesGammaAlone) {
    for (bool broken : {false, true}) {
        ScreenRows rows;
        FakeScreen& s = *rows.screen;
        // One flag drives both cases: false makes the ramp unreadable, and true makes it readable
        // but broken, so each reason to refuse is tested by itself.
        s.rampReadable = broken;
        s.rampBroken = broken;
        s.saveGammaRamp();
        EXPECT_FALSE(s.gammaSupported);
        s.setGamma(2.0f);
        s.restoreGammaRamp();
        EXPECT_TRUE(s.written.empty());
    }
}

namespace {
// Counted on the loader thread and read on the main thread, hence atomic.
std::atomic<int> gUploads{0};
std::atomic<int> gUploadErrors{0};

// Holds no GL name, as the texture is already deleted by the time this object is made.
class UploadedTexture : public Resource {};

// The loader's side: a texture made and uploaded under the context lock.
Resource* uploadTexture(const std::string&, char*, int32_t, int32_t) {
    // The lock is held from creating the name to deleting it. The bound texture and the error flag
    // belong to the context, so a frame drawn in between could disturb both.
    gGraphicsSystem->enterContext();
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    std::vector<uint32_t> pixels(64 * 64, 0xff20c040u);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Reading the error before the lock is released keeps an upload error from being counted as a
    // frame error by the main thread.
    if (glGetError() != GL_NO_ERROR || name == 0) ++gUploadErrors;
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &name);
    gGraphicsSystem->releaseContextLock();
    ++gUploads;
    return new UploadedTexture();
}

// Ends the process when the work it watches hangs: a deadlock never returns.
class Watchdog {
public:
    // The thread looks at done_ every 100 ms, so 120 seconds are 1200 rounds. When time runs out
    // it ends the process with _Exit, which runs no destructors or exit handlers that could
    // themselves wait on the stuck lock.
    explicit Watchdog(int seconds)
        : thread_([this, seconds] {
              for (int i = 0; i < seconds * 10 && !done_.load(); ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (!done_.load()) {
                  std::fprintf(stderr, "Watchdog: no progress after %d s (deadlock)\n", seconds);
                  std::_Exit(3);
              }
          }) {}
    // Setting the flag first lets the thread leave its loop at the next look, so the join takes
    // about 100 ms at most.
    ~Watchdog() {
        done_.store(true);
        thread_.join();
    }

private:
    // Declared before thread_ so that it is initialized before the thread starts to read it.
    std::atomic<bool> done_{false};
    std::thread thread_;
};

struct WindowRows {
    // Starts neither the loader nor the window, so each test can do so in the order it needs.
    WindowRows()
        : env(SystemsSetup{.console = true,
                           .registerCommands = true,
                           .rows = {"timer", "resources", "systemInfo", "graphics", "input"},
                           .steps = {"graphics.register"}}) {}
    // Waits for the loader to finish before env is destroyed; a test that never started it passes
    // straight through.
    ~WindowRows() {
        if (gResourceSystem && gResourceSystem->isRunning()) {
            gResourceSystem->setExiting();
            while (gResourceSystem->isRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    SystemsEnvironment env;
};
}  // namespace

TEST(Window, OpensWithTheAskedFormatAndEntryPoints) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    WindowRows rows;
    LinuxGraphicsSystem& g = *static_cast<LinuxGraphicsSystem*>(gGraphicsSystem);
    g.initialize(nullptr);
    ASSERT_NE(g.windowHandle(), nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(g.windowHandle()), &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(g.getWindowWidth(), 800);
    // A start that asks for no mode leaves the probe to the first listing.
    EXPECT_FALSE(g.multisampleProbed);
    g.findMultisampleFormats();
    EXPECT_TRUE(g.multisampleProbed);
    for (const MultisampleFormat& format : g.multisampleFormats) {
        EXPECT_GE(format.samples, 2);
        EXPECT_LE(format.samples, 8);
    }
    // An entry point is required only where the driver lists the extension, so the test also
    // passes on drivers without it.
    if (g.glExtensionText.find("GL_EXT_compiled_vertex_array") != std::string::npos) {
        EXPECT_NE(g.extensions.lockArrays, nullptr);
        EXPECT_NE(g.extensions.unlockArrays, nullptr);
    }
    if (g.glExtensionText.find("GL_ARB_texture_compression") != std::string::npos) {
        EXPECT_NE(g.extensions.compressedTexImage2D, nullptr);
    }
    const std::string log = rows.env.log();
    EXPECT_NE(log.find("GL renderer: "), std::string::npos);
    EXPECT_NE(log.find("depth bits 24, stencil bits 8\n"), std::string::npos);
    EXPECT_NE(log.find("Display mode 1: "), std::string::npos);

    g.enterContext();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    g.releaseContextLock();

    // A sample count no probed format offers keeps the plain format.
    gUserVarSystem->setTextByName("r_antiAliasingSamples", "7");
    // The sample count is a property of the window's pixel format, so a new value needs the video
    // to be restarted.
    g.restartVideo();
    EXPECT_FALSE(g.multisampleActive);
    if (!g.multisampleFormats.empty()) {
        const int32_t offered = g.multisampleFormats.back().samples;
        gUserVarSystem->setTextByName("r_antiAliasingSamples", std::to_string(offered).c_str());
        g.restartVideo();
        EXPECT_TRUE(g.multisampleActive);
        int samples = 0;
        g.enterContext();
        // SDL answers this for the current context, which is why the question is asked under the
        // lock.
        SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
        g.releaseContextLock();
        EXPECT_EQ(samples, offered);
    }
}

TEST(Window, LoaderUploadsThroughTheContextLockWhileFramesPresent) {
    if (!haveDisplay()) GTEST_SKIP() << "no display";
    WindowRows rows;
    gResourceSystem->init();
    // Ties the gltex extension to uploadTexture, which ignores the name and the bytes it is given;
    // the test writes no such files.
    gResourceSystem->registerType(&uploadTexture, nullptr, "gltex", MemoryGeneral, false, "", false, nullptr);
    gGraphicsSystem->initialize(nullptr);
    gUploads = 0;
    gUploadErrors = 0;

    constexpr int kFrames = 150;
    Watchdog watchdog(120);
    std::vector<ResourceHandle> handles;
    int frameErrors = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        ResourceHandle handle;
        // Each frame uses a new name, so each request needs a load of its own and 150 uploads can
        // be expected.
        gResourceSystem->request(formatString("Stress/texture%d.gltex", frame), handle);
        gGraphicsSystem->enterContext();
        glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Waiting inside the frame hands the context to the loader and back.
        if (frame % 3 == 0 && !gResourceSystem->getResource(handle)) ++frameErrors;
        if (glGetError() != GL_NO_ERROR) ++frameErrors;
        gGraphicsSystem->swapBuffers();
        gGraphicsSystem->releaseContextLock();
        handles.push_back(std::move(handle));
    }
    // Only every third frame waited for its texture, so others may still be pending; the counters
    // are final only after this.
    gResourceSystem->waitUntilLoaded();
    EXPECT_EQ(gUploads.load(), kFrames);
    EXPECT_EQ(gUploadErrors.load(), 0);
    EXPECT_EQ(frameErrors, 0);
    // Waiting inside a frame gives the lock away and takes it back. A depth of 0 shows that this
    // left no entry behind that the release at the frame's end did not undo.
    EXPECT_EQ(gGraphicsSystem->contextDepth(), 0);
    EXPECT_FALSE(gGraphicsSystem->contextHeldByThisThread());
}
