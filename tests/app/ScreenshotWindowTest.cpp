// Pictures of the real window under Xvfb: what the frame draws (an image, a
// clock wipe, text, the open console) reaches the screenshot taken on the
// Print Screen key, once per press.
#include <dirent.h>
#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/WindowScript.h"
#include "app/XWindowTools.h"
#include "driver/Driver.h"
#include "engine/console/DebugSystem.h"
#include "graphics/GraphicsSystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

bool haveTools() { return programOnPath("Xvfb") && programOnPath("xdotool"); }

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows from the top
    // A pixel of the 800 x 600 window, from its top-left corner: the picture
    // leaves out the window's top two rows and its right two columns.
    std::vector<int> atWindow(int x, int y) const {
        const size_t i = (size_t(y - 2) * size_t(width) + size_t(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    bool oneColour(int top, int bottom) const {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    if (rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] !=
                        rgb[size_t(top) * size_t(width) * 3 + size_t(c)])
                        return false;
        return true;
    }
};

bool readPng(const std::string& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

void drawScene(float) {
    const float red[3] = {1.0f, 0.0f, 0.0f}, green[3] = {0.0f, 1.0f, 0.0f}, white[3] = {1.0f, 1.0f, 1.0f};
    gGraphicsSystem->drawImage(gGraphicsSystem->standardHandle(0), 100.0f, 100.0f, 200.0f, 150.0f, red, 1.0f, false,
                               false, false);
    gGraphicsSystem->drawClockWipe(gGraphicsSystem->standardHandle(0), 300.0f, 100.0f, 100.0f, 100.0f, green, 1.0f,
                                   0.5f);
    gGraphicsSystem->drawText("Thornvale takes a picture", gGraphicsSystem->standardHandle(3), 100.0f, 300.0f, white,
                              true, 1.0f);
}

// Runs the game in a window while a script thread types; the loop ends when
// the script is done.
DriverResult runWithScript(const std::function<void()>& script, bool drawTheScene) {
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::thread typing;
    DriverOptions options;
    options.baseFolder = kContent;
    options.window = true;
    // The pack's menus stay out of the pictures of the world-free frame.
    options.script = {"r_screenshotType 1", "drawUI 0"};
    options.frames = 100000000;
    options.afterFrame = [&](int frame) {
        frames = frame;
        if (frame == 0) {
            if (drawTheScene) GraphicsSystem::frameHooks.drawInterface = &drawScene;
            typing = std::thread([&] {
                xdotool("mousemove 400 300");
                pause(1200);
                script();
                pause(800);
                done = true;
            });
        }
        if (done.load() || frame > 20000) {
            GraphicsSystem::frameHooks.drawInterface = nullptr;
            gApp.running = false;
        }
    };
    DriverResult result = runDriver(options);
    done = true;
    if (typing.joinable()) typing.join();
    GraphicsSystem::frameHooks.drawInterface = nullptr;
    return result;
}
}  // namespace

TEST(ScreenshotWindow, TheFrameReachesThePictureOncePerPress) {
    if (!haveTools()) GTEST_SKIP() << "needs Xvfb and xdotool (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    const DriverResult result = runWithScript(
        [] {
            // Held over many frames: still one picture.
            xdotool("keydown Print");
            pause(400);
            xdotool("keyup Print");
        },
        true);
    EXPECT_EQ(result.exitCode, 0);
    const std::string folder = result.writableUserFolder + "/Screenshots";
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"ss0000.png"});
    Picture picture;
    ASSERT_TRUE(readPng(folder + "/ss0000.png", picture));
    EXPECT_EQ(picture.width, 798);
    EXPECT_EQ(picture.height, 598);
    EXPECT_FALSE(picture.oneColour(0, picture.height));
    const std::vector<int> black{0, 0, 0};
    // The image's middle is red; beside it the clear colour.
    EXPECT_EQ(picture.atWindow(187, 156), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(picture.atWindow(62, 62), black);
    // The wipe of (300, 100)-(400, 200) at one half covers its left half.
    EXPECT_EQ(picture.atWindow(400, 187), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(picture.atWindow(393, 160), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(picture.atWindow(475, 187), black);
    EXPECT_EQ(picture.atWindow(450, 220), black);
    // The text line holds lit pixels.
    EXPECT_FALSE(picture.oneColour(375, 392));
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("Screenshot saved at " + folder + "/ss0000.png\n"), std::string::npos);
}

TEST(ScreenshotWindow, TheOpenConsoleCoversTheUpperHalf) {
    if (!haveTools()) GTEST_SKIP() << "needs Xvfb and xdotool (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    const DriverResult result = runWithScript(
        [] {
            xdotool("key grave");
            pause(300);
            xdotool("type --delay 30 printvars");
            xdotool("key Return");
            pause(500);
            xdotool("key Print");
        },
        false);
    EXPECT_EQ(result.exitCode, 0);
    Picture picture;
    ASSERT_TRUE(readPng(result.writableUserFolder + "/Screenshots/ss0000.png", picture));
    // Upper half: the console's text over its background; lower half: the
    // cleared window.
    EXPECT_FALSE(picture.oneColour(0, 290));
    EXPECT_TRUE(picture.oneColour(310, picture.height));
    EXPECT_EQ(picture.atWindow(400, 500), (std::vector<int>{0, 0, 0}));
}

// The real start-up on the content pack: the standard resources and the
// cursors load, the loading screen holds while cursor 7 is set, and a
// hundred frames with the frame-rate line and the console leave a clean log.
TEST(ScreenshotWindow, AHundredFramesOnTheContentPackKeepACleanLog) {
    if (!programOnPath("Xvfb")) GTEST_SKIP() << "needs Xvfb (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    DriverOptions options;
    options.baseFolder = kContent;
    options.window = true;
    options.script = {"fps 1", "printvars"};
    options.frames = 100;
    int cursors = 0;
    bool loadingHeld = false, standardLoaded = true;
    options.afterFrame = [&](int frame) {
        if (frame == 2) gDebugSystem->setOpen(true);
        if (frame != 50) return;
        for (int32_t index = 0; index < 12; ++index)
            standardLoaded = standardLoaded && gGraphicsSystem->standardHandle(index).get() != nullptr;
        for (int32_t kind : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11}) cursors += gGraphicsSystem->hasCursor(kind) ? 1 : 0;
        gGraphicsSystem->drawLoadingScreen();
        gGraphicsSystem->setCursor(7);
        const uint64_t before = gGraphicsSystem->frameCounter;
        gGraphicsSystem->renderFrame(0.01f);
        loadingHeld = gGraphicsSystem->loadingScreenShown() && gGraphicsSystem->frameCounter == before;
        gGraphicsSystem->setCursor(1);
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.framesRun, 100);
    EXPECT_TRUE(standardLoaded);
    EXPECT_EQ(cursors, 10);
    EXPECT_TRUE(loadingHeld);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* trouble : {"Couldn't", "Unknown ", "Damaged", "Incorrect", "Could not"})
        EXPECT_EQ(log.find(trouble), std::string::npos) << trouble;
}
