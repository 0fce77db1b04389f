/*
 * Sets up the game's folders, lists their contents and turns paths of any letter case into the
 * spelling found on disk. A lookup first drains pending inotify events, then walks the path part
 * by part through remembered folder names. Where a folder cannot be watched, the walk is redone
 * with direct disk checks and listings validated by modification time. Both sets of remembered
 * names share one mutex, which is not recursive, so the watched walk must let go of it before the
 * disk walk starts. Listings put names from disk first and names from archives after them, each
 * group sorted on its own.
 */
#include "platform/linux/LinuxFileSystem.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "engine/core/PlatformSystem.h"
#include "engine/core/StringUtils.h"

namespace {
// Limits each of the two name caches separately. Reaching it empties that whole cache instead of
// evicting single folders.
constexpr size_t kMaxCachedFolders = 4096;

// An empty folder adds no slash, because "/name" would turn a relative name into an absolute one.
std::string joinFolder(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : ensureTrailingSlash(folder) + name;
}

// Names equal apart from case are ordered by their bytes, so "A.txt" comes before "a.txt" and the
// sorted order stays the same from run to run.
bool lessNoCase(const std::string& a, const std::string& b) {
    int c = compareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
}

// Precise enough for the one-second age check. Equality goes through sameTime instead, since a
// double cannot hold today's seconds together with full nanoseconds.
double seconds(const timespec& t) { return double(t.tv_sec) + double(t.tv_nsec) * 1e-9; }
bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
}  // namespace

std::string xdgDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        // Without a usable HOME the password database supplies the home folder, and /tmp stands in
        // when the user has no entry there.
        struct passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : "/tmp";
    }
    return std::string(home) + "/.local/share";
}

// Sorted case-insensitively so behaviour never depends on the disk's order.
std::vector<std::string> readFolderNames(const std::string& path, bool folders) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    // A folder that cannot be opened gives the same empty list as a folder with nothing in it.
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool isDir = entry->d_type == DT_DIR;
        // Some file systems do not report a type, and a link reports itself rather than its
        // target. Both need the extra check, so a link to a folder counts as a folder.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) isDir = isDirectory(path + "/" + name);
        if (isDir == folders) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), lessNoCase);
    return names;
}

void LinuxFileSystem::setupUserFolders(const std::string& assetFolderName) {
    const std::string cwd = getCurrentDirectory();
    // An empty base would turn "/User" into a path at the root of the disk, so a failed query
    // falls back to the relative ".".
    const std::string base = cwd.empty() ? std::string(".") : cwd;
    std::string data = xdgDataHome() + "/Thornvale";
    baseFolder_ = base;
    folders_[Base] = base;
    folders_[Asset] = base + "/" + assetFolderName;
    folders_[ReadonlyUser] = base + "/User";
    folders_[WritableUser] = data + "/User";
    folders_[AssetUserWritable] = data + "/Assets";
    // Linux has no folder that all users may write; the shared locations stay
    // empty and fall back to the installed assets.
    folders_[AssetWritable].clear();
    for (int location = 6; location <= 10; ++location) folders_[location].clear();
    // Linux treats a backslash as an ordinary name character, so a folder name written with
    // backslashes would not split into parts.
    replaceChar(folders_[Asset], '\\', '/');
    replaceChar(folders_[ReadonlyUser], '\\', '/');
    // The two folders under the XDG data folder are created here; those under the working folder
    // are taken as they are.
    createFolders(folders_[WritableUser]);
    createFolders(folders_[AssetUserWritable]);
}

// Tries the exact name with one disk check before taking the lock, then searches the cached
// listing by lower-case name. Takes cacheMutex_ itself, so the caller must not hold it.
bool LinuxFileSystem::findNameNoCase(const std::string& folder, const std::string& name, std::string& found) {
    std::string exact = folder + "/" + name;
    if (access(exact.c_str(), F_OK) == 0) {
        found = name;
        return true;
    }
    struct stat st;
    // Taken before the folder is read: a change in between leaves the older time in the record,
    // and the next lookup sees the difference and reads again.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::string lower = name;
    toLowerInPlace(lower);

    std::lock_guard<std::mutex> guard(cacheMutex_);
    auto it = cache_.find(folder);
    // A listing taken within a second of the folder's last change may have
    // missed a change made in the same clock tick; read it again then.
    bool fresh = it != cache_.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
                 sameTime(it->second.modified, st.st_mtim) &&
                 seconds(it->second.readAt) - seconds(it->second.modified) > 1.0;
    // For example, a folder changed at 100.0 and read at 100.4 is only 0.4 seconds old and is read
    // again, while a listing read at 101.5 is kept until the folder's time, device or inode
    // differs.
    if (!fresh) {
        // Clearing makes the iterator invalid; it is assigned again from the insertion below
        // before its next use.
        if (cache_.size() >= kMaxCachedFolders) cache_.clear();
        FolderNames names;
        names.device = st.st_dev;
        names.inode = st.st_ino;
        names.modified = st.st_mtim;
        // Wall-clock time, because it is compared with the file system's modification time. It is
        // taken before reading starts, so the listing is never judged newer than it is.
        clock_gettime(CLOCK_REALTIME, &names.readAt);
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string entryName = entry->d_name;
                if (entryName == "." || entryName == "..") continue;
                std::string key = entryName;
                toLowerInPlace(key);
                names.byLowerName[key].push_back(entryName);
            }
            closedir(dir);
        }
        // Several spellings can share one lower-case key. Sorting them makes the choice of the
        // first independent of the disk's order.
        for (auto& pair : names.byLowerName) std::sort(pair.second.begin(), pair.second.end());
        it = cache_.insert_or_assign(folder, std::move(names)).first;
    }
    auto match = it->second.byLowerName.find(lower);
    if (match == it->second.byLowerName.end() || match->second.empty()) return false;
    found = match->second.front();
    return true;
}

LinuxFileSystem::~LinuxFileSystem() {
    std::lock_guard<std::mutex> guard(cacheMutex_);
    forgetWatchedFolders();
}

// Closing the descriptor drops all its watches, so the remembered names must go with it or they
// would be trusted without being watched. The caller holds cacheMutex_, and pointers from
// watchedNames are invalid afterwards.
void LinuxFileSystem::forgetWatchedFolders() {
    if (watchDescriptor_ >= 0) close(watchDescriptor_);
    watchDescriptor_ = -1;
    watched_.clear();
}

// Run this before a lookup that must see recent changes, as resolveCase does. The events are not
// decoded: one is enough to forget all the folders, and closing the descriptor discards those
// still queued.
void LinuxFileSystem::noteDiskChanges() {
    std::lock_guard<std::mutex> guard(cacheMutex_);
    if (watchDescriptor_ < 0) return;
    // inotify queues an event before the call that made the change returns,
    // so one read here sees every change made before this open.
    alignas(inotify_event) char events[4096];
    ssize_t n = ::read(watchDescriptor_, events, sizeof events);
    // The descriptor does not block, so EAGAIN simply means that nothing changed. Other errors
    // count as a change, because events may have been missed.
    if (n > 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) forgetWatchedFolders();
}

// The caller must hold cacheMutex_ for as long as it uses the result. Adding further folders does
// not move the stored map, but forgetWatchedFolders destroys it.
const std::unordered_map<std::string, std::vector<std::string>>* LinuxFileSystem::watchedNames(
    const std::string& folder) {
    auto it = watched_.find(folder);
    if (it != watched_.end()) return &it->second;
    if (watchUnavailable_) return nullptr;
    // Must come before the descriptor check, since forgetting also closes the descriptor and the
    // next step then opens a new one.
    if (watched_.size() >= kMaxCachedFolders) forgetWatchedFolders();
    if (watchDescriptor_ < 0) {
        watchDescriptor_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watchDescriptor_ < 0) {
            // Past the limit of instances: the disk answers every lookup.
            watchUnavailable_ = true;
            return nullptr;
        }
    }
    // Watched before it is read: a change while reading is seen at the next open.
    const uint32_t changes =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    // IN_ONLYDIR makes this fail for a path that is not a folder. A failure is not remembered, so
    // a later lookup tries the folder again. Writes to file contents are not watched because they
    // change no names.
    if (inotify_add_watch(watchDescriptor_, folder.c_str(), changes) < 0) return nullptr;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return nullptr;
    std::unordered_map<std::string, std::vector<std::string>> names;
    while (dirent* entry = readdir(dir)) {
        std::string entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        std::string key = entryName;
        toLowerInPlace(key);
        names[key].push_back(entryName);
    }
    closedir(dir);
    for (auto& pair : names) std::sort(pair.second.begin(), pair.second.end());
    return &watched_.emplace(folder, std::move(names)).first->second;
}

// Returns a usable path even when something is missing: the parts found get their disk spelling
// and the rest stays as requested.
std::string LinuxFileSystem::resolveCase(const std::string& folder, const std::string& relative) {
    noteDiskChanges();
    std::string out;
    findOnDisk(folder, relative, out);
    return out;
}

// Returns false when a folder's names prove a part missing. True does not prove that the file
// exists: an empty relative path and the disk fallback both return it unchecked. With "maps" on
// disk, folder "/g" and relative "Maps/Town.dat" first reach "/g/maps", and then "Town.dat" is
// looked up in there.
bool LinuxFileSystem::findOnDisk(const std::string& folder, const std::string& relative, std::string& out) {
    if (relative.empty()) {
        out = folder;
        return true;
    }
    std::unique_lock<std::mutex> guard(cacheMutex_);
    // The folder reached so far; folder itself until a part is found, so a
    // name missing at the top costs no copy of it.
    std::string current;
    const std::string* reached = &folder;
    std::string lower;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const auto* names = watchedNames(*reached);
        if (!names) {
            // The disk walk locks the same mutex in findNameNoCase, so keeping it here would
            // deadlock. That walk starts over from folder and does not use the parts matched so
            // far.
            guard.unlock();
            out = resolveCaseOnDisk(folder, relative);
            return true;
        }
        lower.assign(relative, start, end - start);
        toLowerInPlace(lower);
        auto match = names->find(lower);
        if (match == names->end() || match->second.empty()) {
            // Known missing: the rest keeps its spelling.
            out.reserve(reached->size() + 1 + relative.size() - start);
            out.assign(*reached).append(1, '/').append(relative, start, std::string::npos);
            return false;
        }
        // From the first match on, reached points at current, which grows in place, so the next
        // round looks in the folder just appended.
        if (reached == &folder) {
            current.reserve(folder.size() + 1 + relative.size());
            current = folder;
            reached = &current;
        }
        // The exact spelling first, then the first of the others.
        const std::vector<std::string>& spellings = match->second;
        // With "Foo" and "foo" on disk, a request for "foo" gets "foo", while "FOO" gets "Foo",
        // the first in byte order.
        const std::string* found = &spellings.front();
        for (const std::string& spelling : spellings)
            if (spelling.size() == end - start && relative.compare(start, end - start, spelling) == 0)
                found = &spelling;
        current.append(1, '/').append(*found);
        // After the last part, end equals the size, so start moves past it and the loop stops.
        start = end + 1;
    }
    out = std::move(current);
    return true;
}

// Call without holding cacheMutex_, which findNameNoCase takes for each part that needs a listing.
std::string LinuxFileSystem::resolveCaseOnDisk(const std::string& folder, const std::string& relative) {
    if (relative.empty()) return folder;
    std::string exact = folder + "/" + relative;
    // One check of the whole path spares the walk when the spelling is already right.
    if (access(exact.c_str(), F_OK) == 0) return exact;
    std::string current = folder;
    bool matching = true;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        std::string part = relative.substr(start, end - start);
        std::string found;
        if (matching && findNameNoCase(current, part, found)) {
            current += "/" + found;
        } else {
            // Below a missing folder nothing can match, so the remaining parts are appended as
            // given without asking the disk.
            matching = false;
            current += "/" + part;
        }
        start = end + 1;
    }
    return current;
}

// Produces two paths for one request: disk has the spelling found on disk for opendir, while
// logical keeps the requested spelling for the archive search. An empty base means the location
// has no folder, and the listing is refused.
bool LinuxFileSystem::listingFolder(const std::string& folder, int32_t location, std::string& disk,
                                    std::string& logical) {
    const std::string& base = getFolder(location);
    std::string relative;
    if (base.empty() || !normalizeRelativePath(folder, relative)) return false;
    logical = relative.empty() ? base : base + "/" + relative;
    disk = resolveCase(base, relative);
    return true;
}

// Appends to out without clearing it, and adds nothing when the request is refused.
void LinuxFileSystem::listSubdirectories(const std::string& folder, std::vector<std::string>& out, int32_t location) {
    std::string disk, logical;
    if (!listingFolder(folder, location, disk, logical)) return;
    std::vector<std::string> names = readFolderNames(disk, true);
    size_t onDisk = names.size();
    listArchiveFolders(logical, names);
    // Archive folders may come with a trailing slash. It is removed so that they look like the
    // disk names, which lie before onDisk and are left alone.
    for (size_t i = onDisk; i < names.size(); ++i)
        if (!names[i].empty() && names[i].back() == '/') names[i].pop_back();
    std::sort(names.begin() + long(onDisk), names.end(), lessNoCase);
    out.insert(out.end(), names.begin(), names.end());
}

// Gathers in a fixed order: the expansion's files, this folder's disk files, its archive files,
// then each sub-folder in turn. Results are appended to out.
void LinuxFileSystem::listFiles(const std::string& folder, const std::string& extension, std::vector<std::string>& out,
                                int32_t location, bool recursive, bool withFolder, bool stripPrefix, bool noExpansion) {
    // The expansion pass leaves the prefix in place, because stripping is done once at the end by
    // the outermost call.
    if (location == Asset && !noExpansion && gPlatformSystem && gPlatformSystem->expansionPresent)
        listFiles(folder, extension, out, ExpansionAssets, recursive, withFolder, false, true);
    std::string disk, logical;
    if (!listingFolder(folder, location, disk, logical)) return;

    std::vector<std::string> names;
    for (const std::string& name : readFolderNames(disk, false))
        if (matchesListExtension(name, extension)) names.push_back(name);
    size_t onDisk = names.size();
    // The extension filter above covers disk names, so the archive search receives the extension
    // itself.
    listArchiveFiles(logical, extension, names, false);
    std::sort(names.begin() + long(onDisk), names.end(), lessNoCase);
    for (const std::string& name : names) out.push_back(withFolder ? joinFolder(folder, name) : name);

    if (recursive) {
        std::vector<std::string> subs;
        listSubdirectories(folder, subs, location);
        // The expansion pass above already went through its own sub-folders.
        for (const std::string& sub : subs)
            listFiles(joinFolder(folder, sub), extension, out, location, true, withFolder, false, true);
    }
    if (stripPrefix) {
        // Runs over the whole of out, including names that were in it before this call.
        for (std::string& name : out) name = removePathPrefix(name, logical);
    }
}
