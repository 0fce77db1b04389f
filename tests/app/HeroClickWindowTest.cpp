// The hero's walk round the wall through the real window, on an X server of
// the test's own: xdotool puts the pointer on the spot's point of the window,
// presses the left button, holds it ten frames and lets go. The press comes
// through the window's events, the input and the routing to the hero, and the
// walk is the routed walk's to the line.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "XWindowTools.h"
#include "client/HeroFightScene.h"
#include "client/HeroWalkScene.h"
#include "engine/console/CommandSystem.h"
#include "engine/core/PlatformSystem.h"
#include "graphics/GraphicsSystem.h"
#include "graphics/InputSystem.h"

namespace {

using namespace herowalk;

bool xdotool(const std::string& arguments) {
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The button lines the window's input ran, in order.
std::vector<std::string> gButtonLines;

// Reads the window's messages until `done`, for at most ten seconds.
template <typename Done>
bool pumpUntil(Done done) {
    for (int i = 0; i < 1000; ++i) {
        gPlatformSystem->pumpMessages();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

WalkInput throughTheWindow() {
    WalkInput input;
    input.setup = [](SystemsSetup& s) {
        s.rows.insert(s.rows.end(), {"systemInfo", "graphics", "input"});
        s.steps.insert(s.steps.end(), {"graphics.register", "input.register"});
    };
    input.started = [] {
        gGraphicsSystem->initialize(nullptr);
        if (!gGraphicsSystem->windowHandle() || !gInputSystem->init(nullptr) || !gInputSystem->initDone()) return false;
        Command* command = gCommandSystem->findCommand("buttonPress");
        if (!command) return false;
        command->clientHandler = [routed = command->clientHandler](const CommandArgs& args) {
            gButtonLines.push_back(CommandSystem::buildLine("buttonPress", args));
            routed(args);
        };
        // The pointer in the window gives it the focus: a window that is
        // not active pauses the game.
        const unsigned long window = xWindowOf(gGraphicsSystem->windowHandle());
        return window != 0 && xdotool("mousemove --window " + std::to_string(window) + " 10 10");
    };
    input.aim = [](int32_t x, int32_t y) {
        const unsigned long window = xWindowOf(gGraphicsSystem->windowHandle());
        const int32_t px = int32_t(std::lround(float(x) * float(gGraphicsSystem->getWindowWidth()) / 640.0f));
        const int32_t py = int32_t(std::lround(float(y) * float(gGraphicsSystem->getWindowHeight()) / 480.0f));
        ASSERT_TRUE(xdotool("mousemove --window " + std::to_string(window) + " " + std::to_string(px) + " " +
                            std::to_string(py)));
        // The input maps the pointer into the interface space each frame;
        // here once more before the press.
        EXPECT_TRUE(pumpUntil([&] {
            gInputSystem->updateCursor();
            return gInputSystem->cursorX == x && gInputSystem->cursorY == y;
        })) << "pointer at "
            << gInputSystem->cursorX << "," << gInputSystem->cursorY << " for " << x << "," << y;
    };
    input.button = [](bool down, int32_t x, int32_t y) {
        const size_t before = gButtonLines.size();
        ASSERT_TRUE(xdotool(down ? "mousedown 1" : "mouseup 1"));
        ASSERT_TRUE(pumpUntil([&] { return gButtonLines.size() > before; })) << "no button event came";
        EXPECT_EQ(gButtonLines.back(), formatString("buttonPress 0 %d %d %d", down ? 1 : 0, x, y));
    };
    input.beforeFrame = [] { gPlatformSystem->pumpMessages(); };
    return input;
}

TEST(HeroClickWindow, AClickOnTheSpotInTheWindowWalksAsTheRoutedPress) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    gButtonLines.clear();
    WalkRun run;
    walkRound(run, throughTheWindow());
    ASSERT_FALSE(run.record.empty()) << run.log;
    EXPECT_EQ(gButtonLines.size(), 2u);
    EXPECT_TRUE(run.wentRound);
    EXPECT_LE(run.arrivalGap, 32.0f);
    EXPECT_EQ(run.record, readWholeFile(fixturePath("client/hero_walk.log")));
    gButtonLines.clear();
}

TEST(HeroClickWindow, AClickOnTheRatInTheWindowQueuesThePlainAttackAtIt) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    gButtonLines.clear();
    herofight::FightRun run;
    herofight::strikeRat(run, throughTheWindow());
    ASSERT_GE(run.rat, 0) << run.log;
    EXPECT_EQ(run.pressLine, run.expectedLine);
    EXPECT_TRUE(run.cooldownStarted);
    EXPECT_EQ(gButtonLines.size(), 2u);
    gButtonLines.clear();
}

}  // namespace
