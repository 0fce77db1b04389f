#pragma once
// What every generator of sample content shares: reading and writing whole
// files, and comparing what it makes with what is committed (--check).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "engine/files/FilePaths.h"

inline bool readFileBytes(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

inline bool writeFileBytes(const std::string& path, const std::string& bytes) {
    createFolders(parentFolder(path));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// The number of files under folder that are missing or differ, each named.
inline int countDifferingFiles(const std::string& folder, const std::map<std::string, std::string>& files) {
    int differences = 0;
    for (const auto& [path, bytes] : files) {
        std::string onDisk;
        if (!readFileBytes(folder + "/" + path, onDisk)) {
            std::fprintf(stderr, "missing: %s\n", path.c_str());
            ++differences;
        } else if (onDisk != bytes) {
            std::fprintf(stderr, "differs: %s\n", path.c_str());
            ++differences;
        }
    }
    return differences;
}

// Writes every file under folder; false (named) at the first that fails.
inline bool writeFiles(const std::string& folder, const std::map<std::string, std::string>& files) {
    for (const auto& [path, bytes] : files) {
        if (!writeFileBytes(folder + "/" + path, bytes)) {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), path.c_str());
            return false;
        }
    }
    return true;
}
