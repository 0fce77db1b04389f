// The sample pack's start in the real window under Xvfb: the branding splash
// is what the window shows (the frame draws nothing over it), and key
// presses, one a frame until the player is idle, lead to the main menu.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/XWindowTools.h"
#include "driver/Driver.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"
#include "graphics/movie/MoviePlayer.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// The window's shown picture, RGB rows from the top.
std::vector<uint8_t> shownPicture(int& width, int& height) {
    std::vector<uint8_t> rgb;
    if (!grabWindow(xWindowOf(gGraphicsSystem->windowHandle()), width, height, rgb)) rgb.clear();
    return rgb;
}

// Distinct values of the green channel: a uniform picture has one.
int distinctLevels(const std::vector<uint8_t>& rgb) {
    bool seen[256] = {};
    int count = 0;
    for (size_t i = 1; i < rgb.size(); i += 3)
        if (!seen[rgb[i]]) seen[rgb[i]] = true, ++count;
    return count;
}
}  // namespace

TEST(IntroWindow, TheSplashFillsTheWindowAndKeyPressesLeadToTheMainMenu) {
    if (!programOnPath("Xvfb")) GTEST_SKIP() << "needs Xvfb (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    DriverOptions options;
    options.baseFolder = kContent;
    options.window = true;
    options.skipIntro = false;
    options.frames = 100000;
    std::vector<uint8_t> splash, menu;
    int width = 0, height = 0;
    bool splashAtStart = false;
    int pressFrames = 0;
    int idleFrames = 0;
    bool mainShown = false;
    uint32_t splashWaitMs = 0, refreshMs = 0;
    options.afterFrame = [&](int frame) {
        if (frame == 0) splashAtStart = gMoviePlayer && gMoviePlayer->splashRunning();
        // The first splash at full brightness.
        if (splash.empty() && gMoviePlayer->splashRunning() && gMoviePlayer->brightness() >= 1.0f) {
            splash = shownPicture(width, height);
            // The splash's pictures are shown frames: with no maxFps the loop
            // rests a display refresh between them.
            splashWaitMs = gGraphicsSystem->limitFrameRate(0);
            refreshMs = gGraphicsSystem->refreshPeriodMs();
            return;
        }
        if (splash.empty()) {
            if (frame > 2000) gApp.running = false;
            return;
        }
        if (!gMoviePlayer->idle() && pressFrames < 100) {
            gInputSystem->keyDown(InputKeyLeftShift);
            gInputSystem->keyUp(InputKeyLeftShift);
            ++pressFrames;
            return;
        }
        if (++idleFrames == 5) {
            menu = shownPicture(width, height);
            UIMenu* main = gUISystem ? gUISystem->findMenu("Main") : nullptr;
            mainShown = main && main->isShown();
            gApp.running = false;
        }
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(splashAtStart);
    ASSERT_FALSE(splash.empty()) << "no splash reached full brightness";
    EXPECT_GT(refreshMs, 0u);
    EXPECT_EQ(splashWaitMs, refreshMs);
    // The splash: a gradient with the name on it, dark red at the top.
    EXPECT_GT(distinctLevels(splash), 40);
    const uint8_t* top = &splash[(size_t(4) * size_t(width) + size_t(width / 10)) * 3];
    EXPECT_GT(int(top[0]), int(top[1]) + 40) << "not the first splash's top";
    EXPECT_LE(pressFrames, 3) << "a press ends the splashes, the next the movie";
    ASSERT_FALSE(menu.empty());
    EXPECT_TRUE(mainShown);
    EXPECT_GT(distinctLevels(menu), 2);
    int64_t difference = 0;
    for (size_t i = 0; i < menu.size(); ++i) difference += std::abs(int(menu[i]) - int(splash[i]));
    EXPECT_GT(difference / int64_t(menu.size()), 10) << "the splash is still on screen";
}
