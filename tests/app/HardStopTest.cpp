// The real program stopped the hard way: a start-up that hangs takes a
// second SIGTERM, timeout(1)'s doubled one still stops in order, and a kill
// leaves a log that holds every line up to the last frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "driver/Driver.h"

namespace {
const std::string kContent = std::string(THORNVALE_SOURCE_DIR) + "/content";

// Starts the program in `folder` with XDG_DATA_HOME set; stderr goes to errFile.
// A display, when given, takes the place of $DISPLAY.
pid_t startIn(const std::string& folder, const std::string& dataHome, const std::string& errFile,
              const std::string& display = std::string()) {
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        if (!display.empty()) {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("SDL_VIDEODRIVER", "x11", 1);
        }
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

// An X display of a free number that takes connections on its abstract
// socket, where the X library looks first, and never answers them.
struct SilentDisplay {
    int fd = -1;
    int number = -1;
    SilentDisplay() {
        for (int n = 700; n < 1000 && fd < 0; ++n) {
            const int s = socket(AF_UNIX, SOCK_STREAM, 0);
            if (s < 0) return;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(s, 8) == 0 &&
                !std::filesystem::exists(name)) {
                fd = s;
                number = n;
            } else {
                close(s);
            }
        }
    }
    ~SilentDisplay() {
        if (fd >= 0) close(fd);
    }
    SilentDisplay(const SilentDisplay&) = delete;
    SilentDisplay& operator=(const SilentDisplay&) = delete;
};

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
    // The display takes the connection and never answers: opening it never
    // returns, as a start-up stuck on a dead display never ends by itself.
    // (A pipe in a data file's place no longer hangs: only files are read.)
    const SilentDisplay display;
    ASSERT_GE(display.number, 0) << "no free display number";
    const std::string dataHome = makeTempFolder("thornvale-stuck-data-");
    const std::string log = dataHome + "/Thornvale/User/log.txt";
    pid_t pid = startIn(kContent, dataHome, dataHome + "/stderr.txt", ":" + std::to_string(display.number));
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    // The steps before the display reach log.txt as they finish.
    ASSERT_TRUE(waitForText(log, "Database: ", 60000)) << readWholeFile(dataHome + "/stderr.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    int status = 0;
    // Asks for the orderly stop, which a hung step never reaches. Sent again
    // within the second, as timeout(1) does to the program and then its group,
    // it is still one request.
    kill(pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGTERM);
    EXPECT_FALSE(waitEnded(pid, 1300, status));
    kill(pid, SIGTERM);
    ASSERT_TRUE(waitEnded(pid, 5000, status));
    guard.pid = 0;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_NE(readWholeFile(dataHome + "/stderr.txt").find("Stopped by a second signal"), std::string::npos);
    removeTempFolder(dataHome);
}

TEST(HardStop, TimeoutStopsTheRunInOrder) {
    // timeout(1) signals the program and then its whole process group, so two
    // SIGTERMs arrive at once: one request for the orderly stop.
    const std::string dataHome = makeTempFolder("thornvale-timeout-");
    const std::string user = dataHome + "/Thornvale/User";
    std::filesystem::create_directories(user);
    pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        setenv("THORNVALE_HEADLESS", "1", 1);
        // This test is about the orderly stop. The leak check's tracer can
        // crash at exit on a thread half-way out under load and turn the
        // exit status into 1; leaks of a full run are checked elsewhere.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        if (chdir(kContent.c_str()) != 0) _exit(99);
        int fd = open((dataHome + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        // The program's own exit status, and a kill should it hang. A loaded
        // machine can take seconds to reach main, before any handler exists.
        execlp("timeout", "timeout", "--preserve-status", "-k", "60", "15", THORNVALE_BINARY,
               static_cast<char*>(nullptr));
        _exit(98);
    }
    ASSERT_GT(pid, 0);
    ChildGuard guard{pid};
    int status = 0;
    ASSERT_TRUE(waitEnded(pid, 120000, status));
    guard.pid = 0;
    const std::string errors = readWholeFile(dataHome + "/stderr.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << errors;
    EXPECT_EQ(errors.find("Stopped by a second signal"), std::string::npos) << errors;
    const std::string log = readWholeFile(user + "/log.txt");
    for (const char* line : {"File System Stats\n", "Memory System Stats\n", "UserVar System Stats\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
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
    EXPECT_TRUE(waitForText(log, "Debug system started\n", 60000));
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
