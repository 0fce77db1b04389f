// The options screen of the sample pack in the real window under Xvfb: it
// opens from the main menu, dragging the music slider's notch to the middle
// of its bar sets the volume to one half, a click on the check box flips
// the damage numbers, the mouse wheel's drop-down takes its second row, the
// buttons show their three pieces in the button
// colour, and Accept leaves the values in user.cfg.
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
#include "engine/console/UserVarSystem.h"
#include "ui/core/UIMenu.h"
#include "ui/core/UISystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// Pixels of the interface rectangle that are clearly blue (the picture
// leaves out the window's top two rows).
int bluePixels(const std::vector<uint8_t>& rgb, int width, float left, float top, float right, float bottom) {
    int count = 0;
    for (int y = int(top * 1.25f); y < int(bottom * 1.25f); ++y)
        for (int x = int(left * 1.25f); x < int(right * 1.25f); ++x) {
            const size_t i = (size_t(y - 2) * size_t(width) + size_t(x)) * 3;
            if (rgb[i + 2] > 100 && rgb[i] < 60 && rgb[i + 1] < 60) ++count;
        }
    return count;
}
}  // namespace

TEST(OptionsWindow, SliderDragCheckBoxWheelDropDownButtonsAndAccept) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    std::atomic<bool> done{false}, optionsShown{false};
    std::thread script;
    DriverOptions options;
    options.baseFolder = kContent;
    options.window = true;
    options.script = {"r_screenshotType 1"};
    options.frames = 100000000;
    std::string music, damageBefore, damageAfter, wheelBefore, wheelAfter;
    options.afterFrame = [&](int frame) {
        if (frame == 0) {
            damageBefore = gUserVarSystem->textByName("ui_showDamageNumbers");
            wheelBefore = gUserVarSystem->textByName("ui_mouseWheelAction");
            script = std::thread([&] {
                pause(1000);
                xdotool("mousemove " + at(320, 304));
                pause(300);
                xdotool("click 1");
                pause(800);
                // The music volume starts at 1: the notch is at the bar's
                // right end, 280; the bar's middle is 180.
                xdotool("mousemove " + at(280, 202));
                pause(300);
                xdotool("mousedown 1");
                pause(300);
                xdotool("mousemove " + at(230, 202));
                pause(200);
                xdotool("mousemove " + at(180, 202));
                pause(300);
                xdotool("mouseup 1");
                pause(300);
                xdotool("mousemove " + at(85, 118));
                pause(200);
                xdotool("click 1");
                pause(300);
                // The wheel's box (340, 216), 16 high, opens below itself:
                // its second row spans 248 to 264.
                xdotool("mousemove " + at(350, 224));
                pause(300);
                xdotool("click 1");
                pause(500);
                xdotool("mousemove " + at(350, 256));
                pause(300);
                xdotool("click 1");
                pause(500);
                xdotool("mousemove 700 200");
                pause(300);
                xdotool("key Print");
                pause(600);
                xdotool("mousemove " + at(230, 414));
                pause(300);
                xdotool("click 1");
                pause(800);
                done = true;
            });
        }
        UIMenu* menu = gUISystem->findMenu("Options");
        if (menu && menu->pushed) optionsShown = true;
        music = gUserVarSystem->textByName("s_volumeMusic");
        damageAfter = gUserVarSystem->textByName("ui_showDamageNumbers");
        wheelAfter = gUserVarSystem->textByName("ui_mouseWheelAction");
        if (done.load() || frame > 40000) gApp.running = false;
    };
    const DriverResult result = runDriver(options);
    done = true;
    if (script.joinable()) script.join();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(optionsShown);
    // One screen pixel is 0.8 interface units: 0.004 of the 200-unit bar.
    EXPECT_NEAR(std::atof(music.c_str()), 0.5, 0.0041) << music;
    EXPECT_EQ(music.size(), std::string("0.500000").size()) << "written with six decimals";
    EXPECT_EQ(damageBefore, "1");
    EXPECT_EQ(damageAfter, "0");
    EXPECT_EQ(wheelBefore, "0");
    EXPECT_EQ(wheelAfter, "1");
    const std::string userCfg = readWholeFile(result.writableUserFolder + "/user.cfg");
    auto holds = [&](const std::string& name, const std::string& value) {
        return userCfg.find(name + " " + value + "\n") != std::string::npos ||
               userCfg.find(name + " \"" + value + "\"\n") != std::string::npos;
    };
    EXPECT_TRUE(holds("s_volumeMusic", music)) << userCfg;
    EXPECT_TRUE(holds("ui_showDamageNumbers", "0")) << userCfg;
    EXPECT_TRUE(holds("ui_mouseWheelAction", "1")) << userCfg;

    // Accept (160, 400)-(300, 428): the left and right squares and the
    // stretched middle each show the button colour.
    int width = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(readPng(result.writableUserFolder + "/Screenshots/ss0000.png", width, rgb));
    EXPECT_GT(bluePixels(rgb, width, 161, 402, 187, 426), 100) << "left";
    EXPECT_GT(bluePixels(rgb, width, 189, 402, 271, 426), 100) << "middle";
    EXPECT_GT(bluePixels(rgb, width, 273, 402, 299, 426), 100) << "right";
    EXPECT_EQ(bluePixels(rgb, width, 100, 402, 150, 426), 0) << "nothing left of the button";
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_EQ(log.find("rror"), std::string::npos) << log;
}
