#pragma once
// All file access of the program: folders per location, the search order over
// the expansion, writable and installed assets and the mounted zip archives,
// safe saves, statistics. The platform part sets up the folders and lists them.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/FilePaths.h"

class Archive;
class CriticalSection;
struct ArchiveEntry;
struct MemberReader;
class HeldBytes;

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

enum FileMode : int32_t { FileRead = 0, FileWrite = 1, FileAppend = 2 };

// An open file: a real file or a zip member. Owned by the file system from
// openFile to closeFile.
struct FileHandle {
    std::FILE* file = nullptr;
    ArchiveEntry* entry = nullptr;
    void* zipHandle = nullptr;
    // The member's reading state is its own, shared with no other open
    // member: a minizip handle it opened, or a member reader.
    bool ownsZipHandle = false;
    std::string path;
    // Which shared handle of the entry's archive this member borrows: 0 the
    // main one, 1 the loader thread's, -1 none.
    int32_t sharedSlot = -1;
    // A member's checksum is kept while it is read and tested at its end;
    // the unzip library cannot test members with zip64 sizes.
    uint32_t crc = 0;
    uint64_t memberBytesRead = 0;
    // A member read straight from its archive's descriptor.
    MemberReader* member = nullptr;
};

class BitStream;

// A whole file's bytes, left uncleared until the file fills them.
struct FileBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;
};

class FileSystem {
public:
    // Whole-file loads refuse anything larger: no file of ours comes near it.
    static constexpr int64_t kMaxLoadSize = int64_t(256) << 20;
    // The most a text file (database, configuration, localisation, model
    // text) can need; streamed media may be larger than a whole-file load.
    static constexpr int64_t kMaxTextSize = int64_t(64) << 20;
    static constexpr int64_t kMaxStreamedSize = int64_t(1) << 30;

    // The largest size a file of this kind (by its extension) can need.
    static int64_t sizeBudget(const std::string& path);
    // True for the extensions of the text formats.
    static bool isTextKind(const std::string& path);

    // Rewrites a path before it is opened (the localisation system resolves
    // "$$lang$$" this way). Runs on whichever thread opens a file.
    using PathTranslator = std::string (*)(const std::string& path);

    FileSystem();
    virtual ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Sub-folder names of folder, from disk and the mounted archives.
    virtual void listSubdirectories(const std::string& folder, std::vector<std::string>& out, int32_t location) = 0;
    virtual void listFiles(const std::string& folder, const std::string& extension, std::vector<std::string>& out,
                           int32_t location, bool recursive, bool withFolder, bool stripPrefix, bool noExpansion) = 0;
    virtual void setupUserFolders(const std::string& assetFolderName) = 0;

    // Deletes the current global file system, makes `fileSystem` current,
    // lets it set up its folders and sets the expansion's asset folder.
    static void install(FileSystem* fileSystem, const std::string& assetFolderName);

    const std::string& getFolder(int32_t location) const;
    std::string getFullPath(const std::string& path, int32_t location) const;
    void printFolders() const;
    void setPathTranslator(PathTranslator translator) { pathTranslator_ = translator; }

    // Null when nothing opens. A read from Asset searches the expansion, the
    // user-writable and writable assets, the installed assets, then the
    // archives. A write creates missing folders. Paths that would climb out of
    // their folder, absolute paths and drive prefixes open nothing.
    FileHandle* openFile(const std::string& path, int32_t mode = FileRead, bool text = false,
                         int32_t location = WritableUser, bool freshHandle = false);
    // False for null; for a member, false (with a message naming it) when
    // its checksum was wrong.
    bool closeFile(FileHandle* handle);
    // Length of a real file, uncompressed size of a member; -1 for null.
    int64_t getFileSize(FileHandle* handle);
    // Reads exactly count bytes; false on a short read or an I/O error.
    bool read(FileHandle* handle, size_t count, void* buffer);
    bool writeText(FileHandle* handle, const std::string& text);
    bool writeBytes(const std::vector<char>& bytes, FileHandle* handle);

    // The whole file; false (and out empty) when it cannot be opened, is
    // empty, is larger than its kind can need (with a message) or cannot be
    // read whole.
    bool loadFile(const std::string& path, int32_t location, std::vector<char>& out);
    bool loadFile(const std::string& path, int32_t location, FileBytes& out);
    // Appends the rest of an open file to the stream, byte by byte; false
    // when it cannot be read whole.
    bool readIntoBitStream(BitStream& stream, FileHandle* handle);
    // The whole WritableUser file into the stream; false when it cannot be opened.
    bool loadIntoBitStream(const std::string& path, BitStream& stream);
    // Writes path + ".tmp", flushes it to disk and puts it in place by a
    // rename, so path always holds either the old or the new content whole;
    // the old file stays as ".bak" until the rename succeeded, and after it
    // too with OldFile::KeepAsBak. WritableUser.
    enum class OldFile { Drop, KeepAsBak };
    bool saveFileSafely(const std::string& path, const std::vector<char>& bytes, OldFile old = OldFile::Drop);
    bool saveFileSafely(const std::string& path, const void* data, size_t size, OldFile old = OldFile::Drop);
    bool writeTextFile(int32_t location, const std::string& path, const std::string& text);
    bool fileExists(int32_t location, const std::string& path);
    bool deleteFile(const std::string& path);
    bool renameFile(const std::string& oldPath, const std::string& newPath);
    // base + four digits + "." + extension, the first not taken in
    // WritableUser; "" when all 10000 are taken.
    std::string findFreeNumberedName(const std::string& base, const std::string& extension);
    // False when a cannot be opened; true when b cannot; else a strictly later.
    bool isFileNewer(const std::string& a, const std::string& b, int32_t location);

    // Mounts the zip files of the top folders of the expansion's assets, the
    // assets and location 6 (each group in descending name order).
    void mountArchives();
    // The first member filed under that full path, in mount order; null when none.
    ArchiveEntry* findVirtualFile(const std::string& fullPath);
    // Folder members directly inside folder (a full path), each + "/"; no duplicates.
    void listArchiveFolders(const std::string& folder, std::vector<std::string>& out);
    // File members directly inside folder with that extension ("" or "*": all):
    // full paths with withFolder, else bare names; no duplicates.
    void listArchiveFiles(const std::string& folder, const std::string& extension, std::vector<std::string>& out,
                          bool withFolder);
    void freeArchives();
    size_t archiveCount() const { return archives_.size(); }

    void printStats();

    int64_t bytesRead() const { return bytesRead_; }
    int64_t bytesWritten() const { return bytesWritten_; }
    // Bytes written past the file system (the log) count here too.
    void addBytesWritten(int64_t count) { bytesWritten_ += count; }
    int64_t openRequests() const { return openRequests_; }
    int64_t realFilesOpened() const { return realFilesOpened_; }
    int64_t archiveFilesOpened() const { return archiveFilesOpened_; }
    size_t openFileCount();

    // folder + "/" + path unless the path already starts with the folder
    // (letter case ignored).
    static std::string prependFolder(const std::string& folder, const std::string& path);

protected:
    // The path on disk of relative (already normalised) under folder. The
    // Linux part matches each part without regard to letter case; a missing
    // tail keeps its spelling.
    virtual std::string resolveCase(const std::string& folder, const std::string& relative);
    // resolveCase, and false when the file system already knows, without
    // asking the disk, that nothing is there. Changes on disk are noted by
    // noteDiskChanges, which each open calls once.
    virtual bool findOnDisk(const std::string& folder, const std::string& relative, std::string& out);
    virtual void noteDiskChanges() {}
    virtual bool renameRaw(const std::string& from, const std::string& to);

    std::string baseFolder_;
    std::string folders_[FileLocationCount];
    const std::string separator_ = "/";
    CriticalSection* lock_ = nullptr;

private:
    FileHandle* openReal(const std::string& fullPath, int32_t mode, const std::string& path);
    FileHandle* openAt(const std::string& path, int32_t mode, int32_t location, bool freshHandle);
    // A real file of location; relative is already normalised.
    FileHandle* openOnDisk(const std::string& relative, const std::string& path, int32_t mode, int32_t location);
    // findVirtualFile of folder + "/" + relative; the caller holds the lock.
    ArchiveEntry* findArchiveEntry(const std::string& folder, const std::string& relative);
    FileHandle* openMember(ArchiveEntry* entry, bool freshHandle, const std::string& path);
    FileHandle* openMemberDirect(ArchiveEntry* entry, const std::string& path);
    size_t readMember(FileHandle* handle, size_t count, char* out);
    FileHandle* track(FileHandle* handle);
    // loadFile into the buffer that reserve(size) hands out.
    template <typename Reserve>
    bool loadWhole(const std::string& path, int32_t location, Reserve reserve);
    bool realPath(int32_t location, const std::string& path, std::string& out);
    bool fileTimeOf(const std::string& path, int32_t location, FileTime& out);
    void detachFromArchives(FileHandle* handle);

    std::atomic<int64_t> bytesRead_{0};
    std::atomic<int64_t> bytesWritten_{0};
    std::atomic<int64_t> openRequests_{0};
    std::atomic<int64_t> realFilesOpened_{0};
    std::atomic<int64_t> archiveFilesOpened_{0};
    std::vector<FileHandle*> openFiles_;
    std::vector<Archive*> archives_;
    std::string keyScratch_;  // findArchiveEntry's key
    PathTranslator pathTranslator_ = nullptr;
    void* decompressor_ = nullptr;  // libdeflate's, made on first use
    // The mapping of the largest member read whole lately, for the next one.
    std::unique_ptr<HeldBytes> spareHeld_;
    void keepHeld(MemberReader* reader);
};

extern FileSystem* gFileSystem;
