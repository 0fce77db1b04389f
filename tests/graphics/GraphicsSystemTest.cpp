/*
 * Exercises the common graphics code without a real window: start-up and restart order, mode
 * choice, frame pacing, client size, the context lock, settings applied per frame and the cache of
 * GL state. A fake platform class writes down what the common code calls on it, and a rig builds
 * the systems around that fake and sets console variables by name. Tests change variables or
 * fields, call the common code, then compare the recorded calls, the bind counters or the returned
 * numbers. Recorded calls are compared in order, so a test interested in a later step first clears
 * what start-up left behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "driver/HeadlessSystems.h"
#include "engine/console/UserVarSystem.h"
#include "engine/resources/ResourceSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "support/TestSupport.h"

namespace {
// The platform's part, recorded: what the common code asks of it, in order.
class RecordingGraphics : public GraphicsSystem {
public:
    // The size and frequency arguments stay as passed in, and the change always succeeds. The
    // comma is needed because record returns nothing.
    bool setDisplayMode(int32_t&, int32_t&, int32_t&, bool) override { return record("setDisplayMode"), true; }
    void setupDisplay() override {
        record("setupDisplay");
        // Takes the context for the window just made, through the base class. Start-up has to give
        // it back, which the start-up test checks through the depth and the two counters.
        enterContextForNewWindow();
    }
    void shutdown() override { record("shutdown"); }
    void* windowHandle() override { return nullptr; }
    int32_t makeCurrent() override {
        ++binds;
        return 0;
    }
    void releaseContext() override { ++unbinds; }
    void activate(bool) override {}
    void setCursor(int32_t kind) override { record("setCursor " + std::to_string(kind)); }
    bool hasCursor(int32_t) override { return false; }
    ResourceHandle cursorTexture(int32_t) override { return ResourceHandle(); }
    void swapBuffers() override { record("swapBuffers"); }
    void applyVsync() override { record("applyVsync"); }
    void enumDisplayModes() override {
        record("enumDisplayModes");
        // Fills the list only when it is empty, so modes that a test has put in directly survive a
        // start, as do those found by an earlier one.
        if (displayModes.empty()) displayModes = modesOffered;
    }
    void findMultisampleFormats() override { record("findMultisampleFormats"); }
    void saveGammaRamp() override { record("saveGammaRamp"); }
    // Cut to three characters to keep the expected text short: 1.5 prints as 1.500000 and is
    // recorded as 1.5. This suits values below 10.
    void setGamma(float gamma) override { record("setGamma " + std::to_string(gamma).substr(0, 3)); }
    void restoreGammaRamp() override { record("restoreGammaRamp"); }
    void loadCursors() override { record("loadCursors"); }
    void freeCursors() override { record("freeCursors"); }

    void record(const std::string& call) { calls.push_back(call); }

    std::vector<std::string> calls;
    std::vector<DisplayMode> modesOffered;
    // Atomic because the context test binds and unbinds from a second thread as well.
    std::atomic<int> binds{0};
    std::atomic<int> unbinds{0};
};

// Counts the calls to init and then runs the headless version, so that a restart can be seen to
// open the input again.
class CountingInput : public HeadlessInputSystem {
public:
    bool init(void* instance) override {
        ++inits;
        return HeadlessInputSystem::init(instance);
    }
    int inits = 0;
};

// The console's rows and graphics (and input) made through the table, the
// graphics commands registered.
struct GraphicsRows {
    // The two pointers are declared before the environment and so are set before it reads them;
    // moving env above them would hand it unset pointers. Without input the pointer is null and
    // the input row is left out.
    explicit GraphicsRows(bool withInput = false)
        : graphics(new RecordingGraphics()),
          input(withInput ? new CountingInput() : nullptr),
          env(SystemsSetup{
              .graphics = graphics,
              .input = input,
              .console = true,
              .rows = withInput ? std::vector<std::string>{"graphics", "input"} : std::vector<std::string>{"graphics"},
              .steps = {"graphics.register"}}) {}
    void set(const char* name, const char* value) { gUserVarSystem->setTextByName(name, value); }
    std::string text(const char* name) { return gUserVarSystem->textByName(name); }

    RecordingGraphics* graphics;
    CountingInput* input;
    SystemsEnvironment env;
};

// Modes are numbered from 1 in this order, so 3 is 800x600 at 60 Hz and 5 is 1024x768. The 16-bit
// entry is there to be passed over when a size is matched.
const std::vector<DisplayMode> kModes = {
    {32, 640, 480, 60}, {16, 800, 600, 60}, {32, 800, 600, 60}, {32, 800, 600, 75}, {32, 1024, 768, 60},
};
}  // namespace

// The anti-aliasing modes are probed only by a start that asks for one.
TEST(GraphicsStartup, AsksThePlatformInOrderAndLeavesTheContextFree) {
    for (const char* samples : {"0", "4"}) {
        GraphicsRows rows;
        rows.graphics->modesOffered = kModes;
        // Set before the start, because the sample count decides whether the formats are looked up
        // at all.
        rows.graphics->r_antiAliasingSamples.setText(samples);
        rows.graphics->initialize(nullptr);
        std::vector<std::string> expected = {"enumDisplayModes", "setupDisplay",  "swapBuffers",  "swapBuffers",
                                             "applyVsync",       "saveGammaRamp", "setGamma 1.0", "loadCursors"};
        // The lookup belongs in second place, after the modes are read and before the window is
        // set up.
        if (std::string(samples) != "0") expected.insert(expected.begin() + 1, "findMultisampleFormats");
        EXPECT_EQ(rows.graphics->calls, expected) << samples;
        EXPECT_TRUE(rows.graphics->initialised);
        EXPECT_EQ(rows.graphics->contextDepth(), 0);
        // One bind and one release for the whole start, with depth 0 at the end: another thread
        // can take the context straight away.
        EXPECT_EQ(rows.graphics->binds, 1);
        EXPECT_EQ(rows.graphics->unbinds, 1);
        EXPECT_EQ(rows.graphics->width, 800);
        EXPECT_EQ(rows.graphics->height, 600);
    }
}

TEST(GraphicsStartup, ModeNumberPicksAListedModeOnce) {
    struct Case {
        const char* mode;
        int32_t width, height;
        const char* modeAfter;
    };
    // Modes 3 and 5 are in the list of five, so their size is taken and r_mode turns to -1. 0 and
    // 6 lie outside 1 to 5, so 1280x720 stands and r_mode keeps its text.
    for (const Case& c : {Case{"3", 800, 600, "-1"}, Case{"5", 1024, 768, "-1"}, Case{"0", 1280, 720, "0"},
                          Case{"6", 1280, 720, "6"}}) {
        GraphicsRows rows;
        rows.graphics->modesOffered = kModes;
        rows.set("r_width", "1280");
        rows.set("r_height", "720");
        rows.set("r_freq", "75");
        rows.set("r_mode", c.mode);
        rows.graphics->initialize(nullptr);
        EXPECT_EQ(rows.graphics->width, c.width) << c.mode;
        EXPECT_EQ(rows.graphics->height, c.height) << c.mode;
        // The frequency comes from r_freq, not from the mode: it stays 75 even for mode 5, which
        // is listed at 60 Hz.
        EXPECT_EQ(rows.graphics->frequency, 75);
        // The chosen size is written back to r_width and r_height. With r_mode at -1, a later
        // start goes by those two and does not pick the mode again.
        EXPECT_EQ(rows.text("r_mode"), c.modeAfter);
        EXPECT_EQ(rows.text("r_width"), std::to_string(c.width));
        EXPECT_EQ(rows.text("r_height"), std::to_string(c.height));
    }
}

// The argument is the time in milliseconds since the last call, including the wait that call
// returned. Busy time is therefore the argument less the previous wait, and the result is what is
// left of the target, at least 0. At 50 frames a second the target is 1000 / 50 = 20 ms.
TEST(FrameRateLimit, WaitsTheTargetLessTheBusyTime) {
    GraphicsRows rows;
    GraphicsSystem& g = *rows.graphics;
    rows.set("maxFps", "50");
    EXPECT_EQ(g.limitFrameRate(12), 8u);  // 12 ms busy after a wait of 0
    EXPECT_EQ(g.limitFrameRate(20), 8u);  // 12 busy + the 8 slept
    // 38 - 8 = 30 ms busy is over the 20 ms target, so the wait is 0. The next call then has
    // nothing to subtract from its 30.
    EXPECT_EQ(g.limitFrameRate(38), 0u);  // 30 busy: over the target
    EXPECT_EQ(g.limitFrameRate(30), 0u);
    rows.set("maxFps", "30");
    // 1000 / 30 is cut to 33 ms, and 33 - 3 leaves 30.
    EXPECT_EQ(g.limitFrameRate(3), 30u);  // a 33 ms frame
    rows.set("maxFps", "0");
    EXPECT_EQ(g.limitFrameRate(3), 0u);
    // A negative limit counts as no limit, just like 0.
    rows.set("maxFps", "-5");
    EXPECT_EQ(g.limitFrameRate(3), 0u);
}

// With no maxFps and the monitor's sync on, shown frames are paced at the
// display's rate (10 Hz here: 100 ms); a frame that took a whole refresh
// (a swap that waits for the display) does not sleep.
TEST(FrameRateLimit, NoMaxFpsPacesShownFramesAtTheDisplayRate) {
    GraphicsRows rows;
    RecordingGraphics& g = *rows.graphics;
    rows.set("maxFps", "0");
    rows.set("monitorSync", "1");
    g.displayRate = 10;
    EXPECT_EQ(g.limitFrameRate(3), 0u);  // nothing shown yet
    // Pacing by the display starts with a presented frame. Until then the call above returns 0
    // even with the sync on.
    g.presentFrame();
    EXPECT_EQ(g.limitFrameRate(3), 97u);
    EXPECT_EQ(g.limitFrameRate(100), 97u);  // 3 busy + the 97 slept
    EXPECT_EQ(g.limitFrameRate(197), 0u);   // a whole refresh busy
    // The last wait was 0, so all 100 ms count as busy and again fill the refresh.
    EXPECT_EQ(g.limitFrameRate(100), 0u);
    rows.set("maxFps", "50");
    // The target is now 20 ms instead of the display's 100, and 20 - 3 leaves 17.
    EXPECT_EQ(g.limitFrameRate(3), 17u);  // maxFps still rules
    rows.set("maxFps", "0");
    rows.set("monitorSync", "0");
    EXPECT_EQ(g.limitFrameRate(3), 0u);  // no sync asked for: no limit
    rows.set("monitorSync", "1");
    g.displayRate = 0;  // unknown: 60 Hz
    // 1000 / 60 is cut to 16 ms, and 16 - 3 leaves 13.
    EXPECT_EQ(g.limitFrameRate(3), 13u);
}

TEST(DisplayModes, NearestListedModeAndFrequency) {
    GraphicsRows rows;
    GraphicsSystem& g = *rows.graphics;
    g.displayModes = kModes;
    int32_t w = 1000, h = 700, f = 0;
    // The three arguments are both the wish and the answer. 1000x700 is 24 and 68 away from
    // 1024x768 but 200 and 100 away from 800x600, so the larger mode wins. A frequency of 0 is no
    // wish and comes back as 0.
    ASSERT_TRUE(g.findDisplayMode(w, h, f));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(f, 0);
    w = 810, h = 590, f = 70;
    ASSERT_TRUE(g.findDisplayMode(w, h, f));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(f, 75);  // |70 - 75| < |70 - 60|
    g.displayModes = {{16, 800, 600, 60}};
    // The only mode has 16 bits, so nothing matches although its size is exactly the one asked
    // for. An empty list fails in the same way.
    EXPECT_FALSE(g.findDisplayMode(w, h, f));
    g.displayModes.clear();
    EXPECT_FALSE(g.findDisplayMode(w, h, f));
}

TEST(DisplayModes, ClientSizeIsTheDisplayInFullScreenElseTheRoundedViewport) {
    GraphicsRows rows;
    GraphicsSystem& g = *rows.graphics;
    // The last argument makes this the remembered viewport. Its size is rounded to the nearest
    // whole number: 1279.5 gives 1280 and 959.4 gives 959.
    g.setViewport(0.0f, 0.0f, 1279.5f, 959.4f, true);
    EXPECT_EQ(g.getWindowWidth(), 1280);
    EXPECT_EQ(g.getWindowHeight(), 959);
    g.setViewport(10.0f, 10.0f, 20.0f, 20.0f, false);  // not remembered
    EXPECT_EQ(g.getWindowWidth(), 1280);
    // From here the size comes from width and height, and the remembered viewport no longer
    // counts.
    g.fullscreenActive = true;
    g.width = 1024;
    g.height = 768;
    EXPECT_EQ(g.getWindowWidth(), 1024);
    EXPECT_EQ(g.getWindowHeight(), 768);
}

TEST(ContextLock, NestsBindsOnceAndHandsOverToAnotherThread) {
    GraphicsRows rows;
    RecordingGraphics& g = *rows.graphics;
    EXPECT_FALSE(g.contextHeldByThisThread());
    g.enterContext();
    g.enterContext();
    // The second enter only raises the depth; the bind happened on the first.
    EXPECT_EQ(g.binds, 1);
    EXPECT_TRUE(g.contextHeldByThisThread());
    EXPECT_EQ(g.contextDepth(), 2);

    // Waiting for the loader: the whole depth is given up, another thread
    // binds, and the depth comes back.
    g.handContextOver();
    EXPECT_EQ(g.contextDepth(), 0);
    EXPECT_EQ(g.unbinds, 1);
    bool otherHeldIt = false;
    std::thread loader([&] {
        g.enterContext();
        otherHeldIt = g.contextHeldByThisThread();
        g.releaseContextLock();
    });
    // The flag is a plain bool written by the other thread, so it may be read only after the join.
    loader.join();
    EXPECT_TRUE(otherHeldIt);
    EXPECT_EQ(g.binds, 2);
    g.takeContextBack();
    // Taking the context back restores the depth of 2 from before the hand-over, so the two
    // releases below still pair with the two enters above.
    EXPECT_EQ(g.contextDepth(), 2);
    EXPECT_TRUE(g.contextHeldByThisThread());
    g.releaseContextLock();
    g.releaseContextLock();
    g.releaseContextLock();  // one too many leaves nothing unbalanced
    EXPECT_EQ(g.contextDepth(), 0);
    // One release each for the hand-over, the loader thread and the last level given up here. The
    // extra call adds none.
    EXPECT_EQ(g.unbinds, 3);
    EXPECT_FALSE(g.contextHeldByThisThread());
}

TEST(ContextLock, TheRowGivesTheResourceManagerItsHandOver) {
    {
        // The environment lives in an inner block so that its end comes before the last check,
        // which wants the global graphics pointer back at null.
        SystemsEnvironment env(
            SystemsSetup{.console = true, .rows = {"resources", "graphics"}, .steps = {"graphics.register"}});
        const RenderContextHooks& hooks = gResourceSystem->contextHooks();
        // All three hooks must be set before the lines below call them, so a missing one ends the
        // test here.
        ASSERT_TRUE(hooks.heldByThisThread && hooks.leave && hooks.enter);
        EXPECT_FALSE(hooks.heldByThisThread());
        gGraphicsSystem->enterContext();
        EXPECT_TRUE(hooks.heldByThisThread());
        hooks.leave();
        EXPECT_EQ(gGraphicsSystem->contextDepth(), 0);
        // Leaving gave up the depth of 1, and entering brings the same depth back, so a single
        // release balances the enter above.
        hooks.enter();
        EXPECT_EQ(gGraphicsSystem->contextDepth(), 1);
        gGraphicsSystem->releaseContextLock();
    }
    EXPECT_EQ(gGraphicsSystem, nullptr);
}

TEST(VideoRestart, ToggleFlipsFullScreenAndReopensWindowAndInput) {
    GraphicsRows rows(true);
    RecordingGraphics& g = *rows.graphics;
    g.initialize(nullptr);
    ASSERT_TRUE(gInputSystem->init(nullptr) && gInputSystem->initDone());
    const int initsBefore = rows.input->inits;
    // Forgets the calls of the first start, so the list begins with the restart.
    g.calls.clear();
    g.toggleFullscreen();
    EXPECT_EQ(rows.text("r_fullscreen"), "1");
    // Guards the range below, which would run past the end of a shorter list.
    ASSERT_GE(g.calls.size(), 4u);
    // The cursor and the gamma ramp are put back before the old window is shut down, and then the
    // modes are read anew. Just these four are compared, because what follows is the start
    // sequence checked elsewhere.
    EXPECT_EQ(std::vector<std::string>(g.calls.begin(), g.calls.begin() + 4),
              (std::vector<std::string>{"setCursor 7", "restoreGammaRamp", "shutdown", "enumDisplayModes"}));
    EXPECT_TRUE(g.initialised);
    EXPECT_EQ(g.contextDepth(), 0);
    EXPECT_EQ(rows.input->inits, initsBefore + 1);
    EXPECT_TRUE(gInputSystem->initialised);
    g.toggleFullscreen();
    EXPECT_EQ(rows.text("r_fullscreen"), "0");
}

TEST(FrameSettings, ChangedSettingsApplyOnceAtTheFrameStart) {
    GraphicsRows rows;
    RecordingGraphics& g = *rows.graphics;
    // Clears any change left from creating the variables; otherwise the first call could apply
    // both settings and the empty list below would fail.
    gUserVarSystem->findVar("monitorSync")->changed = false;
    gUserVarSystem->findVar("r_gamma")->changed = false;
    g.applyFrameSettings();
    EXPECT_TRUE(g.calls.empty());
    rows.set("monitorSync", "0");
    rows.set("r_gamma", "1.5");
    g.applyFrameSettings();
    g.applyFrameSettings();
    // The second call finds nothing changed, so each setting reaches the platform once.
    EXPECT_EQ(g.calls, (std::vector<std::string>{"applyVsync", "setGamma 1.5"}));
    // Counts calls, not changes: three calls were made and one of them had something to apply.
    EXPECT_EQ(g.frameCounter, 3u);
}

TEST(GlStateCache, CallsOnlyForChangedState) {
    GlStateCache cache;
    // These four ask for the state in which OpenGL starts, which the new cache already holds, so
    // no call is made.
    cache.setDepthTest(false);  // already off
    cache.setStencilFunc(GL_ALWAYS, 0);
    cache.setStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    cache.setColorWrite(true);
    EXPECT_EQ(cache.callsMade, 0u);
    cache.setDepthTest(true);
    cache.setDepthTest(true);
    cache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cache.setBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    cache.setBlendFunc(GL_SRC_ALPHA, GL_ONE);
    cache.setAlphaFunc(GL_GREATER, 0.5f);
    cache.setAlphaFunc(GL_GREATER, 0.25f);
    // One call for the depth test, two for blending and two for alpha. Changing a single argument
    // is enough: the second blend call differs only in its destination, the second alpha call only
    // in its reference value.
    EXPECT_EQ(cache.callsMade, 5u);
    EXPECT_TRUE(cache.depthTest);
    EXPECT_EQ(cache.blendDestination, GLenum(GL_ONE));
}
