#pragma once
// A console, without files or over given ones: command registry, user
// variables and debug system in their globals, so printed messages can be
// read back as console lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/TimerSystem.h"
#include "engine/files/FileSystem.h"
#include "support/TestSupport.h"

// Real folders for the read-only and the writable user folder.
class FolderFileSystem : public FileSystem {
public:
    FolderFileSystem(const std::string& readonlyUser, const std::string& writableUser) {
        folders_[ReadonlyUser] = readonlyUser;
        folders_[WritableUser] = writableUser;
    }
    void listSubdirectories(const std::string&, std::vector<std::string>&, int32_t) override {}
    void listFiles(const std::string&, const std::string&, std::vector<std::string>&, int32_t, bool, bool, bool,
                   bool) override {}
    void setupUserFolders(const std::string&) override {}
};

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { start(nullptr); }
    // Brings the console up; over files (taken over) when given, the user
    // variables reading their configuration files as at start-up; with a
    // timer (taken over) in place of the platform's.
    void start(FileSystem* files, TimerSystem* timer = nullptr) {
        SystemsSetup setup{.enterBase = false,
                           .platform = false,
                           .files = files != nullptr,
                           .fileSystem = files,
                           .timer = timer,
                           .console = true,
                           .readConfigFiles = files != nullptr,
                           .registerCommands = true,
                           .registerConsoleCommands = true};
        if (timer) setup.rows.push_back("timer");
        systems_ = std::make_unique<SystemsEnvironment>(setup);
        forwarded().clear();
        client_ = std::make_unique<TestClient>();
        client_->forward = [](const std::string& line) { forwarded().push_back(line); };
    }
    void TearDown() override {
        client_.reset();
        host_.reset();
        DebugSystem::hooks = DebugSystem::Hooks();
        systems_.reset();
    }
    static std::vector<std::string>& forwarded() {
        static std::vector<std::string> lines;
        return lines;
    }
    // Console lines printed since the last call, oldest first.
    std::vector<std::string> printed() {
        std::vector<std::string> lines = gDebugSystem->linesNewestFirst();
        std::reverse(lines.begin(), lines.end());
        std::vector<std::string> fresh(lines.begin() + std::min(seen_, lines.size()), lines.end());
        seen_ = lines.size();
        return fresh;
    }
    void forgetPrinted() { printed(); }
    SystemsEnvironment& systems() { return *systems_; }
    // Who hosts, for the host-only commands.
    TestServerHost& serverHostAnswers() {
        if (!host_) host_ = std::make_unique<TestServerHost>();
        return *host_;
    }

private:
    std::unique_ptr<TestClient> client_;
    std::unique_ptr<TestServerHost> host_;
    std::unique_ptr<SystemsEnvironment> systems_;
    size_t seen_ = 0;
};
