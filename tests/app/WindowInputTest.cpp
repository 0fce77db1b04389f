// The real window on an X server of the test's own: xdotool types, clicks and
// scrolls as a person would, and the command lines the input runs are
// recorded; closing the window as a window manager does ends the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "XWindowTools.h"
#include "app/Application.h"
#include "app/WindowScript.h"
#include "client/InputRouting.h"
#include "driver/Driver.h"
#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/TimerSystem.h"
#include "graphics/GraphicsSystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// What xdotool is doing while the frames run.
enum Stage : int {
    Settle = 1,
    PressReturn,
    HoldA,
    Click,
    Wheel,
    AltReturn,
    Console,
    Paced,
    Close,
    GiveUp,
};

struct Recorded {
    int stage;
    uint32_t ms;
    std::string line;
};

std::vector<std::string> linesOf(const std::vector<Recorded>& recorded, int stage) {
    std::vector<std::string> out;
    for (const Recorded& r : recorded)
        if (r.stage == stage) out.push_back(r.line);
    return out;
}

std::vector<std::pair<int32_t, bool>> gOffered;
bool recordOffer(int32_t keyCode, bool down) {
    gOffered.emplace_back(keyCode, down);
    return false;
}

bool haveTools() { return programOnPath("Xvfb") && programOnPath("xdotool"); }
}  // namespace

TEST(WindowInput, KeysClicksWheelFullScreenAndConsoleBecomeCommandLines) {
    if (!haveTools()) GTEST_SKIP() << "needs Xvfb and xdotool (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());

    std::vector<Recorded> recorded;
    std::atomic<int> stage{0};
    std::atomic<bool> loopEnded{false};
    std::atomic<unsigned long> window{0};
    std::thread script;
    std::atomic<bool> fullscreenSeen{false};
    bool consoleSeen = false, hookInstalled = false;
    std::string maxFpsAfter;
    std::vector<uint32_t> pacedFrames, heldFrames, freeFrames;
    std::atomic<int> pacedSeen{0};
    // The recorded lines so far: a stage ends once its own have come, which
    // on a loaded machine can take longer than its pause.
    std::atomic<int> lineCount{0}, releases{0};
    const auto awaitCount = [&](const std::atomic<int>& count, int before) {
        for (int i = 0; i < 100 && count.load() <= before; ++i) pause(100);
    };

    DriverOptions options;
    options.baseFolder = kContent;
    options.window = true;
    options.frames = 100000000;
    options.afterFrame = [&](int frame) {
        if (frame == 0) {
            // Every input command line is recorded with the stage it came in.
            for (const char* name : {"keyPress", "buttonPress", "mouseScrollUp", "mouseScrollDown"}) {
                Command* command = gCommandSystem->findCommand(name);
                ASSERT_NE(command, nullptr);
                command->clientHandler = [&, name, routed = command->clientHandler](const CommandArgs& args) {
                    recorded.push_back(
                        {stage.load(), gTimerSystem->currentTimeMs(), CommandSystem::buildLine(name, args)});
                    ++lineCount;
                    if (std::string(name) != "mouseScrollUp" && std::string(name) != "mouseScrollDown" &&
                        args.size() > 1 && args[1] == "0")
                        ++releases;
                    routed(args);
                };
            }
            script = std::thread([&] {
                stage = Settle;
                xdotool("mousemove 400 300");
                pause(1500);
                stage = PressReturn;
                int before = releases.load();
                xdotool("key Return");
                awaitCount(releases, before);
                pause(600);
                stage = HoldA;
                before = releases.load();
                const int linesBefore = lineCount.load();
                xdotool("keydown a");
                // The hold counts from when the program saw the press, and
                // lasts until a repeat came: a starved X server repeats late.
                awaitCount(lineCount, linesBefore);
                pause(1000);
                for (int i = 0; i < 100 && lineCount.load() < linesBefore + 2; ++i) pause(100);
                xdotool("keyup a");
                awaitCount(releases, before);
                pause(600);
                stage = Click;
                before = releases.load();
                xdotool("click 1");
                awaitCount(releases, before);
                pause(600);
                stage = Wheel;
                before = lineCount.load();
                xdotool("click 4");
                awaitCount(lineCount, before);
                pause(600);
                stage = AltReturn;
                xdotool("key alt+Return");
                // The switch takes a while on a loaded machine: wait for it, then a little more.
                for (int i = 0; i < 100 && !fullscreenSeen.load(); ++i) pause(100);
                pause(500);
                stage = Console;
                xdotool("mousemove 400 300");
                pause(300);
                xdotool("key grave");
                pause(400);
                xdotool("type --delay 30 'setUserVar maxFps 30'");
                xdotool("key Return");
                pause(600);
                stage = Paced;
                pause(1500);
                // A loaded machine draws fewer frames: wait for enough to judge.
                for (int i = 0; i < 100 && pacedSeen.load() < 12; ++i) pause(100);
                stage = Close;
                EXPECT_TRUE(sendDeleteWindow(window.load()));
                for (int i = 0; i < 200 && !loopEnded.load(); ++i) pause(100);
                if (!loopEnded.load()) stage = GiveUp;
            });
        }
        if (gGraphicsSystem) window = xWindowOf(gGraphicsSystem->windowHandle());
        const int now = stage.load();
        if (now == AltReturn && !hookInstalled && !gDebugSystem->isOpen()) {
            gOffered.clear();
            inputKeyHook = &recordOffer;
            hookInstalled = true;
        } else if (now != AltReturn && hookInstalled) {
            if (inputKeyHook == &recordOffer) inputKeyHook = nullptr;
            hookInstalled = false;
        }
        if (now == AltReturn && gUserVarSystem->textByName("r_fullscreen") == "1" && gGraphicsSystem->fullscreenActive)
            fullscreenSeen = true;
        if (now == Console && gDebugSystem->isOpen()) consoleSeen = true;
        // Frame times: a loaded machine makes frames longer, and the repeat
        // and the pacing can be no finer than a frame.
        if (now == HoldA) heldFrames.push_back(gApp.frameMilliseconds);
        if (now == Wheel) freeFrames.push_back(gApp.frameMilliseconds);
        if (now == Paced) {
            maxFpsAfter = gUserVarSystem->textByName("maxFps");
            pacedFrames.push_back(gApp.frameMilliseconds);
            ++pacedSeen;
        }
        if (now == GiveUp) gApp.running = false;
    };
    DriverResult result = runDriver(options);
    loopEnded = true;
    if (script.joinable()) script.join();

    EXPECT_EQ(linesOf(recorded, PressReturn), (std::vector<std::string>{"keyPress 28 1 0", "keyPress 28 0 0"}));

    // Held: one press, repeats after the delay at the interval (the X
    // server's 660 ms and 40 ms), one release.
    std::vector<uint32_t> repeats;
    uint32_t pressedAt = 0;
    uint32_t releasedAt = 0;
    std::vector<std::string> held = linesOf(recorded, HoldA);
    for (const Recorded& r : recorded) {
        if (r.stage != HoldA) continue;
        if (r.line == "keyPress 30 1 0") pressedAt = r.ms;
        if (r.line == "keyPress 30 1 1") repeats.push_back(r.ms);
        if (r.line == "keyPress 30 0 0") releasedAt = r.ms;
    }
    ASSERT_GE(held.size(), 4u);
    EXPECT_EQ(held.front(), "keyPress 30 1 0");
    EXPECT_EQ(held.back(), "keyPress 30 0 0");
    EXPECT_EQ(held.size(), repeats.size() + 2);
    ASSERT_FALSE(repeats.empty());
    const uint32_t longestFrame = heldFrames.empty() ? 0 : *std::max_element(heldFrames.begin(), heldFrames.end());
    EXPECT_GE(repeats.front() - pressedAt, 640u);
    EXPECT_LE(repeats.front() - pressedAt, 670u + longestFrame);
    // A repeat is stamped when its frame reads it: one read a frame late
    // comes that much closer to the next.
    for (size_t i = 1; i < repeats.size(); ++i) {
        EXPECT_GE(repeats[i] - repeats[i - 1] + longestFrame, 35u);
        EXPECT_LE(repeats[i] - repeats[i - 1], 45u + longestFrame);
    }
    // A second of holding: about (1000 - 660) / 40 repeats on a machine that
    // keeps up. A loaded machine can stretch the hold itself, so the bound
    // follows the hold the program saw.
    const uint32_t heldFor = releasedAt > pressedAt ? releasedAt - pressedAt + longestFrame : 0;
    EXPECT_LE(repeats.size(), std::max<size_t>(12u, heldFor > 640 ? (heldFor - 640) / 35 + 1 : 0));
    if (longestFrame <= 10) {
        EXPECT_GE(repeats.size(), 5u);
    }

    EXPECT_EQ(linesOf(recorded, Click),
              (std::vector<std::string>{"buttonPress 0 1 320 240", "buttonPress 0 0 320 240"}));
    EXPECT_EQ(linesOf(recorded, Wheel), std::vector<std::string>{"mouseScrollUp"});

    // Alt+Return: full screen, and Return never reached a taker.
    EXPECT_TRUE(fullscreenSeen.load());
    for (const std::string& line : linesOf(recorded, AltReturn)) EXPECT_NE(line, "keyPress 28 1 0");
    EXPECT_EQ(std::count(gOffered.begin(), gOffered.end(), std::pair<int32_t, bool>{28, true}), 0);

    // The console: typed, entered, and the frames paced to 1000 / 30 ms.
    EXPECT_TRUE(consoleSeen);
    EXPECT_EQ(maxFpsAfter, "30");
    ASSERT_GE(pacedFrames.size(), 10u);
    ASSERT_FALSE(freeFrames.empty());
    std::sort(pacedFrames.begin(), pacedFrames.end());
    std::sort(freeFrames.begin(), freeFrames.end());
    const uint32_t freeMedian = freeFrames[freeFrames.size() / 2];
    // The limit holds the rate, not each frame: a wait that oversleeps on a
    // loaded machine is made up by a shorter one after it.
    const uint64_t pacedTotal = std::accumulate(pacedFrames.begin(), pacedFrames.end(), uint64_t(0));
    EXPECT_GE(pacedTotal, 32u * pacedFrames.size());
    // The wait itself is checked exactly in the graphics tests; here only that
    // an active window is paced by the limit and not by the 100 ms idle sleep
    // (wall-clock frames on a loaded machine oversleep by tens of ms).
    EXPECT_LT(pacedFrames[pacedFrames.size() / 2], 100u + freeMedian) << "unpaced frames " << freeMedian;

    // Closed by the window manager's message: the loop ended by itself.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(stage.load(), Close);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    EXPECT_NE(log.find("setUserVar maxFps 30"), std::string::npos);
    for (const char* line :
         {"Input initialized\n", "Memory System Stats", "Debug System Stats", "UserVar System Stats"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST(WindowInput, ClosingTheWindowEndsTheGameWithExitCodeZero) {
    if (!haveTools()) GTEST_SKIP() << "needs Xvfb and xdotool (tools/install-deps.sh)";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    const std::string dataHome = makeTempFolder("thornvale-close-");
    const std::string log = dataHome + "/Thornvale/User/log.txt";
    const pid_t game = fork();
    if (game == 0) {
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        setenv("THORNVALE_HEADLESS", "1", 1);
        if (chdir(kContent.c_str()) != 0) _exit(99);
        execl(THORNVALE_BINARY, THORNVALE_BINARY, static_cast<char*>(nullptr));
        _exit(98);
    }
    ASSERT_GT(game, 0);
    auto waitFor = [&](auto done, int seconds) {
        for (int i = 0; i < seconds * 10; ++i) {
            if (done()) return true;
            pause(100);
        }
        return false;
    };
    // The game's window, by the process id SDL gives it (the log is written
    // out only at the end).
    unsigned long window = 0;
    waitFor(
        [&] {
            const std::string command = "xdotool search --onlyvisible --pid " + std::to_string(game) + " 2>/dev/null";
            FILE* found = popen(command.c_str(), "r");
            char text[64] = {0};
            if (found && std::fgets(text, sizeof text, found)) window = std::strtoul(text, nullptr, 10);
            if (found) pclose(found);
            return window != 0 || waitpid(game, nullptr, WNOHANG) == game;
        },
        300);
    if (window) {
        EXPECT_TRUE(sendDeleteWindow(window));
    }
    int status = 0;
    const bool ended = waitFor([&] { return waitpid(game, &status, WNOHANG) == game; }, 120);
    if (!ended) {
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
    }
    EXPECT_NE(window, 0u);
    EXPECT_TRUE(ended);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = readWholeFile(log);
    for (const char* line :
         {"Input initialized\n", "Memory System Stats", "Debug System Stats", "UserVar System Stats"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    removeTempFolder(dataHome);
}
