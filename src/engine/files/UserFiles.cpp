#include "engine/files/UserFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "engine/core/Print.h"
#include "engine/core/StringUtils.h"
#include "engine/files/FileSystem.h"

namespace {
std::mutex gRefusedMutex;
std::set<std::string>& refused() {
    static std::set<std::string> paths;
    return paths;
}

// The case-blind key a refusal is filed under: the file system finds a user
// file whatever its letter case.
std::string refusalKey(const std::string& path) { return pathKey(path); }
}  // namespace

std::string cleanUserFileName(const std::string& name) {
    // The save-name rule first, then what it keeps but a file name must not hold.
    const std::string saved = makeSaveFileName("", name, "x");
    const std::string stem = saved.substr(1, saved.size() - 3);
    std::string clean;
    clean.reserve(stem.size());
    for (char c : stem) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) continue;
        clean += c;
    }
    if (clean.size() > kMaxUserFileNameBytes) {
        size_t cut = kMaxUserFileNameBytes;
        // Back up to the start of a UTF-8 sequence so no half character stays.
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
        clean.resize(cut);
    }
    return clean;
}

std::string userFilePath(const std::string& name, const std::string& extension, const std::string& subfolder) {
    const std::string clean = cleanUserFileName(name);
    if (clean.empty()) return std::string();
    std::string path = kUserFilesFolder;
    path += '/';
    if (!subfolder.empty()) path += subfolder + "/";
    return extension.empty() ? path + clean : path + clean + "." + extension;
}

std::vector<std::string> listUserFiles(const std::string& extension) {
    std::vector<std::string> names;
    if (!gFileSystem) return names;
    std::vector<std::string> files;
    gFileSystem->listFiles(kUserFilesFolder, extension, files, WritableUser, false, false, true, true);
    for (const std::string& file : files) {
        const std::string bare = stripDirectories(file);
        if (!matchesListExtension(bare, extension)) continue;
        names.push_back(bare.substr(0, bare.size() - extension.size() - 1));
    }
    // The platform's listing order differs between machines.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int byLetters = compareNoCase(a, b);
        return byLetters != 0 ? byLetters < 0 : a < b;
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool deleteUserFile(const std::string& path) {
    if (path.empty() || !gFileSystem) return false;
    // Something other than a file under the name cannot be deleted either.
    const bool present = gFileSystem->fileExists(WritableUser, path) ||
                         access(gFileSystem->getFullPath(path, WritableUser).c_str(), F_OK) == 0;
    if (!present) return true;
    if (gFileSystem->deleteFile(path)) return true;
    printWarning("Could not delete %s\n", path.c_str());
    return false;
}

void refuseUserFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(gRefusedMutex);
    refused().insert(refusalKey(path));
}

bool isUserFileRefused(const std::string& path) {
    std::lock_guard<std::mutex> lock(gRefusedMutex);
    return refused().count(refusalKey(path)) != 0;
}

void clearRefusedUserFiles() {
    std::lock_guard<std::mutex> lock(gRefusedMutex);
    refused().clear();
}
