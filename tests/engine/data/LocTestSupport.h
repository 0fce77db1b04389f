#pragma once
// The fixture game tree of tests/fixtures/loc with the real file system, the
// console, user variables, localisation, key bindings, names and random
// streams in their globals, wired as the bootstrap wires them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/console/VirtualKeySystem.h"
#include "engine/core/RandomSystem.h"
#include "engine/data/LocalizationSystem.h"
#include "engine/data/NameGenerator.h"
#include "platform/linux/LinuxFileSystem.h"
#include "support/TestSupport.h"

// Assets and the read-only user folder from the fixture, the writable user
// folder in a new temporary folder.
class LocFixtureFileSystem : public LinuxFileSystem {
public:
    LocFixtureFileSystem(const std::string& fixture, const std::string& writable)
        : fixture_(fixture), writable_(writable) {}
    void setupUserFolders(const std::string&) override {
        baseFolder_ = fixture_;
        folders_[Base] = fixture_;
        folders_[Asset] = fixture_ + "/Assets";
        folders_[ReadonlyUser] = fixture_ + "/User";
        folders_[WritableUser] = writable_;
    }

private:
    std::string fixture_;
    std::string writable_;
};

class LocTest : public ::testing::Test {
protected:
    // Builds the systems; the user variables read default.cfg (and user.cfg
    // when a test wrote one first) unless told not to; `registered` runs the
    // registrations.
    void start(bool registered = true, bool readConfigFiles = true) {
        systems_.reset();  // a second start-up follows the first one's end
        systems_ = std::make_unique<SystemsEnvironment>(SystemsSetup{
            .enterBase = false,
            .platform = false,
            .fileSystem = new LocFixtureFileSystem(THORNVALE_FIXTURES "/loc", writable),
            .console = true,
            .readConfigFiles = readConfigFiles,
            .registerCommands = registered,
            .registerConsoleCommands = registered,
            .random = true,
            .seed = 12345u,
            .rows = {"localization", "keys", "names"},
            .steps = registered ? std::vector<std::string>{"localization.register", "names.register", "keys.register"}
                                : std::vector<std::string>{}});
    }
    void SetUp() override { writable = makeTempFolder("thornvale-loc-"); }
    void TearDown() override {
        systems_.reset();
        removeTempFolder(writable);
    }

    static std::string shown(const std::string& text) { return translateMessage(text); }
    std::string log() {
        DebugSystem::flushLog();
        return readWholeFile(writable + "/log.txt");
    }
    std::vector<std::string> consoleLines() {
        std::vector<std::string> lines = gDebugSystem->linesNewestFirst();
        std::reverse(lines.begin(), lines.end());
        return lines;
    }
    void run(const std::string& line) { gCommandSystem->executeLine(line, false); }

    std::string writable;

private:
    std::unique_ptr<SystemsEnvironment> systems_;
};
