// The real program in its window under Xvfb: a click on New leads through a
// new user, a new hero and the new world's set-up to a game that joins its
// own server through the loop-back, in the protocol's order and with a clean
// log, and SIGTERM then ends it with exit code 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/XWindowTools.h"
#include "support/TestSupport.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

bool waitForText(const std::string& path, const std::string& text, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (readWholeFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

size_t findInOrder(const std::string& text, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
        at = text.find(line + "\n", at);
        if (at == std::string::npos) return at;
    }
    return at;
}
}  // namespace

TEST(NewGameWindow, ClickOnNewJoinsTheOwnServerAndSigtermEndsIt) {
    if (!programOnPath("Xvfb") || !programOnPath("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    TempFolder home("thornvale-newgame-");
    // Single-player traffic never leaves the process: level 2 names it all.
    ASSERT_TRUE(writeWholeFile(home.path + "/Thornvale/User/user.cfg", "n_printMessageNames 2\n"));
    const std::string log = home.path + "/Thornvale/User/log.txt";
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_DATA_HOME", home.path.c_str(), 1);
        unsetenv("THORNVALE_HEADLESS");
        if (chdir(kContent.c_str()) != 0) _exit(99);
        execl(THORNVALE_BINARY, THORNVALE_BINARY, static_cast<char*>(nullptr));
        _exit(98);
    }
    ASSERT_GT(pid, 0);
    bool ready = waitForText(log, "Input initialized", 60000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The splashes and the intro movie give way to key presses, one after
    // another as a player would press, before the main menu shows.
    for (int i = 0; ready && i < 15; ++i) {
        EXPECT_EQ(std::system("xdotool key shift >/dev/null 2>&1"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Points of the 640x480 interface; the window is 800x600.
    const auto click = [](int x, int y) {
        const std::string at = std::to_string(x * 5 / 4) + " " + std::to_string(y * 5 / 4);
        EXPECT_EQ(std::system(("xdotool mousemove " + at + " >/dev/null 2>&1").c_str()), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(std::system("xdotool click 1 >/dev/null 2>&1"), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    };
    const auto type = [](const char* keys) {
        EXPECT_EQ(std::system((std::string("xdotool key --delay 150 ") + keys + " >/dev/null 2>&1").c_str()), 0);
    };
    if (ready) {
        click(320, 184);  // New: no user yet, so the users come first
        click(320, 314);  // New User
        click(320, 160);  // the name
        type("T e s t e r");
        click(240, 314);  // Accept: the user's heroes follow
        click(320, 324);  // New Hero
        click(160, 308);  // the covenant's name
        type("T h o r n s");
        click(240, 394);  // Accept: the new world's set-up follows
        click(240, 394);  // Start
    }
    const bool played = ready && waitForText(log, "SR - ReadyToPlay", 30000);
    kill(pid, SIGTERM);
    int status = -1;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(played);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string text = readWholeFile(log);
    EXPECT_NE(findInOrder(text, {"CS - Join", "SR - Join", "SS - JoinResponse", "CR - JoinResponse",
                                 "CS - ReadyToConnect", "CS - ReadyToPlay", "SR - ReadyToPlay"}),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("^c005"), std::string::npos) << "no warning";
    EXPECT_EQ(text.find("^c001"), std::string::npos) << "no error";
}
