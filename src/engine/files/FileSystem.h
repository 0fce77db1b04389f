#pragma once
// File access over the asset and user folders. The platform part sets up the
// folders and lists them.
#include <cstdint>
#include <string>
#include <vector>

enum FileLocation : int32_t {
    Asset = 0,
    AssetWritable = 1,
    AssetUserWritable = 2,
    ReadonlyUser = 3,
    WritableUser = 4,
    Base = 5,
    FileLocationCount = 12,
    ExpansionAssets = 11
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual void listSubdirectories(const std::string& folder, std::vector<std::string>& out, int32_t location) = 0;
    virtual void listFiles(const std::string& folder, const std::string& extension, std::vector<std::string>& out,
                           int32_t location, bool recursive, bool withFolder, bool stripPrefix, bool noExpansion) = 0;
    virtual void setupUserFolders(const std::string& assetFolderName) = 0;

    // Deletes the current global file system, makes `fileSystem` current,
    // lets it set up its folders and sets the expansion's asset folder.
    static void install(FileSystem* fileSystem, const std::string& assetFolderName);

    // The whole file; false (and out empty) when it cannot be opened or is empty.
    bool loadFile(const std::string& path, int32_t location, std::vector<char>& out);

    const std::string& getFolder(int32_t location) const;
    std::string getFullPath(const std::string& path, int32_t location) const;
    void printFolders() const;

protected:
    std::string baseFolder_;
    std::string folders_[FileLocationCount];
};

extern FileSystem* gFileSystem;
