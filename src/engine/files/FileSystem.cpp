#include "engine/files/FileSystem.h"

#include <cstdio>

#include "engine/console/LogSystem.h"

FileSystem* gFileSystem = nullptr;

void FileSystem::install(FileSystem* fileSystem, const std::string& assetFolderName) {
    if (gFileSystem != fileSystem) delete gFileSystem;
    gFileSystem = fileSystem;
    fileSystem->setupUserFolders(assetFolderName);
    fileSystem->folders_[ExpansionAssets] = fileSystem->folders_[Base] + "/Expansions/Ashgrave/Assets";
}

const std::string& FileSystem::getFolder(int32_t location) const {
    switch (location) {
        case AssetUserWritable:
            if (!folders_[AssetUserWritable].empty()) return folders_[AssetUserWritable];
            [[fallthrough]];
        case AssetWritable:
            if (!folders_[AssetWritable].empty()) return folders_[AssetWritable];
            return folders_[Asset];
        case Asset:
        case ReadonlyUser:
        case WritableUser:
        case Base:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case ExpansionAssets:
            return folders_[location];
        default:
            return folders_[WritableUser];
    }
}

std::string FileSystem::getFullPath(const std::string& path, int32_t location) const {
    return getFolder(location) + "/" + path;
}

void FileSystem::printFolders() const {
    printDeveloper("Asset dir - %s\n", folders_[Asset].c_str());
    printDeveloper("Asset writable dir - %s\n", folders_[AssetWritable].c_str());
    printDeveloper("Asset user writable dir - %s\n", folders_[AssetUserWritable].c_str());
    printDeveloper("Readonly user dir - %s\n", folders_[ReadonlyUser].c_str());
    printDeveloper("Writable user dir - %s\n", folders_[WritableUser].c_str());
}

bool FileSystem::loadFile(const std::string& path, int32_t location, std::vector<char>& out) {
    out.clear();
    std::FILE* file = std::fopen(getFullPath(path, location).c_str(), "rb");
    if (!file) return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.insert(out.end(), buffer, buffer + n);
    std::fclose(file);
    return !out.empty();
}
