/*
 * Drives appFrame by hand and checks how elapsed time turns into server ticks and how long a frame
 * sleeps. A fixture test puts the previous clock reading into gApp.currentReading, then frameAt
 * sets the fake clock and runs one frame. The results are read from gApp, gServerHost and the
 * recorded sleeps. As gApp is a global, the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/Application.h"
#include "app/PortalSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TimerSystem.h"
#include "netplay/ServerHost.h"
#include "support/TestSupport.h"

namespace {
class FakeTimer : public TimerSystem {
public:
    uint32_t now = 0;
    uint32_t currentTimeMs() override { return now; }
};

class FakePlatform : public PlatformSystem {
public:
    std::vector<uint32_t> sleeps;
    bool closeAsked = false;
    // Only records the length and leaves the clock alone, so the time between two frames is
    // exactly what the test sets.
    void sleep(uint32_t ms) override { sleeps.push_back(ms); }
    [[noreturn]] void fatalError(const std::string&) override { std::abort(); }
    bool pumpMessages() override { return !closeAsked; }
    bool startThread(ThreadFunction, void*) override { return false; }
    void endThread() override {}
    uint32_t currentThreadId() override { return 1; }
    int32_t getProcessPriority() override { return 0; }
    void setProcessPriority(int32_t) override {}
    bool copyToClipboard(const std::string&, bool) override { return false; }
    std::string pasteFromClipboard() override { return {}; }
};

// The platform, timer, portal and server host rows, the first two given
// fakes; the server runs a game, so frame time becomes ticks.
class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override {
        systems_ = std::make_unique<SystemsEnvironment>(SystemsSetup{.enterBase = false,
                                                                     .givenPlatform = &platform,
                                                                     .files = false,
                                                                     .timer = &timer,
                                                                     .rows = {"timer", "portal", "serverHost"}});
        // gServerHost comes with the serverHost row, so the environment must be up before this.
        gServerHost->running = true;
        gApp = ApplicationState();
        gApp.running = true;
    }
    void TearDown() override {
        systems_.reset();
        gApp = ApplicationState();
    }
    void frameAt(uint32_t ms) {
        timer.now = ms;
        appFrame();
    }
    FakeTimer& timer = *new FakeTimer();           // taken over by the timer row
    FakePlatform& platform = *new FakePlatform();  // and by the platform row

private:
    std::unique_ptr<SystemsEnvironment> systems_;
};
}  // namespace

TEST_F(FrameLoop, ElapsedTimeFeedsFiftyMillisecondTicks) {
    gApp.currentReading = 1000;
    frameAt(1120);
    EXPECT_EQ(gApp.frameMilliseconds, 120u);
    EXPECT_EQ(frameMilliseconds, 120u);
    EXPECT_EQ(gServerHost->tickCount, 2u);
    frameAt(1150);
    EXPECT_EQ(gServerHost->tickCount, 2u) << "20 carried and 30 are a tick, no more: it waits";
    // The first frame's 120 ms gave two ticks and left 20. With 30 more the rest is exactly 50,
    // which is not enough; 1 more makes 51 and releases the third tick.
    frameAt(1151);
    EXPECT_EQ(gServerHost->tickCount, 3u);
}

TEST_F(FrameLoop, TimerWrapGivesTheWrapRuleNotAHugeValue) {
    gApp.currentReading = 4294967200u;
    frameAt(40);
    // This is 40 + 95 = 135 ms, whatever wraps on the way in unsigned arithmetic: two ticks, with
    // 35 ms over.
    EXPECT_EQ(gApp.frameMilliseconds, 40u + 4294967295u - 4294967200u);
    EXPECT_EQ(gServerHost->tickCount, 2u);
}

TEST_F(FrameLoop, LongStallCatchesUpAtMostFiveTicks) {
    gApp.currentReading = 0;
    // 10000 ms hold about 200 ticks of 50 ms, so only the cap can give 5.
    frameAt(10000);
    EXPECT_EQ(gServerHost->tickCount, 5u);
}

TEST_F(FrameLoop, IdleFrameSleeps100AndClosingFinishesTheFrame) {
    gApp.currentReading = 0;
    frameAt(10);
    ASSERT_EQ(platform.sleeps.size(), 1u);
    EXPECT_EQ(platform.sleeps[0], 100u);
    platform.closeAsked = true;
    frameAt(80);
    EXPECT_FALSE(gApp.running);
    EXPECT_EQ(platform.sleeps.size(), 2u);  // the frame still ran to its end
    EXPECT_EQ(gApp.framesRun, 2u);
}

TEST(FramePacing, LimitOrIdleSleep) {
    EXPECT_EQ(framePacingSleepMs(false, 7), 100u);
    // With true the second argument is the sleep itself, zero included; with false it has no
    // effect.
    EXPECT_EQ(framePacingSleepMs(true, 7), 7u);
    EXPECT_EQ(framePacingSleepMs(true, 0), 0u);
}
