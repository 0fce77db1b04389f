#pragma once
// A console without files: command registry, user variables and debug system
// in their globals, so printed messages can be read back as console lines.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/files/FileSystem.h"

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

inline std::string makeFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

inline void removeFolder(const std::string& folder) {
    if (folder.rfind("/tmp/thornvale-", 0) == 0) std::system(("rm -rf '" + folder + "'").c_str());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        gCommandSystem = new CommandSystem();
        gUserVarSystem = new UserVarSystem();
        gUserVarSystem->ready = true;
        gDebugSystem = new DebugSystem();
        gDebugSystem->registerCommands();
        gCommandSystem->registerCommands();
        gUserVarSystem->registerCommands();
        forwarded().clear();
        CommandSystem::forwardHook = [](const std::string& line) { forwarded().push_back(line); };
    }
    void TearDown() override {
        CommandSystem::forwardHook = nullptr;
        CommandSystem::hostCheck = nullptr;
        DebugSystem::hooks = DebugSystem::Hooks();
        delete gDebugSystem;
        gDebugSystem = nullptr;
        delete gUserVarSystem;
        gUserVarSystem = nullptr;
        delete gCommandSystem;
        gCommandSystem = nullptr;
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

private:
    size_t seen_ = 0;
};
