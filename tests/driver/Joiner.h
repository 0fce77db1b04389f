#pragma once
// A second driver program on the sample content, started in the background
// with a script of its own (say, one that joins a game over 127.0.0.1). The
// including test executable names the driver program in THORNVALE_DRIVER.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

extern char** environ;

class Joiner {
public:
    // With window, it opens the real window on $DISPLAY, past the intro.
    Joiner(const std::string& folder, const std::vector<std::string>& script, int frames, bool window = false) {
        std::string lines;
        for (const std::string& line : script) lines += line + "\n";
        writeWholeFile(folder + "/script.txt", lines);
        home = folder + "/home";
        std::vector<std::string> args = {THORNVALE_DRIVER, std::string(THORNVALE_SOURCE_DIR) + "/content",
                                         "--frames",       std::to_string(frames),
                                         "--script",       folder + "/script.txt",
                                         "--data-home",    home};
        if (window) args.insert(args.end(), {"--window", "--skip-intro"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, THORNVALE_DRIVER, nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~Joiner() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Joiner(const Joiner&) = delete;
    Joiner& operator=(const Joiner&) = delete;
    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
        }
        return pid_ > 0;
    }
    // Waits for it to end by itself, at most the given seconds; a program
    // that has not ended by then is killed (its exit code stays -2), so a
    // stuck second program fails the test instead of stalling it.
    bool waitForEnd(int seconds) {
        for (int waited = 0; running(); waited += 50) {
            if (waited >= seconds * 1000) {
                killNow();
                while (running()) usleep(10000);
                exitCode = -2;
                return false;
            }
            usleep(50000);
        }
        return true;
    }
    std::string log() const { return readWholeFile(home + "/Thornvale/User/log.txt"); }
    // Whether its log holds the line yet: a script line is logged as it
    // runs, so a test can wait for the program to be up before its own
    // clock starts (a loaded machine starts a program slowly).
    bool logged(const std::string& line) const { return ("\n" + log()).find("\n" + line + "\n") != std::string::npos; }
    // Ends it as a user would: SIGTERM quits after the frame.
    void terminate() {
        if (pid_ > 0) kill(pid_, SIGTERM);
    }

    // Ends it as a crash or a pulled plug would: no message leaves it.
    void killNow() {
        if (pid_ > 0) kill(pid_, SIGKILL);
    }

    std::string home;
    int exitCode = -2;

private:
    pid_t pid_ = -1;
};
