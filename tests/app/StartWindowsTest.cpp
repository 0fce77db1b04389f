// The real start in a window under an X server of the test's own: a start
// that asks for no anti-aliasing mode makes one window, the game's; the
// options screen's list of modes probes the driver once (a hidden window
// per try), keeps the answer for the run, and leaves the game's own context
// current.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/WindowScript.h"
#include "app/XWindowTools.h"
#include "driver/Driver.h"
#include "graphics/GraphicsSystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";
}  // namespace

TEST(StartWindows, ADefaultStartMakesOneWindowAndTheModesListProbesOnce) {
    if (!programOnPath("Xvfb")) GTEST_SKIP() << "needs Xvfb (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    DriverOptions options;
    options.baseFolder = kContent;
    options.window = true;
    options.frames = 4;
    int32_t atStart = -1, afterList = -1, afterSecondList = -1;
    bool contextKept = false;
    std::vector<OptionEntry> modes, again;
    options.afterFrame = [&](int frame) {
        if (frame != 1 || !gGraphicsSystem) return;
        atStart = gGraphicsSystem->windowsMade;
        SDL_Window* const window = SDL_GL_GetCurrentWindow();
        const SDL_GLContext context = SDL_GL_GetCurrentContext();
        gGraphicsSystem->fillOptionList("getAntiAliasingModes", modes);
        afterList = gGraphicsSystem->windowsMade;
        contextKept = SDL_GL_GetCurrentWindow() == window && SDL_GL_GetCurrentContext() == context;
        gGraphicsSystem->fillOptionList("getAntiAliasingModes", again);
        afterSecondList = gGraphicsSystem->windowsMade;
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(atStart, 1) << "the game's window alone";
    EXPECT_GT(afterList, atStart) << "listing the modes probes the driver";
    EXPECT_EQ(afterSecondList, afterList) << "and keeps its answer";
    EXPECT_TRUE(contextKept);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.front().value, "0");
    ASSERT_EQ(again.size(), modes.size());
}
