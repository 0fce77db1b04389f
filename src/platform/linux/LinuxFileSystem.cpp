#include "platform/linux/LinuxFileSystem.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/PlatformSystem.h"
#include "engine/core/StringUtils.h"

namespace {
bool isFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool hasExtensionNoCase(const std::string& name, const std::string& extension) {
    if (extension.empty() || extension == "*") return true;
    if (name.size() <= extension.size() + 1) return false;
    if (name[name.size() - extension.size() - 1] != '.') return false;
    return compareNoCase(name.substr(name.size() - extension.size()), extension) == 0;
}

// Sorted case-insensitively so behaviour never depends on the disk's order.
std::vector<std::string> readFolder(const std::string& path, bool folders) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (isFolder(path + "/" + name) == folders) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int c = compareNoCase(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

std::string joinFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}
}  // namespace

std::string xdgDataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        struct passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : "/tmp";
    }
    return std::string(home) + "/.local/share";
}

bool makeFolders(const std::string& path) {
    if (path.empty()) return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (!partial.empty()) mkdir(partial.c_str(), 0755);
    }
    return isFolder(path);
}

void LinuxFileSystem::setupUserFolders(const std::string& assetFolderName) {
    char cwd[4096];
    std::string base = getcwd(cwd, sizeof cwd) ? cwd : ".";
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
    replaceChar(folders_[Asset], '\\', '/');
    replaceChar(folders_[ReadonlyUser], '\\', '/');
    makeFolders(folders_[WritableUser]);
    makeFolders(folders_[AssetUserWritable]);
}

void LinuxFileSystem::listSubdirectories(const std::string& folder, std::vector<std::string>& out, int32_t location) {
    for (const std::string& name : readFolder(joinFolder(getFolder(location), folder), true)) out.push_back(name);
}

void LinuxFileSystem::listFiles(const std::string& folder, const std::string& extension, std::vector<std::string>& out,
                                int32_t location, bool recursive, bool withFolder, bool stripPrefix,
                                bool noExpansion) {
    if (location == Asset && !noExpansion && gPlatformSystem && gPlatformSystem->expansionPresent)
        listFiles(folder, extension, out, ExpansionAssets, recursive, withFolder, false, true);
    std::string path = joinFolder(getFolder(location), folder);
    for (const std::string& name : readFolder(path, false)) {
        if (!hasExtensionNoCase(name, extension)) continue;
        out.push_back(withFolder ? joinFolder(folder, name) : name);
    }
    if (recursive) {
        for (const std::string& sub : readFolder(path, true))
            listFiles(joinFolder(folder, sub), extension, out, location, true, withFolder, false, true);
    }
    if (stripPrefix) {
        std::string prefix = getFolder(location) + "/";
        for (std::string& name : out)
            if (name.compare(0, prefix.size(), prefix) == 0) name.erase(0, prefix.size());
    }
}
