/*
 * Builds a throwaway game tree on disk and runs the engine's systems over it, so tests can compare
 * what the file system reports with the real files. FileTree makes the folder, creates a
 * TreeFileSystem for it and hands both to its SystemsEnvironment base, which installs them. The
 * path helpers go straight to disk, while load reads through the installed file system.
 * TreeFileSystem maps each location to a folder under the root and can refuse chosen renames.
 */
#pragma once
// A temporary game tree (Assets, expansion assets, user folders) with the
// Linux file system installed over it, the platform, and a log.
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/console/CommandSystem.h"
#include "engine/console/DebugSystem.h"
#include "engine/console/UserVarSystem.h"
#include "engine/core/PlatformSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/files/ZipMaker.h"
#include "platform/linux/LinuxFileSystem.h"
#include "platform/linux/LinuxPlatformSystem.h"
#include "support/TestSupport.h"

// Folders under one root; the final rename of a safe save can be made to fail.
class TreeFileSystem : public LinuxFileSystem {
public:
    explicit TreeFileSystem(const std::string& root) : root_(root) {}
    // Only the two writable folders are created here; Asset and ReadonlyUser are just recorded as
    // paths. FileTree's constructor makes Assets itself.
    void setupUserFolders(const std::string& assetFolderName) override {
        baseFolder_ = root_;
        folders_[Base] = root_;
        folders_[Asset] = root_ + "/" + assetFolderName;
        folders_[ReadonlyUser] = root_ + "/User";
        folders_[WritableUser] = root_ + "/data/User";
        folders_[AssetUserWritable] = root_ + "/data/Assets";
        createFolders(folders_[WritableUser]);
        createFolders(folders_[AssetUserWritable]);
    }
    // Changes the lookup table alone: the folder is not created, and baseFolder_ keeps its value
    // even when the location is Base.
    void setFolder(int32_t location, const std::string& folder) { folders_[location] = folder; }
    // The suffix stays in force for later renames until another call replaces it; an empty one
    // turns the failure off.
    bool failRenamesOnto(const std::string& suffix) {
        failSuffix_ = suffix;
        return true;
    }

protected:
    bool renameRaw(const std::string& from, const std::string& to) override {
        // The size test comes first because the subtraction is unsigned and would wrap for a
        // target shorter than the suffix. With ".chr" and "/t/Ann.chr", the four characters from
        // position 6 match, so the rename reports failure and moves nothing.
        if (!failSuffix_.empty() && to.size() >= failSuffix_.size() &&
            to.compare(to.size() - failSuffix_.size(), failSuffix_.size(), failSuffix_) == 0)
            return false;
        return LinuxFileSystem::renameRaw(from, to);
    }

private:
    std::string root_;
    std::string failSuffix_;
};

// True for folders as well as files.
inline bool pathExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Installs platform, file system and log over a new tree, and any more rows
// of the system table named (with the steps named); removes them again.
class FileTree : public SystemsEnvironment {
public:
    explicit FileTree(std::vector<std::string> rows = {}, std::vector<std::string> steps = {})
        : FileTree(makeTempFolder("thornvale-files-"), std::move(rows), std::move(steps)) {}

    std::string asset(const std::string& relative) const { return root + "/Assets/" + relative; }
    std::string expansion(const std::string& relative) const {
        return root + "/Expansions/Ashgrave/Assets/" + relative;
    }
    // Points into the WritableUser folder, not the ReadonlyUser one at root/User.
    std::string user(const std::string& relative) const { return root + "/data/User/" + relative; }
    std::string load(const std::string& path, int32_t location = Asset) const {
        std::vector<char> bytes;
        // The marker tells a failed load from an empty file, which gives "".
        if (!fs->loadFile(path, location, bytes)) return "<none>";
        return std::string(bytes.begin(), bytes.end());
    }

    std::string root;
    LinuxPlatformSystem* platform = nullptr;
    TreeFileSystem* fs = nullptr;

private:
    FileTree(const std::string& treeRoot, std::vector<std::string> rows, std::vector<std::string> steps)
        : FileTree(treeRoot, new TreeFileSystem(treeRoot), std::move(rows), std::move(steps)) {}
    // The base is built before root and fs, so it must take the parameters, not the members.
    FileTree(const std::string& treeRoot, TreeFileSystem* treeFiles, std::vector<std::string> rows,
             std::vector<std::string> steps)
        : SystemsEnvironment(setupOver(treeRoot, treeFiles, std::move(rows), std::move(steps))),
          root(treeRoot),
          fs(treeFiles) {
        // The base constructor has set gPlatformSystem by now. The cast is unchecked and relies on
        // that system being a LinuxPlatformSystem.
        platform = static_cast<LinuxPlatformSystem*>(gPlatformSystem);
        createFolders(root + "/Assets");
    }
    // Static because it runs while the base is still being built, when no member can be used yet.
    static SystemsSetup setupOver(const std::string& treeRoot, TreeFileSystem* treeFiles, std::vector<std::string> rows,
                                  std::vector<std::string> steps) {
        // Designated initialisers must keep the order in which SystemsSetup declares its fields.
        return SystemsSetup{.base = treeRoot,
                            .ownsBase = true,
                            .prefix = "thornvale-files-",
                            .enterBase = false,
                            .dialogs = false,
                            .fileSystem = treeFiles,
                            .console = true,
                            .registerCommands = true,
                            .rows = std::move(rows),
                            .steps = std::move(steps)};
    }
};
