#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "XWindowTools.h"
#include "driver/Driver.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// Starts a program in `dir` with XDG_DATA_HOME set; stderr goes to errFile.
pid_t startProgram(const char* program, const std::vector<std::string>& args, const std::string& dataHome,
                   const std::string& errFile) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        setenv("THORNVALE_HEADLESS", "1", 1);
        if (chdir(kContent.c_str()) != 0) _exit(99);
        int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(98);
    }
    return pid;
}

int waitExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Kills a child that a failed assertion left running.
struct ChildGuard {
    pid_t pid;
    ~ChildGuard() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};
}  // namespace

TEST(Startup, DriverRunsFramesAndWritesTheSystemReport) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 2;
    DriverResult result = runDriver(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.framesRun, 2);
    std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    for (const char* line : {"Writable user dir - ", "OS: ", "CPU Type: ", "CPU Name: ", "CPU Features: ",
                             "Sound card: ", "RAM: ", "Memory System Stats", "total memory - "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(log.find("^c"), std::string::npos);  // colour codes never reach the log
}

TEST(Startup, ProgramClosesCleanlyOnSigterm) {
    // The game opens its window: on an X server of its own when there is no
    // display.
    std::unique_ptr<PrivateDisplay> display;
    if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
        if (!programOnPath("Xvfb")) GTEST_SKIP() << "the game needs a display or Xvfb";
        display = std::make_unique<PrivateDisplay>();
        ASSERT_TRUE(display->ok());
    }
    TempFolder home("thornvale-run-");
    const std::string& dataHome = home.path;
    std::string err = dataHome + "/stderr.txt";
    pid_t pid = startProgram(THORNVALE_BINARY, {}, dataHome, err);
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    // The lock file appears during start-up; then the first copy holds it.
    std::string lockFile = dataHome + "/Thornvale/User/ThornvaleOnlyOnce.lock";
    for (int i = 0; i < 200 && access(lockFile.c_str(), F_OK) != 0; ++i) usleep(50 * 1000);
    ASSERT_EQ(access(lockFile.c_str(), F_OK), 0);
    // Its system report is in its log before the second copy starts: the
    // second writes its own log.txt in the same folder.
    const std::string logFile = dataHome + "/Thornvale/User/log.txt";
    for (int i = 0; i < 400 && readWholeFile(logFile).find("RAM: ") == std::string::npos; ++i) usleep(50 * 1000);
    EXPECT_NE(readWholeFile(logFile).find("RAM: "), std::string::npos);

    // A second copy finds the first one's lock, asks, and goes on.
    pid_t second = startProgram(THORNVALE_DRIVER, {kContent, "--frames", "1", "--data-home", dataHome}, dataHome,
                                dataHome + "/stderr2.txt");
    EXPECT_EQ(waitExit(second), 0);
    EXPECT_NE(readWholeFile(dataHome + "/stderr2.txt").find("might already have a copy running"), std::string::npos);

    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid), 0);
    guard.pid = 0;
    std::string log = readWholeFile(logFile);
    EXPECT_NE(log.find("Memory System Stats"), std::string::npos);  // shut down in order
}
