// The real program stopped the hard way: a start-up that hangs takes a
// second SIGTERM, and a kill leaves a log that holds every line up to the
// last frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "driver/Driver.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// Starts the program in `folder` with XDG_DATA_HOME set; stderr goes to errFile.
pid_t startIn(const std::string& folder, const std::string& dataHome, const std::string& errFile) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        setenv("THORNVALE_HEADLESS", "1", 1);
        if (chdir(folder.c_str()) != 0) _exit(99);
        int fd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        execl(THORNVALE_BINARY, THORNVALE_BINARY, static_cast<char*>(nullptr));
        _exit(98);
    }
    return pid;
}

// Polls until the file holds text; false after the timeout.
bool waitForText(const std::string& path, const std::string& text, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 20) {
        if (readWholeFile(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Waits for the child; true when it ended within the timeout. status is its
// wait status.
bool waitEnded(pid_t pid, int milliseconds, int& status) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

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

TEST(HardStop, ASecondSigtermEndsAStartUpThatHangs) {
    // The database list is a pipe that nobody writes: opening it never
    // returns, as a start-up stuck on damaged data never ends by itself.
    const std::string base = makeTempFolder("thornvale-stuck-");
    const std::string dataHome = makeTempFolder("thornvale-stuck-data-");
    std::filesystem::create_directories(base + "/Assets/Database");
    ASSERT_EQ(mkfifo((base + "/Assets/Database/database.dbl").c_str(), 0644), 0);
    const std::string log = dataHome + "/Thornvale/User/log.txt";
    pid_t pid = startIn(base, dataHome, dataHome + "/stderr.txt");
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    // The steps before the database reach log.txt as they finish.
    ASSERT_TRUE(waitForText(log, "Writable user dir - ", 20000)) << readWholeFile(dataHome + "/stderr.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    int status = 0;
    kill(pid, SIGTERM);  // asks for the orderly stop, which a hung step never reaches
    EXPECT_FALSE(waitEnded(pid, 500, status));
    kill(pid, SIGTERM);
    ASSERT_TRUE(waitEnded(pid, 5000, status));
    guard.pid = 0;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_NE(readWholeFile(dataHome + "/stderr.txt").find("Stopped by a second signal"), std::string::npos);
    removeTempFolder(base);
    removeTempFolder(dataHome);
}

TEST(HardStop, AKilledRunLeavesItsLogUpToTheLastFrame) {
    const std::string dataHome = makeTempFolder("thornvale-killed-");
    const std::string log = dataHome + "/Thornvale/User/log.txt";
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = startIn(kContent, dataHome, dataHome + "/stderr.txt");
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    // The last start-up step's line is on disk once it is done, long before
    // any buffer would fill.
    EXPECT_TRUE(waitForText(log, "Debug system started\n", 20000));
    std::this_thread::sleep_until(started + std::chrono::seconds(1));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    guard.pid = 0;
    const std::string text = readWholeFile(log);
    for (const char* line : {"Writable user dir - ", "Database: ", "Version ", "OS: ", "Debug system started\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("File System Stats"), std::string::npos);  // it never shut down
    removeTempFolder(dataHome);
}

TEST(HardStop, TheLogCountsInTheBytesWritten) {
    DriverOptions options;
    options.baseFolder = kContent;
    options.frames = 1;
    DriverResult result = runDriver(options);
    ASSERT_EQ(result.exitCode, 0);
    const std::string log = readWholeFile(result.writableUserFolder + "/log.txt");
    const size_t at = log.find("Bytes written : ");
    ASSERT_NE(at, std::string::npos);
    // Everything logged before the statistics was written through the count.
    EXPECT_GE(std::atoll(log.c_str() + at + 16), (long long)at);
    removeTempFolder(result.dataHome);
}
