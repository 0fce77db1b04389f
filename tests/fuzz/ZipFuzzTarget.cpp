// Zip archives through the file system: the input is mounted as an archive of
// the asset folder, listed, and every member is opened, read to its end in
// pieces and closed (which tests its checksum), and loaded whole. Members
// are refused or read; nothing may be read past what the directory says.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/files/Archive.h"
#include "engine/files/FileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
constexpr size_t kMaxMembersRead = 64;
// The sum for one input over its members, 32 x 1,048,576 = 33,554,432 bytes, not a limit for a
// single member.
constexpr int64_t kMaxBytesRead = int64_t(32) << 20;

void readMembers() {
    std::vector<std::string> files;
    gFileSystem->listArchiveFiles(gFileSystem->getFolder(Asset), "", files, false);
    std::vector<std::string> folders;
    gFileSystem->listArchiveFolders(gFileSystem->getFolder(Asset), folders);
    const std::string prefix = gFileSystem->getFolder(Asset) + "/";
    std::vector<char> piece(65536);
    int64_t budget = kMaxBytesRead;
    size_t members = 0;
    std::vector<std::string> paths;
    for (const std::string& file : files) paths.push_back(file);
    for (const std::string& folder : folders) {
        std::vector<std::string> inner;
        // The folder's last character is cut off before the name is joined to the prefix. For an
        // empty name size() - 1 wraps to the largest size_t, and substr then yields an empty
        // string instead of throwing.
        gFileSystem->listArchiveFiles(prefix + folder.substr(0, folder.size() - 1), "", inner, true);
        for (const std::string& path : inner)
            if (path.compare(0, prefix.size(), prefix) == 0) paths.push_back(path.substr(prefix.size()));
    }
    for (const std::string& path : paths) {
        if (++members > kMaxMembersRead || budget <= 0) break;
        // The last argument alternates, false for the first path and true for the second, so one
        // input takes both ways of opening.
        FileHandle* handle = gFileSystem->openFile(path, FileRead, false, Asset, members % 2 == 0);
        if (!handle) continue;
        const int64_t size = gFileSystem->getFileSize(handle);
        if (size < 0) fuzzFail("an open member has no size");
        int64_t left = std::min(size, budget);
        while (left > 0) {
            const size_t chunk = size_t(std::min<int64_t>(left, int64_t(piece.size())));
            if (!gFileSystem->read(handle, chunk, piece.data())) break;
            left -= int64_t(chunk);
        }
        // The full stated size is charged even when reading stopped early, so the budget can fall
        // below zero; the check at the top of the loop then ends it.
        budget -= size;
        gFileSystem->closeFile(handle);
        std::vector<char> whole;
        // Loading whole must fit in what is left after the charge: a 20 MiB member leaves 12 MiB
        // and is not loaded a second time. A refused load is accepted, and only a successful one
        // of another length fails.
        if (size <= budget && gFileSystem->loadFile(path, Asset, whole) && int64_t(whole.size()) != size)
            fuzzFail("a member loaded to another size than the directory gives");
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzSetUp();
    fuzzWriteFile("Assets/fuzz.zip", data, size);
    gFileSystem->mountArchives();
    readMembers();
    gFileSystem->freeArchives();
    if (gFileSystem->openFileCount() != 0) fuzzFail("a member stayed open");
    return 0;
}

std::vector<std::vector<uint8_t>> fuzzSeeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (const char* file : {"tests/fixtures/zip/deflated.zip", "tests/fixtures/zip/zip64.zip",
                             "tests/fixtures/zip/streamed.zip", "tests/fixtures/zip/stored.zip"}) {
        std::vector<uint8_t> bytes = sourceFile(file);
        // A fixture that yields no bytes is left out, so it adds no empty seed.
        if (!bytes.empty()) seeds.push_back(bytes);
    }
    return seeds;
}
