/*
 * Opens, reads, writes and lists files that lie loose in a set of folders or packed as members of
 * mounted zip archives. A path is translated and normalized to a relative form, looked for on
 * disk, and for asset reads then looked for in the archives. An opened file becomes a FileHandle
 * kept in openFiles_ until closeFile. Member data comes straight from the archive's descriptor
 * when its header offset is known, otherwise through minizip. The lock covers the handle list, the
 * archives and the buffers reused between reads, and is taken again by nested calls on one thread.
 */
#include "engine/files/FileSystem.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#ifdef THORNVALE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "engine/core/CriticalSection.h"
#include "engine/core/PlatformSystem.h"
#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/files/Archive.h"

FileSystem* gFileSystem = nullptr;

// Bytes left uncleared. Large ones are mapped with their pages made at
// once: faulting them in one by one costs more than reading them.
class HeldBytes {
public:
    HeldBytes() = default;
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;
    ~HeldBytes() { reset(); }
    unsigned char* get() const { return data_; }
    size_t capacity() const { return capacity_; }
    // Hands the memory over without copying it, so pointers into the bytes stay good but now
    // belong to the other object's lifetime.
    void swap(HeldBytes& other) {
        std::swap(data_, other.data_);
        std::swap(map_, other.map_);
        std::swap(mapped_, other.mapped_);
        std::swap(capacity_, other.capacity_);
    }
    // Room for size bytes; a mapping that holds them already serves again.
    unsigned char* allocate(size_t size) {
        // Serves mappings and not heap blocks. The old bytes are still in it, and capacity_ keeps
        // the larger earlier size, so a later bigger request may fit as well.
        if (mapped_ && size <= capacity_) return data_;
        reset();
        if (size >= kMapFrom) {
            // Mapped in huge pages where the system gives them, aligned to them.
            const size_t length = size + kHugePage;
            void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED) {
                auto start = reinterpret_cast<uintptr_t>(p);
                // Rounds up to the next multiple of 2 MiB. With p at 0x1000, 0x1000 + 0x1fffff is
                // 0x200fff, and clearing the low 21 bits gives 0x200000; an address already
                // aligned stays as it is.
                auto aligned = (start + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
                // A hint whose result is not needed: when the system declines it, the mapping
                // works the same with ordinary pages.
                madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
                // munmap needs the address and length that mmap dealt with, not the aligned start,
                // so both are kept apart from data_ and capacity_.
                map_ = p;
                mapped_ = length;
                capacity_ = size;
                data_ = reinterpret_cast<unsigned char*>(aligned);
                return data_;
            }
        }
        // Small blocks come here, and large ones whose mapping failed. mapped_ is still 0 from the
        // reset above, which is how reset later knows to use delete[].
        data_ = new unsigned char[size];
        capacity_ = size;
        return data_;
    }
    // mapped_ decides how the memory goes back, so it must be set only together with map_. Calling
    // this on an empty object does nothing harmful, since delete[] accepts null.
    void reset() {
        if (mapped_)
            munmap(map_, mapped_);
        else
            delete[] data_;
        data_ = nullptr;
        mapped_ = 0;
        capacity_ = 0;
    }
    bool isMapped() const { return mapped_ != 0; }

private:
    // Sizes from 1 MiB up are mapped; smaller ones come from the heap.
    static constexpr size_t kMapFrom = size_t(1) << 20;
    static constexpr size_t kHugePage = size_t(2) << 20;
    unsigned char* data_ = nullptr;
    void* map_ = nullptr;
    size_t mapped_ = 0;
    size_t capacity_ = 0;
};

// The largest mapping kept between member reads: a large member read again
// finds its pages made.
constexpr size_t kSpareHeldLimit = size_t(64) << 20;

// A member read from its archive's descriptor. Small members come whole with
// their local header at open, copied from the archive's mapping or else in
// one positioned read; a member read whole in one call inflates in one call;
// pieces go through a zlib stream.
struct MemberReader {
    // Borrowed from the archive: the destructor does not close it, so a reader must be gone before
    // its archive is.
    int descriptor = -1;
    uint64_t dataOffset = 0;  // of the compressed bytes in the zip
    // The compressed bytes when held, in held (left uncleared); null when
    // not held.
    HeldBytes held;
    // Points into held, past the local header when the two were read together. Whoever resets or
    // swaps held must not use this pointer afterwards.
    const unsigned char* compressed = nullptr;
    // Zeroed because inflateInit2 looks at the allocator fields, where null asks for zlib's own
    // allocator.
    z_stream stream{};
    // Set once inflateInit2 has succeeded; the destructor ends the stream on its word alone.
    bool streaming = false;
    bool streamEnded = false;
    // Once set, readMember gives no more bytes for this handle, as a broken deflate stream cannot
    // be picked up again.
    bool failed = false;
    uint64_t compressedTaken = 0;      // compressed bytes given to the stream
    std::vector<unsigned char> chunk;  // the stream's input when not held

    ~MemberReader() {
        if (streaming) inflateEnd(&stream);
    }
};

namespace {
// The CRC-32 of zip members (the same value either way); libdeflate's folds
// with carry-less multiplies, several times zlib's speed on a large member.
uint32_t memberCrc(uint32_t crc, const unsigned char* bytes, size_t count) {
#ifdef THORNVALE_LIBDEFLATE
    // Takes the running value and returns it extended by these bytes, so a member read in pieces
    // ends with the same checksum as one read whole.
    return libdeflate_crc32(crc, bytes, count);
#else
    return uint32_t(crc32_z(crc, bytes, count));
#endif
}

}  // namespace

namespace {
// Members whose compressed bytes are at most this are read with their header.
constexpr uint64_t kHeldMemberBytes = uint64_t(256) << 10;
constexpr size_t kStreamChunk = size_t(64) << 10;
// The fixed part of a zip local header; the member's name and extra field follow it, and then the
// data.
constexpr size_t kLocalHeaderSize = 30;
constexpr uint32_t kLocalSignature = 0x04034b50;

// Each byte is widened before its shift, because p[3] << 24 as a plain int could run into the sign
// bit. The bytes 50 4b 03 04 give 0x04034b50, the value of kLocalSignature.
uint32_t littleEndian32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t littleEndian16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// What minizip asks of a local header before it opens a member: its
// signature, the directory's method and name length, and the directory's
// checksum and sizes unless a data descriptor follows the data.
bool localHeaderFits(const unsigned char* h, const ArchiveEntry& entry) {
    // The caller must have at least kLocalHeaderSize bytes at h, since the fields are read at
    // fixed offsets without a length test.
    if (littleEndian32(h) != kLocalSignature) return false;
    const uint32_t flags = littleEndian16(h + 6);
    if (littleEndian16(h + 8) != entry.method) return false;
    // Bit 3 of the flags says that checksum and sizes come after the data. The header's own fields
    // may then be zero, so they are not compared.
    if (!(flags & 8)) {
        if (littleEndian32(h + 14) != entry.crc) return false;
        const uint32_t compressed = littleEndian32(h + 18), uncompressed = littleEndian32(h + 22);
        // All ones in a size field means that the real 64-bit size is in the zip64 extra field, so
        // there is nothing here to compare with the directory.
        if (compressed != 0xffffffffu && compressed != entry.compressedSize) return false;
        if (uncompressed != 0xffffffffu && uncompressed != entry.uncompressedSize) return false;
    }
    // Only the length of the name is compared, not its letters.
    return littleEndian16(h + 26) == entry.nameLength;
}
bool isRegularFile(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to a regular file counts. Folders, FIFOs and missing names all
    // give false.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Picks the per-thread entry in an archive's shared handles: 1 for the loader thread, 0 for every
// other thread and while there is no platform system.
int32_t threadSlot() { return gPlatformSystem && gPlatformSystem->isLoaderThread() ? 1 : 0; }

// Fsyncs the folder holding path so that a rename in it survives a crash.
void syncFolderOf(const std::string& path) {
    std::string folder = parentFolder(path);
    // A path without a "/" lies in the current folder, which fopen needs spelled as ".". When the
    // folder cannot be opened the sync is skipped and the caller is not told.
    FILE* dir = std::fopen(folder.empty() ? "." : folder.c_str(), "r");
    if (!dir) return;
    fsync(fileno(dir));
    std::fclose(dir);
}
}  // namespace

// The lock has to let the thread that holds it take it again: loadWhole keeps it while calling
// openFile, getFileSize, read and closeFile, which each take it too.
FileSystem::FileSystem() : lock_(CriticalSection::create()) {}

namespace {
// The extension of the bare file name, from its first dot on, read in place
// (every whole-file load asks, so no string is made for it); like a C
// string, it ends at a NUL.
std::string_view extensionOf(const std::string& path) {
    // The search for the dot starts after the last slash, so a dot in a folder name does not
    // count: "v1.2/notes" has no extension, and "v1.2/a.tar.gz" gives "tar.gz".
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (dot == std::string::npos) return {};
    // The view points into path's own characters and is good only as long as that string lives
    // unchanged.
    const std::string_view tail(path.data() + dot + 1, path.size() - dot - 1);
    return tail.substr(0, tail.find('\0'));
}

// Whether a file's extension is one of the listed ones, in any letter case.
template <size_t N>
bool extensionIn(std::string_view extension, const char* const (&list)[N]) {
    for (const char* listed : list) {
        // The lengths must agree first, which keeps the loop below inside both texts and stops
        // "tx" or "txt2" from matching "txt".
        if (std::strlen(listed) != extension.size()) continue;
        size_t i = 0;
        while (i < extension.size() && lowerAscii(extension[i]) == lowerAscii(listed[i])) ++i;
        if (i == extension.size()) return true;
    }
    return false;
}

// Shared by isTextKind and sizeBudget, so an entry added here also puts that kind of file under
// the kMaxTextSize limit.
const char* const kTextExtensions[] = {"gdb", "dbl", "cfg", "loc", "trn", "map", "kbd", "txt",
                                       "mdl", "tag", "skn", "fnt", "snd", "lsb", "mnu"};
const char* const kStreamedExtensions[] = {"ogg", "ogv", "wav"};
}  // namespace

bool FileSystem::isTextKind(const std::string& path) { return extensionIn(extensionOf(path), kTextExtensions); }

// The largest size loadWhole accepts for this kind of file. The text list is asked first, then the
// streamed one; everything else, including a name without an extension, gets kMaxLoadSize.
int64_t FileSystem::sizeBudget(const std::string& path) {
    const std::string_view extension = extensionOf(path);
    if (extensionIn(extension, kTextExtensions)) return kMaxTextSize;
    if (extensionIn(extension, kStreamedExtensions)) return kMaxStreamedSize;
    return kMaxLoadSize;
}

// Called just before a reader is deleted, to save its mapping for the next large member. The
// larger of the two buffers survives: with a 3 MiB spare, a 10 MiB one is swapped in and the 3 MiB
// one is freed with the reader. Heap blocks and mappings above 64 MiB are not kept.
void FileSystem::keepHeld(MemberReader* reader) {
    HeldBytes& held = reader->held;
    if (!held.isMapped() || held.capacity() > kSpareHeldLimit) return;
    if (!spareHeld_) spareHeld_ = std::make_unique<HeldBytes>();
    if (held.capacity() > spareHeld_->capacity()) held.swap(*spareHeld_);
}

FileSystem::~FileSystem() {
    {
        // The inner block releases the lock before it is deleted below. Files close before the
        // archives go, because closing a member still reads its entry and archive; closeFile takes
        // each handle off the list, which ends the loop.
        CriticalSectionGuard guard(lock_);
        while (!openFiles_.empty()) closeFile(openFiles_.back());
        freeArchives();
    }
#ifdef THORNVALE_LIBDEFLATE
    if (decompressor_) libdeflate_free_decompressor(static_cast<libdeflate_decompressor*>(decompressor_));
#endif
    decompressor_ = nullptr;
    delete lock_;
    lock_ = nullptr;
}

// Takes ownership of fileSystem, which must not be null, and deletes the one installed before.
// Installing the same object again only sets up its folders anew.
void FileSystem::install(FileSystem* fileSystem, const std::string& assetFolderName) {
    if (gFileSystem != fileSystem) delete gFileSystem;
    gFileSystem = fileSystem;
    fileSystem->setupUserFolders(assetFolderName);
    // Built from the Base folder as it stands after setupUserFolders, so the two lines must keep
    // this order.
    fileSystem->folders_[ExpansionAssets] = fileSystem->folders_[Base] + "/Expansions/Ashgrave/Assets";
}

// An unset AssetUserWritable falls back to AssetWritable, and that to Asset, while an unknown
// number means WritableUser. The result can still be empty, and callers that build disk paths test
// for that.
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

// A plain join: the path is neither translated nor normalized here. realPath is the variant that
// does both and can refuse.
std::string FileSystem::getFullPath(const std::string& path, int32_t location) const {
    return getFolder(location) + "/" + path;
}

std::string FileSystem::prependFolder(const std::string& folder, const std::string& path) {
    std::string prefix = ensureTrailingSlash(folder);
    std::string text = path;
    // Slashes are made alike in copies used for the comparison; the returned text keeps the
    // caller's spelling. With folder "data", "DATA\maps\a.txt" comes back unchanged, while
    // "database/x" becomes "data/database/x", because the prefix compared ends in "/".
    replaceChar(text, '\\', '/');
    replaceChar(prefix, '\\', '/');
    if (startsWithNoCase(text, prefix)) return path;
    return folder + "/" + path;
}

void FileSystem::printFolders() const {
    printDeveloper("Asset dir - %s\n", folders_[Asset].c_str());
    printDeveloper("Asset writable dir - %s\n", folders_[AssetWritable].c_str());
    printDeveloper("Asset user writable dir - %s\n", folders_[AssetUserWritable].c_str());
    printDeveloper("Readonly user dir - %s\n", folders_[ReadonlyUser].c_str());
    printDeveloper("Writable user dir - %s\n", folders_[WritableUser].c_str());
}

// Joins without asking the disk; an empty relative part names the folder itself, with no trailing
// slash.
std::string FileSystem::resolveCase(const std::string& folder, const std::string& relative) {
    return relative.empty() ? folder : folder + "/" + relative;
}

// Fills out and returns true whether or not the file is there, so the open or stat that follows is
// what settles its existence.
bool FileSystem::findOnDisk(const std::string& folder, const std::string& relative, std::string& out) {
    out = resolveCase(folder, relative);
    return true;
}

bool FileSystem::renameRaw(const std::string& from, const std::string& to) {
    // On POSIX systems this replaces an existing target in one step, which saveFileSafely builds
    // on. It fails when the two names are on different file systems.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// From here on openFiles_ holds the handle, and closeFile refuses handles that are not in it. The
// caller must hold the lock.
FileHandle* FileSystem::track(FileHandle* handle) {
    openFiles_.push_back(handle);
    return handle;
}

size_t FileSystem::openFileCount() {
    CriticalSectionGuard guard(lock_);
    return openFiles_.size();
}

// The translator runs first, so its result has to pass the same path rules as an untranslated
// name. On false, out is left alone. A true result says nothing about whether the file exists.
bool FileSystem::realPath(int32_t location, const std::string& path, std::string& out) {
    std::string translated = pathTranslator_ ? pathTranslator_(path) : path;
    std::string relative;
    const std::string& folder = getFolder(location);
    // An unset location has no folder; a path under "" would be absolute.
    if (folder.empty() || !normalizeRelativePath(translated, relative) || relative.empty()) return false;
    out = resolveCase(folder, relative);
    return true;
}

FileHandle* FileSystem::openReal(const std::string& fullPath, int32_t mode, const std::string& path) {
    // Indexed by the open mode, so the order must follow FileRead, FileWrite, FileAppend. The
    // caller must have checked the range, as openAt does.
    static const char* modes[] = {"rb", "wb", "ab"};
    std::FILE* file = openStdioFile(fullPath, modes[mode]);
    // Missing parent folders are made only after a failed try, so a write into an existing folder
    // costs a single open. A read never creates folders.
    if (!file && mode != FileRead) {
        createFolders(parentFolder(fullPath));
        file = openStdioFile(fullPath, modes[mode]);
    }
    if (!file) return nullptr;
    ++realFilesOpened_;
    auto* handle = new FileHandle();
    handle->file = file;
    // The caller's spelling is kept rather than the disk path; printStats shows it for files still
    // open.
    handle->path = path;
    return track(handle);
}

FileHandle* FileSystem::openMemberDirect(ArchiveEntry* entry, const std::string& path) {
    Archive* archive = entry->archive;
    auto reader = std::make_unique<MemberReader>();
    reader->descriptor = archive->descriptor();
    // The directory's copy of the extra field may differ in length from the one in the local
    // header, so this is an estimate. The true start of the data is worked out below, once the
    // header is in.
    const size_t headerGuess = kLocalHeaderSize + entry->nameLength + entry->extraLength;
    const bool small = entry->compressedSize <= kHeldMemberBytes;
    // For a large member only the header is read here. A small one with a 12-letter name, no extra
    // field and 1000 compressed bytes asks for 30 + 12 + 1000 = 1042 bytes.
    const size_t size = headerGuess + (small ? size_t(entry->compressedSize) : 0);
    unsigned char* bytes = reader->held.allocate(size);
    size_t got = 0;
    if (small && archive->mapped()) {
        // Header and data copied from the mapping, as far as the file goes.
        got = archive->copyMapped(bytes, entry->localHeaderOffset, size);
    } else {
        // One read for header and data; a file that ends early leaves a short
        // header for the test below or data for the reads to miss.
        while (got < size) {
            ssize_t n = pread(reader->descriptor, bytes + got, size - got, off_t(entry->localHeaderOffset + got));
            // A signal may interrupt the read before it got anything, and then it is simply
            // repeated. Zero means the end of the file.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
    }
    // The length is tested first because the buffer is not cleared: beyond got it holds leftover
    // bytes that must not be taken for a header.
    if (got < kLocalHeaderSize || !localHeaderFits(bytes, *entry)) {
        printError("Archive %s: member %s could not be opened; its local header is damaged\n", archive->path().c_str(),
                   entry->memberName.c_str());
        return nullptr;
    }
    // Uses the name and extra lengths of the local header itself, which are what really lies in
    // front of the data.
    const uint64_t dataStart = kLocalHeaderSize + littleEndian16(bytes + 26) + littleEndian16(bytes + 28);
    reader->dataOffset = entry->localHeaderOffset + dataStart;
    // False when the local extra field is longer than the estimate. In the example above, 28 extra
    // bytes put the data at 70 and its end at 1070, past the 1042 bytes read; the buffer is then
    // dropped and readMember fetches the data from the descriptor.
    if (small && dataStart + entry->compressedSize <= got) {
        reader->compressed = bytes + dataStart;
    } else {
        reader->held.reset();
    }
    ++archiveFilesOpened_;
    auto* handle = new FileHandle();
    handle->entry = entry;
    // The handle owns the reader from here on; closeFile or detachFromArchives deletes it. On the
    // failure return above, the unique_ptr still frees it.
    handle->member = reader.release();
    handle->ownsZipHandle = true;
    handle->path = path;
    return track(handle);
}

FileHandle* FileSystem::openMember(ArchiveEntry* entry, bool freshHandle, const std::string& path) {
    // The direct way needs both a known header offset and an open descriptor. Without either, the
    // member goes through a minizip handle below.
    if (entry->localHeaderOffset != ArchiveEntry::kNoOffset && entry->archive->descriptor() >= 0)
        return openMemberDirect(entry, path);
    Archive* archive = entry->archive;
    int32_t slot = threadSlot();
    void* zip = nullptr;
    bool owned = false;
    // A second member open at once on this thread gets a handle of its own
    // rather than repositioning the shared one under the first.
    if (freshHandle || archive->sharedUser[slot]) {
        zip = archive->openFreshHandle();
        owned = true;
    } else {
        zip = archive->sharedHandle(slot);
    }
    if (!zip) return nullptr;
    // Leads straight to the member's directory record, without a search by name.
    unz64_file_pos position{entry->directoryOffset, entry->fileNumber};
    if (unzGoToFilePos64(zip, &position) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        // The directory names a member whose own header is not where it
        // says, or is not the member's.
        printError("Archive %s: member %s could not be opened; its local header is damaged\n", archive->path().c_str(),
                   entry->memberName.c_str());
        // A shared handle stays open after a failure, as the archive keeps it for later members.
        if (owned) unzClose(zip);
        return nullptr;
    }
    ++archiveFilesOpened_;
    auto* handle = new FileHandle();
    handle->entry = entry;
    handle->zipHandle = zip;
    handle->ownsZipHandle = owned;
    handle->path = path;
    if (!owned) {
        // The slot is claimed only after the member opened, so a failed open leaves it free. It
        // stays taken until closeFile or detachFromArchives clears it.
        handle->sharedSlot = slot;
        archive->sharedUser[slot] = handle;
    }
    return track(handle);
}

FileHandle* FileSystem::openFile(const std::string& path, int32_t mode, bool text, int32_t location, bool freshHandle) {
    (void)text;  // text and byte mode are the same here; readers accept CRLF
    CriticalSectionGuard guard(lock_);
    noteDiskChanges();
    return openAt(path, mode, location, freshHandle);
}

// The lock must be held. A read from Asset tries the expansion folder, AssetUserWritable,
// AssetWritable, the Asset folder and at last the archives, so a loose file hides an archive
// member of the same name. Other modes and locations use just the folder of the given location.
FileHandle* FileSystem::openAt(const std::string& path, int32_t mode, int32_t location, bool freshHandle) {
    ++openRequests_;
    if (mode < FileRead || mode > FileAppend) return nullptr;

    // The relative form is worked out once for every location tried.
    std::string relative;
    const bool valid = pathTranslator_ ? normalizeRelativePath(pathTranslator_(path), relative)
                                       : normalizeRelativePath(path, relative);
    // "" passes normalization but names the folder itself, which cannot be opened as a file.
    const bool named = valid && !relative.empty();
    if (mode == FileRead && location == Asset) {
        // Each earlier location counts as a request of its own.
        auto tryFirst = [&](int32_t where) -> FileHandle* {
            ++openRequests_;
            return named ? openOnDisk(relative, path, mode, where) : nullptr;
        };
        if (gPlatformSystem && gPlatformSystem->expansionPresent)
            if (FileHandle* h = tryFirst(ExpansionAssets)) return h;
        // The emptiness test is needed because getFolder falls back: an unset location would
        // otherwise lead to the next folder in line, and the same place would be tried twice.
        if (!folders_[AssetUserWritable].empty())
            if (FileHandle* h = tryFirst(AssetUserWritable)) return h;
        if (!folders_[AssetWritable].empty())
            if (FileHandle* h = tryFirst(AssetWritable)) return h;
    }
    // Comes after the block above so that a bad name still counts one request for each earlier
    // location, although nothing is opened for it.
    if (!named) return nullptr;
    if (FileHandle* h = openOnDisk(relative, path, mode, location)) return h;

    if (mode == FileRead && location == Asset && !folders_[Asset].empty()) {
        ArchiveEntry* entry = findArchiveEntry(folders_[Asset], relative);
        if (entry && !entry->isFolder) return openMember(entry, freshHandle, path);
    }
    return nullptr;
}

FileHandle* FileSystem::openOnDisk(const std::string& relative, const std::string& path, int32_t mode,
                                   int32_t location) {
    const std::string& folder = getFolder(location);
    if (folder.empty()) return nullptr;
    // A name known to be missing is not asked of the disk; a write creates
    // it under the spelling found.
    std::string full;
    // findOnDisk must stay first in this test: it fills full, which a write needs too.
    if (findOnDisk(folder, relative, full) || mode != FileRead) return openReal(full, mode, path);
    return nullptr;
}

// Cuts a handle loose from its archive but leaves it in openFiles_. Its size then reads as -1, a
// read of one or more bytes fails, and closeFile still frees it. It must run before the archive is
// deleted, since the shared slot is reached through the entry. Handles on real files pass through
// unchanged.
void FileSystem::detachFromArchives(FileHandle* handle) {
    if (handle->member) {
        delete handle->member;
        handle->member = nullptr;
        handle->entry = nullptr;
        handle->ownsZipHandle = false;
        return;
    }
    if (!handle->zipHandle) return;
    unzCloseCurrentFile(handle->zipHandle);
    if (handle->ownsZipHandle)
        unzClose(handle->zipHandle);
    else if (handle->entry && handle->sharedSlot >= 0)
        handle->entry->archive->sharedUser[handle->sharedSlot] = nullptr;
    handle->zipHandle = nullptr;
    handle->entry = nullptr;
    handle->ownsZipHandle = false;
    handle->sharedSlot = -1;
}

bool FileSystem::closeFile(FileHandle* handle) {
    if (!handle) return false;
    CriticalSectionGuard guard(lock_);
    // The pointer is looked up before it is followed, so a handle that is closed twice gives false
    // instead of being freed again.
    auto it = std::find(openFiles_.begin(), openFiles_.end(), handle);
    if (it == openFiles_.end()) return false;
    openFiles_.erase(it);
    bool ok = true;
    if (handle->file) {
        // fclose writes out what is still buffered, so a full disk may show up only here.
        ok = std::fclose(handle->file) == 0;
    } else if (handle->member) {
        // The checksum is tested when a member was read to its end.
        if (handle->memberBytesRead == handle->entry->uncompressedSize && handle->crc != handle->entry->crc) {
            ok = false;
            printError("Archive %s: member %s is damaged (its checksum is wrong)\n",
                       handle->entry->archive->path().c_str(), handle->entry->memberName.c_str());
        }
        // Must come before the delete, which would free the mapping that keepHeld wants to save.
        keepHeld(handle->member);
        delete handle->member;
    } else if (handle->zipHandle) {
        // The checksum is tested when a member was read to its end.
        ok = unzCloseCurrentFile(handle->zipHandle) != UNZ_CRCERROR;
        if (handle->entry && handle->memberBytesRead == handle->entry->uncompressedSize &&
            handle->crc != handle->entry->crc)
            ok = false;
        if (!ok && handle->entry)
            printError("Archive %s: member %s is damaged (its checksum is wrong)\n",
                       handle->entry->archive->path().c_str(), handle->entry->memberName.c_str());
        if (handle->ownsZipHandle)
            unzClose(handle->zipHandle);
        else if (handle->sharedSlot >= 0)
            handle->entry->archive->sharedUser[handle->sharedSlot] = nullptr;
    }
    delete handle;
    return ok;
}

int64_t FileSystem::getFileSize(FileHandle* handle) {
    if (!handle) return -1;
    CriticalSectionGuard guard(lock_);
    if (handle->file) {
        off_t here = ftello(handle->file);
        // Goes to the end and back, so the next read carries on where it was. A file that cannot
        // seek, such as a pipe, gives -1, which loadWhole treats as not loadable.
        if (here < 0 || fseeko(handle->file, 0, SEEK_END) != 0) return -1;
        off_t end = ftello(handle->file);
        fseeko(handle->file, here, SEEK_SET);
        return end;
    }
    // The size stated by the archive's directory; no data is read for it.
    if (handle->entry) return int64_t(handle->entry->uncompressedSize);
    return -1;
}

bool FileSystem::read(FileHandle* handle, size_t count, void* buffer) {
    if (!handle) return false;
    // Asking for nothing succeeds even with a null buffer, but not with a null handle, which is
    // refused first.
    if (count == 0) return true;
    if (!buffer) return false;
    CriticalSectionGuard guard(lock_);
    size_t got = 0;
    if (handle->file) {
        got = std::fread(buffer, 1, count, handle->file);
    } else if (handle->member) {
        got = readMember(handle, count, static_cast<char*>(buffer));
    } else if (handle->zipHandle) {
        char* out = static_cast<char*>(buffer);
        while (got < count) {
            // minizip returns the count as an int, so each request is held to 2^30 bytes, which an
            // int can still represent.
            unsigned chunk = unsigned(std::min<size_t>(count - got, 1u << 30));
            int n = unzReadCurrentFile(handle->zipHandle, out + got, chunk);
            if (n <= 0) break;
            handle->crc = memberCrc(handle->crc, reinterpret_cast<const unsigned char*>(out + got), size_t(n));
            handle->memberBytesRead += uint64_t(n);
            got += size_t(n);
        }
    }
    bytesRead_ += int64_t(got);
    // All or nothing for the caller: a short read gives false, yet the bytes that did arrive are
    // in the buffer, are counted, and have moved the position on.
    return got == count;
}

size_t FileSystem::readMember(FileHandle* handle, size_t count, char* out) {
    MemberReader& m = *handle->member;
    const ArchiveEntry& entry = *handle->entry;
    // Cannot wrap below zero, because each call takes at most what is left. This also stops output
    // at the size the directory states, however long the packed stream goes on.
    const uint64_t left = entry.uncompressedSize - handle->memberBytesRead;
    const size_t want = size_t(std::min<uint64_t>(count, left));
    if (m.failed || want == 0) return 0;
    size_t got = 0;
    if (entry.method == 0) {
        // Stored: the bytes themselves.
        if (m.compressed) {
            std::memcpy(out, m.compressed + handle->memberBytesRead, want);
            got = want;
        } else if (readAt(m.descriptor, out, want, m.dataOffset + handle->memberBytesRead)) {
            got = want;
        }
    } else {
        // A whole member in one call inflates in one call, unless its
        // compressed size is beyond what deflate can take for its size.
        const bool whole = handle->memberBytesRead == 0 && !m.streaming && want == entry.uncompressedSize &&
                           entry.compressedSize <= entry.uncompressedSize + entry.uncompressedSize / 8 + 1024;
        // The one-call path needs the compressed bytes in one block. The limit in whole keeps a
        // wrong size from causing a huge allocation: for a 1000-byte member it is 1000 + 125 +
        // 1024 = 2149 compressed bytes.
        if (whole && !m.compressed) {
            // held is empty at this point, so the swap leaves the spare empty until keepHeld fills
            // it again at close. allocate then finds the mapping large enough and returns it with
            // its pages already made.
            if (spareHeld_ && spareHeld_->capacity() >= entry.compressedSize) m.held.swap(*spareHeld_);
            m.held.allocate(size_t(entry.compressedSize));
            // When the read fails, compressed stays null and the stream below tries again in
            // chunks.
            if (readAt(m.descriptor, m.held.get(), size_t(entry.compressedSize), m.dataOffset))
                m.compressed = m.held.get();
            else
                m.held.reset();
        }
#ifdef THORNVALE_LIBDEFLATE
        if (whole && m.compressed) {
            // Made on first use and kept for later members; the destructor frees it. If it cannot
            // be made, zlib does the work.
            if (!decompressor_) decompressor_ = libdeflate_alloc_decompressor();
            size_t produced = 0;
            if (decompressor_ &&
                libdeflate_deflate_decompress(static_cast<libdeflate_decompressor*>(decompressor_), m.compressed,
                                              size_t(entry.compressedSize), out, want,
                                              &produced) == LIBDEFLATE_SUCCESS &&
                produced == want)
                got = want;
        }
#endif
        // zlib where libdeflate is missing or cannot: pieces, a stream that
        // would go on beyond the member's size, damaged data.
        if (got == 0) {
            if (!m.streaming) {
                // Negative window bits select raw deflate, as zip members carry no zlib header or
                // trailer. The stream starts at the member's first byte and keeps its state in the
                // reader, so later calls continue from there.
                if (inflateInit2(&m.stream, -MAX_WBITS) != Z_OK) {
                    m.failed = true;
                    return 0;
                }
                m.streaming = true;
            }
            z_stream& z = m.stream;
            // Set on every call, as each brings its own buffer. Input is different: next_in and
            // avail_in carry over what the last call left unused.
            z.next_out = reinterpret_cast<Bytef*>(out);
            while (got < want && !m.streamEnded) {
                // New input is fetched only when the old is used up. chunk must not be resized
                // earlier, because next_in still points into it.
                if (z.avail_in == 0) {
                    const uint64_t rest = entry.compressedSize - m.compressedTaken;
                    // The compressed bytes ran out before the stream ended; what was produced so
                    // far is returned as a short read.
                    if (rest == 0) break;
                    if (m.compressed) {
                        z.next_in = const_cast<Bytef*>(m.compressed + m.compressedTaken);
                        // avail_in is a 32-bit count while sizes here are 64-bit, so larger
                        // members are fed in steps of 2^30 bytes.
                        z.avail_in = uInt(std::min<uint64_t>(rest, 1u << 30));
                    } else {
                        m.chunk.resize(size_t(std::min<uint64_t>(rest, kStreamChunk)));
                        if (!readAt(m.descriptor, m.chunk.data(), m.chunk.size(), m.dataOffset + m.compressedTaken))
                            break;
                        z.next_in = m.chunk.data();
                        z.avail_in = uInt(m.chunk.size());
                    }
                    m.compressedTaken += z.avail_in;
                }
                z.avail_out = uInt(std::min<size_t>(want - got, 1u << 30));
                const uInt before = z.avail_out;
                int result = inflate(&z, Z_NO_FLUSH);
                // inflate lowers avail_out by what it wrote, so the difference is the output of
                // this round; it has also moved next_out on by itself.
                got += before - z.avail_out;
                if (result == Z_STREAM_END) {
                    m.streamEnded = true;
                } else if (result != Z_OK && !(result == Z_BUF_ERROR && z.avail_in == 0)) {
                    m.failed = true;
                    break;
                }
            }
        }
    }
    // Covers the bytes of every path above, including those produced before a failure, so the
    // checksum and the position always move together.
    handle->crc = memberCrc(handle->crc, reinterpret_cast<const unsigned char*>(out), got);
    handle->memberBytesRead += got;
    return got;
}

// Works for real files only, as a handle on an archive member has no file. True means the C
// library took the bytes; whether they reached the system shows in the result of closeFile.
bool FileSystem::writeText(FileHandle* handle, const std::string& text) {
    if (!handle || !handle->file) return false;
    size_t n = text.empty() ? 0 : std::fwrite(text.data(), 1, text.size(), handle->file);
    bytesWritten_ += int64_t(n);
    return n == text.size();
}

bool FileSystem::writeBytes(const std::vector<char>& bytes, FileHandle* handle) {
    if (!handle || !handle->file) return false;
    // Answered early because data() of an empty vector may be null.
    if (bytes.empty()) return true;
    size_t n = std::fwrite(bytes.data(), 1, bytes.size(), handle->file);
    bytesWritten_ += int64_t(n);
    return n == bytes.size();
}

// Shared by both loadFile forms. reserve is called once at most, after the size passed its checks,
// and returns a buffer of that many bytes. The lock is held from open to close, so archives cannot
// be remounted by another thread in between.
template <typename Reserve>
bool FileSystem::loadWhole(const std::string& path, int32_t location, Reserve reserve) {
    CriticalSectionGuard guard(lock_);
    FileHandle* handle = openFile(path, FileRead, false, location, false);
    if (!handle) return false;
    int64_t size = getFileSize(handle);
    const int64_t budget = std::min(sizeBudget(path), kMaxLoadSize);
    if (size > budget)
        printError("%s is %lld bytes, more than such a file can need (%lld); not read\n", path.c_str(), (long long)size,
                   (long long)budget);
    // An empty file and one of unknown size (-1) count as not loaded, the same as one over its
    // budget.
    bool ok = size > 0 && size <= budget;
    if (ok) ok = read(handle, size_t(size), reserve(size_t(size)));
    // closeFile stands first so that it runs even after a failed read. Its result counts too: a
    // member with a wrong checksum makes the whole load fail.
    ok = closeFile(handle) && ok;
    return ok;
}

bool FileSystem::loadFile(const std::string& path, int32_t location, std::vector<char>& out) {
    // The bytes are all overwritten by the read (or the vector is emptied):
    // a vector that held a file before is only cut to size, not zero-filled.
    bool ok = loadWhole(path, location, [&](size_t size) {
        if (out.size() > size) out.resize(size);
        if (out.size() < size) {
            // Emptied before it grows, so that a reallocation has no old bytes to move over.
            out.clear();
            out.resize(size);
        }
        return out.data();
    });
    // A failed read may have left part of the file in the buffer; the caller gets an empty vector
    // instead.
    if (!ok) out.clear();
    return ok;
}

bool FileSystem::loadFile(const std::string& path, int32_t location, FileBytes& out) {
    // Lets go of the old contents first, so that two whole files are not in memory at once.
    out = FileBytes();
    bool ok = loadWhole(path, location, [&](size_t size) {
        // new char[size] leaves the bytes uncleared, which is fine as the read overwrites them all
        // or the result is thrown away.
        out.data.reset(new char[size]);
        out.size = size;
        return out.data.get();
    });
    if (!ok) out = FileBytes();
    return ok;
}

bool FileSystem::saveFileSafely(const std::string& path, const std::vector<char>& bytes, OldFile old) {
    return saveFileSafely(path, bytes.data(), bytes.size(), old);
}

// Writes the new contents to a ".tmp" beside the target, gives the old file a ".bak" name, then
// renames the ".tmp" over the target. For "a.sav" that means "a.sav.tmp" and "a.sav.bak". Until
// that rename a failure leaves the old contents under the final name.
bool FileSystem::saveFileSafely(const std::string& path, const void* data, size_t size, OldFile old) {
    std::string full;
    if (!realPath(WritableUser, path, full)) return false;
    std::string tmp = full + ".tmp";
    std::string bak = full + ".bak";

    {
        CriticalSectionGuard guard(lock_);
        ++openRequests_;
        // Opens the full path directly, since realPath has already translated and checked the
        // name; openFile would run the translator a second time.
        FileHandle* handle = openReal(tmp, FileWrite, path + ".tmp");
        if (!handle) return false;
        // An empty vector may pass a null pointer with size 0, so fwrite is left out; saving an
        // empty file is allowed.
        size_t n = size ? std::fwrite(data, 1, size, handle->file) : 0;
        bytesWritten_ += int64_t(n);
        // On disk before the rename, or a crash could leave an empty file
        // under the final name.
        bool ok = n == size && std::fflush(handle->file) == 0 && fsync(fileno(handle->file)) == 0;
        ok = closeFile(handle) && ok;
        if (!ok) {
            std::remove(tmp.c_str());
            return false;
        }
    }

    // link fails when its new name already exists, so the backup of an earlier save has to go
    // first.
    std::remove(bak.c_str());
    // The old file is kept as ".bak" by a second link, so the final name never
    // goes missing; a file system without links gets the plain rename.
    bool movedOld = false;
    // The body runs only when there is an old file and linking it failed. With no old file there
    // is nothing to keep, and after a successful link both names lead to the same old contents.
    if (isRegularFile(full) && link(full.c_str(), bak.c_str()) != 0) {
        if (!renameRaw(full, bak)) {
            std::remove(tmp.c_str());
            return false;
        }
        movedOld = true;
    }
    if (renameRaw(tmp, full)) {
        // The file's own fsync covers its contents, not its new name, which is recorded in the
        // folder.
        syncFolderOf(full);
        // The old contents are dropped only after the new file has taken the final name.
        if (old == OldFile::Drop) std::remove(bak.c_str());
        return true;
    }
    std::remove(tmp.c_str());
    // Undoes the backup step. A renamed old file gets its name back; a linked one never lost it,
    // so only the extra ".bak" name is removed.
    if (movedOld) {
        std::remove(full.c_str());
        renameRaw(bak, full);
    } else {
        std::remove(bak.c_str());
    }
    return false;
}

// Truncates the file on opening and writes it in place, without the ".tmp" and ".bak" steps of
// saveFileSafely.
bool FileSystem::writeTextFile(int32_t location, const std::string& path, const std::string& text) {
    FileHandle* handle = openFile(path, FileWrite, true, location, false);
    if (!handle) return false;
    bool ok = writeText(handle, text);
    return closeFile(handle) && ok;
}

bool FileSystem::fileExists(int32_t location, const std::string& path) {
    // Asked of the disk without opening: an open of a FIFO waits for a
    // writer. Anything under the name counts, so that a reader finds what it
    // cannot read (and refuses it) rather than take the name as free.
    CriticalSectionGuard guard(lock_);
    noteDiskChanges();
    std::string relative;
    const bool valid = pathTranslator_ ? normalizeRelativePath(pathTranslator_(path), relative)
                                       : normalizeRelativePath(path, relative);
    if (!valid || relative.empty()) return false;
    // stat follows links, so a link whose target is missing does not count as existing.
    auto onDisk = [&](int32_t where) {
        const std::string& folder = getFolder(where);
        std::string full;
        struct stat st;
        return !folder.empty() && findOnDisk(folder, relative, full) && stat(full.c_str(), &st) == 0;
    };
    if (location == Asset) {
        if (gPlatformSystem && gPlatformSystem->expansionPresent && onDisk(ExpansionAssets)) return true;
        if (onDisk(AssetUserWritable) || onDisk(AssetWritable) || onDisk(Asset)) return true;
        if (folders_[Asset].empty()) return false;
        ArchiveEntry* entry = findArchiveEntry(folders_[Asset], relative);
        // A folder inside an archive does not count, although a folder on disk does.
        return entry && !entry->isFolder;
    }
    return onDisk(location);
}

bool FileSystem::deleteFile(const std::string& path) {
    std::string full;
    // The test for a regular file matters because std::remove would also delete an empty folder.
    if (!realPath(WritableUser, path, full) || !isRegularFile(full)) return false;
    return std::remove(full.c_str()) == 0;
}

bool FileSystem::renameFile(const std::string& oldPath, const std::string& newPath) {
    std::string from, to;
    // Both names must pass the path rules and lie in the WritableUser folder. An existing file
    // under the new name is replaced.
    if (!realPath(WritableUser, oldPath, from) || !realPath(WritableUser, newPath, to)) return false;
    return renameRaw(from, to);
}

std::string FileSystem::findFreeNumberedName(const std::string& base, const std::string& extension) {
    for (int n = 0; n <= 9999; ++n) {
        // Tries numbers from zero up and takes the lowest free one: with base "shot" and extension
        // "png", where 0000 and 0001 exist, the result is "shot0002.png". The name is not
        // reserved, so the caller should create the file soon.
        std::string name = formatString("%s%04d.%s", base.c_str(), n, extension.c_str());
        if (!fileExists(WritableUser, name)) return name;
    }
    // Every number is taken: handing back a taken name would overwrite it.
    return std::string();
}

bool FileSystem::fileTimeOf(const std::string& path, int32_t location, FileTime& out) {
    std::string full;
    if (location != Asset) {
        if (!realPath(location, path, full) || !isRegularFile(full)) return false;
        out = getFileTime(full);
        return true;
    }
    // The same order as in openAt, archives last, so the time belongs to the file that a read from
    // Asset would find.
    std::vector<int32_t> order;
    if (gPlatformSystem && gPlatformSystem->expansionPresent) order.push_back(ExpansionAssets);
    if (!folders_[AssetUserWritable].empty()) order.push_back(AssetUserWritable);
    if (!folders_[AssetWritable].empty()) order.push_back(AssetWritable);
    order.push_back(Asset);
    for (int32_t where : order) {
        if (realPath(where, path, full) && isRegularFile(full)) {
            out = getFileTime(full);
            return true;
        }
    }
    std::string translated = pathTranslator_ ? pathTranslator_(path) : path;
    std::string relative;
    if (!normalizeRelativePath(translated, relative) || relative.empty()) return false;
    CriticalSectionGuard guard(lock_);
    // Archive members are filed under the Asset folder, so the key is built from it whichever
    // archive holds the member.
    ArchiveEntry* entry = findVirtualFile(folders_[Asset] + "/" + relative);
    if (!entry || entry->isFolder) return false;
    out = entry->time;
    return true;
}

bool FileSystem::isFileNewer(const std::string& a, const std::string& b, int32_t location) {
    FileTime ta, tb;
    // A missing a is not newer than anything, and an existing a is newer than a missing b. Equal
    // times give false.
    if (!fileTimeOf(a, location, ta)) return false;
    if (!fileTimeOf(b, location, tb)) return true;
    return compareFileTimes(ta, tb);
}

void FileSystem::mountArchives() {
    std::vector<std::string> zips;
    // Adds the zips of one folder to the list, each group sorted by itself. The order of the calls
    // below ranks the folders, since lookups stop at the first archive that has the name.
    auto addGroup = [&](int32_t location) {
        const std::string& folder = folders_[location];
        if (folder.empty()) return;
        std::vector<std::string> names;
        listFiles("", "zip", names, location, false, false, false, true);
        std::vector<std::string> group;
        for (const std::string& name : names) group.push_back(folder + "/" + name);
        // Descending: within a folder the archive whose name sorts last wins.
        std::sort(group.begin(), group.end(), [](const std::string& x, const std::string& y) {
            int c = compareNoCase(x, y);
            // Names that differ only in letter case compare as equal, so the exact text breaks the
            // tie and the order does not depend on how the disk lists them. "pak2.zip" comes
            // before "pak1.zip".
            return c != 0 ? c > 0 : x > y;
        });
        zips.insert(zips.end(), group.begin(), group.end());
    };
    CriticalSectionGuard guard(lock_);
    // Mounting again starts from nothing; members open at that moment are detached, and their
    // handles remain to be closed.
    freeArchives();
    if (gPlatformSystem && gPlatformSystem->expansionPresent) addGroup(ExpansionAssets);
    addGroup(Asset);
    addGroup(6);
    for (const std::string& zip : zips) {
        auto* archive = new Archive(zip);
        // Archives from the expansion folder and folder 6 are mounted under the Asset folder as
        // well, which is where findArchiveEntry looks. One that fails to mount is deleted and the
        // others go on.
        if (archive->mount(folders_[Asset]))
            archives_.push_back(archive);
        else
            delete archive;
    }
}

// Takes a full path including the mount folder. The first archive with the key wins, so the order
// of archives_ is the order of precedence.
ArchiveEntry* FileSystem::findVirtualFile(const std::string& fullPath) {
    CriticalSectionGuard guard(lock_);
    std::string key = pathKey(fullPath);
    for (Archive* archive : archives_)
        if (ArchiveEntry* entry = archive->find(key)) return entry;
    return nullptr;
}

ArchiveEntry* FileSystem::findArchiveEntry(const std::string& folder, const std::string& relative) {
    if (archives_.empty()) return nullptr;
    // pathKey(folder + "/" + relative), built in one string that the next
    // lookup reuses (the lock is held).
    std::string& key = keyScratch_;
    // clear leaves the string's storage in place, so repeated lookups seldom allocate.
    key.clear();
    key.append(folder).append(1, '/').append(relative);
    // The steps must give exactly the key that pathKey would, or members would not be found:
    // "/data/Assets" with "Maps/Town.map" becomes "/data/assets/maps/town.map".
    for (char& c : key) {
        if (c == '\\') c = '/';
    }
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    toLowerInPlace(key);
    for (Archive* archive : archives_)
        if (ArchiveEntry* entry = archive->find(key)) return entry;
    return nullptr;
}

void FileSystem::listArchiveFolders(const std::string& folder, std::vector<std::string>& out) {
    CriticalSectionGuard guard(lock_);
    std::unordered_set<std::string> seen;
    // Names already in out count as seen, so a caller can list the disk first and add only what
    // the archives have beyond it. pathKey drops the trailing "/" and the letter case, so "Maps/"
    // and "maps" are one folder.
    for (const std::string& name : out) seen.insert(pathKey(name));
    std::string key = pathKey(folder);
    for (Archive* archive : archives_) {
        const std::vector<std::string>* names = archive->foldersIn(key);
        if (!names) continue;
        for (const std::string& name : *names)
            if (seen.insert(pathKey(name)).second) out.push_back(name + "/");
    }
}

void FileSystem::listArchiveFiles(const std::string& folder, const std::string& extension,
                                  std::vector<std::string>& out, bool withFolder) {
    CriticalSectionGuard guard(lock_);
    std::unordered_set<std::string> seen;
    for (const std::string& name : out) seen.insert(pathKey(name));
    std::string key = pathKey(folder);
    for (Archive* archive : archives_) {
        const std::vector<ArchiveEntry*>* entries = archive->filesIn(key);
        if (!entries) continue;
        for (ArchiveEntry* entry : *entries) {
            // The extension is tested on the bare name, whichever form the caller wants back.
            if (!matchesListExtension(stripDirectories(entry->path), extension)) continue;
            std::string name = withFolder ? entry->path : stripDirectories(entry->path);
            // Archives are visited in order of precedence, so when several hold the same name, the
            // one listed is the one a lookup would find.
            if (seen.insert(pathKey(name)).second) out.push_back(name);
        }
    }
}

void FileSystem::freeArchives() {
    CriticalSectionGuard guard(lock_);
    // Members still open lose their archive; their reads fail from now on.
    for (FileHandle* handle : openFiles_) detachFromArchives(handle);
    // Comes after the detaching above, which still reaches into the archives to give back shared
    // slots.
    for (Archive* archive : archives_) delete archive;
    archives_.clear();
}

void FileSystem::printStats() {
    const char* dashes = "-----------------\n";
    printDeveloper("\nFile System Stats\n");
    printDeveloper("%s", dashes);
    // Counts requests rather than successes: failed opens and each earlier location tried are
    // included, so it can exceed the real and virtual counts together.
    printDeveloper("Total Files opened   : %lld\n", (long long)openRequests_.load());
    printDeveloper("Real Files opened    : %lld\n", (long long)realFilesOpened_.load());
    printDeveloper("Virtual Files opened : %lld\n", (long long)archiveFilesOpened_.load());
    printDeveloper("Bytes read    : %lld\n", (long long)bytesRead_.load());
    printDeveloper("Bytes written : %lld\n", (long long)bytesWritten_.load());
    // Taken for the walk over openFiles_, which another thread could otherwise change meanwhile.
    CriticalSectionGuard guard(lock_);
    if (openFiles_.empty()) printDeveloper("No files are open\n");
    for (FileHandle* handle : openFiles_) printDeveloper("File %s still open\n", handle->path.c_str());
    printDeveloper("%s", dashes);
}
