#pragma once
// Writes small zip archives for tests and benchmarks through minizip's zip
// layer. Member names are written as given, unsafe ones included.
#include <sys/stat.h>
#include <zip.h>

#include <cstdio>
#include <string>
#include <vector>

struct ZipMember {
    std::string name;
    std::string data;
    bool stored = false;  // no compression
};

inline void makeParentFolders(const std::string& path) {
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        mkdir(path.substr(0, pos).c_str(), 0755);
}

// Creates the zip's folders too.
inline bool writeZip(const std::string& path, const std::vector<ZipMember>& members) {
    makeParentFolders(path);
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const ZipMember& member : members) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = 2020;
        info.tmz_date.tm_mon = 5;  // June
        info.tmz_date.tm_mday = 15;
        info.tmz_date.tm_hour = 12;
        int method = member.stored ? 0 : Z_DEFLATED;
        int level = member.stored ? 0 : Z_DEFAULT_COMPRESSION;
        ok = ok && zipOpenNewFileInZip64(zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                         level, member.data.size() > 0xffffffffu) == ZIP_OK;
        if (ok && !member.data.empty())
            ok = zipWriteInFileInZip(zip, member.data.data(), unsigned(member.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}
