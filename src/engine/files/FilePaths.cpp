/*
 * Takes paths apart, brings them to one form and opens regular files. Both slash kinds separate
 * parts; several functions search a slashed copy and cut the original at the position found, which
 * works because the copy has the same length. normalizeRelativePath and isSafeRelativePath judge
 * relative names, while pathKey makes the lower-case text used for lookups. readFileBytes opens
 * through openStdioFile and so shares its limit to regular files.
 */
#include "engine/files/FilePaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"

namespace {
std::string slashed(const std::string& text) {
    std::string out = text;
    replaceChar(out, '\\', '/');
    return out;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool hasDrivePrefix(const std::string& path) { return path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':'; }
}  // namespace

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string stripDirectories(const std::string& path) {
    size_t pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string removePathPrefix(const std::string& path, const std::string& folder) {
    std::string prefix = ensureTrailingSlash(slashed(folder));
    std::string text = slashed(path);
    // An empty folder becomes the prefix "/" and removes nothing. The closing slash makes the
    // match end at a whole part: "data" is cut from "Data/a.txt" but not from "database/a.txt".
    if (prefix == "/" || !startsWithNoCase(text, prefix)) return path;
    return path.substr(prefix.size());
}

std::string ensureTrailingSlash(const std::string& text) {
    if (!text.empty() && (text.back() == '/' || text.back() == '\\')) return text;
    return text + "/";
}

// "a/b/" gives "a/b", while "a" and "/a" both give an empty text.
std::string parentFolder(const std::string& path) {
    size_t pos = slashed(path).rfind('/');
    return pos == std::string::npos ? std::string() : path.substr(0, pos);
}

// Without a slash the text stays as it is and the answer is false, so a caller can loop until
// nothing is left to strip.
bool stripLastPathPart(std::string& text) {
    size_t pos = slashed(text).rfind('/');
    if (pos == std::string::npos) return false;
    text.erase(pos);
    return true;
}

int findExtensionDot(const std::string& path, int offset) {
    size_t slash = path.find_last_of("/\\");
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    // The first dot of the last part counts, not the last one: "a.b/c.tar.gz" gives 5, so its
    // extension is "tar.gz" and removeExtension leaves "a.b/c". offset is added only to a dot that
    // was found, which keeps -1 for none.
    size_t dot = path.find('.', start);
    return dot == std::string::npos ? -1 : int(dot) + offset;
}

std::string getExtension(const std::string& path) {
    int dot = findExtensionDot(path);
    return dot < 0 ? std::string() : path.substr(size_t(dot) + 1);
}

std::string removeExtension(const std::string& path) {
    int dot = findExtensionDot(path);
    return dot < 0 ? path : path.substr(0, size_t(dot));
}

std::string replaceExtension(const std::string& path, const std::string& extension) {
    return removeExtension(path) + "." + extension;
}

std::string ensureExtension(const std::string& path, const std::string& extension) {
    return hasExtension(path, extension) ? path : path + "." + extension;
}

bool hasExtension(const std::string& path, const std::string& extension) {
    int dot = findExtensionDot(path);
    return dot >= 0 && compareNoCase(path.substr(size_t(dot) + 1), extension) == 0;
}

bool matchesListExtension(const std::string& name, const std::string& extension) {
    if (extension.empty() || extension == "*") return true;
    // Asks for at least one character before the dot, so ".txt" does not match "txt"; it also
    // keeps the index below from wrapping. Unlike hasExtension this looks at the end of the name,
    // so "a.tar.gz" matches "gz".
    if (name.size() <= extension.size() + 1) return false;
    if (name[name.size() - extension.size() - 1] != '.') return false;
    return compareNoCase(name.substr(name.size() - extension.size()), extension) == 0;
}

std::string makeSaveFileName(const std::string& folder, const std::string& name, const std::string& extension) {
    std::string clean;
    // strchr also finds the closing zero of its list, so zero bytes are dropped as well. "a:b/c.d"
    // becomes "abcd", and the only dot in the file name is the one before the extension.
    for (char c : name)
        if (!std::strchr(".\\/?*<>:\"|", c)) clean += c;
    return folder + "/" + clean + "." + extension;
}

namespace {
// A path that normalizing leaves as it is: forward slashes only, and no part
// that is empty, "." or "..". Most paths the program asks for are.
bool alreadyNormal(const std::string& path) {
    size_t partStart = 0;
    // Runs one step past the end so that the last part is tested like the others; a closing slash
    // leaves an empty part there and fails.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') {
            if (path[i] == '\\' || path[i] == '\0') return false;
            continue;
        }
        const size_t length = i - partStart;
        if (length == 0 || (path[partStart] == '.' && (length == 1 || (length == 2 && path[partStart + 1] == '.'))))
            return false;
        partStart = i + 1;
    }
    return true;
}
}  // namespace

bool normalizeRelativePath(const std::string& path, std::string& out) {
    if (!path.empty() && alreadyNormal(path)) {
        // "c:x" has nothing to normalize, so the drive test is needed on this path too. out is
        // untouched on this failure and empty on the later ones; use it only after true.
        if (hasDrivePrefix(path)) return false;
        out = path;
        return true;
    }
    out.clear();
    if (path.find('\0') != std::string::npos) return false;
    std::string text = slashed(path);
    if (!text.empty() && text[0] == '/') return false;
    if (hasDrivePrefix(text)) return false;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        if (part == "..") {
            // Climbing above the start fails: "a/./b/../c" gives "a/c", but "a/../../b" is refused
            // at the second "..".
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    return true;
}

bool isSafeRelativePath(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    std::string text = slashed(path);
    if (text[0] == '/' || hasDrivePrefix(text)) return false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        // Compares the whole part, so names like "a..b" or "..." pass.
        if (text.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

// "Data/Maps/" and "data/maps" share one key. A lone "/" keeps its slash.
std::string pathKey(const std::string& path) {
    std::string key = slashed(path);
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    toLowerInPlace(key);
    return key;
}

std::string getCurrentDirectory() {
    char buffer[1024];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool createFolders(const std::string& path) {
    std::string text = slashed(path);
    if (text.empty()) return false;
    // Starts at 1 so that the leading slash of an absolute path does not yield an empty name.
    // Results of mkdir are ignored because a folder that exists also makes it fail; the final
    // isDirectory decides.
    for (size_t pos = text.find('/', 1); pos != std::string::npos; pos = text.find('/', pos + 1))
        mkdir(text.substr(0, pos).c_str(), 0755);
    mkdir(text.c_str(), 0755);
    return isDirectory(text);
}

bool readFileBytes(const std::string& path, std::vector<char>& out) {
    out.clear();
    std::FILE* file = openStdioFile(path, "rb");
    if (!file) return false;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) out.insert(out.end(), buffer, buffer + n);
    // fread returns 0 at the end and on an error alike; only ferror tells them apart. After an
    // error the part already read is thrown away.
    bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok) out.clear();
    return ok;
}

std::FILE* openStdioFile(const std::string& path, const char* mode) {
    // Only a regular file is opened: a FIFO or a device under a file's name
    // would block the open or the reads for good. The type is asked before
    // the open, and the open itself never waits, in case the name changes in
    // between; a folder (which opens for reading on Linux) is no file either.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (!S_ISDIR(st.st_mode)) printWarning("%s is not a regular file; it is not opened\n", path.c_str());
        return nullptr;
    }
    const bool plus = std::strchr(mode, '+') != nullptr;
    int flags = O_CLOEXEC | O_NONBLOCK | (plus ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY);
    // "w" truncates only once the type is known.
    if (mode[0] == 'w') flags |= O_CREAT;
    if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
    const int descriptor = open(path.c_str(), flags, 0666);
    if (descriptor < 0) return nullptr;
    // Asks the descriptor, not the name, so the answer is about the very file that was opened.
    const bool known = fstat(descriptor, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        if (known && !S_ISDIR(st.st_mode)) printWarning("%s is not a regular file; it is not opened\n", path.c_str());
        close(descriptor);
        return nullptr;
    }
    // Emptying waits until here, so a refused file keeps its contents. O_NONBLOCK was wanted for
    // the open alone and is removed before reads and writes.
    if ((mode[0] == 'w' && ftruncate(descriptor, 0) != 0) ||
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(descriptor);
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, mode);
    // From a successful fdopen on, fclose closes the descriptor too; only a failure leaves it to
    // be closed here.
    if (!file) close(descriptor);
    return file;
}

// Local time of the last change; a missing file gives a default FileTime, with no error reported.
FileTime getFileTime(const std::string& path) {
    FileTime t;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return t;
    struct tm local;
    time_t when = st.st_mtime;
    if (!localtime_r(&when, &local)) return t;
    t.second = local.tm_sec;
    t.minute = local.tm_min;
    t.hour = local.tm_hour;
    t.day = local.tm_mday;
    t.month = local.tm_mon;
    t.year = local.tm_year;
    return t;
}

// True when a is newer: the first field that differs, from the year down, decides. Equal times
// give false.
bool compareFileTimes(const FileTime& a, const FileTime& b) {
    const int32_t x[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const int32_t y[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (int i = 0; i < 6; ++i)
        if (x[i] != y[i]) return x[i] > y[i];
    return false;
}
