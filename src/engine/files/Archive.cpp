/*
 * Mounts a zip by walking its central directory once through minizip, refusing members by name and
 * declared sizes and filing the rest by path key. A second pass reads the directory records again
 * through a descriptor to learn where each local header starts. entries_ owns the members, and the
 * lookup maps hold plain pointers to them that live as long as the Archive. The second pass also
 * maps the zip, and copyMapped reads from that mapping, turning a fault on a shortened file into a
 * copy of 0 bytes.
 */
#include "engine/files/Archive.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "engine/core/Print.h"
#include "engine/core/SizeChecks.h"
#include "engine/core/StringUtils.h"
#include "engine/files/FileSystem.h"

namespace {
constexpr uint64_t kMaxDeflateRatio = 1032;  // deflate never expands more than this

constexpr uint64_t kZip64Marker = 0xffffffffu;
constexpr uint32_t kDirectorySignature = 0x02014b50;
// The fixed part of a record; name, extra field and comment follow it.
constexpr size_t kDirectoryRecordSize = 46;
// A directory larger than this is not read twice; its members go through minizip.
constexpr uint64_t kMaxDirectoryBytes = uint64_t(64) << 20;

// Starts at the highest byte, so the bytes 50 4b 01 02 give 0x02014b50. A 64-bit value holds at
// most 8 bytes.
uint64_t littleEndian(const unsigned char* p, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

// The sizes a member keeps in its zip64 extra field (id 1), read here: the
// unzip library fills them only on hosts where long is 32 bits wide. A size
// of 0xffffffff in the directory means "in the extra field", uncompressed
// first.
void applyZip64Sizes(unz_file_info64& info, const unsigned char* extra, size_t size) {
    size_t at = 0;
    // Each block is a two-byte id, a two-byte length and then that many bytes; blocks with another
    // id are stepped over.
    while (countFits(4, 1, int64_t(size - at))) {
        const uint64_t id = littleEndian(extra + at, 2);
        const size_t length = size_t(littleEndian(extra + at + 2, 2));
        at += 4;
        if (!countFits(int64_t(length), 1, int64_t(size - at))) return;
        if (id == 1) {
            size_t field = 0;
            for (ZPOS64_T* value : {&info.uncompressed_size, &info.compressed_size}) {
                // Only a size that is a marker takes up eight bytes: when just the compressed size
                // is one, it is read at byte 0 of the block, not at byte 8.
                if (*value != kZip64Marker) continue;
                if (field + 8 > length) return;
                *value = littleEndian(extra + at + field, 8);
                field += 8;
            }
            return;
        }
        at += length;
    }
}

// Empty parts are dropped, so "a//b/" gives "a" and "b".
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}
// A zip cut short while mapped faults (SIGBUS) on a read past its new end;
// a copy from the mapping catches that fault and reports a short read, as a
// positioned read would. Other faults go to the handler that was there.
thread_local sigjmp_buf* tMappedCopy = nullptr;
struct sigaction gPreviousBusAction;
std::once_flag gBusHandlerInstalled;

void onBusFault(int signal, siginfo_t* info, void* context) {
    // The faulting thread runs this handler itself, so its own tMappedCopy tells whether it was
    // inside copyMapped. The jump abandons the handler and the memcpy.
    if (sigjmp_buf* jump = tMappedCopy) siglongjmp(*jump, 1);
    if (gPreviousBusAction.sa_flags & SA_SIGINFO) {
        if (gPreviousBusAction.sa_sigaction) gPreviousBusAction.sa_sigaction(signal, info, context);
        return;
    }
    if (gPreviousBusAction.sa_handler == SIG_IGN) return;
    if (gPreviousBusAction.sa_handler == SIG_DFL) {
        ::signal(SIGBUS, SIG_DFL);
        // The default action is back and SA_NODEFER keeps the signal unblocked, so this ends the
        // process here.
        raise(SIGBUS);
        return;
    }
    gPreviousBusAction.sa_handler(signal);
}

void installBusHandler() {
    // Once per process: a second sigaction would store onBusFault as the previous handler, and a
    // foreign fault would then make it call itself without end.
    std::call_once(gBusHandlerInstalled, [] {
        struct sigaction action {};
        action.sa_sigaction = onBusFault;
        // Not deferred: the jump out leaves the signal unblocked.
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &gPreviousBusAction);
    });
}
}  // namespace

size_t Archive::copyMapped(unsigned char* out, uint64_t offset, size_t count) const {
    if (!mapped_ || offset >= mappedSize_) return 0;
    // With 1000 bytes mapped, offset 990 and count 64, 10 bytes are copied. The test above keeps
    // the subtraction from wrapping.
    if (count > mappedSize_ - offset) count = size_t(mappedSize_ - offset);
    sigjmp_buf jump;
    // Returns a second time, with 1, when the copy faults; out may then be partly written, yet 0
    // is reported. The signal mask need not be saved, because SA_NODEFER never changed it for this
    // signal.
    if (sigsetjmp(jump, 0)) {
        tMappedCopy = nullptr;
        return 0;
    }
    // Set only after sigsetjmp has filled jump, and cleared before returning: jump lives on this
    // stack frame, and a later fault must not jump into a frame that is gone.
    tMappedCopy = &jump;
    std::memcpy(out, mapped_ + offset, count);
    tMappedCopy = nullptr;
    return count;
}

// Releases the shared handles, the mapping and the descriptor. A handle from openFreshHandle is
// not recorded here and stays with its caller.
Archive::~Archive() {
    for (void*& handle : handles_) {
        if (handle) unzClose(static_cast<unzFile>(handle));
        handle = nullptr;
    }
    if (mapped_) munmap(const_cast<unsigned char*>(mapped_), size_t(mappedSize_));
    mapped_ = nullptr;
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = -1;
}

bool readAt(int descriptor, void* buffer, size_t count, uint64_t offset) {
    auto* out = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    while (got < count) {
        // pread leaves the descriptor's file position alone, so several readers can share one
        // descriptor. It may deliver less than asked, hence the loop; 0 means the end of the file
        // and counts as failure, with buffer possibly part filled.
        ssize_t n = pread(descriptor, out + got, count - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += size_t(n);
    }
    return true;
}

// Every early return leaves localHeaderOffset at kNoOffset. The descriptor and the mapping stay
// for later reads even when no offset is found.
void Archive::locateLocalHeaders() {
    if (entries_.empty()) return;
    descriptor_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (descriptor_ < 0 || fstat(descriptor_, &st) != 0 || st.st_size <= 0) return;
    const uint64_t fileSize = uint64_t(st.st_size);
    // A failed mapping is no error: mapped_ stays null, copyMapped answers 0 and the descriptor
    // still serves. The fault handler is in place before mapped_ is set.
    if (void* p = mmap(nullptr, size_t(fileSize), PROT_READ, MAP_SHARED, descriptor_, 0); p != MAP_FAILED) {
        installBusHandler();
        mapped_ = static_cast<const unsigned char*>(p);
        mappedSize_ = fileSize;
    }
    // The smallest and largest record offsets bound a single read of the directory, instead of one
    // read for each member.
    uint64_t lo = ~uint64_t(0), hi = 0;
    for (const auto& entry : entries_) {
        lo = std::min(lo, entry->directoryOffset);
        hi = std::max(hi, entry->directoryOffset);
    }
    if (lo >= fileSize) return;
    // The last record with the longest name, extra field and comment. Offsets
    // come from the file: each is compared against what remains, never added
    // to, so none can wrap.
    constexpr uint64_t kLongestRecord = kDirectoryRecordSize + 3 * uint64_t(65535);
    // hi moves past the last record by 46 + 3 * 65535 = 196651 bytes, or to the end of the file
    // when that is nearer or hi already lies beyond it.
    hi = hi < fileSize && fileSize - hi > kLongestRecord ? hi + kLongestRecord : fileSize;
    if (hi - lo > kMaxDirectoryBytes) return;
    std::vector<unsigned char> directory(size_t(hi - lo));
    if (!readAt(descriptor_, directory.data(), directory.size(), lo)) return;
    for (const auto& entry : entries_) {
        // lo is the smallest offset, so only the far side needs the test.
        const uint64_t at = entry->directoryOffset - lo;
        if (at >= directory.size() || directory.size() - at < kDirectoryRecordSize) continue;
        const unsigned char* record = directory.data() + at;
        if (littleEndian(record, 4) != kDirectorySignature) continue;
        const size_t nameLength = size_t(littleEndian(record + 28, 2));
        const size_t extraLength = size_t(littleEndian(record + 30, 2));
        // What is left after the fixed part; name and extra field must both lie inside it before
        // either is read.
        const size_t room = directory.size() - at - kDirectoryRecordSize;
        if (nameLength > room || extraLength > room - nameLength) continue;
        // The record must be this member's: minizip may have skipped data
        // in front of the zip, which shifts every offset it gives.
        const unsigned char* name = record + kDirectoryRecordSize;
        if (nameLength != entry->memberName.size() || !std::equal(name, name + nameLength, entry->memberName.begin()))
            continue;
        uint64_t offset = littleEndian(record + 42, 4);
        if (offset == kZip64Marker) {
            // The zip64 extra field holds the sizes that are markers, then the offset.
            const unsigned char* extra = name + nameLength;
            // The block lists the uncompressed size, the compressed size and the offset, leaving
            // out those that are not markers. With both sizes marked the offset is at byte 16,
            // with one at byte 8, with none at byte 0.
            size_t skip = (littleEndian(record + 24, 4) == kZip64Marker ? 8 : 0) +
                          (littleEndian(record + 20, 4) == kZip64Marker ? 8 : 0);
            offset = ArchiveEntry::kNoOffset;
            for (size_t e = 0; countFits(4, 1, int64_t(extraLength - e));) {
                const uint64_t id = littleEndian(extra + e, 2);
                const size_t length = size_t(littleEndian(extra + e + 2, 2));
                e += 4;
                if (!countFits(int64_t(length), 1, int64_t(extraLength - e))) break;
                if (id == 1) {
                    if (skip + 8 <= length) offset = littleEndian(extra + e + skip, 8);
                    break;
                }
                e += length;
            }
            // The marker is not an offset, so a record without a usable zip64 block leaves its
            // member to minizip.
            if (offset == ArchiveEntry::kNoOffset) continue;
        }
        if (offset >= fileSize) continue;
        // Set together: an offset other than kNoOffset means that both lengths were read from the
        // same record.
        entry->localHeaderOffset = offset;
        entry->nameLength = uint16_t(nameLength);
        entry->extraLength = uint16_t(extraLength);
    }
}

bool Archive::mount(const std::string& assetFolder) {
    // The zip reader opens with a plain fopen, which waits on a FIFO for good.
    struct stat st;
    if (stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        printWarning("Archive %s is not a regular file; it is not opened\n", path_.c_str());
        return false;
    }
    unzFile zip = unzOpen64(path_.c_str());
    if (!zip) {
        printWarning("Couldn't open archive %s\n", path_.c_str());
        return false;
    }
    // Holds path keys, so "Maps/" and "maps/" count as one folder, listed under the spelling met
    // first.
    std::unordered_set<std::string> foldersSeen;
    std::vector<unsigned char> extra(65535);  // the largest extra field a member can have
    int result = unzGoToFirstFile(zip);
    while (result == UNZ_OK) {
        // Counts the members kept, not those refused along the way.
        if (entries_.size() >= kMaxMembers) {
            printWarning("Archive %s has more than %d members; the rest are left out\n", path_.c_str(),
                         int(kMaxMembers));
            break;
        }
        unz_file_info64 info;
        char nameBuffer[1024];
        if (unzGetCurrentFileInfo64(zip, &info, nameBuffer, sizeof nameBuffer, extra.data(), uLong(extra.size()),
                                    nullptr, 0) != UNZ_OK) {
            // Any result but the end of the list brings the damage warning below; members filed so
            // far stay, and mount still returns true.
            result = UNZ_BADZIPFILE;
            break;
        }
        applyZip64Sizes(info, extra.data(), std::min<size_t>(info.size_file_extra, extra.size()));
        std::string name;
        const char* refusal = nullptr;
        // size_filename is the full length, even when the buffer took less. From 1024 on the
        // buffer holds a cut name without a closing zero, so 64 characters of it are kept for the
        // message.
        if (info.size_filename >= sizeof nameBuffer) {
            refusal = "name too long";
            name.assign(nameBuffer, 64);
        } else {
            name.assign(nameBuffer, info.size_filename);
        }
        std::string relative;
        bool folderName = !name.empty() && (name.back() == '/' || name.back() == '\\');
        // Stricter than normalizing alone: "a/../b" would normalize to "b" but is refused here.
        // The first refusal stands, since each test runs only while there is none.
        if (!refusal && !isSafeRelativePath(name)) refusal = "unsafe path";
        if (!refusal && !normalizeRelativePath(name, relative)) refusal = "unsafe path";
        if (!refusal && (info.flag & 1)) refusal = "encrypted";
        if (!refusal && info.compression_method != 0 && info.compression_method != Z_DEFLATED)
            refusal = "unsupported compression";
        // Declared outside the tests because refusal may point into its text until the warning is
        // printed.
        std::string reason;
        // A stored member is kept byte for byte, so its two sizes must agree.
        if (!refusal && info.compression_method == 0 && info.compressed_size != info.uncompressed_size)
            refusal = "damaged sizes";
        // Deflate never inflates more than kMaxDeflateRatio times; divided,
        // not multiplied, so 64-bit sizes cannot overflow.
        if (!refusal && info.uncompressed_size > 1024 &&
            (info.uncompressed_size - 1024) / kMaxDeflateRatio > info.compressed_size)
            refusal = "damaged sizes";
        // The budget depends on the member's name; the size compared with it is the declared one,
        // as nothing has been inflated yet.
        const uint64_t budget = uint64_t(FileSystem::sizeBudget(name));
        if (!refusal && info.uncompressed_size > budget) {
            reason = formatString("it would inflate to %llu bytes, more than such a file can need (%llu)",
                                  (unsigned long long)info.uncompressed_size, (unsigned long long)budget);
            refusal = reason.c_str();
        }
        // A 5 MiB member gives 5242880 / 250 = 20971, so it is refused at 20971 compressed bytes
        // or fewer and kept at 20972. A compressed size of 0 is treated as 1.
        if (!refusal && info.uncompressed_size > kRatioFreeSize &&
            info.uncompressed_size / kMaxRatio >= (info.compressed_size > 0 ? info.compressed_size : 1)) {
            reason = formatString("it would inflate %llu bytes to %llu, a ratio no asset has",
                                  (unsigned long long)info.compressed_size, (unsigned long long)info.uncompressed_size);
            refusal = reason.c_str();
        }
        unz64_file_pos position;
        if (!refusal && unzGetFilePos64(zip, &position) != UNZ_OK) refusal = "unreadable";
        if (refusal) {
            printWarning("Archive %s: member \"%s\" left out (%s)\n", path_.c_str(), name.c_str(), refusal);
        } else if (!relative.empty()) {
            // A name such as "./" normalizes to nothing and is passed over without a message.
            auto entry = std::make_unique<ArchiveEntry>();
            entry->path = assetFolder + "/" + relative;
            entry->memberName = name;
            entry->folder = parentFolder(entry->path) + "/";
            entry->key = pathKey(entry->path);
            // pathKey drops the closing slash: under the asset folder "data", "Maps/One.map" has
            // the folder "data/Maps/" and the folder key "data/maps", the form filesIn is asked
            // with.
            entry->folderKey = pathKey(entry->folder);
            entry->archive = this;
            entry->compressedSize = info.compressed_size;
            entry->uncompressedSize = info.uncompressed_size;
            entry->crc = uint32_t(info.crc);
            entry->method = uint16_t(info.compression_method);
            entry->time.second = int32_t(info.tmu_date.tm_sec);
            entry->time.minute = int32_t(info.tmu_date.tm_min);
            entry->time.hour = int32_t(info.tmu_date.tm_hour);
            entry->time.day = int32_t(info.tmu_date.tm_mday);
            entry->time.month = int32_t(info.tmu_date.tm_mon);
            // minizip gives the full year; FileTime counts from 1900, as getFileTime does, so the
            // two can be compared. Months count from 0 in both.
            entry->time.year = int32_t(info.tmu_date.tm_year) - 1900;
            entry->directoryOffset = position.pos_in_zip_directory;
            entry->fileNumber = position.num_of_file;
            // An empty member without a dot in its last part counts as a folder even when its name
            // has no closing slash.
            entry->isFolder = folderName || (findExtensionDot(relative) < 0 && info.uncompressed_size == 0);
            entry->extension = entry->isFolder ? std::string() : getExtension(stripDirectories(relative));

            // Every folder on the member's way is listed, whether or not the
            // zip stores a member for it.
            std::vector<std::string> parts = splitPath(relative);
            // A file's own name is not a folder; relative is not empty here, so parts has at least
            // one element.
            size_t folderParts = entry->isFolder ? parts.size() : parts.size() - 1;
            std::string walked = assetFolder;
            // For "maps/town/a.txt" this lists "maps" under the asset folder and "town" under
            // "maps".
            for (size_t i = 0; i < folderParts; ++i) {
                std::string parentKey = pathKey(walked);
                walked += "/" + parts[i];
                if (foldersSeen.insert(pathKey(walked)).second) addFolder(parentKey, parts[i]);
            }
            ArchiveEntry* raw = entry.get();
            // emplace keeps the first member of a key; a later one with the same key is still in
            // entries_ and filesByFolder_, but find does not return it.
            byKey_.emplace(raw->key, raw);
            if (!raw->isFolder) filesByFolder_[raw->folderKey].push_back(raw);
            // Growing the vector moves the owning pointers, not the entries, so the raw pointers
            // filed above stay valid.
            entries_.push_back(std::move(entry));
        }
        result = unzGoToNextFile(zip);
    }
    if (result != UNZ_END_OF_LIST_OF_FILE)
        printWarning("Archive %s is damaged; only %d members were read\n", path_.c_str(), int(entries_.size()));
    unzClose(zip);
    // Needs the finished entries_. Its outcome does not change the result, since members without
    // an offset are still read through minizip.
    locateLocalHeaders();
    return true;
}

void Archive::addFolder(const std::string& parentKey, const std::string& name) {
    foldersByFolder_[parentKey].push_back(name);
}

// Expects text made by pathKey; a key with capitals or backslashes finds nothing.
ArchiveEntry* Archive::find(const std::string& key) const {
    auto it = byKey_.find(key);
    return it == byKey_.end() ? nullptr : it->second;
}

// Null, not an empty list, when no file lies directly in the folder.
const std::vector<ArchiveEntry*>* Archive::filesIn(const std::string& folderKey) const {
    auto it = filesByFolder_.find(folderKey);
    return it == filesByFolder_.end() ? nullptr : &it->second;
}

const std::vector<std::string>* Archive::foldersIn(const std::string& folderKey) const {
    auto it = foldersByFolder_.find(folderKey);
    return it == foldersByFolder_.end() ? nullptr : &it->second;
}

void* Archive::sharedHandle(int32_t slot) {
    if (slot < 0 || slot > 1) return nullptr;
    // A failed open leaves the slot null, so the next call tries again. There is no lock, so a
    // slot must be used by its own thread only.
    if (!handles_[slot]) handles_[slot] = unzOpen64(path_.c_str());
    return handles_[slot];
}

// Each call opens a new handle, which the caller has to close with unzClose.
void* Archive::openFreshHandle() const { return unzOpen64(path_.c_str()); }
