// The profiler on a hosting game of the sample content, both halves in one
// process: with `profile` 3 set through the console, the frame lines in
// log.txt list the server host's sections beside the render section, the
// game tick's with its actors and projectiles among them, and the shutdown
// report gives each its average. Three archers shoot at the hero, whom the
// host keeps whole, so that stones fly.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/Application.h"
#include "client/ClientSystem.h"
#include "driver/Driver.h"
#include "driver/DriverActions.h"
#include "engine/console/ProfileSystem.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

const std::vector<int32_t> kHostSections = {ProfileServerStart,  ProfileServerRun,   ProfileServerEnd,
                                            ProfileGame,         ProfileActorThink,  ProfileProjectiles,
                                            ProfileStateMessage, ProfileNetworkSend, ProfileRender};

// The frame lines of the log (each after its "Profiling Frame Data" line).
std::vector<std::string> frameLines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    std::string line;
    bool next = false;
    while (std::getline(in, line)) {
        if (next) lines.push_back(line);
        next = line == "Profiling Frame Data";
    }
    return lines;
}

bool anyLineHolds(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}
}  // namespace

TEST(ProfileDriver, AHostingGameListsTheServersSectionsInTheLog) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.script = {
        "start both 0 0",      "@wait ingame", "@walk 0 3", "", "", "", "", "@monsters 3 MonsterReedArcher1",
        "setUserVar profile 3"};
    options.frames = 1500;
    bool allRan = false;
    int framesAfter = 0;
    options.afterFrame = [&](int) {
        if (!gClientSystem->inGame) return;
        runDriverAction("@heal");
        allRan = true;
        for (int32_t section : kHostSections)
            if (gProfileSystem->section(section).frameNumber < 0) allRan = false;
        // A few frames more, so that a frame line holds the tick's sections together.
        if (allRan && ++framesAfter > 20) gApp.running = false;
    };
    const DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(allRan) << "the archers' stones never flew, or a section never ran";

    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    const std::vector<std::string> lines = frameLines(log);
    ASSERT_FALSE(lines.empty());
    for (const char* section :
         {", SrvSt-", ", SrvRn-", ", SrvEnd-", ", Rend-", ", Gm-", ", Think-", ", Proj-", ", SrvMsg-", ", SrvSend-"})
        EXPECT_TRUE(anyLineHolds(lines, section)) << section;
    // One frame shows the host's tick whole: its run, the game tick inside
    // it with the actors' thinking, and the state sent.
    bool together = false;
    for (const std::string& line : lines)
        together =
            together || (line.find(", SrvRn-") != std::string::npos && line.find(", Gm-") != std::string::npos &&
                         line.find(", Think-") != std::string::npos && line.find(", SrvMsg-") != std::string::npos &&
                         line.find(", SrvSend-") != std::string::npos);
    EXPECT_TRUE(together);
    for (const char* average :
         {"  SrvSt average - ", "  SrvRn average - ", "  SrvEnd average - ", "  Gm average - ", "  Think average - ",
          "  Proj average - ", "  SrvMsg average - ", "  SrvSend average - ", "  Rend average - "})
        EXPECT_NE(log.find(average), std::string::npos) << average;
}
