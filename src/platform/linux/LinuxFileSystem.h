#pragma once
#include <sys/types.h>
#include <time.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/files/FileSystem.h"

// The Linux part of the file system: folders from the working folder and the
// XDG data folder, listings with opendir. Data names files without regard to
// letter case, so every path part that does not match exactly is looked up
// case-insensitively in its folder.
class LinuxFileSystem : public FileSystem {
public:
    ~LinuxFileSystem() override;
    void listSubdirectories(const std::string& folder, std::vector<std::string>& out, int32_t location) override;
    void listFiles(const std::string& folder, const std::string& extension, std::vector<std::string>& out,
                   int32_t location, bool recursive, bool withFolder, bool stripPrefix, bool noExpansion) override;
    void setupUserFolders(const std::string& assetFolderName) override;

protected:
    std::string resolveCase(const std::string& folder, const std::string& relative) override;
    bool findOnDisk(const std::string& folder, const std::string& relative, std::string& out) override;
    void noteDiskChanges() override;

private:
    // The folder's names by lower-case name, each list sorted. Kept while the
    // folder's modification time says nothing changed.
    struct FolderNames {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
        timespec readAt{};
        std::unordered_map<std::string, std::vector<std::string>> byLowerName;
    };

    // The name in folder that matches name (exactly first, then ignoring
    // case); false when none does.
    bool findNameNoCase(const std::string& folder, const std::string& name, std::string& found);
    // The on-disk folder of a listing request; false when its path is unsafe.
    bool listingFolder(const std::string& folder, int32_t location, std::string& disk, std::string& logical);

    // resolveCase by asking the disk, for folders that cannot be watched.
    std::string resolveCaseOnDisk(const std::string& folder, const std::string& relative);
    // The names of a watched folder, read and watched on first use; null
    // when it cannot be read or watched.
    const std::unordered_map<std::string, std::vector<std::string>>* watchedNames(const std::string& folder);
    void forgetWatchedFolders();

    std::mutex cacheMutex_;
    std::unordered_map<std::string, FolderNames> cache_;
    // Folders whose names stay known while inotify reports no change in
    // any of them; the first change forgets them all.
    int watchDescriptor_ = -1;
    bool watchUnavailable_ = false;
    std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string>>> watched_;
};

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
std::string xdgDataHome();
// Names in a folder on disk (folders or files), sorted case-insensitively.
std::vector<std::string> readFolderNames(const std::string& path, bool folders);
