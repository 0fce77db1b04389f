#pragma once
#include "engine/files/FileSystem.h"

// The Linux part of the file system: folders from the working folder and the
// XDG data folder, listings with opendir.
class LinuxFileSystem : public FileSystem {
public:
    void listSubdirectories(const std::string& folder, std::vector<std::string>& out, int32_t location) override;
    void listFiles(const std::string& folder, const std::string& extension, std::vector<std::string>& out,
                   int32_t location, bool recursive, bool withFolder, bool stripPrefix, bool noExpansion) override;
    void setupUserFolders(const std::string& assetFolderName) override;
};

// $XDG_DATA_HOME, or ~/.local/share when it is unset or not absolute.
std::string xdgDataHome();
// mkdir -p; true when the folder exists afterwards.
bool makeFolders(const std::string& path);
