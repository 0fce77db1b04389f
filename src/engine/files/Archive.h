#pragma once
// A mounted zip archive: its central directory filed by path (read through
// minizip's unzip layer) and a descriptor its members are read from.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/files/FilePaths.h"

class Archive;

// Exactly count bytes of the descriptor at offset; false on a short read or an error.
bool readAt(int descriptor, void* buffer, size_t count, uint64_t offset);

// One member of an archive's central directory.
struct ArchiveEntry {
    std::string path;        // asset folder + "/" + member name
    std::string memberName;  // as the zip names it, for messages
    std::string folder;      // folder part of path + "/" (a folder member: the folder holding it)
    std::string key;         // pathKey(path)
    std::string folderKey;
    std::string extension;
    Archive* archive = nullptr;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint32_t crc = 0;
    FileTime time;
    // Where the member sits in the directory, for going back without a search.
    uint64_t directoryOffset = 0;
    uint64_t fileNumber = 0;
    // Where the member's local header starts, kNoOffset when the directory
    // record was not found where minizip says (data before the zip): such
    // members are read through minizip.
    static constexpr uint64_t kNoOffset = ~uint64_t(0);
    uint64_t localHeaderOffset = kNoOffset;
    uint16_t nameLength = 0;   // of the directory record, which the local header repeats
    uint16_t extraLength = 0;  // of the directory record, the local one's likely length
    uint16_t method = 0;       // 0 stored, 8 deflated
    bool isFolder = false;
};

class Archive {
public:
    static constexpr size_t kMaxMembers = 200000;
    // Members that inflate more than this many times their stored size are
    // refused once they are larger than kRatioFreeSize: no real asset
    // compresses like that, a zip bomb does.
    static constexpr uint64_t kMaxRatio = 250;
    static constexpr uint64_t kRatioFreeSize = uint64_t(4) << 20;

    explicit Archive(const std::string& zipPath) : path_(zipPath) {}
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Reads the central directory, filing members under assetFolder. Unsafe
    // names (absolute, drive prefix, ".."), unreadable members and members
    // that would inflate beyond what their kind can need (FileSystem's size
    // budget) or by a ratio no asset has are left out with a message naming
    // the archive and the member, before anything is inflated. False when
    // the zip cannot be opened.
    bool mount(const std::string& assetFolder);

    const std::string& path() const { return path_; }
    ArchiveEntry* find(const std::string& key) const;
    const std::vector<std::unique_ptr<ArchiveEntry>>& entries() const { return entries_; }
    // Files directly inside a folder (by pathKey of the folder).
    const std::vector<ArchiveEntry*>* filesIn(const std::string& folderKey) const;
    // Names of the folders directly inside a folder, explicit or implied by
    // a member's path.
    const std::vector<std::string>* foldersIn(const std::string& folderKey) const;

    // The shared minizip handle of a thread kind (0 main, 1 loader), opened on
    // first use; null when the zip cannot be opened.
    void* sharedHandle(int32_t slot);
    void* openFreshHandle() const;
    // The zip's own descriptor for positioned reads; -1 when none.
    int descriptor() const { return descriptor_; }
    // Whether the zip is mapped read-only, as long as it was at mount: small
    // members are copied from the mapping, which costs no call into the
    // system.
    bool mapped() const { return mapped_ != nullptr; }
    // Copies up to count bytes at offset from the mapping into out: the
    // bytes copied, as far as the zip went at mount, or 0 when the zip was
    // cut short under the mapping since (the read faults, and is caught).
    size_t copyMapped(unsigned char* out, uint64_t offset, size_t count) const;
    // The open member that borrows a shared handle, if any.
    void* sharedUser[2] = {nullptr, nullptr};

private:
    void addFolder(const std::string& parentKey, const std::string& name);
    // Reads the directory records once more to learn each member's local
    // header offset, which the unzip library keeps to itself.
    void locateLocalHeaders();

    std::string path_;
    void* handles_[2] = {nullptr, nullptr};
    int descriptor_ = -1;
    const unsigned char* mapped_ = nullptr;
    uint64_t mappedSize_ = 0;
    std::vector<std::unique_ptr<ArchiveEntry>> entries_;
    std::unordered_map<std::string, ArchiveEntry*> byKey_;
    std::unordered_map<std::string, std::vector<ArchiveEntry*>> filesByFolder_;
    std::unordered_map<std::string, std::vector<std::string>> foldersByFolder_;
};
