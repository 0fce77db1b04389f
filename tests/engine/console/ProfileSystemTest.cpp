/*
 * Runs a ProfileSystem through frames of chosen length and compares its records and printed lines
 * with exact figures. Time comes from a clock that moves only when a test adds to it or sets it.
 * The user variable "profile" holds the level and is set before the frames to be measured.
 * Sections have to lie between beginFrame and endFrame, which the frame() helper takes care of.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ConsoleTestSupport.h"
#include "engine/console/ProfileSystem.h"
#include "engine/core/TimerSystem.h"

namespace {
class ManualTimer : public TimerSystem {
public:
    uint32_t now = 0;
    uint32_t currentTimeMs() override { return now; }
};

class Profiler : public ConsoleTest {
protected:
    void SetUp() override {
        start(nullptr, &timer);
        profiler.registerCommands();
        // Drops what the setup printed, so that tests can compare whole lists of lines.
        forgetPrinted();
    }
    // One frame of `total` ms; `sections` lists (index, ms) run inside it.
    void frame(uint32_t total, std::vector<std::pair<int32_t, uint32_t>> sections = {}) {
        profiler.beginFrame();
        uint32_t used = 0;
        for (auto [index, ms] : sections) {
            profiler.beginSection(index);
            timer.now += ms;
            used += ms;
            profiler.endSection(index);
        }
        // The remainder passes outside any section. The subtraction is unsigned, so the sections
        // must not add up to more than total.
        timer.now += total - used;
        profiler.endFrame();
    }
    ManualTimer& timer = *new ManualTimer();  // taken over by the timer row
    ProfileSystem profiler;
};
}  // namespace

TEST_F(Profiler, OffByDefaultAndNoReport) {
    frame(10, {{ProfileRender, 4}});
    EXPECT_EQ(profiler.frameCount(), 0);
    EXPECT_EQ(profiler.section(ProfileRender).frameNumber, -1);
    profiler.printStats();
    EXPECT_TRUE(printed().empty());
}

TEST_F(Profiler, LevelOneReportsOnlyAtShutdown) {
    gUserVarSystem->setTextByName("profile", "1");
    frame(10, {{ProfileRender, 4}, {ProfileGame, 2}, {ProfileGame, 3}});
    frame(20, {{ProfileRender, 6}});
    EXPECT_TRUE(printed().empty());
    EXPECT_EQ(profiler.section(ProfileGame).highest, 5u);  // begun twice in one frame: accumulated
    gUserVarSystem->setTextByName("profile", "0");
    frame(1000);  // not counted
    profiler.printStats();
    // Two frames count: (10 + 20) / 2 = 15.0. Gm ran in just one of them, yet its 5 ms are divided
    // by both frames, giving 2.5.
    EXPECT_EQ(printed(), (std::vector<std::string>{"Overall Profiling Data\n", "  Average Frame time - 15.0\n",
                                                   "  Rend average - 5.0\n", "  Rend highest - 6\n",
                                                   "  Gm average - 2.5\n", "  Gm highest - 5\n"}));
}

TEST_F(Profiler, FrameLinesMarkSpikesAndLevelTwoHidesNetworkSections) {
    gUserVarSystem->setTextByName("profile", "2");
    // Ten even frames give the 40 ms frame below something to stand out from.
    for (int i = 0; i < 10; ++i) frame(10);
    forgetPrinted();
    frame(40, {{ProfileClientRun, 5}, {ProfileRender, 7}});
    EXPECT_EQ(printed(), (std::vector<std::string>{"Profiling Frame Data\n", "SPIKE  Total - 40, Rend-7\n"}));
    gUserVarSystem->setTextByName("profile", "3");
    // The list expected next holds this frame's lines alone, so it relies on printed() not
    // returning lines it has already handed over. A section that ran for 0 ms is still listed.
    frame(10, {{ProfileClientRun, 5}, {ProfileServerEnd, 0}});
    EXPECT_EQ(printed(), (std::vector<std::string>{"Profiling Frame Data\n", "  Total - 10, ClRn-5, SrvEnd-0\n"}));
}

TEST_F(Profiler, TimerWrapGivesASmallFrameTime) {
    gUserVarSystem->setTextByName("profile", "1");
    timer.now = 4294967290u;
    profiler.beginFrame();
    timer.now = 5;
    profiler.endFrame();
    // This comes to 10. A bare unsigned subtraction, 5 - 4294967290, would give 11 and fail here.
    EXPECT_EQ(profiler.lastFrameTime(), 5u + 4294967295u - 4294967290u);
}

TEST_F(Profiler, TickStepsAreNamedAndLevelTwoLeavesOutOnlyTheHostsOwn) {
    // The steps use 15 ms in all. ActorThink runs twice, 3 + 1, and shows as Think-4. Render runs
    // last but is printed ahead of Gm, so the lines don't follow the order of running.
    const std::vector<std::pair<int32_t, uint32_t>> tick = {
        {ProfileServerRun, 1},   {ProfileGame, 2},         {ProfileActorThink, 3},  {ProfileActorThink, 1},
        {ProfileProjectiles, 1}, {ProfileStateMessage, 2}, {ProfileNetworkSend, 1}, {ProfileRender, 4}};
    gUserVarSystem->setTextByName("profile", "2");
    frame(20, tick);
    EXPECT_EQ(printed(),
              (std::vector<std::string>{"Profiling Frame Data\n", "  Total - 20, Rend-4, Gm-2, Think-4, Proj-1\n"}));
    forgetPrinted();
    gUserVarSystem->setTextByName("profile", "3");
    frame(20, tick);
    EXPECT_EQ(printed(), (std::vector<std::string>{
                             "Profiling Frame Data\n",
                             "  Total - 20, SrvRn-1, Rend-4, Gm-2, Think-4, Proj-1, SrvMsg-2, SrvSend-1\n"}));
    forgetPrinted();
    // The report covers both frames, the one at level 2 as well as the one at level 3.
    profiler.printStats();
    const std::vector<std::string> report = printed();
    for (const char* line : {"  Think average - 4.0\n", "  Think highest - 4\n", "  Proj average - 1.0\n",
                             "  SrvMsg average - 2.0\n", "  SrvSend highest - 1\n"})
        EXPECT_NE(std::find(report.begin(), report.end(), line), report.end()) << line;
}

TEST_F(Profiler, ScopeMarksItsSectionUntilItEnds) {
    // ProfileScope finds its profiler through this global. The checks below are EXPECTs, which
    // don't leave the test, so the old pointer is put back at the end even when one fails.
    ProfileSystem* before = gProfileSystem;
    gProfileSystem = &profiler;
    gUserVarSystem->setTextByName("profile", "1");
    profiler.beginFrame();
    {
        ProfileScope scope(ProfileStateMessage);
        EXPECT_TRUE(profiler.section(ProfileStateMessage).running);
        timer.now += 3;
    }
    EXPECT_FALSE(profiler.section(ProfileStateMessage).running);
    EXPECT_EQ(profiler.section(ProfileStateMessage).frameTime, 3u);
    profiler.endFrame();
    gProfileSystem = nullptr;
    { ProfileScope none(ProfileStateMessage); }  // no profiler: nothing to mark
    gProfileSystem = before;
}
