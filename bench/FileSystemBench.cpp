// Reading zip members through the file system (1,000 small members, one
// 20 MB member), each paired in the same run with libdeflate reading the
// same archive file: its own positioned read of each member with its local
// header, one-call inflation and the CRC-32 check (targets: at most 1.15);
// and requesting loaded resources by name.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "PairedRatio.h"
#include "app/SystemTable.h"
#include "engine/core/CriticalSection.h"
#include "engine/core/Memory.h"
#include "engine/files/TestFileTree.h"
#include "engine/resources/ResourceSystem.h"
#include "platform/linux/LinuxCriticalSection.h"

namespace {
// Bytes that compress about as well as game data: runs and noise mixed.
std::string sampleBytes(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        out[i] = (state >> 28) < 6 ? char(state >> 16) : char('a' + (i / 7) % 26);
    }
    return out;
}

// The reference: the archive file read with positioned reads and libdeflate,
// members found by name in a map of the central directory read at start.
class LibdeflateReference {
public:
    explicit LibdeflateReference(const std::string& zipPath)
        : descriptor_(open(zipPath.c_str(), O_RDONLY | O_CLOEXEC)), inflater_(libdeflate_alloc_decompressor()) {
        readDirectory();
    }
    ~LibdeflateReference() {
        libdeflate_free_decompressor(inflater_);
        if (descriptor_ >= 0) close(descriptor_);
    }
    LibdeflateReference(const LibdeflateReference&) = delete;
    LibdeflateReference& operator=(const LibdeflateReference&) = delete;

    // The member's bytes into out, its CRC-32 checked.
    bool load(const std::string& name, std::vector<char>& out) {
        auto found = members_.find(name);
        if (found == members_.end()) return false;
        const Member& m = found->second;
        // The local header, the name and an extra field as long as the
        // directory's, then the data: one read.
        raw_.resize(30 + m.nameLength + m.extraLength + m.compressedSize);
        if (pread(descriptor_, raw_.data(), raw_.size(), off_t(m.localOffset)) != ssize_t(raw_.size())) return false;
        const size_t dataStart = 30 + read16(&raw_[26]) + read16(&raw_[28]);
        if (dataStart + m.compressedSize > raw_.size()) {
            raw_.resize(dataStart + m.compressedSize);
            if (pread(descriptor_, raw_.data(), raw_.size(), off_t(m.localOffset)) != ssize_t(raw_.size()))
                return false;
        }
        out.resize(m.size);
        size_t produced = 0;
        if (m.method == 0) {
            std::memcpy(out.data(), &raw_[dataStart], m.size);
        } else if (libdeflate_deflate_decompress(inflater_, &raw_[dataStart], m.compressedSize, out.data(), m.size,
                                                 &produced) != LIBDEFLATE_SUCCESS ||
                   produced != m.size) {
            return false;
        }
        return libdeflate_crc32(0, out.data(), m.size) == m.crc;
    }
    size_t memberCount() const { return members_.size(); }

private:
    struct Member {
        uint64_t localOffset = 0;
        size_t compressedSize = 0;
        size_t size = 0;
        size_t nameLength = 0;
        size_t extraLength = 0;
        uint32_t crc = 0;
        uint32_t method = 0;
    };
    static uint32_t read16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
    static uint32_t read32(const unsigned char* p) { return read16(p) | read16(p + 2) << 16; }

    // The end record's directory, small zips without zip64 or a comment.
    void readDirectory() {
        const off_t end = lseek(descriptor_, 0, SEEK_END);
        unsigned char tail[22];
        if (end < 22 || pread(descriptor_, tail, 22, end - 22) != 22 || read32(tail) != 0x06054b50) return;
        std::vector<unsigned char> directory(read32(tail + 12));
        if (pread(descriptor_, directory.data(), directory.size(), off_t(read32(tail + 16))) !=
            ssize_t(directory.size()))
            return;
        for (size_t at = 0; at + 46 <= directory.size();) {
            const unsigned char* r = &directory[at];
            Member m;
            m.method = read16(r + 10);
            m.crc = read32(r + 16);
            m.compressedSize = read32(r + 20);
            m.size = read32(r + 24);
            m.nameLength = read16(r + 28);
            m.extraLength = read16(r + 30);
            m.localOffset = read32(r + 42);
            members_.emplace(std::string(reinterpret_cast<const char*>(r + 46), m.nameLength), m);
            at += 46 + m.nameLength + m.extraLength + read16(r + 32);
        }
    }

    int descriptor_ = -1;
    libdeflate_decompressor* inflater_ = nullptr;
    std::unordered_map<std::string, Member> members_;
    std::vector<unsigned char> raw_;
};

struct ArchiveTree {
    ArchiveTree() {
        // The tree's file system makes its lock before the platform row runs.
        CriticalSection::setFactory(&LinuxCriticalSection::make);
        tree = std::make_unique<FileTree>();
        std::vector<ZipMember> small;
        for (int i = 0; i < 1000; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "Small/file%04d.dat", i);
            small.push_back({name, sampleBytes(512 + size_t(i % 16) * 256, uint32_t(i)), false});
            smallNames.push_back(name);
            smallBytes += int64_t(small.back().data.size());
        }
        smallZip = tree->asset("small.zip");
        writeZip(smallZip, small);
        largeZip = tree->asset("large.zip");
        writeZip(largeZip, {{"Large/big.dat", sampleBytes(20u << 20, 7), false}});
        tree->fs->mountArchives();
    }
    std::unique_ptr<FileTree> tree;
    std::string smallZip, largeZip;
    std::vector<std::string> smallNames;
    int64_t smallBytes = 0;
};

ArchiveTree& archives() {
    static ArchiveTree instance;
    return instance;
}

void BM_ReadSmallMembers(benchmark::State& state) {
    ArchiveTree& a = archives();
    std::vector<char> bytes;
    for (auto _ : state) {
        for (const std::string& name : a.smallNames) {
            if (!gFileSystem->loadFile(name, Asset, bytes)) state.SkipWithError("member not read");
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * a.smallBytes);
    state.SetItemsProcessed(state.iterations() * int64_t(a.smallNames.size()));
}
BENCHMARK(BM_ReadSmallMembers)->Unit(benchmark::kMillisecond);

void BM_ReadLargeMember(benchmark::State& state) {
    archives();
    std::vector<char> bytes;
    for (auto _ : state) {
        if (!gFileSystem->loadFile("large/BIG.dat", Asset, bytes)) state.SkipWithError("member not read");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(20u << 20));
}
BENCHMARK(BM_ReadLargeMember)->Unit(benchmark::kMillisecond);

// The targets: 1,000 small members and one 20 MB member each at most 1.15
// times libdeflate reading the same archive.
void BM_SmallMembersAgainstLibdeflate(benchmark::State& state) {
    ArchiveTree& a = archives();
    LibdeflateReference reference(a.smallZip);
    if (reference.memberCount() != a.smallNames.size()) state.SkipWithError("reference directory not read");
    std::vector<char> bytes, referenceBytes;
    for (auto _ : state) {
        PairedResult result = runPaired(
            15,
            [&] {
                // The names as the zip stores them: the asset folder's members.
                for (const std::string& name : a.smallNames)
                    if (!reference.load(name, referenceBytes)) state.SkipWithError("reference failed");
            },
            [&] {
                for (const std::string& name : a.smallNames)
                    if (!gFileSystem->loadFile(name, Asset, bytes)) state.SkipWithError("member not read");
            });
        reportPaired(state, result, 1e3, "1,000 small members / libdeflate", 1.15);
    }
}
BENCHMARK(BM_SmallMembersAgainstLibdeflate)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

void BM_LargeMemberAgainstLibdeflate(benchmark::State& state) {
    ArchiveTree& a = archives();
    LibdeflateReference reference(a.largeZip);
    std::vector<char> bytes, referenceBytes;
    for (auto _ : state) {
        PairedResult result = runPaired(
            7,
            [&] {
                if (!reference.load("Large/big.dat", referenceBytes)) state.SkipWithError("reference failed");
            },
            [&] {
                if (!gFileSystem->loadFile("large/BIG.dat", Asset, bytes)) state.SkipWithError("member not read");
            });
        reportPaired(state, result, 1e3, "one 20 MB member / libdeflate", 1.15);
    }
}
BENCHMARK(BM_LargeMemberAgainstLibdeflate)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

Resource* createEmpty(const std::string&, char*, int32_t, int32_t) { return new Resource(); }

// A request of a name that is loaded already: the per-frame cost of asking.
void BM_RequestLoadedResource(benchmark::State& state) {
    archives();
    SystemTable rows;  // the resource manager's row, on the tree's files
    rows.createRows({"resources"});
    ResourceSystem& resources = *gResourceSystem;
    resources.registerType(&createEmpty, nullptr, "res", MemoryGeneral, false, "", false, nullptr);
    const int count = 5000;
    std::vector<ResourceHandle> held(count);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("Models/thing" + std::to_string(i) + ".res");
        resources.request(names.back(), held[size_t(i)]);
    }
    resources.waitUntilLoaded();
    ResourceHandle handle;
    size_t next = 0;
    for (auto _ : state) {
        resources.request(names[next], handle);
        next = (next + 7) % names.size();
    }
    handle.release();
    held.clear();
    state.SetItemsProcessed(state.iterations());
    rows.destroyAll();
}
BENCHMARK(BM_RequestLoadedResource);
}  // namespace
