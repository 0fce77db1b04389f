#pragma once
// Our master server program on 127.0.0.1 for the tests that list, find and
// join servers through it; its standard output goes to a file.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

// Ended with SIGTERM when the test is done.
class MasterProgram {
public:
    MasterProgram(int32_t port, const std::string& out) {
        const std::string fixtures = std::string(THORNVALE_SOURCE_DIR) + "/tests/fixtures/master/";
        std::vector<std::string> args = {THORNVALE_MASTERSRV,     "--port",  std::to_string(port),  "--key",
                                         fixtures + "master.key", "--zones", fixtures + "zones.txt"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, THORNVALE_MASTERSRV, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~MasterProgram() { stop(); }
    int stop() {
        if (pid_ <= 0) return exitCode_;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitCode_;
    }

private:
    pid_t pid_ = -1;
    int exitCode_ = -2;
};
